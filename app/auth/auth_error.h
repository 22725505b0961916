#pragma once

// The identity service's failures as the screens see them: a text code from
// the service's published list ("wrong-password", "email-already-in-use", …)
// and, where there is one, the service's own message.

#include <QByteArray>
#include <QString>

#include <exception>

namespace hvt {

class AuthException : public std::exception {
public:
    explicit AuthException(QString code, QString message = {});

    const QString &code() const { return m_code; }
    // The service's message; empty when it gave none.
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

// The code for an error name of the identity service's REST interface
// ("EMAIL_EXISTS", "WEAK_PASSWORD : Password should be …"); names it does not
// know give "internal-error".
QString authCodeForServerError(const QString &serverMessage);

// Codes that mean the saved sign-in is no longer valid: the user is signed out.
bool endsSession(const QString &code);

} // namespace hvt
