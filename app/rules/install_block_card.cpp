/*
 * Shows and edits the install rule of one device: a block switch, a temporary allowance and the
 * latest blocked attempts. The card draws from its own copy, m_device, and redraw is the one place
 * that turns it into widgets. Each user action hands apply a function from the old rule to the new
 * one. apply shows the result at once, saves it through the store and goes back to the earlier
 * copy if the save fails. m_busy lets one save run at a time and disables the controls meanwhile.
 */
#include "rules/install_block_card.h"

#include "rules/filter_parts.h"
#include "rules/rule_parts.h"
#include "rules/rules_icons.h"

#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/switch.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt {

namespace {

constexpr int shownAttempts = 5;

// The id if the attempt has one, otherwise its name. approve stores this key and installApproved
// looks for it, so both have to use this function.
QString attemptKey(const InstallAttempt &attempt)
{
    return attempt.id.value_or(attempt.name);
}

} // namespace

// An attempt of today shows the time alone, an earlier one the day and month before it. Both
// arguments must be in the same time zone, or the dates compared would not belong together; redraw
// passes local times.
QString installAttemptTime(const QDateTime &at, const QDateTime &now)
{
    const QString time = hhmm(at);
    if (at.date() == now.date())
        return time;
    return dayMonth(at.date()) + QLatin1Char(' ') + time;
}

// Ignores case, so an entry "Org.App" in allowApps also covers an attempt with the key "org.app".
bool installApproved(const InstallAttempt &attempt, const InstallRule &rule)
{
    const QString key = attemptKey(attempt);
    return std::any_of(rule.allowApps.begin(), rule.allowApps.end(),
        [&](const QString &entry) { return entry.compare(key, Qt::CaseInsensitive) == 0; });
}

InstallBlockCard::InstallBlockCard(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
{
    setObjectName(QStringLiteral("installBlockCard"));
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const bool android = device.platform == DevicePlatform::android;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);
    m_blockRow = new SwitchRow(txt.chanCaiUngDung(), android ? txt.chanCaiMoTaAndroid() : txt.chanCaiMoTaPc(),
        [this](bool on) { setBlocking(on); });
    m_blockRow->setObjectName(QStringLiteral("installBlockSwitch"));
    column->addWidget(m_blockRow);

    m_details = new QWidget;
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 4);
    details->setSpacing(8);
    m_updateNote = noteRow(RulesIcon::update, txt.chanCaiCanBanMoi(), role::error);
    details->addWidget(m_updateNote);

    auto *allowRow = new QHBoxLayout;
    allowRow->setSpacing(10);
    m_allowance = wrappedLabel(QString(), t.bodyMedium.withWeight(600), role::primary);
    allowRow->addWidget(m_allowance, 1);
    m_end = makeButton(ButtonKind::outlined, txt.chanLaiNgay());
    m_end->setObjectName(QStringLiteral("installEndAllow"));
    connect(m_end, &QPushButton::clicked, this, &InstallBlockCard::endAllowance);
    allowRow->addWidget(m_end);
    m_allow = makeButton(ButtonKind::tonal, txt.choPhepCai30());
    m_allow->setObjectName(QStringLiteral("installAllow30"));
    setButtonIcon(m_allow, RulesIcon::lockOpen);
    connect(m_allow, &QPushButton::clicked, this, &InstallBlockCard::allowForHalfHour);
    allowRow->addWidget(m_allow);
    allowRow->addStretch(0);
    details->addLayout(allowRow);

    m_recent = new QWidget;
    auto *recent = new QVBoxLayout(m_recent);
    recent->setContentsMargins(0, 4, 0, 0);
    recent->setSpacing(2);
    recent->addWidget(new Label(txt.vuaChanCai(), t.bodyLarge.withWeight(600), role::onSurface));
    m_attempts = new QVBoxLayout;
    m_attempts->setSpacing(0);
    recent->addLayout(m_attempts);
    details->addWidget(m_recent);

    details->addWidget(noteRow(Icon::info, android ? txt.chanCaiGoiYAndroid() : txt.chanCaiGoiYPc()));
    column->addWidget(m_details);
    outer->addWidget(card);
    // The widgets are made without their state, so this first redraw sets what is visible, enabled
    // and listed.
    redraw();
}

