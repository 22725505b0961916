// Live texts read into typed events: each type's required parts, the parts
// whose absence makes a message one to ignore, and the limits.
#include "test_main.h"

#include "live_events.h"
#include "service_limits.h"

#include <QTest>

using namespace hvt;

namespace {

// What a row expects: the event's kind, or the error that refuses the text.
enum class Outcome {
    // The values up to request stand at the same positions as the alternatives of LiveEvent, so a
    // kind added to or moved in the variant needs the same change here.
    ignored,
    status,
    device,
    removed,
    location,
    smartThings,
    remote,
    shots,
    dial,
    group,
    chat,
    members,
    invitation,
    request,
    // From here on the values stand for exceptions, matched in the catch clauses of decodes().
    // They come after the kinds so that they do not shift the positions outcomeOf() relies on.
    typeError,
    formatError,
    tooLarge
};

// Turns the index of the active alternative into an Outcome by a plain cast: an event holding the
// fourth alternative has index 3 and becomes Outcome::removed.
Outcome outcomeOf(const LiveEvent &event)
{
    return Outcome(event.index()); // the outcomes list the kinds in the variant's order
}

// The device id an event names, where it names one.
QString deviceIdOf(const LiveEvent &event)
{
    // std::get_if gives null for an alternative that is not active, so at most one of these
    // branches returns.
    if (const auto *e = std::get_if<live_event::Status>(&event))
        return e->deviceId;
    if (const auto *e = std::get_if<live_event::Device>(&event))
        return e->deviceId;
    if (const auto *e = std::get_if<live_event::Removed>(&event))
        return e->deviceId;
    if (const auto *e = std::get_if<live_event::Location>(&event))
        return e->deviceId;
    if (const auto *e = std::get_if<live_event::Shots>(&event))
        return e->deviceId;
    // Other kinds, Dial and Remote among them, end here even when their message has a deviceId.
    // The null QString compares equal to the empty id that rows expect by default.
    return {};
}

// A record with every part the rows below take out or replace. eventsCarryTheirParts() also
// compares it whole with what the device event carries.
const char *wholeRecord = R"({"id":"d1","name":"PC","childName":"An","platform":"windows","policy":{},"status":{}})";

// The record goes in as raw JSON, not as a quoted text, so a row can put an object with any part
// missing or mistyped inside an otherwise valid device message.
QString withRecord(const char *record)
{
    return QStringLiteral(R"({"t":"device","device":%1})").arg(QString::fromUtf8(record));
}

// A group message of exactly `size` characters, most of them `fill`, spread
// over texts short enough for the limit on one text.
QString messageOf(qsizetype size, QChar fill)
{
    // For a size of 2500 the opening takes 18 characters and the close 2. Two full chunks of 1003
    // characters each leave room for 472, and 18 + 1003 + 1003 + 474 + 2 is 2500.
    QString text = QStringLiteral(R"({"t":"gchat","x":[)");
    const QString close = QStringLiteral("]}");
    constexpr qsizetype chunk = 1000;
    for (;;) {
        // Recomputed on each pass from what has been written so far, so the last text can take
        // exactly what is left.
        const qsizetype room = size - text.size() - close.size() - 2; // the quotes of one more text
        if (room <= chunk + 1) {
            text += QLatin1Char('"') + QString(room, fill) + QLatin1Char('"');
            break;
        }
        // A full chunk costs three characters more than its fill: two quotes and the comma before
        // the next text.
        text += QLatin1Char('"') + QString(chunk, fill) + QStringLiteral("\",");
    }
    return text + close;
}

} // namespace

