#include "session/session.h"

#include "auth/auth_error.h"
#include "auth/identity_client.h"
#include "errors.h"
#include "home/home.h"
#include "kit/window_banner.h"
#include "l10n/catalogue.h"
#include "liveness.h"
#include "lock/app_lock.h"
#include "lock/security.h"
#include "net/family_store.h"
#include "net/server_link.h"
#include "session/account_deletion.h"
#include "session/connection_banner.h"

#include <QVBoxLayout>

namespace hvt {

namespace {

// The session's ID-token provider: none without a signed-in user, else the
// user's token (renewed by the identity client when it nears its end). A
// renewal that reached no server is a request of the service that got no
// answer: the screens say there is no connection, not that something failed.
QCoro::Task<std::optional<QString>> currentIdToken(QPointer<IdentityClient> identity)
{
    if (!identity || !identity->currentUser())
        co_return std::nullopt;
    try {
        co_return co_await identity->idToken();
    } catch (const AuthException &e) {
        if (e.code() != QLatin1String("network-request-failed"))
            throw;
    }
    throw NetworkError(0, QStringLiteral("the identity service gave no answer"));
}

// Not coroutine lambdas: the lock and the home screen that hold these
// callbacks go with the session while the sign-out is still running.
QCoro::Task<void> signOutOf(QPointer<Session> session)
{
    if (session)
        co_await session->signOut();
}

// A refusal seen again this soon after a renewal means the server will not take
// this sign-in at all.
constexpr qint64 refusedAgainMs = 2 * 60 * 1000;

void startTokenRefused(QPointer<Session> session)
{
    if (session)
        session->onTokenRefused();
}

// A deletion that never ran must not look done.
QCoro::Task<void> deleteAccountOf(QPointer<Session> session)
{
    throwIfGone(session);
    co_await session->deleteAccount();
}

} // namespace

Session::Session(IdentityClient &identity, QString uid, HomePages pages, QWidget *parent)
    : QWidget(parent)
    , m_identity(&identity)
    , m_uid(std::move(uid))
    , m_pages(pages)
{
    setObjectName(QStringLiteral("session"));
    QPointer<IdentityClient> guard(&identity);
    m_link = std::make_unique<ServerLink>([guard] { return currentIdToken(guard); });

    // PIN changes of this user go to the server.
    Security::instance().setPinSync(m_link->pinSync());
    m_link->registerPushFor(m_uid);
    QPointer<Session> session(this);
    m_link->setOnTokenRefused([session] { startTokenRefused(session); });

    // The store starts loading now, under the lock, so the family is there on unlock.
    store();
    m_connection = new ConnectionBanner(store(), appBanner(), this);
    // A PIN check the server could not answer runs again once it answers.
    connect(&store(), &FamilyStore::updated, this, [this](const StoreChange &change) {
        if ((change.areas & ChangeArea::connection) && !store().offline())
            Security::instance().syncAgain();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<Session> self(this);
    m_lock = new AppLock(
        m_uid, [this] { return m_home = new HomeScreen(store(), m_pages, accountActions()); },
        [self] { return signOutOf(self); });
    layout->addWidget(m_lock);
}

Session::~Session()
{
    // The lock and the home view go first: the home view listens to the store.
    delete m_lock;
    delete m_connection;
    if (Security::instance().pinSync() == m_link->pinSync())
        Security::instance().setPinSync(nullptr);
    // The link goes next, its store before its client.
    m_link.reset();
}

FamilyStore &Session::store()
{
    return m_link->store();
}

AccountActions Session::accountActions()
{
    QPointer<Session> self(this);
    AccountActions actions;
    actions.signOut = [self] { return signOutOf(self); };
    actions.deleteAccount = [self] { return deleteAccountOf(self); };
    return actions;
}

QCoro::Task<void> Session::signOut()
{
    QPointer<IdentityClient> identity = m_identity;
    co_await m_link->releasePush();
    if (identity)
        co_await identity->signOut();
}

QCoro::Task<void> Session::onTokenRefused()
{
    QPointer<Session> self(this);
    QPointer<IdentityClient> identity = m_identity;
    if (m_renewing || !identity || !identity->currentUser())
        co_return;
    if (m_renewed.isValid() && m_renewed.elapsed() < refusedAgainMs) {
        m_endedByServer = true;
        co_await identity->signOut();
        co_return;
    }
    m_renewing = true;
    bool renewed = false;
    try {
        co_await identity->idToken(true);
        renewed = true;
    } catch (const std::exception &) {
        // The identity client ends the session itself when the service no
        // longer honours the refresh token; without an answer it stays.
    }
    if (!self)
        co_return;
    m_renewing = false;
    if (renewed) {
        // Read the family with the new token: what the refusal left unread,
        // and a test of the token itself.
        m_renewed.start();
        if (store().offline())
            store().retryNow();
        else
            store().load();
        co_return;
    }
    if (!identity || !identity->currentUser())
        m_endedByServer = true;
}

QCoro::Task<void> Session::deleteAccount()
{
    co_await deleteSignedInAccount(m_identity, m_link.get());
}

} // namespace hvt
