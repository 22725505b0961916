#pragma once

// Push notifications: the hooks the session calls. This desktop build has no
// push service, so registering does nothing and releasing clears what a
// registration would have left.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace hvt {

class Api;

// The user for whom push registration last ran (process-wide); none at start.
std::optional<QString> &pushRegisteredUid();

QCoro::Task<void> registerPush(Api &api);
// Called on sign-out, before the identity service signs out. Releasing twice,
// or without a registration, does nothing.
QCoro::Task<void> unregisterPush(Api &api);

// How many registrations are held (0 or 1); for tests.
bool pushRegistered();

} // namespace hvt
