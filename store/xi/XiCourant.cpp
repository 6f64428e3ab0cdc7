/*
 * Moves a table's cursor and keeps it in step with changes to the table. Moves end in Charger,
 * which copies the article's record into the window, or blanks the window and sets the current
 * number to 0 when there is no such article. Charger also sets the table's result, which the moves
 * then copy to DernierResultatXi. The table's own operations run the base version first and adjust
 * the cursor afterwards, if the table has one.
 */
#include "store/xi/XiCourant.h"

#include "core/services/OptionsLibrairies.h"

#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(TXiCourant, TXi_, nullptr, nullptr)

int32_t TypePile::Add(Cardinal AVal)
{
    // FCount is the used part and the vector's size the capacity, which grows from 10 to 16 (10 +
    // 5 + 1), then to 25. The added 1 guarantees growth even from a size of 1.
    if (FItems.empty())
        FItems.resize(10);
    else if (FCount == int32_t(FItems.size()))
        FItems.resize(std::size_t(FCount + FCount / 2 + 1));
    FItems[std::size_t(FCount)] = AVal;
    return FCount++;
}

TGestionCourant_::TGestionCourant_(TXiCourant* AXi, void* AFenetre) : FXi(AXi), FPointeurFenetre(AFenetre) {}

void TGestionCourant_::Charger(Cardinal ANumero)
{
    FNumeroArticleCourant = ANumero;
    const TDescriptionArticle& d = FXi->Description();
    if (const void* e = FXi->EnregistrementArticle(ANumero)) {
        int32_t r = 1;
        // The window held the searched key: a different key means "next one".
        if (auto* index = dynamic_cast<TIndexComparaison_*>(FIndexCourant))
            if (index->Comparer(FPointeurFenetre, e, 0) != 0)
                r = 2;
        FXi->SetResultat(r);
        // Copy only after the comparison: until here the window holds the searched key, and
        // overwriting it earlier would make the keys equal and hide result 2.
        d.FCopier(e, FPointeurFenetre);
    } else {
        // Callers test this number for success, so keeping ANumero would report a missing article
        // as found.
        FNumeroArticleCourant = 0;
        FXi->SetResultat(0);
        d.FEffacer(FPointeurFenetre, true);
    }
}

void TGestionCourant_::Vider()
{
    FIndexCourant = nullptr;
    Charger(0);
}

bool TGestionCourant_::Acceder(Cardinal ANumero)
{
    // Without an index Charger skips the key comparison, so a direct access gives 1 or 0, never 2.
    FIndexCourant = nullptr;
    Charger(ANumero);
    DernierResultatXi() = FXi->Resultat();
    return FNumeroArticleCourant != 0;
}

bool TGestionCourant_::AccederParRang(TIndexXi* AIndex, int32_t ARang)
{
    FIndexCourant = AIndex;
    Charger(AIndex->NumeroParRang(ARang));
    DernierResultatXi() = FXi->Resultat();
    return FNumeroArticleCourant != 0;
}

bool TGestionCourant_::AccederAuDernier(TIndexXi* AIndex)
{
    // A partial index holds fewer articles than the table: its own count.
    return AccederParRang(AIndex, AIndex->GetNombre());
}

bool TGestionCourant_::Avancer(TIndexXi* AIndex)
{
    return AccederParRang(AIndex, AIndex->RangDuNumero(FNumeroArticleCourant) + 1);
}

bool TGestionCourant_::Reculer(TIndexXi* AIndex)
{
    const int32_t r = AIndex->RangDuNumero(FNumeroArticleCourant);
    // Ranks start at 1. From rank 5 this goes to 4, from rank 1 to 0, and with no rank in this
    // index (0) to the last article.
    return AccederParRang(AIndex, r > 0 ? r - 1 : AIndex->GetNombre());
}

int32_t TGestionCourant_::Chercher(TIndexComparaison_* AIndex)
{
    bool trouve = false;
    // The key is read from the window, so the caller fills its key fields first. Whether the match
    // was exact shows in the result code, 1 or 2, not in the returned rank.
    const int32_t r = AIndex->PremierRangPourCle(FPointeurFenetre, 0, trouve);
    AccederParRang(AIndex, r);
    return FNumeroArticleCourant ? r : 0;
}

