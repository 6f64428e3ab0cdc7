/*
 * Checks how network orders are turned into bytes and back, and how they are executed. The format
 * tests compare Ecrire's output with bytes assembled by hand, then give such bytes to Lire. The
 * execution tests give an order an interlocutor backed by TRoleFaux, which notes what it is asked
 * to send, and call Executer. Static counters on the test order classes tell whether processing
 * ran in this process. They outlive a test, so the fixture resets them before the next one.
 */
#include "tests/net/orders/OrdresEssai.h"
#include "tests/support/Octets.h"

#include "core/services/DictionnaireExtensions.h"

#include <gtest/gtest.h>

namespace sorv::essai {
namespace {

class OrdreReseau : public ::testing::Test {
protected:
    // Orders can't be created or read by name until their classes are declared. The function
    // guards itself, so another suite in the same program may call it too.
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }
    void SetUp() override
    {
        // A callback left in PendantTraitement by one test would run inside the processing of the
        // next, so it is cleared along with the counters.
        TOrdreEssai::Traitements = 0;
        TOrdreEssai::PendantTraitement = nullptr;
        TCommandeEssai::Traitements = 0;
    }
};

IInterface* I(TOrdreReseau* o)
{
    // Going through one named interface settles which base leads to IInterface, so that Ecrire and
    // the tests don't have to choose.
    return static_cast<IComportementLocal*>(o);
}

// The formatter is created without a stream, and the cast below relies on it then using a
// TMemoryStream of its own. The bytes are returned by value, so they remain valid once the
// formatter is released.
QByteArray Ecrire(TOrdreReseau* o, TClasseFormat f)
{
    Possede<TBinaryFormatter> b(New<TBinaryFormatter>());
    b->WriteObjet(I(o), f);
    return static_cast<TMemoryStream*>(b->GetFlux())->Data();
}

// Returns an order that the caller must own, hence the OrdrePossede around the calls. When
// attendue is given, an order of an unrelated class is refused even if that class is registered.
TOrdreReseau* Lire(const QByteArray& octets, TClasseFormat f, const TClasse* attendue = nullptr)
{
    Possede<TBinaryFormatter> b(New<TBinaryFormatter>(new TMemoryStream(octets), true));
    return LireOrdreReseau(b.get(), f, attendue);
}

// A typed parameter in its complete form: a placeholder False, the name,
// the ownership flag, the info, then the value.
QByteArray Parametre(const char* nom, const QByteArray& valeur)
{
    // Parametre("Nombre", Entier(5)) gives 00, the name, 00, 00000000 and 05000000, integers being
    // four bytes with the lowest first.
    return Hex("00") + Chaine(nom) + Hex("00") + Entier(0) + valeur;
}

TEST_F(OrdreReseau, RequestHoldsTheNameTheFlagAndTheOtherParameters)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    // Indices 1 and 2 are Texte and Nombre, in the order in which they were published; the
    // inherited ResultatTraiter comes before them.
    o->SetParametreString(1, QStringLiteral("abc"));
    static_cast<TParametreInteger*>(o->Parametre(2))->SetValeur(5);
    o->FReponseAttendue = true;

    // ResultatTraiter is missing on purpose: a request carries what the processing needs, and the
    // result belongs to the answer.
    const QByteArray attendu = Chaine("TORDREESSAI")              // registered name
                               + Hex("01")                        // answer expected
                               + Parametre("Texte", Chaine("abc"))
                               + Parametre("Nombre", Entier(5));
    EXPECT_EQ(Ecrire(o.get(), TFSModeRequete::Format()).toHex(), attendu.toHex());

    // Reads the hand-made bytes rather than Ecrire's output, so an error shared by writer and
    // reader can't hide. The upper-case name must lead back to TOrdreEssai.
    OrdrePossede lu(Lire(attendu, TFSModeRequete::Format()));
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->ClassType().Nom, std::string("TOrdreEssai"));
    EXPECT_TRUE(lu->FReponseAttendue);
    EXPECT_EQ(lu->GetParametreString(1), QStringLiteral("abc"));
    EXPECT_EQ(static_cast<TParametreInteger*>(lu->Parametre(2))->GetValeur(), 5);
    // Reading an order must not process it.
    EXPECT_EQ(TOrdreEssai::Traitements, 0);
}

