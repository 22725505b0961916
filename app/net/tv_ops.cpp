// Smart TVs linked through the TV cloud account, reached only via the server.
#include "net/tv_ops.h"

#include "net/family_store.h"
#include "net/ops_support.h"

#include <QTimeZone>

namespace hvt {

namespace {

using namespace ops;

// An id the zone database knows by a region name ("Europe/Paris") or as UTC;
// bare abbreviations and POSIX rules are not worth sending.
bool isIanaId(const QByteArray &id)
{
    if (id.isEmpty() || !QTimeZone(id).isValid())
        return false;
    return id.contains('/') || id == "UTC" || id == "Etc/UTC";
}

} // namespace

QString TvOps::ianaOffsetZone(int offsetMinutes)
{
    const QString fallback = QStringLiteral("Asia/Ho_Chi_Minh");
    if (offsetMinutes == 420 || offsetMinutes % 60 != 0)
        return fallback;
    const int hours = offsetMinutes / 60;
    if (hours == 0)
        return QStringLiteral("Etc/GMT");
    // The signs of the Etc/GMT zones run opposite to the offset.
    return hours > 0 ? QStringLiteral("Etc/GMT-%1").arg(hours) : QStringLiteral("Etc/GMT+%1").arg(-hours);
}

QString TvOps::tvZoneName()
{
    // The real zone keeps the TV's schedules right across summer time; an
    // offset zone would not.
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (isIanaId(id))
        return QString::fromLatin1(id);
    const int offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    return ianaOffsetZone(offsetSeconds / 60);
}

QCoro::Task<QString> TvOps::smartThingsStart()
{
    const Json reply = co_await m_store.request("POST", QStringLiteral("/v1/tv/st/start"));
    co_return requiredText(requireObject(reply, "link reply"), "url");
}

QCoro::Task<QList<SmartTv>> TvOps::smartThingsTvs()
{
    const Json reply = co_await m_store.request("GET", QStringLiteral("/v1/tv/st/tvs"));
    requireObject(reply, "TV list");
    QList<SmartTv> out;
    if (const Json *list = json::member(reply, "tvs"))
        for (const auto &entry : requireList(*list, "tvs"))
            if (entry.is_object())
                out.append(SmartTv::fromJson(entry));
    co_return out;
}

QCoro::Task<Device> TvOps::addTv(SmartTv tv, QString childName, Policy policy)
{
    Json body { { "stId", json::str(tv.id) }, { "childName", json::str(childName) }, { "name", json::str(tv.label) },
        { "tz", json::str(tvZoneName()) }, { "policy", policy.toJson() } };
    const Json reply = co_await m_store.request("POST", QStringLiteral("/v1/tv/st/tvs"), std::move(body));
    const Json *object = json::member(requireObject(reply, "TV reply"), "device");
    if (!object)
        fail("device", "an object");
    const Device device = Device::fromJson(requiredText(requireObject(*object, "device"), "id"), *object);
    if (!m_store.disposed()) {
        m_store.notePolicyRead(device.id, *object);
        m_store.replaceDevice(device);
    }
    co_return device;
}

QCoro::Task<Json> TvOps::tvPower(Device device, bool on)
{
    const DeviceCommandType type = on ? DeviceCommandType::powerOn : DeviceCommandType::shutdown;
    co_return co_await m_store.store().deviceOps().command(std::move(device), type);
}

} // namespace hvt
