#pragma once

// The parent's side of one group call, on the session core. Every
// participant is connected to every other by a peer connection of its own (a
// mesh); the server admits participants and relays their signalling over the
// call's own socket. The participant that arrives offers to those already
// there; they only answer. The local microphone and camera are captured once
// and their encoded tracks go to every peer.

#include "rtc/session.h"

#include "json_support.h"
#include "media/rtc_engine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace hvt {
class Timer;
}
namespace hvt::media {
class VideoFrames;
}
namespace hvt::rtc {
class PeerLink;
}

namespace hvt {

class GroupCallSocket;

enum class GroupCallPhase { idle, calling, live, ended, failed };

struct GroupCallPeer {
    QString id;
    QString name;
    std::unique_ptr<rtc::PeerLink> link;
    QPointer<media::VideoFrames> video;
    bool videoOn = true; // the participant's camera, from its "media" messages
    bool mic = true;
    bool hasVideo = false; // a first frame has been shown
    bool connected = false;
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
    // The STUN server peers use when the reply names no ICE server; empty: none.
    QString fallbackStun;
    qint64 noAnswerMs = 55'000;
    // What the call is, for the page of a call that comes while it runs.
    QString label;
};

class GroupCallController : public rtc::Session {
    Q_OBJECT
public:
    GroupCallController(rtc::SessionContext context, GroupCallConfig config, QObject *parent = nullptr);
    ~GroupCallController() override;

    GroupCallPhase phase() const { return rtc::phaseOf<GroupCallPhase>(stage()); }
    std::optional<rtc::EndReason> why() const { return endReason(); }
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
    // The call ended "network" because its socket closed under it (the service
    // or this computer's connection went), not because the links to every
    // participant were lost while the socket stayed.
    bool socketLost() const { return m_socketLost; }
    media::VideoFrames *localPreview() const;
    // The ICE servers every new peer gets.
    Json iceServers() const;

    QCoro::Task<void> start();
    void leave(rtc::EndReason why = rtc::EndReason::ended);
    void setMic(bool on);
    void setCam(bool on);
    QCoro::Task<void> switchCamera();
    void setSpeaker(bool on);

    // One frame of the socket, as received (tests feed it directly).
    void receive(const QString &text);

Q_SIGNALS:
    // kind: "joined", "left", "lost" (the link to the participant) or "declined".
    void toast(const QString &kind, const QString &name);

private:
    void endOnDispose() override;
    void onDisposed() override;
    void releaseSession() override;

    QCoro::Task<media::StreamPtr> capture();
    QCoro::Task<void> handle(Json message);
    QCoro::Task<void> onSignal(QString from, Json data);
    QCoro::Task<void> offer(std::shared_ptr<GroupCallPeer> peer);
    std::shared_ptr<GroupCallPeer> find(const QString &id) const;
    std::shared_ptr<GroupCallPeer> getOrCreate(const QString &id, const QString &name);
    void watch(const std::shared_ptr<GroupCallPeer> &peer);
    bool present(const std::shared_ptr<GroupCallPeer> &peer) const;
    void goLive();
    void takeStartTime(const Json *value);
    void send(const Json &message);
    void signalTo(const QString &id, const Json &data);
    void sendMedia();
    void dropPeer(const std::shared_ptr<GroupCallPeer> &peer);
    void onLeft(const std::shared_ptr<GroupCallPeer> &peer);
    void onLost(const std::shared_ptr<GroupCallPeer> &peer);
    void onSocketClosed(bool opened);
    QDateTime now() const;

    GroupCallConfig m_config;
    QList<std::shared_ptr<GroupCallPeer>> m_peers;
    media::StreamPtr m_local;
    std::unique_ptr<GroupCallSocket> m_socket;
    Json m_ice = Json::array();
    std::unique_ptr<Timer> m_noAnswer;
    std::optional<QDateTime> m_connectedAt;
    bool m_micOn = true;
    bool m_camOn = true;
    bool m_frontCamera = true;
    quint64 m_round = 0; // a new start makes the work of an older one stale
    bool m_socketLost = false;
};

// The end reason of a failed start or join request: "full" and "gone" by
// the status (or the words of a server that does not give one), else "failed".
rtc::EndReason groupCallFailureReason(std::exception_ptr error);

} // namespace hvt
