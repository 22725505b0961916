#include "control.h"

#include "live_channel.h"

namespace hvt::fake {

Control::Control(Router &router, LiveChannel &live)
    : m_router(router)
    , m_live(live)
{
}

void Control::pushLive(const Json &message, const std::optional<QString> &family)
{
    m_live.push(message, family);
}

// Takes plain text instead of a JSON value, so a test can also push something that does not parse.
void Control::pushLiveText(const QString &text, const std::optional<QString> &family)
{
    m_live.pushText(text, family);
}

void Control::dropSockets(const std::optional<QString> &family)
{
    m_live.drop(family);
}

void Control::silenceSockets(bool silent)
{
    m_live.setSilent(silent);
}

void Control::refuseSockets(bool refuse)
{
    m_live.setRefusing(refuse);
}

int Control::openSockets(const std::optional<QString> &family) const
{
    return m_live.openSockets(family);
}

int Control::acceptedSockets(const std::optional<QString> &family) const
{
    return m_live.acceptedCount(family);
}

QStringList Control::liveReceived(const std::optional<QString> &family) const
{
    return m_live.received(family);
}

void Control::answer(const QString &path, int status, const QByteArray &body, const QByteArray &method, int times,
    const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    m_router.answer(path, status, body, method, times, headers);
}

void Control::clearAnswers()
{
    m_router.clearAnswers();
}

void Control::hold(const QString &path, const QByteArray &method)
{
    m_router.hold(path, method);
}

void Control::release(const QString &path, int status, const QByteArray &body)
{
    m_router.release(path, status, body);
}

void Control::releaseNewest(const QString &path, int status, const QByteArray &body)
{
    m_router.releaseNewest(path, status, body);
}

void Control::dropAnswers(const QString &path, const QByteArray &method, int times)
{
    m_router.dropAnswers(path, method, times);
}

int Control::held(const QString &path) const
{
    return m_router.held(path);
}

// Returns a reference, not a snapshot; copy the list to compare it with a later state or to keep
// it past clearRequests.
const std::vector<RecordedRequest> &Control::requests() const
{
    return m_router.recorded();
}

QList<QByteArray> Control::bodies(const QByteArray &method, const QString &path) const
{
    // Method and path must match exactly. After POST /a with "x", GET /a and POST /a with "y",
    // asking for POST and /a gives "x", "y". A matching request without a body still adds an empty
    // entry, so the size of the result equals the number of matching requests.
    QList<QByteArray> out;
    for (const auto &r : m_router.recorded())
        if (r.method == method && r.path == path)
            out.append(r.body);
    return out;
}

void Control::clearRequests()
{
    m_router.clearRecorded();
}

void Control::setToken(const QString &token)
{
    m_router.setToken(token);
}

const QString &Control::token() const
{
    return m_router.token();
}

} // namespace hvt::fake
