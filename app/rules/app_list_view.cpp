/*
 * Draws the app list and turns clicks and keys on a row into one signal. The model holds pointers
 * to the list's entries beside its own copy of the rules, and the delegate paints from the model's
 * roles. Painting and hit testing share one row geometry, so what is drawn is also what is
 * clicked. Mouse and keyboard both end in the delegate's activated signal, which names the row and
 * the part meant. The view is as tall as all its rows and leaves scrolling to the page around it,
 * so it has to be fitted again when their number changes.
 */
#include "rules/app_list_view.h"

#include "rules/rules_icons.h"
#include "rules/time_rule.h"

#include "kit/icons.h"
#include "kit/text_lines.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>

#include <utility>

namespace hvt {

namespace {

constexpr int pad = 12;
constexpr int iconSize = 24;
constexpr int timerSize = 40;
constexpr int chipHeight = 32;
constexpr int gap = 8;

QFont chipFont()
{
    return currentTheme().labelLarge.font();
}

// Wide enough for either state, so the row does not jump when it changes.
int chipWidth()
{
    const S &txt = l10n::texts();
    const QFontMetrics fm(chipFont());
    return std::max(fm.horizontalAdvance(txt.chan()), fm.horizontalAdvance(txt.choPhep())) + 28;
}

struct RowRects {
    QRect icon, text, timer, chip;
};

// In left-to-right coordinates; mirrored afterwards for right-to-left rows.
RowRects rectsOf(const QRect &row)
{
    // Laid out from both ends, with the text taking what is left. For a row 360 wide at x 0 and a
    // chip of 80, the icon starts at 12, the chip at 268 and the timer at 220; the text starts at
    // 52 and is 160 wide. The + 1 terms are there because QRect::right() is the last pixel inside,
    // not the one after it.
    RowRects r;
    const int cy = row.center().y();
    r.icon = QRect(row.left() + pad, cy - iconSize / 2, iconSize, iconSize);
    const int cw = chipWidth();
    r.chip = QRect(row.right() - pad - cw + 1, cy - chipHeight / 2, cw, chipHeight);
    r.timer = QRect(r.chip.left() - gap - timerSize, cy - timerSize / 2, timerSize, timerSize);
    r.text = QRect(
        r.icon.right() + 1 + 16, row.top() + 8, r.timer.left() - gap - (r.icon.right() + 1 + 16), row.height() - 16);
    return r;
}

// Flips a part within its row for right-to-left and returns it unchanged otherwise: in a row 360
// wide, a chip at 268 with width 80 moves to 12.
QRect mirrored(const QRect &row, const QRect &r, Qt::LayoutDirection direction)
{
    return QStyle::visualRect(direction, row, r);
}

// Adds the keys whose values differ between two maps, or that only one has.
template <class Map> void addChangedKeys(const Map &a, const Map &b, QSet<QString> &out)
{
    // Holds pointers into b to avoid copying window lists, so b must stay unchanged until the end.
    QHash<QString, const typename Map::Entry::second_type *> inB;
    for (const auto &[key, value] : b)
        inB.insert(key, &value);
    for (const auto &[key, value] : a) {
        // take() removes the key as it reads it, so what remains in inB afterwards are the keys
        // only b has. With a {x: 30, y: 60} and b {x: 30, z: 15}, y is added here and z by the
        // last loop.
        const auto *other = inB.take(key);
        if (!other || !(*other == value))
            out.insert(key);
    }
    for (auto it = inB.cbegin(); it != inB.cend(); ++it)
        out.insert(it.key());
}

// The apps whose rule a row would draw differently.
QSet<QString> appsRuledDifferently(const AppRules &a, const AppRules &b)
{
    QSet<QString> out;
    for (const QString &id : a.filter.blockedApps)
        if (!b.filter.blockedApps.count(id))
            out.insert(id);
    for (const QString &id : b.filter.blockedApps)
        if (!a.filter.blockedApps.count(id))
            out.insert(id);
    addChangedKeys(a.limits, b.limits, out);
    addChangedKeys(a.windows, b.windows, out);
    return out;
}

// Compares just the entry fields that data() reads besides the id; a new field that shows in a row
// must be added here too, or its change is not repainted.
bool sameLook(const AppListEntry &a, const AppListEntry &b)
{
    return a.name == b.name && a.cataloged == b.cataloged && a.app.isGame == b.app.isGame
        && a.app.isUnfilteredBrowser == b.app.isUnfilteredBrowser;
}

} // namespace

// ---- AppListModel ----

AppListModel::AppListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Resets the model only when the ids or their order change; otherwise it reports the rows that
// look different, which spares the view a new layout and keeps the current row. The old rows are
// read during the call, so the entries they point to must still be alive, and the new ones must
// live as long as the model shows them.
void AppListModel::setRows(QList<const AppListEntry *> rows, const AppRules &rules)
{
    if (!sameApps(rows)) {
        beginResetModel();
        m_rows = std::move(rows);
        m_rules = rules;
        endResetModel();
        return;
    }
    // Must run before m_rows and m_rules are replaced, since it compares old with new.
    const QSet<QString> ruled = appsRuledDifferently(m_rules, rules);
    QList<int> changed;
    for (int i = 0; i < m_rows.size(); ++i)
        if (ruled.contains(rows.at(i)->app.id) || !sameLook(*m_rows.at(i), *rows.at(i)))
            changed.append(i);
    m_rows = std::move(rows);
    m_rules = rules;
    // Joins neighbouring rows into one signal: changed rows 2, 3, 4 and 7 give 2 to 4 and then 7
    // alone. The signals come after the assignment because a view may read the new data at once.
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype last = i;
        while (last + 1 < changed.size() && changed.at(last + 1) == changed.at(last) + 1)
            ++last;
        Q_EMIT dataChanged(index(changed.at(i)), index(changed.at(last)));
        i = last + 1;
    }
}

