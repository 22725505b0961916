#pragma once

// The values a session controller exchanges with the WebRTC engine and with the
// relay: descriptions, candidates, channel options, transceivers. Nothing here
// knows GStreamer.

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace hvt::media {

// A failure of the engine (a description it refused, a peer that closed while
// an operation waited). Controllers turn it into their own end reason.
class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SessionDescription {
    QString type; // "offer" or "answer"
    QString sdp;
};

// One trickled ICE candidate as browsers and the relay carry it. The candidate
// text starts "candidate:"; an empty text marks the end of the candidates.
struct IceCandidate {
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
};

enum class PeerState { New, Connecting, Connected, Disconnected, Failed, Closed };

// Options of a data channel opened in-band (announced to the peer when it opens).
struct DataChannelOptions {
    bool ordered = true;
    // At most one of the two limits makes the channel unreliable.
    std::optional<int> maxRetransmits;
    std::optional<int> maxPacketLifeTimeMs;
    // The subprotocol the peer sees (browsers show it exactly as it is set);
    // none unless a session's protocol names one.
    QString protocol;

    static DataChannelOptions reliable(QString protocol = {})
    {
        DataChannelOptions o;
        o.protocol = std::move(protocol);
        return o;
    }
    static DataChannelOptions unreliable(QString protocol = {})
    {
        DataChannelOptions o = reliable(std::move(protocol));
        o.maxRetransmits = 0;
        return o;
    }
};

// The subprotocol of the channels of remote control, the file browser and the
// camera: what the child apps open and expect them with. Calls and talk open
// theirs without one.
inline QString sessionChannelProtocol()
{
    return QStringLiteral("sctp");
}

enum class MediaKind { Audio, Video };
enum class Direction { SendRecv, SendOnly, RecvOnly, Inactive };

// A codec a transceiver prefers, named as in SDP ("VP8", "opus") with its clock
// rate; the engine chooses the payload numbers.
struct Codec {
    QString name;
    int clockRate = 90000;
    int channels = 0; // audio only; 0 leaves it out

    static Codec vp8() { return { QStringLiteral("VP8"), 90000, 0 }; }
    static Codec vp9() { return { QStringLiteral("VP9"), 90000, 0 }; }
    static Codec opus() { return { QStringLiteral("OPUS"), 48000, 2 }; }
};

} // namespace hvt::media

Q_DECLARE_METATYPE(hvt::media::IceCandidate)
Q_DECLARE_METATYPE(hvt::media::PeerState)
