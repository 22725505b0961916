#include "session/session.h"

#include "api.h"
#include "app_main.h"
#include "auth/identity_client.h"
#include "net/family_store.h"
#include "push.h"
#include "screens/home.h"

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

} // namespace

Session::Session(IdentityClient &identity, QString uid, QWidget *parent)
    : QWidget(parent)
    , m_identity(&identity)
    , m_uid(std::move(uid))
{
    setObjectName(QStringLiteral("session"));
    QPointer<IdentityClient> guard(&identity);
    m_api = std::make_unique<Api>(launchOptions().serverBaseUrl, [guard] { return currentIdToken(guard); });

    // Push registration runs once per user id, without waiting.
    if (pushRegisteredUid() != m_uid) {
        pushRegisteredUid() = m_uid;
        registerPush(*m_api);
    }

    // Until the app lock exists the home screen shows directly.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_home = new HomeScreen(store());
    layout->addWidget(m_home);
}

Session::~Session()
{
    // The home screen goes first: it listens to the store.
    delete m_home;
    if (m_store)
        m_store->dispose();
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
