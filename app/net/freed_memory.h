#pragma once

// A large live text or family document is read on the thread pool, and the
// records it became replace the ones before them on the UI thread. glibc keeps
// what both free in the heaps of the threads that allocated it, and reuses it
// only where it fits: after a burst of such reads the process stayed at the
// size the burst took it to (40 status reports of 3.9 MB: 250 MB, where it
// started at 70). Once the reads have stopped for a moment, the free pages of
// every heap go back to the system, on a pool thread (a few tens of
// milliseconds for a burst's worth; the UI thread does not wait for it). The
// media's allocator setting (gst/) stays as it is: this only returns what is
// free.

#include "clock.h"

#include <memory>

namespace hvt {

class FreedMemory {
public:
    explicit FreedMemory(Clock &clock);

    // A large text or document was read: the memory goes back once no other
    // has come for a second.
    void afterLargeRead();

    // How often this process gave its freed memory back (for tests).
    static int timesGivenBack();

private:
    std::unique_ptr<Timer> m_quiet;
};

} // namespace hvt
