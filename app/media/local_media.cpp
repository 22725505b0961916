#include "media/local_media.h"

#include "media/deferred.h"
#include "media/gst_glue.h"
#include "media/peer_connection.h"
#include "media/video_frames.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <mutex>
#include <vector>

namespace hvt::media {

namespace {

std::atomic<int> captureDeviceMode { -1 };

constexpr qint64 DeviceStartMs = 5000;

// A pipeline's errors are logged; the first one marks it failed, which the
// opening of a track waits for.
struct CaptureBusState {
    std::atomic<bool> failed { false };
};

GstBusSyncReply captureBusSync(GstBus *, GstMessage *message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        qWarning("capture: %s", error ? error->message : "unknown error");
        g_clear_error(&error);
        static_cast<CaptureBusState *>(data)->failed = true;
    }
    gst_message_unref(message); // dropped messages are the handler's, and each holds its element
    return GST_BUS_DROP;
}

bool localMediaHasFactory(const char *name)
{
    GstElementFactory *factory = gst_element_factory_find(name);
    if (factory)
        gst_object_unref(factory);
    return factory != nullptr;
}

GstElement *captureLaunch(const QString &description, CaptureBusState *state)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        qWarning("capture: %s", error->message);
        g_clear_error(&error);
        delete state;
        if (pipeline)
            gst_object_unref(pipeline);
        return nullptr;
    }
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_set_sync_handler(bus, captureBusSync, state, [](gpointer p) { delete static_cast<CaptureBusState *>(p); });
    gst_object_unref(bus);
    return pipeline;
}

// The computer's cameras, as v4l2 device paths.
QStringList captureCameras()
{
    QStringList out;
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *l = devices; l; l = l->next) {
        GstDevice *device = GST_DEVICE(l->data);
        GstStructure *props = gst_device_get_properties(device);
        if (props) {
            if (const char *path = gst_structure_get_string(props, "device.path"))
                out.append(QString::fromUtf8(path));
            else if (const char *path2 = gst_structure_get_string(props, "api.v4l2.path"))
                out.append(QString::fromUtf8(path2));
            gst_structure_free(props);
        }
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    out.removeDuplicates();
    return out;
}

GstFlowReturn capturePreviewSample(GstAppSink *sink, gpointer data)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    // A copy: the frame may be one of the camera's own few buffers, which
    // must go back to it at once.
    if (const QImage image = glue::frameImage(sample); !image.isNull())
        (*static_cast<std::shared_ptr<FrameTap> *>(data))->push(image.copy());
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

void setDeviceMode(DeviceMode mode)
{
    captureDeviceMode = int(mode);
}

DeviceMode deviceMode()
{
    int mode = captureDeviceMode;
    if (mode < 0) {
        mode = qgetenv("HVT_MEDIA_DEVICES") == "test" ? int(DeviceMode::Test) : int(DeviceMode::Devices);
        captureDeviceMode = mode;
    }
    return DeviceMode(mode);
}

// ------------------------------------------------------------ the fan-out

struct GstSender::Input {
    GstElement *appsrc = nullptr; // a reference of our own
    std::atomic<bool> active { true };
    bool video = false;

    ~Input()
    {
        if (appsrc)
            gst_object_unref(appsrc);
    }
    // Any thread: one encoded sample, timed anew by the peer's own pipeline.
    void push(GstSample *sample)
    {
        if (!active)
            return;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (!buffer)
            return;
        GstBuffer *copy = gst_buffer_copy(buffer);
        GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
        GstSample *fresh = gst_sample_new(copy, gst_sample_get_caps(sample), nullptr, nullptr);
        gst_buffer_unref(copy);
        gst_app_src_push_sample(GST_APP_SRC(appsrc), fresh);
        gst_sample_unref(fresh);
    }
};

