/*
 * Builds a settings page from a device's app groups and iOS rules, and writes each edit back as a
 * complete new set of rules. Control runs in a circle: build() makes the fixed parts, refresh()
 * copies the store's state into them, a tap works out changed rules and hands them to save(), and
 * a change in the store leads back to refresh(). build() has to run before refresh(), which uses
 * the widgets it makes. Group rows are remade when the groups themselves change and otherwise
 * updated in place.
 */
#include "rules/ios_controls.h"

#include "devices/ios_texts.h"
#include "rules/app_time_screen.h"
#include "rules/filter_parts.h"
#include "rules/rule_parts.h"
#include "rules/rules_icons.h"
#include "rules/time_rule.h"

#include "kit/app_bar.h"
#include "kit/adaptive.h"
#include "kit/card.h"
#include "kit/collapsible_card.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include "ios_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Covers what buildGroups draws for good: ids, names and their order. Locks and times are left
// out, so changing them updates the rows in place. Groups a "Games" and b "Video" give "a",
// "Games", "b" and "Video" on four lines.
QString groupsKey(const QList<IosGroup> &groups)
{
    QStringList parts;
    for (const IosGroup &g : groups)
        parts << g.id << g.name;
    return parts.join(u'\n');
}

} // namespace

QString iosGroupTimeSummary(const Json &rule)
{
    QStringList pieces;
    // Tests whether a limit is present, not its size: a limit of 0 reads as "0 min", and a missing
    // one as the no-limit text. A limit of 45 with two windows gives three pieces joined by dots.
    const std::optional<int> limit = ios::groupLimit(rule);
    pieces.append(limit ? QString::number(*limit) + u' ' + iosText(QStringLiteral("min"))
                        : iosText(QStringLiteral("noLimit")));
    for (const AppWindow &w : ios::groupWindows(rule))
        pieces.append(windowSummary(w));
    return pieces.join(QStringLiteral(" · "));
}

IosControlsScreen::IosControlsScreen(FamilyStore &store, QString deviceId, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_deviceId(std::move(deviceId))
{
    setObjectName(QStringLiteral("iosControlsScreen"));
    m_scaffold = pageFrame(this, QString());
    build();
    // Made here and not in build(), which runs again on a language change and would connect
    // refresh a second time.
    m_follow = new ChangeCoalescer(&store, this);
    m_follow->follow(
        ChangeArea::policy | ChangeArea::status | ChangeArea::deviceList | ChangeArea::members, m_deviceId);
    connect(m_follow, &ChangeCoalescer::refresh, this, [this] { refresh(); });
    refresh();
}

void IosControlsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // Everything shown comes from the store: made again in the new language,
    // the help card as open as it was.
    const bool helpOpen = m_help->isExpanded();
    // build() replaces m_help, which is why its state is read before and set on the new card
    // after. refresh() must follow, as the new content has no group rows or switch states yet.
    build();
    m_help->setExpanded(helpOpen);
    refresh();
}

void IosControlsScreen::build()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    m_scaffold->appBar()->setTitle(txt.locGameVaUngDung());
    // The map points at switches of the content about to be replaced. Clearing the groups' key
    // likewise makes refresh() build the group rows anew when there are groups.
    m_switches.clear();
    m_groupsKey.clear();
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SectionHeader(iosText(QStringLiteral("groups"))));
    m_help = new CollapsibleCard(std::nullopt, iosText(QStringLiteral("helpTitle")), QString());
    m_help->setObjectName(QStringLiteral("iosHelp"));
    shrinkable(m_help->header());
    m_help->titleLabel()->setWordWrap(true);
    m_help->titleLabel()->setStyle(t.bodyLarge.withWeight(600));
    m_help->body()->setContentsMargins(16, 0, 16, 14);
    m_help->body()->addWidget(wrappedLabel(iosText(QStringLiteral("help")), t.bodyMedium, role::onSurface));
    column->addWidget(m_help);
    auto *noGroups = new Card;
    auto *noGroupsColumn = new QVBoxLayout(noGroups);
    noGroupsColumn->setContentsMargins(16, 14, 16, 14);
    noGroupsColumn->addWidget(wrappedLabel(iosText(QStringLiteral("noGroups")), t.bodyMedium, role::onSurface));
    m_noGroups = noGroups;
    column->addWidget(m_noGroups);
    m_groups = new QVBoxLayout;
    m_groups->setSpacing(10);
    column->addLayout(m_groups);

    column->addWidget(new SectionHeader(iosText(QStringLiteral("other"))));
    auto *other = new Card;
    auto *otherColumn = new QVBoxLayout(other);
    otherColumn->setContentsMargins(16, 6, 16, 6);
    // Each key does three jobs: it names the rule, the row's object and the row's text, with "Sub"
    // added for the subtitle. A further switch needs both texts. The handlers keep the bare
    // pointer, so a key must live as long as the program.
    const char *keys[] = { ios::allowOnlyKey, ios::denyInstallKey, ios::noPrivateKey };
    for (const char *key : keys) {
        const QString name = QString::fromLatin1(key);
        auto *row = new SwitchRow(iosText(name), iosText(name + QStringLiteral("Sub")),
            [this, key](bool on) { setSwitch(key, on); });
        row->setObjectName(name);
        otherColumn->addWidget(row);
        m_switches[name] = row;
    }
    column->addWidget(other);
    column->addWidget(wrappedLabel(iosText(QStringLiteral("note")), t.bodySmall, role::onSurfaceVariant));
    column->addStretch(1);
    m_scaffold->setScrollingBody(new MaxWidth(720, m_content), 16);
}

