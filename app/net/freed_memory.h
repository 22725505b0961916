#pragma once

// A large live text or family document is read on the thread of large reads
// (net/off_thread.h), and the records it became replace the ones before them
// on the UI thread. glibc keeps what both free in the heaps of the threads
// that allocated it, for them to reuse: after a burst of reads or a large
// document, the process would stay at the size they took it to. Once the
// reads have stopped for a moment and much is free, the free pages of every
// heap go back to the system, on a pool thread (tens of milliseconds for a
// burst's worth; the UI thread does not wait for it). The media's allocator
// setting (gst/) stays as it is: this only returns what is free.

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