class EncodedFanOut {
public:
    void add(const std::shared_ptr<GstSender::Input> &input)
    {
        QMutexLocker locker(&m_lock);
        m_inputs.push_back(input);
    }
    void remove(const GstSender::Input *input)
    {
        QMutexLocker locker(&m_lock);
        std::erase_if(m_inputs, [input](const auto &w) {
            const auto s = w.lock();
            return !s || s.get() == input;
        });
    }
    int activeCount()
    {
        QMutexLocker locker(&m_lock);
        int n = 0;
        for (const auto &w : m_inputs)
            if (const auto s = w.lock(); s && s->active)
                ++n;
        return n;
    }
    void push(GstSample *sample)
    {
        std::vector<std::shared_ptr<GstSender::Input>> targets;
        {
            QMutexLocker locker(&m_lock);
            for (const auto &w : m_inputs)
                if (auto s = w.lock())
                    targets.push_back(std::move(s));
        }
        for (const auto &t : targets)
            t->push(sample);
    }
    void setEncodedSink(GstElement *sink) { m_sink = sink; }
    // A receiver that joins mid-stream needs a picture that stands on its own.
    void requestKeyframe()
    {
        if (!m_sink)
            return;
        gst_element_send_event(m_sink, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    }

private:
    QMutex m_lock;
    std::vector<std::weak_ptr<GstSender::Input>> m_inputs;
    GstElement *m_sink = nullptr; // inside the track's pipeline
};

namespace {
GstFlowReturn captureEncodedSample(GstAppSink *sink, gpointer data)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    (*static_cast<std::shared_ptr<EncodedFanOut> *>(data))->push(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}
} // namespace

// --------------------------------------------------------------- GstTrack

GstTrack::GstTrack(MediaKind kind, MediaConstraints constraints)
    : m_kind(kind)
    , m_constraints(constraints)
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_fanOut(std::make_shared<EncodedFanOut>())
{
}

GstTrack::~GstTrack()
{
    stop();
}

bool GstTrack::build()
{
    const bool test = deviceMode() == DeviceMode::Test;
    QString description;
    if (m_kind == MediaKind::Audio) {
        QString source = test ? QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.05")
                              : QStringLiteral("autoaudiosrc");
        QString processing;
        if (!test) {
            const bool dsp = localMediaHasFactory("webrtcdsp");
            if (dsp)
                processing = QStringLiteral("webrtcdsp probe=%1 echo-cancel=%2 noise-suppression=%3 gain-control=%4 ! ")
                                 .arg(QString::fromLatin1(audio_out::echoProbeName()))
                                 .arg(m_constraints.echoCancellation ? "true" : "false")
                                 .arg(m_constraints.noiseSuppression ? "true" : "false")
                                 .arg(m_constraints.autoGainControl ? "true" : "false");
        }
        description = source
            + QStringLiteral(
                " name=src ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! ")
            + processing
            + QStringLiteral("valve name=valve drop=true ! audioconvert ! opusenc bitrate=32000 frame-size=20 ! "
                             "appsink name=encoded sync=false async=false emit-signals=false");
    } else {
        QString source;
        if (test) {
            source = QStringLiteral("videotestsrc is-live=true pattern=smpte name=src");
        } else {
            const QStringList cameras = captureCameras();
            if (cameras.isEmpty())
                return false;
            m_camera = m_camera % int(cameras.size());
            source = QStringLiteral("v4l2src name=src device=%1 ! decodebin").arg(cameras.at(m_camera));
        }
        description = source
            + QStringLiteral(
                " ! videoconvert ! videoscale ! videorate ! video/x-raw,width=%1,height=%2,framerate=%3/1 ! "
                "tee name=split "
                "split. ! queue leaky=downstream max-size-buffers=2 ! videoconvert ! "
                "video/x-raw,format=BGRx ! appsink name=preview sync=false async=false max-buffers=1 drop=true "
                "split. ! queue leaky=downstream max-size-buffers=4 ! valve name=valve drop=true ! "
                "videoconvert ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=60 target-bitrate=600000 "
                "error-resilient=1 ! appsink name=encoded sync=false async=false")
                  .arg(m_constraints.width)
                  .arg(m_constraints.height)
                  .arg(m_constraints.frameRate);
    }
    auto *state = new CaptureBusState;
    GstElement *pipeline = captureLaunch(description, state);
    if (!pipeline)
        return false;
    m_pipeline = pipeline;
    GstBin *bin = GST_BIN(pipeline);
    m_valve = gst_bin_get_by_name(bin, "valve");
    m_source = gst_bin_get_by_name(bin, "src");
    GstElement *encoded = gst_bin_get_by_name(bin, "encoded");
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = captureEncodedSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(encoded), &callbacks, new std::shared_ptr<EncodedFanOut>(m_fanOut),
        [](gpointer p) { delete static_cast<std::shared_ptr<EncodedFanOut> *>(p); });
    m_fanOut->setEncodedSink(encoded);
    gst_object_unref(encoded); // the pipeline keeps it while the fan-out may use it
    if (GstElement *preview = gst_bin_get_by_name(bin, "preview")) {
        if (!m_preview)
            m_preview = new VideoFrames(this);
        GstAppSinkCallbacks pc {};
        pc.new_sample = capturePreviewSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(preview), &pc, new std::shared_ptr<FrameTap>(m_preview->tap()),
            [](gpointer p) { delete static_cast<std::shared_ptr<FrameTap> *>(p); });
        gst_object_unref(preview);
    }
    updateValve();
    return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

