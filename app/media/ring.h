#pragma once

// The process-wide ring of an incoming call (one-to-one or group): at most one
// plays, looping the packaged "sounds/incoming.wav"; any key pressed anywhere
// in the application silences it (the key still reaches its control), and so
// does the method "silence" of the channel "hvt/ring".

#include <QCoroTask>
#include <QString>

namespace hvt::media {

enum class RingMode { normal };

QCoro::Task<void> playIncomingRing();
void stopRing();
QCoro::Task<RingMode> ringMode();

// Is a ring playing (or about to)?
bool isRinging();
// How many rings actually started playing since the process began (tests).
int ringStartCount();
// The channel "hvt/ring": "silence" stops a ring; any other method does nothing.
void ringChannelCall(const QString &method);

// The packaged sounds.
inline const QString incomingRingResource = QStringLiteral(":/sounds/incoming.wav");
inline const QString ringbackResource = QStringLiteral(":/sounds/ringback.wav");

} // namespace hvt::media
