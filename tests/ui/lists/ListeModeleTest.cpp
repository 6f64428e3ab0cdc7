// The list control's model: column catalogue, selection set, requests,
// record-cursor protocol, merged titles, grid errors.

#include "HoteListe.h"

#include "store/xi/Xi.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::tests;

namespace sorv::tests {
SORV_DEFINIR_CLASSE(TMessagesNotes, TObjetInterfacable, nullptr, nullptr)
}

namespace {

// Column numbers in display order.
QList<int> Affichage(const TSorvStringList& l)
{
    // Display ranks start at 1 without gaps, so the first rank that gives no positive number ends
    // the walk. Hidden columns do not appear.
    QList<int> r;
    for (int i = 1; l.NumColParRangAffiche(i) > 0; ++i)
        r << l.NumColParRangAffiche(i);
    return r;
}

// The same walk over the rank order, which keeps hidden columns in their place.
QList<int> Rangs(const TSorvStringList& l)
{
    QList<int> r;
    for (int i = 1; l.NumColParRang(i) > 0; ++i)
        r << l.NumColParRang(i);
    return r;
}

// Returns a bare pointer that the tests pass straight to AjouterInfoColonne and never delete
// themselves.
TInfoColonne* Colonne(const QString& n, int largeur = 50)
{
    return new TInfoColonne(n, largeur, QString());
}

} // namespace

// A column has a number that stays with it, a rank among all columns, a display rank among the
// visible ones, and a place in the creation edit order. After the initial additions all four
// agree; hiding and moving then pull them apart.
TEST(ListeCatalogue, AjoutEtQuatreOrdres)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    for (const char* n : {"A", "B", "C", "D"})
        l.AjouterInfoColonne(Colonne(n));
    EXPECT_EQ(l.ColCount(), 4);
    EXPECT_EQ(Affichage(l), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(Rangs(l), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(l.OrdreEditionCreation(), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(l.NumColParNom("C"), 3);
    EXPECT_EQ(l.NumColParNom("c"), -1); // exact, case-sensitive
    // Look-ups of something unknown do not throw: a name gives -1, a number gives a null pointer
    // or an empty name.
    EXPECT_EQ(l.RangColParNom("absent"), -1);
    EXPECT_EQ(l.ColParNum(5), nullptr);
    EXPECT_EQ(l.NomColParNum(9), QString());

    // Hiding 1 and 2, then showing 3 after hiding it: it comes back before 4.
    l.SetColVisibleParNum(1, false);
    l.SetColVisibleParNum(2, false);
    l.SetColVisibleParNum(3, false);
    EXPECT_EQ(Affichage(l), QList<int>({4}));
    EXPECT_EQ(l.ColCount(), 1);
    // A hidden column keeps its rank but has display rank 0, which is why display ranks start at
    // 1.
    EXPECT_EQ(l.RangAfficheColParNum(3), 0);
    l.SetColVisibleParNum(3, true);
    // Only 4 was visible. Column 3 has a lower rank than 4, so it goes in front of it instead of
    // at the end.
    EXPECT_EQ(Affichage(l), QList<int>({3, 4}));
    l.SetColVisibleParNum(2, true);
    EXPECT_EQ(Affichage(l), QList<int>({2, 3, 4}));

    // Moving in rank order takes the display place of the visible column passed over.
    l.SetRangColParNum(2, 4);
    // Number 2 leaves rank 2, so 3 and 4 each move up one and 2 takes rank 4. Column 1 is still
    // hidden and shows only in the rank order.
    EXPECT_EQ(Rangs(l), QList<int>({1, 3, 4, 2}));
    EXPECT_EQ(Affichage(l), QList<int>({3, 4, 2}));
    l.SetRangColParNum(2, 1);
    EXPECT_EQ(Rangs(l), QList<int>({2, 1, 3, 4}));
    // Column 2 now ranks ahead of hidden column 1. The display places it before 3, the first
    // visible column it passed over.
    EXPECT_EQ(Affichage(l), QList<int>({2, 3, 4}));
    l.SetRangColParNum(4, 99); // beyond the end appends
    // Column 4 was already last, so the request for rank 99 leaves the order as it was.
    EXPECT_EQ(Rangs(l), QList<int>({2, 1, 3, 4}));

    // An unavailable column cannot be shown.
    l.SetColDispoParNum(3, false);
    // Making a column unavailable also hides it; the later request to show it is ignored without
    // an error.
    EXPECT_FALSE(l.ColVisibleParNum(3));
    l.SetColVisibleParNum(3, true);
    EXPECT_FALSE(l.ColVisibleParNum(3));
    // Columns 2 and 4 remain: 1 is hidden and 3 is unavailable.
    EXPECT_EQ(l.ColCount(), 2);
}

// With no visible column left, the returning column has no neighbour to be placed against and must
// still get display rank 1.
TEST(ListeCatalogue, SeuleColonneMasqueeEtRemontree)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    l.AjouterInfoColonne(Colonne("Seule"));
    l.SetColVisibleParNom("Seule", false);
    // Hiding may bring the grid down to zero columns.
    EXPECT_EQ(l.ColCount(), 0);
    l.SetColVisibleParNom("Seule", true);
    EXPECT_EQ(l.RangAfficheColParNum(1), 1);
    EXPECT_EQ(l.ColCount(), 1);
}

// Contrasts a rank of 0, which changes nothing, with a column's own rank, which applies the column
// to the grid again.
TEST(ListeCatalogue, RangZeroNeReappliquePas)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    l.AjouterInfoColonne(Colonne("A", 40));
    l.AjouterInfoColonne(Colonne("B", 40));
    l.SetColWidths(0, 90); // grid width apart from the column's
    l.ColParNum(1)->Largeur = 90;
    l.SetColWidths(1, 15);
    l.SetRangColParNum(2, 0);
    EXPECT_EQ(l.ColWidths(1), 15);
    l.SetRangColParNum(2, 2); // same rank: re-applied all the same
    EXPECT_EQ(l.ColWidths(1), 15);
    // Column B was created 40 wide. Had Largeur stayed at 40 when the grid width became 15,
    // applying the column again would have brought the 40 back.
    EXPECT_EQ(l.ColParNum(2)->Largeur, 15) << "the user-set width was synchronised";
}