// Order counts: the same ids in another order are not the same rows.
bool AppListModel::sameApps(const QList<const AppListEntry *> &rows) const
{
    if (rows.size() != m_rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i)->app.id != m_rows.at(i)->app.id)
            return false;
    return true;
}

// Gives null outside the rows, which covers the row -1 of an invalid index.
const AppListEntry *AppListModel::entry(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

// Walks the rows one by one and gives -1 for an id that is not listed, as when a search hides it.
int AppListModel::rowOf(const QString &appId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i)->app.id == appId)
            return i;
    return -1;
}

int AppListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AppListModel::data(const QModelIndex &index, int role) const
{
    const AppListEntry *e = entry(index.row());
    if (!e)
        return {};
    const QString &id = e->app.id;
    switch (role) {
    case Qt::DisplayRole:
        return e->name;
    case AppIdRole:
        return id;
    case BlockedRole:
        // Read from the rules, not from the entry, so a toggled block needs no new entries to
        // show.
        return m_rules.filter.blockedApps.count(id) > 0;
    case RuledRole:
        return m_rules.limits.contains(id) || m_rules.windows.contains(id);
    case GameRole:
        // An app made from a report alone is marked as a game by adHocApp(), so the flag counts
        // only for catalogued ones; the others get the plain apps icon.
        return e->cataloged && e->app.isGame;
    // Up to two parts, the browser note and the time rule. With neither the text is empty, and the
    // row draws its name alone, centred.
    case SummaryRole: {
        QStringList parts;
        if (e->app.isUnfilteredBrowser)
            parts.append(l10n::texts().coTheVuotBoLoc());
        const QString rule
            = appRuleSummary(m_rules.limits.value(id), m_rules.windows.value(id).value_or(QList<AppWindow> {}));
        if (!rule.isEmpty())
            parts.append(rule);
        return parts.join(QStringLiteral(" · "));
    }
    // The chip is painted, not a widget a screen reader could find, so its state is spoken as part
    // of the row: name, state, then the summary if there is one.
    case Qt::AccessibleTextRole: {
        const S &txt = l10n::texts();
        const bool blocked = m_rules.filter.blockedApps.count(id) > 0;
        QString text = e->name + QStringLiteral(", ") + (blocked ? txt.chan() : txt.choPhep());
        const QString summary = data(index, SummaryRole).toString();
        if (!summary.isEmpty())
            text += QStringLiteral(", ") + summary;
        return text;
    }
    case Qt::ToolTipRole:
        return e->name;
    default:
        return {};
    }
}

