/*
 * Separates what a column is asked to do from who does it. The base class answers drawing and
 * editing calls by doing nothing, and the derived class routes them to host procedures. Each of
 * its four slots, for cells, titles, the creation row and editing, exists as a function pointer
 * and as a std::function, of which the setters keep at most one. Code holding a base pointer
 * reaches the chosen procedure through the virtual calls.
 */
#pragma once
// A column of the list control: its name, widths, number and availability,
// and the procedures that draw and edit its cells from the host's records.

#include "ui/lists/ListeTypes.h"
#include "ui/inputs/Saisies.h"

#include <QRect>
#include <QString>

#include <functional>

namespace sorv {

// Declared only: this header handles pointers to it, so the full definition is not needed here.
class TSorvStringList;

using TSorvDrawCellProc = void (*)(TSorvStringList* AListe, int Col, int Row, QRect& Rect, TListSorvDrawState State);
using TSorvEditCellProc = void (*)(TSorvStringList* Sender, int Col, int Row, TypeToucheDeValidation& ToucheFinale,
                                   bool& ContinuerEdition);
using TSorvDrawCellProcObj = std::function<void(TSorvStringList*, int, int, QRect&, TListSorvDrawState)>;
using TSorvEditCellProcObj = std::function<void(TSorvStringList*, int, int, TypeToucheDeValidation&, bool&)>;

class TInfoColonne {
public:
    TInfoColonne(const QString& ANom, int32_t ALargeur, const QString& ADefaultHintCelluleTitre);
    TInfoColonne(const QString& ANom, int32_t ALargeur, int32_t ALargeurMM, const QString& ADefaultHintCelluleTitre);
    // Virtual so that a derived column can be deleted through a base pointer.
    virtual ~TInfoColonne() = default;

    bool FEditable = true;
    // Null until set from outside and not deleted by this class; the callbacks column hands it to
    // each procedure as it is.
    TSorvStringList* SorvStringList = nullptr;
    QString FDefaultHintCelluleTitre;
    QString Nom;
    int32_t Largeur = 0;
    int32_t LargeurMM = 0;
    int32_t Numero = 0;
    bool Autorisee = true;

    virtual bool GetEditable() { return FEditable; }
    virtual QString HintCelluleTitre() { return FDefaultHintCelluleTitre; }
    virtual void DessinerCellule(int, int, QRect&, TListSorvDrawState) {}
    virtual void DessinerCelluleTitre(int, int, QRect&, TListSorvDrawState) {}
    virtual void DessinerCelluleCreation(int, int, QRect&, TListSorvDrawState) {}
    virtual void AppliquerProcedureEdition(int, int, TypeToucheDeValidation&, bool&) {}
    // Without host procedures, being editable is enough; the callbacks column also asks for an
    // editing procedure.
    virtual bool EditableAvecProcedureEdition() { return GetEditable(); }
};

// A column whose drawing and editing are the host's procedures: the plain
// form when set, else the method form, else nothing.
class TInfoColonneCallbacks : public TInfoColonne {
public:
    using TInfoColonne::TInfoColonne;

    // These members are public, so assigning one directly bypasses the clearing done by the
    // setters; the pointer form then hides a std::function left in the same slot.
    TSorvDrawCellProc ProcedureDrawCellTitre = nullptr;
    TSorvDrawCellProc ProcedureDrawCellCreation = nullptr;
    TSorvDrawCellProc ProcedureDrawCell = nullptr;
    TSorvEditCellProc ProcedureEdition = nullptr;
    TSorvDrawCellProcObj ProcedureDrawCellTitreObj;
    TSorvDrawCellProcObj ProcedureDrawCellCreationObj;
    TSorvDrawCellProcObj ProcedureDrawCellObj;
    TSorvEditCellProcObj ProcedureEditionObj;

    // Each setter clears the other form of the same slot.
    void SetDrawCell(TSorvDrawCellProc p) { ProcedureDrawCell = p; ProcedureDrawCellObj = nullptr; }
    // Passing nullptr selects the pointer overload and leaves both forms empty. A lambda without
    // captures fits both overloads equally well, so it must be converted explicitly.
    void SetDrawCell(TSorvDrawCellProcObj p) { ProcedureDrawCellObj = std::move(p); ProcedureDrawCell = nullptr; }
    void SetDrawCellTitre(TSorvDrawCellProc p) { ProcedureDrawCellTitre = p; ProcedureDrawCellTitreObj = nullptr; }
    void SetDrawCellTitre(TSorvDrawCellProcObj p)
    {
        ProcedureDrawCellTitreObj = std::move(p);
        ProcedureDrawCellTitre = nullptr;
    }
    void SetDrawCellCreation(TSorvDrawCellProc p)
    {
        ProcedureDrawCellCreation = p;
        ProcedureDrawCellCreationObj = nullptr;
    }
    void SetDrawCellCreation(TSorvDrawCellProcObj p)
    {
        ProcedureDrawCellCreationObj = std::move(p);
        ProcedureDrawCellCreation = nullptr;
    }
    void SetDrawCellEdition(TSorvEditCellProc p) { ProcedureEdition = p; ProcedureEditionObj = nullptr; }
    void SetDrawCellEdition(TSorvEditCellProcObj p) { ProcedureEditionObj = std::move(p); ProcedureEdition = nullptr; }

    bool AvecProcedureEdition() const { return ProcedureEdition || ProcedureEditionObj; }

    void DessinerCellule(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState) override;
    void DessinerCelluleTitre(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState) override;
    void DessinerCelluleCreation(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState) override;
    void AppliquerProcedureEdition(int ACol, int ARow, TypeToucheDeValidation& AToucheFinale,
                                   bool& AContinuerEdition) override;
    // Reads the FEditable field, not GetEditable, so overriding GetEditable does not change this
    // answer.
    bool EditableAvecProcedureEdition() override { return FEditable && AvecProcedureEdition(); }
};

} // namespace sorv
