// Throughput of the channel cipher (one cipher object per block, as the
// transports use it) and of the credential keystream.
#include "net/wire/ChiffreurClientServeur.h"
#include "store/credentials/ChiffrementKorvane.h"

#include <benchmark/benchmark.h>

using namespace sorv;

// Times full round trips: a block enciphered by one object is deciphered by a second built from
// the same key, so both constructions count in each iteration.
static void ChiffrerDechiffrerBloc(benchmark::State& state)
{
    const QString cle(60, u'k');
    const QByteArray clair(state.range(0), 'x');
    for (auto _ : state) {
        QByteArray bloc;
        {
            // The inner scope destroys the enciphering object before the deciphering one exists;
            // only the block outlives it.
            TChiffreurClientServeur c(cle);
            bloc = c.Chiffrer(clair);
        }
        TChiffreurClientServeur d(cle);
        QByteArray lu;
        benchmark::DoNotOptimize(d.TryDechiffrer(bloc, lu));
    }
    // Clear bytes count once per round trip, though enciphered and deciphered: 1000 iterations at
    // 1024 give 1,024,000.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(ChiffrerDechiffrerBloc)->Arg(64)->Arg(1024)->Arg(64 * 1024);

static void ChiffrerTexteIdentifiant(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray c = ChiffrerTexte(QStringLiteral("utilisateur.exemple"));
        benchmark::DoNotOptimize(DechiffrerTexte(c));
    }
}
BENCHMARK(ChiffrerTexteIdentifiant);

BENCHMARK_MAIN();
