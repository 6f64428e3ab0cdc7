/*
 * Suspends and resumes the process's threads by cooperation, through a registry of shared states
 * keyed by kernel thread id. SuspendreAutresThreads raises a thread's count and waits a bounded
 * time for it to park; the thread parks in PointDeSuspension until ReprendreThreads brings the
 * count back to zero. Verrou guards the registry, and each state has its own mutex for its count
 * and parked flag.
 */
#include "app/debug/ThreadsProcessus.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

namespace sorv {

namespace {

struct TEtat {
    std::mutex M;
    std::condition_variable C;
    int32_t Suspensions = 0;
    bool Parque = false;
};

std::mutex& Verrou()
{
    static std::mutex m;
    return m;
}

std::map<int64_t, std::shared_ptr<TEtat>>& Registre()
{
    // Allocated once and not destroyed, so a thread that unregisters while the process exits still
    // finds a valid map.
    static auto* r = new std::map<int64_t, std::shared_ptr<TEtat>>;
    return *r;
}

// Answers a shared copy, so the state stays alive for the caller even if its thread unregisters
// meanwhile.
std::shared_ptr<TEtat> Etat(int64_t AThread)
{
    std::lock_guard<std::mutex> l(Verrou());
    const auto it = Registre().find(AThread);
    return it == Registre().end() ? nullptr : it->second;
}

std::atomic<int32_t> gAttenteMax{1000};

} // namespace

int64_t IdentifiantThreadCourant()
{
    return int64_t(::syscall(SYS_gettid));
}

TListeThreads ListerThreadsProcessus(bool AAvecCourant)
{
    const int64_t courant = IdentifiantThreadCourant();
    TListeThreads r;
    const QStringList noms = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& n : noms) {
        bool ok = false;
        const int64_t tid = n.toLongLong(&ok);
        if (ok && (AAvecCourant || tid != courant))
            r.append(tid);
    }
    std::sort(r.begin(), r.end());
    return r;
}

TListeThreads SuspendreAutresThreads()
{
    TListeThreads r;
    for (int64_t tid : ListerThreadsProcessus(false)) {
        std::shared_ptr<TEtat> e = Etat(tid);
        if (!e)
            continue;
        std::unique_lock<std::mutex> l(e->M);
        // Suspensions nest: a thread suspended twice needs two resumes before it leaves its point.
        ++e->Suspensions;
        // A thread busy elsewhere parks at its next point; it is not waited for longer.
        e->C.wait_for(l, std::chrono::milliseconds(gAttenteMax.load()), [&] { return e->Parque; });
        // Listed even when the wait ran out, since its count was raised and a resume must lower
        // it.
        r.append(tid);
    }
    return r;
}

void ReprendreThreads(const TListeThreads& AThreads)
{
    for (int64_t tid : AThreads) {
        std::shared_ptr<TEtat> e = Etat(tid);
        if (!e)
            continue;
        {
            std::lock_guard<std::mutex> l(e->M);
            if (e->Suspensions > 0)
                --e->Suspensions;
        }
        e->C.notify_all();
    }
}

TThreadSuspendable::TThreadSuspendable()
{
    std::lock_guard<std::mutex> l(Verrou());
    Registre()[IdentifiantThreadCourant()] = std::make_shared<TEtat>();
}

TThreadSuspendable::~TThreadSuspendable()
{
    std::lock_guard<std::mutex> l(Verrou());
    // The key is the current thread, so the object must be destroyed on the thread that built it.
    Registre().erase(IdentifiantThreadCourant());
}

void TThreadSuspendable::PointDeSuspension()
{
    std::shared_ptr<TEtat> e = Etat(IdentifiantThreadCourant());
    if (!e)
        return;
    std::unique_lock<std::mutex> l(e->M);
    if (e->Suspensions == 0)
        return;
    e->Parque = true;
    e->C.notify_all();
    // The wait releases M, which lets ReprendreThreads lower the count and EstParque read the
    // flag.
    e->C.wait(l, [&] { return e->Suspensions == 0; });
    e->Parque = false;
}

bool TThreadSuspendable::EstParque(int64_t AThread)
{
    std::shared_ptr<TEtat> e = Etat(AThread);
    if (!e)
        return false;
    std::lock_guard<std::mutex> l(e->M);
    return e->Parque;
}

void TThreadSuspendable::DefinirAttenteMax(int32_t AMillisecondes)
{
    gAttenteMax = std::max(0, AMillisecondes);
}

} // namespace sorv
