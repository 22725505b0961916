/*
 * Runs a one-to-one session from start to end on top of the relay and a peer link. An attempt
 * resets the relay and sends the start; the relay's "started" leads to offer(), which builds the
 * link, attaches it to the relay and sends the description. Relay errors, a lost link, store
 * changes and the guard timer each lead to a hook or to fail(), and events reach those hooks only
 * while the session is active. The link generation is shared by offer() and dropLink(), and makes
 * a suspended offer give up once its link was dropped.
 */
#include "rtc/relay_session.h"

#include "rtc/peer_link.h"

#include "errors.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "net/store_change.h"
#include "webrtc_sdp.h"

#include <QDebug>
#include <QPointer>

namespace hvt::rtc {

namespace {

// The live channel is gone: said as the store says a message it cannot send.
std::exception_ptr liveChannelGone()
{
    return std::make_exception_ptr(ApiException(0, l10n::texts().khongCoMangThuLai()));
}

} // namespace

std::optional<Json> channelMessage(const QString &text)
{
    try {
        Json message = json::parse(text.toUtf8());
        // Valid JSON that is not an object, such as 5 or [1], counts as no message, just like text
        // that does not parse.
        if (message.is_object())
            return message;
    } catch (const std::exception &) {
        // Not JSON: the caller skips what is not a message.
    }
    return std::nullopt;
}

// The same code can mean different things by kind: 409 is offline for Files but plain failed for
// Call, and 410 is missed for Call but failed for the others. A missing code becomes -1, matches
// no case and ends as failed.
EndReason relayErrorReason(SessionKind kind, std::optional<int> code)
{
    const int c = code.value_or(-1);
    if (c == 403)
        return EndReason::forbidden;
    if (c == 409 && kind != SessionKind::Call)
        return EndReason::offline;
    if (c == 400 && (kind == SessionKind::Files || kind == SessionKind::Call || kind == SessionKind::Camera))
        return EndReason::unsupported;
    if (c == 410 && kind == SessionKind::Call)
        return EndReason::missed;
    return EndReason::failed;
}

RelaySession::RelaySession(SessionContext context, Device device, SessionKind kind, QObject *parent)
    : Session(context, parent)
    , m_device(std::move(device))
    , m_relay(std::make_unique<RcRelay>(context.store, m_device.id, kind))
{
    RcRelay *relay = m_relay.get();
    connect(relay, &RcRelay::started, this, [this] {
        if (isActive())
            onStarted();
    });
    connect(relay, &RcRelay::error, this, [this](std::optional<int> code) {
        if (isActive())
            onRelayError(code);
    });
    connect(relay, &RcRelay::readied, this, [this](int count) {
        if (isActive())
            onReady(count);
    });
    connect(relay, &RcRelay::liteSignal, this, [this](const Json &data) {
        if (isActive())
            onLite(data);
    });
    connect(relay, &RcRelay::ended, this, [this](bool byParent) {
        if (isActive())
            onRelayEnded(byParent);
    });
    connect(relay, &RcRelay::answerFailed, this, [this](const QString &why) {
        qDebug("session: the child's answer was refused: %s", qPrintable(why));
        if (isActive())
            onAnswerFailed();
    });
    connect(&context.store, &FamilyStore::updated, this, &RelaySession::onStoreUpdated);
}

// Takes down the timer and the link only; no end message is sent from here.
RelaySession::~RelaySession()
{
    m_guard.reset();
    dropLink();
}

media::RtcPeer *RelaySession::peer() const
{
    return m_link ? &m_link->peer() : nullptr;
}

// ------------------------------------------------------------------ starting

void RelaySession::beginAttempt()
{
    begin();
    m_relay->reset();
    // The starting point for onStoreUpdated(), which reacts to a change from online to offline. A
    // device that is already offline now does not end the attempt by that.
    m_deviceOnline = deviceOnline();
}

QCoro::Task<bool> RelaySession::sendStart(Json extra)
{
    QPointer<RelaySession> self(this);
    std::exception_ptr failure;
    try {
        auto sending = m_relay->start(std::move(extra));
        co_await std::move(sending);
    } catch (...) {
        // Kept and handled after the try block, since the session may have been deleted during the
        // send and that has to be checked before startFailed().
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        startFailed(failure);
        co_return false;
    }
    // True means only that the start message was sent; the relay's "started" comes separately.
    co_return true;
}

void RelaySession::startFailed(std::exception_ptr failure)
{
    // The session may have ended while the start was being sent; it then keeps the result it has.
    if (isActive())
        fail(EndReason::failed, failure);
}

void RelaySession::startOver()
{
    // The link goes first, so the relay is detached from it before the old id is ended and
    // cleared. No new start is sent here.
    dropLink();
    m_relay->startOver();
}

// ------------------------------------------------------------------ the peer

media::PeerConfig RelaySession::peerConfig() const
{
    return m_relay->peerConfig();
}

QCoro::Task<void> RelaySession::offer()
{
    QPointer<RelaySession> self(this);
    if (!isActive())
        co_return;
    dropLink();
    // Marks this run. From generation 4, dropLink() makes 5 and this run takes 6; a drop during
    // one of the awaits makes 7, and the run returns without touching what came after it.
    const quint64 generation = ++m_linkGeneration;
    m_link = std::make_unique<PeerLink>(context().engine, peerConfig(), context().clock);
    PeerLink *link = m_link.get();
    m_offering = true;
    connect(link, &PeerLink::localCandidate, this, [this, link](const media::IceCandidate &candidate) {
        // An event of a link that has been replaced is ignored, or its candidates would go out as
        // the new link's.
        if (m_link.get() == link)
            m_relay->sendCandidate(candidate);
    });
    connect(link, &PeerLink::stateChanged, this, [this, link](media::PeerState state) {
        if (m_link.get() == link && isActive())
            onLinkState(state);
    });
    connect(link, &PeerLink::lost, this, [this, link] {
        if (m_link.get() == link && isActive())
            onLost({ Loss::Cause::link, nullptr });
    });
    bool built = false;
    // An invalid peer is not built at all and takes the same path as a failed build.
    if (link->peer().isValid()) {
        auto building = buildPeer(*link);
        built = co_await std::move(building);
    }
    // m_offering is left alone here: by now it belongs to whoever raised the generation.
    if (!self || generation != m_linkGeneration)
        co_return;
    if (!built) {
        m_offering = false;
        if (isActive())
            offerFailed();
        co_return;
    }
    // Attached before the offer is made, because attaching clears the held candidates and setting
    // the local description can already produce some. Those wait in the relay until
    // sendDescription().
    m_relay->attach(link, link);
    std::optional<media::SessionDescription> description;
    bool refused = false;
    try {
        std::function<QString(const QString &)> rewrite;
        if (m_preferVp8)
            rewrite = [](const QString &sdp) { return preferVideoCodec(sdp); };
        auto making = link->offer(std::move(rewrite));
        description = co_await std::move(making);
    } catch (const std::exception &e) {
        qDebug("session: no offer: %s", e.what());
        refused = true;
    }
    if (!self || generation != m_linkGeneration)
        co_return;
    // Cleared before the activity check, so an ended session does not go on looking as if it were
    // making an offer.
    m_offering = false;
    if (!isActive())
        co_return;
    // With no refusal and no description the link was closed meanwhile; nothing is sent and
    // nothing fails.
    if (refused)
        offerFailed();
    else if (description)
        m_relay->sendDescription(*description);
}

void RelaySession::offerFailed()
{
    fail(EndReason::failed);
}

void RelaySession::dropLink()
{
    // Makes an offer() that is still waiting give up when it resumes. Can be called without a
    // link: the generation still rises and retire() does nothing.
    ++m_linkGeneration;
    m_offering = false;
    if (m_relay)
        m_relay->detach();
    retire(m_link);
}

// ------------------------------------------------------------------ relay steps

void RelaySession::onStarted()
{
    // Not awaited: the offer runs on by itself and checks after its awaits whether it still
    // counts.
    offer();
}

void RelaySession::onRelayError(std::optional<int> code)
{
    fail(relayErrorReason(m_relay->kind(), code));
}

void RelaySession::onReady(int) { }

void RelaySession::onLite(const Json &) { }

// The relay already ended it: no end goes back.
void RelaySession::onRelayEnded(bool byParent)
{
    close(Stage::ended, { byParent ? EndReason::parent : EndReason::device, nullptr });
}

void RelaySession::onAnswerFailed()
{
    fail(EndReason::failed);
}

void RelaySession::onLinkState(media::PeerState) { }

// ------------------------------------------------------------------ liveness

bool RelaySession::deviceOnline() const
{
    const Device *device = context().store.device(m_device.id);
    // A device the store does not know counts as offline; a known one counts as online unless its
    // status says false.
    return device && device->status.connected != false;
}

void RelaySession::onStoreUpdated(const StoreChange &change)
{
    if (!isActive())
        return;
    // A connected link carries the session without the live channel, so losing the channel ends it
    // only before the link is up or while it is down.
    if ((change.areas & ChangeArea::connection) && context().store.offline()
        && (!m_link || m_link->state() != media::PeerState::Connected)) {
        onLost({ Loss::Cause::liveChannel, liveChannelGone() });
        return;
    }
    // A change that names no device may concern this one too, so it goes on to the check.
    if (change.deviceId && change.deviceId != m_device.id)
        return;
    if (!(change.areas & (ChangeArea::status | ChangeArea::deviceList)))
        return;
    const bool online = deviceOnline();
    // Only the step from online to offline counts. Updates that go online, offline, offline call
    // onLost() once, at the second; the new value is stored first, so an update that arrives
    // during onLost() does not repeat it.
    const bool wentOffline = m_deviceOnline && !online;
    m_deviceOnline = online;
    if (wentOffline)
        onLost({ Loss::Cause::device, nullptr });
}

// ------------------------------------------------------------------ ending

void RelaySession::fail(EndReason reason, std::exception_ptr failure)
{
    if (!isActive())
        return;
    // Sent before closing, while the relay still has its id. A session that was never reported
    // started has none, and then no end goes out.
    m_relay->endDetached();
    close(Stage::failed, { reason, failure });
}

QCoro::Task<void> RelaySession::end(EndReason why)
{
    // All the work is done by the time this returns; it does not wait until the end message has
    // been sent.
    endNow(why);
    co_return;
}

void RelaySession::endNow(EndReason reason, Stage final)
{
    if (!isActive())
        return;
    m_relay->endDetached();
    close(final, { reason, nullptr });
}

void RelaySession::endOnDispose()
{
    // Disposing of a running session counts as the parent ending it.
    endNow(EndReason::parent);
}

void RelaySession::releaseSession()
{
    // The timer goes first, so it cannot fire on a session being released, and releaseKind() comes
    // last, when the link is already gone. The relay may still listen after stop() if it waits for
    // a late "started" to end.
    m_guard.reset();
    dropLink();
    m_relay->stop();
    releaseKind();
}

void RelaySession::armGuard(qint64 ms)
{
    // Arming again replaces the running timer, so the time counts from the last call.
    m_guard = context().clock.singleShot(ms, [this] {
        // Cleared before onGuard(), which may arm a new guard; clearing afterwards would remove
        // that one.
        m_guard.reset();
        onGuard();
    });
}

void RelaySession::cancelGuard()
{
    m_guard.reset();
}

} // namespace hvt::rtc
