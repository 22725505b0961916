#include "test_main.h"
#include "lite_frames.h"
#include "screen_frames.h"

#include <QTest>

using namespace hvt;

namespace {

// One chunk of a script: frame id, index, count, payload; width and height
// default to 640x480.
struct Chunk {
    quint32 id;
    int index;
    int count;
    QByteArray payload;
    int width = 640;
    int height = 480;
};
using Script = QList<Chunk>;
using Results = QList<bool>;

QByteArray message(const Chunk &c)
{
    FrameChunk h;
    h.frameId = c.id;
    h.index = quint16(c.index);
    h.count = quint16(c.count);
    h.width = quint16(c.width);
    h.height = quint16(c.height);
    return FrameChunk::encode(h, c.payload);
}

// Every byte three times: each piece's base64 then has no padding, and the
// pieces joined are the base64 of the frame joined.
QByteArray tripled(const QByteArray &bytes)
{
    QByteArray out;
    for (char c : bytes)
        out += QByteArray(3, c);
    return out;
}

Json lite(const Chunk &c)
{
    const QByteArray base64 = tripled(c.payload).toBase64();
    Json j = Json::object();
    j["lite"] = 1;
    j["op"] = "f";
    j["id"] = c.id;
    j["i"] = c.index;
    j["n"] = c.count;
    j["d"] = base64.toStdString();
    j["w"] = c.width;
    j["h"] = c.height;
    return j;
}

} // namespace

Q_DECLARE_METATYPE(Chunk)

class TestFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screenFrames_data();
    void screenFrames();
    void malformedChunks_data();
    void malformedChunks();
    void payloadIsNotCopiedWhileWaiting();
    void clearKeepsSize();
    void pendingFramesAreBounded();
    void pendingBytesAreBounded();

    void liteFrames_data();
    void liteFrames();
    void liteRejects_data();
    void liteRejects();
    void liteErrorAndSize();
    void liteOutgoingMessages();
    void litePendingIsBounded();
};

// The same scripts drive the binary and the lite reassembly, except where the
// two formats' limits differ.
void TestFrames::screenFrames_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<Results>("results");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("pending");

    QTest::newRow("single chunk") << Script { { 1, 0, 1, "abc" } } << Results { true } << QByteArray("abc") << 0;
    QTest::newRow("any order, index order out") << Script { { 1, 2, 3, "C" }, { 1, 0, 3, "A" }, { 1, 1, 3, "B" } }
                                                << Results { false, false, true } << QByteArray("ABC") << 0;
    QTest::newRow("repeated chunk replaces") << Script { { 1, 0, 2, "x" }, { 1, 0, 2, "A" }, { 1, 1, 2, "B" } }
                                             << Results { false, false, true } << QByteArray("AB") << 0;
    QTest::newRow("count disagrees, first count wins")
        << Script { { 1, 0, 2, "A" }, { 1, 1, 3, "?" }, { 1, 1, 2, "B" } } << Results { false, false, true }
        << QByteArray("AB") << 0;
    QTest::newRow("newer completes, older dropped, late chunk waits again")
        << Script { { 5, 0, 2, "5a" }, { 6, 0, 1, "6" }, { 5, 1, 2, "5b" }, { 7, 0, 1, "7" } }
        << Results { false, true, false, true } << QByteArray("7") << 0;
    QTest::newRow("newer incomplete frame stays") << Script { { 7, 0, 2, "7a" }, { 6, 0, 1, "6" }, { 7, 1, 2, "7b" } }
                                                  << Results { false, true, true } << QByteArray("7a7b") << 0;
    QTest::newRow("older frame completing keeps newer pending")
        << Script { { 9, 0, 2, "9a" }, { 8, 0, 1, "8" } } << Results { false, true } << QByteArray("8") << 1;
    QTest::newRow("completed frame id again starts over")
        << Script { { 3, 0, 1, "x" }, { 3, 0, 2, "y" } } << Results { true, false } << QByteArray("x") << 1;
}

void TestFrames::screenFrames()
{
    QFETCH(Script, script);
    QFETCH(Results, results);
    QFETCH(QByteArray, frame);
    QFETCH(int, pending);
    ScreenFrames frames;
    Results got;
    for (const Chunk &c : script)
        got << frames.add(message(c));
    QCOMPARE(got, results);
    QCOMPARE(frames.frame(), frame);
    QCOMPARE(frames.pendingCount(), pending);
}

void TestFrames::malformedChunks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << message({ 1, 0, 1, "" });
    QTest::newRow("count 0") << message({ 1, 0, 0, "x" });
    QTest::newRow("count 401") << message({ 1, 0, 401, "x" });
    QTest::newRow("index equals count") << message({ 1, 3, 3, "x" });
    QTest::newRow("index 65535") << message({ 1, 65535, 400, "x" });
}

