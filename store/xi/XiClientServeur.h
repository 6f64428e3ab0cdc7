/*
 * Declares the layer that gives a table its record idents, its links to other tables and a slot
 * for a persistence object. A reference declaration ties a field of its owner table to a
 * destination table; the owner keeps the declaration in FReferences, while ReferencesInverses
 * gives a table's list of borrowed pointers to declarations. Idents come from one counter per
 * table, FDernierIdent, which the table state also carries. The layer stays abstract because
 * building the ident index needs the record type.
 */
#pragma once
// Tables of a base: records keyed by a 32-bit "ident" shared by the main
// server and every copy, references between tables that block the guarded
// deletion of a referred-to article, and an optional persistence.

#include "store/xi/XiCourant.h"

#include <QHash>

#include <memory>

namespace sorv {

class TXiClientServeur_;

// Where a table hands its changes (the networked base's table body).
struct IPersistanceXi : virtual IInterface {
    SORV_IID(IInterface, "{138BD8AB-C48E-4CFB-A310-A11BED962A40}")
    virtual Cardinal Creer(void* AEnregistrement) = 0;
    virtual bool Modifier(Cardinal ANumero, void* AEnregistrement) = 0;
    virtual bool Supprimer(Cardinal ANumero) = 0;
    virtual void GetNom(QString& ANom) = 0;
};

struct IXiClientServeur : virtual IInterface {
    SORV_IID(IInterface, "{A2413BD6-3364-4962-806E-9F975AB2BE78}")
    virtual void GetPersistance(IPtr<IPersistanceXi>& APersistance) = 0;
    virtual void SetPersistance(IPersistanceXi* APersistance) = 0;
};

// Groups tables by the type info of their records. Asking for a kind not seen before inserts an
// entry, which can rehash the QHash, so a returned reference must not be kept across another call.
// The table pointers are borrowed, not owned.
class TAssocParGenreValeurEtTable : public TObject {
public:
    // The tables whose records are of that kind (created empty on first use).
    std::vector<TXiClientServeur_*>& TablesDeGenre(const TTypeInfo* AGenre) { return FAssoc[AGenre]; }
    QHash<const TTypeInfo*, std::vector<TXiClientServeur_*>> FAssoc;
};

// Common base that lets one handler catch refused deletions, creations and modifications alike.
class EOperationImpossibleCS : public Exception {
    SORV_EXCEPTION(EOperationImpossibleCS, Exception)
    using Exception::Exception;
    EOperationImpossibleCS() = default;
};

class TReferencement;

class EExceptionReferencementArticleSurSuppression : public EOperationImpossibleCS {
    SORV_EXCEPTION(EExceptionReferencementArticleSurSuppression, EOperationImpossibleCS)
    EExceptionReferencementArticleSurSuppression() = default;
    EExceptionReferencementArticleSurSuppression(TXiClientServeur_* ATable, Cardinal ANumero);
    // Borrowed pointers: declarations belong to their tables, so read this list while those tables
    // still exist.
    std::vector<TReferencement*> FReferencements;
    TXiClientServeur_* FTable = nullptr;
    Cardinal FNumeroArticle = 0;
};

class EExceptionCreationImpossible : public EOperationImpossibleCS {
    SORV_EXCEPTION(EExceptionCreationImpossible, EOperationImpossibleCS)
    EExceptionCreationImpossible() = default;
    explicit EExceptionCreationImpossible(const TXi_* ATable);
};

class EExceptionModificationImpossible : public EOperationImpossibleCS {
    SORV_EXCEPTION(EExceptionModificationImpossible, EOperationImpossibleCS)
    EExceptionModificationImpossible();
};

// (data, referred-to table, current number, by-ident flag): the new value.
using TFonctionRemplacement = Cardinal (*)(void* AData, TXiClientServeur_* ATableDest, Cardinal ANumero,
                                           bool AParIdent);

class TReferencement : public TObject {
public:
    TInfoChamp* FChamp = nullptr;
    TXiClientServeur_* FOwner = nullptr;

    virtual bool EstValide(const void* AEnregistrement) = 0;
    virtual TXiClientServeur_* GetTableDest() = 0;
    virtual Cardinal GetNumeroReference(const void* AEnregistrement) = 0;
    virtual void Remplacer(void* AEnregistrement, TFonctionRemplacement AFonction, void* AData) = 0;
    virtual bool EstAutoReference() = 0;
    virtual void Enregistrer() = 0;
    virtual bool MemeReference(const void* A, const void* B) = 0;
    virtual void GetTablesDest(std::vector<TXiClientServeur_*>& ATables) = 0;
    virtual void ListeNumerosReferencant(TXiClientServeur_* ATable, Cardinal ANumero, std::vector<Cardinal>& AListe,
                                         bool AIgnorerAutoReference) = 0;
    virtual QString ToString() const = 0;
};

using TListeValInterdites = std::vector<Cardinal>;

class TImplReferencement : public TReferencement {
public:
    bool FNullAutorise = false;
    // Tells which of two keys the field holds, an ident or an article number. These are separate
    // numberings, and reading one as the other designates the wrong article.
    bool FParIdent = false;
    TIndexComparaison_* FIndexRecherche_ = nullptr;
    int32_t FNbChamps = 1;

    bool EstValide(const void* AEnregistrement) override;
    Cardinal GetNumeroReference(const void* AEnregistrement) override;
    void Remplacer(void* AEnregistrement, TFonctionRemplacement AFonction, void* AData) override;
    QString ToString() const override;
    virtual const TListeValInterdites& GetValeursInterdites() = 0;
    virtual void GetNomDest(QString& ANom) const = 0;

protected:
    Cardinal Valeur(const void* AEnregistrement) const;
};

class TReferencementSimple : public TImplReferencement {
public:
    TXiClientServeur_* FTableDest = nullptr;

