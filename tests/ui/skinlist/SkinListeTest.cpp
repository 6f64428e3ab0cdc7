// The skinned list: composition and layout, skin colours, counters, free
// zone, action and level buttons, the copy button.

#include "../lists/HoteListe.h"

#include "ui/colour/UtilitairesCouleur.h"
#include "ui/skinlist/SkinListe.h"

#include <QClipboard>
#include <QMouseEvent>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::tests;

namespace {

// Drives the skinned list through its public methods and checks what shows outside: geometry,
// colours, captions, clipboard text and events. TListeSkin gives each test a shown list of 320 by
// 200 pixels with a host of four records, and TListeTri adds a journal of the sort events. The
// counters are written during a paint, so a test must call Peindre before it reads them. The sort
// cursors are moved in turn by program, by mouse events sent to them, by a click on their panel
// and from the menu.
struct TListeSkin {
    TKorSkinListe Skin;
    // Built after Skin, whose inner list it receives; the order of these two members matters.
    THoteListe Hote{Skin.Liste(), 4};
    TListeSkin()
    {
        Skin.resize(320, 200);
        Skin.show();
    }
    // A paint runs the counters.
    void Peindre() { Skin.Liste()->grab(); }
};

TEST(SkinListe, LayoutAroundTheInnerList)
{
    TListeSkin l;
    TKorSkinListe& s = l.Skin;
    // 302 by 182 pixels: of the 18 taken from each side, one is the border and 17 are the bar
    // panel.
    EXPECT_EQ(s.Liste()->geometry(), QRect(1, 1, 320 - 18, 200 - 18));
    EXPECT_EQ(s.AscenseurV()->geometry(), QRect(320 - 17, 0, 17, 200 - 17));
    EXPECT_EQ(s.AscenseurH()->geometry(), QRect(0, 200 - 17, 320 - 17, 17));
    EXPECT_TRUE(s.Arrondi().GetCoinsArrondis().Contient(TCoinsArrondisKind::akBasDroit));
    // The inner list shows no bars of its own; those of the skinned list scroll it.
    EXPECT_EQ(s.Liste()->ScrollBars(), TScrollStyle::ssNone);

    // The sort panel pushes everything down by 14 pixels.
    s.SetNombreTris(1);
    EXPECT_EQ(s.PanelTri()->geometry(), QRect(1, 1, 318, 13));
    // The top goes from 1 to 15 and the height from 182 to 168, so the bottom edge stays where it
    // was.
    EXPECT_EQ(s.Liste()->geometry(), QRect(1, 15, 302, 200 - 14 - 1 - 17));
    s.SetNombreTris(0);

    // One bar panel gone: square corner; the list takes the room.
    s.SetScrollBars(TScrollStyle::ssVertical);
    // Both counters are switched off as well before the horizontal panel is expected to be gone.
    s.LibelleExtraction().SetVisible(false);
    s.LibelleSelection().SetVisible(false);
    EXPECT_TRUE(s.AscenseurH()->isHidden());
    EXPECT_FALSE(s.Arrondi().GetCoinsArrondis().Contient(TCoinsArrondisKind::akBasDroit));
    // The height goes from 182 to 198: the 17 pixels of the panel come back, less one for the
    // bottom border.
    EXPECT_EQ(s.Liste()->geometry(), QRect(1, 1, 302, 200 - 2));
    EXPECT_EQ(s.ScrollBars(), TScrollStyle::ssVertical);
}

TEST(SkinListe, ColoursOfTheSet)
{
    TListeSkin l;
    // No skin has been given, and the list already wears this set.
    const TJeuxCouleurs& o = JeuCouleursOlive();
    TSorvStringList* i = l.Skin.Liste();
    EXPECT_EQ(i->FixedColor(), o.CouleurLight);
    EXPECT_EQ(i->CouleurPoliceFixe, o.CouleurFoncee);
    EXPECT_EQ(i->CouleurLignes, o.CouleurMoyen1);
    EXPECT_EQ(i->Color(), TColor(0xFFFFFF));
    EXPECT_EQ(l.Skin.Color(), VersQColor(o.CouleurMoyen1));
    // A copy of the picture, kept so that the pixels can be compared once the colours have
    // changed.
    const QImage avant = l.Skin.Bouton(TBoutonListe::Copie)->Strip().Image;
    const TJeuxCouleurs& v = JeuCouleursViolette();
    l.Skin.AppliquerJeuCouleurs(v);
    // The button pictures, drawn in "Olive", take the new set.
    EXPECT_NE(l.Skin.Bouton(TBoutonListe::Copie)->Strip().Image, avant);
    EXPECT_EQ(i->FixedColor(), v.CouleurLight);
    EXPECT_EQ(l.Skin.LibelleZoneLibre().CouleurFond(), VersQColor(v.CouleurLight));
}

TEST(SkinListe, CountersFollowRowsAndSelection)
{
    TListeSkin l;
    l.Peindre();
    EXPECT_EQ(l.Skin.LibelleExtraction().Caption(), QStringLiteral("4"));
    EXPECT_EQ(l.Skin.LibelleSelection().Caption(), QStringLiteral("0"));
    // Selecting changes no caption by itself here; the paint that follows brings the counter to 1.
    l.Skin.Liste()->SelectionnerLigne(2);
    l.Peindre();
    EXPECT_EQ(l.Skin.LibelleSelection().Caption(), QStringLiteral("1"));

    // Without selection the selection counter is left alone.
    l.Skin.Liste()->SetSorvOptions(l.Skin.Liste()->SorvOptions() | Opt(TSorvOption::SansSelection));
    l.Skin.Liste()->SelectionnerLigne(3);
    // Lowers the row count from 4 to 2, so that one counter has something to follow while the
    // other must keep its old 1.
    l.Skin.SetNombreLignes(2);
    l.Peindre();
    EXPECT_EQ(l.Skin.LibelleExtraction().Caption(), QStringLiteral("2"));
    EXPECT_EQ(l.Skin.LibelleSelection().Caption(), QStringLiteral("1"));

    // A counter the host writes itself.
    l.Skin.LibelleExtraction().SetAutomatique(false);
    // The paint below would write 2 over this text if the counter were still automatic.
    l.Skin.LibelleExtraction().SetCaption(QStringLiteral("12 / 40"));
    l.Peindre();
    EXPECT_EQ(l.Skin.LibelleExtraction().Caption(), QStringLiteral("12 / 40"));
}

TEST(SkinListe, FreeZoneOnlyWhenScrolledToTheTop)
{
    TListeSkin l;
    TInfosZoneLibre& z = l.Skin.LibelleZoneLibre();
    z.SetCaption(QStringLiteral("Aucun élève"));
    EXPECT_TRUE(z.Panel()->isHidden()); // not visible yet
    z.SetVisible(true);
    ASSERT_FALSE(z.Panel()->isHidden());
    const TAxeGrille al = l.Skin.Liste()->AxeLignes();
    // The zone starts one line's thickness below the end of the grid and fills the inner list down
    // to its bottom edge.
    EXPECT_EQ(z.Panel()->y(), l.Skin.Liste()->y() + al.FinGrille() + al.Ligne);
    EXPECT_EQ(z.Panel()->geometry().bottom(), l.Skin.Liste()->geometry().bottom());

    // Many rows: scrolled down the zone goes, back at the top it returns.
    l.Skin.resize(320, 120);
    l.Skin.SetNombreLignes(3);
    EXPECT_FALSE(z.Panel()->isHidden());
    // Three rows of 30 take 90 pixels of an inner list about 100 high, before the title row is
    // counted. That makes the list scrollable and leaves no room for the zone.
    l.Skin.Liste()->SetDefaultRowHeight(30);
    l.Skin.Liste()->SetTopRow(2);
    ASSERT_EQ(l.Skin.Liste()->TopRow(), 2);
    EXPECT_TRUE(z.Panel()->isHidden());
    l.Skin.Liste()->SetTopRow(1);
    EXPECT_TRUE(z.Panel()->isHidden()); // no room left under three rows of 30
    // With a single row there is room again below the grid, and the zone comes back without
    // another SetVisible.
    l.Skin.SetNombreLignes(1);
    EXPECT_FALSE(z.Panel()->isHidden());
    // An empty caption hides the zone even though it is still set visible and has room.
    z.SetCaption(QString());
    EXPECT_TRUE(z.Panel()->isHidden());
}

TEST(SkinListe, LevelButtons)
{
    TListeSkin l;
    TKorSkinListe& s = l.Skin;
    int clics = 0;
    s.OnBoutonNiveauClick = [&](TKorSkinListe* e) {
        EXPECT_EQ(e, &s);
        ++clics;
    };
    // Numbers out of range are refused, not brought to the nearest limit: the count stays 0 in
    // both cases.
    for (int refuse : {6, -1}) {
        s.SetNombreNiveaux(refuse);
        EXPECT_EQ(s.NombreNiveaux(), 0);
    }
    s.SetNombreNiveaux(3);
    ASSERT_EQ(s.NombreNiveaux(), 3);
    // Creating the levels makes the first one current.
    EXPECT_EQ(s.NiveauCourant(), 1);
    // Button i shows 3 - i, laid out from the bottom: "1, 2, 3" from the top.
    QList<std::pair<int, QString>> parY;
    for (int i = 0; i < 3; ++i)
        parY << std::pair{s.BoutonNiveau(i)->y(), s.BoutonNiveau(i)->Caption()};
    // Pairs are ordered by their first member, the vertical position, so the captions then read
    // from top to bottom.
    std::sort(parY.begin(), parY.end());
    EXPECT_EQ(parY[0].second, QStringLiteral("1"));
    EXPECT_EQ(parY[1].second, QStringLiteral("2"));
    EXPECT_EQ(parY[2].second, QStringLiteral("3"));
    EXPECT_EQ(s.BoutonNiveau(3), nullptr);

    s.SetNiveauCourant(0); // no without-total button
    EXPECT_EQ(s.NiveauCourant(), 1);
    // Level 4 does not exist among three, so the current level is kept.
    s.SetNiveauCourant(4);
    EXPECT_EQ(s.NiveauCourant(), 1);
    // Button 0 shows level 3 - 0, hence 3 and not 1.
    s.BoutonNiveau(0)->Click();
    EXPECT_EQ(s.NiveauCourant(), 3);
    // Only the click raises the event; creating the levels and the two refused changes raised
    // none.
    EXPECT_EQ(clics, 1);

    s.SetAvecBoutonSansCumul(true);
    ASSERT_NE(s.BoutonSansCumul(), nullptr);
    // Button 2 is the highest of the level buttons, so this one stands above them all.
    EXPECT_LT(s.BoutonSansCumul()->y(), s.BoutonNiveau(2)->y());
    s.BoutonSansCumul()->Click();
    // Level 0 can be reached now that its button exists; the same value was refused above.
    EXPECT_EQ(s.NiveauCourant(), 0);
    EXPECT_EQ(clics, 2);

    s.SetHintBoutonNiveau(2, QStringLiteral("Par classe"));
    EXPECT_EQ(s.HintBoutonNiveau(2), QStringLiteral("Par classe"));
    // Hints go by level and buttons by index: level 2 of three is button 3 - 2 = 1.
    EXPECT_EQ(s.BoutonNiveau(1)->toolTip(), QStringLiteral("Par classe"));
    s.SetHintBoutonNiveau(4, QStringLiteral("ignoré"));
    // A hint for a level that does not exist is dropped, and reading it gives an empty text.
    EXPECT_EQ(s.HintBoutonNiveau(4), QString());

    // One level: current level 1; none: the without-total button goes and
    // the current level stays.
    s.SetNombreNiveaux(1);
    // The current level was 0 until here; changing the number of levels brings it back to 1.
    EXPECT_EQ(s.NiveauCourant(), 1);
    s.SetNombreNiveaux(0);
    EXPECT_EQ(s.BoutonSansCumul(), nullptr);
    EXPECT_EQ(s.NiveauCourant(), 1);
    s.SetAvecBoutonSansCumul(true); // refused without levels
    EXPECT_EQ(s.BoutonSansCumul(), nullptr);
}

TEST(SkinListe, ActionButtonsAndCopy)
{
    TListeSkin l;
    TKorSkinListe& s = l.Skin;
    ASSERT_TRUE(s.AvecBouton(TBoutonListe::Copie));
    EXPECT_EQ(s.Bouton(TBoutonListe::Copie)->toolTip(), QStringLiteral("Copier la liste"));
    // Scrolls the first record out of view, so that the copied text shows the export starts with
    // it all the same.
    l.Skin.Liste()->SetTopRow(2);
    s.Bouton(TBoutonListe::Copie)->Click();
    const QString texte = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Nom\tPrénom\tAge\r\n\"Nom 1\"")));
    // One line end for the titles and one for each of the four records.
    EXPECT_EQ(texte.count(QStringLiteral("\r\n")), 5);
    s.SetAvecBouton(TBoutonListe::Copie, false);
    // A button taken away is no longer returned, so callers must expect null from Bouton.
    EXPECT_EQ(s.Bouton(TBoutonListe::Copie), nullptr);

    QStringList journal;
    s.OnBoutonCleClick = [&](auto*) { journal << "cle"; };
    s.OnBoutonCrayonClick = [&](auto*) { journal << "crayon"; };
    s.OnBoutonStatClick = [&](auto*) { journal << "stat"; };
    for (TBoutonListe b : {TBoutonListe::Cle, TBoutonListe::Crayon, TBoutonListe::Stat})
        s.SetAvecBouton(b, true);
    // Key above pencil above statistics.
    EXPECT_LT(s.Bouton(TBoutonListe::Cle)->y(), s.Bouton(TBoutonListe::Crayon)->y());
    EXPECT_LT(s.Bouton(TBoutonListe::Crayon)->y(), s.Bouton(TBoutonListe::Stat)->y());
    // The bar itself begins below the buttons, which share the vertical panel with it.
    EXPECT_GT(s.AscenseurV()->Barre()->y(), s.Bouton(TBoutonListe::Stat)->y());
    s.Bouton(TBoutonListe::Cle)->Click();
    s.Bouton(TBoutonListe::Crayon)->Click();
    // The pencil comes up again after its click, while the statistics button stays down until it
    // is clicked a second time.
    EXPECT_FALSE(s.Bouton(TBoutonListe::Crayon)->Down());
    s.Bouton(TBoutonListe::Stat)->Click();
    EXPECT_TRUE(s.EstStatistique());
    s.Bouton(TBoutonListe::Stat)->Click();
    EXPECT_FALSE(s.EstStatistique());
    // The statistics event is raised on both clicks, when switched on and when switched off.
    EXPECT_EQ(journal, (QStringList{"cle", "crayon", "stat", "stat"}));
    EXPECT_FALSE(s.EstDeployee());
}

