/*
 * Runs the registered checks and chains what they report under one error. A single service,
 * created on demand, accepts only objects that support IVerifiable, and its storage looks up the
 * calling thread's list through a thread-local cache. Finaliser withdraws and frees the service,
 * after which that cache is no longer used.
 */
#include "store/base/Verifiables.h"

#include "store/base/ResultatBase.h"

#include <atomic>

namespace sorv {

SORV_DEFINIR_CLASSE(TStockageVerifiablesParThread, TStockageInterfacesParThread, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TServiceVerifiables, TServiceInterfaces, nullptr, nullptr)

namespace {

// Never goes back to false: once a storage has been destroyed, cached pointers in other threads
// can no longer be trusted, and there is no way to reset them from here.
std::atomic<bool> gStockageDetruit{false};

struct TCacheVerifiables {
    const TStockageVerifiablesParThread* FStockage = nullptr;
    TObject* FListe = nullptr;
};
thread_local TCacheVerifiables tCache;

} // namespace

TStockageVerifiablesParThread::~TStockageVerifiablesParThread()
{
    // Raised before the lists are freed, so that a lookup made during or after the release
    // bypasses the cache.
    gStockageDetruit = true;
    LibererTout();
}

bool TStockageVerifiablesParThread::StockageDetruit()
{
    return gStockageDetruit;
}

TObject* TStockageVerifiablesParThread::GetDonnees()
{
    if (gStockageDetruit)
        return TStockageInterfacesParThread::GetDonnees();
    // The owner is compared as well, so a list cached for another storage is not returned for this
    // one.
    if (tCache.FStockage != this || !tCache.FListe) {
        tCache.FListe = TStockageInterfacesParThread::GetDonnees();
        tCache.FStockage = this;
    }
    return tCache.FListe;
}

bool TServiceVerifiables::Ajouter(IInterface* AInterface)
{
    if (!Supports<IVerifiable>(AInterface))
        return false;
    return TServiceInterfaces::Ajouter(AInterface);
}

bool TServiceVerifiables::Enlever(IInterface* AInterface)
{
    if (!Supports<IVerifiable>(AInterface))
        return false;
    return TServiceInterfaces::Enlever(AInterface);
}

void TServiceVerifiables::ExecuterService(IPtr<IErreur>& AErreur)
{
    // A copy: a check may register or remove checks.
    TInterfaceList& liste = GetListeInterfaces();
    // The copies hold references: a check removed by an earlier one stays alive and still runs in
    // this round, while a newly added one waits for the next.
    std::vector<IPtr<IInterface>> copie;
    for (int32_t i = 0; i < liste.Count(); ++i)
        copie.push_back(liste.Items(i));
    for (const IPtr<IInterface>& i : copie) {
        IPtr<IVerifiable> v = Query<IVerifiable>(i);
        if (!v)
            continue;
        IPtr<IResultat> resultat;
        v->Verifier(nullptr, resultat);
        // A check that leaves its result null adds nothing, and a reported problem does not stop
        // the checks that follow.
        ChainerResultat(resultat.get(), AErreur, QStringLiteral("TServiceVerifiables.Verifier"));
    }
}

TServiceVerifiables* TSingletonVerifiables::FService = nullptr;

IPtr<IServiceKorvane> TSingletonVerifiables::GetService(bool ACreer)
{
    if (!FService && ACreer) {
        auto* stockage = new TStockageVerifiablesParThread;
        FService = New<TServiceVerifiables>(QStringLiteral("TSingletonVerifiables"), stockage);
        // The service takes the storage at construction, so the owner can only be set on the
        // storage afterwards.
        stockage->SetProprietaire(FService);
        TServicesApplication::Ajouter(FService, TypeGenreService::S_Defaut, TypePriorite::PS_1, true);
        TClasseFinalisable::Enregistrer(&TSingletonVerifiables::Finaliser);
    }
    return IPtr<IServiceKorvane>(FService);
}

TInvocateurSurErreurService& TSingletonVerifiables::GetSurErreurService()
{
    // Creation is forced, so FService is set when it is dereferenced below.
    GetService(true);
    return FService->SurErreurService();
}

void TSingletonVerifiables::Finaliser()
{
    if (!FService)
        return;
    TServiceVerifiables* s = FService;
    // Cleared before the withdrawal and release, so GetService does not hand out a service that is
    // being torn down.
    FService = nullptr;
    TServicesApplication::Enlever(s);
    s->Free();
}

} // namespace sorv
