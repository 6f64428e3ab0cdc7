// The skinned list's companion parts: scrolling from its own bars, the
// inner list's events raised again with the skinned list as sender, the
// skin given by an ancestor, emptying the columns behind a hidden control,
// the context menu, drags over its parts and form scaling.

#include "../lists/HoteListe.h"

#include "ui/colour/UtilitairesCouleur.h"
#include "ui/lists/GeometrieGrille.h"
#include "ui/menus/KorPopupMenu.h"
#include "ui/panels/SkinPanel.h"
#include "ui/skinlist/SkinListe.h"

#include <QApplication>
#include <QTest>
#include <QContextMenuEvent>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::tests;

namespace {

struct TListe {
    TKorSkinListe Skin;
    THoteListe Hote{Skin.Liste(), 40};
    TListe()
    {
        Skin.resize(320, 200);
        Skin.show();
    }
};

TEST(SkinListeDefilement, ThumbPositionOnTheListsScale)
{
    struct Cas {
        int Position, Maximum, Page, Attendu;
    };
    const Cas cas[] = {
        {1, 101, 21, 410},     // 32767 / 80, rounded
        {40, 101, 21, 16384},  // half way
        {80, 101, 21, 32767},  // the last full page
        {81, 101, 21, 32767},  // the bar's last position is beyond: capped
        {5, 10, 10, 0},        // nothing to scroll
    };
    for (const Cas& c : cas)
        EXPECT_EQ(PositionDefilement(c.Position, c.Maximum, c.Page), c.Attendu) << c.Position << " " << c.Maximum;
}

TEST(SkinListeDefilement, BarStepsMoveTheListByLinesAndPages)
{
    TListe l;
    TKorSkinListe& s = l.Skin;
    TSorvStringList* i = s.Liste();
    QScrollBar* b = s.AscenseurV()->Barre();
    ASSERT_TRUE(b->isEnabled());
    const int haut = i->TopRow();

    b->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(i->TopRow(), haut + 1);
    const TAxeGrille al = i->AxeLignes();
    EXPECT_EQ(b->value(), 1 + (al.TailleDefaut + al.Ligne));

    b->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(i->TopRow(), haut + 1 + i->VisibleRowCount());

    // At the end a step further is dropped; a page back still goes.
    i->SetTopRow(i->MaxTopRow());
    ASSERT_EQ(b->value(), b->maximum());
    b->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(i->TopRow(), i->MaxTopRow());
    b->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_LT(i->TopRow(), i->MaxTopRow());
    EXPECT_EQ(b->value(), s.AscenseurV()->Barre()->value());

    // A thumb position goes through the list's 0 .. 32767 scale.
    i->SetTopRow(i->FixedRows());
    b->blockSignals(true);
    b->setValue(b->maximum());
    b->blockSignals(false);
    s.AscenseurV()->Defiler(-1);
    EXPECT_EQ(i->TopRow(), i->MaxTopRow());
}

TEST(SkinListeDefilement, SortCursorHeldAgainstAnEndScrollsAColumn)
{
    TListe l;
    TKorSkinListe& s = l.Skin;
    for (int c = 0; c < 6; ++c)
        l.Hote.AjouterColonne(QStringLiteral("Extra%1").arg(c), 70);
    s.Disposer();
    s.SetNombreTris(1);
    s.SetNomColParNumTri(1, QStringLiteral("Nom"));
    TSorvStringList* i = s.Liste();
    ASSERT_FALSE(s.AscenseurH()->isHidden());
    ASSERT_TRUE(s.AscenseurH()->Barre()->isEnabled());
    TCurseurTri* c = s.CurseurTri(1);
    auto souris = [c](QEvent::Type t, QPoint p) {
        const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, p, c->mapToGlobal(p), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(c, &e);
    };
    const int gauche = i->LeftCol();
    souris(QEvent::MouseButtonPress, QPoint(4, 5));
    // Far beyond the right end: the cursor stays on the panel, the list moves.
    souris(QEvent::MouseMove, QPoint(4 + s.PanelTri()->width() * 2, 5));
    EXPECT_EQ(i->LeftCol(), gauche + 1);
    souris(QEvent::MouseMove, QPoint(4 + s.PanelTri()->width() * 2, 5));
    EXPECT_EQ(i->LeftCol(), gauche + 2);
    EXPECT_LE(c->x() + 4, s.PanelTri()->width());
    // Back against the left end.
    souris(QEvent::MouseMove, QPoint(-s.PanelTri()->width() * 2, 5));
    EXPECT_EQ(i->LeftCol(), gauche + 1);
    souris(QEvent::MouseButtonRelease, QPoint(4, 5));
}

TEST(SkinListeEvenements, InnerEventsComeFromTheSkinnedList)
{
    TListe l;
    TKorSkinListe& s = l.Skin;
    TSorvStringList* i = s.Liste();
    QList<QObject*> emetteurs;
    s.SurSelection = [&](TKorSkinListe* e) { emetteurs << e; };
    s.SurRequeteSelection = [&](TKorSkinListe* e, TListCoord c) {
        emetteurs << e;
        return i->LigneDonnee(c.Y) != 3;
    };
    s.OnColWidthsChanged = [&](TKorSkinListe* e) { emetteurs << e; };

    const QRect r2 = i->CellRect(0, i->RowDeLigne(2));
    QTest::mouseClick(i, Qt::LeftButton, {}, r2.center() + i->ZoneClient().topLeft());
    EXPECT_TRUE(i->EstLigneSelectionnee(2));
    const QRect r3 = i->CellRect(0, i->RowDeLigne(3));
    QTest::mouseClick(i, Qt::LeftButton, {}, r3.center() + i->ZoneClient().topLeft());
    EXPECT_FALSE(i->EstLigneSelectionnee(3));
    i->SetColWidths(0, 90);
    ASSERT_GE(emetteurs.size(), 4);
    for (QObject* e : emetteurs)
        EXPECT_EQ(e, &s);

    // Unassigned again: the inner list's own answer (any row selectable).
    s.SurRequeteSelection = nullptr;
    EXPECT_FALSE(bool(i->SurRequeteSelection));
    QTest::mouseClick(i, Qt::LeftButton, {}, r3.center() + i->ZoneClient().topLeft());
    EXPECT_TRUE(i->EstLigneSelectionnee(3));

    // The edit events keep the inner list as sender: they are the inner list's.
    EXPECT_EQ(&s.SurTerminerEdition(), &i->SurTerminerEdition);
}

TEST(SkinListeSkin, AncestorsSkinGivesTheColourSet)
{
    QWidget forme;
    TKorbsSkinData skin;
    skin.SetSkinJeuxCouleurs(JeuCouleursViolette());
    auto* s = new TKorSkinListe(&forme);
    TJeuxCouleurs jeu;

    // Cell procedures asking before any skin.
    TSorvStringList seule;
    EXPECT_EQ(TKorSkinListe::GetCouleurLegere(&seule), TColor(0xFFFFFF));
    TKorSkinListe::GetJeuxCouleurs(&seule, jeu);
    EXPECT_TRUE(jeu == JeuCouleursSouris());
    EXPECT_EQ(TKorSkinListe::GetCouleurLegere(s->Liste()), TColor(0x808080));
    TKorSkinListe::GetJeuxCouleurs(s->Liste(), jeu);
    EXPECT_TRUE(jeu == JeuCouleursSouris());

    // The first paint takes the form's skin and applies its colours.
    auto* panneau = new TKorCustomSkinPanel(&forme);
    panneau->KorSkinInformations().SetKorSkinData(&skin);
    s->setParent(panneau);
    forme.resize(400, 300);
    s->resize(300, 200);
    forme.show();
    s->grab();
    EXPECT_EQ(s->KorSkinInformations().GetKorSkinData(), &skin);
    EXPECT_EQ(s->Color(), VersQColor(JeuCouleursViolette().CouleurMoyen1));
    EXPECT_EQ(s->Liste()->FixedColor(), JeuCouleursViolette().CouleurLight);
    EXPECT_EQ(TKorSkinListe::GetCouleurLegere(s->Liste()), JeuCouleursViolette().CouleurLegere);
    TKorSkinListe::GetJeuxCouleurs(s->Liste(), jeu);
    EXPECT_TRUE(jeu == JeuCouleursViolette());
    EXPECT_NE(QueryControle<ISkinnable>(s), nullptr);
}

TEST(SkinListe, EmptyingColumnsBehindAHiddenControl)
{
    TListe l;
    TKorSkinListe& s = l.Skin;
    {
        IPtr<IRestaurationVisibilite> jeton = s.ViderColonnes(true);
        ASSERT_NE(jeton, nullptr);
        EXPECT_FALSE(s.isVisible());
        EXPECT_EQ(s.Liste()->NombreColonnes(), 0);
    }
    EXPECT_TRUE(s.isVisible());

    l.Hote.AjouterColonne(QStringLiteral("Nom"), 70);
    EXPECT_EQ(s.ViderColonnes(false), nullptr);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.Liste()->NombreColonnes(), 0);