void TestFrames::malformedChunks()
{
    QFETCH(QByteArray, bytes);
    ScreenFrames frames;
    QVERIFY(!frames.add(bytes));
    QCOMPARE(frames.pendingCount(), 0);
    QVERIFY(!frames.hasFrame());
    // The biggest count accepted.
    QVERIFY(!frames.add(message({ 2, 399, 400, "x" })));
    QCOMPARE(frames.pendingCount(), 1);
}

void TestFrames::payloadIsNotCopiedWhileWaiting()
{
    ScreenFrames frames;
    const QByteArray first = message({ 1, 0, 2, QByteArray(1000, 'a'), 800, 600 });
    QVERIFY(!frames.add(first));
    QVERIFY(!first.isDetached()); // the reassembly shares the received buffer
    QVERIFY(frames.add(message({ 1, 1, 2, QByteArray(10, 'b'), 1024, 768 })));
    QVERIFY(first.isDetached());
    QCOMPARE(frames.frame(), QByteArray(1000, 'a') + QByteArray(10, 'b'));
    // The size is that of the completing chunk.
    QCOMPARE(frames.width(), 1024);
    QCOMPARE(frames.height(), 768);
}

void TestFrames::clearKeepsSize()
{
    ScreenFrames frames;
    QVERIFY(frames.add(message({ 1, 0, 1, "x", 320, 200 })));
    QVERIFY(!frames.add(message({ 2, 0, 2, "y" })));
    frames.clear();
    QVERIFY(!frames.hasFrame());
    QCOMPARE(frames.pendingCount(), 0);
    QCOMPARE(frames.width(), 320);
    QCOMPARE(frames.height(), 200);
    QVERIFY(!frames.add(message({ 2, 1, 2, "z" }))); // the half frame is gone
}

void TestFrames::pendingFramesAreBounded()
{
    ScreenFrames frames;
    for (quint32 id = 1; id <= 1000; ++id)
        frames.add(message({ id, 0, 400, "x" }));
    QCOMPARE(frames.pendingCount(), ScreenFrames::MaxPendingFrames);
    // The newest survive: the last one can still complete.
    QVERIFY(frames.add(message({ 1000, 0, 1, "y" })) == false); // count disagrees
    for (int i = 1; i < 400; ++i)
        frames.add(message({ 1000, i, 400, "x" }));
    QVERIFY(frames.hasFrame());
    QCOMPARE(frames.pendingCount(), 0);
    // A frame older than every waiting one is not let in when the table is full.
    for (quint32 id = 2000; id < 2000 + ScreenFrames::MaxPendingFrames; ++id)
        frames.add(message({ id, 0, 2, "x" }));
    frames.add(message({ 1500, 0, 2, "x" }));
    QCOMPARE(frames.pendingCount(), ScreenFrames::MaxPendingFrames);
    QVERIFY(frames.add(message({ 2000, 1, 2, "x" })));
}

void TestFrames::pendingBytesAreBounded()
{
    ScreenFrames frames;
    const QByteArray big(4 * 1024 * 1024, 'p');
    for (quint32 id = 1; id <= 4; ++id)
        for (int i = 0; i < 8; ++i)
            frames.add(message({ id, i, 9, big }));
    QVERIFY(frames.pendingBytes() <= ScreenFrames::MaxPendingBytes);
    QVERIFY(frames.pendingCount() >= 1);
}

void TestFrames::liteFrames_data()
{
    screenFrames_data();
}

void TestFrames::liteFrames()
{
    QFETCH(Script, script);
    QFETCH(Results, results);
    QFETCH(QByteArray, frame);
    QFETCH(int, pending);
    QList<Json> sent;
    LiteFrames frames([&](const Json &m) { sent << m; });
    Results got;
    for (const Chunk &c : script)
        got << frames.onData(lite(c));
    QCOMPARE(got, results);
    QCOMPARE(frames.lastFrame().value_or(QByteArray()), tripled(frame));
    QCOMPARE(frames.pendingCount(), pending);
    QCOMPARE(sent.size(), int(results.count(true))); // one acknowledgement per completion
    for (const Json &m : sent) {
        QCOMPARE(m.begin().key(), "lite");
        QCOMPARE(m.value("op", ""), "ack");
    }
}

void TestFrames::liteRejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("n 201") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":0,"n":201,"d":"eA=="})");
    QTest::newRow("n 0") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":0,"n":0,"d":"eA=="})");
    QTest::newRow("i equals n") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":2,"n":2,"d":"eA=="})");
    QTest::newRow("i negative") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":-1,"n":2,"d":"eA=="})");
    QTest::newRow("id fractional") << QByteArray(R"({"lite":1,"op":"f","id":1.5,"i":0,"n":1,"d":"eA=="})");
    QTest::newRow("n as text") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":0,"n":"1","d":"eA=="})");
    QTest::newRow("d missing") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":0,"n":1})");
    QTest::newRow("d not text") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":0,"n":1,"d":5})");
    QTest::newRow("other op") << QByteArray(R"({"lite":1,"op":"st","screen":"off"})");
    QTest::newRow("not an object") << QByteArray(R"([1])");
    QTest::newRow("undecodable") << QByteArray(R"({"lite":1,"op":"f","id":1,"i":0,"n":1,"d":"!!"})");
}

