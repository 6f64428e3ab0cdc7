#pragma once
// Orders over a table: the creation-order index every table owns, and the
// sorted comparison indexes (hooks of their table) that refuse duplicates of
// a unique key and keep their order through nested transactions.

#include "store/xi/Xi.h"

namespace sorv {

enum class TypeModeIndexation : uint8_t { modeNonIndexe = 0, modeUnique = 1, modeNonUnique = 2 };

using TDeclIndex = TypeModeIndexation (*)(void* AData, const void* AEnregistrement);
// (data, A, B, number of leading key fields, 0 for all): <0, 0, >0.
using TFonctionComparaison = int32_t (*)(void* AData, const void* A, const void* B, int32_t ANbChamps);

// Partial index: the mode for the value of one Boolean field.
class TFiltreChampBool : public TObject {
public:
    int32_t FOffset = 0;
    TypeModeIndexation FVals[2] = {TypeModeIndexation::modeNonIndexe, TypeModeIndexation::modeNonIndexe};
    static TypeModeIndexation Filtrer(void* AFiltre, const void* AEnregistrement);
};

struct TAuxDeclIndex {
    static TypeModeIndexation DeclIndexUnique(void*, const void*) { return TypeModeIndexation::modeUnique; }
    static TypeModeIndexation DeclIndexNonUnique(void*, const void*) { return TypeModeIndexation::modeNonUnique; }
    static TDeclIndex DeclIndex(bool AUnique) { return AUnique ? &DeclIndexUnique : &DeclIndexNonUnique; }
};

class TIndexXi : public THookXi {
    SORV_CLASSE(TIndexXi, THookXi)

    TIndexXi(TXi_* ATable, TFonctionComparaison AFonction, void* AData, TObject* AProprietaire);
    ~TIndexXi() override;

    TObject* DebutTransaction() override { return nullptr; }

    // Next article in index order (rank and number in and out).
    virtual void Suivant(int32_t& ARang, Cardinal& ANumero) = 0;
    virtual Cardinal NumeroParRang(int32_t ARang) = 0;
    virtual int32_t RangDuNumero(Cardinal ANumero) = 0;
    virtual void GetNumeros(std::vector<Cardinal>& ANumeros) = 0;
    virtual int32_t GetNombre() = 0;

    virtual QString ToString() const;
    int32_t Comparer(const void* A, const void* B, int32_t ANbChamps) const
    {
        return FFonction(FData, A, B, ANbChamps);
    }

protected:
    TFonctionComparaison FFonction;
    void* FData;
    TObject* FProprietaireComparaison; // owned unless it is the index
};

class TIndexCreation_ : public TIndexXi {
    SORV_CLASSE(TIndexCreation_, TIndexXi)

    explicit TIndexCreation_(TXi_* ATable);

    void Rollback(TObject*) override {}
    void Commit(TObject*) override {}
    void Suivant(int32_t& ARang, Cardinal& ANumero) override;
    Cardinal NumeroParRang(int32_t ARang) override;
    int32_t RangDuNumero(Cardinal ANumero) override;
    void GetNumeros(std::vector<Cardinal>& ANumeros) override;
    int32_t GetNombre() override;
};

// Article objects of a key search.
using TArrayArticles_ = std::vector<TArticleXi_*>;

class TIndexComparaison_ : public TIndexXi {
    SORV_CLASSE(TIndexComparaison_, TIndexXi)

    using TListeTrieeParNumeros = TSequenceXi;

    // The comparer (a TComparateurChamps) becomes the compare owner.
    static TIndexComparaison_* CreateParChamps(TXi_* ATable, TObject* AProprietaireDecl, TDeclIndex ADecl,
                                               TComparateurChamps* AComparateur);
    static TIndexComparaison_* CreateParFonction(TXi_* ATable, TObject* AProprietaireDecl, TDeclIndex ADecl,
                                                 TFonctionComparaison AFonction, void* AData,
                                                 const std::vector<TInfoChamp*>& AChamps);
    ~TIndexComparaison_() override;

    bool PeutCreer(Cardinal ANumero, const void* AEnregistrement) override;
    void Cree(Cardinal ANumero) override;
    bool PeutModifier(Cardinal ANumero, const void* AActuel, const void* ANouveau) override;
    void Modifie(Cardinal ANumero) override;
    bool PeutSupprimer(Cardinal ANumero, const void* AEnregistrement) override;
    void Supprime(Cardinal ANumero) override;
    void Vide() override;
    TObject* DebutTransaction() override;
    void Rollback(TObject* ASauvegarde) override;
    void Commit(TObject* ASauvegarde) override;
    void Suivant(int32_t& ARang, Cardinal& ANumero) override;
    Cardinal NumeroParRang(int32_t ARang) override;
    int32_t RangDuNumero(Cardinal ANumero) override;
    void GetNumeros(std::vector<Cardinal>& ANumeros) override;
    int32_t GetNombre() override;

