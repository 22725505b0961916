// The device document: enumerations, commands, statuses, devices and usage days,
// read leniently from peers of every age and written back in a fixed key order.
#include "test_core_support.h"
#include "test_main.h"
#include "test_fixtures.h"
#include "build_config.h"
#include "device.h"
#include "i18n.h"
#include "sites.h"
#include "usage_day.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <unordered_set>

using namespace hvt;
using hvt::testing::doc;
using hvt::testing::encode;
using hvt::testing::at;

namespace {

// Loads one stored device document from the records folder under the fixtures directory. A file
// that cannot be opened ends the whole run through qFatal instead of failing a single test, so a
// wrong path cannot pass as an empty document.
Json fixture(const QString &name)
{
    QFile f(hvt::testing::fixturesDir() + QStringLiteral("/records/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return json::parse(f.readAll());
}

// What a device read produced, as one object, so that a table row can state it.
Json deviceSummary(const Device &d)
{
    // The keys are written even when the value is null, so a device row states a dropped command
    // as null and not as "<absent>". A throw from Device::fromJson happens before this function is
    // entered.
    Json out = Json::object();
    out["name"] = json::str(d.name);
    out["childName"] = json::str(d.childName);
    out["platform"] = wireName(d.platform);
    out["command"] = d.command ? d.command->toJson() : Json(nullptr);
    out["familyId"] = json::optStr(d.familyId);
    out["viewOnly"] = d.viewOnly;
    out["sharedBy"] = json::optStr(d.sharedBy);
    // Policy and status are reduced to a comparison with a default-constructed value, which lets a
    // row say "nothing was read" without spelling out either document.
    out["defaultPolicy"] = d.policy == Policy {};
    out["emptyStatus"] = d.status == DeviceStatus {};
    // The clock is fixed at 08:30:00Z, so the rows that give a lastSeen choose it relative to
    // that: 08:29:00Z is one minute old.
    out["online"] = d.isOnline(Instant::parse(QStringLiteral("2026-03-01T08:30:00Z")).value());
    return out;
}

// Sends a row's document through the reader its kind names and returns what the matching writer
// produces. Exceptions are left to pass through, because reads() decides whether they were
// expected. A misspelt kind in a table ends the run.
Json readAs(const QString &kind, const Json &value)
{
    if (kind == QLatin1String("command"))
        return DeviceCommand::fromJson(value).toJson();
    if (kind == QLatin1String("status"))
        return DeviceStatus::fromJson(value).toJson();
    // A device comes back as the summary above and not as a wire document, so its result cannot be
    // fed to the reader again. The id is supplied by the caller, as it is not taken from the
    // document.
    if (kind == QLatin1String("device"))
        return deviceSummary(Device::fromJson(QStringLiteral("d1"), value));
    // The day is likewise supplied from outside the document; the writer does not repeat it in its
    // output.
    if (kind == QLatin1String("usage"))
        return UsageDay::fromJson(QStringLiteral("2026-03-01"), value).toJson();
    qFatal("unknown kind %s", qPrintable(kind));
}

// Every key of `expected` must be in `actual` with the same encoding;
// the text "<absent>" says the key must not be written at all.
void compareKeys(const Json &actual, const Json &expected)
{
    // Walks the expected keys and not the written ones, so a row needs to list just the keys it is
    // about; further keys in `actual` go unremarked. A failing check returns from this helper
    // alone, and the calling test carries on after it.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString key = json::toQString(it.key());
        // "<absent>" and null are different expectations: null demands that the key is written
        // with a null value, as with an unreadable lastSeen.
        if (it.value() == "<absent>") {
            QVERIFY2(!actual.contains(it.key()), qPrintable(key + QStringLiteral(" was written")));
            continue;
        }
        QVERIFY2(actual.contains(it.key()), qPrintable(key + QStringLiteral(" is missing")));
        // Comparing encoded text makes the order of keys inside a nested object count as well as
        // their values.
        QCOMPARE(encode(actual[it.key()]), encode(it.value()));
    }
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first, and fills the
// table of a test X from X_data before running X once per row. The tests share one piece of state,
// the core language, which has to be "en" between tests. The class is declared in a .cpp file, so
// the moc output has to be included at the end, after this definition.
class TestCoreRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void enumerationNames();
    void reads_data();
    void reads();

    void emptyStatusEncoding();
    void statusDerivedTests();
    void missingPermsInFixedOrder();
    void iosParts();
    void iosUsageSuspect_data();
    void iosUsageSuspect();
    void agentGapEqualityAndHash();
    void online_data();
    void online();
    void instantsWithAndWithoutZone();

    void deviceDefaults();
    void deviceCopyWith();
    void fixtureRoundTrip_data();
    void fixtureRoundTrip();

    void emptyUsageDay();
    void visitsForUpload();
    void dayKeyUsesOwnCalendarFields();
    void formatMinutes_data();
    void formatMinutes();
    void youtubeChannel_data();
    void youtubeChannel();
    void systemComponent_data();
    void systemComponent();
};

// Runs once before the other tests and fixes the language, so that expected texts do not depend on
// the machine's own locale.
void TestCoreRecords::initTestCase()
{
    setCoreLanguage(QStringLiteral("en"));
}

// Checks both directions of the name tables: value to wire name or debug text, and text back to
// value. The debug text carries the type name in front, the wire name does not.
void TestCoreRecords::enumerationNames()
{
    QCOMPARE(QString::fromLatin1(wireName(DevicePlatform::samsungTv)), QStringLiteral("samsungTv"));
    QCOMPARE(debugText(DevicePlatform::ios), QStringLiteral("DevicePlatform.ios"));
    QCOMPARE(debugText(DeviceCommandType::closeApp), QStringLiteral("DeviceCommandType.closeApp"));
    QCOMPARE(debugText(ScheduleAction::noGames), QStringLiteral("ScheduleAction.noGames"));
    QCOMPARE(debugText(WebFilterLevel::strict), QStringLiteral("WebFilterLevel.strict"));

    // Names are matched exactly; anything else is the enumeration's fallback.
    QCOMPARE(enumFromName<DeviceCommandType>(QStringLiteral("powerOn")), DeviceCommandType::powerOn);
    // One capital letter is enough to miss the match. For commands the fallback is signOut, so an
    // unknown command type is read as a real action and not as "no command".
    QCOMPARE(enumFromName<DeviceCommandType>(QStringLiteral("PowerOn")), DeviceCommandType::signOut);
    QCOMPARE(enumFromName<ScheduleAction>(QStringLiteral("noInternet")), ScheduleAction::noInternet);
    QCOMPARE(enumFromName<ScheduleAction>(QStringLiteral("sleep")), ScheduleAction::lock);
    QCOMPARE(enumFromName<WebFilterLevel>(QStringLiteral("custom")), WebFilterLevel::custom);
    QCOMPARE(enumFromName<WebFilterLevel>(QString()), WebFilterLevel::moderate);
    // A JSON number is not a name, and a null pointer stands for a value that is not there; both
    // lead to the platform fallback, windows.
    const Json number = 2;
    QCOMPARE(enumFromJson<DevicePlatform>(&number), DevicePlatform::windows);
    QCOMPARE(enumFromJson<DevicePlatform>(nullptr), DevicePlatform::windows);
}

// Each row gives a kind for readAs(), a document, and either the keys to find in the result or the
// name of the exception the read must throw. Most of the readers' rules show up as pairs: a value
// with the wrong content is replaced, while a value of the wrong JSON type often throws. Which one
// applies differs from field to field, so a change to one reader should be checked against its own
// rows.
void TestCoreRecords::reads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected"); // keys of the written read, or "TypeError"

    // Commands.
    QTest::newRow("command: unknown type and word for createdAt")
        << "command"
        << R"({"type": "reboot", "createdAt": "yesterday"})"
        << R"({"id": "", "type": "signOut", "createdAt": "1970-01-01T00:00:00.000Z", "target": "<absent>"})";
    // The input puts target first, so the row also shows that keys are found by name whatever
    // their position. The instant comes back with three decimals even though it was given without
    // any.
    QTest::newRow("command: target is the last key")
        << "command"
        << R"({"target": "roblox", "type": "closeApp", "id": "c1", "createdAt": "2026-03-01T08:30:00Z"})"
        << R"({"id": "c1", "type": "closeApp", "createdAt": "2026-03-01T08:30:00.000Z", "target": "roblox"})";
    // Contrast with "yesterday" above: a text that is no date becomes the epoch, but a number in
    // the same place is a type error.
    QTest::newRow("command: createdAt not a text") << "command"
                                                   << R"({"createdAt": 1700000000})"
                                                   << "TypeError";
    QTest::newRow("command: id not a text") << "command"
                                            << R"({"id": 17})"
                                            << "TypeError";

    // Status scalars and lists.
    QTest::newRow("status: whole numbers truncate") << "status"
                                                    << R"({"remainingMin": 5.9, "todayMin": -0.5})"
                                                    << R"({"remainingMin": 5, "todayMin": 0})";
    // Flags are not converted from text or numbers here; a wrongly typed `locked` must not quietly
    // become unlocked.
    QTest::newRow("status: flag as text") << "status"
                                          << R"({"locked": "yes"})"
                                          << "TypeError";
    QTest::newRow("status: number as text") << "status"
                                            << R"({"remainingMin": "5"})"
                                            << "TypeError";
    // 1e12 is far above 2147483647, the largest 32-bit int. The read has to throw, because
    // converting such a value would give an unrelated number of minutes.
    QTest::newRow("status: number outside int") << "status"
                                                << R"({"todayMin": 1e12})"
                                                << "TypeError";
    // An unreadable time becomes null, not the epoch as for a command's createdAt, so the status
    // counts as never seen.
    QTest::newRow("status: unreadable lastSeen") << "status"
                                                 << R"({"lastSeen": "soon"})"
                                                 << R"({"lastSeen": null})";
    // Both ends of the range are tried. The offset matters in the second text:
    // 999999-12-31T23:59:59 at -23:59 is 23 hours 59 minutes later in UTC, which falls in year
    // 1000000.
    QTest::newRow("status: lastSeen beyond the years an instant holds")
        << "status"
        << R"({"lastSeen": "-999999-01-01T00:00:00Z", "pausedUntil": "999999-12-31T23:59:59-23:59"})"
        << R"({"lastSeen": null, "pausedUntil": null})";
    QTest::newRow("status: lastSeen not a text") << "status"
                                                 << R"({"lastSeen": 1700000000})"
                                                 << "TypeError";
    // Wrongly typed elements are dropped one by one and the rest of the list is kept. The
    // surviving app gets empty texts for the fields it did not send. `features` loses its one
    // element, and an empty features list is not written.
    QTest::newRow("status: list elements of another kind are skipped")
        << "status"
        << R"({"runningApps": [1, {"id": "a"}, "b"], "warnings": ["w", 5, null], "features": [true]})"
        << R"({"runningApps": [{"id": "a", "name": "", "process": ""}], "warnings": ["w"], "features": "<absent>"})";
    QTest::newRow("status: runningApps not a list") << "status"
                                                    << R"({"runningApps": {"id": "a"}})"
                                                    << "TypeError";
    QTest::newRow("status: warnings not a list") << "status"
                                                 << R"({"warnings": "w"})"
                                                 << "TypeError";
    QTest::newRow("status: installBlocked not a list") << "status"
                                                       << R"({"installBlocked": 3})"
                                                       << "TypeError";
    // Skipping applies to elements that are not objects. Once an element is an object, its own
    // fields are checked strictly, so a numeric name fails the whole read.
    QTest::newRow("status: running app name not a text") << "status"
                                                         << R"({"runningApps": [{"name": 3}]})"
                                                         << "TypeError";
    // The map and its values are treated in opposite ways: a value that is not a number throws
    // here, while a container that is not an object gives an empty map in the next row.
    QTest::newRow("status: todayTopApps value not a number") << "status"
                                                             << R"({"todayTopApps": {"a": "5"}})"
                                                             << "TypeError";
    QTest::newRow("status: todayTopApps not an object") << "status"
                                                        << R"({"todayTopApps": [5]})"
                                                        << R"({"todayTopApps": {}})";
    // The number 1 does not count as true, so `location` is dropped from hw. perms is left with no
    // entry at all, and an empty map is not written.
    QTest::newRow("status: flag maps keep flags only")
        << "status"
        << R"({"hw": {"camera": false, "location": 1}, "perms": {"mic": "no"}})"
        << R"({"hw": {"camera": false}, "perms": "<absent>"})";
    // These four parts are optional records, and a value that is not an object is treated as if
    // the part had not been sent. iosDiag is stricter, as its rows below show.
    QTest::newRow("status: part records that are not objects")
        << "status"
        << R"({"agentGap": "x", "iosProtect": [], "iosUsage": 5, "upd": true})"
        << R"({"agentGap": "<absent>", "iosProtect": "<absent>", "iosUsage": "<absent>", "upd": "<absent>"})";
    QTest::newRow("status: iosDiag read through") << "status"
                                                  << R"({"iosDiag": {"usage": {"allApps": 3.7}}})"
                                                  << R"({"iosDiag": {"usage": {"allApps": 3}}})";
    // An iosDiag object without usage holds nothing to keep, so the key disappears when written. A
    // peer sending {} and one sending no iosDiag give the same result for this key.
    QTest::newRow("status: iosDiag without usage") << "status"
                                                   << R"({"iosDiag": {}})"
                                                   << R"({"iosDiag": "<absent>"})";
    QTest::newRow("status: iosDiag not an object") << "status"
                                                   << R"({"iosDiag": 5})"
                                                   << "TypeError";
    QTest::newRow("status: iosDiag usage not an object") << "status"
                                                         << R"({"iosDiag": {"usage": [1]}})"
                                                         << "TypeError";
    QTest::newRow("status: iosDiag allApps not a number") << "status"
                                                          << R"({"iosDiag": {"usage": {"allApps": "3"}}})"
                                                          << "TypeError";
    // Inside an iosUsage object the groups container must be an object; a list throws, although an
    // iosUsage that is itself a number is just ignored.
    QTest::newRow("status: iosUsage groups not an object") << "status"
                                                           << R"({"iosUsage": {"groups": [1]}})"
                                                           << "TypeError";
    // A numeric day is turned into text. Groups whose value is not a number are skipped, unlike
    // todayTopApps, where one such value fails the read.
    QTest::newRow("status: iosUsage skips non-number groups")
        << "status"
        << R"({"iosUsage": {"day": 20260301, "groups": {"a": 5, "b": "x", "c": null}}})"
        << R"({"iosUsage": {"day": "20260301", "groups": {"a": 5}}})";
    // Both ends of a gap always have a value: the unreadable `from` and the unsent `to` each
    // become the epoch.
    QTest::newRow("status: agentGap with bad instants")
        << "status"
        << R"({"agentGap": {"from": "never"}})"
        << R"({"agentGap": {"from": "1970-01-01T00:00:00.000Z", "to": "1970-01-01T00:00:00.000Z"}})";
    // The name falls back to the id when it is null or not sent, and to an empty text when there
    // is no id either. The unreadable `at` of the second attempt is left out of the written record
    // and does not become the epoch.
    QTest::newRow("status: install attempt named by its id")
        << "status"
        << R"({"installBlocked": [{"id": "tiktok"}, {"name": null, "id": "x", "at": "bad"}, {}]})"
        << R"({"installBlocked": [{"name": "tiktok", "id": "tiktok"}, {"name": "x", "id": "x"}, {"name": ""}]})";
    QTest::newRow("status: update state in text form") << "status"
                                                       << R"({"upd": {"state": 3, "err": "disk"}})"
                                                       << R"({"upd": {"state": "3", "err": "disk"}})";

    // Devices.
    QTest::newRow("device: name not a text") << "device"
                                             << R"({"name": 5})"
                                             << "TypeError";
    QTest::newRow("device: platform with a capital") << "device"
                                                     << R"({"platform": "Windows"})"
                                                     << R"({"platform": "windows"})";
    QTest::newRow("device: unknown platform") << "device"
                                              << R"({"platform": "linux"})"
                                              << R"({"platform": "windows"})";
    QTest::newRow("device: smart TV") << "device"
                                      << R"({"platform": "samsungTv"})"
                                      << R"({"platform": "samsungTv"})";
    // View-only access needs the exact text "view". The capital here, the word "full" and a number
    // in the next rows all read as not view-only.
    QTest::newRow("device: access View") << "device"
                                         << R"({"access": "View"})"
                                         << R"({"viewOnly": false})";
    QTest::newRow("device: access full") << "device"
                                         << R"({"access": "full"})"
                                         << R"({"viewOnly": false})";
    QTest::newRow("device: access as a number") << "device"
                                                << R"({"access": 1})"
                                                << R"({"viewOnly": false})";
    QTest::newRow("device: access view") << "device"
                                         << R"({"access": "view", "familyId": "f2", "sharedBy": "Lan"})"
                                         << R"({"viewOnly": true, "familyId": "f2", "sharedBy": "Lan"})";
    // A command that is not an object counts as no command.
    QTest::newRow("device: command as a text") << "device"
                                               << R"({"command": "shutdown"})"
                                               << R"({"command": null})";
    // An object is always taken as a command, even with an unknown type. It then becomes signOut
    // with an empty id and the epoch as its time, so such a document differs from one without a
    // command.
    QTest::newRow("device: command of unknown type")
        << "device"
        << R"({"command": {"type": "explode"}})"
        << R"({"command": {"id": "", "type": "signOut", "createdAt": "1970-01-01T00:00:00.000Z"}})";
    // A policy or status that is not an object gives the default one, while the rows after this
    // show that errors inside such an object are not swallowed.
    QTest::newRow("device: policy and status of another type") << "device"
                                                               << R"({"policy": "x", "status": [1]})"
                                                               << R"({"defaultPolicy": true, "emptyStatus": true})";
    QTest::newRow("device: status failure reaches the caller") << "device"
                                                               << R"({"status": {"locked": 1}})"
                                                               << "TypeError";
    QTest::newRow("device: policy failure reaches the caller") << "device"
                                                               << R"({"policy": {"schedules": ["x"]}})"
                                                               << "TypeError";
    // The start is a text, so the type is right and its content is at fault. That raises
    // FormatError, where the schedule in the previous row, not being an object, raises TypeError.
    QTest::newRow("device: bad schedule time reaches the caller") << "device"
                                                                  << R"({"policy": {"schedules": [{"start": "7"}]}})"
                                                                  << "FormatError";
    QTest::newRow("device: familyId not a text") << "device"
                                                 << R"({"familyId": 12})"
                                                 << "TypeError";
    // The signed overflow once put this report online; it is no time at all.
    QTest::newRow("device: seen in year -999999 is offline")
        << "device"
        << R"({"platform": "windows", "status": {"lastSeen": "-999999-01-01T00:00:00Z", "connected": true}})"
        << R"({"online": false, "emptyStatus": false})";
    QTest::newRow("device: seen a minute ago is online")
        << "device"
        << R"({"platform": "windows", "status": {"lastSeen": "2026-03-01T08:29:00Z", "connected": true}})"
        << R"({"online": true})";

    // Usage days.
    QTest::newRow("usage: 23 hours give zeros") << "usage"
                                                << R"({"hourMin": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]})"
                                                << R"({"hourMin": "<absent>"})";
    // A wrong element keeps its place and counts 0, so the later hours do not shift: the 7 from
    // 7.9 stays at hour 11 and the final 1 at hour 23.
    QTest::newRow("usage: a text hour counts 0")
        << "usage"
        << R"({"hourMin": [0,0,0,0,0,0,0,0,0,5,"x",7.9,0,0,0,0,0,0,0,0,0,0,0,1]})"
        << R"({"hourMin": [0,0,0,0,0,0,0,0,0,5,0,7,0,0,0,0,0,0,0,0,0,0,0,1]})";
    QTest::newRow("usage: hourMin not a list") << "usage"
                                               << R"({"hourMin": {"9": 5}})"
                                               << R"({"hourMin": "<absent>"})";
    // Hour keys must be numbers from 0 to 23, which drops "24", "x" and "-1"; "10" goes because
    // its value is a text. "08" is written back as "8" with 4.5 cut to 4, and it stays behind "9"
    // as in the input. `chat` is dropped since its value is not an object.
    QTest::newRow("usage: appHours keeps valid hours")
        << "usage"
        << R"({"appHours": {"game": {"9": 30, "24": 5, "x": 1, "10": "a", "-1": 2, "08": 4.5}, "chat": 5}})"
        << R"({"appHours": {"game": {"9": 30, "8": 4}}})";
    QTest::newRow("usage: appHours not an object") << "usage"
                                                   << R"({"appHours": [1]})"
                                                   << "TypeError";
    // A null list is kept as an empty one, so b.com still appears in the output, while any other
    // value that is not a list throws in the rows below.
    QTest::newRow("usage: visits truncate") << "usage"
                                            << R"({"visits": {"a.com": [600, 601.5], "b.com": null}})"
                                            << R"({"visits": {"a.com": [600, 601], "b.com": []}})";
    QTest::newRow("usage: visit as a text") << "usage"
                                            << R"({"visits": {"a.com": ["600"]}})"
                                            << "TypeError";
    QTest::newRow("usage: visits value not a list") << "usage"
                                                    << R"({"visits": {"a.com": 600}})"
                                                    << "TypeError";
    QTest::newRow("usage: visits not an object") << "usage"
                                                 << R"({"visits": [600]})"
                                                 << "TypeError";
    // The elements are turned into text, so 5 becomes "5" and is not skipped as in warnings. The
    // result behaves as a sorted set: the second b.com vanishes, and digits come before letters.
    QTest::newRow("usage: browsed in text form, sorted") << "usage"
                                                         << R"({"browsed": ["b.com", 5, "a.com", "b.com"]})"
                                                         << R"({"browsed": ["5", "a.com", "b.com"]})";
    QTest::newRow("usage: browsed not a list") << "usage"
                                               << R"({"browsed": "a.com"})"
                                               << "TypeError";
    // A boolean is not accepted as a number, so true does not become one minute.
    QTest::newRow("usage: apps value not a number") << "usage"
                                                    << R"({"apps": {"game": true}})"
                                                    << "TypeError";
    QTest::newRow("usage: totalMin as text") << "usage"
                                             << R"({"totalMin": "5"})"
                                             << "TypeError";
}

// Runs one row: read the input, write the result, compare the listed keys, then read the written
// form once more. An expected exception ends the row in one of the handlers below.
void TestCoreRecords::reads()
{
    QFETCH(QString, kind);
    QFETCH(QString, document);
    QFETCH(QString, expected);
    // Parsed outside the try block, so that a malformed table row cannot be mistaken for the read
    // error the row expects.
    const Json input = json::parse(document.toUtf8());
    try {
        const Json written = readAs(kind, input);
        // Reaching this line means nothing was thrown. A row that expects an error therefore fails
        // here and shows what was read instead.
        QVERIFY2(!expected.endsWith(QLatin1String("Error")), qPrintable(QStringLiteral("read: ") + encode(written)));
        compareKeys(written, json::parse(expected.toUtf8()));
        // Defaults and conversions must settle after one pass: 5.9 is written as 5, and 5 must
        // then be read and written as 5 again.
        if (kind != QLatin1String("device")) // what is written reads back as itself
            QCOMPARE(encode(readAs(kind, written)), encode(written));
    } catch (const TypeError &e) {
        // If the row expected keys, or the other exception, the check fails with the exception's
        // own text as the message.
        QVERIFY2(expected == QLatin1String("TypeError"), e.what());
    } catch (const FormatError &e) {
        QVERIFY2(expected == QLatin1String("FormatError"), e.what());
    }
}

// Pins the ten keys that are written even for an empty status, with their order. The optional
// parts, such as warnings, features or hw, do not appear at all.
void TestCoreRecords::emptyStatusEncoding()
{
    const QString empty = QStringLiteral(
        R"({"lastSeen":null,"locked":false,"lockReason":null,"remainingMin":null,"agentVersion":null,)"
        R"("lastCommandId":null,"pausedUntil":null,"todayMin":null,"todayTopApps":{},"runningApps":[]})");
    // A null value and an empty object must give the same status, so a device document without a
    // status reads like one with an empty status.
    QCOMPARE(encode(DeviceStatus::fromJson(Json()).toJson()), empty);
    QCOMPARE(encode(DeviceStatus::fromJson(doc("{}")).toJson()), empty);
    QCOMPARE(DeviceStatus::fromJson(Json()), DeviceStatus::fromJson(doc("{}")));
    // Without a lastSeen there is no age to measure, so the status is offline whatever the time.
    QVERIFY(!DeviceStatus {}.isOnline(at("2026-03-01T08:30:00Z")));
}

void TestCoreRecords::statusDerivedTests()
{
    // The version ends in "-lite", which makes this a lite agent; for such an agent a feature is
    // supported just when its list names it. The 7 is dropped from the list as it is not a text.
    const auto lite = DeviceStatus::fromJson(doc(R"({"agentVersion": "1.2.0-lite", "features": ["remote", 7]})"));
    QCOMPARE(lite.features, QStringList { "remote" });
    QVERIFY(lite.isLite());
    QVERIFY(lite.supports(QStringLiteral("remote")));
    QVERIFY(!lite.supports(QStringLiteral("chat")));
    QVERIFY(!lite.canBrowseFiles());

    // "-lite" has to be the end of the version, so "1.2.0-lite.1" is not lite. For an agent that
    // is not lite, supports() says yes to "chat" although the list does not name it.
    const auto full = DeviceStatus::fromJson(doc(R"({"agentVersion": "1.2.0-lite.1", "features": ["remote"]})"));
    QVERIFY(!full.isLite());
    QVERIFY(full.supports(QStringLiteral("chat")));
    QVERIFY(!full.canBrowseFiles()); // files need the feature whatever the agent
    // A status without a version counts as not lite.
    QVERIFY(!DeviceStatus {}.isLite());

    const auto files = DeviceStatus::fromJson(doc(R"({"features": ["files"]})"));
    QVERIFY(files.canBrowseFiles());

    // An app is known when the device matched it, i.e. its id is not just its process name.
    QVERIFY(!(RunningApp { "notepad.exe", "Notepad", "Notepad.EXE" }.known()));
    // The extra parentheses are needed: the preprocessor would otherwise take the commas between
    // the braces as separators of macro arguments.
    QVERIFY((RunningApp { "minecraft", "Minecraft", "javaw.exe" }.known()));
    // An empty id equals the empty process name, so a record with no data is not known either.
    QVERIFY((RunningApp { "", "", "" }.known() == false));

    // Hardware is assumed present unless the device said false. `location` was never reported, so
    // it counts as present.
    const auto hw = DeviceStatus::fromJson(doc(R"({"hw": {"camera": false}})"));
    QVERIFY(!hw.hasHardware(QStringLiteral("camera")));
    QVERIFY(hw.hasHardware(QStringLiteral("location")));
}

// A permission is missing when its flag was reported as false and its name is one of the known
// ones. The result follows a fixed list and not the order of the document.
void TestCoreRecords::missingPermsInFixedOrder()
{
    const auto s = DeviceStatus::fromJson(
        doc(R"({"perms": {"camera": false, "mic": true, "overlay": false, "x": false, "usage": "no"}})"));
    // `camera` comes first in the document but `overlay` comes first in the result. `x` is no
    // known name, `mic` is granted, and the text "no" for `usage` was dropped on reading, so it
    // does not count as refused.
    QCOMPARE(s.missingPerms(), (QStringList { "overlay", "camera" }));
    // The ten names are given in another order than the expected one, so that a result copying the
    // document's order would fail.
    const auto all = DeviceStatus::fromJson(doc(
        R"({"perms": {"accessibility": false, "notifications": false, "location": false, "camToggle": false,)"
        R"("micToggle": false, "mic": false, "camera": false, "usage": false, "overlay": false, "admin": false}})"));
    QCOMPARE(all.missingPerms(),
        (QStringList { "admin", "overlay", "usage", "camera", "mic", "micToggle", "camToggle", "location",
            "notifications", "accessibility" }));
    // Nothing reported means nothing missing; an agent that sends no perms must not appear to lack
    // permissions.
    QVERIFY(DeviceStatus {}.missingPerms().isEmpty());
}

// Covers the group list and the protection record: what is kept from mixed input, what the derived
// tests conclude, and how the parts are written.
void TestCoreRecords::iosParts()
{
    const auto s = DeviceStatus::fromJson(
        doc(R"({"iosGroups": [{"id": "g1", "name": 3}, {"id": 5}, "x", {"id": "g2"}, {"id": "g3", "name": null}],)"
            R"("iosProtect": {"screenTime": "true", "auth": "child", "removalBlocked": true}})"));
    // Of the five entries, {"id": 5} and "x" are dropped, since an entry needs an id that is a
    // text. The name is treated more loosely: 3 becomes "3", and a null or unsent name becomes
    // empty.
    QCOMPARE(s.iosGroups.size(), 3);
    QCOMPARE(s.iosGroups[0], (IosGroup { "g1", "3" }));
    QCOMPARE(s.iosGroups[1], (IosGroup { "g2", "" }));
    QCOMPARE(s.iosGroups[2], (IosGroup { "g3", "" }));
    QCOMPARE(encode(s.toJson()["iosGroups"][1]), QStringLiteral(R"({"id":"g2","name":""})"));

    const IosProtection p = s.iosProtect.value();
    // The text "true" is not a flag and reads as false without an exception, unlike `locked` in
    // the status itself.
    QVERIFY(!p.screenTime);
    QVERIFY(p.childAccount());
    // A child account with removal blocked counts as guarded by a parent, but with screenTime off
    // that is not enough for isProtected().
    QVERIFY(p.parentGuarded());
    QVERIFY(!p.isProtected());
    QCOMPARE(encode(p.toJson()),
        QStringLiteral(R"({"screenTime":false,"auth":"child","removalBlocked":true,"passcodeDone":false})"));

    const IosProtection guarded = IosProtection::fromJson(doc(R"({"screenTime": true, "removalBlocked": true,)"
                                                              R"( "passcodeDone": true, "auth": "adult"})"));
    // An adult account can be protected as well; here screenTime, removalBlocked and passcodeDone
    // are all set.
    QVERIFY(!guarded.childAccount());
    QVERIFY(guarded.isProtected());
    QCOMPARE(encode(IosProtection {}.toJson()),
        QStringLiteral(R"({"screenTime":false,"auth":null,"removalBlocked":false,"passcodeDone":false})"));
    // `auth` is strict where the flags of the same record are lenient: a number throws.
    QVERIFY_THROWS_EXCEPTION(TypeError, IosProtection::fromJson(doc(R"({"auth": 1})")));
}

// Usage is suspect when there are at least two groups, their values are all equal, and that value
// is 360 or more. The rows sit on both sides of each condition.
void TestCoreRecords::iosUsageSuspect_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<bool>("suspect");
    QTest::newRow("two equal at 400") << R"({"a": 400, "b": 400})" << true;
    QTest::newRow("three equal at exactly 360") << R"({"a": 360, "b": 360, "c": 360})" << true;
    QTest::newRow("differing") << R"({"a": 400, "b": 399})" << false;
    QTest::newRow("single group") << R"({"a": 400})" << false;
    QTest::newRow("equal below 360") << R"({"a": 359, "b": 359})" << false;
    // One equal pair is not enough: b and c match at 400, but a at 500 makes the set differ.
    QTest::newRow("first differs from a later pair") << R"({"a": 500, "b": 400, "c": 400})" << false;
    QTest::newRow("none") << R"({})" << false;
}