// Safe to repeat at any moment, as it sets everything from m_device, m_busy and the store's clock.
// With blocking off it stops after hiding the details, whose contents then stay as they were until
// blocking is on again.
void InstallBlockCard::redraw()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    const InstallRule &rule = m_device.policy.install;
    const Instant now = m_store.clock().now();
    // SwitchRow keeps its callback quiet here; otherwise a redraw would start a save through
    // setBlocking.
    m_blockRow->setChecked(rule.block);
    m_blockRow->setLeading(
        RulesIcon::install, rule.block ? ThemeColor(role::error) : ThemeColor(role::onSurfaceVariant));
    m_blockRow->toggle()->setEnabled(!m_busy);
    m_details->setVisible(rule.block);
    if (!rule.block)
        return;
    // The note stays up for as long as the device does not list this feature in its status.
    m_updateNote->setVisible(!m_device.status.features.contains(QStringLiteral("noInstall")));
    const bool allowing = rule.allowedAt(now);
    m_allowance->setVisible(allowing);
    m_end->setVisible(allowing);
    m_allow->setVisible(!allowing);
    // allowUntil is read only while the allowance runs, which relies on allowedAt being false when
    // no end time is set.
    if (allowing)
        m_allowance->setText(txt.dangChoPhepCaiDen(hhmm(*rule.allowUntil)));
    m_end->setEnabled(!m_busy);
    m_allow->setEnabled(!m_busy);

    clearLayout(m_attempts);
    const QList<InstallAttempt> &attempts = m_device.status.installBlocked;
    m_recent->setVisible(!attempts.isEmpty());
    const QDateTime localNow = now.toLocal();
    // Takes the attempts from the front of the list: of 8 the first 5 are shown, of 3 all 3.
    for (const InstallAttempt &attempt : attempts.mid(0, shownAttempts)) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("installAttempt"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(10);
        line->addWidget(new IconView(Icon::block, 18, role::onSurfaceVariant));
        auto *name = new Label(attempt.name, t.bodyMedium, role::onSurface);
        name->setObjectName(QStringLiteral("name"));
        name->setElided(true);
        line->addWidget(name, 1);
        if (attempt.at) {
            auto *when
                = new Label(installAttemptTime(attempt.at->toLocal(), localNow), t.bodySmall, role::onSurfaceVariant);
            when->setObjectName(QStringLiteral("when"));
            line->addWidget(when);
        }
        if (installApproved(attempt, rule)) {
            auto *done = new Label(txt.daChoPhep(), t.labelLarge, role::primary);
            done->setObjectName(QStringLiteral("approved"));
            line->addWidget(done);
        } else {
            QPushButton *allow = makeButton(ButtonKind::text, txt.choPhep());
            allow->setObjectName(QStringLiteral("approve"));
            allow->setAccessibleName(txt.choPhep() + QStringLiteral(": ") + attempt.name);
            allow->setEnabled(!m_busy);
            // Captures a copy of the attempt, because apply replaces m_device and with it the list
            // this reference points into.
            connect(allow, &QPushButton::clicked, this, [this, attempt] { approve(attempt); });
            line->addWidget(allow);
        }
        m_attempts->addWidget(row);
    }
}

void InstallBlockCard::setBlocking(bool on)
{
    apply([on](const InstallRule &r, const Instant &now) { return r.withBlock(on, now); });
}

void InstallBlockCard::allowForHalfHour()
{
    apply([](const InstallRule &r, const Instant &now) { return r.allowFor(now); });
}

void InstallBlockCard::endAllowance()
{
    apply([](const InstallRule &r, const Instant &now) { return r.endAllow(now); });
}

