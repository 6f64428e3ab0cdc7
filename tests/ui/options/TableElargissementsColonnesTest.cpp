#include "ui/options/TableElargissementsColonnes.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(TableElargissementsColonnes, OrdreDesEntrees)
{
    TTableElargissementsColonnes t;
    t.DefinirElargissement("libre1", 1, 0);
    t.DefinirElargissement("a", 2, 100); // priority 50
    t.DefinirElargissement("b", 1, 20);  // 20: before a
    t.DefinirElargissement("c", 2, 100); // 50: before the entry not smaller (a)
    t.DefinirElargissement("zero", 0, 10);
    t.DefinirElargissement("libre2", 1, 0);
    QStringList noms;
    for (const auto& e : t.FColonnes)
        noms << e.Nom;
    EXPECT_EQ(noms, (QStringList{"b", "c", "a", "libre1", "libre2"}));
    EXPECT_EQ(t.FCount, 5);
}

TEST(TableElargissementsColonnes, PartsDeLEspaceLibre)
{
    TTableElargissementsColonnes editeur;
    editeur.DefinirElargissement("colProp", 3, 0);
    editeur.DefinirElargissement("colDesc", 2, 0);
    editeur.DefinirElargissement("colType", 2, 0);
    editeur.DefinirElargissement("colVal", 2, 0);
    QHash<QString, int32_t> l{{"colProp", 150}, {"colDesc", 250}, {"colType", 70}, {"colVal", 120}};
    // 90 free pixels in shares 3:2:2:2.
    EXPECT_EQ(editeur.Elargir(l, 90), 90);
    EXPECT_EQ(l, (QHash<QString, int32_t>{{"colProp", 180}, {"colDesc", 270}, {"colType", 90}, {"colVal", 140}}));

    // Integer division over the visible columns; the last takes what is left.
    QHash<QString, int32_t> m{{"colProp", 0}, {"colDesc", 0}, {"colVal", 0}}; // colType hidden
    EXPECT_EQ(editeur.Elargir(m, 10), 10);
    EXPECT_EQ(m, (QHash<QString, int32_t>{{"colProp", 4}, {"colDesc", 3}, {"colVal", 3}}));

    // A column capped first leaves its excess to the others.
    TTableElargissementsColonnes plafond;
    plafond.DefinirElargissement("x", 1, 0);
    plafond.DefinirElargissement("y", 1, 5);
    QHash<QString, int32_t> n{{"x", 0}, {"y", 0}};
    EXPECT_EQ(plafond.Elargir(n, 100), 100);
    EXPECT_EQ(n, (QHash<QString, int32_t>{{"x", 95}, {"y", 5}}));
    // Only capped columns: what they cannot take stays unused.
    QHash<QString, int32_t> seul{{"y", 0}};
    EXPECT_EQ(plafond.Elargir(seul, 100), 5);
    // Nothing visible, or no space: nothing.
    QHash<QString, int32_t> aucun;
    EXPECT_EQ(plafond.Elargir(aucun, 100), 0);
    EXPECT_EQ(plafond.Elargir(n, 0), 0);
}
