#pragma once

// The engine's own piece of GStreamer beside the glue it shares with the
// stand-in's child peer (hvt_gst): remote video as images.

#include "hvt_gst/webrtc_glue.h"

#include <memory>

namespace hvt::media {
class FrameTap;
namespace glue {
// Links a new source pad of webrtcbin (on its streaming thread): video is
// decoded into the returned tap; anything else is consumed and dropped until a
// session plays it, and gives none.
std::shared_ptr<FrameTap> linkIncoming(GstElement *webrtc, GstPad *pad);
} // namespace glue
} // namespace hvt::media
