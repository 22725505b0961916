#pragma once

// The result of something the user answers later: a dialog, a sheet, a page.
// A Pending can be awaited inside a QCoro coroutine (`bool ok = co_await
// confirm(...)`) or given a callback (`.then(this, ...)`). Its Completer belongs
// to whatever shows the question; when the last Completer goes away without an
// answer (the window closed under it), the Pending resolves with T{} (false, no
// value) so that no awaiting coroutine is left hanging.
//
// Awaiters and callbacks always resume on a later turn of the event loop, so
// the widget that answered has finished its own event handling first.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hvt {

namespace detail {

template <class T> struct PendingState {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
    std::vector<std::function<void(const T &)>> callbacks;

    void resolve(T result)
    {
        if (value)
            return;
        value = std::move(result);
        auto handle = std::exchange(waiter, {});
        auto calls = std::move(callbacks);
        callbacks.clear();
        auto *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [handle, calls = std::move(calls), v = *value]() {
                for (const auto &call : calls)
                    call(v);
                if (handle)
                    handle.resume();
            },
            Qt::QueuedConnection);
    }
};

template <class T> struct CompleterCore {
    std::shared_ptr<PendingState<T>> state;
    ~CompleterCore()
    {
        if (state)
            state->resolve(T {});
    }
};

} // namespace detail

template <class T> class Pending {
public:
    Pending() = default;

    bool isDone() const { return m_state && m_state->value.has_value(); }
    // The answer once given (tests read it after processing events).
    std::optional<T> result() const { return m_state ? m_state->value : std::nullopt; }

    // Runs `callback(answer)` on a later loop turn, only while `context` lives.
    void then(QObject *context, std::function<void(const T &)> callback) const
    {
        if (!m_state)
            return;
        QPointer<QObject> guard(context);
        auto call = [guard, callback = std::move(callback)](const T &v) {
            if (guard)
                callback(v);
        };
        if (m_state->value) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [call, v = *m_state->value]() { call(v); }, Qt::QueuedConnection);
            return;
        }
        m_state->callbacks.push_back(std::move(call));
    }

    bool await_ready() const noexcept { return !m_state || m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) const { m_state->waiter = handle; }
    T await_resume() const { return m_state && m_state->value ? *m_state->value : T {}; }

private:
    template <class> friend class Completer;
    explicit Pending(std::shared_ptr<detail::PendingState<T>> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::PendingState<T>> m_state;
};

// The answering side. Copies share one answer; the first complete() wins.
template <class T> class Completer {
public:
    Completer()
        : m_core(std::make_shared<detail::CompleterCore<T>>())
    {
        m_core->state = std::make_shared<detail::PendingState<T>>();
    }

    Pending<T> pending() const { return Pending<T>(m_core->state); }
    void complete(T value) const { m_core->state->resolve(std::move(value)); }
    bool isCompleted() const { return m_core->state->value.has_value(); }

private:
    std::shared_ptr<detail::CompleterCore<T>> m_core;
};

// An answer that is already known.
template <class T> Pending<T> resolved(T value)
{
    Completer<T> completer;
    completer.complete(std::move(value));
    return completer.pending();
}

} // namespace hvt
