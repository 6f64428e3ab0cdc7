#pragma once
// Objects that follow a base's transactions (saved when a transaction begins
// and changes, restored on rollback), the base's collection of them, and the
// small interfaces that bases and their transactions are built from.

#include "core/object/ObjetInterfacable.h"
#include "core/types/TypeInfo.h"

#include <QByteArray>
#include <QList>

#include <utility>
#include <vector>

namespace sorv {

class TObjetTransactionnel : public TObject {
public:
    TObjetTransactionnel() = default;
    // Rolls back until no longer in a transaction.
    ~TObjetTransactionnel() override;
    TObjetTransactionnel(const TObjetTransactionnel&) = delete;
    TObjetTransactionnel& operator=(const TObjetTransactionnel&) = delete;

    virtual void RollbackHorsTransaction() {}
    // Releases what a saved copy holds before the copy itself goes.
    virtual void LibererSauvegarde() {}
    // After it the object's own state equals the copy's.
    virtual void CopierDepuis(TObjetTransactionnel* ASauvegarde);
    virtual void Initialiser() {}
    virtual void InitTransaction();
    virtual void Commit();
    virtual void Rollback();

    bool EnTransaction() const { return FNbDemandesTransactions > 0 || FBackup; }
    int32_t NiveauTransaction() const;

    int32_t NbDemandesTransactions() const { return FNbDemandesTransactions; }
    TObjetTransactionnel* Backup() const { return FBackup; }

protected:
    // A bare instance of the object's own class holding a copy of its state.
    virtual TObjetTransactionnel* CreerSauvegarde() const = 0;
    // Subclasses call it before each change: saves the state once per
    // pending begin.
    void AvantModification();

private:
    static void LibererCopie(TObjetTransactionnel* ACopie);

    int32_t FNbDemandesTransactions = 0;
    TObjetTransactionnel* FBackup = nullptr;
};

// The transactional singletons of a base by class; owns them.
class TCollectionSingletonsTransactionnels : public TObject {
public:
    TCollectionSingletonsTransactionnels() = default;
    ~TCollectionSingletonsTransactionnels() override;
    TCollectionSingletonsTransactionnels(const TCollectionSingletonsTransactionnels&) = delete;
    TCollectionSingletonsTransactionnels& operator=(const TCollectionSingletonsTransactionnels&) = delete;

    // Sets the object of a class; a former one is freed.
    void Ajouter(const TClasse& AClasse, TObjetTransactionnel* AObjet);
    TObjetTransactionnel* Trouver(const TClasse& AClasse) const;
    int32_t Nombre() const { return int32_t(FObjets.size()); }

    void Initialiser();
    void InitTransaction();
    void Commit();
    void Rollback();

private:
    template <class F>
    void PourChacun(F AFonction);
    std::vector<std::pair<const TClasse*, TObjetTransactionnel*>> FObjets;
};

struct IGestionnaireArticlesInitiaux : virtual IInterface {
    SORV_IID(IInterface, "{33E56BCF-ECEB-4121-A218-BF88F4489639}")
    virtual void AvantArticlesInitiaux(bool ARechercheSeule) = 0;
    // Looks the initial articles up and creates the missing ones unless
    // ARechercheSeule is set.
    virtual void GererArticlesInitiaux(bool ARechercheSeule) = 0;
    virtual void ApresArticlesInitiaux(int32_t ANombreArticlesAvant) = 0;
};

class TGestionnaireArticlesInitiaux : public TObjetInterfacable, public virtual IGestionnaireArticlesInitiaux {
    SORV_CLASSE(TGestionnaireArticlesInitiaux, TObjetInterfacable)
    SORV_INTERFACES(IGestionnaireArticlesInitiaux)

    TGestionnaireArticlesInitiaux() : TObjetInterfacable(true) {}

    void AvantArticlesInitiaux(bool) override {}
    void GererArticlesInitiaux(bool) override {}
    void ApresArticlesInitiaux(int32_t) override {}
};

// Extra information a base transaction carries and ends with it.
class TInfosTransactionSupplementaire : public TObject {
public:
    explicit TInfosTransactionSupplementaire(const QString& ANom = {}) : FNom(ANom) {}
    virtual void Rollback(bool AEtaitSimulation) = 0;
    virtual void Commit() {}

    QString FNom;
};

enum class TypeEvenementTransaction : uint8_t {
    evtTransactionDebut = 0,
    evtTransactionCommit = 1,
    evtTransactionRollback = 2,
};

struct ITransactionBase : virtual IInterface {
    SORV_IID(IInterface, "{74971933-46B2-426F-8A67-2ADF27A9B759}")
    // 0 for an outermost transaction, the parent's + 1 otherwise.
    virtual int32_t GetNiveau() = 0;
    virtual void Annuler() = 0;
    virtual void Valider() = 0;
    // A non-simulation request, inheriting the parent's simulation.
    virtual void CreerSousTransaction(IPtr<ITransactionBase>& ATransaction) = 0;
    // The transaction takes the infos.
    virtual void AjouterInfos(const QList<TInfosTransactionSupplementaire*>& AInfos) = 0;
    virtual TInfosTransactionSupplementaire* GetInfos(const QString& ANom) = 0;
    virtual void GetParent(IPtr<ITransactionBase>& AParent) = 0;
    virtual bool EstSimulation() = 0;
};

// What a command becomes once written: its bytes and where it goes.
enum class TypeActionCommandeSerialisee : uint8_t { ACS_EcritureDansFichier, ACS_DiffusionClient };
SORV_TYPEINFO_ENUM(TypeActionCommandeSerialisee, "ACS_EcritureDansFichier", "ACS_DiffusionClient")
using TypeActionsCommandeSerialisee = TEnsemble<TypeActionCommandeSerialisee>;

struct TypeCommandeSerialisee {
    QByteArray Flux;
    TypeActionsCommandeSerialisee Actions;
};

struct ITransactionNetBase : virtual ITransactionBase {
    SORV_IID(ITransactionBase, "{4EFC033F-B288-4A2A-9452-AB8150493605}")
    virtual void AjouterCommandes(const QList<TypeCommandeSerialisee>& ACommandes) = 0;
};

// What the in-memory base asks of the networked base bound to it; the
// networked base's transactions add the rest.
struct IBaseTrans : virtual IInterface {
    SORV_IID(IInterface, "{12C7EE41-6AF1-4B83-9EF8-69E560D0F7FF}")
    virtual void CreerTransaction(bool ASimulation, IPtr<ITransactionBase>& ATransaction) = 0;
    virtual bool EstEnModeSimulation() = 0;
};

class TGestionnaireInvocateursMultiples;

// The rest of a transactional networked base.
struct INetBaseTrans : virtual IBaseTrans {
    SORV_IID(IBaseTrans, "{4BED4A90-2294-434F-B03A-3D1026A57E8B}")
    virtual void GetTransactionCourante(IPtr<ITransactionNetBase>& ATransaction) = 0;
    virtual void SetTransactionCourante(IInterface* ATransaction) = 0;
    // Transactions publish their events on it.
    virtual TGestionnaireInvocateursMultiples* GetGestionnaireEvenements() = 0;
    virtual void DebutSimulation() = 0;
    virtual void FinSimulation() = 0;
    virtual void CommitCommandes(const QList<TypeCommandeSerialisee>& ACommandes, bool AReessayer, bool AForce) = 0;
};

} // namespace sorv
