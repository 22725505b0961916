/*
 * Exercises FileLink over pairs of in-memory channel ends and a clock that moves only when told,
 * so that stalls and timeouts cost no real time. A Peer puts a real link on one end and records
 * what it reports, while a RawPeer speaks the JSON and binary messages by hand and so can send
 * sequences a real link would not. pump() moves data and time in turn until a condition holds.
 * In-memory sinks can hold back their answers or fail, which lets a case stop in the middle of a
 * write and look at the queue. Each case builds the objects it needs, so no state passes from one
 * to the next. The last two cases check the clock and the event-loop delivery of the channel
 * themselves.
 */
#include "test_main.h"
#include "clock.h"
#include "data_channel.h"
#include "file_transfer.h"

#include <QTest>

using namespace hvt;

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * 1024;

// The i / 251 term shifts the sequence so that it does not simply repeat every 256 bytes: byte 0
// is 0, while byte 256 is (1792 + 1) & 0xff = 1. A block written at the wrong offset therefore
// shows up when the contents are compared.
QByteArray pattern(qint64 size)
{
    // The buffer may start uninitialized because the loop writes each byte of it.
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xff);
    return out;
}

// One report of a transfer, copied field by field when it is made. The TransferPtr refers to a
// shared object that goes on changing, so keeping the pointer instead would show the final state
// in each entry.
struct Snap {
    TransferDir dir;
    TransferState state;
    qint64 bytes;
    std::optional<QString> error;
    double progress;
};

// The sink the link holds forwards to one the test keeps, so that the test can
// look at it after the link let go.
class SharedSink final : public TransferSink {
public:
    explicit SharedSink(std::shared_ptr<MemorySink> inner)
        : m_inner(std::move(inner))
    {
    }
    void add(const QByteArray &b, std::function<void(bool)> done) override { m_inner->add(b, std::move(done)); }
    void close(std::function<void(bool, std::optional<QString>)> done) override { m_inner->close(std::move(done)); }
    void abort(std::function<void()> done) override { m_inner->abort(std::move(done)); }

private:
    std::shared_ptr<MemorySink> m_inner;
};

// A sink that holds the link to the sink contract: one operation at a time,
// and none after the file was closed or aborted.
class StrictSink final : public TransferSink {
public:
    // The violation count is shared with the test because the link owns the sink and may destroy
    // it before the test reads the number.
    StrictSink(std::shared_ptr<MemorySink> inner, std::shared_ptr<int> violations)
        : m_inner(std::move(inner))
        , m_violations(std::move(violations))
    {
    }
    void add(const QByteArray &b, std::function<void(bool)> done) override
    {
        begin();
        // end() has to run before done(): the link may start its next operation from inside
        // done(), and that one would be counted as overlapping if the sink were still marked busy.
        // The callback uses this, so the sink has to live until the inner sink answers.
        m_inner->add(b, [this, done = std::move(done)](bool ok) { end(), done(ok); });
    }
    void close(std::function<void(bool, std::optional<QString>)> done) override
    {
        begin();
        m_inner->close([this, done = std::move(done)](bool ok, std::optional<QString> path) {
            // Only a successful close ends the sink. After a failed one the link still has to
            // abort, and that call must not count as a violation.
            m_ended = ok;
            end(), done(ok, std::move(path));
        });
    }
    void abort(std::function<void()> done) override
    {
        begin();
        m_inner->abort([this, done = std::move(done)] {
            // An abort ends the sink whatever came before it, so even a second abort counts as a
            // violation.
            m_ended = true;
            end(), done();
        });
    }

private:
    // Counts a violation without stopping the operation, so that the case runs on and the test
    // compares the total with 0 at the end.
    void begin()
    {
        if (m_busy || m_ended)
            ++*m_violations;
        m_busy = true;
    }
    void end() { m_busy = false; }

    std::shared_ptr<MemorySink> m_inner;
    std::shared_ptr<int> m_violations;
    bool m_busy = false;
    bool m_ended = false;
};

// A FileLink on one end of the channel, wired as an owner would wire it.
class Peer {
public:
    // link is the first member, so io() runs before the other members are constructed. That works
    // because io() only stores lambdas that capture this; it must not touch reports, sinks or the
    // switches itself.
    Peer(MemoryChannel *channel, Clock &clock)
        : link(io(channel), clock)
    {
        // The channel is the context object, so the connections end with it and not with the Peer.
        // Nothing may be delivered after the Peer is gone, and a Peer is therefore declared after
        // its channel pair.
        QObject::connect(channel, &DataChannel::textReceived, channel, [this](const QString &t) {
            // onText() returns false for text that does not belong to the link. An owner would
            // handle that text itself; here it is kept so that a test can check that none leaked
            // through.
            if (!link.onText(t))
                otherTexts << t;
        });
        QObject::connect(
            channel, &DataChannel::binaryReceived, channel, [this](const QByteArray &b) { link.onBinary(b); });
    }

    // Starts from the callbacks that channelIo() ties to the channel and adds the two an owner
    // supplies: one for reports and one that opens sinks.
    FileLink::Io io(MemoryChannel *channel)
    {
        FileLink::Io io = FileLink::channelIo(*channel);
        io.onTransfer = [this](const TransferPtr &t) {
            reports.push_back({ t->dir(), t->state(), t->bytes(), t->error(), t->progress() });
        };
        // The switches are read at each open, so a test has to set them before the "start" is
        // delivered. The name recorded here is the one the link passes on, after its own cleaning.
        io.openSink = [this](const QString &name, qint64, FileLink::SinkReady ready) {
            openedNames << name;
            // A null sink is how an owner declines a file; the link turns it into the error
            // "refused".
            if (refuse)
                return ready(nullptr);
            auto sink = std::make_shared<MemorySink>(QStringLiteral("/saved/") + name);
            sink->setDeferred(deferSinks);
            sink->setFailAdds(failAdds);
            sink->setFailClose(failClose);
            // Kept before ready() is called, because the link may use the sink from inside that
            // call.
            sinks.push_back(sink);
            ready(std::make_unique<SharedSink>(sink));
        };
        return io;
    }

    int countReports(TransferDir dir) const
    {
        return int(std::count_if(reports.begin(), reports.end(), [dir](const Snap &s) { return s.dir == dir; }));
    }

    // Public, so that tests can call send(), cancel() and close() and read the state of the link
    // directly.
    FileLink link;
    std::vector<Snap> reports;
    // One entry for each sink opened, in order. The shared ownership keeps data and flags readable
    // after the link has destroyed its SharedSink.
    std::vector<std::shared_ptr<MemorySink>> sinks;
    QStringList openedNames;
    QStringList otherTexts;
    // These switches shape the sinks opened later: refuse hands out none, deferSinks holds back
    // answers until completeAll(), and the two others make writes or the close fail.
    bool refuse = false;
    bool deferSinks = false;
    bool failAdds = false;
    bool failClose = false;
};