// Runs each row through both entry points, the method on the parsed record and the free function
// on a bare map, so that the two cannot drift apart.
void TestCoreRecords::iosUsageSuspect()
{
    QFETCH(QString, groups);
    QFETCH(bool, suspect);
    const Json usage = Json { { "day", "2026-03-01" }, { "groups", json::parse(groups.toUtf8()) } };
    QCOMPARE(IosUsage::fromJson(usage).suspect(), suspect);
    const IntMap map = json::intMap(&usage["groups"]);
    // The qualifier is needed, because inside this slot the plain name would find the slot itself.
    QCOMPARE(hvt::iosUsageSuspect(map), suspect);
}

// 08:00 at +07:00 is 01:00 UTC and 09:00 is 02:00 UTC, so both records describe the same gap and
// must compare equal.
void TestCoreRecords::agentGapEqualityAndHash()
{
    const AgentGap utc = AgentGap::fromJson(doc(R"({"from": "2026-03-01T01:00:00Z", "to": "2026-03-01T02:00:00Z"})"));
    const AgentGap offset
        = AgentGap::fromJson(doc(R"({"from": "2026-03-01T08:00:00+07:00", "to": "2026-03-01T09:00:00+07:00"})"));
    QCOMPARE(utc, offset);
    QCOMPARE(qHash(utc), qHash(offset));
    // Equal gaps must also hash equally, or the set could keep both under different hashes.
    // Finding one element confirms that hash and equality agree.
    std::unordered_set<AgentGap> set { utc, offset };
    QCOMPARE(set.size(), size_t(1));
    QCOMPARE(encode(offset.toJson()), encode(utc.toJson()));
    // Both ends take part in the comparison: this gap shares `from` with the other but ends where
    // it starts.
    QVERIFY(!(AgentGap { utc.from, utc.from } == utc));
}

