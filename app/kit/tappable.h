#pragma once

// A rounded surface that holds other widgets and, when it has a tap action,
// behaves as one button: hover and press tints, a focus ring, a pointing hand
// and one accessible name. Without an action it is a plain tinted surface.

#include "kit/focus_ring.h"
#include "kit/icons.h"

#include <QAbstractButton>

#include <functional>

namespace hvt {

class Tappable : public QAbstractButton {
    Q_OBJECT
public:
    explicit Tappable(QWidget *parent = nullptr);

    void setRadius(qreal radius);
    void setFill(ThemeColor fill);
    void setBorder(ThemeColor border);
    // Sets or clears the tap action; interactive only while one is set.
    void setOnTap(std::function<void()> onTap);
    bool isInteractive() const { return bool(m_onTap); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override
    {
        m_ring.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    qreal m_radius = 12;
    ThemeColor m_fill;
    ThemeColor m_border;
    std::function<void()> m_onTap;
    bool m_hover = false;
    FocusRing m_ring;
};

} // namespace hvt
