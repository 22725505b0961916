#include "dashboard/dashboard_icons.h"

#include "kit/theme.h"

#include <QHash>
#include <QPainter>

namespace hvt {

namespace {

// Path data on a 24×24 grid.
const char *pathData(DashIcon icon)
{
    switch (icon) {
    case DashIcon::lockOpen:
        return "M12 17c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm6-9h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6h1.9c0-1.71 "
               "1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 "
               "2-2V10c0-1.1-.9-2-2-2zm0 12H6V10h12v10z";
    case DashIcon::moreTime:
        return "M10 8v6l4.7 2.9.8-1.2-4-2.4V8zM17.92 12c.05.33.08.66.08 1 0 3.9-3.1 7-7 7s-7-3.1-7-7 3.1-7 7-7c.7 0 "
               "1.37.1 2 .29V4.23c-.64-.15-1.31-.23-2-.23-5 0-9 4-9 9s4 9 9 9 9-4 9-9c0-.34-.02-.67-.06-1h-2.02zM20 "
               "5V2h-2v3h-3v2h3v3h2V7h3V5z";
    case DashIcon::power:
    case DashIcon::powerOff:
        return "M13 3h-2v10h2V3zm4.83 2.17l-1.42 1.42C17.99 7.86 19 9.81 19 12c0 3.87-3.13 7-7 7s-7-3.13-7-7c0-2.19 "
               "1.01-4.14 2.58-5.42L6.17 5.17C4.23 6.82 3 9.26 3 12c0 4.97 4.03 9 9 9s9-4.03 "
               "9-9c0-2.74-1.23-5.18-3.17-6.83z";
    case DashIcon::mobileOff:
        return "M17 5v8.61l2 2V3c0-1.1-.9-1.99-2-1.99L7 1c-.71 0-1.33.37-1.69.93L7.4 4H17v1zM1.41 2.86L0 4.27l5 "
               "5V21c0 1.1.9 2 2 2h10c1.02 0 1.85-.77 1.98-1.75l1.75 1.75 1.41-1.41L1.41 2.86zM7 19v-9.73L16.73 "
               "19H7z";
    case DashIcon::screenShare:
        return "M20 18c1.1 0 1.99-.9 1.99-2L22 6c0-1.11-.9-2-2-2H4c-1.11 0-2 .89-2 2v10c0 1.1.89 2 2 "
               "2H0v2h24v-2h-4zm-7-"
               "3.53v-2.19c-2.78 0-4.61.85-6 2.72.56-2.67 2.11-5.33 6-5.87V7l4 3.73-4 3.74z";
    case DashIcon::folderOpen:
        return "M20 6h-8l-2-2H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V8c0-1.1-.9-2-2-2zm0 "
               "12H4V8h16v10z";
    case DashIcon::videocam:
        return "M17 10.5V7c0-.55-.45-1-1-1H4c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h12c.55 0 1-.45 1-1v-3.5l4 4v-11l-4 4z";
    case DashIcon::ringPhone:
        return "M0 15h2V9H0v6zm3 2h2V7H3v10zm19-8v6h2V9h-2zm-3 8h2V7h-2v10zM16.5 3h-9C6.67 3 6 3.67 6 4.5v15c0 "
               ".83.67 1.5 1.5 1.5h9c.83 0 1.5-.67 1.5-1.5v-15c0-.83-.67-1.5-1.5-1.5zM16 19H8V5h8v14z";
    case DashIcon::forum:
        return "M21 6h-2v9H6v2c0 .55.45 1 1 1h11l4 4V7c0-.55-.45-1-1-1zm-4 6V3c0-.55-.45-1-1-1H3c-.55 0-1 .45-1 "
               "1v14l4-4h10c.55 0 1-.45 1-1z";
    case DashIcon::play:
        return "M8 5v14l11-7z";
    case DashIcon::share:
        return "M18 16.08c-.76 0-1.44.3-1.96.77L8.91 12.7c.05-.23.09-.46.09-.7s-.04-.47-.09-.7l7.05-4.11c.54.5 1.25.81 "
               "2.04.81 1.66 0 3-1.34 3-3s-1.34-3-3-3-3 1.34-3 3c0 .24.04.47.09.7L8.04 9.81C7.5 9.31 6.79 9 6 9c-1.66 "
               "0-3 1.34-3 3s1.34 3 3 3c.79 0 1.5-.31 2.04-.81l7.12 4.16c-.05.21-.08.43-.08.65 0 1.61 1.31 2.92 2.92 "
               "2.92 1.61 0 2.92-1.31 2.92-2.92s-1.31-2.92-2.92-2.92z";
    case DashIcon::visibility:
        return "M12 4.5C7 4.5 2.73 7.61 1 12c1.73 4.39 6 7.5 11 7.5s9.27-3.11 11-7.5c-1.73-4.39-6-7.5-11-7.5zM12 "
               "17c-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.66 0-3 1.34-3 3s1.34 3 3 3 3-1.34 "
               "3-3-1.34-3-3-3z";
    case DashIcon::timer:
        return "M15 1H9v2h6V1zm-4 13h2V8h-2v6zm8.03-6.61l1.42-1.42c-.43-.51-.9-.99-1.41-1.41l-1.42 1.42C16.07 4.74 "
               "14.12 4 12 4c-4.97 0-9 4.03-9 9s4.02 9 9 9 9-4.03 9-9c0-2.12-.74-4.07-1.97-5.61zM12 20c-3.87 "
               "0-7-3.13-7-7s3.13-7 7-7 7 3.13 7 7-3.13 7-7 7z";
    case DashIcon::bedtime:
        return "M12.34 2.02C6.59 1.82 2 6.42 2 12c0 5.52 4.48 10 10 10 3.71 0 6.93-2.02 8.66-5.02-7.51-.25-12.09-8.43-"
               "8.32-14.96z";
    case DashIcon::restaurant:
        return "M11 9H9V2H7v7H5V2H3v7c0 2.12 1.66 3.84 3.75 3.97V22h2.5v-9.03C11.34 12.84 13 11.12 13 "
               "9V2h-2v7zm5-3v8h2."
               "5v8H21V2c-2.76 0-5 2.24-5 4z";
    }
    return "";
}

} // namespace

void paintDashIcon(QPainter &painter, DashIcon icon, const QRectF &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    renderIconPath(painter, pathData(icon), rect, color);
    if (icon == DashIcon::powerOff) {
        // The power glyph struck through.
        const qreal unit = rect.width() / 24;
        QPen pen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(rect.topLeft() + QPointF(3, 3) * unit, rect.topLeft() + QPointF(21, 21) * unit);
    }
    painter.restore();
}

QIcon makeDashIcon(DashIcon icon, const QColor &color, int size)
{
    return paintedIcon(size, [&](QPainter &painter, const QRectF &rect) { paintDashIcon(painter, icon, rect, color); });
}

ThemeColor fixedColor(const QColor &color)
{
    return [color](const Theme &) { return color; };
}

GlyphIcon::GlyphIcon(DashIcon icon, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_kit(false)
    , m_dash(icon)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GlyphIcon::GlyphIcon(Icon icon, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_kit(true)
    , m_icon(icon)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphIcon::setColor(ThemeColor color)
{
    m_color = std::move(color);
    update();
}

void GlyphIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = m_color ? m_color(currentTheme()) : currentTheme().scheme.onSurface;
    if (m_kit)
        paintIcon(
            painter, m_icon, QRectF(rect()), color, isDirectional(m_icon) && layoutDirection() == Qt::RightToLeft);
    else
        paintDashIcon(painter, m_dash, QRectF(rect()), color);
}

} // namespace hvt
