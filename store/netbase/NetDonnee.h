/*
 * Declares an abstract item whose concrete classes supply the header and data steps, with optional
 * hooks around them that report nothing by default. The table class adds the conversions between a
 * stored record and an article, and builds its options, serialiser and container on demand. Each
 * BeforeDestruction does its own work and then calls its parent's. Beside them stand a persistence
 * that forwards to a client-server table and an action run after an article is read, which works
 * only while it is active.
 */
#pragma once
// Data items of a networked base: serialisable objects that write and read
// themselves in four steps and apply the modification commands addressed to
// them; table items that hold records in a stored form.

#include "core/invoke/InfoServiceInvocable.h"
#include "core/invoke/InvocateurMultiple.h"
#include "store/base/ResultatBase.h"
#include "store/netbase/InterfacesNetBase.h"
#include "store/xi/XiClientServeur.h"

#include <memory>

namespace sorv {

class TCustomNetDonnee;
class TBaseXi;

// Raised from BeforeDestruction with the dying item as argument, so a listener must drop its
// pointer and not keep it.
SORV_TYPE_EVENEMENT(TOnDeleteCustomNetDonnee, TCustomNetDonnee* ADonnee)

class TCustomNetDonnee : public TObjetSerialisable, public virtual INetEnvoiPartiel {
    SORV_CLASSE(TCustomNetDonnee, TObjetSerialisable)
    SORV_INTERFACES(INetEnvoiPartiel)

    // Owned by its base (freed with Free); AOwner may be null in tests.
    TCustomNetDonnee(TNetBase* AOwner, const QString& ANom);

    // Both operations ignore AFormat and report a failed step by throwing, not through a result.
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

    // INetEnvoiPartiel: the first two are the hooks themselves.
    void DebutEnvoiPartiel() override {}
    void FinEnvoiPartiel() override {}
    bool GetEnvoiPartiel() override { return FEnvoiPartiel; }
    void SetEnvoiPartiel(bool AValeur) override;

