#pragma once

// A file's name in a list row: wrapped to at most two lines, the second cut in
// the middle with "…" so that the end of the name (its extension) stays in
// sight. It asks for the height of the lines it shows at the width it gets
// and never for a width of its own, so a long name cannot widen the list.

#include "kit/icons.h"
#include "kit/theme.h"

#include <QWidget>

namespace hvt::files {

class NameLabel : public QWidget {
    Q_OBJECT
public:
    NameLabel(const QString &name, const TextStyle &style, ThemeColor color, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    // The lines as shown at `width` (one or two).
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
};

} // namespace hvt::files
