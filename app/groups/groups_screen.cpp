/*
 * Lists a family's groups and turns a parent's taps into pages or store changes. The group store
 * holds the data: its changed signal leads to draw, which settles the create button and has
 * drawList empty the column and build the tiles and pending cards again. Because a drawing throws
 * the old widgets away, their handlers keep copies of ids and records instead of references into
 * the store. Adding or skipping a device goes through decide, which drops a press while a change
 * of that group is running and keeps the buttons of its cards off meanwhile.
 */
#include "groups/groups_screen.h"

#include "groups/group_chat_screen.h"
#include "groups/group_edit_screen.h"
#include "groups/group_model.h"
#include "groups/group_widgets.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/error_boundary.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/spinner.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/group_texts.h"
#include "net/family_store.h"
#include "net/group_store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace hvt {

// The scaffold, list, column and hold must exist before the first draw and before the signal can
// arrive, since draw and the handler use them unchecked.
GroupsScreen::GroupsScreen(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("groupsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new Scaffold(gk(QStringLiteral("grp.title")));
    layout->addWidget(m_scaffold);
    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 80);
    m_column->setSpacing(10);
    m_scaffold->setScrollingBody(new MaxWidth(760, m_list));
    m_hold = new HoldStill(m_list);

    GroupStore &groups = m_store.groups();
    // Redraws from the store go through the hold, which can put them off. What is on screen may
    // therefore be older than the store, and the card handlers have to allow for that.
    connect(&groups, &GroupStore::changed, this, [this] { m_hold->run([this] { draw(); }); });
    // What pull-to-refresh is on a touch screen.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] { m_store.groups().load(); });
    // Drawing before the load shows the spinner, or the groups the store already has, without
    // waiting for an answer. Later states arrive through the signal connected above.
    draw();
    groups.load();
}

GroupsScreen::~GroupsScreen() = default;

void GroupsScreen::changeEvent(QEvent *event)
{
    // Labels take their text when they are made, so a new language needs the list built again.
    // This draws directly, not through the hold.
    if (event->type() == QEvent::LanguageChange) {
        m_scaffold->appBar()->setTitle(gk(QStringLiteral("grp.title")));
        draw();
    }
    QWidget::changeEvent(event);
}

void GroupsScreen::draw()
{
    const GroupStore &groups = m_store.groups();
    // The button is made by the first drawing that finds editing allowed and is kept from then on;
    // later drawings renew its text and hide it if the right is lost. Until then m_create is null,
    // and so is createButton().
    if (groups.canEdit() && !m_create) {
        m_create = makeButton(ButtonKind::fab, gk(QStringLiteral("grp.create")));
        m_create->setObjectName(QStringLiteral("groupsCreate"));
        setButtonIcon(m_create, GroupIcon::groupAdd, 20);
        connect(m_create, &QPushButton::clicked, this, &GroupsScreen::create);
        m_scaffold->setFloatingButton(m_create);
    } else if (m_create) {
        m_create->setText(gk(QStringLiteral("grp.create")));
        m_create->setVisible(groups.canEdit());
    }
    drawList();
}

