// The reading helpers and instants every record is built on.
#include "test_core_support.h"
#include "test_main.h"
#include "instant.h"
#include "json_support.h"
#include "peer_json.h"

#include <QTest>
#include <QTimeZone>

using namespace hvt;
using hvt::testing::doc;

class TestCoreJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scalarReads_data();
    void scalarReads();
    void wholeNumbersAreRangeChecked_data();
    void wholeNumbersAreRangeChecked();
    void tolerantLookupsNeverThrow_data();
    void tolerantLookupsNeverThrow();
    void textFormOfListElements();
    void intMapFailsOnNonNumber();
    void flagMapSkipsOtherEntries();
    void orderedMapKeepsInsertionOrder();
    void malformedDocumentIsFormatError();
    void limitsStopADocument_data();
    void limitsStopADocument();
    void writerKeepsKeyOrder();

    void instantParse_data();
    void instantParse();
    void instantWithoutZoneIsLocal();
    void instantKeepsZoneButComparesPoints();
    void instantWritesMicrosOnlyWhenSet();
    void minutesToTruncates();
    void instantsStayWithinTheYears_data();
    void instantsStayWithinTheYears();
};

void TestCoreJson::scalarReads_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected"); // text form of the read, or "TypeError"

    QTest::newRow("text present") << R"({"v": "x"})"
                                  << "x";
    QTest::newRow("text missing gives default") << R"({})"
                                                << "<none>";
    QTest::newRow("text null gives default") << R"({"v": null})"
                                             << "<none>";
    QTest::newRow("number where text expected") << R"({"v": 5})"
                                                << "TypeError";
    QTest::newRow("flag where text expected") << R"({"v": true})"
                                              << "TypeError";
}

void TestCoreJson::scalarReads()
{
    QFETCH(QString, document);
    QFETCH(QString, expected);
    const Json d = json::parse(document.toUtf8());
    try {
        const auto v = json::optText(d, "v");
        QCOMPARE(v.value_or(QStringLiteral("<none>")), expected);
    } catch (const TypeError &) {
        QCOMPARE(QStringLiteral("TypeError"), expected);
    }
}

void TestCoreJson::wholeNumbersAreRangeChecked_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("fails");

    QTest::newRow("integer") << R"({"v": 42})" << 42 << false;
    QTest::newRow("fraction truncates") << R"({"v": 12.9})" << 12 << false;
    QTest::newRow("negative fraction truncates toward zero") << R"({"v": -12.9})" << -12 << false;
    QTest::newRow("int max") << R"({"v": 2147483647})" << 2147483647 << false;
    QTest::newRow("above int range") << R"({"v": 2147483648})" << 0 << true;
    QTest::newRow("huge unsigned") << R"({"v": 18446744073709551615})" << 0 << true;
    QTest::newRow("huge double") << R"({"v": 1e300})" << 0 << true;
    QTest::newRow("text") << R"({"v": "5"})" << 0 << true;
    QTest::newRow("flag") << R"({"v": false})" << 0 << true;
}

void TestCoreJson::wholeNumbersAreRangeChecked()
{
    QFETCH(QString, document);
    QFETCH(int, expected);
    QFETCH(bool, fails);
    const Json d = json::parse(document.toUtf8());
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(TypeError, json::optWhole(d, "v"));
    } else {
        QCOMPARE(json::optWhole(d, "v").value(), expected);
    }
}

