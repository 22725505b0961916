#pragma once

// One WebRTC peer connection on GStreamer's webrtcbin, driven from the UI loop.
//
// Every webrtcbin callback arrives on a GStreamer thread; it only hands its data
// to this object with a queued call, so every signal below is emitted on the UI
// loop and never after close() (but torndown, which says that close is done).
// The parent always offers: add the transceivers and data channels, then
// createOffer, setLocalDescription, and later setRemoteDescription with the
// child's answer. Remote candidates may be added once a remote description is
// set.
//
// The state is Disconnected, and then Failed, also when the other side
// vanished without a word (see LinkWatch): webrtcbin itself would take half a
// minute or more to notice. A Failed connection's channels report closed.

#include "media/ice_config.h"
#include "media/media_types.h"
#include "media/signal_peer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace hvt::media {

class FrameTap;
class RtcDataChannel;
class VideoFrames;

class PeerConnection : public QObject, public SignalPeer {
    Q_OBJECT
public:
    explicit PeerConnection(PeerConfig config, QObject *parent = nullptr);
    ~PeerConnection() override;

    // False when GStreamer or one of its WebRTC plugins is missing; such a
    // connection refuses every operation.
    bool isValid() const;
    PeerState state() const { return m_state; }
    bool isClosed() const { return m_state == PeerState::Closed; }

    // Channels and transceivers are added before the offer. The channel belongs
    // to this connection and closes with it.
    RtcDataChannel *createDataChannel(const QString &label, const DataChannelOptions &options = {});
    // Gives the transceiver's position among the media sections, or -1.
    int addTransceiver(MediaKind kind, Direction direction, const QList<Codec> &codecs);

    QCoro::Task<SessionDescription> createOffer();
    QCoro::Task<SessionDescription> createAnswer();
    QCoro::Task<void> setLocalDescription(SessionDescription description);
    QCoro::Task<void> setRemoteDescription(SessionDescription description);
    // Candidates name their media section by mid or index; one that names
    // neither, an unknown section, or a host webrtcbin cannot resolve (a
    // browser's mDNS ".local" name) is dropped.
    void addIceCandidate(const IceCandidate &candidate);

    // SignalPeer: what the relay hands over.
    QCoro::Task<void> applyAnswer(QString sdp) override;
    void applyCandidate(const IceCandidate &candidate) override;

    // Returns at once, whatever the pipeline, ICE, DTLS or SCTP are doing:
    // pending operations fail, channels stop sending, and the pipeline is taken
    // down on a thread of its own (torndown follows). Deleting the connection
    // closes it too.
    void close();

    // The engine's own senders build on the pipeline (GstElement pointers).
    void *nativePipeline() const;
    void *nativeWebrtc() const;
    // A payload type of its own for the next transceiver.
    int takePayloadType();

    const QString &localSdp() const { return m_localSdp; }
    const QString &remoteSdp() const { return m_remoteSdp; }
    QList<RtcDataChannel *> dataChannels() const;

    // Largest message this side sends or accepts on a data channel: what every
    // peer accepts when the SDP says nothing.
    static constexpr qint64 maxMessageSize = 65536;

Q_SIGNALS:
    void localCandidate(const hvt::media::IceCandidate &candidate);
    void stateChanged(hvt::media::PeerState state);
    // A channel the other side opened.
    void dataChannel(hvt::media::RtcDataChannel *channel);
    // Decoded video of a media section, as images (frames arrive on `frames`).
    void remoteVideo(int mline, hvt::media::VideoFrames *frames);
    // After close(): the pipeline has stopped and everything it held (threads,
    // elements, buffers) is released.
    void torndown();

private:
    struct Impl;
    friend struct Impl;
    friend class RtcDataChannel;

    void onCandidate(int mline, const QString &candidate);
    void onState(PeerState state);
    void judgeLink();
    void setState(PeerState state);
    void closeChannelsLocally();
    void onDataChannel(void *gstChannel);
    void onChannelEvent(void *gstChannel, int kind, const QByteArray &bytes);
    void onRemoteVideo(int mline, const std::shared_ptr<FrameTap> &tap);
    void settle(quint64 id, bool ok, const QString &sdpOrError);
    QCoro::Task<SessionDescription> create(bool offer);
    QCoro::Task<void> describe(bool local, SessionDescription description);
    std::optional<int> mlineFor(const IceCandidate &candidate) const;

    std::unique_ptr<Impl> d;
    PeerState m_state = PeerState::New;
    // What webrtcbin reports; m_state adds what the link watch finds.
    PeerState m_linkState = PeerState::New;
    QString m_localSdp;
    QString m_remoteSdp;
};

} // namespace hvt::media