// The far end spoken to by hand: records what arrives, sends what the test says.
class RawPeer {
public:
    // Takes no clock and answers nothing by itself: an acknowledgement or a final "ok" goes out
    // only when the test sends it.
    explicit RawPeer(MemoryChannel *channel)
        : ch(channel)
    {
        QObject::connect(channel, &DataChannel::textReceived, channel,
            [this](const QString &t) { texts << json::parse(t.toUtf8()); });
        QObject::connect(channel, &DataChannel::binaryReceived, channel, [this](const QByteArray &b) {
            ++binaryCount;
            received += b.size();
        });
    }

    void send(const Json &j) { ch->sendText(QString::fromUtf8(json::dump(j))); }
    // Builds a message with the keys t, op and id, then copies the extra ones over it. A key in
    // extra with one of those names would replace the value set here.
    void control(const QString &id, const char *op, Json extra = Json::object())
    {
        Json j = Json::object();
        j["t"] = "file";
        j["op"] = op;
        j["id"] = json::str(id);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            j[it.key()] = it.value();
        send(j);
    }
    // Splits total into messages of ChunkSize with a shorter last one, so chunks(10) sends a
    // single message of 10 bytes. The pattern starts again in each message, so the bytes are not
    // those of pattern(total); the tests that use this look at counts and states. The messages
    // carry no transfer id.
    void chunks(qint64 total)
    {
        for (qint64 sent = 0; sent < total; sent += FileLink::ChunkSize)
            ch->sendBinary(pattern(std::min<qint64>(FileLink::ChunkSize, total - sent)));
    }
    // Looks through the texts received since construction and keeps their order. Nothing clears
    // them between transfers, so a test with two transfers sees the messages of both.
    QList<Json> ops(const char *op) const
    {
        QList<Json> out;
        for (const Json &j : texts)
            if (j.value("op", "") == op)
                out << j;
        return out;
    }

    MemoryChannel *ch;
    QList<Json> texts;
    qint64 received = 0;
    int binaryCount = 0;
};

// Delivers everything, then lets 10 ms pass, until `done` holds or `limitMs` runs out.
bool pump(MemoryChannelPair &pair, FakeClock &clock, const std::function<bool()> &done, qint64 limitMs = 300'000)
{
    for (qint64 t = 0;; t += 10) {
        pair.deliverAll();
        if (done())
            return true;
        if (t >= limitMs)
            return false;
        clock.advance(10);
    }
}

// The extra fields of a "start" message, for RawPeer::control(). The size is sent as given, so a
// test can announce a negative or an untrue one.
Json start(qint64 size, const char *name = "a.bin")
{
    return Json { { "name", name }, { "size", size } };
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot once for each
// row of the _data slot that shares its name. The class is defined in a .cpp file, which is why
// the generated .moc is included at the end.
class TestFileLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bothDirectionsAtOnce();
    void wireForm();
    void sizeLimit_data();
    void sizeLimit();
    void emptyFile();
    void peerNeverAcknowledges();
    void peerAcknowledgesOnceThenStops();
    void cancelWhileWaitingForBuffer();
    void peerCancelsIncoming();
    void moreBytesThanAnnounced();
    void secondStartIsBusy();
    void secondSendIsBusy();
    void refusedSink();
    void receiverFailure_data();
    void receiverFailure();
    void shortFileFails();
    void noFinalAnswer();
    void closeWhileRunning();
    void acknowledgesWrittenBytes();
    void senderIgnoringAcknowledgementsIsBounded();
    void chunkAfterEndIsNotSaved();
    void hostileAcknowledgement_data();
    void hostileAcknowledgement();
    void floodWhileSinkIsBusy_data();
    void floodWhileSinkIsBusy();
    void droppedLinkWaitsForTheWriteUnderWay();
    void malformedText_data();
    void malformedText();
    void cleanName_data();
    void cleanName();
    void receivedNameIsCleaned();
    void droppedLinkAbortsLateSink();
    void fakeClockFiresInDeadlineOrder();
    void queuedChannelDelivers();
};

void TestFileLink::bothDirectionsAtOnce()
{
    FakeClock clock;
    // Manual delivery means that a message stays in the outbox until the test delivers it, so no
    // event loop has to run.
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    Peer b(pair.second(), clock);
    const QByteArray toB = pattern(3 * MiB + 123);
    // Base64 makes the text longer than its input: 1,048,581 bytes become 1,398,108 characters,
    // and left() cuts them back to the size wanted. The contents differ from toB, so a mix-up of
    // the two directions would be noticed.
    const QByteArray toA = pattern(MiB + 5).toBase64().left(MiB + 5);
    TransferPtr finishedOut;
    auto out = a.link.send(
        "photo.jpg", toB.size(), ByteStream::fromBytes(toB), [&](const TransferPtr &t) { finishedOut = t; });
    auto back = b.link.send("notes.txt", toA.size(), ByteStream::fromBytes(toA, 100'000)); // blocks cut across chunks

    // Both transfers share one channel and each link sends and receives at once, so the state of
    // one direction must not disturb the other.
    QVERIFY(pump(pair, clock, [&] { return !out->isRunning() && !back->isRunning(); }));
    QCOMPARE(out->state(), TransferState::Done);
    QCOMPARE(back->state(), TransferState::Done);
    // The callback gets the same object that send() returned, not a copy.
    QCOMPARE(finishedOut, out);
    // The path comes from the receiver: its sink reports it on close and the "ok" message carries
    // it back.
    QCOMPARE(out->path(), QStringLiteral("/saved/photo.jpg"));
    QCOMPARE(back->path(), QStringLiteral("/saved/notes.txt"));
    QCOMPARE(b.sinks.at(0)->data(), toB);
    QCOMPARE(a.sinks.at(0)->data(), toA);
    QVERIFY(b.sinks.at(0)->closed());
    QCOMPARE(b.link.incoming()->state(), TransferState::Done);
    QCOMPARE(b.link.incoming()->bytes(), toB.size());

    // Progress every 256 KiB, not per chunk: start, 12 steps, the end.
    QCOMPARE(a.countReports(TransferDir::Outgoing), 1 + 12 + 1);
    QCOMPARE(a.reports.back().state, TransferState::Done);
    // The receiver reports its start, each acknowledgement and the end.
    QCOMPARE(b.countReports(TransferDir::Incoming), 1 + 13 + 1);
    QVERIFY(a.otherTexts.isEmpty() && b.otherTexts.isEmpty());
}

void TestFileLink::wireForm()
{
    // The time is fixed because the transfer id is built from it: 1767225600123 ms becomes
    // 1767225600123000, followed by a counter that starts at 0.
    FakeClock clock(Instant::fromMsecsSinceEpoch(1767225600123));
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    QList<QString> texts;
    QObject::connect(pair.second(), &DataChannel::textReceived, pair.second(), [&](const QString &t) { texts << t; });
    a.link.send(QString::fromUtf8("dir/r\xc3\xa9sum\xc3\xa9.pdf"), 5, ByteStream::fromBytes("hello"));
    a.link.send("x", 1, ByteStream::fromBytes("x")); // busy: raises the counter, sends nothing
    pair.deliverAll();
    // Compared as text, so the order of the keys and the absence of spaces are part of the check.
    // The directory is stripped before sending, and the accented letters go out as they are and
    // not as escapes.
    QCOMPARE(texts.value(0),
        QStringLiteral(R"({"t":"file","op":"start","id":"1767225600123000-0","name":"%1","size":5})")
            .arg(QString::fromUtf8("r\xc3\xa9sum\xc3\xa9.pdf")));
    QCOMPARE(texts.value(1), QStringLiteral(R"({"t":"file","op":"end","id":"1767225600123000-0"})"));
    QCOMPARE(texts.size(), 2);

    // The receiving side's answers.
    MemoryChannelPair pair2(MemoryChannelPair::Delivery::Manual);
    Peer b(pair2.second(), clock);
    RawPeer raw(pair2.first());
    QList<QString> answers;
    // A second listener beside RawPeer, which keeps only parsed JSON; the exact text is needed
    // here.
    QObject::connect(pair2.first(), &DataChannel::textReceived, pair2.first(), [&](const QString &t) { answers << t; });
    raw.control("7", "start", start(3));
    raw.chunks(3);
    raw.control("7", "end");
    pair2.deliverAll();
    // The file is far below 256 KiB, yet it is acknowledged: reaching the announced size triggers
    // a "got" as well. The "ok" follows once the sink is closed.
    QCOMPARE(answers,
        QStringList({ R"({"t":"file","op":"got","id":"7","bytes":3})",
            R"({"t":"file","op":"ok","id":"7","path":"/saved/a.bin"})" }));
}

// The two ends are checked apart: sent tells whether send() accepts the size, and received whether
// the receiver accepts a "start" that announces it.
void TestFileLink::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("received");
    QTest::newRow("exactly 500 MiB") << FileLink::MaxSize << true << true;
    QTest::newRow("one byte more") << FileLink::MaxSize + 1 << false << false;
    // Not checked before sending: the receiver's answer decides.
    QTest::newRow("negative") << qint64(-1) << true << false;
}

void TestFileLink::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, sent);
    QFETCH(bool, received);
    FakeClock clock;
    {
        // The sending side alone. The stream is empty because only the announced size matters for
        // this check, so no 500 MiB have to be allocated.
        const bool accepted = sent;
        MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
        Peer a(pair.first(), clock);
        auto t = a.link.send("big", size, ByteStream::fromBytes({}));
        QCOMPARE(t->isRunning(), accepted);
        // Nothing was delivered yet, so this also shows that an accepted send() queues its first
        // message before it returns.
        QCOMPARE(pair.first()->outboxCount() > 0, accepted); // refused before any message
        if (!accepted)
            QCOMPARE(t->error(), QStringLiteral("tooLarge"));
    }
    {
        // The receiving side gets its "start" from a RawPeer, since a real link would not send the
        // size that is one byte too large.
        MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
        RawPeer raw(pair.first());
        Peer b(pair.second(), clock);
        const bool accepted = received;
        raw.control("1", "start", start(size));
        pair.deliverAll();
        // A rejected "start" never becomes a transfer for the owner: it leads to an "error"
        // message to the peer and to no report.
        QCOMPARE(b.reports.size(), size_t(accepted ? 1 : 0));
        QCOMPARE(raw.ops("error").size(), accepted ? 0 : 1);
        if (!accepted)
            QCOMPARE(raw.ops("error").at(0).value("reason", ""), "tooLarge");
    }
}

