/*
 * Keeps a catalogue of columns beside a grid and drives cell editing through it. FColonnes owns
 * the columns, while FAffichage and FRangs hold nodes whose Donnee points at them. Setters that
 * affect the display change these, then AppliquerCatalogue pushes the column count and widths to
 * the grid. In the other direction, ColWidthsChanged and ColumnMoved carry resizing and dragging
 * back into the catalogue, and FSynchroSuspendue keeps a push from being read back as a user
 * change. Painting and modification start from a zero-based grid column and find its object
 * through ColParRangAffiche, whose ranks start at 1.
 */
#include "ui/lists/SorvStringList.h"

#include "core/services/MessageSimple.h"
#include "store/xi/Xi.h"

#include <QPainter>
#include <QPointer>

namespace sorv {

TSorvStringList::TSorvStringList(QWidget* AParent)
    : TSorvDrawAbstractList(AParent), FAffichage(CreerListe()), FRangs(CreerListe())
{
}

TSorvStringList::~TSorvStringList()
{
    // The nodes are destroyed through their lists, so this has to run before the lists themselves
    // go.
    ViderColonnes();
    DetruireListe(FAffichage);
    DetruireListe(FRangs);
}

// ------------------------------------------------------------ catalogue

void TSorvStringList::Avertir(const QString& ANom, int ASaufNumero) const
{
    // Avertir tells the user and nothing more: callers go on and use the empty or duplicate name.
    if (ANom.isEmpty()) {
        AfficherMessageSimple(true, SColonneSansNom, QString(), GMS_Information, BMS_OK);
        return;
    }
    for (const TEntree& e : FColonnes)
        if (e.Colonne->Numero != ASaufNumero && e.Colonne->Nom == ANom) {
            AfficherMessageSimple(true, SColonneExiste(ANom), QString(), GMS_Information, BMS_OK);
            return;
        }
}

int TSorvStringList::AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProc ATitre,
                                    TSorvDrawCellProc ACreation, TSorvDrawCellProc ACellule,
                                    TSorvEditCellProc AEdition, const QString& AHint)
{
    // Ownership of the new column passes to AjouterInfoColonne, which numbers it.
    auto* c = new TInfoColonneCallbacks(ANom, ALargeur, AHint);
    c->ProcedureDrawCellTitre = ATitre;
    c->ProcedureDrawCellCreation = ACreation;
    c->ProcedureDrawCell = ACellule;
    c->ProcedureEdition = AEdition;
    return AjouterInfoColonne(c);
}

int TSorvStringList::AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProcObj ATitre,
                                    TSorvDrawCellProcObj ACreation, TSorvDrawCellProcObj ACellule,
                                    TSorvEditCellProcObj AEdition, const QString& AHint)
{
    auto* c = new TInfoColonneCallbacks(ANom, ALargeur, AHint);
    c->ProcedureDrawCellTitreObj = std::move(ATitre);
    c->ProcedureDrawCellCreationObj = std::move(ACreation);
    c->ProcedureDrawCellObj = std::move(ACellule);
    c->ProcedureEditionObj = std::move(AEdition);
    return AjouterInfoColonne(c);
}

int TSorvStringList::AjouterInfoColonne(TInfoColonne* AColonne)
{
    // Held from the first line, so the column is freed if anything throws before the catalogue has
    // it.
    std::unique_ptr<TInfoColonne> c(AColonne);
    // Numbers start at 1, so 0 excludes no column from the duplicate check.
    Avertir(c->Nom, 0);
    c->Numero = int(FColonnes.size()) + 1;
    c->SorvStringList = this;
    TEntree e{std::move(c), nullptr, nullptr};
    e.Affichage = CreerElement(e.Colonne.get());
    e.Rang = CreerElement(e.Colonne.get());
    Inserer(FAffichage, e.Affichage, Nombre(FAffichage) + 1);
    Inserer(FRangs, e.Rang, Nombre(FRangs) + 1);
    // Copied now because e is moved from on the next line. The nodes stay valid, since moving the
    // unique_ptr leaves the column at the same address.
    const int numero = e.Colonne->Numero;
    FColonnes.push_back(std::move(e));
    FOrdreCreation << numero;
    // Looks the number up through Entree, so the entry must already be in FColonnes. With the rank
    // usually right already, the call mainly serves to reach AppliquerCatalogue.
    SetRangColParNum(numero, numero);
    // Each added column resets the right fixed columns, so a host that wants some must set them
    // after its last addition.
    SetRightFixedCols(0);
    return numero;
}

