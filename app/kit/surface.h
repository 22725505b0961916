#pragma once

// The painted body of a popup (side sheet, bottom sheet, dialog): a fill with
// its own radius at each corner. Corners are given by the start and end sides
// and follow the layout direction.

#include "kit/icons.h"

#include <QWidget>

namespace hvt {

struct CornerRadii {
    qreal topStart = 0, topEnd = 0, bottomEnd = 0, bottomStart = 0;
};

class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(QWidget *parent = nullptr);

    void setRadii(const CornerRadii &radii);
    const CornerRadii &radii() const { return m_radii; }
    void setFill(ThemeColor fill);
    QColor fillColor() const;
    // The outline of the surface in its own coordinates.
    QPainterPath shape() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CornerRadii m_radii;
    ThemeColor m_fill;
};

// A rounded rectangle path with one radius per corner, in physical left/right.
QPainterPath roundedPath(const QRectF &rect, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft);

} // namespace hvt
