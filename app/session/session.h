#pragma once

// One signed-in session, keyed by the user id: it owns the user's server link
// (REST client, family store, PIN record, push), starts the store's first
// load, and shows the home screen inside the app lock. It owns the two paths
// that end the user's account on this computer, sign-out and account deletion,
// and gives them to the home screen as its account actions. When it goes, the
// store goes with it (sockets and timers included).

#include "home/home_pages.h"
#include "pages/account_actions.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace hvt {

class AppLock;
class ConnectionBanner;
class FamilyStore;
class HomeScreen;
class IdentityClient;
class ServerLink;

class Session : public QWidget {
    Q_OBJECT
public:
    // The home screen opens the pages of `pages`, which outlive the session.
    Session(IdentityClient &identity, QString uid, HomePages pages = {}, QWidget *parent = nullptr);
    ~Session() override;

    const QString &uid() const { return m_uid; }
    FamilyStore &store();
    // Null until the first unlock; kept while locked.
    HomeScreen *home() const { return m_home; }
    AppLock *lock() const { return m_lock; }

    // Forgets the push registration, releases push, then signs out of the
    // identity service; the authentication root then ends this session.
    QCoro::Task<void> signOut();
    // Deletes the account for good (deleteSignedInAccount), which ends with
    // the sign-out.
    QCoro::Task<void> deleteAccount();
    // Both, for the home screen's menu; they do nothing once the session is gone.
    AccountActions accountActions();
    // Whether the server, not the user, ended the session (its tokens refused).
    bool endedByServer() const { return m_endedByServer; }
    // The server refused the ID token: renews it once; a token that cannot be
    // renewed, or is refused again soon after, ends the session.
    QCoro::Task<void> onTokenRefused();

private:
    QPointer<IdentityClient> m_identity;
    QString m_uid;
    HomePages m_pages;
    std::unique_ptr<ServerLink> m_link;
    ConnectionBanner *m_connection = nullptr; // goes before the link
    AppLock *m_lock = nullptr;
    HomeScreen *m_home = nullptr; // owned by the lock
    bool m_endedByServer = false;
    bool m_renewing = false;
    QElapsedTimer m_renewed; // since the last renewal after a refusal
};

} // namespace hvt
