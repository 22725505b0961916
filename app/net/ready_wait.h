#pragma once

// Awaiting a live socket's ready signal for a bounded time on an injected clock.

#include "clock.h"
#include "net/live_socket.h"

#include <coroutine>
#include <memory>

namespace hvt {

// co_await ReadyWait(socket, clock, ms) gives true when the socket became
// ready, false when it failed, went away or the time ran out. The awaiting
// coroutine resumes on a later turn of the loop, never inside the socket's or
// the timer's own call, so whatever woke it is free to tear things down.
// Copies share one wait (the coroutine machinery may copy the awaitable).
class ReadyWait {
public:
    ReadyWait(LiveSocket *socket, Clock &clock, qint64 timeoutMs);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace hvt
