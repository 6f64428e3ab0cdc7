#pragma once
// A small pool of threads for the codec work of the transports (compress
// and encipher, decipher and inflate), so that large frames and busy
// connections do not hold the event loop. Each worker has its own codec,
// a codec being not reentrant. A job's work runs on a worker; its end runs
// on the main thread from the event loop. Transports keep each
// connection's order themselves.
//
// The hand-over is what decides whether moving a 4 KiB frame off the loop
// pays: each worker has a ring of jobs in from the loop and a ring of
// finished jobs out to it (one producer, one consumer, no lock), the loop
// hands a read's frames together, a worker out of jobs polls a moment
// before it sleeps, and the loop wakes a worker only when the awake ones
// have a backlog. A wake-up costs tens of microseconds on a virtual
// machine, more than the work of a frame.
//
// Small jobs never wait behind large ones: a small job goes to a worker
// without a large frame's work, or, when every worker has one, to a lane
// of its own (one more thread, for small jobs only). Compressing a large
// answer takes far longer than a login's frame may wait. Each worker holds
// one large job at most; the others wait on the loop, served in turns by
// bytes between the connections they are for (deficit round robin), so a
// 1 MiB answer does not wait for every 32 MiB one handed over before it.
//
// The link's large frames (the main server's answers, which every client's
// next step waits for) wait for no client's work: they go to a worker
// without large work, else to a lane of their own (one more thread). Its
// turn among the clients' would be behind their encodings, 0.4-0.5 s per
// 32 MiB answer each, where decoding one takes a few tens of ms.

#include "net/wire/TrameReseau.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QAbstractEventDispatcher;
class QSocketNotifier;

namespace sorv {

class ISourcesTravail;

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

    // The workers, the lanes aside.
    int NombreThreads() const { return int(FTravailleurs.size()) - 2; }
    // From the main thread. Ends run in the order the loop collects the
    // finished works, several from one wake-up; a nested event loop in one
    // end lets the next ones run. Raises (bad_alloc) only when the job
    // could not be taken, and then leaves nothing behind. AOctets: the
    // bytes the work goes through (0: a small job); AFlux: whose work it is
    // (a connection), for the turns of large jobs. ALien: a frame of the
    // link, never behind the clients' large work. ARetire: the job's owner
    // sets it (non-zero) when it takes the job back undone; valid while the
    // work lives. A large job taken back leaves the turns at Elaguer, its
    // end run without its work.
    void Soumettre(TTravail ATravail, TFin AFin, int64_t AOctets = 0, const void* AFlux = nullptr,
                   bool ALien = false, const std::atomic<int>* ARetire = nullptr);
    // The large jobs taken back leave the turns (main thread); their ends
    // run from the loop, without their work.
    void Elaguer();
    // From this many bytes of work a job is large.
    static constexpr int64_t TailleGrosTravail = 256 << 10;
    // What a connection's turn adds to its due, in bytes of large work.
    static constexpr int64_t QuantumGros = 1 << 20;
    // Jobs whose end has not run yet; large ones among them.
    size_t EnCours() const { return FEnCours; }
    size_t GrosEnCours() const { return FGrosEnCours; }

    // Jobs submitted while it lives (main thread) are handed to the workers
    // together when it goes: at most one wake-up for a read's frames.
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
    // Tests, from that hook: the bytes of the job about to run on this
    // thread (AOctets of Soumettre).
    static int64_t OctetsJobCourant();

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

    // The CPUs this thread may use less one for the event loop, at most 4:
    // none with a single CPU, where the codec stays on the loop.
    static int NombreThreadsConseille();
    // The CPUs of an affinity mask of ACpusMasque, fewer under a cgroup v2
    // quota (ACpuMax: the text of cpu.max, null without one; a fraction of
    // a CPU counts as one). Text that cannot be read sets no quota.
    static int CpusUtilisables(int ACpusMasque, const std::optional<std::string>& ACpuMax);
    static int NombreThreadsPour(int ACpus);

