#pragma once
// The in-memory side of a base: its client/server tables in the order they
// were added, the initial-article managers that fill a new base, the
// transactional singletons, and the publisher of the base's events.

#include "core/object/ObjetInterfacable.h"
#include "core/invoke/InvocateurMultiple.h"
#include "store/base/ObjetTransactionnel.h"
#include "store/base/Publisher.h"
#include "store/xi/XiType.h"

#include <QHash>

#include <algorithm>

#include <memory>
#include <vector>

namespace sorv {

class TBaseXi;
// The proxies of the invocable services (remote invocation); only held here.
class TListeProxiesServicesInvocables;

using TClassXiCS = const TClasse*;

// The invokers through which a replayed notification reaches the remote
// proxies. Remote invocation (net/orders) defines the class of that name;
// the base holds them as plain invokers so the two never meet in one
// program under two definitions.

// Requests of a base; none in this system.
class TRequetesXi : public TObjetInterfacable {
    SORV_CLASSE(TRequetesXi, TObjetInterfacable)
    TRequetesXi() : TObjetInterfacable(false) {}
};

class TPublisherBaseXi : public TPublisherParametresBase {
public:
    explicit TPublisherBaseXi(TBaseXi* ABase) : FBase(ABase) {}

    // ["XICS", table class, operation, article number], shortened as for
    // the programming-interface events.
    static void EvenementXi(TXiClientServeur_* ATable, TypeOperation AOperation, Cardinal ANumero,
                            QStringList& AEvenement);
    // Published only for the tables of the table-subscription map (a null
    // key standing for every table), never in simulation mode.
    void NotifierXi(TXiClientServeur_* ATable, TypeOperation AOperation, Cardinal ANumero, void* AArg);

    bool EstEnModeSimulation() override;
    void InhiberEvenementsBase() override;
    void DesinhiberEvenementsBase() override;

    const QHash<TXiClientServeur_*, int32_t>& AbonnementsTables() const { return FAbonnementsTables; }

private:
    TBaseXi* FBase;
    // Nothing fills it: no table event goes out on the tree.
    QHash<TXiClientServeur_*, int32_t> FAbonnementsTables;
};

// One transaction per table and the base's singletons, for a base transaction.
struct TypeTransactionBaseXi {
    TCollectionSingletonsTransactionnels* FSingletons = nullptr;
    std::vector<TypeTransactionXi> FTransactionsXi;

    void Commencer(TBaseXi& ABase);
    void Valider();
    void Annuler();
    void Oublier();
};

class TBaseXi {
public:
    // AValeur is kept unchanged for the networked base (its simulation mode).
    explicit TBaseXi(int32_t AValeur);
    virtual ~TBaseXi();
    TBaseXi(const TBaseXi&) = delete;
    TBaseXi& operator=(const TBaseXi&) = delete;

    // The creation steps that call overridden operations; New<T>() runs it.
    virtual void AfterConstruction();

    virtual void AvantCreationTables() {}
    virtual void CreerTables() = 0;
    virtual void ApresCreationTables() {}
    virtual void ApresLiaisonTables() {}
    virtual void FinCreation() {}
    virtual void SetListeProxies(TListeProxiesServicesInvocables* AListe) { FListeProxies = AListe; }
    virtual void GetClassesAPurger(std::vector<TClassXiCS>& AClasses) { AClasses.clear(); }
    virtual void ApresVider() {}
    virtual void ApresLecture() {}
    // Deletes the unreferenced articles of the classes to purge.
    virtual void PurgerArticlesNonReferences();

    // The table joins the list; its class's lookup now finds it.
    void AjouterTable(TXiClientServeur_* ATable);
    int32_t NombreTables() const { return int32_t(FTables.size()); }
    TXiClientServeur_* GetTableFromType(TClassXiCS AClasse) const;
    template <class T>
    T* GetTable() const
    {
        return static_cast<T*>(GetTableFromType(&T::Classe()));
    }
    // ERangeError out of range.
    TXiClientServeur_* GetTableFromIndex(int32_t AIndex) const;
    TParametresBase* GetParametresBaseFromIndex(int32_t AIndex) const;
    int32_t NombreParametresBase() const { return int32_t(FParametresBase.size()); }

    void AjouterGestionnaireArticlesInitiaux(TClassXiCS AClasse, IGestionnaireArticlesInitiaux* AGestionnaire);
    // For one class, or for every table's class when null; a manager's
    // exceptions are swallowed.
    void CreerArticlesInitiaux(TClassXiCS AClasse, bool ARechercheSeule);
    void Vider();
    void PreparerTables();

    void SetBaseTrans(IBaseTrans* ABaseTrans) { FBaseTrans = ABaseTrans; }
    IBaseTrans* GetBaseTrans() const { return FBaseTrans; }
    void CreerTransaction(bool ASimulation, IPtr<ITransactionBase>& ATransaction);
    bool EstEnModeSimulation();
    void ChangerListeProxies(TListeProxiesServicesInvocables* AListe);
    TListeProxiesServicesInvocables* ListeProxies() const { return FListeProxies; }

    int32_t Valeur() const { return FValeur; }
    TPublisherBaseXi& Publisher() const { return *FPublisher; }
    TCollectionSingletonsTransactionnels& Singletons() const { return *FSingletons; }
    TGestionnaireInvocateursMultiples& GestionnaireInvocateursCS() const { return *FGestionnaireInvocateursCS; }
    TAssocParGenreValeurEtTable& AssociationParGenre() const { return *FAssocParGenre; }

protected:
    // Owned; the base's own needs.
    void AjouterParametresBase(TParametresBase* AParametres);

private:
    void LierTables();

    int32_t FValeur;
    // In the order of destruction.
    std::unique_ptr<QHash<TClassXiCS, TObject*>> FExtensionsParClasse;
    std::unique_ptr<std::vector<std::unique_ptr<TObject>>> FExtensions;
    std::unique_ptr<QHash<TClassXiCS, IPtr<IGestionnaireArticlesInitiaux>>> FGestionnairesInitiaux;
    std::unique_ptr<TCollectionSingletonsTransactionnels> FSingletons;
    std::vector<TRequetesXi*> FRequetes;
    std::unique_ptr<QHash<TClassXiCS, TXiClientServeur_*>> FTablesParClasse;
    std::unique_ptr<QHash<TClassXiCS, TXiClientServeur_*>> FTablesReservees;
    std::vector<TXiClientServeur_*> FTables;
    std::vector<TParametresBase*> FParametresBase;
    std::unique_ptr<TPublisherBaseXi> FPublisher;
    std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireInvocateursCS;
    std::unique_ptr<TAssocParGenreValeurEtTable> FAssocParGenre;

    TListeProxiesServicesInvocables* FListeProxies = nullptr;
    IBaseTrans* FBaseTrans = nullptr;
};

} // namespace sorv