void InstallBlockCard::approve(const InstallAttempt &attempt)
{
    const QString key = attemptKey(attempt);
    apply([key](const InstallRule &r, const Instant &) { return r.approve(key); });
}

// Runs one change from check to save. Calls made while a save is under way are dropped, not
// queued. The new rule is worked out and shown before the first suspension, so the card answers
// the click without waiting for the server.
QCoro::Task<void> InstallBlockCard::apply(Change change)
{
    if (m_busy)
        co_return;
    if (!m_store.canEditDevice(m_device)) {
        // The click has already moved the switch, so it is drawn back to the rule that still
        // holds.
        redraw();
        showSnackBar(this, l10n::texts().banChiCoQuyenXem());
        co_return;
    }
    // Starts from the store's present device where it has one, so that policy changes made
    // elsewhere since this card was built are kept and only the install part is replaced.
    const Device *known = m_store.device(m_device.id);
    const Device current = known ? *known : m_device;
    const Policy next = current.policy.copyWith(
        [&](Policy &p) { p.install = change(current.policy.install, m_store.clock().now()); });
    // Kept for a failed save: it is the copy the card showed before the click.
    const Device before = m_device;
    m_device = current.copyWith([&](Device &d) { d.policy = next; });
    // Set before redraw, so the switch and buttons are drawn disabled for the length of the save.
    m_busy = true;
    redraw();

    // The card may be destroyed while the save is awaited. The save therefore captures the store
    // and copies of the device and policy, never the card, and the members are touched again only
    // after self has been checked.
    QPointer<InstallBlockCard> self(this);
    FamilyStore *store = &m_store;
    // Every failure, a lost connection as much as a refusal, is shown; the
    // store has already put back what the server holds.
    std::function<QCoro::Task<void>()> save
        = [store, current, next] { return store->policyOps().savePolicy(current, next); };
    const bool saved = co_await runAction(self.data(), std::move(save));
    if (!self)
        co_return;
    // Cleared before the last redraw, which would otherwise leave the controls disabled.
    m_busy = false;
    if (!saved)
        m_device = before;
    redraw();
}

// isVisibleTo asks whether the button would show if the card did, so the answer is right even
// while the card itself is not on screen. Null means redraw has hidden the button.
QPushButton *InstallBlockCard::allowButton() const
{
    return m_allow->isVisibleTo(this) ? m_allow : nullptr;
}

QPushButton *InstallBlockCard::endButton() const
{
    return m_end->isVisibleTo(this) ? m_end : nullptr;
}

QString InstallBlockCard::allowanceText() const
{
    return m_allowance->isVisibleTo(this) ? m_allowance->text() : QString();
}

bool InstallBlockCard::updateNoteShown() const
{
    return m_updateNote->isVisibleTo(this);
}

// Reads the rows back from the widgets by their object names, in the order name, time, then the
// approved mark or the button's text, as in "Game | 14:05 | ...". An attempt without a time has
// two parts instead of three.
QStringList InstallBlockCard::attemptRows() const
{
    QStringList out;
    if (!m_recent->isVisibleTo(this))
        return out;
    for (int i = 0; i < m_attempts->count(); ++i) {
        QWidget *row = m_attempts->itemAt(i)->widget();
        QStringList parts;
        parts << row->findChild<Label *>(QStringLiteral("name"))->text();
        if (auto *when = row->findChild<Label *>(QStringLiteral("when")))
            parts << when->text();
        if (auto *done = row->findChild<Label *>(QStringLiteral("approved")))
            parts << done->text();
        else if (auto *button = row->findChild<QPushButton *>(QStringLiteral("approve")))
            parts << button->text();
        out.append(parts.join(QStringLiteral(" | ")));
    }
    return out;
}

// Null for a row out of range and also for an approved attempt, whose row has a label in place of
// the button.
QPushButton *InstallBlockCard::approveButton(int row) const
{
    if (row < 0 || row >= m_attempts->count())
        return nullptr;
    return m_attempts->itemAt(row)->widget()->findChild<QPushButton *>(QStringLiteral("approve"));
}

} // namespace hvt