QCoro::Task<std::shared_ptr<GstTrack>> GstTrack::open(MediaKind kind, MediaConstraints constraints)
{
    if (!gst::ensureGstreamer())
        throw MediaError("GStreamer is missing");
    std::shared_ptr<void> output;
    if (kind == MediaKind::Audio)
        output = audio_out::hold(); // the echo canceller listens to it
    std::shared_ptr<GstTrack> track(new GstTrack(kind, constraints));
    track->m_output = std::move(output);
    if (!track->build()) {
        track->stop();
        throw MediaError(kind == MediaKind::Audio ? "no microphone" : "no camera");
    }
    // A device that cannot start says so within a few seconds (some cameras
    // take two or three to open, and a busy machine slows any start); a
    // running one reaches PLAYING.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < DeviceStartMs) {
        GstState current = GST_STATE_NULL;
        const GstStateChangeReturn ret = gst_element_get_state(GST_ELEMENT(track->m_pipeline), &current, nullptr, 0);
        if (ret == GST_STATE_CHANGE_FAILURE)
            break;
        if (current == GST_STATE_PLAYING)
            co_return track;
        Deferred<Done> tick;
        QTimer::singleShot(50, QCoreApplication::instance(), [tick]() mutable { tick.resolve({}); });
        co_await tick;
    }
    track->stop();
    throw MediaError(kind == MediaKind::Audio ? "the microphone does not start" : "the camera does not start");
}

void GstTrack::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    updateValve();
}

void GstTrack::updateValve()
{
    if (!m_valve)
        return;
    const bool flowing = m_enabled && !m_stopped && m_fanOut->activeCount() > 0;
    gboolean dropping = TRUE;
    g_object_get(m_valve, "drop", &dropping, nullptr);
    g_object_set(m_valve, "drop", flowing ? FALSE : TRUE, nullptr);
    if (flowing && dropping && m_kind == MediaKind::Video)
        m_fanOut->requestKeyframe();
}

void GstTrack::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_fanOut->setEncodedSink(nullptr);
    if (m_valve)
        gst_object_unref(m_valve);
    if (m_source)
        gst_object_unref(m_source);
    // A camera or microphone can take its time to let go; not on this thread.
    gst::teardown(GST_ELEMENT(m_pipeline));
    m_pipeline = m_valve = m_source = nullptr;
    m_output.reset(); // its echo canceller listened to the output
}

