// Result trees, serialisable exceptions and the object protocol of formatters.
#include "core/object/BinaryFormatter.h"
#include "core/object/Resultat.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorv;

namespace {

// The stream is declared before the formatter that keeps its address: members are built in this
// order and destroyed in reverse, so the formatter never outlives its stream. Mode 1, the default,
// makes a read that runs short raise; mode 0 makes it answer -1.
struct Formatteur {
    TMemoryStream flux;
    Possede<TBinaryFormatter> f;
    explicit Formatteur(const QByteArray& octets = {}, uint8_t mode = 1)
        : flux(octets), f(New<TBinaryFormatter>(&flux, false, mode)) {}
};

// An interfaced object that carries no class meta-information.
class TSansMeta : public TObjetInterfacable {
    SORV_CLASSE(TSansMeta, TObjetInterfacable)
    TSansMeta() : TObjetInterfacable(true) {}
};

// A serialisable class with a field, to check that objects carry their fields.
class TPoint : public TObjetSerialisable {
    SORV_CLASSE(TPoint, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    // The field order is the wire contract with Deserialiser: x, then one false boolean. A point
    // with x = 12 travels as Entier(12) followed by the byte 00.
    void Serialiser(IFormatter* f, TClasseFormat) override { f->WriteInteger(x); EcrireBooleenFaux(f); }
    // The boolean carries nothing, but it must still be consumed: left in place, its byte would be
    // taken for the start of whatever follows the point in the stream.
    void Deserialiser(IFormatter* f, TClasseFormat) override { f->ReadInteger(x); IgnorerBooleen(f); }
    int32_t x = 0;
};

// A format of our own that writes nothing but the name.
class TFSRien : public TCustomFormatSerialisation {
    SORV_FORMAT(TFSRien, TCustomFormatSerialisation)
    void Serialiser(IInterface*, IFormatter*) const override {}
    // Reads nothing because Serialiser writes nothing; the two must stay symmetrical or the stream
    // position would drift.
    void Deserialiser(IInterface*, IFormatter*) const override {}
};

// A serialisable exception that counts its destructions (copies included).
class ETemoin : public EExceptionSerialisable {
    SORV_EXCEPTION(ETemoin, EExceptionSerialisable)
    ETemoin() = default;
    explicit ETemoin(const QString& m) : EExceptionSerialisable(m) {}
    ~ETemoin() override { ++Detruits; }
    // Shared by the whole test process and never reset, so tests compare it with a value noted
    // beforehand instead of expecting an absolute count.
    static inline int Detruits = 0;
};

} // namespace

SORV_DEFINIR_EXCEPTION_SERIALISABLE(ETemoin, EExceptionSerialisable)
SORV_DEFINIR_CLASSE(TSansMeta, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE_SERIALISABLE(TPoint, TObjetSerialisable)
SORV_DEFINIR_CLASSE(TFSRien, TCustomFormatSerialisation, nullptr, nullptr)

// ------------------------------------------------------------------ results

TEST(Resultat, NodesAnswerForThemselvesAlone)
{
    IPtr<IResultat> neutre(New<TResultat>());
    // The temporary reference dies at the end of this statement, so from then on the child lives
    // only through the reference its parent took.
    neutre->AjouterResultat(NouvelleErreur("x").get());
    neutre->AjouterResultat(nullptr);
    EXPECT_FALSE(neutre->EstErreur());
    EXPECT_TRUE(neutre->GetMessage().isEmpty());
    // One, not two: the null added above is ignored. The error child counts as a child but does
    // not turn its neutral parent into an error.
    EXPECT_EQ(neutre->GetNombreResultats(), 1);
    EXPECT_TRUE(NouvelleAnnulation("a")->EstErreur());
    EXPECT_TRUE(NouvelleAnnulation("a")->EstAnnulation());
}

TEST(Resultat, AllResultsAreFlattenedDepthFirst)
{
    // The tree built below is A with children B and D, and C under B. Going depth first gives B,
    // C, D, where level by level would give B, D, C. The root is left out of its own list, which
    // is why the leaf C answers an empty one.
    IPtr<IResultat> a = NouvelleErreur("A"), b = NouvelleErreur("B"), c = NouvelleErreur("C"),
                    d = NouvelleErreur("D");
    b->AjouterResultat(c.get());
    a->AjouterResultat(b.get());
    // AjouterA is the same link made from the child's side: D becomes the last child of A.
    d->AjouterA(a.get());
    QStringList messages;
    for (const auto& r : a->GetTousLesResultats())
        messages << r->GetMessage();
    EXPECT_EQ(messages, QStringList({"B", "C", "D"}));
    EXPECT_TRUE(c->GetTousLesResultats().isEmpty());
}

TEST(Resultat, DeclencherRaisesTheMatchingException)
{
    try {
        NouvelleAnnulation("stop")->Declencher();
    } catch (const EResultatAnnulation& e) {
        EXPECT_EQ(e.Message(), "stop");
        // The handler catches by const reference, while GetResultat is called here on a non-const
        // object, hence the cast. The exception carries the result that raised it, not just its
        // text.
        EXPECT_TRUE(const_cast<EResultatAnnulation&>(e).GetResultat());
    } catch (...) {
        ADD_FAILURE();
    }
    EXPECT_THROW(NouvelleErreur("x")->Declencher(), EResultat);
    try {
        // A neutral result can be raised too: it comes out as a plain EResultat with an empty
        // message. The cancellation handler stands first because C++ takes the first clause that
        // matches.
        IPtr<IResultat>(New<TResultat>())->Declencher();
    } catch (const EResultatAnnulation&) {
        ADD_FAILURE();
    } catch (const EResultat& e) {
        EXPECT_TRUE(e.Message().isEmpty());
    }
}

TEST(Resultat, AjouterDansResultatCreatesTheTitleOnlyWhenMissing)
{
    IPtr<IErreur> e(New<TErreur>("cause"));
    IPtr<IResultat> cible;
    // The target is null on entry, so a node titled "titre" is created, itself an error, and the
    // cause becomes its only child.
    e->AjouterDansResultat(cible, "titre");
    ASSERT_TRUE(cible);
    EXPECT_EQ(cible->GetMessage(), "titre");
    EXPECT_TRUE(cible->EstErreur());
    EXPECT_EQ(cible->GetNombreResultats(), 1);
    // Holding a second reference keeps the first node alive, so the pointer comparison below
    // cannot be fooled by a new node allocated at the same address.
    IPtr<IResultat> avant = cible;
    // The target now exists, so the title "ignore" is not used: the same node simply gains a
    // second child.
    IPtr<IErreur>(New<TErreur>("autre"))->AjouterDansResultat(cible, "ignore");
    EXPECT_EQ(cible.get(), avant.get());
    EXPECT_EQ(cible->GetNombreResultats(), 2);
}

TEST(Resultat, EResultatWithNullResultAndParentsAdded)
{
    EResultat e(nullptr);
    EXPECT_TRUE(e.Message().isEmpty());
    IPtr<IResultat> cause = NouvelleErreur("cause");
    EResultat e2(cause.get());
    IPtr<IResultat> parent = NouvelleErreur("contexte");
    // The parent takes the place of the exception's result and the former result becomes the
    // parent's last child. The message follows the new root, going from "cause" to "contexte".
    e2.AjouterResultatParent(parent.get());
    EXPECT_EQ(e2.GetResultat().get(), parent.get());
    EXPECT_EQ(e2.Message(), "contexte");
    EXPECT_EQ(parent->GetResultats().last().get(), cause.get());
}

// -------------------------------------------------------- serialised bytes

TEST(Resultat, ErrorTreeBytes)
{
    IPtr<IResultat> m = NouvelleErreur("m");
    m->AjouterResultat(NouvelleAnnulation("c").get());
    Formatteur w;
    w.f->WriteObjet(m.get(), TFSComplet::Format());
    // Children are written between the count and the node's own message, so a reader must finish
    // the whole subtree before it knows the parent's text.
    const QByteArray attendu = Chaine("TERREUR") + Entier(1)      // class name, one child
                               + Chaine("TERREURANNULATION") + Entier(0) + Chaine("c")
                               + Chaine("m");                     // the parent's message last
    EXPECT_EQ(w.flux.Data().toHex(' '), attendu.toHex(' '));

    Formatteur r(w.flux.Data());
    IPtr<IInterface> o;
    r.f->ReadObjet(TFSComplet::Format(), o);
    IPtr<IResultat> lu = Query<IResultat>(o);
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->GetMessage(), "m");
    ASSERT_EQ(lu->GetNombreResultats(), 1);
    EXPECT_TRUE(lu->GetResultats()[0]->EstAnnulation());
    EXPECT_EQ(lu->GetResultats()[0]->GetMessage(), "c");
}

TEST(Resultat, NegativeChildCountReadsNoChild)
{
    DeclarerMetaInfoClasse(TResultat::Classe());
    // The count FF FF FF FF is read as a signed -1, which yields no child instead of some four
    // billion. The trailing AA is there to show that nothing after the count is touched.
    Formatteur r(Chaine("TRESULTAT") + Hex("FF FF FF FF") + Hex("AA"));
    IPtr<IInterface> o;
    r.f->ReadObjet(TFSComplet::Format(), o);
    ASSERT_TRUE(Query<IResultat>(o));
    EXPECT_EQ(Query<IResultat>(o)->GetNombreResultats(), 0);
    // Four bytes of length, nine letters of "TRESULTAT" and four of count make 17; the 18th byte,
    // AA, is still unread.
    EXPECT_EQ(r.flux.GetPosition(), 4 + 9 + 4);
}

TEST(Resultat, ChildThatIsNoResultIsDropped)
{
    DeclarerMetaInfoClasse(TPoint::Classe());
    DeclarerMetaInfoClasse(TResultat::Classe());
    // The announced child is a TPoint, which is no IResultat. It is read in full, its 7 and its 00
    // included, before being dropped; otherwise bytes would remain in the stream.
    Formatteur r(Chaine("TRESULTAT") + Entier(1) + Chaine("TPOINT") + Entier(7) + Hex("00"));
    IPtr<IInterface> o;
    r.f->ReadObjet(TFSComplet::Format(), o);
    EXPECT_EQ(Query<IResultat>(o)->GetNombreResultats(), 0);
    EXPECT_EQ(r.flux.Restant(), 0);
}

TEST(ExceptionSerialisable, EResultatBytesAndRoundTrip)
{
    IPtr<IResultat> arbre = NouvelleErreur("racine");
    arbre->AjouterResultat(NouvelleAnnulation("annule").get());
    EResultat e(arbre.get());
    Formatteur w;
    w.f->WriteObject(&e, TFSComplet::Format());
    // The message appears twice: once as the exception's own field, right after the class name,
    // and once at the end of the tree, which follows as an object with its own name.
    const QByteArray attendu = Chaine("ERESULTAT") + Chaine("racine")
                               + Chaine("TERREUR") + Entier(1) + Chaine("TERREURANNULATION") + Entier(0)
                               + Chaine("annule") + Chaine("racine");
    EXPECT_EQ(w.flux.Data().toHex(' '), attendu.toHex(' '));

    Formatteur r(w.flux.Data());
    // ReadObject hands the exception over to its caller, here the unique_ptr, which deletes it at
    // the end of the test.
    std::unique_ptr<TObject> lu(r.f->ReadObject(TFSComplet::Format()));
    auto* ex = dynamic_cast<EResultat*>(lu.get());
    ASSERT_NE(ex, nullptr);
    // Comparing class addresses checks the exact class, which the dynamic_cast above does not: it
    // would also accept a derived one.
    EXPECT_EQ(&ex->ClassType(), &EResultat::Classe());
    EXPECT_EQ(ex->Message(), "racine");
    ASSERT_TRUE(ex->GetResultat());
    EXPECT_EQ(ex->GetResultat()->GetResultats()[0]->GetMessage(), "annule");
    // Raised again at the receiver as the same class with the same message.
    try {
        ex->Raise();
    } catch (const EResultatAnnulation&) {
        ADD_FAILURE();
    } catch (const EResultat& relevee) {
        EXPECT_EQ(relevee.Message(), "racine");
    }
}

TEST(ExceptionSerialisable, NullResultKeepsTheMessageWritten)
{
    EResultatAnnulation e(nullptr);
    // Built on a null result, the exception has an empty message, so the text is set by hand.
    // Reading back the "NIL" that stands for the tree must not erase it.
    e.SetMessage("seul");
    Formatteur w;
    w.f->WriteObject(&e, TFSComplet::Format());
    EXPECT_EQ(w.flux.Data(), Chaine("ERESULTATANNULATION") + Chaine("seul") + Chaine("NIL"));
    Formatteur r(w.flux.Data());
    std::unique_ptr<TObject> lu(r.f->ReadObject(TFSComplet::Format()));
    auto* ex = dynamic_cast<EResultatAnnulation*>(lu.get());
    ASSERT_NE(ex, nullptr);
    EXPECT_FALSE(ex->GetResultat());
    EXPECT_EQ(ex->Message(), "seul");
    EXPECT_THROW(ex->Raise(), EResultatAnnulation);
}

TEST(ExceptionSerialisable, PlainSerialisableExceptionTravelsWithItsMessage)
{
    EExceptionSerialisable e("refus");
    Formatteur w;
    w.f->WriteObject(&e, TFSComplet::Format());
    Formatteur r(w.flux.Data());
    std::unique_ptr<TObject> lu(r.f->ReadObject(TFSComplet::Format()));
    auto* ex = dynamic_cast<EExceptionSerialisable*>(lu.get());
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->Message(), "refus");
    EXPECT_THROW(ex->Raise(), EExceptionSerialisable);
    // Not reference counted.
    EXPECT_EQ(ex->_AddRef(), 1);
    EXPECT_EQ(ex->_Release(), 1);
}

