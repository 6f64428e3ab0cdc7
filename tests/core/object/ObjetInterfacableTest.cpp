// Reference counting, aggregation, auto-free and the static singletons.
#include "core/object/ClasseFinalisable.h"
#include "core/object/ObjetInterfacableExtensible.h"
#include "core/object/SectionCritiqueGlobale.h"
#include "core/object/Serialisation.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace sorv;

namespace {

// The interfaces derive virtually from IInterface, so an object that implements several of them
// has a single IInterface base.
struct IEssai : virtual IInterface {
    SORV_IID(IInterface, "{3D1B7A40-0001-4C1E-9B1A-5F0C2E7D0001}")
    virtual int Valeur() = 0;
};

struct IAutre : virtual IInterface {
    SORV_IID(IInterface, "{3D1B7A40-0002-4C1E-9B1A-5F0C2E7D0002}")
};

// Counts how its life goes.
struct Compteurs {
    int destructions = 0;  // BeforeDestruction
    int liberations = 0;   // C++ destructor (memory returned)
};

// The part under test in most cases. It reports to counters outside itself, which can still be
// read once it is gone.
class TEssai : public TObjetInterfacable, public virtual IEssai {
    SORV_CLASSE(TEssai, TObjetInterfacable)
    SORV_INTERFACES(IEssai)

    TEssai(bool autoLib, Compteurs* c, bool seDonnerEnInterface = false)
        : TObjetInterfacable(autoLib), FC(c)
    {
        // Taking and dropping this reference moves the count from 0 to 1 and back while the object
        // is still being built, the very moment an auto-free object could free itself.
        if (seDonnerEnInterface) {
            // A constructor handing itself out as an interface.
            IPtr<IEssai> moi(this);
            (void)moi->Valeur();
        }
    }
    int Valeur() override { return 42; }

protected:
    // Protected, so the tests cannot delete it or put it on the stack; it ends through Free or a
    // last release.
    ~TEssai() override { if (FC) ++FC->liberations; }
    // Counted apart from the destructor because an object freed while still referenced goes
    // through this step and not through the other.
    void BeforeDestruction() override { if (FC) ++FC->destructions; }

private:
    Compteurs* FC;
};

// The outer object of the aggregation tests, auto-free in each of them. It uses FC without a
// check, so it needs real counters.
class TConteneur : public TObjetInterfacable, public virtual IAutre {
    SORV_CLASSE(TConteneur, TObjetInterfacable)
    SORV_INTERFACES(IAutre)
    explicit TConteneur(Compteurs* c) : TObjetInterfacable(true), FC(c) {}

protected:
    ~TConteneur() override { ++FC->liberations; }

private:
    Compteurs* FC;
};

} // namespace

SORV_DEFINIR_CLASSE(TEssai, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TConteneur, TObjetInterfacable, nullptr, nullptr)

TEST(ObjetInterfacable, TakingAndReleasingTheOnlyReferenceFreesAnAutoFreeObject)
{
    Compteurs c;
    TEssai* o = New<TEssai>(true, &c);
    // New hands the object over at count 0, with no reference taken for the caller.
    EXPECT_EQ(o->RefCount(), 0);
    {
        IPtr<IEssai> r(o);
        EXPECT_EQ(o->RefCount(), 1);
    }
    EXPECT_EQ(c.destructions, 1);
    EXPECT_EQ(c.liberations, 1);
}

TEST(ObjetInterfacable, ReferencesTakenInsideTheConstructorDoNotFreeIt)
{
    Compteurs c;
    TEssai* o = New<TEssai>(true, &c, true);
    EXPECT_EQ(c.destructions, 0);
    EXPECT_EQ(o->RefCount(), 0);
    // Nobody holds a reference, so no release will come to free it.
    o->Free();
    EXPECT_EQ(c.liberations, 1);
}

// An object held by a plain pointer at count 0 survives the queries made
// under a guard; the guard goes to the outermost object of an aggregation.
TEST(ObjetInterfacable, GuardKeepsAnUncountedObjectThroughQueries)
{
    Compteurs c;
    TEssai* o = New<TEssai>(true, &c);
    {
        const GardeSansCompte garde(o);
        // The query returns a temporary reference, which moves the count from 0 to 1 and back to
        // 0. Without the guard that last step would free the auto-free object.
        EXPECT_EQ(Query<IEssai>(static_cast<IEssai*>(o))->Valeur(), 42);
        EXPECT_EQ(c.destructions, 0);
    }
    EXPECT_EQ(o->RefCount(), 0);
    // The object is still at count 0 when the guard ends, so it has to be freed explicitly.
    LibererObjet(o);
    EXPECT_EQ(c.liberations, 1);

    Compteurs cc;
    TConteneur* conteneur = New<TConteneur>(&cc);
    TEssai* partie = New<TEssai>(false, &c);
    // From here on, references to the part are counted on the container. The false leaves the part
    // answering queries for itself.
    partie->SetConteneur(static_cast<IAutre*>(conteneur), false);
    {
        // Given the part, the guard must protect the container: that is where the temporary
        // reference is counted and where falling back to 0 would free.
        const GardeSansCompte garde(partie);
        EXPECT_EQ(Query<IEssai>(static_cast<IEssai*>(partie))->Valeur(), 42);
        EXPECT_EQ(cc.liberations, 0);
    }
    EXPECT_EQ(conteneur->RefCount(), 0);
    partie->Free();
    conteneur->Free();
    EXPECT_EQ(cc.liberations, 1);
}

