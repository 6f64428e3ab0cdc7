/*
 * Exercises an allocator that hands out fixed-size elements from blocks of growing capacity, and
 * the typed layer that constructs and destroys objects in those elements. Freed elements are
 * reused before fresh ones, and the typed layer can also destroy whatever is still in use.
 */
#include "core/containers/AllocateurParBloc.h"

#include <QString>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

TEST(AllocateurParBloc, ElementsEtCroissanceDesBlocs)
{
    TAllocateurParBloc a(16, 2);
    auto* e1 = static_cast<uint8_t*>(a.Allouer());
    auto* e2 = static_cast<uint8_t*>(a.Allouer());
    const auto* debut = reinterpret_cast<const uint8_t*>(a.DernierBloc());
    // Elements start right after the block header and follow each other at the element size, 16
    // bytes here.
    EXPECT_EQ(e1 - debut, TAllocateurParBloc::TailleEntete);
    EXPECT_EQ(e2 - debut, TAllocateurParBloc::TailleEntete + 16);
    EXPECT_EQ(a.DernierBloc()->NbElems, 2);
    // The first block holds two elements, so this third request opens a new one.
    a.Allouer();
    EXPECT_EQ(a.DernierBloc()->NbElems, 4);
    EXPECT_EQ(a.NbElemsAlloues(), 3);
}

TEST(AllocateurParBloc, SuiteDesTaillesDeBlocs)
{
    TAllocateurParBloc a(8, 10);
    QList<int32_t> tailles;
    // The bounds add up to 147, exactly filling five blocks: requests 1, 11, 27, 52 and 90 each
    // open one. The sizes follow n + n/2 + 1 in integer arithmetic, as in 25 + 12 + 1 = 38.
    for (int i = 0; i < 10 + 16 + 25 + 38 + 58; ++i) {
        const TypeBlocMemoire* avant = a.DernierBloc();
        a.Allouer();
        if (a.DernierBloc() != avant)
            tailles.append(a.DernierBloc()->NbElems);
    }
    EXPECT_EQ(tailles, (QList<int32_t>{10, 16, 25, 38, 58}));
}

TEST(AllocateurParBloc, RecyclageEtClear)
{
    TAllocateurParBloc a(24, 4);
    void* e1 = a.Allouer();
    a.Allouer();
    a.Liberer(e1);
    EXPECT_EQ(a.NbElemsAlloues(), 1);
    EXPECT_EQ(a.Allouer(), e1); // the recycled element comes back first
    for (int i = 0; i < 10; ++i)
        a.Allouer();
    // Clear also resets the growth, so the next block has the initial 4 elements again.
    a.Clear();
    EXPECT_EQ(a.DernierBloc(), nullptr);
    EXPECT_EQ(a.NbElementsProchaineAlloc(), 4);
    EXPECT_EQ(a.NbElemsAlloues(), 0);
}

TEST(AllocateurParBloc, PetitsElementsTiennentUnLien)
{
    TAllocateurParBloc a(2, 3);
    // Two bytes were asked for, but an element is widened to pointer size so that it can hold a
    // link.
    EXPECT_EQ(a.TailleBloc(), int32_t(sizeof(void*)));
    void* e = a.Allouer();
    a.Liberer(e);
    EXPECT_EQ(a.Allouer(), e);
}

struct Compte {
    static inline int vivants = 0;
    QString nom;
    explicit Compte(const QString& n = QString()) : nom(n) { ++vivants; }
    ~Compte() { --vivants; }
};

TEST(AllocateurRawObjects, DetruitLesObjetsEnUsage)
{
    {
        TAllocateurRawObjects<Compte> a(true, 2);
        EXPECT_TRUE(a.CleanupNecessaire());
        Compte* o1 = a.AllouerObjet(QStringLiteral("un texte assez long pour être alloué"));
        Compte* o2 = a.AllouerObjet();
        a.AllouerObjet();
        a.AllouerObjet();
        a.AllouerObjet();
        EXPECT_EQ(Compte::vivants, 5);
        // Leaves a freed element among live ones; the mass destruction below must skip it, or
        // vivants would fall below 0.
        a.DetruireObjet(o2);
        EXPECT_EQ(Compte::vivants, 4);
        EXPECT_EQ(o1->nom.size(), 36);
        a.DetruireTousLesObjets();
        EXPECT_EQ(Compte::vivants, 0);
        EXPECT_EQ(a.NbElemsAlloues(), 0);
        a.AllouerObjet(QStringLiteral("détruit par le destructeur"));
    }
    // The allocator's destruction released the rest (LeakSanitizer checks the text).
    EXPECT_EQ(Compte::vivants, 0);
}

TEST(AllocateurRawObjects, SansFinalisationPasDeSlot)
{
    struct Simple { int a, b; };
    TAllocateurRawObjects<Simple> a(false, 4);
    EXPECT_FALSE(a.CleanupNecessaire());
    // Without finalisation an element is exactly the size of the object, with no extra
    // bookkeeping.
    EXPECT_EQ(a.TailleBloc(), int32_t(sizeof(Simple)));
    Simple* s = a.AllouerObjet(Simple{1, 2});
    EXPECT_EQ(s->b, 2);
    a.DetruireObjet(s);
    EXPECT_EQ(a.NbElemsAlloues(), 0);
}

} // namespace
