#pragma once

// Push buttons in the theme's kinds (the style sheet draws them by the
// "hvtRole" property) and a round icon button.

#include "kit/focus_ring.h"
#include "kit/icons.h"

#include <QAbstractButton>
#include <QPushButton>

namespace hvt {

enum class ButtonKind { text, filled, tonal, outlined, danger, fab };

QPushButton *makeButton(ButtonKind kind, const QString &text, QWidget *parent = nullptr);
// Gives a push button a leading icon tinted like its label, kept in step with the theme.
void setButtonIcon(QPushButton *button, Icon icon, int size = 18);

// A 40×40 round button holding one 24 icon; its tool tip is its accessible name.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(Glyph icon, const QString &tooltip, QWidget *parent = nullptr);

    void setIconId(Glyph icon);
    void setIconColor(ThemeColor color);

    QSize sizeHint() const override { return { 40, 40 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override
    {
        m_ring.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Glyph m_icon;
    ThemeColor m_color;
    bool m_hover = false;
    FocusRing m_ring;
};

} // namespace hvt
