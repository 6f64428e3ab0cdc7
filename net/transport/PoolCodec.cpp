#include "net/transport/PoolCodec.h"

#include "core/services/SourcesTravailIntf.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <new>
#include <optional>
#include <string_view>

namespace sorv {

namespace {

// Jobs an awake worker may have waiting before the loop wakes another:
// one running and one behind it keeps it busy without a wake-up.
constexpr size_t ArriereMax = 2;

// Orders of a pipeline follow each other within this time.
constexpr int64_t DelaiOccupationNs = 200'000;

int64_t MaintenantNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The job a worker is about to run, for the tests' hook.
thread_local int64_t OctetsJob = 0;

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

TPoolCodec::TPoolCodec(int ANombreThreads)
{
    if ((FSources = SourcesTravail())) {
        FBoucle = QAbstractEventDispatcher::instance();
        FSources->InscrireSourceTravail(
            this, [this] { return FinsEnAttente(); }, [this] { Distribuer(); });
    } else {
        FEveil = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (FEveil < 0)
            throw std::bad_alloc();
        FNotificateur = std::make_unique<QSocketNotifier>(FEveil, QSocketNotifier::Read);
        QObject::connect(FNotificateur.get(), &QSocketNotifier::activated, FNotificateur.get(),
                         [this] { Distribuer(); });
    }
    // The link's lane, then the small jobs' lane, last.
    const int nombre = std::max(1, ANombreThreads) + 2;
    FTravailleurs.reserve(size_t(nombre));
    for (int i = 0; i < nombre; ++i)
        FTravailleurs.push_back(std::make_unique<TTravailleur>());
    for (auto& t : FTravailleurs)
        t->Thread = std::thread([this, w = t.get()] { Boucle(*w); });
}

void TPoolCodec::Liberer(TJob*& ATete)
{
    while (ATete) {
        TJob* j = ATete;
        ATete = j->Suivant;
        delete j;
    }
}

TPoolCodec::~TPoolCodec()
{
    *FVivant = false;
    if (FSources && SourcesTravail() == FSources)
        FSources->DesinscrireSourceTravail(this);
    FArret.store(true, std::memory_order_seq_cst);
    for (auto& t : FTravailleurs) {
        t->Endormi.store(0, std::memory_order_relaxed);
        t->Signal.fetch_add(1, std::memory_order_release);
        t->Signal.notify_all();
    }
    for (auto& t : FTravailleurs)
        t->Thread.join();
    // Ends not yet run are dropped. An end that let the pool go is still
    // running in the notifier's signal: the notifier goes once it is over.
    if (FNotificateur) {
        FNotificateur->setEnabled(false);
        if (FProfondeurFins > 0)
            FNotificateur.release()->deleteLater();
        else
            FNotificateur.reset();
        ::close(FEveil);
    }
    // The jobs not taken and the ends not run go here, on the main thread.
    for (auto& t : FTravailleurs) {
        while (TJob* j = t->Entree.Prendre())
            delete j;
        while (TJob* j = t->Sortie.Prendre())
            delete j;
        Liberer(t->DebordementTete);
        delete t->EnMain;
    }
    Liberer(FAttenteTete);
    Liberer(FAFinirTete);
    while (FTourTete) {
        TJob* f = FTourTete;
        FTourTete = f->TourSuivant;
        Liberer(f);
    }
}

int TPoolCodec::CpusUtilisables(int ACpusMasque, const std::optional<std::string>& ACpuMax)
{
    const int masque = std::max(ACpusMasque, 1);
    if (!ACpuMax)
        return masque;
    // "QUOTA PERIOD" in microseconds, or "max PERIOD" without a quota.
    std::string_view t(*ACpuMax);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    const size_t espace = t.find(' ');
    if (espace == std::string_view::npos)
        return masque;
    const std::string_view quotaTexte = t.substr(0, espace);
    const std::string_view periodeTexte = t.substr(espace + 1);
    int64_t quota = 0;
    int64_t periode = 0;
    const auto lire = [](std::string_view ATexte, int64_t& AValeur) {
        const auto [fin, erreur] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), AValeur);
        return erreur == std::errc() && fin == ATexte.data() + ATexte.size() && AValeur > 0;
    };
    if (quotaTexte == "max" || !lire(quotaTexte, quota) || !lire(periodeTexte, periode))
        return masque;
    const int64_t cpus = quota / periode + (quota % periode != 0 ? 1 : 0);
    return int(std::min<int64_t>(cpus, masque));
}

