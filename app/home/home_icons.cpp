/*
 * Draws the home screen's own icons from vector path strings, with no image files. paintHomeIcon
 * is the centre: it looks up an icon's path and has it filled with one colour inside a rectangle.
 * makeHomeIcon wraps that call for places that need a QIcon, with the colour given beforehand,
 * while the widget makes the call at every paint event and takes its colour from the theme of that
 * moment.
 */
#include "home/home_icons.h"

#include "kit/theme.h"

#include <QHash>
#include <QPainter>

namespace hvt {

namespace {

// The strings are literals, so the pointer stays valid for the life of the program. Neighbouring
// literals are joined before use, which is why a line may end inside a number pair: "-.02-" and
// "12.58s9.14" read as "-.02-12.58s9.14". A space added at such a seam can change the shape.
const char *pathData(HomeIcon icon)
{
    // Without a default case, a compiler that checks switches over enums can point out an icon
    // that has no path yet.
    switch (icon) {
    case HomeIcon::translate:
        return "M12.87 15.07l-2.54-2.51.03-.03c1.74-1.94 2.98-4.17 3.71-6.53H17V4h-7V2H8v2H1v1.99h11.17C11.5 7.92 "
               "10.44 9.75 9 11.35 8.07 10.32 7.3 9.19 6.69 8h-2c.73 1.63 1.73 3.17 2.98 4.56l-5.09 5.02L4 19l5-5 "
               "3.11 3.11.76-2.04zM18.5 10h-2L12 22h2l1.12-3h4.75L21 22h2l-4.5-12zm-2.62 7l1.62-4.33L19.12 17h-3.24z";
    case HomeIcon::update:
        return "M21 10.12h-6.78l2.74-2.82c-2.73-2.7-7.15-2.8-9.88-.1-2.73 2.71-2.73 7.08 0 9.79s7.15 2.71 9.88 0C18.32 "
               "15.65 19 14.08 19 12.1h2c0 1.98-.88 4.55-2.64 6.29-3.51 3.48-9.21 3.48-12.72 0-3.5-3.47-3.53-9.11-.02-"
               "12.58s9.14-3.47 12.65 0L21 3v7.12zM12.5 8v4.25l3.5 2.08-.72 1.21L11 13V8h1.5z";
    case HomeIcon::groupAdd:
        return "M8 10H5V7H3v3H0v2h3v3h2v-3h3v-2zm10 1c1.66 0 2.99-1.34 2.99-3S19.66 5 18 5c-.32 0-.63.05-.91.14.57.81"
               ".9 1.79.9 2.86s-.34 2.04-.9 2.86c.28.09.59.14.91.14zm-5 0c1.66 0 2.99-1.34 2.99-3S14.66 5 13 5c-1.66 "
               "0-3 1.34-3 3s1.34 3 3 3zm6.62 2.16c.83.73 1.38 1.66 1.38 2.84v2h3v-2c0-1.54-2.37-2.49-4.38-2.84zM13 "
               "13c-2 0-6 1-6 3v2h12v-2c0-2-4-3-6-3z";
    case HomeIcon::key:
        return "M12.65 10C11.83 7.67 9.61 6 7 6c-3.31 0-6 2.69-6 6s2.69 6 6 6c2.61 0 4.83-1.67 5.65-4H17v4h4v-4h2v-4H"
               "12.65zM7 14c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2z";
    case HomeIcon::help:
        return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 17h-2v-2h2v2zm2.07-7.75l-.9.92"
               "C13.45 12.9 13 13.5 13 15h-2v-.5c0-1.1.45-2.1 1.17-2.83l1.24-1.26c.37-.36.59-.86.59-1.41 0-1.1-.9-2-2-"
               "2s-2 .9-2 2H8c0-2.21 1.79-4 4-4s4 1.79 4 4c0 .88-.36 1.68-.93 2.25z";
    case HomeIcon::childFace:
        return "M9 11.75c-.69 0-1.25.56-1.25 1.25s.56 1.25 1.25 1.25 1.25-.56 1.25-1.25-.56-1.25-1.25-1.25zm6 0c-.69 "
               "0-1.25.56-1.25 1.25s.56 1.25 1.25 1.25 1.25-.56 1.25-1.25-.56-1.25-1.25-1.25zM12 2C6.48 2 2 6.48 2 "
               "12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8 0-.29.02-.58.05-.86 2.36-1.05 "
               "4.23-2.98 5.21-5.37C11.07 8.33 14.05 10 17.42 10c.78 0 1.53-.09 2.25-.26.21.71.33 1.47.33 2.26 0 "
               "4.41-3.59 8-8 8z";
    }
    // Reached only by a value outside the enumerators; the caller then gets an empty path, not a
    // null pointer.
    return "";
}

} // namespace

void paintHomeIcon(QPainter &painter, HomeIcon icon, const QRectF &rect, const QColor &color)
{
    // Saved and restored around the drawing so that antialiasing does not stay on for whatever the
    // caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    renderIconPath(painter, pathData(icon), rect, color);
    painter.restore();
}

QIcon makeHomeIcon(HomeIcon icon, const QColor &color, int size)
{
    // The lambda borrows the icon and the colour by reference, so it has to run before this
    // function returns.
    return paintedIcon(size, [&](QPainter &painter, const QRectF &rect) { paintHomeIcon(painter, icon, rect, color); });
}

HomeIconView::HomeIconView(HomeIcon icon, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so an icon laid over a button or row does not
    // swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HomeIconView::setColor(ThemeColor color)
{
    m_color = std::move(color);
    // Only schedules a repaint; several changes in one loop turn end in a single paint.
    update();
}

void HomeIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is a function of the theme and is asked at each paint; an empty one falls back to
    // the theme's onSurface.
    const QColor ink = m_color ? m_color(currentTheme()) : currentTheme().scheme.onSurface;
    paintHomeIcon(painter, m_icon, QRectF(rect()), ink);
}

} // namespace hvt
