#include "net/server_address.h"

#include "build_config.h"

namespace hvt {

namespace {

QUrl &current()
{
    static QUrl url(QString::fromUtf8(config::serverBaseUrl));
    return url;
}

} // namespace

const QUrl &serverBaseUrl()
{
    return current();
}

void setServerBaseUrl(const QUrl &url)
{
    current() = url;
}

} // namespace hvt
