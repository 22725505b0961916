#pragma once

// The one path that deletes the signed-in user's account, in the order the
// service needs: re-authentication with Apple when the user signed in with it,
// the server's deletion (DELETE /v1/account), the Apple token's revocation
// (its failure ignored), the user's deletion in the identity service (its
// refusal ignored: the server has deleted the account already), and the
// sign-out, after which the authentication root ends the session.

#include <QCoroTask>
#include <QPointer>

namespace hvt {

class IdentityClient;
class ServerLink;

// Throws AuthException when the re-authentication or the sign-out fails,
// ApiException or NetworkError when the server's deletion does (nothing is
// deleted then), and Cancelled when the session's link goes before the server
// was asked.
QCoro::Task<void> deleteSignedInAccount(QPointer<IdentityClient> identity, QPointer<ServerLink> link);

} // namespace hvt
