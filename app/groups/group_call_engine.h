#pragma once

// Group calls on the app's WebRTC engine: one peer connection per
// participant. The engine receives each participant's video; what the
// computer captures comes from `capture`, which the engine's send path
// provides (without it a call reports that nothing could be captured).

#include "groups/group_call_media.h"

#include <functional>

namespace hvt {

class EngineGroupMedia : public GroupCallMedia {
public:
    using Capture = std::function<QCoro::Task<std::unique_ptr<GroupLocalMedia>>(bool audio, bool video)>;
    explicit EngineGroupMedia(Capture capture = {});

    QCoro::Task<std::unique_ptr<GroupLocalMedia>> capture(bool audio, bool video) override;
    std::unique_ptr<GroupPeerLink> createPeer(const Json &iceServers, GroupLocalMedia *local, bool video) override;
    void setSpeaker(bool) override { }

private:
    Capture m_capture;
};

} // namespace hvt
