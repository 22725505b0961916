#pragma once

// A WebRTC data channel of a PeerConnection, as the DataChannel the file link
// and the session controllers speak through. Its events come from GStreamer
// threads through the connection, in order, on the UI loop.

#include "hvt_gst/webrtc_channel.h"

namespace hvt::media {

class PeerConnection;

// Only the connection makes one. No Q_OBJECT: it adds nothing to the shared
// class, and so its header stays out of the meta-object compiler's output,
// which every source of App would otherwise need the channel's folder for.
class RtcDataChannel final : public gst::WebrtcChannel {
private:
    friend class PeerConnection;
    RtcDataChannel(void *gstChannel, QObject *owner)
        : WebrtcChannel(gstChannel, owner)
    {
    }
};

} // namespace hvt::media
