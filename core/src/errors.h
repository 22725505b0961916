#pragma once

// Failures of a call to a server, kept apart by kind up to the screen that
// shows them: the server refused (ApiException; a child's request it no
// longer holds open, RequestAnswered), no answer came (NetworkError), the
// signed-in session is gone (SessionEnded), what an action needs has not
// arrived (RulesNotArrived), the caller went away (Cancelled). A malformed
// reply is a FormatError or TypeError (json_support.h).

#include <QByteArray>
#include <QString>

#include <exception>

namespace hvt {

// A server answer of 300 or more, or a live message that could not be sent
// (status 0). The message is the server's own text or a catalogue text chosen
// by status; it may be shown to the user as it stands.
class ApiException : public std::exception {
public:
    ApiException(int statusCode, QString message);

    int statusCode() const { return m_statusCode; }
    const QString &message() const { return m_message; }
    QString toString() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

    // The service answers a path it does not know with 404 and a text about
    // the path ("đường dẫn"), with no error code of its own; an older service
    // lacks some functions this way. The one place that reads those words, so
    // a screen asks for the kind, not the text.
    bool unknownFunction() const;

    // A group call the service would not start or join: full, or already
    // over. Its status says so (409, 410); an older service says it only in
    // its text ("đủ", "kết thúc", or a fallback text holding the status).
    enum class CallRefusal { none, full, gone };
    CallRefusal callRefusal() const;

private:
    int m_statusCode;
    QString m_message;
    QByteArray m_what;
};

// The request never got an HTTP answer (no network, host not found, refused,
// TLS not trusted). `code` is the HTTP client's error number
// (QNetworkReply::NetworkError); `text` is its description, which can hold
// the address asked for: never show or log it.
class NetworkError : public std::exception {
public:
    NetworkError(int code, QString text);

    int code() const { return m_code; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return "no answer from the server"; }

private:
    int m_code;
    QString m_text;
};

// The signed-in session has ended: no user, or an ID token the identity
// service will not renew.
class SessionEnded : public std::exception {
public:
    const char *what() const noexcept override { return "the session has ended"; }
};

// The mark of a change whose outcome is not known: the request reached the
// server, or may have, and its answer was lost, refused with a server fault or
// could not be read. The server may have made the change; what it holds comes
// back on the live channel or with the next load. Shown as neither a success
// nor a failure.
class UnconfirmedWrite {
public:
    virtual ~UnconfirmedWrite() = default;
};

// A failure of its own kind, marked as an unconfirmed write: whoever handles
// that kind (an ApiException's status and message, say) still catches it.
template <class Failure> class Unconfirmed : public Failure, public UnconfirmedWrite {
public:
    using Failure::Failure;
};

// The time this app granted on its own for a child's request (its answer
// carries no minutes, so that the service does not grant again), as a later
// answer left it: none was granted, the child keeps it, or it was taken back.
struct EarlierGrant {
    enum class Fate { none, kept, takenBack };
    Fate fate = Fate::none;
    int minutes = 0;
    bool operator==(const EarlierGrant &) const = default;
};

// The service holds the request no longer (404): another parent answered it,
// an answer of this app whose reply was lost did, or it lapsed. The app says
// so in its own words, with what became of the time it had granted; the
// service's text is not shown.
class RequestAnswered : public ApiException {
public:
    RequestAnswered(const ApiException &refusal, EarlierGrant earlier);

    const EarlierGrant &earlier() const { return m_earlier; }

private:
    EarlierGrant m_earlier;
};

// What an action needs from the server has not arrived: a device's rules,
// which neither its record nor the family read again carried. Nothing was
// sent; the action can be tried again once they come.
class RulesNotArrived : public std::exception {
public:
    const char *what() const noexcept override { return "the device's rules have not arrived from the server"; }
};

// The object that started a request was destroyed while the request was in
// flight; the result has nobody to go to. Never shown to the user.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "the request's owner is gone"; }
};

} // namespace hvt
