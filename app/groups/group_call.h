#pragma once

// The parent's side of one group call. Every participant is connected to
// every other by a peer connection of its own (a mesh); the server admits
// participants and relays their signalling over the call's own socket. The
// participant that arrives offers to those already there; they only answer.
// The local microphone and camera are captured once and sent to every peer.

#include "groups/group_call_media.h"
#include "json_support.h"
#include "media/media_types.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace hvt::media {
class VideoFrames;
}

namespace hvt {

class GroupCallSocket;

enum class GroupCallPhase { idle, calling, live, ended, failed };

struct GroupCallPeer {
    QString id;
    QString name;
    std::unique_ptr<GroupPeerLink> connection;
    QPointer<media::VideoFrames> video;
    bool videoOn = true; // the participant's camera, from its "media" messages
    bool mic = true;
    bool hasVideo = false; // a first frame has been shown
    bool connected = false;
    bool remoteSet = false;
    QList<media::IceCandidate> pendingCandidates;
};

struct GroupCallConfig {
    // Starts or joins the call; gives the server's reply (token, ICE servers, "joined").
    std::function<QCoro::Task<Json>()> requestCall;
    // Opens the call's socket for the reply's token.
    std::function<std::unique_ptr<GroupCallSocket>(const QString &token)> openSocket;
    bool videoCall = true;
    bool starting = true;
    // True: the ringback tone plays; false: it stops.
    std::function<void(bool)> ringback;
    GroupCallMedia *media = nullptr;
    // The STUN server peers use when the reply names no ICE server; empty: none.
    QString fallbackStun;
    int noAnswerMs = 55'000;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class GroupCallController : public QObject {
    Q_OBJECT
public:
    explicit GroupCallController(GroupCallConfig config, QObject *parent = nullptr);
    ~GroupCallController() override;

    GroupCallPhase phase() const { return m_phase; }
    bool isActive() const { return m_phase == GroupCallPhase::calling || m_phase == GroupCallPhase::live; }
    const std::optional<QString> &why() const { return m_why; }
    // The other participants in the order they became known.
    const QList<std::shared_ptr<GroupCallPeer>> &peers() const { return m_peers; }
    const GroupCallPeer *peer(const QString &id) const;
    bool micOn() const { return m_micOn; }
    bool camOn() const { return m_camOn; }
    bool frontCamera() const { return m_frontCamera; }
    bool hasCamera() const;
    bool videoCall() const { return m_config.videoCall; }
    bool starting() const { return m_config.starting; }
    const std::optional<QDateTime> &connectedAt() const { return m_connectedAt; }
    media::VideoFrames *localPreview() const;
    // The ICE servers every new peer gets.
    Json iceServers() const;

    QCoro::Task<void> start();
    void leave(const QString &why = QStringLiteral("ended"));
    void setMic(bool on);
    void setCam(bool on);
    QCoro::Task<void> switchCamera();
    void setSpeaker(bool on);
    // Leaves an active call; afterwards nothing is notified.
    void dispose();

    // One frame of the socket, as received (tests feed it directly).
    void receive(const QString &text);

Q_SIGNALS:
    void changed();
    // kind: "joined", "left" or "declined".
    void toast(const QString &kind, const QString &name);

private:
    QCoro::Task<void> handle(Json message);
    QCoro::Task<void> onSignal(QString from, Json data);
    QCoro::Task<void> offer(std::shared_ptr<GroupCallPeer> peer);
    std::shared_ptr<GroupCallPeer> find(const QString &id) const;
    std::shared_ptr<GroupCallPeer> getOrCreate(const QString &id, const QString &name);
    bool present(const std::shared_ptr<GroupCallPeer> &peer) const;
    void goLive();
    void takeStartTime(const Json *value);
    void send(const Json &message);
    void signalTo(const QString &id, const Json &data);
    void sendMedia();
    void dropPeer(const std::shared_ptr<GroupCallPeer> &peer);
    void close(GroupCallPhase phase, const QString &reason);
    void fail(const QString &reason) { close(GroupCallPhase::failed, reason); }
    void onSocketClosed(bool opened);
    void notify();

    GroupCallConfig m_config;
    GroupCallPhase m_phase = GroupCallPhase::idle;
    std::optional<QString> m_why;
    QList<std::shared_ptr<GroupCallPeer>> m_peers;
    std::unique_ptr<GroupLocalMedia> m_local;
    std::unique_ptr<GroupCallSocket> m_socket;
    Json m_ice = Json::array();
    QTimer m_noAnswer;
    std::optional<QDateTime> m_connectedAt;
    bool m_micOn = true;
    bool m_camOn = true;
    bool m_frontCamera = true;
    bool m_disposed = false;
    quint64 m_round = 0; // a new start makes the work of an older one stale
};

// The end reason for a failed start or join request.
QString groupCallFailureReason(std::exception_ptr error);

} // namespace hvt
