/*
 * Checks the three-level display tree, in which a work group holds tabs and a tab holds displays.
 * Nearly all the tests build a fresh Arbre, change it through a collection, a callback or
 * TSetupObjetAffichage, then read back ranks, current objects, colours or the icon. Activation
 * order is observed through callbacks that write into a shared journal, so they are attached after
 * the starting position is set and before the call under test.
 */
#include "ui/display/ObjetAffichage.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// GROUPE with tabs A (displays A1, A2) and B (display B1).
struct Arbre {
    // Members initialise in declaration order: the tabs need groupe and the displays need their
    // tab, so this order must stay. The raw pointers only point into the tree; nothing here frees
    // them.
    TGroupeDeTravailPtr groupe{New<TGroupeDeTravail>(QStringLiteral("GROUPE"))};
    TOnglet* a = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("A"));
    TOnglet* b = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("B"));
    TAffichage* a1 = New<TAffichage>(a->GetAffichages(), QStringLiteral("A1"));
    TAffichage* a2 = New<TAffichage>(a->GetAffichages(), QStringLiteral("A2"));
    TAffichage* b1 = New<TAffichage>(b->GetAffichages(), QStringLiteral("B1"));
    QStringList journal;

    // Journal marks are "?" for asked, "-" for left and "+" for entered. The callbacks capture
    // this, so the Arbre must not be moved once they are attached.
    void Ecouter(TObjetAffichage* o)
    {
        // The star marks the object Activer was called on; objects entered along with it have
        // none.
        o->OnActivation = [this](TObjetAffichage* x, uint8_t, bool cible) {
            journal << QStringLiteral("+%1%2").arg(x->ID(), cible ? QStringLiteral("*") : QString());
        };
        o->OnDesactivation = [this](TObjetAffichage* x, uint8_t) { journal << QStringLiteral("-") + x->ID(); };
        // The bool is left as received, so listening never refuses an activation.
        o->OnAvantActivation = [this](TObjetAffichage* x, uint8_t, bool&) { journal << QStringLiteral("?") + x->ID(); };
    }
    void EcouterTout()
    {
        // The casts give the braced list a single element type, without which the loop could not
        // deduce it.
        for (TObjetAffichage* o : {static_cast<TObjetAffichage*>(groupe.get()), static_cast<TObjetAffichage*>(a),
                                   static_cast<TObjetAffichage*>(b), static_cast<TObjetAffichage*>(a1),
                                   static_cast<TObjetAffichage*>(a2), static_cast<TObjetAffichage*>(b1)})
            Ecouter(o);
    }
};

} // namespace

TEST(ObjetAffichage, ArbreRangsEtParents)
{
    Arbre t;
    EXPECT_EQ(t.groupe->GetOnglets()->Nombre(), 2);
    EXPECT_EQ(t.a2->Parent(), t.a);
    EXPECT_EQ(t.a2->Racine(), t.groupe.get());
    EXPECT_EQ(t.a->GroupeDeTravail(), t.groupe.get());
    EXPECT_EQ(t.groupe->Parent(), nullptr);
    // The root belongs to no collection, hence rank -1.
    EXPECT_EQ(t.groupe->RangDansCollection(), -1);
    EXPECT_EQ(t.b->RangDansCollection(), 1);
    // Hiding A leaves B at rank 1 in the collection but moves it to 0 among the visible tabs.
    TSetupObjetAffichage::SetVisible(t.a, false);
    EXPECT_EQ(t.b->RangVisible(), 0);
    EXPECT_EQ(t.groupe->GetOnglets()->NombreVisibles(), 1);
    EXPECT_EQ(t.groupe->GetOnglets()->GetItemFromID(QStringLiteral("b")), t.b);
    // Two tabs give valid indexes 0 and 1; one past either end yields null.
    EXPECT_EQ(t.groupe->GetOnglets()->GetItemFromIndex(2), nullptr);
    EXPECT_EQ(t.groupe->GetOnglets()->GetItemFromIndex(-1), nullptr);
}

