// The window the shell opens and the options it is launched with.
#include "app_main.h"
#include "main_window.h"

#include <QApplication>
#include <QTest>

using namespace hvt;

class TestShellWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowIsTitledAfterTheProduct()
    {
        MainWindow window(parseLaunchOptions({ QStringLiteral("app") }));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Halvren Tavilo"));
    }

    void serverOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expectedHost");
        QTest::newRow("stand-in service") << QStringList { "app", "--server", "http://127.0.0.1:8123" } << "127.0.0.1";
        QTest::newRow("equals form") << QStringList { "app", "--server=http://127.0.0.1:9" } << "127.0.0.1";
        // Only web addresses are accepted; anything else keeps the built-in service.
        QTest::newRow("file scheme ignored") << QStringList { "app", "--server", "file:///etc/passwd" } << "";
        QTest::newRow("no option") << QStringList { "app" } << "";
    }

    void serverOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedHost);
        const LaunchOptions options = parseLaunchOptions(arguments);
        const QUrl builtIn = parseLaunchOptions({ QStringLiteral("app") }).serverBaseUrl;
        if (expectedHost.isEmpty()) {
            QCOMPARE(options.serverBaseUrl, builtIn);
            QVERIFY(options.serverBaseUrl.scheme() == QLatin1String("https"));
        } else {
            QCOMPARE(options.serverBaseUrl.host(), expectedHost);
        }
    }
};

QTEST_MAIN(TestShellWindow)
#include "test_shell_window.moc"
