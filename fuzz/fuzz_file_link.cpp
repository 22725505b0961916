// The file link in both directions, against a peer that says anything in any
// order, a sink that writes real files into a temporary folder and answers at
// once or on a later turn, and a stream that does the same. What must hold:
// the sink is never given an operation while one is under way or after the
// file was closed or aborted (the link's destructor included); a file is
// closed only when it holds every announced byte, exactly what the peer sent;
// "ok" goes out only for a file that is saved; the chain of sink operations
// and the bytes waiting for it stay bounded; a transfer that ended never
// changes again; every send finishes once; and no partial file is left.

#include "fuzz_support.h"

#include "file_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <map>

using namespace hvt;

namespace {

QDir &folder()
{
    static QTemporaryDir dir;
    static QDir d(dir.path());
    HVT_FUZZ_CHECK(dir.isValid());
    return d;
}

// Operations that complete on a later turn wait here until the input runs them.
struct Later {
    std::deque<std::function<void()>> waiting;

    void run(bool now, std::function<void()> op)
    {
        if (now)
            op();
        else
            waiting.push_back(std::move(op));
    }
    bool runNext()
    {
        if (waiting.empty())
            return false;
        auto op = std::move(waiting.front());
        waiting.pop_front();
        op();
        return true;
    }
    void runAll()
    {
        // Every operation answers at most a few more: this ends.
        while (runNext()) { }
    }
};

// One sink's life, kept by the harness after the link let the sink go.
struct SinkState {
    TransferPtr transfer;
    qint64 size = 0;
    QString partPath;
    QString finalPath;
    QByteArray written; // what reached the file, in order
    bool busy = false;
    bool ended = false;
};

struct Harness;

// Writes `<name>.part` in the folder, renames it on close, removes it on abort.
class FolderSink final : public TransferSink {
public:
    FolderSink(Harness &harness, std::shared_ptr<SinkState> state)
        : m_harness(harness)
        , m_state(std::move(state))
    {
    }
    void add(const QByteArray &bytes, std::function<void(bool)> done) override;
    void close(std::function<void(bool, std::optional<QString>)> done) override;
    void abort(std::function<void()> done) override;

private:
    void begin()
    {
        HVT_FUZZ_CHECK(!m_state->busy); // one operation at a time
        HVT_FUZZ_CHECK(!m_state->ended); // nothing after close or abort
        m_state->busy = true;
    }

    Harness &m_harness;
    std::shared_ptr<SinkState> m_state;
};

// Gives the file's bytes in blocks, at once or later; may fail.
class InputStream final : public ByteStream {
public:
    InputStream(Harness &harness, qint64 length, qsizetype block)
        : m_harness(harness)
        , m_left(length)
        , m_block(block)
    {
    }
    void next(std::function<void(Read)> done) override;

private:
    Harness &m_harness;
    qint64 m_left;
    qsizetype m_block;
    bool m_ended = false;
};

struct Harness {
    explicit Harness(FuzzedDataProvider &in)
        : in(in)
    {
        makeLink();
    }

    FileLink::Io io()
    {
        FileLink::Io io;
        io.sendText = [this](const QString &text) { return sentText(text); };
        io.sendBinary = [this](const QByteArray &bytes) {
            HVT_FUZZ_CHECK(!bytes.isEmpty() && bytes.size() <= FileLink::ChunkSize);
            return !failSends;
        };
        io.bufferedAmount = [this] { return buffered; };
        io.openSink = [this](const QString &name, qint64 size, FileLink::SinkReady ready) {
            HVT_FUZZ_CHECK(FileLink::clean(name) == name);
            HVT_FUZZ_CHECK(size >= 0 && size <= FileLink::MaxSize);
            // The link opens a sink for its running incoming transfer only.
            const TransferPtr t = link ? link->incoming() : nullptr;
            HVT_FUZZ_CHECK(t && t->isRunning() && t->name() == name && t->size() == size);
            auto open = [this, t, ready = std::move(ready)] { ready(openSink(t)); };
            later.run(answerAtOnce(), std::move(open));
        };
        io.onTransfer = [this](const TransferPtr &t) { reported(t); };
        return io;
    }

