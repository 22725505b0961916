// The window the shell opens, its channel to the library, and the options the
// program is launched with.
#include "test_main.h"
#include "auth/identity_client.h"
#include "auth/secret_store.h"
#include "kit/window_focus.h"
#include "window/app_main.h"
#include "window/main_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace hvt;

// Checks how launch arguments become service addresses, and how the main window and the free
// functions that reach it behave in a running application. The option test is table driven and
// needs no window. Each window test builds its own identity client over an in-memory secret store,
// then a window that borrows it. The window channel outlives those windows, so it is state the
// tests share, and it is emptied after each one.
class TestShellWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and data row. A handler left by an earlier window would still
    // answer, and the missingReceiver check in bringToFrontThroughTheChannel would then fail.
    void cleanup() { setWindowChannelHandler({}); }

    // Each row streams its values in column order, and launchOptions fetches them by these column
    // names, so a new column needs a value in every row.
    void launchOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QString>("oauthToken");
        const QString realServer = "https://api.halvrentavilo.app";
        const QString realToolkit = "https://identitytoolkit.googleapis.com";
        const QString realToken = "https://oauth2.googleapis.com/token";
        QTest::newRow("built in") << QStringList { "app" } << realServer << realToolkit << realToken;
        // With a loopback server and no --identity, both identity addresses derive from the
        // server: "/identity" is appended for the toolkit and "/identity/token" for the token.
        QTest::newRow("stand-in beside the server")
            << QStringList { "app", "--server", "http://127.0.0.1:8123" } << "http://127.0.0.1:8123"
            << "http://127.0.0.1:8123/identity"
            << "http://127.0.0.1:8123/identity/token";
        // Covers both spellings, "--name=value" and "--name value". An explicit identity address
        // replaces the derived one, and the token address is that address plus "/token".
        QTest::newRow("identity given") << QStringList { "app", "--server=http://127.0.0.1:9", "--identity",
            "http://127.0.0.1:7/id" } << "http://127.0.0.1:9"
                                        << "http://127.0.0.1:7/id"
                                        << "http://127.0.0.1:7/id/token";
        QTest::newRow("a remote server keeps the real identity service")
            << QStringList { "app", "--server", "https://staging.halvrentavilo.app" }
            << "https://staging.halvrentavilo.app" << realToolkit << realToken;
        // Only web addresses are accepted; anything else keeps the built-in values.
        QTest::newRow("file schemes ignored")
            << QStringList { "app", "--server", "file:///etc/passwd", "--identity", "file:///tmp" } << realServer
            << realToolkit << realToken;
        // This parses as a URL with an http scheme but an empty host, so checking the scheme alone
        // would let it through.
        QTest::newRow("no host") << QStringList { "app", "--server", "http:relative" } << realServer << realToolkit
                                 << realToken;
    }

    void launchOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, server);
        QFETCH(QString, toolkit);
        QFETCH(QString, oauthToken);
        const LaunchOptions options = parseLaunchOptions(arguments);
        QCOMPARE(options.serverBaseUrl.toString(), server);
        QCOMPARE(options.identity.toolkitUrl.toString(), toolkit);
        QCOMPARE(options.identity.oauthTokenUrl.toString(), oauthToken);
        QCOMPARE(options.identity.accountsUrl("lookup").toString(), toolkit + "/v1/accounts:lookup");
    }

    void windowSizeAndTitle()
    {
        // Declared before the window, which takes it by reference, so it is destroyed after the
        // window.
        IdentityClient identity(IdentitySettings::builtIn(), std::make_unique<MemorySecretStore>());
        MainWindow window(identity);
        QCOMPARE(window.windowTitle(), "Halvren Tavilo");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Qt clamps a resize to the widget's minimum size, so asking for 100 by 100 exposes the
        // lower bounds.
        window.resize(100, 100);
        QVERIFY(window.width() >= 380 && window.height() >= 560);
        // No largest size.
        QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void bringToFrontThroughTheChannel()
    {
        QCOMPARE(invokeWindowMethod("bringToFront"), MethodResult::missingReceiver);
        bringAppToFront(); // without the shell nothing happens, nothing fails

        IdentityClient identity(IdentitySettings::builtIn(), std::make_unique<MemorySecretStore>());
        // Held by pointer so the window can be destroyed mid-test while the identity client lives
        // on.
        auto window = std::make_unique<MainWindow>(identity);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        QCOMPARE(invokeWindowMethod("bringToFront"), MethodResult::done);
        QTRY_VERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());
        // A handler is installed but doesn't know this name, a different answer from having no
        // handler at all.
        QCOMPARE(invokeWindowMethod("close"), MethodResult::notImplemented);

        // The channel holds the window weakly: after it is gone a call is still answered.
        window.reset();
        QCOMPARE(invokeWindowMethod("bringToFront"), MethodResult::done);
    }

    // Reopening the application (the Dock's icon) brings a minimised window back;
    // the application merely losing the front does nothing.
    void reopenBringsTheWindowForward()
    {
        IdentityClient identity(IdentitySettings::builtIn(), std::make_unique<MemorySecretStore>());
        MainWindow window(identity);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        // Emitted by hand, since a test can't rely on the desktop to change the application's
        // state.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(window.isMinimized());
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    void closingTheWindowEndsTheProgram()
    {
        IdentityClient identity(IdentitySettings::builtIn(), std::make_unique<MemorySecretStore>());
        MainWindow window(identity);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The zero timer fires only once exec() is running, so the close happens inside the event
        // loop it is expected to end.
        QTimer::singleShot(0, &window, &QWidget::close);
        QTimer limit; // a limit, not the expected end
        limit.setSingleShot(true);
        // If closing doesn't end the loop, this makes exec() return 1 after ten seconds, so the
        // comparison with 0 fails instead of the test hanging.
        QObject::connect(&limit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        limit.start(10'000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!window.isVisible());
    }
};

HVT_TEST_MAIN(TestShellWindow)
#include "test_shell_window.moc"
