// Throughput of the binary formatter on a typical order payload.
#include "core/object/BinaryFormatter.h"
#include "core/object/Resultat.h"

#include <benchmark/benchmark.h>

using namespace sorv;

// Each pass writes an integer, a string and a result tree to a fresh memory stream, rewinds it and
// reads them back in the same order, so the time covers both directions.
static void EcrireLire(benchmark::State& state)
{
    RegisterCoreTypes();
    IPtr<IResultat> arbre = NouvelleErreur(QStringLiteral("Connexion refusée"));
    // Built before the timed loop; an argument of 16 adds "détail 0" to "détail 15".
    for (int i = 0; i < state.range(0); ++i)
        arbre->AjouterResultat(NouvelleErreur(QStringLiteral("détail %1").arg(i)).get());
    // The byte total grows by the stream's size once per pass, though those bytes are written and
    // read.
    for (auto _ : state) {
        TMemoryStream flux;
        Possede<TBinaryFormatter> w(New<TBinaryFormatter>(&flux));
        w->WriteInteger(0x00070001);
        w->WriteString(QStringLiteral("SPR"));
        w->WriteObjet(arbre.get(), TFSComplet::Format());
        flux.SetPosition(0);
        Possede<TBinaryFormatter> r(New<TBinaryFormatter>(&flux));
        int32_t ordre = 0;
        QString login;
        IPtr<IInterface> lu;
        r->ReadInteger(ordre);
        r->ReadString(login);
        r->ReadObjet(TFSComplet::Format(), lu);
        benchmark::DoNotOptimize(lu.get());
        state.SetBytesProcessed(state.bytes_processed() + flux.GetSize());
    }
}
BENCHMARK(EcrireLire)->Arg(1)->Arg(16)->Arg(256);

BENCHMARK_MAIN();
