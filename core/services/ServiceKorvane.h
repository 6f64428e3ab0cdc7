#pragma once
// Application services: small units of background work that the message
// loop runs without threads (S_Defaut when the queue is empty, S_OnIdle at
// each idle event), by priority, while active, once or repeatedly. A service
// keeps its datum in a storage, possibly one datum per thread.

#include "core/object/ClasseFinalisable.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/object/ObjetInterfacable.h"
#include "core/object/Resultat.h"

#include <QList>
#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

namespace sorv {

enum class TypeGenreService : uint8_t { S_Defaut = 0, S_OnIdle = 1 };
enum class TypePriorite : uint8_t { PS_1 = 0, PS_2 = 1, PS_3 = 2 };

// A list of counted interface references.
class TInterfaceList : public TObject {
    SORV_CLASSE(TInterfaceList, TObject)

    int32_t IndexOf(IInterface* AInterface) const;
    int32_t Add(IInterface* AInterface);
    // Answers the former index, -1 when absent.
    int32_t Remove(IInterface* AInterface);
    void Clear() { FItems.clear(); }
    int32_t Count() const { return int32_t(FItems.size()); }
    IPtr<IInterface> Items(int32_t AIndex) const { return FItems.value(AIndex); }

private:
    QList<IPtr<IInterface>> FItems;
};

struct IServiceKorvane : virtual IInterface {
    SORV_IID(IInterface, "{1C4FC6CA-13B2-43DA-896D-A8534D13CB79}")
    virtual QString GetNom() = 0;
    virtual bool GetServiceActif() = 0;
    virtual void SetServiceActif(bool AActif) = 0;
    virtual bool GetInvoquerUneSeuleFois() = 0;
    virtual void SetInvoquerUneSeuleFois(bool AUneSeuleFois) = 0;
    virtual bool Invoquer() = 0;
};

struct IServiceInterfaces : virtual IServiceKorvane {
    SORV_IID(IServiceKorvane, "{F8BCB4C7-9BA5-4079-A002-0A0301413796}")
    virtual bool Ajouter(IInterface* AInterface) = 0;
    virtual bool Enlever(IInterface* AInterface) = 0;
};

// ------------------------------------------------------------------ storages

class TStockageDonnees : public TObject {
    SORV_CLASSE(TStockageDonnees, TObject)

    explicit TStockageDonnees(TObject* AProprietaire = nullptr) : FProprietaire(AProprietaire) {}
    // The datum of the current context.
    virtual TObject* GetDonnees() = 0;
    // Clean-up before each run of the service.
    virtual void Nettoyer() {}

    TObject* Proprietaire() const { return FProprietaire; }
    void SetProprietaire(TObject* AProprietaire) { FProprietaire = AProprietaire; }

protected:
    TObject* FProprietaire;
};

class TStockageInterfaces : public TStockageDonnees {
    SORV_CLASSE(TStockageInterfaces, TStockageDonnees)

    using TStockageDonnees::TStockageDonnees;
    TObject* GetDonnees() override { return &FInterfaces; }

private:
    TInterfaceList FInterfaces;
};

// One entry of a per-thread storage: the thread's identity and its datum.
class TObjetDeThread {
public:
    TObjetDeThread(TObject* AObjet);
    bool EstThreadCourant() const;
    bool EstThreadTermine() const;
    TObject* Objet() const { return FObjet; }
    TObject* PrendreObjet() { TObject* o = FObjet; FObjet = nullptr; return o; }

private:
    // The thread's marker, unique while it runs; the thread counts as ended
    // once its thread-local clean-up has run.
    const void* FHandleThread;
    std::shared_ptr<const std::atomic<bool>> FVivant;
    TObject* FObjet;
};

class TStockageParThread : public TStockageDonnees {
    SORV_CLASSE(TStockageParThread, TStockageDonnees)

    using TStockageDonnees::TStockageDonnees;
    // Releases every thread's datum.
    ~TStockageParThread() override;

    // The calling thread's datum, created on its first request.
    TObject* GetDonnees() override;
    // Releases the data of the threads that have ended.
    void Nettoyer() override;
    int32_t NombreThreads() const;

protected:
    virtual TObject* CreerDonnees() = 0;
    virtual void LibererDonnees(TObject* ADonnees, bool AThreadCourant, bool AThreadTermine);
    virtual void LibererListeDonnees(const QList<TObject*>& ADonnees);

    // Derived destructors call it so that their own overrides still run.
    void LibererTout();

private:
    mutable QMutex FVerrou;
    QList<TObjetDeThread> FObjetsParThread;
};

class TStockageInterfacesParThread : public TStockageParThread {
    SORV_CLASSE(TStockageInterfacesParThread, TStockageParThread)

