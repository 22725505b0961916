/*
 * Runs the child's end of a WebRTC connection on GStreamer's webrtcbin, with test sound and
 * pictures as its media. A negotiation goes in steps: each request to webrtcbin carries a promise,
 * whose reply is posted through a bridge to the ChildPeer, which then takes the next step and at
 * last calls the caller's callback. ICE candidates that come before the remote description wait in
 * a queue. Incoming media is counted and thrown away, and data channels are wrapped and announced.
 * One process-wide flag can cut the network for all peers.
 */
#include "child_peer.h"

#include "child_network.h"
#include "child_screen_video.h"

#include "webrtc_sdp.h"

#include "hvt_gst/webrtc_glue.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <deque>
#include <map>

namespace hvt::fake {

namespace {

using BridgePtr = gst::BridgePtr<ChildPeer>;

// Used for audio sections too. The payload is the RTP payload type the parent assigned to the
// codec; -1 means none found.
struct VideoSection {
    int payload = -1;
};

// The VP8 payload of each media section that wants video from the child.
std::vector<VideoSection> videoWanted(const QString &sdp)
{
    std::vector<VideoSection> out;
    // Not anchored at the end, so trailing parameters after the clock rate still match.
    static const QRegularExpression rtpmap(
        QStringLiteral("^a=rtpmap:([0-9]+) VP8/90000"), QRegularExpression::CaseInsensitiveOption);
    bool inVideo = false;
    bool receives = false;
    int payload = -1;
    // A section can be judged only when it is complete, so this runs at the next "m=" line and
    // once more after the loop for the last section.
    auto close = [&] {
        if (inVideo && receives && payload >= 0)
            out.push_back({ payload });
    };
    for (const QString &raw : sdp.split(QLatin1Char('\n'))) {
        // SDP lines end in CR LF; trimming removes the CR that the split leaves, without which the
        // direction lines would never compare equal.
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            close();
            inVideo = line.startsWith(QLatin1String("m=video "));
            // A section without a direction line is sendrecv by default, so it counts as receiving
            // until "sendonly" or "inactive" says otherwise.
            receives = true;
            payload = -1;
        } else if (line == QLatin1String("a=sendonly") || line == QLatin1String("a=inactive")) {
            receives = false;
        } else if (const auto m = rtpmap.match(line); m.hasMatch() && payload < 0) {
            // The first VP8 mapping in the section wins. "m=video" with "a=recvonly" and
            // "a=rtpmap:96 VP8/90000" yields 96.
            payload = m.captured(1).toInt();
        }
    }
    close();
    return out;
}

// The Opus payload of each audio section that wants sound from the child.
std::vector<VideoSection> audioWanted(const QString &sdp)
{
    // The same scan as videoWanted, for "m=audio". The pattern stops after the clock rate, so the
    // usual "opus/48000/2" matches.
    std::vector<VideoSection> out;
    static const QRegularExpression rtpmap(
        QStringLiteral("^a=rtpmap:([0-9]+) OPUS/48000"), QRegularExpression::CaseInsensitiveOption);
    bool inAudio = false;
    bool receives = false;
    int payload = -1;
    auto close = [&] {
        if (inAudio && receives && payload >= 0)
            out.push_back({ payload });
    };
    for (const QString &raw : sdp.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            close();
            inAudio = line.startsWith(QLatin1String("m=audio "));
            receives = true;
            payload = -1;
        } else if (line == QLatin1String("a=sendonly") || line == QLatin1String("a=inactive")) {
            receives = false;
        } else if (const auto m = rtpmap.match(line); m.hasMatch() && payload < 0) {
            payload = m.captured(1).toInt();
        }
    }
    close();
    return out;
}

