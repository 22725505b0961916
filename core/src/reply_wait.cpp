#include "reply_wait.h"

#include <QNetworkReply>
#include <QTimer>

#include <memory>
#include <utility>

namespace hvt {

ReplyFinished::ReplyFinished(QNetworkReply *reply)
    : m_reply(reply)
{
}

bool ReplyFinished::await_ready() const noexcept
{
    return !m_reply || m_reply->isFinished();
}

void ReplyFinished::await_suspend(std::coroutine_handle<> waiter)
{
    auto resumed = std::make_shared<bool>(false);
    QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [waiter, resumed] {
        if (!std::exchange(*resumed, true))
            waiter.resume();
    });
    // Deleted unfinished: the owner is in the middle of its destructor.
    QObject::connect(m_reply, &QObject::destroyed, [waiter, resumed] {
        if (!std::exchange(*resumed, true))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    });
}

} // namespace hvt
