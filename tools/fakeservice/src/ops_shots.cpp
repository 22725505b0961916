// Screenshots of the demo devices: made up from the clock (one every capture
// interval through the waking day, with the gaps a real device leaves when
// its screen is off or unchanged), and pictures of them that the stand-in
// draws itself: a desktop with windows and a clock showing the time of the
// shot, different for every device and shot.
#include "family.h"
#include "http_util.h"
#include "operations.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

#include <cmath>

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Limits the encoded pictures held in memory; shotImage drops the one drawn first when there are
// more.
constexpr int keptImages = 48;
// A made-up id is device * 1,000,000,000 + day * 10,000 + slot: device 1234, day 60000 and slot 42
// give 1,234,600,000,042. Slots must stay below 10,000 and days below 100,000, or the parts run
// into each other and the picture route cannot take them apart.
constexpr qint64 dayFactor = 10'000;
constexpr qint64 deviceFactor = 1'000'000'000;

qint64 deviceBase(const QString &deviceId)
{
    // Lies between 1 and 9000, so a made-up id is never 0. shotsOf and the picture route must both
    // take the number from here to agree on the device.
    return 1 + qint64(qHash(deviceId, 7) % 9000);
}

// The made-up shots of one local day: slot number and local time, oldest first.
QList<std::pair<int, QDateTime>> dayShots(const DemoDevice &d, const QDate &date, int perDay)
{
    QList<std::pair<int, QDateTime>> out;
    const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
    // A fixed count spreads the shots evenly over the whole day and ignores the policy's interval
    // and the gaps: 24 gives 00:00:30, 01:00:30 and so on.
    if (perDay > 0) {
        const double step = 86400.0 / perDay;
        for (int slot = 0; slot < perDay; ++slot)
            out.append({ slot, midnight.addSecs(qint64(30 + slot * step)) });
        return out;
    }
    // The floor of 60 seconds keeps the loop moving when the interval is 0, and limits the 14-hour
    // day to 840 slots, well within the id's four digits.
    const int interval = std::max(60, d.policy.screenshots.intervalSec);
    const int julian = int(date.toJulianDay() % 997);
    int slot = 0;
    // The slot number advances for skipped moments too, so it stands for a time of day: at 300
    // seconds slot 12 is 08:30, whatever was left out before it.
    for (int second = 7 * 3600 + 30 * 60; second < 21 * 3600 + 30 * 60; second += interval, ++slot) {
        // The screen was off over lunch, and now and then unchanged.
        if (second >= 12 * 3600 && second < 13 * 3600)
            continue;
        // Skips exactly one slot in any 13 in a row, and the date shifts which one: with `julian`
        // at 0 it is slots 0, 13, 26.
        if ((slot * 7 + julian) % 13 == 0)
            continue;
        out.append({ slot, midnight.addSecs(second) });
    }
    return out;
}

// One of the seven segments of a digit, lit or not.
void drawDigit(QPainter &p, int digit, const QRectF &r, const QColor &on)
{
    static const int segments[10] = { 0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F };
    // digitValue gives -1 for a character that is no digit; the clamp draws it as 0 instead of
    // reading outside the table.
    const int lit = segments[std::clamp(digit, 0, 9)];
    const qreal t = r.width() * 0.18;
    const qreal w = r.width();
    const qreal h = r.height();
    // Bit i of a table entry lights bars[i], so the order here and the table belong together. The
    // bars are laid out from 0,0 and moved to the digit's place when filled.
    const QRectF bars[7] = {
        QRectF(t, 0, w - 2 * t, t), // a: top
        QRectF(w - t, t, t, h / 2 - t), // b
        QRectF(w - t, h / 2, t, h / 2 - t), // c
        QRectF(t, h - t, w - 2 * t, t), // d: bottom
        QRectF(0, h / 2, t, h / 2 - t), // e
        QRectF(0, t, t, h / 2 - t), // f
        QRectF(t, h / 2 - t / 2, w - 2 * t, t), // g: middle
    };
    for (int i = 0; i < 7; ++i)
        if (lit & (1 << i))
            p.fillRect(bars[i].translated(r.topLeft()), on);
}