void TestFileLink::emptyFile()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    Peer b(pair.second(), clock);
    int binaries = 0;
    QObject::connect(pair.second(), &DataChannel::binaryReceived, pair.second(), [&] { ++binaries; });
    auto t = a.link.send("empty.txt", 0, ByteStream::fromBytes({}));
    // The limit of 100 ms leaves no room for a timeout, so the empty file has to end through the
    // normal exchange of messages.
    QVERIFY(pump(
        pair, clock, [&] { return !t->isRunning(); }, 100));
    QCOMPARE(t->state(), TransferState::Done);
    // An empty file is sent as "start" and "end" alone, without an empty binary message between
    // them.
    QCOMPARE(binaries, 0);
    QVERIFY(b.sinks.at(0)->closed());
    // Progress is 1.0 from the very first report, although 0 of 0 bytes has no quotient of its
    // own.
    for (const auto &r : a.reports)
        QCOMPARE(r.progress, 1.0);
    for (const auto &r : b.reports)
        QCOMPARE(r.progress, 1.0);
}

void TestFileLink::peerNeverAcknowledges()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    RawPeer raw(pair.second());
    // 4 MiB is more than the window, so the sender has to stop before the end of the file.
    auto t = a.link.send("f", 4 * MiB, ByteStream::fromBytes(pattern(4 * MiB)));

    // The sender still sends a chunk when it is exactly MaxAhead ahead, so it comes to rest one
    // chunk beyond that limit.
    const qint64 window = FileLink::MaxAhead + FileLink::ChunkSize;
    QVERIFY(pump(pair, clock, [&] { return raw.received == window; }));
    const Instant stalled = clock.now();
    QVERIFY(pump(
        pair, clock, [&] { return raw.received > window; }, 5000));
    const qint64 waited = stalled.dateTime().msecsTo(clock.now().dateTime());
    // The sender gives up waiting after 3000 ms without any acknowledgement. pump() looks only
    // every 10 ms, and the 20 ms of slack allow for those steps.
    QVERIFY2(waited >= 3000 && waited <= 3020, qPrintable(QString::number(waited)));

    QVERIFY(pump(
        pair, clock, [&] { return !raw.ops("end").isEmpty(); }, 1000));
    QCOMPARE(raw.received, 4 * MiB);
    // The RawPeer confirms the file by hand; without this "ok" the transfer would go on waiting
    // for its final answer.
    raw.control(t->id(), "ok");
    pair.deliverAll();
    QCOMPARE(t->state(), TransferState::Done);

    // The link no longer waits for acknowledgements, in later transfers either.
    raw.received = 0;
    const Instant second = clock.now();
    auto t2 = a.link.send("g", 4 * MiB, ByteStream::fromBytes(pattern(4 * MiB)));
    // The "end" of the first transfer is still among the texts, so here the received count decides
    // when the wait is over.
    QVERIFY(pump(
        pair, clock, [&] { return !raw.ops("end").isEmpty() && raw.received == 4 * MiB; }, 1000));
    // Far less than the 3000 ms of the first stall, which shows that the link did not wait again.
    QVERIFY(second.dateTime().msecsTo(clock.now().dateTime()) < 500);
    // All is sent, but the RawPeer gave no "ok" this time, so the transfer is not over.
    QVERIFY(t2->isRunning());
}

