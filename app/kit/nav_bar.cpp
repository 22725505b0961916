/*
 * Lays out one cell per item over a painted bar and keeps the selection in the bar, not in the
 * cells. A click on a cell only calls m_onTap with the cell's index; the highlight moves when
 * setSelected is called, which passes the new state to each cell and lets it animate m_emphasis.
 * Replacing the items reuses the cells if their number is unchanged and rebuilds them otherwise.
 */
#include "kit/nav_bar.h"

#include "kit/animation.h"
#include "kit/shadow.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace hvt {

namespace {
// Shared by the layout, sizeHint and barRect, which must agree: the bar is painted from 16 at the
// side and the cells begin at 16 + 6 = 22, inside it.
constexpr int marginStart = 16, marginTop = 4, marginEnd = 16, marginBottom = 12, padding = 6;
} // namespace

HvtNavBar::HvtNavBar(int selected, std::function<void(int)> onTap, QList<NavItem> items, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_onTap(std::move(onTap))
    , m_items(std::move(items))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(marginStart + padding, marginTop + padding, marginEnd + padding, marginBottom + padding);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild();
}

void HvtNavBar::rebuild()
{
    // A cell's own tap may have asked for the new items: deleted later.
    for (NavCell *cell : std::as_const(m_cells)) {
        // Hidden at once, because a hidden widget takes no room in the layout while it waits for
        // deletion.
        cell->hide();
        cell->deleteLater();
    }
    m_cells.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *cell = new NavCell(m_items.at(i), i == m_selected, this);
        // A lone destination is where the user already is: shown, not offered.
        cell->setInteractive(m_items.size() > 1);
        // The captured index stays right for the cell's whole life, since a change in the number
        // of items replaces the cells.
        connect(cell, &NavCell::clicked, this, [this, i] {
            if (m_onTap)
                m_onTap(i);
        });
        // Stretched as it is added: the old cells stay in the layout until deleted.
        static_cast<QHBoxLayout *>(layout())->addWidget(cell, 1);
        m_cells.append(cell);
    }
}

// Does not call m_onTap, so the tap handler can call it without a loop. An index outside the items
// leaves no cell selected.
void HvtNavBar::setSelected(int selected)
{
    m_selected = selected;
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells.at(i)->setSelected(i == selected);
}

void HvtNavBar::setItems(QList<NavItem> items)
{
    // With the same count, the cells stay and only their contents change, so keyboard focus and a
    // running animation survive a new badge number or a translated label.
    if (items.size() == m_items.size()) {
        m_items = std::move(items);
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells.at(i)->setItem(m_items.at(i));
        return;
    }
    m_items = std::move(items);
    rebuild();
}

NavCell *HvtNavBar::cell(int index) const
{
    // Gives null for an index out of range.
    return m_cells.value(index);
}

QSize HvtNavBar::sizeHint() const
{
    int cellHeight = 0;
    for (const NavCell *cell : m_cells)
        cellHeight = std::max(cellHeight, cell->sizeHint().height());
    // The cells' height plus 4 + 12 + 2 × 6 = 28.
    return { 360, cellHeight + marginTop + marginBottom + padding * 2 };
}

QRectF HvtNavBar::barRect() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int left = rtl ? marginEnd : marginStart;
    const int right = rtl ? marginStart : marginEnd;
    // At a width of 360 the bar runs from 16 to 344, which is 328 wide.
    return QRectF(left, marginTop, width() - left - right, height() - marginTop - marginBottom);
}

void HvtNavBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // Painted before the bar, which then covers the part beneath it.
    paintShadow(p, bar, 28, 18, QPointF(0, 6), QColor(0, 0, 0, 51));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(Hvt::deepGreen));
    p.drawRoundedRect(bar, 28, 28);
}

// ---- NavCell ----

NavCell::NavCell(const NavItem &item, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(item)
    , m_selected(selected)
    , m_emphasis(selected ? 1 : 0)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Checked is the selected state that assistive tools read; a click only
    // reports the tap (nextCheckState does nothing), the bar decides.
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(item.label);
    setText(item.label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_anim.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_emphasis = v.toReal();
        update();
    });
}

// A cell that is not interactive takes neither focus nor mouse events. The focus policy doubles as
// the stored state that isInteractive reads, so changing it elsewhere would change that answer.
void NavCell::setInteractive(bool interactive)
{
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(interactive ? Qt::TabFocus : Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
}

bool NavCell::isInteractive() const
{
    return focusPolicy() != Qt::NoFocus;
}

void NavCell::setItem(const NavItem &item)
{
    m_item = item;
    setAccessibleName(item.label);
    setText(item.label);
    fitLabel();
    update();
}

void NavCell::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    fitLabel();
}

