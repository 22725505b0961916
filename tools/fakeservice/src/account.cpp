/*
 * Keeps one PIN record per user in memory and serves the update manifest over HTTP.
 * registerRoutes() binds the handlers; the PIN ones turn the request's token into a user id and
 * then go through pinRecord() and setPinRecord(), which share m_pins. The manifest needs neither a
 * token nor a user and comes from text set at construction.
 */
#include "account.h"

#include "http_util.h"
#include "router.h"

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

// The router has checked the bearer token already; an ID token of the identity
// area names its user in the payload, and any other accepted token is the demo user.
QString requestUid(const Request &r)
{
    // Skips the seven characters of "Bearer ". A token of three dot-separated parts has its
    // payload in the middle one, base64url without padding. With any other number of parts, a
    // payload that does not decode or parse, or an empty user_id, the demo user is returned.
    const QByteArray bearer = r.http.value("authorization");
    const QList<QByteArray> parts = bearer.mid(7).split('.');
    if (parts.size() == 3) {
        const auto decoded
            = QByteArray::fromBase64Encoding(parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (decoded) {
            try {
                const Json payload = json::parse(*decoded);
                const QString uid = json::text(payload, "user_id");
                if (!uid.isEmpty())
                    return uid;
            } catch (const std::exception &) {
            }
        }
    }
    return QString::fromLatin1(AccountArea::demoUid);
}

} // namespace

AccountArea::AccountArea(QObject *parent)
    : QObject(parent)
    , m_manifest(demoManifest())
{
}

AccountArea::~AccountArea() = default;

// The update tests rely on these three entries and their versions, so a change here has to be
// matched in their tables and entry count.
QByteArray AccountArea::demoManifest()
{
    return QByteArrayLiteral(R"({
  "child-windows": {"version": "3.5.0", "url": "https://download.halvrentavilo.app/tai-ve/kids/HalvrenTaviloKids-3.5.0.exe"},
  "child-lite": {"version": "1.3.0", "url": "https://download.halvrentavilo.app/tai-ve/kids/HalvrenTaviloLite-1.3.0.exe"},
  "child-android": {"version": "2.9.0", "url": "https://download.halvrentavilo.app/tai-ve/kids/HalvrenTaviloKids-2.9.0.apk"}
})");
}

std::optional<Json> AccountArea::pinRecord(const QString &uid) const
{
    const auto found = m_pins.constFind(uid);
    if (found == m_pins.constEnd())
        return std::nullopt;
    return *found;
}

// Replaces the user's record, or removes it when given nullopt.
void AccountArea::setPinRecord(const QString &uid, std::optional<Json> record)
{
    if (record)
        m_pins.insert(uid, *record);
    else
        m_pins.remove(uid);
}

// The handlers capture this, so the area must outlive any router still calling them.
void AccountArea::registerRoutes(Router &router)
{
    router.route("GET", QStringLiteral("/v1/me/pin"), [this](const Request &r) {
        const std::optional<Json> record = pinRecord(requestUid(r));
        Json reply = Json::object();
        // The pin key is always present; a default-constructed Json makes it null when the user
        // has no record.
        reply["pin"] = record ? *record : Json();
        return jsonReply(reply);
    });
    router.route("PUT", QStringLiteral("/v1/me/pin"), [this](const Request &r) {
        const Json body = r.json();
        const Json *hash = json::member(body, "hash");
        const Json *salt = json::member(body, "salt");
        const Json *at = json::member(body, "at");
        if (!hash || !hash->is_string() || !salt || !salt->is_string() || !at || !at->is_string())
            return errorReply(Status::BadRequest, QStringLiteral("hash, salt and at are required"));
        // Copies just the three checked strings, so other fields in the body are not stored.
        Json record = Json::object();
        record["hash"] = *hash;
        record["salt"] = *salt;
        record["at"] = *at;
        setPinRecord(requestUid(r), record);
        return jsonReply(Json { { "ok", true } });
    });
    router.route("DELETE", QStringLiteral("/v1/me/pin"), [this](const Request &r) {
        // Deleting a PIN that does not exist also answers ok.
        setPinRecord(requestUid(r), std::nullopt);
        return jsonReply(Json { { "ok", true } });
    });

    // The download host serves the manifest to anyone.
    router.addPublicPrefix(QStringLiteral("/tai-ve"));
    router.route("GET", QString::fromLatin1(manifestPath),
        [this](const Request &) { return QHttpServerResponse(QByteArrayLiteral("application/json"), m_manifest); });
}

} // namespace hvt::fake
