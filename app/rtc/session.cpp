/*
 * Takes a session from idle through starting and connected to a final stage and keeps how it
 * ended. The kind releases what it holds before listeners hear of a close. Once dispose() has set
 * its flag, notify() emits nothing more.
 */
#include "rtc/session.h"

#include "kit/error_boundary.h"
#include "media/rtc_engine.h"
#include "net/family_store.h"

namespace hvt::rtc {

SessionContext SessionContext::of(FamilyStore &store)
{
    return { store, store.clock(), media::RtcEngine::system() };
}

Session::Session(SessionContext context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

Session::~Session() = default;

std::optional<EndReason> Session::endReason() const
{
    return m_end ? std::optional(m_end->reason) : std::nullopt;
}

std::exception_ptr Session::failure() const
{
    return m_end ? m_end->failure : nullptr;
}

void Session::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void Session::begin()
{
    m_end.reset();
    m_stage = Stage::starting;
}

void Session::setConnected()
{
    if (isActive())
        m_stage = Stage::connected;
}

// The first end wins. The stage is final before releaseSession() runs, so a close() made from
// inside the release returns early and cannot replace the recorded end.
void Session::close(Stage final, SessionEnd end)
{
    if (m_stage == Stage::ended || m_stage == Stage::failed)
        return;
    if (end.failure)
        noteFailure(end.failure); // the log keeps its kind, never its text
    m_end = std::move(end);
    m_stage = final;
    releaseSession();
    notify();
}

void Session::settle(Stage final, SessionEnd end)
{
    m_end = std::move(end);
    m_stage = final;
    notify();
}

void Session::dispose()
{
    if (m_disposed)
        return;
    // The end still goes out, but nobody is told.
    m_disposed = true;
    if (isActive())
        endOnDispose();
    onDisposed();
}

} // namespace hvt::rtc
