#pragma once

// Remote ICE candidates wait until the description they belong to is set:
// until then they are kept in arrival order, afterwards they pass at once.
// The relay keeps one for its session's peer, a group call one per
// participant.

#include "media/media_types.h"

#include <deque>
#include <functional>
#include <utility>

namespace hvt::rtc {

class CandidateGate {
public:
    using Apply = std::function<void(const media::IceCandidate &)>;

    void add(const media::IceCandidate &candidate, const Apply &apply)
    {
        if (m_open)
            apply(candidate);
        else
            m_pending.push_back(candidate);
    }
    // The remote description is set: what waited passes, in order.
    void open(const Apply &apply)
    {
        m_open = true;
        for (const media::IceCandidate &candidate : std::exchange(m_pending, {}))
            apply(candidate);
    }
    // A new peer: nothing set, nothing waiting.
    void reset()
    {
        m_open = false;
        m_pending.clear();
    }
    bool isOpen() const { return m_open; }
    qsizetype pendingCount() const { return qsizetype(m_pending.size()); }

private:
    bool m_open = false;
    std::deque<media::IceCandidate> m_pending;
};

} // namespace hvt::rtc