    void makeLink()
    {
        link = std::make_unique<FileLink>(io(), clock);
        ++generation;
    }

    bool answerAtOnce() { return in.ConsumeBool(); }

    std::unique_ptr<TransferSink> openSink(const TransferPtr &t)
    {
        if (refuseSinks)
            return nullptr;
        // A cleaned name is a plain name in the folder, never a way out of it.
        const QString path = folder().filePath(t->name());
        HVT_FUZZ_CHECK(QFileInfo(path).absolutePath() == folder().absolutePath());
        QString finalPath = path;
        for (int n = 2; QFile::exists(finalPath) || QFile::exists(finalPath + QStringLiteral(".part")); ++n)
            finalPath = path + QStringLiteral(" (%1)").arg(n);
        auto state = std::make_shared<SinkState>();
        state->transfer = t;
        state->size = t->size();
        state->finalPath = finalPath;
        state->partPath = finalPath + QStringLiteral(".part");
        sinks.push_back(state);
        return std::make_unique<FolderSink>(*this, state);
    }

    bool sentText(const QString &text)
    {
        const Json message = json::parse(text.toUtf8());
        HVT_FUZZ_CHECK(message.is_object() && message.value("t", "") == "file");
        if (message.value("op", "") == "ok") {
            // Only for a file that is saved.
            const TransferPtr in = link ? link->incoming() : nullptr;
            HVT_FUZZ_CHECK(in && in->state() == TransferState::Done);
            HVT_FUZZ_CHECK(json::str(in->id()) == message.at("id"));
        }
        return !failSends;
    }

    void reported(const TransferPtr &t)
    {
        HVT_FUZZ_CHECK(t->bytes() >= 0);
        if (t->dir() == TransferDir::Incoming)
            HVT_FUZZ_CHECK(t->bytes() <= t->size());
        auto [it, fresh] = ended.try_emplace(t.get(), t, t->state());
        if (!fresh && it->second.second != TransferState::Running)
            HVT_FUZZ_CHECK(t->state() == it->second.second); // an ended transfer never changes
        it->second.second = t->state();
        if (t->dir() == TransferDir::Incoming && t->state() == TransferState::Done) {
            HVT_FUZZ_CHECK(t->path().has_value());
            QFile saved(*t->path());
            HVT_FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
            HVT_FUZZ_CHECK(saved.size() == t->size());
            HVT_FUZZ_CHECK(saved.readAll() == delivered[t.get()].second.left(t->size()));
        }
    }

    void checkLink() const
    {
        if (!link)
            return;
        HVT_FUZZ_CHECK(link->pendingWriteBytes() >= 0 && link->pendingWriteBytes() <= FileLink::ReceiveWindow);
        // Open, finish and abort at most once per transfer; small chunks share a write.
        HVT_FUZZ_CHECK(link->queuedOps() <= 2 * FileLink::ReceiveWindow / FileLink::ChunkSize + 4);
    }

    // --- what the peer sends -------------------------------------------------

    Json peerId()
    {
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            return Json(in.ConsumeIntegral<int>());
        case 1:
            return Json(nullptr);
        case 2:
            return link && link->outgoing() ? json::str(link->outgoing()->id()) : Json("o");
        default:
            return Json(std::to_string(in.ConsumeIntegralInRange(1, 3)));
        }
    }

