#pragma once

// The messages of the session relay ("rc" on the family live channel) and the
// signal data that one-to-one sessions and group calls exchange, as values.
// Reading is lenient and never throws: a field of another JSON type, or one
// longer than any real value, reads as missing, so an odd field costs that
// field and not the message. Writing keeps the keys in the order the relay
// expects.

#include "json_support.h"

#include <QString>

#include <optional>

namespace hvt::relay {

// What a real message holds at the most; a longer text is not one of them.
inline constexpr qsizetype MaxIdLength = 256;
inline constexpr qsizetype MaxSdpLength = 256 * 1024;
inline constexpr qsizetype MaxCandidateLength = 1024;

enum class Op { start, started, error, ready, signal, end, log, other };

struct Description {
    QString type; // "offer" or "answer"
    QString sdp;
    bool operator==(const Description &) const = default;
};

// A trickled ICE candidate; an empty text marks the end of the candidates.
struct Candidate {
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
    bool operator==(const Candidate &) const = default;
};

// The "data" of a signal: a description, a candidate (one object may carry
// both), or a lite message for the children without a peer connection.
struct SignalData {
    std::optional<Description> sdp;
    std::optional<Candidate> ice;
    bool lite = false;

    // Anything but an object reads as an empty one.
    static SignalData read(const Json &data);
    static Json description(const Description &description);
    // A candidate without text is the end of the candidates: none is made.
    static std::optional<Json> candidate(const Candidate &candidate);
};

// One incoming relay message.
struct Message {
    Op op = Op::other;
    std::optional<QString> deviceId;
    std::optional<QString> kind;
    std::optional<QString> sid;
    // "started": the ICE servers as the relay gave them (none when absent or null).
    std::optional<Json> ice;
    // "error": a whole number; a code given as text matches no code.
    std::optional<int> code;
    // "end": "parent" when the parent's side ended it.
    std::optional<QString> reason;
    // "signal": always an object.
    Json data = Json::object();

    // None unless "t" is "rc" or "rcLog".
    static std::optional<Message> read(const Json &message);
    bool endedByParent() const { return reason == QLatin1String("parent"); }
};

// What the parent sends: a start with the kind (none for remote control) and
// the kind's extra fields in their order, a signal, an end.
Json startMessage(const QString &deviceId, const std::optional<QString> &kind, const Json &extra = Json::object());
Json signalMessage(const QString &sid, Json data);
Json endMessage(const QString &sid);

} // namespace hvt::relay
