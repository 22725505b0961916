#pragma once

// A text label in a theme text style and colour role. Text is always plain
// (names, messages and server errors are shown as they are, never as markup).
// Optionally one line cut with an ellipsis. Unless told otherwise it stands at
// the start edge of the layout, whatever its text's own direction: a Latin
// name among Arabic lines sits on their side (QLabel would follow the text).

#include "kit/icons.h"
#include "kit/theme.h"

#include <QLabel>

namespace hvt {

class Label : public QLabel {
    Q_OBJECT
public:
    Label(const QString &text, const TextStyle &style, ThemeColor color, QWidget *parent = nullptr);
    Label(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent = nullptr);
    explicit Label(const QString &text = {}, QWidget *parent = nullptr);

    void setStyle(const TextStyle &style);
    void setColor(ThemeColor color);
    void setColor(const QColor &color);
    QColor color() const;
    // One line, cut with "…" where it does not fit; the full text stays the
    // accessible text and the tool tip.
    void setElided(bool elided);
    bool isElided() const { return m_elided; }
    // A wrapped text that asks for its whole length on one line and breaks
    // only where its layout gives it less (Qt's own hint asks for a block of
    // shorter lines, which a layout with room to spare keeps).
    void setOneLineWhileItFits(bool on);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor();
    void alignToStart();

    ThemeColor m_color;
    Qt::Alignment m_startAlignment; // what alignToStart set last, while it stands
    bool m_elided = false;
    bool m_oneLine = false;
    bool m_applying = false;
};

// Common colour roles.
namespace role {
QColor onSurface(const Theme &t);
QColor onSurfaceVariant(const Theme &t);
QColor primary(const Theme &t);
QColor error(const Theme &t);
} // namespace role

} // namespace hvt
