#include "pinning_io.h"

#include "pinning.h"

#include <QSslCertificate>
#include <QSslSocket>

namespace hvt {

HttpClient::HttpClient(bool pinned, QSslConfiguration ssl)
    : m_pinned(pinned)
    , m_ssl(std::move(ssl))
{
}

QNetworkRequest HttpClient::request(const QUrl &url) const
{
    QNetworkRequest r(url);
    applyTo(r);
    return r;
}

void HttpClient::applyTo(QNetworkRequest &request) const
{
    request.setSslConfiguration(m_ssl);
}

void HttpClient::applyTo(QSslSocket &socket) const
{
    socket.setSslConfiguration(m_ssl);
}

const QSslConfiguration &pinnedSecurityContext()
{
    static const QSslConfiguration context = [] {
        const auto roots = QSslCertificate::fromData(pinnedRootBundle(), QSsl::Pem);
        if (roots.size() != 13)
            qFatal("The pinned root bundle holds %d certificates, not 13", int(roots.size()));
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        // Replacing the list also stops Qt loading the system's roots on demand.
        c.setCaCertificates(roots);
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return c;
    }();
    return context;
}

HttpClient pinnedHttpClient()
{
    return HttpClient(true, pinnedSecurityContext());
}

HttpClient systemHttpClient()
{
    return HttpClient(false, QSslConfiguration::defaultConfiguration());
}

HttpClient httpClientFor(const QUrl &url, const QDateTime &now)
{
    return shouldPin(url, now) ? pinnedHttpClient() : systemHttpClient();
}

} // namespace hvt
