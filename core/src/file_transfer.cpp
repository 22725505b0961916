#include "file_transfer.h"

#include "data_channel.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hvt {

namespace {

// File systems limit a name to 255 bytes; the rest is kept for a ".part"
// suffix and the " (2)" of a name already taken.
constexpr qsizetype MaxNameBytes = 200;
constexpr qsizetype MaxNameChars = 120;
constexpr qsizetype MaxExtensionChars = 10;
// Peers send flat objects; anything nested deeper is not a file message, and
// printing a deeply nested id back could exhaust the stack.
constexpr int MaxJsonDepth = 16;

bool nestingWithin(const QByteArray &text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// A JSON number cut to a whole number and held within qint64 (a size beyond
// either end is refused all the same).
std::optional<qint64> clampedWhole(const Json *v)
{
    if (!v || !v->is_number())
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (v->is_number_integer())
        return v->get<qint64>();
    const double d = std::trunc(v->get<double>());
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

std::optional<QString> textOf(const Json &message, const char *key)
{
    const Json *v = json::member(message, key);
    return v ? std::optional(json::textForm(*v)) : std::nullopt;
}

// Runs `f` once; a sink that answers twice must not run two operations at once.
template <class... A> std::function<void(A...)> once(std::type_identity_t<std::function<void(A...)>> f)
{
    auto called = std::make_shared<bool>(false);
    return [f = std::move(f), called](A... a) {
        if (*called)
            return;
        *called = true;
        f(std::forward<A>(a)...);
    };
}

// The extension kept when a name is cut: from the last dot, when that dot is
// not the first character and the extension is short.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || name.size() - dot > MaxExtensionChars)
        return {};
    return name.mid(dot);
}

// The first `n` UTF-16 units, without splitting a surrogate pair.
QString leftOnBoundary(const QString &text, qsizetype n)
{
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

enum class Edge { End, Both };

// Without dots and white space (any script's, not only the ASCII space) at the
// end, or at both ends, in any mix.
QString withoutDotsOrSpaceAt(const QString &name, Edge edge)
{
    auto dotOrSpace = [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); };
    qsizetype from = 0;
    qsizetype to = name.size();
    while (edge == Edge::Both && from < to && dotOrSpace(name.at(from)))
        ++from;
    while (to > from && dotOrSpace(name.at(to - 1)))
        --to;
    return name.mid(from, to - from);
}

bool isReservedName(const QString &name)
{
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return reserved.match(name).hasMatch();
}

QString capBytes(const QString &name)
{
    if (name.toUtf8().size() <= MaxNameBytes)
        return name;
    const QString ext = extensionOf(name);
    QString base = name.left(name.size() - ext.size());
    const qsizetype budget = MaxNameBytes - ext.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype keep = 0;
    for (const uint cp : base.toUcs4()) {
        const qsizetype n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (bytes + n > budget)
            break;
        bytes += n;
        keep += cp >= 0x10000 ? 2 : 1;
    }
    return base.left(keep) + ext;
}

} // namespace

// ---------------------------------------------------------------- Transfer

Transfer::Transfer(QString id, TransferDir dir, QString name, qint64 size)
    : m_id(std::move(id))
    , m_dir(dir)
    , m_name(std::move(name))
    , m_size(size)
{
}

double Transfer::progress() const
{
    if (m_size == 0)
        return 1.0;
    return std::clamp(double(m_bytes) / double(m_size), 0.0, 1.0);
}

// ------------------------------------------------------------------ Sender

// One run of send(): reads the stream, paces the slices against the send
// buffer and the receiver's acknowledgements, then waits for the answer.
class FileLink::Sender : public std::enable_shared_from_this<Sender> {
public:
    Sender(FileLink &link, TransferPtr transfer, std::unique_ptr<ByteStream> stream,
        std::function<void(const TransferPtr &)> finished)
        : m_link(link)
        , m_transfer(std::move(transfer))
        , m_stream(std::move(stream))
        , m_finished(std::move(finished))
    {
    }

    void start() { pump(); }
    bool inEndWait() const { return m_endPhase && !m_done; }
    void endWaitDone()
    {
        auto keep = shared_from_this();
        m_endWaitDone = true;
        if (inEndWait())
            finish(true);
    }
    // Reading or sending failed.
    void fail()
    {
        auto keep = shared_from_this();
        if (!m_transfer->isRunning())
            return finish(false);
        m_transfer->m_state = TransferState::Failed;
        m_transfer->m_error = QStringLiteral("io");
        Json j = control(m_transfer->id(), "cancel");
        m_link.sendJson(j);
        finish(true);
    }

private:
    enum class Stage { Buffer, Ack };

