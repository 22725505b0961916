/*
 * Arranges items in wrapped rows, using one pass both to measure and to move. A height query runs
 * `place` with `apply` off; setGeometry runs the same code with it on, so the promised height and
 * the drawn rows agree at a given width. The pass gathers a row until the next item does not fit,
 * then hands it to `placeRow`, where centring and mirroring happen.
 */
#include "kit/flow_layout.h"

#include <QStyle>
#include <QWidget>

namespace hvt {

PlacingLayout::PlacingLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

PlacingLayout::~PlacingLayout()
{
    // Ends when takeAt gives null for an empty list. The layout owns its items, so they are
    // deleted here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void PlacingLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *PlacingLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *PlacingLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int PlacingLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void PlacingLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : PlacingLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row when there is room for it; heightForWidth gives the real height.
    int w = 0;
    int h = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        w += item->sizeHint().width() + (w > 0 ? m_hSpace : 0);
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return { w + m.left() + m.right(), h + m.top() + m.bottom() };
}

namespace {

QSize boundedHint(const QLayoutItem *item, const QRect &area)
{
    // The cap stays at 1 pixel or more, even when the margins use up the whole width.
    return item->sizeHint().boundedTo(QSize(std::max(area.width(), 1), QWIDGETSIZE_MAX));
}

} // namespace

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    QList<QLayoutItem *> row;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = boundedHint(item, area);
        // The first item of a row never wraps, however wide. right() is the last pixel inside,
        // hence the + 1. In a width of 100 with gaps of 8, items of 40 start at 0 and 48; a third
        // would run from 96 to 136, so it wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            if (apply)
                placeRow(row, area, y);
            row.clear();
            x = area.x();
            y += rowHeight + m_vSpace;
            rowHeight = 0;
        }
        row.append(item);
        x += hint.width() + m_hSpace;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The loop places a row only when the next one begins, so the last row is still waiting.
    if (apply)
        placeRow(row, area, y);
    return y + rowHeight - rect.y() + m.bottom();
}

void FlowLayout::placeRow(const QList<QLayoutItem *> &row, const QRect &area, int y) const
{
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int used = 0;
    for (const QLayoutItem *item : row)
        used += boundedHint(item, area).width() + (used > 0 ? m_hSpace : 0);
    int x = area.x() + (m_centred ? std::max(0, area.width() - used) / 2 : 0);
    for (QLayoutItem *item : row) {
        QRect r(QPoint(x, y), boundedHint(item, area));
        // Mirrors within the area: from 0 to 99, an item at 0 to 39 moves to 60 to 99.
        if (rtl)
            r.moveLeft(area.left() + area.right() - r.right());
        item->setGeometry(r);
        x += r.width() + m_hSpace;
    }
}

} // namespace hvt