// ---- AppRowDelegate ----

AppRowDelegate::AppRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

AppRowDelegate::Part AppRowDelegate::partAt(
    const QRect &row, const QPoint &pos, Qt::LayoutDirection direction, const QString &)
{
    // The chip is tested first and takes clicks 4 pixels beyond its sides and 8 above and below,
    // so its 32 pixel height answers over 48. The gap to the timer is 8, so the wider area does
    // not reach into it.
    const RowRects r = rectsOf(row);
    if (mirrored(row, r.chip, direction).adjusted(-4, -8, 4, 8).contains(pos))
        return Part::chip;
    if (mirrored(row, r.timer, direction).contains(pos))
        return Part::timer;
    return Part::row;
}

QSize AppRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Falls back to a width of 360 while the option has no rectangle yet.
    return { option.rect.width() > 0 ? option.rect.width() : 360, rowHeight };
}

void AppRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &t = currentTheme();
    const QRect row = option.rect;
    const Qt::LayoutDirection dir = option.direction;
    const RowRects r = rectsOf(row);
    const bool blocked = index.data(AppListModel::BlockedRole).toBool();
    const bool ruled = index.data(AppListModel::RuledRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        p->setPen(Qt::NoPen);
        QColor tint = t.scheme.onSurface;
        // Focus gets the stronger tint, also when the mouse is over the same row.
        tint.setAlphaF(option.state & QStyle::State_HasFocus ? 0.10 : 0.06);
        p->setBrush(tint);
        p->drawRoundedRect(QRectF(row).adjusted(2, 2, -2, -2), 14, 14);
    }
    const Glyph icon = index.data(AppListModel::GameRole).toBool() ? Glyph(RulesIcon::gamepad) : Glyph(RulesIcon::apps);
    paintIcon(*p, icon, mirrored(row, r.icon, dir), t.scheme.onSurfaceVariant);

    const QRect text = mirrored(row, r.text, dir);
    const Qt::Alignment align = (dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QString summary = index.data(AppListModel::SummaryRole).toString();
    const QFont nameFont = t.bodyLarge.font();
    const QFont smallFont = t.bodySmall.font();
    const QStringList name = twoLines(index.data(Qt::DisplayRole).toString(), nameFont, text.width());
    const int nameLine = QFontMetrics(nameFont).height();
    const int smallLine = QFontMetrics(smallFont).height();
    // Height of the whole text block, used to centre it in the row. With name lines of 20 and a
    // small line of 16, two name lines and a summary make 40 + 18 = 58.
    const int block = int(name.size()) * nameLine + (summary.isEmpty() ? 0 : smallLine + 2);
    int y = text.top() + (text.height() - block) / 2;
    p->setFont(nameFont);
    p->setPen(t.scheme.onSurface);
    for (const QString &line : name) {
        p->drawText(QRect(text.left(), y, text.width(), nameLine), align, line);
        y += nameLine;
    }
    if (!summary.isEmpty()) {
        p->setFont(smallFont);
        // Accented only for a limit or windows; a summary holding just the browser note stays
        // muted.
        p->setPen(ruled ? t.scheme.primary : t.scheme.onSurfaceVariant);
        const QString cut = QFontMetrics(smallFont).elidedText(summary, Qt::ElideRight, text.width());
        p->drawText(QRect(text.left(), y + 2, text.width(), smallLine), align, cut);
    }

    const QRect timer = mirrored(row, r.timer, dir);
    // The inset of 9 draws a 22 pixel icon inside the 40 pixel click area.
    paintIcon(*p, RulesIcon::timer, QRectF(timer).adjusted(9, 9, -9, -9),
        ruled ? t.scheme.primary : t.scheme.onSurfaceVariant);

    const QRect chip = mirrored(row, r.chip, dir);
    const S &txt = l10n::texts();
    p->setPen(blocked ? Qt::NoPen : QPen(t.scheme.outline, 1));
    p->setBrush(blocked ? t.scheme.errorContainer : QColor(Qt::transparent));
    // The half pixel inset puts the 1 pixel outline in the middle of a pixel, so it stays sharp
    // and inside the chip.
    p->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->setFont(chipFont());
    p->setPen(blocked ? t.scheme.onErrorContainer : t.scheme.onSurfaceVariant);
    p->drawText(chip, Qt::AlignCenter, blocked ? txt.chan() : txt.choPhep());
    p->restore();
}

