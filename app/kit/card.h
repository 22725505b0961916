#pragma once

// A card surface: rounded fill with a thin border in the theme's card colours
// (radius 22, border 1, elevation 0). A tint can replace the fill for the
// coloured alert and chip surfaces.

#include "kit/icons.h"

#include <QFrame>

namespace hvt {

class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }
    // Replaces the theme's card fill; no border is drawn around a custom fill.
    void setFill(ThemeColor fill);
    void setBorderVisible(bool visible);

    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius = 22;
    ThemeColor m_fill;
    bool m_border = true;
};

} // namespace hvt
