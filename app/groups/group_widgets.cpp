/*
 * Draws the small parts the groups screens share: line icons, round icons, count badges and round
 * buttons with captions. glyph() turns a GroupIcon into one of the drawing functions; the icon
 * widgets keep that Glyph and pass it to paintIcon() with a square, an ink and whether to mirror
 * it. clearGroupLayout() stands apart from the painting and empties a layout so that it can be
 * filled again.
 */
#include "groups/group_widgets.h"

#include "kit/theme.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace hvt {

namespace {

void drawGroupAdd(QPainter &p)
{
    // The icon functions here share a box about 24 units wide, centred on (12, 12). Qt counts arc
    // angles in sixteenths of a degree, anticlockwise from three o'clock, so 0 with a span of 180
    // * 16 is an upper half: the shoulders under the head.
    p.drawEllipse(QPointF(8, 8), 3, 3);
    p.drawArc(QRectF(2, 13, 12, 10), 0, 180 * 16);
    p.drawLine(QPointF(19, 7), QPointF(19, 15));
    p.drawLine(QPointF(15, 11), QPointF(23, 11));
}

void drawSend(QPainter &p)
{
    QPainterPath path;
    path.moveTo(3, 4);
    path.lineTo(21, 12);
    path.lineTo(3, 20);
    path.lineTo(6, 12);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(6, 12), QPointF(13, 12));
}

void drawVideocam(QPainter &p)
{
    p.drawRoundedRect(QRectF(2.5, 6.5, 13, 11), 2, 2);
    // The lens stays an open path: both ends lie on x = 15.5, the body's right edge (2.5 + 13),
    // which closes the shape.
    QPainterPath lens;
    lens.moveTo(15.5, 10.5);
    lens.lineTo(21.5, 7);
    lens.lineTo(21.5, 17);
    lens.lineTo(15.5, 13.5);
    p.drawPath(lens);
}

void drawVideocamOff(QPainter &p)
{
    drawVideocam(p);
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void drawCall(QPainter &p)
{
    QPainterPath path;
    path.moveTo(6.5, 3.5);
    path.lineTo(9.5, 3.5);
    path.lineTo(11, 8);
    path.lineTo(8.5, 10);
    path.cubicTo(9.7, 12.5, 11.5, 14.3, 14, 15.5);
    path.lineTo(16, 13);
    path.lineTo(20.5, 14.5);
    path.lineTo(20.5, 17.5);
    path.cubicTo(20.5, 19, 19.2, 20.5, 17.5, 20.5);
    path.cubicTo(10, 20, 4, 14, 3.5, 6.5);
    // This curve ends at the starting point (6.5, 3.5), so the outline meets without
    // closeSubpath().
    path.cubicTo(3.5, 4.8, 5, 3.5, 6.5, 3.5);
    p.drawPath(path);
}

void drawCallEnd(QPainter &p)
{
    QPainterPath path;
    path.moveTo(2.5, 14.5);
    // The outline is symmetric about x = 12: a point at x has its partner at 24 - x, as 2.5 has
    // 21.5.
    path.cubicTo(7.5, 8.5, 16.5, 8.5, 21.5, 14.5);
    path.lineTo(19, 17);
    path.lineTo(15.5, 15);
    path.lineTo(15.5, 12.5);
    path.cubicTo(13, 11.5, 11, 11.5, 8.5, 12.5);
    path.lineTo(8.5, 15);
    path.lineTo(5, 17);
    path.closeSubpath();
    p.drawPath(path);
}

void drawMic(QPainter &p)
{
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    // Starting at 180 degrees gives the lower half, a cradle whose lowest point, y = 6 + 12 = 18,
    // is where the stem begins.
    p.drawArc(QRectF(5.5, 6, 13, 12), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 21));
}

void drawMicOff(QPainter &p)
{
    drawMic(p);
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void drawFlip(QPainter &p)
{
    // The arcs run from 30 to 180 and from 210 to 360 degrees, leaving two gaps of 30; they end at
    // (4, 12) and (20, 12), where the arrowheads sit.
    p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
    p.drawLine(QPointF(4, 12), QPointF(2, 9.5));
    p.drawLine(QPointF(4, 12), QPointF(6.5, 10));
    p.drawLine(QPointF(20, 12), QPointF(22, 14.5));
    p.drawLine(QPointF(20, 12), QPointF(17.5, 14));
}

void drawSpeaker(QPainter &p)
{
    QPainterPath path;
    path.moveTo(3.5, 9);
    path.lineTo(7.5, 9);
    path.lineTo(12.5, 4.5);
    path.lineTo(12.5, 19.5);
    path.lineTo(7.5, 15);
    path.lineTo(3.5, 15);
    path.closeSubpath();
    p.drawPath(path);
    // Both waves span -60 to 60 degrees, so they bulge to the right, away from the cone.
    p.drawArc(QRectF(10, 8, 8, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8.5, 4.5, 13, 15), -60 * 16, 120 * 16);
}

void drawDevices(QPainter &p)
{
    p.drawRoundedRect(QRectF(2.5, 5, 14, 10), 1.5, 1.5);
    p.drawLine(QPointF(6, 19), QPointF(12, 19));
    p.drawRoundedRect(QRectF(16.5, 9, 5, 11), 1.5, 1.5);
}

void drawChild(QPainter &p)
{
    p.drawEllipse(QPointF(12, 8), 4, 4);
    p.drawArc(QRectF(5, 14, 14, 12), 0, 180 * 16);
}

} // namespace

