// Typed parameters: byte forms, meta-information, comparisons, dictionary.
#include "core/object/BinaryFormatter.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/params/DictionnaireParametres.h"
#include "core/object/ExceptionNet.h"
#include "core/object/Resultat.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorv;

namespace {

// A stream and its formatter in one object. The formatter keeps the address of flux, so flux must
// be declared first: it is then built before the formatter and destroyed after it. For the same
// reason an instance should stay where it was created.
struct Binaire {
    TMemoryStream flux;
    Possede<TBinaryFormatter> f;
    explicit Binaire(const QByteArray& octets = {}) : flux(octets), f(New<TBinaryFormatter>(&flux, false)) {}
};

// An object that counts its destructions.
class TTemoin : public TObjetSerialisable {
    SORV_CLASSE(TTemoin, TObjetSerialisable)
    explicit TTemoin(bool autoLib = false) : TObjetSerialisable(autoLib) {}
    ~TTemoin() override { ++Detruits; }
    // Shared by all instances and not reset automatically, so a test must set it to zero before
    // counting.
    static inline int Detruits = 0;
};

class TComparableParValeur : public TCustomComparable {
    SORV_CLASSE(TComparableParValeur, TCustomComparable)
    explicit TComparableParValeur(int v) : TCustomComparable(false), V(v) {}
    TypeResultatComparaison Comparer(TObject* o, int32_t mode) override
    {
        const int w = static_cast<TComparableParValeur*>(o)->V;
        // The mode is applied to the finished sign: mode 0 keeps -1 for 1 against 2, and mode 1
        // turns it into 1.
        return AppliquerMode(V < w ? -1 : (V > w ? 1 : 0), mode);
    }
    int V;
};

} // namespace

// The serialisable form of the macro is needed because a later test rebuilds a TTemoin from its
// class name in a stream. TComparableParValeur is merely compared.
SORV_DEFINIR_CLASSE_SERIALISABLE(TTemoin, TObjetSerialisable)
SORV_DEFINIR_CLASSE(TComparableParValeur, TCustomComparable, nullptr, nullptr)

TEST(Parametre, FormeCompleteDUnBooleen)
{
    auto p = NewPossede<TParametreBooleen>(QStringLiteral("X"));
    p->SetValeur(true);
    Binaire b;
    p->Serialiser(b.f.get(), TFSComplet::Format());
    EXPECT_EQ(b.flux.Data(), Hex("00"            // placeholder False
                                 "01000000 58"   // name "X": byte count, UTF-8
                                 "00"            // FLibererValeur
                                 "00000000"      // FInfo
                                 "01"));         // the value True

    Binaire lu(b.flux.Data());
    // Created without a name, so the "X" checked below can come from nowhere but the stream.
    auto q = NewPossede<TParametreBooleen>();
    q->Deserialiser(lu.f.get(), TFSComplet::Format());
    EXPECT_EQ(q->GetNom(), QStringLiteral("X"));
    EXPECT_TRUE(q->GetValeur());
    // The reader must use up exactly the 12 bytes written; leftovers would shift whatever follows
    // in a larger stream.
    EXPECT_EQ(lu.flux.Restant(), 0);
}

TEST(Parametre, FormeElementsEtObjetParNomDeClasse)
{
    // Registration has to come first, because ReadObject finds the class to create from the name
    // in the stream.
    DeclarerMetaInfoParametres();
    auto p = NewPossede<TParametreInteger>(QStringLiteral("N"));
    p->SetValeur(-2);
    Binaire b;
    b.f->WriteObject(p.get(), TFSElements::Format());
    // 0x11 is 17, the length of the upper-case class name, and FEFFFFFF is -2 in little-endian
    // order. Neither the parameter's name nor its flags are in this form.
    EXPECT_EQ(b.flux.Data(), Hex("11000000") + QByteArray("TPARAMETREINTEGER") + Hex("FEFFFFFF"));

    Binaire lu(b.flux.Data());
    // ReadObject returns a raw pointer that the caller must release, and the deleter does so even
    // when the assertion below ends the test early.
    std::unique_ptr<TObject, void (*)(TObject*)> o(lu.f->ReadObject(TFSElements::Format()), &LibererObjet);
    auto* q = dynamic_cast<TParametreInteger*>(o.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetValeur(), -2);
    EXPECT_TRUE(q->GetNom().isEmpty()); // the name travels outside
}