// References taken and dropped from several threads at once balance out.
TEST(ObjetInterfacable, CountsFromSeveralThreadsBalance)
{
    Compteurs c;
    TEssai* o = New<TEssai>(true, &c);
    // Held throughout so that the count cannot fall to 0 between two references of the threads,
    // which would free the object under them.
    IPtr<IEssai> tenue(o);
    std::vector<std::thread> fils;
    for (int t = 0; t < 4; ++t)
        fils.emplace_back([o] {
            // Four threads make 80,000 pairs in all; one lost update would leave the count
            // different from 1.
            for (int i = 0; i < 20000; ++i)
                IPtr<IEssai> r(o);
        });
    for (std::thread& f : fils)
        f.join();
    EXPECT_EQ(o->RefCount(), 1);
    EXPECT_EQ(c.destructions, 0);
    // The last reference goes only after the threads are joined, and it frees the object.
    tenue = nullptr;
    EXPECT_EQ(c.liberations, 1);
}

// The count returns to 0 three times and nothing happens; only the explicit Free ends the object.
TEST(ObjetInterfacable, WithoutAutoFreeReleaseNeverFrees)
{
    Compteurs c;
    TEssai* o = New<TEssai>(false, &c);
    for (int i = 0; i < 3; ++i) {
        IPtr<IEssai> r(o);
    }
    EXPECT_EQ(o->RefCount(), 0);
    EXPECT_EQ(c.destructions, 0);
    o->Free();
    EXPECT_EQ(c.destructions, 1);
    EXPECT_EQ(c.liberations, 1);
}

TEST(ObjetInterfacable, FreedWhileReferencedKeepsItsMemoryAndStaysUsable)
{
    Compteurs c;
    TEssai* o = New<TEssai>(true, &c);
    IPtr<IEssai> a(o), b(o);
    // Two references are out, so Free runs BeforeDestruction but not the destructor: a and b still
    // point at valid memory.
    o->Free();
    EXPECT_EQ(c.destructions, 1);
    EXPECT_EQ(c.liberations, 0);
    EXPECT_EQ(a->Valeur(), 42);
    // Counting goes on as before, 2 to 3 and back.
    EXPECT_EQ(o->_AddRef(), 3);
    EXPECT_EQ(o->_Release(), 2);
    a.reset();
    b.reset();
    EXPECT_EQ(o->RefCount(), 0);
    EXPECT_EQ(c.destructions, 1);
    // Even the last release does not return the memory, nor does it run BeforeDestruction a second
    // time.
    EXPECT_EQ(c.liberations, 0);
}

TEST(ObjetInterfacable, QueryAnswersDeclaredInterfacesOnly)
{
    Compteurs c;
    IPtr<IEssai> e(New<TEssai>(true, &c));
    // Starts out non-null so that the check below proves a refused query clears it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(e->QueryInterface(IAutre::IID, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // Answered by the base class: TEssai itself lists only IEssai.
    EXPECT_TRUE(Query<IAvecConteneur>(e));
    EXPECT_TRUE(Query<IInterface>(e));
    EXPECT_EQ(Query<IEssai>(e)->Valeur(), 42);
}

