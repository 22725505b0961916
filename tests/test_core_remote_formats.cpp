/*
 * Checks the text forms of remote input, file listings, byte counts and SDP offers. A slot ending
 * in _data fills a table, and Qt Test then runs the slot of the same name once per row, fetching
 * the columns by name. JSON is compared as dumped bytes, so key order and the way numbers are
 * printed count as much as the values. The core language is shared by the whole process, so a test
 * that changes it has to set it back before it can fail.
 */
#include "i18n.h"
#include "remote_files.h"
#include "remote_input.h"
#include "test_main.h"
#include "webrtc_sdp.h"

#include <QTest>

#include <memory>

using namespace hvt;

// The table columns store values through QMetaType, so the pointer type is declared to it here.
// The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::shared_ptr<RemoteInput>)

namespace {

// Takes ownership of the event. The copies held by a table row and by QFETCH share one object,
// which is deleted through RemoteInput, so that base needs a virtual destructor.
std::shared_ptr<RemoteInput> ev(RemoteInput *e)
{
    return std::shared_ptr<RemoteInput>(e);
}

// Joins with spaces, so an expected order is only unambiguous while no test entry has a space in
// its name.
QString names(const std::vector<FsEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.name();
    return out.join(' ');
}

// Without ms the entry has no time at all, which is not the same as ms 0, the epoch.
FsEntry file(const char *name, qint64 size, std::optional<qint64> ms = {})
{
    return FsEntry(name, QStringLiteral("/x/") + name, false, size,
        ms ? std::optional(Instant::fromMsecsSinceEpoch(*ms)) : std::nullopt);
}
FsEntry folder(const char *name, std::optional<qint64> ms = {})
{
    return FsEntry(name, QStringLiteral("/x/") + name, true, 0,
        ms ? std::optional(Instant::fromMsecsSinceEpoch(*ms)) : std::nullopt);
}

// Payload 96 is VP8 and 97 is its retransmission (apt=96). VP8X is there to catch a match on the
// start of a codec name, and the audio line lists 96 to show that only video lines are reordered.
// The second video line has no rtpmap of its own, and the third has no payloads.
const char *const offer = "v=0\r\n"
                          "o=- 1 2 IN IP4 127.0.0.1\r\n"
                          "m=audio 9 UDP/TLS/RTP/SAVPF 111 96\r\n"
                          "a=rtpmap:111 opus/48000/2\r\n"
                          "m=video 9 UDP/TLS/RTP/SAVPF 98 96 97 100\r\n"
                          "a=rtpmap:98 VP9/90000\r\n"
                          "a=rtpmap:96 VP8/90000\r\n"
                          "a=rtpmap:97 rtx/90000\r\n"
                          "a=fmtp:97 apt=96\r\n"
                          "a=rtpmap:100 VP8X/90000\r\n"
                          "m=video 9 UDP/TLS/RTP/SAVPF 97 98 96\r\n"
                          "m=video 9 UDP/TLS/RTP/SAVPF\r\n";

} // namespace

class TestRemoteFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inputJson_data();
    void inputJson();
    void remoteKeys_data();
    void remoteKeys();

    void entryFromJson_data();
    void entryFromJson();
    void entryToJson();
    void listing();
    void sorting_data();
    void sorting();
    void formatBytes_data();
    void formatBytes();
    void byteUnitsFollowTheLanguage_data();
    void byteUnitsFollowTheLanguage();

    void preferVideoCodec_data();
    void preferVideoCodec();
};