void GroupsScreen::drawList()
{
    // Spacings and the stretch go as well as the widgets, so each branch below fills an empty
    // column. The widgets are deleted on a later turn, which lets a button whose own click led
    // here finish its handler.
    clearGroupLayout(m_column);
    const GroupStore &groups = m_store.groups();
    // Tested before the empty list: until the store has loaded, having no groups says nothing
    // about the family, and the empty text would be wrong.
    if (!groups.loaded()) {
        m_column->addSpacing(80);
        m_column->addWidget(new Spinner, 0, Qt::AlignHCenter);
        m_column->addStretch(1);
        return;
    }
    if (groups.groups().isEmpty()) {
        m_column->addSpacing(60);
        m_column->addWidget(new IconView(Icon::group, 72, role::onSurfaceVariant), 0, Qt::AlignHCenter);
        // An error comes first, because after a failure an empty list does not mean there are no
        // groups. Otherwise the text depends on whether the user may create one.
        QString text = groups.error() ? *groups.error()
            : groups.canEdit()        ? gk(QStringLiteral("grp.empty"))
                                      : gk(QStringLiteral("grp.emptyMember"));
        auto *label = new Label(text, currentTheme().bodyLarge, role::onSurfaceVariant);
        label->setObjectName(QStringLiteral("groupsEmpty"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        m_column->addWidget(label);
        m_column->addStretch(1);
        return;
    }
    for (const FamilyGroup &g : groups.groups()) {
        // Questions about waiting devices stand directly above the tile of their group, and only
        // where this user may edit that group. Two pending devices give card, card, tile.
        if (g.canEdit)
            for (const GroupPendingDevice &p : g.pending)
                m_column->addWidget(pendingCard(g, p));
        m_column->addWidget(groupTile(g, groups.unread().value(g.id, 0)));
    }
    m_column->addStretch(1);
    // Done last, since the tab order follows the places the new widgets have taken in the column.
    orderTabsByLayout(m_list);
}

QWidget *GroupsScreen::groupTile(const FamilyGroup &group, int unread)
{
    auto *tile = new Tappable;
    tile->setObjectName(QStringLiteral("groupTile:") + group.id);
    tile->setRadius(16);
    tile->setFill([](const Theme &t) { return t.cardFill; });
    tile->setBorder([](const Theme &t) { return t.cardBorder; });
    tile->setAccessibleName(group.name);
    // The handler keeps its own copy of the id: the group is a reference into the store's list,
    // which may have changed by the time of the tap.
    const QString id = group.id;
    tile->setOnTap([this, id] { openChat(id); });
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    row->addWidget(new RoundIcon(Icon::group, 44, QColor::fromRgb(Hvt::brandTeal), Qt::white), 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *title = new Label(group.name, currentTheme().titleMedium.withWeight(700), role::onSurface);
    title->setElided(true);
    text->addWidget(title);
    auto *subtitle = new Label(groupTileSubtitle(group), currentTheme().bodyMedium, role::onSurfaceVariant);
    subtitle->setObjectName(QStringLiteral("groupSubtitle"));
    subtitle->setWordWrap(true);
    // Caps the wrapped subtitle at two lines with 2 pixels to spare: a line spacing of 20 gives
    // 42.
    subtitle->setMaximumHeight(QFontMetrics(currentTheme().bodyMedium.font()).lineSpacing() * 2 + 2);
    text->addWidget(subtitle);
    row->addLayout(text, 1);
    if (unread > 0) {
        auto *badge = new CountBadge(unread);
        badge->setObjectName(QStringLiteral("groupUnread"));
        row->addWidget(badge, 0, Qt::AlignVCenter);
    } else {
        row->addWidget(new IconView(Icon::chevronEnd, 20, role::onSurfaceVariant), 0, Qt::AlignVCenter);
    }
    return tile;
}

QWidget *GroupsScreen::pendingCard(const FamilyGroup &group, const GroupPendingDevice &device)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("groupPending:") + device.id);
    card->setRadius(16);
    card->setFill([](const Theme &t) { return t.scheme.secondaryContainer; });
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconView(GroupIcon::devices, 22, [](const Theme &t) { return t.scheme.onSecondaryContainer; }),
        0, Qt::AlignTop);
    auto *question
        = new Label(gk(QStringLiteral("grp.pending"),
                        { { QStringLiteral("child"), device.child }, { QStringLiteral("device"), device.name },
                            { QStringLiteral("group"), group.name } }),
            currentTheme().bodyMedium, [](const Theme &t) { return t.scheme.onSecondaryContainer; });
    question->setWordWrap(true);
    row->addWidget(question, 1);
    column->addLayout(row);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *spinner = new Spinner(18, 2.5);
    spinner->setObjectName(QStringLiteral("pendingSpinner"));
    actions->addWidget(spinner, 0, Qt::AlignVCenter);
    actions->addSpacing(8);
    auto *skip = makeButton(ButtonKind::text, gk(QStringLiteral("grp.skip")));
    skip->setObjectName(QStringLiteral("pendingSkip"));
    auto *add = makeButton(ButtonKind::filled, gk(QStringLiteral("grp.add")));
    add->setObjectName(QStringLiteral("pendingAdd"));
    // Group and device are captured by value, so a card held on screen still has its records after
    // the store has replaced its list.
    connect(skip, &QPushButton::clicked, this, [this, group, device] { skipPending(group, device); });
    connect(add, &QPushButton::clicked, this, [this, group, device] { addPending(group, device); });
    actions->addWidget(skip);
    actions->addWidget(add);
    column->addLayout(actions);
    // showDeciding finds the cards of a group by this property; without it their buttons would
    // stay live during a change.
    card->setProperty("groupId", group.id);
    // A drawing in the middle of a change replaces the cards that showDeciding had switched off,
    // so a new card has to start in the waiting state by itself.
    const bool deciding = m_store.groups().isUpdating(group.id);
    spinner->setVisible(deciding);
    skip->setEnabled(!deciding);
    add->setEnabled(!deciding);
    return card;
}

