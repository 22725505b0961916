#pragma once

// The time limit of one REST request: a service that stops answering must not
// leave an action pending. The limit covers the wait for the ID token, the
// connection and the answer; while the answer's bytes keep arriving it moves
// on with them (a large reply on a slow line is not a hang), up to a longest
// time for the whole request. It runs on an injected clock, so tests pass
// minutes in milliseconds.

#include "clock.h"
#include "errors.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QNetworkReply>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace hvt {

// The failure of a request whose time ran out: no answer, as far as the
// caller can tell (the no-connection sentence).
NetworkError timedOutError();

class RequestDeadline {
public:
    // Nothing may pass `silenceMs` without progress, nor the whole `totalMs`.
    RequestDeadline(Clock &clock, qint64 silenceMs, qint64 totalMs);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline &) = delete;
    RequestDeadline &operator=(const RequestDeadline &) = delete;

    bool passed() const { return m_passed; }

    // The task's result, or timedOutError() when the time runs out first (the
    // task then runs on by itself, and its result is dropped).
    template <class T> QCoro::Task<T> within(QCoro::Task<T> task);

    // Aborts `reply` on a later turn of the loop once the time runs out; every
    // byte that comes or goes moves the time on.
    void watch(QNetworkReply *reply);

private:
    template <class T> struct Race;
    template <class T> static QCoro::Task<void> runRace(std::shared_ptr<Race<T>> race, QCoro::Task<T> task);

    void restart();
    void expire();

    Clock &m_clock;
    qint64 m_silenceMs;
    qint64 m_endMs; // on the clock's epoch scale
    std::unique_ptr<Timer> m_timer;
    std::function<void()> m_onExpiry;
    QMetaObject::Connection m_progress[2];
    bool m_passed = false;
};

// --- the wait for a task (template part) ------------------------------------

template <class T> struct RequestDeadline::Race {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;

    void finish()
    {
        if (std::exchange(done, true) || !waiter)
            return;
        // From the loop: whoever ended the race may be in the middle of something.
        auto h = waiter;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    // The awaitable: the coroutine machinery may copy it, so copies share the race.
    struct Wait {
        std::shared_ptr<Race> race;
        bool await_ready() const noexcept { return race->done; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { race->waiter = h; }
        void await_resume() const noexcept { }
    };
};

template <class T> QCoro::Task<void> RequestDeadline::runRace(std::shared_ptr<Race<T>> race, QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        if (!race->done)
            race->value = std::move(value);
    } catch (...) {
        if (!race->done)
            race->error = std::current_exception();
    }
    race->finish();
}

template <class T> QCoro::Task<T> RequestDeadline::within(QCoro::Task<T> task)
{
    auto race = std::make_shared<Race<T>>();
    runRace(race, std::move(task)); // runs on by itself; `race` keeps what it needs
    if (m_passed)
        race->finish();
    else
        m_onExpiry = [race] { race->finish(); };
    // In a local: GCC 12 destroys a braced temporary inside an awaited expression twice.
    const typename Race<T>::Wait wait { race };
    co_await wait;
    m_onExpiry = {};
    if (race->error)
        std::rethrow_exception(race->error);
    if (!race->value)
        throw timedOutError();
    co_return std::move(*race->value);
}

} // namespace hvt