void TestRemoteFormats::inputJson_data()
{
    QTest::addColumn<std::shared_ptr<RemoteInput>>("event");
    QTest::addColumn<QByteArray>("json");
    // Modifiers come out in alphabetical order whatever order they were given in, so one set of
    // keys has one text.
    QTest::newRow("key with modifiers sorted")
        << ev(new KeyPress("v", { "shift", "ctrl" })) << QByteArray(R"({"t":"k","k":"v","mods":["ctrl","shift"]})");
    QTest::newRow("all modifiers") << ev(new KeyPress("F5", { "shift", "meta", "ctrl", "alt" }))
                                   << QByteArray(R"({"t":"k","k":"F5","mods":["alt","ctrl","meta","shift"]})");
    // Without modifiers the "mods" key is left out, not written as an empty list.
    QTest::newRow("key without modifiers") << ev(new KeyPress("Enter")) << QByteArray(R"({"t":"k","k":"Enter"})");
    // The accented letter goes out as raw UTF-8 bytes; only the quote and the newline are escaped.
    QTest::newRow("text as it stands") << ev(new TypeText(QString::fromUtf8("h\xc3\xa9\"\n")))
                                       << QByteArray("{\"t\":\"txt\",\"s\":\"h\xc3\xa9\\\"\\n\"}");
    // 0.123456 times 10000 is 1234.56, which rounds to 1235 and gives 0.1235. A whole double keeps
    // its ".0".
    QTest::newRow("move rounded to four decimals")
        << ev(new PointerMove(0.123456, 1)) << QByteArray(R"({"t":"m","x":0.1235,"y":1.0})");
    // 0.00005 is half a step of the fourth decimal and goes up to 0.0001; rounding half to even
    // would give 0.0.
    QTest::newRow("half away from zero") << ev(new PointerMove(0.00005, 0))
                                         << QByteArray(R"({"t":"m","x":0.0001,"y":0.0})");
    QTest::newRow("negative half away from zero")
        << ev(new PointerMove(-0.00005, 0.99995)) << QByteArray(R"({"t":"m","x":-0.0001,"y":1.0})");
    QTest::newRow("right button release at the centre")
        << ev(new PointerButton(1, false, 0.5, 0.5)) << QByteArray(R"({"t":"b","b":1,"down":false,"x":0.5,"y":0.5})");
    QTest::newRow("press with modifier") << ev(new PointerButton(0, true, 0.25, 0.75,
        { "ctrl" })) << QByteArray(R"({"t":"b","b":0,"down":true,"x":0.25,"y":0.75,"mods":["ctrl"]})");
    // Wheel deltas skip the four-decimal rounding that pointer positions get.
    QTest::newRow("wheel unrounded") << ev(new Wheel(0.123456, -3))
                                     << QByteArray(R"({"t":"w","dx":0.123456,"dy":-3.0})");
    // JSON has no NaN or infinity: they would go out as null.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("move not a number") << ev(new PointerMove(nan, 0.5)) << QByteArray(R"({"t":"m","x":0.0,"y":0.5})");
    // Infinities go to the ends of the 0 to 1 range, while the row above turns NaN into 0.0.
    QTest::newRow("move at infinity") << ev(new PointerMove(inf, -inf)) << QByteArray(R"({"t":"m","x":1.0,"y":0.0})");
    // Finite values outside 0 to 1 are not clamped. Scaling 1e306 by 10000 for the rounding would
    // overflow a double to infinity, yet the value has to come out unchanged.
    QTest::newRow("press far outside") << ev(new PointerButton(0, true, 1e306, -1e306))
                                       << QByteArray(R"({"t":"b","b":0,"down":true,"x":1e+306,"y":-1e+306})");
    // For a wheel, infinity becomes 0.0 as NaN does, unlike a pointer position, where it becomes
    // 1.0.
    QTest::newRow("wheel not finite") << ev(new Wheel(nan, inf)) << QByteArray(R"({"t":"w","dx":0.0,"dy":0.0})");
}

void TestRemoteFormats::inputJson()
{
    QFETCH(std::shared_ptr<RemoteInput>, event);
    QFETCH(QByteArray, json);
    QCOMPARE(json::dump(event->toJson()), json);
}