TEST_F(OrdreReseau, AnswerHoldsTheNameAndTheResultOnly)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    // Set so that the comparison below fails if an answer ever carries the input parameters.
    o->SetParametreString(1, QStringLiteral("pas dans la réponse"));
    EXPECT_EQ(Ecrire(o.get(), TFSModeReponse::Format()).toHex(),
              (Chaine("TORDREESSAI") + Parametre("ResultatTraiter", Chaine("NIL"))).toHex());

    // With a result set, the NIL in the value's place becomes the result object itself: its class
    // name, its count of sub-results, then its message.
    o->SetResultatTraiter(NouvelleErreur(QStringLiteral("non")).get());
    const QByteArray erreur = Chaine("TERREUR") + Entier(0) /* no sub-results */ + Chaine("non");
    const QByteArray attendu = Chaine("TORDREESSAI") + Parametre("ResultatTraiter", erreur);
    EXPECT_EQ(Ecrire(o.get(), TFSModeReponse::Format()).toHex(), attendu.toHex());

    // An answer is read into an order that already exists, unlike a request, for which Lire
    // creates one. The name has to be consumed first because Deserialiser starts at what follows
    // it.
    OrdrePossede lu(New<TOrdreEssai>(false));
    Possede<TBinaryFormatter> b(New<TBinaryFormatter>(new TMemoryStream(attendu), true));
    QString nom;
    b->ReadString(nom);
    TFSModeReponse::Format()->Deserialiser(I(lu.get()), b.get());
    ASSERT_TRUE(lu->ResultatTraiter());
    EXPECT_TRUE(lu->ResultatTraiter()->EstErreur());
    EXPECT_EQ(lu->ResultatTraiter()->GetMessage(), QStringLiteral("non"));
}

TEST_F(OrdreReseau, WithoutBehaviourNorInterlocutorNothingHappens)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    // Starts non-null so that the check proves Executer clears the result, rather than leaving the
    // caller's old one in place.
    IPtr<IResultat> r = NouvelleErreur(QStringLiteral("avant"));
    o->Executer(nullptr, 0, r);
    EXPECT_FALSE(r);
    EXPECT_EQ(TOrdreEssai::Traitements, 0);
}

TEST_F(OrdreReseau, LocalBehaviourProcessesWithoutInterlocutor)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, QStringLiteral("erreur"));
    IPtr<IResultat> r;
    // The text "erreur" makes Traiter answer "non". The result must come back through r and also
    // stay on the order.
    o->Executer(TComportementLocal::Comportement(), 0, r);
    EXPECT_EQ(TOrdreEssai::Traitements, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
    EXPECT_EQ(o->ResultatTraiter(), r);
}

TEST_F(OrdreReseau, BehaviourDecidesHowAndWhetherAnAnswerIsExpected)
{
    struct Cas {
        bool commande;
        TClasseComportementCS comportement;
        const char* envoi;
    };
    // An answer is expected when the behaviour is synchronous or the order is not a command. The
    // command thus gives attendue=0 then 1, while the plain order gives 1 even when sent
    // asynchronously.
    const Cas cas[] = {
        {true, TComportementAsynchrone::Comportement(), "async 1 ident=42 genre=2 TCommandeEssai attendue=0 aut=5"},
        {true, TComportementSynchrone::Comportement(), "sync 1 ident=42 genre=2 TCommandeEssai attendue=1 aut=5"},
        {false, TComportementAsynchrone::Comportement(), "async 1 ident=42 genre=2 TOrdreEssai attendue=1 aut=5"},
        // A single client's default behaviour is asynchronous.
        {false, nullptr, "async 1 ident=42 genre=2 TOrdreEssai attendue=1 aut=5"},
    };
    for (const Cas& c : cas) {
        IPtr<TRoleFaux> role(New<TRoleFaux>());
        IPtr<IInterlocuteur> interlocuteur;
        // The 42 passed here must reappear as ident in the noted text, as must the 5 passed to
        // Executer as aut.
        CreerInterlocuteurClientUnique(16, role.get(), 1, interlocuteur, 42);
        // The cast gives both branches a common type; TCommandeEssai* and TOrdreEssai* don't
        // convert to one another.
        OrdrePossede o(c.commande ? static_cast<TOrdreReseau*>(New<TCommandeEssai>(interlocuteur.get()))
                                  : New<TOrdreEssai>(false));
        o->FInterlocuteur = interlocuteur;
        IPtr<IResultat> r;
        o->Executer(c.comportement, 5, r);
        // Comparing with a list of one entry also proves that the order was sent once.
        EXPECT_EQ(role->Envois, QStringList{QString::fromLatin1(c.envoi)}) << c.envoi;
        // The flag is the execution's only.
        EXPECT_FALSE(o->FReponseAttendue) << c.envoi;
        // Sending must leave the processing to the other end, so neither counter may move in any
        // round of the loop.
        EXPECT_EQ(TOrdreEssai::Traitements + TCommandeEssai::Traitements, 0);
    }
}

