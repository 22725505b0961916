/*
 * Drives one session from the parent's side: start() arms a guard and sends the request,
 * onStarted() offers a peer link, and for a lite child onReady() sets up LiteFrames instead. User
 * events pass through input() to sendNow(), which picks the lite path, the move channel, the wheel
 * batch or the input channel. The child's answers come back through onCtlText(), the frames
 * channel or onLite() and end in notify(). Failure callbacks look at m_restarting first, because a
 * restart follows its own schedule. Handlers on ctl and frames compare their channel with the
 * current member, so late data of a replaced link is ignored.
 */
#include "remote/remote_controller.h"

#include "files/received_files_io.h"
#include "rtc/peer_link.h"

#include "data_channel.h"
#include "media/video_frames.h"
#include "net/family_store.h"
#include "peer_json.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace hvt::remote {

namespace {

using rtc::EndReason;

const char *platformName(DevicePlatform platform)
{
    return wireName(platform);
}

bool rcEditingKey(const QString &k)
{
    static const QStringList keys = { "a", "c", "v", "x", "z", "y", "f", "s" };
    // The match is exact and case-sensitive: "c" is remapped, "C" is not.
    return keys.contains(k);
}

double clampWheel(double v)
{
    return std::clamp(v, -RemoteController::WheelStepLimit, RemoteController::WheelStepLimit);
}

} // namespace

// Swaps a single modifier and keeps the others. For a Mac child ctrl+shift+z becomes meta+shift+z;
// for another child with a Mac parent meta+c becomes ctrl+c. A chord that holds both ctrl and meta
// is left alone, since neither can stand in for the other.
KeyPress remoteShortcut(const KeyPress &press, bool childIsMac, bool parentIsMac)
{
    if (!rcEditingKey(press.k))
        return press;
    TextSet mods = press.mods;
    const bool ctrl = mods.count(QStringLiteral("ctrl"));
    const bool meta = mods.count(QStringLiteral("meta"));
    if (childIsMac) {
        if (ctrl && !meta) {
            mods.erase(QStringLiteral("ctrl"));
            mods.insert(QStringLiteral("meta"));
        }
    } else if (parentIsMac && meta && !ctrl) {
        mods.erase(QStringLiteral("meta"));
        mods.insert(QStringLiteral("ctrl"));
    }
    return KeyPress(press.k, mods);
}

RemoteEnvironment RemoteEnvironment::system()
{
    RemoteEnvironment env;
    env.readClipboard = []() -> std::optional<QString> {
        // A clipboard needs a GUI application. Under a plain QCoreApplication the cast gives null
        // and the read reports none.
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!app || !QGuiApplication::clipboard())
            return std::nullopt;
        return QGuiApplication::clipboard()->text();
    };
    env.writeClipboard = [](const QString &text) {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::clipboard())
            QGuiApplication::clipboard()->setText(text);
    };
    env.openSink = [](const QString &name) { return files::openReceivedFile(name); };
    return env;
}

// m_clock is a reference, so the clock must outlive the controller and its timers.
RemoteController::RemoteController(
    rtc::SessionContext context, Device device, RemoteEnvironment environment, QObject *parent)
    : RelaySession(context, std::move(device), rtc::SessionKind::Remote, parent)
    , m_clock(context.clock)
    , m_env(std::move(environment))
{
    // Belongs to the base class, so it cannot stand in the initializer list. buildPeer() names VP8
    // first as well.
    m_preferVp8 = true;
}

RemoteController::~RemoteController()
{
    // Must run here and not be left to the base destructor: by then virtual calls no longer reach
    // this class's endOnDispose(), releaseKind() and onDisposed().
    dispose();
}

RcPhase RemoteController::phase() const
{
    const rtc::Stage now = stage();
    // The session core does not tell the two apart; m_waiting does. It is set once the start was
    // accepted, and at once for every later session.
    if (now == rtc::Stage::idle || now == rtc::Stage::starting)
        return m_waiting ? RcPhase::Waiting : RcPhase::Starting;
    if (now == rtc::Stage::connected)
        return RcPhase::Connected;
    return now == rtc::Stage::ended ? RcPhase::Ended : RcPhase::Failed;
}

