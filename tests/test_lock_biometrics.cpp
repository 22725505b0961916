// The app lock's gate to the computer's own authentication, against a
// scripted polkit authority and fprintd on a private bus the test starts:
// what each answer gives, what the gate asks, and that a prompt nobody
// answers is withdrawn. The scripted services answer on the test's own event
// loop, so a gate that waited for them on it would never hear back.
#include "test_main.h"

#include "l10n/catalogue.h"
#include "lock/biometric_gate.h"
#include "test_tasks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace hvt;
using namespace hvt::testing;

namespace {

const QString bioPolkit = QStringLiteral("org.freedesktop.PolicyKit1");
const QString bioFprint = QStringLiteral("net.reactivated.Fprint");

// The last two differ on the bus. For silent the name is owned, the call arrives and is recorded,
// but no reply goes out; for absent the name is released, so the call has no receiver. The values
// travel through the test tables as int and are cast back.
enum class PolkitScript { yes, yesLater, no, dismissed, challenge, failed, malformed, silent, absent };
// noneEnrolled and emptyList are two ways to say the same thing, an error reply and an ordinary
// reply with an empty list. The gate has to read both as no finger.
enum class FprintScript { fingers, noneEnrolled, emptyList, noReader, absent };

// org.freedesktop.PolicyKit1.Authority as the test scripts it.
class ScriptedAuthority final : public QDBusVirtualObject {
public:
    PolkitScript script = PolkitScript::yes;
    // Kept as whole messages, not just counted, so that a test can take the arguments apart after
    // the gate has finished.
    QList<QDBusMessage> checks;
    QStringList cancelled;

    QString introspect(const QString &) const override { return {}; }
    // Returning true tells QtDBus that the message is dealt with, even where no reply was sent;
    // returning false makes it answer the caller with an error of its own.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QDBusConnection bus(connection);
        if (message.member() == QLatin1String("CancelCheckAuthorization")) {
            cancelled << message.arguments().value(0).toString();
            bus.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("CheckAuthorization"))
            return false;
        // Recorded before the script is looked at, so a check that gets no reply still counts.
        checks << message;
        switch (script) {
        case PolkitScript::yes:
            bus.send(message.createReply(result(true, false, {})));
            break;
        // The reply leaves after handleMessage() has returned, so the lambda holds copies of the
        // message and the connection handle; the references passed in would be gone by then. It
        // also shows that the gate waits for a reply that is not there at once.
        case PolkitScript::yesLater:
            QTimer::singleShot(
                50, [message, bus]() mutable { bus.send(message.createReply(result(true, false, {}))); });
            break;
        case PolkitScript::no:
            bus.send(message.createReply(result(false, false, {})));
            break;
        // The same refusal as for no, told apart just by the polkit.dismissed detail. The table
        // expects failed for both.
        case PolkitScript::dismissed:
            bus.send(message.createReply(result(false, false, { { "polkit.dismissed", "true" } })));
            break;
        case PolkitScript::challenge:
            bus.send(message.createReply(result(false, true, {})));
            break;
        case PolkitScript::failed:
            bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"), QStringLiteral("Action is not registered")));
            break;
        // A bare string where the caller expects a structure of two booleans and a string map, so
        // reading it must fail without passing for a yes.
        case PolkitScript::malformed:
            bus.send(message.createReply(QVariant(QStringLiteral("yes"))));
            break;
        // Nothing is sent, and the true returned below keeps QtDBus from sending an error instead,
        // so the gate runs into its own time limit.
        case PolkitScript::silent:
        case PolkitScript::absent:
            break;
        }
        return true;
    }

private:
    // The begin and end calls pack the three values into one structure argument, (bba{ss}).
    // Without them the reply would not have the shape of a polkit authorization result.
    static QVariant result(bool authorized, bool challenge, const QMap<QString, QString> &details)
    {
        QDBusArgument out;
        out.beginStructure();
        out << authorized << challenge << details;
        out.endStructure();
        return QVariant::fromValue(out);
    }
};