void TestFileLink::peerAcknowledgesOnceThenStops()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    RawPeer raw(pair.second());
    TransferPtr finished;
    int finishedCalls = 0;
    auto t = a.link.send("f", 8 * MiB, ByteStream::fromBytes(pattern(8 * MiB)), [&](const TransferPtr &f) {
        finished = f;
        ++finishedCalls;
    });
    pair.deliverAll();
    // A single acknowledgement proves that the peer does send them. From then on the sender must
    // not fall back to sending without them, however long the next one takes.
    raw.control(t->id(), "got", Json { { "bytes", 256 * KiB } });
    QVERIFY(pump(pair, clock, [&] { return raw.received > 2 * MiB; }));
    pump(
        pair, clock, [] { return false; }, 10'000);
    // The window starts at the acknowledged count, so the sender stops 256 KiB later than in
    // peerNeverAcknowledges. 10 s is well past the 3 s after which it would go on if it had heard
    // nothing at all.
    QCOMPARE(raw.received, 256 * KiB + FileLink::MaxAhead + FileLink::ChunkSize); // still waiting after 10 s

    const auto reportsBefore = a.reports.size();
    a.link.cancel(t);
    QCOMPARE(t->state(), TransferState::Cancelled);
    pump(
        pair, clock, [] { return false; }, 1000);
    // The cancel sends one message, makes one report and calls the callback once, and it leaves
    // neither a chunk to follow nor a running timer.
    QCOMPARE(raw.ops("cancel").size(), 1);
    QCOMPARE(raw.received, 256 * KiB + FileLink::MaxAhead + FileLink::ChunkSize);
    QCOMPARE(a.reports.size(), reportsBefore + 1);
    QCOMPARE(finishedCalls, 1);
    QCOMPARE(finished, t);
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestFileLink::cancelWhileWaitingForBuffer()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    RawPeer raw(pair.second());
    // Raises the amount the channel gives as buffered, so the sender holds its chunks back
    // although the window is open.
    pair.first()->setExtraBuffered(2 * MiB); // a congested transport
    int finishedCalls = 0;
    auto t = a.link.send("f", MiB, ByteStream::fromBytes(pattern(MiB)), [&](const TransferPtr &) { ++finishedCalls; });
    pump(
        pair, clock, [] { return false; }, 200);
    QCOMPARE(raw.binaryCount, 0);
    a.link.cancel(t);
    // The reason for waiting goes away only after the cancel. A wait still scheduled would now
    // resume and send chunks.
    pair.first()->setExtraBuffered(0);
    pump(
        pair, clock, [] { return false; }, 200);
    QCOMPARE(raw.binaryCount, 0);
    QCOMPARE(raw.ops("cancel").size(), 1);
    QCOMPARE(a.countReports(TransferDir::Outgoing), 2); // the start and the cancel
    QCOMPARE(finishedCalls, 1);
    a.link.cancel(t); // a second cancel of an ended transfer does nothing
    pair.deliverAll();
    QCOMPARE(raw.ops("cancel").size(), 1);
}

void TestFileLink::peerCancelsIncoming()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    // Holds the first write open, so that the "cancel" arrives while one write is under way and
    // others are queued.
    b.deferSinks = true;
    raw.control("9", "start", start(100 * KiB));
    raw.chunks(3 * FileLink::ChunkSize);
    raw.control("9", "cancel");
    pair.deliverAll();
    auto in = b.link.incoming();
    // The state changes at once and does not wait for the sink. Only the clean-up on disk has to
    // wait for the write under way.
    QCOMPARE(in->state(), TransferState::Cancelled);
    QCOMPARE(b.reports.back().state, TransferState::Cancelled);
    auto sink = b.sinks.at(0);
    QCOMPARE(sink->addCount(), 1); // the write under way; the two queued are dropped
    sink->completeAll();
    QCOMPARE(sink->addCount(), 1);
    QVERIFY(sink->aborted());
    QCOMPARE(b.link.pendingWriteBytes(), 0);
    // The peer that cancelled gets no answer: it already knows that the transfer is over.
    QVERIFY(raw.ops("error").isEmpty() && raw.ops("cancel").isEmpty());
}

void TestFileLink::moreBytesThanAnnounced()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    raw.control("5", "start", start(20'000));
    // Two full chunks exceed the 20,000 bytes announced. The receiver then cancels the transfer
    // and tells the peer so with "cancel", not with "error".
    raw.chunks(2 * FileLink::ChunkSize);
    raw.control("5", "end");
    pair.deliverAll();
    QCOMPARE(b.link.incoming()->state(), TransferState::Cancelled);
    QCOMPARE(raw.ops("cancel").size(), 1);
    // The "end" arrives after the transfer is over and must not bring it back or confirm it.
    QVERIFY(raw.ops("ok").isEmpty());
    QVERIFY(b.sinks.at(0)->aborted());
    QVERIFY(b.sinks.at(0)->data().isEmpty());
}

void TestFileLink::secondStartIsBusy()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    raw.control("1", "start", start(10));
    raw.control("2", "start", start(10, "other"));
    // Binary messages carry no id. They have to count for transfer 1, and the rejected "start" of
    // transfer 2 must not draw them to itself.
    raw.chunks(10);
    raw.control("1", "end");
    pair.deliverAll();
    QCOMPARE(raw.ops("error").size(), 1);
    QCOMPARE(raw.ops("error").at(0).value("id", ""), "2");
    QCOMPARE(raw.ops("error").at(0).value("reason", ""), "busy");
    QCOMPARE(raw.ops("ok").size(), 1);
    QCOMPARE(raw.ops("ok").at(0).value("id", ""), "1");
    // The second "start" is turned away before a sink is opened for it.
    QCOMPARE(b.sinks.size(), size_t(1));
    QCOMPARE(b.countReports(TransferDir::Incoming), 3); // start, acknowledgement, done
}

void TestFileLink::secondSendIsBusy()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    auto first = a.link.send("a", 10, ByteStream::fromBytes(pattern(10)));
    const auto queued = pair.first()->outboxCount();
    TransferPtr refused;
    // The refusal is complete when send() returns: the callback has already run, with no delivery
    // and no step of the clock in between. A callback can therefore not rely on the caller having
    // stored the returned pointer.
    auto second = a.link.send("b", 10, ByteStream::fromBytes(pattern(10)), [&](const TransferPtr &t) { refused = t; });
    QCOMPARE(second->state(), TransferState::Failed);
    QCOMPARE(second->error(), QStringLiteral("busy"));
    QCOMPARE(refused, second);
    QCOMPARE(pair.first()->outboxCount(), queued);
    QVERIFY(first->isRunning());
    // The refused transfer must not take the place of the running one.
    QCOMPARE(a.link.outgoing(), first);
}