TEST(SkinListe, IdealWidthAndScrollRange)
{
    TListeSkin l;
    TKorSkinListe& s = l.Skin;
    // 1 + 3 columns of 70 with lines between + the vertical panel.
    const int ligne = s.Liste()->AxeColonnes().Ligne;
    // Three columns have two lines between them, so the total is 228 pixels plus twice the line's
    // thickness.
    EXPECT_EQ(s.GetLargeurTotale(), 1 + 3 * 70 + 2 * ligne + 17);
    EXPECT_EQ(s.LargeurColIdealeParNom(QStringLiteral("Inconnue")), 0);
    // The ideal width is the column's own 70 plus whatever the control's 320 pixels leave unused.
    // An unknown name gives 0.
    EXPECT_EQ(s.LargeurColIdealeParNom(QStringLiteral("Age")), 320 + 70 - s.GetLargeurTotale());

    // Vertical bar: disabled while all rows fit, enabled with many.
    EXPECT_FALSE(s.AscenseurV()->Barre()->isEnabled());
    // The host's records are replaced before the row count is raised, so that a row drawn
    // afterwards finds its record.
    l.Hote.Articles.clear();
    for (int i = 0; i < 40; ++i)
        l.Hote.Articles << QStringList{QString::number(i), QString(), QString()};
    s.SetNombreLignes(40);
    EXPECT_TRUE(s.AscenseurV()->Barre()->isEnabled());
    s.Liste()->SetTopRow(5);
    const TAxeGrille al = s.Liste()->AxeLignes();
    // The bar counts pixels from 1. With row 5 at the top, rows 1 to 4 are scrolled away, hence
    // four times a row and its line.
    EXPECT_EQ(s.AscenseurV()->Barre()->value(), 1 + 4 * (al.TailleDefaut + al.Ligne));
    // Moving the bar scrolls the list.
    s.AscenseurV()->Barre()->setValue(1 + 10 * (al.TailleDefaut + al.Ligne));
    // The same reckoning backwards: ten rows scrolled away put row 11 at the top.
    EXPECT_EQ(s.Liste()->TopRow(), 11);
}

} // namespace

