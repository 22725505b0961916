// The error boundary: which sentence each kind of failure shows (failures made
// by the REST client against the stand-in service where it can make them), what
// runAction shows and what it leaves out of the log.
#include "test_main.h"
#include "test_language.h"
#include "kit/adaptive.h"
#include "kit/error_boundary.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/ui_kit.h"
#include "test_family_store_support.h"

#include "errors.h"
#include "i18n.h"
#include "json_support.h"

#include <QCoroTimer>
#include <QTcpServer>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// A Qt message handler is a plain function and can carry no state, so the lines live in a static
// list that both the handler and LogCapture reach through here.
QStringList &logged()
{
    static QStringList lines;
    return lines;
}

// Puts the category in front of the text, which is what LogCapture::boundary() filters on. The
// category pointer may be null and then counts as empty. Nothing is passed on to the previous
// handler, so captured messages are not printed.
void keepMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    logged().append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message);
}

// Collects every message logged while it lives.
struct LogCapture {
    // Installing returns the handler that was active, kept for the destructor to put back. The
    // list is cleared afterwards, so lines from an earlier capture do not count. There is one list
    // for all captures: a nested one would wipe the lines of the outer one.
    LogCapture()
        : previous(qInstallMessageHandler(keepMessage))
    {
        logged().clear();
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    QString all() const { return logged().join(QLatin1Char('\n')); }
    // What the boundary itself wrote.
    QString boundary() const { return logged().filter(QStringLiteral("hvt.action: ")).join(QLatin1Char('\n')); }
    QtMessageHandler previous;
};

fake::FakeService::Options still()
{
    fake::FakeService::Options o;
    o.simulate = false;
    return o;
}

// Throws and catches at once to get a pointer to a real exception. The copy thrown has the static
// type E, so pass the concrete type; through a reference to a base class the derived part would be
// lost.
template <class E> std::exception_ptr thrown(E error)
{
    try {
        throw error;
    } catch (...) {
        return std::current_exception();
    }
}

// The failure of a GET that the stand-in service answers with `status` and `body`.
std::exception_ptr served(int status, const QByteArray &body)
{
    fake::FakeService service(still());
    if (!service.listen())
        qFatal("the stand-in service did not start");
    // The answer is set before the call is made, so the probe path gives exactly this status and
    // body.
    service.control().answer(QStringLiteral("/v1/probe"), status, body);
    Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
    try {
        run(api.call("GET", QStringLiteral("/v1/probe")));
    } catch (...) {
        // The pointer keeps the exception alive after the service and the client on this stack are
        // gone.
        return std::current_exception();
    }
    // Null means the call unexpectedly succeeded; sentenceOfEachKind() checks for that before it
    // looks at the kind.
    return nullptr;
}

// The failure of a GET to a port nobody listens on.
std::exception_ptr unanswered()
{
    // Listening without naming a port lets the system pick a free one. Closing the server again
    // leaves a port number where a connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    Api api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), tokenProvider(std::nullopt));
    try {
        run(api.call("GET", QStringLiteral("/v1/family")));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Turns a row's name into its failure. Some go through the REST client and so test how it words a
// reply; others are thrown directly. A name not listed here falls through to the plain runtime
// error at the end, which is how the "anything else" row gets its failure.
std::exception_ptr failure(const QString &name)
{
    if (name == "server message")
        return served(403, R"({"error":"Not your family"})");
    if (name == "no server message")
        return served(500, {});
    if (name == "server unavailable")
        return served(503, {});
    // The body carries a message, but the expected sentence is the app's own: a 401 counts as an
    // ended session, not as a refusal that shows the server's words.
    if (name == "sign-in refused")
        return served(401, R"({"error":"Token expired"})");
    // The status says success and only the body is wrong, so the failure comes from reading the
    // reply.
    if (name == "unreadable reply")
        return served(200, "<html>");
    if (name == "no connection")
        return unanswered();
    if (name == "live message unsent")
        return thrown(noConnectionException());
    if (name == "record of the wrong type")
        return thrown(TypeError("\"devices\" is not a list"));
    if (name == "JSON library error") {
        // Asking a number for a string makes the library throw an exception of its own, a
        // different type from the TypeError above. If it did not throw, control would reach the
        // last line and the row would fail on its kind.
        try {
            (void)Json(5).get<std::string>();
        } catch (...) {
            return std::current_exception();
        }
    }
    if (name == "session ended")
        return thrown(SessionEnded());
    if (name == "cancelled")
        return thrown(Cancelled());
    return thrown(std::runtime_error("boom"));
}

// Fails only after a short sleep, so the error arrives from the event loop while runAction is
// waiting. The pointer is taken by value because the coroutine uses it after the caller's
// expression has ended. It must not be null, since rethrowing a null pointer is undefined.
QCoro::Task<void> failing(std::exception_ptr error)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    std::rethrow_exception(error);
}

// The successful counterpart of failing(): it also suspends once before it gives its value.
QCoro::Task<int> answering(int value)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return value;
}

// A shown navigator with an empty root page. Tests pass the root to runAction and look for the
// snack bar from the same widget.
struct BoundaryWindow {
    BoundaryWindow()
    {
        nav.resize(800, 600);
        root = new QWidget;
        nav.setRootPage(root);
        nav.show();
    }
    QString snack() const
    {
        SnackBar *bar = currentSnackBar(root);
        // A dismissed bar may still exist, so it is counted as showing nothing.
        return bar && !bar->isDismissed() ? bar->text() : QString();
    }
    Navigator nav;
    QWidget *root;
};

} // namespace