std::optional<EndReason> RemoteController::reason() const
{
    return m_restarting ? std::nullopt : endReason();
}

bool RemoteController::lite() const
{
    // An Android child is lite whatever its status says.
    return device().status.isLite() || device().platform == DevicePlatform::android;
}

bool RemoteController::secureDesk() const
{
    // With no desk name known the desktop counts as ordinary. The case is ignored, so "Default" is
    // ordinary too, while any other name is secure.
    return m_deskName && m_deskName->toLower() != QLatin1String("default");
}

std::optional<QByteArray> RemoteController::secureFrame() const
{
    if (secureDesk() && m_screenFrames.hasFrame())
        return m_screenFrames.frame();
    return std::nullopt;
}

std::optional<QByteArray> RemoteController::stillFrame() const
{
    // A lite picture wins; the secure frame is the fallback when there is none.
    return m_liteFrame ? m_liteFrame : secureFrame();
}

void RemoteController::setStickyMods(TextSet mods)
{
    // An equal set emits nothing. This state has a signal of its own and does not go through
    // notify().
    if (mods == m_stickyMods)
        return;
    m_stickyMods = std::move(mods);
    if (!isDisposed())
        Q_EMIT stickyModsChanged();
}

media::VideoFrames *RemoteController::renderer() const
{
    return m_video;
}

DataChannel *RemoteController::inputChannel() const
{
    return m_input;
}
DataChannel *RemoteController::moveChannel() const
{
    return m_move;
}
DataChannel *RemoteController::ctlChannel() const
{
    return m_ctl;
}

void RemoteController::mark(const char *what)
{
    // Each session begins with "start", so the times logged after it count from the latest
    // attempt, not from the first.
    if (qstrcmp(what, "start") == 0)
        m_stopwatch.restart();
    qDebug("rc-time %s %s %lldms", platformName(device().platform), what,
        m_stopwatch.isValid() ? qint64(m_stopwatch.elapsed()) : 0LL);
}

// ------------------------------------------------------------------ session

void RemoteController::start()
{
    // Works once per controller; later sessions come from newSession(), which does not pass
    // through here.
    if (m_started || isDisposed())
        return;
    m_started = true;
    beginAttempt();
    beginSession();
}

void RemoteController::beginSession()
{
    // The guard is armed before the request goes out, so a request that gets no answer still ends.
    armGuard(StartTimeoutMs);
    mark("start");
    sendStart();
}

void RemoteController::startFailed(std::exception_ptr failure)
{
    // During a restart a failed start is expected while the computer is down. The timer already
    // armed brings the next try, so nothing is reported.
    if (!m_restarting)
        fail(EndReason::failed, failure);
}

void RemoteController::onGuard()
{
    // A guard that fires after the session connected or ended must not disturb it.
    if (phase() != RcPhase::Starting && phase() != RcPhase::Waiting)
        return;
    if (m_restarting)
        reconnect();
    else
        fail(EndReason::timeout);
}

// A new relay session on the same page: everything of the old link goes,
// including its peer and file link, before anything of the new one exists.
// It waits as a first start does: the page shows its panel, not a picture
// that stopped, and the start guard ends a retry that never connects.
void RemoteController::newSession()
{
    cancelGuard();
    // A value left from the old link would make onRelayEnded() take a healthy new session for a
    // dropped one.
    m_dropped = false;
    dropChannels();
    startOver();
    beginAttempt(); // also brings back a session the computer ended as it restarted
    // Without LiteFrames, onLite() takes no picture data and sendNow() leaves the lite path until
    // onReady() builds a new one.
    m_liteFrames.reset();
    m_liteFrame.reset();
    m_screenFrames.clear();
    m_video = nullptr;
    m_waiting = true;
    notify();
    beginSession();
}

void RemoteController::retry()
{
    // Never set back, so the limit covers the controller's whole life: one retry before a peer
    // link was seen, three in total after. A retry spent before the first connection leaves two.
    // Reconnects of a restart are not counted.
    ++m_retries;
    newSession();
}