void TestCoreJson::tolerantLookupsNeverThrow_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("text"); // textIfString, or "-" for none
    QTest::addColumn<int>("whole"); // wholeIfInRange(0, 999), or -1 for none
    QTest::addColumn<bool>("object");

    QTest::newRow("text") << R"({"v": "rc"})"
                          << "rc" << -1 << false;
    QTest::newRow("missing") << R"({})"
                             << "-" << -1 << false;
    QTest::newRow("null") << R"({"v": null})"
                          << "-" << -1 << false;
    QTest::newRow("number is no text") << R"({"v": 5})"
                                       << "-" << 5 << false;
    QTest::newRow("upper bound") << R"({"v": 999})"
                                 << "-" << 999 << false;
    QTest::newRow("above the range") << R"({"v": 1000})"
                                     << "-" << -1 << false;
    QTest::newRow("below the range") << R"({"v": -1})"
                                     << "-" << -1 << false;
    QTest::newRow("huge unsigned") << R"({"v": 18446744073709551615})"
                                   << "-" << -1 << false;
    QTest::newRow("fraction") << R"({"v": 5.5})"
                              << "-" << -1 << false;
    QTest::newRow("text digits") << R"({"v": "5"})"
                                 << "5" << -1 << false;
    QTest::newRow("object") << R"({"v": {"a": 1}})"
                            << "-" << -1 << true;
    QTest::newRow("not an object") << R"([1, 2])"
                                   << "-" << -1 << false;
}

void TestCoreJson::tolerantLookupsNeverThrow()
{
    QFETCH(QString, document);
    QFETCH(QString, text);
    QFETCH(int, whole);
    QFETCH(bool, object);
    const Json d = json::parse(document.toUtf8());
    QCOMPARE(json::textIfString(d, "v").value_or(QStringLiteral("-")), text);
    QCOMPARE(json::wholeIfInRange(d, "v", 0, 999).value_or(-1), whole);
    QCOMPARE(json::objectIfObject(d, "v") != nullptr, object);
}

void TestCoreJson::textFormOfListElements()
{
    const Json d = doc(R"({"v": ["a", 5, 5.0, 2.5, null, true, {"k": 1}]})");
    const QStringList got = json::strings(json::member(d, "v"));
    QCOMPARE(got, (QStringList { "a", "5", "5.0", "2.5", "null", "true", R"({"k":1})" }));
    // Anything but a list gives the empty list.
    QVERIFY(json::strings(json::member(doc(R"({"v": "a"})"), "v")).isEmpty());
}

void TestCoreJson::intMapFailsOnNonNumber()
{
    const IntMap ok = json::intMap(json::member(doc(R"({"m": {"b": 2.7, "a": 1}})"), "m"));
    QCOMPARE(ok.keys(), (std::vector<QString> { "b", "a" }));
    QCOMPARE(ok.value(QStringLiteral("b")).value(), 2);
    QVERIFY(json::intMap(json::member(doc(R"({"m": [1]})"), "m")).isEmpty());
    QVERIFY_THROWS_EXCEPTION(TypeError, json::intMap(json::member(doc(R"({"m": {"a": "1"}})"), "m")));
}

void TestCoreJson::flagMapSkipsOtherEntries()
{
    const FlagMap m = json::flagMap(json::member(doc(R"({"m": {"a": true, "b": "no", "c": false, "d": 0}})"), "m"));
    QCOMPARE(m.size(), 2);
    QCOMPARE(m.value(QStringLiteral("a")), std::optional<bool>(true));
    QCOMPARE(m.value(QStringLiteral("c")), std::optional<bool>(false));
}

void TestCoreJson::orderedMapKeepsInsertionOrder()
{
    IntMap m;
    m.insert(QStringLiteral("zalo"), 1);
    m.insert(QStringLiteral("roblox"), 2);
    m.insert(QStringLiteral("zalo"), 3); // replaces in place
    QCOMPARE(json::dump(json::intMap(m)), QByteArray(R"({"zalo":3,"roblox":2})"));
    IntMap other { { QStringLiteral("roblox"), 2 }, { QStringLiteral("zalo"), 3 } };
    // Equality follows the encoding: same entries in another order encode differently.
    QVERIFY(!(m == other));
}