int TPoolCodec::NombreThreadsPour(int ACpus)
{
    return std::clamp(ACpus - 1, 0, 4);
}

namespace {

// The CPUs of this thread's affinity mask, in a set sized for the machine;
// 0 when it cannot be read.
int CpusDuMasque()
{
    for (int n = 1024; n <= (1 << 20); n *= 2) {
        cpu_set_t* ensemble = CPU_ALLOC(n);
        if (!ensemble)
            return 0;
        const size_t taille = CPU_ALLOC_SIZE(n);
        const int lu = ::sched_getaffinity(0, taille, ensemble);
        const int erreur = errno;
        const int cpus = lu == 0 ? CPU_COUNT_S(taille, ensemble) : 0;
        CPU_FREE(ensemble);
        // EINVAL: the kernel's mask is larger than the set.
        if (lu == 0 || erreur != EINVAL)
            return cpus;
    }
    return 0;
}

// The cpu.max of this process's cgroup v2, null where there is none.
std::optional<std::string> CpuMaxDuCgroup()
{
    std::ifstream cgroups("/proc/self/cgroup");
    std::string ligne;
    while (std::getline(cgroups, ligne)) {
        if (ligne.rfind("0::", 0) != 0)
            continue;
        std::ifstream f("/sys/fs/cgroup" + ligne.substr(3) + "/cpu.max");
        std::string texte;
        if (!f || !std::getline(f, texte))
            return std::nullopt;
        return texte;
    }
    return std::nullopt;
}

} // namespace

int TPoolCodec::NombreThreadsConseille()
{
    int masque = CpusDuMasque();
    if (masque <= 0)
        masque = int(std::thread::hardware_concurrency());
    return NombreThreadsPour(CpusUtilisables(masque, CpuMaxDuCgroup()));
}

void TPoolCodec::Soumettre(TTravail ATravail, TFin AFin, int64_t AOctets, const void* AFlux, bool ALien,
                           const std::atomic<int>* ARetire)
{
    // Everything the job needs is allocated here, before it is counted.
    TJob* job = new TJob{std::move(ATravail), std::move(AFin), nullptr, AOctets >= TailleGrosTravail, AOctets,
                         AFlux, ALien, ARetire, nullptr, nullptr, 0, nullptr};
    ++FEnCours;
    if (job->Gros)
        ++FGrosEnCours;
    if (FLotsOuverts > 0) {
        (FAttenteTete ? FAttenteQueue->Suivant : FAttenteTete) = job;
        FAttenteQueue = job;
        return;
    }
    Confier(job);
}

void TPoolCodec::Remettre()
{
    while (FAttenteTete) {
        TJob* j = FAttenteTete;
        FAttenteTete = j->Suivant;
        j->Suivant = nullptr;
        Confier(j);
    }
    FAttenteQueue = nullptr;
}

void TPoolCodec::Confier(TJob* AJob)
{
    const size_t n = NombreOuvriers();
    TTravailleur* choix = nullptr;
    if (AJob->Gros && AJob->Lien) {
        // A worker without large work has at most a few small jobs ahead;
        // else the link's lane, where only the link's frames wait.
        for (size_t i = 0; i < n; ++i) {
            TTravailleur* t = FTravailleurs[i].get();
            if (t->GrosEnVol == 0 && (!choix || t->EnVol < choix->EnVol))
                choix = t;
        }
        Pousser(choix ? *choix : VoieLien(), AJob);
        return;
    }
    if (AJob->Gros) {
        // To a worker without a large job, else in its connection's turn.
        for (size_t i = 0; i < n; ++i) {
            TTravailleur* t = FTravailleurs[i].get();
            if (t->GrosEnVol == 0 && (!choix || t->EnVol < choix->EnVol))
                choix = t;
        }
        if (choix && !FTourTete) {
            Pousser(*choix, AJob);
            return;
        }
        MettreEnTour(AJob);
        if (choix)
            Pousser(*choix, ProchainGros());
        return;
    }
    // A small job goes behind no large one: to a worker without any, else
    // to the lane.
    const auto libre = [](const TTravailleur& t) { return t.GrosEnVol == 0; };
    if (std::none_of(FTravailleurs.begin(), FTravailleurs.begin() + std::ptrdiff_t(n),
                     [&](const auto& t) { return libre(*t); })) {
        Pousser(*FTravailleurs.back(), AJob);
        return;
    }
    // The work gathers on the first workers while they keep up: the others
    // sleep, and an awake worker takes a job without a wake-up.
    for (size_t i = 0; i < n && !choix; ++i) {
        TTravailleur* t = FTravailleurs[i].get();
        if (libre(*t) && t->EnVol < ArriereMax && t->Endormi.load(std::memory_order_relaxed) == 0)
            choix = t;
    }
    for (size_t i = 0; i < n && !choix; ++i)
        if (FTravailleurs[i]->EnVol == 0)
            choix = FTravailleurs[i].get();
    if (!choix) {
        // All have a backlog: the least loaded, in turn.
        for (size_t i = 0; i < n; ++i) {
            TTravailleur* t = FTravailleurs[(FProchain + i) % n].get();
            if (libre(*t) && (!choix || t->EnVol < choix->EnVol))
                choix = t;
        }
        FProchain = (FProchain + 1) % n;
    }
    Pousser(*choix, AJob);
}