Cardinal TGestionCourant_::CreerEtAcceder()
{
    // The record comes from the window itself, so nothing is reloaded; a refused creation leaves
    // the current number as it was.
    const Cardinal n = FXi->Creer(FPointeurFenetre);
    if (n)
        FNumeroArticleCourant = n;
    return n;
}

bool TGestionCourant_::AnnulerModifications()
{
    FIndexCourant = nullptr;
    Charger(FNumeroArticleCourant);
    DernierResultatXi() = FXi->Resultat();
    return FNumeroArticleCourant != 0;
}

bool TGestionCourant_::NonModifie() const
{
    // True is also the answer when the check is switched off or no article is current, so it does
    // not prove that a comparison took place.
    if (!OptionsLibrairies().xi.verifximodifie || FNumeroArticleCourant == 0)
        return true;
    const void* e = FXi->EnregistrementArticle(FNumeroArticleCourant);
    if (!e)
        return false;
    const TDescriptionArticle& d = FXi->Description();
    if (!d.FGere)
        return std::memcmp(e, FPointeurFenetre, std::size_t(d.FTailleEnregistrement)) == 0;
    // Managed records hold references: compare them field by field.
    return FXi->GetInfosChamps()->CompareContenus(e, FPointeurFenetre).empty();
}

bool TGestionCourant_::Restaurer()
{
    // Remove does not check for an empty stack, so this test must come first; the cursor then
    // stays where it was.
    if (FPileSauvegarde.FCount == 0)
        return false;
    FIndexCourant = nullptr;
    Charger(FPileSauvegarde.Remove());
    DernierResultatXi() = FXi->Resultat();
    return FNumeroArticleCourant != 0;
}

// ---------------------------------------------------------------- table

TXiCourant::~TXiCourant()
{
    delete FGestionCourant;
    FGestionCourant = nullptr;
}

void TXiCourant::AfterConstruction()
{
    // The cursor is made here and not in a constructor, where a derived class's
    // CreerGestionCourant would not yet be reached. It may return null, hence the tests elsewhere.
    TXi_::AfterConstruction();
    if (!FGestionCourant)
        FGestionCourant = CreerGestionCourant();
}

void TXiCourant::Rollback()
{
    TXi_::Rollback();
    if (FGestionCourant) {
        FGestionCourant->OublierIndex();
        // Charger overwrites the table's result, so the code left by the base Rollback is saved
        // around the reload.
        const int32_t r = FResultat;
        FGestionCourant->Charger(FGestionCourant->NumeroCourant());
        FResultat = r;
    }
}

Cardinal TXiCourant::Creer(const void* AEnregistrement)
{
    const Cardinal n = TXi_::Creer(AEnregistrement);
    if (FGestionCourant) {
        FGestionCourant->OublierIndex();
        DernierResultatXi() = FResultat;
    }
    return n;
}

bool TXiCourant::Modifier(Cardinal ANumero, const void* AEnregistrement)
{
    const bool ok = TXi_::Modifier(ANumero, AEnregistrement);
    if (FGestionCourant) {
        // Refreshes the window when the current article was changed from another buffer; when the
        // record is the window itself, it already holds the new content.
        if (ok && ANumero == FGestionCourant->NumeroCourant() && AEnregistrement != FGestionCourant->Fenetre())
            FDescription.FCopier(AEnregistrement, FGestionCourant->Fenetre());
        FGestionCourant->OublierIndex();
        DernierResultatXi() = FResultat;
    }
    return ok;
}

bool TXiCourant::Supprimer(Cardinal ANumero)
{
    const bool ok = TXi_::Supprimer(ANumero);
    if (FGestionCourant) {
        if (ok && ANumero == FGestionCourant->NumeroCourant()) {
            const int32_t r = FResultat;
            FGestionCourant->Charger(0);
            FResultat = r;
        }
        DernierResultatXi() = FResultat;
    }
    return ok;
}

void TXiCourant::Vider()
{
    TXi_::Vider();
    if (FGestionCourant)
        FGestionCourant->Vider();
}

} // namespace sorv
