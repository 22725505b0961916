#include "files/files_controller.h"

#include "files/received_files_io.h"
#include "rtc/peer_link.h"

#include "data_channel.h"
#include "peer_json.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace hvt::files {

namespace {

FsListing listingWith(const QString &path, const char *error)
{
    Json j = Json::object();
    j["path"] = json::str(path);
    j["entries"] = Json::array();
    j["more"] = false;
    j["error"] = error;
    return FsListing::fromJson(j);
}

} // namespace

FilesController::FilesController(rtc::SessionContext context, Device device, QObject *parent)
    : RelaySession(context, std::move(device), rtc::SessionKind::Files, parent)
{
}

FilesController::~FilesController()
{
    dispose();
}

FilesPhase FilesController::phase() const
{
    // Before the hello, an idle controller is as good as starting.
    static constexpr FilesPhase byStage[]
        = { FilesPhase::Starting, FilesPhase::Starting, FilesPhase::Connected, FilesPhase::Ended, FilesPhase::Failed };
    return byStage[int(stage())];
}

QString FilesController::previewKey(const FsEntry &entry)
{
    const QString time
        = entry.modified() ? QString::number(entry.modified()->msecsSinceEpoch()) : QStringLiteral("null");
    return entry.path() + QLatin1Char('|') + QString::number(entry.size()) + QLatin1Char('|') + time;
}

// ------------------------------------------------------------------ session

void FilesController::start()
{
    if (stage() != rtc::Stage::idle || isDisposed())
        return;
    beginAttempt();
    armGuard(StartGuardMs);
    sendStart();
}

void FilesController::onGuard()
{
    if (stage() != rtc::Stage::starting)
        return;
    fail(!relay()->sid() || !relay()->isReady() ? rtc::EndReason::noAnswer : rtc::EndReason::failed);
}

// A link lost once the child had answered is not a session that never came
// up: what was under way (a listing, a download) was cut off.
void FilesController::onLost(const rtc::Loss &loss)
{
    fail(loss.reason(connected() ? rtc::EndReason::network : rtc::EndReason::failed), loss.failure);
}

QCoro::Task<bool> FilesController::buildPeer(rtc::PeerLink &link)
{
    DataChannel *channel = link.peer().createDataChannel(
        QStringLiteral("files"), media::DataChannelOptions::reliable(media::sessionChannelProtocol()));
    if (!channel)
        co_return false;
    m_channel = channel;
    FileLink::Io io = FileLink::channelIo(*channel);
    io.openSink = [this](const QString &name, qint64, FileLink::SinkReady ready) { openSink(name, std::move(ready)); };
    io.onTransfer = [this](const TransferPtr &transfer) { onTransfer(transfer); };
    m_link = std::make_shared<FileLink>(std::move(io), context().clock);
    const std::weak_ptr<FileLink> fileLink = m_link;
    connect(channel, &DataChannel::binaryReceived, this, [fileLink](const QByteArray &bytes) {
        if (auto l = fileLink.lock())
            l->onBinary(bytes);
    });
    connect(channel, &DataChannel::textReceived, this, &FilesController::onText);
    QPointer<rtc::PeerLink> guard(&link);
    connect(channel, &DataChannel::closed, this, [this, guard] {
        if (!isActive() || !guard || guard != this->link())
            return;
        // A link that failed closes its channels too: that is a lost child,
        // not the child ending the session.
        const media::PeerState state = guard->peer().state();
        if (state == media::PeerState::Failed || state == media::PeerState::Disconnected)
            onLost(rtc::Loss {});
        else
            close(rtc::Stage::ended, { rtc::EndReason::device, nullptr });
    });
    co_return true;
}

bool FilesController::sendJson(const Json &message)
{
    return m_channel && m_channel->sendText(QString::fromUtf8(json::dump(message)));
}

// The link closes with the session: transfers still running end as "closed"
// and their partial files go; listings and the folder's wait end too.
void FilesController::releaseKind()
{
    if (auto link = std::move(m_link)) {
        link->close();
        QTimer::singleShot(0, [old = std::move(link)] {});
    }
    m_channel = nullptr;
    // Stopped, not freed: this may run from the check's own callback.
    if (m_stallCheck)
        m_stallCheck->stop();
    for (auto &[req, pending] : std::exchange(m_pendingLists, {}))
        pending.listing.resolve(listingWith(QString(), "closed"));
    settleFolderWait(Outcome::Closed);
}