void RemoteController::restart()
{
    if (isDisposed())
        return;
    m_restarting = true;
    notify();
    // The lambda captures nothing because its temporary object is gone while the coroutine may
    // still be suspended. Parameters live in the coroutine's frame: the device is held by value,
    // but the store is a reference and must outlive the command.
    [](FamilyStore &store, Device device) -> QCoro::Task<void> {
        try {
            auto task = store.deviceOps().command(std::move(device), DeviceCommandType::restart);
            co_await std::move(task);
        } catch (const std::exception &e) {
            // Only logged: the schedule below runs whether or not the command succeeded.
            qDebug("remote: the restart command failed: %s", e.what());
        }
    }(context().store, device());
    // Undisturbed, the tries come at 75 s, 90 s and so on up to 345 s. The call at 360 s meets the
    // deadline and gives up.
    m_reconnectDeadline = m_clock.now().addMSecs(RestartWindowMs);
    armReconnect(RestartFirstMs);
}

void RemoteController::armReconnect(qint64 ms)
{
    // There is one handle, so arming again replaces the pending try and does not add a second.
    m_reconnectTimer = m_clock.singleShot(ms, [this] { reconnect(); });
}

// Reached from the timer and also from the guard, a failed offer or answer and a lost link, so the
// deadline is checked here for all of them.
void RemoteController::reconnect()
{
    if (isDisposed() || !m_restarting)
        return;
    if (m_reconnectDeadline && m_clock.now() >= *m_reconnectDeadline) {
        // Cleared before the ending is set, because reason() hides the reason while a restart is
        // under way.
        m_restarting = false;
        m_reconnectTimer.reset();
        if (isActive())
            fail(EndReason::timeout);
        else
            // The restart ended the old session; the page must show why it
            // never came back, not the old ending.
            settle(rtc::Stage::failed, { EndReason::timeout, nullptr });
        return;
    }
    newSession();
    // Armed right away and not after a failure: a try that hears nothing is replaced after 15 s,
    // well before its 45 s guard would fire.
    armReconnect(RestartNextMs);
}

void RemoteController::onStarted()
{
    mark("started");
    m_waiting = true;
    notify();
    if (!lite())
        offer();
}

void RemoteController::onRelayError(std::optional<int> code)
{
    // In a restart this code only moves the next try to 15 s from now. Any other code, or none at
    // all, gives the restart up; the flag goes first so that reason() shows the error.
    if (m_restarting && code == 409) {
        armReconnect(RestartNextMs);
        return;
    }
    m_restarting = false;
    RelaySession::onRelayError(code);
}

void RemoteController::onReady(int count)
{
    mark("ready");
    if (lite()) {
        // The callback can outlive the relay, so it holds a guarded pointer and drops messages
        // once the relay is gone.
        QPointer<rtc::RcRelay> relay(this->relay());
        m_liteFrames = std::make_unique<LiteFrames>([relay](const Json &message) {
            if (relay)
                relay->sendSignal(message);
        });
        // LiteFrames is new in each session and does not know the level chosen earlier, so
        // anything but "auto" is told to it again.
        if (m_quality != QLatin1String("auto"))
            m_liteFrames->quality(m_quality);
        return;
    }
    // The relay sends what waited for readiness, the offer among it, in
    // order; a first "ready" before the offer is done lets the offer go out
    // when it is. A later "ready" means the child started its side over: it
    // needs a new offer on a new peer.
    if (count > 1) {
        dropChannels();
        offer();
    }
}

void RemoteController::onRelayEnded(bool byParent)
{
    // Retries only an ending that looks like an accident: not by the parent, and either before the
    // session connected or after its link dropped. An end while the link is up is taken as meant.
    // During a restart no retry is spent, as the reconnect timer carries on.
    if (!byParent && !lite() && !m_restarting && !isDisposed() && m_retries < retryLimit()
        && (phase() != RcPhase::Connected || m_dropped)) {
        retry();
        return;
    }
    RelaySession::onRelayEnded(byParent);
}

void RemoteController::onAnswerFailed()
{
    if (m_restarting)
        reconnect();
    else
        fail(EndReason::failed);
}