void TestRemoteFormats::remoteKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    for (const char *k : { "F12", "F1", "PageDown", "Recents", "LockScreen", "ArrowUp", "Space", "a", "z", "7", "0" })
        QTest::newRow(k) << QString(k) << true;
    // Matching is exact: case counts ("A", "enter"), function keys stop at F12, and the space bar
    // is "Space", not a blank. The empty string gets a row name of its own, since its text would
    // give none.
    for (const char *k : { "A", "F13", "F0", "ab", "\xc3\xa9", "", "enter", " ", "Shift" })
        QTest::newRow(k[0] ? k : "empty") << QString::fromUtf8(k) << false;
}

void TestRemoteFormats::remoteKeys()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(isRemoteKey(name), accepted);
}

void TestRemoteFormats::entryFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("modified"); // -1: none
    // The size is cut, not rounded: 12.7 becomes 12.
    QTest::newRow("fractional size") << QByteArray(R"({"n":"a.txt","p":"/a.txt","s":12.7})") << "a.txt" << false
                                     << qint64(12) << qint64(-1);
    // Only a JSON true makes a folder. A missing name reads as empty and a missing size as 0.
    QTest::newRow("d as text is a file") << QByteArray(R"({"d":"true"})") << "" << false << qint64(0) << qint64(-1);
    QTest::newRow("folder") << QByteArray(R"({"n":"Pics","d":true,"m":1700000000123.9})") << "Pics" << true << qint64(0)
                            << qint64(1700000000123);
    // A number is accepted as a name and turned into text. 5000000000 does not fit in 32 bits, so
    // the size has to stay 64-bit all the way.
    QTest::newRow("name as number") << QByteArray(R"({"n":42,"s":5000000000})") << "42" << false << qint64(5000000000)
                                    << qint64(-1);
    // A time given as text is ignored, whereas a size given as text throws; entryToJson checks
    // that case.
    QTest::newRow("modified as text is none")
        << QByteArray(R"({"n":"x","m":"1700000000000"})") << "x" << false << qint64(0) << qint64(-1);
}

void TestRemoteFormats::entryFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(bool, isDir);
    QFETCH(qint64, size);
    QFETCH(qint64, modified);
    const FsEntry e = FsEntry::fromJson(json::parse(json));
    QCOMPARE(e.name(), name);
    QCOMPARE(e.isDir(), isDir);
    QCOMPARE(e.size(), size);
    QCOMPARE(e.modified().has_value(), modified >= 0);
    // The guard keeps the lines below from reading an empty optional in rows marked -1.
    if (modified >= 0) {
        QCOMPARE(e.modified()->msecsSinceEpoch(), modified);
        // Milliseconds since the epoch are the same in every time zone, so the zone needs its own
        // check.
        QCOMPARE(e.modified()->dateTime().timeSpec(), Qt::UTC);
    }
}

void TestRemoteFormats::entryToJson()
{
    // Keys with nothing to say are left out: a folder has no "s", a file no "d", and "m" appears
    // only with a time.
    QCOMPARE(json::dump(folder("Docs").toJson()), QByteArray(R"({"n":"Docs","p":"/x/Docs","d":true})"));
    QCOMPARE(json::dump(file("a", 7).toJson()), QByteArray(R"({"n":"a","p":"/x/a","s":7})"));
    QCOMPARE(json::dump(file("a", 7, 1700000000123).toJson()),
        QByteArray(R"({"n":"a","p":"/x/a","s":7,"m":1700000000123})"));
    // Microseconds are rounded towards the past.
    const FsEntry withMicros("b", "/b", false, 1, Instant(QDateTime::fromMSecsSinceEpoch(-2, Qt::UTC), 999));
    // The instant is -2 ms plus 999 µs, that is -1.001 ms. Cutting towards zero would write -1.
    QCOMPARE(json::dump(withMicros.toJson()), QByteArray(R"({"n":"b","p":"/b","s":1,"m":-2})"));
    const FsEntry round = FsEntry::fromJson(file("c", 3, 5).toJson());
    QCOMPARE(round, file("c", 3, 5));

    QVERIFY_THROWS_EXCEPTION(TypeError, FsEntry::fromJson(json::parse(R"({"s":"12"})")));
    // 1e300 is beyond qint64, and converting such a double is undefined in C++, so it has to be
    // refused before the conversion.
    QVERIFY_THROWS_EXCEPTION(TypeError, FsEntry::fromJson(json::parse(R"({"s":1e300})")));
    QVERIFY_THROWS_EXCEPTION(TypeError, FsEntry::fromJson(json::parse(R"({"m":1e300})")));
}

