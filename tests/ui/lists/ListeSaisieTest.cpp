// The list control under the mouse and the keyboard: clicks with
// modifiers, keys, incremental search, drag ghost, title balloon and the
// two edit sequences.

#include "HoteListe.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::tests;

namespace {

// Puts a list of eight records inside a shown window and drives it with synthetic events. The
// window is the list's parent and deletes it, so the fixture keeps a plain pointer.
class ListeSaisie : public ::testing::Test {
protected:
    void SetUp() override
    {
        fenetre.resize(420, 260);
        liste = new TSorvStringList(&fenetre);
        liste->setGeometry(10, 10, 400, 240);
        hote = std::make_unique<THoteListe>(liste, 8);
        fenetre.show();
        // The list is driven only once the window is on screen. Clearing the journal comes after
        // this, so the painting done on showing is not counted.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
        hote->Journal.clear();
    }

    // Centre of a data row's cell, in the list's coordinates.
    QPoint Centre(int ACol, int ALigneDonnee) const
    {
        // CellRect is relative to the client area, while events are sent in widget coordinates, so
        // the origin of the client area is added.
        return liste->CellRect(ACol, liste->RowDeLigne(ALigneDonnee)).center() + liste->ZoneClient().topLeft();
    }
    QPoint CentreGrille(int ACol, int ARow) const
    {
        return liste->CellRect(ACol, ARow).center() + liste->ZoneClient().topLeft();
    }
    void Cliquer(int ALigne, Qt::KeyboardModifiers AMods = {})
    {
        QTest::mouseClick(liste, Qt::LeftButton, AMods, Centre(1, ALigne));
    }
    QList<uint32_t> Selection() const { return liste->Selection().Items(); }
    // Goes through the host's own operations, which raise no SurSelection, so later counts hold
    // just what the user input caused.
    void Selectionner(QList<uint32_t> ALignes)
    {
        liste->ViderSelection();
        for (uint32_t l : ALignes)
            liste->SelectionnerLigne(l);
    }
    // Counts whole entries. An entry with coordinates, such as a move, has to be found with a
    // filter instead.
    int Compte(const QString& AEvenement) const { return int(hote->Journal.count(AEvenement)); }

    QWidget fenetre;
    TSorvStringList* liste = nullptr;
    std::unique_ptr<THoteListe> hote;
};

} // namespace

TEST_F(ListeSaisie, ClicsAvecModificateurs)
{
    using O = TSorvOption;
    struct Cas {
        const char* nom;
        TSorvOptions options;
        QList<uint32_t> avant;
        int ligne;
        Qt::KeyboardModifiers mods;
        QList<uint32_t> apres;
    };
    // Shift builds one continuous range. A click after the first selected row runs from there when
    // it is beyond the last one ({2, 3} and 6 give 2 to 6); otherwise the range runs from the
    // click to the last selected row, so {2, 7} and 5 give 5 to 7 and drop 2. With nothing
    // selected Shift has no anchor and does nothing, and without multi-selection it acts as a
    // plain click.
    const Cas cas[] = {
        {"simple", Opt(O::AvecMultiSelec), {2, 5}, 4, {}, {4}},
        {"ctrl ajoute", Opt(O::AvecMultiSelec), {2}, 4, Qt::ControlModifier, {2, 4}},
        {"ctrl retire", Opt(O::AvecMultiSelec), {2, 4}, 4, Qt::ControlModifier, {2}},
        {"shift apres", Opt(O::AvecMultiSelec), {2, 3}, 6, Qt::ShiftModifier, {2, 3, 4, 5, 6}},
        {"shift avant", Opt(O::AvecMultiSelec), {4, 6}, 2, Qt::ShiftModifier, {2, 3, 4, 5, 6}},
        {"shift entre", Opt(O::AvecMultiSelec), {2, 7}, 5, Qt::ShiftModifier, {5, 6, 7}},
        {"shift sans selection", Opt(O::AvecMultiSelec), {}, 5, Qt::ShiftModifier, {}},
        {"shift sans multi", 0, {2}, 5, Qt::ShiftModifier, {5}},
        {"toggle sans multi retire", Opt(O::AvecToggle), {3}, 3, {}, {}},
        {"toggle sans multi autre", Opt(O::AvecToggle), {3}, 5, {}, {5}},
        {"toggle multi ajoute", Opt(O::AvecToggle) | Opt(O::AvecMultiSelec), {3}, 5, {}, {3, 5}},
        {"sans selection", Opt(O::SansSelection), {}, 5, {}, {}},
    };
    for (const Cas& c : cas) {
        liste->SetSorvOptions(c.options);
        Selectionner(c.avant);
        hote->Journal.clear();
        Cliquer(c.ligne, c.mods);
        EXPECT_EQ(Selection(), c.apres) << c.nom;
    }
}