// Qt Test runs decodes() and statusHeads() once for each row of the slot with the same name and
// the ending _data. eventsCarryTheirParts() has no rows and runs once.
class TestCoreLiveEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("deviceId");
        // The device id defaults to the empty text, which suits events that name no device. For
        // refusals it is not looked at, since a throw skips that comparison.
        auto row = [](const char *name, const QString &text, Outcome outcome, const char *deviceId = "") {
            QTest::newRow(name) << text << outcome << QString::fromUtf8(deviceId);
        };
        auto t = [](const char *json) { return QString::fromUtf8(json); };

        // The bare word is not JSON, yet it must give an event to ignore, while the cut-off object
        // a few rows down must give a FormatError.
        row("pong", t("pong"), Outcome::ignored);
        // A type that is missing, not a text or unknown is ignored rather than refused, so a
        // message of a type this program does not know does not throw.
        row("no type", t(R"({"deviceId":"d1"})"), Outcome::ignored);
        row("type not a text", t(R"({"t":7})"), Outcome::ignored);
        row("unknown type", t(R"({"t":"weather","deviceId":"d1"})"), Outcome::ignored);
        row("not JSON", t(R"({"t":"status")"), Outcome::formatError);
        // Valid JSON that is not an object at the top is a TypeError, even when the list holds a
        // well-formed status.
        row("a list", t(R"([{"t":"status"}])"), Outcome::typeError);
        row("a text", t(R"("status")"), Outcome::typeError);

        row("status", t(R"({"t":"status","deviceId":"d1","status":{"connected":true}})"), Outcome::status, "d1");
        // A missing device makes the message one to ignore, but once the device is there, a status
        // that is missing, null or not an object is a TypeError.
        row("status without device", t(R"({"t":"status","status":{}})"), Outcome::ignored);
        row("status not an object", t(R"({"t":"status","deviceId":"d1","status":7})"), Outcome::typeError);
        row("status missing", t(R"({"t":"status","deviceId":"d1"})"), Outcome::typeError);
        row("status null", t(R"({"t":"status","deviceId":"d1","status":null})"), Outcome::typeError);

        row("device", withRecord(wholeRecord), Outcome::device, "d1");
        // A part the record lacks reads as its default; the store decides what it means.
        row("device: an id alone", withRecord(R"({"id":"d1"})"), Outcome::device, "d1");
        // Only policy is left out here, which shows that a record without rules still gives a
        // device event.
        row("device: no rules",
            withRecord(R"({"id":"d1","name":"PC","childName":"An","platform":"windows","status":{}})"), Outcome::device,
            "d1");
        // Inside a device record the id is required: without it the text is refused, unlike a
        // status without a device, which is ignored.
        row("device: no id", withRecord(R"({"name":"PC","policy":{},"status":{}})"), Outcome::typeError);
        row("device: id a number",
            withRecord(R"({"id":1,"name":"PC","childName":"An","platform":"windows","policy":{},"status":{}})"),
            Outcome::typeError);
        row("device: record a list", t(R"({"t":"device","device":[]})"), Outcome::typeError);

        row("removed", t(R"({"t":"removed","deviceId":"d2"})"), Outcome::removed, "d2");
        row("removed without device", t(R"({"t":"removed"})"), Outcome::ignored);
        row("location", t(R"({"t":"location","deviceId":"d3","location":{"lat":1,"lng":2}})"), Outcome::location, "d3");
        // A location without a device is refused, where a removed, shots or dial message without
        // one is ignored.
        row("location without device", t(R"({"t":"location","location":{}})"), Outcome::typeError);
        row("location not an object", t(R"({"t":"location","deviceId":"d3","location":"here"})"), Outcome::typeError);

        row("smartThings", t(R"({"t":"smartThings","smartThings":{"linked":true}})"), Outcome::smartThings);
        // The link may be missing altogether and the event is still a smartThings one, unlike a
        // request, whose missing part is a TypeError.
        row("smartThings without link", t(R"({"t":"smartThings"})"), Outcome::smartThings);
        row("rc", t(R"({"t":"rc","op":"started","sid":"s1"})"), Outcome::remote);
        // rc and rcLog give the same kind. The row expects no device id because deviceIdOf() does
        // not look into Remote.
        row("rcLog", t(R"({"t":"rcLog","deviceId":"d1"})"), Outcome::remote);
        row("shots", t(R"({"t":"shots","deviceId":"d4"})"), Outcome::shots, "d4");
        row("shots without device", t(R"({"t":"shots"})"), Outcome::ignored);
        row("dial", t(R"({"t":"dial","deviceId":"d1","id":"c1"})"), Outcome::dial);
        row("dial without device", t(R"({"t":"dial","id":"c1"})"), Outcome::ignored);
        // Three message types share the group kind, and none of them needs a part besides its
        // type.
        row("gchat", t(R"({"t":"gchat"})"), Outcome::group);
        row("groups", t(R"({"t":"groups"})"), Outcome::group);
        row("gcall", t(R"({"t":"gcall"})"), Outcome::group);
        row("chat", t(R"({"t":"chat","message":{"deviceId":"d1","text":"hi"}})"), Outcome::chat);
        row("chat not an object", t(R"({"t":"chat","message":"hi"})"), Outcome::typeError);
        row("members", t(R"({"t":"members"})"), Outcome::members);
        row("scope", t(R"({"t":"scope"})"), Outcome::members);
        row("invitation", t(R"({"t":"invitation"})"), Outcome::invitation);
        row("request", t(R"({"t":"request","request":{"id":"r1"}})"), Outcome::request);
        row("request missing", t(R"({"t":"request"})"), Outcome::typeError);

        // The limit is on UTF-8 bytes: a text within it in characters may be over it in bytes.
        const qsizetype limit = limits::liveMessageBytes;
        // The fill is ASCII, one byte for each character, so size in characters and size in bytes
        // agree and the limit itself is still accepted.
        row("at the limit", messageOf(limit, QLatin1Char('a')), Outcome::group);
        row("one byte over", messageOf(limit + 1, QLatin1Char('a')), Outcome::tooLarge);
        // As many characters as the accepted row, but U+00E9 takes two bytes in UTF-8, so the text
        // is nearly twice the limit in bytes.
        row("over in bytes only", messageOf(limit, QChar(0x00E9)), Outcome::tooLarge);
    }

    void decodes()
    {
        QFETCH(QString, text);
        QFETCH(Outcome, outcome);
        QFETCH(QString, deviceId);
        try {
            const LiveEvent event = decodeLiveEvent(text);
            // When a row expects a refusal and the text decodes after all, this comparison fails
            // the row, since no kind shares a value with a refusal.
            QCOMPARE(outcomeOf(event), outcome);
            QCOMPARE(deviceIdOf(event), deviceId);
        } catch (const TooLargeError &) {
            QCOMPARE(outcome, Outcome::tooLarge);
        } catch (const FormatError &) {
            QCOMPARE(outcome, Outcome::formatError);
        } catch (const TypeError &) {
            QCOMPARE(outcome, Outcome::typeError);
        }
    }

    // The head of a text names the device of a status that lists its apps
    // only when its plain members say so; anything it cannot be sure of gives
    // nothing. Where it names one, the text reads as that.
    void statusHeads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("deviceId"); // empty: the head names none
        const auto row = [](const char *name, const char *text, const char *deviceId) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(deviceId);
        };
        row("plain", "{\"t\":\"status\",\"deviceId\":\"d1\",\"status\":{\"installedApps\":[]}}", "d1");
        // The closing brackets inside the text "}]" and the escaped quote in "s" must not be taken
        // for structure, or the head would lose track of where the status and its list begin.
        row("spaced, the list after other parts",
            " { \"deviceId\" : \"d1\" , \"t\" : \"status\" , \"x\" : [1, {\"a\":\"}]\"}] , \"status\" : { \"todayMin\" "
            ": 5, \"b\" : true,"
            " \"s\" : \"\\\"\", \"o\" : {\"k\": [null]}, \"installedApps\" : [ ] } }",
            "d1");
        row("without the list", "{\"t\":\"status\",\"deviceId\":\"d1\",\"status\":{\"installedSig\":\"s\"}}", "");
        row("the list not a list", "{\"t\":\"status\",\"deviceId\":\"d1\",\"status\":{\"installedApps\":null}}", "");
        // By the time the list is met no device has been named, so the head gives nothing although
        // the whole text holds both.
        row("the status before its device", "{\"t\":\"status\",\"status\":{\"installedApps\":[]},\"deviceId\":\"d1\"}",
            "");
        row("another type", "{\"t\":\"device\",\"deviceId\":\"d1\",\"status\":{\"installedApps\":[]}}", "");
        // With a key given twice the head cannot be sure which value counts, so it names no
        // device; the next row asks the same of the device.
        row("the type said twice",
            "{\"t\":\"status\",\"t\":\"chat\",\"deviceId\":\"d1\",\"status\":{\"installedApps\":[]}}", "");
        row("the device said twice",
            "{\"t\":\"status\",\"deviceId\":\"d1\",\"deviceId\":\"d2\",\"status\":{\"installedApps\":[]}}", "");
        row("an escaped key", "{\"\\u0074\":\"status\",\"deviceId\":\"d1\",\"status\":{\"installedApps\":[]}}", "");
        row("an escaped device", "{\"t\":\"status\",\"deviceId\":\"d\\u0031\",\"status\":{\"installedApps\":[]}}", "");
        row("a device not a text", "{\"t\":\"status\",\"deviceId\":1,\"status\":{\"installedApps\":[]}}", "");
        row("cut short", "{\"t\":\"status\",\"deviceId\":\"d1\",\"status\":{\"installedApps\"", "");
        row("not an object", "[\"t\",\"status\"]", "");
        row("empty", "", "");
        // The filler alone is liveHeadChars characters long, so the list begins beyond the part
        // that is looked at. The text is built at run time, which is why it does not go through
        // row().
        QTest::newRow("the list past the head")
            << QStringLiteral("{\"t\":\"status\",\"deviceId\":\"d1\",\"status\":{\"n\":\"%1\",\"installedApps\":[]}}")
                   .arg(QString(liveHeadChars, QLatin1Char('n')))
            << QString();
    }
    void statusHeads()
    {
        QFETCH(QString, text);
        QFETCH(QString, deviceId);
        const std::optional<QString> head = statusWithAppsHead(text);
        // No head and an empty expected id compare as equal, which is how the rows say that
        // nothing is named.
        QCOMPARE(head.value_or(QString()), deviceId);
        // The full decoding runs only where the head names a device: some of the other rows, such
        // as the one cut short, are not valid JSON and would throw.
        if (head) {
            const LiveEvent event = decodeLiveEvent(text);
            // std::get throws if the event is of another kind, so this also checks that the full
            // decoding agrees on the type.
            QCOMPARE(std::get<live_event::Status>(event).deviceId, deviceId);
            QVERIFY(std::get<live_event::Status>(event).status.contains("installedApps"));
        }
    }

    // The parts an event carries are the message's own, whole.
    void eventsCarryTheirParts()
    {
        const LiveEvent status = decodeLiveEvent(
            QStringLiteral(R"({"t":"status","deviceId":"d1","status":{"connected":true,"installedSig":"x"}})"));
        QVERIFY(std::get<live_event::Status>(status).status == Json::parse(R"({"connected":true,"installedSig":"x"})"));

        const LiveEvent remote = decodeLiveEvent(QStringLiteral(R"({"t":"rc","op":"started","sid":"s1","n":2})"));
        const auto &rc = std::get<live_event::Remote>(remote);
        QVERIFY(rc.op == QStringLiteral("started"));
        QVERIFY(rc.sid == QStringLiteral("s1"));
        // The event keeps the whole message, its type and the extra "n" included, beside the op
        // and sid read out of it.
        QVERIFY(rc.message == Json::parse(R"({"t":"rc","op":"started","sid":"s1","n":2})"));

        const LiveEvent device = decodeLiveEvent(withRecord(wholeRecord));
        QVERIFY(std::get<live_event::Device>(device).record == Json::parse(wholeRecord));

        const LiveEvent link = decodeLiveEvent(QStringLiteral(R"({"t":"smartThings","smartThings":null})"));
        // A link given as null is an optional that holds a JSON null, which differs from an empty
        // optional.
        QVERIFY(std::get<live_event::SmartThings>(link).link == std::optional<Json>(Json(nullptr)));
    }
};

HVT_TEST_GUILESS_MAIN(TestCoreLiveEvents)
#include "test_core_live_events.moc"