    void pump()
    {
        if (m_pumping || m_done)
            return;
        auto keep = shared_from_this();
        m_pumping = true;
        step();
        m_pumping = false;
    }

    void step()
    {
        for (;;) {
            if (m_done)
                return;
            if (!m_transfer->isRunning())
                return finish(false);
            if (m_awaitingRead)
                return;
            if (m_offset >= m_block.size()) {
                if (m_streamEnded)
                    return sendEnd();
                requestBlock();
                continue;
            }
            if (m_stage == Stage::Buffer) {
                if (m_link.m_io.bufferedAmount() > MaxBuffered)
                    return wait();
                m_stage = Stage::Ack;
            }
            if (m_link.m_acksSeen != AcksSeen::No && m_transfer->m_bytes - m_link.m_ackedBytes > MaxAhead) {
                if (m_link.m_acksSeen == AcksSeen::Undecided && m_ackWaitMs >= AckProbeMs) {
                    m_link.m_acksSeen = AcksSeen::No; // the peer does not acknowledge: stop asking, for good
                } else {
                    m_ackWaitMs += PollMs;
                    return wait();
                }
            }
            if (!sendSlice())
                return;
        }
    }

    void requestBlock()
    {
        m_awaitingRead = true;
        std::weak_ptr<Sender> weak = weak_from_this();
        auto done = once<ByteStream::Read>([weak](ByteStream::Read read) {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_awaitingRead = false;
            if (read.failed)
                return self->fail();
            self->m_block = std::move(read.block);
            self->m_offset = 0;
            self->m_streamEnded = read.end;
            self->pump();
        });
        m_stream->next(done);
    }

    bool sendSlice()
    {
        const qsizetype n = std::min(ChunkSize, m_block.size() - m_offset);
        const QByteArray slice = (m_offset == 0 && n == m_block.size()) ? m_block : m_block.mid(m_offset, n);
        if (!m_link.m_io.sendBinary(slice)) {
            fail();
            return false;
        }
        m_transfer->m_bytes += n;
        m_offset += n;
        if (m_offset >= m_block.size())
            m_block.clear();
        m_offset = std::min(m_offset, m_block.size());
        m_stage = Stage::Buffer;
        m_ackWaitMs = 0;
        if (m_transfer->m_bytes - m_lastReport >= ReportStep) {
            m_lastReport = m_transfer->m_bytes;
            m_link.report(m_transfer);
        }
        return true;
    }

    void wait()
    {
        std::weak_ptr<Sender> weak = weak_from_this();
        m_timer = m_link.m_clock.singleShot(PollMs, [weak] {
            if (auto self = weak.lock())
                self->pump();
        });
    }

    void sendEnd()
    {
        if (!m_link.m_io.sendText(QString::fromUtf8(json::dump(control(m_transfer->id(), "end")))))
            return fail();
        m_endPhase = true;
        if (m_endWaitDone)
            return finish(true);
        std::weak_ptr<Sender> weak = weak_from_this();
        m_timer = m_link.m_clock.singleShot(EndWaitMs, [weak] {
            auto self = weak.lock();
            if (!self || self->m_done)
                return;
            if (self->m_transfer->isRunning()) {
                self->m_transfer->m_state = TransferState::Failed;
                self->m_transfer->m_error = QStringLiteral("closed");
            }
            self->finish(true);
        });
    }

    void finish(bool reportIt)
    {
        if (m_done)
            return;
        m_done = true;
        m_timer.reset();
        m_stream.reset();
        if (reportIt)
            m_link.report(m_transfer);
        auto finished = std::move(m_finished);
        m_link.senderFinished(this);
        if (finished)
            finished(m_transfer);
    }

public:
    static Json control(const QString &id, const char *op)
    {
        Json j = Json::object();
        j["t"] = "file";
        j["op"] = op;
        j["id"] = json::str(id);
        return j;
    }

private:
    FileLink &m_link;
    TransferPtr m_transfer;
    std::unique_ptr<ByteStream> m_stream;
    std::function<void(const TransferPtr &)> m_finished;
    std::unique_ptr<Timer> m_timer;

