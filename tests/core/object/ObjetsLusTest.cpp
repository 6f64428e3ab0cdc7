// Objects read from a stream: who owns them, how long they live, and how deep
// a stream may nest them.
#include "core/invoke/InfoServiceInvocable.h"
#include "core/object/BinaryFormatter.h"
#include "core/object/Resultat.h"
#include "core/params/Parametre.h"
#include "core/params/TableauSerialisable.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

struct Lecteur {
    TMemoryStream flux;
    Possede<TBinaryFormatter> f;
    explicit Lecteur(const QByteArray& octets = {}) : flux(octets), f(New<TBinaryFormatter>(&flux, false)) {}
};

void Declarer()
{
    DeclarerMetaInfoClasse(TResultat::Classe());
    DeclarerMetaInfoClasse(TArrayOfString::Classe());
}

// An error "oups" with no child, as it travels.
const QByteArray Erreur = Chaine("TERREUR") + Entier(0) + Chaine("oups");

// An empty array of strings whose comparison parameter is `param`.
QByteArray Tableau(const QByteArray& param)
{
    return Chaine("TARRAYOFSTRING") + Hex("00000000 64000000 00 01 00000000") // capacity .. ModeComparaison
           + param + Hex("00 01 01 00000000");                                 // flags, no element
}

} // namespace

// An object whose class frees itself at count 0 (a result) still belongs to
// the caller of ReadObject: the queries of its own reading must not free it.
TEST(ObjetsLus, ReadObjectHandsOverAnObjectThatFreesItself)
{
    Lecteur r(Erreur);
    TObject* o = r.f->ReadObject(TFSComplet::Format());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ClassName(), QStringLiteral("TErreur"));
    EXPECT_EQ(Query<IErreur>(dynamic_cast<IInterface*>(o))->GetMessage(), QStringLiteral("oups"));
    // Still there after a query of our own, and written back unchanged.
    Lecteur w;
    w.f->WriteObject(o, TFSComplet::Format());
    EXPECT_EQ(w.flux.Data().toHex(), Erreur.toHex());
    LibererObjet(o);
}

TEST(ObjetsLus, ArrayOwnsAParameterThatFreesItself)
{
    Declarer();
    const QByteArray octets = Tableau(Erreur);
    Lecteur r(octets);
    TObject* o = r.f->ReadObject(TFSComplet::Format());
    auto* t = dynamic_cast<TArrayOfString*>(o);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->ParamComparaison(), nullptr);
    EXPECT_EQ(t->ParamComparaison()->ClassName(), QStringLiteral("TErreur"));
    EXPECT_FALSE(t->Tracer(true, nullptr).isEmpty());

    Lecteur w;
    w.f->WriteObject(t, TFSComplet::Format());
    EXPECT_EQ(w.flux.Data().toHex(), octets.toHex());
    LibererObjet(o); // frees the parameter once
}

// The copy of an array owns a copy of the parameter its source owns.
TEST(ObjetsLus, AssignCopiesAnOwnedParameter)
{
    Declarer();
    const QByteArray octets = Tableau(Erreur);
    Lecteur r(octets);
    TObject* source = r.f->ReadObject(TFSComplet::Format());
    ASSERT_NE(dynamic_cast<TArrayOfString*>(source), nullptr);
    auto copie = NewPossede<TArrayOfString>();
    copie->Assign(dynamic_cast<TArrayOfString*>(source));
    EXPECT_NE(copie->ParamComparaison(), dynamic_cast<TArrayOfString*>(source)->ParamComparaison());
    LibererObjet(source);

    Lecteur w;
    copie->Serialiser(w.f.get(), TFSComplet::Format());
    EXPECT_EQ(w.flux.Data().toHex(), octets.mid(4 + 14).toHex()); // without the class name

    // A parameter set by the caller stays the caller's: shared, not copied.
    auto erreur = NewPossede<TArrayOfString>();
    TObject* p = New<TErreur>(QStringLiteral("a moi"));
    erreur->SetParamComparaison(p);
    auto autre = NewPossede<TArrayOfString>();
    autre->Assign(erreur.get());
    EXPECT_EQ(autre->ParamComparaison(), p);
    autre.reset();
    erreur.reset();
    LibererObjet(p);
}