// Three answers are stated per row. The status is online when lastSeen is under 12 minutes old and
// the connection was not reported down. An iOS device also counts as online for up to 60 minutes;
// when only that longer window holds, it is online quietly.
void TestCoreRecords::online_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("connected"); // "", "true" or "false"
    QTest::addColumn<int>("ageSec"); // how long ago lastSeen was; INT_MIN for none
    QTest::addColumn<bool>("statusOnline");
    QTest::addColumn<bool>("deviceOnline");
    QTest::addColumn<bool>("quiet");

    // Negative ages are in use for reports from the future, so -1 could not mean "never seen".
    // online() tests for this same value.
    constexpr int none = std::numeric_limits<int>::min();
    QTest::newRow("android, a minute ago") << "android"
                                           << "" << 60 << true << true << false;
    QTest::newRow("android, connection down") << "android"
                                              << "false" << 60 << false << false << false;
    // 11 * 60 + 59 is 719 seconds, the last whole second inside the window; at 720 seconds in the
    // next row the device is offline.
    QTest::newRow("android, 11:59 ago") << "android"
                                        << "" << 11 * 60 + 59 << true << true << false;
    QTest::newRow("android, 12:00 ago") << "android"
                                        << "" << 12 * 60 << false << false << false;
    // A lastSeen ahead of the clock gives a negative age, which counts as recent, so a device with
    // a fast clock does not drop out.
    QTest::newRow("windows, reported from the future") << "windows"
                                                       << "" << -300 << true << true << false;
    // An open connection does not replace lastSeen; without it the device is offline.
    QTest::newRow("windows, connected but never seen") << "windows"
                                                       << "true" << none << false << false << false;
    // At 3599 seconds the status is long past its 12 minutes but the iOS window still holds, so
    // the device is online and quiet. One second later both are over.
    QTest::newRow("ios, 59:59 ago") << "ios"
                                    << "" << 59 * 60 + 59 << false << true << true;
    QTest::newRow("ios, 60:00 ago") << "ios"
                                    << "" << 60 * 60 << false << false << false;
    // Quiet means online by the longer window alone, so a live status turns it off.
    QTest::newRow("ios, live and recent") << "ios"
                                          << "true" << 60 << true << true << false;
    // A connection reported down ends the status's own online state, but not the iOS window.
    QTest::newRow("ios, connection down but recent") << "ios"
                                                     << "false" << 60 << false << true << true;
    QTest::newRow("ios, never seen") << "ios"
                                     << "" << none << false << false << false;
    QTest::newRow("ios, reported from the future") << "ios"
                                                   << "false" << -7200 << false << true << true;
    // The longer window is not for other platforms: a macOS device seen 1800 seconds ago is
    // offline.
    QTest::newRow("macos, 30 minutes ago") << "macos"
                                           << "" << 30 * 60 << false << false << false;
}

