#pragma once

// A result that arrives later on the UI loop (a webrtcbin promise, a child's
// answer, a timer), awaited by one coroutine. The coroutine resumes on a later
// turn of the loop, never inside the call that settled the result, so whoever
// settled it is free to tear things down.

#include "media/media_types.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace hvt::media {

template <class T> class Deferred {
public:
    Deferred()
        : m_state(std::make_shared<State>())
    {
    }

    // The first settlement wins; later ones do nothing.
    void resolve(T value)
    {
        if (m_state->done)
            return;
        m_state->value.emplace(std::move(value));
        settle();
    }
    void reject(QString why)
    {
        if (m_state->done)
            return;
        m_state->error = std::move(why);
        settle();
    }
    bool isSettled() const { return m_state->done; }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->waiter = handle;
        if (m_state->done)
            resumeLater(m_state);
    }
    T await_resume()
    {
        if (!m_state->value)
            throw MediaError(m_state->error.toStdString());
        return std::move(*m_state->value);
    }

private:
    struct State {
        std::optional<T> value;
        QString error;
        bool done = false;
        std::coroutine_handle<> waiter;
    };

    void settle()
    {
        m_state->done = true;
        if (m_state->waiter)
            resumeLater(m_state);
    }
    static void resumeLater(const std::shared_ptr<State> &state)
    {
        auto handle = std::exchange(state->waiter, {});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle, keep = state] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

struct Done { };

} // namespace hvt::media
