#pragma once

// The server's copy of the PIN for the lock's tests: a PinSync that answers
// at once, or fails as a computer without a network does.

#include "errors.h"
#include "lock/security.h"
#include "net/pin_sync.h"

namespace hvt::testing {

// The server's copy of the PIN, reachable or not as the test says.
class FakePinSync final : public PinSync {
public:
    QCoro::Task<void> save(SyncedPin record) override
    {
        ++saves;
        reachable();
        server = record;
        co_return;
    }
    QCoro::Task<std::optional<SyncedPin>> fetch() override
    {
        ++fetches;
        reachable();
        // A copy: QCoro 0.8 moves from a non-const lvalue that is co_returned.
        std::optional<SyncedPin> answer = server;
        co_return answer;
    }
    QCoro::Task<void> clear() override
    {
        reachable();
        server.reset();
        co_return;
    }

    void reachable() const
    {
        if (offline)
            throw NetworkError(99, QStringLiteral("offline"));
    }

    std::optional<SyncedPin> server;
    bool offline = false;
    int saves = 0;
    int fetches = 0;
};

inline SyncedPin serverPin(const QString &pin, const Instant &at)
{
    const QString salt = QStringLiteral("c2VydmVyc2FsdHNlcnZlcg==");
    return { Security::pinHashOf(salt, pin), salt, at };
}

} // namespace hvt::testing