TEST(ListeCatalogue, NomsVidesEtEnDoubleAvertissent)
{
    // The capture must exist before the first column is added, since a warning is sent during the
    // call that causes it.
    TCaptureMessages capture;
    TSorvStringList l;
    l.SetFixedCols(0);
    l.AjouterInfoColonne(Colonne("Nom"));
    // The warning does not block the addition: the column with the empty name still gets number 2.
    EXPECT_EQ(l.AjouterInfoColonne(Colonne("")), 2);
    EXPECT_EQ(l.AjouterInfoColonne(Colonne("Nom")), 3);
    // Renaming is checked like adding. The name is already held by columns 1 and 3, so a third
    // warning follows.
    l.SetNomColParNum(2, "Nom");
    ASSERT_EQ(capture.Messages.size(), 3);
    // The parts are kind, title and text, so this is kind 0 with an empty title. The trailing
    // space belongs to the message.
    EXPECT_EQ(capture.Messages[0], QStringLiteral("0||ATTENTION : impossible de gérer une colonne nommée '' "));
    EXPECT_EQ(capture.Messages[1], QStringLiteral("0||ATTENTION : la colonne nommée 'Nom' existe déjà "));
    EXPECT_EQ(capture.Messages[2], capture.Messages[1]);
    // Still added; name look-ups find the first.
    EXPECT_EQ(l.ColCount(), 3);
    // Three columns now share the name and the lowest number wins, which leaves the others
    // reachable by number only.
    EXPECT_EQ(l.NumColParNom("Nom"), 1);
    l.SetNomColParNum(2, "Autre"); // a free name: no warning
    EXPECT_EQ(capture.Messages.size(), 3);
    EXPECT_EQ(l.NumColParNom("Autre"), 2);
}

