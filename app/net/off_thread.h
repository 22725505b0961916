#pragma once

// Work too long for the UI thread (reading a large document): `co_await
// offThread(work)` runs `work` on the thread of large reads and resumes the
// awaiting coroutine on the UI loop with its result or its exception. `work`
// must touch only what it owns; it is destroyed on that thread, so a large
// value it captured is freed there too.

#include <QCoreApplication>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace hvt {

// Large reads take turns on one thread of their own. glibc gives each thread
// that allocates a heap of its own and keeps what is freed there for that
// heap: spread over the global pool's threads, a burst of 40 live texts of
// 3.9 MB left a reading's worth of freed memory in the heap of each (the
// process stayed at 250 MB, from 70); on one thread each reading reuses what
// the one before it freed, and runs faster for finding its pages in place.
struct LargeReads : QThreadPool {
    LargeReads() { setMaxThreadCount(1); }
};

inline QThreadPool &largeReads()
{
    static LargeReads pool;
    return pool;
}

template <class Work> class OffThread {
public:
    using Result = std::invoke_result_t<Work &>;

    explicit OffThread(Work work)
        : m_state(std::make_shared<State>())
    {
        m_state->work.emplace(std::move(work));
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_state->waiter = waiter;
        // The coroutine machinery may copy this awaitable: the work lives in
        // the shared state, and only the job takes it.
        largeReads().start([state = m_state] {
            try {
                Work work = std::move(*state->work);
                state->work.reset();
                state->value.emplace(work());
            } catch (...) {
                state->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [state] { state->waiter.resume(); }, Qt::QueuedConnection);
        });
    }
    Result await_resume()
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return std::move(*m_state->value);
    }

private:
    struct State {
        std::optional<Work> work;
        std::optional<Result> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};

template <class Work> OffThread<Work> offThread(Work work)
{
    return OffThread<Work>(std::move(work));
}

} // namespace hvt
