/*
 * Holds a user on an e-mail confirmation page until the address no longer needs verifying, then
 * swaps in the page made by a builder. The gate settles a three-state value: unset shows a splash
 * while the question is out, true shows the verification screen, false shows the built session.
 * Both requests of the screen share one course: the buttons lock and the old message goes, the
 * coroutine awaits the service, and the outcome is shown before the buttons unlock. Coroutines
 * check a QPointer to their widget after each await, because the widget may be deleted meanwhile.
 */
#include "auth/verify_email.h"

#include "auth/auth_error.h"
#include "auth/auth_icons.h"
#include "auth/email_verification.h"
#include "kit/brand_mark.h"
#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/page_column.h"
#include "kit/splash.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace hvt {

// --- verification screen -----------------------------------------------------------

VerifyEmailScreen::VerifyEmailScreen(
    IdentityClient &identity, AuthUser user, std::function<void()> onVerified, QWidget *parent)
    : QWidget(parent)
    , m_identity(&identity)
    , m_user(std::move(user))
    , m_onVerified(std::move(onVerified))
{
    // Labels and buttons are made without text; retranslate() at the end fills them, so the first
    // display and a language change take the same path.
    setObjectName(QStringLiteral("verifyEmailScreen"));
    const Theme &t = currentTheme();
    auto *page = new PageColumn(440, 24);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    QVBoxLayout *column = page->column();

    column->addWidget(new BrandMark(64), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(new IconView(AuthIcon::unreadMail, 48, role::primary), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_title = new Label({}, t.headlineSmall, role::onSurface);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(12);
    m_body = new Label({}, t.bodyLarge, role::onSurfaceVariant);
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    column->addSpacing(24);

    m_done = makeButton(ButtonKind::filled, {});
    m_done->setObjectName(QStringLiteral("veDone"));
    setButtonIcon(m_done, Icon::check);
    m_done->setMinimumHeight(48);
    // The returned task is dropped: a QCoro task starts at once and runs on by itself, so the
    // click handler need not wait for it.
    connect(m_done, &QPushButton::clicked, this, [this] { check(); });
    column->addWidget(m_done);
    column->addSpacing(12);

    m_resend = makeButton(ButtonKind::outlined, {});
    m_resend->setObjectName(QStringLiteral("veResend"));
    m_resend->setMinimumHeight(48);
    connect(m_resend, &QPushButton::clicked, this, [this] { resend(); });
    column->addWidget(m_resend);
    column->addSpacing(16);

    m_messageLabel = new Label({}, t.bodyMedium, role::primary);
    m_messageLabel->setObjectName(QStringLiteral("veMessage"));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->hide();
    column->addWidget(m_messageLabel);
    column->addSpacing(8);

    m_wrongEmail = makeButton(ButtonKind::text, {});
    m_wrongEmail->setObjectName(QStringLiteral("veWrongEmail"));
    connect(m_wrongEmail, &QPushButton::clicked, this, [this] {
        if (m_identity)
            m_identity->signOut();
    });
    column->addWidget(m_wrongEmail, 0, Qt::AlignHCenter);

    // The icon is drawn in a fixed colour taken from the theme, so it has to be made again
    // whenever the theme changes.
    auto applyIcons = [this] {
        m_resend->setIcon(makeIcon(AuthIcon::send, currentTheme().scheme.primary, 18));
        m_resend->setIconSize(QSize(18, 18));
    };
    applyIcons();
    connect(&ThemeController::instance(), &ThemeController::changed, this, applyIcons);
    retranslate();
}

void VerifyEmailScreen::retranslate()
{
    const S &txt = l10n::texts();
    m_title->setText(txt.veTitle());
    m_body->setText(txt.veBody(m_user.email));
    m_done->setText(txt.veDone());
    m_resend->setText(txt.veResend());
    m_wrongEmail->setText(txt.veWrongEmail());
}

void VerifyEmailScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void VerifyEmailScreen::setBusy(bool busy)
{
    // All three buttons lock together, which keeps a second request or a sign-out from being
    // clicked during a run. check() and resend() do not test m_busy themselves.
    m_busy = busy;
    m_done->setEnabled(!busy);
    m_resend->setEnabled(!busy);
    m_wrongEmail->setEnabled(!busy);
}

// Without a value the label is hidden and takes no room in the column; isError only picks the
// colour and the flag that messageIsError() reports.
void VerifyEmailScreen::setMessage(std::optional<QString> message, bool isError)
{
    m_message = std::move(message);
    m_messageIsError = isError;
    m_messageLabel->setColor(isError ? role::error : role::primary);
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
}

void VerifyEmailScreen::begin()
{
    setBusy(true);
    setMessage(std::nullopt, false);
}

// Serves both check() and resend(). Codes other than the one below are turned into text by the
// catalogue and shown as errors.
void VerifyEmailScreen::fail(const AuthException &error)
{
    // Resending too often still means a mail went out recently.
    if (error.code() == QLatin1String("too-many-requests"))
        setMessage(l10n::texts().veResent(), false);
    else
        setMessage(l10n::texts().khongDangNhapDuoc(error.code()), true);
}

QCoro::Task<void> VerifyEmailScreen::resend()
{
    QPointer<VerifyEmailScreen> self(this);
    // Copied to a local because m_identity cannot be read once the screen is gone, while this
    // coroutine may still be running.
    QPointer<IdentityClient> identity = m_identity;
    begin();
    try {
        if (identity) {
            co_await identity->sendEmailVerification();
            if (self)
                self->setMessage(l10n::texts().veResent(), false);
        }
    } catch (const AuthException &error) {
        if (self)
            self->fail(error);
    } catch (const std::exception &) {
        // Ends the run without a message.
    }
    // Reached after success and after either catch, so a failed request does not leave the buttons
    // locked.
    if (self)
        self->setBusy(false);
}

QCoro::Task<void> VerifyEmailScreen::check()
{
    QPointer<VerifyEmailScreen> self(this);
    QPointer<IdentityClient> identity = m_identity;
    // A copy in the coroutine's own frame: the screen and its m_user may be deleted while the
    // service is being asked.
    const AuthUser user = m_user;
    begin();
    try {
        if (identity) {
            const bool still = co_await stillNeedsVerification(*identity, user);
            if (self) {
                // In the gate the callback replaces this very screen while the coroutine is still
                // inside it. That works because the gate deletes the old page with deleteLater(),
                // so m_onVerified and the buttons outlive the call.
                if (still)
                    self->setMessage(l10n::texts().veNotYet(), true);
                else if (self->m_onVerified)
                    self->m_onVerified();
            }
        }
    } catch (const AuthException &error) {
        if (self)
            self->fail(error);
    } catch (const std::exception &) {
        // Ends the run without a message.
    }
    if (self)
        self->setBusy(false);
}

// --- gate ------------------------------------------------------------------------

EmailGate::EmailGate(IdentityClient &identity, AuthUser user, Builder builder, QWidget *parent)
    : QWidget(parent)
    , m_identity(&identity)
    , m_user(std::move(user))
    , m_builder(std::move(builder))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("emailGate"));
    if (userNeedsEmailVerification(m_user)) {
        // The splash goes in before decide() starts: if the answer comes without suspending,
        // setBlocked() runs inside that call and must find the splash to replace.
        showContent(new Splash);
        decide();
    } else {
        setBlocked(false);
    }
}