TEST(ListeCatalogue, LargeursEtTailleChangee)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    // This constructor also takes a width in millimetres: 40 pixels and 12 mm.
    l.AjouterInfoColonne(new TInfoColonne("A", 40, 12, QString()));
    l.AjouterInfoColonne(Colonne("B", 60));
    QList<int> changees;
    l.SurTailleColonneChangee = [&](auto*, int n) { changees << n; };
    EXPECT_EQ(l.LargeurColMMParNum(1), 12);
    EXPECT_EQ(l.ColWidths(0), 40);

    l.SetLargeurColParNum(1, 55); // by the host: no event, mm kept
    EXPECT_EQ(l.ColWidths(0), 55);
    EXPECT_EQ(l.LargeurColMMParNum(1), 12);
    EXPECT_TRUE(changees.isEmpty());

    l.SetColWidths(0, 80); // as a user resize does
    EXPECT_EQ(l.LargeurColParNum(1), 80);
    // A resize from the grid makes the millimetre width out of date, so it drops to 0, and the
    // host is told the column number, not the grid index.
    EXPECT_EQ(l.LargeurColMMParNum(1), 0);
    EXPECT_EQ(changees, QList<int>({1}));

    EXPECT_EQ(l.LargeurColParNom("absent"), 80); // grid width of column 0
    // Reading an unknown name falls back on grid column 0, but writing to one changes nothing: the
    // width stays 80.
    l.SetLargeurColParNom("absent", 10);
    EXPECT_EQ(l.ColWidths(0), 80);
    EXPECT_EQ(l.LargeurColMMParNum(7), 0);
}

TEST(ListeCatalogue, PositionsDesColonnes)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    l.AjouterInfoColonne(Colonne("A", 40));
    l.AjouterInfoColonne(Colonne("B", 60));
    // Single border: counting starts at 2; each column adds width + line.
    struct Cas {
        int x;
        const char* nom;
    };
    // A takes 40 + 1 from the start at 2, so x = 43 is its last position and 44 the first of B. B
    // ends at 43 + 61 = 104, and anything further right still gives B. A negative x gives no name.
    for (const Cas& c : {Cas{-1, ""}, Cas{0, "A"}, Cas{43, "A"}, Cas{44, "B"}, Cas{104, "B"}, Cas{500, "B"}})
        EXPECT_EQ(l.GetNomColParPosition(c.x), QString::fromUtf8(c.nom)) << c.x;
    EXPECT_EQ(l.GetPositionColParNom("A"), 3);
    EXPECT_EQ(l.GetPositionColParNom("B"), 44);
    // An unknown name adds up all the columns and gives the position after the last, 105.
    EXPECT_EQ(l.GetPositionColParNom("?"), 3 + 41 + 61);
    // Without a border counting starts at 0 (positions at 1).
    l.SetBorderStyle(TBorderStyle::bsNone);
    // Starting from 0, A ends at 0 + 40 + 1 = 41, one border width of 2 earlier than before.
    EXPECT_EQ(l.GetNomColParPosition(41), QStringLiteral("A"));
    EXPECT_EQ(l.GetNomColParPosition(42), QStringLiteral("B"));
    EXPECT_EQ(l.GetPositionColParNom("B"), 42);
}

TEST(ListeSelection, OperationsDeLHote)
{
    TSorvStringList l;
    int notifications = 0;
    l.SurSelection = [&](auto*) { ++notifications; };
    // Row 7 is accepted although the grid has five rows: the selection is a set of numbers, not
    // checked against the row count.
    EXPECT_TRUE(l.SelectionnerLigne(7));
    EXPECT_TRUE(l.SelectionnerLigne(2));
    // The result says whether the set changed, and row 7 was already in it.
    EXPECT_FALSE(l.SelectionnerLigne(7));
    EXPECT_EQ(l.GetNombreLignesSelectionnees(), 2);
    // Positions count from 1 in ascending row order, not in the order of selection: 7 went in
    // first but comes second. A position out of range gives 0, which is no valid data row.
    EXPECT_EQ(l.GetLigneSelectionnee(1), 2u);
    EXPECT_EQ(l.GetLigneSelectionnee(2), 7u);
    EXPECT_EQ(l.GetLigneSelectionnee(0), 0u);
    EXPECT_EQ(l.GetLigneSelectionnee(3), 0u);
    EXPECT_TRUE(l.EstLigneSelectionnee(7));
    l.SetNombreLignes(3); // not trimmed
    EXPECT_TRUE(l.EstLigneSelectionnee(7));
    l.ViderSelection();
    EXPECT_EQ(l.GetNombreLignesSelectionnees(), 0);
    // Changes made by the host are not reported back to it; SurSelection stays silent even when
    // the set is emptied.
    EXPECT_EQ(notifications, 0);
}

