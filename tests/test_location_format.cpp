// How the location screens word a position, and their text tables.
#include "test_language.h"
#include "test_main.h"

#include "devices/action_labels.h"
#include "location/find_phone.h"
#include "location/location_format.h"
#include "location/location_texts.h"

#include "i18n.h"
#include "l10n/catalogue.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace hvt;

namespace {

// A local wall-clock time today or on another day.
Instant local(int year, int month, int day, int hour, int minute, int second = 0)
{
    // QDateTime built from a date and a time means the machine's own time zone, so clock texts
    // expected below hold wherever the tests run.
    return Instant(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

// Builds a stay that begins at `at` and ends `staySeconds` later. Battery and charging are left
// untouched, so a detail line made from it shows only the source and the accuracy until a test
// sets them.
DeviceLocation stop(const Instant &at, qint64 staySeconds, const char *src = "gps", double acc = 12)
{
    DeviceLocation p;
    p.lat = 21.0287;
    p.lon = 105.8524;
    p.acc = acc;
    p.src = QString::fromLatin1(src);
    p.at = at;
    p.until = at.addSecs(staySeconds);
    return p;
}

// Collects the distinct `{word}` marks of a text. Being a set, it ignores order and repetition, so
// a translation may move `{child}` to another place in the sentence and still match the English.
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> out;
    static const QRegularExpression re(QStringLiteral("\\{\\w+\\}"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

} // namespace

// Qt Test runs the private slots by itself. A slot whose name ends in `_data` fills a table, and
// the slot of the same name then runs once per row, fetching its values by column name.
class TestLocationFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so a test may switch to Arabic or
    // Vietnamese and leave it so. It resets the language only, not the layout direction.
    void init() { useLanguage(QStringLiteral("en")); }

    void agesAtTheirEdges_data()
    {
        // The column type must match the type in QFETCH exactly, which is why the rows wrap their
        // numbers in `qint64`: a plain int would not fit this column.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        // A negative age puts the position 300 s after `now`, as when two clocks disagree. It must
        // read as fresh, not as a negative number of minutes.
        QTest::newRow("future") << qint64(-300) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("1 min") << qint64(60) << "1 min ago";
        // Ages count whole units and drop the rest: 59 * 60 + 59 = 3599 s is still 59 min, and one
        // second more gives 1 h.
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << "59 min ago";
        QTest::newRow("1 h") << qint64(3600) << "1 h ago";
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23 h ago";
        QTest::newRow("24 h") << qint64(24 * 3600) << "1 day ago";
        QTest::newRow("3 days") << qint64(3 * 86400 + 7200) << "3 days ago";
    }
    void agesAtTheirEdges()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        // A fixed `now` keeps the rows independent of the real clock. The age is subtracted from
        // it, so a row of 3600 stands for a position one hour old.
        const Instant now = Instant::fromMsecsSinceEpoch(1767258000000);
        QCOMPARE(ago(now.addSecs(-seconds), now), expected);
    }

    void distancesRoundAfterTheirTest_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << "0 m";
        QTest::newRow("999.4") << 999.4 << "999 m";
        // The unit is chosen from the raw value and the rounding comes after: 999.6 is below 1000,
        // stays in metres and then rounds up to "1000 m", not "1.0 km".
        QTest::newRow("999.6") << 999.6 << "1000 m";
        QTest::newRow("1500") << 1500.0 << "1.5 km";
        // The same order applies to the decimal: 9999 m is below 10 km, so it keeps one digit and
        // 9.999 becomes "10.0 km", while 10000 m loses the digit.
        QTest::newRow("9999") << 9999.0 << "10.0 km";
        QTest::newRow("10000") << 10000.0 << "10 km";
        QTest::newRow("12345") << 12345.0 << "12 km";
    }
    void distancesRoundAfterTheirTest()
    {
        QFETCH(double, metres);
        QFETCH(QString, expected);
        QCOMPARE(meters(metres), expected);
    }

    void detailLine()
    {
        // The empty instant is enough here, since the detail line holds no time.
        DeviceLocation p = stop(Instant(), 0, "gps", 12);
        QCOMPARE(locationDetail(p), QStringLiteral("GPS · ±12 m"));
        p.battery = 80;
        p.charging = true;
        QCOMPARE(locationDetail(p), QStringLiteral("GPS · ±12 m · Battery 80% · charging"));
        // Only the charging part must go; the battery level set above stays. The accuracy uses the
        // distance format too, so 5000 m appears as "±5.0 km".
        p.charging = false;
        p.src = QStringLiteral("ip");
        p.acc = 5000;
        QCOMPARE(locationDetail(p), QStringLiteral("Internet (approximate) · ±5.0 km · Battery 80%"));
        // A source without a text of its own shows its key.
        p.src = QStringLiteral("beacon");
        QVERIFY(locationDetail(p).startsWith(QStringLiteral("src.beacon · ")));
        // The accuracy wording is translated as a whole, not just the source name: the "±" of the
        // English gives way to words and a "~".
        useLanguage(QStringLiteral("vi"));
        QCOMPARE(locationDetail(stop(Instant(), 0, "wifi", 65)), QStringLiteral("Wi-Fi · sai số ~65 m"));
    }

    // An Arabic line that opens with a Latin source name is still laid out
    // right to left, the battery's percent sign beside its number.
    void arabicDetailLine()
    {
        useLanguage(QStringLiteral("ar"));
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        DeviceLocation p = stop(Instant(), 0, "gps", 18);
        p.battery = 64;
        const QString shown = locationDetail(p);
        // Put back before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave later tests laid out right to left.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        // The line opens with a right-to-left mark (U+200F), and the battery value sits in an
        // isolate (U+2068 to U+2069) that keeps the sign with its digits.
        QCOMPARE(shown, QStringLiteral("\u200FGPS · ±18 m · البطارية \u2068") + QStringLiteral("64%\u2069"));
        // Qt takes the direction from the first strong character. Without the leading mark that
        // would be the "G" of GPS, and the line would count as left to right.
        QVERIFY(shown.isRightToLeft());
    }

    void stayTimesInTheShareText()
    {
        const Instant now = local(2026, 7, 10, 12, 0);
        // 17:00 plus 65 min ends at 18:05. The share text names this end of the stay, not its
        // start, and adds the date because the day differs from that of `now`.
        const DeviceLocation past = stop(local(2026, 7, 3, 17, 0), 65 * 60);
        QCOMPARE(whenText(past.until, now), QStringLiteral("18:05 03/07"));
        // Same calendar day as `now`, so the date is left out, even though 18:05 lies after 12:00:
        // the day decides, not the distance in time.
        const DeviceLocation today = stop(local(2026, 7, 10, 17, 0), 65 * 60);
        QCOMPARE(whenText(today.until, now), QStringLiteral("18:05"));
        QCOMPARE(locationShareText(QStringLiteral("Minh An"), past, now),
            QStringLiteral("Minh An's location at 18:05 03/07 (±12 m):\n"
                           "https://www.google.com/maps/search/?api=1&query=21.028700,105.852400"));
    }

    void linksAndDirections()
    {
        // Southern latitudes keep their minus sign, and coordinates are written with six decimals,
        // padded with zeros: -33.8 becomes -33.800000.
        DeviceLocation p = stop(Instant(), 0);
        p.lat = -33.8688;
        p.lon = 151.2093;
        QCOMPARE(locationLink(p).toString(),
            QStringLiteral("https://www.google.com/maps/search/?api=1&query=-33.868800,151.209300"));
        // Without a starting point the link has no `origin` parameter at all, rather than an empty
        // one.
        QCOMPARE(directionsUrl(p, std::nullopt).toString(),
            QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=-33.868800,151.209300"));
        QCOMPARE(directionsUrl(p, LatLon { -33.8, 151.2 }).toString(),
            QStringLiteral("https://www.google.com/maps/dir/?api=1&origin=-33.800000,151.200000"
                           "&destination=-33.868800,151.209300"));
    }

    void stopRows()
    {
        const Instant at = local(2026, 7, 3, 8, 10);
        // 4 min 59 s: the start alone, no stay.
        QCOMPARE(stopTitle(stop(at, 299)), QStringLiteral("08:10"));
        QCOMPARE(stopSubtitle(stop(at, 299)), QStringLiteral("GPS · ±12 m"));
        // A stay counts from 300 s on: 08:10 plus 300 s gives the range up to 08:15, and the
        // subtitle gains its "here 5 min".
        QCOMPARE(stopTitle(stop(at, 300)), QStringLiteral("08:10 – 08:15"));
        QCOMPARE(stopSubtitle(stop(at, 300, "wifi", 30)), QStringLiteral("here 5 min · Wi-Fi · ±30 m"));
        QCOMPARE(stopSubtitle(stop(at, 90 * 60, "network")),
            QStringLiteral("here 1 h 30 min · Wi-Fi / mobile network · ±12 m"));
    }

    void dayChips()
    {
        // The first argument of `dayLabel` counts days back from `now`. Two days before 2 March
        // 2026 is 28 February, so the rows also cross a month end in a year without a leap day.
        const Instant now = local(2026, 3, 2, 9, 30);
        QCOMPARE(dayLabel(0, now), QStringLiteral("Today"));
        QCOMPARE(dayLabel(1, now), QStringLiteral("Yesterday"));
        QCOMPARE(dayLabel(2, now), QStringLiteral("28/02"));
        QCOMPARE(dayLabel(6, now), QStringLiteral("24/02"));
    }

    // The chips and the times of other days write day and month in the
    // interface language's order, two digits each.
    void datesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("when");
        QTest::newRow("ja") << "ja"
                            << "02/28"
                            << "18:05 07/03";
        // The Arabic date carries a right-to-left mark between the day and the slash. It is
        // invisible on screen but part of the string, so the expected text must contain it.
        QTest::newRow("ar") << "ar"
                            << "28\u200F/02"
                            << "18:05 03\u200F/07";
        QTest::newRow("de") << "de"
                            << "28.02."
                            << "18:05 03.07.";
        QTest::newRow("en") << "en"
                            << "28/02"
                            << "18:05 03/07";
    }

    void datesFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, chip);
        QFETCH(QString, when);
        // Replaces the English that `init` set for this row. Both the chip and the time are then
        // checked, so the two must agree on the order of day and month.
        useLanguage(language);
        QCOMPARE(dayLabel(2, local(2026, 3, 2, 9, 30)), chip);
        QCOMPARE(whenText(local(2026, 7, 3, 18, 5), local(2026, 7, 10, 12, 0)), when);
    }

    void childNames()
    {
        Device d;
        d.name = QStringLiteral("An's phone");
        // The child's name is trimmed before use. A name of spaces alone counts as missing, and
        // the device's own name stands in for it.
        d.childName = QStringLiteral("  Minh An ");
        QCOMPARE(childOf(d), QStringLiteral("Minh An"));
        d.childName = QStringLiteral("   ");
        QCOMPARE(childOf(d), QStringLiteral("An's phone"));
    }

    void geodesicDistance()
    {
        // Hoan Kiem lake to West Lake, about 4.4 km.
        const double m = geodesicMetres({ 21.0287, 105.8524 }, { 21.0560, 105.8190 });
        QVERIFY2(m > 4000 && m < 4700, qPrintable(QString::number(m)));
        // QCOMPARE allows doubles only a tiny relative difference, so the zero must be exact and
        // the equator figure below must come out as a whole number of metres.
        QCOMPARE(geodesicMetres({ 10, 10 }, { 10, 10 }), 0.0);
        // One degree of longitude on the equator of the ellipsoid.
        QCOMPARE(geodesicMetres({ 0, 0 }, { 0, 1 }), 111319.0);
        // Nearly antipodal points do not converge: no finite answer reads 0, not a wrong figure.
        const double far = geodesicMetres({ 0, 0 }, { 0.5, 179.7 });
        QVERIFY(std::isfinite(far) && far >= 0);
    }

    void textsOfEveryLanguage()
    {
        // Every language has every key of English, with the same placeholders.
        for (const FeatureTable *table : { &locationTexts() }) {
            const auto english = table->value(QStringLiteral("en"));
            // A language added to or removed from the table must change this count too.
            QCOMPARE(table->size(), 13);
            for (auto lang = table->constBegin(); lang != table->constEnd(); ++lang) {
                // Comparing whole key sets catches both a key the translation lacks and one that
                // English does not have.
                QCOMPARE(QSet<QString>(lang->keyBegin(), lang->keyEnd()),
                    QSet<QString>(english.keyBegin(), english.keyEnd()));
                for (auto it = english.constBegin(); it != english.constEnd(); ++it)
                    QVERIFY2(placeholders(lang->value(it.key())) == placeholders(*it),
                        qPrintable(lang.key() + u' ' + it.key()));
            }
        }
        // The title uses a typographic apostrophe, unlike the straight one in the share text. An
        // unknown key comes back as itself, which makes a missing text visible on screen.
        QCOMPARE(lk(QStringLiteral("titleOf"), { { QStringLiteral("child"), QStringLiteral("An") } }),
            QStringLiteral("An’s location"));
        QCOMPARE(lk(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
        useLanguage(QStringLiteral("ar"));
        QCOMPARE(findPhoneLabel(), QStringLiteral("العثور على الهاتف"));
        for (const char *key : { "action", "title", "bodyAndroid", "bodyIos", "ring", "sent", "sentOffline", "fail" })
            QVERIFY(findPhoneText(QString::fromLatin1(key)) != QLatin1String(key));
    }
};

// The class is declared in a source file, so its generated moc code has to be included after it;
// otherwise the Q_OBJECT members would have no definition.
HVT_TEST_MAIN(TestLocationFormat)
#include "test_location_format.moc"
