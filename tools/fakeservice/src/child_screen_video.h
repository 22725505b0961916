#pragma once

// The stand-in child's screen as remote control sees it: a moving test
// picture with a visible frame counter and the stamp of frame_stamp.h, encoded
// as VP8 for a webrtcbin peer. And, for the latency benchmark, the same
// picture through the encoder and decoder alone, without a network.

#include <QList>

#include <memory>

namespace hvt::fake {

struct ScreenVideoSize {
    int width = 960;
    int height = 540;
    int fps = 30;
};

// A GStreamer bin (a GstElement*, kept opaque here) whose source pad gives
// RTP VP8 with `payload`; none when an element is missing.
void *makeScreenVideo(int payload, ScreenVideoSize size);

// Stamped frames through vp8enc and vp8dec in one local pipeline; each decoded
// frame's delay since its stamp is kept.
class CodecLoop {
public:
    explicit CodecLoop(ScreenVideoSize size = {});
    ~CodecLoop();
    bool start();
    void stop();
    // The delays (ms) measured since the last call.
    QList<qint64> takeDelays();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace hvt::fake
