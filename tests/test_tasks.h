#pragma once

// Running a coroutine from a test: start it and collect its outcome as the
// event loop runs, or run it to its end with a time limit.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace hvt::testing {

template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

// The outcome is shared: a task may still end after a failed test gave up on it.
template <class T> QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

struct Nothing { };

inline QCoro::Task<Nothing> asValue(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Nothing {};
}

// Starts a task without waiting; its outcome fills in as the loop runs.
template <class T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    capture(std::move(task), out);
    return out;
}

inline std::shared_ptr<Outcome<Nothing>> start(QCoro::Task<void> task)
{
    return start(asValue(std::move(task)));
}

// The task's outcome without its value.
template <class T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// True when the task has ended with an exception of type E.
template <class E, class T> bool endedWith(const std::shared_ptr<Outcome<T>> &out)
{
    if (!out->done || !out->error)
        return false;
    try {
        std::rethrow_exception(out->error);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Runs the loop until the task ended or the time is up; true when it ended.
template <class T> bool waitFor(const std::shared_ptr<Outcome<T>> &out, int timeoutMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!out->done && elapsed.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return out->done;
}

// Runs the task on the event loop until it ends; rethrows its failure. A task
// that does not end in time fails the calling test by throwing.
template <class T> T run(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto out = start(std::move(task));
    if (!waitFor(out, timeoutMs))
        throw std::runtime_error("the task did not end in time");
    if (out->error)
        std::rethrow_exception(out->error);
    return std::move(*out->value);
}

inline void run(QCoro::Task<void> task, int timeoutMs = 10000)
{
    run(asValue(std::move(task)), timeoutMs);
}

// Runs the loop until `done` holds or `ms` pass; says whether it holds.
template <class F> bool waitUntil(F &&done, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Lets every queued call and coroutine resumption run.
inline void settle(int turns = 20)
{
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace hvt::testing