    using TStockageParThread::TStockageParThread;
    ~TStockageInterfacesParThread() override { LibererTout(); }

protected:
    TObject* CreerDonnees() override { return new TInterfaceList; }
};

// ------------------------------------------------------------------ services

// Receives the errors a service's work reports.
using TypeProcSurErreurService = std::function<void(IErreur*)>;

// Error procedures of one service, called in the order added.
class TInvocateurSurErreurService {
public:
    // AObjet identifies the subscriber for Enlever.
    void Ajouter(const void* AObjet, TypeProcSurErreurService AProc);
    void Enlever(const void* AObjet);
    void Invoquer(IErreur* AErreur) const;
    int32_t Nombre() const { return int32_t(FAbonnes.size()); }

private:
    QList<std::pair<const void*, TypeProcSurErreurService>> FAbonnes;
};

class TServiceKorvane : public TObjetInterfacable, public virtual IServiceKorvane {
    SORV_CLASSE(TServiceKorvane, TObjetInterfacable)
    SORV_INTERFACES(IServiceKorvane)

    // Owned by whoever created it (not self-freeing). A storage whose owner
    // is this service is freed with it.
    TServiceKorvane(const QString& ANom, TStockageDonnees* AStockage);

    // IServiceKorvane
    QString GetNom() override { return FNom; }
    bool GetServiceActif() override { return FServiceActif; }
    void SetServiceActif(bool AActif) override { FServiceActif = AActif; }
    bool GetInvoquerUneSeuleFois() override { return FInvoquerUneSeuleFois; }
    void SetInvoquerUneSeuleFois(bool AUneSeuleFois) override { FInvoquerUneSeuleFois = AUneSeuleFois; }
    // False, doing nothing, while it already runs higher in the call stack.
    bool Invoquer() override;

    TInvocateurSurErreurService& SurErreurService() { return FSurErreurService; }
    TStockageDonnees* Stockage() const { return FStockage; }
    bool EnCours() const { return FEnCours; }

protected:
    ~TServiceKorvane() override;
    void BeforeDestruction() override;
    // The service's work; an error object reports a failure.
    virtual void ExecuterService(IPtr<IErreur>& AErreur) = 0;

private:
    QString FNom;
    bool FInvoquerUneSeuleFois = false;
    bool FServiceActif = false;
    TStockageDonnees* FStockage;
    TInvocateurSurErreurService FSurErreurService;
    bool FEnCours = false;
};

class TServiceInterfaces : public TServiceKorvane, public virtual IServiceInterfaces {
    SORV_CLASSE(TServiceInterfaces, TServiceKorvane)
    SORV_INTERFACES(IServiceInterfaces)

    // Without a storage, one interface list owned by the service.
    TServiceInterfaces(const QString& ANom, TStockageDonnees* AStockage = nullptr);

    // IServiceInterfaces, on the current list.
    bool Ajouter(IInterface* AInterface) override;
    bool Enlever(IInterface* AInterface) override;

    // The storage's current datum, which must be an interface list.
    TInterfaceList& GetListeInterfaces();

protected:
    void ExecuterService(IPtr<IErreur>&) override {}
};

// The six process-wide lists of application services, by kind and priority.
class TServicesApplication : public TClasseFinalisable {
public:
    // Moves AService to the list of (kind, priority); true when it was not
    // registered before.
    static bool Ajouter(IServiceKorvane* AService, TypeGenreService AGenreService, TypePriorite APriorite,
                        bool AActiverService);
    static bool Enlever(IServiceKorvane* AService);
    // Runs the active services of one kind, PS_1 first; false when one of
    // them answered false. An exception of a service propagates.
    static bool Invoquer(TypeGenreService AGenreService);
    // Deactivates every registered service; they stay registered.
    static void Arreter();
};

// Class-level access to one service. D provides
//   static IPtr<IServiceKorvane> GetService(bool ACreer);
template <class D>
class TSingletonService : public TClasseFinalisable {
public:
    static QString GetNom() { return D::GetService(true)->GetNom(); }
    static bool GetServiceActif()
    {
        IPtr<IServiceKorvane> s = D::GetService(false);
        return s && s->GetServiceActif();
    }
    static void SetServiceActif(bool AServiceActif)
    {
        if (IPtr<IServiceKorvane> s = D::GetService(AServiceActif))
            s->SetServiceActif(AServiceActif);
    }
    static bool GetInvoquerUneSeuleFois()
    {
        IPtr<IServiceKorvane> s = D::GetService(false);
        return s && s->GetInvoquerUneSeuleFois();
    }
    static void SetInvoquerUneSeuleFois(bool AUneSeuleFois)
    {
        if (IPtr<IServiceKorvane> s = D::GetService(AUneSeuleFois))
            s->SetInvoquerUneSeuleFois(AUneSeuleFois);
    }
    static bool Invoquer() { return D::GetService(true)->Invoquer(); }
};

template <class D>
class TSingletonServiceInterfaces : public TSingletonService<D> {
public:
    static bool Ajouter(IInterface* AInterface)
    {
        IPtr<IServiceInterfaces> s = Query<IServiceInterfaces>(D::GetService(true));
        return s && s->Ajouter(AInterface);
    }
    static bool Enlever(IInterface* AInterface)
    {
        IPtr<IServiceInterfaces> s = Query<IServiceInterfaces>(D::GetService(false));
        return s && s->Enlever(AInterface);
    }
};

} // namespace sorv
