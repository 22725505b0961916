#pragma once

// Whether a signed-in user must first confirm the e-mail address. Accounts made
// before the cut-over and accounts that also sign in with Google or Apple are
// never held; the decision combines the cached user record, the
// "email_verified" claim of a fresh ID token and the account record that the
// identity service's lookup returns.

#include "auth/identity_client.h"
#include "instant.h"
#include "json_support.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace hvt {

// 2026-11-16 00:00:00 UTC.
const Instant &emailVerificationSince();

struct AccountInfo {
    bool emailVerified = false;
    std::optional<Instant> createdAt; // UTC

    // {"users": [{…}, …]}: the first user's "emailVerified" (exactly true) and
    // "createdAt" (milliseconds, as text or number); none for any other shape.
    static std::optional<AccountInfo> parse(const Json &value);
};

bool needsEmailVerification(
    const std::optional<Instant> &createdAt, bool emailVerified, const QStringList &providerIds);

// The cached creation time and verified flag unless given.
bool userNeedsEmailVerification(const AuthUser &user, const std::optional<Instant> &createdAt = std::nullopt,
    const std::optional<bool> &verified = std::nullopt);

// The account record for an ID token; none on any failure (15 s at most).
QCoro::Task<std::optional<AccountInfo>> lookupAccount(QString idToken, QString apiKey, QUrl lookupUrl);

// Asks again (reload, a fresh token's claim, the account lookup); never fails
// but for Cancelled when the identity client goes meanwhile.
QCoro::Task<bool> stillNeedsVerification(IdentityClient &identity, AuthUser user);

} // namespace hvt