    QByteArray m_block;
    qsizetype m_offset = 0;
    bool m_streamEnded = false;
    bool m_awaitingRead = false;
    bool m_pumping = false;
    Stage m_stage = Stage::Buffer;
    int m_ackWaitMs = 0;
    qint64 m_lastReport = 0;
    bool m_endPhase = false;
    bool m_endWaitDone = false;
    bool m_done = false;
};

// ---------------------------------------------------------------- FileLink

struct FileLink::Op {
    enum class Kind { Open, Write, Finish, Abort };
    Kind kind;
    TransferPtr owner;
    QByteArray bytes;
    std::shared_ptr<TransferSink> sink;
};

struct FileLink::Chain {
    FileLink *link = nullptr; // none once the link is gone: only aborts are left then
    std::deque<std::unique_ptr<Op>> ops;
    bool running = false;
    bool pumping = false;
};

FileLink::Io FileLink::channelIo(DataChannel &channel)
{
    QPointer<DataChannel> ch(&channel);
    Io io;
    io.sendText = [ch](const QString &text) { return ch && ch->sendText(text); };
    io.sendBinary = [ch](const QByteArray &bytes) { return ch && ch->sendBinary(bytes); };
    io.bufferedAmount = [ch]() -> qint64 { return ch ? ch->bufferedAmount() : 0; };
    return io;
}

FileLink::FileLink(Io io, Clock &clock)
    : m_io(std::move(io))
    , m_clock(clock)
    , m_self(std::make_shared<FileLink *>(this))
    , m_chain(std::make_shared<Chain>())
{
    m_chain->link = this;
}

FileLink::~FileLink()
{
    m_self.reset(); // late sink and stream answers now find the link gone
    m_senders.clear();
    // A partial file must not stay behind because the owner dropped the link
    // before the queued abort had its turn; but a sink takes one operation at a
    // time, so the aborts wait on the chain for the operation under way.
    auto chain = m_chain;
    chain->link = nullptr;
    std::erase_if(chain->ops, [](const auto &op) { return op->kind != Op::Kind::Abort; });
    if (m_sink)
        chain->ops.push_back(std::make_unique<Op>(Op { Op::Kind::Abort, m_sinkOwner, {}, std::move(m_sink) }));
    pump(chain);
}

void FileLink::report(const TransferPtr &transfer)
{
    if (m_io.onTransfer)
        m_io.onTransfer(transfer);
}

void FileLink::sendJson(const Json &message)
{
    // Control answers are best effort: a closed channel ends the session anyway.
    if (m_io.sendText)
        m_io.sendText(QString::fromUtf8(json::dump(message)));
}

TransferPtr FileLink::send(const QString &name, qint64 size, std::unique_ptr<ByteStream> stream,
    std::function<void(const TransferPtr &)> finished)
{
    const QString id = QString::number(m_clock.nowMicros()) + QLatin1Char('-') + QString::number(m_sendCounter++);
    TransferPtr t(new Transfer(id, TransferDir::Outgoing, clean(name), size));
    auto refuse = [&](const char *reason) {
        t->m_state = TransferState::Failed;
        t->m_error = QString::fromLatin1(reason);
        report(t);
        if (finished)
            finished(t);
        return t;
    };
    if (m_outgoing && m_outgoing->isRunning())
        return refuse("busy");
    if (size > MaxSize)
        return refuse("tooLarge");
    if (!stream)
        stream = ByteStream::fromBytes({});

    m_outgoing = t;
    m_ackedBytes = 0;
    auto sender = std::make_shared<Sender>(*this, t, std::move(stream), std::move(finished));
    m_senders.push_back(sender);
    m_current = sender.get();

    Json start = Sender::control(id, "start");
    start["name"] = json::str(t->name());
    start["size"] = size;
    const bool sent = m_io.sendText && m_io.sendText(QString::fromUtf8(json::dump(start)));
    report(t);
    if (sent)
        sender->start();
    else
        sender->fail();
    return t;
}

void FileLink::senderFinished(Sender *sender)
{
    if (m_current == sender)
        m_current = nullptr;
    std::erase_if(m_senders, [sender](const auto &s) { return s.get() == sender; });
}

void FileLink::completeEndWait()
{
    if (m_current)
        m_current->endWaitDone();
}

bool FileLink::onText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (!nestingWithin(utf8, MaxJsonDepth))
        return false;
    Json message;
    try {
        message = json::parse(utf8);
    } catch (const std::exception &) {
        return false;
    }
    const Json *t = json::member(message, "t");
    if (!t || !t->is_string() || t->get_ref<const std::string &>() != "file")
        return false;
    const Json *id = json::member(message, "id");
    const Json *op = json::member(message, "op");
    const std::string opName = op && op->is_string() ? op->get_ref<const std::string &>() : std::string();
    handle(id ? json::textForm(*id) : QStringLiteral("null"), opName, message);
    return true;
}