TEST(ObjetInterfacable, AggregationMovesTheReferencesToTheContainer)
{
    Compteurs cp, cc;
    TEssai* partie = New<TEssai>(true, &cp);
    TConteneur* conteneur = New<TConteneur>(&cc);
    IPtr<IAutre> refConteneur(conteneur);
    // Three copies in the vector; the temporary they were copied from is gone by the next line.
    std::vector<IPtr<IEssai>> refs(3, IPtr<IEssai>(partie));
    ASSERT_EQ(partie->RefCount(), 3);

    EXPECT_TRUE(partie->SetConteneur(static_cast<IInterface*>(static_cast<IAutre*>(conteneur)), false));
    EXPECT_EQ(partie->RefCount(), 0);
    // The container had one reference and receives the part's three, so releasing any of the four
    // now counts on it.
    EXPECT_EQ(conteneur->RefCount(), 4);
    // Once set, the container cannot be taken away again: the call is refused and no reference
    // moves back.
    EXPECT_FALSE(partie->SetConteneur(nullptr, true));
    EXPECT_EQ(conteneur->RefCount(), 4);

    // Without delegation the part answers its own interfaces.
    EXPECT_TRUE(Query<IEssai>(refs[0]));
    EXPECT_FALSE(Query<IAutre>(refs[0]));
    IPtr<IAvecConteneur> avec = Query<IAvecConteneur>(refs[0]);
    IPtr<IInterface> c;
    avec->GetConteneur(c);
    EXPECT_TRUE(MemeObjet(c.get(), refConteneur.get()));
    // The root of a part is the container, whichever reference one starts from.
    EXPECT_TRUE(MemeObjet(InterfaceRacine(refs[1].get()).get(), refConteneur.get()));

    // Both of these count on the container too, so they must go before its count can be back at 1.
    avec.reset();
    c.reset();
    refs.clear();
    EXPECT_EQ(conteneur->RefCount(), 1);
    refConteneur.reset();
    EXPECT_EQ(cc.liberations, 1);
    // The part is its container's to free; nothing freed it behind its back.
    EXPECT_EQ(cp.liberations, 0);
    // Freed by hand although created auto-free: its own count stayed at 0 while the container did
    // the counting.
    partie->Free();
    EXPECT_EQ(cp.liberations, 1);
}

// With delegation on, the part no longer admits even to its own IEssai, which the container does
// not implement, and answers IAutre in its place.
TEST(ObjetInterfacable, DelegatingPartAnswersExactlyAsItsContainer)
{
    Compteurs cp, cc;
    TEssai* partie = New<TEssai>(false, &cp);
    IPtr<IAutre> conteneur(New<TConteneur>(&cc));
    ASSERT_TRUE(partie->SetConteneur(static_cast<IInterface*>(conteneur.get()), true));
    void* p = nullptr;
    EXPECT_EQ(partie->QueryInterface(IEssai::IID, &p), E_NOINTERFACE);
    EXPECT_EQ(partie->QueryInterface(IAutre::IID, &p), S_OK);
    // A raw QueryInterface hands over a reference that no IPtr looks after. It is dropped through
    // the same interface type that was asked for.
    static_cast<IAutre*>(p)->_Release();
    conteneur.reset();
    partie->Free();
    EXPECT_EQ(cc.liberations, 1);
    EXPECT_EQ(cp.liberations, 1);
}

TEST(ObjetInterfacable, InterfaceRacineOfNullIsNull)
{
    EXPECT_FALSE(InterfaceRacine(nullptr));
}

// ------------------------------------------------------- extensible objects

TEST(ObjetInterfacableExtensible, PartsAreAttachedOnceAndFreedWithTheObject)
{
    Compteurs c1, c2, c3, ce;
    auto* objet = New<TObjetInterfacableExtensible>(true);
    // Takes the count from 0 to 1; the extensible object lives as long as this and the references
    // reaching it through its parts.
    IPtr<IInterfaceExtensible> ext(objet);

    IPtr<IAvecConteneur> p1(New<TEssai>(true, &c1));
    // On success the part is aggregated, so p1 counts on the object from now on.
    EXPECT_TRUE(ext->AjouterInterface(IEssai::IID, p1.get()));
    // Same GUID twice: refused, the first part stays.
    IPtr<IAvecConteneur> p2(New<TEssai>(true, &c2));
    EXPECT_FALSE(ext->AjouterInterface(IEssai::IID, p2.get()));
    // The refused part was not tied to the object: it keeps its own count, and dropping its only
    // reference frees it.
    p2.reset();
    EXPECT_EQ(c2.liberations, 1);
    // A part that does not implement the GUID is not attached.
    IPtr<IAvecConteneur> p3(New<TEssai>(true, &c3));
    EXPECT_FALSE(ext->AjouterInterface(IAutre::IID, p3.get()));
    p3.reset();

    // The object does not implement IEssai itself; the query is answered by the attached part.
    IPtr<IEssai> viaObjet = Query<IEssai>(ext);
    ASSERT_TRUE(viaObjet);
    EXPECT_EQ(viaObjet->Valeur(), 42);
    p1.reset();
    // Releasing p1 did not free the part, which now belongs to the object.
    EXPECT_EQ(c1.liberations, 0);
    viaObjet.reset();
    ext.reset();
    // Exactly once each: the object's end frees the part, and no release does so again.
    EXPECT_EQ(c1.destructions, 1);
    EXPECT_EQ(c1.liberations, 1);
    (void)ce;
}

