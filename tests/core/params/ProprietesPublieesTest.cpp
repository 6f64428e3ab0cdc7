/*
 * Checks how the published properties declared for a class become a list of descriptor objects,
 * and how those descriptors trace themselves. The test classes get their class records from macros
 * at namespace scope, and the fixture attaches property declarations to those records once for the
 * suite. Each list is then built from a class record and read by index, so the tests share little
 * more than the declarations. The last two tests compare trace text produced by the descriptor
 * itself with the same calls made through ITracable.
 */
#include "core/params/ProprietesPubliees.h"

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
// Gets no declarations in SetUpTestSuite, which makes it the empty-list case. It also serves as an
// element class that does not derive from TProprietePubliee.
class TOrdreVide : public TObject {
    SORV_CLASSE(TOrdreVide, TObject)
};

// An element class that sees every construction.
class TProprieteComptee : public TProprietePubliee {
    SORV_CLASSE(TProprieteComptee, TProprietePubliee)
    static inline int Constructions = 0;
    // Counts the call and lets the base fill the fields, so the entries keep their usual content.
    // The counter is static because the list creates its elements itself and the test holds none
    // of them beforehand.
    void CreerDepuisValeurs(const TClasse* p, const QString& l, const QString& n, TTypeKind t, const TClasse* c,
                            bool s) override
    {
        ++Constructions;
        TProprietePubliee::CreerDepuisValeurs(p, l, n, t, c, s);
    }
};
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
    // The declarations go to the class records, not to the fixture object, so making them once is
    // enough for the whole suite.
    static void SetUpTestSuite()
    {
        DeclarerProprietesPubliees(TOrdreBase::Classe(), {{QStringLiteral("Ident"), TypeInfo<uint32_t>()},
                                                          {QStringLiteral("Nom"), TypeInfo<QString>()}});
        // Cible has no type info and gives its class instead, which makes it a tkClass property.
        // Cache spells out the middle arguments only to reach the last one: INT_MIN leaves it
        // without a number, so it follows in declaration order, and false marks it as not stored.
        DeclarerProprietesPubliees(TOrdreDerive::Classe(),
                                   {{QStringLiteral("Couleur"), TypeInfo<TCouleurTest>()},
                                    {QStringLiteral("Cible"), nullptr, &TOrdreBase::Classe()},
                                    {QStringLiteral("Cache"), TypeInfo<bool>(), nullptr, INT_MIN, false}});
        // The 2 is an explicit position counted from zero, so Trois lands at index 2 and the list
        // needs three entries.
        DeclarerProprietesPubliees(TOrdreNumerote::Classe(), {{QStringLiteral("Trois"), TypeInfo<int32_t>(), nullptr, 2}});
    }
};

TEST_F(ProprietesPubliees, AncestorsFirstInDeclarationOrder)
{
    TListeProprietesPubliees l(&TOrdreDerive::Classe());
    // Two properties come from TOrdreBase and three from TOrdreDerive.
    ASSERT_EQ(l.Count(), 5);
    struct Attendu { const char* libelle; const char* type; TTypeKind kind; const TClasse* classe; bool stockee; };
    // Type names are expected in upper case. A property that is not of a class kind carries
    // TObject as its class, never null, and bool counts as an enumeration.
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
        // The parent is the class the list was built for, even for Ident and Nom, which TOrdreBase
        // declares.
        EXPECT_EQ(p->ClasseParente, &TOrdreDerive::Classe()) << i;
    }
    EXPECT_EQ(NomGenreType(l[3]->Type), QStringLiteral("tkClass"));
}

TEST_F(ProprietesPubliees, NumberedPropertiesLeaveGaps)
{
    TListeProprietesPubliees l(&TOrdreNumerote::Classe());
    ASSERT_EQ(l.Count(), 3);
    // The undeclared positions hold real objects, so code that walks the list needs no null test;
    // it can tell them by tkUnknown and the empty name.
    for (int i : {0, 1}) {
        EXPECT_TRUE(l[i]->Libelle.isEmpty());
        EXPECT_TRUE(l[i]->NomDuType.isEmpty());
        EXPECT_EQ(l[i]->Type, TTypeKind::tkUnknown);
        EXPECT_EQ(l[i]->ClassePropriete, &TObject::Classe());
        EXPECT_FALSE(l[i]->EstStockee);
        EXPECT_EQ(l[i]->ClasseParente, &TOrdreNumerote::Classe());
    }
    EXPECT_EQ(l[2]->Libelle, QStringLiteral("Trois"));
    // The return value is the index of the new entry: 0 to 2 are taken, so it is 3.
    EXPECT_EQ(l.AjouterProprieteVide(), 3);
}

