/*
 * Builds a popup as a scrolling column of rows, puts it beside an anchor widget and reports the
 * value of the row that was tapped. The rows are added first; popUnder then measures the column
 * and shows the window, and showEvent makes the lazy faces in view and focuses the first row.
 * Scrolling and later resizes make further faces through makeRowsInView. Taps, choose and the
 * Enter key all go through a row's tap handler, which closes the list before it emits chosen.
 * Closing also deletes the list, so each one serves a single showing and has to be created on the
 * heap.
 */
#include "home/home_popup.h"

#include "home/home_model.h"
#include "kit/clear_layout.h"
#include "kit/tappable.h"
#include "kit/theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt {

namespace {

constexpr int minWidth = 280;
constexpr int maxWidth = 400;
constexpr int screenMargin = 8;

} // namespace

PopupList::PopupList(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("homePopup"));
    auto *outer = new QVBoxLayout(this);
    // One pixel stays free on each side for the frame that paintEvent draws; the 2 in popUnder's
    // fullHeight counts the same margins.
    outer->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(6, 6, 6, 6);
    m_rows->setSpacing(0);
    scroll->setWidget(m_column);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInView(); });
}

Tappable *PopupList::addRow(const QString &value, QWidget *content)
{
    Tappable *row = makeRow(value);
    row->layout()->addWidget(content);
    return row;
}

Tappable *PopupList::makeRow(const QString &value)
{
    auto *row = new Tappable;
    row->setRadius(8);
    row->setObjectName(QStringLiteral("popupRow_") + value);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    QPointer<PopupList> self(this);
    row->setOnTap([self, value] {
        if (!self)
            return;
        // With WA_DeleteOnClose, close() only schedules the deletion, so the list can still emit
        // on the next line. The popup is already hidden when the receivers run.
        self->close();
        Q_EMIT self->chosen(value);
    });
    m_rows->addWidget(row);
    m_entries.append(value);
    m_tappables.append({ value, row });
    return row;
}

Tappable *PopupList::addLazyRow(const QString &value, const QString &name, std::function<QWidget *()> content)
{
    if (m_lazyHeight == 0) {
        // The first one is made now: its face gives every lazy row its height.
        Tappable *row = addRow(value, content());
        m_lazyHeight = row->sizeHint().height();
        row->setMinimumHeight(m_lazyHeight);
        // Stored with an empty content because the face exists: madeRows counts it and
        // makeRowsInView passes over it.
        m_lazy.append({ value, row, {} });
        return row;
    }
    Tappable *row = makeRow(value);
    row->setAccessibleName(name);
    row->setMinimumHeight(m_lazyHeight);
    m_lazy.append({ value, row, std::move(content) });
    return row;
}

int PopupList::madeRows() const
{
    return int(std::count_if(m_lazy.cbegin(), m_lazy.cend(), [](const LazyRow &r) { return !r.content; }));
}

void PopupList::makeRowsInView()
{
    // The visible part in the column's own coordinates, the same ones the row geometries use, so
    // the two can be compared directly.
    const QRect seen(QPoint(0, m_scroll->verticalScrollBar()->value()), m_scroll->viewport()->size());
    for (LazyRow &lazy : m_lazy) {
        if (!lazy.content || !lazy.row || !lazy.row->geometry().intersects(seen))
            continue;
        lazy.row->layout()->addWidget(lazy.content());
        // An empty function marks the face as made. Without this, the next scroll would add a
        // second face to the row.
        lazy.content = {};
    }
}

bool PopupList::replaceRow(const QString &value, const std::function<QWidget *()> &content)
{
    for (const LazyRow &lazy : std::as_const(m_lazy))
        if (lazy.value == value && lazy.content)
            return true; // made from the store as it is then, once it comes into view
    for (const auto &[rowValue, row] : std::as_const(m_tappables)) {
        if (rowValue != value || !row)
            continue;
        // The row itself stays and only its face changes, so its value, its tap handler and its
        // place in the list are kept.
        QLayout *layout = row->layout();
        clearLayoutLater(layout);
        layout->addWidget(content());
        return true;
    }
    return false;
}