bool GstTrack::switchCamera()
{
    if (m_kind != MediaKind::Video || m_stopped || deviceMode() == DeviceMode::Test)
        return false;
    const QStringList cameras = captureCameras();
    if (cameras.size() < 2 || !m_source)
        return false;
    m_camera = (m_camera + 1) % int(cameras.size());
    GstElement *pipeline = GST_ELEMENT(m_pipeline);
    gst_element_set_state(pipeline, GST_STATE_READY);
    g_object_set(m_source, "device", cameras.at(m_camera).toUtf8().constData(), nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    m_fanOut->requestKeyframe();
    return true;
}

// -------------------------------------------------------------- GstSender

GstSender::GstSender(PeerConnection &peer, MediaKind kind, Direction direction, int payload)
    : m_kind(kind)
    , m_input(std::make_shared<Input>())
{
    m_input->video = kind == MediaKind::Video;
    auto *webrtc = static_cast<GstElement *>(peer.nativeWebrtc());
    auto *pipeline = static_cast<GstElement *>(peer.nativePipeline());
    if (!webrtc || !pipeline)
        return;
    const bool video = kind == MediaKind::Video;
    const QString rtpCaps = video
        ? QStringLiteral("application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=%1").arg(payload)
        : QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,encoding-params=(string)2,"
                         "payload=%1")
              .arg(payload);
    const QString description
        = QStringLiteral("appsrc name=in is-live=true format=time do-timestamp=true caps=\"%1\" ! %2 pt=%3 ! "
                         "capsfilter caps=\"%4\"")
              .arg(video ? QStringLiteral("video/x-vp8")
                         : QStringLiteral("audio/x-opus,channel-mapping-family=0,channels=1,rate=48000"))
              .arg(video ? QStringLiteral("rtpvp8pay picture-id-mode=15-bit") : QStringLiteral("rtpopuspay"))
              .arg(payload)
              .arg(rtpCaps);
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        qWarning("sender: %s", error ? error->message : "no payloader");
        g_clear_error(&error);
        return;
    }
    m_input->appsrc = gst_bin_get_by_name(GST_BIN(bin), "in");
    gst_bin_add(GST_BIN(pipeline), bin);
    GstPad *sink = gst_element_request_pad_simple(webrtc, "sink_%u");
    GstPad *src = gst_element_get_static_pad(bin, "src");
    if (sink && src && gst_pad_link(src, sink) == GST_PAD_LINK_OK) {
        m_linked = true;
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "transceiver"))
            g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            GstWebRTCRTPTransceiverDirection dir = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
            if (direction == Direction::SendOnly)
                dir = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
            GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
            g_object_set(transceiver, "direction", dir, "codec-preferences", caps, nullptr);
            gst_caps_unref(caps);
            gst_object_unref(transceiver);
        }
    }
    if (src)
        gst_object_unref(src);
    if (sink)
        gst_object_unref(sink);
    gst_element_sync_state_with_parent(bin);
}

GstSender::~GstSender()
{
    detach();
}

QCoro::Task<void> GstSender::setActive(bool active)
{
    m_input->active = active;
    if (auto *t = dynamic_cast<GstTrack *>(m_track.get()))
        t->updateValve();
    if (active && m_track)
        if (auto *t = dynamic_cast<GstTrack *>(m_track.get()); t && m_kind == MediaKind::Video)
            t->fanOut()->requestKeyframe();
    co_return;
}

bool GstSender::isActive() const
{
    return m_input->active;
}

QCoro::Task<void> GstSender::replaceTrack(TrackPtr track)
{
    if (track && track->kind() != m_kind)
        throw MediaError("a track of the other kind");
    detach();
    m_track = std::move(track);
    attach();
    co_return;
}

void GstSender::attach()
{
    auto *t = dynamic_cast<GstTrack *>(m_track.get());
    if (!t || !m_input->appsrc)
        return;
    t->fanOut()->add(m_input);
    t->updateValve();
    if (m_kind == MediaKind::Video)
        t->fanOut()->requestKeyframe();
}

