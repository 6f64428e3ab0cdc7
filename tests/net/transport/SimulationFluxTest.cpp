// The flow policy driven by the model of SimulationFlux.h: a table of named
// scenarios and a few hundred seeded mixes, each promise checked at every
// step. Replay one mix: SORV_SIM_GRAINE=<seed>; run more:
// SORV_SIM_GRAINES=<count>. The same alone, in seconds: simulation_flux.
#include "tests/net/transport/SimulationFlux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sorv::simulation {
namespace {

// The rows printed once every test of the file has run.
std::vector<std::string>& Lignes()
{
    static std::vector<std::string> l;
    return l;
}

class TTableau : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (Lignes().empty())
            return;
        std::printf("\nFlow policy simulation (memory in MiB; times in virtual ms)\n%s\n", EnTete().c_str());
        for (const std::string& l : Lignes())
            std::printf("%s\n", l.c_str());
        std::printf("%s", Legende().c_str());
    }
};

[[maybe_unused]] ::testing::Environment* const Tableau = ::testing::AddGlobalTestEnvironment(new TTableau);

// A breach marked as a fault still open, within its mark's figure, is told,
// not failed; any other fails.
void Juger(const TResultat& r)
{
    std::string motifs;
    const bool connue = NonConnues(r, &motifs).empty();
    if (!connue)
        ADD_FAILURE() << r.Nom << " seed " << r.Graine << ": " << motifs;
    for (const std::string& m : r.Messages) {
        if (connue)
            std::printf("marked failure: %s\n", m.c_str());
        else
            ADD_FAILURE() << m;
    }
}

class SimulationFluxScenario : public ::testing::TestWithParam<TScenario> {};

TEST_P(SimulationFluxScenario, KeepsItsPromises)
{
    const TScenario& s = GetParam();
    std::printf("scenario \"%s\", seed %llu\n", s.Nom.c_str(), (unsigned long long)s.Graine);
    TSimulation sim(s);
    const TResultat r = sim.Executer();
    Lignes().push_back(Ligne(r, r.Nom));
    Juger(r);
    // A mark stays at today's figure: one well above it, or kept once its
    // promise is, would let a regression up to it pass.
    if (const std::string l = Superflues(r, Marques()); !l.empty())
        ADD_FAILURE() << s.Nom << ", its marks: " << l;
}

