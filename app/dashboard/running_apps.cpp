/*
 * Shows the apps a device reports as open, one row each, or a short explanation when there are
 * none. A new status is stored at once, but its drawing goes through the hold object; the drawing
 * adds or deletes rows at the end, refills them all and then decides whether the explanation
 * shows. Close sends its command straight away. Block asks first, and because the widget, the
 * selected device and the store's rules can change during the question, it checks them again
 * before it acts.
 */
#include "dashboard/running_apps.h"

#include "dashboard/card_parts.h"
#include "dashboard/dashboard_icons.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

#include "catalog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

using AppAction = std::function<void(const RunningApp &)>;

} // namespace

// One running app: avatar, name, the process when the device did not match it
// to the catalogue, and the parent's Close and Block.
class RunningAppRow : public QWidget {
public:
    // Everything a row's look depends on. The comparison lets apply skip an unchanged row, so a
    // new thing to show needs a field here or its changes would be missed.
    struct State {
        RunningApp app;
        bool canEdit = false;
        bool blocked = false;
        bool operator==(const State &) const = default;
    };

    // Builds the row without any words; apply fills them in, which lets a language change reuse
    // the same widgets.
    RunningAppRow(AppAction onClose, AppAction onBlock)
    {
        const Theme &t = currentTheme();
        setObjectName(QStringLiteral("runningAppRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        m_avatar = new ChildAvatar({}, 32);
        row->addWidget(m_avatar, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_name = new Label({}, t.bodyMedium.withWeight(600), role::onSurface);
        m_name->setObjectName(QStringLiteral("appName"));
        m_name->setElided(true);
        texts->addWidget(m_name);
        m_process = new Label({}, t.bodySmall, role::onSurfaceVariant);
        m_process->setObjectName(QStringLiteral("processLine"));
        m_process->setElided(true);
        texts->addWidget(m_process);
        // The stretch gives the texts all spare width, so long names are cut before the buttons
        // are squeezed.
        row->addLayout(texts, 1);
        m_close = makeButton(ButtonKind::text, {});
        m_close->setObjectName(QStringLiteral("closeApp"));
        // The buttons ask for the app through this function because a row is refilled with other
        // apps after they are connected. A copy taken here would stay an empty app.
        const std::function<RunningApp()> drawn = [this] { return m_state.app; };
        actOnPressed(m_close, drawn, onClose);
        row->addWidget(m_close, 0, Qt::AlignVCenter);
        m_block = makeErrorTextButton({});
        m_block->setObjectName(QStringLiteral("blockApp"));
        actOnPressed(m_block, drawn, onBlock);
        row->addWidget(m_block, 0, Qt::AlignVCenter);
    }

    void apply(const State &state, bool force)
    {
        // Force is for what the comparison can't see: a new row whose first state equals the
        // default one, or the same state in another language.
        if (state == m_state && !force)
            return;
        m_state = state;
        const S &txt = l10n::texts();
        m_avatar->setName(state.app.name);
        m_name->setText(state.app.name);
        m_process->setText(state.app.process);
        m_process->setVisible(!state.app.known());
        m_close->setText(txt.dong());
        m_close->setVisible(state.canEdit);
        m_block->setText(txt.chan());
        // Close stays for an app that is already blocked, as it may still be open.
        m_block->setVisible(state.canEdit && !state.blocked);
    }

private:
    State m_state;
    ChildAvatar *m_avatar;
    Label *m_name;
    Label *m_process;
    QPushButton *m_close;
    QPushButton *m_block;
};

RunningApps::RunningApps(FamilyStore &store, const Device &device, bool online, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_online(online)
    , m_hold(new HoldStill(this))
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(0);
    // The rows have a layout of their own above the explanation, so adding one never puts it below
    // that.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("runningEmpty"));
    auto *emptyRow = new QHBoxLayout(m_empty);
    emptyRow->setContentsMargins(0, 8, 0, 8);
    emptyRow->setSpacing(16);
    // Both icons are built here; showEmpty shows the one that fits.
    m_emptyGlyph = new IconView(DashIcon::apps, 24, role::onSurfaceVariant);
    emptyRow->addWidget(m_emptyGlyph, 0, Qt::AlignTop);
    m_offlineIcon = new IconView(Icon::cloudOff, 24, role::onSurfaceVariant);
    emptyRow->addWidget(m_offlineIcon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_emptyText = new Label({}, t.bodyMedium, role::onSurface);
    m_emptyText->setObjectName(QStringLiteral("runningEmptyText"));
    m_emptyText->setWordWrap(true);
    texts->addWidget(m_emptyText);
    m_hint = new Label({}, t.bodySmall, role::onSurfaceVariant);
    m_hint->setWordWrap(true);
    texts->addWidget(m_hint);
    emptyRow->addLayout(texts, 1);
    column->addWidget(m_empty);
    // Has to come last, as it uses the widgets made above. Forced, so that the texts are set even
    // if the first state needs no change of visibility.
    refresh(true);
}

RunningApps::~RunningApps() = default;

TextSet RunningApps::blockedSet(const Policy &policy)
{
    // The policy can still list apps while the filter is off. They count as not blocked then, so
    // their rows offer Block.
    return policy.apps.enabled ? policy.apps.blockedApps : TextSet {};
}

RunningApp RunningApps::blockTarget(const RunningApp &app, const Device &device)
{
    // Three cases are passed through unchanged: an app the device matched, one without an id, and
    // one whose id is in neither the catalogue nor the device's custom apps.
    if (app.known() || app.id.isEmpty() || !findApp(app.id, device.policy.apps.customApps))
        return app;
    // A catalogue (or existing custom) app under its own id: block that entry.
    return RunningApp { app.id, app.name, QString() };
}

void RunningApps::setDevice(const Device &device, bool online)
{
    m_device = device;
    m_online = online;
    // The delayed call carries no data. It reads the fields when it runs, so after several updates
    // the newest one is drawn.
    m_hold->run([this] { refresh(); });
}

void RunningApps::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Runs without waiting for the pointer to leave, and forced, because the rows' states are the
    // same and only the words differ.
    if (event->type() == QEvent::LanguageChange)
        refresh(true);
}

void RunningApps::refresh(bool force)
{
    // A device that went offline keeps its last list; it is no longer true.
    const QList<RunningApp> apps = m_online ? m_device.status.runningApps : QList<RunningApp> {};
    // One answer for the whole device: either each row has its buttons or none has.
    const bool canEdit = m_store.canEditDevice(m_device);
    const TextSet blocked = blockedSet(m_device.policy);
    // Rows are refilled in place so that focus and hover survive a new status.
    while (m_rows.size() > size_t(apps.size())) {
        // Rows go from the end, whichever app closed, and the rest are refilled. Deleting a widget
        // also takes it out of its layout.
        delete m_rows.back();
        m_rows.pop_back();
    }
    // Rows from this index on are new and must be filled by force. With 2 rows and 5 apps, kept is
    // 2 and rows 2 to 4 are forced.
    const size_t kept = m_rows.size();
    while (m_rows.size() < size_t(apps.size())) {
        auto *row = new RunningAppRow(
            [this](const RunningApp &app) { closeApp(app); }, [this](const RunningApp &app) { blockApp(app); });
        m_rowsLayout->addWidget(row);
        m_rows.push_back(row);
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const RunningApp &app = apps[qsizetype(i)];
        m_rows[i]->apply({ app, canEdit, blocked.contains(app.id) }, force || i >= kept);
    }
    showEmpty(force);
}

void RunningApps::showEmpty(bool force)
{
    const bool empty = m_rows.empty();
    // A part is out of date when being hidden equals being wanted: a hidden explanation with no
    // rows counts as a change. isHidden is used because isVisible is also false while a parent is
    // not shown.
    const bool changed = m_empty->isHidden() == empty || m_offlineIcon->isHidden() == !m_online;
    if (!changed && !force)
        return;
    const S &txt = l10n::texts();
    m_empty->setVisible(empty);
    m_emptyGlyph->setVisible(m_online);
    m_offlineIcon->setVisible(!m_online);
    m_emptyText->setText(m_online ? deviceKindText(m_device, txt.runningNone(), QStringLiteral("running.none"))
                                  : deviceKindText(m_device, txt.runningOffline(), QStringLiteral("running.offline")));
    m_hint->setText(deviceKindText(m_device, txt.runningHint(), QStringLiteral("running.hint")));
}

void RunningApps::closeApp(const RunningApp &app)
{
    ActionReport report;
    report.success = l10n::texts().daGuiLenhDong(app.name);
    runAction(this, m_store.deviceOps().closeApp(m_device, app), report);
}

// The app is taken by value, since the row that passed it may be refilled or deleted while the
// question is open.
QCoro::Task<void> RunningApps::blockApp(RunningApp app)
{
    // Turns null if the card is destroyed during the wait, which a plain this would not show.
    QPointer<RunningApps> self(this);
    // Copied before the wait, to be compared afterwards with the device then selected.
    const QString deviceId = m_device.id;
    const QString title = l10n::texts().chan3(app.name);
    const QString body = l10n::texts().seBiDongNgayVa(app.name, m_device.name);
    auto question = confirm(this, title, body);
    const bool yes = co_await question;
    // Another device selected meanwhile: the card is gone or shows that device.
    if (!yes || !self || !self->isVisible() || self->m_device.id != deviceId)
        co_return;
    // Reached through self, so only after the check above has shown that the card still exists.
    FamilyStore &store = self->m_store;
    // The rules as they are now, not as they were when the question opened.
    const auto &devices = store.devices();
    const auto current
        = std::find_if(devices.begin(), devices.end(), [&](const Device &d) { return d.id == deviceId; });
    // A device removed during the question ends the action without a message.
    if (current == devices.end())
        co_return;
    // A copy, so that the steps below don't depend on an iterator into the store's list.
    const Device device = *current;
    // The target is worked out from this fresh device, so custom apps added during the question
    // are taken into account.
    auto action = store.policyOps().blockApp(device, blockTarget(app, device));
    ActionReport report;
    report.success = l10n::texts().daChan(app.name);
    auto reported = runAction(self.data(), std::move(action), report);
    co_await reported;
}

} // namespace hvt
