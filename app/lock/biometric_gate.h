#pragma once

// The computer's local authentication behind one small interface. On Linux it
// is the system's authentication agent, asked through polkit on the system
// bus (the user's own password and, where PAM has it, a fingerprint), with
// fprintd telling whether fingers are enrolled; tests put a fake in its place
// or point the gate at scripted services on a bus of their own.

#include <QCoroTask>
#include <QString>

#include <memory>

class QDBusConnection;

namespace hvt {

// What a prompt came to. `noAgent`: the platform could ask the person, but no
// program that asks (an authentication agent) runs in this session, so no
// prompt can appear.
enum class LocalAuth { passed, failed, noAgent };

class DeviceBiometricGate {
public:
    virtual ~DeviceBiometricGate() = default;

    // Whether the computer supports local authentication at all (biometrics or
    // its own password); any platform error gives false.
    virtual QCoro::Task<bool> available() = 0;
    // The name of the enrolled method ("face recognition", "fingerprint", …),
    // "screen lock code" when nothing is enrolled or the platform fails.
    virtual QCoro::Task<QString> label() = 0;
    // The platform's prompt with `reason` as its text; the computer's password
    // is accepted too. Refusal, cancel and every error give false.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    // The same prompt, telling a missing agent from a refusal; a gate that
    // cannot tell them apart answers passed or failed.
    virtual QCoro::Task<LocalAuth> prompt(QString reason);
};

struct BiometricGateLimits {
    qint64 queryMs = 5'000; // what is installed and enrolled
    qint64 promptMs = 180'000; // the person at the prompt; then it is withdrawn
};

// The polkit action the prompt runs for (installed by scripts/install-polkit-action.sh).
QString biometricGateAction();
// The gate on a bus: the system bus for the application, a private one in tests.
std::unique_ptr<DeviceBiometricGate> biometricGateOn(const QDBusConnection &bus, BiometricGateLimits limits = {});
// The platform's gate: biometricGateOn(the system bus).
std::unique_ptr<DeviceBiometricGate> platformBiometricGate();

} // namespace hvt
