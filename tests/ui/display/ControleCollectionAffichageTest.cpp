/*
 * Checks the strip of tabs that shows a collection of display objects: first its layout and tab
 * shape as plain calculations, then real strips driven by mouse clicks, menus and hovering. A
 * strip reads the collection given to SetOnglets, makes a tab per visible object and writes the
 * chosen object back to the collection as its current one. A click on another tab passes through
 * OnQueryPageActivate, which can refuse it, before OnPageActivate reports it. Menus go through the
 * AfficherMenu hook, so the tests see them without a real popup.
 */
#include "ui/display/ControleCollectionAffichage.h"

#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;

TEST(CollectionAffichage, DispositionDesOnglets)
{
    // Left: from 8, each tab overlapping the previous by 5.
    TDispositionCollection g = DisposerOngletsCollection({50, 60, 70}, {40, 40, 40}, 400, 5, true);
    EXPECT_EQ(g.Mode, 0);
    // 8, then 8 + 50 - 5 = 53, then 53 + 60 - 5 = 108.
    EXPECT_EQ(g.Gauches, QList<int>({8, 53, 108}));
    // Right: ending 8 pixels before the edge, in collection order.
    g = DisposerOngletsCollection({50, 60, 70}, {40, 40, 40}, 400, 5, false);
    // Worked from the right: 400 - 8 - 70 = 322, 322 + 5 - 60 = 267, 267 + 5 - 50 = 222.
    EXPECT_EQ(g.Gauches, QList<int>({222, 267, 322}));
    EXPECT_EQ(g.Gauches[2] + 70, 392);
    // Too narrow: short captions; still too narrow: they stay.
    g = DisposerOngletsCollection({50, 60, 70}, {40, 40, 40}, 160, 5, true);
    // The long captions would end at 108 + 70 = 178, past 160. The short ones end at 78 + 40 =
    // 118.
    EXPECT_EQ(g.Mode, 1);
    EXPECT_EQ(g.Gauches, QList<int>({8, 43, 78}));
    EXPECT_EQ(DisposerOngletsCollection({50, 60, 70}, {40, 40, 40}, 50, 5, true).Mode, 1);
    // A total equal to the width does not fit.
    EXPECT_EQ(DisposerOngletsCollection({50}, {40}, 58, 5, true).Mode, 1);
    // An empty collection gives no positions.
    EXPECT_EQ(DisposerOngletsCollection({}, {}, 58, 5, true).Gauches.size(), 0);
}

TEST(CollectionAffichage, FormeArrondieADroite)
{
    const QRegion r = RegionGraphicTab(80, 20, 13);
    EXPECT_TRUE(r.contains(QPoint(0, 0)));
    // Column 66 is the last one before the 13 columns of the rounded end.
    EXPECT_TRUE(r.contains(QPoint(66, 19)));
    EXPECT_FALSE(r.contains(QPoint(79, 0)));  // the quarter ellipse closes the right end
    EXPECT_TRUE(r.contains(QPoint(79, 19)));  // its lower half reaches the bottom
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 80, 20));
}

namespace {

// A group of three tabs with long and short captions, and a strip to show them. Captions are
// passed by address, so the strings are members and last as long as the objects. The strip is
// declared last and therefore destroyed first, while the group it shows still exists. Each test
// calls SetOnglets itself, after its own preparation.
struct Bande {
    TGroupeDeTravailPtr groupe{New<TGroupeDeTravail>(QStringLiteral("G"))};
    TOnglet* a = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("A"));
    TOnglet* b = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("B"));
    TOnglet* c = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("C"));
    QString la = QStringLiteral("Paramètres de connexion"), ca = QStringLiteral("Param.");
    QString lb = QStringLiteral("Journal des événements"), cb = QStringLiteral("Journal");
    QString lc = QStringLiteral("Statistiques"), cc = QStringLiteral("Stats");
    TKorControleCollectionAffichage strip;
    Bande()
    {
        a->SetLibelles(&la, &ca, nullptr);
        b->SetLibelles(&lb, &cb, nullptr);
        c->SetLibelles(&lc, &cc, nullptr);
        groupe->SetJeuxCouleurs(JeuCouleursOlive());
        strip.resize(600, strip.height());
    }
};

} // namespace

