// Position reports: reading them and thinning a day's track.
#include "test_main.h"
#include "device.h"
#include "net/device_location.h"

#include <QTest>

using namespace hvt;

namespace {

// The start is a whole second, so the report text that spells out this moment compares equal to it
// with no rounding.
const Instant t0 = Instant::fromMsecsSinceEpoch(1767258000000); // 2026-01-01T09:00Z

// A point `north` metres north and `east` metres east of the origin.
DeviceLocation at(double north, double east, double acc, const char *src, int minute, int stayMin = 0)
{
    // A degree comes to about 111195 m, the figure distanceIsHaversine() expects, so offsets built
    // here and distances measured by the code under test agree. For example, 30 m north adds about
    // 0.00027 degrees.
    constexpr double metresPerDegree = 6'371'000.0 * 3.14159265358979323846 / 180;
    DeviceLocation p;
    p.lat = 21.0 + north / metresPerDegree;
    // Meridians draw together away from the equator. At latitude 21 a degree of longitude is only
    // about 0.934 as long, so the offset is divided by the cosine; without it 30 m east would come
    // out as 28 m.
    p.lon = 105.0 + east / metresPerDegree / std::cos(21.0 * 3.14159265358979323846 / 180);
    p.acc = acc;
    p.src = QString::fromLatin1(src);
    p.at = t0.addSecs(minute * 60);
    // With the default stay of 0 the report begins and ends at the same moment.
    p.until = p.at.addSecs(stayMin * 60);
    return p;
}

} // namespace

