// The family records: which keys are required, what absent and odd values give.
#include "test_main.h"
#include "net/family_records.h"

#include <QTest>

using namespace hvt;

namespace {

// This is 2026-01-01T09:00:00Z. It is passed to fromJson as the time of reading, so the fallback
// for an absent or unreadable time can be compared exactly instead of against the wall clock.
const Instant reading = Instant::fromMsecsSinceEpoch(1767258000000);

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

class TestFamilyRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two result columns are needed because the same text reads differently by record: a member
    // can be the owner, while a shared family or an invitation gives full at most. Unlisted text,
    // a number and an absent key fall back like "owner" does.
    void roles_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("shared");
        const int owner = int(MemberRole::owner), full = int(MemberRole::full), view = int(MemberRole::view);
        QTest::newRow("view") << QByteArray(R"("view")") << view << view;
        QTest::newRow("full") << QByteArray(R"("full")") << full << full;
        QTest::newRow("owner") << QByteArray(R"("owner")") << owner << full;
        QTest::newRow("unlisted") << QByteArray(R"("admin")") << owner << full;
        QTest::newRow("a number") << QByteArray("3") << owner << full;
        // Empty bytes tell roles() to leave the key out; they are not parsed as JSON.
        QTest::newRow("absent") << QByteArray() << owner << full;
    }
    void roles()
    {
        QFETCH(QByteArray, role);
        QFETCH(int, member);
        QFETCH(int, shared);
        Json m = parse(R"({"uid":"u1"})");
        Json f = parse(R"({"familyId":"f1"})");
        Json i = parse(R"({"id":"i1"})");
        if (!role.isEmpty()) {
            m["role"] = f["role"] = i["role"] = json::parse(role);
        }
        QCOMPARE(int(FamilyMember::fromJson(m).role), member);
        QCOMPARE(int(SharedFamily::fromJson(f).role), shared);
        QCOMPARE(int(FamilyInvitation::fromJson(i).role), shared);
    }

    // `every` means the read set has no value, which stands for every permission. An empty list is
    // a set that exists and holds nothing, the opposite meaning, so the two must stay apart. Null,
    // a bare text and an absent key all give no set.
    void perms_data()
    {
        QTest::addColumn<QByteArray>("perms");
        QTest::addColumn<bool>("every");
        QTest::addColumn<QStringList>("keys");
        // The number 3 is taken as the text "3", and the keys are compared in the order the set
        // gives them, not the order sent.
        QTest::newRow("text and number") << QByteArray(R"(["lock",3])") << false << QStringList { "3", "lock" };
        QTest::newRow("empty list") << QByteArray("[]") << false << QStringList {};
        QTest::newRow("null") << QByteArray("null") << true << QStringList {};
        QTest::newRow("a text") << QByteArray(R"("lock")") << true << QStringList {};
        QTest::newRow("absent") << QByteArray() << true << QStringList {};
    }
    void perms()
    {
        QFETCH(QByteArray, perms);
        QFETCH(bool, every);
        QFETCH(QStringList, keys);
        Json f = parse(R"({"familyId":"f1"})");
        if (!perms.isEmpty())
            f["perms"] = json::parse(perms);
        const auto read = SharedFamily::fromJson(f).perms;
        QCOMPARE(!read.has_value(), every);
        if (read)
            QCOMPARE(QStringList(read->begin(), read->end()), keys);
    }

    void scope()
    {
        // A scope that is null or a list reads as no scope at all, while {} is a scope that exists
        // and is empty.
        QVERIFY(!MemberScope::fromJson(Json()).has_value());
        QVERIFY(!MemberScope::fromJson(parse("[1]")).has_value());
        const auto empty = MemberScope::fromJson(parse("{}"));
        QVERIFY(empty && empty->isEmpty());
        // The second "b" is dropped, the first keeps its place and 7 becomes text, giving b, a, 7.
        // Writing the scope out again yields this tidied list.
        const auto s = MemberScope::fromJson(parse(R"({"children":["b","a",7,"b"],"devices":["d1"]})"));
        QCOMPARE(s->children, (QStringList { "b", "a", "7" }));
        QCOMPARE(json::dump(s->toJson()), QByteArray(R"({"children":["b","a","7"],"devices":["d1"]})"));
        // Inside a scope the reading is strict: a text where a list belongs throws instead of
        // counting as absent.
        QVERIFY_THROWS_EXCEPTION(TypeError, MemberScope::fromJson(parse(R"({"children":"a"})")));
        // A shared family's scope is read for its errors, not kept.
        QVERIFY_THROWS_EXCEPTION(TypeError, SharedFamily::fromJson(parse(R"({"familyId":"f","scope":{"devices":1}})")));
        // The key is trimmed and put in lower case, Vietnamese letters included, so spellings that
        // differ just in these ways meet.
        QCOMPARE(MemberScope::childKey(QStringLiteral("  Bảo NGỌC \t")), QStringLiteral("bảo ngọc"));
    }

    // An empty name counts as no name, so the email takes its place. With neither, the three
    // records differ: an owner gives an empty text, an invitation "?", and a member no value.
    void labels()
    {
        QCOMPARE(SharedFamily::fromJson(parse(R"({"familyId":"f","ownerName":""})")).ownerLabel(), QString());
        QCOMPARE(SharedFamily::fromJson(parse(R"({"familyId":"f","ownerName":"","ownerEmail":"a@x"})")).ownerLabel(),
            QStringLiteral("a@x"));
        QCOMPARE(FamilyInvitation::fromJson(parse(R"({"id":"i","fromName":"Lan","fromEmail":"lan@x"})")).from(),
            QStringLiteral("Lan (lan@x)"));
        QCOMPARE(FamilyInvitation::fromJson(parse(R"({"id":"i","fromName":"Lan"})")).from(), QStringLiteral("Lan"));
        QCOMPARE(FamilyInvitation::fromJson(parse(R"({"id":"i","fromName":""})")).from(), QStringLiteral("?"));
        QCOMPARE(
            FamilyMember::fromJson(parse(R"({"uid":"u","name":"","email":"m@x"})")).label(), QStringLiteral("m@x"));
        QVERIFY(!FamilyMember::fromJson(parse(R"({"uid":"u"})")).label());
        // `me` needs the boolean true; the text "true" does not count and raises no error.
        QVERIFY(FamilyMember::fromJson(parse(R"({"uid":"u","me":true,"partial":"yes"})")).me);
        QVERIFY(!FamilyMember::fromJson(parse(R"({"uid":"u","me":"true"})")).me);
    }

    void requests()
    {
        // Minutes are cut, not rounded, so 29.9 gives 29. An absent kind reads as "time" and an
        // absent creation time as the time of reading.
        const auto r = PendingRequest::fromJson(parse(R"({"id":"r","device_id":"d","minutes":29.9})"), reading);
        QCOMPARE(r.minutes, 29);
        QCOMPARE(r.kind, QStringLiteral("time"));
        QVERIFY(!r.isInternet());
        QCOMPARE(r.createdAt, reading);
        QVERIFY(PendingRequest::fromJson(parse(R"({"id":"r","device_id":"d","minutes":5,"kind":"internet"})"))
                    .isInternet());
        // Minutes and device id have no default: leaving out either one throws.
        QVERIFY_THROWS_EXCEPTION(TypeError, PendingRequest::fromJson(parse(R"({"id":"r","device_id":"d"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, PendingRequest::fromJson(parse(R"({"id":"r","minutes":5})")));
    }

    void chat()
    {
        // The unreadable time gives way to the time of reading, and the absent device id to an
        // empty text.
        const auto m = ChatMessage::fromJson(parse(R"({"id":12,"from":"child","text":"hi","at":"nope"})"), reading);
        QVERIFY(m.fromChild);
        QCOMPARE(m.at, reading);
        QCOMPARE(m.deviceId, QString());
        QVERIFY(!ChatMessage::fromJson(parse(R"({"id":1,"from":"parent"})")).fromChild);
        QVERIFY(!ChatMessage::fromJson(parse(R"({"id":1})")).fromChild);
        QVERIFY_THROWS_EXCEPTION(TypeError, ChatMessage::fromJson(parse(R"({"text":"x"})")));
        // Text may be absent, as in the two records above, but a number in its place throws.
        QVERIFY_THROWS_EXCEPTION(TypeError, ChatMessage::fromJson(parse(R"({"id":1,"text":5})")));
        // 4,000,000,000 is past the largest signed 32-bit value, 2,147,483,647, so the id has to
        // stay 64 bits wide.
        QCOMPARE(ChatMessage::fromJson(parse(R"({"id":4000000000})")).id, 4000000000LL);
    }

    void smartTv()
    {
        const auto tv = SmartTv::fromJson(parse(R"({"id":"tv1"})"));
        QCOMPARE(tv.label, QStringLiteral("TV"));
        QVERIFY(!tv.deviceId);
        QVERIFY_THROWS_EXCEPTION(TypeError, SmartTv::fromJson(parse(R"({"label":"x"})")));
    }

    void sessionLogs()
    {
        // One record covers the fallbacks: a null name yields to the email, an unreadable
        // connectedAt gives no value, and a file without direction counts as an upload of size 0.
        // Size 10.7 is cut to 10.
        const auto s = RemoteSessionLog::fromJson(parse(
            R"({"id":"s1","parentName":null,"parentEmail":"p@x","startedAt":"2026-01-01T09:00:00Z","connectedAt":"??",
                "files":[{"dir":"toParent","name":"a.png","size":10.7},{"name":"b.txt"}]})"));
        QCOMPARE(s.parent, QStringLiteral("p@x"));
        QVERIFY(!s.connectedAt);
        QVERIFY(!s.endedAt);
        QCOMPARE(s.kind, QStringLiteral("control"));
        QCOMPARE(s.startedAt.dateTime().timeSpec(), Qt::LocalTime);
        QCOMPARE(s.files.size(), 2);
        QVERIFY(!s.files[0].upload);
        QCOMPARE(s.files[0].size, 10);
        QVERIFY(s.files[1].upload);
        QCOMPARE(s.files[1].size, 0);

        // startedAt is required and must be readable, unlike connectedAt, so bad text there fails
        // the record.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, RemoteSessionLog::fromJson(parse(R"({"id":"s","startedAt":"not a time"})")));
        QVERIFY_THROWS_EXCEPTION(
            TypeError, RemoteSessionLog::fromJson(parse(R"({"startedAt":"2026-01-01T09:00:00Z"})")));
        // One file entry that is not an object fails the whole record; it is not skipped.
        QVERIFY_THROWS_EXCEPTION(TypeError,
            RemoteSessionLog::fromJson(parse(R"({"id":"s","startedAt":"2026-01-01T09:00:00Z","files":[1]})")));
    }
};

HVT_TEST_GUILESS_MAIN(TestFamilyRecords)
#include "test_family_records.moc"
