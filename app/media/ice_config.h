#pragma once

// The ICE servers of a session: read from the relay's "started" message in the
// browsers' RTCIceServer form, and written as webrtcbin's STUN and TURN settings.

#include "json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hvt::media {

struct IceServer {
    QStringList urls;
    QString username;
    QString credential;
    bool operator==(const IceServer &) const = default;
};

// The "ice" value of a relay "started": none when absent or null (or not a list),
// else its entries with at least one URL ("urls" as a text or a list of texts).
std::optional<QList<IceServer>> iceServersFromRelay(const Json *ice);

// What a peer connection uses: the relay's list exactly as received (an empty
// list stays empty), or the one default STUN server when the relay gave none.
QList<IceServer> effectiveIceServers(const std::optional<QList<IceServer>> &fromRelay);

// webrtcbin takes one STUN server ("stun://host:port") and any number of TURN
// servers ("turn://user:pass@host:port?transport=udp", "turns://…").
struct WebrtcbinIce {
    QString stunServer; // empty: none
    QStringList turnServers;
};
WebrtcbinIce toWebrtcbin(const QList<IceServer> &servers);

// Where ICE may gather candidates. Pinned to the loopback address, a session
// uses no STUN or TURN server either: nothing leaves this computer.
void setLoopbackOnly(bool pinned);
bool loopbackOnly();

struct PeerConfig {
    QList<IceServer> iceServers;
    bool loopbackOnly = media::loopbackOnly();
    // Incoming video for a live picture the parent acts on (remote control):
    // a short jitter buffer that drops what comes too late, rather than the
    // default's smooth playback a fifth of a second behind.
    bool lowLatency = false;
};

} // namespace hvt::media