// fprintd's manager and its one reader.
class ScriptedFprint final : public QDBusVirtualObject {
public:
    FprintScript script = FprintScript::fingers;
    QStringList listedFor; // the user names ListEnrolledFingers was asked for

    QString introspect(const QString &) const override { return {}; }
    // Serves the manager and the reader from one object, since it is registered for the whole
    // subtree. ListEnrolledFingers is accepted just on the path that GetDefaultDevice handed out,
    // so a gate that asked on another path would get an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QDBusConnection bus(connection);
        if (message.member() == QLatin1String("GetDefaultDevice")) {
            if (script == FprintScript::noReader)
                bus.send(message.createErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice"),
                    QStringLiteral("No devices available")));
            else
                bus.send(message.createReply(
                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/net/reactivated/Fprint/Device/0")))));
            return true;
        }
        if (message.member() != QLatin1String("ListEnrolledFingers")
            || message.path() != QLatin1String("/net/reactivated/Fprint/Device/0"))
            return false;
        listedFor << message.arguments().value(0).toString();
        if (script == FprintScript::noneEnrolled)
            bus.send(message.createErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints"),
                QStringLiteral("No fingers enrolled")));
        else
            bus.send(message.createReply(
                QVariant(script == FprintScript::emptyList ? QStringList {}
                                                           : QStringList { QStringLiteral("right-index-finger") })));
        return true;
    }
};

// What the gate answers, the loop running until it does.
template <class T> T gateAnswer(QCoro::Task<T> task)
{
    // The scripted services reply on this same event loop, so the task is started first and the
    // loop then runs until it ends.
    auto out = start(std::move(task));
    // QVERIFY returns without a value and so cannot be used in a function returning T. Ending the
    // whole run also keeps the line below from reading a value that was not set.
    if (!waitFor(out, 5000))
        qFatal("the gate gave no answer in 5 s");
    return *out->value;
}

} // namespace

// Runs a bus daemon of its own with two connections to it: one plays polkit and fprintd, the other
// is handed to the gate. Each row sets a script, offers or withdraws the service name, runs the
// gate and then reads what the scripted objects recorded.
class TestLockBiometrics : public QObject {
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;
    ScriptedAuthority m_authority;
    ScriptedFprint m_fprint;

    // A QDBusConnection made from a name is a handle to the connection opened under it, so these
    // two work only after initTestCase() has connected both names.
    QDBusConnection services() const { return QDBusConnection(QStringLiteral("hvt-scripted-services")); }
    QDBusConnection gateBus() const { return QDBusConnection(QStringLiteral("hvt-gate")); }

