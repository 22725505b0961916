#pragma once

// A store on a scripted live socket with a fake engine and clock, for the
// call, talk and camera session tests: relay messages in, what was sent out.

#include "rtc/session_context.h"
#include "rtc/session_end.h"
#include "test_fake_engine.h"
#include "test_family_store_support.h"

namespace hvt::testing {

struct SessionRig {
    explicit SessionRig(const char *fixture = "full.json")
    {
        h.serve(fixture);
        h.load();
        sent();
    }
    Device device(const char *id = "d-pc") const { return *h.device(QString::fromLatin1(id)); }
    // The store, the fake clock and the fake engine, as sessions take them.
    rtc::SessionContext context() { return { *h.store, h.clock, engine }; }
    void deliver(const Json &message)
    {
        h.live(message);
        settle();
    }
    Json started(const char *kind, const char *sid, const char *device = "d-pc")
    {
        return rcMessage(
            "started", Json { { "deviceId", device }, { "kind", kind }, { "sid", sid }, { "ice", Json::array() } });
    }
    // Relay messages sent since the last call, over whichever main socket was live.
    std::vector<Json> sent() { return mainMessagesSince(h.sockets, seen); }
    // "op:sid" of each message.
    QStringList ops() { return opsOf(sent()); }
    static QStringList opsOf(const std::vector<Json> &messages)
    {
        QStringList out;
        for (const Json &m : messages)
            out << QString::fromStdString(m.value("op", std::string())) + QStringLiteral(":")
                    + QString::fromStdString(m.value("sid", std::string()));
        return out;
    }
    // Advances the fake clock in steps, letting the loop run between them.
    void advance(qint64 ms, qint64 step = 1000)
    {
        while (ms > 0) {
            const qint64 now = std::min(ms, step);
            h.clock.advance(now);
            settle();
            ms -= now;
        }
    }

    Harness h;
    FakeEngine engine;
    qsizetype seen = 0;
};

// The key of how a session ended ("" while it has not), for comparing with the texts' keys.
inline QString endKey(const std::optional<rtc::EndReason> &reason)
{
    return rtc::reasonKey(reason);
}

inline QStringList textsOf(MemoryChannel *end, QStringList &out)
{
    QObject::connect(end, &DataChannel::textReceived, end, [&out](const QString &t) { out << t; });
    return out;
}

} // namespace hvt::testing
