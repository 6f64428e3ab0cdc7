// The flow policy's simulation alone: the scenario table and the seeded
// mixes, no test framework, no event loop, in seconds.
//   simulation_flux [--scenario TEXT] [--graines N] [--premiere K] [--brut] [--strict]
// --brut: one line "echec <scenario> <seed> <promises>" per run that breaks
// any promise, marked or not. Exits 1 when a promise not marked as a known
// failure is broken (any, with --strict).
#include "tests/net/transport/SimulationFlux.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace sorv::simulation;

int main(int argc, char** argv)
{
    std::string filtre;
    uint64_t graines = 200, premiere = 1;
    bool brut = false, strict = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scenario" && i + 1 < argc)
            filtre = argv[++i];
        else if (a == "--graines" && i + 1 < argc)
            graines = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--premiere" && i + 1 < argc)
            premiere = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--brut")
            brut = true;
        else if (a == "--strict")
            strict = true;
        else {
            std::fprintf(stderr, "usage: %s [--scenario TEXT] [--graines N] [--premiere K] [--brut] [--strict]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<TScenario> runs;
    for (const TScenario& s : Scenarios())
        if (filtre.empty() || s.Nom.find(filtre) != std::string::npos)
            runs.push_back(s);
    const bool avecMelanges = filtre.empty() || std::string("mix").find(filtre) != std::string::npos;
    if (avecMelanges)
        for (uint64_t g = premiere; g < premiere + graines; ++g)
            runs.push_back(Melange(g));
    int echecs = 0;
    std::string melanges;
    if (!brut)
        std::printf("%s\n", EnTete().c_str());
    for (const TScenario& s : runs) {
        TSimulation sim(s);
        const TResultat r = sim.Executer();
        const std::string rompues = Rompues(r);
        const std::string nouvelles = NonConnues(r);
        if (!(strict ? rompues : nouvelles).empty())
            ++echecs;
        if (brut) {
            if (!rompues.empty())
                std::printf("echec %s %llu %s\n", s.Nom.c_str(), (unsigned long long)s.Graine, rompues.c_str());
            continue;
        }
        const bool melange = s.Nom == "mix";
        if (melange)
            melanges += rompues;
        else if (const std::string l = Superflues(s.Nom, rompues); !l.empty() && !brut)
            std::printf("  now keeps %s: remove its mark in EchecsConnus()\n", l.c_str());
        if (!melange || !rompues.empty())
            std::printf("%s\n", Ligne(r, melange ? "mix " + std::to_string(s.Graine) : s.Nom).c_str());
        if (!nouvelles.empty() || (strict && !rompues.empty()))
            for (const std::string& m : r.Messages)
                std::printf("  %s\n", m.c_str());
    }
    if (const std::string l = Superflues("mix", melanges); !l.empty() && !brut && avecMelanges && graines >= 200)
        std::printf("the mixes now keep %s: remove its mark in EchecsConnus()\n", l.c_str());
    if (!brut)
        std::printf("%s%zu runs (%llu mixes from seed %llu), %d failed\n", Legende().c_str(), runs.size(),
                    (unsigned long long)graines, (unsigned long long)premiere, echecs);
    return echecs == 0 ? 0 : 1;
}
