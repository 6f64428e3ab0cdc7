/*
 * Covers a registry that maps GUIDs to service interfaces, then a version type, a product lookup
 * by name and a set of three-way comparison functions. Most registry tests go through one
 * process-wide singleton, which the fixture empties after each of them. The services are reference
 * counted and set a flag when destroyed, so a test can tell whether the registry, a token or the
 * test itself still keeps one alive. The version, product and comparison tests work on plain
 * values and share no state.
 */
#include "core/text/Comparaison.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "core/object/ObjetInterfacable.h"
#include "core/types/TypeVersion.h"

#include <QThread>
#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;

namespace {

// Has a method so that a test can call through the typed accessor and not merely see that it
// returned something.
struct IServiceA : virtual IInterface {
    SORV_IID(IInterface, "{0B7D0A61-1C55-4F58-9C1E-6A3B1F7E2A01}")
    virtual int Valeur() = 0;
};
struct IServiceB : virtual IInterface {
    SORV_IID(IInterface, "{0B7D0A61-1C55-4F58-9C1E-6A3B1F7E2A02}")
};
// A key that TServiceTest does not implement. The registry accepts it all the same, since
// registration does not compare the GUID with the object's interfaces.
constexpr TGUID kGuidC = TGUID::Parse("{0B7D0A61-1C55-4F58-9C1E-6A3B1F7E2A03}");

class TServiceTest : public TObjetInterfacable, public virtual IServiceA, public virtual IServiceB {
    SORV_CLASSE(TServiceTest, TObjetInterfacable)
    SORV_INTERFACES(IServiceA, IServiceB)
    explicit TServiceTest(bool* detruit) : TObjetInterfacable(true), FDetruit(detruit) {}
    // Writes through the pointer given at construction, so the flag must outlive the last
    // reference to the service, including the one held by the registry.
    ~TServiceTest() override { *FDetruit = true; }
    int Valeur() override { return 42; }
    bool* FDetruit;
};
SORV_DEFINIR_CLASSE(TServiceTest, TObjetInterfacable, nullptr, nullptr)

using R = TSingletonDictionnaireExtensions;

class Registre : public ::testing::Test {
protected:
    // Without this, a GUID left by one test would make the next AjouterExtension for it throw
    // EDoublonExtension.
    void TearDown() override { R::ViderExtensions(); }
    // Outlive the test body: the registry may release its services in TearDown.
    bool d = false, d1 = false, d2 = false;
};

TEST_F(Registre, UneImplementationSousTroisGuidsPartEnUneFois)
{
    bool detruit = false;
    {
        // The block ends the test's own reference, so afterwards the registry alone keeps the
        // service alive.
        IPtr<IServiceA> s(New<TServiceTest>(&detruit));
        R::AjouterExtension({IServiceA::IID, IServiceB::IID, kGuidC}, s.get());
    }
    EXPECT_FALSE(detruit); // the registry holds it
    EXPECT_EQ(GetExtensionTypee<IServiceA>()->Valeur(), 42);
    // The text has one class name per GUID, not one per object, hence the same name three times.
    EXPECT_EQ(R::FormatterExtensions(),
              QStringLiteral("\"TServiceTest\", \"TServiceTest\", \"TServiceTest\""));
    // The three GUIDs were registered with one reference, so removing any of them removes them all
    // and releases the service.
    R::SupprimerExtension(IServiceB::IID);
    EXPECT_TRUE(detruit);
    EXPECT_FALSE(R::GetExtension(IServiceA::IID));
    EXPECT_FALSE(R::GetExtension(kGuidC));
    R::SupprimerExtension(IServiceB::IID); // absent: silent
}

TEST_F(Registre, DeuxReferencesDifferentesSontDeuxImplementations)
{
    bool detruit = false;
    auto* o = New<TServiceTest>(&detruit);
    IPtr<IServiceA> a(o);
    IPtr<IServiceB> b(o);
    // The same object is registered in two calls, through an A reference and a B reference.
    // Removing the entry for A therefore leaves the one for B, unlike the shared reference in the
    // test above.
    R::AjouterExtension(IServiceA::IID, a.get());
    R::AjouterExtension(IServiceB::IID, b.get());
    R::SupprimerExtension(IServiceA::IID);
    EXPECT_TRUE(R::GetExtension(IServiceB::IID));
    // Once the test lets go of both references, the entry under IServiceB is all that holds the
    // object.
    a = nullptr;
    b = nullptr;
    EXPECT_FALSE(detruit);
    R::SupprimerExtension(IServiceB::IID);
    EXPECT_TRUE(detruit);
}

TEST_F(Registre, DoublonRefuseSansRemplacer)
{
    IPtr<IServiceA> s1(New<TServiceTest>(&d1));
    IPtr<IServiceA> s2(New<TServiceTest>(&d2));
    R::AjouterExtension(IServiceA::IID, s1.get());
    EXPECT_THROW(R::AjouterExtension(IServiceA::IID, s2.get()), EDoublonExtension);
    EXPECT_EQ(R::GetExtension(IServiceA::IID).get(), static_cast<IInterface*>(s1.get()));
    // A duplicate stops the list; the GUIDs before it stay.
    EXPECT_THROW(R::AjouterExtension({IServiceB::IID, IServiceA::IID, kGuidC}, s2.get()), EDoublonExtension);
    // AjouterExtension does not undo its partial work; EnregistrerExtension, tested below, does.
    EXPECT_TRUE(R::GetExtension(IServiceB::IID));
    EXPECT_FALSE(R::GetExtension(kGuidC));
}

TEST_F(Registre, RienHorsDuThreadPrincipal)
{
    IPtr<IServiceA> s(New<TServiceTest>(&d));
    R::AjouterExtension(IServiceA::IID, s.get());
    EXPECT_TRUE(EstThreadPrincipal());
    // Both start as true, so the checks at the end fail if the thread never ran its body.
    bool trouve = true, principal = true;
    QThread* t = QThread::create([&] {
        // Off the main thread the lookup gives an empty reference even though the entry exists.
        // The results leave the thread as plain values and are read after wait(), when the writes
        // are finished.
        trouve = bool(R::GetExtension(IServiceA::IID));
        principal = EstThreadPrincipal();
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_FALSE(trouve);
    EXPECT_FALSE(principal);
}

TEST_F(Registre, AccesseurVerifieLInterface)
{
    IPtr<IServiceA> s(New<TServiceTest>(&d));
    // Absence is not an error: one accessor returns an empty reference and the other returns
    // false.
    EXPECT_FALSE(GetJournauxEvenements());
    IPtr<IJournauxEvenements> j;
    EXPECT_FALSE(TryGetJournauxEvenements(j));
    // Registered under a GUID it does not implement: the checked cast fails.
    R::AjouterExtension(IJournauxEvenements::IID, s.get());
    // An entry of the wrong type is not treated as a missing one, so the caller gets an exception
    // here instead of an empty reference.
    EXPECT_THROW(GetJournauxEvenements(), EInvalidCast);
}

TEST_F(Registre, LeJetonRetireSonEnregistrementEtLuiSeul)
{
    bool detruit = false;
    // Declared outside the block so that the registration outlasts the test's reference to the
    // service.
    TAbonnement jeton;
    {
        IPtr<IServiceA> s(New<TServiceTest>(&detruit));
        jeton = R::EnregistrerExtension(IServiceA::IID, s.get());
    }
    ASSERT_TRUE(jeton.Actif());
    EXPECT_EQ(GetExtensionTypee<IServiceA>()->Valeur(), 42);
    // Moved, the token still ends the registration once.
    TAbonnement autre = std::move(jeton);
    // The moved-from token has nothing left to cancel, so the entry must survive this call.
    jeton.Annuler();
    EXPECT_TRUE(R::GetExtension(IServiceA::IID));
    autre.Annuler();
    EXPECT_FALSE(R::GetExtension(IServiceA::IID));
    // Cancelling released the last reference, which shows that the token, still in scope, keeps
    // none of its own.
    EXPECT_TRUE(detruit);
    autre.Annuler(); // twice: nothing
    EXPECT_EQ(R::FormatterExtensions(), QString());
}

TEST_F(Registre, UnJetonNeRetireJamaisCeQuUnAutreAEnregistreDepuis)
{
    IPtr<IServiceA> s1(New<TServiceTest>(&d1));
    IPtr<IServiceA> s2(New<TServiceTest>(&d2));
    // The second case is the harder one: the new entry has the same GUID and the same object, so
    // comparing pointers could not tell it from the token's own registration.
    const struct {
        const char* cas;
        bool memeObjet;
    } cas[] = {{"another object", false}, {"the same object again", true}};
    for (const auto& c : cas) {
        TAbonnement jeton = R::EnregistrerExtension(IServiceA::IID, s1.get());
        // Removed by hand, then registered again by someone else.
        R::SupprimerExtension(IServiceA::IID);
        IServiceA* suivant = c.memeObjet ? s1.get() : s2.get();
        R::AjouterExtension(IServiceA::IID, suivant);
        // The token's entry is already gone, so this must find nothing of its own and leave the
        // newer entry alone.
        jeton.Annuler();
        EXPECT_EQ(R::GetExtension(IServiceA::IID).get(), static_cast<IInterface*>(suivant)) << c.cas;
        // Frees the GUID for the next case, which would otherwise be refused as a duplicate.
        R::SupprimerExtension(IServiceA::IID);
    }
    // s1 and s2 still hold their services, so the removals in the loop destroyed neither.
    EXPECT_FALSE(d1);
    EXPECT_FALSE(d2);
}

TEST_F(Registre, UnJetonPourPlusieursGuidsToutOuRien)
{
    IPtr<IServiceA> s1(New<TServiceTest>(&d1));
    IPtr<IServiceA> s2(New<TServiceTest>(&d2));
    {
        // The token covers both GUIDs. Its destruction at the end of the block removes them
        // without a call to Annuler.
        TAbonnement jeton = R::EnregistrerExtension({IServiceA::IID, IServiceB::IID}, s1.get());
        EXPECT_TRUE(R::GetExtension(IServiceB::IID));
        // A duplicate in the middle of a list leaves none of it registered.
        EXPECT_THROW((void)R::EnregistrerExtension({kGuidC, IServiceB::IID}, s2.get()), EDoublonExtension);
        EXPECT_FALSE(R::GetExtension(kGuidC));
        // The undo takes back only what the failed call had added: IServiceB belonged to s1 before
        // it and still does.
        EXPECT_EQ(R::GetExtension(IServiceB::IID).get(), static_cast<IInterface*>(s1.get()));
    }
    EXPECT_FALSE(R::GetExtension(IServiceA::IID));
    EXPECT_FALSE(R::GetExtension(IServiceB::IID));
    EXPECT_EQ(R::FormatterExtensions(), QString());
}

TEST(DictionnaireExtensions, InstanceSansRegleDeThread)
{
    // Declared before the dictionary so that it is destroyed after it and can still be written if
    // the dictionary releases the service last.
    bool d = false;
    TDictionnaireExtensions dict;
    IPtr<IServiceA> s(New<TServiceTest>(&d));
    dict.AjouterExtension(kGuidC, s.get());
    EXPECT_EQ(dict.Nombre(), 1);
    dict.ViderExtensions();
    EXPECT_EQ(dict.Nombre(), 0);
    EXPECT_EQ(dict.FormatterExtensions(), QString());
}

TEST(TypeVersion, Comparaisons)
{
    const auto v = [](std::initializer_list<uint8_t> n, const char* nom = "") {
        return TypeVersion::Create(n, QString::fromLatin1(nom));
    };
    // When one version is the beginning of the other, the shorter one is smaller. A trailing zero
    // therefore counts, and {1} and {1, 0} are not equal.
    EXPECT_LT(v({1, 2}), v({1, 2, 0}));
    EXPECT_GT(v({1, 2, 0}), v({1, 2}));
    // The first number that differs decides, here 2 against 1, before the lengths matter.
    EXPECT_GT(v({2, 0}), v({1, 9, 9, 9}));
    EXPECT_EQ(v({5, 1}, "A"), v({5, 1}, "B")); // the name takes no part
    EXPECT_LT(v({1, 200}), v({1, 255}));       // unsigned bytes
    EXPECT_EQ(TypeVersion::Comparer(v({}), v({})), 0);
    EXPECT_LE(v({}), v({0}));
    EXPECT_NE(v({1}), v({1, 0}));
}

TEST(TypeVersion, CreationEtTexte)
{
    const TypeVersion v = TypeVersion::Create({5, 1, 3, 7}, "Relais");
    // Keeps the first two numbers and the application name.
    const TypeVersion c2 = TypeVersion::Create(v, 2);
    EXPECT_EQ(c2.EnChaine(), QStringLiteral("5.1"));
    EXPECT_EQ(c2.NomApplication, QStringLiteral("Relais"));
    // Asking for more numbers than the source has fills the rest with zeros: two numbers extended
    // to six gain four.
    EXPECT_EQ(TypeVersion::Create(c2, 6).EnChaine(), QStringLiteral("5.1.0.0.0.0"));
    EXPECT_EQ(v.EnChaine(".", 0), QStringLiteral("5.1.3.7"));
    // The second argument is the index of the first number written. From 2, {5, 1, 3, 7} gives
    // 3.7; from 4, which is its length, nothing is left.
    EXPECT_EQ(v.EnChaine(".", 2), QStringLiteral("3.7"));
    EXPECT_EQ(v.EnChaine(".", 4), QString());
    EXPECT_EQ(c2.EnChaine("-", 0), QStringLiteral("5-1"));
    // With no numbers at all there is no first one to return, so the major version is 0.
    EXPECT_EQ(TypeVersion().VersionMajeure(), 0);
    EXPECT_EQ(v.VersionMajeure(), 5);
}

TEST(TypeVersion, ProduitDepuisNom)
{
    // Case is ignored but the whole name must match, so sorvx is not taken for sorv. An unknown or
    // empty name gives RVK_NONASSIGNE and no exception.
    EXPECT_EQ(ProduitKorvaneDepuisNom("sorv"), TypeProduitKorvane::RVK_SORV);
    EXPECT_EQ(ProduitKorvaneDepuisNom("Ostrane"), TypeProduitKorvane::RVK_OSTRANE);
    EXPECT_EQ(ProduitKorvaneDepuisNom("PELVARO"), TypeProduitKorvane::RVK_PELVARO);
    EXPECT_EQ(ProduitKorvaneDepuisNom("trimbal"), TypeProduitKorvane::RVK_TR);
    EXPECT_EQ(ProduitKorvaneDepuisNom(""), TypeProduitKorvane::RVK_NONASSIGNE);
    EXPECT_EQ(ProduitKorvaneDepuisNom("sorvx"), TypeProduitKorvane::RVK_NONASSIGNE);
}

TEST(Comparaison, TroisVoies)
{
    int32_t r = 9;
    // The functions return true when the values differ and put the order in r as -1, 0 or 1.
    EXPECT_TRUE(ComparerBooleen(false, true, r)); EXPECT_EQ(r, -1);
    EXPECT_FALSE(ComparerBooleen(true, true, r)); EXPECT_EQ(r, 0);
    // Read as a signed byte, 200 would be -56 and sort below 100.
    EXPECT_TRUE(ComparerOctet(200, 100, r)); EXPECT_EQ(r, 1);
    // Read as a signed 32-bit value, 4000000000 would be negative and the order would flip.
    EXPECT_TRUE(ComparerCardinal(1, 4000000000u, r)); EXPECT_EQ(r, -1);
    EXPECT_TRUE(ComparerDouble(2.5, -1.0, r)); EXPECT_EQ(r, 1);
    // Index 1 decides with 128 against 127. The 3 against 9 after it points the other way and must
    // not be reached.
    const uint8_t a[] = {1, 0x80, 3}, b[] = {1, 0x7F, 9};
    EXPECT_TRUE(ComparerMemoire(a, b, 3, r)); EXPECT_EQ(r, 1); // unsigned bytes, first difference
    EXPECT_FALSE(ComparerMemoire(a, b, 1, r)); EXPECT_EQ(r, 0);
    // Set back to 9 so that the 0 has to come from the call: a length of zero compares no byte but
    // still writes the result.
    r = 9;
    EXPECT_FALSE(ComparerMemoire(a, b, 0, r)); EXPECT_EQ(r, 0);
    EXPECT_TRUE(ComparerTexte("abc", "ABC", r));
    EXPECT_FALSE(ComparerTexteSansCasse("abc", "ABC", r)); EXPECT_EQ(r, 0);
    EXPECT_TRUE(ComparerTexteSansCasse("abc", "ABD", r)); EXPECT_EQ(r, -1);
}

} // namespace