Glyph glyph(GroupIcon icon)
{
    switch (icon) {
    case GroupIcon::groupAdd:
        return Glyph(drawGroupAdd);
    case GroupIcon::send:
    {
        Glyph g(drawSend);
        // The one icon here that points along the reading direction; the widgets below mirror such
        // a glyph in right-to-left layouts.
        g.directional = true;
        return g;
    }
    case GroupIcon::videocam:
        return Glyph(drawVideocam);
    case GroupIcon::call:
        return Glyph(drawCall);
    case GroupIcon::callEnd:
        return Glyph(drawCallEnd);
    case GroupIcon::mic:
        return Glyph(drawMic);
    case GroupIcon::micOff:
        return Glyph(drawMicOff);
    case GroupIcon::videocamOff:
        return Glyph(drawVideocamOff);
    case GroupIcon::flip:
        return Glyph(drawFlip);
    case GroupIcon::speaker:
        return Glyph(drawSpeaker);
    case GroupIcon::devices:
        return Glyph(drawDevices);
    case GroupIcon::child:
        return Glyph(drawChild);
    }
    return {};
}

QColor groupBrand(const Theme &t)
{
    return t.isDark() ? QColor::fromRgb(Hvt::lightTeal) : QColor::fromRgb(Hvt::brandTeal);
}

RoundIcon::RoundIcon(Glyph icon, int diameter, QColor fill, QColor ink, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_diameter(diameter)
    , m_fill(fill)
    , m_ink(ink)
{
    setFixedSize(diameter, diameter);
}

void RoundIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawEllipse(QRectF(rect()));
    // The icon gets the middle half: a diameter of 112 puts a 56-wide square 28 from each edge.
    const qreal s = m_diameter * 0.5;
    paintIcon(p, m_icon, QRectF((m_diameter - s) / 2, (m_diameter - s) / 2, s, s), m_ink,
        layoutDirection() == Qt::RightToLeft && m_icon.directional);
}

CountBadge::CountBadge(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString CountBadge::text() const
{
    return m_count > 99 ? QStringLiteral("99+") : QString::number(m_count);
}

QSize CountBadge::sizeHint() const
{
    const QFontMetrics fm(currentTheme().labelSmall.withWeight(700).font());
    // At the minimum of 22 by 22 the corner radius of 11 makes a circle; a text 20 wide gives 32
    // and a pill. paintEvent() has to use this same font, or the text may no longer fit.
    return { std::max(22, fm.horizontalAdvance(text()) + 12), 22 };
}

void CountBadge::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(Hvt::orange));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(Qt::white);
    p.setFont(t.labelSmall.withWeight(700).font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

GroupRoundButton::GroupRoundButton(int diameter, QWidget *parent)
    : QAbstractButton(parent)
    , m_diameter(diameter)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void GroupRoundButton::setLook(Look look, Glyph icon, const QString &caption)
{
    m_look = look;
    m_icon = icon;
    setText(caption);
    setAccessibleName(caption);
    // The caption decides the size hint, so the layout must be told too; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

QSize GroupRoundButton::sizeHint() const
{
    const QFontMetrics fm(currentTheme().labelMedium.font());
    if (text().isEmpty())
        return { m_diameter, m_diameter };
    // Diameter 56 with a caption 90 wide gives max(74, 98) = 98 across; the height is 56, a gap of
    // 6 and one line of text. paintEvent() places the caption by the same numbers.
    return { std::max(m_diameter + 18, fm.horizontalAdvance(text()) + 8), m_diameter + 6 + fm.height() };
}

void GroupRoundButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - m_diameter) / 2.0, 0, m_diameter, m_diameter);
    // These defaults serve Look::normal. Only Look::off changes the ink, because a white icon
    // would vanish on its white circle.
    QColor fill(255, 255, 255, 46);
    QColor ink = Qt::white;
    switch (m_look) {
    case Look::normal:
        break;
    case Look::off:
        fill = Qt::white;
        ink = QColor(0x20, 0x21, 0x24);
        break;
    case Look::red:
        fill = QColor(0xE5, 0x39, 0x35);
        break;
    case Look::green:
        fill = QColor(0x2E, 0x9E, 0x5B);
        break;
    case Look::brand:
        fill = QColor::fromRgb(Hvt::brandTeal);
        break;
    }
    if (isDown())
        fill = fill.darker(120);
    p.setPen(hasFocus() ? QPen(QColor(255, 255, 255, 200), 2) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawEllipse(circle);
    // Insets of 28% leave the icon 44% of the circle: a diameter of 50 gives 14 on each side and
    // 22 for the icon.
    const qreal inset = m_diameter * 0.28;
    paintIcon(p, m_icon, circle.adjusted(inset, inset, -inset, -inset), ink,
        layoutDirection() == Qt::RightToLeft && m_icon.directional);
    p.setPen(QColor(255, 255, 255, 220));
    p.setFont(currentTheme().labelMedium.font());
    p.drawText(QRect(0, m_diameter + 6, width(), height() - m_diameter - 6), Qt::AlignHCenter | Qt::AlignTop, text());
}

namespace {

void clearAnyLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once but deleted later by the event loop, since clearing may run inside a
            // signal handler of one of these widgets.
            w->hide();
            w->deleteLater();
        }
        if (QLayout *inner = item->layout()) {
            clearAnyLayout(inner);
            delete inner; // the item is the layout itself
            // Skips the delete below, which would free the same object a second time.
            continue;
        }
        delete item;
    }
}

} // namespace

void clearGroupLayout(QVBoxLayout *layout)
{
    clearAnyLayout(layout);
}

} // namespace hvt
