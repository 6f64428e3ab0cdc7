// How creation, indexed look-up and deletion in a record table scale from
// 1,000 to 100,000 articles (per-article time should stay nearly flat).

#include "store/xi/XiType.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

namespace sorv {

// Three 4-byte fields with no padding, so the size 12 and the offsets 0, 4 and 8 given to
// SORV_TYPEINFO_RECORD must change together with this layout.
struct TBenchArticle {
    Cardinal ident;
    Cardinal Cle;
    int32_t Valeur;
};
SORV_TYPEINFO_RECORD(TBenchArticle, 12, SORV_CHAMP(ident, 0), SORV_CHAMP(Cle, 4), SORV_CHAMP(Valeur, 8))

} // namespace sorv

namespace {

using namespace sorv;
using TTable = TXiClientServeur<TBenchArticle>;

// Returns 1 to n, each once, in an order set by graine alone, so runs with the same seed do the
// same work. The unique index depends on there being no duplicates.
std::vector<Cardinal> Melange(int64_t n, uint32_t graine)
{
    std::vector<Cardinal> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 1u);
    std::shuffle(v.begin(), v.end(), std::mt19937(graine));
    return v;
}

// A table with an ident index and a unique index on a random key.
std::unique_ptr<TTable> Remplir(int64_t n, const std::vector<Cardinal>& cles)
{
    std::unique_ptr<TTable> t(New<TTable>());
    t->DeclarerIndex(true, {"Cle"});
    for (int64_t i = 0; i < n; ++i) {
        // The factor 7 keeps keys distinct and leaves gaps between them; the largest, 700,000 for
        // n = 100,000, fits easily. The benchmarks below use 1 to n as idents, so they count on a
        // fresh table numbering its articles from 1.
        TBenchArticle a{0, cles[std::size_t(i)] * 7u, int32_t(i)};
        t->CreerIdentAuto(a);
    }
    return t;
}

void BM_Creer(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const auto cles = Melange(n, 1);
    for (auto _ : state) {
        auto t = Remplir(n, cles);
        benchmark::DoNotOptimize(t->GetNombreArticles());
        // Destroying the table is kept out of the timing; without the explicit reset it would
        // happen at the end of the scope, after the clock restarts.
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ChercherParIndex(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const auto cles = Melange(n, 2);
    auto t = Remplir(n, cles);
    // The cast is unchecked: it holds only while the index declared in Remplir is the last hook of
    // the table.
    auto* index = static_cast<TIndexComparaison<TBenchArticle>*>(t->Hooks().back().get());
    const auto ordre = Melange(n, 3);
    TBenchArticle cle{};
    for (auto _ : state) {
        for (Cardinal c : ordre) {
            // Same factor as in Remplir, so each look-up finds an article.
            cle.Cle = c * 7u;
            benchmark::DoNotOptimize(index->NumeroPourCle(cle, 1));
        }
        for (Cardinal i : ordre)
            benchmark::DoNotOptimize(t->NumeroParIdent(i));
    }
    // Each article is looked up twice, by key and by ident: n = 1,000 counts 2,000 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * n * 2);
}

void BM_Supprimer(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const auto cles = Melange(n, 4);
    const auto ordre = Melange(n, 5);
    for (auto _ : state) {
        // The timed loop empties the table, so each iteration needs a new one, filled while the
        // clock is stopped.
        state.PauseTiming();
        auto t = Remplir(n, cles);
        state.ResumeTiming();
        for (Cardinal i : ordre)
            t->Supprimer(i);
        benchmark::DoNotOptimize(t->GetNombreArticles());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Creer)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChercherParIndex)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Supprimer)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
