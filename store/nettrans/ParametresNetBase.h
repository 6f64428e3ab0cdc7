#pragma once
// Base parameters on the networked side: each block of typed parameters has
// a persistence kept by name; the data item "PARAMBASE" holds them and
// replays the "MP" commands; a transaction saves a block the first time it
// changes so that a rollback restores it.

#include "store/nettrans/TransactionsNetBase.h"

#include <QHash>

#include <map>
#include <memory>

namespace sorv {

struct IPersistanceParametresBase : virtual IInterface {
    SORV_IID(IInterface, "{3687E391-72A0-466A-B749-50A70439AAAD}")
    virtual void SauvegarderAvantModification() = 0;
    virtual void EnregistrerModification(uint32_t A1, uint32_t A2, uint32_t A3, uint8_t A4) = 0;
    virtual bool PeutModifier() = 0;
    virtual int32_t GetSimulation() = 0;
    virtual QString GetNomFichier() = 0;
    virtual bool EstChargee() = 0;
};

class TNetParametresBase : public TObjetInterfacable, public virtual IPersistanceParametresBase {
    SORV_CLASSE(TNetParametresBase, TObjetInterfacable)
    SORV_INTERFACES(IPersistanceParametresBase)

    // The block is not owned; it learns this persistence.
    TNetParametresBase(TNetBase* ABase, TParametresBase* ABloc);

    void SauvegarderAvantModification() override;
    void EnregistrerModification(uint32_t A1, uint32_t A2, uint32_t A3, uint8_t A4) override;
    bool PeutModifier() override;
    int32_t GetSimulation() override { return FBase ? FBase->GetSimulation() : 0; }
    QString GetNomFichier() override { return FBase ? FBase->NomFichier() : QString(); }
    bool EstChargee() override { return FBase && FBase->EstChargee(); }

    // The block's stream: its name (a block with more overrides both).
    virtual void Lire(IFormatter* AFormatter);
    virtual void Ecrire(IFormatter* AFormatter);

    const QString& Nom() const { return FNom; }
    TParametresBase* Bloc() const { return FBloc; }

protected:
    void BeforeDestruction() override;

private:
    TNetBase* FBase;
    QString FNom;
    TParametresBase* FBloc;
};

class TDictionnaireNetParametresBase {
public:
    TDictionnaireNetParametresBase() = default;
    ~TDictionnaireNetParametresBase();
    TDictionnaireNetParametresBase(const TDictionnaireNetParametresBase&) = delete;
    TDictionnaireNetParametresBase& operator=(const TDictionnaireNetParametresBase&) = delete;

    // A name already present raises EListError; the dictionary takes the object.
    void AjouterNetParametresBase(TNetParametresBase* AParametres);
    TNetParametresBase* GetParametre(const QString& ANom) const { return FParametres.value(ANom, nullptr); }
    int32_t Nombre() const { return int32_t(FParametres.size()); }

private:
    QHash<QString, TNetParametresBase*> FParametres;
};

// Saves each block once per transaction; a rollback reads them back.
class TInfosRollbackParametresBase : public TInfosTransactionSupplementaire {
public:
    explicit TInfosRollbackParametresBase(TDictionnaireNetParametresBase* ADictionnaire)
        : TInfosTransactionSupplementaire(QStringLiteral("INFOSTRANSPARAMBASE")), FDictParametres(ADictionnaire)
    {
    }
    ~TInfosRollbackParametresBase() override;

    // A block that cannot be saved is reported: its changes could not be undone.
    void AddBackupSiNecessaire(TNetParametresBase* ABloc);
    void Rollback(bool AEtaitSimulation) override;
    bool ASauvegarde(const QString& ANom) const { return FAssociationNomParametreStreamBackup.count(ANom) != 0; }

private:
    struct TSauvegarde {
        std::unique_ptr<TMemoryStream> Flux;
        Possede<TBinaryFormatter> Formatter;
    };
    TDictionnaireNetParametresBase* FDictParametres;
    std::map<QString, TSauvegarde> FAssociationNomParametreStreamBackup;
    QStringList FOrdre;
};

// The data item "PARAMBASE": its blocks are stored in the parameter section,
// its own body is empty.
class TNetDonneeParametresBase : public TCustomNetDonnee {
    SORV_CLASSE(TNetDonneeParametresBase, TCustomNetDonnee)
    explicit TNetDonneeParametresBase(TNetBase* AOwner);

    void LireEntete(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void LireDonnees(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireEntete(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireDonnees(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    // An "MP" command: its block applies the value and parameters; an
    // unknown block is ignored.
    void AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat) override;

    TDictionnaireNetParametresBase* Dictionnaire() { return &FDictionnaire; }

private:
    TDictionnaireNetParametresBase FDictionnaire;
};

} // namespace sorv