// Builds a device from the row without going through JSON, so the rules about time are tested
// apart from the readers.
void TestCoreRecords::online()
{
    QFETCH(QString, platform);
    QFETCH(QString, connected);
    QFETCH(int, ageSec);
    QFETCH(bool, statusOnline);
    QFETCH(bool, deviceOnline);
    QFETCH(bool, quiet);

    const Instant now = at("2026-03-01T08:30:00.000Z");
    Device d;
    d.platform = enumFromName<DevicePlatform>(platform);
    // An empty column leaves `connected` without a value, which differs from false: an unreported
    // connection does not make the status offline.
    if (!connected.isEmpty())
        d.status.connected = connected == QLatin1String("true");
    // The test must come before the negation, since INT_MIN has no positive counterpart in an int
    // and negating it overflows.
    if (ageSec != std::numeric_limits<int>::min())
        d.status.lastSeen = now.addSecs(-ageSec);
    QCOMPARE(d.status.isOnline(now), statusOnline);
    QCOMPARE(d.isOnline(now), deviceOnline);
    QCOMPARE(d.isQuietOnline(now), quiet);
}

void TestCoreRecords::instantsWithAndWithoutZone()
{
    // A report with an offset is the same point in time as its UTC form.
    const auto offset = DeviceStatus::fromJson(doc(R"({"lastSeen": "2026-03-01T15:29:00+07:00"})"));
    // 15:29 at +07:00 is 08:29 UTC, so this status must equal the one above, and both are written
    // in the UTC form.
    const auto utc = DeviceStatus::fromJson(doc(R"({"lastSeen": "2026-03-01T08:29:00.000Z"})"));
    QCOMPARE(offset, utc);
    QCOMPARE(encode(offset.toJson()["lastSeen"]), QStringLiteral(R"("2026-03-01T08:29:00.000Z")"));
    // 08:40:59 is 11 minutes 59 seconds after lastSeen and 08:41:00 is exactly 12 minutes, which
    // is already too old.
    QVERIFY(offset.isOnline(at("2026-03-01T08:40:59Z")));
    QVERIFY(!offset.isOnline(at("2026-03-01T08:41:00Z")));

    // Without a zone designator the text is local time, and goes out as UTC.
    const auto local = DeviceStatus::fromJson(doc(R"({"lastSeen": "2026-03-01T08:29:00"})"));
    // The expected value is derived from the same local time, so the test holds in whatever zone
    // the machine is set to.
    const QDateTime localTime(QDate(2026, 3, 1), QTime(8, 29), Qt::LocalTime);
    QCOMPARE(encode(local.toJson()["lastSeen"]),
        QStringLiteral("\"%1\"").arg(localTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))));
    QVERIFY(local.isOnline(Instant(localTime.addSecs(11 * 60 + 59))));
    QVERIFY(!local.isOnline(Instant(localTime.addSecs(12 * 60))));

    // Sub-millisecond parts count: 11 min 59.9995 s is still under 12 minutes.
    const auto micros = DeviceStatus::fromJson(doc(R"({"lastSeen": "2026-03-01T08:18:00.000500Z"})"));
    QVERIFY(micros.isOnline(at("2026-03-01T08:30:00Z")));
    // An instant with microseconds is written with six decimals, so the part below a millisecond
    // is not lost; the other instants here show three.
    QCOMPARE(encode(micros.toJson()["lastSeen"]), QStringLiteral(R"("2026-03-01T08:18:00.000500Z")"));
}