// ------------------------------------------------------------------ offer

media::PeerConfig RemoteController::peerConfig() const
{
    media::PeerConfig config = RelaySession::peerConfig();
    config.lowLatency = m_env.lowLatencyVideo;
    return config;
}

QCoro::Task<bool> RemoteController::buildPeer(rtc::PeerLink &link)
{
    media::RtcPeer &peer = link.peer();
    peer.addTransceiver(
        media::MediaKind::Video, media::Direction::RecvOnly, { media::Codec::vp8(), media::Codec::vp9() });
    // Keys, buttons and control text need every message, so input and ctl are reliable. Moves may
    // be lost: a later one soon follows.
    m_input = peer.createDataChannel(
        QStringLiteral("input"), media::DataChannelOptions::reliable(media::sessionChannelProtocol()));
    m_move = peer.createDataChannel(
        QStringLiteral("move"), media::DataChannelOptions::unreliable(media::sessionChannelProtocol()));
    m_ctl = peer.createDataChannel(
        QStringLiteral("ctl"), media::DataChannelOptions::reliable(media::sessionChannelProtocol()));
    // linkChannels() dereferences m_ctl, so a channel that could not be made must end the build
    // here.
    if (!m_input || !m_move || !m_ctl)
        co_return false;
    linkChannels();
    connect(&link, &rtc::PeerLink::remoteTrack, this, [this](const media::RemoteTrack &track) {
        if (track.kind == media::MediaKind::Video)
            onVideo(track.frames);
    });
    connect(&link, &rtc::PeerLink::dataChannel, this, &RemoteController::onChildChannel);
    co_return true;
}

void RemoteController::offerFailed()
{
    if (m_restarting)
        reconnect();
    else
        fail(EndReason::failed);
}

// Needs m_ctl to be set. Builds a new file link on it and routes its messages: binary data goes to
// the file link, text to onCtlText().
void RemoteController::linkChannels()
{
    FileLink::Io io = FileLink::channelIo(*m_ctl);
    io.openSink = [this](const QString &name, qint64, FileLink::SinkReady ready) {
        ready(m_env.openSink ? m_env.openSink(name) : nullptr);
    };
    io.onTransfer = [this](const TransferPtr &transfer) { onTransfer(transfer); };
    m_link = std::make_shared<FileLink>(std::move(io), m_clock);
    // The handlers hold the link weakly, so the signal connection does not keep a dropped link
    // alive.
    const std::weak_ptr<FileLink> link = m_link;
    QPointer<DataChannel> ctl = m_ctl;
    connect(m_ctl, &DataChannel::binaryReceived, this, [this, link, ctl](const QByteArray &bytes) {
        // The channel may still deliver after dropChannels() or a new link replaced it; its bytes
        // must not reach the transfers.
        if (ctl != m_ctl)
            return;
        if (auto l = link.lock())
            l->onBinary(bytes);
    });
    connect(m_ctl, &DataChannel::textReceived, this, [this, ctl](const QString &text) {
        if (ctl == m_ctl)
            onCtlText(text);
    });
}

void RemoteController::useChannels(DataChannel *input, DataChannel *move, DataChannel *ctl)
{
    // The peer link goes first, then the channel members. With no ctl channel there is no file
    // link, and sendFile() does nothing.
    dropLink();
    dropChannels();
    m_input = input;
    m_move = move;
    m_ctl = ctl;
    if (m_ctl)
        linkChannels();
}

// The old channels and their file link close before new ones are made:
// transfers of the old link end as "closed".
void RemoteController::dropChannels()
{
    if (m_link) {
        m_link->close();
        // The last reference is let go from the event loop, since this can be reached from within
        // one of the link's own callbacks. Moving it out also leaves m_link null at once.
        QTimer::singleShot(0, [old = std::move(m_link)] {});
    }
    m_input = nullptr;
    m_move = nullptr;
    m_ctl = nullptr;
    m_frames = nullptr;
    // Wheel steps gathered for the old link must not scroll on the new one. m_transfers stays, so
    // the page can still show how the old transfers ended.
    m_wheelTimer.reset();
    m_wheelDx = m_wheelDy = 0;
}