TEST_F(ListeSaisie, PlageSansLesLignesRefusees)
{
    // The host refuses data row 4 alone; the range passes over it and does not stop there.
    hote->Refus = {4};
    Selectionner({2});
    Cliquer(6, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), QList<uint32_t>({2, 3, 5, 6}));
    // A range is reported once, however many rows it adds.
    EXPECT_EQ(Compte("selection"), 1);
}

TEST_F(ListeSaisie, ClavierNavigation)
{
    struct Cas {
        const char* nom;
        QList<uint32_t> avant;
        int courante; // data row of the current cell
        int touche;
        Qt::KeyboardModifiers mods;
        QList<uint32_t> apres;
    };
    // With nothing selected, Down takes the current row itself. With a selection, movement starts
    // from the first selected row and not from the current cell: {2, 6} with current row 1 gives
    // 3. At the first row Up stays put.
    const Cas cas[] = {
        {"bas vide reste", {}, 3, Qt::Key_Down, {}, {3}},
        {"bas", {3}, 3, Qt::Key_Down, {}, {4}},
        {"bas depuis la premiere selectionnee", {2, 6}, 1, Qt::Key_Down, {}, {3}},
        {"haut", {3}, 3, Qt::Key_Up, {}, {2}},
        {"haut en tete", {1}, 1, Qt::Key_Up, {}, {1}},
        {"debut", {5}, 5, Qt::Key_Home, {}, {1}},
        {"fin", {2}, 2, Qt::Key_End, {}, {8}},
        {"ctrl fin ne selectionne pas", {2}, 2, Qt::Key_End, Qt::ControlModifier, {2}},
    };
    for (const Cas& c : cas) {
        Selectionner(c.avant);
        // The current cell is given as a grid row, hence the conversion from the data row.
        liste->SetCurrent({1, liste->RowDeLigne(c.courante)});
        QTest::keyClick(liste, Qt::Key(c.touche), c.mods);
        EXPECT_EQ(Selection(), c.apres) << c.nom;
    }
    // Page Down moves by the fully visible rows, at most to the last.
    Selectionner({1});
    QTest::keyClick(liste, Qt::Key_PageDown);
    // From row 1 the target is 1 plus the visible rows, held to 8, the last record.
    EXPECT_EQ(Selection(), QList<uint32_t>({uint32_t(std::min(8, 1 + liste->VisibleRowCount()))}));
}

TEST_F(ListeSaisie, SupprimerAuClavier)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecSuppression));
    QTest::keyClick(liste, Qt::Key_Delete);
    // Delete needs both the option and a selected row; the checks below take away one condition at
    // a time.
    EXPECT_EQ(Compte("suppression"), 0) << "nothing selected";
    Selectionner({3});
    QTest::keyClick(liste, Qt::Key_Delete);
    EXPECT_EQ(Compte("suppression"), 1);
    liste->SetSorvOptions(0);
    QTest::keyClick(liste, Qt::Key_Delete);
    EXPECT_EQ(Compte("suppression"), 1) << "refused without the option";
}

TEST_F(ListeSaisie, RechercheIncrementaleRemiseAZeroApresUneSeconde)
{
    qint64 maintenant = 10000;
    // The list reads its time, in milliseconds, from this function, so the test moves the clock
    // forward without waiting.
    liste->Horloge = [&] { return maintenant; };
    QStringList cherches;
    // The answer is the data row to select, and -1 means no match, which leaves the selection
    // alone.
    liste->SurParseur = [&](TSorvCustomAbstractList*, const QString& t) {
        cherches << t;
        return t == QLatin1String("b") ? 6 : (t == QLatin1String("ab") ? 2 : -1);
    };
    QTest::keyClick(liste, Qt::Key_A);
    maintenant += 500;
    QTest::keyClick(liste, Qt::Key_B);
    // Half a second later the letter is added to the first one: "ab" is searched and gives row 2.
    EXPECT_EQ(Selection(), QList<uint32_t>({2}));
    // More than 1000 ms since the last key, so the next letter starts a new text and "b" alone
    // gives row 6.
    maintenant += 1001;
    QTest::keyClick(liste, Qt::Key_B);
    EXPECT_EQ(cherches, QStringList({"a", "ab", "b"}));
    EXPECT_EQ(Selection(), QList<uint32_t>({6}));
    QTest::keyClick(liste, Qt::Key_Backspace);
    // Backspace also asks the host again, here with the text it has just emptied.
    EXPECT_EQ(cherches.last(), QString());
    // A click clears the text.
    QTest::keyClick(liste, Qt::Key_C);
    EXPECT_EQ(liste->TexteRecherche(), QStringLiteral("c"));
    Cliquer(1);
    EXPECT_TRUE(liste->TexteRecherche().isEmpty());
}

