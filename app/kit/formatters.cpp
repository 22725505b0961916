/*
 * Builds the short texts that describe dates, minute counts, devices, limits and filter levels.
 * The sentences come from the catalogue and the feature tables, while date formats and most
 * weekday names come from Qt's locale data. Vietnamese has branches of its own for weekday names
 * and compact minutes. Device ages all run through one template that picks the unit, with the
 * callers supplying the sentences; deviceStateText sits on top and chooses between on, last seen
 * and last known.
 */
#include "kit/formatters.h"

#include "i18n.h"
#include "l10n/catalogue.h"
#include "l10n/feature_texts.h"
#include "l10n/locale_rules.h"
#include "usage_day.h"

#include "feature_tables.h"

#include <QFontMetrics>
#include <QLocale>

#include <algorithm>

namespace hvt {

namespace {

QString twoDigits(int n)
{
    // Pads to at least two places and cuts nothing off: 7 gives "07", 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool vietnameseCatalogue()
{
    return l10n::texts().localeName() == QLatin1String("vi");
}

QString asciiDigits(QString text)
{
    // Works on its own copy of the text. A digit outside ASCII is replaced by the ASCII digit of
    // the same value, so U+0661 becomes "1"; separators, letters and direction marks stay as they
    // are.
    for (QChar &c : text)
        if (c.isDigit() && c.unicode() > 0x7F)
            c = QChar(u'0' + c.digitValue());
    return text;
}

QLocale interfaceLocale()
{
    return l10n::displayLocale(l10n::texts().localeName());
}

// How a language writes a day and its month: the order of its short date with
// the year left out. Qt has no such format of its own; a language not listed
// writes the day, "/" and the month.
struct DayMonthForm {
    const char *language;
    bool monthFirst;
    const char16_t *between;
    const char16_t *after;
    bool alwaysTwoDigits;
};

constexpr DayMonthForm dayMonthForms[] = {
    // The right-to-left mark keeps the day on the right, as in the short date.
    { "ar", false, u"\u200F/", u"", false },
    { "de", false, u".", u".", false },
    { "ja", true, u"/", u"", false },
    { "ko", true, u". ", u".", false },
    { "ru", false, u".", u"", true },
    { "zh", true, u"/", u"", false },
};

DayMonthForm dayMonthForm(const QString &language)
{
    // The name must match exactly: a locale name with a region added would miss the table and get
    // the fallback below.
    for (const DayMonthForm &form : dayMonthForms)
        if (language == QLatin1String(form.language))
            return form;
    return { "", false, u"/", u"", false };
}

} // namespace

QString hhmm(const QDateTime &time)
{
    // Hour and minute are read after the conversion, so a time held in UTC shows the local clock.
    // Seconds are dropped, not rounded.
    const QTime t = time.toLocalTime().time();
    return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}

QString hhmm(const Instant &time)
{
    return hhmm(time.dateTime());
}

QString shortDate(const QDate &date)
{
    return asciiDigits(interfaceLocale().toString(date, QLocale::ShortFormat));
}

QString longDate(const QDate &date)
{
    return asciiDigits(interfaceLocale().toString(date, QLocale::LongFormat));
}

QString dayMonth(const QDate &date, DayDigits digits)
{
    const DayMonthForm form = dayMonthForm(l10n::texts().localeName());
    // Russian keeps two places even when the caller asks for the plain form. 7 March gives "07.03"
    // there and "7.3." in German.
    const int width = digits == DayDigits::twoDigits || form.alwaysTwoDigits ? 2 : 1;
    const auto number = [width](int n) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); };
    // The table's order decides which number goes first. For 17 December in Korean that is 12,
    // then ". ", 17 and the closing ".", giving "12. 17.".
    const int first = form.monthFirst ? date.month() : date.day();
    const int second = form.monthFirst ? date.day() : date.month();
    return number(first) + QString::fromUtf16(form.between) + number(second) + QString::fromUtf16(form.after);
}

