#pragma once

// The sign-in screen: sign in or create an account with e-mail and password,
// ask for a password-reset e-mail, or continue with Google or Apple. It never
// navigates by itself: a successful sign-in changes the identity client's
// user and the authentication root replaces the screen.

#include "auth/google_sign_in.h"
#include "auth/identity_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace hvt {

class Label;

// The message for an identity-service failure of sign-in (creating: false) or
// sign-up (creating: true).
QString loginErrorText(const QString &code, bool creating);
// The message for a failure of a provider sign-in; none for a cancellation.
// `code` is none for a failure that is not the identity service's.
std::optional<QString> socialErrorText(const std::optional<QString> &code);

// Why the sign-in screen shows after the identity service refused the saved
// sign-in with `code`: an account that is gone or switched off, or a sign-in
// that has run out.
QString signInEndedText(const QString &code);
// The browser page's texts in the interface language.
DesktopSignInTexts desktopSignInTexts();

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    enum class Provider { google, apple };

    // `google`: how the browser flow opens pages and reports back (tests play the browser).
    explicit LoginScreen(IdentityClient &identity, GoogleSignInOptions google = {}, QWidget *parent = nullptr);

    bool isCreating() const { return m_creating; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *forgotButton() const { return m_forgot; }
    QPushButton *modeButton() const { return m_mode; }
    QPushButton *googleButton() const { return m_google; }
    QPushButton *appleButton() const { return m_apple; }

    QCoro::Task<void> submit();
    QCoro::Task<void> forgot();
    QCoro::Task<void> social(Provider provider);

    // An error is said again in the new language after a switch.
    using ErrorText = std::function<QString()>;
    // Shows why the user has to sign in (a session the server ended).
    void showError(ErrorText error) { setError(std::move(error)); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setBusy(bool busy);
    void setError(ErrorText error);
    void setCreating(bool creating);
    void togglePasswordShown();
    void refreshIcons();

    QPointer<IdentityClient> m_identity;
    GoogleSignInOptions m_googleOptions;
    bool m_creating = false;
    bool m_busy = false;
    bool m_hidePassword = true;
    ErrorText m_errorText;
    std::optional<QString> m_error; // as last said

    Label *m_byline;
    Label *m_tagline;
    Label *m_or;
    Label *m_emailLabel;
    Label *m_passwordLabel;
    Label *m_errorLabel;
    Label *m_consent;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QAction *m_emailIcon;
    QAction *m_lockIcon;
    QAction *m_eye;
    QPushButton *m_google;
    QPushButton *m_apple;
    QPushButton *m_primary;
    QPushButton *m_forgot;
    QPushButton *m_mode;
    QPushButton *m_terms;
    QPushButton *m_privacy;
};

} // namespace hvt
