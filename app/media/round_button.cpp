/*
 * Draws a filled circle with an icon and a caption beneath, and lays such buttons out, centred, in
 * one or more lines on a dark panel. A button derives its least width, preferred width and height
 * from its diameter and caption, and place() turns these into one rectangle per button. Size hints
 * and actual placement both go through place(), so the height a layout is told is the height the
 * buttons take. A caption change in a visible row posts a layout request to it, and the row then
 * places its buttons anew.
 */
#include "media/round_button.h"

#include "kit/text_lines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace hvt {

namespace {
constexpr int RoundCaptionGap = 6;
constexpr int RoundCaptionWidthExtra = 36;
// Room beside the circle, and beside a caption's longest word: its ink may
// reach a pixel or two past its advance.
constexpr int RoundCircleSideRoom = 4;
constexpr int RoundWordSideRoom = 2;
// Measuring in heightForWidth() and drawing in paintEvent() share these flags; with different ones
// the wrapped text could need more height than was kept for it.
constexpr int CaptionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// The row: the backdrop reaches this far past the buttons, and keeps this
// far from the row's sides.
constexpr int RowPadding = 8;
constexpr int RowMargin = 8;
constexpr int RowLineGap = 12;
constexpr int RowLeastSpacing = 4;
constexpr int RowBackdropRadius = 22;
// Dark enough that a white caption on it keeps a contrast of 4.5 to 1 and a
// white icon on the translucent circle 3 to 1 over a white picture.
const QColor RowBackdrop(0, 0, 0, 165);
} // namespace

RoundButton::RoundButton(Glyph icon, const QString &caption, int diameter, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_caption(caption)
    , m_diameter(diameter)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The caption is only painted, so a screen reader learns it from the accessible name;
    // setCaption() keeps name and tooltip in step.
    setAccessibleName(caption);
    setToolTip(caption);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RoundButton::setIconGlyph(Glyph icon)
{
    m_icon = icon;
    update();
}

void RoundButton::setCaption(const QString &caption)
{
    // An unchanged caption stops here, so repeated calls do not make the row place its buttons
    // again.
    if (caption == m_caption)
        return;
    m_caption = caption;
    setAccessibleName(caption);
    setToolTip(caption);
    updateGeometry();
    update();
}

void RoundButton::setColors(const QColor &fill, const QColor &ink)
{
    m_fill = fill;
    m_ink = ink;
    update();
}

void RoundButton::setOff(bool off)
{
    m_off = off;
    update();
}

QFont RoundButton::captionFont() const
{
    // Derived from the widget's font at each call, so it follows a font change: 10 points give
    // 8.5. Measuring and painting must use the same font.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    return small;
}

QString RoundButton::captionAt(int width) const
{
    // Qt breaks those scripts after any letter; a word wider than the button
    // is broken all the same rather than drawn past its edges.
    return widestUnbreakable(m_caption, captionFont()) <= width ? keepCjkWordsWhole(m_caption) : m_caption;
}

QString RoundButton::captionAsDrawn() const
{
    return captionAt(width());
}

// The caption takes the button's full width below the circle; a button shorter than circle and gap
// gets a height of 0, not a negative one.
QRect RoundButton::captionRect() const
{
    const int top = m_diameter + RoundCaptionGap;
    return { 0, top, width(), std::max(0, height() - top) };
}

int RoundButton::leastWidth() const
{
    // With a diameter of 64 the circle asks for 64 + 2 * 4 = 72; a longest word of 90 raises the
    // result to 90 + 2 = 92.
    const int word = m_caption.isEmpty() ? 0 : widestUnbreakable(m_caption, captionFont()) + RoundWordSideRoom;
    return std::max(m_diameter + 2 * RoundCircleSideRoom, word);
}

QSize RoundButton::sizeHint() const
{
    // A diameter of 64 prefers 64 + 36 = 100, or leastWidth() where that is more, so the preferred
    // width is never below the least.
    const int width = std::max(m_diameter + RoundCaptionWidthExtra, leastWidth());
    return { width, heightForWidth(width) };
}

int RoundButton::heightForWidth(int width) const
{
    // Laid out as drawn: Cyrillic or Japanese in the brand font's fallback
    // takes taller lines than the brand font's own line spacing.
    const QFontMetrics fm(captionFont());
    // The very tall rectangle lets the text wrap to as many lines as it needs at this width.
    const int laid = m_caption.isEmpty()
        ? 0
        : fm.boundingRect(QRect(0, 0, std::max(width, 1), 100000), CaptionFlags, captionAt(width)).height();
    // The reserved lines count even for an empty caption, so it keeps the same room as a short
    // one.
    return m_diameter + RoundCaptionGap + std::max(laid, m_lines * fm.lineSpacing());
}

void RoundButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - m_diameter) / 2.0, 0, m_diameter, m_diameter);
    // The off look replaces the colours only while painting, so setOff(false) brings back those of
    // setColors().
    QColor fill = m_off ? QColor(Qt::white) : m_fill;
    QColor ink = m_off ? QColor(Qt::black) : m_ink;
    if (!isEnabled()) {
        // Scaling the fill's own opacity keeps a translucent circle translucent: 56 of 255, about
        // 0.22, becomes 0.09. Disabled wins over pressed.
        fill.setAlphaF(fill.alphaF() * 0.4);
        ink.setAlphaF(0.5);
    } else if (isDown()) {
        fill = fill.darker(120);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(-3, -3, 3, 3));
    }
    const qreal icon = m_diameter * 0.42;
    paintIcon(p, m_icon, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon), ink,
        layoutDirection() == Qt::RightToLeft && m_icon.directional);
    if (m_caption.isEmpty())
        return;
    p.setFont(captionFont());
    p.setPen(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 128));
    p.drawText(captionRect(), CaptionFlags, captionAsDrawn());
}

