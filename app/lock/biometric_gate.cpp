#include "lock/biometric_gate.h"

#include "l10n/catalogue.h"

namespace hvt {

namespace {

// No desktop-wide local authentication service is assumed on Linux: the lock
// then works with the PIN alone and the screens say why biometrics are off.
class UnavailableGate final : public DeviceBiometricGate {
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<QString> label() override { co_return l10n::texts().maKhoaMay(); }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        Q_UNUSED(reason);
        co_return false;
    }
};

} // namespace

std::unique_ptr<DeviceBiometricGate> platformBiometricGate()
{
    return std::make_unique<UnavailableGate>();
}

} // namespace hvt