void TestRemoteFormats::listing()
{
    // Items that are not objects are skipped one by one, and the rest of the list survives.
    const FsListing one = FsListing::fromJson(json::parse(R"({"entries":[1,{"n":"x"},"y",null]})"));
    QCOMPARE(one.entries().size(), size_t(1));
    QCOMPARE(one.entries().at(0).name(), QStringLiteral("x"));

    const FsListing empty = FsListing::fromJson(json::parse("{}"));
    QCOMPARE(empty.path(), QString());
    QVERIFY(!empty.parent() && !empty.error() && !empty.more() && empty.entries().empty());

    const FsListing full = FsListing::fromJson(
        json::parse(R"({"path":"C:\\Users","parent":"C:\\","entries":[],"more":true,"error":"denied"})"));
    QCOMPARE(full.path(), QStringLiteral("C:\\Users"));
    QCOMPARE(full.parent(), QStringLiteral("C:\\"));
    QVERIFY(full.more());
    QCOMPARE(full.error(), QStringLiteral("denied"));
    QVERIFY(!FsListing::fromJson(json::parse(R"({"more":"true"})")).more());

    // A wrong kind in one of these fields fails the whole listing, unlike a wrong item inside
    // "entries" or a "more" that is not a bool.
    QVERIFY_THROWS_EXCEPTION(TypeError, FsListing::fromJson(json::parse(R"({"parent":1})")));
    QVERIFY_THROWS_EXCEPTION(TypeError, FsListing::fromJson(json::parse(R"({"error":false})")));
    QVERIFY_THROWS_EXCEPTION(TypeError, FsListing::fromJson(json::parse(R"({"entries":{}})")));
}

void TestRemoteFormats::sorting_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("order");
    // Folders come before files in each order, and names compare without regard to case, so
    // "apple" precedes "Big".
    QTest::newRow("name") << int(FsSort::Name) << "a-dir B-dir apple Big old small";
    // Entries without a time go last within their group: a-dir among the folders, old among the
    // files. apple and Big share time 1000 and fall back to name order, although Big comes first
    // in the input.
    QTest::newRow("newest") << int(FsSort::Newest) << "B-dir a-dir small apple Big old";
    // Both folders have size 0, so their names decide; files go 500, 100, 10, 1.
    QTest::newRow("largest") << int(FsSort::Largest) << "a-dir B-dir Big apple small old";
}

void TestRemoteFormats::sorting()
{
    QFETCH(int, sort);
    QFETCH(QString, order);
    const std::vector<FsEntry> input { file("small", 10, 3000), file("old", 1), folder("B-dir", 5000),
        file("Big", 500, 1000), folder("a-dir"), file("apple", 100, 1000) };
    const auto before = input;
    QCOMPARE(names(sortEntries(input, FsSort(sort))), order);
    QCOMPARE(input, before);
}

void TestRemoteFormats::formatBytes_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("512") << qint64(512) << "512 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1 KB";
    // Kilobytes are shown whole: 1536 / 1024 is 1.5, rounded up to 2.
    QTest::newRow("1536") << qint64(1536) << "2 KB";
    // The unit is chosen before rounding: 1023.999 KB rounds to 1024 KB and does not move on to
    // MB.
    QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1,0 MB";
    QTest::newRow("1572864") << qint64(1572864) << "1,5 MB";
    QTest::newRow("104857600") << qint64(104857600) << "100 MB";
    // Just over 99.95 MB rounds to 100,0 and keeps its decimal, because the choice to drop
    // decimals from 100 up looks at the unrounded value.
    QTest::newRow("99.95 MB") << qint64(104805172) << "100,0 MB";
    QTest::newRow("2^40") << (qint64(1) << 40) << "1,0 TB";
    // TB is the largest unit, so larger counts just grow in number.
    QTest::newRow("2^50") << (qint64(1) << 50) << "1024 TB";
}