void TSorvStringList::ViderColonnes()
{
    // Nodes go first because their Donnee points at columns that FColonnes.clear() deletes.
    for (TEntree& e : FColonnes) {
        DetruireElement(FAffichage, e.Affichage);
        DetruireElement(FRangs, e.Rang);
    }
    FColonnes.clear();
    FOrdreCreation.clear();
    if (FGroupes)
        FGroupes->Vider();
}

const TSorvStringList::TEntree* TSorvStringList::Entree(int ANumero) const
{
    // Number n sits at index n - 1, which holds because columns are added at the end and removed
    // all together. Null answers both 0 and the -1 of a failed name lookup. The pointer is good
    // until the next addition or ViderColonnes, as the vector may move its entries.
    if (ANumero < 1 || ANumero > int(FColonnes.size()))
        return nullptr;
    return &FColonnes[ANumero - 1];
}

void TSorvStringList::AppliquerCatalogue()
{
    const bool visible = isVisible();
    if (visible)
        setUpdatesEnabled(false);
    // While the count and widths are half applied, ColWidthsChanged would take the grid's old
    // widths for a user's resizing, overwrite Largeur, clear LargeurMM and notify the host.
    FSynchroSuspendue = true;
    const int n = int(Nombre(FAffichage));
    // Leaves at least one column unfixed on the left: with 3 fixed columns and 2 displayed, the
    // fixed count becomes min(3, 1) = 1.
    if (n < FixedCols() + RightFixedCols() && n > 0)
        SetFixedCols(std::max(0, std::min(FixedCols(), n - 1)));
    SetColCount(n);
    for (int c = 0; c < n; ++c)
        SetColWidths(c, ColParRangAffiche(c + 1)->Largeur);
    FSynchroSuspendue = false;
    // The qualified call gives the base its single notice for the whole update and bypasses the
    // copy back in this class's override.
    TSorvDrawAbstractList::ColWidthsChanged();
    if (visible)
        setUpdatesEnabled(true);
    update();
}

TInfoColonne* TSorvStringList::ColParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    return e ? e->Colonne.get() : nullptr;
}

TInfoColonne* TSorvStringList::ColParRangAffiche(int ARangAffiche) const
{
    // Tested before the cast, since -1 would turn into a huge unsigned rank.
    if (ARangAffiche < 1)
        return nullptr;
    TElementListe* e = ElementA(FAffichage, uint32_t(ARangAffiche));
    return e ? static_cast<TInfoColonne*>(e->Donnee) : nullptr;
}

int TSorvStringList::NumColParRangAffiche(int ARangAffiche) const
{
    TInfoColonne* c = ColParRangAffiche(ARangAffiche);
    return c ? c->Numero : -1;
}

int TSorvStringList::NumColParRang(int ARang) const
{
    if (ARang < 1)
        return -1;
    TElementListe* e = ElementA(FRangs, uint32_t(ARang));
    return e ? static_cast<TInfoColonne*>(e->Donnee)->Numero : -1;
}

int TSorvStringList::NumColParNom(const QString& ANom) const
{
    // Exact, case-sensitive comparison in number order, so with duplicate names the lowest number
    // wins.
    for (const TEntree& e : FColonnes)
        if (e.Colonne->Nom == ANom)
            return e.Colonne->Numero;
    return -1;
}

int TSorvStringList::RangAfficheColParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    // An unknown number gives 0, not -1; LancerCreation counts on a positive answer meaning a
    // displayed column.
    return e ? int(Position(FAffichage, e->Affichage)) : 0;
}

QString TSorvStringList::NomColParRangAffiche(int ARangAffiche) const
{
    TInfoColonne* c = ColParRangAffiche(ARangAffiche);
    return c ? c->Nom : QString();
}

int TSorvStringList::RangColParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    return e ? int(Position(FRangs, e->Rang)) : -1;
}