void TPoolCodec::MettreEnTour(TJob* AJob)
{
    for (TJob* f = FTourTete; f; f = f->TourSuivant)
        if (f->Flux == AJob->Flux) {
            f->FluxQueue->Suivant = AJob;
            f->FluxQueue = AJob;
            return;
        }
    AJob->FluxQueue = AJob;
    (FTourTete ? FTourQueue->TourSuivant : FTourTete) = AJob;
    FTourQueue = AJob;
}

void TPoolCodec::Elaguer()
{
    // Each connection's list kept in order without the jobs taken back,
    // its first kept one standing for it with its due.
    TJob* tete = nullptr;
    TJob* queue = nullptr;
    bool retires = false;
    for (TJob* f = FTourTete; f;) {
        TJob* const suivant = f->TourSuivant;
        const int64_t du = f->Du;
        TJob* premier = nullptr;
        TJob* dernier = nullptr;
        for (TJob* j = f; j;) {
            TJob* const s = j->Suivant;
            j->Suivant = j->TourSuivant = j->FluxQueue = nullptr;
            if (j->Retire && j->Retire->load(std::memory_order_acquire) != 0) {
                (FAFinirTete ? FAFinirQueue->Suivant : FAFinirTete) = j;
                FAFinirQueue = j;
                retires = true;
            } else {
                (premier ? dernier->Suivant : premier) = j;
                dernier = j;
            }
            j = s;
        }
        if (premier) {
            premier->Du = du;
            premier->FluxQueue = dernier;
            (tete ? queue->TourSuivant : tete) = premier;
            queue = premier;
        }
        f = suivant;
    }
    FTourTete = tete;
    FTourQueue = queue;
    // Their ends run from the loop, as any end.
    if (retires)
        SignalerFins();
}

TPoolCodec::TJob* TPoolCodec::ProchainGros()
{
    // The connection in front takes its next job once its due covers it;
    // else its due grows and it goes to the back. An emptied one leaves
    // with its due.
    for (;;) {
        TJob* f = FTourTete;
        if (f->Octets <= f->Du) {
            // The connection's next job stands for it from now on.
            if (TJob* suite = f->Suivant) {
                suite->Du = f->Du - f->Octets;
                suite->FluxQueue = f->FluxQueue;
                suite->TourSuivant = f->TourSuivant;
                FTourTete = suite;
                if (FTourQueue == f)
                    FTourQueue = suite;
            } else {
                FTourTete = f->TourSuivant;
                if (!FTourTete)
                    FTourQueue = nullptr;
            }
            f->Suivant = f->TourSuivant = f->FluxQueue = nullptr;
            return f;
        }
        f->Du += QuantumGros;
        if (f != FTourQueue) {
            FTourTete = f->TourSuivant;
            f->TourSuivant = nullptr;
            FTourQueue->TourSuivant = f;
            FTourQueue = f;
        }
    }
}

void TPoolCodec::Pousser(TTravailleur& ATravailleur, TJob* AJob)
{
    ++ATravailleur.EnVol;
    if (AJob->Gros)
        ++ATravailleur.GrosEnVol;
    if (ATravailleur.DebordementTete || !ATravailleur.Entree.Pousser(AJob)) {
        (ATravailleur.DebordementTete ? ATravailleur.DebordementQueue->Suivant : ATravailleur.DebordementTete) = AJob;
        ATravailleur.DebordementQueue = AJob;
        return;
    }
    Reveiller(ATravailleur);
}