void TestRemoteFormats::formatBytes()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    // The slot has the same name as the function under test and would hide it, hence the hvt::
    // prefix.
    QCOMPARE(hvt::formatBytes(count), text);
}

// The units are the language's; the number keeps its "," in every language.
void TestRemoteFormats::byteUnitsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("vi") << "vi" << qint64(1572864) << "1,5 MB";
    QTest::newRow("fr") << "fr" << qint64(1572864) << "1,5 Mo";
    QTest::newRow("fr bytes") << "fr" << qint64(512) << "512 o";
    QTest::newRow("ru") << "ru" << (qint64(1) << 40) << QString::fromUtf8("1,0 ТБ");
    QTest::newRow("ar") << "ar" << qint64(2048) << QString::fromUtf8("2 كيلوبايت");
}

void TestRemoteFormats::byteUnitsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(qint64, count);
    QFETCH(QString, text);
    hvt::setCoreLanguage(language);
    const QString shown = hvt::formatBytes(count);
    // Set back before the comparison, because a failing QCOMPARE leaves the function at once and
    // later rows and tests would run in the wrong language.
    hvt::setCoreLanguage(QStringLiteral("en"));
    QCOMPARE(shown, text);
}

void TestRemoteFormats::preferVideoCodec_data()
{
    QTest::addColumn<QString>("sdp");
    QTest::addColumn<QString>("expected");
    const QString crlf = QString::fromLatin1(offer);
    QString rewritten = crlf;
    // The expected order is VP8, then its retransmission payload, then the others as they stood:
    // 98 96 97 100 becomes 96 97 98 100. The second line changes too, so payload numbers mapped in
    // one section also hold for another.
    rewritten.replace("SAVPF 98 96 97 100", "SAVPF 96 97 98 100").replace("SAVPF 97 98 96", "SAVPF 96 97 98");
    QTest::newRow("CRLF") << crlf << rewritten;
    QString lf = crlf;
    lf.replace("\r\n", "\n");
    QString lfRewritten = rewritten;
    lfRewritten.replace("\r\n", "\n");
    QTest::newRow("LF") << lf << lfRewritten;
    QString noFinal = lf;
    noFinal.chop(1);
    // The LF row above already holds its own copy, so the text can be shortened here; chopping any
    // earlier would spoil that row.
    lfRewritten.chop(1);
    QTest::newRow("no final line end") << noFinal << lfRewritten;
    QString lower = lf;
    lower.replace("VP8/90000", "vp8/90000");
    QString lowerRewritten = lower;
    // Built from the lower-case text: the codec name matches in either case, but its spelling is
    // left alone.
    lowerRewritten.replace("SAVPF 98 96 97 100", "SAVPF 96 97 98 100").replace("SAVPF 97 98 96", "SAVPF 96 97 98");
    QTest::newRow("lower-case name") << lower << lowerRewritten;
    QString noVp8 = crlf;
    // VP8X is still in the offer and must not be taken for VP8, so nothing moves.
    noVp8.replace("VP8/90000", "H264/90000");
    QTest::newRow("no VP8: unchanged") << noVp8 << noVp8;
    QTest::newRow("empty") << QString() << QString();
    // A video line without port or payloads and a payload that is not a number pass through
    // unchanged, blank last line included.
    QTest::newRow("garbage") << QString("m=video\na=rtpmap:x VP8/1\n\n") << QString("m=video\na=rtpmap:x VP8/1\n\n");
}

void TestRemoteFormats::preferVideoCodec()
{
    QFETCH(QString, sdp);
    QFETCH(QString, expected);
    QCOMPARE(hvt::preferVideoCodec(sdp), expected);
}

HVT_TEST_GUILESS_MAIN(TestRemoteFormats)
#include "test_core_remote_formats.moc"