void FileLink::handle(const QString &id, const std::string &op, const Json &message)
{
    const bool isOut = m_outgoing && m_outgoing->id() == id;
    const bool isIn = m_incoming && m_incoming->id() == id;
    if (op == "start") {
        const Json *size = json::member(message, "size");
        if (size && !size->is_number())
            return; // malformed: dropped without an answer
        incomingStart(id, textOf(message, "name").value_or(QStringLiteral("file")), clampedWhole(size).value_or(0));
    } else if (op == "end") {
        // One finish per transfer: a peer repeating "end" must not fill the chain.
        if (isIn && m_incoming->isRunning() && !m_endQueued) {
            m_endQueued = true;
            enqueue(Op { Op::Kind::Finish, m_incoming, {}, {} });
        }
    } else if (op == "cancel") {
        for (const TransferPtr &t : { isOut ? m_outgoing : nullptr, isIn ? m_incoming : nullptr }) {
            if (!t || !t->isRunning())
                continue;
            t->m_state = TransferState::Cancelled;
            if (t->dir() == TransferDir::Incoming)
                releaseSink(t);
            report(t);
        }
        if (isOut)
            completeEndWait();
    } else if (op == "got") {
        if (!isOut)
            return;
        // A count outside the file cannot be an acknowledgement; the sender's
        // arithmetic relies on it lying between 0 and the size.
        const Json *bytes = json::member(message, "bytes");
        const auto acked = clampedWhole(bytes);
        if (bytes && (!acked || *acked < 0 || *acked > std::max<qint64>(m_outgoing->size(), 0)))
            return;
        m_acksSeen = AcksSeen::Yes;
        m_ackedBytes = acked.value_or(m_ackedBytes);
    } else if (op == "ok" || op == "error") {
        if (!isOut || !m_outgoing->isRunning())
            return;
        if (op == "ok") {
            m_outgoing->m_state = TransferState::Done;
            m_outgoing->m_path = textOf(message, "path");
        } else {
            m_outgoing->m_state = TransferState::Failed;
            m_outgoing->m_error = textOf(message, "reason").value_or(QStringLiteral("io"));
        }
        answered(m_outgoing);
    }
}

// An answer ends the outgoing transfer. One that comes before the sender
// reached its wait (a receiver that failed mid-file) is reported here, since
// the sender then stops without a word.
void FileLink::answered(const TransferPtr &transfer)
{
    const bool senderWaits = m_current && m_current->inEndWait();
    if (!senderWaits)
        report(transfer);
    completeEndWait();
}

void FileLink::incomingStart(const QString &id, const QString &name, qint64 size)
{
    TransferPtr t(new Transfer(id, TransferDir::Incoming, clean(name), size));
    auto answer = [&](const char *reason) {
        Json j = Sender::control(id, "error");
        j["reason"] = reason;
        sendJson(j);
    };
    if (m_incoming && m_incoming->isRunning())
        return answer("busy");
    if (size < 0 || size > MaxSize)
        return answer("tooLarge");
    m_incoming = t;
    m_lastGotSent = 0;
    m_written = 0;
    m_endQueued = false;
    report(t);
    enqueue(Op { Op::Kind::Open, t, {}, {} });
}

void FileLink::onBinary(const QByteArray &bytes)
{
    const TransferPtr t = m_incoming;
    if (!t || !t->isRunning() || bytes.isEmpty())
        return;
    if (t->m_bytes + bytes.size() > t->m_size)
        return cancel(t);
    // A sender that ignores the acknowledgements must not make us hold the file in memory.
    if (m_pendingWrite + bytes.size() > ReceiveWindow)
        return failIncoming(t, QStringLiteral("io"));
    t->m_bytes += bytes.size();
    m_pendingWrite += bytes.size();
    enqueue(Op { Op::Kind::Write, t, bytes, {} });
}

void FileLink::cancel(const TransferPtr &transfer)
{
    if (!transfer || !transfer->isRunning() || (transfer != m_outgoing && transfer != m_incoming))
        return;
    transfer->m_state = TransferState::Cancelled;
    sendJson(Sender::control(transfer->id(), "cancel"));
    if (transfer->dir() == TransferDir::Incoming)
        releaseSink(transfer);
    report(transfer);
    if (transfer->dir() == TransferDir::Outgoing)
        completeEndWait();
}