void IosControlsScreen::refresh()
{
    const Device *device = m_store.device(m_deviceId);
    // Shown or hidden only on a change: showing a widget that was never hidden
    // sizes it to its own hint, wider than a narrow window.
    if (m_content->isHidden() == (device != nullptr))
        m_content->setVisible(device != nullptr);
    if (!device)
        return;
    const bool edit = m_store.canEditDevice(*device);
    const Json rules = ios::rulesOf(device->policy);
    const QList<IosGroup> &groups = device->status.iosGroups;
    // Happens once, when the device is first known: the help starts open if there are no groups
    // yet. Later refreshes leave it as the parent set it.
    if (!m_helpPlaced) {
        m_help->setExpanded(groups.isEmpty());
        m_helpPlaced = true;
    }
    m_noGroups->setVisible(groups.isEmpty());
    // The key notices a renamed, moved, added or removed group. The count also catches an empty
    // list meeting a key that build() has just cleared while rows are still recorded.
    if (groupsKey(groups) != m_groupsKey || m_groupRows.size() != size_t(groups.size()))
        buildGroups(*device);
    for (const IosGroup &g : groups) {
        const Json rule = ios::groupRule(rules, g.id);
        const bool locked = ios::groupLocked(rule);
        // at() throws for an unknown id, so this loop relies on the check above having matched the
        // rows to the groups.
        SwitchRow *row = m_groupRows.at(g.id);
        row->setChecked(locked);
        row->setLeading(locked ? Glyph(Icon::lock) : Glyph(RulesIcon::lockOpen),
            locked ? ThemeColor(role::error) : ThemeColor(role::onSurfaceVariant));
        row->subtitle()->setText(iosText(locked ? QStringLiteral("locked") : QStringLiteral("open")));
        row->toggle()->setEnabled(edit);
        m_timeTexts.at(g.id)->setText(iosGroupTimeSummary(rule));
        // An empty handler takes the tap away from someone who may not edit. The cast holds
        // because buildGroups puts nothing but Tappables into this map.
        static_cast<Tappable *>(m_timeRows.at(g.id))->setOnTap(
            edit ? std::function<void()>([this, id = g.id] { editGroupTime(id); }) : std::function<void()>());
    }
    for (const auto &[key, row] : m_switches) {
        row->setChecked(ios::switchOn(rules, key.toLatin1().constData()));
        row->toggle()->setEnabled(edit);
    }
}

// Makes the rows without their state: the lock, subtitle, time summary and tap handler are set by
// refresh(), which must go on to fill them in.
void IosControlsScreen::buildGroups(const Device &device)
{
    const S &txt = l10n::texts();
    (void)txt;
    const Theme &t = currentTheme();
    clearLayout(m_groups);
    // The three maps point into the rows just cleared, so they are emptied together and filled
    // again below.
    m_groupRows.clear();
    m_timeRows.clear();
    m_timeTexts.clear();
    for (const IosGroup &g : device.status.iosGroups) {
        auto *card = new Card;
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 6, 8, 6);
        column->setSpacing(0);
        // The handler keeps its own copy of the id, since the store may replace the group list
        // while the row is still there.
        const QString id = g.id;
        auto *row = new SwitchRow(g.name, QString(), [this, id](bool on) { setGroupLocked(id, on); });
        row->setObjectName(QStringLiteral("group:") + id);
        row->subtitle()->setVisible(true);
        column->addWidget(row);
        auto *time = new Tappable;
        shrinkable(time);
        time->setRadius(12);
        time->setAccessibleName(iosText(QStringLiteral("limit")) + QStringLiteral(": ") + g.name);
        auto *line = new QHBoxLayout(time);
        line->setContentsMargins(0, 8, 4, 8);
        line->setSpacing(14);
        line->addWidget(new IconView(RulesIcon::timer, 24, role::onSurfaceVariant));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new Label(iosText(QStringLiteral("limit")), t.bodyLarge, role::onSurface));
        Label *summary = wrappedLabel(QString(), t.bodyMedium, role::onSurfaceVariant);
        texts->addWidget(summary);
        line->addLayout(texts, 1);
        line->addWidget(new IconView(Icon::chevronEnd, 20, role::onSurfaceVariant));
        column->addWidget(time);
        m_groups->addWidget(card);
        m_groupRows[id] = row;
        m_timeRows[id] = time;
        m_timeTexts[id] = summary;
    }
    m_groupsKey = groupsKey(device.status.iosGroups);
}