void TestFileLink::refusedSink()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    Peer b(pair.second(), clock);
    b.refuse = true;
    auto t = a.link.send("x.txt", 1000, ByteStream::fromBytes(pattern(1000)));
    QVERIFY(pump(
        pair, clock, [&] { return !t->isRunning(); }, 1000));
    // The sender learns the reason from the "error" message, so both ends show the same text.
    QCOMPARE(t->error(), QStringLiteral("refused"));
    QCOMPARE(b.link.incoming()->error(), QStringLiteral("refused"));
    QCOMPARE(a.reports.back().state, TransferState::Failed);
}

// The size decides when the failure comes: with failing writes and 3 MiB it comes while data still
// flows, and with a failing close only after the last byte is written.
void TestFileLink::receiverFailure_data()
{
    QTest::addColumn<bool>("failAdds");
    QTest::addColumn<qint64>("size");
    QTest::newRow("write fails mid-file") << true << 3 * MiB;
    QTest::newRow("close fails") << false << 300 * KiB;
}

void TestFileLink::receiverFailure()
{
    QFETCH(bool, failAdds);
    QFETCH(qint64, size);
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    Peer b(pair.second(), clock);
    b.failAdds = failAdds;
    // Exactly one kind of failure is switched on for each row.
    b.failClose = !failAdds;
    auto t = a.link.send("x", size, ByteStream::fromBytes(pattern(size)));
    QVERIFY(pump(
        pair, clock, [&] { return !t->isRunning(); }, 1000));
    QCOMPARE(t->state(), TransferState::Failed);
    QCOMPARE(t->error(), QStringLiteral("io"));
    QCOMPARE(b.link.incoming()->error(), QStringLiteral("io"));
    // A failed close also has to end in an abort, so that no partial file is left behind.
    QVERIFY(b.sinks.at(0)->aborted());
    // The sender hears of the failure even when it came before the end.
    QCOMPARE(a.reports.back().state, TransferState::Failed);
    QCOMPARE(a.reports.back().error, QStringLiteral("io"));
    // Lets messages still on their way arrive at a transfer that is over. They must not start a
    // timer again.
    pump(
        pair, clock, [] { return false; }, 200);
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestFileLink::shortFileFails()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    // 10,000 bytes fewer arrive than announced. "end" is the point where the receiver notices,
    // since until then more could still come.
    raw.control("s", "start", start(50'000));
    raw.chunks(40'000);
    raw.control("s", "end");
    pair.deliverAll();
    QCOMPARE(b.link.incoming()->error(), QStringLiteral("io"));
    QCOMPARE(raw.ops("error").value(0).value("reason", ""), "io");
    QVERIFY(b.sinks.at(0)->aborted());
}

void TestFileLink::noFinalAnswer()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    RawPeer raw(pair.second());
    bool finished = false;
    auto t = a.link.send("f", KiB, ByteStream::fromBytes(pattern(KiB)), [&](const TransferPtr &) { finished = true; });
    // The file is smaller than a chunk, so "start", the data and "end" all go out with no step of
    // the clock. The wait for the answer therefore begins at the current time.
    pair.deliverAll();
    QCOMPARE(raw.ops("end").size(), 1);
    // One millisecond before the limit the transfer must still be running; the next one ends it.
    // Together the two steps fix the exact length of the wait.
    clock.advance(FileLink::EndWaitMs - 1);
    QVERIFY(t->isRunning());
    clock.advance(1);
    QCOMPARE(t->state(), TransferState::Failed);
    QCOMPARE(t->error(), QStringLiteral("closed"));
    QVERIFY(finished);
    QCOMPARE(a.reports.back().error, QStringLiteral("closed"));
}

void TestFileLink::closeWhileRunning()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    Peer b(pair.second(), clock);
    bool finished = false;
    auto t = a.link.send(
        "f", 2 * MiB, ByteStream::fromBytes(pattern(2 * MiB)), [&](const TransferPtr &) { finished = true; });
    // Delivers part of the queue, so that both ends are in the middle of the transfer when they
    // close.
    pair.first()->deliver(20);
    auto in = b.link.incoming();
    QVERIFY(in && in->isRunning());
    a.link.close();
    b.link.close();
    // Closing ends both directions as failed with "closed", and the error is already set when
    // close() returns.
    QCOMPARE(t->error(), QStringLiteral("closed"));
    QCOMPARE(in->error(), QStringLiteral("closed"));
    QVERIFY(b.sinks.at(0)->aborted());
    // The callback is checked only after this step, so the test does not demand that it runs
    // inside close().
    clock.advance(100);
    QVERIFY(finished);
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestFileLink::acknowledgesWrittenBytes()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    b.deferSinks = true;
    raw.control("w", "start", start(512 * KiB));
    raw.chunks(512 * KiB);
    pair.deliverAll();
    // An acknowledgement stands for bytes written, not for bytes received. A slow disk thereby
    // slows down the sender, whose window does not move until then.
    QVERIFY(raw.ops("got").isEmpty()); // nothing is on disk yet
    // The count includes the write under way as well as the queued ones: all 512 KiB have arrived
    // and none is finished.
    QCOMPARE(b.link.pendingWriteBytes(), 512 * KiB);
    // Finishing one write starts the next, and completeAll() follows them to the end, so a single
    // call empties the queue.
    b.sinks.at(0)->completeAll();
    pair.deliverAll();
    const auto gots = raw.ops("got");
    QCOMPARE(gots.size(), 2);
    QCOMPARE(gots.at(0).value("bytes", 0), 256 * KiB);
    QCOMPARE(gots.at(1).value("bytes", 0), 512 * KiB);
    QCOMPARE(b.link.pendingWriteBytes(), 0);
    raw.control("w", "end");
    pair.deliverAll();
    // The close is held back like the writes. "ok" goes out only after the sink has answered it.
    b.sinks.at(0)->completeAll();
    pair.deliverAll();
    QCOMPARE(raw.ops("ok").size(), 1);
}

void TestFileLink::senderIgnoringAcknowledgementsIsBounded()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    b.deferSinks = true; // a disk that does not keep up
    // The size announced is large, so that the overrun is not what ends the transfer. That would
    // leave it Cancelled, as in moreBytesThanAnnounced; here it is Failed, because the waiting
    // bytes reach their limit.
    raw.control("h", "start", start(100 * MiB));
    pair.deliverAll();
    qint64 peak = 0;
    // The loop goes on sending after the transfer has failed, and the peak shows that those later
    // chunks are not collected either.
    for (int i = 0; i < 400; ++i) {
        raw.chunks(FileLink::ChunkSize);
        pair.deliverAll();
        peak = std::max(peak, b.link.pendingWriteBytes());
    }
    QVERIFY(peak <= FileLink::ReceiveWindow);
    QCOMPARE(b.link.incoming()->state(), TransferState::Failed);
    QCOMPARE(raw.ops("error").value(0).value("reason", ""), "io");
    // The sink has not answered anything until now; the abort can run only when its first write is
    // finished.
    b.sinks.at(0)->completeAll();
    QVERIFY(b.sinks.at(0)->aborted());
    QCOMPARE(b.link.pendingWriteBytes(), 0);
}