void TSorvStringList::SetRangColParNum(int ANumero, int ARang)
{
    const TEntree* e = Entree(ANumero);
    if (!e || ARang == 0)
        return;
    // The old rank is needed after the move, to bound the search for columns passed over.
    const int a = int(Position(FRangs, e->Rang));
    if (ARang != a) {
        Retirer(FRangs, e->Rang);
        Inserer(FRangs, e->Rang, uint32_t(std::max(1, ARang)));
        if (Contient(FAffichage, e->Affichage)) {
            // The nearest visible column passed over takes its display place.
            const bool versBas = a < ARang;
            const int r = int(Position(FRangs, e->Rang));
            TInfoColonne* trouve = nullptr;
            // Walks back from the new rank towards the old one. For A, B, C all visible, moving A
            // from 1 to 3 gives ranks B, C, A; the first neighbour met is C, at display place 3,
            // so A is taken out and put at 3, showing B, C, A.
            for (TElementListe* x = versBas ? e->Rang->Precedent : e->Rang->Suivant; x;
                 x = versBas ? x->Precedent : x->Suivant) {
                const int p = int(Position(FRangs, x));
                // Beyond the old rank lie columns that were not passed over. If no visible one was
                // found by then, only hidden columns were crossed and the display order stays as
                // it is.
                if (versBas ? p < a : p > a)
                    break;
                TInfoColonne* c = static_cast<TInfoColonne*>(x->Donnee);
                if (Contient(FAffichage, FColonnes[c->Numero - 1].Affichage)) {
                    trouve = c;
                    break;
                }
            }
            (void)r;
            if (trouve) {
                // Read before the removal: the place the neighbour holds now is the one the moved
                // column takes, and the neighbour shifts by one.
                const uint32_t place = Position(FAffichage, FColonnes[trouve->Numero - 1].Affichage);
                Retirer(FAffichage, e->Affichage);
                Inserer(FAffichage, e->Affichage, place);
            }
        }
    }
    // Runs even when the rank did not change; AjouterInfoColonne relies on that to get a new
    // column into the grid.
    AppliquerCatalogue();
}

int TSorvStringList::RangColParNom(const QString& ANom) const
{
    return RangColParNum(NumColParNom(ANom));
}

void TSorvStringList::SetRangColParNom(const QString& ANom, int ARang)
{
    SetRangColParNum(NumColParNom(ANom), ARang);
}

int TSorvStringList::LargeurColParNum(int ANumero) const
{
    // A number above the catalogue addresses the grid directly, so a list without catalogue
    // columns reads number 2 from grid column 1.
    if (ANumero > int(FColonnes.size()))
        return ColWidths(ANumero - 1);
    const TEntree* e = Entree(ANumero);
    return e ? e->Colonne->Largeur : 0;
}

void TSorvStringList::SetLargeurColParNum(int ANumero, int ALargeur)
{
    if (const TEntree* e = Entree(ANumero)) {
        // An equal width is skipped to spare a full reapplication. Hidden columns keep the new
        // width for when they are shown again.
        if (e->Colonne->Largeur != ALargeur) {
            e->Colonne->Largeur = ALargeur;
            AppliquerCatalogue();
        }
    } else if (ANumero > int(FColonnes.size()) && ANumero - 1 < ColCount()) {
        SetColWidths(ANumero - 1, ALargeur);
    }
}

int TSorvStringList::LargeurColMMParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    return e ? e->Colonne->LargeurMM : 0;
}

void TSorvStringList::SetLargeurColMMParNum(int ANumero, int ALargeur)
{
    if (const TEntree* e = Entree(ANumero))
        e->Colonne->LargeurMM = ALargeur;
}

int TSorvStringList::LargeurColParNom(const QString& ANom) const
{
    const int n = NumColParNom(ANom);
    // An unknown name answers the width of the first grid column, or 0 when the grid has none.
    if (n < 0)
        return ColCount() > 0 ? ColWidths(0) : 0;
    return LargeurColParNum(n);
}

void TSorvStringList::SetLargeurColParNom(const QString& ANom, int ALargeur)
{
    const int n = NumColParNom(ANom);
    if (n > 0)
        SetLargeurColParNum(n, ALargeur);
}

QString TSorvStringList::NomColParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    return e ? e->Colonne->Nom : QString();
}

void TSorvStringList::SetNomColParNum(int ANumero, const QString& ANom)
{
    const TEntree* e = Entree(ANumero);
    if (!e)
        return;
    // Passing its own number keeps the column from being reported as a duplicate of itself. The
    // name is set whatever the warning. Title groups are keyed by name, so they have to be set
    // again after a rename.
    Avertir(ANom, ANumero);
    e->Colonne->Nom = ANom;
    AppliquerCatalogue();
}

