#pragma once

// The first page of the window, for the program's whole life. It follows the
// identity client's sign-in state: a splash while the state is unknown, the
// sign-in screen when nobody is signed in, and for a signed-in user the e-mail
// gate followed by the session. Another user gets a new gate and session, and
// the old session is disposed with everything it owns.

#include "home/home_pages.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace hvt {

class IdentityClient;
class Session;

class AuthRoot : public QWidget {
    Q_OBJECT
public:
    // Each session's home screen opens the pages of `pages`, which outlive the root.
    explicit AuthRoot(IdentityClient &identity, HomePages pages = {}, QWidget *parent = nullptr);
    ~AuthRoot() override;

    // What is shown now: the splash, the sign-in screen, or the e-mail gate.
    QWidget *current() const { return m_current; }
    // The running session, when the gate has let the user through.
    Session *session() const;

private:
    void follow();
    void show(QWidget *page, const QString &uid);
    void closePagesAbove();

    QPointer<IdentityClient> m_identity;
    HomePages m_pages;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_current;
    QString m_uid; // the user the current page belongs to; empty for none
    enum class Shows { nothing, splash, signIn, user } m_shows = Shows::nothing;
};

} // namespace hvt
