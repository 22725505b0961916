/*
 * Turns a caught exception into a kind, a sentence for the user and a line for the log. The
 * exception is rethrown and matched by type, so the order of the catch clauses is part of the
 * logic. failureSentence chooses its words from the kind, and noteFailure adds the log line.
 * finishAction ties them together at the end of runAction: it logs first, then shows the outcome
 * if the view still lives, and lets no exception out.
 */
#include "kit/error_boundary.h"

#include "kit/snack_bar.h"
#include "l10n/catalogue.h"

#include "errors.h"
#include "json_support.h"
#include "usage_day.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace hvt {

namespace {

Q_LOGGING_CATEGORY(lcAction, "hvt.action")

// A decoding fault as it may be logged: a parser quotes the bytes it stopped
// at (which can be part of a token), and an address can carry one too.
QString scrubbed(const char *what)
{
    QString text = QString::fromUtf8(what);
    // Everything from the marker on is cut, so "invalid literal; last read: 'ab'" is kept as
    // "invalid literal".
    const qsizetype quoted = text.indexOf(QLatin1String("; last read"));
    if (quoted >= 0)
        text.truncate(quoted);
    // Takes the whole run of non-space characters around "://", so the path and query disappear
    // together with the host.
    static const QRegularExpression address(QStringLiteral("\\S+://\\S*"));
    return text.replace(address, QStringLiteral("<address>"));
}

// What the log keeps of a failure; none for a cancelled one.
std::optional<QString> logLine(std::exception_ptr error)
{
    // UnconfirmedWrite has no clause of its own below, so this prefix carries that fact into the
    // clauses that add it.
    const QString unconfirmed
        = failureKind(error) == FailureKind::unconfirmed ? QStringLiteral("an unconfirmed change: ") : QString();
    try {
        // The JSON clause has to stay above std::exception, which is its base class; below it, the
        // error id would be lost from the log.
        std::rethrow_exception(error);
    } catch (const NetworkError &e) {
        // Never its text: it can hold the address, and the live channel's holds the ID token.
        return unconfirmed + QStringLiteral("no answer from the server (network error %1)").arg(e.code());
    } catch (const ApiException &e) {
        return unconfirmed + QStringLiteral("the server answered with status %1").arg(e.statusCode());
    } catch (const SessionEnded &) {
        return QStringLiteral("the session has ended");
    } catch (const Cancelled &) {
        return std::nullopt;
    } catch (const nlohmann::json::exception &e) {
        // Both values go into one arg() call, so a "%1" inside the parser's text is not taken for
        // a placeholder.
        return QStringLiteral("an unreadable reply (JSON error %1): %2").arg(QString::number(e.id), scrubbed(e.what()));
    } catch (const std::exception &e) {
        return unconfirmed + scrubbed(e.what());
    } catch (...) {
        return QStringLiteral("an exception of an unknown type");
    }
}

// A request the service no longer holds: the app's own words, never the
// service's, with what became of the time granted for it here.
QString answeredSentence(const EarlierGrant &earlier)
{
    const S &txt = l10n::texts();
    switch (earlier.fate) {
    case EarlierGrant::Fate::kept:
        return txt.requestAnsweredTimeKept(formatMinutes(earlier.minutes));
    case EarlierGrant::Fate::takenBack:
        return txt.requestAnsweredTimeTakenBack(formatMinutes(earlier.minutes));
    case EarlierGrant::Fate::none:
        break;
    }
    return txt.requestAlreadyAnswered();
}

// RequestAnswered is tried before ApiException so that the app's wording wins over the server's
// message. A message of nothing but spaces counts as missing and gives the general sentence;
// trimming is only for that test, and the text is returned as it came.
QString refusal(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestAnswered &e) {
        return answeredSentence(e.earlier());
    } catch (const ApiException &e) {
        if (!e.message().trimmed().isEmpty())
            return e.message();
    } catch (...) {
        // No server text to show: the general sentence below says it.
    }
    return l10n::texts().daCoLoiXayRa();
}

} // namespace

