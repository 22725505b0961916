#pragma once

// Group calls on the app's WebRTC engine: the microphone and camera are
// captured once, and every participant's peer connection sends the same
// encoded tracks (one encoder for the whole mesh); each peer receives its
// participant's picture and sound.

#include "groups/group_call_media.h"

namespace hvt::media {
class RtcEngine;
}

namespace hvt {

class EngineGroupMedia : public GroupCallMedia {
public:
    // The system engine unless given one.
    explicit EngineGroupMedia(media::RtcEngine *engine = nullptr);

    QCoro::Task<std::unique_ptr<GroupLocalMedia>> capture(bool audio, bool video) override;
    std::unique_ptr<GroupPeerLink> createPeer(const Json &iceServers, GroupLocalMedia *local, bool video) override;
    void setSpeaker(bool on) override;

private:
    media::RtcEngine &engine() const;
    media::RtcEngine *m_engine;
};

} // namespace hvt
