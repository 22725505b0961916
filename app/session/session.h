#pragma once

// One signed-in session, keyed by the user id: it owns the user's Api and
// FamilyStore, starts the store's first load, and shows the home screen inside
// the app lock. When
// it goes, the store goes with it (sockets and timers included).

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace hvt {

class Api;
class AppLock;
class FamilyStore;
class PinSync;
class HomeScreen;
class IdentityClient;

class Session : public QWidget {
    Q_OBJECT
public:
    Session(IdentityClient &identity, QString uid, QWidget *parent = nullptr);
    ~Session() override;

    const QString &uid() const { return m_uid; }
    Api &api() const { return *m_api; }
    FamilyStore &store();
    // Null until the first unlock; kept while locked.
    HomeScreen *home() const { return m_home; }
    AppLock *lock() const { return m_lock; }

    // Forgets the push registration, releases push, then signs out of the
    // identity service; the authentication root then ends this session.
    QCoro::Task<void> signOut();

private:
    QPointer<IdentityClient> m_identity;
    QString m_uid;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<FamilyStore> m_store;
    std::shared_ptr<PinSync> m_pinSync;
    AppLock *m_lock = nullptr;
    HomeScreen *m_home = nullptr; // owned by the lock
};

} // namespace hvt