void TestCoreJson::malformedDocumentIsFormatError()
{
    QVERIFY_THROWS_EXCEPTION(FormatError, json::parse("{\"a\": "));
    QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(""));
    // A number beyond a double is malformed too, not the library's own range error.
    QVERIFY_THROWS_EXCEPTION(FormatError, json::parse("[1e400]"));
    QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(R"({"v": -1e400})"));
    // Nesting is bounded: a peer cannot make destruction or printing recurse without limit.
    QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(QByteArray(100000, '[')));
    const QByteArray deep = QByteArray(63, '[') + QByteArray(63, ']');
    QVERIFY(json::parse(deep).is_array());
    QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(QByteArray(65, '[') + QByteArray(65, ']')));
    // Bare scalars and null are valid documents.
    QVERIFY(json::parse("null").is_null());
    QCOMPARE(json::parse("42").get<int>(), 42);
}

// Each limit lets through exactly its size and stops the first value past
// it, wherever it sits; the error never quotes the value.
void TestCoreJson::limitsStopADocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("accepted");

    const auto text = [](int n) { return QByteArray(n, 'x'); };
    const auto list = [](int n) {
        QByteArray out = "[";
        for (int i = 0; i < n; ++i)
            out += i ? ",0" : "0";
        return out + "]";
    };
    QTest::newRow("text at the limit") << "{\"name\":\"" + text(8) + "\"}" << true;
    QTest::newRow("text past the limit") << "{\"name\":\"" + text(9) + "\"}" << false;
    QTest::newRow("text in a list") << "[\"" + text(9) + "\"]" << false;
    QTest::newRow("a key past the limit") << "{\"" + text(9) + "\":1}" << false;
    QTest::newRow("a data key's text") << "{\"d\":\"" + text(16) + "\"}" << true;
    QTest::newRow("a data key's text past its limit") << "{\"d\":\"" + text(17) + "\"}" << false;
    QTest::newRow("data key only for its own value") << "{\"d\":1,\"n\":\"" + text(9) + "\"}" << false;
    QTest::newRow("a list at the limit") << list(4) << true;
    QTest::newRow("a list past the limit") << list(5) << false;
    QTest::newRow("a list of objects past the limit") << QByteArray("[{},{},{},{},{}]") << false;
    QTest::newRow("a nested list past the limit") << "{\"a\":[" + list(5) + "]}" << false;
    QTest::newRow("an object past the limit") << QByteArray(R"({"a":0,"b":0,"c":0,"d":0,"e":0})") << false;
    QTest::newRow("lists within, values past") << "[" + list(4) + "," + list(4) + "," + list(4) + "]" << false;
    QTest::newRow("values at the limit") << "[" + list(4) + "," + list(4) + "]" << true;
    QTest::newRow("too deep") << QByteArray("[[[[[1]]]]]") << false;
}

void TestCoreJson::limitsStopADocument()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, accepted);
    json::Limits limits;
    limits.maxDepth = 4;
    limits.maxText = 8;
    limits.maxDataText = 16;
    limits.dataKeys = { "d" };
    limits.maxEntries = 4;
    limits.maxMembers = 4;
    limits.maxValues = 11; // two lists of four and their outer list
    try {
        (void)json::parse(document, limits);
        QVERIFY(accepted);
    } catch (const FormatError &e) {
        QVERIFY2(!accepted, e.what());
        QVERIFY(!QByteArray(e.what()).contains("xxxxxxxx"));
    }
    // Without limits every row reads but the deep one.
    if (!document.startsWith("[[[[["))
        QVERIFY(json::parse(document).is_structured());
}