    // Must consume exactly what EcrireEntete wrote, because LireDonnees starts where it stops.
    virtual void LireEntete(IFormatter* AFormatter, IPtr<IResultat>& AResultat) = 0;
    virtual void LireDonnees(IFormatter* AFormatter, IPtr<IResultat>& AResultat) = 0;
    // A null result means no error; an override that has nothing to report should clear AResultat
    // too.
    virtual void AvantLecture(IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual void ApresLecture(IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual void EcrireEntete(IFormatter* AFormatter, IPtr<IResultat>& AResultat) = 0;
    virtual void EcrireDonnees(IFormatter* AFormatter, IPtr<IResultat>& AResultat) = 0;
    virtual void AvantEcriture(IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual void ApresEcriture(IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual QString GetNomClasseTable() { return {}; }
    virtual void AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat);

    const QString& Nom() const { return FNom; }
    TNetBase* Owner() const { return FOwner; }
    IInfosNetBase* InfosNetBase() const { return FInfosNetBase; }
    const TypeVersion& Version() const { return FVersion; }
    void SetVersion(const QList<uint8_t>& ANumeros) { FVersion = TypeVersion::Create(ANumeros); }
    // The invoker belongs to the item, and the pointer is good only until BeforeDestruction drops
    // it.
    IInvocateurMultiple<TOnDeleteCustomNetDonnee>* EvenementSuppression();

protected:
    // An override must end by calling this version, or the deletion listeners are not told.
    void BeforeDestruction() override;
    // The owner's state set (0 without an owner).
    bool EtatOwner(int32_t AMembre) const;

    QString FNom;
    // Null for an item built without a base, so code using Owner() has to test it.
    TNetBase* FOwner;

private:
    // Uncounted: the base owns its items.
    IInfosNetBase* FInfosNetBase = nullptr;
    // Null until EvenementSuppression is first called.
    IPtr<IInvocateurMultiple<TOnDeleteCustomNetDonnee>> FSurSuppression;
    bool FEnvoiPartiel = false;
    TypeVersion FVersion;
};

// Two Booleans, 16 bits in all.
struct TypeOptionsNetTable {
    bool LectureEcriturePropre = false;
    bool AvecCanaris = true;
};
// Stops the build if a flag is added or widened, so that the two-byte layout cannot change
// unnoticed.
static_assert(sizeof(TypeOptionsNetTable) == 2);

class TCustomNetTable : public TCustomNetDonnee {
    SORV_CLASSE(TCustomNetTable, TCustomNetDonnee)
    TCustomNetTable(TNetBase* AOwner, const QString& ANom) : TCustomNetDonnee(AOwner, ANom) {}

    // Asked once, through Options(); an answer that changes later has no effect.
    virtual TypeOptionsNetTable GetOptions() { return {}; }
    // Must not return null, which makes Serialiseur() throw, nor call Serialiseur() itself, which
    // would recurse because nothing is stored yet.
    virtual IPtr<ISerialisateurParametre> CreerSerialiseur(const TypeOptionsNetTable& AOptions) = 0;
    virtual void AvantModificationDistante(TypeNetCommande, Cardinal) {}
    virtual void ApresModificationDistante(TypeNetCommande, Cardinal) {}
    virtual void VersArticle(const void* AStocke, void* AArticle, bool AFlag, IPtr<IResultat>& AResultat) = 0;
    // AStocke has just been reinitialised when this is reached through ConvertirDepuisArticle, so
    // it holds no earlier record.
    virtual void DepuisArticle(const void* AArticle, void* AStocke, bool AFlag, Cardinal ANumero,
                               IPtr<IResultat>& AResultat) = 0;
    virtual int32_t NombreArticles() = 0;
    virtual void EtatInclus(int32_t) {}
    virtual void EtatExclu(int32_t) {}
    virtual void ApresLectureArticle(const void* AStocke, Cardinal ANumero, void* AArticle,
                                     IPtr<IResultat>& AResultat)
    {
        (void)AStocke, (void)ANumero, (void)AArticle;
        AResultat = nullptr;
    }

    // AConteneur must not be null: its value address is read without a test.
    void ConvertirVersArticle(TConteneurParametre* AConteneur, void* AArticle, bool AFlag,
                              IPtr<IResultat>& AResultat);
    void ConvertirDepuisArticle(const void* AArticle, TConteneurParametre* AConteneur, bool AFlag,
                                Cardinal ANumero, IPtr<IResultat>& AResultat);

    // Made on first use (the serialiser comes from an overridden operation).
    ISerialisateurParametre* Serialiseur();
    // The table keeps ownership. Passing this pointer to DetruireConteneur would leave FConteneur
    // pointing at freed memory.
    TConteneurParametre* Conteneur();
    // A container of the stored record that the caller frees.
    std::unique_ptr<TConteneurParametre> NouveauConteneur();
    // Accepts null and does nothing then. It releases the record through the serialiser, so it has
    // to run while the table can still supply one.
    void DetruireConteneur(TConteneurParametre* AConteneur);

protected:
    void BeforeDestruction() override;

private:
    bool FOptionsLues = false;
    TypeOptionsNetTable FOptions;
    IPtr<ISerialisateurParametre> FSerialiseur;
    // Owned, but freed in BeforeDestruction and not by a destructor, because the release needs the
    // serialiser.
    TConteneurParametre* FConteneur = nullptr;

public:
    const TypeOptionsNetTable& Options();
};

// Only numbers idents, for a table that has no item in the base.
class TPersistanceBidonPourIdentsAuto : public TObjetInterfacable, public virtual IPersistanceXi {
    SORV_CLASSE(TPersistanceBidonPourIdentsAuto, TObjetInterfacable)
    SORV_INTERFACES(IPersistanceXi)
    explicit TPersistanceBidonPourIdentsAuto(TXiClientServeur_* ATable) : TObjetInterfacable(true), FTable(ATable) {}

    Cardinal Creer(void* AEnregistrement) override;
    // Returns true or throws, as Supprimer does; a refusal by the table does not come back as
    // false.
    bool Modifier(Cardinal ANumero, void* AEnregistrement) override;
    bool Supprimer(Cardinal ANumero) override;
    // A table of class TClients gives the name "TClients_tmp".
    void GetNom(QString& ANom) override { ANom = FTable->ClassName() + QStringLiteral("_tmp"); }

private:
    // Not owned and used without a null test, so the table must outlive this object.
    TXiClientServeur_* FTable;
};

// A derived class supplies Executer, while callers go through DoExecuter, which checks FActif and
// catches standard exceptions.
class TActionPostLectureArticle {
public:
    explicit TActionPostLectureArticle(TBaseXi* ABase) : FBaseXi(ABase) {}
    virtual ~TActionPostLectureArticle() = default;

    // Leaves the action switched off; a derived class has to set FActif for DoExecuter to do
    // anything.
    virtual void Init() { FActif = false; }
    virtual void Executer(Cardinal ANumero, IPtr<IResultat>& AResultat) = 0;
    void DoExecuter(Cardinal ANumero, IPtr<IResultat>& AResultat);

protected:
    bool FActif = false;
    TBaseXi* FBaseXi;
};

} // namespace sorv