// ------------------------------------------------------ formatter protocol

TEST(Formatter, UnknownNameRaisesInEveryMode)
{
    // Mode 0 softens only reads that run short. An unknown class name raises even there, since the
    // reader cannot tell how many bytes the object's fields take.
    for (uint8_t mode : {0, 1}) {
        Formatteur r(Chaine("TINCONNU"), mode);
        IPtr<IInterface> o;
        try {
            r.f->ReadObjet(TFSComplet::Format(), o);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Les méta-informations de nom \"TINCONNU\" sont incomplètes ou manquantes."));
        }
    }
}

TEST(Formatter, NilReadsAsNullAndOnlyExactlySo)
{
    Formatteur r(Chaine("NIL"));
    IPtr<IInterface> o;
    r.f->ReadObjet(TFSComplet::Format(), o);
    EXPECT_FALSE(o);
    // The comparison is case-sensitive: "nil" is looked up as a class name, is not found, and
    // raises.
    Formatteur r2(Chaine("nil"));
    EXPECT_THROW(r2.f->ReadObjet(TFSComplet::Format(), o), Exception);
}

TEST(Formatter, ObjectWithoutMetaInformationIsRefusedRatherThanSkipped)
{
    IPtr<IInterface> o(static_cast<IAvecConteneur*>(New<TSansMeta>()));
    Formatteur w;
    EXPECT_THROW(w.f->WriteObjet(o.get(), TFSComplet::Format()), Exception);
    // The refusal comes before the first byte, so the stream is not left with a name that has no
    // object behind it.
    EXPECT_EQ(w.flux.GetSize(), 0);
}

