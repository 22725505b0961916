/*
 * Runs the steps of an account's deletion as one coroutine, holding both objects only by QPointer
 * because either may go at a co_await. A lost link stops it before the server is asked; a lost
 * identity client merely skips the steps that need it.
 */
#include "session/account_deletion.h"

#include "auth/apple_sign_in.h"
#include "auth/auth_error.h"
#include "auth/identity_client.h"
#include "liveness.h"
#include "net/server_link.h"

#include <optional>

namespace hvt {

namespace {

bool hasAppleSignIn(const IdentityClient *identity)
{
    return identity && identity->currentUser()
        && identity->currentUser()->providerIds.contains(QLatin1String("apple.com"));
}

} // namespace

QCoro::Task<void> deleteSignedInAccount(QPointer<IdentityClient> identity, QPointer<ServerLink> link)
{
    // Held from the re-authentication until the server has deleted the account; empty without
    // Apple, which skips the revocation.
    std::optional<QString> appleCode;
    if (hasAppleSignIn(identity)) {
        const AppleCredentialResult credential = co_await reauthenticateWithApple(*identity);
        appleCode = credential.authorizationCode;
    }
    throwIfGone(link);
    co_await link->deleteAccount();
    if (appleCode && identity) {
        try {
            co_await revokeAppleToken(*identity, *appleCode);
        } catch (const std::exception &) {
            // The account is gone on the server; the revocation is a courtesy.
        }
    }
    if (identity) {
        try {
            co_await identity->deleteUser();
        } catch (const AuthException &) {
            // The server has deleted the account already.
        }
    }
    if (identity)
        co_await identity->signOut();
}

} // namespace hvt
