/*
 * Checks how the published properties declared on a class come back through
 * TListeProprietesPubliees. The suite setup attaches declarations to small empty classes; each
 * test then builds a list for one class and reads its entries. TOrdreVide gets no declaration and
 * serves as the empty case. TProprieteComptee replaces the default element class to show that a
 * list creates its entries through the class it is handed.
 */
#include "core/ProprietesPubliees.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

enum class TCouleurTest : uint8_t { Rouge, Vert };

class TOrdreBase : public TObject {
    SORV_CLASSE(TOrdreBase, TObject)
};
class TOrdreDerive : public TOrdreBase {
    SORV_CLASSE(TOrdreDerive, TOrdreBase)
};
class TOrdreNumerote : public TObject {
    SORV_CLASSE(TOrdreNumerote, TObject)
};
class TOrdreVide : public TObject {
    SORV_CLASSE(TOrdreVide, TObject)
};

// An element class that sees every construction.
class TProprieteComptee : public TProprietePubliee {
    SORV_CLASSE(TProprieteComptee, TProprietePubliee)
    static inline int Constructions = 0;
    // Forwards the same arguments to the base after counting, so entries are still filled in as
    // usual.
    void CreerDepuisValeurs(const TClasse* p, const QString& l, const QString& n, TTypeKind t, const TClasse* c,
                            bool s) override
    {
        ++Constructions;
        TProprietePubliee::CreerDepuisValeurs(p, l, n, t, c, s);
    }
};
// Registered as the factory of TProprieteComptee, which lets a list create these elements from the
// class alone.
TObject* FabriqueComptee(bool) { return New<TProprieteComptee>(); }

} // namespace

namespace sorv {
SORV_TYPEINFO_ENUM(TCouleurTest, "Rouge", "Vert")
}

SORV_DEFINIR_CLASSE(TOrdreBase, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TOrdreDerive, TOrdreBase, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TOrdreNumerote, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TOrdreVide, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TProprieteComptee, TProprietePubliee, &FabriqueComptee, nullptr)

class ProprietesPubliees : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the declarations stay attached to the
    // classes and are shared by the tests.
    static void SetUpTestSuite()
    {
        DeclarerProprietesPubliees(TOrdreBase::Classe(), {{QStringLiteral("Ident"), TypeInfo<uint32_t>()},
                                                          {QStringLiteral("Nom"), TypeInfo<QString>()}});
        // Cible has no type info and gives a class instead. Cache gives INT_MIN where Trois gives
        // an index, so it simply follows in declaration order.
        DeclarerProprietesPubliees(TOrdreDerive::Classe(),
                                   {{QStringLiteral("Couleur"), TypeInfo<TCouleurTest>()},
                                    {QStringLiteral("Cible"), nullptr, &TOrdreBase::Classe()},
                                    {QStringLiteral("Cache"), TypeInfo<bool>(), nullptr, INT_MIN, false}});
        // The 2 is a fixed position: Trois must land at index 2 although nothing is declared for 0
        // and 1.
        DeclarerProprietesPubliees(TOrdreNumerote::Classe(), {{QStringLiteral("Trois"), TypeInfo<int32_t>(), nullptr, 2}});
    }
};

TEST_F(ProprietesPubliees, AncestorsFirstInDeclarationOrder)
{
    TListeProprietesPubliees l(&TOrdreDerive::Classe());
    ASSERT_EQ(l.Count(), 5);
    struct Attendu { const char* libelle; const char* type; TTypeKind kind; const TClasse* classe; bool stockee; };
    // Type names are expected in upper case, bool counts as an enumeration, and a property that is
    // not a class reports TObject, not null, as ClassePropriete.
    const Attendu attendu[] = {
        {"Ident", "CARDINAL", TTypeKind::tkInteger, &TObject::Classe(), true},
        {"Nom", "STRING", TTypeKind::tkUString, &TObject::Classe(), true},
        {"Couleur", "TCOULEURTEST", TTypeKind::tkEnumeration, &TObject::Classe(), true},
        {"Cible", "TORDREBASE", TTypeKind::tkClass, &TOrdreBase::Classe(), true},
        {"Cache", "BOOLEAN", TTypeKind::tkEnumeration, &TObject::Classe(), false},
    };
    for (int i = 0; i < 5; ++i) {
        const TProprietePubliee* p = l[i];
        EXPECT_EQ(p->Libelle, QString::fromLatin1(attendu[i].libelle)) << i;
        EXPECT_EQ(p->NomDuType, QString::fromLatin1(attendu[i].type)) << i;
        EXPECT_EQ(p->Type, attendu[i].kind) << i;
        EXPECT_EQ(p->ClassePropriete, attendu[i].classe) << i;
        EXPECT_EQ(p->EstStockee, attendu[i].stockee) << i;
        // Inherited entries also name the class the list was built for, not TOrdreBase where Ident
        // and Nom were declared.
        EXPECT_EQ(p->ClasseParente, &TOrdreDerive::Classe()) << i;
    }
    EXPECT_EQ(NomGenreType(l[3]->Type), QStringLiteral("tkClass"));
}

TEST_F(ProprietesPubliees, NumberedPropertiesLeaveGaps)
{
    TListeProprietesPubliees l(&TOrdreNumerote::Classe());
    ASSERT_EQ(l.Count(), 3);
    // Positions skipped by the numbering hold real but blank entries, so indexing them is valid.
    for (int i : {0, 1}) {
        EXPECT_TRUE(l[i]->Libelle.isEmpty());
        EXPECT_TRUE(l[i]->NomDuType.isEmpty());
        EXPECT_EQ(l[i]->Type, TTypeKind::tkUnknown);
        EXPECT_EQ(l[i]->ClassePropriete, &TObject::Classe());
        EXPECT_FALSE(l[i]->EstStockee);
        EXPECT_EQ(l[i]->ClasseParente, &TOrdreNumerote::Classe());
    }
    EXPECT_EQ(l[2]->Libelle, QStringLiteral("Trois"));
    // Returns the index of the added entry: three exist, so the new one is 3.
    EXPECT_EQ(l.AjouterProprieteVide(), 3);
}

TEST_F(ProprietesPubliees, EmptyLists)
{
    EXPECT_EQ(TListeProprietesPubliees(&TOrdreVide::Classe()).Count(), 0);
    // A null class gives an empty list, not an error, and the element class still falls back to
    // the default.
    TListeProprietesPubliees nulle(nullptr);
    EXPECT_EQ(nulle.Count(), 0);
    EXPECT_EQ(nulle.FClasseElements, &TProprietePubliee::Classe());
}

TEST_F(ProprietesPubliees, ElementClassSeesEveryConstruction)
{
    TProprieteComptee::Constructions = 0;
    TListeProprietesPubliees l(&TOrdreNumerote::Classe(), &TProprieteComptee::Classe());
    // Two blanks plus Trois make 3, so blank entries pass through CreerDepuisValeurs as well.
    EXPECT_EQ(TProprieteComptee::Constructions, 3);
    EXPECT_EQ(l[2]->ClassName(), QStringLiteral("TProprieteComptee"));
    // TOrdreVide does not derive from TProprietePubliee, so it is refused as element class even
    // when there is nothing to list.
    EXPECT_THROW(TListeProprietesPubliees(nullptr, &TOrdreVide::Classe()), Exception);
}
