#include "rules/app_list_view.h"

#include "rules/rules_icons.h"
#include "rules/time_rule.h"

#include "kit/icons.h"
#include "kit/text_lines.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyle>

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
    RowRects r;
    const int cy = row.center().y();
    r.icon = QRect(row.left() + pad, cy - iconSize / 2, iconSize, iconSize);
    const int cw = chipWidth();
    r.chip = QRect(row.right() - pad - cw + 1, cy - chipHeight / 2, cw, chipHeight);
    r.timer = QRect(r.chip.left() - gap - timerSize, cy - timerSize / 2, timerSize, timerSize);
    r.text = QRect(r.icon.right() + 1 + 16, row.top() + 8, r.timer.left() - gap - (r.icon.right() + 1 + 16),
        row.height() - 16);
    return r;
}

QRect mirrored(const QRect &row, const QRect &r, Qt::LayoutDirection direction)
{
    return QStyle::visualRect(direction, row, r);
}

} // namespace

// ---- AppListModel ----

AppListModel::AppListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AppListModel::setRows(QList<const AppListEntry *> rows, const AppRules *rules)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_rules = rules;
    endResetModel();
}

const AppListEntry *AppListModel::entry(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int AppListModel::rowOf(const QString &appId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i)->app.id == appId)
            return i;
    return -1;
}

int AppListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AppListModel::data(const QModelIndex &index, int role) const
{
    const AppListEntry *e = entry(index.row());
    if (!e || !m_rules)
        return {};
    const QString &id = e->app.id;
    switch (role) {
    case Qt::DisplayRole:
        return e->name;
    case AppIdRole:
        return id;
    case BlockedRole:
        return m_rules->filter.blockedApps.count(id) > 0;
    case RuledRole:
        return m_rules->limits.contains(id) || m_rules->windows.contains(id);
    case GameRole:
        return e->cataloged && e->app.isGame;
    case SummaryRole: {
        QStringList parts;
        if (e->app.isUnfilteredBrowser)
            parts.append(l10n::texts().coTheVuotBoLoc());
        const QString rule = appRuleSummary(
            m_rules->limits.value(id), m_rules->windows.value(id).value_or(QList<AppWindow> {}));
        if (!rule.isEmpty())
            parts.append(rule);
        return parts.join(QStringLiteral(" · "));
    }
    case Qt::AccessibleTextRole: {
        const S &txt = l10n::texts();
        const bool blocked = m_rules->filter.blockedApps.count(id) > 0;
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
    const RowRects r = rectsOf(row);
    if (mirrored(row, r.chip, direction).adjusted(-4, -8, 4, 8).contains(pos))
        return Part::chip;
    if (mirrored(row, r.timer, direction).contains(pos))
        return Part::timer;
    return Part::row;
}

QSize AppRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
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
        p->setPen(ruled ? t.scheme.primary : t.scheme.onSurfaceVariant);
        const QString cut = QFontMetrics(smallFont).elidedText(summary, Qt::ElideRight, text.width());
        p->drawText(QRect(text.left(), y + 2, text.width(), smallLine), align, cut);
    }

    const QRect timer = mirrored(row, r.timer, dir);
    paintIcon(*p, RulesIcon::timer, QRectF(timer).adjusted(9, 9, -9, -9),
        ruled ? t.scheme.primary : t.scheme.onSurfaceVariant);

    const QRect chip = mirrored(row, r.chip, dir);
    const S &txt = l10n::texts();
    p->setPen(blocked ? Qt::NoPen : QPen(t.scheme.outline, 1));
    p->setBrush(blocked ? t.scheme.errorContainer : QColor(Qt::transparent));
    p->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->setFont(chipFont());
    p->setPen(blocked ? t.scheme.onErrorContainer : t.scheme.onSurfaceVariant);
    p->drawText(chip, Qt::AlignCenter, blocked ? txt.chan() : txt.choPhep());
    p->restore();
}

bool AppRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
            Q_EMIT activated(index, partAt(option.rect, mouse->position().toPoint(), option.direction, {}));
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- AppListView ----

AppListView::AppListView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("appList"));
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AppListView::sizeHint() const
{
    const int rows = model() ? model()->rowCount() : 0;
    return { 360, rows * AppRowDelegate::rowHeight };
}

QSize AppListView::minimumSizeHint() const
{
    return { 240, sizeHint().height() };
}

void AppListView::fitRows()
{
    setFixedHeight(sizeHint().height());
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
}

void AppListView::wheelEvent(QWheelEvent *event)
{
    // The page scrolls; the list has no range of its own.
    event->ignore();
}

} // namespace hvt
