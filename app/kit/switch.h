#pragma once

// The Material 3 switch: a 52×32 track with a sliding thumb. Checked: white
// thumb on the primary colour. Mirrored in right-to-left layouts (on = start).

#include "kit/focus_ring.h"

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace hvt {

struct Theme;

// A radio mark drawn by hand, for rows that are tapped as a whole: a ring,
// filled in the middle when chosen. Symmetric, so it needs no mirroring; the
// colour of a chosen mark comes from the theme at paint time.
class RadioMark : public QWidget {
public:
    using Ink = QColor (*)(const Theme &);
    explicit RadioMark(bool on, int size, Ink chosenInk, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on;
    Ink m_chosenInk;
};

class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return { 52, 32 }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override
    {
        m_ring.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }
    void checkStateSet() override;
    void nextCheckState() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void animateTo(bool checked);

    QVariantAnimation m_anim;
    qreal m_pos = 0; // 0 = off, 1 = on
    bool m_hover = false;
    FocusRing m_ring;
};

} // namespace hvt