// ------------------------------------------------------------------ channel

void FilesController::onText(const QString &text)
{
    if (!isActive())
        return;
    if (m_link && m_link->onText(text))
        return;
    const std::optional<Json> parsed = rtc::channelMessage(text);
    if (!parsed)
        return;
    const Json &message = *parsed;
    const QString type = json::textIfString(message, "t").value_or(QString());
    if (type == QLatin1String("hello")) {
        onHello(message);
    } else if (type == QLatin1String("ls")) {
        const auto req = json::wholeIfInRange(message, "req", INT_MIN, INT_MAX);
        auto it = req ? m_pendingLists.find(*req) : m_pendingLists.end();
        if (it == m_pendingLists.end())
            return; // late, or never asked for
        media::Deferred<FsListing> waiter = it->second.listing;
        m_pendingLists.erase(it);
        try {
            waiter.resolve(FsListing::fromJson(message));
        } catch (const std::exception &) {
            waiter.resolve(listingWith(json::textIfString(message, "path").value_or(QString()), "denied"));
        }
    } else if (type == QLatin1String("getError")) {
        const QString reason = json::textIfString(message, "reason").value_or(QStringLiteral("denied"));
        if (m_folderWait && !m_folderWait->transfer) {
            settleFolderWait(reason == QLatin1String("busy") ? Outcome::Busy : Outcome::Refused);
            return;
        }
        m_fileError = reason;
        notify();
    }
}

void FilesController::onHello(const Json &message)
{
    m_access = json::textIfString(message, "access").value_or(QStringLiteral("full"));
    m_roots.clear();
    if (const Json *roots = json::member(message, "roots"); roots && roots->is_array()) {
        for (const Json &root : *roots) {
            if (!root.is_object())
                continue;
            try {
                m_roots.push_back(FsEntry::fromJson(root));
            } catch (const std::exception &) {
                // An entry we cannot read is not offered.
            }
        }
    }
    cancelGuard();
    setConnected();
    notify();
}

void FilesController::openSink(const QString &name, FileLink::SinkReady ready)
{
    QString subdir;
    if (m_folderWait && m_folderWait->transfer && m_link && m_link->incoming() == m_folderWait->transfer)
        subdir = m_folderWait->subdir;
    if (m_viewNames.contains(name) && subdir.isEmpty())
        ready(openPreviewFile(name));
    else
        ready(openReceivedFile(name, subdir));
}

void FilesController::onTransfer(const TransferPtr &transfer)
{
    const bool first = !m_transfers.contains(transfer);
    if (first)
        m_transfers.append(transfer);
    const bool incoming = transfer->dir() == TransferDir::Incoming;
    if (incoming && m_folderWait && !m_folderWait->transfer && transfer->isRunning()
        && transfer->name() == m_folderWait->name)
        m_folderWait->transfer = transfer;
    // A file asked for with "View" goes to the preview folder (a folder's files never do).
    const bool ofFolder = m_folderWait && m_folderWait->transfer == transfer;
    if (first && incoming && !ofFolder && m_viewNames.contains(transfer->name()))
        m_previewTransfers.insert(transfer.get());
    if (incoming && !transfer->isRunning() && m_folderWait && m_folderWait->transfer == transfer) {
        const bool saved = transfer->state() == TransferState::Done;
        const bool busy = transfer->error() == QLatin1String("busy");
        settleFolderWait(saved ? Outcome::Saved : busy ? Outcome::Busy : Outcome::Failed);
    }
    if (transfer->state() == TransferState::Done && transfer->path() && m_viewNames.contains(transfer->name())
        && !m_openedPreviews.contains(transfer.get())) {
        m_viewNames.remove(transfer->name());
        m_openedPreviews.insert(transfer.get());
        const QString key = m_pendingPreviewKeys.take(transfer->name());
        if (!key.isEmpty())
            m_previews.insert(key, *transfer->path());
        launchReceivedFile(*transfer->path());
    }
    watchStall();
    notify();
}

