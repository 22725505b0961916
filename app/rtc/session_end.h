#pragma once

// Why a session ended, as a value: the reason the session's own texts are
// chosen by, and, when a server call or the live channel failed underneath
// (no connection, the sign-in gone, the server refused), that failure itself,
// which the error boundary turns into the catalogue's sentence for its kind.
// A failure never collapses into "failed", so "no connection" and "signed
// out" do not read alike.

#include <QString>

#include <exception>
#include <optional>

namespace hvt::rtc {

enum class EndReason {
    parent, // the parent ended it
    device, // the child ended it
    declined, // the child ended or declined a call
    ended, // the parent left a group call
    left, // every other participant left a group call
    timeout,
    noAnswer,
    offline,
    forbidden,
    unsupported,
    missed,
    failed,
    network,
    noMedia,
    noMic,
    noA11y,
    idle,
    limit,
    noCamera,
    busy,
    noVideo,
    full,
    gone,
};

// The reason's key in the session texts ("parent", "noAnswer", …).
QString reasonKey(EndReason reason);
// The key of a reason that may be missing ("" for none).
QString reasonKey(const std::optional<EndReason> &reason);

struct SessionEnd {
    EndReason reason = EndReason::failed;
    // The failure of a server call or of the live channel behind the end.
    std::exception_ptr failure;
};

// The sentence that says how a session ended: the error boundary's for a
// failure of a kind it knows (no connection, signed out, refused, an
// unreadable reply), else `own`, the session's own text for its reason.
QString endSentence(const SessionEnd &end, const QString &own);

} // namespace hvt::rtc
