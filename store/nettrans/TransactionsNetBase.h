#pragma once
// Nested transactions of a networked base: each spans every table of the
// in-memory base, its transactional singletons and, through supplementary
// infos, the base-parameter blocks; committing the outermost hands the
// gathered modification commands to the base file. A transaction may be a
// simulation, run against the local services of a client base.

#include "store/netbase/NetBase.h"

namespace sorv {

class TNetBaseTrans;

SORV_TYPE_EVENEMENT(TEvenementTransaction, ITransactionBase* ATrans, TypeEvenementTransaction AEvenement)

// Told each change of a parameter block (nothing is recorded in this system).
struct IGestionNetModifParametreBase : virtual IInterface {
    SORV_IID(IInterface, "{F3CFB414-BA89-4C0E-84D2-4A1BF1FAA7A9}")
    virtual void EnregistrerModificationParametre(const QString& ANomBloc, uint32_t A1, uint32_t A2, uint32_t A3,
                                                  uint8_t A4) = 0;
};

class TTransactionBaseMemoire : public TObjetInterfacable, public virtual ITransactionBase {
    SORV_CLASSE(TTransactionBaseMemoire, TObjetInterfacable)
    SORV_INTERFACES(ITransactionBase)

    TTransactionBaseMemoire(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi);

    int32_t GetNiveau() override { return FNiveau; }
    void Annuler() override { Finir(false); }
    void Valider() override { Finir(true); }
    void CreerSousTransaction(IPtr<ITransactionBase>& ATransaction) override;
    void AjouterInfos(const QList<TInfosTransactionSupplementaire*>& AInfos) override;
    TInfosTransactionSupplementaire* GetInfos(const QString& ANom) override;
    void GetParent(IPtr<ITransactionBase>& AParent) override { AParent = FParent; }
    bool EstSimulation() override { return FSimulation; }

    bool EstTerminee() const { return FTerminee; }

protected:
    ~TTransactionBaseMemoire() override;
    virtual void FaireRollback();
    virtual void FaireCommit();
    virtual void Terminer();
    void Publier(TypeEvenementTransaction AEvenement);

    int32_t FNiveau = 0;
    IPtr<INetBaseTrans> FBase;
    IPtr<ITransactionBase> FParent;
    TypeTransactionBaseXi FTransactionsXi;
    std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> FInfos;
    bool FSimulation = false;

private:
    // Ends this transaction: commit or rollback, after the nesting check.
    void Finir(bool AValider);
    bool FTerminee = false;
};

class TNetTransaction : public TTransactionBaseMemoire, public virtual ITransactionNetBase {
    SORV_CLASSE(TNetTransaction, TTransactionBaseMemoire)
    SORV_INTERFACES(ITransactionNetBase)

    TNetTransaction(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi);

    void AjouterCommandes(const QList<TypeCommandeSerialisee>& ACommandes) override { FCommandes += ACommandes; }
    const QList<TypeCommandeSerialisee>& Commandes() const { return FCommandes; }

    // Made by the base's CreerTransaction: the steps that hand the
    // transaction out through its interfaces run once it is counted.
    static IPtr<ITransactionBase> Commencer(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi);

protected:
    void FaireRollback() override;
    void FaireCommit() override;
    void Terminer() override;

private:
    QList<TypeCommandeSerialisee> FCommandes;
};

// A networked base with transactions.
class TNetBaseTrans : public TNetBase,
                      public virtual INetBaseTrans,
                      public virtual IGestionNetModifParametreBase {
    SORV_CLASSE(TNetBaseTrans, TNetBase)
    SORV_INTERFACES(IBaseTrans, INetBaseTrans, IGestionNetModifParametreBase)
    using TNetBase::TNetBase;

    // IBaseTrans
    void CreerTransaction(bool ASimulation, IPtr<ITransactionBase>& ATransaction) override;
    bool EstEnModeSimulation() override;
    // INetBaseTrans
    void GetTransactionCourante(IPtr<ITransactionNetBase>& ATransaction) override;
    void SetTransactionCourante(IInterface* ATransaction) override;
    TGestionnaireInvocateursMultiples* GetGestionnaireEvenements() override { return &Evenements(); }
    void DebutSimulation() override;
    void FinSimulation() override;
    void CommitCommandes(const QList<TypeCommandeSerialisee>& ACommandes, bool AReessayer, bool AForce) override;
    // IGestionNetModifParametreBase
    void EnregistrerModificationParametre(const QString&, uint32_t, uint32_t, uint32_t, uint8_t) override {}

    bool EnTransaction() override { return FTransactionCourante != nullptr; }
    void Flush() override;
    void SetBaseXi(TBaseXi* ABase) override;

    int32_t ProfondeurSimulation() const { return FProfondeurSimulation; }

protected:
    bool SimulationOuverte() override { return FProfondeurSimulation > 0; }
    void BeforeDestruction() override;

private:
    // The innermost open transaction, uncounted: its holder keeps it alive
    // and it takes itself out when it ends or goes.
    ITransactionNetBase* FTransactionCourante = nullptr;
    int32_t FProfondeurSimulation = 0;
};

// The table item of a transactional base: publishes the Avant and Apres
// events of its table's changes and replays received article commands.
class TNetXiTrans : public TNetXi {
    SORV_CLASSE(TNetXiTrans, TNetXi)
    using TNetXi::TNetXi;

    void AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat) override;
    void AvantModification(TypeNetCommande AOperation, Cardinal ANumero, void* AArticle) override;
    void ApresModification(TypeNetCommande AOperation, Cardinal ANumero) override;
    void EnregistrerModification(TypeNetCommande AOperation, Cardinal ANumero) override;
};

} // namespace sorv
