// One running copy: a second launch of the real program asks the first to show
// its window and exits 0; the first keeps running.
#include "test_fixtures.h"
#include "test_main.h"
#include "window/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace hvt;

namespace {

// Binds a Unix socket at `path` and closes it without removing the file, as a
// process that was killed does.
bool leaveDeadSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    // The program's environment: this test's runtime folder, no session bus
    // (the file secret store), a home of its own, no display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("HOME", m_home.path());
        env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    QString runtimeDir() const { return m_home.path() + "/run"; }

    std::unique_ptr<QProcess> launch()
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProgram(hvt::testing::builtProgram("HVT_APP_EXE"));
        // Nothing listens there: the app shows its sign-in screen and waits.
        process->setArguments({ "--server", "http://127.0.0.1:1" });
        process->start();
        return process;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(QDir().mkpath(runtimeDir()));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir().toLocal8Bit());
    }

    void oneNameForLookupAndRequest()
    {
        QVERIFY(SingleInstance::showName().endsWith(".show"));
        QCOMPARE(SingleInstance::showName(), SingleInstance::identifier() + ".show");
        QVERIFY(!SingleInstance::identifier().isEmpty());
        SingleInstance instance;
        QCOMPARE(instance.socketPath(), runtimeDir() + "/" + SingleInstance::showName());
    }

    void aSecondLaunchShowsTheFirst()
    {
        SingleInstance first;
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        auto second = launch();
        QVERIFY(second->waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_COMPARE(shown.size(), 1);

        // Anything but the one request is ignored.
        QLocalSocket stranger;
        stranger.connectToServer(first.socketPath());
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write("open /etc/passwd\n");
        stranger.waitForBytesWritten(1000);
        QTest::qWait(200);
        QCOMPARE(shown.size(), 1);
    }

    void twoCopiesOfTheProgram()
    {
        auto first = launch();
        QVERIFY(first->waitForStarted(10000));
        const QString path = runtimeDir() + "/" + SingleInstance::showName();
        // The first copy is up once its socket answers.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(path);
                return probe.waitForConnected(200);
            }(),
            20000);

        auto second = launch();
        QVERIFY(second->waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20000);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        first->terminate();
        if (!first->waitForFinished(10000)) {
            first->kill();
            first->waitForFinished(5000);
        }
    }

    void aLeftoverSocketDoesNotBlockTheNextStart()
    {
        // A copy that crashed leaves its socket file behind, with nobody listening.
        const QString path = runtimeDir() + "/" + SingleInstance::showName();
        QFile::remove(path);
        QVERIFY(leaveDeadSocket(path));
        QVERIFY(QFileInfo(path).exists());
        SingleInstance instance;
        QCOMPARE(instance.claim(), SingleInstance::Claim::first);
        QLocalSocket probe;
        probe.connectToServer(path);
        QVERIFY(probe.waitForConnected(2000));
    }
};

HVT_TEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
