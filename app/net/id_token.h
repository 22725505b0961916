#pragma once

// The signed-in user's ID token as the session's server link asks for it.

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace hvt {

// Yields the signed-in user's current ID token, or none without a user.
using IdTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

} // namespace hvt