FailureKind failureKind(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is sorted out first.
    if (!error)
        return FailureKind::other;
    try {
        // UnconfirmedWrite is tested first, so a change that may have gone through is not reported
        // as a plain connection failure or a refusal.
        std::rethrow_exception(error);
    } catch (const UnconfirmedWrite &) {
        return FailureKind::unconfirmed;
    } catch (const NetworkError &) {
        return FailureKind::noConnection;
    } catch (const ApiException &e) {
        // Status 0 counts as no answer at all and 401 as a lost sign-in; other statuses, such as
        // 403 or 500, are refusals.
        if (e.statusCode() == 0)
            return FailureKind::noConnection;
        if (e.statusCode() == 401)
            return FailureKind::sessionEnded;
        return FailureKind::refused;
    } catch (const SessionEnded &) {
        return FailureKind::sessionEnded;
    } catch (const RulesNotArrived &) {
        return FailureKind::notArrived;
    } catch (const Cancelled &) {
        return FailureKind::cancelled;
    } catch (const FormatError &) {
        return FailureKind::unexpectedReply;
    } catch (const TypeError &) {
        return FailureKind::unexpectedReply;
    } catch (const nlohmann::json::exception &) {
        return FailureKind::unexpectedReply;
    } catch (...) {
        return FailureKind::other;
    }
}

QString failureSentence(std::exception_ptr error)
{
    const S &txt = l10n::texts();
    switch (failureKind(error)) {
    case FailureKind::noConnection:
        return txt.khongCoMangThuLai();
    case FailureKind::refused:
        return refusal(error);
    case FailureKind::sessionEnded:
        return txt.phienDangNhapDaHet();
    case FailureKind::unexpectedReply:
        return txt.ungDungKhongDocDuoc();
    case FailureKind::unconfirmed:
        return txt.outcomeUnknown();
    case FailureKind::notArrived:
        return txt.rulesNotArrived();
    case FailureKind::cancelled:
        // The empty sentence is the signal to show nothing; finishAction relies on it.
        return QString();
    case FailureKind::other:
        break;
    }
    return txt.daCoLoiXayRa();
}

QString noteFailure(std::exception_ptr error)
{
    // Null must stop here: logLine would rethrow it, and failureSentence would give the general
    // error sentence for it.
    if (!error)
        return QString();
    // A cancelled action has no log line, so it is neither logged nor shown.
    if (const std::optional<QString> line = logLine(error))
        qCWarning(lcAction).noquote() << "an action failed:" << *line;
    return failureSentence(error);
}

ActionReport saveReport()
{
    ActionReport report;
    // The success text is fixed when the report is made, while the failure text is looked up when
    // the failure happens, so a language change in between affects only the latter.
    report.success = l10n::texts().daLuuMayCuaCon();
    report.failure = [](const QString &sentence) { return l10n::texts().chuaLuuDuoc(sentence); };
    return report;
}

namespace detail {

bool finishAction(const QPointer<QWidget> &context, std::exception_ptr failure, const ActionReport &report) noexcept
{
    try {
        QString text = report.success;
        if (failure) {
            // Logging comes before the check of the view, so a failure is recorded even when its
            // view is gone.
            text = noteFailure(failure);
            // An empty sentence is left unwrapped, or a cancelled save would show up as a failed
            // one.
            if (!text.isEmpty() && report.failure && failureKind(failure) != FailureKind::unconfirmed)
                text = report.failure(text);
        }
        if (!context || text.isEmpty())
            return !failure;
        if (report.show) {
            report.show(text);
        } else {
            SnackBarOptions options;
            options.durationMs = 4000;
            showSnackBar(context, text, options);
        }
    } catch (...) {
        // Showing the outcome failed; nothing may leave the boundary.
        qCWarning(lcAction, "the outcome of an action could not be shown");
    }
    // The result tells how the action ended, whether or not its outcome could be shown.
    return !failure;
}

} // namespace detail

} // namespace hvt
