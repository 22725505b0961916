#include "session/session.h"

#include "auth/identity_client.h"
#include "home/home.h"
#include "lock/app_lock.h"
#include "lock/security.h"
#include "net/api.h"
#include "net/family_store.h"
#include "net/push.h"
#include "net/server_address.h"

#include <QVBoxLayout>

namespace hvt {

namespace {

// The session's ID-token provider: none without a signed-in user, else the
// user's token (renewed by the identity client when it nears its end).
QCoro::Task<std::optional<QString>> currentIdToken(QPointer<IdentityClient> identity)
{
    if (!identity || !identity->currentUser())
        co_return std::nullopt;
    co_return co_await identity->idToken();
}

// Not a coroutine lambda: the lock that holds the callback goes with the
// session while the sign-out is still running.
QCoro::Task<void> signOutOf(QPointer<Session> session)
{
    if (session)
        co_await session->signOut();
}

} // namespace

Session::Session(IdentityClient &identity, QString uid, QWidget *parent)
    : QWidget(parent)
    , m_identity(&identity)
    , m_uid(std::move(uid))
{
    setObjectName(QStringLiteral("session"));
    QPointer<IdentityClient> guard(&identity);
    m_api = std::make_unique<Api>(serverBaseUrl(), [guard] { return currentIdToken(guard); });

    // PIN changes of this user go to the server.
    m_pinSync = std::make_shared<ApiPinSync>(*m_api);
    Security::instance().setPinSync(m_pinSync);

    // Push registration runs once per user id, without waiting.
    if (pushRegisteredUid() != m_uid) {
        pushRegisteredUid() = m_uid;
        registerPush(*m_api);
    }

    // The store starts loading now, under the lock, so the family is there on unlock.
    store();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<Session> self(this);
    m_lock = new AppLock(
        m_uid, [this] { return m_home = new HomeScreen(store()); }, [self] { return signOutOf(self); });
    layout->addWidget(m_lock);
}

Session::~Session()
{
    // The lock and the home view go first: the home view listens to the store.
    delete m_lock;
    if (m_store)
        m_store->dispose();
    if (Security::instance().pinSync() == m_pinSync)
        Security::instance().setPinSync(nullptr);
}

FamilyStore &Session::store()
{
    if (!m_store) {
        m_store = std::make_unique<FamilyStore>(*m_api);
        // The store shows its own loading state until the first load ends.
        m_store->load();
    }
    return *m_store;
}

QCoro::Task<void> Session::signOut()
{
    QPointer<Session> self(this);
    QPointer<IdentityClient> identity = m_identity;
    pushRegisteredUid().reset();
    co_await unregisterPush(*m_api);
    if (identity)
        co_await identity->signOut();
}

} // namespace hvt