void NavCell::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A new style sheet (the theme) sets the font again: fitted once more.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitLabel();
}

// Runs whenever the width, the label or the font may have changed, always starting from the full
// size, so a label that was shrunk grows again when there is room.
void NavCell::fitLabel()
{
    // A long label ("スクリーンショット") takes a smaller size before it is cut
    // with an ellipsis; measured bold, as the selected cell draws it.
    QFont font = TextStyle { 11.5, 700 }.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0); // not the application font's
    // The same 2 units at each side that paintEvent leaves around the label.
    const qreal room = width() - 4;
    const qreal needed = QFontMetricsF(font).horizontalAdvance(m_item.label);
    // A cell 64 wide has room for 60; a label needing 75 is scaled by 60 / 75 = 0.8, but not below
    // the size of the 9 style. A cell without width yet keeps the full size.
    if (room > 0 && needed > room)
        font.setPointSizeF(std::max(TextStyle { 9 }.font().pointSizeF(), font.pointSizeF() * room / needed));
    // setFont sends a FontChange event, which calls this method again; the comparison stops it the
    // second time.
    if (font != this->font())
        setFont(font);
}

void NavCell::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setChecked(selected);
    m_anim.stop();
    const int ms = scaledDuration(200);
    if (ms <= 0) {
        m_emphasis = selected ? 1 : 0;
        update();
        return;
    }
    m_anim.setDuration(ms);
    // Starts from the value now shown, so a change of mind midway, say at 0.4, fades back from 0.4
    // without a jump.
    m_anim.setStartValue(m_emphasis);
    m_anim.setEndValue(selected ? 1.0 : 0.0);
    m_anim.start();
}

QSize NavCell::sizeHint() const
{
    // Measured at the full size, not the fitted one, so a shrunken label does not change the
    // cell's height.
    const QFontMetrics fm(TextStyle { 11.5, 700 }.font());
    // 8 + icon 24 + 3 + label + 3 + dot 5 + 8
    return { 64, 8 + 24 + 3 + fm.height() + 3 + 5 + 8 };
}

void NavCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor white(Qt::white);
    const QColor orange = QColor::fromRgba(Hvt::orange);
    // Pill
    p.setPen(Qt::NoPen);
    // At emphasis 0 the pill is fully transparent, so it needs no separate check for unselected
    // cells.
    p.setBrush(withOpacity(white, 0.12 * m_emphasis));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 0, -1, 0), 22, 22);
    if (m_ring.visible(this)) {
        p.setPen(QPen(withOpacity(white, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 21, 21);
    }
    // Text and icon switch colour at once with the selection, while the pill and the dot fade with
    // m_emphasis.
    const QColor fg = m_selected ? white : withOpacity(white, 0.7);
    const QRectF iconRect(width() / 2.0 - 12, 8, 24, 24);
    paintIcon(p, m_item.icon, iconRect, fg, isDirectional(m_item.icon) && layoutDirection() == Qt::RightToLeft);
    if (showsBadge()) {
        const QString number = QString::number(m_item.badge);
        const QFont font = TextStyle { 10, 700 }.font();
        // A number 7 wide needs 15 and gets the minimum of 16, a circle; one 20 wide gets a pill
        // of 28.
        const qreal w = std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(number) + 8);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The badge overlaps the icon's end-side corner by 6. In a cell 64 wide the icon spans 20
        // to 44, so the badge starts at 38, or ends at 26 in a right-to-left layout.
        QRectF badge(0, iconRect.top() - 4, w, 16);
        if (rtl)
            badge.moveRight(iconRect.left() + 6);
        else
            badge.moveLeft(iconRect.right() - 6);
        p.setPen(Qt::NoPen);
        p.setBrush(orange);
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(white);
        p.setFont(font);
        p.drawText(badge, Qt::AlignCenter, number);
    }
    QFont labelFont = font();
    labelFont.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(labelFont);
    p.setPen(fg);
    const QFontMetricsF fm(labelFont);
    // Uses the fitted font's height, so the dot below moves up with a smaller label.
    const QRectF labelRect(2, iconRect.bottom() + 3, width() - 4, fm.height());
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
        fm.elidedText(m_item.label, Qt::ElideRight, labelRect.width()));
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(orange, m_emphasis));
    p.drawEllipse(QRectF(width() / 2.0 - 2.5, labelRect.bottom() + 3, 5, 5));
}

} // namespace hvt
