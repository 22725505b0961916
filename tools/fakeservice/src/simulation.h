#pragma once

#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

namespace hvt::fake {

class FamilyArea;
class LiveChannel;

// The demo family's children at work: connected devices report their status
// every few seconds, the Mac goes online and offline, the phone moves now and
// then, the laptop installs and removes an app, and once in a while a child
// asks for more time or for internet.
class Simulation : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultIntervalMs = 4000;

    Simulation(FamilyArea &family, LiveChannel &live, QObject *parent = nullptr);

    void start(int intervalMs = defaultIntervalMs);
    void stop() { m_timer.stop(); }
    bool isRunning() const { return m_timer.isActive(); }

    // One step of the demo; the timer calls it, tests may call it directly.
    void tick();

private:
    void reportStatuses(bool listChanged);
    void toggleMacOnline();
    void moveThePhone();
    void toggleLaptopApp();
    void childAsks();

    FamilyArea &m_family;
    LiveChannel &m_live;
    QTimer m_timer;
    QRandomGenerator m_random { 20260101 };
    int m_ticks = 0;
    int m_requests = 0;
};

} // namespace hvt::fake