void TPoolCodec::Reveiller(TTravailleur& ATravailleur)
{
    // Against the worker's own fence before it sleeps: either it sees the
    // job, or this sees it asleep.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (ATravailleur.Endormi.load(std::memory_order_relaxed) != 0
        && ATravailleur.Endormi.exchange(0, std::memory_order_acq_rel) != 0) {
        ATravailleur.Signal.fetch_add(1, std::memory_order_release);
        ATravailleur.Signal.notify_one();
    }
}

void TPoolCodec::DefinirPanneEssai(std::function<void(bool ACodec)> APanne)
{
    auto panne = APanne ? std::make_shared<const std::function<void(bool)>>(std::move(APanne)) : nullptr;
    std::lock_guard<std::mutex> v(FVerrouPanne);
    FPanneDefinie.store(panne != nullptr, std::memory_order_release);
    FPanneEssai = std::move(panne);
}

int64_t TPoolCodec::OctetsJobCourant()
{
    return OctetsJob;
}

void TPoolCodec::DefinirAttenteActive(int AMicrosecondes)
{
    FAttenteActiveNs.store(int64_t(std::max(AMicrosecondes, 0)) * 1000, std::memory_order_relaxed);
}

bool TPoolCodec::Occupe() const
{
    return FEnCours > 0 || FRafales > 0 || MaintenantNs() - FDerniereFin < DelaiOccupationNs;
}

bool TPoolCodec::AttendreJobs(TTravailleur& ATravailleur) const
{
    const int64_t duree = FAttenteActiveNs.load(std::memory_order_relaxed);
    if (duree <= 0)
        return false;
    const int64_t fin = MaintenantNs() + duree;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (!ATravailleur.Entree.Vide() || FArret.load(std::memory_order_relaxed))
                return true;
            Pause();
        }
        // Between looks the core goes to whatever else is ready on it: on a
        // virtual machine a worker that only spins slows the others down.
        std::this_thread::yield();
        if (MaintenantNs() >= fin)
            return false;
    }
}

bool TPoolCodec::FinsEnAttente() const
{
    if (FAFinirTete)
        return true;
    for (const auto& t : FTravailleurs)
        if (!t->Sortie.Vide())
            return true;
    return false;
}

void TPoolCodec::SignalerFins()
{
    // Against the loop's fence before it sleeps, or once it took the
    // wake-up: either it sees the finished job, or this sees it asleep (the
    // wake-up taken) and wakes it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (FSources) {
        if (FSources->EnSommeil())
            FBoucle->wakeUp();
        return;
    }
    if (!FEveilDemande.exchange(true, std::memory_order_acq_rel)) {
        const uint64_t un = 1;
        // A full counter already wakes the loop.
        [[maybe_unused]] const ssize_t n = ::write(FEveil, &un, sizeof un);
    }
}