    // Rows that follow one another ask for a name this connection already owns, which counts as
    // success. The result of giving a name up is not checked, because an absent row may come when
    // the name is not held.
    void offer(const QString &service, bool on)
    {
        if (on)
            QVERIFY(services().registerService(service));
        else
            services().unregisterService(service);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QVERIFY2(!daemon.isEmpty(), "dbus-daemon is missing: scripts/install-deps.sh installs it");
        // With --nofork the daemon stays the child process that cleanupTestCase() can end, and
        // --print-address writes the address that the two connections need to its standard output.
        m_daemon.start(daemon, { "--session", "--nofork", "--print-address" });
        QVERIFY(m_daemon.waitForReadyRead(5000));
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
        QVERIFY(QDBusConnection::connectToBus(m_address, QStringLiteral("hvt-scripted-services")).isConnected());
        QVERIFY(QDBusConnection::connectToBus(m_address, QStringLiteral("hvt-gate")).isConnected());
        QVERIFY(
            services().registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &m_authority));
        // SubPath brings calls for paths below this one to the same object, among them the
        // reader's /net/reactivated/Fprint/Device/0.
        QVERIFY(services().registerVirtualObject(
            QStringLiteral("/net/reactivated/Fprint"), &m_fprint, QDBusConnection::SubPath));
        // The labels are compared as English text.
        l10n::setCurrentLanguage(QStringLiteral("en"));
    }
    void cleanupTestCase()
    {
        // Both connections are closed while the bus still runs; the daemon is ended after that.
        QDBusConnection::disconnectFromBus(QStringLiteral("hvt-gate"));
        QDBusConnection::disconnectFromBus(QStringLiteral("hvt-scripted-services"));
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    // Runs before each row. The scripted objects live as long as the test class, so without this
    // the calls of one row would add to the counts of the next. The scripts are not reset: a test
    // sets the one it needs.
    void init()
    {
        m_authority.checks.clear();
        m_authority.cancelled.clear();
        m_fprint.listedFor.clear();
    }

    // What a prompt comes to, and the yes or no of authenticate() for it.
    void authenticates_data()
    {
        // outcome is what prompt() must return. authenticate() must return true exactly where it
        // is passed, so noAgent and failed look the same to its caller.
        QTest::addColumn<int>("script");
        QTest::addColumn<int>("outcome");
        const int passed = int(LocalAuth::passed);
        const int failed = int(LocalAuth::failed);
        QTest::newRow("the agent says yes") << int(PolkitScript::yes) << passed;
        QTest::newRow("the agent says yes a moment later") << int(PolkitScript::yesLater) << passed;
        QTest::newRow("wrong password, refused") << int(PolkitScript::no) << failed;
        QTest::newRow("cancelled at the prompt") << int(PolkitScript::dismissed) << failed;
        // Asked with interaction allowed and still only "could be asked".
        QTest::newRow("no agent to ask") << int(PolkitScript::challenge) << int(LocalAuth::noAgent);
        QTest::newRow("action not installed") << int(PolkitScript::failed) << failed;
        QTest::newRow("a reply of another shape") << int(PolkitScript::malformed) << failed;
        QTest::newRow("nobody answers in time") << int(PolkitScript::silent) << failed;
        QTest::newRow("no polkit on the bus") << int(PolkitScript::absent) << failed;
    }
    void authenticates()
    {
        QFETCH(int, script);
        QFETCH(int, outcome);
        m_authority.script = PolkitScript(script);
        offer(bioPolkit, m_authority.script != PolkitScript::absent);
        // Limits are given here so that the silent row gives up before gateAnswer() ends the run
        // at 5 s.
        auto gate = biometricGateOn(gateBus(), BiometricGateLimits { 2000, 300 });
        QCOMPARE(gateAnswer(gate->authenticate(QStringLiteral("Open Halvren Tavilo"))),
            LocalAuth(outcome) == LocalAuth::passed);
        if (m_authority.script != PolkitScript::absent)
            QTRY_COMPARE(m_authority.checks.size(), 1);
        // The withdrawal may reach the authority after the gate has answered, so it is waited for.
        // Clearing the lists before it came would let it land among the calls of prompt() below.
        if (m_authority.script == PolkitScript::silent)
            QTRY_COMPARE(m_authority.cancelled.size(), 1);
        m_authority.checks.clear();
        m_authority.cancelled.clear();
        QCOMPARE(int(gateAnswer(gate->prompt(QStringLiteral("Open Halvren Tavilo")))), outcome);
        // With no owner for the name no check can have been recorded, and first() below needs one.
        if (m_authority.script == PolkitScript::absent) {
            QVERIFY(m_authority.checks.isEmpty());
            return;
        }
        // One interactive check for our action, as this connection, with no details.
        QCOMPARE(m_authority.checks.size(), 1);
        const QDBusMessage check = m_authority.checks.first();
        // In order: the subject structure, the action id, the details, the flags and the
        // cancellation id. The indexes 0 to 4 used below follow this signature.
        QCOMPARE(check.signature(), QStringLiteral("(sa{sv})sa{ss}us"));
        // Structures and maps arrive still packed as a QDBusArgument and have to be read in the
        // order they were written.
        const QDBusArgument subject = check.arguments().at(0).value<QDBusArgument>();
        QString kind;
        QVariantMap who;
        subject.beginStructure();
        subject >> kind >> who;
        subject.endStructure();
        QCOMPARE(kind, QStringLiteral("system-bus-name"));
        // baseService() is the unique name the bus gave the gate's connection. The services
        // connection has another, so naming the wrong one as subject would show here.
        QCOMPARE(who.value(QStringLiteral("name")).toString(), gateBus().baseService());
        QCOMPARE(check.arguments().at(1).toString(), biometricGateAction());
        QVERIFY(biometricGateAction().endsWith(QLatin1String(".unlock")));
        QMap<QString, QString> details;
        check.arguments().at(2).value<QDBusArgument>() >> details;
        QVERIFY(details.isEmpty());
        QCOMPARE(check.arguments().at(3).toUInt(), 1u); // the agent may ask the person
        const QString cancelId = check.arguments().at(4).toString();
        QVERIFY(!cancelId.isEmpty());
        // A prompt given up on is withdrawn, under the id it was asked with.
        if (m_authority.script == PolkitScript::silent)
            QTRY_COMPARE(m_authority.cancelled, QStringList { cancelId });
        else
            QVERIFY(m_authority.cancelled.isEmpty());
    }

    void isAvailable_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("available");
        // The same reply that means noAgent in authenticates() means available here: this check
        // goes out without interaction, so "could be asked" is the good answer.
        QTest::newRow("the person can be asked") << int(PolkitScript::challenge) << true;
        QTest::newRow("allowed without asking") << int(PolkitScript::yes) << true;
        QTest::newRow("not for this session") << int(PolkitScript::no) << false;
        QTest::newRow("action not installed") << int(PolkitScript::failed) << false;
        QTest::newRow("a reply of another shape") << int(PolkitScript::malformed) << false;
        QTest::newRow("no polkit on the bus") << int(PolkitScript::absent) << false;
    }
    void isAvailable()
    {
        QFETCH(int, script);
        QFETCH(bool, available);
        m_authority.script = PolkitScript(script);
        offer(bioPolkit, m_authority.script != PolkitScript::absent);
        // The gate is a temporary that lasts to the end of the full expression, so it is still
        // there while gateAnswer() runs the loop.
        QCOMPARE(gateAnswer(biometricGateOn(gateBus())->available()), available);
        // Asking whether it could run never puts a prompt on the screen.
        for (const QDBusMessage &check : m_authority.checks)
            QCOMPARE(check.arguments().at(3).toUInt(), 0u);
    }

    void labelsWhatIsEnrolled_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<QString>("label");
        QTest::newRow("a finger enrolled") << int(FprintScript::fingers) << "fingerprint";
        QTest::newRow("none enrolled") << int(FprintScript::noneEnrolled) << "screen lock code";
        QTest::newRow("an empty list") << int(FprintScript::emptyList) << "screen lock code";
        QTest::newRow("no reader") << int(FprintScript::noReader) << "screen lock code";
        QTest::newRow("no fprintd") << int(FprintScript::absent) << "screen lock code";
    }
    void labelsWhatIsEnrolled()
    {
        QFETCH(int, script);
        QFETCH(QString, label);
        m_fprint.script = FprintScript(script);
        offer(bioFprint, m_fprint.script != FprintScript::absent);
        QCOMPARE(gateAnswer(biometricGateOn(gateBus())->label()), label);
        // The fingers of the user the app runs as (fprintd's empty name).
        const bool asked = m_fprint.script != FprintScript::noReader && m_fprint.script != FprintScript::absent;
        // A list holding one empty name means one call, an empty list means no call. With no
        // reader or no fprintd there is no device to ask about fingers.
        QCOMPARE(m_fprint.listedFor, asked ? QStringList { QString() } : QStringList {});
    }
};

HVT_TEST_MAIN(TestLockBiometrics)
#include "test_lock_biometrics.moc"
