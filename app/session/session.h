#pragma once

// One signed-in session, keyed by the user id: it owns the user's Api and
// FamilyStore, starts the store's first load, and shows the home screen. When
// it goes, the store goes with it (sockets and timers included).

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace hvt {

class Api;
class FamilyStore;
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
    HomeScreen *home() const { return m_home; }

    // Forgets the push registration, releases push, then signs out of the
    // identity service; the authentication root then ends this session.
    QCoro::Task<void> signOut();

private:
    QPointer<IdentityClient> m_identity;
    QString m_uid;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<FamilyStore> m_store;
    HomeScreen *m_home = nullptr;
};

} // namespace hvt
