#include "pinning.h"

#include "build_config.h"

#include <QFile>

// Outside any namespace, as the resource system requires; the library is
// static, so nothing else would pull its resources into the program.
static void initCoreResources()
{
    Q_INIT_RESOURCE(core);
}

namespace hvt {

QString serviceDomain()
{
    return QString::fromUtf8(config::serviceDomain).toLower();
}

const QDateTime &pinningExpires()
{
    static const QDateTime expires(QDate(2029, 1, 1), QTime(0, 0), Qt::UTC);
    return expires;
}

const QByteArray &pinnedRootBundle()
{
    static const QByteArray bundle = [] {
        initCoreResources();
        QFile file(QStringLiteral(":/hvt/core/pinned_roots.pem"));
        // A build without its bundle must not quietly trust nothing or everything.
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The pinned root bundle is missing from the build");
        return file.readAll();
    }();
    return bundle;
}

bool isPinnedHost(const QString &host)
{
    const QString h = host.toLower();
    const QString domain = serviceDomain();
    return h == domain || h.endsWith(QLatin1Char('.') + domain);
}

bool shouldPin(const QUrl &url, const QDateTime &now)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("wss"))
        return false;
    return isPinnedHost(url.host()) && now < pinningExpires();
}

} // namespace hvt
