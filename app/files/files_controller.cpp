#include "files/files_controller.h"

#include "files/received_files_io.h"
#include "media/peer_connection.h"
#include "media/rc_relay.h"
#include "media/rtc_data_channel.h"
#include "net/family_store.h"
#include "peer_json.h"

#include <QDebug>
#include <QTimer>

#include <climits>

namespace hvt::files {

namespace {

using media::PeerConnection;
using media::RcRelay;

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

FilesController::FilesController(FamilyStore &store, Device device, QObject *parent)
    : FilesController(store, std::move(device), store.clock(), parent)
{
}

FilesController::FilesController(FamilyStore &store, Device device, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_device(std::move(device))
    , m_clock(clock)
{
}

FilesController::~FilesController()
{
    m_disposed = true;
    close(FilesPhase::Ended);
}

void FilesController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QString FilesController::previewKey(const FsEntry &entry)
{
    const QString time = entry.modified() ? QString::number(entry.modified()->msecsSinceEpoch()) : QStringLiteral("null");
    return entry.path() + QLatin1Char('|') + QString::number(entry.size()) + QLatin1Char('|') + time;
}

// ------------------------------------------------------------------ session

void FilesController::start()
{
    if (m_relay || m_disposed)
        return;
    m_relay = std::make_unique<RcRelay>(m_store, m_device.id, media::SessionKind::Files);
    connect(m_relay.get(), &RcRelay::started, this, [this] {
        m_started = true;
        makeOffer();
    });
    connect(m_relay.get(), &RcRelay::error, this,
        [this](std::optional<int> code) { fail(RcRelay::errorReason(media::SessionKind::Files, code)); });
    connect(m_relay.get(), &RcRelay::ended, this, [this](bool byParent) {
        if (!active())
            return;
        m_reason = byParent ? QStringLiteral("parent") : QStringLiteral("device");
        close(FilesPhase::Ended);
    });
    connect(m_relay.get(), &RcRelay::answerFailed, this, [this](const QString &why) {
        qDebug("files: the child's answer was refused: %s", qPrintable(why));
        fail(QStringLiteral("failed"));
    });
    m_startTimer = m_clock.singleShot(StartGuardMs, [this] {
        if (m_phase != FilesPhase::Starting)
            return;
        fail(!m_started || !m_relay->isReady() ? QStringLiteral("noAnswer") : QStringLiteral("failed"));
    });
    startRelay();
}

QCoro::Task<void> FilesController::startRelay()
{
    QPointer<FilesController> self(this);
    bool sent = true;
    try {
        co_await m_relay->start();
    } catch (const std::exception &e) {
        qDebug("files: the session could not be started: %s", e.what());
        sent = false;
    }
    if (self && !sent && m_phase == FilesPhase::Starting)
        fail(QStringLiteral("failed"));
}

QCoro::Task<void> FilesController::makeOffer()
{
    QPointer<FilesController> self(this);
    auto *peer = new PeerConnection(m_relay->peerConfig(), this);
    if (!active()) {
        peer->deleteLater();
        co_return;
    }
    replacePeer(peer);
    QPointer<PeerConnection> guard(peer);
    m_channel = peer->isValid() ? peer->createDataChannel(QStringLiteral("files")) : nullptr;
    if (!m_channel) {
        fail(QStringLiteral("failed"));
        co_return;
    }
    FileLink::Io io = FileLink::channelIo(*m_channel);
    io.openSink = [this](const QString &name, qint64, FileLink::SinkReady ready) { openSink(name, std::move(ready)); };
    io.onTransfer = [this](const TransferPtr &transfer) { onTransfer(transfer); };
    m_link = std::make_shared<FileLink>(std::move(io), m_clock);
    const std::weak_ptr<FileLink> link = m_link;
    connect(m_channel, &DataChannel::binaryReceived, this, [link](const QByteArray &bytes) {
        if (auto l = link.lock())
            l->onBinary(bytes);
    });
    connect(m_channel, &DataChannel::textReceived, this, &FilesController::onText);
    connect(m_channel, &DataChannel::closed, this, [this, guard] {
        if (!active() || guard != m_peer)
            return;
        m_reason = QStringLiteral("device");
        close(FilesPhase::Ended);
    });
    connect(peer, &PeerConnection::localCandidate, this, [this, guard](const media::IceCandidate &candidate) {
        if (guard == m_peer && m_relay)
            m_relay->sendCandidate(candidate);
    });
    connect(peer, &PeerConnection::stateChanged, this, [this, guard](media::PeerState state) {
        if (guard == m_peer && state == media::PeerState::Failed && active())
            fail(QStringLiteral("failed"));
    });
    m_relay->attach(peer, peer);
    try {
        const media::SessionDescription offer = co_await peer->createOffer();
        if (!self || !guard || guard != m_peer || !active())
            co_return;
        co_await peer->setLocalDescription(offer);
        if (!self || !guard || guard != m_peer || !active())
            co_return;
        m_relay->sendDescription(offer);
    } catch (const std::exception &e) {
        if (!self || guard != m_peer || !active())
            co_return;
        qDebug("files: no offer: %s", e.what());
        fail(QStringLiteral("failed"));
    }
}

// A new peer closes the one it replaces, with its link: transfers still
// running on the old link end as "closed", and their partial files go.
void FilesController::replacePeer(PeerConnection *peer)
{
    if (m_link) {
        m_link->close();
        QTimer::singleShot(0, [old = std::move(m_link)] {});
    }
    if (m_relay)
        m_relay->detach();
    m_channel = nullptr;
    if (m_peer) {
        m_peer->close();
        m_peer->deleteLater();
    }
    m_peer = peer;
}

bool FilesController::sendJson(const Json &message)
{
    return m_channel && m_channel->sendText(QString::fromUtf8(json::dump(message)));
}

void FilesController::fail(const QString &reason)
{
    if (!active())
        return;
    m_reason = reason;
    if (m_relay)
        m_relay->endDetached();
    close(FilesPhase::Failed);
}

QCoro::Task<void> FilesController::end()
{
    if (!active())
        co_return;
    QPointer<FilesController> self(this);
    m_reason = QStringLiteral("parent");
    if (m_relay)
        co_await m_relay->end();
    if (self)
        close(FilesPhase::Ended);
}

void FilesController::close(FilesPhase phase)
{
    if (!active())
        return;
    m_phase = phase;
    m_startTimer.reset();
    auto link = m_link;
    if (link)
        link->close();
    for (auto &[req, pending] : std::exchange(m_pendingLists, {}))
        pending.listing.resolve(listingWith(QString(), "closed"));
    settleFolderWait(Outcome::Closed);
    replacePeer(nullptr);
    notify();
}

void FilesController::dispose()
{
    if (active()) {
        m_reason = QStringLiteral("parent");
        if (m_relay)
            m_relay->endDetached();
        close(FilesPhase::Ended);
    }
    m_disposed = true;
    m_startTimer.reset();
    if (m_relay)
        m_relay->stop();
}

// ------------------------------------------------------------------ channel

void FilesController::onText(const QString &text)
{
    if (!active())
        return;
    if (m_link && m_link->onText(text))
        return;
    Json message;
    try {
        message = json::parse(text.toUtf8());
    } catch (const std::exception &) {
        return;
    }
    if (!message.is_object())
        return;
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
    m_startTimer.reset();
    m_phase = FilesPhase::Connected;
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
    if (!m_transfers.contains(transfer))
        m_transfers.append(transfer);
    const bool incoming = transfer->dir() == TransferDir::Incoming;
    if (incoming && m_folderWait && !m_folderWait->transfer && transfer->isRunning()
        && transfer->name() == m_folderWait->name)
        m_folderWait->transfer = transfer;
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
    notify();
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
    if (!m_channel || m_phase != FilesPhase::Connected)
        co_return listingWith(path, "closed");
    const int req = ++m_nextReq;
    media::Deferred<FsListing> waiter;
    PendingList pending;
    pending.listing = waiter;
    pending.timer = m_clock.singleShot(ListTimeoutMs, [this, req, path] {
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
    if (!m_channel || entry.isDir() || m_phase != FilesPhase::Connected)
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