namespace {

// Keeps the two sort events as short texts in one list, so that a test can check their kind,
// number and order together.
struct TListeTri : TListeSkin {
    QStringList Evenements;
    TListeTri()
    {
        Skin.SurTrierColonnes = [this](auto*, const TypeTrisChanges& t) { Noter("trier", t); };
        Skin.SurInverserTri = [this](auto*, const TypeTrisChanges& t) { Noter("inverser", t); };
    }
    // Writes the kind, then the numbers of the cursors concerned: cursors 1 and 2 sorted together
    // give "trier 1,2".
    void Noter(const char* AQuoi, const TypeTrisChanges& t)
    {
        QStringList n;
        for (int i : t)
            n << QString::number(i);
        Evenements << QStringLiteral("%1 %2").arg(QLatin1String(AQuoi), n.join(','));
    }
    // Gives the column's number, which SetColonne expects. It is not the displayed rank, which
    // RangAfficheColParNum derives from it. The names hold accents, hence the conversion from
    // UTF-8.
    int Col(const char* ANom) { return Skin.Liste()->NumColParNom(QString::fromUtf8(ANom)); }
};

TEST(SkinListeTri, TwoCursorsSwapWithOneEvent)
{
    TListeTri l;
    TKorSkinListe& s = l.Skin;
    s.SetNombreTris(2);
    ASSERT_NE(s.CurseurTri(2), nullptr);
    s.SetNomColParNumTri(1, QStringLiteral("Nom"));
    EXPECT_TRUE(l.Evenements.isEmpty()); // cursor 2 has no column yet
    s.SetNomColParNumTri(2, QStringLiteral("Age"));
    // The sort waits until both cursors have a column, then names both in a single event.
    EXPECT_EQ(l.Evenements, QStringList{"trier 1,2"});
    l.Evenements.clear();

    // The same column again by program: nothing.
    s.SetNomColParNumTri(2, QStringLiteral("Age"));
    EXPECT_TRUE(l.Evenements.isEmpty());

    // Cursor 2 dropped on cursor 1's column: they swap, one event.
    s.CurseurTri(2)->SetColonne(l.Col("Nom"), true);
    // Cursor 1 takes "Age", which cursor 2 has just left. Both sorts change, yet the host is told
    // once and so sorts once.
    EXPECT_EQ(l.Evenements, QStringList{"trier 1,2"});
    EXPECT_EQ(s.NomColParNumTri(1), QStringLiteral("Age"));
    EXPECT_EQ(s.NomColParNumTri(2), QStringLiteral("Nom"));
    l.Evenements.clear();

    // Dropped on its own column: the order is reversed.
    s.CurseurTri(1)->SetColonne(l.Col("Age"), true);
    // Dropping a cursor on its own column reverses the order, whereas naming the same column by
    // program above did nothing.
    EXPECT_EQ(l.Evenements, QStringList{"inverser 1"});
    // On a free column: a new sort by that cursor.
    s.CurseurTri(1)->SetColonne(l.Col("Prénom"), true);
    EXPECT_EQ(l.Evenements, (QStringList{"inverser 1", "trier 1"}));

    // Placed over its column's title, centred.
    TCurseurTri* c = s.CurseurTri(1);
    // Displayed ranks count from 1 and CellRect columns from 0, hence the - 1.
    const QRect titre = s.Liste()->CellRect(s.Liste()->RangAfficheColParNum(l.Col("Prénom")) - 1, 0);
    // The title belongs to the inner list and the cursor to the sort panel; both are brought to
    // the skinned list's coordinates to be compared.
    const int centreColonne = s.Liste()->mapTo(&s, titre.center()).x();
    // The picture's axis is its fifth column (9 pixels wide).
    EXPECT_NEAR(s.PanelTri()->mapTo(&s, c->geometry().topLeft()).x() + 4, centreColonne, 2);
}

TEST(SkinListeTri, HiddenColumnMovesTheCursorToTheNearestLowerRank)
{
    TListeTri l;
    TKorSkinListe& s = l.Skin;
    s.SetNombreTris(1);
    s.SetNomColParNumTri(1, QStringLiteral("Age"));
    EXPECT_EQ(l.Evenements, QStringList{"trier 1"});
    s.SetColVisibleParNum(l.Col("Age"), false);
    // "Age" had rank 3, so the cursor falls back to rank 2. The sort column has changed, so the
    // host gets a new sort event.
    EXPECT_EQ(s.NomColParNumTri(1), QStringLiteral("Prénom"));
    EXPECT_EQ(l.Evenements, (QStringList{"trier 1", "trier 1"}));

    // Out-of-range numbers and other cursors are ignored.
    s.CurseurTri(1)->SetColonne(9, true);
    // No column has number 9, so the cursor stays where it was.
    EXPECT_EQ(s.NomColParNumTri(1), QStringLiteral("Prénom"));
    EXPECT_EQ(s.CurseurTri(2), nullptr);
    s.SetNomColParNumTri(2, QStringLiteral("Nom"));
    // With one sort there is no cursor 2: the column given to it is dropped and reading it back
    // gives an empty name.
    EXPECT_EQ(s.NomColParNumTri(2), QString());
    s.SetLibelleParNumTri(1, QStringLiteral("Tri"));
    EXPECT_EQ(s.LibelleParNumTri(1), QStringLiteral("Tri"));
    EXPECT_EQ(s.LibelleParNumTri(3), QString());
}

} // namespace

