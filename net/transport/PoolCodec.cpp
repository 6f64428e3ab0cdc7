#include "net/transport/PoolCodec.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace sorv {

TPoolCodec::TPoolCodec(int ANombreThreads)
{
    FEveil = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FEveil < 0)
        throw std::bad_alloc();
    FNotificateur = std::make_unique<QSocketNotifier>(FEveil, QSocketNotifier::Read);
    QObject::connect(FNotificateur.get(), &QSocketNotifier::activated, FNotificateur.get(), [this] { Distribuer(); });
    const int n = std::max(1, ANombreThreads);
    FThreads.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        FThreads.emplace_back([this] { Boucle(); });
}

TPoolCodec::~TPoolCodec()
{
    *FVivant = false;
    {
        std::lock_guard<std::mutex> v(FVerrou);
        FArret = true;
        FJobs.clear();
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
    FTerminees.clear();
    FFins.clear();
}

int TPoolCodec::NombreThreadsConseille()
{
    const int coeurs = int(std::thread::hardware_concurrency());
    return std::clamp(coeurs - 1, 1, 4);
}

void TPoolCodec::Soumettre(TTravail ATravail, TFin AFin)
{
    const uint64_t numero = ++FNumero;
    FFins.emplace(numero, std::move(AFin));
    {
        std::lock_guard<std::mutex> v(FVerrou);
        FJobs.push_back({numero, std::move(ATravail)});
    }
    FCondition.notify_one();
}

void TPoolCodec::Reveiller()
{
    const uint64_t un = 1;
    // A full counter already wakes the loop.
    [[maybe_unused]] const ssize_t n = ::write(FEveil, &un, sizeof un);
}

void TPoolCodec::Boucle()
{
    TCodecTrame codec;
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> v(FVerrou);
            FCondition.wait(v, [this] { return FArret || !FJobs.empty(); });
            if (FArret)
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        try {
            job.Travail(codec);
        } catch (...) {
            // The work reports its own failures to its end.
        }
        job.Travail = nullptr;
        {
            std::lock_guard<std::mutex> v(FVerrou);
            FTerminees.push_back(job.Numero);
        }
        Reveiller();
    }
}

void TPoolCodec::Distribuer()
{
    uint64_t compte = 0;
    [[maybe_unused]] const ssize_t lu = ::read(FEveil, &compte, sizeof compte);
    uint64_t numero = 0;
    {
        std::lock_guard<std::mutex> v(FVerrou);
        if (FTerminees.empty())
            return;
        numero = FTerminees.front();
        FTerminees.pop_front();
        // One end per wake-up: an end that runs a nested event loop lets
        // the next ones run in it.
        if (!FTerminees.empty())
            Reveiller();
    }
    const auto it = FFins.find(numero);
    if (it == FFins.end())
        return;
    TFin fin = std::move(it->second);
    FFins.erase(it);
    const std::shared_ptr<bool> vivant = FVivant;
    ++FProfondeurFins;
    try {
        fin();
    } catch (...) {
        // No exception leaves the event loop's call.
    }
    if (*vivant)
        --FProfondeurFins;
}

} // namespace sorv
