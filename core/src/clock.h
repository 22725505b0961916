#pragma once

// The time seam: everything that reads the wall clock or waits goes through a
// Clock, so that heartbeats, ring limits and transfer time-outs of many seconds
// are tested in milliseconds with FakeClock and no sleeps.

#include "instant.h"

#include <functional>
#include <memory>
#include <vector>

namespace hvt {

// A timer made by a Clock. It fires its callback on the event loop (SystemClock)
// or inside FakeClock::advance. Destroying the timer cancels it; a callback may
// destroy or restart its own timer.
class Timer {
public:
    virtual ~Timer() = default;
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

    // (Re)starts the timer; a repeating timer fires every `intervalMs`.
    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

protected:
    Timer() = default;
    // Runs the callback through a local copy: the callback may replace itself.
    void fire()
    {
        if (auto callback = m_callback)
            callback();
    }

private:
    std::function<void()> m_callback;
    bool m_singleShot = true;
};

class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time (a monotonic clock stops while the machine sleeps, and
    // sleep detection needs to see the jump).
    virtual Instant now() const = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;

    // A started single-shot timer; the caller keeps it alive until it fires.
    std::unique_ptr<Timer> singleShot(qint64 ms, std::function<void()> callback);

    // Microseconds since the epoch of now().
    qint64 nowMicros() const;

    // The process-wide system clock.
    static Clock &system();
};

// QDateTime-based time (with microseconds) and QTimer-based timers.
class SystemClock final : public Clock {
public:
    Instant now() const override;
    std::unique_ptr<Timer> createTimer() override;
};

// Manual time for tests: time stands still until advance(), which fires every
// timer that falls due on the way, in deadline order, with now() at its deadline.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start = Instant::fromMsecsSinceEpoch(1767225600000)); // 2026-01-01T00:00Z
    ~FakeClock() override;

    Instant now() const override { return m_now; }
    std::unique_ptr<Timer> createTimer() override;

    void advance(qint64 ms);
    // Jumps the wall clock (a machine waking from sleep) without firing timers.
    void jump(qint64 ms) { m_now = m_now.addMSecs(ms); }
    int activeTimerCount() const;

private:
    class FakeTimer;
    friend class FakeTimer;

    Instant m_now;
    qint64 m_elapsed = 0; // ms since construction; timers keep deadlines on this scale
    quint64 m_sequence = 0; // orders timers that fall due at the same moment
    std::vector<FakeTimer *> m_timers;
};

} // namespace hvt
