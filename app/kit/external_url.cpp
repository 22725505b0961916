#include "kit/external_url.h"

#include <QDesktopServices>

namespace hvt {

namespace {

UrlOpener &opener()
{
    static UrlOpener value;
    return value;
}

} // namespace

bool openExternalUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    if (const UrlOpener &open = opener())
        return open(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener value)
{
    opener() = std::move(value);
}

} // namespace hvt