void TPoolCodec::Boucle(TTravailleur& ATravailleur)
{
    // Made with the first job: a codec that cannot be made fails that job,
    // and the next one tries again.
    std::optional<TCodecTrame> codec;
    // How far apart jobs came lately (a moving average of the idle gaps).
    int64_t ecartNs = 0;
    for (;;) {
        TJob* j = ATravailleur.Entree.Prendre();
        if (!j) {
            if (FArret.load(std::memory_order_acquire))
                return;
            // Out of jobs: polls a moment, awake (the loop does not wake
            // it), before it sleeps; but not when jobs have lately come
            // further apart than that, where the poll would only add to the
            // sleep.
            const int64_t debut = MaintenantNs();
            if (ecartNs < FAttenteActiveNs.load(std::memory_order_relaxed) && AttendreJobs(ATravailleur)) {
                ecartNs = (ecartNs * 3 + (MaintenantNs() - debut)) / 4;
                continue;
            }
            const uint32_t signal = ATravailleur.Signal.load(std::memory_order_acquire);
            ATravailleur.Endormi.store(1, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (ATravailleur.Entree.Vide() && !FArret.load(std::memory_order_relaxed))
                ATravailleur.Signal.wait(signal, std::memory_order_acquire);
            ATravailleur.Endormi.store(0, std::memory_order_relaxed);
            ecartNs = (ecartNs * 3 + (MaintenantNs() - debut)) / 4;
            continue;
        }
        if (FArret.load(std::memory_order_acquire)) {
            // Never run; freed with the others on the main thread.
            ATravailleur.EnMain = j;
            return;
        }
        std::shared_ptr<const std::function<void(bool)>> panne;
        OctetsJob = j->Octets;
        if (FPanneDefinie.load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> v(FVerrouPanne);
            panne = FPanneEssai;
        }
        try {
            if (!codec) {
                if (panne)
                    (*panne)(true);
                codec.emplace();
            }
            if (panne)
                (*panne)(false);
            j->Travail(*codec);
        } catch (...) {
            j->Erreur = std::current_exception();
        }
        // The work's captures go here, on the worker that used them.
        j->Travail = nullptr;
        // Each end is handed back as soon as its work is done. The ring is
        // full only when the loop has not collected for a while: it will.
        while (!ATravailleur.Sortie.Pousser(j)) {
            if (FArret.load(std::memory_order_acquire)) {
                ATravailleur.EnMain = j;
                return;
            }
            std::this_thread::yield();
        }
        SignalerFins();
    }
}

void TPoolCodec::Recolter()
{
    for (auto& t : FTravailleurs) {
        while (TJob* j = t->Sortie.Prendre()) {
            --t->EnVol;
            if (j->Gros)
                --t->GrosEnVol;
            (FAFinirTete ? FAFinirQueue->Suivant : FAFinirTete) = j;
            FAFinirQueue = j;
        }
        // Its large job done: the next one in turn (not to the lanes).
        if (t->GrosEnVol == 0 && FTourTete && &t - FTravailleurs.data() < std::ptrdiff_t(NombreOuvriers()))
            Pousser(*t, ProchainGros());
        // Room was made: the jobs waiting for it go in.
        bool pousse = false;
        while (t->DebordementTete && t->Entree.Pousser(t->DebordementTete)) {
            TJob* j = t->DebordementTete;
            t->DebordementTete = j->Suivant;
            j->Suivant = nullptr;
            pousse = true;
        }
        if (!t->DebordementTete)
            t->DebordementQueue = nullptr;
        if (pousse)
            Reveiller(*t);
    }
}

void TPoolCodec::Distribuer()
{
    const std::shared_ptr<bool> vivant = FVivant;
    bool releve = false;
    for (;;) {
        if (!FAFinirTete) {
            // All the jobs finished so far, in one go.
            Recolter();
            if (!FAFinirTete && releve)
                return;
        }
        if (!FAFinirTete) {
            // The loop looks at the rings again at its next turn.
            if (FSources)
                return;
            releve = true;
            // All ends run: the wake-up is taken now, and jobs finishing from
            // now on wake the loop again. One that finished before the flag
            // went down did not: looked for once more. Until then the event
            // stays up, so that a nested loop in an end runs the next ones.
            uint64_t compte = 0;
            [[maybe_unused]] const ssize_t lu = ::read(FEveil, &compte, sizeof compte);
            FEveilDemande.store(false, std::memory_order_seq_cst);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            continue;
        }
        TJob* job = FAFinirTete;
        FAFinirTete = job->Suivant;
        if (!FAFinirTete)
            FAFinirQueue = nullptr;
        const TFin fin = std::move(job->Fin);
        const std::exception_ptr erreur = job->Erreur;
        if (job->Gros)
            --FGrosEnCours;
        delete job;
        --FEnCours;
        FDerniereFin = MaintenantNs();
        ++FProfondeurFins;
        try {
            if (fin)
                fin(erreur);
        } catch (...) {
            // No exception leaves the event loop's call.
        }
        if (!*vivant)
            return;
        --FProfondeurFins;
    }
}

void TPoolCodec::CompterReception(int64_t ADelta)
{
    FOctetsReception += ADelta;
    ReprendreAttentes();
}

void TPoolCodec::CompterEmission(int64_t ADelta)
{
    FOctetsEmission += ADelta;
    ReprendreAttentes();
}

void TPoolCodec::ReprendreAttentes()
{
    // Drained to three quarters (the low watermark), where the cuts of
    // those that do not drain stop: those that stopped read again. Lower,
    // senders stalled under the budget, never cut, would hold the link's
    // reads for good.
    const int64_t bas = FBudgetReception / 4 * 3;
    if (FAttentesReception.empty() || FOctetsReception > bas)
        return;
    const bool tout = FOctetsReception + FOctetsEmission <= bas;
    std::vector<std::function<void()>> reprises;
    std::erase_if(FAttentesReception, [&](TAttenteReception& a) {
        if (!tout && !a.Seule)
            return false;
        reprises.push_back(std::move(a.Reprise));
        return true;
    });
    for (const std::function<void()>& r : reprises)
        r();
}

void TPoolCodec::AttendrePlaceReception(std::function<void()> AReprise, bool ASeule)
{
    FAttentesReception.push_back({std::move(AReprise), ASeule});
}

} // namespace sorv
