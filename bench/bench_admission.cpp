// Admission checks against a blacklist holding 1,000 address rules and
// 10,000 scored entries: addresses spread over the rules (the common case),
// and admitted addresses in the first and in the last allowed ranges (the
// last ones were the worst case when the rules were walked in address order).
#include "net/admission/BlackListageClientServeur.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace sorv;

namespace {

using P = TypeParametreSecuriteClientServeur;

struct TListeChargee {
    THorlogeManuelle horloge{QDateTime(QDate(2024, 3, 5), QTime(12, 0))};
    TClassBlackListageClientServeur bl{&horloge};
    QStringList adresses;
    // Every address of the first and of the last 8 controlled ranges, in address order.
    QStringList adressesPremieres;
    QStringList adressesDernieres;

    explicit TListeChargee(bool AParInterdiction)
    {
        bl.FGererParInterdiction = AParInterdiction;
        bl.FLimiteNombreEnregistrementBlackList = 20000;
        bl.SetLimiteBlackListage(TypeGenreEntiteABlacklister::EntiteIP, 300);
        bl.SetLimiteBlackListage(TypeGenreEntiteABlacklister::EntiteMachine, 300);
        bl.DeclarerEvenement(QStringLiteral("Connexion"), false, true, 20, 0);
        // 1,000 rules: ranges of 16 controlled addresses, some privileged and prohibited singles.
        for (int i = 0; i < 1000; ++i) {
            const QString base = QStringLiteral("10.%1.%2.").arg(i / 64).arg((i % 64) * 4);
            if (i % 10 == 0)
                bl.AutorisationIP(base + QStringLiteral("1"), P::ParametreSecuriteClientServeur_AdressePrivilegiee);
            else if (i % 10 == 1)
                bl.AutorisationIP(base + QStringLiteral("1"), P::ParametreSecuriteClientServeur_AdresseInderdite);
            else
                bl.AutorisationPlageIP(base + QStringLiteral("0"), base + QStringLiteral("15"),
                                       P::ParametreSecuriteClientServeur_AdresseControlee);
        }
        for (int i = 0; i < 1000 && adressesPremieres.size() < 8 * 16; ++i) {
            if (i % 10 < 2)
                continue;
            const QString base = QStringLiteral("10.%1.%2.").arg(i / 64).arg((i % 64) * 4);
            for (int j = 0; j < 16; ++j)
                adressesPremieres << base + QString::number(j);
        }
        for (int i = 999; i >= 0 && adressesDernieres.size() < 8 * 16; --i) {
            if (i % 10 < 2)
                continue;
            const QString base = QStringLiteral("10.%1.%2.").arg(i / 64).arg((i % 64) * 4);
            for (int j = 15; j >= 0; --j)
                adressesDernieres.prepend(base + QString::number(j));
        }
        // 10,000 entries (the first ranges' addresses among them), and one for
        // each address of the last ranges.
        for (int i = 0; i < 10000; ++i) {
            const QString ip = QStringLiteral("10.%1.%2.%3").arg(i / 4096).arg((i / 16) % 256).arg(i % 16);
            adresses << ip;
            bl.EnregistrerResultatEvenement(QStringLiteral("Connexion"), ip, QString(), true, QString());
        }
        for (const QString& ip : adressesDernieres)
            bl.EnregistrerResultatEvenement(QStringLiteral("Connexion"), ip, QString(), true, QString());
    }
};

void AdmissionParInterdiction(benchmark::State& state)
{
    TListeChargee l(true);
    TDateTime delai = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.bl.AutoriserEvenement(l.adresses[i], QString(), delai));
        i = (i + 7919) % l.adresses.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdmissionParInterdiction);

void AdmissionParAutorisation(benchmark::State& state)
{
    TListeChargee l(false);
    TDateTime delai = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.bl.AutoriserEvenement(l.adresses[i], QStringLiteral("POSTE"), delai));
        i = (i + 7919) % l.adresses.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdmissionParAutorisation);

// By authorisation, every address admitted: in one of the first or of the
// last allowed ranges. The common case above refuses three addresses in four
// from the marks alone, before any entry is looked up.
void AdmissionAdmise(benchmark::State& state, bool ADernieres)
{
    TListeChargee l(false);
    const QStringList& adresses = ADernieres ? l.adressesDernieres : l.adressesPremieres;
    TDateTime delai = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.bl.AutoriserEvenement(adresses[i], QStringLiteral("POSTE"), delai));
        i = (i + 1) % adresses.size();
    }
    for (const QString& ip : adresses)
        if (!l.bl.AutoriserEvenement(ip, QString(), delai))
            state.SkipWithError("an allowed address is refused");
    state.SetItemsProcessed(state.iterations());
}
void AdmissionParAutorisationPremieresPlages(benchmark::State& state) { AdmissionAdmise(state, false); }
void AdmissionParAutorisationDernieresPlages(benchmark::State& state) { AdmissionAdmise(state, true); }
BENCHMARK(AdmissionParAutorisationPremieresPlages);
BENCHMARK(AdmissionParAutorisationDernieresPlages);

// The membership test alone, common case and worst case.
void ListeAutoriseeCommun(benchmark::State& state)
{
    TListeChargee l(false);
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.bl.EstDansListe(l.adresses[i], P::ParametreSecuriteClientServeur_AdresseControlee));
        i = (i + 7919) % l.adresses.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ListeAutoriseeCommun);

void ListeAutoriseeDernieresPlages(benchmark::State& state)
{
    TListeChargee l(false);
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            l.bl.EstDansListe(l.adressesDernieres[i], P::ParametreSecuriteClientServeur_AdresseControlee));
        i = (i + 1) % l.adressesDernieres.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ListeAutoriseeDernieresPlages);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