TEST(ObjetAffichage, IdentifiantsUniquesSansCasseEtSansPoint)
{
    Arbre t;
    TAffichages* c = t.a->GetAffichages();
    // "a1" differs from the existing A1 by case alone, which is enough to be refused with -1 and
    // left without a collection.
    auto* doublon = New<TAffichage>(nullptr, QStringLiteral("a1"));
    EXPECT_EQ(c->Ajouter(doublon), -1);
    EXPECT_EQ(doublon->Collection(), nullptr);
    // The dot separates the parts of an address, so an ID may not contain one.
    auto* point = New<TAffichage>(nullptr, QStringLiteral("X.Y"));
    EXPECT_EQ(c->Ajouter(point), -1);
    auto* x = New<TAffichage>(nullptr, QStringLiteral("X"));
    EXPECT_EQ(c->Inserer(x, 0), 0);
    EXPECT_EQ(c->GetItemFromIndex(0), x);
    // X was at rank 0, so the 2 returned is not its old rank; it matches A1 and A2, which remain.
    EXPECT_EQ(c->Supprimer(x), 2);
    EXPECT_EQ(x->Collection(), nullptr);
    // Objects left outside are their creator's to free.
    doublon->Free();
    point->Free();
    x->Free();
}

TEST(ObjetAffichage, ActiverParcourtLaChaine)
{
    Arbre t;
    // B is the current tab and A remembers A2, so activating A has both a branch to leave and a
    // descendant to restore.
    t.a->GetAffichages()->SetObjetAffichageCourant(t.a2);
    t.groupe->GetOnglets()->SetObjetAffichageCourant(t.b);
    t.b->GetAffichages()->SetObjetAffichageCourant(t.b1);
    t.EcouterTout();
    ASSERT_TRUE(t.a->Activer(true, 1));
    // Asked from the root down to the deepest current descendant; then, for
    // each entry from the top, the leaving object and its current
    // descendants, parent first, then the entry.
    EXPECT_EQ(t.journal, QStringList({"?GROUPE", "?A", "?A2", "-B", "-B1", "+A*", "-A2", "+A2"}));
    EXPECT_EQ(t.groupe->GetOnglets()->OngletCourant(), t.a);
    // A2 was already current in A, yet it is left and entered again, and ends up current.
    EXPECT_TRUE(t.a2->EstCourant());
}

TEST(ObjetAffichage, ActiverRefuseNeChangeRien)
{
    Arbre t;
    t.groupe->GetOnglets()->SetObjetAffichageCourant(t.b);
    t.EcouterTout();
    // This replaces the listener on the group, so no "?GROUPE" is logged. The group is asked first
    // and its refusal stops the questions there, which leaves the journal empty.
    t.groupe->OnAvantActivation = [](TObjetAffichage*, uint8_t, bool& ok) { ok = false; };
    EXPECT_FALSE(t.a1->Activer(true, 1));
    EXPECT_TRUE(t.journal.isEmpty());
    EXPECT_EQ(t.groupe->GetOnglets()->OngletCourant(), t.b);
    EXPECT_EQ(t.a->GetAffichages()->AffichageCourant(), nullptr);
    // Without its parents the refusal above is not asked.
    EXPECT_TRUE(t.a1->Activer(false, 1));
    // Each level keeps its own current object: A1 becomes current in A while B stays the group's
    // current tab.
    EXPECT_EQ(t.a->GetAffichages()->AffichageCourant(), t.a1);
    EXPECT_EQ(t.groupe->GetOnglets()->OngletCourant(), t.b);
}

TEST(ObjetAffichage, MiseAJourCacheUnOngletSansAffichageVisible)
{
    Arbre t;
    t.groupe->GetOnglets()->SetObjetAffichageCourant(t.b);
    // B1 is the only display of B, so hiding it hides the tab as well.
    t.b1->OnMiseAJour = [](TObject*, TObjetAffichage*, TEtatObjetAffichage& e) { e.Visible = false; };
    TypeChangementsUpdateCollectionAffichage ch;
    t.groupe->GetOnglets()->Update(nullptr, ch);
    EXPECT_TRUE(ch.Contient(TypeChangementUpdateCollectionAffichage::CUCA_Structure));
    EXPECT_FALSE(ch.Contient(TypeChangementUpdateCollectionAffichage::CUCA_Libelles));
    EXPECT_FALSE(t.b->Visible());
    EXPECT_FALSE(t.b1->Visible());
    // The hidden current tab gives way to the next usable one.
    EXPECT_EQ(t.groupe->GetOnglets()->OngletCourant(), t.a);

    // Nothing changes the second time; a new text is reported.
    QString texte = QStringLiteral("Nouveau");
    // The lambda reads texte by reference, so the variable must live until the Update below has
    // run.
    t.a2->OnMiseAJour = [&](TObject*, TObjetAffichage* o, TEtatObjetAffichage&) { o->SetLibelles(&texte, nullptr, nullptr); };
    // The same ch is passed again, and the structure change it held from the first call must be
    // gone afterwards. B1's callback still hides it, but that is no longer a change.
    t.groupe->GetOnglets()->Update(nullptr, ch);
    EXPECT_FALSE(ch.Contient(TypeChangementUpdateCollectionAffichage::CUCA_Structure));
    EXPECT_TRUE(ch.Contient(TypeChangementUpdateCollectionAffichage::CUCA_Libelles));
    EXPECT_EQ(t.a2->Libelle(), QStringLiteral("Nouveau"));
}

