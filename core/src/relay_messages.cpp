#include "relay_messages.h"

#include "lite_frames.h"
#include "peer_json.h"
#include "webrtc_sdp.h"

namespace hvt::relay {

namespace {

std::optional<QString> boundedText(const Json &object, const char *key, qsizetype max)
{
    std::optional<QString> text = json::textIfString(object, key);
    if (text && text->size() > max)
        return std::nullopt;
    return text;
}

Op opOf(const QString &t, const QString &op)
{
    if (t == QLatin1String("rcLog"))
        return Op::log;
    static const std::pair<const char *, Op> ops[] = { { "start", Op::start }, { "started", Op::started },
        { "error", Op::error }, { "ready", Op::ready }, { "signal", Op::signal }, { "end", Op::end } };
    for (const auto &[name, value] : ops)
        if (op == QLatin1String(name))
            return value;
    return Op::other;
}

Json envelope(const char *op)
{
    Json message = Json::object();
    message["t"] = "rc";
    message["op"] = op;
    return message;
}

} // namespace

SignalData SignalData::read(const Json &data)
{
    SignalData out;
    out.lite = LiteFrames::isLite(data);
    if (const Json *sdp = json::objectIfObject(data, "sdp")) {
        const auto type = boundedText(*sdp, "type", MaxIdLength);
        const auto text = boundedText(*sdp, "sdp", MaxSdpLength);
        if (type && text)
            out.sdp = Description { *type, *text };
    }
    if (const Json *ice = json::objectIfObject(data, "ice")) {
        Candidate c;
        c.candidate = boundedText(*ice, "candidate", MaxCandidateLength).value_or(QString());
        c.sdpMid = boundedText(*ice, "sdpMid", MaxIdLength);
        // JSON reads every non-negative index as unsigned: the range alone decides.
        c.sdpMLineIndex = json::wholeIfInRange(*ice, "sdpMLineIndex", 0, MaxMediaSections - 1);
        out.ice = std::move(c);
    }
    return out;
}

Json SignalData::description(const Description &description)
{
    Json sdp = Json::object();
    sdp["type"] = json::str(description.type);
    sdp["sdp"] = json::str(description.sdp);
    Json data = Json::object();
    data["sdp"] = std::move(sdp);
    return data;
}

std::optional<Json> SignalData::candidate(const Candidate &candidate)
{
    if (candidate.candidate.isEmpty())
        return std::nullopt;
    Json ice = Json::object();
    ice["candidate"] = json::str(candidate.candidate);
    ice["sdpMid"] = candidate.sdpMid ? json::str(*candidate.sdpMid) : Json(nullptr);
    ice["sdpMLineIndex"] = candidate.sdpMLineIndex ? Json(*candidate.sdpMLineIndex) : Json(nullptr);
    Json data = Json::object();
    data["ice"] = std::move(ice);
    return data;
}

std::optional<Message> Message::read(const Json &message)
{
    const QString t = json::textIfString(message, "t").value_or(QString());
    if (t != QLatin1String("rc") && t != QLatin1String("rcLog"))
        return std::nullopt;
    Message m;
    m.op = opOf(t, json::textIfString(message, "op").value_or(QString()));
    m.deviceId = boundedText(message, "deviceId", MaxIdLength);
    m.kind = boundedText(message, "kind", MaxIdLength);
    m.sid = boundedText(message, "sid", MaxIdLength);
    if (const Json *ice = json::member(message, "ice"))
        m.ice = *ice;
    m.code = json::wholeIfInRange(message, "code", 0, 999);
    m.reason = boundedText(message, "reason", MaxIdLength);
    if (const Json *data = json::objectIfObject(message, "data"))
        m.data = *data;
    return m;
}

Json startMessage(const QString &deviceId, const std::optional<QString> &kind, const Json &extra)
{
    Json message = envelope("start");
    message["deviceId"] = json::str(deviceId);
    if (kind)
        message["kind"] = json::str(*kind);
    // The kind's fields follow the envelope and never replace it: an extra
    // field named like one (a value that came from elsewhere) would turn the
    // start into another message or send it to another device.
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it)
            if (!message.contains(it.key()) && it.key() != "kind")
                message[it.key()] = it.value();
    return message;
}

Json signalMessage(const QString &sid, Json data)
{
    Json message = envelope("signal");
    message["sid"] = json::str(sid);
    message["data"] = std::move(data);
    return message;
}

Json endMessage(const QString &sid)
{
    Json message = envelope("end");
    message["sid"] = json::str(sid);
    return message;
}

} // namespace hvt::relay
