/*
 * Suspends a coroutine until the socket's readiness changes, the socket is destroyed or a timer
 * fires. Each of these calls State::finish(), where the first one queues the resume;
 * await_resume() then reads the socket again for the answer.
 */
#include "net/ready_wait.h"

#include <QCoreApplication>
#include <QPointer>

namespace hvt {

struct ReadyWait::State {
    QPointer<LiveSocket> socket;
    Clock *clock;
    qint64 timeoutMs;
    std::unique_ptr<Timer> timer;
    QMetaObject::Connection readiness;
    QMetaObject::Connection destroyed;
    std::coroutine_handle<> handle;
    bool finished = false;
    bool timedOut = false;

    ~State()
    {
        QObject::disconnect(readiness);
        QObject::disconnect(destroyed);
    }

    void finish()
    {
        // Signals and timer can both arrive before the queued resume runs; resuming the handle
        // twice would be undefined.
        if (finished)
            return;
        finished = true;
        QObject::disconnect(readiness);
        QObject::disconnect(destroyed);
        if (timer)
            timer->stop();
        // Resumed from the loop: whoever woke us may be deleting the socket.
        auto h = handle;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

ReadyWait::ReadyWait(LiveSocket *socket, Clock &clock, qint64 timeoutMs)
    : m_state(std::make_shared<State>())
{
    m_state->socket = socket;
    m_state->clock = &clock;
    m_state->timeoutMs = timeoutMs;
}

bool ReadyWait::await_ready() const noexcept
{
    return !m_state->socket || m_state->socket->readiness() != LiveSocket::Readiness::pending;
}

void ReadyWait::await_suspend(std::coroutine_handle<> handle)
{
    State *s = m_state.get();
    s->handle = handle;
    // A bare pointer: a shared one held by the State's own timer would be a cycle that keeps it
    // alive.
    s->readiness = QObject::connect(s->socket, &LiveSocket::readinessChanged, [s] { s->finish(); });
    s->destroyed = QObject::connect(s->socket, &QObject::destroyed, [s] { s->finish(); });
    s->timer = s->clock->singleShot(s->timeoutMs, [s] {
        s->timedOut = true;
        s->finish();
    });
}

bool ReadyWait::await_resume() const noexcept
{
    const auto &s = *m_state;
    // A timeout stays false even if the socket becomes ready before the queued resume.
    return !s.timedOut && s.socket && s.socket->readiness() == LiveSocket::Readiness::ready;
}

} // namespace hvt