TEST(ListeRequetes, ConditionsPrealables)
{
    TSorvStringList l;
    // Row 0 is the title row, row 1 becomes the creation row when that option is on, and rows 2 to
    // 5 hold data.
    l.SetRowCount(6);
    l.SetFixedRows(2);
    bool accord = true;
    // Counts how often the host is consulted. The list must settle its own conditions first and
    // ask only when they hold.
    int demandes = 0;
    auto hote = [&](TSorvCustomAbstractList*, TListCoord) {
        ++demandes;
        return accord;
    };
    // The five handlers are copies of one lambda whose captures are references, so they share the
    // same answer and counter.
    l.SurRequeteSelection = l.SurRequeteCreation = l.SurRequeteModification = l.SurRequeteSuppression =
        l.SurRequeteDeplacement = hote;
    struct Cas {
        const char* nom;
        TSorvOptions options;
        TListCoord cellule;
        bool attendu;
        bool demande;
    };
    using O = TSorvOption;
    // Cells are {column, row}. In "creation hors ligne", {1, 2} is a data row, so the request
    // fails without asking although the option is on. In "suppression titre" the option is on too,
    // but row 0 is no data row.
    const Cas cas[] = {
        {"selection", 0, {1, 2}, true, true},
        {"selection titre", 0, {1, 1}, false, false},
        {"selection colonne fixe", 0, {0, 3}, false, false},
        {"selection sans", Opt(O::SansSelection), {1, 3}, false, false},
        {"creation sans option", 0, {1, 1}, false, false},
        {"creation", Opt(O::AvecCreation), {1, 1}, true, true},
        {"creation hors ligne", Opt(O::AvecCreation), {1, 2}, false, false},
        {"modification", Opt(O::AvecModification), {1, 3}, true, true},
        {"modification sans", 0, {1, 3}, false, false},
        {"suppression", Opt(O::AvecSuppression), {1, 3}, true, true},
        {"suppression titre", Opt(O::AvecSuppression), {1, 0}, false, false},
        {"deplacement", Opt(O::AvecDeplacement), {1, 4}, true, true},
        {"deplacement sans", 0, {1, 4}, false, false},
    };
    for (const Cas& c : cas) {
        l.SetSorvOptions(c.options);
        demandes = 0;
        const QByteArray n(c.nom);
        bool r = false;
        // The start of the case name selects the method, so renaming a case can change what it
        // tests; a name with none of these prefixes goes to RequeteDeplacement.
        if (n.startsWith("selection"))
            r = l.RequeteSelection(c.cellule);
        else if (n.startsWith("creation"))
            r = l.RequeteCreation(c.cellule);
        else if (n.startsWith("modification"))
            r = l.RequeteModification(c.cellule);
        else if (n.startsWith("suppression"))
            r = l.RequeteSuppression(c.cellule);
        else
            r = l.RequeteDeplacement(c.cellule);
        EXPECT_EQ(r, c.attendu) << c.nom;
        EXPECT_EQ(demandes, c.demande ? 1 : 0) << c.nom;
    }
    // A refusal by the host; unassigned means yes.
    l.SetSorvOptions(0);
    accord = false;
    EXPECT_FALSE(l.RequeteSelection({1, 3}));
    l.SurRequeteSelection = nullptr;
    EXPECT_TRUE(l.RequeteSelection({1, 3}));
}