TEST_F(OrdreReseau, ClosedConnectionIsAnErrorResultAndSendsNothing)
{
    IPtr<TRoleFaux> role(New<TRoleFaux>());
    // UdpActif is already false by default, so the role now has no active transport.
    role->TcpActif = false;
    IPtr<IInterlocuteur> unique;
    CreerInterlocuteurClientUnique(16, role.get(), 1, unique, 42);
    IPtr<IInterlocuteur> serveur;
    CreerInterlocuteurServeur(8, {IPtr<ICommuniquantReseau>(role.get())}, 0, serveur);
    IPtr<IInterlocuteur> sansRole;
    CreerInterlocuteurClientUnique(16, nullptr, 1, sansRole, 42);
    // Covers a client and a server interlocutor sharing the inactive role, and a client with no
    // role at all. The three must give the same message.
    for (const IPtr<IInterlocuteur>& i : {unique, serveur, sansRole}) {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->FInterlocuteur = i;
        IPtr<IResultat> r;
        o->Executer(TComportementSynchrone::Comportement(), 0, r);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->EstErreur());
        EXPECT_EQ(r->GetMessage(), QStringLiteral("Tentative d'envoi sur connexion close"));
    }
    // The role is shared, so this one check covers both interlocutors that could have reached it.
    EXPECT_TRUE(role->Envois.isEmpty());
}

TEST_F(OrdreReseau, BehaviourThatCannotRunGivesAnErrorResult)
{
    // A plain TInterlocuteur doesn't offer what the synchronous behaviour needs. This is reported
    // through r, not thrown, and the message names the behaviour.
    IPtr<IInterlocuteur> simple(New<TInterlocuteur>(3, nullptr));
    OrdrePossede o(New<TOrdreEssai>(false));
    o->FInterlocuteur = simple;
    IPtr<IResultat> r;
    o->Executer(TComportementSynchrone::Comportement(), 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(),
              QStringLiteral("Le comportement client serveur TComportementSynchrone n'est pas implémenté par la classe"));

    // The behaviour is called directly here, since Executer on an order could never hand it an
    // object of another kind.
    IPtr<TResultat> pasUnOrdre(New<TResultat>());
    TComportementLocal::Comportement()->Executer(pasUnOrdre.get(), nullptr, r, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("L'objet de classe TResultat n'est pas un TOrdreReseau"));
}

TEST_F(OrdreReseau, PropertyWithoutParameterClassNamesItsType)
{
    try {
        // The failure comes at creation, when parameters are made for the published properties.
        // The message names the type, SmallInt for int16_t, and not the property Court.
        OrdrePossede o(New<TOrdreIncomplet>(false));
        FAIL() << "created";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Les méta-informations de nom \"SmallInt\" sont incomplètes ou manquantes."));
    }
}

TEST_F(OrdreReseau, PeerNamesOnlyRegisteredOrderClasses)
{
    // Counted before and after the reads, because looking up a name sent by the peer must not add
    // an entry to the registry.
    const int cles = TSingletonMetaInfo::NombreCles();
    struct Cas {
        QByteArray octets;
        const TClasse* attendue;
    };
    // The fifth entry is a valid, registered order, refused just because attendue asks for
    // TOrdreEssai. The last announces 0x7FFFFFFF characters, about two billion, while 11 follow.
    const Cas cas[] = {
        {Chaine("TERREUR") + Entier(0) + Chaine("x"), nullptr},       // registered, not an order
        {Chaine("TORDREQUINEXISTEPAS") + Hex("00"), nullptr},          // unknown
        {Chaine("NIL"), nullptr},
        {Chaine("TORDRERESEAU") + Hex("00"), nullptr},                 // abstract
        {Chaine("TCOMMANDEESSAI") + Hex("00") + Parametre("Texte", Chaine("a")), &TOrdreEssai::Classe()},
        {Hex("FFFFFF7F") + QByteArray("TORDREESSAI"), nullptr},        // length beyond the bytes
    };
    for (const Cas& c : cas)
        EXPECT_THROW(OrdrePossede(Lire(c.octets, TFSModeRequete::Format(), c.attendue)), Exception) << c.octets.toHex().constData();
    EXPECT_EQ(TSingletonMetaInfo::NombreCles(), cles);
    // The lookup itself answers null for a registered class that is not an order, and ignores the
    // case of the name.
    EXPECT_EQ(ClasseOrdreRecu(QStringLiteral("TErreur")), nullptr);
    EXPECT_EQ(ClasseOrdreRecu(QStringLiteral("tordreessai")), &TOrdreEssai::Classe());
}

