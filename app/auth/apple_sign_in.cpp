#include "auth/apple_sign_in.h"

#include "auth/auth_error.h"

namespace hvt {

// Only a native macOS layer (AuthenticationServices) can run the Apple sheet;
// this build has none, so the provider reports itself unavailable.

namespace {

AuthException unsupported()
{
    return AuthException(QStringLiteral("operation-not-supported-in-this-environment"));
}

} // namespace

bool appleSignInAvailable()
{
    return false;
}

QCoro::Task<AuthUser> signInWithApple(IdentityClient &)
{
    throw unsupported();
    co_return AuthUser {};
}

QCoro::Task<AppleCredentialResult> reauthenticateWithApple(IdentityClient &)
{
    throw unsupported();
    co_return AppleCredentialResult {};
}

QCoro::Task<void> revokeAppleToken(IdentityClient &, QString)
{
    throw unsupported();
    co_return;
}

} // namespace hvt
