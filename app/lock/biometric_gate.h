#pragma once

// The computer's local authentication behind one small interface. The Linux
// layer reports that there is none; tests put a fake in its place.

#include <QCoroTask>
#include <QString>

#include <memory>

namespace hvt {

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
};

// The platform's gate: on Linux there is no local authentication to ask.
std::unique_ptr<DeviceBiometricGate> platformBiometricGate();

} // namespace hvt