TEST(Formatter, ObjectsCarryTheirFieldsAndTheFormatDecides)
{
    // The reader builds the object from its name, so the class has to be registered before
    // ReadObject meets "TPOINT".
    DeclarerMetaInfoClasse(TPoint::Classe());
    auto* p = New<TPoint>(true);
    p->x = 12;
    // This reference keeps the point alive through both writes and frees it at the end; p remains
    // a plain pointer, used to set the field.
    IPtr<IFSComplet> ref(p);
    Formatteur w;
    w.f->WriteObjet(ref.get(), TFSComplet::Format());
    // Same object, other format: the formatter still writes the name, but TFSRien adds no field,
    // so only "TPOINT" follows the first copy.
    w.f->WriteObjet(ref.get(), TFSRien::Format());
    EXPECT_EQ(w.flux.Data(), Chaine("TPOINT") + Entier(12) + Hex("00") + Chaine("TPOINT"));

    Formatteur r(w.flux.Data());
    TObject* lu = r.f->ReadObject(TFSComplet::Format());
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(static_cast<TPoint*>(lu)->x, 12);
    // The object came from ReadObject, so the test owns it and must free it itself.
    static_cast<TPoint*>(lu)->Free();
}

TEST(Formatter, ErrorModeZeroAnswersMinusOneAndKeepsTheVariable)
{
    // One byte cannot fill four or eight, so each of the three reads runs short, whatever the
    // previous one consumed. Each answers -1 and leaves its variable at 5, 6 or 7.
    Formatteur r(Hex("01"), 0);
    int32_t li = 5;
    uint32_t lw = 6;
    double re = 7;
    EXPECT_EQ(r.f->ReadLongInt(li), -1);
    EXPECT_EQ(r.f->ReadLongWord(lw), -1);
    EXPECT_EQ(r.f->ReadReal(re), -1);
    EXPECT_EQ(li, 5);
    EXPECT_EQ(lw, 6u);
    EXPECT_EQ(re, 7);
    Formatteur r1(Hex("01"), 1);
    EXPECT_THROW(r1.f->ReadLongInt(li), EReadError);
}