namespace {

// Sends one mouse event straight to a widget, at a point in its own coordinates. As in Qt's own
// events, a move names no button but keeps the left one held, and a release holds none.
void Souris(QWidget* AW, QEvent::Type AType, QPoint APos)
{
    const Qt::MouseButton b = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons bs = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(AType, APos, AW->mapToGlobal(APos), b, bs, Qt::NoModifier);
    QCoreApplication::sendEvent(AW, &e);
}

TEST(SkinListeTri, DraggingACursorOverATitle)
{
    TListeTri l;
    TKorSkinListe& s = l.Skin;
    s.SetNombreTris(1);
    s.SetNomColParNumTri(1, QStringLiteral("Nom"));
    // Drops the event of the first sort, so that only the drag is counted below.
    l.Evenements.clear();
    TCurseurTri* c = s.CurseurTri(1);
    const QRect titre = s.Liste()->CellRect(s.Liste()->RangAfficheColParNum(l.Col("Age")) - 1, 0);
    // The middle of the "Age" title, expressed in the sort panel's coordinates, where the cursor
    // moves.
    const int cible = s.PanelTri()->mapFrom(&s, s.Liste()->mapTo(&s, titre.center())).x();
    Souris(c, QEvent::MouseButtonPress, QPoint(8, 5));
    EXPECT_TRUE(c->Glisse());
    // Positions are relative to the cursor, so the sum comes down to cible - c->x(). With the
    // cursor at 30 and the target at 170, the move is sent at 140.
    Souris(c, QEvent::MouseMove, QPoint(8 + cible - (c->x() + 8), 5));
    // The cursor has followed the mouse, so the release is given at the point where it was
    // grabbed.
    Souris(c, QEvent::MouseButtonRelease, QPoint(8, 5));
    EXPECT_FALSE(c->Glisse());
    EXPECT_EQ(s.NomColParNumTri(1), QStringLiteral("Age"));
    EXPECT_EQ(l.Evenements, QStringList{"trier 1"});
}

} // namespace