void TestCoreJson::writerKeepsKeyOrder()
{
    Json o = Json::object();
    o["z"] = 1;
    o["a"] = json::optStr(std::nullopt);
    o["m"] = json::sortedStrings(TextSet { QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a") });
    QCOMPARE(json::dump(o), QByteArray(R"({"z":1,"a":null,"m":["B","a","b"]})"));
}

void TestCoreJson::instantParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // written form, or empty when the text is invalid

    QTest::newRow("wire form") << "2026-03-01T08:30:00.000Z"
                               << "2026-03-01T08:30:00.000Z";
    QTest::newRow("no fraction") << "2026-03-01T08:30:00Z"
                                 << "2026-03-01T08:30:00.000Z";
    QTest::newRow("micros kept") << "2026-03-01T08:30:00.123456Z"
                                 << "2026-03-01T08:30:00.123456Z";
    QTest::newRow("nanos cut to micros") << "2026-03-01T08:30:00.123456789Z"
                                         << "2026-03-01T08:30:00.123456Z";
    QTest::newRow("one fraction digit") << "2026-03-01T08:30:00.5Z"
                                        << "2026-03-01T08:30:00.500Z";
    QTest::newRow("offset with colon") << "2026-03-01T15:30:00+07:00"
                                       << "2026-03-01T08:30:00.000Z";
    QTest::newRow("offset without colon") << "2026-03-01T03:30:00-0500"
                                          << "2026-03-01T08:30:00.000Z";
    QTest::newRow("hours-only offset") << "2026-03-01T09:30:00+01"
                                       << "2026-03-01T08:30:00.000Z";
    QTest::newRow("lower-case z") << "2026-03-01t08:30:00z"
                                  << "2026-03-01T08:30:00.000Z";
    QTest::newRow("day rolls over in UTC") << "2026-03-01T01:00:00+07:00"
                                           << "2026-02-28T18:00:00.000Z";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("word") << "yesterday"
                          << "";
    QTest::newRow("month 13") << "2026-13-01T00:00:00Z"
                              << "";
    QTest::newRow("hour 24") << "2026-03-01T24:00:00Z"
                             << "";
    QTest::newRow("30 February") << "2026-02-30"
                                 << "";
    QTest::newRow("trailing garbage") << "2026-03-01T08:30:00Zx"
                                      << "";
    // Four-digit years in UTC only, so that whatever is written reads back.
    QTest::newRow("first instant") << "0001-01-01T00:00:00Z"
                                   << "0001-01-01T00:00:00.000Z";
    QTest::newRow("last instant") << "9999-12-31T23:59:59.999999Z"
                                  << "9999-12-31T23:59:59.999999Z";
    QTest::newRow("six-digit year with sign") << "+002026-03-01T08:30:00Z"
                                              << "2026-03-01T08:30:00.000Z";
    QTest::newRow("year -999999") << "-999999-01-01T00:00:00Z"
                                  << "";
    QTest::newRow("year 999999") << "999999-12-31T23:59:59-23:59"
                                 << "";
    QTest::newRow("offset carries into year 10000") << "9999-12-31T23:59:59-23:59"
                                                    << "";
    QTest::newRow("offset carries into year 0") << "0001-01-01T00:30:00+01:00"
                                                << "";
    QTest::newRow("year 0") << "0000-06-01T00:00:00Z"
                            << "";
}

void TestCoreJson::instantParse()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const auto parsed = Instant::parse(text);
    if (utc.isEmpty()) {
        QVERIFY(!parsed);
    } else {
        QVERIFY(parsed);
        QCOMPARE(parsed->toIso(), utc);
        QCOMPARE(Instant::parse(parsed->toIso()), parsed);
    }
}

void TestCoreJson::instantWithoutZoneIsLocal()
{
    const auto local = Instant::parse(QStringLiteral("2026-03-01T08:30:00"));
    QVERIFY(local);
    QCOMPARE(local->dateTime().timeSpec(), Qt::LocalTime);
    const QDateTime expected(QDate(2026, 3, 1), QTime(8, 30), Qt::LocalTime);
    QCOMPARE(local->msecsSinceEpoch(), expected.toMSecsSinceEpoch());

    const auto dateOnly = Instant::parse(QStringLiteral("2026-03-01"));
    QVERIFY(dateOnly);
    QCOMPARE(dateOnly->toLocal(), QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::LocalTime));
}