bool TSorvStringList::ColVisibleParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    return e && Contient(FAffichage, e->Affichage);
}

void TSorvStringList::SetColVisibleParNum(int ANumero, bool AVisible)
{
    const TEntree* e = Entree(ANumero);
    if (!e || ColVisibleParNum(ANumero) == AVisible)
        return;
    if (AVisible) {
        // A column withdrawn through SetColDispoParNum cannot be shown until it is made available
        // again.
        if (!e->Colonne->Autorisee)
            return;
        uint32_t place = 1;
        // Finds the nearest visible column of lower rank and goes right after it. With ranks A, B,
        // C and B hidden, A is at display place 1, so B returns at 2; with no visible column
        // before it, the place stays 1.
        for (TElementListe* x = e->Rang->Precedent; x; x = x->Precedent) {
            TInfoColonne* c = static_cast<TInfoColonne*>(x->Donnee);
            const TEntree& v = FColonnes[c->Numero - 1];
            if (Contient(FAffichage, v.Affichage)) {
                place = Position(FAffichage, v.Affichage) + 1;
                break;
            }
        }
        Inserer(FAffichage, e->Affichage, place);
    } else {
        // The rank node stays in FRangs, which is how the column finds its place when shown again.
        Retirer(FAffichage, e->Affichage);
    }
    AppliquerCatalogue();
}

bool TSorvStringList::ColVisibleParNom(const QString& ANom) const
{
    return ColVisibleParNum(NumColParNom(ANom));
}

void TSorvStringList::SetColVisibleParNom(const QString& ANom, bool AVisible)
{
    SetColVisibleParNum(NumColParNom(ANom), AVisible);
}

bool TSorvStringList::ColDispoParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    return e && e->Colonne->Autorisee;
}

void TSorvStringList::SetColDispoParNum(int ANumero, bool ADispo)
{
    const TEntree* e = Entree(ANumero);
    if (!e)
        return;
    e->Colonne->Autorisee = ADispo;
    // Withdrawing also hides the column, but making it available again does not show it.
    if (!ADispo)
        SetColVisibleParNum(ANumero, false);
}

bool TSorvStringList::ColDispoParNom(const QString& ANom) const
{
    return ColDispoParNum(NumColParNom(ANom));
}

void TSorvStringList::SetColDispoParNom(const QString& ANom, bool ADispo)
{
    SetColDispoParNum(NumColParNom(ANom), ADispo);
}

bool TSorvStringList::ColEditableParNum(int ANumero) const
{
    const TEntree* e = Entree(ANumero);
    return e && e->Colonne->EditableAvecProcedureEdition();
}

void TSorvStringList::SetColEditableParNum(int ANumero, bool AEditable)
{
    if (const TEntree* e = Entree(ANumero))
        e->Colonne->FEditable = AEditable;
}

bool TSorvStringList::ColEditableParNom(const QString& ANom) const
{
    return ColEditableParNum(NumColParNom(ANom));
}

void TSorvStringList::SetColEditableParNom(const QString& ANom, bool AEditable)
{
    SetColEditableParNum(NumColParNom(ANom), AEditable);
}

QString TSorvStringList::GetNomColParPosition(int X) const
{
    const int n = int(Nombre(FAffichage));
    // A negative position or an empty display gives no name; a position past the last column gives
    // the last one's.
    if (X < 0 || n == 0)
        return {};
    int pos = 0;
    if (BorderStyle() == TBorderStyle::bsSingle) {
        if (X < 2)
            return NomColParRangAffiche(1);
        pos = 2;
    }
    const int ligne = AxeColonnes().Ligne;
    for (int c = 0; c < ColCount(); ++c) {
        // Each column takes in the separator at its right. With a single border, widths 50 and 80
        // and a 1 pixel line, pos goes 2, 53, 134: X = 53 is still the first column and 54 the
        // second.
        pos += ColWidths(c) + ligne;
        if (pos >= X)
            return NomColParRangAffiche(c + 1);
    }
    return NomColParRangAffiche(n);
}

