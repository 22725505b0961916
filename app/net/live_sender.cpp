/*
 * Turns outgoing JSON messages into text and picks the socket each one leaves on. Both public
 * calls stamp the message type and hand over to one routing step, which looks up the device, then
 * the session, in the store and passes the connection a family id, or none for the main socket.
 */
#include "net/live_sender.h"

#include "net/family_store.h"
#include "net/live_connection.h"

namespace hvt {

namespace {

std::optional<QString> routedText(const Json &message, const char *key)
{
    const Json *v = json::member(message, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::toQString(v->get_ref<const std::string &>());
}

} // namespace

LiveRouter::LiveRouter(const FamilyStore &store, LiveConnection &connection)
    : m_store(store)
    , m_connection(connection)
{
}

QCoro::Task<void> LiveRouter::sendRelay(Json message)
{
    // Setting a string key on a JSON array or scalar would throw, so such input is sent as a bare
    // "rc" message.
    if (!message.is_object())
        message = Json::object();
    message["t"] = "rc";
    return route(std::move(message));
}

QCoro::Task<void> LiveRouter::declineDial(QString deviceId, QString callId)
{
    Json message = Json::object();
    message["t"] = "dial";
    message["op"] = "decline";
    message["deviceId"] = json::str(deviceId);
    message["id"] = json::str(callId);
    try {
        co_await route(std::move(message));
    } catch (const std::exception &) {
        // The child's ring times out on its own.
    }
}

QCoro::Task<void> LiveRouter::route(Json message)
{
    const QString text = QString::fromUtf8(json::dump(message));
    const auto deviceId = routedText(message, "deviceId");
    const auto sid = routedText(message, "sid");
    // A shared family's device and session go on that family's socket.
    std::optional<QString> family;
    if (deviceId)
        if (const Device *d = m_store.device(*deviceId); d && m_store.isShared(*d))
            family = d->familyId;
    // Also reached when the device is unknown or the user's own; a sid not in the map leaves the
    // main socket.
    if (!family && sid) {
        const auto it = m_store.sessionFamilies().constFind(*sid);
        if (it != m_store.sessionFamilies().constEnd())
            family = *it;
    }
    co_await m_connection.send(text, family);
}

} // namespace hvt
