/*
 * Keeps one process-wide URL in a function-local static, so a reference handed out earlier sees a
 * later set.
 */
#include "net/server_address.h"

#include "build_config.h"

namespace hvt {

namespace {

QUrl &currentAddress()
{
    static QUrl url(QString::fromUtf8(config::serverBaseUrl));
    return url;
}

} // namespace

const QUrl &serverBaseUrl()
{
    return currentAddress();
}

void setServerBaseUrl(const QUrl &url)
{
    currentAddress() = url;
}

} // namespace hvt
