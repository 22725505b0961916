/*
 * Builds the sheet that blocks internet or games on one device for a chosen length, and the card
 * that reports running blocks and lifts them. Both read the present state with BlockNow::of, from
 * the device's policy and the store's clock, and send changes through applyBlocks. The sheet keeps
 * the state it opened with in m_start and m_opened; its controls change members, and refresh
 * derives what is shown and enabled from them. run sends a change and closes the sheet with a
 * result text, which showQuickBlock puts in a snack bar. The card keeps just the device's id and
 * looks the device up again each time.
 */
#include "rules/quick_block.h"

#include "rules/rule_parts.h"
#include "rules/rules_icons.h"
#include "rules/time_picker.h"

#include "kit/block_texts.h"
#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/chip.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/switch.h"
#include "kit/theme.h"
#include "l10n/talk_texts.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "net/policy_edits.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Shorthand for the texts of this code, whose keys are plain Latin-1 literals.
QString q(const char *key, const FeatureArgs &args = {})
{
    return pk(QLatin1String(key), args);
}

// The result points into the store's list and is null for an unknown id. Copy the device before
// handing it to anything that runs on after the caller returns.
const Device *findIn(const FamilyStore &store, const QString &id)
{
    for (const Device &d : store.devices())
        if (d.id == id)
            return &d;
    return nullptr;
}

QString bullet(const QString &row)
{
    return QStringLiteral("• ") + row;
}

// The filled button of the error colours that lifts every block.
QPushButton *makeStopAllButton()
{
    auto *button = makeButton(ButtonKind::danger, q("qb.stopAll"));
    setButtonIcon(button, RulesIcon::wifi);
    return button;
}

} // namespace

// ---- the sheet ----