void PopupList::addHeader(QWidget *content)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(10, 10, 10, 4);
    layout->addWidget(content);
    m_rows->addWidget(holder);
}

void PopupList::addDivider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, currentTheme().scheme.outlineVariant);
    line->setPalette(palette);
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->addWidget(line);
    m_rows->addWidget(holder);
    // Only entries() learns of a divider. It is not in m_tappables, so choose and the first focus
    // pass over it.
    m_entries.append(menuDivider);
}

void PopupList::popUnder(QWidget *anchor, bool alignEnd)
{
    setLayoutDirection(anchor->layoutDirection());
    // This resize happens while the list is hidden, so resizeEvent makes no lazy faces for it.
    adjustSize();
    const QScreen *screen = anchor->screen();
    const QRect area = screen
        ? screen->availableGeometry().adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin)
        : QRect(0, 0, 4096, 4096);
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // At least 120 pixels even when the anchor sits near the bottom edge. With the area ending at
    // 1000 and the anchor at 950, a list of 300 gets height 120 and moves up to y 880, over the
    // anchor if need be.
    const int room = std::max(120, area.bottom() - below.y());
    // The whole list where it fits: a scroll area's own hint stops near 36
    // lines' height and would cut a long menu in a tall window. Rows of
    // wrapped text are as tall as the width the list gets needs.
    auto fullHeight = [this](int width) {
        const int inner = width - 2;
        return (m_column->hasHeightForWidth() ? m_column->heightForWidth(inner) : m_column->sizeHint().height()) + 2;
    };
    // At least as wide as its button (the picker), within the screen; a list
    // that scrolls is wider by its scroll bar, which takes its room from the rows.
    int wanted = std::max({ sizeHint().width(), minWidth, anchor->width() });
    if (fullHeight(std::min({ wanted, maxWidth, area.width() })) > room)
        wanted += m_scroll->verticalScrollBar()->sizeHint().width();
    const int width = std::min({ wanted, maxWidth, area.width() });
    const int full = fullHeight(width);
    const int height = std::min(full, room);
    const bool rtl = anchor->layoutDirection() == Qt::RightToLeft;
    // The start edge is the left one in left-to-right text.
    const bool alignRight = alignEnd != rtl;
    // Right alignment makes the right edges meet: an anchor at x 900, 40 wide, puts a list of 280
    // at 660.
    int x = alignRight ? below.x() + anchor->width() - width : below.x();
    // QRect::right() is left + width - 1, so a list as wide as the area gives an upper bound one
    // below the left edge. The inner max prevents that, since std::clamp needs its bounds in
    // order.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - width));
    const int y = std::min(below.y(), std::max(area.top(), area.bottom() - height));
    setGeometry(x, y, width, height);
    show();
}

bool PopupList::choose(const QString &value)
{
    for (const auto &[rowValue, row] : std::as_const(m_tappables)) {
        if (rowValue == value && row) {
            // Lazy rows without a face can be chosen too, because makeRow registers every row. If
            // a value occurs twice, the first live row gets the click.
            row->click();
            return true;
        }
    }
    return false;
}

void PopupList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Sized to its whole content before it shows (adjustSize): nothing is in view yet.
    if (isVisible())
        makeRowsInView();
}

void PopupList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The rows have their places once the layouts have run.
    layout()->activate();
    // The outer layout runs first because it sizes the scroll area, and the column's width follows
    // from that.
    m_column->layout()->activate();
    makeRowsInView();
    for (const auto &[value, row] : std::as_const(m_tappables)) {
        if (row) {
            row->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
}

void PopupList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter acts only when a row has the focus; otherwise the key goes on to QWidget.
        if (auto *row = qobject_cast<Tappable *>(focusWidget())) {
            row->click();
            return;
        }
        break;
    case Qt::Key_Escape:
        close();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void PopupList::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.fillRect(rect(), t.isDark() ? t.scheme.surfaceContainerHigh : t.scheme.surfaceContainerLowest);
    p.setPen(t.scheme.outlineVariant);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the
    // adjustment the right and bottom lines would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace hvt
