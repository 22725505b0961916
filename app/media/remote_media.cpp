#include "media/gst_glue.h"
#include "media/local_media.h"
#include "media/video_frames.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <QImage>

namespace hvt::media::glue {

namespace {

#if G_BYTE_ORDER == G_LITTLE_ENDIAN
constexpr const char *FrameFormat = "BGRx"; // QImage::Format_RGB32 in memory order
#else
constexpr const char *FrameFormat = "xRGB";
#endif

GstFlowReturn onSample(GstAppSink *sink, gpointer data)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    if (QImage image = frameImage(sample); !image.isNull())
        (*static_cast<std::shared_ptr<FrameTap> *>(data))->push(std::move(image));
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// A picture is only worth showing when every frame it builds on arrived. A
// depayloader that lost a packet (or starts in the middle of the stream) drops
// what follows until the next key frame and asks the sender for one at once
// (an upstream force-key-unit, which the RTP session sends as a PLI); decoding
// on would paint grey blocks and ghosts of what moved.
void onDecoderElement(GstBin *, GstBin *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    const char *name = factory ? GST_OBJECT_NAME(factory) : "";
    if (!g_str_has_prefix(name, "rtp") || !g_str_has_suffix(name, "depay"))
        return;
    for (const char *property : { "wait-for-keyframe", "request-keyframe" })
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), property))
            g_object_set(element, property, TRUE, nullptr);
}

// decodebin found the stream's raw video: on to the converter.
void onDecoded(GstElement *, GstPad *pad, gpointer data)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const bool video = caps && gst_caps_get_size(caps) > 0
        && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/x-raw");
    if (caps)
        gst_caps_unref(caps);
    if (!video)
        return;
    GstPad *sink = gst_element_get_static_pad(GST_ELEMENT(data), "sink");
    if (sink && !gst_pad_is_linked(sink))
        gst_pad_link(pad, sink);
    if (sink)
        gst_object_unref(sink);
}

GstElement *addTo(GstBin *bin, const char *factory)
{
    GstElement *e = gst_element_factory_make(factory, nullptr);
    if (e)
        gst_bin_add(bin, e);
    return e;
}

void sink(GstBin *bin, GstPad *pad)
{
    GstElement *drop = addTo(bin, "fakesink");
    if (!drop)
        return;
    g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
    gst_element_sync_state_with_parent(drop);
    GstPad *in = gst_element_get_static_pad(drop, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
}

struct RemoteVoice {
    std::shared_ptr<void> handle;
    GstElement *appsrc = nullptr;
    ~RemoteVoice()
    {
        if (appsrc)
            gst_object_unref(appsrc);
    }
};

GstFlowReturn onVoiceSample(GstAppSink *sink, gpointer data)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    auto *voice = static_cast<RemoteVoice *>(data);
    if (GstBuffer *buffer = gst_sample_get_buffer(sample); buffer && voice->appsrc) {
        GstBuffer *copy = gst_buffer_copy(buffer);
        GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
        gst_app_src_push_buffer(GST_APP_SRC(voice->appsrc), copy);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// decodebin found the stream's raw audio: on to the converter.
void onVoiceDecoded(GstElement *, GstPad *pad, gpointer data)
{
    GstPad *in = gst_element_get_static_pad(GST_ELEMENT(data), "sink");
    if (in && !gst_pad_is_linked(in))
        gst_pad_link(pad, in);
    if (in)
        gst_object_unref(in);
}

// The other side's voice plays on the process's sound output.
bool playVoice(GstBin *bin, GstPad *pad)
{
    auto voice = std::make_unique<RemoteVoice>();
    void *appsrc = nullptr;
    voice->handle = audio_out::addVoice(&appsrc);
    voice->appsrc = static_cast<GstElement *>(appsrc);
    if (!voice->handle)
        return false;
    GstElement *decode = addTo(bin, "decodebin");
    GstElement *convert = addTo(bin, "audioconvert");
    GstElement *resample = addTo(bin, "audioresample");
    GstElement *filter = addTo(bin, "capsfilter");
    GstElement *app = addTo(bin, "appsink");
    if (!decode || !convert || !resample || !filter || !app)
        return false;
    GstCaps *raw = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
    g_object_set(filter, "caps", raw, nullptr);
    gst_caps_unref(raw);
    g_object_set(app, "sync", FALSE, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = onVoiceSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(app), &callbacks, voice.release(),
        [](gpointer p) { delete static_cast<RemoteVoice *>(p); });
    gst_element_link_many(convert, resample, filter, app, nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onVoiceDecoded), convert);
    for (GstElement *e : { app, filter, resample, convert, decode })
        gst_element_sync_state_with_parent(e);
    GstPad *in = gst_element_get_static_pad(decode, "sink");
    const bool linked = gst_pad_link(pad, in) == GST_PAD_LINK_OK;
    gst_object_unref(in);
    return linked;
}

} // namespace

QImage frameImage(GstSample *sample)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_N_PLANES(&info) != 1
        || GST_VIDEO_INFO_COMP_PSTRIDE(&info, 0) != 4)
        return {};
    // The mapping holds its own reference to the buffer until it is undone.
    auto *frame = new GstVideoFrame;
    if (!gst_video_frame_map(frame, &info, buffer, GST_MAP_READ)) {
        delete frame;
        return {};
    }
    return QImage(
        static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), GST_VIDEO_FRAME_WIDTH(frame),
        GST_VIDEO_FRAME_HEIGHT(frame), GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), QImage::Format_RGB32,
        [](void *mapped) {
            auto *f = static_cast<GstVideoFrame *>(mapped);
            gst_video_frame_unmap(f);
            delete f;
        },
        frame);
}

std::shared_ptr<FrameTap> linkIncoming(GstElement *webrtc, GstPad *pad)
{
    GstObject *parent = gst_element_get_parent(webrtc);
    if (!parent)
        return nullptr;
    GstBin *bin = GST_BIN(parent);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const GstStructure *s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool video = s && g_strcmp0(gst_structure_get_string(s, "media"), "video") == 0;
    const bool audio = s && g_strcmp0(gst_structure_get_string(s, "media"), "audio") == 0;
    if (caps)
        gst_caps_unref(caps);
    if (!video) {
        // Anything that cannot play must still flow somewhere.
        if (!audio || !playVoice(bin, pad))
            sink(bin, pad);
        gst_object_unref(parent);
        return nullptr;
    }
    GstElement *decode = addTo(bin, "decodebin");
    GstElement *convert = addTo(bin, "videoconvert");
    GstElement *filter = addTo(bin, "capsfilter");
    GstElement *app = addTo(bin, "appsink");
    if (!decode || !convert || !filter || !app) {
        gst_object_unref(parent);
        return nullptr;
    }
    GstCaps *raw = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, FrameFormat, nullptr);
    g_object_set(filter, "caps", raw, nullptr);
    gst_caps_unref(raw);
    // Only the newest frame matters to a viewer; nothing queues behind a slow one.
    g_object_set(app, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
    auto tap = std::make_shared<FrameTap>();
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(app), &callbacks, new std::shared_ptr<FrameTap>(tap),
        [](gpointer p) { delete static_cast<std::shared_ptr<FrameTap> *>(p); });
    gst_element_link_many(convert, filter, app, nullptr);
    g_signal_connect(decode, "deep-element-added", G_CALLBACK(onDecoderElement), nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onDecoded), convert);
    for (GstElement *e : { app, filter, convert, decode })
        gst_element_sync_state_with_parent(e);
    GstPad *in = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
    gst_object_unref(parent);
    return tap;
}

} // namespace hvt::media::glue
