#pragma once

// The GStreamer side of sending: a captured track is one pipeline of its own
// (device or test pattern, audio processing, a valve, the encoder) whose
// encoded samples fan out to every sender that takes the track; a sender is an
// application source in a peer connection's pipeline, in front of the RTP
// payloader and webrtcbin. Also the process-wide sound output that remote
// voices play on (the echo canceller of the microphone listens to it).
//
// Includes GStreamer only through gst_glue.h in its source: this header stays
// free of it.

#include "media/rtc_engine.h"

#include <QMutex>

#include <memory>

namespace hvt::media {

class EncodedFanOut;
class FrameTap;
class PeerConnection;

// A captured track on GStreamer.
class GstTrack final : public MediaTrack {
    Q_OBJECT
public:
    ~GstTrack() override;

    // Opens the device (or the test pattern) and waits until it runs; throws
    // MediaError when it cannot be opened.
    static QCoro::Task<std::shared_ptr<GstTrack>> open(MediaKind kind, MediaConstraints constraints);

    MediaKind kind() const override { return m_kind; }
    QString id() const override { return m_id; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;
    void stop() override;
    bool isStopped() const override { return m_stopped; }
    VideoFrames *preview() override { return m_preview; }

    const std::shared_ptr<EncodedFanOut> &fanOut() const { return m_fanOut; }
    // The next camera of this computer; false when there is none.
    bool switchCamera();
    // Senders taking the track changed: the encoder runs only while one does.
    void updateValve();

private:
    GstTrack(MediaKind kind, MediaConstraints constraints);
    bool build();

    MediaKind m_kind;
    MediaConstraints m_constraints;
    QString m_id;
    bool m_enabled = true;
    bool m_stopped = false;
    void *m_pipeline = nullptr;
    void *m_valve = nullptr;
    void *m_source = nullptr;
    int m_camera = 0;
    std::shared_ptr<EncodedFanOut> m_fanOut;
    VideoFrames *m_preview = nullptr;
    std::shared_ptr<void> m_output;
};

// The sender of one transceiver of a PeerConnection.
class GstSender final : public RtpSender {
public:
    GstSender(PeerConnection &peer, MediaKind kind, Direction direction, int payload);
    ~GstSender() override;

    QCoro::Task<void> setActive(bool active) override;
    bool isActive() const override;
    QCoro::Task<void> replaceTrack(TrackPtr track) override;
    TrackPtr track() const override { return m_track; }
    bool isLinked() const { return m_linked; }

    struct Input;

private:
    void attach();
    void detach();

    MediaKind m_kind;
    std::shared_ptr<Input> m_input;
    TrackPtr m_track;
    bool m_linked = false;
};

// Where remote voices play: one output for the process, mixing every peer.
// Tests (DeviceMode::Test) play into a silent sink.
namespace audio_out {
// Keeps the output running (with the echo canceller's probe) while held.
std::shared_ptr<void> hold();
// The probe's name, for the microphone's echo canceller.
const char *echoProbeName();
// One remote voice into the mix: `appsrc` gets an application source (a
// GstElement, referenced for the caller) taking 48 kHz mono S16LE; the handle
// takes the voice out again.
std::shared_ptr<void> addVoice(void **appsrc);
} // namespace audio_out

} // namespace hvt::media