// ------------------------------------------------------------------ the row

namespace {

// Widths between each button's least and preferred width that add up to at
// most `room`, as even as the least widths allow.
QList<int> shareOut(const QList<int> &least, const QList<int> &preferred, int room)
{
    // Each button gets the common width t unless its own limits stop it. The upper limit is raised
    // to the least width because std::clamp needs its low bound not above its high one.
    auto widths = [&](int t) {
        QList<int> out;
        for (qsizetype i = 0; i < least.size(); ++i)
            out.append(std::clamp(t, least[i], std::max(least[i], preferred[i])));
        return out;
    };
    auto total = [](const QList<int> &w) { return std::accumulate(w.begin(), w.end(), 0); };
    // Bisects for the greatest t whose total fits. Least widths 40 and 90, preferred 100 and 100,
    // room 170: t = 80 gives 80 + 90 = 170, t = 81 gives 171, so the result is 80 and 90. If even
    // the least widths exceed the room, t ends at 0 and they are returned as they are.
    int lo = 0;
    // The lists must not be empty, since the greatest element is read without a check.
    int hi = *std::max_element(preferred.begin(), preferred.end());
    while (lo < hi) {
        // Rounding up keeps mid above lo; rounded down, lo = 4 and hi = 5 would give mid = 4 and
        // never end.
        const int mid = (lo + hi + 1) / 2;
        if (total(widths(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return widths(lo);
}

} // namespace

RoundButtonRow::RoundButtonRow(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    setObjectName(QStringLiteral("roundButtonRow"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RoundButtonRow::addButton(RoundButton *button)
{
    // Changing the parent hides a widget, hence the show() below.
    button->setParent(this);
    m_buttons.append(button);
    button->show();
    updateGeometry();
    placeButtons();
}

void RoundButtonRow::clear()
{
    // The list is emptied first, so buttons() and place() stop counting these buttons while they
    // wait for deletion; hiding takes them off the screen at once.
    for (const QPointer<RoundButton> &button : std::exchange(m_buttons, {}))
        if (button) {
            button->hide();
            button->deleteLater();
        }
    updateGeometry();
    update();
}

QList<RoundButton *> RoundButtonRow::buttons() const
{
    QList<RoundButton *> out;
    // A button deleted elsewhere leaves a null pointer in the list, which is passed over.
    for (const QPointer<RoundButton> &button : m_buttons)
        if (button)
            out.append(button);
    return out;
}

QList<QRect> RoundButtonRow::place(int width, int *height) const
{
    const QList<RoundButton *> all = buttons();
    // A width of 400 leaves 400 - 2 * (8 + 8) = 368 for the buttons.
    const int room = width - 2 * (RowMargin + RowPadding);
    QList<int> least;
    QList<int> preferred;
    for (RoundButton *b : all) {
        // The cap gives a button whose longest word exceeds the row a line of its own, narrowed to
        // fit, instead of letting it stick out.
        least.append(std::min(b->leastWidth(), std::max(room, 1)));
        preferred.append(b->sizeHint().width());
    }
    // The fewest lines in which every line holds its buttons at their least
    // widths; the earlier lines take one more when they do not share evenly.
    const int n = int(all.size());
    auto lineSizes = [n](int lines) {
        QList<int> sizes;
        for (int i = 0; i < lines; ++i)
            sizes.append(n / lines + (i < n % lines ? 1 : 0));
        return sizes;
    };
    QList<int> sizes;
    // Ends at the latest with one button per line; without buttons it does not run and no line is
    // made.
    for (int lines = 1; lines <= n; ++lines) {
        sizes = lineSizes(lines);
        bool fits = true;
        for (int i = 0, first = 0; i < sizes.size(); first += sizes[i], ++i) {
            const QList<int> mine = least.mid(first, sizes[i]);
            fits = fits && std::accumulate(mine.begin(), mine.end(), 0) + (sizes[i] - 1) * RowLeastSpacing <= room;
        }
        if (fits)
            break;
    }
    QList<QRect> rects;
    int y = RowPadding;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0, first = 0; i < sizes.size(); first += sizes[i], ++i) {
        const int count = sizes[i];
        // The gaps give way before the captions' room does.
        const QList<int> mine = preferred.mid(first, count);
        const int preferredSum = std::accumulate(mine.begin(), mine.end(), 0);
        // Room 300 and three buttons preferring 96 leave 300 - 288 = 12, so each of the two gaps
        // gets 6, if m_spacing allows that much. m_spacing must not be below RowLeastSpacing, as
        // std::clamp needs ordered bounds.
        const int spacing = count < 2 ? 0 : std::clamp((room - preferredSum) / (count - 1), RowLeastSpacing, m_spacing);
        const QList<int> widths = shareOut(least.mid(first, count), mine, room - (count - 1) * spacing);
        const int lineWidth = std::accumulate(widths.begin(), widths.end(), 0) + (count - 1) * spacing;
        int x = (width - lineWidth) / 2;
        int lineHeight = 0;
        for (int j = 0; j < count; ++j) {
            // Buttons of a line share its top edge, and the tallest sets where the next line
            // begins.
            const int h = all[first + j]->heightForWidth(widths[j]);
            lineHeight = std::max(lineHeight, h);
            // x counts from the left in both directions; right to left mirrors it, so at width 400
            // a button 100 wide at 50 goes to 400 - 50 - 100 = 250.
            rects.append(QRect(rtl ? width - x - widths[j] : x, y, widths[j], h));
            x += widths[j] + spacing;
        }
        y += lineHeight + (i + 1 < sizes.size() ? RowLineGap : 0);
    }
    if (height)
        *height = all.isEmpty() ? 0 : y + RowPadding;
    return rects;
}

void RoundButtonRow::placeButtons()
{
    const QList<RoundButton *> all = buttons();
    // Both lists follow the order of buttons(), so the same index means the same button.
    const QList<QRect> rects = place(width());
    for (qsizetype i = 0; i < all.size() && i < rects.size(); ++i)
        all[i]->setGeometry(rects[i]);
    update();
}

QRect RoundButtonRow::backdropRect() const
{
    QRect around;
    for (RoundButton *b : buttons())
        around |= b->geometry();
    // place() starts RowPadding below the row's top, so this growth brings the panel exactly to
    // that edge.
    return around.isNull() ? QRect() : around.adjusted(-RowPadding, -RowPadding, RowPadding, RowPadding);
}

QSize RoundButtonRow::sizeHint() const
{
    // One line at preferred widths and full gaps: three buttons of 100 with a spacing of 20 give
    // 32 + 300 + 40 = 372.
    int width = 2 * (RowMargin + RowPadding);
    const QList<RoundButton *> all = buttons();
    for (RoundButton *b : all)
        width += b->sizeHint().width();
    width += std::max(0, int(all.size()) - 1) * m_spacing;
    return { width, heightForWidth(width) };
}

QSize RoundButtonRow::minimumSizeHint() const
{
    // Just wide enough for the button with the greatest least width; the others go on in further
    // lines, which the height includes.
    int widest = 0;
    for (RoundButton *b : buttons())
        widest = std::max(widest, b->leastWidth());
    const int width = widest + 2 * (RowMargin + RowPadding);
    return { width, heightForWidth(width) };
}

int RoundButtonRow::heightForWidth(int width) const
{
    int height = 0;
    place(width, &height);
    return height;
}

bool RoundButtonRow::event(QEvent *event)
{
    // A button whose caption changed asks for another place.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) {
        // The parent must hear of a changed height, and the buttons must move even if the row
        // keeps its size and no resize event follows.
        updateGeometry();
        placeButtons();
    }
    return QWidget::event(event);
}

void RoundButtonRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void RoundButtonRow::paintEvent(QPaintEvent *)
{
    // A parent paints before its children, so the panel lies behind the buttons.
    const QRect backdrop = backdropRect();
    if (backdrop.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(RowBackdrop);
    p.drawRoundedRect(backdrop, RowBackdropRadius, RowBackdropRadius);
}

} // namespace hvt
