// The flow policy's simulation alone: the scenario table and the seeded
// mixes, no test framework, no event loop, in seconds.
//   simulation_flux [--scenario TEXT] [--graines N] [--premiere K] [--brut] [--strict] [--marques] [--relever]
// --brut: one line "echec <scenario> <seed> <promises>" per run that breaks
// any promise, marked or not, and "depasse <scenario> <seed> <promises>" per
// run past its marks. --marques: the marks, nothing run. --relever: the
// breaches of the runs as marks of today's figures. Exits 1 when a run
// breaks a promise past its marks (any, with --strict), or stays well under
// a mark of its own (a mark stays at today's figure).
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
    bool brut = false, strict = false, relever = false;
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
        else if (a == "--relever")
            relever = true;
        else if (a == "--marques") {
            std::printf("%zu marks (times: the worst, with a tenth and 20 ms to spare; breaches exact)\n",
                        Marques().size());
            for (const TMarque& m : Marques())
                std::printf("  %s\n", DecrireMarque(m).c_str());
            return 0;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--scenario TEXT] [--graines N] [--premiere K] [--brut] [--strict] [--marques] "
                         "[--relever]\n",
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
    int echecs = 0, melangesRompus = 0;
    if (!brut && !relever)
        std::printf("%s\n", EnTete().c_str());
    for (const TScenario& s : runs) {
        TSimulation sim(s);
        const TResultat r = sim.Executer();
        const std::string rompues = Rompues(r);
        std::string motifs;
        const std::string nouvelles = NonConnues(r, &motifs);
        const std::string superflues = Superflues(r, Marques());
        if (!(strict ? rompues : nouvelles).empty() || !superflues.empty())
            ++echecs;
        const bool melange = s.Nom == "mix";
        melangesRompus += melange && !rompues.empty();
        if (relever) {
            std::printf("%s", Relever(r).c_str());
            continue;
        }
        if (brut) {
            if (!rompues.empty())
                std::printf("echec %s %llu %s\n", s.Nom.c_str(), (unsigned long long)s.Graine, rompues.c_str());
            if (!nouvelles.empty())
                std::printf("depasse %s %llu %s\n", s.Nom.c_str(), (unsigned long long)s.Graine, nouvelles.c_str());
            continue;
        }
        if (!melange || !rompues.empty() || !superflues.empty())
            std::printf("%s\n", Ligne(r, melange ? "mix " + std::to_string(s.Graine) : s.Nom).c_str());
        if (!superflues.empty())
            std::printf("  its marks: %s\n", superflues.c_str());
        if (!nouvelles.empty())
            std::printf("  past its marks: %s\n", motifs.c_str());
        if (!nouvelles.empty() || (strict && !rompues.empty()))
            for (const std::string& m : r.Messages)
                std::printf("  %s\n", m.c_str());
    }
    if (!brut && !relever)
        std::printf("%s%zu runs (%llu mixes from seed %llu, %d breaking a promise), %d failed\n", Legende().c_str(),
                    runs.size(), (unsigned long long)(avecMelanges ? graines : 0), (unsigned long long)premiere, melangesRompus, echecs);
    return echecs == 0 ? 0 : 1;
}