class TestDeviceLocation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void distanceIsHaversine()
    {
        // One degree of latitude on the mean sphere.
        QCOMPARE(qRound(distanceM(0, 0, 1, 0)), 111195);
        QCOMPARE(distanceM(21, 105, 21, 105), 0.0);
        // Antipodes: min(1, sqrt(h)) keeps asin in its domain.
        QCOMPARE(qRound(distanceM(0, 0, 0, 180)), qRound(12'742'000 * 3.14159265358979323846 / 2));
    }

    void readsAFullReport()
    {
        // The two times differ in form on purpose: one has milliseconds and the other has none,
        // and both must be read.
        const auto l = DeviceLocation::fromJson(
            Json::parse(R"({"lat":21.03,"lon":105.85,"acc":12.5,"src":"gps","at":"2026-01-01T09:00:00.000Z",
                           "until":"2026-01-01T09:30:00Z","battery":64.9,"charging":true})"),
            t0);
        QCOMPARE(l.lat, 21.03);
        QCOMPARE(l.acc, 12.5);
        QCOMPARE(l.src, QStringLiteral("gps"));
        QCOMPARE(l.at, t0);
        // The text is in UTC, yet the moment read from it is held in local time. The comparison
        // above passes either way, so the time spec needs its own check.
        QCOMPARE(l.at.dateTime().timeSpec(), Qt::LocalTime);
        QCOMPARE(l.until, t0.addSecs(1800));
        // The fraction is cut off, not rounded: 64.9 gives 64, where rounding would give 65.
        QCOMPARE(l.battery, 64);
        QCOMPARE(l.charging, true);
    }

    void missingKeysTakeDefaults()
    {
        // The fallback time is 99 seconds after t0, so a default cannot be mistaken for the usual
        // start time.
        const Instant reading = t0.addSecs(99);
        const auto l = DeviceLocation::fromJson(Json::parse(R"({"lat":1,"lon":2})"), reading);
        QCOMPARE(l.acc, 5000.0);
        QCOMPARE(l.src, QStringLiteral("network"));
        QCOMPARE(l.at, reading);
        QCOMPARE(l.until, l.at);
        // Battery and charging stay empty instead of becoming 0 and false. Merging relies on that
        // difference to keep an older value when the newer report has none.
        QVERIFY(!l.battery && !l.charging);

        // A time that is text but cannot be read counts as missing; it does not fail the report
        // the way a value of the wrong type does.
        const auto unparsable
            = DeviceLocation::fromJson(Json::parse(R"({"lat":1,"lon":2,"at":"yesterday","until":"soon"})"), reading);
        QCOMPARE(unparsable.at, reading);
        QCOMPARE(unparsable.until, reading);
    }

    void badReportsFail_data()
    {
        // Each row is well-formed JSON, so parsing succeeds and the exception comes from reading
        // the fields. Leaving out acc, src or charging is allowed, but giving one with the wrong
        // type is an error and not a reason to use the default.
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("no lat") << QByteArray(R"({"lon":2})");
        QTest::newRow("lat as text") << QByteArray(R"({"lat":"1","lon":2})");
        QTest::newRow("acc as text") << QByteArray(R"({"lat":1,"lon":2,"acc":"5"})");
        QTest::newRow("charging as number") << QByteArray(R"({"lat":1,"lon":2,"charging":1})");
        QTest::newRow("src as number") << QByteArray(R"({"lat":1,"lon":2,"src":3})");
        QTest::newRow("not an object") << QByteArray(R"([1,2])");
    }
    void badReportsFail()
    {
        QFETCH(QByteArray, report);
        QVERIFY_THROWS_EXCEPTION(TypeError, DeviceLocation::fromJson(json::parse(report), t0));
    }

    void emptyAndSingleTracks()
    {
        QVERIFY(cleanTrack({}).isEmpty());
        const auto one = cleanTrack({ at(0, 0, 10, "gps", 0) });
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0].at, t0);
    }

    void nearbyReportsMergeWithTheFloor()
    {
        // 30 m apart, accuracies 10 and 15: within the 40 m floor.
        auto a = at(0, 0, 10, "wifi", 0, 5);
        auto b = at(30, 0, 15, "wifi", 10, 5);
        // Only the later report has a battery level, so finding 50 on the merged point shows that
        // it is taken over even though the position comes from the earlier one.
        b.battery = 50;
        const auto out = cleanTrack({ a, b });
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].at, a.at);
        // The stays are minutes 0 to 5 and 10 to 15; the merged point covers 0 to 15, including
        // the gap.
        QCOMPARE(out[0].until, b.until);
        QCOMPARE(out[0].lat, a.lat); // the kept one is the more accurate
        QCOMPARE(out[0].battery, 50);

        // 50 m apart stays two.
        QCOMPARE(cleanTrack({ a, at(50, 0, 15, "wifi", 10) }).size(), 2);
    }

    void mergeTakesTheMoreAccurate_data()
    {
        QTest::addColumn<double>("newAcc");
        QTest::addColumn<bool>("takesNew");
        // The new position must be strictly better to win: 25 against 25 keeps the old one, 20
        // replaces it.
        QTest::newRow("tie keeps the earlier") << 25.0 << false;
        QTest::newRow("better takes the new") << 20.0 << true;
        QTest::newRow("worse keeps the earlier") << 30.0 << false;
    }
    void mergeTakesTheMoreAccurate()
    {
        QFETCH(double, newAcc);
        QFETCH(bool, takesNew);
        auto a = at(0, 0, 25, "network", 0);
        a.battery = 80;
        a.charging = true;
        // This is about 14 m from the first point, near enough to merge in each row, while the
        // different latitude shows whose position was taken.
        auto b = at(10, 10, newAcc, "wifi", 5);
        const auto out = cleanTrack({ a, b });
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].lat, takesNew ? b.lat : a.lat);
        QCOMPARE(out[0].acc, takesNew ? newAcc : 25.0);
        QCOMPARE(out[0].src, takesNew ? QStringLiteral("wifi") : QStringLiteral("network"));
        // The start stays that of the earlier report even when the position, accuracy and source
        // come from the newer one.
        QCOMPARE(out[0].at, a.at);
        // The newer report has no battery: the older one's stays.
        QCOMPARE(out[0].battery, 80);
        QCOMPARE(out[0].charging, true);
    }

    void shortDetoursAreDropped_data()
    {
        QTest::addColumn<QString>("detourSource");
        QTest::addColumn<int>("detourStayMin");
        // The count is 1 or 3, not 2: once the middle point is dropped, the outer two are near
        // enough to merge as well.
        QTest::addColumn<int>("kept");
        QTest::newRow("network blip") << "network" << 5 << 1;
        QTest::newRow("gps fix stays") << "gps" << 5 << 3;
        QTest::newRow("a 20 minute stay stays") << "network" << 20 << 3;
        // Together with the row above this pins the limit: a stay of 20 minutes is kept, one of 19
        // is dropped.
        QTest::newRow("19 minutes is a blip") << "wifi" << 19 << 1;
    }
    void shortDetoursAreDropped()
    {
        QFETCH(QString, detourSource);
        QFETCH(int, detourStayMin);
        QFETCH(int, kept);
        const auto a = at(0, 0, 10, "wifi", 0, 2);
        const auto b = at(2000, 0, 10, detourSource.toLatin1().constData(), 10, detourStayMin);
        // Back within about 7 m of the first point, which is what makes the 2 km trip in between a
        // detour.
        const auto c = at(5, 5, 10, "wifi", 40, 3);
        const QList<DeviceLocation> input { a, b, c };
        const auto out = cleanTrack(input);
        QCOMPARE(out.size(), kept);
        if (kept == 1) {
            QCOMPARE(out[0].at, a.at);
            // The merged stay runs from minute 0 to minute 43, across the time of the dropped
            // detour.
            QCOMPARE(out[0].until, c.until);
        }
        QCOMPARE(input.size(), 3); // the input is not changed
        QCOMPARE(input[1].lat, b.lat);
    }

    void theSecondReportIsAlwaysKept()
    {
        // Only two points: nothing to call a detour yet, whatever its source or stay.
        const auto out = cleanTrack({ at(0, 0, 10, "wifi", 0), at(3000, 0, 10, "ip", 1) });
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[1].src, QStringLiteral("ip"));
    }

    void aDetourFarFromBothIsKept()
    {
        // The second point has a weak source and no stay, but the track does not come back: the
        // third is another 2 km on. Neighbours are 2 km apart, so none of them merge either.
        const auto out = cleanTrack({ at(0, 0, 10, "wifi", 0), at(2000, 0, 10, "ip", 10), at(4000, 0, 10, "wifi", 12),
            at(6000, 0, 10, "wifi", 14) });
        QCOMPARE(out.size(), 4);
    }

    void locationSupport()
    {
        Device tv;
        tv.platform = DevicePlatform::samsungTv;
        QVERIFY(!locationSupported(tv));
        Device phone;
        phone.platform = DevicePlatform::android;
        QVERIFY(locationSupported(phone));
        // The phone counted as supported while this key was absent; only an explicit false turns
        // support off.
        phone.status.hw.insert(QStringLiteral("location"), false);
        QVERIFY(!locationSupported(phone));
    }
};

HVT_TEST_GUILESS_MAIN(TestDeviceLocation)
#include "test_device_location.moc"
