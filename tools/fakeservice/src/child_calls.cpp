/*
 * Plays the child's side of live sessions and places calls to the parent. serveLiveChannel matches
 * a channel's label and hooks replies onto its signals, so it keeps no state once it returns.
 * DialRinger works on its own timer: it picks a connected device, pushes a "dial" ring over the
 * live channel and keeps the id in m_open. An answer or a decline takes the id out of m_open; if
 * it is still there when the give-up time comes, an "end" is pushed.
 */
#include "child_calls.h"

#include "child_peer.h"
#include "family.h"
#include "instant.h"
#include "live_channel.h"
#include "peer_json.h"

#include <QDateTime>

namespace hvt::fake {

namespace {

void childCallsSend(ChildChannel *channel, const Json &message)
{
    channel->sendText(QString::fromUtf8(json::dump(message)));
}

} // namespace

bool serveLiveChannel(ChildChannel *channel)
{
    const QString label = channel->label();
    if (label == QLatin1String("call")) {
        // The child's camera and microphone are on.
        auto hello = [channel] { childCallsSend(channel, Json { { "video", true }, { "mic", true } }); };
        // The channel may already be open here, when waiting for opened alone could miss it, so
        // both cases are handled.
        if (channel->isOpen())
            hello();
        QObject::connect(channel, &DataChannel::opened, channel, hello);
        return true;
    }
    if (label == QLatin1String("cam")) {
        auto hello = [channel] {
            childCallsSend(channel, Json { { "cameras", 2 }, { "facing", "front" }, { "audio", false } });
        };
        if (channel->isOpen())
            hello();
        QObject::connect(channel, &DataChannel::opened, channel, hello);
        // Shared with the handler because the state must outlive this function. It starts at true
        // to agree with the "front" in the hello, so the first switch answers "back".
        auto facing = std::make_shared<bool>(true);
        QObject::connect(channel, &DataChannel::textReceived, channel, [channel, facing](const QString &text) {
            Json m;
            try {
                m = json::parse(text.toUtf8());
            } catch (const std::exception &) {
                return;
            }
            if (!m.is_object())
                return;
            if (const Json *audio = json::member(m, "audio"); audio && audio->is_boolean())
                childCallsSend(channel, Json { { "audio", audio->get<bool>() } });
            // The key alone flips the camera, whatever its value. A message with both "audio" and
            // "switch" gets two replies, audio first.
            if (json::member(m, "switch")) {
                *facing = !*facing;
                childCallsSend(channel, Json { { "facing", *facing ? "front" : "back" } });
            }
        });
        return true;
    }
    if (label == QLatin1String("talk")) {
        // The child keeps its microphone closed; it only hears the parent.
        return true;
    }
    return false;
}

DialRinger::DialRinger(FamilyArea &family, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_family(family)
    , m_live(live)
{
    // Single shot, because the first wait (45 s) differs from the later ones (480 s); the handler
    // restarts the timer itself.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ringSomeone();
        m_timer.start(RingEveryMs);
    });
    connect(&live, &LiveChannel::textReceived, this, &DialRinger::onText);
}

void DialRinger::start()
{
    m_timer.start(FirstRingMs);
}

void DialRinger::ringSomeone()
{
    QList<const DemoDevice *> callers;
    for (const DemoDevice &d : m_family.devices())
        if (!d.viewOnly && d.status.connected == true && d.status.features.contains(QStringLiteral("call")))
            callers.append(&d);
    if (callers.isEmpty())
        return;
    // m_next has already moved on when the next line reads it: the first ring has video, the
    // second has not. With two callers, the first therefore rings with video each time and the
    // second without.
    const DemoDevice *caller = callers.at(m_next++ % callers.size());
    ring(caller->id, m_next % 2 == 1);
}

QString DialRinger::ring(const QString &deviceId, bool video)
{
    const QString id = QStringLiteral("dial-%1-%2").arg(++m_rings).arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    m_open.insert(id);
    m_live.push(Json { { "t", "dial" }, { "op", "ring" }, { "id", json::str(id) }, { "deviceId", json::str(deviceId) },
        { "at", json::str(Instant(QDateTime::currentDateTimeUtc()).toIso()) }, { "video", video } });
    // Nothing cancels this timer on an answer; it finds the id gone from m_open and stays silent.
    QTimer::singleShot(GiveUpMs, this, [this, id, deviceId] {
        if (!m_open.contains(id))
            return;
        m_open.remove(id);
        m_live.push(Json { { "t", "dial" }, { "op", "end" }, { "id", json::str(id) }, { "deviceId", json::str(deviceId) } });
    });
    return id;
}

void DialRinger::onText(const QString &text, const QString &)
{
    // Text that does not open an object is skipped before parsing, so the lookups below work on an
    // object.
    if (!text.startsWith(QLatin1Char('{')))
        return;
    Json m;
    try {
        m = json::parse(text.toUtf8());
    } catch (const std::exception &) {
        return;
    }
    const auto t = json::textIfString(m, "t");
    if (t == QLatin1String("dial") && json::textIfString(m, "op") == QLatin1String("decline")) {
        if (const auto id = json::textIfString(m, "id"))
            answered(*id);
    } else if (t == QLatin1String("rc") && json::textIfString(m, "op") == QLatin1String("start")) {
        if (const auto id = json::textIfString(m, "answer"))
            answered(*id);
    }
}

} // namespace hvt::fake