TEST_F(OrdreReseau, TruncatedRequestIsAReadError)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, QStringLiteral("abcdef"));
    const QByteArray octets = Ecrire(o.get(), TFSModeRequete::Format());
    // Starts with empty input and stays below the full size, so each prefix tried is incomplete
    // and must raise.
    for (qsizetype n = 0; n < octets.size(); n += 3)
        EXPECT_THROW(OrdrePossede(Lire(octets.left(n), TFSModeRequete::Format())), Exception) << n;
}

TEST_F(OrdreReseau, ExceptionOrderRaisesItsClassMessageAndResultAgain)
{
    IPtr<IResultat> cause = NouvelleErreur(QStringLiteral("cause profonde"));
    IPtr<IResultat> tete = NouvelleErreur(QStringLiteral("refusé"));
    tete->AjouterResultat(cause.get());
    // The exception is built on a result with a sub-result, so the checks can tell whether the
    // whole tree travels or just the top message.
    OrdrePossede envoi(New<TOrdreDeclencherException>(EResultat(tete.get()), nullptr));
    const QByteArray octets = Ecrire(envoi.get(), TFSModeReponse::Format());
    EXPECT_TRUE(octets.startsWith(Chaine("TORDREDECLENCHEREXCEPTION")));

    OrdrePossede recu(Lire(octets, TFSModeReponse::Format()));
    IPtr<IResultat> r;
    try {
        // The received order raises when it is processed, not while it is read; FAIL is reached if
        // nothing is thrown.
        recu->TraiterLocalement(r);
        FAIL() << "nothing raised";
    } catch (const EResultat& e) {
        EXPECT_STREQ(e.ClassType().Nom, "EResultat");
        EXPECT_EQ(e.Message(), QStringLiteral("refusé"));
        ASSERT_TRUE(const_cast<EResultat&>(e).GetResultat());
        // The sub-result must still be attached to the result that the exception carries.
        const TResultats sous = const_cast<EResultat&>(e).GetResultat()->GetResultats();
        ASSERT_EQ(sous.size(), 1);
        EXPECT_EQ(sous[0]->GetMessage(), QStringLiteral("cause profonde"));
    }

    // An exception that cannot travel keeps its message.
    OrdrePossede autre(New<TOrdreDeclencherException>(EConvertError(QStringLiteral("illisible")), nullptr));
    // EConvertError comes back as EExceptionSerialisable: its message survives, its class does
    // not. This time TraiterReponse does the raising, so both ways of processing are covered.
    OrdrePossede autreRecu(Lire(Ecrire(autre.get(), TFSModeReponse::Format()), TFSModeReponse::Format()));
    try {
        autreRecu->TraiterReponse(r);
        FAIL() << "nothing raised";
    } catch (const EExceptionSerialisable& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("illisible"));
    }
}

TEST_F(OrdreReseau, ExceptionOrderCarryingSomethingElseIsAnInvalidCast)
{
    // The same layout as a real exception order, but the object after the result parameter is a
    // TErreur. It is registered and readable, so the type check alone can refuse it.
    const QByteArray octets = Chaine("TORDREDECLENCHEREXCEPTION")
                              + Parametre("ResultatTraiter", Chaine("NIL"))
                              + Chaine("TERREUR") + Entier(0) + Chaine("pas une exception");
    EXPECT_THROW(OrdrePossede(Lire(octets, TFSModeReponse::Format())), EInvalidCast);
}

TEST_F(OrdreReseau, TraceListsTheParametersWhileTracingIsOn)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, QStringLiteral("tracé"));
    const QString trace = o->Tracer(true, nullptr);
    EXPECT_TRUE(trace.contains(QStringLiteral("TOrdreEssai")));
    EXPECT_TRUE(trace.contains(QStringLiteral("tracé")));
    IPtr<ITracable> t = Query<ITracable>(I(o.get()));
    ASSERT_TRUE(t);
    // Tracing is switched per object through ITracable; once off, both the full and the short
    // trace are empty strings.
    t->SetAvecTrace(false);
    EXPECT_TRUE(o->Tracer(true, nullptr).isEmpty());
    EXPECT_TRUE(o->TracerResume().isEmpty());
}

} // namespace
} // namespace sorv::essai
