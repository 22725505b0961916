/*
 * Shows the app-lock settings as a card of rows and sends every change to Security, which holds
 * the settings; the screen itself keeps only the biometric availability and label. A tap or click
 * runs a coroutine that, where the change weakens the lock, waits for the PIN before it writes.
 * Security's changed() signal then leads to refresh(), which sets the controls from the stored
 * values. The constructor builds the widgets with empty labels, retranslate() fills in the texts,
 * and open() finishes the biometric row once its queries are answered. Each coroutine can outlive
 * the screen, so it holds a QPointer to it and tests that after waiting.
 */
#include "lock/security_screen.h"

#include "auth/identity_client.h"
#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/card.h"
#include "kit/dialog.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "lock/biometric_gate.h"
#include "lock/lock_icons.h"
#include "lock/pin_screens.h"
#include "lock/security.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hvt {

namespace {


void snack(QWidget *context, const QString &text)
{
    showSnackBar(context, text);
}

// A row: an optional leading icon, title and subtitle, and a trailing control.
QWidget *makeRow(QWidget *row, QWidget *leading, Label *&title, Label *&sub, QWidget *trailing)
{
    const Theme &t = currentTheme();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(14);
    if (leading)
        layout->addWidget(leading, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Both labels start empty and are handed back through the reference parameters, so the caller
    // can fill them in later; retranslate() does so for every row.
    title = new Label({}, t.bodyLarge, role::onSurface);
    title->setWordWrap(true);
    sub = new Label({}, t.bodyMedium, role::onSurfaceVariant);
    sub->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

Tappable *tapRow(Label *&title, Label *&sub, std::function<void()> onTap)
{
    auto *row = new Tappable;
    row->setRadius(0);
    row->setOnTap(std::move(onTap));
    makeRow(row, nullptr, title, sub, new IconView(Icon::chevronEnd, 24, role::onSurfaceVariant));
    return row;
}

// The line has no colour of its own: applyTheme in the SecurityScreen constructor finds it by this
// object name, so the two strings must stay the same.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("securityDivider"));
    return line;
}

// The result is the picked number of minutes. Since 0 is a real choice, "never", the caller has to
// tell a box closed without a pick by an invalid QVariant, not by zero.
Pending<QVariant> showIdlePicker(QWidget *context, int current)
{
    auto *box = new DialogBox(l10n::texts().pinIdleTitle());
    box->setObjectName(QStringLiteral("idlePicker"));
    for (int minutes : idleChoices()) {
        auto *row = new Tappable;
        row->setObjectName(QStringLiteral("idleChoice_%1").arg(minutes));
        row->setRadius(12);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(12);
        // A stored value that is not among the choices, say 7, leaves every row unmarked.
        layout->addWidget(new RadioMark(minutes == current, 24, [](const Theme &t) { return t.scheme.primary; }));
        layout->addWidget(new Label(idleText(minutes), currentTheme().bodyLarge, role::onSurface), 1);
        row->setAccessibleName(idleText(minutes));
        row->setOnTap([box, minutes] { popRoute(box, minutes); });
        box->addContent(row);
    }
    return showDialog(context, box, true);
}

} // namespace

// Zero stands for "never" and has its own text. The picker rows and the idle row's subtitle both
// use this, so they word a value alike.
QString idleText(int minutes)
{
    return minutes == 0 ? l10n::texts().pinIdleNever() : l10n::texts().pinIdleMinutes(minutes);
}

const QList<int> &idleChoices()
{
    // The order here is the order in the picker. The list is built on the first call and lives
    // until the program ends, so the returned reference stays valid.
    static const QList<int> choices { 0, 1, 3, 5, 10, 15, 30 };
    return choices;
}

// Without a `security` the process-wide object is used. It is kept by reference, so a passed one
// must outlive the screen. `identity` may be null; the password row is then left out.
SecurityScreen::SecurityScreen(IdentityClient *identity, Security *security, QWidget *parent)
    : QWidget(parent)
    , m_security(security ? *security : Security::instance())
    , m_identity(identity)
{
    setObjectName(QStringLiteral("securityScreen"));
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new Scaffold;
    outer->addWidget(m_scaffold);

    auto *body = new QWidget;
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    auto *infoRow = new QHBoxLayout;
    infoRow->setSpacing(12);
    infoRow->addWidget(new IconView(LockIcon::devices, 22, role::primary), 0, Qt::AlignTop);
    m_info = new Label({}, t.bodyMedium, role::onSurfaceVariant);
    m_info->setWordWrap(true);
    infoRow->addWidget(m_info, 1);
    list->addLayout(infoRow);
    list->addSpacing(16);

    auto *card = new Card;
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);

