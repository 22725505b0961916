#include "home/home_side_list.h"

#include "home/home_model.h"
#include "home/home_sidebar.h"
#include "kit/buttons.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt {

namespace {

// The list's own margins, and where a child's device rows begin and their
// hairline runs, from the leading edge.
constexpr int listMargin = 10;
constexpr int listBottom = 8;
constexpr int rowSpacing = 2;
constexpr int childGap = 4;
constexpr int ruleInset = listMargin + 20;
constexpr int tileInset = ruleInset + 8;
// The rows made beyond the view on either side, in screens.
constexpr int aheadScreens = 1;
// A header's margins (start, top, end, bottom) and the indent of the line
// under the name that says who shared the family.
constexpr QMargins headerMargins(10, 8, 4, 2);
constexpr int sharedIndent = 32;

QSet<QString> deviceIdsOf(const QList<HomeChild> &children)
{
    QSet<QString> ids;
    for (const HomeChild &child : children)
        for (const QString &id : child.deviceIds)
            ids.insert(id);
    return ids;
}

} // namespace

SideChildList::SideChildList(Hooks hooks, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_hooks(std::move(hooks))
    , m_hold(new HoldStill(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // Fixed heights, measured once on rows like the ones shown.
    SideTile probe(Icon::computer, true);
    m_tileHeight = probe.sizeHint().height();
    // A header's margins around its line (as tall as the rename button).
    const int nameHeight = QFontMetrics(currentTheme().titleSmall.withWeight(700).font()).height();
    m_headerHeight = headerMargins.top() + std::max(32, nameHeight) + headerMargins.bottom();
}

int SideChildList::headerHeight(const HomeChild &child) const
{
    if (!child.shared())
        return m_headerHeight;
    // The line that says who shared the family wraps rather than cut the
    // sharer's name: it is what tells two shared families apart.
    if (!m_sharedProbe) {
        m_sharedProbe = std::make_unique<Label>(QString(), currentTheme().bodySmall, role::onSurfaceVariant);
        m_sharedProbe->setWordWrap(true);
    }
    m_sharedProbe->setText(sharedByText(child));
    const int width
        = viewport()->width() - 2 * listMargin - headerMargins.left() - headerMargins.right() - sharedIndent;
    return m_headerHeight + m_sharedProbe->heightForWidth(std::max(1, width));
}

void SideChildList::setChildren(const QList<HomeChild> &children, const QSet<QString> &renameable)
{
    if (children == m_wanted && renameable == m_wantedRenameable)
        return;
    m_wanted = children;
    m_wantedRenameable = renameable;
    // A device that is gone answers no click, even while its row waits.
    m_gone = deviceIdsOf(m_children) - deviceIdsOf(children);
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        markGone(it.value(), it.key(), m_gone.contains(it.key()));
    // Rows that come, go or move wait until the pointer leaves the list.
    m_hold->run([this, children, renameable] { apply(children, renameable); });
}

void SideChildList::markGone(SideTile *tile, const QString &deviceId, bool gone)
{
    if (tile->isEnabled() == !gone)
        return;
    tile->setEnabled(!gone);
    if (gone) {
        tile->setSelected(false);
        tile->setStatus(QString());
        auto *dim = new QGraphicsOpacityEffect(tile);
        dim->setOpacity(0.38);
        tile->setGraphicsEffect(dim);
    } else {
        tile->setGraphicsEffect(nullptr);
        if (m_hooks.drawTile)
            m_hooks.drawTile(tile, deviceId);
    }
}

void SideChildList::apply(const QList<HomeChild> &children, const QSet<QString> &renameable)
{
    m_children = children;
    m_renameable = renameable;
    m_gone.clear();
    // Made again as they come into view: their child or its place changed.
    for (QWidget *header : std::as_const(m_headers)) {
        header->hide();
        header->deleteLater();
    }
    m_headers.clear();
    placeRows();
    showRowsInView();
    viewport()->update();
    if (m_revealPending)
        reveal();
}

void SideChildList::setCurrent(const std::optional<QString> &deviceId)
{
    if (deviceId == m_current)
        return;
    m_current = deviceId;
    m_revealPending = deviceId.has_value();
    reveal();
}

const SideChildList::Row *SideChildList::currentRow() const
{
    if (!m_current)
        return nullptr;
    for (const Row &row : m_rows)
        if (row.device >= 0 && m_children.at(row.child).deviceIds.at(row.device) == *m_current)
            return &row;
    return nullptr;
}

bool SideChildList::currentInView(int viewHeight) const
{
    const Row *row = currentRow();
    const int top = verticalScrollBar()->value();
    return row && row->y >= top && row->y + row->height <= top + viewHeight;
}

void SideChildList::reveal()
{
    // Not listed yet, or the list not laid out yet: done when it is.
    const Row *row = currentRow();
    const int height = viewport()->height();
    if (!row || !isVisible() || height < row->height)
        return;
    m_revealPending = false;
    QScrollBar *bar = verticalScrollBar();
    // A child's first device comes with the child's name above it.
    const int top = row->device == 0 ? (row - 1)->y : row->y;
    if (row->y < bar->value())
        bar->setValue(top);
    else if (row->y + row->height > bar->value() + height)
        bar->setValue(row->y + row->height - height);
}

void SideChildList::placeRows()
{
    m_rows.clear();
    int y = 0;
    for (int c = 0; c < m_children.size(); ++c) {
        const HomeChild &child = m_children.at(c);
        const int header = headerHeight(child);
        m_rows.append({ c, -1, y, header });
        y += header + rowSpacing;
        for (int d = 0; d < child.deviceIds.size(); ++d) {
            m_rows.append({ c, d, y, m_tileHeight });
            y += m_tileHeight;
        }
        y += childGap + rowSpacing;
    }
    m_height = y + listBottom;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
}

QRect SideChildList::rowRect(const Row &row) const
{
    const int inset = row.device < 0 ? listMargin : tileInset;
    const int width = viewport()->width() - inset - listMargin;
    const int x = layoutDirection() == Qt::RightToLeft ? listMargin : inset;
    return QRect(x, row.y - verticalScrollBar()->value(), std::max(0, width), row.height);
}

QString SideChildList::headerKey(int child) const
{
    const HomeChild &c = m_children.at(child);
    return c.familyId.value_or(QStringLiteral("-")) + u'\n' + c.name;
}

void SideChildList::showRowsInView()
{
    const int top = verticalScrollBar()->value() - aheadScreens * viewport()->height();
    const int bottom = verticalScrollBar()->value() + (aheadScreens + 1) * viewport()->height();
    // The first row that reaches into the range, found by halving.
    const auto first = std::partition_point(
        m_rows.cbegin(), m_rows.cend(), [top](const Row &row) { return row.y + row.height < top; });
    QHash<QString, SideTile *> tiles;
    QHash<QString, QWidget *> headers;
    QList<QWidget *> order;
    for (auto it = first; it != m_rows.cend() && it->y <= bottom; ++it) {
        QWidget *widget = nullptr;
        if (it->device < 0) {
            const QString key = headerKey(it->child);
            widget = m_headers.take(key);
            if (!widget)
                widget = makeHeader(it->child);
            headers.insert(key, widget);
        } else {
            const QString &id = m_children.at(it->child).deviceIds.at(it->device);
            SideTile *tile = m_tiles.take(id);
            if (!tile)
                tile = makeTile(id);
            markGone(tile, id, m_gone.contains(id));
            tiles.insert(id, tile);
            widget = tile;
        }
        widget->setGeometry(rowRect(*it));
        widget->show();
        order.append(widget);
    }
    // What left the range goes; what stayed is the same widget as before.
    for (QWidget *gone : std::as_const(m_headers)) {
        gone->hide();
        gone->deleteLater();
    }
    for (SideTile *gone : std::as_const(m_tiles)) {
        gone->hide();
        gone->deleteLater();
    }
    m_headers = headers;
    m_tiles = tiles;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

QWidget *SideChildList::makeHeader(int child)
{
    const HomeChild &shown = m_children.at(child);
    auto *header = new QWidget(viewport());
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(headerMargins);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new ChildAvatar(shown.name, 22));
    auto *name = new Label(shown.name, currentTheme().titleSmall.withWeight(700), role::onSurface);
    name->setElided(true);
    row->addWidget(name, 1);
    if (!shown.shared() && m_renameable.contains(shown.name)) {
        auto *edit = new IconButton(Icon::edit, l10n::texts().doiTenCon());
        edit->setFixedSize(32, 32);
        edit->setObjectName(QStringLiteral("renameChild"));
        const QString childName = shown.name;
        connect(edit, &IconButton::clicked, this, [this, childName] {
            if (m_hooks.renameChild)
                m_hooks.renameChild(childName);
        });
        row->addWidget(edit);
    } else {
        row->addSpacing(32);
    }
    column->addLayout(row);
    if (shown.shared()) {
        // The family it comes from: a child of another family under the same name is someone else.
        auto *from = new Label(sharedByText(shown), currentTheme().bodySmall, role::onSurfaceVariant);
        from->setObjectName(QStringLiteral("sharedBy"));
        from->setWordWrap(true);
        auto *line = new QHBoxLayout; // the indent on the start side, also right to left
        line->addSpacing(sharedIndent);
        line->addWidget(from, 1);
        column->addLayout(line);
    }
    return header;
}

SideTile *SideChildList::makeTile(const QString &deviceId)
{
    auto *tile = new SideTile(Icon::computer, true, viewport());
    tile->setObjectName(QStringLiteral("sideDevice_") + deviceId);
    tile->setOnTap([this, deviceId] {
        if (m_hooks.select)
            m_hooks.select(deviceId);
    });
    if (m_hooks.drawTile)
        m_hooks.drawTile(tile, deviceId);
    return tile;
}

void SideChildList::redrawTiles()
{
    if (!m_hooks.drawTile)
        return;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        m_hooks.drawTile(it.value(), it.key());
}

void SideChildList::redrawTile(const QString &deviceId)
{
    if (SideTile *tile = m_tiles.value(deviceId); tile && m_hooks.drawTile)
        m_hooks.drawTile(tile, deviceId);
}

IconButton *SideChildList::renameButton(const QString &childName) const
{
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it)
        if (it.key() == QStringLiteral("-\n") + childName)
            return it.value()->findChild<IconButton *>(QStringLiteral("renameChild"));
    return nullptr;
}

void SideChildList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The selected row in view stays in view: the tabs above the list grow
    // and shrink with the device selected.
    const bool keepCurrent = currentInView(m_viewHeight);
    m_viewHeight = viewport()->height();
    // A new width may wrap the line of a shared family once more or less.
    if (event->size().width() != event->oldSize().width()
        && std::any_of(m_children.cbegin(), m_children.cend(), [](const HomeChild &c) { return c.shared(); }))
        placeRows();
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
    showRowsInView();
    if (keepCurrent || m_revealPending)
        reveal();
}

void SideChildList::scrollContentsBy(int, int)
{
    showRowsInView();
    viewport()->update();
}

void SideChildList::paintEvent(QPaintEvent *)
{
    // A hairline on the leading side of each child's device rows.
    QPainter p(viewport());
    const QColor color = currentTheme().scheme.outlineVariant;
    const int scrolled = verticalScrollBar()->value();
    const int x = layoutDirection() == Qt::RightToLeft ? viewport()->width() - ruleInset - 1 : ruleInset;
    const auto first = std::partition_point(
        m_rows.cbegin(), m_rows.cend(), [scrolled](const Row &row) { return row.y + row.height < scrolled; });
    for (auto it = first; it != m_rows.cend() && it->y - scrolled <= viewport()->height(); ++it)
        if (it->device >= 0)
            p.fillRect(QRect(x, it->y - scrolled, 1, it->height), color);
}

void SideChildList::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        showRowsInView();
    if (event->type() == QEvent::LanguageChange) {
        // The headers' words: made again where they are.
        for (QWidget *header : std::as_const(m_headers)) {
            header->hide();
            header->deleteLater();
        }
        m_headers.clear();
        placeRows();
        showRowsInView();
    }
}

} // namespace hvt
