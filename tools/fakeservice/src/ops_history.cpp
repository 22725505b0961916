// Reports, screenshots, location history, remote-session logs and chat of the
// demo family, made up from the clock so that every day of the last two weeks
// has something to show.
#include "family.h"
#include "http_util.h"
#include "operations.h"

#include <QTimer>

#include <QUrlQuery>

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Counts today as one of the days, so the day list and the usage reports both start 13 days back.
constexpr int historyDays = 14;

QString queryValue(const Request &r, const char *key)
{
    // Full decoding turns escapes such as %3A back into the colons of a timestamp before it is
    // parsed. A missing key gives an empty string, which is no valid QDate and matches no
    // screenshot day.
    return QUrlQuery(r.http.url()).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// Screenshots are grouped by UTC date, not local date: in a UTC+9 zone a shot at 07:30 local on 4
// May is 22:30 UTC on 3 May and belongs to the 3rd.
QString utcDayKey(const QDateTime &t)
{
    return t.toUTC().date().toString(Qt::ISODate);
}

// For a Samsung TV the day list leaves `usage` empty and the usage route answers an empty array,
// not an error.
bool reportsUsage(const DemoDevice &d)
{
    return d.platform != DevicePlatform::samsungTv;
}

} // namespace

// Asking for the array is enough to create it, and an entry in m_shots, even an empty one, makes
// shotsOf serve the given shots in place of the made-up ones. Changes made through the reference
// show in the next call of shotsOf.
Json &OperationsArea::screenshots(const QString &deviceId)
{
    auto it = m_shots.find(deviceId);
    if (it == m_shots.end())
        it = m_shots.emplace(deviceId, Json::array()).first;
    return it->second;
}

// The child answers a moment later, as children do, in a few words of its own.
void OperationsArea::replyAsChild(const QString &deviceId)
{
    static const char *const replies[]
        = { "ok!", "5 more minutes pls", "I'm doing homework", "coming 👍", "can I play after?" };
    // The timer fires after this call has returned, so the lambda needs its own copy of the id,
    // not the caller's reference.
    const QString id = deviceId;
    QTimer::singleShot(2500, this, [this, id] {
        // Looked up again by id, because the device may have gone during the 2.5 seconds; then no
        // reply is written.
        const DemoDevice *d = m_family.device(id);
        if (!d)
            return;
        // The counter is shared by the devices, so replies rotate across the whole family. The 5
        // must match the length of `replies`.
        Json message { { "id", nextId() }, { "deviceId", json::str(id) }, { "from", "child" },
            { "by", json::str(d->childName) }, { "text", replies[m_childReplies++ % 5] },
            { "at", json::str(Instant(now()).toIso()) } };
        // Stored before it is pushed, so a client that reloads the chat on the live event finds
        // the message there.
        chat(id).push_back(message);
        m_family.pushLive(Json { { "t", "chat" }, { "message", message } }, FamilyArea::liveFamilyOf(*d));
    });
}

