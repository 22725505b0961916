#pragma once

// The child device's side of a real-time session, as the stand-in runs it: a
// webrtcbin peer that answers the parent's offer, trickles its candidates,
// sends a test picture on every video section the parent receives, and hands
// over the data channels the parent opens. It is written apart from the app's
// engine on purpose, on the same GStreamer glue (hvt_gst): the two meet only
// through SDP, ICE and SCTP.

#include "hvt_gst/webrtc_channel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace hvt::fake {

// One data channel of a child peer (the parent opened it in-band).
class ChildChannel final : public gst::WebrtcChannel {
private:
    friend class ChildPeer;
    ChildChannel(void *gstChannel, QObject *parent)
        : WebrtcChannel(gstChannel, parent)
    {
    }
};

class ChildPeer : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool loopbackOnly = true; // the stand-in never gathers anything else
        int videoWidth = 320;
        int videoHeight = 240;
        // Test sound on every audio section the parent receives (a call).
        bool sendAudio = true;
        // Remote control: the child's screen, stamped for latency measurements.
        bool screen = false;
    };

    explicit ChildPeer(Options options, QObject *parent = nullptr);
    ~ChildPeer() override;

    bool isValid() const;
    // Applies the parent's offer and answers it; `answered` gets the answer's
    // SDP, or none when the offer was refused.
    void answer(const QString &offerSdp, std::function<void(std::optional<QString>)> answered);
    // Offers a connection with the test picture (and sound), as a newcomer to
    // a group call does; `offered` gets the offer's SDP, or none.
    void offer(std::function<void(std::optional<QString>)> offered);
    // The other side's answer to our offer.
    void acceptAnswer(const QString &answerSdp);
    // The parent's candidates; kept until the offer is applied.
    void addCandidate(const QString &candidate, std::optional<QString> mid, std::optional<int> mline);
    // Returns at once: the channels stop, and the pipeline is taken down on a
    // thread of its own, also while a channel's send waits on a parent that is
    // gone (torndown follows).
    void close();
    // From now on nothing this peer sends or receives crosses the network, as
    // when a device is switched off or loses its network mid-session: no
    // goodbye, no answer, no error. (ICE's own keepalives, which libnice sends
    // by itself and which need no answer, still go.)
    // (setChildNetworkCut, child_network.h, cuts every peer at once.)
    void vanish();

    QList<ChildChannel *> channels() const;
    // RTP packets the parent sent, by kind (any thread may count them).
    quint64 receivedAudioPackets() const;
    quint64 receivedVideoPackets() const;

Q_SIGNALS:
    void localCandidate(const QString &candidate, const QString &mid, int mline);
    void channelOpened(hvt::fake::ChildChannel *channel);
    // After close(): the pipeline has stopped and is released.
    void torndown();

private:
    struct Impl;
    void onCandidate(int mline, const QString &candidate);
    void onChannel(void *gstChannel);
    void onChannelEvent(void *gstChannel, int kind, const QByteArray &bytes);
    void onAnswered(quint64 id, std::optional<QString> sdp);
    void onRemoteSet(quint64 id, bool ok);
    void onOffered(quint64 id, std::optional<QString> sdp);
    void onAnswerSet(bool ok);

    std::unique_ptr<Impl> d;
};

} // namespace hvt::fake