TEST_F(ListeSaisie, FantomeDeSuppressionRelacheDehors)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecSuppression));
    // The row passed is a grid row; under a single title row, data row 3 is grid row 3.
    liste->SurAccederInfoFantome = [](TSorvCustomAbstractList*, int, int r) {
        return QStringLiteral("Ligne %1").arg(r);
    };
    const QPoint depart = Centre(1, 3);
    QTest::mousePress(liste, Qt::LeftButton, {}, depart);
    // The press already sets the mode, but the ghost waits for a movement or the timer, so a
    // simple click shows none.
    EXPECT_EQ(liste->Mode(), MODE_SUPPRESSION);
    EXPECT_EQ(liste->Fantome(), nullptr);
    QTest::mouseMove(liste, depart + QPoint(8, 0)); // more than 5 pixels: at once
    ASSERT_NE(liste->Fantome(), nullptr);
    EXPECT_EQ(liste->Fantome()->Texte(), QStringLiteral("Ligne 3"));
    EXPECT_EQ(liste->Fantome()->CouleurFond(), clNavy) << "inside the list";
    EXPECT_FALSE(liste->ShowHint) << "hints suspended while the ghost is shown";
    // Leaving the list keeps the ghost: the release decides.
    QEvent depart_(QEvent::Leave);
    QApplication::sendEvent(liste, &depart_);
    ASSERT_NE(liste->Fantome(), nullptr);
    QTest::mouseMove(liste, QPoint(-30, 40));
    EXPECT_EQ(liste->Fantome()->CouleurFond(), clRouge) << "outside, deletion";
    QTest::mouseRelease(liste, Qt::LeftButton, {}, QPoint(-30, 40));
    EXPECT_EQ(Compte("suppression"), 1);
    EXPECT_EQ(liste->Fantome(), nullptr);
    EXPECT_EQ(liste->Mode(), MODE_AUCUN);
    // Hints must come back with the end of the drag, or the list would stay without them.
    EXPECT_TRUE(liste->ShowHint);
}

TEST_F(ListeSaisie, FantomeRelacheDedansNeSupprimePas)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecSuppression));
    const QPoint depart = Centre(1, 3);
    QTest::mousePress(liste, Qt::LeftButton, {}, depart);
    QTest::mouseMove(liste, depart + QPoint(0, 30));
    ASSERT_NE(liste->Fantome(), nullptr);
    // With no SurAccederInfoFantome the ghost shows twelve spaces, so it still has a width.
    EXPECT_EQ(liste->Fantome()->Texte(), QString(12, QLatin1Char(' ')));
    QTest::mouseRelease(liste, Qt::LeftButton, {}, depart + QPoint(0, 30));
    // Deletion depends on where the button is released, and 30 pixels lower is still inside the
    // list.
    EXPECT_EQ(Compte("suppression"), 0);
    // A refused deletion shows no ghost; the timer alone also fires.
    liste->SurRequeteSuppression = [](auto*, TListCoord) { return false; };
    QTest::mousePress(liste, Qt::LeftButton, {}, depart);
    EXPECT_TRUE(liste->MinuterieActive());
    // The mouse does not move here, so the timer runs out by itself; the refused request is what
    // keeps the ghost away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !liste->MinuterieActive(); }, 2000));
    EXPECT_EQ(liste->Fantome(), nullptr);
    QTest::mouseRelease(liste, Qt::LeftButton, {}, QPoint(-30, 40));
    // Releasing outside deletes nothing when no ghost was shown.
    EXPECT_EQ(Compte("suppression"), 0);
}

TEST_F(ListeSaisie, DeplacementCtrlAltNotifieLaPositionDeRelache)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecDeplacement));
    const QPoint depart = Centre(1, 2);
    QTest::mousePress(liste, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, depart);
    EXPECT_EQ(liste->Mode(), MODE_DEPLACEMENT);
    // No movement is sent before this, so it is the timer that shows the ghost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->Fantome() != nullptr; }, 2000));
    QTest::mouseMove(liste, depart + QPoint(0, 40));
    EXPECT_EQ(liste->Fantome()->CouleurFond(), clNavy);
    const QPoint fin = depart + QPoint(0, 40);
    QTest::mouseRelease(liste, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, fin);
    // The host receives the point relative to the client area, so the border offset is taken off
    // the widget position.
    const QPoint client = fin - liste->ZoneClient().topLeft();
    EXPECT_EQ(hote->Journal.filter("deplacement"),
              QStringList({QStringLiteral("deplacement %1,%2").arg(client.x()).arg(client.y())}));
}