void OperationsArea::registerHistoryRoutes(Router &router)
{
    auto shotsOf = [this](const DemoDevice &d) { return this->shotsOf(d); };

    // The two lists use different clocks: `shots` holds UTC hours such as "2024-05-03T07", `usage`
    // holds local dates.
    route(router, "GET", QStringLiteral("/v1/devices/{id}/days"), [this, shotsOf](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        TextSet hours;
        // Shots taken within the same hour share one key, so the client learns which hours have
        // pictures, not how many.
        for (const auto &[id, at] : shotsOf(*d))
            hours.insert(at.toString(QStringLiteral("yyyy-MM-dd'T'HH")));
        Json usage = Json::array();
        // Counts down from 13 to 0 so that the oldest day comes first and today last.
        if (reportsUsage(*d))
            for (int back = historyDays - 1; back >= 0; --back)
                usage.push_back(json::str(now().toLocalTime().date().addDays(-back).toString(Qt::ISODate)));
        return jsonReply(Json { { "shots", json::sortedStrings(hours) }, { "usage", usage } });
    });
    route(router, "GET", QStringLiteral("/v1/devices/{id}/usage"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        const QDate from = QDate::fromString(queryValue(r, "from"), Qt::ISODate);
        const QDate to = QDate::fromString(queryValue(r, "to"), Qt::ISODate);
        // Both ends are included, so a difference of 62 lets through at most 63 days. A reversed
        // range is refused; a single day, with `from` equal to `to`, is fine.
        if (!from.isValid() || !to.isValid() || from > to || from.daysTo(to) > 62)
            return errorReply(Status::BadRequest, QStringLiteral("Choose a range of days."));
        const QDate first = now().toLocalTime().date().addDays(-(historyDays - 1));
        Json days = Json::array();
        // The range is cut to the kept history and to today: on 20 May a request for 1 to 31 May
        // yields 7 to 20 May. A range wholly outside gives an empty array.
        for (QDate day = std::max(from, first); day <= to && day <= now().toLocalTime().date(); day = day.addDays(1))
            if (reportsUsage(*d))
                days.push_back(usageReport(*d, day, Instant(now())));
        return jsonReply(days);
    });
    route(router, "GET", QStringLiteral("/v1/devices/{id}/screenshots"), [this, shotsOf](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        // Compared as text with the UTC date key, so a missing or malformed day yields an empty
        // list, not an error.
        const QString day = queryValue(r, "day");
        Json out = Json::array();
        for (const auto &[id, at] : shotsOf(*d))
            if (utcDayKey(at) == day)
                out.push_back(Json { { "id", id }, { "takenAt", json::str(Instant(at).toIso()) } });
        return jsonReply(out);
    });
    route(router, "DELETE", QStringLiteral("/v1/devices/{id}/screenshots"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        if (d->viewOnly)
            return errorReply(Status::Forbidden, QStringLiteral("You can only view this device."));
        // Only marks the device: shotsOf checks this set first and the picture route skips the
        // device, so given and made-up shots both vanish while m_shots keeps its data.
        m_shotsDeleted.insert(d->id);
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "GET", QStringLiteral("/v1/devices/{id}/locations"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        const auto from = Instant::parse(queryValue(r, "from"));
        const auto to = Instant::parse(queryValue(r, "to"));
        if (!from || !to)
            return errorReply(Status::BadRequest, QStringLiteral("Choose a range of time."));
        // What the device reported, up to the latest position the service
        // holds: the history's last stop is the one the location card names.
        if (!d->location)
            return jsonReply(Json::array());
        // The range ends before `to`: a report made at the next midnight
        // belongs to the next day.
        const auto latest = Instant::parse(json::text(*d->location, "until"));
        // Taking one millisecond off makes the end exclusive: a `to` of midnight becomes
        // 23:59:59.999 of the day before. The clock then caps it, and the device's latest report
        // does too if its `until` can be parsed.
        Instant end = std::min(to->addMSecs(-1), Instant(now()));
        if (latest)
            end = std::min(end, *latest);
        return jsonReply(positionReports(*d, *from, end));
    });
    route(router, "GET", QStringLiteral("/v1/devices/{id}/remote-sessions"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        // The sample sessions below go into this local value, not into the stored log, so repeated
        // requests do not pile them up. iOS devices and Samsung TVs get the log alone.
        Json out = remoteLog(d->id);
        if (d->platform == DevicePlatform::ios || d->platform == DevicePlatform::samsungTv)
            return jsonReply(out);
        // Recomputed on each request, so the samples keep their distance from the clock while
        // their ids stay fixed. They are added newest first, at 19, 21 and 24 hours ago.
        const Instant start(now().addDays(-1));
        // A try that never connected, as when the device was asleep.
        out.push_back(Json { { "id", "rs-" + json::toStd(d->id) + "-3" }, { "parentName", "Demo parent" },
            { "startedAt", json::str(start.addSecs(5 * 3600).toIso()) },
            { "endedAt", json::str(start.addSecs(5 * 3600 + 45).toIso()) }, { "kind", "control" },
            { "files", Json::array() } });
        out.push_back(Json { { "id", "rs-" + json::toStd(d->id) + "-2" }, { "parentName", "Demo parent" },
            { "startedAt", json::str(start.addSecs(3 * 3600).toIso()) },
            { "connectedAt", json::str(start.addSecs(3 * 3600 + 3).toIso()) },
            { "endedAt", json::str(start.addSecs(3 * 3600 + 4 * 60).toIso()) }, { "kind", "files" },
            { "files",
                Json::array({ Json { { "dir", "toParent" }, { "name", "homework.pdf" }, { "size", 482133 } } }) } });
        out.push_back(Json { { "id", "rs-" + json::toStd(d->id) + "-1" }, { "parentName", "Lan" },
            { "startedAt", json::str(start.toIso()) }, { "connectedAt", json::str(start.addSecs(4).toIso()) },
            { "endedAt", json::str(start.addSecs(12 * 60).toIso()) }, { "kind", "control" },
            { "files",
                Json::array({ Json { { "dir", "toChild" }, { "name", "reading-list.txt" }, { "size", 1204 } } }) } });
        return jsonReply(out);
    });
    route(router, "GET", QStringLiteral("/v1/devices/{id}/chat"), [this](const Request &r) {
        // The lookup serves only as an existence check here; the chat is fetched by the id
        // captured from the path.
        if (!deviceOf(r))
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        return jsonReply(chat(r.captures.at(0)));
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/chat"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return errorReply(Status::NotFound, QStringLiteral("No such device."));
        const Json body = r.json();
        const Json *text = body.is_object() ? json::member(body, "text") : nullptr;
        // The order matters: get_ref throws on a value that is not a string, so the type is tested
        // first. Text made only of spaces passes.
        if (!text || !text->is_string() || text->get_ref<const std::string &>().empty())
            return errorReply(Status::BadRequest, QStringLiteral("Write a message."));
        // One object is stored, pushed and returned, so the sender can match the live event to its
        // own reply by id.
        Json message { { "id", nextId() }, { "deviceId", json::str(d->id) }, { "from", "parent" },
            { "by", "Demo parent" }, { "text", *text }, { "at", json::str(Instant(now()).toIso()) } };
        chat(d->id).push_back(message);
        m_family.pushLive(Json { { "t", "chat" }, { "message", message } }, FamilyArea::liveFamilyOf(*d));
        replyAsChild(d->id);
        return jsonReply(message);
    });
}

} // namespace hvt::fake
