#pragma once
// The threads of the process and their suspension while a debug box is
// shown. Stopping a thread at an arbitrary instruction can leave a lock
// taken (the allocator's, a sanitizer's) that the showing thread then needs,
// so suspension is cooperative: a thread that registers as suspendable parks
// at its next suspension point while it is suspended; the others are
// skipped, as threads that cannot be opened are.

#include <QList>

#include <cstdint>

namespace sorv {

// Kernel thread identifiers.
using TListeThreads = QList<int64_t>;

int64_t IdentifiantThreadCourant();
// The process's threads (/proc/self/task), the calling one only when asked.
TListeThreads ListerThreadsProcessus(bool AAvecCourant);
// Suspends every other suspendable thread and answers those suspended; each
// is parked, or will park at its next suspension point.
TListeThreads SuspendreAutresThreads();
void ReprendreThreads(const TListeThreads& AThreads);

// Registers the calling thread as suspendable for its lifetime.
class TThreadSuspendable {
public:
    TThreadSuspendable();
    ~TThreadSuspendable();
    TThreadSuspendable(const TThreadSuspendable&) = delete;
    TThreadSuspendable& operator=(const TThreadSuspendable&) = delete;

    // Parks here while the thread is suspended.
    static void PointDeSuspension();
    // Whether the thread is parked at its suspension point.
    static bool EstParque(int64_t AThread);
    // How long SuspendreAutresThreads waits for each thread to park (ms).
    static void DefinirAttenteMax(int32_t AMillisecondes);
};

} // namespace sorv