int TSorvStringList::GetPositionColParNom(const QString& ANom) const
{
    // Starts one pixel past the border, so the result fed to GetNomColParPosition gives the same
    // name back: with widths 50 and 80 and a 1 pixel line, the columns start at 3 and 54.
    int pos = BorderStyle() == TBorderStyle::bsSingle ? 3 : 1;
    const int ligne = AxeColonnes().Ligne;
    for (int r = 1; r <= ColCount(); ++r) {
        if (NomColParRangAffiche(r) == ANom)
            return pos;
        pos += ColWidths(r - 1) + ligne;
    }
    // A hidden or unknown name gives the position just past the last column.
    return pos;
}

// ------------------------------------------------------------ merged titles

QString TSorvStringList::CleGroupe(int ALigneTitre, const QString& ANom)
{
    // The row comes first, so the same name can carry a different group on each title row: row 1
    // of Prix gives "1##Prix".
    return QString::number(ALigneTitre) + QStringLiteral("##") + ANom;
}

void TSorvStringList::SetGroupeCelluleTitre(const QString& ANom, uint32_t AGroupe, int ALigneTitre)
{
    // The table is created on first use; while it is null, GetRectCelluleTitre leaves its
    // rectangle alone.
    if (!FGroupes)
        FGroupes = NewPossede<TAssociationStringCardinal>(0u, false);
    FGroupes->SetValeur(CleGroupe(ALigneTitre, ANom), AGroupe);
}

// Grows ARect to the merged area the title cell belongs to and returns its group, or 0 when it has
// none. Cells of one group merge sideways over adjacent displayed columns; a cell without a group
// may merge downwards and upwards with the other title rows of its column.
uint32_t TSorvStringList::GetRectCelluleTitre(const QString& ANom, int ARangAffiche, QRect& ARect, int ALigneTitre,
                                              bool AElargirVerticalement)
{
    if (!FGroupes)
        return 0;
    const int lv = AxeColonnes().Ligne, lh = AxeLignes().Ligne;
    const uint32_t g = FGroupes->GetValeur(CleGroupe(ALigneTitre, ANom));
    if (g != 0) {
        // With group 5 on ranks 2 to 4, widths 50, 60 and 70 and a 1 pixel line, asking from rank
        // 3 moves the left edge by 51 and, below, the right edge by 71.
        for (int r = ARangAffiche - 1; r >= 1 && FGroupes->GetValeur(CleGroupe(ALigneTitre, NomColParRangAffiche(r))) == g;
             --r)
            ARect.setLeft(ARect.left() - ColWidths(r - 1) - lv);
        if (FixedCols() > 0) {
            int fixes = 0;
            for (int r = 1; r <= FixedCols(); ++r)
                if (TInfoColonne* c = ColParRangAffiche(r))
                    fixes += c->Largeur;
            // Right edge of the fixed columns: widths 40 and 30 with a 1 pixel line give 72. A
            // group that starts among the fixed columns or is scrolled under them is cut there,
            // unless the cell asked for is itself fixed.
            const int frontiere = fixes + FixedCols() * lv;
            if (ARect.left() < frontiere && ARangAffiche > FixedCols())
                ARect.setLeft(frontiere);
        }
        for (int r = ARangAffiche + 1;
             r <= ColCount() && FGroupes->GetValeur(CleGroupe(ALigneTitre, NomColParRangAffiche(r))) == g; ++r)
            ARect.setRight(ARect.right() + ColWidths(r - 1) + lv);
        return g;
    }
    // With the creation option the last fixed row is the creation row, which is not a title and
    // never merges.
    const int creation = ASorvOption(TSorvOption::AvecCreation) ? FixedRows() - 1 : -1;
    int dernierListe = -1;
    bool liste = false;
    for (int i = 0; i < FixedRows(); ++i) {
        if (i == creation || FGroupes->GetValeur(CleGroupe(i, ANom)) == 0)
            continue;
        liste = true;
        // A group further down the same column stops the growth altogether, before the rectangle
        // is touched.
        if (i >= ALigneTitre)
            return 0;
        dernierListe = i;
    }
    // A column with no group on any title row merges over all of them whatever the flag says; the
    // flag matters when a group sits above.
    if (liste && !AElargirVerticalement)
        return 0;
    // Stops below the nearest grouped row. With 4 fixed rows including creation and a group on row
    // 0, asking for row 1 leaves the top where it is and adds row 2 at the bottom.
    for (int i = ALigneTitre - 1; i > dernierListe; --i)
        ARect.setTop(ARect.top() - RowHeights(i) - lh);
    const int dernierTitre = creation >= 0 ? creation - 1 : FixedRows() - 1;
    for (int i = ALigneTitre + 1; i <= dernierTitre; ++i)
        ARect.setBottom(ARect.bottom() + RowHeights(i) + lh);
    return 0;
}