TEST(Parametre, FormesDesValeurs)
{
    struct Cas {
        const char* nom;
        std::function<void(IFormatter*)> ecrire;
        QByteArray attendu;
    };
    TypeDomaine d;
    d.AjouterSemaine(1);
    d.AjouterSemaine(52);
    // Numbers are written low byte first, so 2.0 ends in 40. A null interface is not skipped: it
    // takes a length of 3 and the text NIL, which a reader can recognise.
    const Cas cas[] = {
        {"cardinal", [](IFormatter* f) { TMethodesCardinal::Serialiser(0x01020304u, f, nullptr); }, Hex("04030201")},
        {"int64", [](IFormatter* f) { TMethodesInt64::Serialiser(-1, f, nullptr); }, Hex("FFFFFFFFFFFFFFFF")},
        // a single is widened to a double
        {"single", [](IFormatter* f) { TMethodesSingle::Serialiser(1.5f, f, nullptr); }, Hex("000000000000F83F")},
        {"duree", [](IFormatter* f) { TMethodesTypeDuree::Serialiser(TypeDuree(2.0), f, nullptr); },
         Hex("0000000000000040")},
        // weeks 1 and 52: bits 1 and 52 of the little-endian 64-bit form
        {"domaine", [d](IFormatter* f) { TMethodesTypeDomaine::Serialiser(d, f, nullptr); }, Hex("0200000000001000")},
        {"interface nulle", [](IFormatter* f) { TMethodesInterface::Serialiser({}, f, TFSComplet::Format()); },
         Hex("03000000") + QByteArray("NIL")},
    };
    for (const Cas& c : cas) {
        // A new stream for each case, so the expected bytes start at position 0.
        Binaire b;
        c.ecrire(b.f.get());
        // Both sides are turned into hexadecimal text so that a failure prints readable bytes.
        EXPECT_EQ(b.flux.Data().toHex(), c.attendu.toHex()) << c.nom;
    }
    Binaire lu(Hex("0200000000001000"));
    EXPECT_EQ(TMethodesTypeDomaine::Deserialiser(lu.f.get(), nullptr), d);
}

TEST(Parametre, MetaInformationsDesDouzeTypes)
{
    // The lookups by name, GUID and class below depend on this registration.
    DeclarerMetaInfoParametres();
    struct Cas {
        const char* nom;
        const char* guid;
        const TClasse* classe;
    };
    // CARDINAL and UINT32 are two names for one type: they share a GUID and a parameter class, so
    // the lookups must lead both to the same entry. The GUID of IINTERFACE is the standard one of
    // IUnknown.
    const Cas cas[] = {
        {"BOOLEAN", "{D5381AE6-CC50-4DE4-A078-91796D74706F}", &TParametreBooleen::Classe()},
        {"CARDINAL", "{D4B4E294-DF27-413D-9616-D75D69765B60}", &TParametreCardinal::Classe()},
        {"UINT32", "{D4B4E294-DF27-413D-9616-D75D69765B60}", &TParametreCardinal::Classe()},
        {"LONGINT", "{E1964C5D-A1DE-4C43-B074-B4E5071FCDA2}", &TParametreInteger::Classe()},
        {"INT64", "{D15B85B0-D6DE-4430-BC7C-300B6B69116C}", &TParametreInt64::Classe()},
        {"DOUBLE", "{D7216D02-09B3-4B38-9C83-F7435A77B025}", &TParametreReal::Classe()},
        {"SINGLE", "{0201C41D-0A02-4722-A7D9-EC276EA5E949}", &TParametreSingle::Classe()},
        {"TDateTime", "{C975B4F3-007D-4FC7-BC86-0EF14028FD5D}", &TParametreDateTime::Classe()},
        {"STRING", "{D1A6AC12-502B-45F7-ACB9-66CBE41680B7}", &TParametreString::Classe()},
        {"TypeDomaine", "{B4FD8BFA-4CC8-44D2-94F4-409DEE7B6160}", &TParametreDomaine::Classe()},
        {"TypeDuree", "{A826BDB1-A2DC-4F9F-8691-1B72E32AE392}", &TParametreDuree::Classe()},
        {"IINTERFACE", "{00000000-0000-0000-C000-000000000046}", &TParametreInterface::Classe()},
    };
    for (const Cas& c : cas) {
        IPtr<IMetaInfo> m = TSingletonMetaInfo::GetMetaInfoParNom(QString::fromLatin1(c.nom));
        ASSERT_TRUE(m) << c.nom;
        // Name and GUID must lead to the very same entry object, not to two equal ones.
        EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParGuid(TGUID::Parse(c.guid)), m) << c.nom;
        IPtr<IAvecClasseParametre> r = Query<IAvecClasseParametre>(m);
        ASSERT_TRUE(r) << c.nom;
        EXPECT_EQ(r->GetClasseParametre()->GetClasse(), c.classe) << c.nom;
        // and the class entry leads back to the value type
        IPtr<IAvecMetaInfoTypeDonnee> t =
            Query<IAvecMetaInfoTypeDonnee>(TSingletonMetaInfo::GetMetaInfoClasse(c.classe));
        ASSERT_TRUE(t) << c.nom;
        // Closes the circle: from value type to parameter class, and from that class back to the
        // entry the loop began with.
        EXPECT_EQ(t->GetMetaInfoTypeDonnee(), m) << c.nom;
    }
    // The object parameter's value type is the root object class.
    IPtr<IAvecMetaInfoTypeDonnee> t =
        Query<IAvecMetaInfoTypeDonnee>(TSingletonMetaInfo::GetMetaInfoClasse(TParametreObject::Classe()));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetMetaInfoTypeDonnee()->GetNom(), QStringLiteral("TOBJECT"));

    // A parameter can be built from its class entry alone, without naming the C++ type at the
    // place of creation.
    IPtr<IInstanciateurParametre> inst =
        Query<IInstanciateurParametre>(TSingletonMetaInfo::GetMetaInfoClasse(TParametreReal::Classe()));
    ASSERT_TRUE(inst);
    IPtr<ICustomParametre> p = inst->CreerParametre(QStringLiteral("R"));
    EXPECT_EQ(p->GetNom(), QStringLiteral("R"));
    // Comparing descriptor addresses requires the exact class; a derived one would fail.
    EXPECT_EQ(&p->GetObjetParametre()->ClassType(), &TParametreReal::Classe());
}

