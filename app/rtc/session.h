#pragma once

// What every session kind shares (remote control, files, call, camera, talk,
// group call): the stage it is in, how it ended, change notification that
// stops once the page let it go, and the end itself, which lets go of
// everything at once and never waits for the engine or the network.
//
// A kind names its stages in its own words (a call rings, a group call is
// live) over these five, and plugs in what it holds (releaseSession()).

#include "rtc/session_context.h"
#include "rtc/session_end.h"

#include <QObject>

#include <optional>

namespace hvt::rtc {

enum class Stage { idle, starting, connected, ended, failed };

// A kind's own names for the five stages, in the same order (a call rings
// while it starts, a group call is live once connected).
template <class Phase> constexpr Phase phaseOf(Stage stage)
{
    static_assert(int(Phase::idle) == int(Stage::idle) && int(Phase::failed) == int(Stage::failed));
    return Phase(int(stage));
}

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(SessionContext context, QObject *parent = nullptr);
    ~Session() override;

    Stage stage() const { return m_stage; }
    bool isActive() const { return m_stage == Stage::starting || m_stage == Stage::connected; }
    // How the session ended; none while it has not.
    const std::optional<SessionEnd> &ending() const { return m_end; }
    std::optional<EndReason> endReason() const;
    // The failure of a server call or of the live channel behind the end, if any.
    std::exception_ptr failure() const;
    bool isDisposed() const { return m_disposed; }
    const SessionContext &context() const { return m_context; }

    // The page is going: an active session ends as the parent's doing (its end
    // still goes out), and nothing is notified afterwards.
    void dispose();

Q_SIGNALS:
    void changed();

protected:
    void notify();
    // A new attempt: starting, with no end.
    void begin();
    void setConnected();
    // Ends the session for good with `end`: only from idle or an active
    // stage; what the kind holds is let go (releaseSession) before listeners
    // hear of it.
    void close(Stage final, SessionEnd end);
    // Records an end without a session to let go of (a page that may not start one).
    void settle(Stage final, SessionEnd end);

    // The kind lets go of what it holds: peers, channels, captures, timers.
    virtual void releaseSession() = 0;
    // An active session when the page goes: ends it as the parent would.
    virtual void endOnDispose() = 0;
    // After dispose: the kind stops what still runs.
    virtual void onDisposed() { }

private:
    SessionContext m_context;
    Stage m_stage = Stage::idle;
    std::optional<SessionEnd> m_end;
    bool m_disposed = false;
};

} // namespace hvt::rtc