TEST(Formatter, KindsItCannotHandle)
{
    TTypeInfo monnaie;
    monnaie.Kind = TTypeKind::tkFloat;
    monnaie.FloatType = TFloatType::ftCurr;
    int64_t valeur = 0;
    Formatteur w;
    // A currency value is skipped quietly, with 0 returned and no byte written, whereas the record
    // below raises.
    EXPECT_EQ(w.f->WriteTypeInfo(&valeur, &monnaie), 0);
    EXPECT_EQ(w.flux.GetSize(), 0);

    TTypeInfo enregistrement;
    enregistrement.Kind = TTypeKind::tkRecord;
    try {
        w.f->WriteTypeInfo(&valeur, &enregistrement);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TBinaryFormatter.Write () ne sait pas écrire une donnée de type tkRecord"));
    }
    try {
        // The stream is empty here, yet the message is about the kind: the kind is checked before
        // any byte is asked for.
        w.f->ReadTypeInfo(&valeur, &enregistrement);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TBinaryFormatter.Read () ne sait pas lire une donnée de type tkRecord"));
    }
}

// ------------------------------------------- exceptions read as references

TEST(ExceptionSerialisable, ReadAsReferenceIsFreedByItsLastOne)
{
    IPtr<IResultat> arbre = NouvelleErreur("racine");
    EResultat avecArbre(arbre.get());
    EResultatAnnulation sansArbre(nullptr);
    sansArbre.SetMessage("seul");
    EExceptionSerialisable simple("refus");
    ETemoin temoin("vu");
    DeclarerMetaInfoClasse(ETemoin::Classe());
    // Each row pairs an exception to write with the class expected back. The exceptions live on
    // the stack; writing them only borrows their address.
    const struct {
        Exception* ecrite;
        const TClasse* classe;
    } cas[] = {
        {&avecArbre, &EResultat::Classe()},
        {&sansArbre, &EResultatAnnulation::Classe()},
        {&simple, &EExceptionSerialisable::Classe()},
        {&temoin, &ETemoin::Classe()},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.classe->Nom);
        Formatteur w;
        w.f->WriteObject(c.ecrite, TFSComplet::Format());
        Formatteur r(w.flux.Data());
        // Noted before the read, so every ETemoin destroyed from here on is counted, temporary
        // copies included.
        const int avant = ETemoin::Detruits;
        IPtr<IInterface> o;
        r.f->ReadObjet(TFSComplet::Format(), o);
        // A plain pointer that holds no reference: it is valid only as long as o, and later autre,
        // keeps the object alive.
        auto* lue = dynamic_cast<EExceptionSerialisable*>(o.get());
        ASSERT_NE(lue, nullptr);
        EXPECT_EQ(&lue->ClassType(), c.classe);
        EXPECT_EQ(lue->Message(), c.ecrite->Message());
        // Raised again as a C++ exception: the copy is the handler's own.
        try {
            lue->Raise();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.ecrite->Message());
        }
        // A second reference, through another interface, is taken before the first is dropped, to
        // show that both count on the same object.
        IPtr<IFSComplet> autre = Query<IFSComplet>(o);
        o = nullptr;
        ASSERT_TRUE(autre);
        EXPECT_EQ(lue->Message(), c.ecrite->Message()); // still held
        // Destructions so far can only be copies, such as the one thrown by Raise, since the
        // object read is still held. Setting them aside makes the check below independent of how
        // many copies were made.
        const int copies = ETemoin::Detruits - avant;
        autre = nullptr; // the last reference: LeakSanitizer sees any leak
        if (c.classe == &ETemoin::Classe()) {
            // If two copies had died, the counter would go from avant + 2 to avant + 3 on the last
            // release, leaving exactly 1 for the object itself. The other classes keep no counter,
            // so they are not checked here.
            EXPECT_EQ(ETemoin::Detruits - avant - copies, 1);
        }
    }
}