// ------------------------------------------------------------------ stalls

qint64 FilesController::runningBytes() const
{
    qint64 sum = 0;
    for (const TransferPtr &t : m_transfers)
        if (t->isRunning())
            sum += t->bytes();
    return sum;
}

// While a transfer runs, its bytes must move: a child that stopped sending
// with the link up (or vanished on an idle link) is lost after StallLimitMs.
void FilesController::watchStall()
{
    const bool running
        = std::any_of(m_transfers.cbegin(), m_transfers.cend(), [](const TransferPtr &t) { return t->isRunning(); });
    if (!running || !isActive()) {
        if (m_stallCheck)
            m_stallCheck->stop();
        return;
    }
    const qint64 bytes = runningBytes();
    if (bytes != m_stallBytes) {
        m_stallBytes = bytes;
        m_lastMoveMs = context().clock.now().msecsSinceEpoch();
    }
    if (!m_stallCheck) {
        m_stallCheck = context().clock.createTimer();
        m_stallCheck->setSingleShot(false);
        m_stallCheck->setCallback([this] { checkStall(); });
    }
    if (!m_stallCheck->isActive()) {
        m_lastMoveMs = context().clock.now().msecsSinceEpoch();
        m_stallCheck->start(StallCheckMs);
    }
}

void FilesController::checkStall()
{
    watchStall();
    if (!m_stallCheck->isActive())
        return;
    if (context().clock.now().msecsSinceEpoch() - m_lastMoveMs < StallLimitMs)
        return;
    m_stallCheck->stop();
    qDebug().noquote() << QStringLiteral("HVT files: no bytes for %1 ms with a transfer running").arg(StallLimitMs);
    onLost(rtc::Loss {});
}

// ------------------------------------------------------------------ operations

QCoro::Task<FsListing> FilesController::list(QString path)
{
    if (path.isEmpty()) {
        Json j = Json::object();
        j["path"] = "";
        Json entries = Json::array();
        for (const FsEntry &root : m_roots)
            entries.push_back(root.toJson());
        j["entries"] = entries;
        j["more"] = false;
        co_return FsListing::fromJson(j);
    }
    if (!m_channel || !connected())
        co_return listingWith(path, "closed");
    const int req = ++m_nextReq;
    media::Deferred<FsListing> waiter;
    PendingList pending;
    pending.listing = waiter;
    pending.timer = context().clock.singleShot(ListTimeoutMs, [this, req, path] {
        auto it = m_pendingLists.find(req);
        if (it == m_pendingLists.end())
            return;
        media::Deferred<FsListing> late = it->second.listing;
        m_pendingLists.erase(it);
        late.resolve(listingWith(path, "timeout"));
    });
    m_pendingLists.emplace(req, std::move(pending));
    Json ask = Json::object();
    ask["t"] = "ls";
    ask["req"] = req;
    ask["path"] = json::str(path);
    sendJson(ask);
    co_return co_await waiter;
}

void FilesController::get(const FsEntry &entry, bool view)
{
    if (!m_channel || entry.isDir() || !connected())
        return;
    const QString name = FileLink::clean(entry.name());
    if (view) {
        const QString key = previewKey(entry);
        const QString existing = m_previews.value(key);
        if (!existing.isEmpty() && previewStillThere(existing)) {
            launchReceivedFile(existing);
            return;
        }
        m_pendingPreviewKeys.insert(name, key);
        m_viewNames.insert(name);
    } else {
        m_viewNames.remove(name);
    }
    m_fileError.reset();
    Json ask = Json::object();
    ask["t"] = "get";
    ask["path"] = json::str(entry.path());
    sendJson(ask);
    notify();
}

void FilesController::cancel(const TransferPtr &transfer)
{
    if (m_link)
        m_link->cancel(transfer);
}

void FilesController::clearFileError()
{
    if (!m_fileError)
        return;
    m_fileError.reset();
    notify();
}

void FilesController::clearFolderResult()
{
    if (!m_folderResult)
        return;
    m_folderResult.reset();
    notify();
}

} // namespace hvt::files
