/*
 * Runs application services from six lists, chosen by kind and taken in priority order. For each
 * active service in turn, Invoquer first cleans the service's storage, then does its work and
 * passes a reported error to the subscribers. The storage supplies either one shared interface
 * list or one datum per thread, matched through a thread-local marker whose flag drops when the
 * thread ends. A mutex guards the per-thread storage; the service lists and subscriptions take no
 * lock, so callers must keep them to one thread.
 */
#include "core/services/ServiceKorvane.h"

#include <array>

namespace sorv {

SORV_DEFINIR_CLASSE(TInterfaceList, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TStockageDonnees, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TStockageInterfaces, TStockageDonnees, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TStockageParThread, TStockageDonnees, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TStockageInterfacesParThread, TStockageParThread, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TServiceKorvane, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TServiceInterfaces, TServiceKorvane, nullptr, nullptr)

// ------------------------------------------------------------ TInterfaceList

int32_t TInterfaceList::IndexOf(IInterface* AInterface) const
{
    for (qsizetype i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == AInterface)
            return int32_t(i);
    return -1;
}

int32_t TInterfaceList::Add(IInterface* AInterface)
{
    FItems.append(IPtr<IInterface>(AInterface));
    return int32_t(FItems.size() - 1);
}

int32_t TInterfaceList::Remove(IInterface* AInterface)
{
    const int32_t i = IndexOf(AInterface);
    if (i >= 0) {
        // Holds the reference until the list has closed the gap, so a release that leads back here
        // finds a consistent list.
        IPtr<IInterface> garde = FItems.takeAt(i);
    }
    return i;
}

// ------------------------------------------------------- per-thread storage

namespace {

// Lives as long as its thread: its destructor tells every storage entry of
// the thread that the thread has ended.
struct MarqueurThread {
    // Shared with the storage entries, so the flag can still be read after the thread and its
    // marker are gone.
    std::shared_ptr<std::atomic<bool>> vivant = std::make_shared<std::atomic<bool>>(true);
    ~MarqueurThread() { vivant->store(false); }
};

MarqueurThread& Marqueur()
{
    thread_local MarqueurThread m;
    return m;
}

} // namespace

// Must be built on the thread that owns the datum, since the identity is taken from the calling
// thread's marker.
TObjetDeThread::TObjetDeThread(TObject* AObjet)
    : FHandleThread(&Marqueur()), FVivant(Marqueur().vivant), FObjet(AObjet)
{
}

bool TObjetDeThread::EstThreadCourant() const
{
    // An ended thread's marker address may be reused by a new thread.
    return FHandleThread == &Marqueur() && FVivant->load();
}

bool TObjetDeThread::EstThreadTermine() const
{
    return !FVivant->load();
}

// Virtual calls no longer reach derived overrides here. A derived destructor that already called
// LibererTout leaves the list empty, and this second pass does nothing.
TStockageParThread::~TStockageParThread()
{
    LibererTout();
}

void TStockageParThread::LibererTout()
{
    // The mutex is not recursive and stays held during the releases: a LibererDonnees override or
    // a datum's destructor must not call back into this storage.
    QMutexLocker l(&FVerrou);
    for (TObjetDeThread& e : FObjetsParThread)
        if (TObject* o = e.PrendreObjet())
            LibererDonnees(o, e.EstThreadCourant(), e.EstThreadTermine());
    FObjetsParThread.clear();
}

TObject* TStockageParThread::GetDonnees()
{
    QMutexLocker l(&FVerrou);
    for (const TObjetDeThread& e : FObjetsParThread)
        if (e.EstThreadCourant())
            return e.Objet();
    // Runs under the lock, so CreerDonnees must not ask this storage for its datum. If it throws,
    // no entry is added and the next request tries again.
    TObject* o = CreerDonnees();
    FObjetsParThread.append(TObjetDeThread(o));
    return o;
}

void TStockageParThread::Nettoyer()
{
    // Ended entries are detached under the lock but freed after it, so their destructors may use
    // this storage. Walking backwards keeps removal from skipping entries, and prepend restores
    // the order: with A and C ended among A, B, C, the list becomes C, then A, C.
    QList<TObject*> termines;
    {
        QMutexLocker l(&FVerrou);
        for (qsizetype i = FObjetsParThread.size() - 1; i >= 0; --i)
            if (FObjetsParThread[i].EstThreadTermine()) {
                termines.prepend(FObjetsParThread[i].PrendreObjet());
                FObjetsParThread.removeAt(i);
            }
    }
    LibererListeDonnees(termines);
}

int32_t TStockageParThread::NombreThreads() const
{
    QMutexLocker l(&FVerrou);
    return int32_t(FObjetsParThread.size());
}

void TStockageParThread::LibererDonnees(TObject* ADonnees, bool, bool)
{
    delete ADonnees;
}

void TStockageParThread::LibererListeDonnees(const QList<TObject*>& ADonnees)
{
    for (TObject* o : ADonnees)
        LibererDonnees(o, false, true);
}

// ------------------------------------------------------------------ services

void TInvocateurSurErreurService::Ajouter(const void* AObjet, TypeProcSurErreurService AProc)
{
    FAbonnes.append({AObjet, std::move(AProc)});
}

void TInvocateurSurErreurService::Enlever(const void* AObjet)
{
    FAbonnes.removeIf([AObjet](const auto& a) { return a.first == AObjet; });
}

void TInvocateurSurErreurService::Invoquer(IErreur* AErreur) const
{
    // Over a copy: a procedure may unsubscribe.
    const auto abonnes = FAbonnes;
    for (const auto& a : abonnes)
        a.second(AErreur);
}

TServiceKorvane::TServiceKorvane(const QString& ANom, TStockageDonnees* AStockage)
    : TObjetInterfacable(false), FNom(ANom), FStockage(AStockage)
{
}

TServiceKorvane::~TServiceKorvane() = default;

void TServiceKorvane::BeforeDestruction()
{
    // A storage with another owner, or none, is only forgotten here; its holder must free it.
    FServiceActif = false;
    if (FStockage && FStockage->Proprietaire() == this)
        delete FStockage;
    FStockage = nullptr;
}

bool TServiceKorvane::Invoquer()
{
    // A service can be reached again from its own work, for instance when that work runs a message
    // loop; the nested call is refused.
    if (FEnCours)
        return false;
    FEnCours = true;
    IPtr<IErreur> erreur;
    try {
        if (FStockage)
            FStockage->Nettoyer();
        ExecuterService(erreur);
        if (erreur)
            FSurErreurService.Invoquer(erreur.get());
    } catch (...) {
        FEnCours = false;
        throw;
    }
    FEnCours = false;
    // Reached after a reported error too, so that run counts as the single one. An exception skips
    // this step and leaves the service active.
    if (FInvoquerUneSeuleFois)
        FServiceActif = false;
    return true;
}

TServiceInterfaces::TServiceInterfaces(const QString& ANom, TStockageDonnees* AStockage)
    : TServiceKorvane(ANom, AStockage ? AStockage : new TStockageInterfaces(this))
{
}

TInterfaceList& TServiceInterfaces::GetListeInterfaces()
{
    // The cast gives null for a missing datum or one of another class, so both end in the same
    // exception as a missing storage.
    auto* liste = Stockage() ? dynamic_cast<TInterfaceList*>(Stockage()->GetDonnees()) : nullptr;
    if (!liste)
        throw EInvalidCast(QStringLiteral("Transtypage de classe incorrect"));
    return *liste;
}

bool TServiceInterfaces::Ajouter(IInterface* AInterface)
{
    TInterfaceList& l = GetListeInterfaces();
    // Duplicates are sought in the current list only: with per-thread storage, two threads can
    // each add the same interface.
    if (l.IndexOf(AInterface) >= 0)
        return false;
    l.Add(AInterface);
    return true;
}

bool TServiceInterfaces::Enlever(IInterface* AInterface)
{
    return GetListeInterfaces().Remove(AInterface) >= 0;
}

// ------------------------------------------------------ application services

namespace {

constexpr int kNbListes = 6;
using TListes = std::array<QList<IPtr<IServiceKorvane>>, kNbListes>;
TListes* gListes = nullptr;

TListes& Listes()
{
    // The finaliser clears gListes before deleting, so a service released by the deletion that
    // calls Enlever gets false instead of touching lists being destroyed.
    if (!gListes) {
        gListes = new TListes;
        TClasseFinalisable::Enregistrer([] {
            TListes* l = gListes;
            gListes = nullptr;
            delete l;
        });
    }
    return *gListes;
}

int IndexListe(TypeGenreService g, TypePriorite p)
{
    // Three priorities per kind: S_OnIdle (1) with PS_2 (1) gives 1 * 3 + 1 = 4, and the highest
    // index is 5.
    return int(g) * 3 + int(p);
}

bool Retirer(TListes& listes, IServiceKorvane* s)
{
    bool trouve = false;
    for (auto& l : listes)
        for (qsizetype i = l.size() - 1; i >= 0; --i)
            if (l[i].get() == s) {
                IPtr<IServiceKorvane> garde = l.takeAt(i);
                trouve = true;
            }
    return trouve;
}

} // namespace

bool TServicesApplication::Ajouter(IServiceKorvane* AService, TypeGenreService AGenreService,
                                   TypePriorite APriorite, bool AActiverService)
{
    if (!AService)
        return false;
    // Keeps a reference while Retirer drops the one held by the old list. A service added again
    // goes to the end of its new list.
    IPtr<IServiceKorvane> garde(AService);
    TListes& listes = Listes();
    const bool dejaLa = Retirer(listes, AService);
    listes[IndexListe(AGenreService, APriorite)].append(garde);
    if (AActiverService)
        AService->SetServiceActif(true);
    return !dejaLa;
}

bool TServicesApplication::Enlever(IServiceKorvane* AService)
{
    if (!gListes)
        return false;
    return Retirer(*gListes, AService);
}

bool TServicesApplication::Invoquer(TypeGenreService AGenreService)
{
    TListes& listes = Listes();
    bool resultat = true;
    for (TypePriorite p : {TypePriorite::PS_1, TypePriorite::PS_2, TypePriorite::PS_3}) {
        // A snapshot: a service may add or remove services while it runs.
        const auto liste = listes[IndexListe(AGenreService, p)];
        // Activity is read when the service's turn comes, so one deactivated by an earlier service
        // is skipped, while one removed but still active runs this last time. Invoquer stands
        // before resultat in the && so that a false answer does not stop the following services.
        for (const IPtr<IServiceKorvane>& s : liste)
            if (s->GetServiceActif())
                resultat = s->Invoquer() && resultat;
    }
    return resultat;
}

void TServicesApplication::Arreter()
{
    if (!gListes)
        return;
    // Walks the lists themselves, not a copy, so a SetServiceActif override must not add or remove
    // services.
    for (const auto& l : *gListes)
        for (const IPtr<IServiceKorvane>& s : l)
            s->SetServiceActif(false);
}

} // namespace sorv
