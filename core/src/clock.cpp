#include "clock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace hvt {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer()
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { fire(); });
    }
    ~QtTimer() override
    {
        // The callback may destroy this timer from inside QTimer's own signal.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

    void start(qint64 intervalMs) override
    {
        m_timer->setSingleShot(isSingleShot());
        m_timer->start(std::chrono::milliseconds(std::max<qint64>(0, intervalMs)));
    }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

} // namespace

std::unique_ptr<Timer> Clock::singleShot(qint64 ms, std::function<void()> callback)
{
    auto timer = createTimer();
    timer->setSingleShot(true);
    timer->setCallback(std::move(callback));
    timer->start(ms);
    return timer;
}

qint64 Clock::nowMicros() const
{
    const Instant t = now();
    return t.msecsSinceEpoch() * 1000 + t.extraMicros();
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

Instant SystemClock::now() const
{
    const auto micros
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    return Instant(QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC), int(micros % 1000));
}

std::unique_ptr<Timer> SystemClock::createTimer()
{
    return std::make_unique<QtTimer>();
}

class FakeClock::FakeTimer final : public Timer {
public:
    explicit FakeTimer(FakeClock *clock)
        : m_clock(clock)
    {
        clock->m_timers.push_back(this);
    }
    ~FakeTimer() override
    {
        if (m_clock)
            std::erase(m_clock->m_timers, this);
    }

    void start(qint64 intervalMs) override
    {
        if (!m_clock)
            return;
        m_interval = std::max<qint64>(0, intervalMs);
        m_deadline = m_clock->m_elapsed + m_interval;
        m_sequence = ++m_clock->m_sequence;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void detach() { m_clock = nullptr; }
    void trigger()
    {
        if (isSingleShot()) {
            m_active = false;
        } else {
            m_deadline += std::max<qint64>(1, m_interval);
            m_sequence = ++m_clock->m_sequence;
        }
        fire(); // last: the callback may delete this timer
    }

    FakeClock *m_clock;
    qint64 m_interval = 0;
    qint64 m_deadline = 0;
    quint64 m_sequence = 0;
    bool m_active = false;
};

FakeClock::FakeClock(Instant start)
    : m_now(start)
{
}

FakeClock::~FakeClock()
{
    for (auto *t : m_timers)
        t->detach();
}

std::unique_ptr<Timer> FakeClock::createTimer()
{
    return std::make_unique<FakeTimer>(this);
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_elapsed + std::max<qint64>(0, ms);
    for (;;) {
        FakeTimer *next = nullptr;
        for (auto *t : m_timers) {
            if (!t->m_active || t->m_deadline > target)
                continue;
            if (!next || t->m_deadline < next->m_deadline
                || (t->m_deadline == next->m_deadline && t->m_sequence < next->m_sequence))
                next = t;
        }
        if (!next)
            break;
        m_now = m_now.addMSecs(next->m_deadline - m_elapsed);
        m_elapsed = next->m_deadline;
        next->trigger();
    }
    m_now = m_now.addMSecs(target - m_elapsed);
    m_elapsed = target;
}

int FakeClock::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const FakeTimer *t) { return t->m_active; }));
}

} // namespace hvt
