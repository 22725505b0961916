#pragma once

// What the stand-in's child devices do in calls, the camera and talk: they
// answer on the data channels a session opens ("call", "cam", "talk"), and
// now and then a child calls the parent (a live "dial" that rings for a
// while, then gives up unless the parent answered or declined).

#include "json_support.h"

#include <QObject>
#include <QSet>
#include <QTimer>

namespace hvt::fake {

class ChildChannel;
class FamilyArea;
class LiveChannel;

// Answers on a call, camera or talk channel the parent opened; false for
// any other label.
bool serveLiveChannel(ChildChannel *channel);

class DialRinger : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstRingMs = 45'000;
    static constexpr int RingEveryMs = 480'000;
    static constexpr int GiveUpMs = 40'000;

    DialRinger(FamilyArea &family, LiveChannel &live, QObject *parent = nullptr);

    void start();
    // Rings the parent from `deviceId` now; gives the dial's id.
    QString ring(const QString &deviceId, bool video);
    // The parent's answer (an "rc" start carrying the dial's id) or decline.
    void answered(const QString &id) { m_open.remove(id); }
    int ringCount() const { return m_rings; }

private:
    void onText(const QString &text, const QString &family);
    void ringSomeone();

    FamilyArea &m_family;
    LiveChannel &m_live;
    QTimer m_timer;
    QSet<QString> m_open;
    int m_rings = 0;
    int m_next = 0;
};

} // namespace hvt::fake
