// The small units under the list: the ordered list, the string map and the
// named cursors.

#include "ui/lists/AssociationStringCardinal.h"
#include "ui/lists/Curseurs.h"
#include "ui/lists/ListeCha.h"
#include "ui/inputs/Saisies.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// The data of a list in order, as ints.
QList<intptr_t> Contenu(const TListeCha* l)
{
    QList<intptr_t> r;
    // Follows Suivant from Premier, so it says nothing about the Precedent links.
    for (const TElementListe* e = l->Premier; e; e = e->Suivant)
        r << reinterpret_cast<intptr_t>(e->Donnee);
    return r;
}

// The number itself is stored in the pointer, so Donnee owns nothing and needs no freeing.
TElementListe* E(intptr_t v)
{
    return CreerElement(reinterpret_cast<void*>(v));
}

} // namespace

// Positions count from 1. Inserting past the end appends: 4 and 50 give the same list.
TEST(ListeCha, InsererAuxPositions)
{
    struct Cas {
        uint32_t position;
        QList<intptr_t> attendu;
    };
    // Starting from 1, 2, 3 each time.
    const Cas cas[] = {
        {1, {9, 1, 2, 3}}, {2, {1, 9, 2, 3}}, {3, {1, 2, 9, 3}}, {4, {1, 2, 3, 9}}, {50, {1, 2, 3, 9}},
    };
    for (const Cas& c : cas) {
        TListeCha* l = CreerListe();
        for (intptr_t v : {1, 2, 3})
            Inserer(l, E(v), Nombre(l) + 1);
        Inserer(l, E(9), c.position);
        EXPECT_EQ(Contenu(l), c.attendu) << "position " << c.position;
        EXPECT_EQ(Nombre(l), 4u);
        EXPECT_EQ(l->Dernier->Suivant, nullptr);
        EXPECT_EQ(l->Premier->Precedent, nullptr);
        DetruireListe(l);
        // DetruireListe also sets the caller's pointer to null.
        EXPECT_EQ(l, nullptr);
    }
}

// Position answers 0 for an element that is not in the list, while ElementA and RetirerA take 0 as
// the first one and give null past the end.
TEST(ListeCha, PositionsEtRetraits)
{
    TListeCha* l = CreerListe();
    TListeCha* autre = CreerListe();
    Inserer(l, E(5), 1); // empty list: first
    TElementListe* deux = E(6);
    Inserer(l, deux, 2);
    Inserer(l, E(7), 3);
    TElementListe* etranger = E(8);
    Inserer(autre, etranger, 1);

    EXPECT_EQ(ElementA(l, 0), l->Premier);
    EXPECT_EQ(ElementA(l, 2), deux);
    EXPECT_EQ(ElementA(l, 4), nullptr);
    EXPECT_EQ(Position(l, deux), 2u);
    EXPECT_EQ(Position(l, etranger), 0u);
    EXPECT_FALSE(Contient(l, etranger));

    Retirer(l, etranger); // not ours: nothing
    EXPECT_EQ(Contenu(autre), QList<intptr_t>({8}));
    // Retirer unlinks the element and clears its links but does not free it, so the test deletes
    // deux itself at the end.
    Retirer(l, deux);
    EXPECT_EQ(deux->Suivant, nullptr);
    EXPECT_EQ(deux->Precedent, nullptr);
    EXPECT_EQ(Contenu(l), QList<intptr_t>({5, 7}));
    TElementListe* premier = RetirerA(l, 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(premier->Donnee), 5);
    EXPECT_EQ(RetirerA(l, 9), nullptr);
    EXPECT_EQ(Contenu(l), QList<intptr_t>({7}));
    EXPECT_EQ(l->Premier, l->Dernier);
    // A null element is accepted. Given a real one, DetruireElement both unlinks and frees it, and
    // must reset the list's ends when it was the only one left.
    DetruireElement(l, nullptr);
    DetruireElement(l, l->Premier);
    EXPECT_EQ(Nombre(l), 0u);
    EXPECT_EQ(l->Dernier, nullptr);
    delete deux;
    delete premier;
    DetruireListe(l);
    DetruireListe(autre);
}

// A missing key reads as the default given at construction, so storing that default is the same as
// removing the key: after it, 0##nom alone is left to count.
TEST(AssociationStringCardinal, ValeurParDefautEtCles)
{
    auto m = NewPossede<TAssociationStringCardinal>(0u, false);
    EXPECT_EQ(m->GetValeur("absente"), 0u);
    m->SetValeur("0##Nom", 3);
    m->SetValeur("0##nom", 4); // keys are case-sensitive
    EXPECT_EQ(m->GetValeur("0##Nom"), 3u);
    EXPECT_EQ(m->GetValeur("0##nom"), 4u);
    m->SetValeur("0##Nom", 0); // the default removes the key
    EXPECT_FALSE(m->Existe("0##Nom"));
    EXPECT_EQ(m->Nombre(), 1);

    auto d = NewPossede<TAssociationStringCardinal>(7u, true);
    EXPECT_EQ(d->GetValeur("x"), 7u);
    d->SetValeur("x", 1);
    d->SetValeur("y", 1);
    EXPECT_TRUE(d->GetAssocies("x", 1));
    // x held just 1, so it falls back to the default 7, not to 0.
    d->SetAssocies("x", 1, false);
    EXPECT_EQ(d->GetValeur("x"), 7u);
    d->Vider();
    EXPECT_EQ(d->Nombre(), 0);
}

// A cursor's number is its index plus 1. The images are probed at a corner pixel for transparency
// and at the hot spot for full opacity; the number 99, beyond the table, gives the arrow.
TEST(Curseurs, TableEtImagesDessinees)
{
    const auto& t = CurseursNommes();
    ASSERT_EQ(t.size(), 36);
    for (int i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].Numero, i + 1);
        const QImage img = ImageCurseur(t[i].Ressource);
        ASSERT_FALSE(img.isNull()) << t[i].Ressource.toStdString();
        EXPECT_EQ(img.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(img.pixel(31, 0)), 0) << "magenta is transparent";
        EXPECT_EQ(qAlpha(img.pixel(PointChaudCurseur)), 255) << "the hot spot is drawn";
    }
    EXPECT_EQ(t[1].Ressource, QStringLiteral("CurseurClicDroit"));
    EXPECT_EQ(t[32].Ressource, QStringLiteral("CurseurCtrl+Clic"));
    EXPECT_EQ(CurseurEcran(crCurseurClicDroit).shape(), Qt::BitmapCursor);
    EXPECT_EQ(CurseurEcran(99).shape(), Qt::ArrowCursor);
}