void GroupsScreen::showDeciding(const QString &groupId, bool deciding)
{
    // The cards are looked up each time because drawings replace them. One group may have several,
    // and each one that matches is switched.
    for (Card *card : m_list->findChildren<Card *>())
        if (card->property("groupId").toString() == groupId) {
            for (QPushButton *button : card->findChildren<QPushButton *>())
                button->setEnabled(!deciding);
            if (auto *spinner = card->findChild<Spinner *>(QStringLiteral("pendingSpinner")))
                spinner->setVisible(deciding);
        }
}

// Every pending card of the group waits while a change of it is in flight: a
// second press would build another list of devices on the group as it was
// read before the first, and undo it.
QCoro::Task<void> GroupsScreen::decide(QString groupId, std::function<QCoro::Task<void>()> change)
{
    // A press that still gets through during a change is dropped, not queued.
    if (m_store.groups().isUpdating(groupId))
        co_return;
    // The screen may be closed during the wait below, so it is reached only through this guard
    // afterwards. The parameters are taken by value because the callers return without waiting.
    QPointer<GroupsScreen> self(this);
    QCoro::Task<bool> task = runAction(this, std::move(change));
    // The list may hold still under the pointer: the cards shown wait in place.
    showDeciding(groupId, true);
    const bool done = co_await std::move(task);
    // A refused change leaves the device pending and its card's buttons come
    // back; a settled card keeps them off until the next drawing takes it away.
    if (self && !done && !self->m_store.groups().isUpdating(groupId))
        self->showDeciding(groupId, false);
}

void GroupsScreen::addPending(const FamilyGroup &group, const GroupPendingDevice &device)
{
    // The card may be held still under the pointer while the group changed:
    // the devices sent are the group's as last read, not as drawn.
    GroupStore *groups = &m_store.groups();
    // If the group has left the store since the card was drawn, nothing is sent.
    const std::optional<FamilyGroup> current = groups->byId(group.id);
    if (!current)
        return;
    // The change carries the whole device list, not just the addition: members A and B with C
    // pending send A, B, C. If C has joined meanwhile, it is not added twice.
    QStringList devices = current->deviceIds();
    if (!devices.contains(device.id))
        devices.append(device.id);
    decide(current->id,
        [groups, g = *current, devices] { return groups->update(g, std::nullopt, std::nullopt, devices); });
}

void GroupsScreen::skipPending(const FamilyGroup &group, const GroupPendingDevice &device)
{
    // The change holds the store and not the screen. It names just the declined device and sends
    // no device list, unlike addPending.
    GroupStore *groups = &m_store.groups();
    const QStringList declined { device.id };
    decide(group.id, [groups, group, declined] {
        return groups->update(group, std::nullopt, std::nullopt, std::nullopt, declined);
    });
}

void GroupsScreen::openChat(const QString &groupId)
{
    if (Navigator *nav = Navigator::of(this))
        nav->pushPage(new GroupChatScreen(m_store, groupId));
}

void GroupsScreen::create()
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    QPointer<GroupsScreen> self(this);
    // The page's result is taken as the id of the group to open. A result that is no string, or an
    // empty one, leaves the user on the list.
    nav->pushPage(new GroupEditScreen(m_store, std::nullopt)).then(this, [self](const QVariant &result) {
        if (self && result.canConvert<QString>() && !result.toString().isEmpty())
            self->openChat(result.toString());
    });
}

} // namespace hvt