void TestCoreJson::instantKeepsZoneButComparesPoints()
{
    const auto a = Instant::parse(QStringLiteral("2026-03-01T15:30:00+07:00"));
    const auto b = Instant::parse(QStringLiteral("2026-03-01T08:30:00Z"));
    QVERIFY(a && b);
    QCOMPARE(a->dateTime().offsetFromUtc(), 7 * 3600);
    QCOMPARE(a->dateTime().time(), QTime(15, 30));
    QVERIFY(*a == *b);
    const auto c = Instant::parse(QStringLiteral("2026-03-01T08:30:00.000001Z"));
    QVERIFY(*b < *c);
}

void TestCoreJson::instantWritesMicrosOnlyWhenSet()
{
    QCOMPARE(Instant().toIso(), QStringLiteral("1970-01-01T00:00:00.000Z"));
    QCOMPARE(Instant::fromMsecsSinceEpoch(1).toIso(), QStringLiteral("1970-01-01T00:00:00.001Z"));
    QCOMPARE(
        Instant(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), 7).toIso(), QStringLiteral("1970-01-01T00:00:00.000007Z"));
}

void TestCoreJson::minutesToTruncates()
{
    const Instant t0 = Instant::fromMsecsSinceEpoch(1'000'000'000'000);
    QCOMPARE(t0.minutesTo(t0.addSecs(11 * 60 + 59)), 11);
    QCOMPARE(t0.minutesTo(t0.addSecs(12 * 60)), 12);
    QCOMPARE(t0.minutesTo(t0.addSecs(-(60 + 30))), -1); // toward zero, not down

    // The two ends are the longest distance there is, and it does not overflow.
    const Instant first = Instant::fromMsecsSinceEpoch(Instant::MinMsecs);
    const Instant last = t0.addSecs(std::numeric_limits<qint64>::max());
    QCOMPARE(last.toIso(), QStringLiteral("9999-12-31T23:59:59.999999Z"));
    const qint64 span = (Instant::MaxMsecs - Instant::MinMsecs) / 60'000;
    QCOMPARE(first.minutesTo(last), span);
    QCOMPARE(last.minutesTo(first), -span);
}

void TestCoreJson::instantsStayWithinTheYears_data()
{
    QTest::addColumn<qint64>("msecs"); // from the epoch
    QTest::addColumn<qint64>("stepMs"); // then added
    QTest::addColumn<QString>("iso");

    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    QTest::newRow("far future") << most << qint64(0) << "9999-12-31T23:59:59.999999Z";
    QTest::newRow("far past") << least << qint64(0) << "0001-01-01T00:00:00.000Z";
    QTest::newRow("step beyond the end") << qint64(0) << most << "9999-12-31T23:59:59.999999Z";
    QTest::newRow("step before the start") << qint64(0) << least << "0001-01-01T00:00:00.000Z";
    QTest::newRow("step back from the end") << most << qint64(-999) << "9999-12-31T23:59:59.000999Z";
    QTest::newRow("step within") << qint64(0) << qint64(86'400'000) << "1970-01-02T00:00:00.000Z";
}

void TestCoreJson::instantsStayWithinTheYears()
{
    QFETCH(qint64, msecs);
    QFETCH(qint64, stepMs);
    QFETCH(QString, iso);
    const Instant t = Instant::fromMsecsSinceEpoch(msecs).addMSecs(stepMs);
    QCOMPARE(t.toIso(), iso);
    QCOMPARE(Instant::parse(t.toIso()), std::optional(t));
    const Instant local = t.toLocalInstant(); // the zone changes nothing
    QCOMPARE(local, t);
    QCOMPARE(Instant::parse(local.toIso()), std::optional(t));
}

HVT_TEST_GUILESS_MAIN(TestCoreJson)
#include "test_core_json.moc"
