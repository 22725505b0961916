/*
 * Draws a small emblem from plain shapes and wraps it in a fixed-size widget. The free function
 * does all the painting, and the widget's paint handler just passes it a square of its stored
 * size. The shapes go down back to front, and the painter's state is saved first and restored
 * last, so a caller's pen, brush and transform survive the call.
 */
#include "kit/brand_mark.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace hvt {

void paintBrandMark(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Pen widths scale along with the shapes: at 48 pixels the factor is 0.8, so the 5.2 stroke
    // comes out about 4.2 pixels wide.
    painter.scale(rect.width() / 60.0, rect.height() / 60.0);

    QLinearGradient gradient(0, 0, 0, 60);
    gradient.setColorAt(0, QColor::fromRgba(0xFF14957C));
    gradient.setColorAt(1, QColor::fromRgba(0xFF0A5C4E));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, 60, 60), 14, 14);

    QPen legs(Qt::white, 5.2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(legs);
    painter.drawLine(QPointF(30, 25), QPointF(15.5, 52));
    painter.drawLine(QPointF(30, 25), QPointF(44.5, 52));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(30, 39.6), 3.7, 3.7);

    QPainterPath arch(QPointF(23.5, 52));
    arch.quadTo(QPointF(30, 43.5), QPointF(36.5, 52));
    painter.setPen(QPen(QColor(255, 255, 255, 230), 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arch);

    // Outer and inner corners alternate clockwise from the tip at (30, 7); drawPolygon closes the
    // outline.
    const QPointF star[] = { { 30, 7 }, { 32.35, 13.76 }, { 39.51, 13.91 }, { 33.8, 18.24 }, { 35.88, 25.09 },
        { 30, 21 }, { 24.12, 25.09 }, { 26.2, 18.24 }, { 20.49, 13.91 }, { 27.65, 13.76 } };
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFFFCD00));
    painter.drawPolygon(star, 10);
    painter.restore();
}

BrandMark::BrandMark(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBrandMark(painter, QRectF(0, 0, m_size, m_size));
}

} // namespace hvt