TEST_F(ListeSaisie, BulleDeTitre)
{
    liste->ShowSorvHint = true;
    int relachements = 0;
    // Counts the releases that reach the host, to show that the balloon keeps its own for itself.
    liste->OnMouseUp = [&](auto*, QMouseEvent*) { ++relachements; };
    QTest::mousePress(liste, Qt::RightButton, {}, CentreGrille(1, 0));
    ASSERT_NE(liste->Bulle(), nullptr);
    EXPECT_TRUE(liste->BulleAffichee());
    // The text is the hint given when the host added the column, found from the title cell under
    // the mouse.
    EXPECT_EQ(liste->Bulle()->Texte(), QStringLiteral("Colonne Prénom"));
    EXPECT_EQ(liste->Bulle()->CouleurFond(), clInfoJaune);
    // Over another title cell the balloon follows.
    QTest::mouseMove(liste, CentreGrille(2, 0));
    EXPECT_EQ(liste->Bulle()->Texte(), QStringLiteral("Colonne Age"));
    EXPECT_EQ(liste->cursor().shape(), Qt::BitmapCursor) << "the right-click cursor";
    QTest::mouseRelease(liste, Qt::RightButton, {}, CentreGrille(2, 0));
    EXPECT_EQ(liste->Bulle(), nullptr);
    EXPECT_EQ(relachements, 0) << "the balloon's release raises no OnMouseUp";
    // The host's hint comes first.
    liste->OnSorvHint = [](TSorvCustomAbstractList*, int c, int) { return c == 0 ? QStringLiteral("hôte") : QString(); };
    QTest::mousePress(liste, Qt::RightButton, {}, CentreGrille(0, 0));
    ASSERT_NE(liste->Bulle(), nullptr);
    // The column has its own hint, "Colonne Nom", but a non-empty answer from the host replaces
    // it.
    EXPECT_EQ(liste->Bulle()->Texte(), QStringLiteral("hôte"));
    QTest::mouseRelease(liste, Qt::RightButton, {}, CentreGrille(0, 0));
    // Moving off the title cells restores the normal cursor.
    QTest::mouseMove(liste, Centre(1, 2));
    EXPECT_NE(liste->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(ListeSaisie, RetailleDeColonneALaSouris)
{
    liste->SetOptions(liste->Options() | Go(TListOption::goColSizing));
    QList<int> changees;
    liste->SurTailleColonneChangee = [&](auto*, int n) { changees << n; };
    const QRect r = liste->CellRect(0, 0).translated(liste->ZoneClient().topLeft());
    // The line to grab lies one pixel beyond the right edge of the cell.
    const QPoint ligne(r.right() + 1, r.center().y());
    QTest::mousePress(liste, Qt::LeftButton, {}, ligne);
    QTest::mouseMove(liste, ligne + QPoint(25, 0));
    QTest::mouseRelease(liste, Qt::LeftButton, {}, ligne + QPoint(25, 0));
    // The starting width of 70 plus a drag of 25.
    EXPECT_EQ(liste->LargeurColParNum(1), 95);
    EXPECT_EQ(changees, QList<int>({1}));
    // Below 2 pixels: ignored.
    QTest::mousePress(liste, Qt::LeftButton, {}, QPoint(r.left() + 95, r.center().y()));
    // The line now sits at 95, and dropping it one pixel from the left edge would leave a width of
    // 1, so the old width stays.
    QTest::mouseRelease(liste, Qt::LeftButton, {}, QPoint(r.left() + 1, r.center().y()));
    EXPECT_EQ(liste->LargeurColParNum(1), 95);
}

TEST_F(ListeSaisie, MoletteIgnoreePendantUneSaisie)
{
    // Forty one-text records make the list long enough to scroll; the other two columns paint
    // empty text.
    hote->Articles.clear();
    for (int i = 0; i < 40; ++i)
        hote->Articles << QStringList{QString::number(i)};
    liste->SetNombreLignes(40);
    QWheelEvent bas(Centre(1, 2), liste->mapToGlobal(Centre(1, 2)), {}, {0, -120}, Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(liste, &bas);
    // One wheel notch down moves the top row by one here, from 1 to 2.
    EXPECT_EQ(liste->TopRow(), 2);
    // While a cell edit runs (from an edit procedure) the wheel does nothing.
    int hautPendant = -1;
    liste->SetSorvOptions(Opt(TSorvOption::AvecModification));
    // Edit procedures belong to the callback kind of column, so the base pointer has to be cast
    // first.
    dynamic_cast<TInfoColonneCallbacks*>(liste->ColParNum(1))
        ->SetDrawCellEdition(TSorvEditCellProcObj([&](TSorvStringList* l, int, int, TypeToucheDeValidation&, bool& c) {
            QWheelEvent e(Centre(1, 3), l->mapToGlobal(Centre(1, 3)), {}, {0, -120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(l, &e);
            hautPendant = l->TopRow();
            // Ends the sequence after this cell; otherwise the list would go on to another one.
            c = false;
        }));
    QTest::mouseDClick(liste, Qt::LeftButton, {}, Centre(0, 3));
    // The value was read during the edit, after the wheel event; it also shows that the procedure
    // ran, since it started at -1.
    EXPECT_EQ(hautPendant, 2);
}

// ------------------------------------------------------------ edit sequences

TEST(ContinuationParDefaut, Table)
{
    using T = TypeToucheDeValidation;
    struct Cas {
        bool creation;
        T touche;
        TListCoord offset;
    };
    // Offsets are {columns, rows}. Enter goes to the next column while creating but to the next
    // row while modifying; Tab stays on the cell while creating, as the row has no next record,
    // but moves right while modifying. A key value outside the known ones gives no movement.
    const Cas cas[] = {
        {true, T::tvRetour, {1, 0}},           {true, T::tvTabulationAvant, {0, 0}},
        {true, T::tvFlecheBas, {0, 0}},        {false, T::tvAucune, {0, 0}},
        {false, T::tvRetour, {0, 1}},          {false, T::tvFlecheBas, {0, 1}},
        {false, T::tvPageBas, {0, 1}},         {false, T::tvTabulationArriere, {-1, 0}},
        {false, T::tvDebut, {-1, 0}},          {false, T::tvFlecheGauche, {-1, 0}},
        {false, T::tvFlecheHaut, {0, -1}},     {false, T::tvPageHaut, {0, -1}},
        {false, T::tvTabulationAvant, {1, 0}}, {false, T::tvFin, {1, 0}},
        {false, T::tvFlecheDroite, {1, 0}},    {false, T(200), {0, 0}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TSorvStringList::ContinuationParDefaut(c.creation, c.touche), c.offset)
            << c.creation << " " << int(c.touche);
}

namespace {

// Edit procedures that answer from a script instead of a nested loop.
struct TScript {
    // One scripted answer: the key that ended the cell edit, and whether the sequence may go on.
    struct Pas {
        TypeToucheDeValidation touche;
        bool continuer;
    };
    QList<Pas> pas;
    // Each entry reads name@grid column,data row. The creation row is logged as data row 0.
    QStringList edites;
    // The returned procedure keeps the address of the script, so the script must stay alive as
    // long as the list can start an edit.
    TSorvEditCellProcObj Procedure(const QString& ANom)
    {
        return [this, ANom](TSorvStringList* l, int c, int r, TypeToucheDeValidation& t, bool& suite) {
            edites << QStringLiteral("%1@%2,%3").arg(ANom).arg(c).arg(l->LigneDonnee(r));
            EXPECT_TRUE(l->SaisieCelluleEnCours());
            // A used-up script stops the sequence, so a list that asks for more cells than
            // expected fails the comparison instead of looping.
            if (pas.isEmpty()) {
                suite = false;
                return;
            }
            const Pas p = pas.takeFirst();
            t = p.touche;
            suite = p.continuer;
        };
    }
};

// Takes the catalogue number, not the grid column. The host adds its columns without an edit
// procedure, so a column becomes editable only through this call.
void Editable(TSorvStringList* l, int ANumero, TScript& s)
{
    dynamic_cast<TInfoColonneCallbacks*>(l->ColParNum(ANumero))->SetDrawCellEdition(s.Procedure(l->NomColParNum(ANumero)));
}

} // namespace

TEST_F(ListeSaisie, CreationParcourtLesColonnesEtRecommence)
{
    using T = TypeToucheDeValidation;
    liste->SetSorvOptions(Opt(TSorvOption::AvecCreation));
    TScript s;
    Editable(liste, 1, s);
    Editable(liste, 3, s); // column 2 is not editable: passed over
    int creations = 0;
    // Counts the finished records and answers true, which lets the list start another one.
    liste->SurTerminerCreation = [&](auto*) { return ++creations > 0; };
    // Record 1: Tab on column 1 edits it again, Enter moves on to column 3,
    // Enter ends the record; record 2 stops on its first column.
    s.pas = {{T::tvTabulationAvant, true}, {T::tvRetour, true}, {T::tvRetour, true}, {T::tvAucune, false}};
    Selectionner({4});
    QTest::mouseClick(liste, Qt::LeftButton, {}, CentreGrille(1, 0));
    // The click was on grid column 1, yet editing starts at the first editable column, grid column
    // 0.
    EXPECT_EQ(s.edites, QStringList({"Nom@0,0", "Nom@0,0", "Age@2,0", "Nom@0,0"}));
    // The second record was stopped on its first cell, so it does not count as created.
    EXPECT_EQ(creations, 1);
    // The end of editing is reported once for the whole sequence, not once per record.
    EXPECT_EQ(Compte("fin edition"), 1);
    EXPECT_TRUE(Selection().isEmpty()) << "emptied for each record";
    EXPECT_EQ(liste->Mode(), MODE_AUCUN);
    EXPECT_FALSE(liste->AOption(TListOption::goEditing));
    EXPECT_TRUE(liste->AOption(TListOption::goRangeSelect));
}

TEST_F(ListeSaisie, CreationRefuseeOuSansColonneEditable)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecCreation));
    int clics = 0;
    liste->OnClick = [&](auto*) { ++clics; };
    liste->SurRequeteCreation = [](auto*, TListCoord) { return false; };
    QTest::mouseClick(liste, Qt::LeftButton, {}, CentreGrille(1, 0));
    // A refused creation leaves an ordinary click, which still reaches OnClick.
    EXPECT_EQ(clics, 1);
    EXPECT_EQ(Compte("fin edition"), 0);
    // An unassigned request counts as agreement, so the same click now starts the sequence.
    liste->SurRequeteCreation = nullptr;
    QTest::mouseClick(liste, Qt::LeftButton, {}, CentreGrille(1, 0));
    EXPECT_EQ(Compte("fin edition"), 1) << "no editable column: the sequence ends at once";
    EXPECT_EQ(liste->Mode(), MODE_AUCUN);
}

TEST_F(ListeSaisie, ModificationSuitLesTouches)
{
    using T = TypeToucheDeValidation;
    liste->SetSorvOptions(Opt(TSorvOption::AvecModification));
    TScript s;
    Editable(liste, 1, s);
    Editable(liste, 3, s);
    int doubles = 0;
    liste->OnDblClick = [&](auto*) { ++doubles; };
    // Right over the non-editable column 2 to column 3, Down, Left back to 1, Up
    // above the first data row: stop.
    s.pas = {{T::tvTabulationAvant, true}, {T::tvRetour, true}, {T::tvFlecheGauche, true}, {T::tvFlecheHaut, true},
             {T::tvFlecheHaut, true}, {T::tvFlecheHaut, true}};
    QTest::mouseDClick(liste, Qt::LeftButton, {}, Centre(0, 2));
    // From (0, 2) Tab skips column 1 and lands on (2, 2), Enter goes down to (2, 3), and Left
    // skips back to (0, 3). Two Ups give rows 2 and 1; the sixth answer would lead to the title
    // row, so no seventh edit starts.
    EXPECT_EQ(s.edites, QStringList({"Nom@0,2", "Age@2,2", "Age@2,3", "Nom@0,3", "Nom@0,2", "Nom@0,1"}));
    // Reported once per sequence, although the edits went through three rows.
    EXPECT_EQ(Compte("modification"), 1);
    EXPECT_EQ(Compte("fin edition"), 1);
    // The selection follows the edited row and ends on the last one, data row 1.
    EXPECT_EQ(Selection(), QList<uint32_t>({1}));
    EXPECT_EQ(liste->Mode(), MODE_AUCUN);
    EXPECT_GE(doubles, 1);
}

TEST_F(ListeSaisie, ModificationRefuseeEtExceptionDansLaProcedure)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecModification));
    dynamic_cast<TInfoColonneCallbacks*>(liste->ColParNum(1))
        ->SetDrawCellEdition(TSorvEditCellProcObj([](TSorvStringList*, int, int, TypeToucheDeValidation&, bool&) {
            // Stands for an edit procedure that fails halfway; the exception must not leave the
            // list in edit mode.
            throw EAbort("panne");
        }));
    liste->SurRequeteModification = [](auto*, TListCoord) { return false; };
    QTest::mouseDClick(liste, Qt::LeftButton, {}, Centre(0, 2));
    // The host is asked first, so a refusal means neither the event nor the procedure runs.
    EXPECT_EQ(Compte("modification"), 0);
    liste->SurRequeteModification = nullptr;
    QTest::mouseDClick(liste, Qt::LeftButton, {}, Centre(0, 2));
    // The modification is announced although the edit then fails.
    EXPECT_EQ(Compte("modification"), 1);
    EXPECT_FALSE(liste->SaisieCelluleEnCours());
    EXPECT_EQ(liste->Mode(), MODE_AUCUN) << "back at rest after the failure";
}

