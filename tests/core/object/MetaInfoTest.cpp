// The meta-information registry: names, GUIDs, classes and instantiators.
#include "core/object/Resultat.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {
// Three levels, so that the lookup of parents is followed over more than one step.
class TNiveau1 : public TObjetSerialisable {
    SORV_CLASSE(TNiveau1, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
};
class TNiveau2 : public TNiveau1 {
    SORV_CLASSE(TNiveau2, TNiveau1)
    using TNiveau1::TNiveau1;
};
class TNiveau3 : public TNiveau2 {
    SORV_CLASSE(TNiveau3, TNiveau2)
    using TNiveau2::TNiveau2;
};

// Two classes named alike, as two modules may declare them.
namespace a { class TJumeau : public TObject { public: static const TClasse& Classe(); }; }
namespace b { class TJumeau : public TObject { public: static const TClasse& Classe(); }; }
// Each function holds its own static token, so the two classes share a name but differ by address,
// and the token's address is what tells them apart.
const TClasse& a::TJumeau::Classe() { static const TClasse c{"TJumeau", &TObject::Classe()}; return c; }
const TClasse& b::TJumeau::Classe() { static const TClasse c{"TJumeau", &TObject::Classe()}; return c; }
} // namespace

SORV_DEFINIR_CLASSE_SERIALISABLE(TNiveau1, TObjetSerialisable)
SORV_DEFINIR_CLASSE_SERIALISABLE(TNiveau2, TNiveau1)
SORV_DEFINIR_CLASSE_SERIALISABLE(TNiveau3, TNiveau2)

TEST(MetaInfo, ClassChainIsDeclaredParentsFirstAndFoundAgain)
{
    // Only the deepest class is asked for; the entries of its parents must come with it.
    IPtr<IMetaInfoClasse> m3 = TSingletonMetaInfo::GetMetaInfoClasse(TNiveau3::Classe());
    ASSERT_TRUE(m3);
    // Names are kept in capitals, whatever the case in the declaration.
    EXPECT_EQ(m3->GetNom(), "TNIVEAU3");
    EXPECT_EQ(m3->GetClasse(), &TNiveau3::Classe());
    IPtr<IMetaInfoClasse> m2 = m3->GetMetaInfoParent();
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->GetClasse(), &TNiveau2::Classe());
    EXPECT_EQ(m2->GetMetaInfoParent()->GetClasse(), &TNiveau1::Classe());
    // Asking again gives the same object and not a second description of the class.
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(TNiveau3::Classe()).get(), m3.get());
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(nullptr), nullptr);
    // The root has no parent.
    IPtr<IMetaInfoClasse> racine = TSingletonMetaInfo::GetMetaInfoClasse(TObject::Classe());
    EXPECT_FALSE(racine->GetMetaInfoParent());
}

TEST(MetaInfo, NamesAreFoundRegardlessOfCase)
{
    // The query is in small letters while the stored name is in capitals.
    IPtr<IMetaInfo> m = TSingletonMetaInfo::GetMetaInfoParNom("terreur");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetNom(), "TERREUR");
    EXPECT_EQ(Query<IMetaInfoClasse>(m)->GetClasse(), &TErreur::Classe());
}

TEST(MetaInfo, TypesDeclaredByGuidKeepTheirNameAndAnswerEveryAlias)
{
    // The registry is shared by the whole process, so this GUID and its names stay known after the
    // test and must not be reused by another one for a different type.
    const TGUID g = TGUID::Parse("{6F1C2B3A-0000-4000-8000-00000000A001}");
    IPtr<IMetaInfo> ma = TSingletonMetaInfo::GetMetaInfo(g, "MA", {"ModifArticle", "Ma2"});
    EXPECT_EQ(ma->GetNom(), "MA");
    for (const char* nom : {"ma", "MA", "modifarticle", "MA2"})
        EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom(nom).get(), ma.get()) << nom;
    // A second declaration under the same GUID gives the first, whatever its name.
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfo(g, "AUTRE").get(), ma.get());
    // The name offered with the second declaration is dropped and not added as an alias.
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("AUTRE"));
    EXPECT_EQ(TSingletonMetaInfo::GetGuidMetaInfo(ma.get()), g);
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParGuid(g).get(), ma.get());
}