namespace {

TEST(SkinListe, DataHintsOnlyWhenTheTextDoesNotFit)
{
    TListeSkin l;
    TKorSkinListe& s = l.Skin;
    TSorvStringList* i = s.Liste();
    // CellRect counts from the client zone's corner, so the zone's own offset is added to get a
    // point in the widget.
    const QPoint nom2 = i->CellRect(0, 2).center() + i->ZoneClient().topLeft();
    const QPoint age2 = i->CellRect(2, 2).center() + i->ZoneClient().topLeft();
    const QPoint titre = i->CellRect(0, 0).center() + i->ZoneClient().topLeft();

    // No provider: never a hint.
    s.HintDonnee(nom2);
    // The cell -1, -1 means that no hint is shown.
    EXPECT_EQ(s.DerniereCelluleHint(), (TListCoord{-1, -1}));
    EXPECT_TRUE(i->toolTip().isEmpty());

    QList<QList<int>> appels;
    QString reponse = QStringLiteral("court");
    int largeurSup = 0;
    // The answer and the extra width are read by reference at each call, so the test changes them
    // between two requests.
    s.SurAccederHint = [&](QObject*, int c, int r, QString& n, int& sup) {
        appels << QList<int>{c, r};
        EXPECT_EQ(n, i->NomColParRangAffiche(c));
        sup = largeurSup;
        return reponse;
    };
    s.HintDonnee(nom2); // fits in 70 pixels
    // The provider gets the displayed rank, counted from 1: grid column 0 is asked for as 1, while
    // the row stays 2.
    EXPECT_EQ(appels, (QList<QList<int>>{{1, 2}}));
    EXPECT_EQ(s.DerniereCelluleHint(), (TListCoord{-1, -1}));

    // The extra 80 pixels are wider than the 70 pixel column by themselves, so even a short text
    // no longer fits.
    largeurSup = 80; // the host draws more than the text
    s.HintDonnee(nom2);
    EXPECT_EQ(s.DerniereCelluleHint(), (TListCoord{0, 2}));
    EXPECT_EQ(i->toolTip(), QStringLiteral("court"));
    s.HintDonnee(nom2); // same cell: not asked again
    EXPECT_EQ(appels.size(), 2);

    largeurSup = 0;
    // The extra width is back to 0 and the text would fit: the hint over "Age" comes from this
    // handler's consent.
    s.SurAutoriserHint = [&](auto*, int r, const QString& n) { return r == 2 && n == QStringLiteral("Age"); };
    s.HintDonnee(age2);
    EXPECT_EQ(s.DerniereCelluleHint(), (TListCoord{2, 2}));

    s.HintDonnee(titre);
    EXPECT_EQ(s.DerniereCelluleHint(), (TListCoord{-1, -1}));
    EXPECT_TRUE(i->toolTip().isEmpty());
    // Two requests for the name and one for the age; the title row is left without asking the
    // provider.
    EXPECT_EQ(appels.size(), 3);
}

} // namespace