TEST_F(ListeSaisie, SelectionPendantUneSaisieLaTermine)
{
    // A selection request while a cell edit runs ends the edit and is refused.
    liste->SetSorvOptions(Opt(TSorvOption::AvecModification));
    // Starts as true so that the test also fails if the procedure never runs.
    bool accorde = true;
    dynamic_cast<TInfoColonneCallbacks*>(liste->ColParNum(1))
        ->SetDrawCellEdition(TSorvEditCellProcObj([&](TSorvStringList* l, int, int, TypeToucheDeValidation&, bool& c) {
            accorde = l->RequeteSelection({1, l->RowDeLigne(5)});
            c = false;
        }));
    QTest::mouseDClick(liste, Qt::LeftButton, {}, Centre(0, 2));
    EXPECT_FALSE(accorde);
}

TEST_F(ListeSaisie, FantomeSuitLesLignesAvecShowSorvLigne)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecSuppression));
    // With this on, the ghost asks for its text again as the mouse passes over other rows, instead
    // of keeping the text of the row where the drag began.
    liste->ShowSorvLigne = true;
    liste->SurAccederInfoFantome = [this](TSorvCustomAbstractList*, int, int r) {
        // The row may be a title row, for which the subtraction would give a negative index, so it
        // is checked before the records are read.
        return r >= liste->FixedRows() ? hote->Articles[liste->LigneDonnee(r) - 1][0] : QString();
    };
    const QPoint depart = Centre(1, 2);
    QTest::mousePress(liste, Qt::LeftButton, {}, depart);
    QTest::mouseMove(liste, Centre(1, 4));
    ASSERT_NE(liste->Fantome(), nullptr);
    EXPECT_EQ(liste->Fantome()->Texte(), QStringLiteral("Nom 4"));
    // Inside the list the ghost is yellow in this mode, where the ordinary deletion ghost is navy.
    EXPECT_EQ(liste->Fantome()->CouleurFond(), clJaune);
    EXPECT_EQ(liste->Fantome()->CouleurForme(), clNoir);
    QTest::mouseMove(liste, QPoint(liste->width() + 20, 30));
    EXPECT_EQ(liste->Fantome()->CouleurFond(), clRouge);
    EXPECT_EQ(liste->Fantome()->Texte(), QString(12, QLatin1Char(' '))) << "no cell under the mouse";
    QTest::mouseRelease(liste, Qt::LeftButton, {}, QPoint(liste->width() + 20, 30));
    EXPECT_EQ(Compte("suppression"), 1);
}