void GstSender::detach()
{
    auto *t = dynamic_cast<GstTrack *>(m_track.get());
    if (!t)
        return;
    t->fanOut()->remove(m_input.get());
    t->updateValve();
}

// --------------------------------------------------------------- audio out

namespace audio_out {

namespace {

struct Output {
    GstElement *pipeline = nullptr;
    GstElement *mixer = nullptr;
    ~Output()
    {
        if (mixer)
            gst_object_unref(mixer);
        gst::teardown(pipeline); // the last voice may go on any thread
    }
};

// The output is asked for on the UI loop (a microphone's echo canceller) and
// on streaming threads (a remote voice that starts playing): one of them
// makes it, under this lock.
std::mutex &currentOutputLock()
{
    static std::mutex lock;
    return lock;
}

std::weak_ptr<Output> &currentOutput()
{
    static std::weak_ptr<Output> output;
    return output;
}

} // namespace

const char *echoProbeName()
{
    return "hvt-echo-probe";
}

std::shared_ptr<void> hold()
{
    if (!gst::ensureGstreamer())
        return nullptr;
    std::shared_ptr<Output> output;
    {
        std::lock_guard locker(currentOutputLock());
        if (auto existing = currentOutput().lock())
            return existing;
        const bool test = deviceMode() == DeviceMode::Test;
        const bool probe = !test && localMediaHasFactory("webrtcechoprobe");
        const QString description
            = QStringLiteral(
                "audiomixer name=mix ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000 ! %1%2 "
                "audiotestsrc is-live=true wave=silence ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! mix.")
                  .arg(probe ? QStringLiteral("webrtcechoprobe name=%1 ! ").arg(QString::fromLatin1(echoProbeName()))
                             : QString())
                  .arg(test ? QStringLiteral("fakesink sync=false") : QStringLiteral("autoaudiosink"));
        output = std::make_shared<Output>();
        output->pipeline = captureLaunch(description, new CaptureBusState);
        if (!output->pipeline)
            return nullptr;
        output->mixer = gst_bin_get_by_name(GST_BIN(output->pipeline), "mix");
        currentOutput() = output;
    }
    // Started outside the lock: opening the sound device may take a while, and
    // a voice added meanwhile follows the pipeline into PLAYING.
    gst_element_set_state(output->pipeline, GST_STATE_PLAYING);
    return output;
}

// One remote voice into the mixer; the returned handle removes it.
std::shared_ptr<void> addVoice(void **appsrcOut)
{
    auto held = hold();
    auto output = std::static_pointer_cast<Output>(held);
    if (!output || !output->mixer)
        return nullptr;
    GstElement *src = gst_element_factory_make("appsrc", nullptr);
    GstCaps *caps = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
    g_object_set(src, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add(GST_BIN(output->pipeline), src);
    gst_element_link(src, output->mixer);
    gst_element_sync_state_with_parent(src);
    *appsrcOut = gst_object_ref(src); // the caller's reference
    struct Voice {
        std::shared_ptr<Output> output;
        GstElement *src = nullptr; // a reference of its own
        ~Voice()
        {
            GstPad *pad = gst_element_get_static_pad(src, "src");
            GstPad *peer = pad ? gst_pad_get_peer(pad) : nullptr;
            // Locked first: the mixer's pipeline may be finishing its own way
            // to PLAYING on another thread and would take this source along,
            // leaving it to be disposed while it plays.
            gst_element_set_locked_state(src, TRUE);
            gst_element_set_state(src, GST_STATE_NULL);
            if (peer) {
                gst_pad_unlink(pad, peer);
                gst_element_release_request_pad(output->mixer, peer);
                gst_object_unref(peer);
            }
            if (pad)
                gst_object_unref(pad);
            gst_bin_remove(GST_BIN(output->pipeline), src);
            gst_object_unref(src);
        }
    };
    auto voice = std::make_shared<Voice>();
    voice->output = output;
    voice->src = GST_ELEMENT(gst_object_ref(src));
    return voice;
}

} // namespace audio_out

} // namespace hvt::media
