#include "lock/biometric_gate.h"

#include "build_config.h"
#include "l10n/catalogue.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

#include <atomic>
#include <optional>

namespace hvt {

namespace {

const QString polkitService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString polkitPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString polkitAuthority = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
const QString fprintService = QStringLiteral("net.reactivated.Fprint");
const QString fprintManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString fprintManager = QStringLiteral("net.reactivated.Fprint.Manager");
const QString fprintDevice = QStringLiteral("net.reactivated.Fprint.Device");

// polkit's CheckAuthorization flag that lets the agent ask the person.
constexpr uint AllowUserInteraction = 1;

// The answer to one call: a reply, an error, or the bus's own error when no
// answer came in time.
QCoro::Task<QDBusMessage> gateCall(QDBusConnection bus, QDBusMessage call, qint64 limitMs)
{
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, int(limitMs)));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

bool unanswered(const QDBusMessage &answer)
{
    return answer.type() == QDBusMessage::ErrorMessage
        && answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply");
}

// The caller as polkit knows it: this connection's own name on the bus.
QDBusArgument polkitSubject(const QDBusConnection &bus)
{
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name");
    subject << QVariantMap { { QStringLiteral("name"), bus.baseService() } };
    subject.endStructure();
    return subject;
}

QDBusArgument noDetails()
{
    // polkit takes details (such as a message of the caller's) only from root.
    QDBusArgument details;
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    return details;
}

struct PolkitAnswer {
    bool authorized = false;
    bool challenge = false;
};

// The (bba{ss}) of CheckAuthorization; none for anything else.
std::optional<PolkitAnswer> readPolkitAnswer(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("(bba{ss})")
        || reply.arguments().size() != 1)
        return std::nullopt;
    const QDBusArgument result = reply.arguments().first().value<QDBusArgument>();
    PolkitAnswer answer;
    result.beginStructure();
    result >> answer.authorized >> answer.challenge;
    result.endStructure();
    return answer;
}

// The system's authentication agent through polkit, and fprintd for what is
// enrolled. Every call is asynchronous, with a time limit; the gate keeps no
// state of its own between calls.
class LocalAuthGate final : public DeviceBiometricGate {
public:
    LocalAuthGate(const QDBusConnection &bus, BiometricGateLimits limits)
        : m_bus(bus)
        , m_limits(limits)
    {
    }

    QCoro::Task<bool> available() override
    {
        auto asked = check(m_bus, 0, QString(), m_limits.queryMs);
        const QDBusMessage reply = co_await asked;
        const std::optional<PolkitAnswer> answer = readPolkitAnswer(reply);
        co_return answer && (answer->authorized || answer->challenge);
    }

    QCoro::Task<QString> label() override
    {
        auto asked = fingersEnrolled(m_bus, m_limits.queryMs);
        const bool enrolled = co_await asked;
        co_return enrolled ? l10n::texts().vanTay() : l10n::texts().maKhoaMay();
    }

    QCoro::Task<bool> authenticate(QString reason) override
    {
        auto asked = prompt(std::move(reason));
        const LocalAuth result = co_await asked;
        co_return result == LocalAuth::passed;
    }

    // The agent shows the action's own text: polkit refuses a message of the
    // caller's (it would let any program dress its prompt as another's), so
    // `reason` cannot reach the prompt.
    QCoro::Task<LocalAuth> prompt(QString reason) override
    {
        Q_UNUSED(reason);
        static std::atomic<quint64> serial { 0 };
        const QString cancelId = QStringLiteral("hvt-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        const QDBusConnection bus = m_bus;
        const qint64 limit = m_limits.promptMs;
        auto asked = check(bus, AllowUserInteraction, cancelId, limit);
        const QDBusMessage reply = co_await asked;
        if (unanswered(reply)) {
            // Given up on: the prompt goes too.
            QDBusMessage cancel = QDBusMessage::createMethodCall(
                polkitService, polkitPath, polkitAuthority, QStringLiteral("CancelCheckAuthorization"));
            cancel << cancelId;
            QDBusConnection(bus).send(cancel);
            co_return LocalAuth::failed;
        }
        const std::optional<PolkitAnswer> answer = readPolkitAnswer(reply);
        if (!answer)
            co_return LocalAuth::failed;
        if (answer->authorized)
            co_return LocalAuth::passed;
        // Allowed to ask and still only "could be asked": polkit found no
        // agent for this session to put the prompt on the screen.
        co_return answer->challenge ? LocalAuth::noAgent : LocalAuth::failed;
    }

private:
    static QCoro::Task<QDBusMessage> check(QDBusConnection bus, uint flags, QString cancelId, qint64 limitMs)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            polkitService, polkitPath, polkitAuthority, QStringLiteral("CheckAuthorization"));
        call << QVariant::fromValue(polkitSubject(bus)) << biometricGateAction() << QVariant::fromValue(noDetails())
             << flags << cancelId;
        auto sent = gateCall(bus, call, limitMs);
        co_return co_await sent;
    }

    static QCoro::Task<bool> fingersEnrolled(QDBusConnection bus, qint64 limitMs)
    {
        const QDBusMessage findReader = QDBusMessage::createMethodCall(
            fprintService, fprintManagerPath, fprintManager, QStringLiteral("GetDefaultDevice"));
        auto found = gateCall(bus, findReader, limitMs);
        const QDBusMessage reader = co_await found;
        if (reader.type() != QDBusMessage::ReplyMessage || reader.signature() != QLatin1String("o"))
            co_return false;
        const QString path = reader.arguments().first().value<QDBusObjectPath>().path();
        QDBusMessage list
            = QDBusMessage::createMethodCall(fprintService, path, fprintDevice, QStringLiteral("ListEnrolledFingers"));
        list << QString(); // the calling user
        auto listed = gateCall(bus, list, limitMs);
        const QDBusMessage fingers = co_await listed;
        // fprintd answers an error when nobody enrolled a finger.
        if (fingers.type() != QDBusMessage::ReplyMessage || fingers.signature() != QLatin1String("as"))
            co_return false;
        co_return !fingers.arguments().first().toStringList().isEmpty();
    }

    QDBusConnection m_bus;
    BiometricGateLimits m_limits;
};

} // namespace

QCoro::Task<LocalAuth> DeviceBiometricGate::prompt(QString reason)
{
    auto asked = authenticate(std::move(reason));
    const bool passed = co_await asked;
    co_return passed ? LocalAuth::passed : LocalAuth::failed;
}

QString biometricGateAction()
{
    return QString::fromUtf8(config::bundleId) + QStringLiteral(".unlock");
}

std::unique_ptr<DeviceBiometricGate> biometricGateOn(const QDBusConnection &bus, BiometricGateLimits limits)
{
    return std::make_unique<LocalAuthGate>(bus, limits);
}

std::unique_ptr<DeviceBiometricGate> platformBiometricGate()
{
    return biometricGateOn(QDBusConnection::systemBus());
}

} // namespace hvt