void TestFrames::liteRejects()
{
    QFETCH(QByteArray, json);
    int acks = 0;
    LiteFrames frames([&](const Json &) { ++acks; });
    QVERIFY(frames.onData(Json::parse(R"({"lite":1,"op":"f","id":0,"i":0,"n":1,"d":"b2xk"})")));
    acks = 0;
    QVERIFY(!frames.onData(Json::parse(json.toStdString())));
    QCOMPARE(frames.lastFrame(), QByteArray("old"));
    QCOMPARE(frames.pendingCount(), 0);
    // Only an undecodable complete frame is acknowledged.
    QCOMPARE(acks, QTest::currentDataTag() == QByteArray("undecodable") ? 1 : 0);
}

void TestFrames::liteErrorAndSize()
{
    LiteFrames frames([](const Json &) {});
    // A frame cut into base64 pieces, out of order, twice the same piece.
    const QByteArray text = QByteArray("frame-bytes!").toBase64();
    auto piece = [&](int i, const char *w = nullptr) {
        Json j = Json::parse(R"({"lite":1,"op":"f","id":4,"n":2,"w":1280,"h":720})");
        j["i"] = i;
        j["d"] = text.mid(i * 8, i == 0 ? 8 : -1).toStdString();
        if (w)
            j["w"] = Json::parse(w);
        return j;
    };
    QVERIFY(!frames.onData(piece(1)));
    QVERIFY(!frames.onData(piece(1)));
    QVERIFY(frames.onData(piece(0)));
    QCOMPARE(frames.lastFrame(), QByteArray("frame-bytes!"));
    QCOMPARE(frames.frameSize(), QSizeF(1280, 720));

    Json next = Json::parse(R"({"lite":1,"op":"f","id":5,"i":0,"n":1,"d":"eA==","w":0,"h":10})");
    QVERIFY(frames.onData(next));
    QCOMPARE(frames.frameSize(), QSizeF(1280, 720));
    next = Json::parse(R"({"lite":1,"op":"f","id":6,"i":0,"n":1,"d":"eA==","w":"640","h":10})");
    QVERIFY(frames.onData(next));
    QCOMPARE(frames.frameSize(), QSizeF(1280, 720));

    QVERIFY(frames.onData(Json::parse(R"({"lite":1,"op":"err","code":"noA11y"})")));
    QCOMPARE(frames.errorCode(), QStringLiteral("noA11y"));
    QCOMPARE(frames.lastFrame(), QByteArray("x"));
    QVERIFY(frames.onData(Json::parse(R"({"lite":1,"op":"err","code":42})")));
    QCOMPARE(frames.errorCode(), QStringLiteral("42"));

    QVERIFY(LiteFrames::isLite(Json::parse(R"({"lite":1})")));
    QVERIFY(LiteFrames::isLite(Json::parse(R"({"lite":false})")));
    QVERIFY(!LiteFrames::isLite(Json::parse(R"({"lite":null})")));
    QVERIFY(!LiteFrames::isLite(Json::parse(R"({"op":"f"})")));
    QVERIFY(!LiteFrames::isLite(Json::parse(R"("lite")")));
}

void TestFrames::liteOutgoingMessages()
{
    QList<QByteArray> sent;
    LiteFrames frames([&](const Json &m) { sent << json::dump(m); });
    frames.quality("low");
    frames.input(Json::parse(R"({"t":"m","x":0.5,"y":1.0})"));
    frames.onData(Json::parse(R"({"lite":1,"op":"f","id":12,"i":0,"n":1,"d":"eA=="})"));
    QCOMPARE(sent,
        QList<QByteArray>({ R"({"lite":1,"op":"q","level":"low"})",
            R"({"lite":1,"op":"in","e":{"t":"m","x":0.5,"y":1.0}})", R"({"lite":1,"op":"ack","id":12})" }));
}

void TestFrames::litePendingIsBounded()
{
    LiteFrames frames([](const Json &) {});
    for (int id = 0; id < 500; ++id)
        frames.onData(Json { { "lite", 1 }, { "op", "f" }, { "id", id }, { "i", 0 }, { "n", 200 }, { "d", "eA==" } });
    QCOMPARE(frames.pendingCount(), LiteFrames::MaxPendingFrames);
    const std::string big(3 * 1024 * 1024, 'A');
    for (int i = 0; i < 30; ++i)
        frames.onData(Json { { "lite", 1 }, { "op", "f" }, { "id", 1000 }, { "i", i }, { "n", 200 }, { "d", big } });
    QVERIFY(frames.pendingBytes() <= LiteFrames::MaxPendingBytes);
}

HVT_TEST_GUILESS_MAIN(TestFrames)
#include "test_core_frames.moc"
