// The hand-over alone: what it costs to give the codec pool a job and take
// its end back on the relay's event loop, with jobs whose work is a fixed
// spin (0 us: the bare hand-over; 15 us: about half the codec work of a
// carried 4 KiB order). One job at a time (each waits for the previous
// end) and in bursts of 32 handed together, as a pipelined client's frames
// are. The counters give the CPU time of the whole process per job beyond
// the work itself: that is what moving an order's codec work off the loop
// adds before any work is done.
#include "net/loop/DistributeurEvenementsEpoll.h"
#include "net/transport/PoolCodec.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

using namespace sorv;

namespace {

int64_t CpuNs(clockid_t AHorloge)
{
    timespec t{};
    ::clock_gettime(AHorloge, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void Tourner(int64_t ANs)
{
    if (ANs <= 0)
        return;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ANs);
    while (std::chrono::steady_clock::now() < fin) {
    }
}

// Args: jobs handed together, work per job in microseconds, workers, how
// long a worker out of jobs polls before it sleeps (0: sleeps at once).
void BM_Remise(benchmark::State& AState)
{
    const int lot = int(AState.range(0));
    const int64_t travailNs = AState.range(1) * 1000;
    auto pool = std::make_shared<TPoolCodec>(int(AState.range(2)));
    pool->DefinirAttenteActive(int(AState.range(3)));
    int64_t jobs = 0;
    const int64_t cpu0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t boucle0 = CpuNs(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : AState) {
        int restants = lot;
        QEventLoop boucle;
        {
            const TPoolCodec::TLotSoumission ensemble(pool.get());
            for (int i = 0; i < lot; ++i)
                pool->Soumettre([travailNs](TCodecTrame&) { Tourner(travailNs); },
                                [&restants, &boucle](std::exception_ptr) {
                                    if (--restants == 0)
                                        boucle.quit();
                                });
        }
        if (restants > 0)
            boucle.exec();
        jobs += lot;
    }
    const int64_t cpu = CpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const int64_t boucle = CpuNs(CLOCK_THREAD_CPUTIME_ID) - boucle0;
    const auto parJob = [jobs](double ANs) { return ANs / 1000.0 / double(jobs); };
    AState.counters["cpu_us_per_job"] = parJob(double(cpu));
    // The loop's share includes its poll while it waits for the ends.
    AState.counters["loop_cpu_us_per_job"] = parJob(double(boucle));
    AState.counters["workers_cpu_us_per_job"] = parJob(double(cpu - boucle));
    AState.counters["handover_cpu_us_per_job"] = parJob(double(cpu) - double(travailNs) * double(jobs));
    AState.SetItemsProcessed(jobs);
}
BENCHMARK(BM_Remise)
    ->ArgNames({"batch", "work_us", "workers", "poll_us"})
    ->ArgsProduct({{1, 32}, {0, 15}, {1, 4}, {0, TPoolCodec::AttenteActiveDefautUs}})
    ->MinTime(0.5)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The relay's own loop, with its poll after a busy turn.
    auto distributeur = std::make_unique<TDistributeurEvenementsEpoll>();
    distributeur->DefinirAttenteActive(100);
    if (distributeur->EstValide())
        QCoreApplication::setEventDispatcher(distributeur.release());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
