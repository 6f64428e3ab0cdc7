#pragma once
// A small pool of threads for the codec work of the transports (compress
// and encipher, decipher and inflate), so that large frames and busy
// connections do not hold the event loop. Each worker has its own codec,
// a codec being not reentrant. A job's work runs on a worker; its end runs
// on the main thread from the event loop. Transports keep each
// connection's order themselves.

#include "net/wire/TrameReseau.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSocketNotifier;

namespace sorv {

class TPoolCodec {
public:
    // Work on a worker: only the job's own data, never an object of the
    // main thread.
    using TTravail = std::function<void(TCodecTrame& ACodec)>;
    // The job's end, on the main thread; AErreur is what the work (or the
    // making of the worker's codec) raised, null when it went through.
    using TFin = std::function<void(std::exception_ptr AErreur)>;

    // Created on the main thread, with at least one worker.
    explicit TPoolCodec(int ANombreThreads);
    // Waits for the jobs running; the others are dropped, their ends never run.
    ~TPoolCodec();
    TPoolCodec(const TPoolCodec&) = delete;
    TPoolCodec& operator=(const TPoolCodec&) = delete;

    int NombreThreads() const { return int(FThreads.size()); }
    // From the main thread. Ends run in the order the works finish, several
    // from one wake-up; a nested event loop in one end lets the next ones
    // run. Raises (bad_alloc) only when the job could not be taken, and
    // then leaves nothing behind.
    void Soumettre(TTravail ATravail, TFin AFin);
    // Jobs whose end has not run yet.
    size_t EnCours() const { return FEnCours; }

    // Jobs submitted while it lives (main thread) are handed to the workers
    // together when it goes: one lock and at most one wake-up for a read's
    // frames.
    class TLotSoumission {
    public:
        explicit TLotSoumission(TPoolCodec* APool) : FPool(APool)
        {
            if (FPool)
                ++FPool->FLotsOuverts;
        }
        ~TLotSoumission()
        {
            if (FPool && --FPool->FLotsOuverts == 0)
                FPool->Remettre();
        }
        TLotSoumission(const TLotSoumission&) = delete;
        TLotSoumission& operator=(const TLotSoumission&) = delete;

    private:
        TPoolCodec* FPool;
    };

    // Tests: runs on the worker before a job's work (ACodec: before the
    // worker's codec is made); what it raises counts as that step's failure.
    void DefinirPanneEssai(std::function<void(bool ACodec)> APanne);

    // The event loop has more work behind what it does now: jobs in the
    // pool or ended a moment ago, or a transport going through several
    // frames of one read. Only then is handing work over worth its cost;
    // alone, a frame is done sooner on the loop than through a worker's
    // wake-up.
    bool Occupe() const;
    // Marks the loop busy while it lives (main thread).
    class TRafale {
    public:
        explicit TRafale(std::shared_ptr<TPoolCodec> APool) : FPool(std::move(APool))
        {
            if (FPool)
                ++FPool->FRafales;
        }
        ~TRafale()
        {
            if (FPool)
                --FPool->FRafales;
        }
        TRafale(const TRafale&) = delete;
        TRafale& operator=(const TRafale&) = delete;

    private:
        std::shared_ptr<TPoolCodec> FPool;
    };

    // Cores less one for the event loop, between 1 and 4.
    static int NombreThreadsConseille();

private:
    // A job moves from list to list by splicing, which allocates nothing:
    // once taken, its end cannot be lost on the way.
    struct TJob {
        TTravail Travail;
        // Touched on the main thread only.
        TFin Fin;
        std::exception_ptr Erreur;
    };
    void Boucle();
    // The finished jobs' ends, from the wake-up of the event loop.
    void Distribuer();
    void Reveiller();
    // Hands the jobs of a batch to the workers (main thread).
    void Remettre();
    // Under FVerrou: a worker is woken when none is awake or being woken.
    void ReveillerUnTravailleur();

    const int FNombre;
    std::mutex FVerrou;
    std::condition_variable FCondition;
    std::list<TJob> FJobs;
    // Copied by the workers without allocating.
    std::shared_ptr<const std::function<void(bool)>> FPanneEssai;
    bool FArret = false;
    // Workers asleep on FCondition, under FVerrou: only they need a notify.
    int FEndormis = 0;
    // Notifies not yet answered, under FVerrou. The loop wakes a worker only
    // when none is awake or being woken; the others are woken by the
    // workers, which pay for it.
    int FReveilsEnCours = 0;
    std::vector<std::thread> FThreads;
    // Main thread only.
    size_t FEnCours = 0;
    // Jobs of an open batch, not yet handed over.
    int FLotsOuverts = 0;
    std::list<TJob> FAttente;
    // Finished jobs taken in one go, whose ends run one by one (a nested
    // event loop in an end goes on with them).
    std::list<TJob> FAFinir;
    // Ends running now (nested event loops included).
    int FProfondeurFins = 0;
    int FRafales = 0;
    // When the last end ran, ns on the steady clock.
    int64_t FDerniereFin = 0;
    std::shared_ptr<bool> FVivant = std::make_shared<bool>(true);
    // Jobs whose work is done, under FVerrouTerminees; the workers wake the event
    // loop through an event descriptor, which also orders their writes
    // before the ends' reads.
    std::mutex FVerrouTerminees;
    std::list<TJob> FTerminees;
    // A wake-up of the loop is pending: one per batch of ends, not per end.
    std::atomic<bool> FEveilDemande{false};
    int FEveil = -1;
    std::unique_ptr<QSocketNotifier> FNotificateur;
};

} // namespace sorv