void TestFileLink::chunkAfterEndIsNotSaved()
{
    // Received bytes reached the size, but the last chunk came after "end" and
    // was still queued when the finish ran: the file on disk was half of it.
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    b.deferSinks = true;
    raw.control("t", "start", start(2 * FileLink::ChunkSize));
    // The two chunks together make up the announced size, so a check of the total alone would
    // pass. What makes the file incomplete is that only one of them came before "end".
    raw.chunks(FileLink::ChunkSize);
    raw.control("t", "end");
    raw.chunks(FileLink::ChunkSize);
    pair.deliverAll();
    b.sinks.at(0)->completeAll();
    pair.deliverAll();
    QCOMPARE(b.link.incoming()->state(), TransferState::Failed);
    QCOMPARE(b.link.incoming()->error(), QStringLiteral("io"));
    QVERIFY(raw.ops("ok").isEmpty());
    QCOMPARE(raw.ops("error").value(0).value("reason", ""), "io");
    QVERIFY(!b.sinks.at(0)->closed());
    QVERIFY(b.sinks.at(0)->aborted());
    QCOMPARE(b.link.pendingWriteBytes(), 0);
}

void TestFileLink::hostileAcknowledgement_data()
{
    // Raw JSON text and not a number, so that a row can hold a value outside the integer range or
    // of another type.
    QTest::addColumn<QByteArray>("bytes"); // the "bytes" of one "got"
    QTest::addColumn<qint64>("sent"); // what the sender has sent a second later
    const qint64 window = FileLink::MaxAhead + FileLink::ChunkSize;
    // Subtracting this value from a 64-bit count of bytes sent would overflow, so it has to be
    // rejected before it is used.
    QTest::newRow("lowest 64-bit number") << QByteArray("-9223372036854775808") << window;
    QTest::newRow("negative") << QByteArray("-1") << window;
    // The file has 4,194,304 bytes, so this is the smallest count that is too large.
    QTest::newRow("more than the file") << QByteArray("4194305") << window;
    QTest::newRow("huge double") << QByteArray("1e300") << window;
    QTest::newRow("text") << QByteArray(R"("1048576")") << window;
    // The window moves by exactly the acknowledged amount: it allows MiB + MaxAhead + ChunkSize
    // instead of MaxAhead + ChunkSize.
    QTest::newRow("fair: 1 MiB") << QByteArray("1048576") << MiB + window;
    QTest::newRow("fair: the whole file") << QByteArray("4194304") << 4 * MiB;
}

void TestFileLink::hostileAcknowledgement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, sent);
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer a(pair.first(), clock);
    RawPeer raw(pair.second());
    auto t = a.link.send("f", 4 * MiB, ByteStream::fromBytes(pattern(4 * MiB)));
    pair.deliverAll();
    // Put together as text so that the row's value reaches the wire form unchanged. The id has to
    // be that of the running transfer, or the message would be dropped for that reason alone.
    raw.send(json::parse(R"({"t":"file","op":"got","id":")" + t->id().toUtf8() + R"(","bytes":)" + bytes + "}"));
    // Only a count between 0 and the size moves the window; anything else is
    // dropped, and the sender still waits for acknowledgements.
    pump(
        pair, clock, [] { return false; }, 1000);
    // One second is less than the 3 s after which a sender without acknowledgements goes on by
    // itself, so only the "got" can have moved the window.
    QCOMPARE(raw.received, sent);
    QVERIFY(t->isRunning());
}

void TestFileLink::floodWhileSinkIsBusy_data()
{
    QTest::addColumn<bool>("cancelEach"); // each round ends with the peer's cancel
    QTest::newRow("start, end, end, chunk, cancel") << true;
    QTest::newRow("start, then end and chunk") << false;
}

void TestFileLink::floodWhileSinkIsBusy()
{
    // 100,000 messages while the sink never answers its first open: the chain
    // of sink operations must not grow with them.
    QFETCH(bool, cancelEach);
    FakeClock clock;
    FileLink::SinkReady pending;
    int answers = 0;
    // Built by hand without a channel: each send succeeds at once and nothing is ever buffered, so
    // the 100,000 messages do not pile up in an outbox.
    FileLink::Io io;
    io.sendText = [&](const QString &) { return ++answers, true; };
    io.sendBinary = [](const QByteArray &) { return true; };
    io.bufferedAmount = [] { return qint64(0); };
    // Keeps the answer without calling it, so the open stays under way and everything after it has
    // to queue.
    io.openSink = [&](const QString &, qint64, FileLink::SinkReady ready) { pending = std::move(ready); };
    auto link = std::make_unique<FileLink>(io, clock);
    const auto control = [&](int id, const char *op) {
        link->onText(QStringLiteral(R"({"t":"file","op":"%1","id":"%2","size":1048576})").arg(op).arg(id));
    };
    qsizetype most = 0;
    int messages = 0;
    // With cancelEach a round has 5 messages, which gives 20,000 rounds. Otherwise there is one
    // "start" and then 3 messages a round, and 1 + 3 * 33,333 reaches 100,000 after 33,333 rounds.
    for (int round = 0; messages < 100'000; ++round) {
        if (cancelEach || round == 0)
            control(round, "start"), ++messages;
        control(cancelEach ? round : 0, "end");
        control(cancelEach ? round : 0, "end");
        link->onBinary(QByteArray(1, 'x'));
        messages += 3;
        // Measured before the round's "cancel", which drops work that is still queued.
        most = std::max(most, link->queuedOps());
        if (cancelEach)
            control(round, "cancel"), ++messages;
    }
    // An open, one finish and the chunks joined into writes of up to 16 KiB
    // (about 33,000 bytes here: three writes).
    QVERIFY2(most <= 5, qPrintable(QString::number(most)));
    QVERIFY(link->pendingWriteBytes() <= FileLink::ReceiveWindow);
    QVERIFY(pending);
    auto sink = std::make_shared<MemorySink>();
    auto violations = std::make_shared<int>(0);
    // The sink arrives long after its transfer ended. The link has to abort it without writing to
    // it, and the queue then has to empty itself in the right order.
    pending(std::make_unique<StrictSink>(sink, violations));
    QVERIFY(sink->aborted());
    QCOMPARE(sink->addCount(), 0);
    QCOMPARE(link->queuedOps(), 0);
    QCOMPARE(*violations, 0);
}

