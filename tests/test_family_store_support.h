#pragma once

// Shared by the session's network tests: a scripted live socket, a token
// provider and a store on a fake clock (running coroutines: test_tasks.h).

#include "clock.h"
#include "control.h"
#include "fake_service.h"
#include "l10n/catalogue.h"
#include "net/api.h"
#include "net/family_store.h"
#include "net/live_socket.h"
#include "test_fixtures.h"
#include "test_tasks.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hvt::testing {

// A message of the session relay ("rc") with the given operation and fields.
inline Json rcMessage(const char *op, Json fields = Json::object())
{
    Json m = Json::object();
    m["t"] = "rc";
    m["op"] = op;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

inline QCoro::Task<std::optional<QString>> yieldToken(std::optional<QString> token)
{
    co_return token;
}

// Not a coroutine lambda: its captures would live in the closure, not the frame.
inline IdTokenProvider tokenProvider(std::optional<QString> token)
{
    return [token] { return yieldToken(token); };
}

// A live socket whose life the test scripts.
class FakeLiveSocket final : public LiveSocket {
public:
    explicit FakeLiveSocket(QUrl url)
        : url(std::move(url))
    {
    }

    bool sendText(const QString &text) override
    {
        if (closed || readiness() != Readiness::ready || refuseSends)
            return false;
        sent.append(text);
        if (sentLog)
            sentLog->append(text);
        return true;
    }
    void close() override
    {
        if (!closed && closeCounter)
            ++*closeCounter;
        closed = true;
        markFailed();
        markEnded();
    }

    void open() { markReady(); }
    void fail()
    {
        markFailed();
        markEnded();
    }
    void deliver(const QString &text) { Q_EMIT textReceived(text); }
    void end() { markEnded(); }

    QUrl url;
    QStringList sent;
    bool closed = false;
    bool refuseSends = false;
    int *closeCounter = nullptr;
    QStringList *sentLog = nullptr;
};

// Makes the fake sockets; by default each becomes ready on the next loop turn.
class FakeSockets {
public:
    enum class Mode { open, fail, hang };

    SocketConnector connector()
    {
        return [this](const QUrl &url) {
            auto *socket = new FakeLiveSocket(url);
            socket->closeCounter = &closes;
            if (QUrlQuery(url).queryItemValue(QStringLiteral("family")).isEmpty())
                socket->sentLog = &mainSent;
            made.push_back(socket);
            urls.push_back(url);
            QPointer<FakeLiveSocket> guard(socket);
            if (mode == Mode::open)
                QTimer::singleShot(0, socket, [guard] { guard->open(); });
            else if (mode == Mode::fail)
                QTimer::singleShot(0, socket, [guard] { guard->fail(); });
            return LiveSocketPtr(socket);
        };
    }

    // The sockets made for a family (none: the main socket), oldest first.
    std::vector<QPointer<FakeLiveSocket>> of(const std::optional<QString> &family = std::nullopt) const
    {
        std::vector<QPointer<FakeLiveSocket>> out;
        for (const auto &s : made) {
            if (!s)
                continue;
            const QString f = QUrlQuery(s->url).queryItemValue(QStringLiteral("family"), QUrl::FullyDecoded);
            if ((family && f == *family) || (!family && f.isEmpty()))
                out.push_back(s);
        }
        return out;
    }
    // Open (not closed) sockets of the family.
    int openCount(const std::optional<QString> &family = std::nullopt) const
    {
        int n = 0;
        for (const auto &s : of(family))
            n += s->closed ? 0 : 1;
        return n;
    }

    Mode mode = Mode::open;
    std::vector<QPointer<FakeLiveSocket>> made; // null once the store deleted them
    std::vector<QUrl> urls; // of every socket made
    // What every main socket sent, in order: a socket the store replaced
    // (after a missed heartbeat, say) takes its last messages with it.
    QStringList mainSent;
    int closes = 0; // sockets the store closed
};

// The JSON messages the main sockets sent from `seen` on, after letting the
// loop run; moves `seen` past them.
inline std::vector<Json> mainMessagesSince(const FakeSockets &sockets, qsizetype &seen)
{
    settle();
    std::vector<Json> out;
    const QStringList &all = sockets.mainSent;
    for (qsizetype i = seen; i < all.size(); ++i)
        if (all.at(i).startsWith(QLatin1Char('{')))
            out.push_back(json::parse(all.at(i).toUtf8()));
    seen = all.size();
    return out;
}

inline QByteArray fixture(const char *name)
{
    QFile f(fixturesDir() + QStringLiteral("/family/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

// A store on a fake clock with scripted sockets; REST goes to the stand-in
// service over real HTTP.
struct Harness {
    // `timedRequests`: the REST client's time limits run on the fake clock too
    // (by default they run on the system clock and never pass in a test).
    explicit Harness(bool timedRequests = false)
    {
        l10n::setCurrentLanguage(QStringLiteral("en")); // the texts tests compare
        fake::FakeService::Options options;
        options.simulate = false;
        service = std::make_unique<fake::FakeService>(options);
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        api = std::make_unique<Api>(service->baseUrl(),
            tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)), sockets.connector(),
            timedRequests ? static_cast<Clock &>(clock) : Clock::system());
        store = std::make_unique<FamilyStore>(*api, clock);
        QObject::connect(store.get(), &FamilyStore::changed, [this] { ++notifications; });
    }

    void serve(const char *name) { serveBody(fixture(name)); }
    void serveBody(const QByteArray &body)
    {
        service->control().clearAnswers();
        service->control().answer(QStringLiteral("/v1/family"), 200, body, "GET");
    }
    void load()
    {
        const int before = notifications;
        run(store->load());
        // The invitations follow the document on their own request: wait for
        // their notification so that a test's counts start after both.
        QElapsedTimer waited;
        waited.start();
        while (notifications < before + 2 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        settle();
    }
    const Device *device(const QString &id) const
    {
        for (const auto &d : store->devices())
            if (d.id == id)
                return &d;
        return nullptr;
    }
    FakeLiveSocket *mainSocket() const { return dynamic_cast<FakeLiveSocket *>(store->live().socket()); }
    void live(const Json &message, const std::optional<QString> &family = std::nullopt)
    {
        store->onLive(QString::fromUtf8(json::dump(message)), family);
    }

    std::unique_ptr<fake::FakeService> service;
    FakeClock clock;
    FakeSockets sockets;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    int notifications = 0;
};

} // namespace hvt::testing
