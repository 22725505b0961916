/*
 * Stores, reads and deletes a single PIN record over REST, converting between SyncedPin and JSON.
 * Every request obtains its client through api(), and fetch() hands the reply to readReply(),
 * which tells an absent record from a damaged one.
 */
#include "net/pin_sync.h"

#include "net/api.h"

namespace hvt {

ApiPinSync::ApiPinSync(Api &api)
    : m_api(api)
    , m_apiAlive(api.watch())
{
}

// The check must come before the reference is handed out, as it dangles once the Api is destroyed.
Api &ApiPinSync::api() const
{
    m_apiAlive.check();
    return m_api;
}

QCoro::Task<void> ApiPinSync::save(SyncedPin record)
{
    Json body = Json::object();
    body["hash"] = json::toStd(record.hash);
    body["salt"] = json::toStd(record.salt);
    body["at"] = json::toStd(record.at.toIso());
    QCoro::Task<Json> call = api().call("PUT", QStringLiteral("/v1/me/pin"), body);
    co_await call;
}

QCoro::Task<std::optional<SyncedPin>> ApiPinSync::fetch()
{
    QCoro::Task<Json> call = api().call("GET", QStringLiteral("/v1/me/pin"));
    const Json reply = co_await call;
    co_return readReply(reply);
}

QCoro::Task<void> ApiPinSync::clear()
{
    QCoro::Task<Json> call = api().call("DELETE", QStringLiteral("/v1/me/pin"));
    co_await call;
}

std::optional<SyncedPin> ApiPinSync::readReply(const Json &reply)
{
    if (!reply.is_object())
        throw FormatError("the PIN reply is not an object");
    const auto pin = reply.find("pin");
    // {"pin": null} means no record, while {"pin": {"hash": "x"}} is a record without its salt and
    // throws below.
    if (pin == reply.end() || !pin->is_object())
        return std::nullopt;
    const auto hash = pin->find("hash");
    const auto salt = pin->find("salt");
    if (hash == pin->end() || salt == pin->end() || !hash->is_string() || !salt->is_string())
        throw FormatError("the PIN record lacks its hash or salt");
    SyncedPin record;
    record.hash = json::toQString(hash->get<std::string>());
    record.salt = json::toQString(salt->get<std::string>());
    // The time is optional: if missing, not a text or unparsable, the record keeps its default
    // Instant and is still returned.
    const auto at = pin->find("at");
    if (at != pin->end() && at->is_string()) {
        if (auto parsed = Instant::parse(json::toQString(at->get<std::string>())))
            record.at = *parsed;
    }
    return record;
}

} // namespace hvt