    // A hidden control stays hidden: no token.
    s.hide();
    EXPECT_EQ(s.ViderColonnes(true), nullptr);
    EXPECT_FALSE(s.isVisible());
}

TEST(SkinListe, ContextMenuOnSelectedRowsOrFromTheKeyboard)
{
    TListe l;
    TKorSkinListe& s = l.Skin;
    TSorvStringList* i = s.Liste();
    QList<QPoint> ouvertures;
    s.OuvrirMenuContextuel = [&](QPoint p) { ouvertures << p; };
    i->SelectionnerLigne(2);
    const QPoint surLigne2 = i->CellRect(0, i->RowDeLigne(2)).center() + i->ZoneClient().topLeft();
    const QPoint surLigne4 = i->CellRect(0, i->RowDeLigne(4)).center() + i->ZoneClient().topLeft();
    auto demander = [&](QWidget* w, QPoint p, QContextMenuEvent::Reason r) {
        QContextMenuEvent e(r, p, w->mapToGlobal(p));
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    };

    // Without a menu: a request over a selected row reaches the skinned
    // list and goes on; over the bar panel it ends.
    EXPECT_FALSE(demander(i, surLigne2, QContextMenuEvent::Mouse));
    EXPECT_TRUE(demander(&s, s.AscenseurV()->geometry().center(), QContextMenuEvent::Mouse));
    EXPECT_TRUE(ouvertures.isEmpty());

    TKorSkinPopupMenu* menu = s.GetMenuContextuel();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(s.GetMenuContextuel(), menu);
    demander(i, surLigne2, QContextMenuEvent::Mouse);
    demander(i, surLigne4, QContextMenuEvent::Mouse);
    demander(&s, QPoint(5, 5), QContextMenuEvent::Keyboard);
    EXPECT_EQ(ouvertures, (QList<QPoint>{i->mapToGlobal(surLigne2), s.mapToGlobal(QPoint(0, 0))}));

    // A host's handler takes the request first.
    s.OnContextPopup = [](TKorSkinListe*, QPoint, bool& traite) { traite = true; };
    demander(&s, QPoint(5, 5), QContextMenuEvent::Keyboard);
    EXPECT_EQ(ouvertures.size(), 2);
}