    TReferencementSimple(TXiClientServeur_* AOwner, bool ANullAutorise, TXiClientServeur_* ATableDest,
                         TInfoChamp* AChamp);
    static std::unique_ptr<TReferencementSimple> CreateParIdent(TXiClientServeur_* AOwner, bool ANullAutorise,
                                                                TXiClientServeur_* ATableDest, TInfoChamp* AChamp);

    TXiClientServeur_* GetTableDest() override { return FTableDest; }
    // True when a table refers to itself, as with a parent field pointing at another record of the
    // same table.
    bool EstAutoReference() override { return FTableDest == FOwner; }
    void Enregistrer() override;
    // Compares only what Valeur returns for each record, so two records that both hold 0 count as
    // having the same reference.
    bool MemeReference(const void* A, const void* B) override { return Valeur(A) == Valeur(B); }
    void GetTablesDest(std::vector<TXiClientServeur_*>& ATables) override;
    void ListeNumerosReferencant(TXiClientServeur_* ATable, Cardinal ANumero, std::vector<Cardinal>& AListe,
                                 bool AIgnorerAutoReference) override;
    const TListeValInterdites& GetValeursInterdites() override { return FValeursInterdites; }
    void GetNomDest(QString& ANom) const override;

private:
    TListeValInterdites FValeursInterdites;
};

// The table owns its declarations.
using TReferencements = std::vector<std::unique_ptr<TReferencementSimple>>;

// Extends the base state with the ident counter, so that a copied state can carry the counter
// along with the articles.
struct TEtatXiClientServeur : TEtatXi {
    Cardinal FDernierIdent = 0;
};

class TXiClientServeur_ : public TXiCourant, public IXiClientServeur {
    SORV_CLASSE(TXiClientServeur_, TXiCourant)

    using TXiCourant::TXiCourant;
    ~TXiClientServeur_() override;

    void AfterConstruction() override;

    std::unique_ptr<TEtatXi> CreerCoquille() const override;
    void CopierEtat(const TEtatXi& ASource) override;
    virtual void DeclarerReferences() {}
    virtual void ApresChargement() {}
    // Left to the typed layer, which knows the record's fields. The result may be null:
    // TXiClientServeur returns null when the record has no ident field.
    virtual TIndexComparaison_* CreerIndexIdent(bool AUnique) = 0;
    // 0 none, 1 unique, 2 non-unique.
    virtual int32_t ModeIndexIdent() { return 1; }

    // IXiClientServeur
    void GetPersistance(IPtr<IPersistanceXi>& APersistance) override { APersistance = FPersistance; }
    void SetPersistance(IPersistanceXi* APersistance) override { FPersistance = APersistance; }

    Cardinal NumeroParIdent(Cardinal AIdent);
    Cardinal IdentParNumero(Cardinal ANumero) const;
    Cardinal NumeroParIdentStrict(Cardinal AIdent);
    Cardinal IdentParNumeroStrict(Cardinal ANumero) const;
    void NumerosOrdreIdent(std::vector<Cardinal>& ANumeros);
    const TClasse& ClasseTable() const { return ClassType(); }
    // The counter moves before it is read: a new table starts at 0, so its first ident is 1, and
    // after 41 comes 42. The ident is used up even if no record follows; CreerIdentAuto is the
    // call that gives it back on refusal.
    Cardinal NouvelIdent() { return ++FDernierIdent; }
    // The value is stored without a look at the idents in use. With 50 as the highest ident in the
    // table, setting 20 makes the next NouvelIdent return 21, which may already be taken.
    void SetDernierIdent(Cardinal AValeur) { FDernierIdent = AValeur; }
    Cardinal DernierIdent() const { return FDernierIdent; }
    void AffecterIdent(void* AEnregistrement, Cardinal AIdent) const;
    Cardinal IdentEnregistrement(const void* AEnregistrement) const;
    // Creation with the next ident; a refusal gives it back and raises.
    Cardinal CreerIdentAuto(void* AEnregistrement);
    // Creation keeping an ident given elsewhere (the main server's, a copy's);
    // later automatic idents stay above it. 0 when refused.
    Cardinal CreerAvecIdent(void* AEnregistrement, Cardinal AIdent);
    void ReferencerChamp(const QString& ANomChamp, TXiClientServeur_* ATableDest, bool ANullAutorise);
    bool EstReference(Cardinal ANumero);
    int32_t NombreReferencements(Cardinal ANumero);
    bool SupprimerAvecControle(Cardinal ANumero);
    void SetAssociation(TAssocParGenreValeurEtTable* AAssociation) { FAssociation = AAssociation; }

    // Can be null, since the field starts that way and a record without an ident field gets no
    // index; test it before use.
    TIndexComparaison_* IndexIdent() const { return FIndexIdent; }
    const TReferencements& References() const { return FReferences; }
    std::vector<TReferencement*>& ReferencesInverses() { return FReferencesInverses; }

protected:
    bool GetInterfaceObjIntf(const TGUID& iid, void** obj) override;

    // Negative means that the record has no ident field. Zero cannot serve for this, being the
    // valid offset of an ident placed first in the record.
    int32_t FOffsetIdent = -1;
    Cardinal FDernierIdent = 0;
    TIndexComparaison_* FIndexIdent = nullptr;
    TAssocParGenreValeurEtTable* FAssociation = nullptr;
    TReferencements FReferences;
    // Not owned here: a declaration lives in some table's FReferences, so its pointer has to leave
    // this list before that table destroys it.
    std::vector<TReferencement*> FReferencesInverses;
    IPtr<IPersistanceXi> FPersistance;
    TInfoChamp* FChampIdent = nullptr;
};

} // namespace sorv
