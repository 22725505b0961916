/*
 * Runs GETs through a waiting queue and a map of running replies that holds at most maxInFlight.
 * fetch() queues a job and pump() starts jobs while there is room; finish() and cancel() each free
 * a place and pump again, so the queue drains without a timer. Taking a job out of its container
 * before answering it is what keeps its callback from running twice. Nothing is locked, so calls
 * belong on the object's own thread.
 */
#include "net/tile_fetcher.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

namespace hvt {

namespace {

std::optional<qint64> maxAge(const QByteArray &cacheControl)
{
    // "public, max-age=3600" gives 3600. At most ten digits are captured, which fits qint64
    // without overflow.
    static const QRegularExpression re(QStringLiteral("(?:^|[,\\s])max-age\\s*=\\s*(\\d{1,10})"));
    const auto match = re.match(QString::fromLatin1(cacheControl));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

// An HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT"); invalid when it is none.
QDateTime httpDate(const QByteArray &text)
{
    QString plain = QString::fromLatin1(text).trimmed();
    // The date parser wants a numeric offset, so "07:28:00 GMT" becomes "07:28:00 +0000".
    if (plain.endsWith(QLatin1String(" GMT")))
        plain = plain.chopped(4) + QStringLiteral(" +0000");
    return QDateTime::fromString(plain, Qt::RFC2822Date);
}

bool isWeb(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

std::optional<qint64> TileFetcher::freshSeconds(
    const QByteArray &cacheControl, const QByteArray &expires, const QByteArray &date, const QDateTime &now)
{
    if (const auto age = maxAge(cacheControl))
        return age;
    const QDateTime until = httpDate(expires);
    if (!until.isValid())
        return std::nullopt;
    // Counted from the server's own clock when it gave it: the two clocks may differ.
    const QDateTime sent = httpDate(date);
    // Date 07:00:00 with Expires 07:10:00 gives 600 whatever this computer's clock says; an
    // Expires already past gives 0, not a negative age.
    return std::max<qint64>(0, (sent.isValid() ? sent : now).secsTo(until));
}

TileFetcher &TileFetcher::instance()
{
    static TileFetcher *fetcher = new TileFetcher; // shared by every map for the whole run
    return *fetcher;
}

TileFetcher::TileFetcher()
    : m_network(std::make_unique<QNetworkAccessManager>())
{
    // A redirect is not followed: its 3xx status reaches finish() and fails the 2xx test there.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

TileFetcher::~TileFetcher()
{
    for (auto it = m_running.begin(); it != m_running.end(); ++it) {
        // Disconnected first, because abort() emits finished, and finish() would erase from the
        // map during this loop.
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
}

quint64 TileFetcher::fetch(const QUrl &url, Done done)
{
    const quint64 id = m_nextId++;
    if (!isWeb(url)) {
        // Queued rather than called here, so the caller holds the id before its callback runs.
        answerLater(std::move(done), Result {});
        return id;
    }
    m_queue.push_back(Job { id, url, std::move(done) });
    pump();
    return id;
}

// An id neither queued nor running, such as one already answered, changes nothing.
void TileFetcher::cancel(quint64 id)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (it->id == id) {
            m_queue.erase(it);
            return;
        }
    for (auto it = m_running.begin(); it != m_running.end(); ++it)
        if (it->id == id) {
            QNetworkReply *reply = it.key();
            // The reply is read out before erase() invalidates the iterator. Erasing drops the
            // callback unrun.
            m_running.erase(it);
            reply->disconnect(this);
            if (!reply->isFinished())
                reply->abort();
            reply->deleteLater();
            pump();
            return;
        }
}

void TileFetcher::pump()
{
    while (m_running.size() < maxInFlight && !m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        start(std::move(job));
    }
}

void TileFetcher::start(Job job)
{
    QNetworkRequest request(job.url);
    request.setRawHeader("User-Agent", m_userAgent);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);
    ++m_sent;
    m_running.insert(reply, std::move(job));
    // A server that sends more than a tile's worth is cut off, not buffered.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        // abort() leads to finished, so the job is still answered, with ok false.
        if (received > maxTileBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void TileFetcher::finish(QNetworkReply *reply)
{
    // Deferred, since this runs inside the reply's own signal.
    reply->deleteLater();
    const auto it = m_running.find(reply);
    if (it == m_running.end())
        return;
    Job job = std::move(*it);
    m_running.erase(it);
    Result result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && result.status >= 200 && result.status < 300) {
        result.bytes = reply->readAll();
        // An empty body counts as a failure even with status 200; exactly 1,048,576 bytes still
        // pass.
        result.ok = !result.bytes.isEmpty() && result.bytes.size() <= maxTileBytes;
        result.maxAgeSeconds = freshSeconds(reply->rawHeader("Cache-Control"), reply->rawHeader("Expires"),
            reply->rawHeader("Date"), QDateTime::currentDateTimeUtc());
    }
    // The job has left the map by now, so the callback may itself call fetch() or cancel().
    pump();
    if (job.done)
        job.done(result);
}

void TileFetcher::answerLater(Done done, Result result)
{
    // With this object as context, the pending answer is dropped if the fetcher is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), result = std::move(result)] {
            if (done)
                done(result);
        },
        Qt::QueuedConnection);
}

} // namespace hvt