TEST(Parametre, ComparaisonsTolerantesEtModes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Cas {
        const char* nom;
        // Expected signs for mode 0 and mode 1. Mode 1 normally reverses the order, and a tie
        // stays 0.
        int attendu0, attendu1;
        std::function<int(int32_t)> comparer;
    };
    TypeDomaine d1, d52;
    d1.AjouterSemaine(1);
    d52.AjouterSemaine(52);
    // Singles have a wider margin than doubles: 0.00005 apart is still equal, while 0.0001 already
    // separates doubles. Strings ignore case, so "a" comes before "B" although its character code
    // is higher. Durations give -1 in both modes. For domains, {1} against {52} gives 1 in mode 0,
    // so the set with the later week sorts first.
    const Cas cas[] = {
        {"reels 1 et 1+1E-13", 0, 0, [](int32_t m) { return TMethodesReal::Comparer(1.0, 1.0 + 1E-13, m); }},
        {"reels 1 et 1.0001", -1, 1, [](int32_t m) { return TMethodesReal::Comparer(1.0, 1.0001, m); }},
        {"reel NaN", 0, 0, [nan](int32_t m) { return TMethodesReal::Comparer(nan, 5.0, m); }},
        {"deux infinis", 0, 0, [inf](int32_t m) { return TMethodesReal::Comparer(inf, -inf, m); }},
        {"singles 1 et 1.00005", 0, 0, [](int32_t m) { return TMethodesSingle::Comparer(1.0f, 1.00005f, m); }},
        {"singles 1 et 1.001", -1, 1, [](int32_t m) { return TMethodesSingle::Comparer(1.0f, 1.001f, m); }},
        {"dates", 1, -1, [](int32_t m) { return TMethodesDateTime::Comparer(2.0, 1.0, m); }},
        {"chaines abc ABC", 0, 0,
         [](int32_t m) { return TMethodesString::Comparer(QStringLiteral("abc"), QStringLiteral("ABC"), m); }},
        {"chaines a B", -1, 1,
         [](int32_t m) { return TMethodesString::Comparer(QStringLiteral("a"), QStringLiteral("B"), m); }},
        {"domaines {1} {52}", 1, -1, [&](int32_t m) { return TMethodesTypeDomaine::Comparer(d1, d52, m); }},
        {"durees mode ignore", -1, -1,
         [](int32_t m) { return TMethodesTypeDuree::Comparer(TypeDuree(1), TypeDuree(2), m); }},
        {"booleens", -1, 1, [](int32_t m) { return TMethodesBoolean::Comparer(false, true, m); }},
        {"cardinaux non signes", -1, 1,
         [](int32_t m) { return TMethodesCardinal::Comparer(1u, 0xFFFFFFFFu, m); }},
        {"entiers signes", 1, -1, [](int32_t m) { return TMethodesInteger::Comparer(1, -1, m); }},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(c.comparer(0), c.attendu0) << c.nom;
        EXPECT_EQ(c.comparer(1), c.attendu1) << c.nom;
    }
}

