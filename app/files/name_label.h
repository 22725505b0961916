#pragma once

// A file's name in a list row, or the line of details under it: wrapped to
// at most `maxLines` lines, the last cut in the middle with "…" so that the
// end (a name's extension) stays in sight. It asks for the height of the
// lines it shows at the width it gets and never for a width of its own, so a
// long name cannot widen the list. The text keeps its own direction and sits
// on the window's leading side.

#include "kit/icons.h"
#include "kit/theme.h"

#include <QWidget>

namespace hvt::files {

class NameLabel : public QWidget {
    Q_OBJECT
public:
    NameLabel(const QString &name, const TextStyle &style, ThemeColor color, int maxLines = 2,
        QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    // The lines as shown at `width` (at most maxLines).
    QStringList linesAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_name;
    ThemeColor m_color;
    int m_maxLines;
};

} // namespace hvt::files
