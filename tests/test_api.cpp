// The REST client against the stand-in service over real HTTP on 127.0.0.1.
#include "test_main.h"
#include "control.h"
#include "fake_service.h"
#include "kit/error_boundary.h"
#include "kit/pending.h"
#include "l10n/catalogue.h"
#include "net/api.h"
#include "net/request_deadline.h"
#include "service_limits.h"
#include "test_family_store_support.h"
#include "test_scripted_server.h"

#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using namespace hvt;
using namespace hvt::testing;

namespace {

const QString demoToken = QString::fromLatin1(fake::FakeService::demoToken);

fake::FakeService::Options still()
{
    fake::FakeService::Options o;
    o.simulate = false;
    return o;
}

// A token that comes when the test says so.
QCoro::Task<std::optional<QString>> awaitToken(Pending<std::optional<QString>> token)
{
    // Taken by value, the Pending lives in the coroutine's frame for as long as the call waits,
    // after the lambda that started it has returned.
    co_return co_await token;
}

using Reply = ScriptedServer::Reply;

// A call to the scripted server on a fake clock: the failure's kind, or
// none when the call gave a value.
struct ScriptedCall {
    ScriptedServer server;
    FakeClock clock;
    // Declared after the server and the clock so that it is destroyed before them: it was built
    // with both.
    std::unique_ptr<Api> api;

    ScriptedCall()
    {
        // QVERIFY would only return from the constructor and let the test go on without an Api;
        // qFatal ends the run.
        if (!server.listen())
            qFatal("the scripted server cannot listen");
        api = std::make_unique<Api>(server.baseUrl(), tokenProvider(demoToken), connectServerSocket, clock);
    }
    std::shared_ptr<Outcome<Json>> start(const QByteArray &method)
    {
        // A DELETE gets no body here although it is a write, so its rows cover a write with
        // nothing to send.
        std::optional<Json> body;
        if (method == "PUT" || method == "POST")
            body = Json { { "lockedNow", true } };
        return testing::start(api->call(method, QStringLiteral("/v1/probe"), body));
    }
};

// A reply whose progress the test makes.
class ProgressReply final : public QNetworkReply {
public:
    ProgressReply() { open(QIODevice::ReadOnly); }
    // Each call reports one byte more than the last; a total of -1 is Qt's value for an unknown
    // length.
    void progress() { Q_EMIT downloadProgress(++m_received, -1); }
    void abort() override { aborted = true; }
    bool aborted = false;

protected:
    qint64 readData(char *, qint64) override { return -1; }

private:
    qint64 m_received = 0;
};

// An outcome still running has no error either and would read as none, so both callers wait for
// its end first.
std::optional<FailureKind> kindOf(const std::shared_ptr<Outcome<Json>> &out)
{
    if (!out->error)
        return std::nullopt;
    return failureKind(out->error);
}

} // namespace