void TestFileLink::droppedLinkWaitsForTheWriteUnderWay()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    auto io = FileLink::channelIo(*pair.second());
    auto inner = std::make_shared<MemorySink>();
    inner->setDeferred(true);
    auto violations = std::make_shared<int>(0);
    // Opens at once but with a sink that holds back its answers, so the link has a write under way
    // as soon as data arrives.
    io.openSink = [&](const QString &, qint64, FileLink::SinkReady ready) {
        ready(std::make_unique<StrictSink>(inner, violations));
    };
    auto link = std::make_unique<FileLink>(io, clock);
    link->onText(R"({"t":"file","op":"start","id":"1","name":"a","size":10})");
    link->onBinary("01234");
    link->onBinary("56789");
    QCOMPARE(inner->waitingCount(), 1); // the first write is under way
    // Destroys the link while the sink still owes it an answer. The sink has to outlive the link
    // until then, because the callback of StrictSink uses the sink itself.
    link.reset();
    QCOMPARE(inner->waitingCount(), 1); // the abort waits for it
    QVERIFY(!inner->aborted());
    inner->completeAll();
    QVERIFY(inner->aborted());
    // The second block was queued but never written, although the two blocks together made up the
    // announced 10 bytes.
    QCOMPARE(inner->addCount(), 1);
    QCOMPARE(*violations, 0);
}

// handled is what onText() returns: true as soon as "t" is "file", even if the rest is unusable,
// and false for text that the owner may want to use.
void TestFileLink::malformedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("handled");
    QTest::newRow("not JSON") << "hello" << false;
    QTest::newRow("array") << "[1,2]" << false;
    QTest::newRow("other type") << R"({"t":"chat","op":"start"})" << false;
    QTest::newRow("t not a text") << R"({"t":1})" << false;
    QTest::newRow("no op") << R"({"t":"file"})" << true;
    QTest::newRow("unknown op") << R"({"t":"file","op":"zap","id":"1"})" << true;
    QTest::newRow("size is text") << R"({"t":"file","op":"start","id":"1","size":"12"})" << true;
    QTest::newRow("got bytes is text") << R"({"t":"file","op":"got","id":"1","bytes":"x"})" << true;
    QTest::newRow("ok for no transfer") << R"({"t":"file","op":"ok","id":"1"})" << true;
    // This text would be a message for the link if it were parsed. 100,000 nested arrays are too
    // many, so it is turned away as a whole before its "t" counts.
    QTest::newRow("deeply nested id") << QString(R"({"t":"file","op":"cancel","id":)") + QString(100'000, '[')
            + QString(100'000, ']')
            + "}" << false;
}

void TestFileLink::malformedText()
{
    QFETCH(QString, text);
    QFETCH(bool, handled);
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    Peer b(pair.second(), clock);
    QCOMPARE(b.link.onText(text), handled);
    // A malformed message changes nothing: no transfer starts, nothing is reported and no answer
    // goes out.
    QVERIFY(b.reports.empty());
    QCOMPARE(pair.second()->outboxCount(), 0);
}

void TestFileLink::cleanName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Only the part after the last separator is kept. The device name is reserved even with an
    // extension, so "con.txt" gets an underscore in front.
    QTest::newRow("parent steps") << "../../con.txt"
                                  << "_con.txt";
    QTest::newRow("backslashes") << "..\\..\\Windows\\evil.dll"
                                 << "evil.dll";
    QTest::newRow("dot-dot") << ".."
                             << "file";
    QTest::newRow("a/../b") << "a/../b"
                            << "b";
    QTest::newRow("trailing slash") << "folder/"
                                    << "file";
    QTest::newRow("con") << "con"
                         << "_con";
    QTest::newRow("COM1.log") << "COM1.log"
                              << "_COM1.log";
    // Only a whole reserved name counts, so longer names that merely begin like one stay as they
    // are.
    QTest::newRow("com10 is allowed") << "com10"
                                      << "com10";
    QTest::newRow("console is allowed") << "console.txt"
                                        << "console.txt";
    QTest::newRow("dots and spaces") << " . . . "
                                     << "file";
    QTest::newRow("empty") << ""
                           << "file";
    QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h"
                                         << "a_b_c_d_e_f_g_h";
    // Each control character becomes one underscore, the null character included, which must not
    // end the name early.
    QTest::newRow("control characters") << QString("a") + QChar(0) + "b\nc\td"
                                        << "a_b_c_d";
    QTest::newRow("edges trimmed") << "  ..hidden.txt. "
                                   << "hidden.txt";
    // Names are cut to 120 characters with a short extension kept: 115 and the 5 of ".jpeg".
    QTest::newRow("150 chars .jpeg") << QString(145, 'x') + ".jpeg" << QString(115, 'x') + ".jpeg";
    // An extension this long is not kept, so the name is simply cut after 120 characters.
    QTest::newRow("long extension") << QString(140, 'y') + "." + QString(12, 'z') << QString(120, 'y');
    // The limit here is 200 bytes and not 120 characters: each of these characters takes 3 bytes
    // in UTF-8, and 65 * 3 + 4 = 199. One more would make 202.
    QTest::newRow("300 CJK") << QString(300, QChar(0x6587)) + ".txt" << QString(65, QChar(0x6587)) + ".txt";
    // Each emoji takes two UTF-16 units, so position 120 falls in the middle of the first. The cut
    // moves back to 119 and does not leave half a character.
    QTest::newRow("emoji at the cut") << QString(119, 'e') + QString::fromUcs4(U"\U0001F600\U0001F600")
                                      << QString(119, 'e');
    // What a cut or a removed dot uncovers is cleaned as well.
    QTest::newRow("131 chars, space at the cut") << QString(119, 'n') + "  " + QString(10, 'm') << QString(119, 'n');
    // The cut after 120 characters would leave the dot at the end, and it has to go too.
    QTest::newRow("dot at the cut") << QString(119, 'd') + "." + QString(11, 'e') << QString(119, 'd');
    QTest::newRow("Unicode space after a dot") << QString::fromUtf8(".\u2002x") << "x";
    QTest::newRow("no-break space before a dot") << QString::fromUtf8("x\u00A0.") << "x";
    // Cutting and trimming turn this into plain "con", so the check for reserved names has to come
    // after both.
    QTest::newRow("reserved once cut") << "con" + QString(150, ' ') + "x"
                                       << "_con";
}