// An empty document gives a complete device. The id comes from the caller, and the optional fields
// stay without a value instead of becoming empty texts.
void TestCoreRecords::deviceDefaults()
{
    const Device d = Device::fromJson(QStringLiteral("dev-1"), doc("{}"));
    QCOMPARE(d.id, QStringLiteral("dev-1"));
    QVERIFY(d.name.isEmpty() && d.childName.isEmpty());
    QCOMPARE(d.platform, DevicePlatform::windows);
    QCOMPARE(d.policy, Policy::fromJson(Json()));
    QCOMPARE(d.status, DeviceStatus::fromJson(Json()));
    QVERIFY(!d.command && !d.familyId && !d.sharedBy && !d.viewOnly);
    // A null document must equal an empty one, field by field.
    QCOMPARE(Device::fromJson(QStringLiteral("dev-1"), Json()), d);
}

// copyWith() hands a copy to the given function and returns the edited copy; these checks pin
// which edits take effect and that the source stays as it was.
void TestCoreRecords::deviceCopyWith()
{
    const Device d = Device::fromJson(QStringLiteral("dev-mac-0b81"), fixture(QStringLiteral("device_macos.json")));
    // The checks below clear one of these fields and keep the other, so they would prove nothing
    // if the fixture lacked either.
    QVERIFY(d.sharedBy && d.familyId);

    QCOMPARE(d.copyWith([](Device &) {}), d);

    // Resetting the field inside the function is how an optional value is removed, which a "new
    // value or keep the old one" parameter could not express.
    const Device cleared = d.copyWith([](Device &c) { c.sharedBy.reset(); });
    QVERIFY(!cleared.sharedBy);
    QCOMPARE(cleared.familyId, d.familyId);

    // id, platform and command survive any edit.
    const Device renamed = d.copyWith([](Device &c) {
        // The name is an ordinary edit and must take effect, while the three assignments after it
        // must be undone in the returned copy.
        c.name = QStringLiteral("Study iMac");
        c.id = QStringLiteral("other");
        c.platform = DevicePlatform::android;
        c.command = DeviceCommand { QStringLiteral("c9"), DeviceCommandType::shutdown, {}, {} };
    });
    QCOMPARE(renamed.name, QStringLiteral("Study iMac"));
    QCOMPARE(renamed.id, d.id);
    QCOMPARE(renamed.platform, DevicePlatform::macos);
    QCOMPARE(renamed.command, d.command);
    // The edit worked on a copy, so the source still has its own name.
    QCOMPARE(d.name, QStringLiteral("Family iMac"));
}

