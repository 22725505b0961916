#include "net/push.h"

#include <functional>

namespace hvt {

namespace {

// The three slots a push service would fill: its event subscription, the
// lifecycle listener, and the remembered registration.
struct PushState {
    std::function<QCoro::Task<void>()> cancelSubscription;
    std::function<void()> disposeLifecycle;
    std::optional<QString> registration;
};

PushState &state()
{
    static PushState s;
    return s;
}

} // namespace

std::optional<QString> &pushRegisteredUid()
{
    static std::optional<QString> uid;
    return uid;
}

QCoro::Task<void> registerPush(Api &)
{
    // No push service on this platform.
    co_return;
}

QCoro::Task<void> unregisterPush(Api &)
{
    PushState &s = state();
    if (auto cancel = std::exchange(s.cancelSubscription, {}))
        co_await cancel();
    if (auto dispose = std::exchange(s.disposeLifecycle, {}))
        dispose();
    s.registration.reset();
}

bool pushRegistered()
{
    return state().registration.has_value();
}

} // namespace hvt
