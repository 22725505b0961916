/*
 * Draws the app's icons from vector shapes, either straight into a widget or into pixmaps for a
 * QIcon. `glyph` pairs an icon's path with how it is filled and whether it has a direction;
 * `paintIcon` draws that in a given rectangle, and both makeIcon and IconView end there. Paths are
 * rendered through Qt's SVG module, with the parsed drawings kept in a cache that all callers
 * share. A QIcon has its colour fixed when it is made, while an IconView asks for its colour on
 * each paint.
 */
#include "kit/icons.h"

#include "kit/theme.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace hvt {

namespace {

// Path data on a 24×24 grid; even-odd filling cuts the inner shapes out.
const char *pathData(Icon icon)
{
    // The results are string literals, so each pointer stays valid and unchanged for the whole
    // run; the cache in renderPath relies on that. With no default case, the compiler can warn
    // about an icon that has no path.
    switch (icon) {
    case Icon::arrowBack:
        // Drawn for left-to-right text, with the tip at the left edge; right-to-left layouts need
        // it mirrored.
        return "M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z";
    case Icon::close:
        return "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z";
    case Icon::chevronEnd:
        // Points right as drawn, which is the end side only in left-to-right text; the mirrored
        // form serves the other direction.
        return "M10 6L8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z";
    case Icon::expandMore:
        return "M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z";
    case Icon::expandLess:
        return "M12 8l-6 6 1.41 1.41L12 10.83l4.59 4.58L18 14z";
    case Icon::check:
        return "M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z";
    case Icon::checkCircle:
        // The compiler joins the two pieces, so the space before the closing quote counts: without
        // it "L10 " and "14.17" would run together as one number, 1014.17. The tick lies inside
        // the circle, at depth two, and even-odd filling leaves it open.
        return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 1.41-1.41L10 "
               "14.17l7.59-7.59L19 8l-9 9z";
    case Icon::cancel:
        return "M12 2C6.47 2 2 6.47 2 12s4.47 10 10 10 10-4.47 10-10S17.53 2 12 2zm5 13.59L15.59 17 12 13.41 8.41 17 "
               "7 15.59 10.59 12 7 8.41 8.41 7 12 10.59 15.59 7 17 8.41 13.41 12 17 15.59z";
    case Icon::block:
        return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zM4 12c0-4.42 3.58-8 8-8 1.85 0 "
               "3.55.63 "
               "4.9 1.69L5.69 16.9C4.63 15.55 4 13.85 4 12zm8 8c-1.85 0-3.55-.63-4.9-1.69L18.31 7.1C19.37 8.45 20 "
               "10.15 "
               "20 12c0 4.42-3.58 8-8 8z";
    case Icon::shieldWarning:
        return "M12 1.5L3.5 5v6.1c0 5.3 3.6 10.2 8.5 11.4 4.9-1.2 8.5-6.1 8.5-11.4V5L12 1.5zM10.9 "
               "6.5h2.2v7.2h-2.2zM10.9 "
               "15.6h2.2v2.2h-2.2z";
    case Icon::shieldVerified:
        return "M12 1L3 5v6c0 5.55 3.84 10.74 9 12 5.16-1.26 9-6.45 9-12V5l-9-4zm-2 16l-4-4 1.41-1.41L10 "
               "14.17l6.59-6.59L18 "
               "9l-8 8z";
    case Icon::wifiOff:
        return "M23.64 7c-.45-.34-4.93-4-11.64-4-1.5 0-2.89.19-4.15.48L18.18 13.8 23.64 7zM3.41 1.31L2 2.72l2.05 "
               "2.05C1.91 "
               "5.76.59 6.82.36 7l11.63 14.49.01.01.01-.01 3.9-4.86 3.32 3.32 1.41-1.41L3.41 1.31z";
    case Icon::hourglassEmpty:
        return "M6 2v6h.01L6 8.01 10 12l-4 4 .01.01H6V22h12v-5.99h-.01L18 16l-4-4 4-3.99-.01-.01H18V2H6zm10 "
               "14.5V20H8v-3.5l4-4 "
               "4 4zm-4-5l-4-4V4h8v3.5l-4 4z";
    case Icon::pauseCircle:
        // Shows even-odd filling at three depths: the outer disc is filled, the smaller disc
        // inside it is cut out, and the two bars inside that are filled again.
        return "M9 16h2V8H9v8zm3-14C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 "
               "0-8-3.59-8-8s3.59-8 "
               "8-8 8 3.59 8 8-3.59 8-8 8zm1-4h2V8h-2v8z";
    case Icon::chatUnread:
        return "M22 6.98V16c0 1.1-.9 2-2 2H6l-4 4V4c0-1.1.9-2 2-2h10.1c-.06.32-.1.66-.1 1 0 2.76 2.24 5 5 5 1.13 0 "
               "2.16-.39 "
               "3-1.02zM16 3c0 1.66 1.34 3 3 3s3-1.34 3-3-1.34-3-3-3-3 1.34-3 3z";
    case Icon::cloudOff:
        return "M19.35 10.04C18.67 6.59 15.64 4 12 4c-1.48 0-2.85.43-4.01 1.17l1.46 1.46C10.21 6.23 11.08 6 12 6c3.04 "
               "0 5.5 "
               "2.46 5.5 5.5v.5H19c1.66 0 3 1.34 3 3 0 1.13-.64 2.11-1.56 2.62l1.45 1.45C23.16 18.16 24 16.68 24 "
               "15c0-2.64-2.05-"
               "4.78-4.65-4.96zM3 5.27l2.75 2.74C2.56 8.15 0 10.77 0 14c0 3.31 2.69 6 6 6h11.73l2 2L21 20.73 4.27 4 3 "
               "5.27zM7.73 "
               "10l8 8H6c-2.21 0-4-1.79-4-4s1.79-4 4-4h1.73z";
    case Icon::edit:
        return "M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04c.39-.39.39-1.02 "
               "0-1.41l-2.34-2.34c-.39-.39-1.02-.39-"
               "1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z";
    case Icon::add:
        return "M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z";
    case Icon::iphone:
        return "M15.5 1h-8C6.12 1 5 2.12 5 3.5v17C5 21.88 6.12 23 7.5 23h8c1.38 0 2.5-1.12 2.5-2.5v-17C18 2.12 16.88 1 "
               "15.5 "
               "1zm-4 21c-.83 0-1.5-.67-1.5-1.5s.67-1.5 1.5-1.5 1.5.67 1.5 1.5-.67 1.5-1.5 1.5zm4.5-4H7V4h9v14z";
    case Icon::smartphone:
        return "M17 1.01L7 1c-1.1 0-2 .9-2 2v18c0 1.1.9 2 2 2h10c1.1 0 2-.9 2-2V3c0-1.1-.9-1.99-2-1.99zM17 "
               "19H7V5h10v14z";
    case Icon::computer:
        return "M20 18c1.1 0 1.99-.9 1.99-2L22 6c0-1.1-.9-2-2-2H4c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2H0v2h24v-2h-4zM4 "
               "6h16v10H4V6z";
    case Icon::tv:
        return "M21 3H3c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h5v2h8v-2h5c1.1 0 1.99-.9 1.99-2L23 5c0-1.1-.9-2-2-2zm0 "
               "14H3V5h18v12z";
    case Icon::warning:
        // After "z" a relative move counts from the start of the closed shape. The triangle starts
        // at 1,21, so "m12-3" leads to 13,18, and the dot covers 11 to 13 across and 16 to 18
        // down.
        return "M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z";
    case Icon::home:
        return "M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z";
    case Icon::person:
        return "M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 "
               "4v2h16v-2c0-2.66-5.33-4-8-4z";
    case Icon::group:
        return "M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 "
               "2.99-3S9.66 "
               "5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 "
               "0c-.29 0-.62.02-"
               ".97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z";
    case Icon::place:
        return "M12 2C8.13 2 5 5.13 5 9c0 5.25 7 13 7 13s7-7.75 7-13c0-3.87-3.13-7-7-7zm0 9.5c-1.38 "
               "0-2.5-1.12-2.5-2.5s1.12-"
               "2.5 2.5-2.5 2.5 1.12 2.5 2.5-1.12 2.5-2.5 2.5z";
    case Icon::barChart:
        return "M5 9.2h3V19H5zM10.6 5h2.8v14h-2.8zm5.6 8H19v6h-2.8z";
    case Icon::chat:
        return "M20 2H4c-1.1 0-1.99.9-1.99 2L2 22l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zM6 9h12v2H6V9zm8 "
               "5H6v-2h8v2zm4-6H6V6h12v2z";
    case Icon::lock:
        return "M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 "
               "2-2V10c0-1.1-.9-2-"
               "2-2zm-6 9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2zm3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 3.1 "
               "1.39 3.1 "
               "3.1v2z";
    case Icon::menu:
        return "M3 18h18v-2H3v2zm0-5h18v-2H3v2zm0-7v2h18V6H3z";
    case Icon::moreVert:
        return "M12 8c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm0 2c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 "
               "6c-1.1 0-2 "
               ".9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z";
    case Icon::search:
        return "M15.5 14h-.79l-.28-.27C15.41 12.59 16 11.11 16 9.5 16 5.91 13.09 3 9.5 3S3 5.91 3 9.5 5.91 16 9.5 "
               "16c1.61 0 "
               "3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 "
               "14 9.5 "
               "11.99 14 9.5 14z";
    case Icon::remove:
        return "M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z";
    case Icon::info:
        return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z";
    case Icon::schedule:
        return "M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 "
               "0-8-3.58-8-8s"
               "3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z";
    }
    return "";
}

void renderPath(QPainter &painter, const char *path, const QRectF &rect, const QColor &color, bool evenOdd)
{
    // One renderer per shape and colour: parsing the drawing on every paint shows under live updates.
    // Owned by the cache, so that they go with it when the program ends.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    // The key holds the address of the path, not its text. A path passed in must therefore stay in
    // place and unchanged while the program runs; a buffer reused for another shape would bring
    // back the earlier drawing. The colour's alpha and the fill rule are part of the key as well,
    // as both are written into the SVG.
    const QString key = QString::number(quintptr(path), 16) + QLatin1Char('/') + QString::number(color.rgba(), 16)
        + (evenOdd ? QLatin1String("/e") : QLatin1String("/n"));
    std::shared_ptr<QSvgRenderer> renderer = cache.value(key);
    if (!renderer) {
        // The 24 by 24 view box is what scales the path's grid to the target rectangle. The colour
        // name carries no alpha, so that goes separately into fill-opacity: black with alpha 128
        // becomes "#000000" with 0.502.
        const QByteArray svg = QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                                 "<path fill-rule=\"")
            + (evenOdd ? QByteArrayLiteral("evenodd") : QByteArrayLiteral("nonzero")) + QByteArrayLiteral("\" fill=\"")
            + color.name(QColor::HexRgb).toLatin1() + QByteArrayLiteral("\" fill-opacity=\"")
            + QByteArray::number(color.alphaF(), 'f', 3) + QByteArrayLiteral("\" d=\"") + path
            + QByteArrayLiteral("\"/></svg>");
        renderer = std::make_shared<QSvgRenderer>(svg);
        // The entry stays for the next paint with the same key. The cache has no lock, so painting
        // through it has to stay on one thread.
        cache.insert(key, renderer);
    }
    renderer->render(&painter, rect);
}

} // namespace

