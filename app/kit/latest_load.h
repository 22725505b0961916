#pragma once

// Which of a view's overlapping loads may still show its answer. A view that
// reloads (another day picked, a live event, a retry) starts a new load before
// the one in flight has answered, and the answers can come back in any order:
// only the newest may be drawn, or a slow old answer replaces a newer one.
//
//     const LatestLoad::Ticket ticket = m_loads.start();
//     ... co_await ...
//     if (!self || !self->m_loads.isLatest(ticket))
//         co_return;

#include <QtGlobal>

namespace hvt {

class LatestLoad {
public:
    class Ticket {
        friend class LatestLoad;
        explicit Ticket(quint64 number)
            : m_number(number)
        {
        }
        quint64 m_number;
    };

    // A ticket for a load that starts now; every earlier ticket stops being the latest.
    Ticket start() { return Ticket(++m_latest); }
    bool isLatest(Ticket ticket) const { return ticket.m_number == m_latest; }

private:
    quint64 m_latest = 0;
};

} // namespace hvt