// One stored document per platform named here; a new fixture needs a row to be tested.
void TestCoreRecords::fixtureRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("windows") << "device_windows.json";
    QTest::newRow("android") << "device_android.json";
    QTest::newRow("ios") << "device_ios.json";
    QTest::newRow("macos") << "device_macos.json";
}

// Reads a stored device, writes its parts and compares them with the stored text form, then checks
// that the written parts read back to an equal device.
void TestCoreRecords::fixtureRoundTrip()
{
    QFETCH(QString, file);
    const Json input = fixture(file);
    // Device::fromJson takes the id as an argument, so it is lifted out of the document first.
    const QString id = json::toQString(input["id"].get<std::string>());
    const Device d = Device::fromJson(id, input);

    // The fixtures are written as the writers write, so every key comes back in place.
    QCOMPARE(encode(d.policy.toJson()), encode(input["policy"]));
    QCOMPARE(encode(d.status.toJson()), encode(input["status"]));
    // A fixture may come without a command; in that case the device must have none, and not one
    // filled with defaults.
    if (input.contains("command"))
        QCOMPARE(encode(d.command.value().toJson()), encode(input["command"]));
    else
        QVERIFY(!d.command);
    QCOMPARE(d.name, json::toQString(input["name"].get<std::string>()));
    QCOMPARE(QString::fromLatin1(wireName(d.platform)), json::toQString(input["platform"].get<std::string>()));

    // Policy and status are replaced by their written forms and the other keys stay as stored, so
    // a difference in the final comparison points to those two writers or their readers.
    Json again = input;
    again["policy"] = d.policy.toJson();
    again["status"] = d.status.toJson();
    QCOMPARE(Device::fromJson(id, again), d);
}