// The picture depends only on size, seed and time, so a shot dropped from the cache comes out the
// same when it is drawn again.
QImage drawScene(QSize size, quint32 seed, const QDateTime &local)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    const int hue = int(seed % 360);
    QLinearGradient wallpaper(0, 0, w, h);
    wallpaper.setColorAt(0, QColor::fromHsv(hue, 120, 200));
    wallpaper.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 90));
    p.fillRect(image.rect(), wallpaper);

    // Two or three windows, placed by the shot.
    quint32 r = seed * 2654435761u + quint32(local.time().msecsSinceStartOfDay() / 1000);
    // A small generator on wrapping 32-bit arithmetic that returns 0 to span - 1. The low 8 bits
    // are dropped because they repeat soonest, and the minimum of 1 avoids a division by zero on a
    // tiny picture.
    auto next = [&r](int span) {
        r = r * 1103515245u + 12345u;
        return int((r >> 8) % quint32(std::max(1, span)));
    };
    const int windows = 2 + next(2);
    for (int i = 0; i < windows; ++i) {
        // The left edge starts at 5 to 40 percent of the width and the window takes 40 to 55, so
        // it ends by 95. Downward it can reach the bottom edge, which the taskbar, painted later,
        // covers.
        const QRectF win(w * 0.05 + next(int(w * 0.35)), h * 0.06 + next(int(h * 0.3)), w * 0.4 + next(int(w * 0.15)),
            h * 0.45 + next(int(h * 0.2)));
        QPainterPath frame;
        frame.addRoundedRect(win, 10, 10);
        p.fillPath(frame, QColor(250, 250, 252));
        p.fillRect(
            QRectF(win.left(), win.top(), win.width(), 36), QColor::fromHsv((hue + 180 + i * 40) % 360, 90, 235));
        for (int dot = 0; dot < 3; ++dot) {
            p.setBrush(QColor::fromHsv(dot * 50, 200, 230));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(win.left() + 18 + dot * 20, win.top() + 18), 6, 6);
        }
        // Lines of "text" and a picture block.
        for (int line = 0; line < 10; ++line) {
            const qreal y = win.top() + 60 + line * 28;
            if (y + 14 > win.bottom() - 10)
                break;
            p.fillRect(
                QRectF(win.left() + 24, y, (win.width() - 48) * (0.45 + next(50) / 100.0), 12), QColor(200, 204, 212));
        }
        p.fillRect(QRectF(win.right() - win.width() * 0.35, win.top() + 60, win.width() * 0.3, win.height() * 0.35),
            QColor::fromHsv((hue + 90 * i) % 360, 140, 210));
    }

    // The taskbar with a clock of the shot's time.
    const qreal bar = h * 0.055;
    p.fillRect(QRectF(0, h - bar, w, bar), QColor(20, 24, 32, 235));
    for (int icon = 0; icon < 6; ++icon)
        p.fillRect(QRectF(w * 0.35 + icon * bar * 1.2, h - bar * 0.8, bar * 0.6, bar * 0.6),
            QColor::fromHsv((hue + icon * 55) % 360, 150, 230));
    // Always four digits, as in "0730", which the loop below relies on when it reads positions 0
    // to 3.
    const QString hhmm = local.toString(QStringLiteral("HHmm"));
    const qreal dh = bar * 0.6;
    const qreal dw = dh * 0.55;
    qreal x = w - (dw + 6) * 4 - 30;
    for (int i = 0; i < 4; ++i) {
        drawDigit(p, hhmm.at(i).digitValue(), QRectF(x, h - bar * 0.8, dw, dh), QColor(235, 240, 245));
        // The extra 12 pixels after the hour stand in for a colon. They come out of the 30 kept
        // free at the right, which leaves 24 beside the last digit.
        x += dw + 6 + (i == 1 ? 12 : 0);
    }
    return image;
}

QByteArray encode(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(72);
    if (writer.write(image))
        return buffer.data();
    // A separate buffer, so that anything the failed JPEG attempt wrote does not end up in front
    // of the PNG.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return png.data();
}

} // namespace

// Three sources in order of rank: a deleted device has no shots, given shots replace the made-up
// ones, and otherwise they are computed from the clock. Times are in UTC. Made-up shots come
// oldest first; given ones keep the order they were given in.
QList<std::pair<qint64, QDateTime>> OperationsArea::shotsOf(const DemoDevice &d)
{
    QList<std::pair<qint64, QDateTime>> shots;
    if (m_shotsDeleted.contains(d.id))
        return shots;
    if (const auto given = m_shots.find(d.id); given != m_shots.end()) {
        // Each given shot needs an integer `id` and a `takenAt` that parses, because the result is
        // used without a check.
        for (const auto &s : given->second)
            shots.append({ s.at("id").get<qint64>(),
                Instant::parse(json::toQString(s.at("takenAt").get<std::string>()))->toUtc() });
        return shots;
    }
    if (!d.policy.screenshots.enabled || d.platform == DevicePlatform::ios || d.platform == DevicePlatform::samsungTv)
        return shots;
    const QDateTime now = this->now().toLocalTime();
    const qint64 base = deviceBase(d.id) * deviceFactor;
    // At most 7 days, the same reach as the search in the picture route; raising one without the
    // other would list shots whose pictures cannot be found.
    const int keep = std::clamp(d.policy.screenshots.retentionDays, 1, 7);
    // Goes from the oldest day to today, so the last entry is the newest shot, which the live feed
    // depends on.
    for (int back = keep - 1; back >= 0; --back) {
        const QDate date = now.date().addDays(-back);
        const qint64 day = (date.toJulianDay() % 100000) * dayFactor;
        // Today's slots that still lie ahead are left out, so the list grows as the clock moves
        // on.
        for (const auto &[slot, at] : dayShots(d, date, demoShotsPerDay))
            if (at <= now)
                shots.append({ base + day + slot, at.toUTC() });
    }
    return shots;
}