// ------------------------------------------------------------ grid hooks

void TSorvStringList::DrawCell(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState)
{
    if (SaisieCelluleEnCours() && TListCoord{ACol, ARow} == Current()) {
        // Under the in-place editor.
        if (QPainter* p = CanvasDessin())
            p->fillRect(ARect, Qt::white);
        return;
    }
    if (ACol >= 0 && ACol < ColCount()) {
        if (TInfoColonne* c = ColParRangAffiche(ACol + 1)) {
            try {
                // Tested before FixedRows() because the creation row is itself a fixed row and
                // would otherwise be drawn as a title.
                if (EstLigneCreation(ARow)) {
                    // The column works on a copy, so the base drawing below gets the rectangle as
                    // it came.
                    QRect copie = ARect;
                    c->DessinerCelluleCreation(ACol, ARow, copie, AState);
                } else if (ARow < FixedRows()) {
                    c->DessinerCelluleTitre(ACol, ARow, ARect, AState);
                } else {
                    c->DessinerCellule(ACol, ARow, ARect, AState);
                }
            } catch (const EExceptionArticleInexistant&) {
                if (QPainter* p = CanvasDessin())
                    p->fillRect(ARect, p->brush());
            }
        }
    }
    TSorvDrawAbstractList::DrawCell(ACol, ARow, ARect, AState);
}

void TSorvStringList::ColWidthsChanged()
{
    if (FSynchroSuspendue)
        return;
    for (int c = 0; c < ColCount(); ++c) {
        TInfoColonne* col = ColParRangAffiche(c + 1);
        // Only real differences count, so the host hears about the columns that changed and no
        // others. LargeurMM is cleared here, whereas SetLargeurColParNum leaves it.
        if (col && ColWidths(c) != col->Largeur) {
            col->Largeur = ColWidths(c);
            col->LargeurMM = 0;
            if (SurTailleColonneChangee)
                SurTailleColonneChangee(this, col->Numero);
        }
    }
    TSorvDrawAbstractList::ColWidthsChanged();
}

void TSorvStringList::ColumnMoved(int AFrom, int ATo)
{
    // Grid indexes start at 0 and list ranks at 1, hence the + 1 on both ends.
    TElementListe* e = RetirerA(FAffichage, uint32_t(AFrom + 1));
    if (e) {
        Inserer(FAffichage, e, uint32_t(ATo + 1));
        TInfoColonne* c = static_cast<TInfoColonne*>(e->Donnee);
        TElementListe* rang = FColonnes[c->Numero - 1].Rang;
        // Taken out before the neighbour's rank is read, so that rank is already the final one.
        // With ranks A, B, C, D and B hidden, dragging D between A and C puts it right after A: A,
        // D, B, C.
        Retirer(FRangs, rang);
        if (e->Precedent) {
            TInfoColonne* voisin = static_cast<TInfoColonne*>(e->Precedent->Donnee);
            Inserer(FRangs, rang, Position(FRangs, FColonnes[voisin->Numero - 1].Rang) + 1);
        } else {
            Inserer(FRangs, rang, 1);
        }
    }
    update();
    TSorvDrawAbstractList::ColumnMoved(AFrom, ATo);
}

QString TSorvStringList::TexteHintCellule(int ACol, int ARow)
{
    const QString t = TSorvDrawAbstractList::TexteHintCellule(ACol, ARow);
    if (!t.isEmpty())
        return t;
    TInfoColonne* c = ColParRangAffiche(ACol + 1);
    const QString h = c ? c->HintCelluleTitre() : QString();
    // A hint of blanks alone counts as none; any other is returned untrimmed.
    return h.trimmed().isEmpty() ? QString() : h;
}

// ------------------------------------------------------------ editing

