#include "net/transport/PoolCodec.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>

namespace sorv {

TPoolCodec::TPoolCodec(int ANombreThreads) : FNombre(std::max(1, ANombreThreads))
{
    FEveil = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FEveil < 0)
        throw std::bad_alloc();
    FNotificateur = std::make_unique<QSocketNotifier>(FEveil, QSocketNotifier::Read);
    QObject::connect(FNotificateur.get(), &QSocketNotifier::activated, FNotificateur.get(), [this] { Distribuer(); });
    FThreads.reserve(size_t(FNombre));
    for (int i = 0; i < FNombre; ++i)
        FThreads.emplace_back([this] { Boucle(); });
}

TPoolCodec::~TPoolCodec()
{
    *FVivant = false;
    {
        std::lock_guard<std::mutex> v(FVerrou);
        FArret = true;
    }
    FCondition.notify_all();
    for (std::thread& t : FThreads)
        t.join();
    // Ends not yet run are dropped. An end that let the pool go is still
    // running in the notifier's signal: the notifier goes once it is over.
    FNotificateur->setEnabled(false);
    if (FProfondeurFins > 0)
        FNotificateur.release()->deleteLater();
    else
        FNotificateur.reset();
    ::close(FEveil);
    // The jobs not taken and the ends not run go here, on the main thread.
    FAttente.clear();
    FJobs.clear();
    FTerminees.clear();
    FAFinir.clear();
}

int TPoolCodec::NombreThreadsConseille()
{
    const int coeurs = int(std::thread::hardware_concurrency());
    return std::clamp(coeurs - 1, 1, 4);
}

void TPoolCodec::Soumettre(TTravail ATravail, TFin AFin)
{
    // Everything the job needs is allocated here, before it is counted.
    std::list<TJob> job;
    job.push_back({std::move(ATravail), std::move(AFin), nullptr});
    ++FEnCours;
    if (FLotsOuverts > 0) {
        FAttente.splice(FAttente.end(), job);
        return;
    }
    std::lock_guard<std::mutex> v(FVerrou);
    FJobs.splice(FJobs.end(), job);
    ReveillerUnTravailleur();
}

void TPoolCodec::Remettre()
{
    if (FAttente.empty())
        return;
    std::lock_guard<std::mutex> v(FVerrou);
    FJobs.splice(FJobs.end(), FAttente);
    ReveillerUnTravailleur();
}

void TPoolCodec::ReveillerUnTravailleur()
{
    // A worker awake takes the jobs, and wakes the next if more wait.
    if (FNombre - FEndormis + FReveilsEnCours == 0) {
        ++FReveilsEnCours;
        FCondition.notify_one();
    }
}

namespace {

// Jobs a worker takes in one lock at most.
constexpr size_t JobsParPriseMax = 8;

// Orders of a pipeline follow each other within this time.
constexpr int64_t DelaiOccupationNs = 200'000;

int64_t MaintenantNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void TPoolCodec::DefinirPanneEssai(std::function<void(bool ACodec)> APanne)
{
    auto panne = APanne ? std::make_shared<const std::function<void(bool)>>(std::move(APanne)) : nullptr;
    std::lock_guard<std::mutex> v(FVerrou);
    FPanneEssai = std::move(panne);
}

bool TPoolCodec::Occupe() const
{
    return FEnCours > 0 || FRafales > 0 || MaintenantNs() - FDerniereFin < DelaiOccupationNs;
}

void TPoolCodec::Reveiller()
{
    const uint64_t un = 1;
    // A full counter already wakes the loop.
    [[maybe_unused]] const ssize_t n = ::write(FEveil, &un, sizeof un);
}

void TPoolCodec::Boucle()
{
    // Made with the first job: a codec that cannot be made fails that job,
    // and the next one tries again.
    std::optional<TCodecTrame> codec;
    for (;;) {
        std::list<TJob> job;
        std::shared_ptr<const std::function<void(bool)>> panne;
        {
            std::unique_lock<std::mutex> v(FVerrou);
            while (!FArret && FJobs.empty()) {
                ++FEndormis;
                FCondition.wait(v);
                --FEndormis;
                if (FReveilsEnCours > 0)
                    --FReveilsEnCours;
            }
            if (FArret)
                return;
            // Several jobs per lock when many wait: a fair share of them,
            // so that the other workers still get theirs.
            const size_t part = std::clamp<size_t>(FJobs.size() / size_t(FNombre), 1, JobsParPriseMax);
            job.splice(job.end(), FJobs, FJobs.begin(), std::next(FJobs.begin(), std::ptrdiff_t(part)));
            panne = FPanneEssai;
            // More jobs than workers about to take them: the next sleeper
            // is woken here, so that the loop does not pay for it.
            if (!FJobs.empty() && FEndormis > FReveilsEnCours) {
                ++FReveilsEnCours;
                FCondition.notify_one();
            }
        }
        while (!job.empty()) {
            TJob& j = job.front();
            try {
                if (!codec) {
                    if (panne)
                        (*panne)(true);
                    codec.emplace();
                }
                if (panne)
                    (*panne)(false);
                j.Travail(*codec);
            } catch (...) {
                j.Erreur = std::current_exception();
            }
            j.Travail = nullptr;
            // Each end is handed over as soon as its work is done.
            {
                std::lock_guard<std::mutex> v(FVerrouTerminees);
                FTerminees.splice(FTerminees.end(), job, job.begin());
            }
            if (!FEveilDemande.exchange(true, std::memory_order_acq_rel))
                Reveiller();
        }
    }
}

void TPoolCodec::Distribuer()
{
    const std::shared_ptr<bool> vivant = FVivant;
    bool releve = false;
    for (;;) {
        if (FAFinir.empty()) {
            // All the jobs finished so far, in one lock.
            std::lock_guard<std::mutex> v(FVerrouTerminees);
            if (FTerminees.empty() && releve)
                return;
            FAFinir.splice(FAFinir.end(), FTerminees);
        }
        if (FAFinir.empty()) {
            releve = true;
            // All ends run: the wake-up is taken now, and jobs finishing from
            // now on wake the loop again. One that finished before the flag
            // went down did not: looked for once more. Until then the event
            // stays up, so that a nested loop in an end runs the next ones.
            uint64_t compte = 0;
            [[maybe_unused]] const ssize_t lu = ::read(FEveil, &compte, sizeof compte);
            FEveilDemande.store(false, std::memory_order_seq_cst);
            continue;
        }
        std::list<TJob> job;
        job.splice(job.end(), FAFinir, FAFinir.begin());
        const TFin fin = std::move(job.front().Fin);
        const std::exception_ptr erreur = job.front().Erreur;
        job.clear();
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

} // namespace sorv