    m_changeRow = tapRow(m_changeTitle, m_changeSub, [this] { changePin(); });
    m_changeRow->setObjectName(QStringLiteral("changePinRow"));

    m_lockSwitch = new Switch;
    m_lockSwitch->setObjectName(QStringLiteral("lockSwitch"));
    QWidget *lockRow = makeRow(new QWidget, nullptr, m_lockTitle, m_lockSub, m_lockSwitch);

    m_idleRow = tapRow(m_idleTitle, m_idleSub, [this] { pickIdle(); });
    m_idleRow->setObjectName(QStringLiteral("idleRow"));

    m_leaveSwitch = new Switch;
    m_leaveSwitch->setObjectName(QStringLiteral("leaveSwitch"));
    QWidget *leaveRow = makeRow(new QWidget, nullptr, m_leaveTitle, m_leaveSub, m_leaveSwitch);

    m_bioSwitch = new Switch;
    m_bioSwitch->setObjectName(QStringLiteral("bioSwitch"));
    m_bioIcon = new IconView(LockIcon::fingerprint, 24, role::onSurfaceVariant);
    QWidget *bioRow = makeRow(new QWidget, m_bioIcon, m_bioTitle, m_bioSub, m_bioSwitch);

    m_confirmSwitch = new Switch;
    m_confirmSwitch->setObjectName(QStringLiteral("confirmSwitch"));
    QWidget *confirmRow = makeRow(new QWidget, nullptr, m_confirmTitle, m_confirmSub, m_confirmSwitch);

    // The order here is the order on the card. A divider goes before each row but the first, so
    // these six rows get five lines, and seven rows get six.
    m_rows = { m_changeRow, lockRow, m_idleRow, leaveRow, bioRow, confirmRow };
    // Decided once, while the card is built. Code that touches the password labels must test
    // m_passwordRow first, as retranslate() does.
    if (resetEmail()) {
        m_passwordRow = tapRow(m_passwordTitle, m_passwordSub, [this] { sendPasswordReset(); });
        m_passwordRow->setObjectName(QStringLiteral("passwordRow"));
        m_rows.append(m_passwordRow);
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (i > 0)
            rows->addWidget(divider());
        rows->addWidget(m_rows[i]);
    }
    list->addWidget(card);
    list->addSpacing(16);
    m_note = new Label({}, t.bodySmall, role::onSurfaceVariant);
    m_note->setWordWrap(true);
    list->addWidget(m_note);
    list->addStretch(1);
    m_scaffold->setScrollingBody(body, 16);

    // A switch shows the stored value until the change has been allowed and saved.
    auto gate = [this](Switch *sw, QCoro::Task<void> (SecurityScreen::*action)(bool)) {
        // By the time clicked() arrives the switch has already flipped, so it is put back and the
        // wanted value passed on. With the lock on, a click gives checked == false: the switch
        // returns to on and setLock(false) runs. A refused PIN then leaves nothing to undo.
        // clicked() is used rather than toggled() because setChecked() does not emit it, so
        // refresh() cannot start an action.
        connect(sw, &QAbstractButton::clicked, this, [this, sw, action](bool checked) {
            const QSignalBlocker block(sw);
            sw->setChecked(!checked);
            (this->*action)(checked);
        });
    };
    gate(m_lockSwitch, &SecurityScreen::setLock);
    gate(m_leaveSwitch, &SecurityScreen::setLeave);
    gate(m_bioSwitch, &SecurityScreen::setBiometric);
    gate(m_confirmSwitch, &SecurityScreen::setConfirm);

    // Runs once now and again on each theme change, as a style sheet keeps the old colour
    // otherwise. HexArgb keeps the alpha part of the colour.
    auto applyTheme = [this] {
        const QColor line = currentTheme().scheme.outlineVariant;
        for (QFrame *d : findChildren<QFrame *>(QStringLiteral("securityDivider")))
            d->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(line.name(QColor::HexArgb)));
    };
    connect(&ThemeController::instance(), &ThemeController::changed, this, applyTheme);
    applyTheme();
    connect(&m_security, &Security::changed, this, [this] { refresh(); });
    // The texts must be in place before open(), which may wait a while. Its task is dropped here;
    // a QCoro task starts at once and runs on without an owner.
    retranslate();
    open();
}