TEST(ListeRequetes, SansSelectionRetireMultiSelecEtCreationDonneUneLigneFixe)
{
    TSorvStringList l;
    l.SetFixedRows(0);
    l.SetSorvOptions(Opt(TSorvOption::AvecMultiSelec) | Opt(TSorvOption::SansSelection));
    // The two options conflict, and SansSelection wins whatever else is set with it.
    EXPECT_FALSE(l.ASorvOption(TSorvOption::AvecMultiSelec));
    l.SetSorvOptions(Opt(TSorvOption::AvecCreation));
    // The creation row lives among the fixed rows, so asking for it raises the count from 0 to 1
    // and makes row 0 that row.
    EXPECT_EQ(l.FixedRows(), 1);
    EXPECT_TRUE(l.EstLigneCreation(0));
}

TEST(ListePeinture, ProtocoleDuCurseurParBande)
{
    TSorvStringList l;
    THoteListe hote(&l, 3);
    l.resize(400, 120);
    l.SetRightFixedCols(1);
    // Drops whatever was noted during set-up, so the journal holds just the grab that follows.
    hote.Journal.clear();
    QPixmap image = l.grab();
    // Left fixed band (no fixed column, rows visited all the same), the
    // scrolled band, the right fixed band.
    const QStringList bande0 = {"sauver", "premier 0,1", "avancer 2", "avancer 3", "restaurer"};
    const QStringList bande1 = {"sauver", "premier 0,1", "avancer 2", "avancer 3", "restaurer"};
    // One of the three columns is fixed on the right, so this band starts at column 2.
    const QStringList bande2 = {"sauver", "premier 2,1", "avancer 2", "avancer 3", "restaurer"};
    EXPECT_EQ(hote.Journal, bande0 + bande1 + bande2);
    EXPECT_EQ(hote.Curseur, -1) << "restored after each band";
}

TEST(ListePeinture, ArticleInexistantRemplitLaCellule)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    l.AjouterColonne("A", 60, TSorvDrawCellProcObj{}, TSorvDrawCellProcObj{},
                     TSorvDrawCellProcObj([](TSorvStringList* s, int, int, QRect&, TListSorvDrawState) {
                         // The brush is set before the throw because the list fills the cell of a
                         // missing record with the painter's current brush.
                         s->CanvasDessin()->setBrush(Qt::green);
                         throw EExceptionArticleInexistant();
                     }),
                     TSorvEditCellProcObj{});
    l.AjouterColonne("B", 60, TSorvDrawCellProcObj{}, TSorvDrawCellProcObj{},
                     TSorvDrawCellProcObj([](TSorvStringList*, int, int, QRect&, TListSorvDrawState) {
                         throw EAbort("autre");
                     }),
                     TSorvEditCellProcObj{});
    l.SetNombreLignes(1);
    l.resize(200, 60);
    // Keeps the second column's painter, which throws another exception, out of the first grab.
    l.SetColVisibleParNum(2, false);
    const QImage img = l.grab().toImage();
    const QRect r = l.CellRect(0, 1).translated(l.ZoneClient().topLeft());
    EXPECT_EQ(img.pixelColor(r.center()), QColor(Qt::green));
    // Any other exception ends the paint, not the program.
    l.SetColVisibleParNum(2, true);
    // Nothing to compare: the test passes if the exception does not leave the grab.
    l.grab();
}

