#pragma once

// The e-mail verification gate: a user who signed up with e-mail and password
// confirms the address before the session starts. Users who clearly need no
// confirmation pass at once; otherwise a splash shows while the identity
// service is asked, and the verification screen while the address is
// unconfirmed.

#include "auth/auth_error.h"
#include "auth/identity_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace hvt {

class Label;

class VerifyEmailScreen : public QWidget {
    Q_OBJECT
public:
    VerifyEmailScreen(
        IdentityClient &identity, AuthUser user, std::function<void()> onVerified, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    const std::optional<QString> &message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }

    QPushButton *doneButton() const { return m_done; }
    QPushButton *resendButton() const { return m_resend; }
    QPushButton *signOutButton() const { return m_wrongEmail; }

    // "I've confirmed" and "Resend email".
    QCoro::Task<void> check();
    QCoro::Task<void> resend();

protected:
    void changeEvent(QEvent *event) override;

private:
    void begin();
    void fail(const AuthException &error);
    void setBusy(bool busy);
    void setMessage(std::optional<QString> message, bool isError);
    void retranslate();

    QPointer<IdentityClient> m_identity;
    AuthUser m_user;
    std::function<void()> m_onVerified;
    bool m_busy = false;
    std::optional<QString> m_message;
    bool m_messageIsError = false;

    Label *m_title;
    Label *m_body;
    Label *m_messageLabel;
    QPushButton *m_done;
    QPushButton *m_resend;
    QPushButton *m_wrongEmail;
};

// Holds the session of a user behind the verification screen while needed.
class EmailGate : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *()>;

    EmailGate(IdentityClient &identity, AuthUser user, Builder builder, QWidget *parent = nullptr);

    // None: not known yet (splash); true: held; false: let through.
    const std::optional<bool> &blocked() const { return m_blocked; }
    // The page shown: the splash, the verification screen, or the built session.
    QWidget *content() const { return m_content; }

private:
    QCoro::Task<void> decide();
    void setBlocked(bool blocked);
    void showContent(QWidget *widget);

    QPointer<IdentityClient> m_identity;
    AuthUser m_user;
    Builder m_builder;
    std::optional<bool> m_blocked;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_content;
};

} // namespace hvt
