#pragma once

// Fakes for group calls: a socket that records what the controller sends
// (the media are the fake engine's, test_fake_engine.h).

#include "groups/group_call.h"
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

} // namespace hvt::testing