    // Key queries over the ANbChamps leading key fields (0: all).
    int32_t PremierRangPourCle(const void* ACle, int32_t ANbChamps, bool& ATrouve);
    int32_t NombrePourCle(const void* ACle, int32_t ANbChamps, int32_t& APremierRang);
    void NumerosPourCle(const void* ACle, int32_t ANbChamps, std::vector<Cardinal>& ANumeros);
    void ArticlesPourCle(const void* ACle, int32_t ANbChamps, TArrayArticles_& AArticles);
    Cardinal NumeroPourCle(const void* ACle, int32_t ANbChamps);

    const std::vector<TInfoChamp*>& ChampsCle() const { return FChamps; }
    TypeModeIndexation Mode(const void* AEnregistrement) const { return FDecl(FDataDecl, AEnregistrement); }
    // Plain declarations (not partial).
    bool DeclarationSimple() const { return FProprietaireDecl == nullptr; }
    bool Unique() const { return FDecl == &TAuxDeclIndex::DeclIndexUnique; }
    // Checks the whole order (raises on a broken one).
    void VerifierOrdre();
    // Waiting numbers (for tests of the bringing up to date).
    int32_t NbEnAttente() const { return FAttente.Count(); }

    // Adds the index to the table's hooks; the table owns it from then on.
    TIndexComparaison_(TXi_* ATable, TObject* AProprietaireDecl, TDeclIndex ADecl, TFonctionComparaison AFonction,
                       void* AData, TObject* AProprietaire, const std::vector<TInfoChamp*>& AChamps);
    // The compare function over a TComparateurChamps.
    static int32_t ComparerParChamps(void* AData, const void* A, const void* B, int32_t ANbChamps);

protected:

    void MettreAJour();
    // 1-based insertion point of (record, mode, number) from ADebut.
    int32_t Chercher(const void* AEnr, TypeModeIndexation AMode, Cardinal ANumero, int32_t ANbChamps,
                     int32_t ADebut, bool& ATrouve);
    // 1-based position of the article's entry, 0 when absent.
    int32_t PositionExacte(const void* AEnr, TypeModeIndexation AMode, Cardinal ANumero);
    void Localiser(Cardinal ANumero, const void* AEnr, TypeModeIndexation AMode);
    // Whether the record's key is free under the new mode (a unique key
    // must not be taken), noting where it would go.
    bool PlaceLibre(Cardinal ANumero, const void* AEnregistrement);
    // Enters the number under the new mode: placed in order, or waiting.
    void Placer(Cardinal ANumero);
    const void* EnregistrementDe(Cardinal ANumero) const;

    TListeTrieeParNumeros FListe;
    std::vector<TInfoChamp*> FChamps;
    TypeModeIndexation FNouveauMode = TypeModeIndexation::modeNonIndexe;
    int32_t FAncienEmplacement = 0; // 0 nothing, 1 waiting, 2 not indexed, 3 placed
    TDeclIndex FDecl;
    void* FDataDecl;
    TObject* FProprietaireDecl;
    int32_t FPositionCache = 0; // 0-based
    int32_t FAnciennePosition = 0;
    int32_t FNouvellePosition = 0;
    TEnsembleXi FAttente;
};

class TIndexComparaisonInterne_ : public TIndexComparaison_ {
    SORV_CLASSE(TIndexComparaisonInterne_, TIndexComparaison_)
    using TIndexComparaison_::TIndexComparaison_;
    static TIndexComparaisonInterne_* CreateParChamps(TXi_* ATable, TComparateurChamps* AComparateur);
    QString ToString() const override { return QStringLiteral("IndexReferencement : ") + TIndexXi::ToString(); }
};

struct TEnumerateurIndexXi {
    uint8_t FEtat = 0;
    int32_t FRang = 0;
    Cardinal FNumero = 0;
    TIndexXi* FIndex = nullptr;
    TXi_* FTable = nullptr;

    void InitialiserAuPremier(TIndexXi* AIndex);
    bool InitialiserSurCle(TIndexComparaison_* AIndex, const void* ACle, int32_t ANbChamps);
    bool MoveNext();
    Cardinal Current() const { return FNumero; }
};

} // namespace sorv