void RemoteController::onLinkState(media::PeerState state)
{
    if (state == media::PeerState::Connected) {
        // Raises retryLimit() from 1 to 3 for good: a link that worked once is worth more tries.
        m_p2pSeen = true;
        mark("p2p");
    }
    // Recomputed on each change, so a link that recovers by itself clears the mark. onRelayEnded()
    // reads it.
    m_dropped = state == media::PeerState::Disconnected || state == media::PeerState::Failed;
}

// The link failed, stayed disconnected, or the child or the live channel went
// away: a restart tries again on its own schedule, else a bounded number of
// automatic retries.
void RemoteController::onLost(const rtc::Loss &loss)
{
    m_dropped = true;
    if (m_restarting)
        reconnect();
    else if (loss.cause == rtc::Loss::Cause::device)
        fail(EndReason::offline); // a retry would only hear that it is off
    else if (isDisposed() || m_retries >= retryLimit())
        fail(EndReason::failed, loss.failure);
    else
        retry();
}

void RemoteController::onVideo(media::VideoFrames *frames)
{
    if (!frames)
        return;
    m_video = frames;
    connect(frames, &media::VideoFrames::sizeChanged, this, [this, frames](QSize size) {
        // Ignores a source that was replaced and sizes reported before there is a picture.
        if (frames != m_video || size.width() <= 0 || size.height() <= 0)
            return;
        if (!m_videoSize)
            mark("firstFrame");
        m_videoSize = size;
        notify();
    });
    m_p2pSeen = true;
    // The arrival of the track counts as connected, so videoSize() may still be empty at this
    // point.
    connectedNow();
}

// Both ways to a connection meet here, the video track and the first lite frame. The guard and the
// reconnect timer must stop, or they would replace a working session.
void RemoteController::connectedNow()
{
    cancelGuard();
    m_restarting = false;
    m_reconnectTimer.reset();
    setConnected();
    notify();
}

void RemoteController::onChildChannel(const QString &label, DataChannel *channel)
{
    if (label != QLatin1String("frames"))
        return;
    m_frames = channel;
    connect(channel, &DataChannel::binaryReceived, this, [this, channel](const QByteArray &bytes) {
        if (channel != m_frames || !m_screenFrames.add(bytes))
            return;
        if (!m_videoSize && m_screenFrames.width() > 0 && m_screenFrames.height() > 0)
            m_videoSize = QSize(m_screenFrames.width(), m_screenFrames.height());
        // Outside a secure desktop secureFrame() gives nothing, so a new frame changes nothing the
        // page shows.
        if (secureDesk())
            notify();
    });
}

// ------------------------------------------------------------------ ctl

void RemoteController::onCtlText(const QString &text)
{
    // The file link sees the text first; what it takes is not read as a control message.
    if (m_link && m_link->onText(text))
        return;
    if (const std::optional<Json> message = rtc::channelMessage(text))
        onCtl(*message);
}