namespace {

TEST(SkinListeTri, ClickOnThePanelAndTheSortMenu)
{
    TListeTri l;
    TKorSkinListe& s = l.Skin;
    // Gives a point on the sort panel right above the middle of a column's title. Only the
    // horizontal position counts; 5 lies within the panel's height of 13.
    auto surTitre = [&](const char* ANom) {
        const QRect t = s.Liste()->CellRect(s.Liste()->RangAfficheColParNum(l.Col(ANom)) - 1, 0);
        return QPoint(s.PanelTri()->mapFrom(&s, s.Liste()->mapTo(&s, t.center())).x(), 5);
    };
    s.SetNombreTris(1);
    EXPECT_EQ(s.MenuTri(), nullptr);
    // A single cursor leaves nothing to choose, so the click gives it the column at once, without
    // a menu.
    s.ClicPanelTri(surTitre("Age"));
    EXPECT_EQ(s.NomColParNumTri(1), QStringLiteral("Age"));
    EXPECT_EQ(l.Evenements, QStringList{"trier 1"});

    // Two cursors: the menu opens, each item gives the column to its cursor.
    s.SetNombreTris(2);
    s.SetNomColParNumTri(2, QStringLiteral("Nom"));
    s.SetLibelleParNumTri(2, QStringLiteral("Puis par"));
    ASSERT_NE(s.MenuTri(), nullptr);
    ASSERT_EQ(s.MenuTri()->actions().size(), 2);
    // A cursor without a label of its own gets this default text.
    EXPECT_EQ(s.MenuTri()->actions()[0]->text(), QStringLiteral("Trier"));
    EXPECT_EQ(s.MenuTri()->actions()[1]->text(), QStringLiteral("Puis par"));
    int ouvertures = 0;
    // Takes the place of showing the menu, so the test goes on and triggers the item itself.
    s.OuvrirMenuTri = [&](QPoint) { ++ouvertures; };
    l.Evenements.clear();
    s.ClicPanelTri(surTitre("Prénom"));
    EXPECT_EQ(ouvertures, 1);
    // The click only remembers its column; nothing is sorted until an item is chosen.
    EXPECT_TRUE(l.Evenements.isEmpty());
    s.MenuTri()->actions()[1]->trigger();
    // The item applies to the column clicked before the menu opened, and only cursor 2 moves.
    EXPECT_EQ(s.NomColParNumTri(2), QStringLiteral("Prénom"));
    EXPECT_EQ(l.Evenements, QStringList{"trier 2"});
}

} // namespace