// Sends the whole set of rules. `rules` is taken by value, and the callers do not wait for the
// task, so it must not depend on anything of theirs.
QCoro::Task<void> IosControlsScreen::save(Json rules)
{
    const Device *device = m_store.device(m_deviceId);
    if (!device)
        co_return;
    FamilyStore *store = &m_store;
    // Copied because the store may replace its device while the save is under way.
    const Device current = *device;
    std::function<QCoro::Task<void>()> action = [store, current, rules] {
        return saveIosRules(*store, current, rules);
    };
    // The page may be closed before the save ends, so it is handed on as a guarded pointer; the
    // action itself uses the store and not the page.
    QPointer<QWidget> self(this);
    co_await runAction(self, std::move(action));
}

void IosControlsScreen::setSwitch(const char *key, bool on)
{
    const Device *device = m_store.device(m_deviceId);
    if (!device)
        return;
    // Starts from the rules the store holds at the moment of the tap, so the other keys keep their
    // present values.
    save(ios::withSwitch(ios::rulesOf(device->policy), key, on));
}

void IosControlsScreen::setGroupLocked(const QString &groupId, bool locked)
{
    const Device *device = m_store.device(m_deviceId);
    if (!device)
        return;
    save(ios::withGroupLocked(ios::rulesOf(device->policy), groupId, locked));
}

// Opens the time editor with the group's present limit and windows, and returns before the parent
// is done; the saving happens in the continuation.
void IosControlsScreen::editGroupTime(const QString &groupId)
{
    const Device *device = m_store.device(m_deviceId);
    if (!device)
        return;
    const Json rules = ios::rulesOf(device->policy);
    const Json rule = ios::groupRule(rules, groupId);
    // The id stands in as the title when the group has left the device's list.
    QString name = groupId;
    for (const IosGroup &g : device->status.iosGroups)
        if (g.id == groupId)
            name = g.name;
    const TimeRule current { ios::groupLimit(rule), ios::groupWindows(rule) };
    // The page can be gone when the editor finishes, so this is tested before saving. The group's
    // id is captured by value for the same delay. An editor closed without a result saves nothing.
    QPointer<IosControlsScreen> self(this);
    // Merged into the rules as they were when the row was drawn.
    editTimeRule(this, name, current).then(this, [self, rules, groupId](const std::optional<TimeRule> &result) {
        if (self && result)
            self->save(ios::withGroupTime(rules, groupId, result->limitMin, result->windows));
    });
}

// Gives null for a key that has no switch, so callers must check.
SwitchRow *IosControlsScreen::switchRow(const QString &key) const
{
    const auto it = m_switches.find(key);
    return it == m_switches.end() ? nullptr : it->second;
}

SwitchRow *IosControlsScreen::groupRow(const QString &groupId) const
{
    const auto it = m_groupRows.find(groupId);
    return it == m_groupRows.end() ? nullptr : it->second;
}

QWidget *IosControlsScreen::groupTimeRow(const QString &groupId) const
{
    const auto it = m_timeRows.find(groupId);
    return it == m_timeRows.end() ? nullptr : it->second;
}

// An empty string means the group has no row, as a row's summary holds at least the limit or the
// no-limit text once refreshed.
QString IosControlsScreen::groupTimeText(const QString &groupId) const
{
    const auto it = m_timeTexts.find(groupId);
    return it == m_timeTexts.end() ? QString() : it->second->text();
}

bool IosControlsScreen::noGroupsShown() const
{
    return m_noGroups->isVisibleTo(this);
}

// False while the store does not know the device: refresh() then hides the whole content and
// leaves the bar and its title.
bool IosControlsScreen::hasContent() const
{
    return m_content->isVisibleTo(this);
}

} // namespace hvt