// Comparing and tracing object values held by plain pointers at count 0.
TEST(ObjetsLus, ObjectValuesSurviveComparisonAndTrace)
{
    TObject* a = New<TErreur>(QStringLiteral("a"));
    TObject* b = New<TErreur>(QStringLiteral("b"));
    TMethodesObject::Comparer(a, b, 0, nullptr);
    TMethodesObject::Tracer(a, true, nullptr);
    EXPECT_EQ(a->ClassName(), QStringLiteral("TErreur"));
    EXPECT_EQ(b->ClassName(), QStringLiteral("TErreur"));
    LibererObjet(a);
    LibererObjet(b);
}

// An object parameter of a call, read and written back, in place or not.
TEST(ObjetsLus, ObjectParameterReadFromAPeer)
{
    auto* s = New<TSerialisateurParametreObject>();
    IPtr<ISerialisateurParametre> garde(s);
    Lecteur r(Erreur + Erreur.mid(4 + 7));
    TObject* v = nullptr;
    s->LireValeur(&v, r.f.get(), false);
    ASSERT_NE(v, nullptr);
    s->LireValeur(&v, r.f.get(), true); // the fields again, in place
    EXPECT_EQ(r.flux.Restant(), 0);
    Lecteur w;
    s->EcrireValeur(&v, w.f.get(), false);
    s->EcrireValeur(&v, w.f.get(), true);
    EXPECT_EQ(w.flux.Data().toHex(), (Erreur + Erreur.mid(4 + 7)).toHex());
    s->ReinitialiserMemoire(&v, true);
    EXPECT_EQ(v, nullptr);
}

// Whatever its class asks, an object read through ReadObjet goes with its
// last reference, and one read through ReadObject with its owner.
TEST(ObjetsLus, ObjectsReadAreFreedByWhoHoldsThem)
{
    Declarer();
    for (const QByteArray& octets : {Tableau(Chaine("NIL")), Erreur}) {
        SCOPED_TRACE(octets.left(20).toHex().toStdString());
        Lecteur r(octets + octets);
        IPtr<IInterface> o;
        r.f->ReadObjet(TFSComplet::Format(), o);
        ASSERT_TRUE(o);
        const std::shared_ptr<const bool> vivant = dynamic_cast<TObjetInterfacable*>(o.get())->Temoin();
        o = nullptr;
        EXPECT_FALSE(*vivant);

        auto* x = dynamic_cast<TObjetInterfacable*>(r.f->ReadObject(TFSComplet::Format()));
        ASSERT_NE(x, nullptr);
        const std::shared_ptr<const bool> aussi = x->Temoin();
        Query<IInterface>(x); // a reference taken and dropped
        EXPECT_TRUE(*aussi);
        LibererObjet(x);
        EXPECT_FALSE(*aussi);
    }
}

// A result tree whose child is an object that frees itself but is no result.
TEST(ObjetsLus, ChildThatFreesItselfAndIsNoResultIsDroppedOnce)
{
    Declarer();
    Lecteur r(Chaine("TRESULTAT") + Entier(1) + Chaine("TSERIALISATEURPARAMETRERAW") + Entier(4));
    IPtr<IInterface> o;
    r.f->ReadObjet(TFSComplet::Format(), o);
    ASSERT_TRUE(o);
    EXPECT_EQ(Query<IResultat>(o)->GetNombreResultats(), 0);
    EXPECT_EQ(r.flux.Restant(), 0);
}

// An object whose reading fails is freed before the error goes on (the
// leak check of the sanitised build sees the others).
TEST(ObjetsLus, ObjectWhoseReadingFailsIsFreed)
{
    Declarer();
    // Cut in the flags that follow the parameter: the parameter goes too.
    const QByteArray coupe = Tableau(Erreur).left(4 + 14 + 14 + Erreur.size() + 1);
    {
        Lecteur r(coupe);
        EXPECT_THROW(r.f->ReadObject(TFSComplet::Format()), EReadError);
    }
    {
        Lecteur r(coupe);
        IPtr<IInterface> o;
        EXPECT_THROW(r.f->ReadObjet(TFSComplet::Format(), o), EReadError);
        EXPECT_FALSE(o);
    }
}

// ------------------------------------------------------------------ depth

