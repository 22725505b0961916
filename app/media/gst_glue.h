#pragma once

// The engine's own piece of GStreamer beside the glue it shares with the
// stand-in's child peer (hvt_gst): remote video as images.

#include "hvt_gst/webrtc_glue.h"

#include <QImage>

#include <memory>

namespace hvt::media {
class FrameTap;
namespace glue {
// A decoded 32-bit frame (BGRx or xRGB, as Format_RGB32 lays it out) as an
// image that shares the sample's memory, no copy made; null when the sample is
// no such frame. The buffer goes back to its pipeline's pool when the last
// copy of the image is gone, so a session's frames live in the few buffers of
// its own pools, allocated once and freed with the session.
QImage frameImage(GstSample *sample);

// Links a new source pad of webrtcbin (on its streaming thread): video is
// decoded into the returned tap; anything else is consumed and dropped until a
// session plays it, and gives none.
std::shared_ptr<FrameTap> linkIncoming(GstElement *webrtc, GstPad *pad);
} // namespace glue
} // namespace hvt::media