QMap<int, QString> weekdayShort()
{
    QMap<int, QString> names;
    if (vietnameseCatalogue()) {
        // Starts with Monday, so day d stands at index d - 1.
        const char *vi[] = { "T2", "T3", "T4", "T5", "T6", "T7", "CN" };
        for (int d = 1; d <= 7; ++d)
            names.insert(d, QString::fromLatin1(vi[d - 1]));
        return names;
    }
    // 1 January 2024 was a Monday; the date pattern "E" of each of its week's days.
    const QLocale locale = interfaceLocale();
    for (int d = 1; d <= 7; ++d)
        names.insert(d, locale.toString(QDate(2024, 1, d), QStringLiteral("ddd")));
    return names;
}

QMap<int, QString> weekdayNarrow()
{
    // Vietnamese short names are already as narrow as its narrow ones.
    if (vietnameseCatalogue())
        return weekdayShort();
    QMap<int, QString> names;
    const QLocale locale = interfaceLocale();
    // Qt numbers weekdays from 1 for Monday, the same as the keys of this map.
    for (int d = 1; d <= 7; ++d)
        names.insert(d, locale.standaloneDayName(d, QLocale::NarrowFormat));
    return names;
}

bool weekdayShortFits(const QFont &font, int room)
{
    const QFontMetrics metrics(font);
    const QMap<int, QString> names = weekdayShort();
    // One name that is too wide rejects the whole set, so a row never mixes short and narrow
    // names. A name exactly as wide as the room still fits.
    return std::all_of(
        names.cbegin(), names.cend(), [&](const QString &name) { return metrics.horizontalAdvance(name) <= room; });
}

QMap<int, QString> weekdayNames(const QFont &font, int room)
{
    return weekdayShortFits(font, room) ? weekdayShort() : weekdayNarrow();
}

QString shortMinutes(int minutes)
{
    // A negative count is shown as zero. Of 125 minutes, 2 hours and 5 minutes remain, written
    // "2g05" in Vietnamese and "2:05" elsewhere.
    const int m = std::max(minutes, 0);
    const int hours = m / 60;
    const int rest = m % 60;
    if (vietnameseCatalogue()) {
        if (m < 60)
            return QString::number(m) + QLatin1Char('p');
        if (rest == 0)
            return QString::number(hours) + QLatin1Char('g');
        return QString::number(hours) + QLatin1Char('g') + twoDigits(rest);
    }
    return QString::number(hours) + QLatin1Char(':') + twoDigits(rest);
}

QChar decimalMark()
{
    // The language's own mark, as the app has always written it (Arabic "٫"
    // with ASCII digits), not the display locale's.
    const QString mark = QLocale(l10n::texts().localeName()).decimalPoint();
    return mark.isEmpty() ? QLatin1Char('.') : mark.front();
}

qint64 ageMinutes(const Instant &from, const Instant &to)
{
    // An instant later than `to`, as when two clocks disagree, gives 0 instead of a negative age.
    return std::max<qint64>(0, from.minutesTo(to));
}

namespace {

// An age in minutes, hours or days, each in its own sentence.
template <class Min, class Hours, class Days>
QString ageText(const std::optional<Instant> &since, const Instant &now, Min minutes, Hours hours, Days days)
{
    if (!since)
        return l10n::texts().chuaKetNoi();
    // Units are cut down, not rounded: 59 minutes stay minutes, 119 minutes are 1 hour, 1439 are
    // 23 hours, and 1440 begin the first day.
    const qint64 d = ageMinutes(*since, now);
    if (d < 60)
        return minutes(d);
    if (d >= 24 * 60)
        return days(d / (24 * 60));
    return hours(d / 60);
}

} // namespace

QString lastSeenText(const std::optional<Instant> &lastSeen, const Instant &now)
{
    const S &txt = l10n::texts();
    return ageText(
        lastSeen, now, [&](qint64 n) { return txt.tatPhutTruoc(n); }, [&](qint64 n) { return txt.tatGioTruoc(n); },
        [&](qint64 n) { return txt.tatNgayTruoc(n); });
}

QString lastKnownText(const std::optional<Instant> &lastSeen, const Instant &now)
{
    using namespace feature_text::talk;
    return ageText(lastSeen, now, seenLastKnownMin, seenLastKnownHours, seenLastKnownDays);
}

