/*
 * Passes a column's drawing and editing requests on to the procedures set by the host, with
 * SorvStringList as their first argument. Drawing goes through one shared helper, while editing
 * makes the same choice itself. A function pointer wins over a std::function.
 */
#include "ui/lists/InfoColonne.h"

namespace sorv {

// LargeurMM keeps its default of 0 with this form.
TInfoColonne::TInfoColonne(const QString& ANom, int32_t ALargeur, const QString& ADefaultHintCelluleTitre)
    : FDefaultHintCelluleTitre(ADefaultHintCelluleTitre), Nom(ANom), Largeur(ALargeur)
{
}

TInfoColonne::TInfoColonne(const QString& ANom, int32_t ALargeur, int32_t ALargeurMM,
                           const QString& ADefaultHintCelluleTitre)
    : FDefaultHintCelluleTitre(ADefaultHintCelluleTitre), Nom(ANom), Largeur(ALargeur), LargeurMM(ALargeurMM)
{
}

namespace {

// The rectangle travels by reference, so a change made by the procedure reaches the caller.
void Appeler(TSorvDrawCellProc p, const TSorvDrawCellProcObj& o, TSorvStringList* l, int c, int r, QRect& rect,
             TListSorvDrawState s)
{
    if (p)
        p(l, c, r, rect, s);
    else if (o)
        o(l, c, r, rect, s);
}

} // namespace

void TInfoColonneCallbacks::DessinerCellule(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState)
{
    Appeler(ProcedureDrawCell, ProcedureDrawCellObj, SorvStringList, ACol, ARow, ARect, AState);
}

void TInfoColonneCallbacks::DessinerCelluleTitre(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState)
{
    Appeler(ProcedureDrawCellTitre, ProcedureDrawCellTitreObj, SorvStringList, ACol, ARow, ARect, AState);
}

void TInfoColonneCallbacks::DessinerCelluleCreation(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState)
{
    Appeler(ProcedureDrawCellCreation, ProcedureDrawCellCreationObj, SorvStringList, ACol, ARow, ARect, AState);
}

void TInfoColonneCallbacks::AppliquerProcedureEdition(int ACol, int ARow, TypeToucheDeValidation& AToucheFinale,
                                                      bool& AContinuerEdition)
{
    // With neither form set, AToucheFinale and AContinuerEdition keep the values the caller gave
    // them.
    if (ProcedureEdition)
        ProcedureEdition(SorvStringList, ACol, ARow, AToucheFinale, AContinuerEdition);
    else if (ProcedureEditionObj)
        ProcedureEditionObj(SorvStringList, ACol, ARow, AToucheFinale, AContinuerEdition);
}

} // namespace sorv