    Json number()
    {
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return Json(in.ConsumeIntegral<qint64>());
        case 1:
            return Json(in.ConsumeFloatingPoint<double>());
        case 2:
            return Json(in.ConsumeIntegral<quint64>());
        case 3:
            return Json(fuzz::text(in, 8).toStdString());
        default:
            return Json(in.ConsumeIntegralInRange<qint64>(0, 200'000));
        }
    }

    void peerControl(const char *op, std::optional<Json> bytes = std::nullopt)
    {
        Json j = Json::object();
        j["t"] = "file";
        j["op"] = op;
        j["id"] = peerId();
        if (std::string(op) == "start") {
            j["name"] = in.ConsumeBool() ? Json("f.bin") : Json(fuzz::text(in, 160).toStdString());
            j["size"] = number();
        }
        if (bytes)
            j["bytes"] = *bytes;
        if (std::string(op) == "error")
            j["reason"] = fuzz::text(in, 8).toStdString();
        if (std::string(op) == "ok" && in.ConsumeBool())
            j["path"] = fuzz::text(in, 16).toStdString();
        deliver(QString::fromUtf8(json::dump(j)));
    }

    void deliver(const QString &text)
    {
        if (link)
            (void)link->onText(text);
    }

    void peerChunk()
    {
        const qsizetype n = in.ConsumeIntegralInRange<qsizetype>(0, in.ConsumeBool() ? 40'000 : 100);
        QByteArray bytes(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            bytes[i] = char(pattern = pattern * 1103515245u + 12345u);
        if (!link)
            return;
        // What reached a running incoming transfer, in order: its file may only
        // ever hold a beginning of this.
        if (const TransferPtr t = link->incoming(); t && t->isRunning()) {
            auto &[keep, sent] = delivered[t.get()];
            keep = t;
            sent += bytes;
        }
        link->onBinary(bytes);
    }

    // --- what this side does ---------------------------------------------------

    void send()
    {
        if (!link)
            return;
        // Now and then past the 2 MiB the sender may run ahead of acknowledgements.
        const qint64 most = in.ConsumeIntegralInRange(0, 15) == 0 ? 3 * 1024 * 1024 : 300'000;
        const qint64 length = in.ConsumeIntegralInRange<qint64>(0, most);
        const qint64 size = in.ConsumeBool() ? length : in.ConsumeIntegral<qint64>();
        // At most about 64 reads, so that one input stays quick.
        const qsizetype block = std::max<qsizetype>(in.ConsumeIntegralInRange<qsizetype>(1, 70'000), length / 64 + 1);
        auto counter = std::make_shared<int>(0);
        const TransferPtr t = link->send(fuzz::text(in, 40), size, std::make_unique<InputStream>(*this, length, block),
            [counter](const TransferPtr &) { ++*counter; });
        sends.push_back({ t, counter, generation });
        HVT_FUZZ_CHECK(FileLink::clean(t->name()) == t->name());
    }

    void step()
    {
        switch (in.ConsumeIntegralInRange(0, 17)) {
        case 0:
            return peerControl("start");
        case 1:
        case 2:
            return peerChunk();
        case 3:
            return peerControl("end");
        case 4:
            return peerControl("cancel");
        case 5:
            return peerControl("got", number());
        case 6:
            return peerControl(in.ConsumeBool() ? "ok" : "error");
        case 7:
            return deliver(fuzz::text(in, 120));
        case 8:
        case 9:
            for (int n = in.ConsumeIntegralInRange(1, 8); n > 0 && later.runNext(); --n) { }
            return;
        case 10:
            return send();
        case 11:
            if (link)
                link->cancel(in.ConsumeBool() ? link->incoming() : link->outgoing());
            return;
        case 12:
            return clock.advance(
                in.ConsumeIntegralInRange(0, 7) == 0 ? FileLink::EndWaitMs : in.ConsumeIntegralInRange(0, 3'500));
        case 13:
            buffered = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<qint64>(0, 2 * FileLink::MaxBuffered);
            return;
        case 14:
            if (link)
                link->close();
            return;
        case 15:
            // The owner drops the link and makes a new one, whatever is under way.
            link.reset();
            return makeLink();
        case 16:
            failAdds = in.ConsumeBool(), failClose = in.ConsumeBool(), failReads = in.ConsumeBool();
            return;
        default:
            refuseSinks = in.ConsumeBool(), failSends = in.ConsumeIntegralInRange(0, 7) == 0;
            return;
        }
    }

    void finish()
    {
        if (link)
            link->close();
        later.runAll();
        clock.advance(2 * FileLink::PollMs);
        later.runAll();
        // A dropped link takes its callbacks with it; the last one's sends all finish once.
        for (const Send &send : sends) {
            HVT_FUZZ_CHECK(*send.finished <= 1);
            if (send.generation == generation)
                HVT_FUZZ_CHECK(*send.finished == 1);
        }
        for (const auto &[t, last] : ended)
            HVT_FUZZ_CHECK(last.second == TransferState::Running || last.first->state() == last.second);
        link.reset();
        later.runAll();
        for (const auto &sink : sinks)
            HVT_FUZZ_CHECK(sink->ended && !sink->busy);
        const QStringList left = folder().entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : left) {
            HVT_FUZZ_CHECK(!name.endsWith(QLatin1String(".part")));
            folder().remove(name);
        }
    }

    FuzzedDataProvider &in;
    FakeClock clock;
    Later later;
    std::unique_ptr<FileLink> link;
    std::vector<std::shared_ptr<SinkState>> sinks;
    // By incoming transfer (a peer may use an id again); the pointer keeps it alive.
    std::map<const Transfer *, std::pair<TransferPtr, QByteArray>> delivered;
    std::map<const Transfer *, std::pair<TransferPtr, TransferState>> ended;
    struct Send {
        TransferPtr transfer;
        std::shared_ptr<int> finished; // calls of its finished callback
        int generation; // of the link it went on
    };
    std::vector<Send> sends;
    int generation = 0;
    quint32 pattern = 1;
    qint64 buffered = 0;
    bool refuseSinks = false;
    bool failSends = false;
    bool failAdds = false;
    bool failClose = false;
    bool failReads = false;
};

void FolderSink::add(const QByteArray &bytes, std::function<void(bool)> done)
{
    begin();
    const bool fail = m_harness.failAdds;
    m_harness.later.run(m_harness.answerAtOnce(), [state = m_state, bytes, fail, done = std::move(done)] {
        state->busy = false;
        QFile part(state->partPath);
        if (fail || !part.open(QIODevice::Append) || part.write(bytes) != bytes.size())
            return done(false);
        state->written += bytes;
        done(true);
    });
}

void FolderSink::close(std::function<void(bool, std::optional<QString>)> done)
{
    begin();
    const bool fail = m_harness.failClose;
    const QByteArray sent = m_harness.delivered[m_state->transfer.get()].second;
    m_harness.later.run(m_harness.answerAtOnce(), [state = m_state, fail, sent, done = std::move(done)] {
        state->busy = false;
        // Closed only when the file holds every announced byte, as sent.
        HVT_FUZZ_CHECK(state->written.size() == state->size);
        HVT_FUZZ_CHECK(sent.startsWith(state->written));
        QFile part(state->partPath);
        if (state->size == 0 && !part.exists())
            part.open(QIODevice::WriteOnly); // nothing was ever added
        part.close();
        HVT_FUZZ_CHECK(QFileInfo(state->partPath).size() == state->size);
        if (fail || !QFile::rename(state->partPath, state->finalPath))
            return done(false, std::nullopt);
        state->ended = true;
        done(true, state->finalPath);
    });
}

void FolderSink::abort(std::function<void()> done)
{
    begin();
    m_harness.later.run(m_harness.answerAtOnce(), [state = m_state, done = std::move(done)] {
        state->busy = false;
        state->ended = true;
        QFile::remove(state->partPath);
        done();
    });
}

void InputStream::next(std::function<void(Read)> done)
{
    HVT_FUZZ_CHECK(!m_ended); // not called again after the end or a failure
    const bool fail = m_harness.failReads;
    const qsizetype n = qsizetype(std::min<qint64>(m_left, m_block));
    m_left -= n;
    m_ended = fail || m_left == 0;
    Read read;
    read.failed = fail;
    read.end = m_left == 0;
    read.block = QByteArray(n, 'b');
    m_harness.later.run(m_harness.answerAtOnce(), [read = std::move(read), done = std::move(done)] { done(read); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Harness harness(in);
    while (in.remaining_bytes() > 0) {
        harness.step();
        harness.checkLink();
    }
    harness.finish();
    return 0;
}