std::atomic<bool> networkIsCut { false };
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Stays installed and reads the flag for each buffer, so a cut takes effect at once on running
// connections and can be lifted again.
GstPadProbeReturn dropWhileCut(GstPad *, GstPadProbeInfo *, gpointer)
{
    return networkIsCut ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// What crosses the network: the ICE source's output and the ICE sink's input.
void childLinkElementAdded(GstBin *, GstBin *, GstElement *element, gpointer)
{
    // webrtcbin creates its ICE elements itself, deep inside the pipeline, so they are recognised
    // by factory name as they appear. An element made without a factory has none.
    GstElementFactory *factory = gst_element_get_factory(element);
    const char *name = factory ? GST_OBJECT_NAME(factory) : "";
    const char *pad = g_strcmp0(name, "nicesrc") == 0 ? "src" : g_strcmp0(name, "nicesink") == 0 ? "sink" : nullptr;
    if (!pad)
        return;
    if (GstPad *p = gst_element_get_static_pad(element, pad)) {
        // Lists need their own flag: packets pushed as a buffer list would otherwise pass the
        // probe.
        gst_pad_add_probe(p, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), dropWhileCut,
            nullptr, nullptr);
        gst_object_unref(p);
    }
}

// A UDP port on 127.0.0.1 that nothing ever reads: the parent's checks sent
// there get no answer, as on a path that drops every packet.
int blackHolePort()
{
    // Made once and shared by all peers. The port in the address is 0, so the system picks a free
    // one, and getsockname tells which.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return 9; // discard: nothing answers there either
        return int(ntohs(address.sin_port)); // the socket stays open for the process's life
    }();
    return port;
}

// "candidate:f 1 UDP prio ADDRESS PORT typ host ...": the same candidate at the black hole.
QString intoBlackHole(const QString &candidate)
{
    QStringList fields = candidate.split(QLatin1Char(' '));
    // Counting from 0, field 5 is the port; the address in field 4 is left as it is. A string with
    // fewer than six fields comes back unchanged.
    if (fields.size() > 5)
        fields[5] = QString::number(blackHolePort());
    return fields.join(QLatin1Char(' '));
}

// What the parent sends is counted (RTP packets by kind) and dropped.
struct ChildReceived {
    // Atomic because the pad probes count on GStreamer's streaming threads while the peer reads
    // the totals from its own.
    std::atomic<quint64> audio { 0 };
    std::atomic<quint64> video { 0 };
};

void childPeerPadAdded(GstElement *webrtc, GstPad *pad, gpointer data)
{
    // webrtcbin also announces the sink pads that our own sources link to; only source pads carry
    // what the parent sends.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    auto received = *static_cast<std::shared_ptr<ChildReceived> *>(data);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const GstStructure *st = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    // Without caps, or with another media type, the pad is counted as audio.
    const bool video = st && g_strcmp0(gst_structure_get_string(st, "media"), "video") == 0;
    if (caps)
        gst_caps_unref(caps);
    GstObject *parent = gst_element_get_parent(webrtc);
    if (!parent)
        return;
    GstElement *drop = gst_element_factory_make("fakesink", nullptr);
    // Without sync the sink does not wait for the clock, and without async it does not hold up the
    // pipeline's state while waiting for a first buffer.
    g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(parent), drop);
    // An element added to a running pipeline does not follow its state by itself; unstarted, it
    // would refuse the data.
    gst_element_sync_state_with_parent(drop);
    GstPad *in = gst_element_get_static_pad(drop, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
    gst_object_unref(parent);
    // The probe gets its own share of the counters, freed with the probe, so a late packet still
    // has something to count on after the peer is gone.
    auto *counter = new std::shared_ptr<ChildReceived>(received);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER,
        video ? GstPadProbeCallback(+[](GstPad *, GstPadProbeInfo *, gpointer p) {
            ++(*static_cast<std::shared_ptr<ChildReceived> *>(p))->video;
            return GST_PAD_PROBE_OK;
        })
              : GstPadProbeCallback(+[](GstPad *, GstPadProbeInfo *, gpointer p) {
                    ++(*static_cast<std::shared_ptr<ChildReceived> *>(p))->audio;
                    return GST_PAD_PROBE_OK;
                }),
        counter, [](gpointer p) { delete static_cast<std::shared_ptr<ChildReceived> *>(p); });
}

} // namespace

// ------------------------------------------------------------------ Impl

