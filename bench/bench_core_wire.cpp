// Remote-session wire formats: the file link over the in-memory channel (speed
// and the memory each side holds) and the reassembly of a large screen frame
// (speed and how many times its payload is copied).

#include "clock.h"
#include "data_channel.h"
#include "file_transfer.h"
#include "screen_frames.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>

// Counts the bytes the process allocates while `g_counting` is set, by standing
// in front of glibc's allocator.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_calloc(size_t, size_t);

namespace {
std::atomic<bool> g_counting { false };
std::atomic<size_t> g_allocated { 0 };
} // namespace

extern "C" void *malloc(size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocated += n;
    return __libc_malloc(n);
}
extern "C" void *realloc(void *p, size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocated += n;
    return __libc_realloc(p, n);
}
extern "C" void *calloc(size_t a, size_t b)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocated += a * b;
    return __libc_calloc(a, b);
}

using namespace hvt;

namespace {

constexpr qint64 MiB = 1024 * 1024;

long maxRssKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// An endless file: the same 64 KiB block again and again (shared, not copied).
class PatternStream final : public ByteStream {
public:
    explicit PatternStream(qint64 size)
        : m_left(size)
        , m_block(64 * 1024, 'x')
    {
    }
    void next(std::function<void(Read)> done) override
    {
        if (m_left <= 0)
            return done(Read { {}, true, false });
        const qint64 n = std::min<qint64>(m_left, m_block.size());
        m_left -= n;
        done(Read { n == m_block.size() ? m_block : m_block.left(n), false, false });
    }

private:
    qint64 m_left;
    QByteArray m_block;
};

// A disk that takes each write on a later turn of the event loop and keeps
// nothing; it samples how much the link is holding each time it is asked to write.
class LaterSink final : public TransferSink {
public:
    explicit LaterSink(const FileLink *const *link, qint64 *peakHeld)
        : m_link(link)
        , m_peakHeld(peakHeld)
    {
    }
    void add(const QByteArray &bytes, std::function<void(bool)> done) override
    {
        if (*m_link)
            *m_peakHeld = std::max(*m_peakHeld, (*m_link)->pendingWriteBytes());
        m_written += bytes.size();
        QTimer::singleShot(0, [done] { done(true); });
    }
    void close(std::function<void(bool, std::optional<QString>)> done) override
    {
        QTimer::singleShot(0, [done] { done(true, QStringLiteral("/dev/null")); });
    }
    void abort(std::function<void()> done) override { QTimer::singleShot(0, done); }

private:
    const FileLink *const *m_link;
    qint64 *m_peakHeld;
    qint64 m_written = 0;
};

// Routes an end's messages to its link; `peakHeld` follows what the link holds
// after every binary message.
void wire(MemoryChannel *end, FileLink &link, qint64 *peakHeld = nullptr)
{
    QObject::connect(end, &DataChannel::textReceived, end, [&link](const QString &t) { link.onText(t); });
    QObject::connect(end, &DataChannel::binaryReceived, end, [&link, peakHeld](const QByteArray &b) {
        link.onBinary(b);
        if (peakHeld)
            *peakHeld = std::max(*peakHeld, link.pendingWriteBytes());
    });
}

void BM_FileLink500MiB(benchmark::State &state)
{
    const qint64 size = FileLink::MaxSize;
    for (auto _ : state) {
        MemoryChannelPair pair(MemoryChannelPair::Delivery::Queued);
        qint64 peakHeld = 0;
        const FileLink *receiverPtr = nullptr;

        FileLink::Io senderIo = FileLink::channelIo(*pair.first());
        FileLink sender(senderIo);
        FileLink::Io receiverIo = FileLink::channelIo(*pair.second());
        receiverIo.openSink = [&](const QString &, qint64, FileLink::SinkReady ready) {
            ready(std::make_unique<LaterSink>(&receiverPtr, &peakHeld));
        };
        FileLink receiver(receiverIo);
        receiverPtr = &receiver;
        wire(pair.first(), sender);
        wire(pair.second(), receiver, &peakHeld);

        QEventLoop loop;
        TransferPtr result;
        sender.send("big.bin", size, std::make_unique<PatternStream>(size), [&](const TransferPtr &t) {
            result = t;
            loop.quit();
        });
        loop.exec();
        if (!result || result->state() != TransferState::Done)
            state.SkipWithError("transfer did not complete");
        state.counters["sender_peak_buffered_KiB"] = double(pair.first()->peakBuffered()) / 1024;
        state.counters["receiver_peak_held_KiB"] = double(peakHeld) / 1024;
        state.counters["receive_window_KiB"] = double(FileLink::ReceiveWindow) / 1024;
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["process_max_rss_MiB"] = double(maxRssKiB()) / 1024;
}
BENCHMARK(BM_FileLink500MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sender that ignores acknowledgements and floods the channel, against a
// disk that takes one write per turn of the event loop.
void BM_FloodingSenderIsBounded(benchmark::State &state)
{
    for (auto _ : state) {
        MemoryChannelPair pair(MemoryChannelPair::Delivery::Queued);
        qint64 peakHeld = 0;
        const FileLink *receiverPtr = nullptr;
        FileLink::Io receiverIo = FileLink::channelIo(*pair.second());
        receiverIo.openSink = [&](const QString &, qint64, FileLink::SinkReady ready) {
            ready(std::make_unique<LaterSink>(&receiverPtr, &peakHeld));
        };
        FileLink receiver(receiverIo);
        receiverPtr = &receiver;
        wire(pair.second(), receiver, &peakHeld);

        pair.first()->sendText(R"({"t":"file","op":"start","id":"f","name":"x","size":104857600})");
        const QByteArray chunk(FileLink::ChunkSize, 'y');
        for (qint64 sent = 0; sent < 100 * MiB; sent += chunk.size())
            pair.first()->sendBinary(chunk);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            pair.first()->deliver();
            loop.quit();
        });
        loop.exec();
        QCoreApplication::processEvents();
        const bool failed = receiver.incoming() && receiver.incoming()->error() == QStringLiteral("io");
        state.counters["receiver_failed_io"] = failed ? 1 : 0;
        state.counters["receiver_peak_held_KiB"] = double(peakHeld) / 1024;
        state.counters["receive_window_KiB"] = double(FileLink::ReceiveWindow) / 1024;
    }
}
BENCHMARK(BM_FloodingSenderIsBounded)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenFrame6MiB(benchmark::State &state)
{
    constexpr int ChunkPayload = 16 * 1024;
    constexpr int Count = 384; // 6 MiB
    std::vector<QByteArray> messages;
    for (int i = 0; i < Count; ++i) {
        FrameChunk h;
        h.frameId = 1;
        h.index = quint16(i);
        h.count = Count;
        h.width = 2560;
        h.height = 1440;
        messages.push_back(FrameChunk::encode(h, QByteArray(ChunkPayload, char('a' + i % 26))));
    }
    const double frameBytes = double(ChunkPayload) * Count;
    size_t allocated = 0;
    for (auto _ : state) {
        ScreenFrames frames;
        g_allocated = 0;
        g_counting = true;
        bool complete = false;
        for (const QByteArray &m : messages)
            complete = frames.add(m);
        g_counting = false;
        allocated = g_allocated;
        benchmark::DoNotOptimize(frames.frame().constData());
        if (!complete || frames.frame().size() != qsizetype(frameBytes))
            state.SkipWithError("frame did not complete");
    }
    state.SetBytesProcessed(state.iterations() * qint64(frameBytes));
    // Bytes allocated per byte of payload: the one copy into the frame plus the
    // bookkeeping of 384 slots.
    state.counters["payload_copies"] = double(allocated) / frameBytes;
    state.counters["bookkeeping_bytes"] = double(allocated) - frameBytes;
}
BENCHMARK(BM_ScreenFrame6MiB)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