void FileLink::close()
{
    for (const TransferPtr &t : { m_outgoing, m_incoming }) {
        if (!t || !t->isRunning())
            continue;
        t->m_state = TransferState::Failed;
        t->m_error = QStringLiteral("closed");
        report(t);
    }
    releaseSink(m_incoming);
    completeEndWait();
}

void FileLink::failIncoming(const TransferPtr &transfer, const QString &reason)
{
    if (!transfer->isRunning())
        return;
    transfer->m_state = TransferState::Failed;
    transfer->m_error = reason;
    Json j = Sender::control(transfer->id(), "error");
    j["reason"] = json::str(reason);
    sendJson(j);
    releaseSink(transfer);
    report(transfer);
}

// Acknowledges what the sink has taken, so that a sender that follows the
// acknowledgements never has more than its window waiting here in memory.
void FileLink::maybeAcknowledge(const TransferPtr &transfer)
{
    if (m_written - m_lastGotSent < ReportStep && m_written != transfer->size())
        return;
    m_lastGotSent = m_written;
    report(transfer);
    Json j = Sender::control(transfer->id(), "got");
    j["bytes"] = m_written;
    sendJson(j);
}

void FileLink::releaseSink(const TransferPtr &transfer)
{
    if (!transfer)
        return;
    dropQueuedOps(transfer);
    if (!m_sink || m_sinkOwner != transfer)
        return;
    auto sink = std::move(m_sink);
    m_sink.reset();
    m_sinkOwner.reset();
    enqueue(Op { Op::Kind::Abort, transfer, {}, std::move(sink) });
}

// ------------------------------------------------------------- write chain

qsizetype FileLink::queuedOps() const
{
    return qsizetype(m_chain->ops.size());
}

void FileLink::enqueue(Op op)
{
    auto &ops = m_chain->ops;
    // Small chunks share one write, so that the chain holds a few operations
    // per window whatever slices the sender cuts.
    if (op.kind == Op::Kind::Write && !ops.empty()) {
        Op &last = *ops.back();
        if (last.kind == Op::Kind::Write && last.owner == op.owner
            && last.bytes.size() + op.bytes.size() <= ChunkSize) {
            last.bytes += op.bytes;
            return pump(m_chain);
        }
    }
    ops.push_back(std::make_unique<Op>(std::move(op)));
    pump(m_chain);
}

// Operations of a transfer that no longer runs would do nothing at their turn
// (a queued open would only open a file to abort it): dropping them at once
// keeps a peer that starts and cancels in a loop from filling the chain.
void FileLink::dropQueuedOps(const TransferPtr &transfer)
{
    std::erase_if(m_chain->ops, [&](const auto &op) {
        if (op->owner != transfer || op->kind == Op::Kind::Abort)
            return false;
        m_pendingWrite -= op->bytes.size();
        return true;
    });
}

void FileLink::pump(const std::shared_ptr<Chain> &chain)
{
    if (chain->pumping)
        return;
    chain->pumping = true;
    while (!chain->running && !chain->ops.empty()) {
        auto op = std::move(chain->ops.front());
        chain->ops.pop_front();
        chain->running = true;
        auto done = once<>(std::function<void()>([chain] {
            chain->running = false;
            pump(chain);
        }));
        if (chain->link)
            chain->link->runOp(*op, std::move(done));
        else
            op->sink->abort([s = op->sink, done = std::move(done)] { done(); });
    }
    chain->pumping = false;
}

void FileLink::runOp(Op &op, std::function<void()> done)
{
    switch (op.kind) {
    case Op::Kind::Open:
        return openSinkFor(op.owner, std::move(done));
    case Op::Kind::Write:
        return writeChunk(op.owner, op.bytes, std::move(done));
    case Op::Kind::Finish:
        return finishIncoming(op.owner, std::move(done));
    case Op::Kind::Abort:
        return op.sink->abort([s = op.sink, done = std::move(done)] { done(); });
    }
}

void FileLink::openSinkFor(const TransferPtr &transfer, std::function<void()> done)
{
    auto weak = std::weak_ptr<FileLink *>(m_self);
    auto ready = once<std::unique_ptr<TransferSink>>([weak, transfer, done](std::unique_ptr<TransferSink> opened) {
        std::shared_ptr<TransferSink> sink(std::move(opened));
        auto self = weak.lock();
        if (!self || !transfer->isRunning()) {
            if (sink)
                return sink->abort([sink, done] { done(); });
            return done();
        }
        FileLink &link = **self;
        if (!sink) {
            transfer->m_state = TransferState::Failed;
            transfer->m_error = QStringLiteral("refused");
            Json j = Sender::control(transfer->id(), "error");
            j["reason"] = "refused";
            link.sendJson(j);
            link.report(transfer);
        } else {
            link.m_sink = std::move(sink);
            link.m_sinkOwner = transfer;
        }
        done();
    });
    if (!m_io.openSink)
        return ready(nullptr);
    try {
        m_io.openSink(transfer->name(), transfer->size(), ready);
    } catch (const std::exception &) {
        ready(nullptr);
    }
}