struct ChildPeer::Impl {
    // Callbacks from GStreamer reach the peer through this; close() clears its target so that late
    // ones find no peer.
    BridgePtr bridge = std::make_shared<gst::Bridge<ChildPeer>>();
    // Keeps its target after close(), so the end of the teardown can still be reported as
    // torndown.
    BridgePtr teardownBridge = std::make_shared<gst::Bridge<ChildPeer>>();
    Options options;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    // Candidates are queued until this is true, and acceptAnswer does nothing once it is.
    bool remoteSet = false;
    bool closed = false;
    // Needed to name the section of each local candidate. While empty, no description of ours
    // exists and acceptAnswer ignores answers.
    QString localSdp;
    QString remoteSdp;
    struct Pending {
        QString candidate;
        std::optional<QString> mid;
        std::optional<int> mline;
    };
    std::deque<Pending> pendingCandidates;
    quint64 nextId = 0;
    // Callbacks of answer() and offer() waiting for their result, by id. Ids start at 1;
    // acceptAnswer uses 0, as it has no callback.
    std::map<quint64, std::function<void(std::optional<QString>)>> answers;
    QHash<void *, QPointer<ChildChannel>> channels;
    // The hash above has no order, so this keeps the order in which channels were opened.
    QList<QPointer<ChildChannel>> channelOrder;
    std::shared_ptr<ChildReceived> received = std::make_shared<ChildReceived>();

    struct PromiseData {
        BridgePtr bridge;
        quint64 id;
        int step; // 0 remote set, 1 answer created, 2 offer created, 3 the answer to our offer set
    };

    GstPromise *promise(quint64 id, int step)
    {
        // The data belongs to the promise and is deleted with it.
        return gst_promise_new_with_change_func(
            onPromise, new PromiseData { bridge, id, step }, [](gpointer p) { delete static_cast<PromiseData *>(p); });
    }

    // May run on a GStreamer thread, so it touches no peer state: it copies what it needs out of
    // the reply and posts the next step. The copies matter, since the data is freed at the end of
    // this function while the posted call may still be waiting.
    static void onPromise(GstPromise *promise, gpointer data)
    {
        const auto &d = *static_cast<PromiseData *>(data);
        const quint64 id = d.id;
        const char *field = d.step == 1 ? "answer" : d.step == 2 ? "offer" : nullptr;
        const gst::Reply reply = gst::readReply(promise, field);
        if (d.step == 0) {
            const bool ok = reply.ok;
            gst::post(d.bridge, [id, ok](ChildPeer &peer) { peer.onRemoteSet(id, ok); });
        } else if (d.step == 2) {
            std::optional<QString> sdp;
            if (reply.ok)
                sdp = reply.text;
            gst::post(d.bridge, [id, sdp](ChildPeer &peer) { peer.onOffered(id, sdp); });
        } else if (d.step == 3) {
            const bool ok = reply.ok;
            gst::post(d.bridge, [ok](ChildPeer &peer) { peer.onAnswerSet(ok); });
        } else {
            std::optional<QString> sdp;
            if (reply.ok)
                sdp = reply.text;
            gst::post(d.bridge, [id, sdp](ChildPeer &peer) { peer.onAnswered(id, sdp); });
        }
        // The reference we made it with (this also frees `d`).
        gst_promise_unref(promise);
    }