TEST(ListeTitres, GroupesFusionnes)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    for (const char* n : {"A", "B", "C", "D"})
        l.AjouterInfoColonne(Colonne(n, 50));
    // The row count goes up before the fixed rows.
    l.SetRowCount(5);
    l.SetFixedRows(3); // title rows 0, 1, 2
    QRect r(0, 0, 10, 10);
    // A result of 0 means the cell belongs to no group.
    EXPECT_EQ(l.GetRectCelluleTitre("B", 2, r, 0, true), 0u) << "no map yet";
    l.SetGroupeCelluleTitre("B", 7, 0);
    l.SetGroupeCelluleTitre("C", 7, 0);
    // The key joins title row and column name, so the same column can belong to different groups
    // on different title rows.
    EXPECT_EQ(TSorvStringList::CleGroupe(0, "B"), QStringLiteral("0##B"));

    // B at rank 2: widened over C on the right.
    r = l.CellRect(1, 0);
    const QRect b = r;
    EXPECT_EQ(l.GetRectCelluleTitre("B", 2, r, 0, false), 7u);
    EXPECT_EQ(r.left(), b.left());
    // One neighbour adds its width of 50 and its line of 1.
    EXPECT_EQ(r.right(), b.right() + 51);
    // C: widened over B on the left.
    r = l.CellRect(2, 0);
    const QRect c = r;
    EXPECT_EQ(l.GetRectCelluleTitre("C", 3, r, 0, false), 7u);
    EXPECT_EQ(r.left(), c.left() - 51);

    // Ungrouped column A spans all title rows when asked from row 1.
    r = l.CellRect(0, 1);
    const QRect a = r;
    EXPECT_EQ(l.GetRectCelluleTitre("A", 1, r, 1, false), 0u);
    // A title row with its line takes 20 pixels: from row 1 the cell grows by one row upwards and
    // one downwards.
    EXPECT_EQ(r.top(), a.top() - 20);
    EXPECT_EQ(r.bottom(), a.bottom() + 20);
    // Column B has a group in row 0: from row 1 it spans rows 1..2 only with V.
    r = l.CellRect(1, 2);
    EXPECT_EQ(l.GetRectCelluleTitre("B", 2, r, 2, false), 0u);
    EXPECT_EQ(r, l.CellRect(1, 2));
    EXPECT_EQ(l.GetRectCelluleTitre("B", 2, r, 2, true), 0u);
    // The upward growth stops at row 1, because row 0 of this column belongs to group 7.
    EXPECT_EQ(r.top(), l.CellRect(1, 1).top());
    // Removing the group.
    l.SetGroupeCelluleTitre("B", 0, 0);
    r = l.CellRect(2, 0);
    EXPECT_EQ(l.GetRectCelluleTitre("C", 3, r, 0, false), 7u);
    EXPECT_EQ(r.left(), l.CellRect(2, 0).left());
}

