#pragma once

// Fakes for group calls: a socket that records what the controller sends, and
// media whose peers record what the controller asks of them.

#include "groups/group_call.h"
#include "groups/group_call_media.h"
#include "media/video_frames.h"
#include "net/group_call_socket.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace hvt::testing {

// What a fake socket was given; outlives the socket, which the controller
// deletes when the call closes.
struct SocketRecord {
    // The "op" of each frame sent, in order.
    QStringList ops() const
    {
        QStringList out;
        for (const auto &s : sent)
            out.append(QString::fromStdString(Json::parse(s.toStdString()).value("op", "")));
        return out;
    }
    QList<Json> frames(const char *op) const
    {
        QList<Json> out;
        for (const auto &s : sent) {
            Json j = Json::parse(s.toStdString());
            if (j.value("op", "") == op)
                out.append(j);
        }
        return out;
    }
    QStringList sent;
    bool closedByUs = false;
};

class FakeGroupSocket : public GroupCallSocket {
public:
    explicit FakeGroupSocket(std::shared_ptr<SocketRecord> record)
        : rec(std::move(record))
    {
    }
    bool sendText(const QString &text) override
    {
        rec->sent.append(text);
        return true;
    }
    void close() override { rec->closedByUs = true; }
    void end(bool opened) { Q_EMIT closed(opened); }
    void deliver(const QString &text) { Q_EMIT textReceived(text); }
    std::shared_ptr<SocketRecord> rec;
};

struct LocalRecord {
    bool audioOn = true;
    bool videoOn = true;
    bool stopped = false;
};

class FakeLocalMedia : public GroupLocalMedia {
public:
    FakeLocalMedia(bool video, std::shared_ptr<LocalRecord> record)
        : m_video(video)
        , rec(std::move(record))
    {
    }
    bool hasAudio() const override { return true; }
    bool hasVideo() const override { return m_video; }
    void setAudioEnabled(bool on) override { rec->audioOn = on; }
    void setVideoEnabled(bool on) override { rec->videoOn = on; }
    QCoro::Task<bool> switchCamera() override { co_return true; }
    media::VideoFrames *preview() override { return m_video ? &frames : nullptr; }
    void stop() override { rec->stopped = true; }
    media::VideoFrames frames;

private:
    bool m_video;
    std::shared_ptr<LocalRecord> rec;
};

// Shared log of what every fake peer was asked, as "what:detail".
class FakePeerLink : public GroupPeerLink {
public:
    FakePeerLink(QStringList *log, Json ice, int index)
        : m_log(log)
        , ice(std::move(ice))
        , index(index)
    {
    }
    void addReceiveOnlyVideo() override { note(QStringLiteral("recvonly")); }
    QCoro::Task<media::SessionDescription> createOffer() override
    {
        note(QStringLiteral("offer"));
        co_return media::SessionDescription { QStringLiteral("offer"), QStringLiteral("v=0 offer") };
    }
    QCoro::Task<media::SessionDescription> createAnswer() override
    {
        note(QStringLiteral("answer"));
        co_return media::SessionDescription { QStringLiteral("answer"), QStringLiteral("v=0 answer") };
    }
    QCoro::Task<void> setLocalDescription(media::SessionDescription d) override
    {
        note(QStringLiteral("local:") + d.type);
        co_return;
    }
    QCoro::Task<void> setRemoteDescription(media::SessionDescription d) override
    {
        note(QStringLiteral("remote:") + d.type);
        co_return;
    }
    void addIceCandidate(const media::IceCandidate &c) override { note(QStringLiteral("cand:") + c.candidate); }
    void close() override { note(QStringLiteral("close")); }
    void note(const QString &what) { m_log->append(QString::number(index) + u':' + what); }
    void emitConnected() { Q_EMIT connected(); }
    void emitCandidate(const media::IceCandidate &c) { Q_EMIT localCandidate(c); }

    QStringList *m_log;
    Json ice;
    int index;
};

class FakeGroupMedia : public GroupCallMedia {
public:
    QCoro::Task<std::unique_ptr<GroupLocalMedia>> capture(bool audio, bool video) override
    {
        captures.append(QStringLiteral("%1%2").arg(audio ? "a" : "").arg(video ? "v" : ""));
        if ((video && !camera) || !microphone)
            throw media::MediaError("no device");
        lastLocal = std::make_shared<LocalRecord>();
        co_return std::unique_ptr<GroupLocalMedia>(std::make_unique<FakeLocalMedia>(video, lastLocal));
    }
    std::unique_ptr<GroupPeerLink> createPeer(const Json &ice, GroupLocalMedia *, bool video) override
    {
        ++peersMade;
        log.append(QString::number(peersMade) + (video ? QStringLiteral(":new video") : QStringLiteral(":new audio")));
        return std::make_unique<FakePeerLink>(&log, ice, peersMade);
    }
    void setSpeaker(bool on) override { speaker = on; }

    int peersMade = 0;
    bool camera = true;
    bool microphone = true;
    QStringList captures;
    QStringList log;
    std::shared_ptr<LocalRecord> lastLocal;
    std::optional<bool> speaker;
};

} // namespace hvt::testing