    // Builds a live ticking source for the given payload and links it to webrtcbin. If it cannot
    // be built, a warning is logged and the peer goes on without sound.
    void addAudio(int payload)
    {
        const QString description
            = QStringLiteral("audiotestsrc is-live=true wave=ticks freq=660 volume=0.2 ! "
                             "audio/x-raw,rate=48000,channels=1 ! audioconvert ! opusenc ! rtpopuspay pt=%1 ! "
                             "capsfilter caps=\"application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,"
                             "payload=%1\"")
                  .arg(payload);
        GError *error = nullptr;
        // TRUE exposes the open end of the chain as a pad of the bin, which is what gets linked to
        // webrtcbin.
        GstElement *source = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (!source) {
            qWarning("child peer: no test sound: %s", error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        gst_bin_add(GST_BIN(pipeline), source);
        if (!gst_element_link(source, webrtc))
            qWarning("child peer: the test sound does not link");
        gst_element_sync_state_with_parent(source);
    }

    void addVideo(int payload)
    {
        // The screen source replaces the test pattern altogether; if it cannot be made, no video
        // is sent.
        if (options.screen) {
            if (auto *screen = static_cast<GstElement *>(makeScreenVideo(payload, {}))) {
                gst_bin_add(GST_BIN(pipeline), screen);
                if (!gst_element_link(screen, webrtc))
                    qWarning("child peer: the screen video does not link");
                gst_element_sync_state_with_parent(screen);
            }
            return;
        }
        // The payload goes in twice, in the payloader and in the caps, and the two must agree for
        // webrtcbin to pair the stream with the right section.
        const QString description
            = QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=%1,height=%2,framerate=15/1 "
                             "! videoconvert ! vp8enc deadline=1 cpu-used=8 ! rtpvp8pay pt=%3 ! capsfilter "
                             "caps=\"application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=%3\"")
                  .arg(options.videoWidth)
                  .arg(options.videoHeight)
                  .arg(payload);
        GError *error = nullptr;
        GstElement *source = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (!source) {
            qWarning("child peer: no test video: %s", error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        gst_bin_add(GST_BIN(pipeline), source);
        if (!gst_element_link(source, webrtc))
            qWarning("child peer: the test video does not link");
        gst_element_sync_state_with_parent(source);
    }
};

// ------------------------------------------------------------------ ChildPeer

ChildPeer::ChildPeer(Options options, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->bridge->target = this;
    d->teardownBridge->target = this;
    d->options = options;
    const gst::Webrtc made = gst::makeWebrtc(options.loopbackOnly, "child peer");
    d->pipeline = made.pipeline;
    d->webrtc = made.webrtc;
    // A peer without webrtcbin stays usable but invalid: answer() and offer() then report nothing
    // at once.
    if (!d->webrtc)
        return;
    // Handlers are connected before the pipeline plays, so that no early signal is missed.
    gst::forwardPeer<ChildPeer>(
        d->webrtc, d->bridge, { &ChildPeer::onCandidate, &ChildPeer::onChannel, &ChildPeer::onChannelEvent });
    gst::connect(d->webrtc, "pad-added", G_CALLBACK(childPeerPadAdded), d->received);
    g_signal_connect(d->pipeline, "deep-element-added", G_CALLBACK(childLinkElementAdded), nullptr);
    gst_element_set_state(d->pipeline, GST_STATE_PLAYING);
}

ChildPeer::~ChildPeer()
{
    close();
}

bool ChildPeer::isValid() const
{
    return d->webrtc != nullptr;
}

// Later calls do nothing. Callbacks still waiting are discarded without being called, so a caller
// must not rely on hearing back after a close.
void ChildPeer::close()
{
    if (d->closed)
        return;
    d->closed = true;
    d->bridge->target = nullptr;
    d->answers.clear();
    for (const auto &c : std::as_const(d->channelOrder))
        if (c)
            c->release();
    // Only borrowed from the pipeline, which is about to go; clearing it also makes isValid()
    // false.
    d->webrtc = nullptr;
    gst::teardown(std::exchange(d->pipeline, nullptr),
        [bridge = d->teardownBridge] { gst::post(bridge, [](ChildPeer &peer) { Q_EMIT peer.torndown(); }); });
}

// Drops packets both ways without closing anything, so the parent gets no goodbye and must notice
// the silence itself. It lasts for the peer's life and reaches only the ICE elements that exist at
// the time of the call.
void ChildPeer::vanish()
{
    if (!d->pipeline)
        return;
    const auto drop = [](GstElement *element, const char *pad) {
        GstPad *p = gst_element_get_static_pad(element, pad);
        if (!p)
            return;
        gst_pad_add_probe(
            p, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
        gst_object_unref(p);
    };
    gst::forEachElement(GST_BIN(d->pipeline), "nicesrc", [&](GstElement *e) { drop(e, "src"); });
    gst::forEachElement(GST_BIN(d->pipeline), "nicesink", [&](GstElement *e) { drop(e, "sink"); });
}

quint64 ChildPeer::receivedAudioPackets() const
{
    return d->received->audio;
}

quint64 ChildPeer::receivedVideoPackets() const
{
    return d->received->video;
}

QList<ChildChannel *> ChildPeer::channels() const
{
    QList<ChildChannel *> out;
    for (const auto &c : std::as_const(d->channelOrder))
        if (c)
            out.append(c);
    return out;
}

// Starts the chain that runs through onRemoteSet and onAnswered. The callback gets the answer's
// SDP, or nothing on failure, which can happen before this returns.
void ChildPeer::answer(const QString &offerSdp, std::function<void(std::optional<QString>)> answered)
{
    if (!isValid() || d->closed)
        return answered(std::nullopt);
    // Parsed before any media is added, so a malformed offer leaves the pipeline as it was.
    GstWebRTCSessionDescription *offer = gst::parseDescription(GST_WEBRTC_SDP_TYPE_OFFER, offerSdp);
    if (!offer)
        return answered(std::nullopt);
    // The sources must be in place before the offer is applied, so that webrtcbin can pair them
    // with its sections and the answer says the child sends.
    for (const VideoSection &video : videoWanted(offerSdp))
        d->addVideo(video.payload);
    if (d->options.sendAudio)
        for (const VideoSection &audio : audioWanted(offerSdp))
            d->addAudio(audio.payload);
    d->remoteSdp = offerSdp;
    const quint64 id = ++d->nextId;
    d->answers.emplace(id, std::move(answered));
    g_signal_emit_by_name(d->webrtc, "set-remote-description", offer, d->promise(id, 0));
    gst_webrtc_session_description_free(offer);
}

// Here the child speaks first: the result comes through onOffered, and the parent's reply must
// then be given to acceptAnswer. With no offer to read payloads from, it picks 96 for video and
// 111 for audio.
void ChildPeer::offer(std::function<void(std::optional<QString>)> offered)
{
    if (!isValid() || d->closed)
        return offered(std::nullopt);
    d->addVideo(96);
    if (d->options.sendAudio)
        d->addAudio(111);
    const quint64 id = ++d->nextId;
    d->answers.emplace(id, std::move(offered));
    g_signal_emit_by_name(d->webrtc, "create-offer", nullptr, d->promise(id, 2));
}

void ChildPeer::onOffered(quint64 id, std::optional<QString> sdp)
{
    auto it = d->answers.find(id);
    if (it == d->answers.end())
        return;
    auto offered = std::move(it->second);
    // Taken out before it is called, so the callback is free to start something new on this peer.
    d->answers.erase(it);
    if (sdp) {
        // Must be set before the local description is applied: that starts the gathering of
        // candidates, and onCandidate looks up their mids here.
        d->localSdp = *sdp;
        if (GstWebRTCSessionDescription *description = gst::parseDescription(GST_WEBRTC_SDP_TYPE_OFFER, *sdp)) {
            g_signal_emit_by_name(d->webrtc, "set-local-description", description, nullptr);
            gst_webrtc_session_description_free(description);
        } else {
            sdp.reset();
        }
    }
    offered(sdp);
}

// Takes the reply to offer(). It is ignored without an earlier description of ours, or once a
// remote one is in place.
void ChildPeer::acceptAnswer(const QString &answerSdp)
{
    if (!isValid() || d->closed || d->localSdp.isEmpty() || d->remoteSet)
        return;
    GstWebRTCSessionDescription *description = gst::parseDescription(GST_WEBRTC_SDP_TYPE_ANSWER, answerSdp);
    if (!description)
        return;
    d->remoteSdp = answerSdp;
    g_signal_emit_by_name(d->webrtc, "set-remote-description", description, d->promise(0, 3));
    gst_webrtc_session_description_free(description);
}

void ChildPeer::onAnswerSet(bool ok)
{
    // A rejected answer leaves remoteSet false, so candidates stay queued and another answer can
    // be tried.
    if (!ok || d->closed)
        return;
    d->remoteSet = true;
    // The flag is set first, or addCandidate would queue them all again; the exchange empties the
    // queue before the replay.
    for (const auto &c : std::exchange(d->pendingCandidates, {}))
        addCandidate(c.candidate, c.mid, c.mline);
}

void ChildPeer::onRemoteSet(quint64 id, bool ok)
{
    auto it = d->answers.find(id);
    if (it == d->answers.end())
        return;
    if (!ok) {
        auto answered = std::move(it->second);
        d->answers.erase(it);
        return answered(std::nullopt);
    }
    d->remoteSet = true;
    for (const auto &c : std::exchange(d->pendingCandidates, {}))
        addCandidate(c.candidate, c.mid, c.mline);
    // Goes on under the same id, so the callback stays stored until onAnswered.
    g_signal_emit_by_name(d->webrtc, "create-answer", nullptr, d->promise(id, 1));
}

void ChildPeer::onAnswered(quint64 id, std::optional<QString> sdp)
{
    auto it = d->answers.find(id);
    if (it == d->answers.end())
        return;
    auto answered = std::move(it->second);
    d->answers.erase(it);
    if (sdp) {
        d->localSdp = *sdp;
        if (GstWebRTCSessionDescription *answer = gst::parseDescription(GST_WEBRTC_SDP_TYPE_ANSWER, *sdp)) {
            g_signal_emit_by_name(d->webrtc, "set-local-description", answer, nullptr);
            gst_webrtc_session_description_free(answer);
        }
    }
    // Called without waiting for the local description to be applied, as its signal was given no
    // promise.
    answered(sdp);
}

void setChildNetworkCut(bool cut)
{
    networkIsCut = cut;
}

bool childNetworkCut()
{
    return networkIsCut;
}

void ChildPeer::addCandidate(const QString &candidate, std::optional<QString> mid, std::optional<int> mline)
{
    // An empty candidate is only an end marker. One that comes during a cut is lost for good, not
    // queued, so lifting the cut does not bring it back.
    if (!isValid() || d->closed || candidate.isEmpty() || networkIsCut)
        return;
    if (!d->remoteSet) {
        d->pendingCandidates.push_back({ candidate, mid, mline });
        return;
    }
    int index = -1;
    // The section is found by its place among the remote mids: with "video" and "audio", mid
    // "audio" gives 1. An unknown mid falls back to the given line number, and with neither the
    // candidate is dropped.
    if (mid)
        index = int(sdpMids(d->remoteSdp).indexOf(*mid));
    if (index < 0 && mline)
        index = *mline;
    if (index < 0)
        return;
    g_signal_emit_by_name(d->webrtc, "add-ice-candidate", guint(index), candidate.toUtf8().constData());
}

void ChildPeer::onCandidate(int mline, const QString &candidate)
{
    if (d->closed)
        return;
    // Only candidates found during a cut are redirected; those already sent keep their real port.
    const QString offered = networkIsCut ? intoBlackHole(candidate) : candidate;
    Q_EMIT localCandidate(offered, sdpMids(d->localSdp).value(mline), mline);
}

void ChildPeer::onChannel(void *gstChannel)
{
    if (d->closed) {
        // The channel arrives with a reference that is ours, so it must be given back when no
        // ChildChannel takes it over.
        gst_object_unref(gstChannel);
        return;
    }
    auto *channel = new ChildChannel(gstChannel, this);
    // Registered before it is announced, so that its events find it. The open state is taken over
    // first as well, so listeners to channelOpened can test isOpen().
    d->channels.insert(gstChannel, channel);
    d->channelOrder.append(channel);
    channel->adoptOpenState();
    Q_EMIT channelOpened(channel);
}

void ChildPeer::onChannelEvent(void *gstChannel, int kind, const QByteArray &bytes)
{
    if (d->closed)
        return;
    if (const QPointer<ChildChannel> channel = d->channels.value(gstChannel))
        channel->deliver(kind, bytes);
}

} // namespace hvt::fake