QString deviceSeenText(const Device &device, const Instant &now)
{
    // An iOS device that has never reported takes this branch too and gets the text for "not
    // connected".
    if (device.platform != DevicePlatform::ios || !device.status.lastSeen)
        return lastSeenText(device.status.lastSeen, now);
    using namespace feature_text::kit;
    return ageText(device.status.lastSeen, now, updatedMin, updatedHours, updatedDays);
}

QString deviceKindText(const Device &device, const QString &computerText, const QString &key)
{
    switch (device.platform) {
    case DevicePlatform::windows:
    case DevicePlatform::macos:
        return computerText;
    case DevicePlatform::android:
    case DevicePlatform::ios:
    case DevicePlatform::samsungTv:
        // Phones, tablets and televisions go on to the table lookup below. With no default case,
        // the compiler can warn when a platform is added and not handled here.
        break;
    }
    // The child app reports "phone" or "tablet"; an older one nothing.
    const std::optional<QString> &form = device.status.formFactor;
    // Stays "device" for a television, whatever form it reports, and for a form that is neither
    // "tablet" nor "phone". The table therefore needs all three endings for each `key` passed in.
    QLatin1String kind("device");
    if (device.platform != DevicePlatform::samsungTv && form && *form == QLatin1String("tablet"))
        kind = QLatin1String("tablet");
    else if (device.platform != DevicePlatform::samsungTv && form && *form == QLatin1String("phone"))
        kind = QLatin1String("phone");
    return l10n::featureText(feature_text::kitTable(), key + QLatin1Char('.') + kind);
}

QString deviceStateText(const Device &device, const Instant &now, bool live)
{
    if (!live)
        return lastKnownText(device.status.lastSeen, now);
    // A device that is online but quiet is not called on; it gets the text of when it was last
    // seen.
    return device.isOnline(now) && !device.isQuietOnline(now) ? l10n::texts().dangBat() : deviceSeenText(device, now);
}

QString limitSummary(const Policy &policy, const QDateTime &day)
{
    const S &txt = l10n::texts();
    // An empty weekly table alone does not mean unlimited, because the daily limit may still be
    // set.
    if (!policy.dailyLimitMin && policy.weeklyLimitsMin.isEmpty())
        return txt.khongGioiHan2();
    const QString daily = policy.dailyLimitMin ? formatMinutes(*policy.dailyLimitMin) : txt.khongGioiHan();
    if (policy.weeklyLimitsMin.isEmpty())
        return txt.moiNgay(daily);
    // The limit depends on the local day, so an instant given in UTC is converted first; near
    // midnight the two can fall on different weekdays.
    const std::optional<int> today = policy.limitFor(day.toLocalTime());
    return txt.homNayNgayThuong(today ? formatMinutes(*today) : txt.khongGioiHan(), daily);
}

QString webLevelName(WebFilterLevel level)
{
    const S &txt = l10n::texts();
    switch (level) {
    case WebFilterLevel::light:
        return txt.nheChanWebNguoiLon();
    case WebFilterLevel::moderate:
        return txt.vuaPhaiChanWebNguoi();
    case WebFilterLevel::strict:
        return txt.nghiemChanThemMangXa();
    case WebFilterLevel::custom:
        return txt.tuyChinh();
    }
    // Reached only by a value outside the listed levels, which is then named like a custom one.
    return txt.tuyChinh();
}

QString webLevelShort(WebFilterLevel level)
{
    const S &txt = l10n::texts();
    switch (level) {
    case WebFilterLevel::light:
        return txt.mucNhe();
    case WebFilterLevel::moderate:
        return txt.mucVuaPhai();
    case WebFilterLevel::strict:
        return txt.mucNghiem();
    case WebFilterLevel::custom:
        return txt.tuyChinh();
    }
    return txt.tuyChinh();
}

std::optional<Icon> platformIcon(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::windows:
    case DevicePlatform::macos:
        return Icon::computer;
    case DevicePlatform::android:
    case DevicePlatform::ios:
        return Icon::smartphone;
    case DevicePlatform::samsungTv:
        return Icon::tv;
    }
    // Reached only by a value outside the listed platforms; callers have to handle the empty
    // result.
    return std::nullopt;
}

} // namespace hvt