// The drag handlers as the window system calls them.
struct TSkinGlisser : TKorSkinListe {
    void Survoler(QDragMoveEvent* e) { dragMoveEvent(e); }
    void Deposer(QDropEvent* e) { dropEvent(e); }
};

TEST(SkinListe, DragsOverThePartsReachTheListInItsCoordinates)
{
    TSkinGlisser s;
    s.resize(320, 200);
    s.show();
    TSorvStringList* i = s.Liste();
    QList<QPoint> points;
    QObject* source = nullptr;
    s.OnDragOver = [&](TKorSkinListe*, QObject* src, int x, int y, bool& accepte) {
        points << QPoint(x, y);
        source = src;
        accepte = true;
    };
    int depots = 0;
    s.OnDragDrop = [&](TKorSkinListe*, QObject*, int, int) { ++depots; };
    // The parts accept no drops: the window system hands a drag over them
    // to the skinned list, in its own coordinates.
    EXPECT_TRUE(s.acceptDrops());
    EXPECT_FALSE(i->acceptDrops());
    QMimeData donnees;
    const QPoint point = i->mapTo(&s, QPoint(20, 30));
    QDragMoveEvent survol(point, Qt::MoveAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    s.Survoler(&survol);
    EXPECT_TRUE(survol.isAccepted());
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0], point);
    QDropEvent depot(QPointF(point), Qt::MoveAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    s.Deposer(&depot);
    EXPECT_EQ(depots, 1);
    // Without a handler the drag is refused and goes on to the parent.
    s.OnDragOver = nullptr;
    QDragMoveEvent refuse(point, Qt::MoveAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    s.Survoler(&refuse);
    EXPECT_FALSE(refuse.isAccepted());

    // A part of the list as source is the list itself.
    EXPECT_EQ(s.SourceDeGlisser(i), &s);
    EXPECT_EQ(s.SourceDeGlisser(s.AscenseurV()->Barre()), &s);
    QWidget autre;
    EXPECT_EQ(s.SourceDeGlisser(&autre), &autre);
    EXPECT_EQ(s.SourceDeGlisser(nullptr), nullptr);
}

TEST(SkinListe, ScalingScalesColumnsAndRows)
{
    TListe l;
    TKorSkinListe& s = l.Skin;
    TSorvStringList* i = s.Liste();
    const int c0 = i->ColWidths(0), r1 = i->RowHeights(1);
    s.ChangeScale(3, 2);
    EXPECT_EQ(i->ColWidths(0), MulDiv(c0, 3, 2));
    EXPECT_EQ(i->RowHeights(1), MulDiv(r1, 3, 2));
}

} // namespace
