#pragma once

// What the relay signalling drives of a peer connection: the child's answer and
// its candidates. A session's PeerConnection implements it; tests use a fake.

#include "media/media_types.h"

#include <QCoroTask>

namespace hvt::media {

class SignalPeer {
public:
    virtual ~SignalPeer() = default;
    // Fails (throws MediaError) when the answer cannot be applied.
    virtual QCoro::Task<void> applyAnswer(QString sdp) = 0;
    virtual void applyCandidate(const IceCandidate &candidate) = 0;
};

} // namespace hvt::media