void RemoteController::onCtl(const Json &message)
{
    const QString t = json::textIfString(message, "t").value_or(QString());
    if (t == QLatin1String("screens")) {
        // Each message replaces the whole list. Entries that are not objects are skipped, a
        // missing id or name becomes empty text, and a missing "current" clears the selection.
        m_screens.clear();
        if (const Json *list = json::member(message, "list"); list && list->is_array()) {
            for (const Json &entry : *list) {
                if (!entry.is_object())
                    continue;
                const Json *id = json::member(entry, "id");
                const Json *name = json::member(entry, "name");
                m_screens.append({ id ? json::textForm(*id) : QString(), name ? json::textForm(*name) : QString() });
            }
        }
        const Json *current = json::member(message, "current");
        m_currentScreen = current ? std::optional(json::textForm(*current)) : std::nullopt;
        notify();
    } else if (t == QLatin1String("perm")) {
        TextSet missing;
        const Json *screen = json::member(message, "screen");
        const Json *ax = json::member(message, "ax");
        // Only an explicit false counts as missing. With screen false and ax absent the set holds
        // just "screen"; the next message builds it afresh.
        if (screen && screen->is_boolean() && !screen->get<bool>())
            missing.insert(QStringLiteral("screen"));
        if (ax && ax->is_boolean() && !ax->get<bool>())
            missing.insert(QStringLiteral("ax"));
        m_missingPerms = std::move(missing);
        notify();
    } else if (t == QLatin1String("permReset")) {
        // The answer came, so the wait must not turn it into "fail" later.
        m_permResetTimer.reset();
        m_permReset = json::isTrue(message, "ok") ? QStringLiteral("ok") : QStringLiteral("fail");
        notify();
    } else if (t == QLatin1String("desk")) {
        m_deskName = json::textIfString(message, "name");
        // Drops the picture on leaving the secure desktop, or the next visit would open with the
        // old one.
        if (!secureDesk())
            m_screenFrames.clear();
        notify();
    } else if (t == QLatin1String("clip")) {
        const auto text = json::textIfString(message, "text");
        // The comparison with m_lastClip stops an echo: text just sent to the child, or already
        // received, is not written again. An overlong text is ignored, not cut.
        if (!text || text->isEmpty() || text->size() > ClipMaxChars || text == m_lastClip)
            return;
        m_lastClip = *text;
        if (m_env.writeClipboard)
            m_env.writeClipboard(*text);
    }
}

bool RemoteController::sendCtl(const Json &message)
{
    // False when the channel is absent, closed or refuses the text. A lite session has no ctl
    // channel, so commands sent this way do nothing there.
    return m_ctl && m_ctl->isOpen() && m_ctl->sendText(QString::fromUtf8(json::dump(message)));
}

void RemoteController::onTransfer(const TransferPtr &transfer)
{
    // The same transfer can be reported repeatedly; it is listed once, and each report still
    // notifies.
    if (!m_transfers.contains(transfer))
        m_transfers.append(transfer);
    notify();
}

// ------------------------------------------------------------------ lite

void RemoteController::onLite(const Json &data)
{
    const QString op = json::textIfString(data, "op").value_or(QString());
    if (op == QLatin1String("st")) {
        m_screenOff = json::textIfString(data, "screen") == QLatin1String("off");
        m_screenLocked = json::isTrue(data, "locked");
        notify();
        return;
    }
    if (op == QLatin1String("err") && childIsAndroid()) {
        // Cleared first, or reason() would hide why the session failed.
        m_restarting = false;
        const Json *code = json::member(data, "code");
        fail(code && json::textForm(*code) == QLatin1String("noA11y") ? EndReason::noA11y : EndReason::unsupported);
        return;
    }
    if (!m_liteFrames || !m_liteFrames->onData(data))
        return;
    if (!m_liteFrames->lastFrame())
        return;
    m_liteFrame = m_liteFrames->lastFrame();
    if (const auto size = m_liteFrames->frameSize())
        m_videoSize = size->toSize();
    // The first picture makes the lite session connected. connectedNow() notifies by itself, hence
    // the return.
    if (phase() != RcPhase::Connected) {
        mark("firstFrame");
        connectedNow();
        return;
    }
    notify();
}

// ------------------------------------------------------------------ input

void RemoteController::input(std::shared_ptr<const RemoteInput> event)
{
    if (!event)
        return;
    // Input that follows a paste waits in the queue, or keys typed after it would reach the child
    // before the "v" does.
    if (m_pasting) {
        m_waitingInput.push_back(std::move(event));
        return;
    }
    sendNow(event);
}