Glyph glyph(Icon icon)
{
    // The path is filled even-odd, as the inner shapes need. Only the two icons that point along
    // the line of text are marked as having a direction; an icon added later that points sideways
    // belongs in this condition too.
    return { pathData(icon), true, icon == Icon::arrowBack || icon == Icon::chevronEnd };
}

void paintIcon(QPainter &painter, const Glyph &glyph, const QRectF &rect, const QColor &color, bool mirrored)
{
    // Mirroring, scaling and pens change the caller's painter, and a glyph's own `draw` may change
    // more; the restore at the end undoes it all.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (mirrored) {
        // Together the two steps turn x into twice the centre minus x, a flip about the
        // rectangle's own middle, wherever it lies. In a rectangle from 0 to 24, a point at 3
        // lands on 21. All that follows is flipped, the strike included.
        painter.translate(rect.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    if (glyph.path)
        renderPath(painter, glyph.path, rect, color, glyph.evenOdd);
    if (glyph.struck) {
        // One grid unit in the painter's coordinates. At a width of 48 it is 2, so the strike is 4
        // wide and runs from 6,6 to 42,42.
        const qreal unit = rect.width() / 24;
        painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(rect.topLeft() + QPointF(3, 3) * unit, rect.topLeft() + QPointF(21, 21) * unit);
    }
    if (glyph.draw) {
        // From here the painter works in grid units, so `draw` uses coordinates from 0 to 24 and
        // the pen width of 2 grows with the icon. This has to come after the path and the strike,
        // which use the rectangle's own coordinates.
        painter.translate(rect.topLeft());
        painter.scale(rect.width() / 24.0, rect.height() / 24.0);
        painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        glyph.draw(painter);
    }
    painter.restore();
}

QIcon paintedIcon(int size, const std::function<void(QPainter &painter, const QRectF &rect)> &paint)
{
    QIcon result;
    // Calls `paint` twice, once for ordinary and once for high-density screens, so it must draw
    // the same thing each time. A size of 24 gives pixmaps of 24 and 48 pixels.
    for (qreal dpr : { 1.0, 2.0 }) {
        QPixmap pixmap(QSize(size, size) * dpr);
        // Set before the painter opens, so that `paint` works in the same logical size at both
        // densities.
        pixmap.setDevicePixelRatio(dpr);
        // A new pixmap holds undefined content until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(0, 0, size, size));
        // Painting has to be finished before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QIcon makeIcon(const Glyph &glyph, const QColor &color, int size, bool mirrored)
{
    // The references in the lambda hold because paintedIcon calls it before returning. The result
    // is plain pixels, so after a change of theme or layout direction the icon has to be made
    // again.
    return paintedIcon(
        size, [&](QPainter &painter, const QRectF &rect) { paintIcon(painter, glyph, rect, color, mirrored); });
}

IconView::IconView(Glyph icon, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    // Clicks and hovering pass through to the widget underneath, so an icon laid on a button does
    // not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

IconView::IconView(Glyph icon, int size, const QColor &color, QWidget *parent)
    : IconView(icon, size, ThemeColor([color](const Theme &) { return color; }), parent)
{
}

void IconView::setIcon(Glyph icon)
{
    m_icon = icon;
    update();
}

void IconView::setColor(ThemeColor color)
{
    m_color = std::move(color);
    update();
}

QColor IconView::color() const
{
    // Asked on each paint, so a new theme shows with the next repaint. An empty colour function
    // falls back to the scheme's onSurface.
    return m_color ? m_color(currentTheme()) : currentTheme().scheme.onSurface;
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The direction is read while painting, so the same view is right in both layouts. Icons
    // without a direction are never flipped.
    const bool mirrored = isDirectional(m_icon) && layoutDirection() == Qt::RightToLeft;
    paintIcon(painter, m_icon, QRectF(rect()), color(), mirrored);
}

} // namespace hvt