QByteArray OperationsArea::shotImage(const DemoDevice &device, qint64 id, const QDateTime &at)
{
    if (const auto kept = m_shotImages.find(id); kept != m_shotImages.end())
        return kept->second;
    // Mixing in the device gives two devices different scenes even for equal ids. Local time is
    // passed because the taskbar clock shows it.
    const QImage scene = drawScene(shotSize, quint32(qHash(device.id)) ^ quint32(id), at.toLocalTime());
    QByteArray bytes = encode(scene);
    ++m_shotsDrawn;
    // The map and the order list must change together: an id enters both once, when drawn. A later
    // hit does not move it, so the 49th picture pushes out the first one drawn, however often that
    // was asked for.
    m_shotImages.emplace(id, bytes);
    m_shotImageOrder.append(id);
    while (m_shotImageOrder.size() > keptImages)
        m_shotImages.erase(m_shotImageOrder.takeFirst());
    return bytes;
}

void OperationsArea::registerShotRoutes(Router &router)
{
    route(router, "GET", QStringLiteral("/v1/screenshots/{id}"), [this](const Request &r) {
        bool ok = false;
        const qint64 id = r.captures.value(0).toLongLong(&ok);
        if (!ok || id <= 0)
            return errorReply(Status::NotFound, QStringLiteral("No such screenshot."));
        // A shot a test gave, or a made-up one: its device from the id, its time from its day and slot.
        for (DemoDevice &d : m_family.devices()) {
            if (m_shotsDeleted.contains(d.id))
                continue;
            // A device with given shots is matched against that list alone; the `continue` keeps
            // the id from also being read as a made-up one.
            if (const auto given = m_shots.find(d.id); given != m_shots.end()) {
                for (const auto &[shotId, at] : shotsOf(d))
                    if (shotId == id)
                        return QHttpServerResponse(QByteArrayLiteral("image/jpeg"), shotImage(d, id, at));
                continue;
            }
            // Takes the id apart again: 1,234,600,000,042 gives device 1234, day 60000 and slot
            // 42.
            if (id / deviceFactor != deviceBase(d.id))
                continue;
            const qint64 julian = id % deviceFactor / dayFactor;
            const int slot = int(id % dayFactor);
            const QDate today = now().toLocalTime().date();
            // The id keeps only the last five digits of the Julian day, so the date is found by
            // comparing the last seven days; an older shot ends in "No such screenshot."
            for (int back = 0; back < 7; ++back) {
                const QDate date = today.addDays(-back);
                if (date.toJulianDay() % 100000 != julian)
                    continue;
                // Gaps make the slot differ from the list index, so it is searched for; a slot
                // that was skipped that day is not found.
                for (const auto &[s, at] : dayShots(d, date, demoShotsPerDay))
                    if (s == slot)
                        return QHttpServerResponse(QByteArrayLiteral("image/jpeg"), shotImage(d, id, at.toUTC()));
            }
        }
        return errorReply(Status::NotFound, QStringLiteral("No such screenshot."));
    });
}

void OperationsArea::startShotFeed()
{
    // The timer also serves as the sign that the feed runs, so a second call does not start
    // another.
    if (m_shotFeed)
        return;
    m_shotFeed = new QTimer(this);
    m_shotFeed->setInterval(20'000);
    auto feed = [this] {
        for (const DemoDevice &d : m_family.devices()) {
            const auto shots = shotsOf(d);
            if (shots.isEmpty())
                continue;
            const qint64 newest = shots.last().first;
            const qint64 said = m_lastFedShot.value(d.id, 0);
            m_lastFedShot.insert(d.id, newest);
            // 0 means nothing was recorded for this device yet: the first shot seen is only noted,
            // and an event goes out once the newest id differs from it.
            if (said != 0 && said != newest)
                m_family.pushLive(
                    Json { { "t", "shots" }, { "deviceId", json::str(d.id) } }, FamilyArea::liveFamilyOf(d));
        }
    };
    connect(m_shotFeed, &QTimer::timeout, this, feed);
    // Runs once at the start to note the shots already there, so the first tick after 20 seconds
    // reports only what is new since then.
    feed();
    m_shotFeed->start();
}

} // namespace hvt::fake