TEST(CollectionAffichage, AffichageDUneCollection)
{
    Bande t;
    EXPECT_EQ(t.strip.height(), 23);
    // Hidden before the strip sees the collection, so that "B" becomes the last visible object and
    // "C" gets no tab.
    TSetupObjetAffichage::SetVisible(t.c, false);
    t.strip.SetOnglets(t.groupe->GetOnglets());
    // No usable current object: the last visible one.
    EXPECT_EQ(t.groupe->GetOnglets()->ObjetAffichageCourant(), t.b);
    ASSERT_EQ(t.strip.Tabs().size(), 2);
    EXPECT_EQ(t.strip.Tabs()[0]->Objet(), t.b); // reverse order
    EXPECT_EQ(t.strip.Mode(), 0);
    TGraphicTab* ta = t.strip.GetGraphicsObjetAffichage(t.a);
    EXPECT_EQ(ta->Caption(), t.la);
    EXPECT_EQ(ta->x(), 8);
    EXPECT_EQ(t.strip.GetGraphicsObjetAffichage(t.b)->x(), 8 + ta->width() - 5);
    EXPECT_EQ(t.strip.GetGraphicsObjetAffichage(t.c), nullptr);
    // Narrow: the short captions.
    t.strip.resize(200, t.strip.height());
    // Qt holds back the resize event of a widget that is not shown, so the layout is requested
    // directly.
    t.strip.Disposer();
    EXPECT_EQ(t.strip.Mode(), 1);
    EXPECT_EQ(ta->Caption(), t.ca);
    EXPECT_GE(ta->width(), 40);
}

TEST(CollectionAffichage, ClicsEtRefus)
{
    Bande t;
    t.strip.SetOnglets(t.groupe->GetOnglets());
    QList<TObjetAffichage*> actives;
    // Both handlers capture local variables by reference; changing autoriser later changes the
    // answer to the next click.
    t.strip.OnPageActivate = [&](QObject*, TObjetAffichage* o) { actives << o; };
    bool autoriser = false;
    t.strip.OnQueryPageActivate = [&](QObject*, TObjetAffichage*, bool& ok) { ok = autoriser; };
    TGraphicTab* tc = t.strip.GetGraphicsObjetAffichage(t.c);
    TGraphicTab* ta = t.strip.GetGraphicsObjetAffichage(t.a);
    // No current object was set, so the strip chose the last one.
    ASSERT_EQ(t.groupe->GetOnglets()->ObjetAffichageCourant(), t.c);
    // The current tab: nothing.
    QTest::mouseClick(tc, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(actives.isEmpty());
    // Refused.
    QTest::mouseClick(ta, Qt::LeftButton, {}, QPoint(5, 5));
    // A refusal leaves the current object as it was and reports no activation.
    EXPECT_EQ(t.groupe->GetOnglets()->ObjetAffichageCourant(), t.c);
    EXPECT_TRUE(actives.isEmpty());
    // Allowed.
    autoriser = true;
    QTest::mouseClick(ta, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(t.groupe->GetOnglets()->ObjetAffichageCourant(), t.a);
    EXPECT_EQ(actives, QList<TObjetAffichage*>({t.a}));
    // The painting: the current tab in its object's colour.
    const QImage img = ta->grab().toImage();
    // The point (2, 2) lies in the background near the left corner, away from the rounded end:
    // dark group colour for the current tab, grey for the others.
    EXPECT_EQ(img.pixelColor(2, 2), VersQColor(JeuCouleursOlive().CouleurSombre));
    EXPECT_EQ(t.strip.GetGraphicsObjetAffichage(t.b)->grab().toImage().pixelColor(2, 2), QColor(0xC0, 0xC0, 0xC0));
    // Disabling the strip forgets the current object.
    t.strip.setEnabled(false);
    EXPECT_EQ(t.groupe->GetOnglets()->ObjetAffichageCourant(), nullptr);
    EXPECT_FALSE(ta->isEnabled());
}

TEST(CollectionAffichage, MenuDesEnfants)
{
    Bande t;
    auto* d1 = New<TAffichage>(t.a->GetAffichages(), QStringLiteral("PARAMDANSETAB"));
    auto* d2 = New<TAffichage>(t.a->GetAffichages(), QStringLiteral("PARAMHORSETAB"));
    QString l1 = QStringLiteral("Dans l'établissement");
    d1->SetLibelles(&l1, nullptr, nullptr);
    // Needed for the tick on the current display, checked below on the first item.
    t.strip.CocheSurMenuObjetCourant = true;
    t.a->GetAffichages()->SetObjetAffichageCourant(d1);
    t.strip.SetOnglets(t.groupe->GetOnglets());
    TGraphicTab* ta = t.strip.GetGraphicsObjetAffichage(t.a);
    // The caller owns the menu that CreerMenu returns.
    std::unique_ptr<TKorPopupMenu> menu(ta->CreerMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("A"));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), l1);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    // A display without captions shows its identifier followed by a notice.
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("PARAMHORSETAB Oubli de la description !"));
    EXPECT_EQ(menu->Style().MenuItemHeight, 20);
    EXPECT_EQ(menu->Style().BarWidth, 26);
    EXPECT_TRUE(menu->PositionnementLikeBarMenu);
    EXPECT_EQ(menu->Style().SelectedColor, JeuCouleursOlive().CouleurFoncee);
    // Choosing an item activates the display with its parents.
    menu->actions()[1]->trigger();
    EXPECT_EQ(t.groupe->GetOnglets()->ObjetAffichageCourant(), t.a);
    EXPECT_EQ(t.a->GetAffichages()->ObjetAffichageCourant(), d2);
    // No visible child: no menu.
    EXPECT_EQ(t.strip.GetGraphicsObjetAffichage(t.b)->CreerMenu(), nullptr);

    // A right click opens it under the tab.
    QPoint ouvert;
    // Replaces the opening of the popup and keeps only the position: the tab's bottom left corner,
    // in screen coordinates.
    t.strip.AfficherMenu = [&](TKorPopupMenu*, const QPoint& p) { ouvert = p; };
    QTest::mouseClick(ta, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(ouvert, ta->mapToGlobal(QPoint(0, ta->height())));
}

