/*
 * Plays a short WAV resource through a GStreamer pipeline, once or in a loop. play() stops the
 * previous sound, reads the samples out of the file, builds a pipeline around an appsrc and hands
 * it a Feed, from which the source's thread then draws whole clips. The pipeline belongs to Impl,
 * whose reset() takes it down on stop(), on a failed start and on destruction.
 */
#include "media/sound_player.h"

#include "media/gst_glue.h"
#include "media/rtc_engine.h"

#include <gst/app/gstappsrc.h>

#include <QFile>
#include <QtEndian>

namespace hvt::media {

namespace {

struct SoundClip {
    QByteArray pcm;
    int rate = 0;
    int channels = 0;
};

// The PCM of a 16-bit WAV file; an empty clip for anything else.
SoundClip soundClipFrom(const QByteArray &wav)
{
    SoundClip clip;
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return clip;
    qsizetype at = 12;
    bool format = false;
    // Walks the chunks: four bytes of name, four of little-endian size, then the body. A size that
    // reaches past the end of the file rejects the whole file.
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        const qsizetype body = at + 8;
        if (size > quint32(wav.size() - body))
            return {};
        if (id == "fmt " && size >= 16) {
            const auto audioFormat = qFromLittleEndian<quint16>(wav.constData() + body);
            clip.channels = qFromLittleEndian<quint16>(wav.constData() + body + 2);
            clip.rate = int(qFromLittleEndian<quint32>(wav.constData() + body + 4));
            const auto bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
            // Format 1 is plain PCM. Unless all of these hold, a following data chunk is skipped,
            // as is one that comes before the format.
            format = audioFormat == 1 && bits == 16 && clip.channels >= 1 && clip.channels <= 2 && clip.rate >= 8000
                && clip.rate <= 96000;
        } else if (id == "data" && format) {
            clip.pcm = wav.mid(body, size);
            return clip;
        }
        // Chunks are padded to an even length: a body at 20 with size 5 puts the next chunk at 20
        // + 5 + 1 = 26.
        at = body + size + (size & 1);
    }
    // A fresh clip, so that a rate or channel count already read does not leave without samples.
    return {};
}

} // namespace

struct SoundPlayer::Impl {
    GstElement *pipeline = nullptr;
    ~Impl() { reset(); }
    void reset()
    {
        // The sound device may take its time to let go; not on the UI thread.
        gst::teardown(std::exchange(pipeline, nullptr));
    }
};

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::play(const QString &resource)
{
    // Comes before anything that can fail, so a failed play() still leaves the previous sound
    // stopped.
    stop();
    m_resource = resource;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const SoundClip clip = soundClipFrom(file.readAll());
    if (clip.pcm.isEmpty() || !gst::ensureGstreamer())
        return false;
    const QString description
        = QStringLiteral("appsrc name=clip format=time caps=\"audio/x-raw,format=S16LE,layout=interleaved,rate=%1,"
                         "channels=%2\" ! audioconvert ! audioresample ! %3")
              .arg(clip.rate)
              .arg(clip.channels)
              .arg(deviceMode() == DeviceMode::Test ? QStringLiteral("fakesink sync=true")
                                                    : QStringLiteral("autoaudiosink"));
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        g_clear_error(&error);
        // gst_parse_launch() can return an element together with an error, and that element still
        // has to be released.
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "clip");
    // The clip is short: queue it whole, as often as a loop needs, from the
    // source's own thread whenever it asks for more.
    struct Feed {
        QByteArray pcm;
        GstClockTime duration;
        // 0 means that nothing was pushed yet; afterwards it is the start time of the next round.
        GstClockTime next = 0;
        bool loop;
    };
    // A frame is 2 bytes per channel: 176400 bytes of stereo at 44100 Hz are 44100 frames, or one
    // second. The scale function avoids overflow in the multiplication by GST_SECOND.
    const GstClockTime duration
        = gst_util_uint64_scale(quint64(clip.pcm.size() / (2 * clip.channels)), GST_SECOND, quint64(clip.rate));
    GstAppSrcCallbacks callbacks {};
    callbacks.need_data = [](GstAppSrc *appsrc, guint, gpointer data) {
        auto *feed = static_cast<Feed *>(data);
        // A clip played once ends at the second request; a looping one of a second goes on with
        // start times 0, 1, 2 and so on.
        if (feed->next > 0 && !feed->loop) {
            gst_app_src_end_of_stream(appsrc);
            return;
        }
        // Each round needs a buffer of its own, as it carries its own time; the push takes
        // ownership of it.
        GstBuffer *buffer = gst_buffer_new_memdup(feed->pcm.constData(), gsize(feed->pcm.size()));
        GST_BUFFER_PTS(buffer) = feed->next;
        GST_BUFFER_DURATION(buffer) = feed->duration;
        feed->next += feed->duration;
        gst_app_src_push_buffer(appsrc, buffer);
    };
    // The Feed holds its own samples and loop flag because it outlives this call; a later change
    // of m_loop reaches only the next play().
    gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, new Feed { clip.pcm, duration, 0, m_loop },
        [](gpointer p) { delete static_cast<Feed *>(p); });
    gst_object_unref(src);
    // Stored before the start, so that reset() can take the pipeline down if starting fails.
    d->pipeline = pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        d->reset();
        return false;
    }
    m_playing = true;
    ++m_starts;
    return true;
}

void SoundPlayer::stop()
{
    d->reset();
    m_playing = false;
}

} // namespace hvt::media
