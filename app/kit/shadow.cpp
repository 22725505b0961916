/*
 * Paints soft shadows under rounded rectangles from blurred images kept in a cache. An elevation
 * is first turned into blur, offset and alpha; the shadow painter then looks up an image for that
 * shape and colour, builds it on a miss by drawing, blurring and tinting a mask, and draws it
 * shifted by the offset.
 */
#include "kit/shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace hvt {

namespace {

// One horizontal and one vertical box pass over the alpha channel.
void boxBlurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar & {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return image.scanLine(y)[x * 4 + 3];
            };
            // Copied first, because the pass overwrites pixels that later windows still have to
            // read.
            for (int i = 0; i < inner; ++i)
                line[i] = at(i);
            int sum = 0;
            const int span = radius * 2 + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::clamp(i, 0, inner - 1)];
            // The running sum makes the cost independent of the radius, and pixels past an end
            // repeat the edge value. With radius 1, alphas 0, 0, 255, 255 become 0, 85, 170, 255.
            for (int i = 0; i < inner; ++i) {
                at(i) = uchar(sum / span);
                sum += line[std::min(i + radius + 1, inner - 1)] - line[std::max(i - radius, 0)];
            }
        }
    };
    pass(true);
    pass(false);
}

QImage shadowImage(QSizeF size, qreal radius, qreal blur, const QColor &color)
{
    const int pad = int(std::ceil(blur));
    QImage image(
        QSize(int(std::ceil(size.width())) + pad * 2, int(std::ceil(size.height())) + pad * 2), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the blur writes to the pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(pad, pad), size), radius, radius);
    }
    // Three box passes approximate a Gaussian of the given blur.
    const int box = std::max(1, int(std::round(blur / 3.0)));
    for (int i = 0; i < 3; ++i)
        boxBlurAlpha(image, box);
    // Tint: keep the alpha, set the colour.
    const int a = color.alpha();
    for (int y = 0; y < image.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Coverage scales the colour's own alpha: 128 under a colour of alpha 60 gives 30.
        for (int x = 0; x < image.width(); ++x)
            px[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(px[x]) * a / 255);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void paintShadow(
    QPainter &painter, const QRectF &rect, qreal radius, qreal blur, const QPointF &offset, const QColor &color)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    static QCache<QString, QImage> cache(64);
    // The offset is left out of the key, as it only moves the finished image.
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba(), 0, 16);
    QImage *image = cache.object(key);
    if (!image) {
        image = new QImage(shadowImage(rect.size(), radius, blur, color));
        // The cache owns the image from here and may delete it on a later insert, so the pointer
        // must not outlive this call.
        cache.insert(key, image);
    }
    // Must match the padding in shadowImage, or the shadow shifts against its rectangle.
    const qreal pad = std::ceil(blur);
    painter.drawImage(rect.topLeft() + offset - QPointF(pad, pad), *image);
}

void paintElevation(QPainter &painter, const QRectF &rect, qreal radius, int elevation)
{
    const qreal e = std::clamp(elevation, 0, 24);
    if (e <= 0)
        return;
    // Elevation 10 gives blur 14, a drop of 3.5 and alpha 60.
    paintShadow(painter, rect, radius, e * 1.2 + 2, QPointF(0, e * 0.35), QColor(0, 0, 0, int(40 + e * 2)));
}

} // namespace hvt
