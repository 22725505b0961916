#pragma once

// Files between the parent and a child device over one reliable, ordered data
// channel shared with other messages: JSON control messages ("t": "file") and
// raw binary chunks, both directions at once. The child runs the same protocol,
// so every message and limit here binds both sides.

#include "clock.h"
#include "json_support.h"
#include "transfer_sink.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hvt {

class DataChannel;

enum class TransferDir { Incoming, Outgoing };
enum class TransferState { Running, Done, Cancelled, Failed };

// One file transfer. The link changes it while it runs; the owner's transfer
// list holds the same object and is told of every change.
class Transfer {
public:
    const QString &id() const { return m_id; }
    TransferDir dir() const { return m_dir; }
    const QString &name() const { return m_name; } // cleaned
    qint64 size() const { return m_size; } // as announced
    qint64 bytes() const { return m_bytes; } // sent or received so far
    TransferState state() const { return m_state; }
    bool isRunning() const { return m_state == TransferState::Running; }
    // "busy", "tooLarge", "io", "closed", "refused", or the receiver's reason.
    const std::optional<QString> &error() const { return m_error; }
    // Where the receiving side saved the file.
    const std::optional<QString> &path() const { return m_path; }
    double progress() const;

private:
    friend class FileLink;
    Transfer(QString id, TransferDir dir, QString name, qint64 size);

    QString m_id;
    TransferDir m_dir;
    QString m_name;
    qint64 m_size;
    qint64 m_bytes = 0;
    TransferState m_state = TransferState::Running;
    std::optional<QString> m_error;
    std::optional<QString> m_path;
};

using TransferPtr = std::shared_ptr<Transfer>;

class FileLink {
public:
    static constexpr qint64 MaxSize = 524'288'000; // 500 MiB, included
    static constexpr qsizetype ChunkSize = 16'384;
    static constexpr qint64 MaxBuffered = 1'048'576;
    static constexpr qint64 MaxAhead = 2'097'152;
    static constexpr qint64 ReportStep = 262'144;
    static constexpr int PollMs = 10;
    static constexpr int AckProbeMs = 3'000;
    static constexpr int EndWaitMs = 120'000;
    // Received bytes waiting to be written: a sender that follows the
    // acknowledgements never gets further ahead than this.
    static constexpr qint64 ReceiveWindow = MaxAhead + ChunkSize;

    using SinkReady = std::function<void(std::unique_ptr<TransferSink>)>;
    struct Io {
        std::function<bool(const QString &)> sendText;
        std::function<bool(const QByteArray &)> sendBinary;
        std::function<qint64()> bufferedAmount;
        // Opens a sink for an incoming file (a cleaned name); none refuses it.
        std::function<void(const QString &name, qint64 size, SinkReady ready)> openSink;
        // A new or changed transfer. It must not destroy the link.
        std::function<void(const TransferPtr &)> onTransfer;
    };
    // sendText, sendBinary and bufferedAmount of `channel`, which must outlive the link.
    static Io channelIo(DataChannel &channel);

    explicit FileLink(Io io, Clock &clock = Clock::system());
    ~FileLink();
    FileLink(const FileLink &) = delete;
    FileLink &operator=(const FileLink &) = delete;

    // Starts sending; `finished` runs once the transfer has ended (at once when
    // it is refused here). The transfer is given at once too, for cancel().
    TransferPtr send(const QString &name, qint64 size, std::unique_ptr<ByteStream> stream,
        std::function<void(const TransferPtr &)> finished = {});
    // Every text message of the channel; false when it is not a file message.
    bool onText(const QString &text);
    // Every binary message of the channel.
    void onBinary(const QByteArray &bytes);
    void cancel(const TransferPtr &transfer);
    // The channel or session is going away.
    void close();

    // The file-name rule for every name sent or received: a plain name that
    // is safe on every file system the two sides use.
    static QString clean(const QString &name);

    TransferPtr outgoing() const { return m_outgoing; }
    TransferPtr incoming() const { return m_incoming; }
    // Received bytes not yet written to the sink.
    qint64 pendingWriteBytes() const { return m_pendingWrite; }
    // Sink operations waiting for their turn (not the one under way).
    qsizetype queuedOps() const;

private:
    class Sender;
    struct Op;
    struct Chain;
    enum class AcksSeen { Undecided, Yes, No };

    void report(const TransferPtr &transfer);
    void handle(const QString &id, const std::string &op, const Json &message);
    void sendJson(const Json &message);
    void runOp(Op &op, std::function<void()> done);
    void answered(const TransferPtr &transfer);

    void incomingStart(const QString &id, const QString &name, qint64 size);
    void openSinkFor(const TransferPtr &transfer, std::function<void()> done);
    void writeChunk(const TransferPtr &transfer, const QByteArray &bytes, std::function<void()> done);
    void finishIncoming(const TransferPtr &transfer, std::function<void()> done);
    void closeSink(const TransferPtr &transfer, const std::shared_ptr<TransferSink> &sink, std::function<void()> done);
    void failIncoming(const TransferPtr &transfer, const QString &reason);
    void maybeAcknowledge(const TransferPtr &transfer);
    void releaseSink(const TransferPtr &transfer);
    void completeEndWait();
    void senderFinished(Sender *sender);

    void enqueue(Op op);
    void dropQueuedOps(const TransferPtr &transfer);
    static void pump(const std::shared_ptr<Chain> &chain);

    Io m_io;
    Clock &m_clock;
    std::shared_ptr<FileLink *> m_self; // callbacks hold it weakly: a late one finds the link gone

    TransferPtr m_outgoing;
    TransferPtr m_incoming;
    std::shared_ptr<TransferSink> m_sink;
    TransferPtr m_sinkOwner;
    quint64 m_sendCounter = 0;
    qint64 m_ackedBytes = 0;
    AcksSeen m_acksSeen = AcksSeen::Undecided;
    qint64 m_lastGotSent = 0;
    qint64 m_written = 0; // bytes of `incoming` the sink has taken
    qint64 m_pendingWrite = 0;
    bool m_endQueued = false; // `incoming` has its finish queued

    std::vector<std::shared_ptr<Sender>> m_senders;
    Sender *m_current = nullptr; // the sender of `outgoing`, while it runs

    // The write chain; it outlives the link while a sink operation is under way,
    // so that the aborts the link leaves behind start only after it.
    std::shared_ptr<Chain> m_chain;
};

} // namespace hvt