    // Received messages in flight on the pool, for every transport that
    // shares it (main thread): a frame being decoded counts its body and the
    // room its message may take, a decoded one its body and its message. A
    // reception that would go past the budget waits for room.
    static constexpr int64_t BudgetReceptionDefaut = int64_t(256) << 20;
    void DefinirBudgetReception(int64_t AOctets) { FBudgetReception = AOctets; }
    int64_t BudgetReception() const { return FBudgetReception; }
    int64_t OctetsReception() const { return FOctetsReception; }
    // The same budget counts the bytes waiting in the emission queues of the
    // server's clients: one number for all the relay holds for them. A
    // send is never refused for it; reads wait instead.
    int64_t OctetsEmission() const { return FOctetsEmission; }
    bool PlaceReception(int64_t AOctets) const
    {
        return FOctetsReception + FOctetsEmission + AOctets <= FBudgetReception;
    }
    // Without the emission queues: the link's reads, that drain them, are
    // not held by them.
    bool PlaceReceptionSeule(int64_t AOctets) const { return FOctetsReception + AOctets <= FBudgetReception; }
    // ADelta counted (negative: released). Once the count has gone back to
    // three quarters of the budget, the waits registered run, each once.
    void CompterReception(int64_t ADelta);
    void CompterEmission(int64_t ADelta);
    // ASeule: a wait that counts the reception alone (PlaceReceptionSeule).
    void AttendrePlaceReception(std::function<void()> AReprise, bool ASeule = false);

    // A worker out of jobs polls for AMicrosecondes before it sleeps: the
    // next frame of a burst usually comes within that time, and a sleep and
    // wake-up (for the worker, and for the loop that must wake it) cost
    // more than the work of a 4 KiB frame. 0: sleeps at once.
    void DefinirAttenteActive(int AMicrosecondes);
    static constexpr int AttenteActiveDefautUs = 50;

private:
    struct TJob {
        TTravail Travail;
        // Touched on the main thread only.
        TFin Fin;
        std::exception_ptr Erreur;
        // The work of a large frame (main thread): its bytes, and whose.
        bool Gros = false;
        int64_t Octets = 0;
        const void* Flux = nullptr;
        bool Lien = false;
        const std::atomic<int>* Retire = nullptr;
        // A large job first of its connection's waiting ones stands for the
        // connection in the turns: the next connection, its last job, its
        // due.
        TJob* TourSuivant = nullptr;
        TJob* FluxQueue = nullptr;
        int64_t Du = 0;
        // Jobs waiting on the main thread for room in a ring, or for their
        // end: an intrusive list, so that nothing is allocated once a job
        // is taken and its end cannot be lost on the way.
        TJob* Suivant = nullptr;
    };
    // Jobs of one worker at once, in its rings or running.
    static constexpr size_t CapaciteAnneau = 256;
    // One producer thread, one consumer thread.
    class TAnneau {
    public:
        // Producer side. False when full.
        bool Pousser(TJob* AJob)
        {
            const size_t q = FQueue.load(std::memory_order_relaxed);
            if (q - FTete.load(std::memory_order_acquire) >= CapaciteAnneau)
                return false;
            FCases[q % CapaciteAnneau] = AJob;
            FQueue.store(q + 1, std::memory_order_release);
            return true;
        }
        // Consumer side. Null when empty.
        TJob* Prendre()
        {
            const size_t t = FTete.load(std::memory_order_relaxed);
            if (t == FQueue.load(std::memory_order_acquire))
                return nullptr;
            TJob* j = FCases[t % CapaciteAnneau];
            FTete.store(t + 1, std::memory_order_release);
            return j;
        }
        bool Vide() const { return FTete.load(std::memory_order_acquire) == FQueue.load(std::memory_order_acquire); }