void TestFileLink::cleanName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString cleaned = FileLink::clean(name);
    QCOMPARE(cleaned, expected);
    // Cleaning twice must change nothing: the sender cleans a name and the receiver cleans it
    // again, and both have to arrive at the same one.
    QCOMPARE(FileLink::clean(cleaned), cleaned);
    // front() and back() need a name that is not empty, which holds because clean() falls back to
    // "file".
    for (const QChar edge : { cleaned.front(), cleaned.back() })
        QVERIFY(!edge.isSpace() && edge != QLatin1Char('.'));
    QVERIFY(cleaned.toUtf8().size() <= 200);
    QVERIFY(!cleaned.contains('/') && !cleaned.contains('\\'));
    // Half a surrogate pair cannot be encoded in UTF-8 and would come back as a replacement
    // character.
    QVERIFY(QString::fromUtf8(cleaned.toUtf8()) == cleaned); // no broken surrogate pair
}

void TestFileLink::receivedNameIsCleaned()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    // The names have to come from a RawPeer, since a sending link would clean them before they
    // reach the channel.
    RawPeer raw(pair.first());
    Peer b(pair.second(), clock);
    raw.control("1", "start", start(0, "../../.ssh/authorized_keys"));
    raw.control("1", "end");
    // Each transfer ends before the next "start", so the same link can take all three in turn and
    // none is rejected as busy.
    raw.control("2", "start", start(0, "..\\..\\con.txt"));
    raw.control("2", "end");
    // A name that is not a text falls back to "file". The size is left out as well, and the
    // transfer still starts, unlike one whose size is a text.
    raw.control("3", "start", Json { { "name", nullptr } });
    raw.control("3", "end");
    pair.deliverAll();
    QCOMPARE(b.openedNames, QStringList({ "authorized_keys", "_con.txt", "file" }));
    QCOMPARE(raw.ops("ok").value(1).value("path", ""), "/saved/_con.txt");
}

void TestFileLink::droppedLinkAbortsLateSink()
{
    FakeClock clock;
    MemoryChannelPair pair(MemoryChannelPair::Delivery::Manual);
    FileLink::SinkReady pending;
    auto io = FileLink::channelIo(*pair.second());
    io.openSink = [&](const QString &, qint64, FileLink::SinkReady ready) { pending = std::move(ready); };
    auto link = std::make_unique<FileLink>(io, clock);
    link->onText(R"({"t":"file","op":"start","id":"1","name":"a","size":4})");
    QVERIFY(pending);
    // The link goes away while the answer to its open is still owed. The ready callback must
    // remain callable after that.
    link.reset();
    auto sink = std::make_shared<MemorySink>();
    // A sink handed over now has no transfer to serve, so it must be aborted, or the file it
    // opened would stay behind.
    pending(std::make_unique<SharedSink>(sink));
    QVERIFY(sink->aborted());
}

void TestFileLink::fakeClockFiresInDeadlineOrder()
{
    const Instant start = Instant::fromMsecsSinceEpoch(1000);
    FakeClock clock(start);
    QStringList fired;
    auto at = [&](const char *name) {
        // Records the time since the start as seen inside the callback. The clock stands at the
        // deadline of the timer at that moment, not yet at the end of the advance.
        return [&fired, &clock, name, start] {
            fired << QStringLiteral("%1@%2").arg(name).arg(start.dateTime().msecsTo(clock.now().dateTime()));
        };
    };
    auto late = clock.singleShot(30, at("late"));
    auto first = clock.singleShot(10, at("first"));
    auto tie = clock.singleShot(10, at("tie"));
    auto cancelled = clock.singleShot(5, at("cancelled"));
    // Destroying a timer stops it. For the same reason each timer has to be kept in a variable
    // until it has fired.
    cancelled.reset();
    auto repeating = clock.createTimer();
    repeating->setSingleShot(false);
    int ticks = 0;
    repeating->setCallback([&] {
        fired << QStringLiteral("tick@%1").arg(start.dateTime().msecsTo(clock.now().dateTime()));
        if (++ticks == 2)
            repeating.reset(); // a callback may destroy its own timer
    });
    repeating->start(12);
    std::unique_ptr<Timer> chained;
    // Replaces the callback of a timer that is already running. Its deadline stays at 10 ms, but
    // the entry is now "first" without a time.
    first->setCallback([&] {
        fired << "first";
        chained = clock.singleShot(0, at("chained")); // due at once, within the same advance
    });
    clock.advance(40);
    // "first" and "tie" are both due at 10 ms and fire in the order they were created. "chained"
    // is created at 10 ms with no delay and comes after "tie", which was already waiting. The
    // ticks come at 12 and 24 ms and then stop, before "late" at 30 ms.
    QCOMPARE(fired, QStringList({ "first", "tie@10", "chained@10", "tick@12", "tick@24", "late@30" }));
    // The clock still runs on to the full 40 ms after the last timer has fired.
    QCOMPARE(start.dateTime().msecsTo(clock.now().dateTime()), 40);
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestFileLink::queuedChannelDelivers()
{
    // The default mode delivers through the event loop, unlike the manual mode of the other cases.
    MemoryChannelPair pair;
    QStringList got;
    QObject::connect(pair.second(), &DataChannel::textReceived, pair.second(), [&](const QString &t) { got << t; });
    QObject::connect(pair.second(), &DataChannel::binaryReceived, pair.second(),
        [&](const QByteArray &b) { got << QString::number(b.size()); });
    QVERIFY(pair.first()->sendText(QString::fromUtf8("h\xc3\xa9")));
    QVERIFY(pair.first()->sendBinary(QByteArray(10, 'x')));
    // The text counts by its UTF-8 bytes: the two characters take 3.
    QCOMPARE(pair.first()->bufferedAmount(), 3 + 10);
    QVERIFY(got.isEmpty()); // not before the event loop turns
    QTRY_COMPARE(got, QStringList({ QString::fromUtf8("h\xc3\xa9"), "10" }));
    QCOMPARE(pair.first()->bufferedAmount(), 0);
    pair.first()->setPaused(true);
    pair.first()->sendText("held");
    // Lets the event loop run for a while, so that the unchanged count shows the pause at work and
    // not merely a loop that had no turn.
    QTest::qWait(20);
    QCOMPARE(got.size(), 2);
    pair.first()->setPaused(false);
    QTRY_COMPARE(got.size(), 3);
    bool closed = false;
    QObject::connect(pair.second(), &DataChannel::closed, pair.second(), [&] { closed = true; });
    pair.first()->close();
    // Closing one end closes the other as well and emits its signal at once, without a turn of the
    // event loop.
    QVERIFY(closed && !pair.second()->isOpen());
    QVERIFY(!pair.first()->sendText("late"));
}

HVT_TEST_GUILESS_MAIN(TestFileLink)
#include "test_core_file_link.moc"