// Both tokens are accepted because they are distinct classes. The name then fits two entries, and
// the lookup answers null instead of picking one.
TEST(MetaInfo, AmbiguousNameGivesNothing)
{
    TSingletonMetaInfo::GetMetaInfoClasse(a::TJumeau::Classe());
    TSingletonMetaInfo::GetMetaInfoClasse(b::TJumeau::Classe());
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("TJumeau"));
}

TEST(MetaInfo, LookingUpAnUnknownNameAddsNothing)
{
    // The number of keys is taken before and after a hundred failed lookups, each with a new name;
    // a lookup that stored its misses would make it grow.
    const int avant = TSingletonMetaInfo::NombreCles();
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("INCONNU%1").arg(i)));
    EXPECT_EQ(TSingletonMetaInfo::NombreCles(), avant);
}

TEST(MetaInfo, ClassGuidIsMadeOnceOnRequest)
{
    IPtr<IMetaInfoClasse> m = TSingletonMetaInfo::GetMetaInfoClasse(TNiveau2::Classe());
    // The class was declared without a GUID. The first request gives it one, the next must answer
    // the same, and from then on the GUID leads back to the class.
    const TGUID g = TSingletonMetaInfo::GetGuidMetaInfo(m.get());
    EXPECT_FALSE(g.IsNull());
    EXPECT_EQ(TSingletonMetaInfo::GetGuidMetaInfo(m.get()), g);
    // Both sides are brought to IMetaInfo, since pointers to two interfaces of one object need not
    // be equal.
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParGuid(g).get(), static_cast<IMetaInfo*>(m.get()));
}

TEST(MetaInfo, InstantiatorsCreateEachClassAsItself)
{
    IPtr<IMetaInfoClasse> m = DeclarerMetaInfoClasse(TNiveau3::Classe());
    IPtr<IInstanciateur> inst = Query<IInstanciateur>(m);
    ASSERT_TRUE(inst);
    TObject* o = inst->CreerObjet();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(&o->ClassType(), &TNiveau3::Classe());
    auto* io = dynamic_cast<TObjetInterfacable*>(o);
    ASSERT_NE(io, nullptr);
    EXPECT_FALSE(io->AutoLiberation()); // the reader owns what it creates
    // Created without auto-free, so dropping references would not free it and the test does so
    // itself.
    io->Free();

    IPtr<IInstanciateurObjetSerialisable> instS = Query<IInstanciateurObjetSerialisable>(m);
    ASSERT_TRUE(instS);
    // Passing true asks for an auto-free object, which goes away with this one reference.
    IPtr<IInterface> auto1(dynamic_cast<IInterface*>(instS->CreerObjet(true)));
    EXPECT_TRUE(auto1);

    IPtr<IInterface> i;
    inst->CreerInstance(i);
    EXPECT_TRUE(Query<IFSComplet>(i));
    dynamic_cast<TObjetInterfacable*>(i.get())->Free();
    // The object was freed by hand on the line above, so i gives up its pointer here instead of
    // keeping it to the end of the scope.
    i.Detach();

    // Results force auto-free whatever the instantiator asks.
    TObject* r = Query<IInstanciateur>(DeclarerMetaInfoClasse(TErreur::Classe()))->CreerObjet();
    // This reference is what frees the result: being auto-free, it goes when ir does.
    IPtr<IResultat> ir(dynamic_cast<IResultat*>(r));
    EXPECT_TRUE(dynamic_cast<TObjetInterfacable*>(r)->AutoLiberation());

    // Exceptions get their own instantiator too.
    TObject* e = Query<IInstanciateur>(DeclarerMetaInfoClasse(EResultatAnnulation::Classe()))->CreerObjet();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(&e->ClassType(), &EResultatAnnulation::Classe());
    // An exception is not reference-counted, so it is deleted plainly.
    delete e;
}
