/*
 * Turns the way a session ended into text: a stable key for its reason, and the sentence to show.
 * A sentence from the error boundary takes precedence over the session's own text, but only for
 * chosen kinds of failure.
 */
#include "rtc/session_end.h"

#include "kit/error_boundary.h"

namespace hvt::rtc {

QString reasonKey(EndReason reason)
{
    switch (reason) {
    case EndReason::parent:
        return QStringLiteral("parent");
    case EndReason::device:
        return QStringLiteral("device");
    case EndReason::declined:
        return QStringLiteral("declined");
    case EndReason::ended:
        return QStringLiteral("ended");
    case EndReason::left:
        return QStringLiteral("left");
    case EndReason::timeout:
        return QStringLiteral("timeout");
    case EndReason::noAnswer:
        return QStringLiteral("noAnswer");
    case EndReason::offline:
        return QStringLiteral("offline");
    case EndReason::forbidden:
        return QStringLiteral("forbidden");
    case EndReason::unsupported:
        return QStringLiteral("unsupported");
    case EndReason::missed:
        return QStringLiteral("missed");
    case EndReason::failed:
        return QStringLiteral("failed");
    case EndReason::network:
        return QStringLiteral("network");
    case EndReason::noMedia:
        return QStringLiteral("noMedia");
    case EndReason::noMic:
        return QStringLiteral("noMic");
    case EndReason::noA11y:
        return QStringLiteral("noA11y");
    case EndReason::idle:
        return QStringLiteral("idle");
    case EndReason::limit:
        return QStringLiteral("limit");
    case EndReason::noCamera:
        return QStringLiteral("noCamera");
    case EndReason::busy:
        return QStringLiteral("busy");
    case EndReason::noVideo:
        return QStringLiteral("noVideo");
    case EndReason::full:
        return QStringLiteral("full");
    case EndReason::gone:
        return QStringLiteral("gone");
    }
    // The switch has no default label, so a compiler that checks enum switches can point out a new
    // enumerator without a case. A value outside the enumerators falls through to here and reads
    // as a plain failure.
    return QStringLiteral("failed");
}

QString reasonKey(const std::optional<EndReason> &reason)
{
    return reason ? reasonKey(*reason) : QString();
}

QString endSentence(const SessionEnd &end, const QString &own)
{
    if (!end.failure)
        return own;
    // The first five kinds replace the session's own text, the last three keep it. A session that
    // ended as timeout over a noConnection failure shows the connection sentence; over a cancelled
    // one it shows own.
    switch (failureKind(end.failure)) {
    case FailureKind::noConnection:
    case FailureKind::refused:
    case FailureKind::sessionEnded:
    case FailureKind::unexpectedReply:
    case FailureKind::unconfirmed:
        return failureSentence(end.failure);
    case FailureKind::notArrived:
    case FailureKind::cancelled:
    case FailureKind::other:
        break;
    }
    return own;
}

} // namespace hvt::rtc
