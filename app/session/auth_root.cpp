#include "session/auth_root.h"

#include "auth/identity_client.h"
#include "auth/login.h"
#include "auth/verify_email.h"
#include "kit/navigator.h"
#include "kit/splash.h"
#include "l10n/catalogue.h"
#include "session/session.h"

#include <QStackedLayout>

namespace hvt {

AuthRoot::AuthRoot(IdentityClient &identity, HomePages pages, QWidget *parent)
    : QWidget(parent)
    , m_identity(&identity)
    , m_pages(pages)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("authRoot"));
    // Queued: a screen that signs in finishes its own step before it is replaced.
    connect(&identity, &IdentityClient::authStateChanged, this, &AuthRoot::follow, Qt::QueuedConnection);
    follow();
}

AuthRoot::~AuthRoot() = default;

Session *AuthRoot::session() const
{
    auto *gate = qobject_cast<EmailGate *>(m_current.data());
    return gate ? qobject_cast<Session *>(gate->content()) : nullptr;
}

void AuthRoot::follow()
{
    if (!m_identity)
        return;
    if (!m_identity->isInitialized()) {
        if (m_shows != Shows::splash) {
            m_shows = Shows::splash;
            show(new Splash, {});
        }
        return;
    }
    const auto &user = m_identity->currentUser();
    if (!user) {
        if (m_shows != Shows::signIn) {
            m_shows = Shows::signIn;
            // A sign-in that the service ended, not the user, says why: the
            // identity service's refusal (of a renewal, at any time, a session
            // or none), or the server's refusal of every token of the session.
            // Said in the language of the moment, also after a switch.
            const Session *ended = session();
            LoginScreen::ErrorText reason;
            if (const std::optional<QString> &code = m_identity->endedBy())
                reason = [code = *code] { return signInEndedText(code); };
            else if (ended && ended->endedByServer())
                reason = [] { return l10n::texts().phienDangNhapDaHet(); };
            auto *login = new LoginScreen(*m_identity);
            if (reason)
                login->showError(std::move(reason));
            show(login, {});
        }
        return;
    }
    if (m_shows == Shows::user && m_uid == user->uid)
        return;
    m_shows = Shows::user;
    QPointer<IdentityClient> identity = m_identity;
    const QString uid = user->uid;
    const HomePages pages = m_pages;
    show(new EmailGate(*m_identity, *user,
             [identity, uid, pages]() -> QWidget * { return identity ? new Session(*identity, uid, pages) : nullptr; }),
        uid);
}

void AuthRoot::show(QWidget *page, const QString &uid)
{
    // Pages above this one may hold the old session's store: they go first.
    closePagesAbove();
    QPointer<QWidget> old = m_current;
    m_current = page;
    m_uid = uid;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (old) {
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

void AuthRoot::closePagesAbove()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const QList<Route *> routes = navigator->routes();
    for (qsizetype i = routes.size() - 1; i >= 1; --i) {
        Route *route = routes[i];
        navigator->removeRoute(route);
        // No closing animation: the page must not outlive the session it shows.
        delete route;
    }
}

} // namespace hvt
