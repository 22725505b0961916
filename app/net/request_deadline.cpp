/*
 * Runs one timer to the nearer of two limits, silence and total, and restarts it on a watched
 * reply's progress. When it fires, expire() runs the handler left by within() or watch().
 */
#include "net/request_deadline.h"

#include <algorithm>

namespace hvt {

NetworkError timedOutError()
{
    return NetworkError(QNetworkReply::TimeoutError, QStringLiteral("the server did not answer in time"));
}

RequestDeadline::RequestDeadline(Clock &clock, qint64 silenceMs, qint64 totalMs)
    : m_clock(clock)
    , m_silenceMs(silenceMs)
    , m_endMs(clock.now().msecsSinceEpoch() + totalMs)
    , m_timer(clock.createTimer())
{
    m_timer->setSingleShot(true);
    m_timer->setCallback([this] { expire(); });
    restart();
}

RequestDeadline::~RequestDeadline()
{
    for (const auto &connection : m_progress)
        QObject::disconnect(connection);
}

void RequestDeadline::restart()
{
    if (m_passed)
        return;
    const qint64 left = m_endMs - m_clock.now().msecsSinceEpoch();
    // With 30 s of silence allowed and 10 s left in all, it runs 10 s; past the end, 0 instead of
    // a negative time.
    m_timer->start(std::max<qint64>(0, std::min(m_silenceMs, left)));
}

void RequestDeadline::expire()
{
    if (std::exchange(m_passed, true))
        return;
    if (auto onExpiry = std::move(m_onExpiry))
        onExpiry();
}

void RequestDeadline::watch(QNetworkReply *reply)
{
    QPointer<QNetworkReply> guard(reply);
    m_onExpiry = [guard] {
        if (guard)
            QMetaObject::invokeMethod(guard, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // The time ran out before there was a reply; clearing the flag lets expire() run and queue the
    // abort.
    if (m_passed) {
        m_passed = false;
        expire();
        return;
    }
    m_progress[0] = QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this] { restart(); });
    m_progress[1] = QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this] { restart(); });
}

} // namespace hvt