TEST(Parametre, ComparaisonDObjets)
{
    auto a = NewPossede<TComparableParValeur>(1);
    auto b = NewPossede<TComparableParValeur>(2);
    auto t = NewPossede<TTemoin>();
    EXPECT_EQ(TMethodesObject::Comparer(a.get(), b.get(), 0), -1);
    EXPECT_EQ(TMethodesObject::Comparer(a.get(), b.get(), 1), 1);
    // only the second is comparable: its answer with the sign reversed
    auto c = NewPossede<TComparableParValeur>(0);
    TObject* tobj = t.get();
    const int viaSecond = TMethodesObject::Comparer(tobj, c.get(), 0);
    EXPECT_EQ(viaSecond, -c->Comparer(tobj, 0));
    // neither: by address
    auto u = NewPossede<TTemoin>();
    TObject* x = t.get();
    TObject* y = u.get();
    // Addresses of separate objects are converted to integers to get a defined order. Which one is
    // lower varies from run to run, so the expected sign is worked out here.
    EXPECT_EQ(TMethodesObject::Comparer(x, y, 0), quintptr(x) < quintptr(y) ? -1 : 1);
}

TEST(Parametre, ValeursVideesEtNulles)
{
    auto d = NewPossede<TParametreDateTime>();
    // A new date parameter holds 0.0, which is an ordinary date value. The null date is NaN, so a
    // fresh parameter is not considered null.
    EXPECT_EQ(d->GetValeur(), 0.0);
    EXPECT_FALSE(TMethodesDateTime::EstValeurNulle(d->GetValeur()));
    EXPECT_TRUE(TMethodesDateTime::EstValeurNulle(std::nan("")));
    EXPECT_TRUE(TMethodesString::EstValeurNulle(QString()));
    EXPECT_TRUE(TMethodesTypeDomaine::EstValeurNulle(TypeDomaine()));
    EXPECT_TRUE(TMethodesTypeDuree::EstValeurNulle(TypeDuree::NaN()));
    // A boolean false is a real value and must not be taken for a missing one.
    EXPECT_FALSE(TMethodesBoolean::EstValeurNulle(false));
}

TEST(Parametre, ValeurObjetPossedeeOuNon)
{
    TTemoin::Detruits = 0;
    {
        auto p = NewPossede<TParametreObject>();
        // Ownership is switched on before the first value is set, so replacing that value destroys
        // it.
        p->SetLibererValeur(true);
        p->SetValeur(New<TTemoin>());
        p->SetValeur(New<TTemoin>()); // the first is freed
        EXPECT_EQ(TTemoin::Detruits, 1);
    }
    // The second object goes with the parameter at the end of the block.
    EXPECT_EQ(TTemoin::Detruits, 2);

    // Not owned: never freed by the parameter, even when a stream claims it.
    auto autre = NewPossede<TTemoin>();
    // Reset after the creation of autre, which outlives the blocks below and so adds nothing to
    // the counts until the test ends.
    TTemoin::Detruits = 0;
    {
        auto p = NewPossede<TParametreObject>();
        p->SetValeur(autre.get());
        // The bytes are the placeholder, an empty name, the ownership flag 01, a zero info field
        // and the value NIL. Were the flag applied before the old value is dropped, autre would be
        // freed here and again by its own holder.
        Binaire b(Hex("00 00000000 01 00000000") + Hex("03000000") + QByteArray("NIL"));
        p->Deserialiser(b.f.get(), TFSComplet::Format());
        EXPECT_EQ(p->GetValeur(), nullptr);
    }
    EXPECT_EQ(TTemoin::Detruits, 0);

    // An object read from a stream belongs to the parameter even when the
    // stream says it does not.
    DeclarerMetaInfoClasse(TTemoin::Classe());
    {
        auto p = NewPossede<TParametreObject>();
        // The flag byte is 00 this time, followed by a name of 7 characters. The object created by
        // the read has no other owner, so the parameter has to take it despite the flag.
        Binaire b(Hex("00 00000000 00 00000000") + Hex("07000000") + QByteArray("TTEMOIN"));
        p->Deserialiser(b.f.get(), TFSComplet::Format());
        ASSERT_NE(p->GetValeur(), nullptr);
        EXPECT_TRUE(p->LibererValeur());
    }
    // Still counting from the zero checked above: the single destruction is that of the object
    // read from the stream.
    EXPECT_EQ(TTemoin::Detruits, 1);

    // A copy never owns what its source owns.
    TTemoin::Detruits = 0;
    {
        auto src = NewPossede<TParametreObject>();
        src->SetLibererValeur(true);
        src->SetValeur(New<TTemoin>());
        auto copie = NewPossede<TParametreObject>();
        copie->Assigner(src.get());
        // The copy shares the pointer instead of duplicating the object. It is declared after src
        // and therefore destroyed first, so its pointer does not outlive the object.
        EXPECT_EQ(copie->GetValeur(), src->GetValeur());
        EXPECT_FALSE(copie->LibererValeur());
    }
    EXPECT_EQ(TTemoin::Detruits, 1);
}