TEST(ObjetAffichage, ChercherRemplacantRemonteAuxParents)
{
    Arbre t;
    // A2 inactive, A1 searched: no other usable display in A; through the
    // parent, A's replacement B.
    TSetupObjetAffichage::SetActif(t.a2, false);
    // With true the search stays among A1's siblings; with false it may go up to the tab's level.
    EXPECT_EQ(TObjetAffichage::ChercherRemplacant(t.a1, true), nullptr);
    EXPECT_EQ(TObjetAffichage::ChercherRemplacant(t.a1, false), t.b);
    TSetupObjetAffichage::SetActif(t.a2, true);
    // A usable sibling is preferred to going up: A2 is returned, no longer B.
    EXPECT_EQ(TObjetAffichage::ChercherRemplacant(t.a1, false), t.a2);
}

TEST(ObjetAffichage, Adresses)
{
    struct Cas {
        const char* adresse;
        QStringList parties;
    };
    // Empty parts are dropped at the start and in the middle, so "..A" gives A and "A..B." gives A
    // and B, but "A.." keeps one empty part after A.
    const Cas cas[] = {
        {"", {}},
        {"A", {"A"}},
        {"GROUPE.ONGLET.AFFICHAGE", {"GROUPE", "ONGLET", "AFFICHAGE"}},
        {"A..B.", {"A", "B"}},
        {"A..", {"A", ""}},
        {"..A", {"A"}},
        {"...", {}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TCollectionAffichage::SplitAdresse(QString::fromLatin1(c.adresse)), c.parties) << c.adresse;
    EXPECT_EQ(TCollectionAffichage::FabriqueAdresse(QStringLiteral("G"), QStringLiteral("O")), QStringLiteral("G.O"));
    // The dot is written even when the first part is empty.
    EXPECT_EQ(TCollectionAffichage::FabriqueAdresse(QString(), QStringLiteral("O")), QStringLiteral(".O"));
    EXPECT_FALSE(TCollectionAffichage::IDValide(QStringLiteral("A.B")));
}

TEST(ObjetAffichage, CouleursParNiveau)
{
    Arbre t;
    const TJeuxCouleurs& olive = JeuCouleursOlive();
    // The colours are set on the group alone; the tabs and displays find them through the tree.
    // Group and display share CouleurMoyen1 for the current item, while the tab between them uses
    // CouleurSombre.
    t.groupe->SetJeuxCouleurs(olive);
    EXPECT_EQ(t.groupe->CouleurCourant(), olive.CouleurMoyen1);
    EXPECT_EQ(t.a->CouleurCourant(), olive.CouleurSombre);
    EXPECT_EQ(t.a->CouleurMenu(), olive.CouleurLight);
    EXPECT_EQ(t.a1->CouleurCourant(), olive.CouleurMoyen1);
    EXPECT_EQ(t.a1->CouleurSelection(), TColor(0xFF00000Du));
    // A tab outside any group has no colour set to read and falls back on fixed values.
    TOnglet* seul = New<TOnglet>(nullptr, QStringLiteral("SEUL"));
    EXPECT_EQ(seul->CouleurCourant(), 0);
    EXPECT_EQ(seul->CouleurDegrade(), TColor(0xFF00000Fu));
    seul->Free();
}

TEST(ObjetAffichage, IconeQuatriemeCarre)
{
    Arbre t;
    EXPECT_EQ(t.a1->Image(), nullptr); // empty picture
    // A 40 x 10 strip holds four 10 x 10 squares. Only the fourth, x from 30 to 39, is blue, so
    // pixel (5, 5) of the icon must come from (35, 5) of the strip.
    auto png = std::make_shared<QImage>(40, 10, QImage::Format_RGB32);
    png->fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 30; x < 40; ++x)
            png->setPixel(x, y, qRgb(0, 0, 255));
    t.a1->SetImage(png);
    const TBitmap* icone = t.a1->Image();
    ASSERT_NE(icone, nullptr);
    EXPECT_EQ(icone->Image.size(), QSize(10, 10));
    EXPECT_EQ(icone->Image.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_TRUE(icone->Transparent);
    // The picture holds only white and blue, so the transparent colour is not taken from its
    // pixels.
    EXPECT_EQ(icone->TransparentColor, clFuchsia);
}