void FileLink::writeChunk(const TransferPtr &transfer, const QByteArray &bytes, std::function<void()> done)
{
    const qint64 n = bytes.size();
    if (!m_sink || m_sinkOwner != transfer || !transfer->isRunning()) {
        m_pendingWrite -= n;
        return done();
    }
    auto sink = m_sink;
    auto weak = std::weak_ptr<FileLink *>(m_self);
    sink->add(bytes, once<bool>([weak, transfer, n, sink, done](bool ok) {
        auto self = weak.lock();
        if (self) {
            FileLink &link = **self;
            link.m_pendingWrite -= n;
            if (!ok) {
                link.failIncoming(transfer, QStringLiteral("io"));
            } else if (transfer == link.m_incoming && transfer->isRunning()) {
                link.m_written += n;
                link.maybeAcknowledge(transfer);
            }
        }
        done();
    }));
}

void FileLink::finishIncoming(const TransferPtr &transfer, std::function<void()> done)
{
    std::shared_ptr<TransferSink> sink;
    if (m_sinkOwner == transfer) {
        sink = std::move(m_sink);
        m_sink.reset();
        m_sinkOwner.reset();
    }
    // Bytes the sink took, not bytes received: a chunk that came after "end"
    // is still queued behind this finish, and the file would be short.
    const bool whole = transfer == m_incoming && m_written == transfer->size();
    if (transfer->isRunning() && sink && whole)
        return closeSink(transfer, sink, std::move(done));
    if (transfer->isRunning()) {
        transfer->m_state = TransferState::Failed;
        transfer->m_error = QStringLiteral("io");
        Json j = Sender::control(transfer->id(), "error");
        j["reason"] = "io";
        sendJson(j);
        report(transfer);
    }
    if (sink)
        return sink->abort([sink, done] { done(); });
    done();
}

void FileLink::closeSink(
    const TransferPtr &transfer, const std::shared_ptr<TransferSink> &sink, std::function<void()> done)
{
    auto weak = std::weak_ptr<FileLink *>(m_self);
    sink->close(once<bool, std::optional<QString>>([weak, transfer, sink, done](bool ok, std::optional<QString> path) {
        auto self = weak.lock();
        if (!ok) {
            if (self && transfer->isRunning()) {
                transfer->m_state = TransferState::Failed;
                transfer->m_error = QStringLiteral("io");
                Json j = Sender::control(transfer->id(), "error");
                j["reason"] = "io";
                (*self)->sendJson(j);
                (*self)->report(transfer);
            }
            return sink->abort([sink, done] { done(); });
        }
        // Cancelled while closing: the file is complete, but the transfer's end stands.
        if (self && transfer->isRunning()) {
            transfer->m_path = path;
            transfer->m_state = TransferState::Done;
            Json j = Sender::control(transfer->id(), "ok");
            if (path)
                j["path"] = json::str(*path);
            (*self)->sendJson(j);
            (*self)->report(transfer);
        }
        done();
    }));
}

// ------------------------------------------------------------ name rule

QString FileLink::clean(const QString &name)
{
    QString n = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    for (QChar &c : n) {
        const char16_t u = c.unicode();
        if (u < 32 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'|' || u == u'?' || u == u'*')
            c = QLatin1Char('_');
    }
    n = withoutDotsOrSpaceAt(n, Edge::Both);
    if (n.isEmpty())
        return QStringLiteral("file");
    if (isReservedName(n))
        n.prepend(QLatin1Char('_'));
    if (n.size() > MaxNameChars) {
        const QString ext = extensionOf(n);
        n = leftOnBoundary(n, MaxNameChars - ext.size()) + ext;
    }
    // A cut can leave a dot or a space at the end, or leave a reserved name
    // ("con" and a run of spaces before the cut); the name that comes out
    // cleans to itself.
    n = withoutDotsOrSpaceAt(capBytes(n), Edge::End);
    if (isReservedName(n))
        n.prepend(QLatin1Char('_'));
    return n;
}

} // namespace hvt