namespace {

// `niveaux` objects, each inside the previous one: prefix^(n-1) base suffix^(n-1).
QByteArray Imbriquer(const QByteArray& prefixe, const QByteArray& base, const QByteArray& suffixe, int niveaux)
{
    QByteArray r;
    r.reserve((prefixe.size() + suffixe.size()) * niveaux + base.size());
    for (int i = 1; i < niveaux; ++i)
        r += prefixe;
    r += base;
    for (int i = 1; i < niveaux; ++i)
        r += suffixe;
    return r;
}

struct CasImbrication {
    const char* nom;
    QByteArray prefixe, base, suffixe;
    // Reads one object from the formatter and drops it.
    void (*lire)(IFormatter*);
};

void LireObjet(IFormatter* f)
{
    IPtr<IInterface> o;
    f->ReadObjet(TFSComplet::Format(), o);
}

void LireObjetPossede(IFormatter* f)
{
    LibererObjet(f->ReadObject(TFSComplet::Format()));
}

} // namespace

TEST(ObjetsLus, NestingDepthIsBounded)
{
    Declarer();
    const CasImbrication cas[] = {
        {"result tree", Chaine("TRESULTAT") + Entier(1), Chaine("TRESULTAT") + Entier(0), {}, LireObjet},
        {"fixed-size array serialisers",
         Chaine("TSERIALISATEURPARAMETRETABLEAUTAILLEFIXE")       // class
             + Chaine("Elements") + Entier(0) + Hex("01"),           // its element: name, offset, modes
         Chaine("TSERIALISATEURPARAMETRERAW") + Entier(4),
         Hex("00 01") + Entier(1), // sub-parameter flags, element count
         LireObjet},
        {"arrays as comparison parameters", Tableau({}).left(4 + 14 + 14), Tableau(Chaine("NIL")),
         Tableau({}).mid(4 + 14 + 14), LireObjetPossede},
    };
    const int limite = TCustomFormatter::ProfondeurMaximale;
    for (const CasImbrication& c : cas) {
        SCOPED_TRACE(c.nom);
        {
            Lecteur r(Imbriquer(c.prefixe, c.base, c.suffixe, limite));
            EXPECT_NO_THROW(c.lire(r.f.get()));
            EXPECT_EQ(r.flux.Restant(), 0);
        }
        for (int niveaux : {limite + 1, 10000}) {
            Lecteur r(Imbriquer(c.prefixe, c.base, c.suffixe, niveaux));
            EXPECT_THROW(c.lire(r.f.get()), EReadError) << niveaux;
        }
        // The count goes back down after a refusal.
        Lecteur r(Imbriquer(c.prefixe, c.base, c.suffixe, 3));
        EXPECT_NO_THROW(c.lire(r.f.get()));
    }
}

// A name the registry knows but that makes no object (no instantiator, or a
// class without factory) would leave its fields in the stream: the reading
// stops with the meta-information message instead of answering nothing.
TEST(ObjetsLus, ANameThatMakesNoObjectRaisesTheMetaInformationMessage)
{
    // Registered by a lookup only: a meta-information without instantiator.
    const QString sansInstanciateur = TSingletonMetaInfo::GetMetaInfoClasse(TObjetInterfacable::Classe())->GetNom();
    // Declared with an instantiator, but its class has no factory.
    const QString sansFabrique = DeclarerMetaInfoClasse(TObjetSerialisable::Classe())->GetNom();
    for (const QString& nom : {sansInstanciateur, sansFabrique}) {
        SCOPED_TRACE(nom.toStdString());
        // The name then what would be the object's fields.
        Lecteur r(Chaine(nom.toUtf8().constData()) + Entier(7));
        try {
            IPtr<IInterface> o;
            r.f->ReadObjet(TFSComplet::Format(), o);
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Les méta-informations de nom \"%1\" sont incomplètes ou manquantes.").arg(nom));
        }
        Lecteur r2(Chaine(nom.toUtf8().constData()) + Entier(7));
        EXPECT_THROW(r2.f->ReadObject(TFSComplet::Format()), Exception);
    }
    // "NIL" still reads as no object.
    Lecteur nil(Chaine("NIL"));
    EXPECT_EQ(nil.f->ReadObject(TFSComplet::Format()), nullptr);
}