QCoro::Task<void> EmailGate::decide()
{
    QPointer<EmailGate> self(this);
    const bool needed = co_await stillNeedsVerification(*m_identity, m_user);
    // Tests whether m_blocked has a value, not whether it is true: an answer counts only while
    // nothing has been decided.
    if (self && !self->m_blocked)
        self->setBlocked(needed);
}

void EmailGate::setBlocked(bool blocked)
{
    // An unset m_blocked equals neither true nor false, so the first decision gets through.
    // Repeats stop here, so the builder runs at most once for a gate.
    if (m_blocked == blocked)
        return;
    m_blocked = blocked;
    if (blocked) {
        QPointer<EmailGate> self(this);
        showContent(new VerifyEmailScreen(*m_identity, m_user, [self] {
            // Once through, the gate stays open for its life.
            if (self)
                self->setBlocked(false);
        }));
    } else {
        showContent(m_builder ? m_builder() : nullptr);
    }
}

// Puts the new page in front before taking the old one out. A null widget just clears the content,
// as when no builder was given. The old page stays a child of the gate after removeWidget(), hence
// the hide().
void EmailGate::showContent(QWidget *widget)
{
    QPointer<QWidget> old = m_content;
    m_content = widget;
    if (widget) {
        m_stack->addWidget(widget);
        m_stack->setCurrentWidget(widget);
    }
    if (old) {
        m_stack->removeWidget(old);
        old->hide();
        // A screen may still be inside its own step (the verification screen's
        // "I've confirmed"): it goes on the next turn.
        old->deleteLater();
    }
}

} // namespace hvt