// Starts from an empty day, then looks at what counts as having hours, and ends with the order of
// keys when each part is filled.
void TestCoreRecords::emptyUsageDay()
{
    const UsageDay u = UsageDay::fromJson(QStringLiteral("2026-03-01"), doc("{}"));
    QCOMPARE(u.day, QStringLiteral("2026-03-01"));
    QCOMPARE(u.totalMin, 0);
    QVERIFY(u.apps.isEmpty() && u.domains.isEmpty() && u.visits.isEmpty() && u.appHours.isEmpty());
    QVERIFY(u.browsed.empty());
    QCOMPARE(u.hourMin, (std::array<int, 24> {}));
    QVERIFY(!u.hasHours());
    // The totals, apps and domains are written even when empty; the other parts are left out then.
    // The day itself is not in the document.
    QCOMPARE(encode(u.toJson()), QStringLiteral(R"({"totalMin":0,"apps":{},"domains":{}})"));
    QCOMPARE(UsageDay::fromJson(QStringLiteral("2026-03-01"), Json()), u);

    // An app entry is enough for hasHours(), even when its own map of hours is empty.
    const UsageDay hours = UsageDay::fromJson(QStringLiteral("d"), doc(R"({"appHours": {"game": {}}})"));
    QVERIFY(hours.hasHours());
    UsageDay perHour;
    // The last slot is used so that a check which stops before hour 23 would fail.
    perHour.hourMin[23] = 1;
    QVERIFY(perHour.hasHours());

    // The writer's order: totals, visits, app hours, hours, then browsed sites.
    const UsageDay full = UsageDay::fromJson(QStringLiteral("d"),
        doc(R"({"browsed": ["a.com"], "hourMin": [1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
            R"("appHours": {"g": {"0": 1}}, "visits": {"a.com": [5]}, "domains": {"a.com": 1}, "apps": {"g": 1},)"
            R"("totalMin": 1})"));
    // The input lists its keys in exactly the reverse order, so a writer that copied the input's
    // order would fail here.
    QCOMPARE(encode(full.toJson()),
        QStringLiteral(R"({"totalMin":1,"apps":{"g":1},"domains":{"a.com":1},"visits":{"a.com":[5]},)"
                       R"("appHours":{"g":{"0":1}},"hourMin":[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
                       R"("browsed":["a.com"]})"));
}

// A day with more than 8000 visits is written with just the visits to sites that were opened in a
// browser; up to 8000 it is written whole.
void TestCoreRecords::visitsForUpload()
{
    // Spreads `total` visits over three hosts. For 8001 that is 3999 + 4001 + 1, and for 8000 it
    // is 3999 + 4000 + 1, so the sum is exactly the argument.
    const auto day = [](int total) {
        UsageDay u;
        u.visits.insert(QStringLiteral("www.youtube.com"), QList<int>(total / 2 - 1, 600));
        u.visits.insert(QStringLiteral("example.org"), QList<int>(total - total / 2, 601));
        // Braces make a list holding the one value 602; the parentheses used above mean a count
        // and a value to repeat.
        u.visits.insert(QStringLiteral("m.youtube.com"), QList<int> { 602 });
        // `browsed` holds site keys and not host names. Just the www host is entered, yet
        // m.youtube.com is expected to survive as well, because both belong to the same site.
        u.browsed = { siteKey(QStringLiteral("www.youtube.com")) };
        return u.toJson()["visits"];
    };
    const Json trimmed = day(8001);
    QCOMPARE(trimmed.size(), size_t(2));
    QVERIFY(trimmed.contains("www.youtube.com") && trimmed.contains("m.youtube.com"));
    // The largest host goes, since the choice depends on `browsed` and not on the number of
    // visits.
    QVERIFY(!trimmed.contains("example.org"));
    QCOMPARE(trimmed.begin().key(), std::string("www.youtube.com")); // map order kept

    // Exactly 8000 is still within the limit, so the host that was not browsed stays.
    const Json whole = day(8000);
    QCOMPARE(whole.size(), size_t(3));

    // Nothing opened in a browser: no basis for choosing, so everything goes.
    UsageDay unbrowsed;
    unbrowsed.visits.insert(QStringLiteral("example.org"), QList<int>(8001, 1));
    QCOMPARE(unbrowsed.toJson()["visits"]["example.org"].size(), size_t(8001));
}

// The key is the date the given date-time itself shows, in its own zone; it must not be converted
// to local time or UTC first.
void TestCoreRecords::dayKeyUsesOwnCalendarFields()
{
    QCOMPARE(dayKey(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::LocalTime)), QStringLiteral("2026-03-05"));
    QCOMPARE(dayKey(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::LocalTime)), QStringLiteral("2026-03-01"));
    // A UTC date-time keeps its UTC date whatever the local zone; both ends of
    // the UTC day are checked so that every zone with an offset would notice.
    QCOMPARE(dayKey(QDateTime(QDate(2026, 3, 5), QTime(0, 5), Qt::UTC)), QStringLiteral("2026-03-05"));
    QCOMPARE(dayKey(QDateTime(QDate(2026, 3, 5), QTime(23, 55), Qt::UTC)), QStringLiteral("2026-03-05"));
    // A fixed offset of 7 * 3600 seconds behaves the same way: the date is the one at +07:00.
    QCOMPARE(dayKey(QDateTime(QDate(2026, 3, 5), QTime(23, 55), QTimeZone(7 * 3600))), QStringLiteral("2026-03-05"));
    // The year is padded to four digits, which keeps keys of equal length and in date order when
    // sorted as text.
    QCOMPARE(dayKey(QDateTime(QDate(987, 12, 31), QTime(1, 0), Qt::UTC)), QStringLiteral("0987-12-31"));
}

// Hours appear from 60 minutes on, and a part that is zero is left out: 60 gives "1 h" and 125
// gives "2 h 5 min". Hours are not turned into days, so 1440 is "24 h", and a negative value stays
// in minutes.
void TestCoreRecords::formatMinutes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << "en" << 0 << "0 min";
    QTest::newRow("negative") << "en" << -5 << "-5 min";
    QTest::newRow("59") << "en" << 59 << "59 min";
    QTest::newRow("60") << "en" << 60 << "1 h";
    QTest::newRow("61") << "en" << 61 << "1 h 1 min";
    QTest::newRow("125") << "en" << 125 << "2 h 5 min";
    QTest::newRow("1440") << "en" << 1440 << "24 h";
    QTest::newRow("vi") << "vi" << 125 << "2 giờ 5 phút";
}