// Gives the address only for a signed-in user who has an email and "password" among the providers;
// an account that signs in solely by other means gives none. It is worked out anew on each call,
// so the answer can change while the screen is open.
std::optional<QString> SecurityScreen::resetEmail() const
{
    if (!m_identity || !m_identity->currentUser())
        return std::nullopt;
    const AuthUser &user = *m_identity->currentUser();
    if (user.email.isEmpty() || !user.providerIds.contains(QLatin1String("password")))
        return std::nullopt;
    return user.email;
}

QCoro::Task<void> SecurityScreen::open()
{
    QPointer<SecurityScreen> self(this);
    Security &security = m_security;
    // load() also waits for the PIN sync with the server, so on a first load the biometric row
    // gets its final name and state only after that.
    if (!security.loaded()) {
        auto awaited1 = security.load();
        co_await awaited1;
    }
    if (!self)
        co_return;
    auto awaited2 = security.biometrics().available();
    const bool available = co_await awaited2;
    if (!self)
        co_return;
    auto awaited3 = security.biometrics().label();
    const QString label = co_await awaited3;
    if (!self)
        co_return;
    // Stored together after the last wait, so that one retranslate() shows both and no half-known
    // state appears.
    m_bioAvailable = available;
    m_bioLabel = label;
    retranslate();
}

void SecurityScreen::retranslate()
{
    const S &txt = l10n::texts();
    m_scaffold->appBar()->setTitle(txt.baoMat());
    m_info->setText(txt.baoMatChiMayNay());
    m_changeTitle->setText(txt.pinChange());
    m_changeSub->setText(txt.pinChangeSub());
    m_lockTitle->setText(txt.pinLockToggle());
    m_lockSub->setText(txt.pinLockToggleSub());
    m_idleTitle->setText(txt.pinIdleTitle());
    m_leaveTitle->setText(txt.pinLeaveToggle());
    m_leaveSub->setText(txt.pinLeaveSub());
    // Until open() has the device's label, or when that label is empty, the general word for
    // biometrics is used.
    const QString bioName = m_bioLabel.isEmpty() ? txt.sinhTracHoc() : m_bioLabel;
    m_bioTitle->setText(txt.pinBioToggle(bioName));
    m_bioSub->setText(txt.dienThoaiNayChuaCai());
    // The icon is chosen by the label's text: "Face" anywhere in it, in that exact case, or the
    // catalogue's own word for face. Everything else gets the fingerprint.
    const bool face = bioName.contains(QLatin1String("Face")) || bioName == txt.khuonMat();
    m_bioIcon->setIcon(face ? LockIcon::face : LockIcon::fingerprint);
    m_confirmTitle->setText(txt.hoiLaiKhiLamViec());
    m_confirmSub->setText(txt.doiHoacXoaMatKhau());
    m_note->setText(txt.dauVanTayVaKhuon());
    if (m_passwordRow) {
        m_passwordTitle->setText(txt.doiMatKhauDangNhap());
        m_passwordSub->setText(txt.doiMatKhauDangNhapSub(resetEmail().value_or(QString())));
    }
    // The idle row's subtitle is a translated text too, but it depends on a stored value and is
    // set in refresh(), so a language change needs this call.
    refresh();
}

void SecurityScreen::refresh()
{
    const bool pin = m_security.hasPin();
    // Without a PIN the lock, leave and "ask again" switches show off and are disabled even though
    // their stored values may be true. The stored values are not touched, so they show again once
    // a PIN exists.
    const bool lockOn = pin && m_security.lockEnabled();
    auto show = [](Switch *sw, bool checked, bool enabled) {
        const QSignalBlocker block(sw);
        sw->setChecked(checked);
        sw->setEnabled(enabled);
    };
    show(m_lockSwitch, m_security.autoLock(), pin);
    m_idleRow->setEnabled(lockOn);
    m_idleSub->setText(idleText(m_security.idleMinutes()));
    show(m_leaveSwitch, lockOn && m_security.lockOnLeave(), lockOn);
    // Unlike the others, this switch shows the stored value even while it is disabled.
    show(m_bioSwitch, m_security.useBiometric(), m_bioAvailable && pin);
    m_bioSub->setVisible(!m_bioAvailable);
    show(m_confirmSwitch, pin && m_security.confirmSensitive(), pin);
}

void SecurityScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QCoro::Task<void> SecurityScreen::changePin()
{
    QPointer<SecurityScreen> self(this);
    // The current PIN is asked even with "ask again" off: a new PIN replaces it.
    auto awaited4 = m_security.requirePin(l10n::texts().pinChange(), this);
    const bool allowed = co_await awaited4;
    if (!allowed || !self)
        co_return;
    // The callback needs the page, but the page does not exist until its constructor, which takes
    // the callback, has returned. The shared holder is filled right after that. As a QPointer it
    // turns null if the page is destroyed first, and closing is then skipped.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *page = new PinSetupScreen(
        m_security,
        [self, holder] {
            if (*holder)
                closePage(*holder);
            if (self)
                snack(self, l10n::texts().pinChanged());
        },
        true);
    *holder = page;
    openPage(this, page);
}

