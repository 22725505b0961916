#pragma once

// The two ends of a file transfer outside the link: where an incoming file is
// written and where an outgoing file is read from, with the stand-ins tests
// and benchmarks use.

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace hvt {

// Where an incoming file is written (the received-files layer). Each operation
// completes through its callback, at once or on a later turn of the event loop;
// the link never starts one before the previous one has completed.
class TransferSink {
public:
    virtual ~TransferSink() = default;
    virtual void add(const QByteArray &bytes, std::function<void(bool ok)> done) = 0;
    // Completes the file; gives its final path when known.
    virtual void close(std::function<void(bool ok, std::optional<QString> path)> done) = 0;
    // Discards the partial file; never fails.
    virtual void abort(std::function<void()> done) = 0;
};

// A sink that keeps the file in memory; for tests, with seams for failing and
// for completing operations later.
class MemorySink final : public TransferSink {
public:
    explicit MemorySink(std::optional<QString> path = QStringLiteral("memory"));

    void add(const QByteArray &bytes, std::function<void(bool ok)> done) override;
    void close(std::function<void(bool ok, std::optional<QString> path)> done) override;
    void abort(std::function<void()> done) override;

    const QByteArray &data() const { return m_data; }
    bool closed() const { return m_closed; }
    bool aborted() const { return m_aborted; }
    int addCount() const { return m_adds; }

    void setFailAdds(bool fail) { m_failAdds = fail; }
    void setFailClose(bool fail) { m_failClose = fail; }
    // Deferred: operations wait until completeNext()/completeAll().
    void setDeferred(bool deferred) { m_deferred = deferred; }
    int waitingCount() const { return int(m_waiting.size()); }
    bool completeNext();
    void completeAll();

private:
    void run(std::function<void()> op);

    std::optional<QString> m_path;
    QByteArray m_data;
    bool m_closed = false;
    bool m_aborted = false;
    int m_adds = 0;
    bool m_failAdds = false;
    bool m_failClose = false;
    bool m_deferred = false;
    std::deque<std::function<void()>> m_waiting;
};

// The bytes of an outgoing file, block by block. next() may answer at once or
// later; after `end` or `failed` it is not called again.
class ByteStream {
public:
    struct Read {
        QByteArray block;
        bool end = false;
        bool failed = false;
    };
    virtual ~ByteStream() = default;
    virtual void next(std::function<void(Read)> done) = 0;

    static std::unique_ptr<ByteStream> fromBytes(QByteArray bytes, qsizetype blockSize = 64 * 1024);
    // Reads an open device to its end (a local file, for instance).
    static std::unique_ptr<ByteStream> fromDevice(std::unique_ptr<QIODevice> device, qsizetype blockSize = 64 * 1024);
};

} // namespace hvt
