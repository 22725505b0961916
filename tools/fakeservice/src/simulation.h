#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

namespace hvt::fake {

class FamilyArea;
class LiveChannel;
struct DemoDevice;

// The demo family's children at work: connected devices report their status
// every few seconds and follow their rules (locks, schedules, the daily limit,
// pauses), the children switch between apps and use up their minutes, a
// computer that sleeps wakes and sleeps in its hours, the devices report where
// their day takes them, the laptop installs
// and removes an app, and once in a while a child asks for more time or for
// internet. Nothing a parent changed is undone: an app the parent closed is
// not opened again that day.
//
// A flood sends many status reports for a benchmark: `perSecond` reports for
// `seconds` seconds, one device after the other.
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
    // A child asks for more time (the laptop) or for internet (the phone), in
    // turn; not while five requests wait for an answer.
    void childAsks();

    void startFlood(int perSecond, int seconds);
    void stopFlood();
    bool isFlooding() const { return m_flood.isActive(); }
    // Reports sent by the current or last flood.
    int floodSent() const { return m_floodSent; }

Q_SIGNALS:
    void floodFinished(int sent);

private:
    void startNewDayIfDue();
    void reportStatuses(bool listChanged);
    void switchApps();
    void countUsage();
    void followSleep();
    void reportPositions();
    void toggleLaptopApp();
    void phoneLosesAccessibility();
    void noteParentClosings(const DemoDevice &device);
    void floodStep();
    void floodOne();

    FamilyArea &m_family;
    LiveChannel &m_live;
    QTimer m_timer;
    QRandomGenerator m_random { 20260101 };
    int m_ticks = 0;
    int m_requests = 0;
    QString m_day;
    // Per device: the running apps as the simulation last left them, and the
    // apps a parent closed today.
    QHash<QString, QStringList> m_lastRunning;
    QHash<QString, QStringList> m_closedToday;

    QTimer m_flood;
    QElapsedTimer m_floodClock;
    int m_floodRate = 0;
    int m_floodTotal = 0;
    int m_floodSent = 0;
    qsizetype m_floodNext = 0;
};

} // namespace hvt::fake
