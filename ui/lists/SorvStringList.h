/*
 * Declares a grid whose columns are objects reached by number, by name or by rank. Numbers start
 * at 1, follow the order of addition and hold until ViderColonnes; grid columns start at 0, so
 * grid column 0 shows display rank 1. The accessors by name translate it with NumColParNom and
 * mostly hand over to those by number. Editing is steered by the Sur callbacks, or by overriding
 * ContinuerEdition, TerminerEdition and TerminerCreation, whose bodies call them.
 */
#pragma once
// The list control with its column catalogue: columns by number, in display
// order (the visible ones), in rank order (all of them, deciding where a
// shown column reappears) and in creation edit order; merged title cells;
// the creation and modification edit sequences.

#include "core/object/ObjetInterfacable.h"
#include "ui/lists/AssociationStringCardinal.h"
#include "ui/lists/InfoColonne.h"
#include "ui/lists/ListeCha.h"
#include "ui/lists/SorvListe.h"

#include <memory>
#include <vector>

namespace sorv {

inline const QString SColonneSansNom = QStringLiteral("ATTENTION : impossible de gérer une colonne nommée '' ");
inline QString SColonneExiste(const QString& ANom)
{
    return QStringLiteral("ATTENTION : la colonne nommée '") + ANom + QStringLiteral("' existe déjà ");
}

class TSorvStringList : public TSorvDrawAbstractList {
public:
    explicit TSorvStringList(QWidget* AParent = nullptr);
    ~TSorvStringList() override;

    // ------------------------------------------------------------ columns
    int AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProc ATitre, TSorvDrawCellProc ACreation,
                       TSorvDrawCellProc ACellule, TSorvEditCellProc AEdition, const QString& AHint = {});
    int AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProcObj ATitre,
                       TSorvDrawCellProcObj ACreation, TSorvDrawCellProcObj ACellule, TSorvEditCellProcObj AEdition,
                       const QString& AHint = {});
    // Takes ownership; returns the column's number.
    virtual int AjouterInfoColonne(TInfoColonne* AColonne);
    // Deletes the columns, so pointers obtained from ColParNum or ColParRangAffiche must not be
    // used afterwards.
    void ViderColonnes();
    int NombreColonnes() const { return int(FColonnes.size()); }

    TInfoColonne* ColParNum(int ANumero) const;
    TInfoColonne* ColParRangAffiche(int ARangAffiche) const;
    int NumColParRangAffiche(int ARangAffiche) const;
    int NumColParRang(int ARang) const;
    int NumColParNom(const QString& ANom) const;
    int RangAfficheColParNum(int ANumero) const;
    QString NomColParRangAffiche(int ARangAffiche) const;

    int RangColParNum(int ANumero) const;
    // Rank 0 and unknown numbers are ignored; a negative rank counts as 1.
    void SetRangColParNum(int ANumero, int ARang);
    int RangColParNom(const QString& ANom) const;
    void SetRangColParNom(const QString& ANom, int ARang);
    int LargeurColParNum(int ANumero) const;
    void SetLargeurColParNum(int ANumero, int ALargeur);
    int LargeurColMMParNum(int ANumero) const;
    void SetLargeurColMMParNum(int ANumero, int ALargeur);
    int LargeurColParNom(const QString& ANom) const;
    void SetLargeurColParNom(const QString& ANom, int ALargeur);
    QString NomColParNum(int ANumero) const;
    void SetNomColParNum(int ANumero, const QString& ANom);
    bool ColVisibleParNum(int ANumero) const;
    // Does nothing when asked to show a column that is not available.
    void SetColVisibleParNum(int ANumero, bool AVisible);
    bool ColVisibleParNom(const QString& ANom) const;
    void SetColVisibleParNom(const QString& ANom, bool AVisible);
    bool ColDispoParNum(int ANumero) const;
    void SetColDispoParNum(int ANumero, bool ADispo);
    bool ColDispoParNom(const QString& ANom) const;
    void SetColDispoParNom(const QString& ANom, bool ADispo);
    bool ColEditableParNum(int ANumero) const;
    void SetColEditableParNum(int ANumero, bool AEditable);
    bool ColEditableParNom(const QString& ANom) const;
    void SetColEditableParNom(const QString& ANom, bool AEditable);
    const QList<int>& OrdreEditionCreation() const { return FOrdreCreation; }

    QString GetNomColParPosition(int X) const;
    int GetPositionColParNom(const QString& ANom) const;

    // ------------------------------------------------------------ merged titles
    void SetGroupeCelluleTitre(const QString& ANom, uint32_t AGroupe, int ALigneTitre);
    uint32_t GetRectCelluleTitre(const QString& ANom, int ARangAffiche, QRect& ARect, int ALigneTitre,
                                 bool AElargirVerticalement);
    static QString CleGroupe(int ALigneTitre, const QString& ANom);

    // ------------------------------------------------------------ editing
    // (Sender, Cellule, ToucheFinale, var OffsetSuivant)
    std::function<void(TSorvStringList*, TListCoord, TypeToucheDeValidation, TListCoord&)> SurContinuerEdition;
    std::function<void(TSorvStringList*)> SurTerminerEdition;
    // Answering true starts another new line, false ends the creation sequence.
    std::function<bool(TSorvStringList*)> SurTerminerCreation;

    // The offset to the next cell after an edit ended with that key.
    static TListCoord ContinuationParDefaut(bool ACreation, TypeToucheDeValidation AToucheFinale);

protected:
    // Answers OffsetSuivant, the move to the next cell.
    virtual TListCoord ContinuerEdition(TListCoord ACellule, TypeToucheDeValidation AToucheFinale);
    virtual void TerminerEdition();
    virtual bool TerminerCreation();
    // Sets AToucheFinale to steer the next move, or clears AContinuer to stop the sequence.
    // Without a column both stay as they were.
    virtual void EditerCellule(int ACol, int ARow, TypeToucheDeValidation& AToucheFinale, bool& AContinuer);

    void DrawCell(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState) override;
    void ColWidthsChanged() override;
    void ColumnMoved(int AFrom, int ATo) override;
    void LancerCreation(TListCoord ACellule) override;
    void LancerModification(TListCoord ACellule) override;
    QString TexteHintCellule(int ACol, int ARow) override;

private:
    // One column with its two nodes. Affichage exists even while the column is hidden and is then
    // simply not in FAffichage, which is the test for visibility.
    struct TEntree {
        std::unique_ptr<TInfoColonne> Colonne;
        TElementListe* Affichage;
        TElementListe* Rang;
    };
    const TEntree* Entree(int ANumero) const;
    void AppliquerCatalogue();
    void Avertir(const QString& ANom, int ASaufNumero) const;
    void RetourAuRepos();
    int ColonneEditableSuivante(int ACol, int APas) const;

    // Indexed by number minus 1; entries must never be reordered or removed singly.
    std::vector<TEntree> FColonnes;
    // Owned, like FRangs, and released by the destructor.
    TListeCha* FAffichage;
    TListeCha* FRangs;
    // Column numbers, in the order creation visits them; hidden ones stay in and are passed over.
    QList<int> FOrdreCreation;
    // Null until the first SetGroupeCelluleTitre.
    Possede<TAssociationStringCardinal> FGroupes;
    // True while AppliquerCatalogue is writing to the grid.
    bool FSynchroSuspendue = false;
};

} // namespace sorv