TEST(ObjetInterfacableExtensible, LastReferenceReleasedThroughThePart)
{
    Compteurs c1;
    IPtr<IInterfaceExtensible> ext(New<TObjetInterfacableExtensible>(true));
    {
        IPtr<IAvecConteneur> p(New<TEssai>(true, &c1));
        ASSERT_TRUE(ext->AjouterInterface(IEssai::IID, p.get()));
    }
    IPtr<IEssai> viaPartie = Query<IEssai>(ext);
    // The reference got through the part still counts on the object, so neither goes yet.
    ext.reset();
    EXPECT_EQ(c1.liberations, 0);
    // The container's destruction frees the part inside this very release.
    viaPartie.reset();
    EXPECT_EQ(c1.liberations, 1);
}

// --------------------------------------------------------- static classes

namespace {
// Finalisers are plain functions without arguments, so they record their run through this global.
// It must point to a list before any of them is called.
std::vector<char>* gOrdre = nullptr;
int gRecreations = 0;
void FinA() { gOrdre->push_back('A'); }
void FinB() { gOrdre->push_back('B'); }
// Registers itself again, but on its first run only, so one registration leaves two R in the
// order.
void FinRecree()
{
    gOrdre->push_back('R');
    if (gRecreations++ == 0)
        TClasseFinalisable::Enregistrer(&FinRecree);
}
void FinSansFin() { TClasseFinalisable::Enregistrer(&FinSansFin); }
void FinLeve() { throw Exception("échec"); }
} // namespace

TEST(ClasseFinalisable, FinalisersRunInReverseOrderAndSurviveRegistrationsAndErrors)
{
    std::vector<char> ordre;
    gOrdre = &ordre;
    // Entries left by other code in the process would otherwise run in the middle of the sequence
    // checked below.
    TClasseFinalisable::FinaliserTout(); // start from an empty list
    ordre.clear();
    TClasseFinalisable::Enregistrer(&FinA);
    TClasseFinalisable::Enregistrer(&FinLeve);
    TClasseFinalisable::Enregistrer(&FinRecree);
    TClasseFinalisable::Enregistrer(&FinB);
    TClasseFinalisable::FinaliserTout();
    // Registered as A, the throwing one, R, B and run from the end: B, then R, then the R it has
    // just added, then the one that throws, which writes nothing and does not stop A.
    EXPECT_EQ(std::string(ordre.begin(), ordre.end()), "BRRA");
    EXPECT_EQ(TClasseFinalisable::NombreEnregistres(), 0u);

    // A finaliser that keeps registering stops the loop at the 101st growth.
    TClasseFinalisable::Enregistrer(&FinSansFin);
    TClasseFinalisable::FinaliserTout();
    // The list is emptied even when the loop had to be cut short.
    EXPECT_EQ(TClasseFinalisable::NombreEnregistres(), 0u);
    // The vector is local to this test, so the global must not go on pointing at it.
    gOrdre = nullptr;
    // The registry was finalised with the rest: declare the core types again.
    RegisterCoreTypes();
}

TEST(SectionCritiqueGlobale, FirstEntryFromTwoThreadsInitialisesOnce)
{
    // The race on the first entry can happen only once per section, so it is tried on twenty fresh
    // ones.
    for (int essai = 0; essai < 20; ++essai) {
        TSectionCritiqueGlobale s{};
        int compteur = 0;
        auto travail = [&] {
            for (int i = 0; i < 200; ++i) {
                s.Entrer();
                // An ordinary int on purpose: 2 * 200 comes out exactly only if the section really
                // keeps the threads apart.
                ++compteur;
                s.Sortir();
            }
        };
        std::thread t1(travail), t2(travail);
        t1.join();
        t2.join();
        EXPECT_EQ(compteur, 400);
        EXPECT_EQ(s.NombreInitialisations(), 1u);
        EXPECT_EQ(s.Etat(), TSectionCritiqueGlobale::Initialise);
        // Finalisation requested while held: the last leaver deletes it.
        s.Entrer();
        s.Finaliser();
        s.Finaliser();
        // The state joins flags with a count of those inside; the 1 is this thread. The second
        // request changes nothing.
        EXPECT_EQ(s.Etat(), TSectionCritiqueGlobale::Initialise | TSectionCritiqueGlobale::FinalisationDemandee | 1);
        s.Sortir();
        // The last leaver cleared Initialise, while the request stays and applies to later uses as
        // well.
        EXPECT_EQ(s.Etat(), TSectionCritiqueGlobale::FinalisationDemandee);
        // A later use initialises it again and deletes it again.
        s.Entrer();
        s.Sortir();
        EXPECT_EQ(s.NombreInitialisations(), 2u);
        EXPECT_EQ(s.Etat(), TSectionCritiqueGlobale::FinalisationDemandee);
    }
}
