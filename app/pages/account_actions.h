#pragma once

// What the home screen's menu does for the account. The session supplies both
// and owns their steps, so that no view signs out or deletes an account by
// itself; an empty action leaves its menu entry without effect.

#include <QCoroTask>

#include <functional>

namespace hvt {

struct AccountActions {
    // Releases push and signs out of the identity service; the session ends.
    std::function<QCoro::Task<void>()> signOut;
    // Deletes the account for good and signs out (the deletion page asks first).
    // Throws what the deletion's steps throw: AuthException, ApiException,
    // NetworkError, Cancelled.
    std::function<QCoro::Task<void>()> deleteAccount;
};

} // namespace hvt