void RemoteController::sendNow(const std::shared_ptr<const RemoteInput> &event)
{
    std::shared_ptr<const RemoteInput> e = event;
    // The event is shared and const, so the remapped key press is a new object. With parentIsMac
    // true, a lone meta on an editing key becomes ctrl for any child that is not a Mac.
    if (const auto *press = dynamic_cast<const KeyPress *>(e.get()))
        e = std::make_shared<KeyPress>(remoteShortcut(*press, childIsMac(), true));
    if (m_liteFrames) {
        m_liteFrames->input(e->toJson());
        return;
    }
    // A move falls through to the reliable input channel while the move channel is not open.
    if (dynamic_cast<const PointerMove *>(e.get()) && m_move && m_move->isOpen()) {
        // Skipping moves while more than 2048 bytes wait keeps the pointer from trailing behind.
        if (m_move->bufferedAmount() > MoveBacklogBytes)
            return;
        m_move->sendText(QString::fromUtf8(json::dump(e->toJson())));
        return;
    }
    if (!m_input || !m_input->isOpen())
        return;
    if (const auto *wheel = dynamic_cast<const Wheel *>(e.get())) {
        // Steps are summed and sent at most once per 40 ms, the first one starting the timer.
        // Three steps of 5 go out as one of 15. The channel is remembered so that flushWheel() can
        // tell whether the link changed meanwhile.
        m_wheelDx += wheel->dx;
        m_wheelDy += wheel->dy;
        if (!m_wheelTimer) {
            m_wheelChannel = m_input;
            m_wheelTimer = m_clock.singleShot(WheelBatchMs, [this] { flushWheel(); });
        }
        return;
    }
    m_input->sendText(QString::fromUtf8(json::dump(e->toJson())));
}

void RemoteController::flushWheel()
{
    // Frees the slot, so the next step starts a new batch.
    m_wheelTimer.reset();
    // Each axis is limited to 20 either way: a sum of 50 goes out as 20, and the other 30 are
    // dropped, not carried over. Steps of 3 and -3 cancel out and send nothing.
    const double dx = clampWheel(m_wheelDx);
    const double dy = clampWheel(m_wheelDy);
    m_wheelDx = m_wheelDy = 0;
    if (dx == 0 && dy == 0)
        return;
    if (!m_wheelChannel || m_wheelChannel != m_input || !m_wheelChannel->isOpen())
        return;
    Json j = Json::object();
    j["t"] = "w";
    j["dx"] = dx;
    j["dy"] = dy;
    m_wheelChannel->sendText(QString::fromUtf8(json::dump(j)));
}

void RemoteController::pasteShortcut(TextSet mods)
{
    // A lite child gets the plain key. During another paste the key joins the queue and is sent
    // without reading the clipboard again.
    if (lite() || m_pasting) {
        input(KeyPress(QStringLiteral("v"), mods));
        return;
    }
    m_pasting = true;
    std::optional<QString> text;
    try {
        if (m_env.readClipboard)
            text = m_env.readClipboard();
    } catch (const std::exception &) {
        // An unreadable clipboard is no obstacle: the key still goes, and the child pastes what it
        // already holds.
        text.reset();
    }
    // New text goes ahead of the key, which then waits 250 ms so the child can take it over. Text
    // that is empty, too long or already shared skips the wait.
    if (text && !text->isEmpty() && text->size() <= ClipMaxChars && text != m_lastClip) {
        m_lastClip = *text;
        Json clip = Json::object();
        clip["t"] = "clip";
        clip["text"] = json::str(*text);
        sendCtl(clip);
        m_pasteTimer = m_clock.singleShot(PasteSettleMs, [this, mods] { finishPaste(mods); });
        return;
    }
    finishPaste(mods);
}

// Takes the modifiers by value, since resetting the timer may destroy the callback that holds
// them. The key goes straight to sendNow() and so comes before everything that queued up.
void RemoteController::finishPaste(TextSet mods)
{
    m_pasteTimer.reset();
    m_pasting = false;
    sendNow(std::make_shared<KeyPress>(QStringLiteral("v"), std::move(mods)));
    // What waited follows in order, unless it starts another wait.
    while (!m_waitingInput.empty() && !m_pasting) {
        auto next = std::move(m_waitingInput.front());
        m_waitingInput.pop_front();
        sendNow(next);
    }
}