TEST(ListeGrille, ErreursDesNombresFixes)
{
    TSorvStringList l; // 5 x 5, one fixed column and row
    struct Cas {
        std::function<void()> action;
        QString message;
    };
    // The first argument of InsererOuSupprimer is true for columns and false for rows, and a
    // negative count removes. Removing 6 of 5 rows is too many; removing 2 from column 4 would run
    // past the last column, which is 4.
    const Cas cas[] = {
        {[&] { l.SetFixedCols(-1); }, QStringLiteral("Indice de grille hors limites")},
        {[&] { l.SetFixedRows(-1); }, QStringLiteral("Indice de grille hors limites")},
        {[&] { l.SetRightFixedCols(-1); }, QStringLiteral("Indice de grille hors limites")},
        {[&] { l.SetFixedCols(5); },
         QStringLiteral("Le nombre de colonnes fixes doit être inférieur au nombre de colonnes")},
        {[&] { l.SetRightFixedCols(5); },
         QStringLiteral("Le nombre de colonnes fixes doit être inférieur au nombre de colonnes")},
        {[&] { l.SetFixedRows(6); },
         QStringLiteral("Le nombre de lignes fixes doit être inférieur au nombre de lignes")},
        {[&] { (void)l.ColWidths(5); }, QStringLiteral("Indice de grille hors limites")},
        {[&] { l.SetRowHeights(-1, 3); }, QStringLiteral("Indice de grille hors limites")},
        {[&] { l.SetCurrent({9, 1}); }, QStringLiteral("Indice de grille hors limites")},
        {[&] { l.SetColCount(200000000); }, QStringLiteral("Grille trop grande pour l'opération")},
        {[&] { l.InsererOuSupprimer(false, 0, -6); }, QStringLiteral("Trop de lignes ou colonnes supprimées")},
        {[&] { l.InsererOuSupprimer(true, 6, 1); }, QStringLiteral("Index de grille hors limites")},
        {[&] { l.InsererOuSupprimer(true, 4, -2); }, QStringLiteral("Index de grille hors limites")},
    };
    // The cases share one grid, so a refused action must leave it untouched or the limits used by
    // the later cases would no longer fit.
    for (const Cas& c : cas) {
        try {
            c.action();
            // Reached only when the action did not throw.
            ADD_FAILURE() << c.message.toStdString();
        } catch (const EInvalidListOperation& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(l.ColCount(), 5);
    // Inserting and removing runs: the sizes follow.
    l.SetColWidths(2, 33);
    l.InsererOuSupprimer(true, 1, 2);
    EXPECT_EQ(l.ColCount(), 7);
    // Two columns inserted at index 1 push the old column 2 to index 4 with its width of 33, and
    // the new ones get the default 64.
    EXPECT_EQ(l.ColWidths(4), 33);
    EXPECT_EQ(l.ColWidths(1), 64);
    l.InsererOuSupprimer(true, 1, -2);
    EXPECT_EQ(l.ColWidths(2), 33);
    EXPECT_EQ(l.ColCount(), 5);
    // The sums that are accepted.
    l.SetRightFixedCols(4); // 1 + 4 = ColCount
    // Left and right fixed columns together may fill the whole grid.
    EXPECT_EQ(l.RightFixedCols(), 4);
    l.SetRightFixedCols(0);
    l.SetFixedRows(5); // no data row
    EXPECT_EQ(l.FixedRows(), 5);
}

TEST(ListeGrille, TaillesEtComptes)
{
    TSorvStringList l;
    EXPECT_EQ(l.size(), QSize(320, 95));
    EXPECT_EQ(l.ColWidths(3), 64);
    l.SetColWidths(3, 2);
    EXPECT_EQ(l.ColWidths(3), 5) << "raised to the minimum";
    l.SetDefaultMinColWidth(12);
    // Raising the minimum also widens columns already narrower than it: 5 becomes 12.
    EXPECT_EQ(l.ColWidths(3), 12);
    l.SetDefaultColWidth(30);
    EXPECT_EQ(l.ColWidths(3), 30) << "individual sizes discarded";
    l.SetColCount(-4);
    // A negative count becomes 1, whereas exactly 0 is accepted below and takes the fixed columns
    // down with it.
    EXPECT_EQ(l.ColCount(), 1);
    EXPECT_EQ(l.FixedCols(), 1) << "clamped to the count";
    l.SetColCount(0);
    EXPECT_EQ(l.ColCount(), 0);
    EXPECT_EQ(l.FixedCols(), 0);
    int compte = 0;
    l.OnRowCountChanged = [&](auto*) { ++compte; };
    l.SetRowCount(5); // unchanged: raised all the same
    l.SetRowCount(0);
    // One event for the unchanged 5 and one for the 0. Unlike columns, rows never go below one
    // here: 0 becomes 1.
    EXPECT_EQ(compte, 2);
    EXPECT_EQ(l.RowCount(), 1);
    EXPECT_EQ(l.FixedRows(), 1);
}

TEST(ListeGrille, NombreDeLignesAmeneLaSelectionEnVue)
{
    TSorvStringList l;
    THoteListe hote(&l, 40);
    l.resize(300, 120);
    l.SelectionnerLigne(30);
    // With 2 as second argument the list scrolls until the selected row is visible. It lies below
    // the view, so it arrives at the bottom.
    l.SetNombreLignes(40, 2);
    const int r = l.RowDeLigne(30);
    EXPECT_LE(l.TopRow(), r);
    EXPECT_EQ(l.AxeLignes().DernierVisible(), r) << "brought in as the last visible row";
    l.SetNombreLignes(40, 0, 3); // top data row 3
    // With one title row, data row 3 is also grid row 3.
    EXPECT_EQ(l.TopRow(), 3);
    l.ViderSelection();
    l.SelectionnerLigne(1);
    l.SetNombreLignes(40, 2);
    // This time the selected row lies above the view, so it arrives at the top.
    EXPECT_EQ(l.TopRow(), 1);
}
