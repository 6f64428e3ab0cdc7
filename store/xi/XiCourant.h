#pragma once
// Tables walked one article at a time: a current article, a "window" copy
// of its record, the index the position was taken in, and saved positions.
// Every step leaves its code in DernierResultatXi.

#include "store/xi/IndexXi.h"

namespace sorv {

class TXiCourant;

struct TypePile {
    std::vector<Cardinal> FItems;
    int32_t FCount = 0;

    void Init() { FCount = 0; }
    void Assign(const TypePile& AAutre) { *this = AAutre; }
    int32_t Add(Cardinal AVal);
    Cardinal Remove() { return FItems[std::size_t(--FCount)]; }
    Cardinal Peek() const { return FItems[std::size_t(FCount - 1)]; }
};

class TGestionCourant_ : public TObject {
public:
    TGestionCourant_(TXiCourant* AXi, void* AFenetre);

    bool Acceder(Cardinal ANumero);
    bool AccederParRang(TIndexXi* AIndex, int32_t ARang);
    bool AccederAuPremier(TIndexXi* AIndex) { return AccederParRang(AIndex, 1); }
    bool AccederAuDernier(TIndexXi* AIndex);
    bool Avancer(TIndexXi* AIndex);
    bool Reculer(TIndexXi* AIndex);
    int32_t Chercher(TIndexComparaison_* AIndex);
    Cardinal CreerEtAcceder();
    bool AnnulerModifications();
    bool NonModifie() const;
    void Sauver() { FPileSauvegarde.Add(FNumeroArticleCourant); }
    bool Restaurer();

    Cardinal NumeroCourant() const { return FNumeroArticleCourant; }
    TIndexXi* IndexCourant() const { return FIndexCourant; }
    void* Fenetre() const { return FPointeurFenetre; }
    TXiCourant* Table() const { return FXi; }

    // Loads article n into the window (result 1, 2 or 0 in the table).
    void Charger(Cardinal ANumero);
    void OublierIndex() { FIndexCourant = nullptr; }
    void Vider();

protected:
    TypePile FPileSauvegarde;
    TXiCourant* FXi;
    TIndexXi* FIndexCourant = nullptr;
    Cardinal FNumeroArticleCourant = 0;
    void* FPointeurFenetre;
};

class TXiCourant : public TXi_ {
    SORV_CLASSE(TXiCourant, TXi_)

    using TXi_::TXi_;
    ~TXiCourant() override;

    void AfterConstruction() override;

    void Rollback() override;
    Cardinal Creer(const void* AEnregistrement) override;
    bool Modifier(Cardinal ANumero, const void* AEnregistrement) override;
    bool Supprimer(Cardinal ANumero) override;
    void Vider() override;
    virtual TGestionCourant_* CreerGestionCourant() { return nullptr; }

    TGestionCourant_* GetGestionCourant() const { return FGestionCourant; }
    // The cursor writes its codes here.
    void SetResultat(int32_t AResultat) { FResultat = AResultat; }

protected:
    TGestionCourant_* FGestionCourant = nullptr;
};

} // namespace sorv