class TestErrorBoundary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAnimationsEnabled(false); }
    // Qt Test runs this before each test function and each data row, so a row that chose
    // Vietnamese does not affect the next one.
    void init() { useLanguage(QStringLiteral("en")); }

    void sentenceOfEachKind_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sentence");

        // The kinds are stored as int because a data column of the enum type would need that type
        // registered with Qt.
        const int noConnection = int(FailureKind::noConnection);
        const int refused = int(FailureKind::refused);
        const int sessionEnded = int(FailureKind::sessionEnded);
        const int unexpected = int(FailureKind::unexpectedReply);
        struct Row {
            const char *failure;
            int kind;
            const char *en;
            const char *vi;
        };
        // The server's own message is the same in both languages since it is shown as received. A
        // 503 has a sentence of its own but is still of the refused kind, and a cancelled action
        // has an empty sentence.
        const Row rows[] = {
            { "server message", refused, "Not your family", "Not your family" },
            { "no server message", refused, "Error 500", "Lỗi 500" },
            { "server unavailable", refused,
                "The server is temporarily unavailable. Please try again in a few minutes.",
                "Máy chủ đang tạm gián đoạn. Vui lòng thử lại sau ít phút." },
            { "sign-in refused", sessionEnded, "Your sign-in has expired. Please sign in again.",
                "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại." },
            { "session ended", sessionEnded, "Your sign-in has expired. Please sign in again.",
                "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại." },
            { "no connection", noConnection, "No internet connection. Please try again later.",
                "Không có kết nối mạng. Vui lòng thử lại sau." },
            { "live message unsent", noConnection, "No internet connection. Please try again later.",
                "Không có kết nối mạng. Vui lòng thử lại sau." },
            { "unreadable reply", unexpected, "The server sent a reply the app could not read. Please try again later.",
                "Ứng dụng không đọc được phản hồi của máy chủ. Vui lòng thử lại sau." },
            { "record of the wrong type", unexpected,
                "The server sent a reply the app could not read. Please try again later.",
                "Ứng dụng không đọc được phản hồi của máy chủ. Vui lòng thử lại sau." },
            { "JSON library error", unexpected,
                "The server sent a reply the app could not read. Please try again later.",
                "Ứng dụng không đọc được phản hồi của máy chủ. Vui lòng thử lại sau." },
            { "cancelled", int(FailureKind::cancelled), "", "" },
            { "anything else", int(FailureKind::other), "Something went wrong. Please try again.",
                "Đã có lỗi xảy ra. Vui lòng thử lại." },
        };
        // Each entry becomes two rows, one per language, so the 12 entries give 24 tests.
        for (const Row &row : rows) {
            QTest::addRow("en: %s", row.failure) << "en" << row.failure << row.kind << QString::fromUtf8(row.en);
            QTest::addRow("vi: %s", row.failure) << "vi" << row.failure << row.kind << QString::fromUtf8(row.vi);
        }
    }

    void sentenceOfEachKind()
    {
        QFETCH(QString, language);
        QFETCH(QString, failure);
        QFETCH(int, kind);
        QFETCH(QString, sentence);
        // The language is chosen before the failure: the client words a refusal as it happens.
        useLanguage(language);
        // The fetched variable has the same name as the helper and hides it; the leading ::
        // reaches the function.
        const std::exception_ptr error = ::failure(failure);
        QVERIFY(error);
        QCOMPARE(int(failureKind(error)), kind);
        QCOMPARE(failureSentence(error), sentence);
    }

    void whatTheBoundaryShowsAndLogs_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("logs"); // a part of the log line; empty: nothing is logged

        QTest::newRow("cancelled") << "cancelled"
                                   << ""
                                   << "";
        // The message holds an address with a token, so the log is expected to name the error by
        // its number, 5, instead.
        QTest::newRow("transport error naming the live address") << "address"
                                                                 << "No internet connection. Please try again later."
                                                                 << "network error 5";
        QTest::newRow("refused") << "refused"
                                 << "Not your family"
                                 << "status 403";
        QTest::newRow("token reply cut short")
            << "cut reply"
            << "The server sent a reply the app could not read. Please try again later."
            << "parse error";
        // Here the text is logged, but with the address replaced: the words before it stay
        // readable.
        QTest::newRow("other failure naming an address") << "other"
                                                         << "Something went wrong. Please try again."
                                                         << "could not open <address>";
        QTest::newRow("thrown while the action is made") << "making"
                                                         << "Your sign-in has expired. Please sign in again."
                                                         << "the session has ended";
    }

    void whatTheBoundaryShowsAndLogs()
    {
        QFETCH(QString, failure);
        QFETCH(QString, snack);
        QFETCH(QString, logs);
        // Put into three of the failures where a real token could turn up. It must not appear
        // anywhere in the log.
        const QString secret = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.secret");
        std::exception_ptr error;
        if (failure == "cancelled")
            error = thrown(Cancelled());
        else if (failure == "address")
            error = thrown(NetworkError(5, "Error transferring ws://127.0.0.1:4100/v1/live?token=" + secret));
        else if (failure == "refused")
            error = thrown(ApiException(403, QStringLiteral("Not your family")));
        else if (failure == "cut reply") {
            // The string in this JSON is never closed. A parser's error message may quote the text
            // it had reached, which here contains the token.
            try {
                json::parse("{\"id_token\":\"" + secret.toUtf8());
            } catch (...) {
                error = std::current_exception();
            }
        } else if (failure == "other")
            error = thrown(std::runtime_error("could not open https://127.0.0.1/a?token=" + secret.toStdString()));

        // The window is made before the capture starts, so messages from building it are not part
        // of what is checked.
        BoundaryWindow w;
        LogCapture log;
        // This lambda contains no co_await or co_return, so it is an ordinary function that throws
        // when called, before any task exists. The boundary must therefore make the call itself;
        // in the other rows the failure comes out of a running task.
        QCoro::Task<bool> done = failure == "making"
            ? runAction(w.root, []() -> QCoro::Task<void> { throw SessionEnded(); })
            : runAction(w.root, failing(error));
        // The result is false in each row, the cancelled one included, though that one shows and
        // logs nothing.
        QVERIFY(!run(std::move(done)));
        QCOMPARE(w.snack(), snack);
        if (logs.isEmpty())
            QCOMPARE(log.boundary(), QString());
        else
            QVERIFY2(log.boundary().contains(logs), qPrintable(log.all()));
        // This looks at the whole log, not just the boundary's lines, so a token or address
        // written by other code during the action also fails the test.
        QVERIFY2(!log.all().contains(secret), qPrintable(log.all()));
        QVERIFY2(!log.all().contains(QLatin1String("127.0.0.1")), qPrintable(log.all()));
    }

    void successTextWrapAndValue()
    {
        BoundaryWindow w;
        ActionReport report = saveReport();
        // An action with a value gives an optional holding it, while one without gives a bool.
        // Either way a failure tests as false.
        QVERIFY(run(runAction(w.root, answering(1), report)) == std::optional<int>(1));
        QCOMPARE(w.snack(), QStringLiteral("Saved. Your child's device updates right away."));

        LogCapture log;
        // The same report words both outcomes: on failure its prefix goes in front of the usual
        // sentence for that kind.
        QVERIFY(!run(runAction(w.root, failing(thrown(NetworkError(99, QString()))), report)));
        QCOMPARE(w.snack(), QStringLiteral("Could not save: No internet connection. Please try again later."));

        // A view that shows a failure itself gets the text, and no snack bar shows.
        QStringList shown;
        report.show = [&shown](const QString &text) { shown.append(text); };
        // The bar from the previous step would still be found; with it hidden, the empty text
        // checked below shows that no new one appeared.
        hideSnackBar(w.root);
        QVERIFY(!run(runAction(w.root, failing(thrown(SessionEnded())), report)));
        QCOMPARE(
            shown, QStringList { QStringLiteral("Could not save: Your sign-in has expired. Please sign in again.") });
        QCOMPARE(w.snack(), QString());
    }

    void aViewGoneMeanwhileShowsNothing()
    {
        BoundaryWindow w;
        auto *page = new QWidget;
        openPage(w.root, page);
        QStringList shown;
        ActionReport report;
        report.show = [&shown](const QString &text) { shown.append(text); };
        LogCapture log;
        // The task has started and is suspended in its sleep when the page is deleted, so the
        // failure arrives with no view left. Starting it after the deletion would pass a dangling
        // pointer.
        auto done = runAction(page, failing(thrown(std::runtime_error("late"))), report);
        delete page;
        QVERIFY(!run(std::move(done)));
        QVERIFY(shown.isEmpty());
        // The window and its root are still alive, so this also checks that the message was not
        // moved to another page.
        QCOMPARE(w.snack(), QString());
        // Still written down: the failure happened.
        QVERIFY(log.all().contains(QLatin1String("late")));
    }
};

HVT_TEST_MAIN(TestErrorBoundary)
#include "test_error_boundary.moc"