TEST(Parametre, AssignerExigeLaMemeClasse)
{
    auto a = NewPossede<TParametreString>(QStringLiteral("A"));
    a->SetValeur(QStringLiteral("v"));
    a->SetInfo(7);
    auto b = NewPossede<TParametreString>();
    b->Assigner(a.get());
    EXPECT_EQ(b->GetNom(), QStringLiteral("A"));
    EXPECT_EQ(b->GetValeur(), QStringLiteral("v"));
    EXPECT_EQ(b->Info(), 0); // not copied
    auto c = NewPossede<TParametreInteger>();
    // Assigning a string parameter to an integer one is refused with an exception rather than
    // converted.
    EXPECT_THROW(c->Assigner(a.get()), EInvalidCast);
}

TEST(Parametre, Trace)
{
    TCustomTraceur t;
    auto p = NewPossede<TParametreBooleen>(QStringLiteral("X"));
    p->SetValeur(true);
    // The trace carries the class name, the name of the value type and the value itself.
    const QString r = p->Tracer(true, &t);
    EXPECT_TRUE(r.contains(QStringLiteral("TParametreBooleen")));
    EXPECT_TRUE(r.contains(QStringLiteral("BOOLEAN")));
    EXPECT_TRUE(r.contains(QStringLiteral("TRUE")));
    // Tracing a null object is allowed and gives NIL.
    EXPECT_TRUE(TMethodesObject::Tracer(nullptr, true, &t).contains(QStringLiteral("NIL")));
    auto o = NewPossede<TTemoin>();
    TObject* obj = o.get();
    const QString ro = TMethodesObject::Tracer(obj, true, &t);
    EXPECT_TRUE(ro.contains(TexteAdresse(obj)));
    // An object with no trace of its own is still identified, by its address and this fixed text.
    EXPECT_TRUE(ro.contains(QStringLiteral("Objet non traçable")));
    // Turning the trace off gives an empty string, not a shortened one.
    p->SetAvecTrace(false);
    EXPECT_TRUE(p->Tracer(true, &t).isEmpty());
}

TEST(DictionnaireParametres, AccesTypesParNom)
{
    TDictionnaireParametres d;
    auto* i = New<TParametreInteger>(QStringLiteral("Nombre"), true);
    i->SetValeur(42);
    // The key is taken from the parameter itself, so the dictionary key and the stored name agree.
    d.AddOrSetValue(i->GetNom(), i);
    auto* s = New<TParametreString>(QStringLiteral("Nom"), true);
    s->SetValeur(QStringLiteral("abc"));
    d.AddOrSetValue(s->GetNom(), s);

    EXPECT_EQ(d.GetInteger(QStringLiteral("Nombre")), 42);
    EXPECT_EQ(d.GetChaine(QStringLiteral("Nom")), QStringLiteral("abc"));
    // GetParametre answers an unknown name with a null pointer and does not throw, so its result
    // must be tested before use.
    EXPECT_EQ(d.GetParametre(QStringLiteral("nom")), nullptr); // exact case

    // A recognisable starting value shows that a failed TryGet leaves the output untouched; a
    // caller can preload a default this way.
    int32_t v = 5;
    EXPECT_FALSE(d.TryGetInteger(QStringLiteral("Absent"), v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(d.TryGetInteger(QStringLiteral("Nombre"), v));
    EXPECT_EQ(v, 42);
    try {
        // The direct getter throws for a missing name, which separates it from GetParametre and
        // TryGetInteger.
        d.GetInteger(QStringLiteral("Absent"));
        FAIL();
    } catch (const EExceptionLectureFichier& e) {
        EXPECT_EQ(e.Message(), SNomParametresInconnu);
    }
    // The name exists but holds a string. A wrong type raises a different exception from a missing
    // name, so callers can tell the two apart.
    EXPECT_THROW(d.GetInteger(QStringLiteral("Nom")), EInvalidCast);
}
