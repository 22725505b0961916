#include "net/freed_memory.h"

#include <QThreadPool>

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace hvt {

namespace {

// Long enough for a burst to be over and the last records to have replaced
// the ones before them.
constexpr qint64 quietMs = 1000;

// What one large message's reading takes and frees again: kept, the next one
// finds its pages in place (on this machine's kind of virtual machine a page
// fetched afresh costs some 15 microseconds, a 3.9 MB text some 4,000 of them).
constexpr size_t keptFreeBytes = 64 * 1024 * 1024;

std::atomic<int> givenBack { 0 };

void giveBackFreePages()
{
    ++givenBack;
#ifdef __GLIBC__
    QThreadPool::globalInstance()->start([] {
        if (mallinfo2().fordblks > keptFreeBytes)
            malloc_trim(0);
    });
#endif
}

} // namespace

FreedMemory::FreedMemory(Clock &clock)
    : m_quiet(clock.createTimer())
{
    m_quiet->setSingleShot(true);
    m_quiet->setCallback(giveBackFreePages);
}

void FreedMemory::afterLargeRead()
{
    m_quiet->start(quietMs);
}

int FreedMemory::timesGivenBack()
{
    return givenBack;
}

} // namespace hvt
