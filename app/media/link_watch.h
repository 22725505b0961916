#pragma once

// Whether the other side of a peer connection is still there, judged from
// what crosses the connection's network link. webrtcbin and libnice notice a
// peer that vanished without a word only after half a minute or more: ICE
// keepalives need no answer, and SCTP heartbeats come every 30 s.
//
// GStreamer's threads note each packet (a probe on what the ICE source
// receives, and one on what the SCTP encoder sends, which is still plain SCTP
// there); the UI loop asks for a verdict. Silence means something only while
// an answer is due: the peer was sending media when it went quiet, or we sent
// something its SCTP must acknowledge (data, a heartbeat) and nothing came
// back. An idle connection is given something to answer: once nothing came
// for a second, an SCTP heartbeat of its own, which every peer's SCTP answers
// (a browser's as well) and no application sees.
//
// No GStreamer type here: the pipeline is handed over as a pointer.

#include <QtGlobal>

#include <memory>

namespace hvt::media {

class LinkWatch {
public:
    enum class Verdict { Fine, Quiet, Gone };
    // How long the awaited answer may stay away: a peer that is Quiet may
    // still come back; one that is Gone is given up.
    static constexpr qint64 QuietMs = 4000;
    static constexpr qint64 GoneMs = 8000;
    // Silence after which an idle connection gets a heartbeat to answer.
    static constexpr qint64 IdleMs = 1000;

    LinkWatch();

    // Follows the link elements webrtcbin adds to `pipeline` (a GstElement)
    // from now on; call before the connection is negotiated.
    void watch(void *pipeline);

    Verdict verdict() const;
    // Sends a heartbeat when the connection has been idle for IdleMs and no
    // answer is awaited; returns at once (the sending happens on a thread of
    // GStreamer's).
    void keepAlive();
    // The peer ended its SCTP association (closed or aborted it): nothing
    // more goes over the data channels.
    bool associationClosed() const;

    struct Activity;

private:
    std::shared_ptr<Activity> m_activity;
};

} // namespace hvt::media
