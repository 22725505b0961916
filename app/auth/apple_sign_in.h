#pragma once

// Sign in with Apple needs the macOS frameworks. Elsewhere this layer reports
// itself unavailable and every call fails with the identity service's
// "operation-not-supported-in-this-environment", which the screens show as
// their usual error instead of crashing.

#include "auth/identity_client.h"

#include <QCoroTask>

#include <optional>

namespace hvt {

struct AppleCredentialResult {
    AuthUser user;
    // The authorization code of the additional user information, when given.
    std::optional<QString> authorizationCode;
};

bool appleSignInAvailable();

// Signs in with the Apple provider (scopes "email" and "name").
QCoro::Task<AuthUser> signInWithApple(IdentityClient &identity);
// Re-authenticates the current user with the Apple provider.
QCoro::Task<AppleCredentialResult> reauthenticateWithApple(IdentityClient &identity);
// Revokes the user's Apple token with an authorization code.
QCoro::Task<void> revokeAppleToken(IdentityClient &identity, QString authorizationCode);

} // namespace hvt