// QtTest runs the private slots in order, a slot with a `_data` twin once for each row that twin
// adds. The class has no data members: what a test needs it builds itself, so nothing is left in
// the object for the next.
class TestApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each row. vietnameseTexts leaves the language at "vi", and other
    // tests compare English messages and an "en" header.
    void init() { l10n::setCurrentLanguage(QStringLiteral("en")); }

    // The rows fix these rules: a 2xx body is decoded, an empty one to null; otherwise a small
    // body's text under "error" is the message; failing that, 502 and 503 give the general
    // sentence and the other statuses here "Error" with the number. So 504 with
    // {"error":"Maintenance"} reads "Maintenance", and 403 with {"error":5} reads "Error 403".
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected"); // the decoded value, "null" for none
        QTest::addColumn<QString>("message"); // the ApiException's, or empty for a success

        const QString unavailable
            = QStringLiteral("The server is temporarily unavailable. Please try again in a few minutes.");
        // Member b stands before a on both sides: decoding must keep the order of the members, not
        // sort them.
        QTest::newRow("object") << 200 << QByteArray(R"({"b":1,"a":[true]})") << QByteArray(R"({"b":1,"a":[true]})")
                                << QString();
        QTest::newRow("empty 200") << 200 << QByteArray() << QByteArray("null") << QString();
        QTest::newRow("204") << 204 << QByteArray() << QByteArray("null") << QString();
        QTest::newRow("literal null") << 200 << QByteArray("null") << QByteArray("null") << QString();
        QTest::newRow("bare number") << 201 << QByteArray("42") << QByteArray("42") << QString();
        QTest::newRow("bare text") << 200 << QByteArray(R"("ok")") << QByteArray(R"("ok")") << QString();
        QTest::newRow("list") << 200 << QByteArray("[1,2]") << QByteArray("[1,2]") << QString();
        QTest::newRow("server text") << 403 << QByteArray(R"({"error":"Not your family"})") << QByteArray()
                                     << QStringLiteral("Not your family");
        QTest::newRow("error not a text")
            << 403 << QByteArray(R"({"error":5})") << QByteArray() << QStringLiteral("Error 403");
        QTest::newRow("no error key") << 403 << QByteArray("{}") << QByteArray() << QStringLiteral("Error 403");
        QTest::newRow("html page") << 403 << QByteArray("<html><body>Forbidden</body></html>") << QByteArray()
                                   << QStringLiteral("Error 403");
        QTest::newRow("list body") << 400 << QByteArray(R"(["error"])") << QByteArray() << QStringLiteral("Error 400");
        QTest::newRow("503 empty") << 503 << QByteArray() << QByteArray() << unavailable;
        QTest::newRow("502") << 502 << QByteArray("Bad gateway") << QByteArray() << unavailable;
        QTest::newRow("504 with server text")
            << 504 << QByteArray(R"({"error":"Maintenance"})") << QByteArray() << QStringLiteral("Maintenance");
        QTest::newRow("500") << 500 << QByteArray() << QByteArray() << QStringLiteral("Error 500");
        QTest::newRow("505") << 505 << QByteArray() << QByteArray() << QStringLiteral("Error 505");
        QTest::newRow("304") << 304 << QByteArray() << QByteArray() << QStringLiteral("Error 304");
        // Read for its text only when small: a huge one is not parsed on the UI thread.
        QTest::newRow("10 MB of error text") << 400 << "{\"error\":\"" + QByteArray(10 * 1024 * 1024, 'e') + "\"}"
                                             << QByteArray() << QStringLiteral("Error 400");
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QFETCH(QString, message);

        fake::FakeService service(still());
        QVERIFY(service.listen());
        service.control().answer(QStringLiteral("/v1/probe"), status, body);
        Api api(service.baseUrl(), tokenProvider(demoToken));
        // One path serves both sorts of row: a value fails the test if a message was expected, and
        // an ApiException fails it if none was.
        try {
            const Json value = run(api.call("GET", QStringLiteral("/v1/probe")));
            QVERIFY2(message.isEmpty(), "a failure was expected");
            QCOMPARE(json::dump(value), expected);
        } catch (const ApiException &e) {
            QVERIFY2(!message.isEmpty(), e.what());
            QCOMPARE(e.statusCode(), status);
            QCOMPARE(e.message(), message);
            QCOMPARE(e.toString(), message);
        }
    }

    void aBodyThatIsNotJsonFailsToDecode()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        service.control().answer(QStringLiteral("/v1/probe"), 200, "<html>");
        // 0xE9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence, which the closing
        // quote cannot continue. The reply must be rejected, not repaired with replacement
        // characters.
        service.control().answer(QStringLiteral("/v1/latin1"), 200, "\"caf\xe9\"");
        Api api(service.baseUrl(), tokenProvider(demoToken));
        QVERIFY_THROWS_EXCEPTION(FormatError, run(api.call("GET", QStringLiteral("/v1/probe"))));
        QVERIFY_THROWS_EXCEPTION(FormatError, run(api.call("GET", QStringLiteral("/v1/latin1"))));
    }

    void redirectsAreFailures()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        // The target belongs to the same service, so a redirect that was followed would show up
        // among its recorded requests.
        service.control().answer(QStringLiteral("/v1/moved"), 302, {}, {}, -1,
            { { "location", service.baseUrl().toString().toUtf8() + "/v1/family" } });
        Api api(service.baseUrl(), tokenProvider(demoToken));
        try {
            run(api.call("GET", QStringLiteral("/v1/moved")));
            // Needed because the checks sit in the catch block: without it a call that succeeded
            // would pass them by unseen.
            QFAIL("a redirect must fail");
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode(), 302);
            QCOMPARE(e.message(), QStringLiteral("Error 302"));
        }
        // Not followed: the family document was never asked for.
        for (const auto &r : service.control().requests())
            QVERIFY(r.path != QLatin1String("/v1/family"));
    }

    void headersAndBody()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        service.control().answer(QStringLiteral("/v1/probe"), 200, "{}");
        Api api(service.baseUrl(), tokenProvider(demoToken));

        run(api.call("GET", QStringLiteral("/v1/probe")));
        // Putting z before a and using é shows that the body keeps the order given and goes out as
        // UTF-8, é as the bytes C3 A9.
        const Json body { { "z", 1 }, { "a", "é" } };
        run(api.call("PUT", QStringLiteral("/v1/probe"), body));

        const auto &requests = service.control().requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].authorization, "Bearer " + demoToken.toUtf8());
        QCOMPARE(requests[0].acceptLanguage, QByteArray("en"));
        QVERIFY(requests[0].contentType.isEmpty()); // a content type only goes with a body
        QVERIFY(requests[0].body.isEmpty());
        QCOMPARE(requests[1].contentType, QByteArray("application/json; charset=utf-8"));
        QCOMPARE(requests[1].body, QByteArray("{\"z\":1,\"a\":\"\xc3\xa9\"}"));

        // headers() also lists a content type, in third place and without the charset that the PUT
        // above was sent with.
        const Headers h = run(api.headers());
        QCOMPARE(h.size(), 3);
        QCOMPARE(h[2], (std::pair<QByteArray, QByteArray>("content-type", "application/json")));
    }

    void vietnameseTexts()
    {
        l10n::setCurrentLanguage(QStringLiteral("vi"));
        fake::FakeService service(still());
        QVERIFY(service.listen());
        service.control().answer(QStringLiteral("/v1/none"), 404);
        Api api(service.baseUrl(), tokenProvider(demoToken));
        try {
            run(api.call("GET", QStringLiteral("/v1/none")));
            QFAIL("404 must fail");
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode(), 404);
            QCOMPARE(e.message(), QStringLiteral("Lỗi 404"));
        }
        QCOMPARE(service.control().requests().back().acceptLanguage, QByteArray("vi"));
        // Comparing with the English sentence is enough to show that the text was translated; the
        // status is 0 because no HTTP reply stands behind it.
        QVERIFY(noConnectionException().message() != QStringLiteral("No internet connection. Please try again later."));
        QCOMPARE(noConnectionException().statusCode(), 0);
    }

    void withoutAUserTheServerRefuses()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        // Having no token does not stop the client: the request goes out all the same, and the 401
        // comes from the service.
        Api api(service.baseUrl(), tokenProvider(std::nullopt));
        try {
            run(api.call("GET", QStringLiteral("/v1/family")));
            QFAIL("no token must be refused");
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode(), 401);
        }
        // "Bearer " and nothing after it (HTTP drops the trailing blank on the way).
        QCOMPARE(service.control().requests().back().authorization, QByteArray("Bearer"));
    }

    void transportFailuresKeepTheirKind()
    {
        // Listening lets the system pick a free port; once closed, nobody answers on it, so the
        // connection is refused and not left to a timeout.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        Api api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), tokenProvider(demoToken));
        try {
            run(api.call("GET", QStringLiteral("/v1/family")));
            QFAIL("nothing listens there");
        } catch (const NetworkError &e) {
            QCOMPARE(e.code(), QNetworkReply::ConnectionRefusedError);
            QVERIFY(!e.text().isEmpty());
        }
    }

    // However a reply goes wrong, the call ends, in time, with the kind of
    // its failure; a write whose answer may have been lost after the server
    // took it is unconfirmed, and no write ever reaches the server twice.
    void repliesThatGoWrong_data()
    {
        // The same mishap gets a different kind by method. With a held, dropped or partial reply a
        // GET ends as noConnection, since asking again changes nothing, while a write ends as
        // unconfirmed, since the server may have acted on it.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind"); // a FailureKind, or -1 for a value

        const int none = -1;
        const int noConnection = int(FailureKind::noConnection);
        const int unconfirmed = int(FailureKind::unconfirmed);
        const int unreadable = int(FailureKind::unexpectedReply);
        const int refused = int(FailureKind::refused);
        const QByteArray ok = R"({"ok":true})";
        const int held = int(Reply::hold);
        const int dropped = int(Reply::drop);
        const int partial = int(Reply::partial);
        const int answered = int(Reply::answer);
        QTest::newRow("held GET") << QByteArray("GET") << held << 200 << ok << noConnection;
        QTest::newRow("delayed GET") << QByteArray("GET") << int(Reply::delay) << 200 << ok << none;
        QTest::newRow("delayed PUT") << QByteArray("PUT") << int(Reply::delay) << 200 << ok << none;
        QTest::newRow("held PUT") << QByteArray("PUT") << held << 200 << ok << unconfirmed;
        QTest::newRow("held DELETE without a body") << QByteArray("DELETE") << held << 200 << ok << unconfirmed;
        QTest::newRow("dropped GET") << QByteArray("GET") << dropped << 200 << ok << noConnection;
        QTest::newRow("dropped PUT") << QByteArray("PUT") << dropped << 200 << ok << unconfirmed;
        QTest::newRow("dropped POST") << QByteArray("POST") << dropped << 200 << ok << unconfirmed;
        QTest::newRow("dropped DELETE without a body") << QByteArray("DELETE") << dropped << 200 << ok << unconfirmed;
        QTest::newRow("partial GET") << QByteArray("GET") << partial << 200 << ok << noConnection;
        QTest::newRow("partial PUT") << QByteArray("PUT") << partial << 200 << ok << unconfirmed;
        QTest::newRow("oversized GET") << QByteArray("GET") << int(Reply::oversized) << 200 << ok << unreadable;
        QTest::newRow("oversized GET without a length")
            << QByteArray("GET") << int(Reply::oversizedUnannounced) << 200 << ok << unreadable;
        QTest::newRow("oversized PUT") << QByteArray("PUT") << int(Reply::oversized) << 200 << ok << unconfirmed;
        QTest::newRow("500 after GET") << QByteArray("GET") << answered << 500 << QByteArray() << refused;
        // Among the rows without a server text, a bare 500 leaves a write in doubt, while 503, 504
        // and 400 count as refusals.
        QTest::newRow("500 after PUT") << QByteArray("PUT") << answered << 500 << QByteArray() << unconfirmed;
        // The server said what went wrong: a refusal, shown in its words.
        QTest::newRow("500 with the server's text after PUT")
            << QByteArray("PUT") << answered << 500 << QByteArray(R"({"error":"The device is busy."})") << refused;
        QTest::newRow("504 after POST") << QByteArray("POST") << answered << 504 << QByteArray() << refused;
        QTest::newRow("503 after PUT") << QByteArray("PUT") << answered << 503 << QByteArray() << refused;
        QTest::newRow("400 after PUT") << QByteArray("PUT") << answered << 400 << QByteArray() << refused;
        QTest::newRow("unreadable after GET")
            << QByteArray("GET") << answered << 200 << QByteArray("<html>") << unreadable;
        QTest::newRow("unreadable after POST")
            << QByteArray("POST") << answered << 200 << QByteArray("<html>") << unconfirmed;
        // Well-formed JSON in every way but length: its text is one byte over the limit, so the
        // limit alone can make it unreadable.
        QTest::newRow("a name past the text limit")
            << QByteArray("GET") << answered << 200 << "{\"name\":\"" + QByteArray(limits::textBytes + 1, 'n') + "\"}"
            << unreadable;
        // 15,000 entries of 22 bytes with their quotes, 14,999 commas and two brackets make
        // 345,001 bytes. The closing bracket is added in the row itself.
        QByteArray large = "[";
        for (int i = 0; i < 15'000; ++i)
            large += i ? ",\"an entry of the list\"" : "\"an entry of the list\"";
        QTest::newRow("a large answer, decoded aside") << QByteArray("GET") << answered << 200 << large + "]" << none;
    }
    void repliesThatGoWrong()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, reply);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        ScriptedCall c;
        c.server.reply = Reply(reply);
        c.server.status = status;
        c.server.body = body;
        auto out = c.start(method);
        // The clock stays still until the request has arrived. Moved sooner, it could end the call
        // before anything was sent, and a PUT would then not be in doubt.
        QTRY_VERIFY(!c.server.requests.empty());
        // For the other replies the clock is never moved, so their calls have to end through the
        // reply itself and not through the time limit.
        if (c.server.reply == Reply::hold || c.server.reply == Reply::delay) {
            // Just before the limit nothing has ended...
            c.clock.advance(Api::silenceLimitMs - 1);
            settle();
            QVERIFY(!out->done);
            // ...then the limit passes, or the answer comes in time.
            if (c.server.reply == Reply::hold)
                c.clock.advance(1);
            else
                c.server.answerHeld();
        }
        QVERIFY(waitFor(out));
        const std::optional<FailureKind> expected
            = kind < 0 ? std::nullopt : std::optional<FailureKind>(FailureKind(kind));
        QCOMPARE(kindOf(out), expected);
        // Only writes are counted: a GET that was sent again would change nothing, a PUT, POST or
        // DELETE might act twice.
        if (method != "GET")
            QCOMPARE(c.server.requests.size(), size_t(1));
        // Of the rows that expect a value, only the long list has more than 1000 bytes; the others
        // answer with the 11 bytes of {"ok":true}.
        if (!expected && body.size() > 1000)
            QCOMPARE(out->value->size(), size_t(15'000));
    }

    // The limit is on silence: every byte that comes moves it on, up to the
    // longest time a request may take in all.
    void theLimitMovesWithProgressUpToTheLongest()
    {
        FakeClock clock;
        ProgressReply reply;
        RequestDeadline deadline(clock, Api::silenceLimitMs, Api::totalLimitMs);
        deadline.watch(&reply);
        qint64 elapsed = 0;
        // Half the silence limit passes in each round, then progress comes; without it the second
        // round would reach the limit. The loop stops before a step would touch the longest time:
        // with limits of 10 and 32, say, it makes six steps of 5 and ends at 30.
        for (; elapsed + Api::silenceLimitMs / 2 < Api::totalLimitMs; elapsed += Api::silenceLimitMs / 2) {
            clock.advance(Api::silenceLimitMs / 2);
            QVERIFY2(!deadline.passed(), qPrintable(QString::number(elapsed)));
            reply.progress();
        }
        // What is left is at most half the silence limit (2 of 32 in that example) and progress
        // came just before, so only the total limit can pass here.
        clock.advance(Api::totalLimitMs - elapsed);
        QVERIFY(deadline.passed());
        QTRY_VERIFY(reply.aborted);

        // Counts from its own construction, not from the clock's start, and without a reply to
        // watch. The limit is inclusive: one millisecond short has not passed, the exact value
        // has.
        RequestDeadline quiet(clock, Api::silenceLimitMs, Api::totalLimitMs);
        clock.advance(Api::silenceLimitMs - 1);
        QVERIFY(!quiet.passed());
        clock.advance(1);
        QVERIFY(quiet.passed());
    }

    // An ID token that never comes fails the call at the same limit.
    void aTokenThatNeverComesTimesOut()
    {
        ScriptedCall c;
        Completer<std::optional<QString>> token;
        // A second Api on the same server and clock, since the one in ScriptedCall already has its
        // token.
        Api api(
            c.server.baseUrl(), [token] { return awaitToken(token.pending()); }, connectServerSocket, c.clock);
        auto out = testing::start(api.call("GET", QStringLiteral("/v1/probe")));
        settle();
        c.clock.advance(Api::silenceLimitMs);
        QVERIFY(waitFor(out));
        QCOMPARE(kindOf(out), std::optional(FailureKind::noConnection));
        QVERIFY(c.server.requests.empty());
    }

    void uris()
    {
        Api api(QUrl(QStringLiteral("https://api.example.test")), tokenProvider(demoToken));
        QCOMPARE(api.uri(QStringLiteral("/v1/history?day=2026-01-01&x=1")).toString(),
            QStringLiteral("https://api.example.test/v1/history?day=2026-01-01&x=1"));
        // The day passed in takes the place of day=old in the path, so two items remain and not
        // three.
        const QUrl replaced
            = api.uri(QStringLiteral("/v1/history?day=old"), Query { { "q", "a&b=c+d é" }, { "day", "2026-01-02" } });
        QCOMPARE(replaced.path(), QStringLiteral("/v1/history"));
        const QUrlQuery q(replaced);
        QCOMPARE(q.queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(q.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("a&b=c+d é"));
        QCOMPARE(q.queryItemValue("day"), QStringLiteral("2026-01-02"));
        // Many servers read a plus in a query as a blank, so the real plus must go as %2B and the
        // blank as %20.
        QVERIFY(!replaced.toString(QUrl::FullyEncoded).contains(QLatin1Char('+')));
    }

    // Characters that would end or alter a path segment if sent as they are: a slash opens
    // another, ? starts the query, # the fragment and % an escape.
    void idsAreOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("slash") << QStringLiteral("a/../../v1/account");
        QTest::newRow("query and fragment") << QStringLiteral("d?x=1#y");
        QTest::newRow("percent and space") << QStringLiteral("50% off");
        QTest::newRow("unicode") << QStringLiteral("máy-của-An");
    }
    void idsAreOneSegment()
    {
        QFETCH(QString, id);
        fake::FakeService service(still());
        QVERIFY(service.listen());
        Api api(service.baseUrl(), tokenProvider(demoToken));
        const QString path = QStringLiteral("/v1/devices/") + pathSegment(id) + QStringLiteral("/policy");
        QVERIFY_THROWS_EXCEPTION(ApiException, run(api.call("PUT", path, Json::object())));
        const auto &sent = service.control().requests().back();
        const QStringList segments = sent.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The count alone would not do. Sent raw and with its dots resolved, a/../../v1/account
        // would give /v1/v1/account/policy, four segments as well; the third would then be
        // "account" and not the id.
        QCOMPARE(segments.size(), 4);
        QCOMPARE(QUrl::fromPercentEncoding(segments[2].toLatin1()), id);
        QCOMPARE(segments[3], QStringLiteral("policy"));
    }

    // Escaping cannot help with these: a dot needs no escape in a URL, and /v1/devices/../policy
    // resolves to /v1/policy, another address altogether.
    void dotSegmentsAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void dotSegmentsAreRefused()
    {
        QFETCH(QString, id);
        fake::FakeService service(still());
        QVERIFY(service.listen());
        Api api(service.baseUrl(), tokenProvider(demoToken));
        // pathSegment runs outside the check below, so it must let the id through; the refusal
        // comes from call(), before anything is sent.
        const QString path = QStringLiteral("/v1/devices/") + pathSegment(id) + QStringLiteral("/policy");
        QVERIFY_THROWS_EXCEPTION(FormatError, run(api.call("PUT", path, Json::object())));
        QVERIFY(service.control().requests().empty());
        // ".." inside an id is an ordinary character sequence.
        QCOMPARE(pathSegment(QStringLiteral("a..b")), QStringLiteral("a..b"));
    }

    // Only the scheme changes (https to wss, http to ws), host and port stay. A slash in the
    // family id becomes %2F, as in fam%2F2.
    void liveChannelAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https own") << "https://api.example.test" << QString()
                                   << "wss://api.example.test/v1/family/ws?token=tok.en-1&caps=installedSig";
        QTest::newRow("https shared")
            << "https://api.example.test"
            << "fam/2"
            << "wss://api.example.test/v1/family/ws?token=tok.en-1&caps=installedSig&family=fam%2F2";
        QTest::newRow("http") << "http://127.0.0.1:8080" << QString()
                              << "ws://127.0.0.1:8080/v1/family/ws?token=tok.en-1&caps=installedSig";
    }
    void liveChannelAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, family);
        QFETCH(QString, expected);
        Api api(QUrl(base), tokenProvider(QStringLiteral("tok.en-1")));
        const auto f = family.isEmpty() ? std::nullopt : std::optional<QString>(family);
        QCOMPARE(run(api.liveChannelUrl(f)).toString(QUrl::FullyEncoded), expected);
    }

    void liveChannelWithoutAUser()
    {
        FakeSockets sockets;
        Api api(QUrl(QStringLiteral("https://api.example.test")), tokenProvider(std::nullopt), sockets.connector());
        LiveSocketPtr socket = run(api.liveChannel());
        QVERIFY(socket);
        QCOMPARE(sockets.urls.size(), size_t(1));
        const QUrlQuery q(sockets.urls[0]);
        // queryItemValue gives an empty string for a missing item too, so the item's presence is
        // checked on its own.
        QVERIFY(q.hasQueryItem("token"));
        QCOMPARE(q.queryItemValue("token"), QString());
        QCOMPARE(q.queryItems().first().first, QStringLiteral("token"));
    }

    // A request whose Api goes while it waits ends with Cancelled, on the next
    // turn of the loop, and touches nothing of the Api: nothing is sent and no
    // socket is made after it is gone.
    void anApiGoneMidRequestCancelsIt_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("holdAnswer"); // else the token is held
        QTest::newRow("a call waiting for its token") << "call" << false;
        QTest::newRow("a call waiting for its answer") << "call" << true;
        QTest::newRow("the live channel waiting for its token") << "channel" << false;
    }
    // Brings a request to its waiting point, destroys the Api, then supplies what was being waited
    // for. The call must end as Cancelled, and the late token and answer must set off neither a
    // request nor a socket.
    void anApiGoneMidRequestCancelsIt()
    {
        QFETCH(QString, request);
        QFETCH(bool, holdAnswer);
        fake::FakeService service(still());
        QVERIFY(service.listen());
        const QString path = QStringLiteral("/v1/family");
        service.control().hold(path);
        Completer<std::optional<QString>> token;
        if (holdAnswer)
            token.complete(demoToken);
        FakeSockets sockets;
        auto api = std::make_unique<Api>(
            service.baseUrl(), [token] { return awaitToken(token.pending()); }, sockets.connector());

        // discard gives both calls the same task type, which the conditional expression needs.
        auto out = request == "call" ? start(discard(api->call("GET", path))) : start(discard(api->liveChannel()));
        // A held request can be seen at the service; a call waiting for its token leaves no trace
        // outside, so the loop is just given time to get there.
        if (holdAnswer)
            QTRY_COMPARE(service.control().held(path), 1);
        else
            settle();
        QVERIFY(!out->done);
        api.reset();
        // Given after the Api is gone: a request that still went on would now have what it needs
        // to send or to connect.
        token.complete(demoToken);
        QVERIFY(waitFor(out));
        QVERIFY(endedWith<Cancelled>(out));
        service.control().release(path, 200, "{}");
        settle();
        int sent = 0;
        for (const auto &r : service.control().requests())
            sent += r.path == path;
        // The one request counted in the held-answer row went out before the Api was destroyed.
        QCOMPARE(sent, holdAnswer ? 1 : 0);
        QVERIFY(sockets.made.empty());
    }
};

HVT_TEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