INSTANTIATE_TEST_SUITE_P(SimulationFlux, SimulationFluxScenario, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<TScenario>& AInfo) {
                             std::string n;
                             for (char ch : AInfo.param.Nom)
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

uint64_t Variable(const char* ANom, uint64_t ADefaut)
{
    const char* v = std::getenv(ANom);
    return v && *v ? std::strtoull(v, nullptr, 10) : ADefaut;
}

TEST(SimulationFluxMix, SeededMixesKeepThePromises)
{
    const uint64_t seule = Variable("SORV_SIM_GRAINE", 0);
    const uint64_t premiere = seule ? seule : 1;
    const uint64_t nombre = seule ? 1 : Variable("SORV_SIM_GRAINES", 200);
    TResultat pire;
    pire.Nom = "mixes";
    std::vector<uint64_t> echouees;
    std::array<std::vector<uint64_t>, NombrePromesses> parPromesse;
    uint64_t pireService = 0, pireExces = 0;
    for (uint64_t g = premiere; g < premiere + nombre; ++g) {
        TSimulation sim(Melange(g));
        const TResultat r = sim.Executer();
        if (const std::string l = Superflues(r, Marques()); !l.empty())
            ADD_FAILURE() << "mix " << g << ", its marks: " << l;
        if (!NonConnues(r).empty()) {
            echouees.push_back(g);
            if (echouees.size() <= 3)
                Juger(r);
        }
        if (r.ExcesMax > pire.ExcesMax)
            pireExces = g;
        if (r.ServiceMaxRelais > pire.ServiceMaxRelais)
            pireService = g;
        pire.ExcesMax = std::max(pire.ExcesMax, r.ExcesMax);
        pire.Pic = std::max(pire.Pic, r.Pic);
        pire.Nouveaux += r.Nouveaux;
        pire.NouveauxLents += r.NouveauxLents;
        pire.MargeMin = std::min(pire.MargeMin, r.MargeMin);
        pire.ServiceMaxRelais = std::max(pire.ServiceMaxRelais, r.ServiceMaxRelais);
        pire.ServiceMaxTotal = std::max(pire.ServiceMaxTotal, r.ServiceMaxTotal);
        pire.DevantMax = std::max(pire.DevantMax, r.DevantMax);
        pire.RetardCoupe = std::max(pire.RetardCoupe, r.RetardCoupe);
        pire.OubliMax = std::max(pire.OubliMax, r.OubliMax);
        pire.SansCauseMax = std::max(pire.SansCauseMax, r.SansCauseMax);
        pire.Echanges += r.Echanges;
        pire.CoupesMobiles += r.CoupesMobiles;
        pire.Coupes += r.Coupes;
        if (r.VisiteesMax > pire.VisiteesMax) {
            pire.VisiteesMax = r.VisiteesMax;
            pire.ActivesAuMax = r.ActivesAuMax;
        }
        pire.Connexions = std::max(pire.Connexions, r.Connexions);
        pire.Echecs += r.Echecs;
        for (size_t k = 0; k < NombrePromesses; ++k)
            if (r.Rompues[k]) {
                ++pire.Rompues[k];
                if (parPromesse[k].size() < 12)
                    parPromesse[k].push_back(g);
            }
    }
    std::ostringstream nom;
    nom << "mixes, seeds " << premiere << "-" << premiere + nombre - 1;
    Lignes().push_back(Ligne(pire, nom.str()));
    std::printf("mixes: seeds %llu-%llu; worst excess at seed %llu, worst exchange at seed %llu\n",
                (unsigned long long)premiere, (unsigned long long)(premiere + nombre - 1),
                (unsigned long long)pireExces, (unsigned long long)pireService);
    static const char* const noms[NombrePromesses] = {"memory", "service", "link", "cuts",
                                                      "visits", "forgetting", "waits"};
    std::string liste;
    for (size_t k = 0; k < NombrePromesses; ++k) {
        if (parPromesse[k].empty())
            continue;
        liste += "\n  " + std::string(noms[k]) + ": " + std::to_string(pire.Rompues[k]) + " seeds, first";
        for (uint64_t g : parPromesse[k])
            liste += " " + std::to_string(g);
    }
    EXPECT_TRUE(echouees.empty()) << "failing seeds (replay with SORV_SIM_GRAINE=<seed>):" << liste;
}

// A mark covers its own run up to its figure and breaches: past the figure's
// tolerance, past its breaches, another promise, another seed or another
// row, the run fails; without marks, every breach does.
TEST(SimulationFluxMarques, CoverTheirRunUpToTheirFigureOnly)
{
    const std::vector<TMarque> marques = {{"row", 0, 'S', 1000, 2, "a fault"},
                                          {"mix", 7, 'L', 300, 1, "a fault"},
                                          {"mix", 7, 'X', 2, 2, "a fault"}};
    auto run = [](const char* ANom, uint64_t AGraine) {
        TResultat r;
        r.Nom = ANom;
        r.Graine = AGraine;
        return r;
    };
    TResultat r = run("row", 1003);
    r.Rompues[size_t(TPromesse::Service)] = 2;
    struct TCas {
        TInstant Service;
        int Breches;
        const char* Attendu;
    };
    // 1000 ms: a tenth and 20 ms to spare.
    for (const TCas& c : {TCas{400, 1, ""}, TCas{1000, 2, ""}, TCas{1120, 2, ""}, TCas{1121, 2, "S"},
                          TCas{900, 3, "S"}}) {
        r.ServiceMaxRelais = c.Service;
        r.Rompues[size_t(TPromesse::Service)] = c.Breches;
        EXPECT_EQ(NonConnues(r, marques), c.Attendu) << c.Service << " ms, " << c.Breches << " breaches";
    }
    r.ServiceMaxRelais = 1000;
    r.Rompues[size_t(TPromesse::Service)] = 2;
    r.Rompues[size_t(TPromesse::Lien)] = 1;
    EXPECT_EQ(NonConnues(r, marques), "L");
    EXPECT_EQ(NonConnues(r, {}), "SL");
    // A mix's marks are its seed's only; counts exact.
    TResultat m = run("mix", 7);
    m.Rompues[size_t(TPromesse::Lien)] = 1;
    m.DevantMax = 350;
    m.Rompues[size_t(TPromesse::Coupe)] = 2;
    EXPECT_EQ(NonConnues(m, marques), "");
    m.Rompues[size_t(TPromesse::Coupe)] = 3;
    m.DevantMax = 351;
    EXPECT_EQ(NonConnues(m, marques), "LX");
    TResultat autre = run("mix", 8);
    autre.Rompues[size_t(TPromesse::Lien)] = 1;
    EXPECT_EQ(NonConnues(autre, marques), "L");
    TResultat ailleurs = run("another row", 0);
    ailleurs.Rompues[size_t(TPromesse::Service)] = 1;
    EXPECT_EQ(NonConnues(ailleurs, marques), "S");
    // What is kept or well under its figure is told.
    TResultat mieux = run("row", 0);
    EXPECT_NE(Superflues(mieux, marques), "");
}

// The same on a real run: a marked row passes at its figure and fails once
// its mark is set below what it reaches.
TEST(SimulationFluxMarques, ARealRunPastItsMarkFails)
{
    const std::vector<TScenario> t = Scenarios();
    const auto s = std::find_if(t.begin(), t.end(), [](const TScenario& x) { return x.Nom == "main server restarts"; });
    ASSERT_NE(s, t.end());
    const TResultat r = TSimulation(*s).Executer();
    ASSERT_EQ(Rompues(r), "S");
    const int64_t figure = Chiffre(r, 'S');
    const int breches = r.Rompues[size_t(TPromesse::Service)];
    const char* const nom = s->Nom.c_str();
    EXPECT_EQ(NonConnues(r, {{nom, 0, 'S', figure, breches, "today"}}), "");
    EXPECT_EQ(NonConnues(r, {{nom, 0, 'S', (figure - 20) * 10 / 11 - 1, breches, "lower"}}), "S");
    EXPECT_EQ(NonConnues(r, {{nom, 0, 'S', figure, breches - 1, "fewer"}}), "S");
}

TEST(SimulationFluxMarques, TakenAwayByTheEnvironment)
{
    const char* avant = std::getenv("SORV_SIMULATION_SANS_MARQUES");
    const std::string garde = avant ? avant : "";
    ::setenv("SORV_SIMULATION_SANS_MARQUES", "1", 1);
    EXPECT_TRUE(Marques().empty());
    if (avant)
        ::setenv("SORV_SIMULATION_SANS_MARQUES", garde.c_str(), 1);
    else
        ::unsetenv("SORV_SIMULATION_SANS_MARQUES");
}

} // namespace
} // namespace sorv::simulation