TListCoord TSorvStringList::ContinuationParDefaut(bool ACreation, TypeToucheDeValidation AToucheFinale)
{
    using T = TypeToucheDeValidation;
    // In creation X counts steps in the creation order, not grid columns, and Y is ignored. A key
    // other than Return gives no move, so the same column is edited again.
    if (ACreation)
        return AToucheFinale == T::tvRetour ? TListCoord{1, 0} : TListCoord{0, 0};
    switch (AToucheFinale) {
    case T::tvRetour:
    case T::tvFlecheBas:
    case T::tvPageBas: return {0, 1};
    case T::tvTabulationArriere:
    case T::tvDebut:
    case T::tvFlecheGauche: return {-1, 0};
    case T::tvFlecheHaut:
    case T::tvPageHaut: return {0, -1};
    case T::tvTabulationAvant:
    case T::tvFin:
    case T::tvFlecheDroite: return {1, 0};
    default: return {0, 0};
    }
}

TListCoord TSorvStringList::ContinuerEdition(TListCoord ACellule, TypeToucheDeValidation AToucheFinale)
{
    TListCoord offset{0, 0};
    if (SurContinuerEdition)
        SurContinuerEdition(this, ACellule, AToucheFinale, offset);
    else
        offset = ContinuationParDefaut(Mode() == MODE_CREATION, AToucheFinale);
    return offset;
}

void TSorvStringList::TerminerEdition()
{
    if (SurTerminerEdition)
        SurTerminerEdition(this);
}

bool TSorvStringList::TerminerCreation()
{
    // Without a handler the answer is true, so LancerCreation goes straight on to another round.
    return !SurTerminerCreation || SurTerminerCreation(this);
}

void TSorvStringList::EditerCellule(int ACol, int ARow, TypeToucheDeValidation& AToucheFinale, bool& AContinuer)
{
    if (TInfoColonne* c = ColParRangAffiche(ACol + 1))
        c->AppliquerProcedureEdition(ACol, ARow, AToucheFinale, AContinuer);
}

void TSorvStringList::RetourAuRepos()
{
    SetMode(MODE_AUCUN);
    // Undoes the swap made when a sequence starts, where range selection gives way to editing.
    SetOptions((Options() & ~Go(TListOption::goEditing)) | Go(TListOption::goRangeSelect));
}

void TSorvStringList::LancerCreation(TListCoord ACellule)
{
    if (FColonnes.empty()) {
        TSorvDrawAbstractList::LancerCreation(ACellule);
        return;
    }
    // A refused creation is treated as an ordinary click.
    if (!RequeteCreation(ACellule)) {
        if (OnClick)
            OnClick(this);
        return;
    }
    const TListCoord memo = Current();
    const int row = ACellule.Y;
    SetMode(MODE_CREATION);
    SetOptions((Options() & ~Go(TListOption::goRangeSelect)) | Go(TListOption::goEditing));
    // Edit procedures run nested loops in which the host may free the list.
    QPointer<TSorvStringList> moi(this);
    // Restores the resting state on every way out, exceptions included. It is declared after moi,
    // so it is destroyed first and can still ask whether the list is alive.
    struct Repos {
        QPointer<TSorvStringList>& l;
        ~Repos()
        {
            if (!l)
                return;
            l->SetSaisieCellule(false);
            l->RetourAuRepos();
            l->InvalidateRow(l->FixedRows() - 1);
        }
    } repos{moi};
    bool continuer = true;
    // Each turn enters one new line, visiting columns in FOrdreCreation order. It ends when an
    // edit clears continuer, when TerminerCreation answers false, or when no column can be edited.
    while (continuer) {
        ViderSelectionAvecNotification();
        bool uneEditee = false;
        int pos = 1;
        while (continuer && pos >= 1 && pos <= FOrdreCreation.size()) {
            TypeToucheDeValidation touche = TypeToucheDeValidation::tvRetour;
            const int numero = FOrdreCreation.at(pos - 1);
            const int rang = RangAfficheColParNum(numero);
            const bool editable = rang > 0 && ColParNum(numero)->EditableAvecProcedureEdition();
            const int col = rang - 1;
            if (editable) {
                uneEditee = true;
                SetCurrent({col, row});
                MettreColonneEnVue(col);
                SetSaisieCellule(true);
                // Paints at once, so the cell is up to date before the edit procedure takes over.
                repaint();
                EditerCellule(col, row, touche, continuer);
                if (!moi)
                    return;
                SetSaisieCellule(false);
            }
            if (!continuer)
                break;
            const TListCoord offset = ContinuerEdition({std::max(col, 0), row}, touche);
            // A column passed over without a move would be visited for ever.
            pos += (!editable && offset.X == 0) ? 1 : offset.X;
        }
        // Without this, a list with no editable displayed column would go round for ever.
        if (!uneEditee)
            continuer = false;
        // Skipped when an edit gave up, so an abandoned entry is not submitted.
        if (continuer)
            continuer = TerminerCreation();
        if (!moi)
            return;
        // Returns to the cell that was current before, clamped because the row or column count may
        // have changed meanwhile.
        SetCurrent({std::clamp(memo.X, 0, std::max(0, ColCount() - 1)), std::clamp(memo.Y, 0, RowCount() - 1)});
        MettreLigneEnVue(Current().Y);
    }
    TerminerEdition();
}