std::optional<QString> RemoteController::pasteToChild()
{
    const std::optional<QString> text = m_env.readClipboard ? m_env.readClipboard() : std::nullopt;
    if (!text || text->isEmpty())
        return std::nullopt;
    if (!m_liteFrames) {
        Json clip = Json::object();
        clip["t"] = "clip";
        clip["text"] = json::str(*text);
        if (!sendCtl(clip))
            return std::nullopt;
        // Remembered only once the text was handed over, so a failed send does not mark it as
        // shared.
        m_lastClip = *text;
        return text;
    }
    // A lite child has the text typed in pieces. At most 5000 characters are used, and 1200 go as
    // 500, 500 and 200. The caller gets back the part that was typed.
    const QString typed = text->left(LiteClipMaxChars);
    for (qsizetype at = 0; at < typed.size(); at += LiteTypeChunk)
        input(TypeText(typed.mid(at, LiteTypeChunk)));
    return typed;
}

// ------------------------------------------------------------------ commands

void RemoteController::setQuality(const QString &level)
{
    if (level == m_quality)
        return;
    // Kept for later sessions as well: onReady() hands it to the next LiteFrames.
    m_quality = level;
    if (m_liteFrames)
        m_liteFrames->quality(level);
    sendCtl(Json { { "t", "quality" }, { "level", json::toStd(level) } });
    notify();
}

void RemoteController::selectScreen(const QString &id)
{
    if (m_currentScreen == id)
        return;
    // Set before the child confirms, so the page follows at once; the next "screens" message
    // overwrites it with what the child reports.
    m_currentScreen = id;
    sendCtl(Json { { "t", "screen" }, { "id", json::toStd(id) } });
    notify();
}

void RemoteController::sendSas()
{
    sendCtl(Json { { "t", "sas" } });
}

void RemoteController::requestChildFile()
{
    sendCtl(Json { { "t", "pick" } });
}

void RemoteController::sendFile(const QString &name, qint64 size, std::unique_ptr<ByteStream> bytes)
{
    // Without a link the stream is dropped here, as this call owns it.
    if (!m_link || !bytes)
        return;
    m_link->send(name, size, std::move(bytes));
}

void RemoteController::macPermReset()
{
    m_permReset = QStringLiteral("sent");
    sendCtl(Json { { "t", "permReset" } });
    // The state goes from "sent" to "ok" or "fail". Without an answer within 10 s it becomes
    // "fail"; a repeated request starts the wait anew.
    m_permResetTimer = m_clock.singleShot(PermResetWaitMs, [this] {
        if (m_permReset != QLatin1String("sent"))
            return;
        m_permReset = QStringLiteral("fail");
        notify();
    });
    notify();
}

void RemoteController::macPermRelaunch()
{
    // Stays set for the controller's life.
    m_relaunchSent = true;
    sendCtl(Json { { "t", "permRelaunch" } });
    notify();
}

void RemoteController::dismissTransfer(const TransferPtr &transfer)
{
    // A running transfer has to end, for instance through cancelTransfer(), before it can leave
    // the list.
    if (!transfer || transfer->isRunning())
        return;
    if (m_transfers.removeOne(transfer))
        notify();
}

void RemoteController::cancelTransfer(const TransferPtr &transfer)
{
    if (m_link && transfer)
        m_link->cancel(transfer);
}

// ------------------------------------------------------------------ ending

QCoro::Task<void> RemoteController::end()
{
    // Cleared before the ending, so that reason() reports it and no scheduled try brings the
    // session back.
    m_restarting = false;
    m_reconnectTimer.reset();
    endNow(EndReason::parent);
    co_return;
}

void RemoteController::endOnDispose()
{
    m_restarting = false;
    endNow(EndReason::parent);
}

void RemoteController::releaseKind()
{
    // A restart's own schedule outlives the session the restart ended: the
    // computer closes it as it goes down, and the reconnect must still come.
    if (!m_restarting)
        m_reconnectTimer.reset();
    // Input still waiting for a paste is discarded with the session; it must not reach the next
    // one.
    m_pasteTimer.reset();
    m_pasting = false;
    m_waitingInput.clear();
    dropChannels();
    if (!isDisposed())
        m_video = nullptr;
}

void RemoteController::onDisposed()
{
    // Stops the timers whose callbacks use this object, including the reconnect that releaseKind()
    // may have spared.
    m_restarting = false;
    m_permResetTimer.reset();
    m_reconnectTimer.reset();
    m_wheelTimer.reset();
}

} // namespace hvt::remote