TEST_F(ListeSaisie, MenuContextuelSeulementSurUneLigneSelectionnee)
{
    Selectionner({3});
    // The event is marked accepted before sending, so a false result can only come from something
    // ignoring it.
    auto demander = [&](int ligne, QContextMenuEvent::Reason raison) {
        QContextMenuEvent e(raison, Centre(1, ligne), liste->mapToGlobal(Centre(1, ligne)));
        e.setAccepted(true);
        QApplication::sendEvent(liste, &e);
        return e.isAccepted();
    };
    // An ignored event is passed on by Qt to the parent widget, which may open its own menu; an
    // accepted one stops at the list.
    EXPECT_FALSE(demander(3, QContextMenuEvent::Mouse)) << "no menu of its own: goes to the parent";
    EXPECT_TRUE(demander(4, QContextMenuEvent::Mouse)) << "not selected: opens nothing";
    EXPECT_TRUE(demander(3, QContextMenuEvent::Keyboard)) << "from the keyboard: opens nothing";
}

TEST_F(ListeSaisie, BarresDeDefilement)
{
    hote->Articles.clear();
    for (int i = 0; i < 100; ++i)
        hote->Articles << QStringList{QString::number(i)};
    liste->SetNombreLignes(100);
    // The list has a bar for each direction, so the orientation picks the right one.
    QScrollBar* v = nullptr;
    for (QScrollBar* b : liste->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical)
            v = b;
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    // The bar covers a constant range whatever the number of rows; the top row is scaled into it.
    EXPECT_EQ(v->maximum(), 32767);
    EXPECT_EQ(v->value(), 0);
    liste->SetTopRow(1000);
    // A top row beyond the end is held to the last one that still fills the view, and the bar then
    // stands at its maximum.
    EXPECT_EQ(liste->TopRow(), liste->MaxTopRow());
    EXPECT_EQ(v->value(), 32767);
    v->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(liste->TopRow(), 1);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is the number of fully visible rows, V, so the top goes from 1 to 1 + V; the single
    // step back below gives V.
    EXPECT_EQ(liste->TopRow(), 1 + liste->VisibleRowCount());
    v->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(liste->TopRow(), liste->VisibleRowCount());
    // The bar is set from the row the list settled on, so it may differ from where the action
    // alone would have put it.
    EXPECT_EQ(v->value(), PositionBarre(liste->TopRow(), 1, liste->MaxTopRow()));
    // Ctrl+Down scrolls without selecting.
    QTest::keyClick(liste, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(liste->TopRow(), liste->VisibleRowCount() + 1);
    EXPECT_TRUE(Selection().isEmpty());
}

TEST(ListeUneColonne, DefilementAuPixel)
{
    TSorvStringList l;
    l.SetFixedCols(0);
    // One column of 600 pixels in a list 200 wide: scrolling by whole columns could never show its
    // right part, so the offset is in pixels.
    l.AjouterInfoColonne(new TInfoColonne(QStringLiteral("Large"), 600, QString()));
    l.SetNombreLignes(3);
    l.resize(200, 100);
    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    QList<int> decalages;
    l.SurDecalageHorizontal = [&](auto*, int d) { decalages << d; };
    QScrollBar* h = nullptr;
    for (QScrollBar* b : l.findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal)
            h = b;
    ASSERT_NE(h, nullptr);
    // The range is the hidden part of the column, its width less the visible width.
    EXPECT_EQ(h->maximum(), 600 - l.ZoneClient().width());
    EXPECT_EQ(h->pageStep(), l.ZoneClient().width());
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step is the width of the digit 0 in the list's font, so the expected value is measured
    // rather than fixed.
    const int pas = l.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    EXPECT_EQ(l.OffsetHorizontal(), pas);
    // The title row moves with the data.
    EXPECT_EQ(l.CellRect(0, 0).left(), -pas);
    EXPECT_EQ(l.CellRect(0, 2).left(), -pas);
    h->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(l.OffsetHorizontal(), h->maximum());
    l.SetOffsetHorizontal(100000);
    EXPECT_EQ(l.OffsetHorizontal(), h->maximum());
    // Two events for three movements: the last request was held to the maximum, where the list
    // already stood.
    EXPECT_EQ(decalages, QList<int>({pas, h->maximum()}));
}

TEST_F(ListeSaisie, DeplacementDeColonneALaSouris)
{
    liste->SetOptions(liste->Options() | Go(TListOption::goColMoving));
    // Gives the moved column a width of its own, so the check after the move can tell it from the
    // others.
    liste->SetColWidths(1, 90); // Prénom, by the user
    QList<std::pair<int, int>> deplacees;
    liste->OnColumnMoved = [&](auto*, int de, int vers) { deplacees << std::make_pair(de, vers); };
    QTest::mousePress(liste, Qt::LeftButton, {}, CentreGrille(1, 0));
    QTest::mouseMove(liste, CentreGrille(2, 0));
    QTest::mouseRelease(liste, Qt::LeftButton, {}, CentreGrille(2, 0));
    ASSERT_EQ(deplacees.size(), 1);
    // The event gives grid columns, counted from 0, while the display ranks checked next count
    // from 1: grid column 2 is display rank 3.
    EXPECT_EQ(deplacees[0], std::make_pair(1, 2));
    EXPECT_EQ(liste->NomColParRangAffiche(2), QStringLiteral("Age"));
    EXPECT_EQ(liste->NomColParRangAffiche(3), QStringLiteral("Prénom"));
    EXPECT_EQ(liste->NumColParRang(2), 3) << "rank order: after its new left neighbour";
    EXPECT_EQ(liste->NumColParRang(3), 2);
    EXPECT_EQ(liste->ColWidths(2), 90) << "the width moves with the column";
    // A refusing query keeps the columns in place.
    liste->PeutDeplacerColonne = [](auto*, int, int) { return false; };
    QTest::mousePress(liste, Qt::LeftButton, {}, CentreGrille(1, 0));
    QTest::mouseRelease(liste, Qt::LeftButton, {}, CentreGrille(2, 0));
    // Still the single move from before, so the refused one raised no event.
    EXPECT_EQ(deplacees.size(), 1);
}

TEST_F(ListeSaisie, PerteDuFocusAbandonneLeGlisser)
{
    liste->SetSorvOptions(Opt(TSorvOption::AvecSuppression));
    const QPoint depart = Centre(1, 3);
    QTest::mousePress(liste, Qt::LeftButton, {}, depart);
    QTest::mouseMove(liste, depart + QPoint(10, 0));
    ASSERT_NE(liste->Fantome(), nullptr);
    QFocusEvent perte(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // Losing the focus must clear both ghost and mode at once, as the button release may never
    // reach the list.
    QApplication::sendEvent(liste, &perte);
    EXPECT_EQ(liste->Fantome(), nullptr);
    EXPECT_EQ(liste->Mode(), MODE_AUCUN);
    QTest::mouseRelease(liste, Qt::LeftButton, {}, QPoint(-30, 40));
    // The release comes from outside the list, where it would have deleted, but the drag is
    // already over.
    EXPECT_EQ(Compte("suppression"), 0);
}