int TSorvStringList::ColonneEditableSuivante(int ACol, int APas) const
{
    // ACol itself is the first candidate. APas must not be 0, or a column that cannot be edited
    // would be tested endlessly.
    for (int c = ACol; c >= 0 && c < ColCount(); c += APas) {
        TInfoColonne* col = ColParRangAffiche(c + 1);
        if (col && col->EditableAvecProcedureEdition())
            return c;
    }
    return -1;
}

void TSorvStringList::LancerModification(TListCoord ACellule)
{
    if (FColonnes.empty()) {
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    if (!RequeteModification(ACellule)) {
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    NotifierModification();
    SetMode(MODE_MODIFICATION);
    SetOptions((Options() & ~Go(TListOption::goRangeSelect)) | Go(TListOption::goEditing));
    QPointer<TSorvStringList> moi(this);
    {
        // The inner block ends before OnDblClick is called, so the handler finds the list back at
        // rest.
        struct Repos {
            QPointer<TSorvStringList>& l;
            ~Repos()
            {
                if (!l)
                    return;
                l->SetSaisieCellule(false);
                l->RestaurerHints();
                l->RetourAuRepos();
            }
        } repos{moi};
        TInfoColonne* colonne = ColParRangAffiche(ACellule.X + 1);
        // If the starting cell cannot be edited the loop is never entered, and TerminerEdition is
        // not called either.
        bool continuer = colonne && colonne->EditableAvecProcedureEdition();
        TypeToucheDeValidation touche = TypeToucheDeValidation::tvRetour;
        int c = ACellule.X, r = ACellule.Y;
        while (continuer) {
            SetCurrent({c, r});
            MettreColonneEnVue(c);
            SuspendreHints();
            SetSaisieCellule(true);
            repaint();
            EditerCellule(c, r, touche, continuer);
            if (!moi)
                return;
            SetSaisieCellule(false);
            RestaurerHints();
            if (!continuer)
                break;
            const TListCoord offset = ContinuerEdition({c, r}, touche);
            int nc = c + offset.X;
            const int nr = r + offset.Y;
            // Rows start at FixedRows(), which keeps the sequence out of the title and creation
            // rows.
            bool suite = nc >= 0 && nc < ColCount() && nr >= FixedRows() && nr < RowCount();
            if (suite) {
                // A single step sideways skips columns that cannot be edited: from column 0, with
                // column 1 not editable, a step of 1 lands on 2. Any other move must land exactly
                // on an editable column, or the sequence ends.
                if (offset.X == 1 || offset.X == -1)
                    nc = ColonneEditableSuivante(nc, offset.X);
                else if (!ColParRangAffiche(nc + 1) || !ColParRangAffiche(nc + 1)->EditableAvecProcedureEdition())
                    nc = -1;
                suite = nc >= 0;
            }
            if (suite) {
                c = nc;
                r = nr;
                TypeEnsembleCardinal s;
                // The selection holds data lines, so the grid row is converted first.
                s.Add(uint32_t(LigneDonnee(r)));
                AppliquerSelection(s);
                SetCurrent({c, r});
                MettreLigneEnVue(r);
                // Comes after the cursor has moved, so a handler sees the new cell as current.
                NotifierSelection();
            } else {
                TerminerEdition();
                continuer = false;
            }
        }
    }
    if (moi && OnDblClick)
        OnDblClick(this);
}

} // namespace sorv
