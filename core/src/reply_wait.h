#pragma once

// Awaiting a network reply inside a coroutine. A QNetworkAccessManager deletes
// its replies when it goes, without a finished signal, so a coroutine awaiting
// one would never resume once the reply's owner (the REST client, the identity
// client) is destroyed. This awaiter resumes it then as well, on a later turn
// of the loop, when the owner is wholly gone and the coroutine can see that.

#include <QPointer>

#include <coroutine>

class QNetworkReply;

namespace hvt {

class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply *reply);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept { }

private:
    QPointer<QNetworkReply> m_reply;
};

} // namespace hvt