TEST(CollectionAffichage, SurvolProlongeOuvreLeMenu)
{
    Bande t;
    New<TAffichage>(t.a->GetAffichages(), QStringLiteral("X"));
    t.strip.SetOnglets(t.groupe->GetOnglets());
    t.strip.show();
    TGraphicTab* ta = t.strip.GetGraphicsObjetAffichage(t.a);
    QCursor::setPos(ta->mapToGlobal(QPoint(5, 5)));
    // The hover follows the real cursor position. The skip comes before the timings are changed,
    // so there is nothing to restore.
    if (QCursor::pos() != ta->mapToGlobal(QPoint(5, 5)))
        GTEST_SKIP() << "the platform does not move the cursor";
    // The rhythm is static, shared by the tabs; it is shortened for this test and put back on the
    // last line.
    TUTabTimer::SetRythme(10, 60);
    int ouvertures = 0;
    QStringList journal;
    t.strip.OnPageEnter = [&](QObject*, TObjetAffichage* o) { journal << QStringLiteral("+") + o->ID(); };
    t.strip.OnPageLeave = [&](QObject*, TObjetAffichage* o) { journal << QStringLiteral("-") + o->ID(); };
    t.strip.AfficherMenu = [&](TKorPopupMenu* m, const QPoint&) {
        ++ouvertures;
        // No real popup will close, so the hook reports the closing itself.
        if (m->OnPopupClosed)
            m->OnPopupClosed(m);
    };
    ta->DebutSurvol();
    // qWaitFor runs the event loop, without which the hover timer could not fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ouvertures >= 1; }, 2000));
    EXPECT_EQ(journal.first(), QStringLiteral("+A"));
    // The cursor gone: the hover ends and no menu opens any more.
    ta->DebutSurvol();
    // Still over the strip, but away from tab "A".
    QCursor::setPos(t.strip.mapToGlobal(QPoint(590, 20)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal.last() == QStringLiteral("-A"); }, 2000));
    const int apres = ouvertures;
    // The wait of 100 ms is longer than both values given to SetRythme, so a menu still due would
    // have opened by then.
    EXPECT_FALSE(QTest::qWaitFor([&] { return ouvertures != apres; }, 100));
    EXPECT_FALSE(ta->Survole());
    TUTabTimer::SetRythme(100, 1500);
}