TEST_F(ProprietesPubliees, EmptyLists)
{
    EXPECT_EQ(TListeProprietesPubliees(&TOrdreVide::Classe()).Count(), 0);
    // A null class is accepted and gives an empty list. With no element class passed, the list
    // falls back to TProprietePubliee.
    TListeProprietesPubliees nulle(nullptr);
    EXPECT_EQ(nulle.Count(), 0);
    EXPECT_EQ(nulle.FClasseElements, &TProprietePubliee::Classe());
}

TEST_F(ProprietesPubliees, ElementClassSeesEveryConstruction)
{
    TProprieteComptee::Constructions = 0;
    TListeProprietesPubliees l(&TOrdreNumerote::Classe(), &TProprieteComptee::Classe());
    // One declared property still costs three constructions, because the gap entries at 0 and 1
    // also go through CreerDepuisValeurs.
    EXPECT_EQ(TProprieteComptee::Constructions, 3);
    EXPECT_EQ(l[2]->ClassName(), QStringLiteral("TProprieteComptee"));
    // The element class is checked even when there is no property to create: the null class alone
    // would have given an empty list.
    EXPECT_THROW(TListeProprietesPubliees(nullptr, &TOrdreVide::Classe()), Exception);
}

TEST_F(ProprietesPubliees, TraceThroughTheDelegate)
{
    TListeProprietesPubliees l(&TOrdreDerive::Classe());
    TProprietePubliee* cible = l[3];
    TCustomTraceur t;
    // Tracer writes the class name, then the header lines indented by two spaces. TracerEntete,
    // further down, gives such lines without the indent.
    EXPECT_EQ(cible->Tracer(true, &t), QStringLiteral("TProprietePubliee\r\n"
                                                      "  Libelle = Cible\r\n"
                                                      "  NomDuType = TORDREBASE\r\n"
                                                      "  Type = tkClass\r\n"
                                                      "  Classe = TOrdreBase\r\n"));
    // "Classe" only for the class kind; the content is empty.
    EXPECT_EQ(l[0]->TracerEntete(&t), QStringLiteral("Libelle = Ident\r\nNomDuType = CARDINAL\r\nType = tkInteger\r\n"));
    EXPECT_EQ(l[0]->TracerContenu(true, &t), QString());

    {
        IPtr<ITracable> i = Query<ITracable>(cible);
        ASSERT_TRUE(i);
        EXPECT_TRUE(i->GetAvecTrace());
        EXPECT_EQ(i->Tracer(false, &t), cible->Tracer(false, &t));
        // The summary goes to the default tracer.
        EXPECT_EQ(i->TracerResume(), cible->Tracer(false, TTraceurParDefaut::Traceur()));
        // The switch lives in the property, so turning it off through the interface shows on the
        // object too, and header, full trace and summary all come back empty.
        i->SetAvecTrace(false);
        EXPECT_FALSE(cible->GetAvecTrace());
        for (const QString& s : {i->TracerEntete(&t), i->Tracer(true, &t), i->TracerResume()})
            EXPECT_EQ(s, QString());
    }
    // Releasing the interface left the property alone.
    EXPECT_FALSE(cible->Detruit());
    // A count of zero on a live object shows that its lifetime does not hang on interface
    // references.
    EXPECT_EQ(cible->RefCount(), 0);
    cible->SetAvecTrace(true);
    // The first line is 17 characters long: 10 for the label and equals sign, 5 for Cible and 2
    // for CR LF.
    EXPECT_EQ(cible->TracerEntete(&t).left(17), QStringLiteral("Libelle = Cible\r\n"));
}

// A derived element class's trace operations serve the interface.
TEST_F(ProprietesPubliees, DerivedTraceServesTheInterface)
{
    // Overrides the content alone. Tracer stays the base's and has to reach this text through the
    // virtual call.
    class TProprieteTracee : public TProprietePubliee {
    public:
        QString TracerContenu(bool, TCustomTraceur* t) override { return t->TracerChaine(QStringLiteral("contenu")); }
    };
    Possede<TProprieteTracee> p(New<TProprieteTracee>());
    p->CreerDepuisValeurs(nullptr, QStringLiteral("X"), QStringLiteral("integer"), TTypeKind::tkInteger,
                          &TObject::Classe(), true);
    TCustomTraceur t;
    IPtr<ITracable> i = Query<ITracable>(p.get());
    // The content follows the header lines and takes the same two-space indent.
    EXPECT_TRUE(i->Tracer(true, &t).endsWith(QStringLiteral("  Type = tkInteger\r\n  contenu\r\n")));
}
