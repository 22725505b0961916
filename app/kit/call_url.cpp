/*
 * Builds URLs for a few call schemes and hands them to the system, answering with a pending true
 * or false. The scheme is tested both when a URL is built and when one is opened, because a caller
 * can pass in a URL made elsewhere. A replaceable opener, held in one static value, comes before
 * the platform's own route.
 */
#include "kit/call_url.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>

namespace hvt {

namespace {

CallOpener &callOpener()
{
    static CallOpener value;
    return value;
}

bool isCallScheme(const QString &scheme)
{
    return scheme == QLatin1String("facetime") || scheme == QLatin1String("facetime-audio")
        || scheme == QLatin1String("tel");
}

#if defined(Q_OS_LINUX)
// The desktop's default application for the scheme, asked without a shell.
void askHandler(QObject *context, const QUrl &url, Completer<bool> done)
{
    auto *process = new QProcess(context);
    // Exit code zero alone is not enough: xdg-mime can succeed and print nothing when no default
    // application is set.
    QObject::connect(process, &QProcess::finished, process, [process, url, done](int code, QProcess::ExitStatus status) {
        const bool handled = status == QProcess::NormalExit && code == 0
            && !process->readAllStandardOutput().trimmed().isEmpty();
        process->deleteLater();
        done.complete(handled && QDesktopServices::openUrl(url));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
        // A process that never started sends no finished signal, so the answer is given here.
        // Other errors are left to the finished handler, which keeps the result from being
        // completed twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        done.complete(false);
    });
    process->start(QStringLiteral("xdg-mime"),
        { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + url.scheme() });
}
#endif

} // namespace

QUrl callUrl(const QString &scheme, const QString &target)
{
    if (!isCallScheme(scheme) || target.isEmpty())
        return {};
    QUrl url;
    url.setScheme(scheme);
    // Decoded mode takes the target literally, so a # or % in it stays part of the path.
    url.setPath(target, QUrl::DecodedMode);
    return url;
}

Pending<bool> openCallUrl(QObject *context, const QUrl &url)
{
    if (!url.isValid() || !isCallScheme(url.scheme()))
        return resolved(false);
    if (const CallOpener &open = callOpener())
        return resolved(open(url));
#if defined(Q_OS_LINUX)
    Completer<bool> done;
    askHandler(context, url, done);
    return done.pending();
#else
    (void)context;
    return resolved(QDesktopServices::openUrl(url));
#endif
}

void setCallOpener(CallOpener value)
{
    callOpener() = std::move(value);
}

} // namespace hvt
