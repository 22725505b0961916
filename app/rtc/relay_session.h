#pragma once

// The core of a one-to-one session (remote control, files, call, camera,
// talk): the relay that sets it up, the one peer connection it offers through
// the engine interface, the start guard, and the session's liveness: the link
// failed or stayed disconnected, the child device went offline, or the live
// channel went away before the link was up. The kind plugs in its media and
// channels (buildPeer), what it does at each relay step, what "lost" means
// for it (retry, reconnect or end with its own reason), and its own timers.
//
// Ending never waits: the relay's end goes out on its own, the peer is
// closed and let go on a later turn of the loop.

#include "rtc/rc_relay.h"
#include "rtc/session.h"

#include "device.h"
#include "json_support.h"
#include "media/ice_config.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace hvt {
class Timer;
struct StoreChange;
} // namespace hvt
namespace hvt::media {
class RtcPeer;
}

namespace hvt::rtc {

class PeerLink;

// How a session lost its child: its link failed or stayed disconnected, the
// child device went offline, or the live channel went away before the link
// was up (then `failure` says so, for the error boundary).
struct Loss {
    enum class Cause { link, device, liveChannel };
    Cause cause = Cause::link;
    std::exception_ptr failure;

    // The reason a kind with an "offline" text gives, and its own otherwise.
    EndReason reason(EndReason own) const { return cause == Cause::device ? EndReason::offline : own; }
};

// The end reason of a relay "error" for a kind (a code that is not a whole
// number matches no code): 403 forbidden; 409 offline (a call: failed); 400
// unsupported for files, calls and the camera; 410 missed for a call; any
// other failed.
EndReason relayErrorReason(SessionKind kind, std::optional<int> code);

// A message the child sends on a session's data channel: a JSON object, or
// none for anything else.
std::optional<Json> channelMessage(const QString &text);

class RelaySession : public Session {
    Q_OBJECT
public:
    RelaySession(SessionContext context, Device device, SessionKind kind, QObject *parent = nullptr);
    ~RelaySession() override;

    const Device &device() const { return m_device; }
    RcRelay *relay() const { return m_relay.get(); }
    PeerLink *link() const { return m_link.get(); }
    media::RtcPeer *peer() const;

    // The parent ends an active session: its end goes out on its own and
    // everything is let go at once; nothing is waited for.
    QCoro::Task<void> end(EndReason why = EndReason::parent);

protected:
    // A new attempt: starting, the relay without a session.
    void beginAttempt();
    // Listens to the relay and sends the start; false when it could not be
    // sent (the kind has then been told, startFailed).
    QCoro::Task<bool> sendStart(Json extra = Json::object());
    virtual void startFailed(std::exception_ptr failure);
    // A new relay session on the same page: the old one's end goes out, its
    // peer goes, and the relay forgets it; the kind sends the new start.
    void startOver();

    // A new peer in place of the current one: the kind's media and channels
    // (buildPeer), then the offer (VP8 first when preferVp8), sent on the
    // relay. A refusal of the engine: offerFailed.
    QCoro::Task<void> offer();
    bool isOffering() const { return m_offering; }
    virtual media::PeerConfig peerConfig() const;
    // False when the kind cannot go on with this peer (the offer is dropped).
    virtual QCoro::Task<bool> buildPeer(PeerLink &link) = 0;
    virtual void offerFailed();
    // The current peer goes (closed at once, let go on a later turn).
    void dropLink();
    bool m_preferVp8 = false;

    // Relay steps. By default "started" makes the offer, an error fails with
    // the kind's reason, "end" ends as the parent's or the device's doing,
    // and an answer the engine refused fails the session.
    virtual void onStarted();
    virtual void onRelayError(std::optional<int> code);
    virtual void onReady(int count);
    virtual void onLite(const Json &data);
    virtual void onRelayEnded(bool byParent);
    virtual void onAnswerFailed();

    // The current link's state changes.
    virtual void onLinkState(media::PeerState state);
    // The session lost its child (Loss): each kind retries, reconnects or
    // ends with its own reason.
    virtual void onLost(const Loss &loss) = 0;

    // Ends: the relay's end goes out without waiting (when there is a session
    // id), then the session closes.
    void fail(EndReason reason, std::exception_ptr failure = nullptr);
    void endNow(EndReason reason, Stage final = Stage::ended);
    void endOnDispose() override;
    void releaseSession() override;
    // What the kind holds beyond the core's.
    virtual void releaseKind() { }

    // The start guard: one timer of the kind's length, cancelled by the kind.
    void armGuard(qint64 ms);
    void cancelGuard();
    virtual void onGuard() { }

private:
    void onStoreUpdated(const StoreChange &change);
    bool deviceOnline() const;

    Device m_device;
    std::unique_ptr<RcRelay> m_relay;
    std::unique_ptr<PeerLink> m_link;
    quint64 m_linkGeneration = 0;
    bool m_offering = false;
    bool m_deviceOnline = true;
    std::unique_ptr<Timer> m_guard;
};

} // namespace hvt::rtc