// Switches the shared language for one call and sets it back.
void TestCoreRecords::formatMinutes()
{
    QFETCH(QString, language);
    QFETCH(int, minutes);
    QFETCH(QString, text);
    setCoreLanguage(language);
    // Qualified for the same reason as in iosUsageSuspect(): the plain name would find this slot.
    const QString got = hvt::formatMinutes(minutes);
    // The language is restored before the comparison, because a failing QCOMPARE returns at once
    // and would leave the next tests running in the row's language.
    setCoreLanguage(QStringLiteral("en"));
    QCOMPARE(got, text);
}

// Accepted input is a link to a channel or a plain handle, name or channel id. Handles and names
// come out in lower case, handles with a leading "@"; a channel id keeps its case.
void TestCoreRecords::youtubeChannel_data()
{
    QTest::addColumn<QString>("input"); // %HOST% is the video site's host
    QTest::addColumn<QString>("channel"); // "<none>" for no value

    // This id has 24 characters, and the length matters for the last rows.
    const QString id = QStringLiteral("UC_x5XG1OV2P6uZZ5FSM9Ttw");
    QTest::newRow("handle link with videos") << "https://www.%HOST%/@KidScience/videos"
                                             << "@kidscience";
    QTest::newRow("handle link without scheme") << "%HOST%/@KidScience"
                                                << "@kidscience";
    // The www and m hosts and the bare host are accepted, with or without a scheme; query text
    // after the handle is cut off.
    QTest::newRow("mobile handle link") << "http://m.%HOST%/@Kid.Science?si=abc"
                                        << "@kid.science";
    QTest::newRow("channel id link") << "https://%HOST%/channel/" + id + "/featured" << id;
    // Custom and user names keep their kind as a prefix, so "c/" and "user/" names cannot be
    // confused with a handle of the same spelling.
    QTest::newRow("custom name link") << "www.%HOST%/c/CrashCourse"
                                      << "c/crashcourse";
    QTest::newRow("user link with query") << "https://%HOST%/user/SciShow?feature=x"
                                          << "user/scishow";
    QTest::newRow("watch link") << "https://www.%HOST%/watch?v=dQw4w9WgXcQ"
                                << "<none>";
    QTest::newRow("channel path alone") << "https://%HOST%/channel/"
                                        << "<none>";
    // Scheme and host are compared without regard to case, but the path is not: "Channel" with a
    // capital in the next row gives no value.
    QTest::newRow("link in capitals with handle") << "HTTPS://WWW.%UPPERHOST%/@KIDSCIENCE"
                                                  << "@kidscience";
    QTest::newRow("Channel with a capital") << "https://%HOST%/Channel/" + id << "<none>";
    QTest::newRow("another subdomain") << "https://music.%HOST%/@KidScience"
                                       << "<none>";
    QTest::newRow("padded link") << "  https://%HOST%/@Kid_Science  \n"
                                 << "@kid_science";
    // A handle needs more than one character after the "@", in a link as well as on its own.
    QTest::newRow("handle piece that is not a handle") << "https://%HOST%/@a"
                                                       << "<none>";
    QTest::newRow("plain name with a point") << "Kid.Name"
                                             << "@kid.name";
    QTest::newRow("plain handle") << "@KidScience"
                                  << "@kidscience";
    QTest::newRow("at and one character") << "@k"
                                          << "<none>";
    QTest::newRow("only spaces") << "   "
                                 << "<none>";
    QTest::newRow("empty") << ""
                           << "<none>";
    QTest::newRow("plain channel id keeps case") << id << id;
    // With 23 characters the text is no longer a channel id, so it is treated as a plain name:
    // lower case with "@" in front.
    QTest::newRow("channel id one short") << id.left(23) << id.left(23).toLower().prepend(QLatin1Char('@'));
    QTest::newRow("name with a space") << "Kid Science"
                                       << "<none>";
    // The whole text has to be a handle; a valid first line does not make up for what follows the
    // break.
    QTest::newRow("handle with a line break") << "@abc\ndef"
                                              << "<none>";
    // The limit is 100 characters without the "@": 101 gives no value, while 100 in the next row
    // is accepted and comes out 101 long.
    QTest::newRow("handle of 101 characters") << QString(101, QLatin1Char('a')) << "<none>";
    QTest::newRow("handle of 100 characters") << QString(100, QLatin1Char('a')) << "@" + QString(100, QLatin1Char('a'));
}

void TestCoreRecords::youtubeChannel()
{
    QFETCH(QString, input);
    QFETCH(QString, channel);
    const QString host = QString::fromUtf8(config::youtubeHost);
    // The two placeholders do not overlap, since "%UPPERHOST%" does not contain "%HOST%" with its
    // leading percent sign, so the first replacement leaves the second intact.
    input.replace(QStringLiteral("%HOST%"), host).replace(QStringLiteral("%UPPERHOST%"), host.toUpper());
    QCOMPARE(normalizeYoutubeChannel(input).value_or(QStringLiteral("<none>")), channel);
}

// Either the display name or the process name is enough to mark a system component. The rows pair
// near misses with real matches, so a looser pattern would show up as a wrong true.
void TestCoreRecords::systemComponent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("process");
    QTest::addColumn<bool>("system");
    // The name decides here although the process looks like a game.
    QTest::newRow("edge updater by name") << "Microsoft Edge Update"
                                          << "game.exe" << true;
    QTest::newRow("audio driver by name") << "Realtek Audio Driver"
                                          << "" << true;
    // The process name is trimmed and compared without regard to case, so "  SETUP.EXE  " matches
    // while the name says nothing.
    QTest::newRow("setup process in capitals") << "Something"
                                               << "  SETUP.EXE  " << true;
    QTest::newRow("game") << "Game"
                          << "game.exe" << false;
    QTest::newRow("paint") << "Paint"
                           << "mspaint.exe" << false;
    QTest::newRow("graphics driver") << "NVIDIA Graphics Driver"
                                     << "" << true;
    QTest::newRow("intel then driver") << "Intel Driver"
                                       << "" << true;
    QTest::newRow("runtime as a word") << "Java Runtime Environment"
                                       << "" << true;
    // "Runtime" has to stand as a word of its own; the plural does not count.
    QTest::newRow("runtime inside a word") << "Runtimes Collection"
                                           << "" << false;
    QTest::newRow("knowledge-base update") << "Update (KB5034441)"
                                           << "" << true;
    QTest::newRow("visual c++") << "Microsoft Visual C++ 2015-2022 Redistributable"
                                << "" << true;
    QTest::newRow("redistributable installer") << ""
                                               << "VC_redist.x64.exe" << true;
    QTest::newRow("numbered uninstaller") << ""
                                          << "unins000.exe" << true;
    // The process must match from its first character, so a program whose name merely ends in
    // "setup.exe" is not hidden as a system component.
    QTest::newRow("process must match whole") << ""
                                              << "mysetup.exe" << false;
    // The ".exe" is part of the match, so a bare "setup" is not enough.
    QTest::newRow("setup without exe") << ""
                                       << "setup" << false;
}

// The free function and the RunningApp method must give the same answer. The app's id is a fixed
// "x", so just the name and process vary.
void TestCoreRecords::systemComponent()
{
    QFETCH(QString, name);
    QFETCH(QString, process);
    QFETCH(bool, system);
    QCOMPARE(looksLikeSystemComponent(name, process), system);
    QCOMPARE((RunningApp { QStringLiteral("x"), name, process }.isSystemComponent()), system);
}

HVT_TEST_GUILESS_MAIN(TestCoreRecords)
#include "test_core_records.moc"