bool AppRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Acts on release, and only for the left button inside the row. The part is worked out from
    // the same rectangle and direction that paint() uses.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
            Q_EMIT activated(index, partAt(option.rect, mouse->position().toPoint(), option.direction, {}));
            return true;
        }
    }
    // Consumed, so the base delegate does not see it; a row is activated by releases alone.
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- AppListView ----

AppListView::AppListView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("appList"));
    // Lets the view take one row's size for all of them, which keeps the layout of a long list
    // cheap.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // There is no selection, but the current index still exists and carries the keyboard focus;
    // the handlers below rely on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, mouse moves arrive only while a button is held, and the hover tint would
    // not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AppListView::sizeHint() const
{
    const int rows = model() ? model()->rowCount() : 0;
    // The full height of the rows, not a preferred one; without a model or rows it is 0.
    return { 360, rows * AppRowDelegate::rowHeight };
}

QSize AppListView::minimumSizeHint() const
{
    return { 240, sizeHint().height() };
}

// The reset handlers in setModel() do not call this, so it has to follow a change in the number of
// rows, or the list is cut off or leaves a blank band.
void AppListView::fitRows()
{
    setFixedHeight(sizeHint().height());
}

// Carries the keyboard position over a model reset in two steps: the app's id and row are noted
// before, and the current index is set again after.
void AppListView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    if (!model)
        return;
    // The rows the model replaces are still readable here.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        m_currentApp = current.data(AppListModel::AppIdRole).toString();
        m_currentRow = current.row();
    });
    // Connected after the view's own reset, which forgets the current row.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // Clears the note as it is read, so a later reset cannot use an old row; -1 means no row
        // was current.
        const int was = std::exchange(m_currentRow, -1);
        if (was < 0)
            return;
        auto *apps = qobject_cast<AppListModel *>(this->model());
        int row = apps ? apps->rowOf(m_currentApp) : -1;
        // When the app is gone the same position is used, cut to the last row: row 5 in a list now
        // of 3 becomes row 2. An empty list gives -1 and no current row.
        if (row < 0)
            row = std::min(was, this->model()->rowCount() - 1);
        // NoUpdate moves the current index and leaves the selection alone.
        if (row >= 0)
            selectionModel()->setCurrentIndex(this->model()->index(row, 0), QItemSelectionModel::NoUpdate);
    });
}

void AppListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A row is as wide as the list, which narrows and widens with the window:
    // the chip is drawn and clicked at the end of the row as it is now. A list
    // view lays its rows out again only when its height changes.
    if (event->size().width() != event->oldSize().width())
        doItemsLayout();
}

void AppListView::keyPressEvent(QKeyEvent *event)
{
    auto *delegate = qobject_cast<AppRowDelegate *>(itemDelegate());
    const QModelIndex current = currentIndex();
    // The keys send the same signal as a click: Enter stands for the timer part, Space for the
    // chip. Without a current row they go on to the base class.
    if (delegate && current.isValid()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Q_EMIT delegate->activated(current, AppRowDelegate::Part::timer);
            return;
        }
        if (event->key() == Qt::Key_Space) {
            Q_EMIT delegate->activated(current, AppRowDelegate::Part::chip);
            return;
        }
    }
    QListView::keyPressEvent(event);
    // Scrolls the page only when the key moved the current row, so other keys leave it where it
    // is.
    if (currentIndex() != current)
        showInPage(currentIndex());
}

// The page scrolls, not the view: the row the keys moved to is brought into
// the page's view, as a list that scrolls itself would.
void AppListView::showInPage(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        // Skips scroll areas that do not hold this view in their content, and goes on upwards.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QRect row = visualRect(index);
        const QPoint centre = viewport()->mapTo(area->widget(), row.center());
        // The margin of half a row plus one pixel around the centre brings the whole row into
        // view, not just its middle.
        area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 1);
        return;
    }
}

void AppListView::wheelEvent(QWheelEvent *event)
{
    // The page scrolls; the list has no range of its own.
    event->ignore();
}

} // namespace hvt
