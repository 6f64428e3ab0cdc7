#include "net/transport/PoolCodec.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>

namespace sorv {

TPoolCodec::TPoolCodec(int ANombreThreads) : FRecepteur(std::make_unique<QObject>())
{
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
    // Ends posted and not yet delivered are dropped. An end that let the
    // pool go is still running in the receiver's event: the receiver goes
    // once that event is over.
    QCoreApplication::removePostedEvents(FRecepteur.get());
    if (FProfondeurFins > 0)
        FRecepteur.release()->deleteLater();
    else
        FRecepteur.reset();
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
        const uint64_t numero = job.Numero;
        QMetaObject::invokeMethod(FRecepteur.get(), [this, numero] { Terminer(numero); }, Qt::QueuedConnection);
    }
}

void TPoolCodec::Terminer(uint64_t ANumero)
{
    const auto it = FFins.find(ANumero);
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