QuickBlockSheet::QuickBlockSheet(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_start(BlockNow::of(device.policy, store.clock().now()))
{
    setObjectName(QStringLiteral("quickBlockSheet"));
    // With a block running, the switches start as things stand; otherwise the members keep their
    // defaults.
    if (m_start.any()) {
        m_internet = m_start.net();
        m_games = m_start.games();
    }
    // Carries the running quick block's end over to the length choice: one that ends at 20:30
    // opens with that time chosen, one without an end opens as forever. A block that comes from a
    // schedule alone leaves the default length.
    if (m_start.quick) {
        if (m_start.quick->until) {
            m_length = BlockLength::at;
            m_untilTime = m_start.quick->until->toLocal();
        } else {
            m_length = BlockLength::forever;
        }
    }

    // Taken after the values above are settled and before the parent can touch anything; unsaved
    // compares against it.
    m_opened = { m_internet, m_games, m_length, m_untilTime };

    const Theme &t = currentTheme();
    const QString child = device.childName.trimmed();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(10);
    column->addWidget(wrappedLabel(
        q("qb.title", { { QStringLiteral("child"), child } }), t.titleLarge.withWeight(700), role::onSurface));
    auto *scope = new QHBoxLayout;
    scope->setSpacing(8);
    scope->addWidget(new IconView(RulesIcon::devices, 18, role::onSurfaceVariant), 0, Qt::AlignTop);
    scope->addWidget(
        wrappedLabel(
            q("qb.onDevice", { { QStringLiteral("device"), device.name }, { QStringLiteral("child"), child } }),
            t.bodyMedium.withWeight(700), role::onSurface),
        1);
    column->addLayout(scope);
    column->addWidget(wrappedLabel(q("qb.note"), t.bodyMedium, role::onSurfaceVariant));
    // These calls also set the member pointers to the switches, the chips and the stop button,
    // which refresh uses.
    column->addWidget(statusBox());
    column->addWidget(switchRow(true));
    column->addWidget(switchRow(false));
    column->addWidget(lengthChoice());

    m_buttons = new QWidget;
    auto *buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(6);
    m_main = makeButton(ButtonKind::filled, QString());
    m_main->setObjectName(QStringLiteral("quickBlockMain"));
    connect(m_main, &QPushButton::clicked, this, &QuickBlockSheet::apply);
    buttons->addWidget(m_main);
    m_close = makeButton(ButtonKind::text, q("qb.close"));
    m_close->setObjectName(QStringLiteral("quickBlockClose"));
    connect(m_close, &QPushButton::clicked, this, [this] { askToClose(); });
    buttons->addWidget(m_close);
    column->addWidget(m_buttons);
    // Stands in for the pair above when nothing is blocked and nothing is chosen; refresh shows
    // one or the other.
    m_closeTonal = makeButton(ButtonKind::tonal, q("qb.close"));
    m_closeTonal->setObjectName(QStringLiteral("quickBlockCloseTonal"));
    connect(m_closeTonal, &QPushButton::clicked, this, [this] { askToClose(); });
    column->addWidget(m_closeTonal);
    // Has to wait until every control exists, since it goes through all of them.
    refresh();
    askBeforeDiscarding(
        this, [this] { return unsaved(); }, m_main);
}

// A changed choice counts only while the main button is on offer. Example: nothing is blocked,
// internet is switched on, one hour is picked, internet is switched off again. The length differs
// from m_opened, but the buttons are hidden and nothing could be sent, so closing asks nothing.
bool QuickBlockSheet::unsaved() const
{
    const Choice now { m_internet, m_games, m_length, m_untilTime };
    return !m_busy && !(now == m_opened) && m_main->isVisibleTo(this);
}

void QuickBlockSheet::askToClose()
{
    // Like the scrim and Escape: choices not yet sent are not dropped without a word.
    if (Navigator *nav = Navigator::of(this))
        nav->maybePop(nav->routeOf(this));
}

// Drawn from m_start, so it tells the state at opening and does not change while the sheet is
// open. The colours are passed as functions of the theme, not as fixed values.
QWidget *QuickBlockSheet::statusBox()
{
    const Theme &t = currentTheme();
    const bool any = m_start.any();
    auto *box = new Card;
    box->setRadius(16);
    box->setFill([any](const Theme &th) { return any ? th.scheme.errorContainer : th.scheme.surfaceContainerHigh; });
    ThemeColor ink = [any](const Theme &th) { return any ? th.scheme.onErrorContainer : th.scheme.onSurfaceVariant; };
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    // Kept so that statusLines can read the rows back.
    m_statusLines = column;
    column->addWidget(
        wrappedLabel(any ? q("qb.blockedNow") : q("qb.idle"), any ? t.bodyLarge.withWeight(700) : t.bodyMedium, ink));
    for (const QString &row : blockRows(m_start)) {
        Label *line = wrappedLabel(bullet(row), t.bodyMedium, ink);
        line->setObjectName(QStringLiteral("statusRow"));
        column->addWidget(line);
    }
    // With nothing blocked there is nothing to stop: m_stopAll is not created, and refresh tests
    // for that.
    if (!any)
        return box;
    if (!m_start.netSchedules.isEmpty() || !m_start.gameSchedules.isEmpty())
        column->addWidget(wrappedLabel(q("qb.schedNote"), t.bodySmall, ink));
    m_stopAll = makeStopAllButton();
    m_stopAll->setObjectName(QStringLiteral("quickBlockStopAll"));
    connect(m_stopAll, &QPushButton::clicked, this, &QuickBlockSheet::stopAll);
    column->addSpacing(4);
    column->addWidget(m_stopAll, 0, Qt::AlignLeading);
    return box;
}

// One builder for both kinds: true makes the internet row, false the games row, and the flag also
// picks the member that the switch writes to.
QWidget *QuickBlockSheet::switchRow(bool internet)
{
    const Theme &t = currentTheme();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);
    const Glyph icon = internet ? Glyph(Icon::wifiOff) : Glyph(RulesIcon::gamepadOff);
    layout->addWidget(new IconView(icon, 22, role::onSurfaceVariant), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    Label *title = wrappedLabel(internet ? q("qb.internet") : q("qb.games"), t.bodyLarge, role::onSurface);
    texts->addWidget(title);
    texts->addWidget(
        wrappedLabel(internet ? q("qb.internetSub") : q("qb.gamesSub"), t.bodySmall, role::onSurfaceVariant));
    layout->addLayout(texts, 1);
    auto *toggle = new Switch;
    toggle->setObjectName(internet ? QStringLiteral("blockInternet") : QStringLiteral("blockGames"));
    toggle->setAccessibleName(title->text());
    // Set before the signal is connected, so the starting state cannot call refresh while the rest
    // of the sheet is still being built.
    toggle->setChecked(internet ? m_internet : m_games);
    connect(toggle, &Switch::toggled, this, [this, internet](bool on) {
        (internet ? m_internet : m_games) = on;
        refresh();
    });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    (internet ? m_internetSwitch : m_gamesSwitch) = toggle;
    return row;
}

// Makes one chip for each length and appends it to m_chips, where it is later found by its
// position.
QWidget *QuickBlockSheet::lengthChoice()
{
    const Theme &t = currentTheme();
    m_lengthSection = new QWidget;
    auto *column = new QVBoxLayout(m_lengthSection);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Label(q("qb.howLong"), t.titleSmall.withWeight(700), role::onSurface));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    // The order must follow the numeric values of BlockLength, because lengthChip and refresh use
    // int(length) as the index into m_chips. A new length has to be added at the matching place in
    // both.
    const std::pair<BlockLength, const char *> fixed[]
        = { { BlockLength::forever, "qb.forever" }, { BlockLength::m30, "qb.m30" }, { BlockLength::h1, "qb.h1" },
              { BlockLength::h2, "qb.h2" }, { BlockLength::at, "qb.until" } };
    for (const auto &[length, key] : fixed) {
        auto *chip = new Chip(q(key));
        if (length == BlockLength::at)
            chip->setLeadingIcon(Icon::schedule);
        // The click comes long after this table is gone, so the handler takes its own copy.
        const BlockLength chosen = length;
        connect(chip, &Chip::clicked, this, [this, chosen] {
            // Picking a time does not switch the length yet; setUntilClock does that once a time
            // was chosen. If the picker is cancelled, the former length stays.
            if (chosen == BlockLength::at) {
                pickTime();
            } else {
                m_length = chosen;
            }
            // Sets the checked chip by m_length again, whatever the click did to the chip itself.
            refresh();
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chips);
    return m_lengthSection;
}

// Null for a length without a chip, as value() does not fail on an index out of range.
Chip *QuickBlockSheet::lengthChip(BlockLength length) const
{
    return m_chips.value(int(length));
}

// A chosen kind needs a length when a quick block already holds it or when no schedule in m_start
// covers it. Internet blocked by a schedule alone needs none; switch games on as well, with no
// schedule for games, and the choice appears.
bool QuickBlockSheet::needsLength() const
{
    return (m_internet && (m_start.quickNet || m_start.netSchedules.isEmpty()))
        || (m_games && (m_start.quickGames || m_start.gameSchedules.isEmpty()));
}

// An empty result means no end. That is meant for forever, but BlockLength::at without a time
// gives it too, which is why refresh disables the main button in that case. With now at 19:10, m30
// gives 19:40 and h2 gives 21:10.
std::optional<Instant> QuickBlockSheet::endAt(const Instant &now) const
{
    switch (m_length) {
    case BlockLength::forever:
        return std::nullopt;
    case BlockLength::m30:
        return now.addSecs(30 * 60);
    case BlockLength::h1:
        return now.addSecs(60 * 60);
    case BlockLength::h2:
        return now.addSecs(2 * 60 * 60);
    case BlockLength::at:
        return m_untilTime ? std::optional<Instant>(Instant(*m_untilTime)) : std::nullopt;
    }
    return std::nullopt;
}

// minutes counts from midnight, so 20:30 is 1230. The time and the length are set together, so the
// chip for a clock time is never chosen here without one.
void QuickBlockSheet::setUntilClock(int minutes)
{
    m_untilTime = nextClockTime(m_store.clock().now(), minutes);
    m_length = BlockLength::at;
    refresh();
}

// The picker opens at the time chosen before, else one hour from now by the store's clock: at
// 19:10 it starts at 20:10, which is 1210 minutes.
void QuickBlockSheet::pickTime()
{
    const QDateTime local = m_store.clock().now().toLocal();
    const QDateTime from = m_untilTime ? *m_untilTime : local.addSecs(3600);
    const int minutes = from.time().hour() * 60 + from.time().minute();
    // The sheet may be gone when the picker answers. An empty answer changes nothing.
    QPointer<QuickBlockSheet> self(this);
    pickTimeOfDay(this, minutes).then(this, [self](const std::optional<int> &picked) {
        if (self && picked)
            self->setUntilClock(*picked);
    });
}

// Goes through the layout and takes the labels, so the headline and the schedule note are
// included; the spacing has no widget and the button is no Label, and both are skipped.
QStringList QuickBlockSheet::statusLines() const
{
    QStringList out;
    for (int i = 0; i < m_statusLines->count(); ++i)
        if (auto *label = qobject_cast<Label *>(m_statusLines->itemAt(i)->widget()))
            out.append(label->text());
    return out;
}

// The one place that sets what is visible, enabled and checked. Call it after any change to the
// choices or to m_busy.
void QuickBlockSheet::refresh()
{
    const bool wanted = m_internet || m_games;
    // Compares the switches alone; a changed length is covered by the length test for the main
    // button.
    const bool changed = m_internet != m_start.net() || m_games != m_start.games();
    const bool length = needsLength();
    const bool any = m_start.any();

    m_internetSwitch->setEnabled(!m_busy);
    m_gamesSwitch->setEnabled(!m_busy);
    if (m_stopAll)
        m_stopAll->setEnabled(!m_busy);
    m_lengthSection->setVisible(length);
    for (int i = 0; i < m_chips.size(); ++i) {
        Chip *chip = m_chips.at(i);
        chip->setEnabled(!m_busy);
        chip->setChecked(int(m_length) == i);
    }
    Chip *at = lengthChip(BlockLength::at);
    at->setText(m_length == BlockLength::at && m_untilTime
            ? q("qb.untilAt", { { QStringLiteral("time"), hhmm(*m_untilTime) } })
            : q("qb.until"));
    // The text with a time has another width, so the layout is told to measure the chip again.
    at->updateGeometry();

    m_buttons->setVisible(any || wanted);
    m_closeTonal->setVisible(!any && !wanted);
    // During a block the button appears when there is something to send. A running quick block on
    // internet needs a length, so it is shown with "qb.apply"; with the switch turned off it reads
    // "qb.stop". A block from a schedule alone, left as it is, hides it.
    m_main->setVisible(!any || changed || (wanted && length));
    m_main->setText(!any ? q("qb.start") : wanted ? q("qb.apply") : q("qb.stop"));
    setButtonIcon(m_main, wanted ? Glyph(RulesIcon::book) : Glyph(RulesIcon::wifi));
    // Without this, a choice of a clock time with no time set would be sent as a block without an
    // end.
    m_main->setEnabled(!m_busy && !(length && m_length == BlockLength::at && !m_untilTime));
    m_close->setEnabled(!m_busy);
}

// Turns the choices into one applyBlocks call. With both switches off the same call lifts the
// blocks, and just the result text differs.
void QuickBlockSheet::apply()
{
    const bool wanted = m_internet || m_games;
    // The end counts from the press, not from when the sheet opened.
    const std::optional<Instant> end = needsLength() ? endAt(m_store.clock().now()) : std::nullopt;
    const bool games = m_games;
    const bool internet = m_internet;
    FamilyStore *store = &m_store;
    // Copied, so the saving no longer depends on the sheet's members, even if the sheet is closed
    // meanwhile.
    const Device device = m_device;
    const QString result = wanted ? q("qb.sent") : q("qb.stopped");
    run([store, device, games, internet, end] { return applyBlocks(*store, device, games, internet, end); }, result);
}

// Ignores the switches and sends both kinds as off, whatever the parent has chosen in the
// meantime.
void QuickBlockSheet::stopAll()
{
    FamilyStore *store = &m_store;
    const Device device = m_device;
    run([store, device] { return applyBlocks(*store, device, false, false, std::nullopt); }, q("qb.stopped"));
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<void> QuickBlockSheet::run(std::function<QCoro::Task<void>()> save, QString result)
{
    if (m_busy)
        co_return;
    // Set before the first wait, so a second press finds it and returns.
    m_busy = true;
    refresh();
    QPointer<QuickBlockSheet> self(this);
    const bool ok = co_await runAction(self.data(), std::move(save));
    if (!self)
        co_return;
    // m_busy stays set on success, so unsaved is false and the chosen values raise no question as
    // the sheet goes.
    if (ok) {
        popRoute(this, result);
        co_return;
    }
    // After a failure the sheet stays open with the choices kept, ready for another try.
    m_busy = false;
    refresh();
}

// The device comes by value, since the coroutine outlives the caller's pointer into the store. The
// store is held by reference and must outlast the sheet.
QCoro::Task<void> showQuickBlock(QWidget *context, FamilyStore &store, Device device)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return;
    QPointer<QWidget> host(context);
    auto *route = new BottomSheetRoute(new QuickBlockSheet(store, device), BottomSheetOptions { 0.92, true });
    const QVariant result = co_await nav->push(route, context);
    // A sheet closed without sending returns no text, so no snack bar appears. host is tested
    // because the widget that opened the sheet can be gone by now.
    if (host && result.typeId() == QMetaType::QString && !result.toString().isEmpty())
        showSnackBar(host, result.toString(), SnackBarOptions());
}

// ---- the card ----

BlockNowCard::BlockNowCard(FamilyStore &store, QString deviceId, bool games, bool net, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_deviceId(std::move(deviceId))
    , m_games(games)
    , m_net(net)
{
    // Both rows and the first button start empty; refresh fills them, here at the end and after
    // each change that m_follow reports.
    setObjectName(QStringLiteral("blockNowCard"));
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new Card;
    m_card->setFill([](const Theme &th) { return th.scheme.errorContainer; });
    ThemeColor ink = [](const Theme &th) { return th.scheme.onErrorContainer; };
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(16, 14, 16, 8);
    column->setSpacing(4);
    column->addWidget(new Label(q("qb.blockedNow"), t.bodyLarge.withWeight(700), ink));
    m_rowNet = wrappedLabel(QString(), t.bodyMedium, ink);
    m_rowGames = wrappedLabel(QString(), t.bodyMedium, ink);
    column->addWidget(m_rowNet);
    column->addWidget(m_rowGames);
    // The actions take a second row where one is too narrow for both.
    auto *buttons = new FlowLayout(nullptr, 4, 0);
    m_unblock = makeButton(ButtonKind::text, QString());
    m_unblock->setObjectName(QStringLiteral("blockNowUnblock"));
    connect(m_unblock, &QPushButton::clicked, this, &BlockNowCard::unblock);
    m_manage = makeButton(ButtonKind::text, q("qb.manage"));
    m_manage->setObjectName(QStringLiteral("blockNowManage"));
    connect(m_manage, &QPushButton::clicked, this, [this] {
        // Looked up at the press: if the device has left the list, nothing opens.
        if (const Device *device = findIn(m_store, m_deviceId))
            showQuickBlock(this, m_store, *device);
    });
    buttons->addWidget(m_unblock);
    buttons->addWidget(m_manage);
    column->addLayout(buttons);
    outer->addWidget(m_card);

    m_follow = new ChangeCoalescer(&store, this);
    // The clock is followed too, because a block can begin or end by time alone, with the policy
    // unchanged.
    m_follow->follow(ChangeArea::policy | ChangeArea::deviceList | ChangeArea::clock, m_deviceId);
    connect(m_follow, &ChangeCoalescer::refresh, this, [this] { refresh(); });
    refresh();
}

// m_net and m_games limit which kinds this card reports. A device that is no longer in the list
// gives an empty BlockNow, and the card hides.
void BlockNowCard::refresh()
{
    const Device *device = findIn(m_store, m_deviceId);
    m_block = device ? BlockNow::of(device->policy, m_store.clock().now()) : BlockNow();
    m_showNet = device && m_net && m_block.net();
    m_showGames = device && m_games && m_block.games();
    setVisible(m_showNet || m_showGames);
    if (!m_showNet && !m_showGames)
        return;
    m_rowNet->setText(m_showNet ? bullet(blockRowNet(m_block)) : QString());
    m_rowNet->setVisible(m_showNet);
    m_rowGames->setText(m_showGames ? bullet(blockRowGames(m_block)) : QString());
    m_rowGames->setVisible(m_showGames);
    const bool both = m_showNet && m_showGames;
    // Names what the press will lift: both kinds, or the single one shown.
    m_unblock->setText(both ? q("qb.stopAll") : m_showNet ? q("qb.unblockNet") : q("qb.unblockGames"));
    setButtonIcon(m_unblock, m_showGames && !m_showNet ? Glyph(RulesIcon::gamepad) : Glyph(RulesIcon::wifi));
    // Locked while a save for this device is running, so that two changes do not cross.
    m_unblock->setEnabled(!m_store.isSaving(m_deviceId));
}

// Goes by the flags and not by widget visibility, so it also answers while the card is off screen.
QStringList BlockNowCard::rows() const
{
    QStringList out;
    if (m_showNet)
        out.append(m_rowNet->text());
    if (m_showGames)
        out.append(m_rowGames->text());
    return out;
}

void BlockNowCard::unblock()
{
    const Device *device = findIn(m_store, m_deviceId);
    if (!device)
        return;
    // Worked out again instead of taken from m_block, as time may have passed since the last
    // refresh.
    const BlockNow b = BlockNow::of(device->policy, m_store.clock().now());
    // The reported kinds are lifted; a kind this card does not report stays as it is, with its end.
    const bool games = b.games() && !m_showGames;
    const bool internet = b.net() && !m_showNet;
    // Example: both kinds are quick-blocked until 20:30 and the card reports games alone. games
    // becomes false, internet stays true, and 20:30 is sent along, so the internet block keeps its
    // end.
    const std::optional<Instant> until = b.quick ? b.quick->until : std::nullopt;
    ActionReport report;
    report.success = q("qb.stopped");
    FamilyStore *store = &m_store;
    const Device current = *device;
    // The task is not waited for: a QCoro task runs on when its handle is dropped. The action
    // therefore captures copies and the store's pointer, not this card.
    runAction(
        this, [store, current, games, internet, until] { return applyBlocks(*store, current, games, internet, until); },
        report);
}

} // namespace hvt