TEST(ExceptionSerialisable, ReadAsObjectStaysWithItsOwner)
{
    DeclarerMetaInfoClasse(ETemoin::Classe());
    ETemoin e("a moi");
    Formatteur w;
    w.f->WriteObject(&e, TFSComplet::Format());
    Formatteur r(w.flux.Data());
    std::unique_ptr<TObject> lu(r.f->ReadObject(TFSComplet::Format()));
    auto* ex = dynamic_cast<ETemoin*>(lu.get());
    ASSERT_NE(ex, nullptr);
    // Noted after the read, so that only destructions caused by the references taken below would
    // show.
    const int avant = ETemoin::Detruits;
    {
        // An interface reference taken and dropped within this block; with ordinary counting its
        // end would bring the count to zero and free the object that lu still owns.
        IPtr<IFSComplet> passage = Query<IFSComplet>(static_cast<IFSComplet*>(ex));
        EXPECT_TRUE(passage);
    }
    EXPECT_EQ(ex->_AddRef(), 1);
    EXPECT_EQ(ex->_Release(), 1);
    EXPECT_EQ(ETemoin::Detruits, avant); // only its owner frees it
    EXPECT_EQ(ex->Message(), "a moi");
}

// An exception that is read where something else was expected, or whose
// reading fails, is freed exactly once (ASan reports a second free).
TEST(ExceptionSerialisable, DroppedOrFailedReadsFreeTheException)
{
    DeclarerMetaInfoClasse(ETemoin::Classe());
    DeclarerMetaInfoClasse(TResultat::Classe());
    // The first two rows put an exception where a result is expected, and the read succeeds
    // without it. The third announces five characters but supplies one, 41. The last announces two
    // children and supplies one, so the failure comes after a complete ETEMOIN has been read.
    const struct {
        const char* nom;
        QByteArray octets;
        bool echoue;
    } cas[] = {
        {"child of a result", Chaine("TRESULTAT") + Entier(1) + Chaine("ETEMOIN") + Chaine("x"), false},
        {"tree of an EResultat", Chaine("ERESULTAT") + Chaine("m") + Chaine("ETEMOIN") + Chaine("x"), false},
        {"message cut short", Chaine("ETEMOIN") + Hex("05 00 00 00 41"), true},
        {"inside a cut result", Chaine("TRESULTAT") + Entier(2) + Chaine("ETEMOIN") + Chaine("x"), true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const int avant = ETemoin::Detruits;
        {
            Formatteur r(c.octets);
            IPtr<IInterface> o;
            if (c.echoue) {
                EXPECT_THROW(r.f->ReadObjet(TFSComplet::Format(), o), Exception);
            } else {
                r.f->ReadObjet(TFSComplet::Format(), o);
            }
            // After a failed read o is still null; after a successful one it holds the enclosing
            // object, never the dropped exception.
            EXPECT_FALSE(dynamic_cast<ETemoin*>(o.get()));
        }
        // Checked once the reader and o are gone, so anything they still held is counted. Zero
        // would mean a leak, two a second free or an extra copy.
        EXPECT_EQ(ETemoin::Detruits - avant, 1);
    }
}
