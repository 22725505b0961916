#include "net/history_ops.h"

#include "net/api.h"
#include "net/family_store.h"
#include "net/ops_support.h"

#include "device_status.h"
#include "local_time.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace hvt {

namespace {

using namespace ops;

qint64 wholeNumber(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_number())
        fail(key, "a number");
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_unsigned()) {
        if (v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            fail(key, "a number in range");
        return qint64(v->get<quint64>());
    }
    const double d = std::trunc(v->get<double>());
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
        fail(key, "a number in range");
    return qint64(d);
}

ScreenshotRef screenshotFrom(const Json &object)
{
    return ScreenshotRef { wholeNumber(object, "id"), strictInstant(object, "takenAt").toLocalInstant() };
}

TextSet textSet(const Json &reply, const char *key)
{
    TextSet out;
    for (const QString &t : json::strings(json::member(reply, key)))
        out.insert(t);
    return out;
}

// A UTC hour key ("2026-12-14T17") counts for the local day in which it starts.
TextSet localShotDays(const TextSet &hourKeys)
{
    TextSet out;
    for (const QString &hour : hourKeys)
        if (const auto at = Instant::parse(hour + QStringLiteral(":00:00Z")))
            out.insert(dayKey(at->toLocal()));
    return out;
}

} // namespace

QStringList utcDaysFor(const QDate &date)
{
    const QDateTime start = localStartOfDay(date);
    const QDateTime end = localStartOfDay(date.addDays(1)).addMSecs(-1);
    QStringList keys { dayKey(start.toUTC()) };
    const QString last = dayKey(end.toUTC());
    if (last != keys.first())
        keys.append(last);
    return keys;
}

QCoro::Task<HistoryDays> HistoryOps::historyDays(Device device)
{
    try {
        const Json reply = co_await m_store.request("GET", devicePath(device.id, "/days"));
        requireObject(reply, "days reply");
        co_return HistoryDays { localShotDays(textSet(reply, "shots")), textSet(reply, "usage") };
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        co_return HistoryDays {};
    }
}

QCoro::Task<QList<UsageDay>> HistoryOps::usage(Device device, QString from, QString to)
{
    const Json reply
        = co_await m_store.request("GET", devicePath(device.id, "/usage"), std::nullopt, query("from", from, "to", to));
    QList<UsageDay> days;
    for (const auto &entry : requireList(reply, "usage")) {
        const QString key = requiredText(requireObject(entry, "usage"), "day");
        UsageDay day = UsageDay::fromJson(key, entry);
        // Screen Time sometimes repeats one large figure for every app: show the day as empty.
        if (device.platform == DevicePlatform::ios && iosUsageSuspect(day.apps)) {
            day = UsageDay {};
            day.day = key;
        }
        days.append(std::move(day));
    }
    co_return days;
}

QCoro::Task<QList<ScreenshotRef>> HistoryOps::screenshots(Device device, QString utcDay)
{
    const Json reply
        = co_await m_store.request("GET", devicePath(device.id, "/screenshots"), std::nullopt, query("day", utcDay));
    QList<ScreenshotRef> out;
    for (const auto &entry : requireList(reply, "screenshots"))
        out.append(screenshotFrom(requireObject(entry, "screenshots")));
    co_return out;
}

QCoro::Task<QList<ScreenshotRef>> HistoryOps::screenshotsOn(Device device, QDate date)
{
    std::vector<QCoro::Task<QList<ScreenshotRef>>> requests;
    for (const QString &key : utcDaysFor(date))
        requests.push_back(screenshots(device, key));
    QList<ScreenshotRef> all;
    std::exception_ptr failure;
    for (auto &request : requests) {
        try {
            all += co_await std::move(request);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    QList<ScreenshotRef> out;
    std::set<qint64> seen;
    for (const auto &shot : all)
        if (shot.takenAt.toLocal().date() == date && seen.insert(shot.id).second)
            out.append(shot);
    std::stable_sort(
        out.begin(), out.end(), [](const ScreenshotRef &a, const ScreenshotRef &b) { return a.takenAt < b.takenAt; });
    co_return out;
}

QCoro::Task<void> HistoryOps::deleteScreenshots(Device device)
{
    co_await m_store.request("DELETE", devicePath(device.id, "/screenshots"));
}

QCoro::Task<QList<DeviceLocation>> HistoryOps::locationHistory(Device device, Instant from, Instant to)
{
    const Json reply = co_await m_store.request(
        "GET", devicePath(device.id, "/locations"), std::nullopt, query("from", from.toIso(), "to", to.toIso()));
    const Instant now = m_store.clock().now();
    QList<DeviceLocation> points;
    for (const auto &entry : requireList(reply, "locations"))
        points.append(DeviceLocation::fromJson(requireObject(entry, "locations"), now));
    co_return cleanTrack(points);
}

QCoro::Task<QList<RemoteSessionLog>> HistoryOps::remoteSessions(Device device)
{
    const Json reply = co_await m_store.request("GET", devicePath(device.id, "/remote-sessions"));
    QList<RemoteSessionLog> out;
    for (const auto &entry : requireList(reply, "remote sessions"))
        out.append(RemoteSessionLog::fromJson(entry));
    co_return out;
}

QCoro::Task<QList<ChatMessage>> HistoryOps::chatHistory(Device device)
{
    const Json reply = co_await m_store.request("GET", devicePath(device.id, "/chat"));
    const Instant now = m_store.clock().now();
    QList<ChatMessage> out;
    for (const auto &entry : requireList(reply, "chat"))
        out.append(ChatMessage::fromJson(requireObject(entry, "chat"), now));
    co_return out;
}

QCoro::Task<ChatMessage> HistoryOps::sendChat(Device device, QString text)
{
    const Json reply = co_await m_store.request("POST", devicePath(device.id, "/chat"), body("text", json::str(text)));
    co_return ChatMessage::fromJson(requireObject(reply, "chat message"), m_store.clock().now());
}

// Screenshot images are fetched one by one as the gallery and the viewer need them.
QCoro::Task<QByteArray> HistoryOps::screenshotImage(Device device, qint64 id)
{
    const QPointer<FamilyStore> self = m_store.guard();
    std::optional<Query> query;
    if (m_store.store().isShared(device))
        query = ops::query("d", device.id);
    const QString path = QStringLiteral("/v1/screenshots/") + pathSegment(QString::number(id));
    // Made before it is awaited (GCC 12); the request takes the token in force now.
    QCoro::Task<QByteArray> fetched = m_store.api().fetch(path, query);
    QByteArray bytes = co_await std::move(fetched);
    throwIfGone(self);
    co_return bytes;
}

} // namespace hvt
