/*
 * Builds GStreamer pipelines that draw a moving picture, write the current time into the raw
 * frames and encode them as VP8. Both pipelines start with the text from rawSource, and
 * attachStamp then hangs a probe on the element named "stamp" in it. makeScreenVideo adds RTP
 * packing and returns a bin for a larger pipeline, while CodecLoop decodes locally, reads the
 * stamp back and records the elapsed time. Frames are handled on GStreamer's streaming threads, so
 * the recorded delays are shared under a mutex.
 */
#include "child_screen_video.h"

#include "frame_stamp.h"

#include "hvt_gst/webrtc_glue.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QDateTime>
#include <QMutex>

#include <atomic>

namespace hvt::fake {

namespace {

// One instance belongs to each attached probe, so frame numbers start at 0 for every bin or loop.
struct StampState {
    std::atomic<quint32> frame { 0 };
};

GstPadProbeReturn stampFrame(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto *state = static_cast<StampState *>(data);
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    // The caps come with a reference of their own, released below whether or not they could be
    // parsed. Frames of unknown format pass on unstamped.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    GstVideoInfo video;
    const bool known = caps && gst_video_info_from_caps(&video, caps);
    if (caps)
        gst_caps_unref(caps);
    if (!known)
        return GST_PAD_PROBE_OK;
    // This may return a copy and give up the old reference, so the probe info must carry the new
    // pointer; otherwise the pipeline would go on with a buffer it no longer owns.
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &video, buffer, GST_MAP_WRITE))
        return GST_PAD_PROBE_OK;
    // The image wraps the mapped plane without copying, so drawing on it changes the frame itself.
    // It must not be used after the unmap.
    QImage image(static_cast<uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_WIDTH(&frame),
        GST_VIDEO_FRAME_HEIGHT(&frame), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
    drawFrameStamp(image, { QDateTime::currentMSecsSinceEpoch(), state->frame.fetch_add(1) });
    gst_video_frame_unmap(&frame);
    return GST_PAD_PROBE_OK;
}

QString rawSource(ScreenVideoSize size)
{
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
    // QImage's RGB32 is a native-endian 32-bit value, so its bytes lie as B, G, R, x on a
    // little-endian machine and as x, R, G, B on a big-endian one.
    const char *format = "BGRx";
#else
    const char *format = "xRGB";
#endif
    // The identity element marks the place where frames are still raw, so the stamp is taken
    // before conversion and encoding and their time counts as delay. The encoder runs in real-time
    // mode without lookahead, which would hold frames back. With the default 30 fps, a key frame
    // comes at least every 60 frames, or 2 seconds.
    return QStringLiteral("videotestsrc is-live=true pattern=ball motion=sweep ! video/x-raw,format=%1,width=%2,height=%3,"
                          "framerate=%4/1 ! identity name=stamp ! videoconvert ! "
                          "vp8enc deadline=1 cpu-used=8 target-bitrate=2000000 keyframe-max-dist=60 lag-in-frames=0 "
                          "error-resilient=partitions")
        .arg(QString::fromLatin1(format))
        .arg(size.width)
        .arg(size.height)
        .arg(size.fps);
}

void attachStamp(GstElement *bin)
{
    GstElement *identity = gst_bin_get_by_name(GST_BIN(bin), "stamp");
    if (!identity)
        return;
    GstPad *src = gst_element_get_static_pad(identity, "src");
    // The probe owns the state and deletes it through the notify function when the probe goes
    // away.
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, stampFrame, new StampState,
        [](gpointer p) { delete static_cast<StampState *>(p); });
    gst_object_unref(src);
    gst_object_unref(identity);
}

} // namespace

void *makeScreenVideo(int payload, ScreenVideoSize size)
{
    if (!gst::ensureGstreamer())
        return nullptr;
    // The arg call applies to the second string only; payload 96 fills both places, giving pt=96
    // and payload=96.
    const QString description = rawSource(size)
        + QStringLiteral(" ! rtpvp8pay pt=%1 ! capsfilter caps=\"application/x-rtp,media=video,encoding-name=VP8,"
                         "clock-rate=90000,payload=%1\"")
              .arg(payload);
    GError *error = nullptr;
    // TRUE exposes the unlinked end of the capsfilter as a pad of the bin, which is what lets a
    // peer link to it.
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        qWarning("child screen: no test video: %s", error ? error->message : "");
        g_clear_error(&error);
        return nullptr;
    }
    attachStamp(bin);
    return bin;
}

// ------------------------------------------------------------------ CodecLoop

struct CodecLoop::Impl {
    ScreenVideoSize size;
    GstElement *pipeline = nullptr;
    QMutex lock;
    QList<qint64> delays;

    static GstFlowReturn onSample(GstAppSink *sink, gpointer data)
    {
        auto *self = static_cast<Impl *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_OK;
        // Read before the frame is mapped and searched, so that work is not counted. A stamp of
        // 1000 seen at 1042 gives a delay of 42 ms; a frame with no readable stamp adds nothing.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        GstVideoInfo info;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
            GstVideoFrame frame;
            if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
                const QImage image(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                    GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                    GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
                if (const auto stamp = readFrameStamp(image)) {
                    QMutexLocker locked(&self->lock);
                    self->delays.append(now - stamp->msecsSinceEpoch);
                }
                gst_video_frame_unmap(&frame);
            }
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

CodecLoop::CodecLoop(ScreenVideoSize size)
    : d(std::make_unique<Impl>())
{
    d->size = size;
}

CodecLoop::~CodecLoop()
{
    // The sink callback holds a raw pointer to Impl, so streaming has to end before Impl is freed.
    stop();
}

bool CodecLoop::start()
{
    if (d->pipeline || !gst::ensureGstreamer())
        return false;
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
    const char *format = "BGRx";
#else
    const char *format = "xRGB";
#endif
    // With sync=false frames arrive as soon as they are decoded, so waiting for their display time
    // is not measured. The sink keeps only the newest frame and drops older ones if reading falls
    // behind.
    const QString description = rawSource(d->size)
        + QStringLiteral(" ! vp8dec ! videoconvert ! video/x-raw,format=%1 ! appsink name=out sync=false max-buffers=1 drop=true")
              .arg(QString::fromLatin1(format));
    GError *error = nullptr;
    d->pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!d->pipeline) {
        g_clear_error(&error);
        return false;
    }
    attachStamp(d->pipeline);
    GstElement *sink = gst_bin_get_by_name(GST_BIN(d->pipeline), "out");
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = Impl::onSample;
    // Set before the pipeline plays, so the first decoded frame is not missed.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, d.get(), nullptr);
    gst_object_unref(sink);
    gst_element_set_state(d->pipeline, GST_STATE_PLAYING);
    return true;
}

void CodecLoop::stop()
{
    if (!d->pipeline)
        return;
    // An element must be in the NULL state before its last reference goes. The delays are left
    // alone and can still be taken after a stop.
    gst_element_set_state(d->pipeline, GST_STATE_NULL);
    gst_object_unref(d->pipeline);
    d->pipeline = nullptr;
}

QList<qint64> CodecLoop::takeDelays()
{
    QMutexLocker locked(&d->lock);
    // The list is emptied under the same lock that guards appending, so each delay is handed out
    // once.
    return std::exchange(d->delays, {});
}

} // namespace hvt::fake