    private:
        alignas(64) std::atomic<size_t> FTete{0};
        alignas(64) std::atomic<size_t> FQueue{0};
        alignas(64) std::array<TJob*, CapaciteAnneau> FCases{};
    };
    struct TTravailleur {
        TAnneau Entree;
        TAnneau Sortie;
        // Set by the worker before it sleeps; whoever takes it back wakes it.
        alignas(64) std::atomic<uint32_t> Endormi{0};
        std::atomic<uint32_t> Signal{0};
        // Main thread only: jobs handed and not yet collected back, and jobs
        // waiting for room in the ring.
        size_t EnVol = 0;
        // Large jobs among them.
        size_t GrosEnVol = 0;
        TJob* DebordementTete = nullptr;
        TJob* DebordementQueue = nullptr;
        // A job the worker held when the pool stopped, freed on the main thread.
        TJob* EnMain = nullptr;
        std::thread Thread;
    };

    void Boucle(TTravailleur& ATravailleur);
    // Polls the worker's ring for the active wait; true when a job came.
    bool AttendreJobs(TTravailleur& ATravailleur) const;
    // The finished jobs' ends, from the wake-up of the event loop.
    void Distribuer();
    // Main thread: a job to the worker with room that is awake, else to one
    // to be woken.
    void Confier(TJob* AJob);
    void Pousser(TTravailleur& ATravailleur, TJob* AJob);
    void Reveiller(TTravailleur& ATravailleur);
    // Takes the finished jobs out of the rings into the list of ends.
    void Recolter();
    void SignalerFins();
    // Hands the jobs of a batch to the workers (main thread).
    void Remettre();
    static void Liberer(TJob*& ATete);

    // The workers, then the link's lane, then the lane of small jobs.
    std::vector<std::unique_ptr<TTravailleur>> FTravailleurs;
    size_t NombreOuvriers() const { return FTravailleurs.size() - 2; }
    TTravailleur& VoieLien() { return *FTravailleurs[FTravailleurs.size() - 2]; }
    std::atomic<bool> FArret{false};
    std::atomic<int64_t> FAttenteActiveNs{int64_t(AttenteActiveDefautUs) * 1000};
    std::mutex FVerrouPanne;
    std::shared_ptr<const std::function<void(bool)>> FPanneEssai;
    std::atomic<bool> FPanneDefinie{false};
    // Main thread only.
    size_t FEnCours = 0;
    size_t FGrosEnCours = 0;
    size_t FProchain = 0;
    // Large jobs waiting for a worker, a list per connection (through
    // Suivant), the connections in turn (through their first job's
    // TourSuivant): nothing allocated.
    TJob* FTourTete = nullptr;
    TJob* FTourQueue = nullptr;
    void MettreEnTour(TJob* AJob);
    TJob* ProchainGros();
    // Jobs of an open batch, not yet handed over.
    int FLotsOuverts = 0;
    TJob* FAttenteTete = nullptr;
    TJob* FAttenteQueue = nullptr;
    // Finished jobs collected in one go, whose ends run one by one (a
    // nested event loop in an end goes on with them).
    TJob* FAFinirTete = nullptr;
    TJob* FAFinirQueue = nullptr;
    // Ends running now (nested event loops included).
    int FProfondeurFins = 0;
    int FRafales = 0;
    int64_t FBudgetReception = BudgetReceptionDefaut;
    int64_t FOctetsReception = 0;
    int64_t FOctetsEmission = 0;
    struct TAttenteReception {
        std::function<void()> Reprise;
        bool Seule = false;
    };
    std::vector<TAttenteReception> FAttentesReception;
    void ReprendreAttentes();
    // When the last end ran, ns on the steady clock.
    int64_t FDerniereFin = 0;
    std::shared_ptr<bool> FVivant = std::make_shared<bool>(true);
    // Under a loop that looks at the rings itself at each turn, the workers
    // wake it only when it sleeps. Under another, they wake it through an
    // event descriptor, once per collection of ends, which also orders their
    // writes before the ends' reads.
    ISourcesTravail* FSources = nullptr;
    QAbstractEventDispatcher* FBoucle = nullptr;
    bool FinsEnAttente() const;
    std::atomic<bool> FEveilDemande{false};
    int FEveil = -1;
    std::unique_ptr<QSocketNotifier> FNotificateur;
};

} // namespace sorv
