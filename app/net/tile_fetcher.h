#pragma once

// Map tiles come from tile servers, not from the service: plain GETs with the
// computer's own trust store, a few at a time, each answered once on the loop.
// Only http and https addresses are fetched.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace hvt {

class TileFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int maxInFlight = 6;
    static constexpr qint64 maxTileBytes = 1 << 20;
    static constexpr int timeoutMs = 15'000;

    struct Result {
        bool ok = false;
        int status = 0; // the HTTP status; 0 when no answer came
        QByteArray bytes;
        std::optional<qint64> maxAgeSeconds; // how long the server asks it kept, when it says
    };
    using Done = std::function<void(const Result &result)>;

    static TileFetcher &instance();
    TileFetcher();
    ~TileFetcher() override;

    // Queues one GET; `done` runs on a later turn of the loop unless the
    // request was cancelled first.
    quint64 fetch(const QUrl &url, Done done);
    void cancel(quint64 id);

    // How long a tile may be kept as its answer says: Cache-Control's max-age,
    // else Expires against the answer's Date (or `now` without one); none when
    // it says neither.
    static std::optional<qint64> freshSeconds(
        const QByteArray &cacheControl, const QByteArray &expires, const QByteArray &date, const QDateTime &now);

    // Tile servers ask every client to say who it is.
    void setUserAgent(const QByteArray &userAgent) { m_userAgent = userAgent; }
    QByteArray userAgent() const { return m_userAgent; }

    // Requests sent so far (benchmarks, tests).
    quint64 sent() const { return m_sent; }
    int queued() const { return int(m_queue.size()); }
    int inFlight() const { return int(m_running.size()); }

private:
    struct Job {
        quint64 id;
        QUrl url;
        Done done;
    };

    void pump();
    void start(Job job);
    void finish(QNetworkReply *reply);
    void answerLater(Done done, Result result);

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::deque<Job> m_queue;
    QHash<QNetworkReply *, Job> m_running;
    QByteArray m_userAgent;
    quint64 m_nextId = 1;
    quint64 m_sent = 0;
};

} // namespace hvt