// Only turning the lock off asks for the PIN; turning it on strengthens it and goes straight
// through. On refusal nothing is written, and the switch already shows the old value.
QCoro::Task<void> SecurityScreen::setLock(bool on)
{
    QPointer<SecurityScreen> self(this);
    if (!on) {
        auto awaited5 = m_security.requirePin(l10n::texts().pinLockToggle(), this);
        const bool allowed = co_await awaited5;
        if (!allowed)
            co_return;
    }
    if (self)
        m_security.setLockEnabled(on);
}

// requirePin() is used rather than confirm(), which lets the action pass when "ask again" is off.
QCoro::Task<void> SecurityScreen::setLeave(bool on)
{
    QPointer<SecurityScreen> self(this);
    if (!on) {
        auto awaited6 = m_security.requirePin(l10n::texts().pinLeaveToggle(), this);
        const bool allowed = co_await awaited6;
        if (!allowed)
            co_return;
    }
    if (self)
        m_security.setLockOnLeave(on);
}

QCoro::Task<void> SecurityScreen::setConfirm(bool on)
{
    QPointer<SecurityScreen> self(this);
    // Turning the question off weakens the gate: the current PIN is needed.
    if (!on) {
        auto awaited7 = m_security.requirePin(l10n::texts().hoiLaiKhiLamViec(), this);
        const bool allowed = co_await awaited7;
        if (!allowed)
            co_return;
    }
    if (self)
        m_security.setConfirmSensitive(on);
}

// Asks for nothing itself, in either direction: Security decides and reports whether the change
// was done. On false only a message is needed, as the switch was never moved.
QCoro::Task<void> SecurityScreen::setBiometric(bool on)
{
    QPointer<SecurityScreen> self(this);
    auto awaited8 = m_security.setUseBiometric(on);
    const bool done = co_await awaited8;
    if (!done && self)
        snack(this, l10n::texts().chuaXacThucDuocChua());
}

QCoro::Task<void> SecurityScreen::pickIdle()
{
    QPointer<SecurityScreen> self(this);
    auto awaited9 = showIdlePicker(this, m_security.idleMinutes());
    const QVariant choice = co_await awaited9;
    // An invalid QVariant converts to 0, which means "never", so without this test closing the
    // picker would count as a request to turn the idle lock off.
    if (!self || !choice.isValid())
        co_return;
    auto awaited10 = chooseIdle(choice.toInt());
    co_await awaited10;
}

QCoro::Task<void> SecurityScreen::chooseIdle(int minutes)
{
    QPointer<SecurityScreen> self(this);
    const int current = m_security.idleMinutes();
    if (minutes == current)
        co_return;
    // A longer wait or "never" weakens the lock. From 5 minutes, 10 and 0 ask for the PIN and 3
    // does not. From 0, any limit is stricter, so 30 passes freely; without the current != 0 test,
    // 30 > 0 would wrongly count as weaker.
    const bool weakens = minutes == 0 || (current != 0 && minutes > current);
    if (weakens) {
        auto awaited11 = m_security.requirePin(l10n::texts().pinIdleTitle(), this);
        const bool allowed = co_await awaited11;
        if (!allowed)
            co_return;
    }
    if (self)
        m_security.setIdleMinutes(minutes);
}

QCoro::Task<void> SecurityScreen::sendPasswordReset()
{
    QPointer<SecurityScreen> self(this);
    // The address is copied before the wait, so the request and the message name the same one even
    // if the user changes meanwhile.
    const std::optional<QString> email = resetEmail();
    QPointer<IdentityClient> identity = m_identity;
    if (!email || !identity)
        co_return;
    bool sent = false;
    // A failure of the request is rethrown at co_await. It is reduced to a flag so that both
    // outcomes share the check for a closed screen before the message is shown.
    try {
        auto awaited12 = identity->sendPasswordResetEmail(*email);
        co_await awaited12;
        sent = true;
    } catch (const std::exception &) {
        sent = false;
    }
    if (!self)
        co_return;
    snack(this, sent ? l10n::texts().daGuiEmailToi(*email) : l10n::texts().khongGuiDuocEmail());
}

} // namespace hvt
