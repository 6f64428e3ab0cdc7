/*
 * Runs orders between a client and a service joined by a test bench and checks what comes back to
 * the sender. Executer hands an order to the client's exchange, the peer finds its own
 * interlocutor by number and processes the order, and the answer goes to the oldest pending order.
 * Both ends live in one thread, so a synchronous send has to run events while it waits, and
 * several cases use timers to act inside that wait. The counters and the hook of the test orders
 * are static, shared by both ends and by successive tests. The last test reads the answer flag
 * straight from raw bytes.
 */
#include "tests/net/orders/BancOrdres.h"
#include "core/object/BinaryFormatter.h"
#include "core/object/Flux.h"
#include "tests/net/orders/OrdresEssai.h"
#include "tests/support/Octets.h"

#include <QTimer>

namespace sorv::essai {
namespace {

// On the client side number 16 stands for the server; on the service side the same number stands
// for the client of connection 7. The two must agree, because the receiver finds the interlocutor
// of an order by this number.
class EchangeOrdres : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }

    void SetUp() override
    {
        // These are static and survive a test. A hook left in place would also refer to local
        // variables of a test that has ended.
        TOrdreEssai::Traitements = 0;
        TOrdreEssai::PendantTraitement = nullptr;
        TCommandeEssai::Traitements = 0;
        TCommandeEssai::Reponses = 0;
        CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(banc.Client.get())}, 0, serveur);
        banc.InterlocuteursClient.insert(16, serveur);
        IPtr<IInterlocuteur> client;
        CreerInterlocuteurClientUnique(16, banc.Service.get(), 1, client, 7);
        banc.InterlocuteursServeur.insert(16, client);
        // An exception carried by an answer that nobody is waiting for has no caller to reach, so
        // it is collected here.
        banc.Client->Echange.SetSurErreur([this](const QString& m) { erreursClient << m; });
    }

    // The text selects what the processing does: "erreur" returns a result whose message is "non",
    // "leve" and "exception" raise, "bonjour" succeeds. Nothing is sent before Executer.
    OrdrePossede Ordre(const char* texte)
    {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, QString::fromUtf8(texte));
        o->FInterlocuteur = serveur;
        return o;
    }

    TBancBoucle banc;
    IPtr<IInterlocuteur> serveur;
    QStringList erreursClient;
};

TEST_F(EchangeOrdres, SynchronousOrderIsProcessedByThePeerAndAnswered)
{
    IPtr<IInterlocuteur> vuParLeServeur;
    int32_t emetteur = -1;
    // The hook runs while the peer processes the order. Capturing locals by reference works
    // because the synchronous Executer below returns only after that processing.
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai* o) {
        vuParLeServeur = o->FInterlocuteur;
        emetteur = o->FConnexionEmetteur;
    };
    OrdrePossede o = Ordre("bonjour");
    IPtr<IResultat> r;
    o->Executer(nullptr, 0, r); // the server's default: synchronous
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    EXPECT_EQ(TOrdreEssai::Traitements, 1);
    EXPECT_EQ(TOrdreEssai::DernierTexte, QStringLiteral("bonjour"));
    // The sender set its own interlocutor on the order, yet the peer sees the one registered on
    // its side: the number 16 travels, not the object.
    EXPECT_EQ(vuParLeServeur, banc.InterlocuteursServeur.value(16));
    EXPECT_EQ(emetteur, 7);
    // Both must be back at rest: a leftover pending order would take the next answer, and a send
    // still marked in progress would have the next synchronous one refused.
    EXPECT_EQ(banc.Client->Echange.NombreOrdresEnAttente(), 0);
    EXPECT_FALSE(banc.Client->Echange.EnvoiEnCours());

    OrdrePossede e = Ordre("erreur");
    e->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    // An error returned as a result is handed over in r; only an exception of the peer is raised
    // by Executer.
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
}

TEST_F(EchangeOrdres, SynchronousOrderSentWhileProcessingAReceivedOneCompletes)
{
    // The server, processing the client's order, asks the client something
    // and waits; the client answers from inside its own wait.
    IPtr<IResultat> reponseDuClient;
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai* recu) {
        // The static hook serves both ends, so it must react only to the client's question and not
        // to the order sent back.
        if (recu->GetParametreString(1) != QLatin1String("question"))
            return;
        TOrdreEssai::PendantTraitement = nullptr;
        OrdrePossede retour(New<TOrdreEssai>(false));
        retour->SetParametreString(1, QStringLiteral("erreur"));
        // The interlocutor found on the service side leads back to the client that asked.
        retour->FInterlocuteur = recu->FInterlocuteur;
        retour->Executer(TComportementSynchrone::Comportement(), 0, reponseDuClient);
    };
    OrdrePossede o = Ordre("question");
    IPtr<IResultat> r;
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    ASSERT_TRUE(reponseDuClient);
    EXPECT_EQ(reponseDuClient->GetMessage(), QStringLiteral("non"));
    // One processing by the server ("question") and one by the client ("erreur").
    EXPECT_EQ(TOrdreEssai::Traitements, 2);
}

TEST_F(EchangeOrdres, ExceptionOfThePeerIsRaisedAgainWithItsClassAndMessage)
{
    OrdrePossede leve = Ordre("leve");
    IPtr<IResultat> r;
    try {
        leve->Executer(nullptr, 0, r);
        FAIL() << "nothing raised";
    } catch (const EResultat& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("refusé par le serveur"));
        // The nested result must survive the journey too, not just the top message.
        const TResultats sous = const_cast<EResultat&>(e).GetResultat()->GetResultats();
        ASSERT_EQ(sous.size(), 1);
        EXPECT_EQ(sous[0]->GetMessage(), QStringLiteral("cause profonde"));
    }
    // This text raises another class. Had the class been lost on the way, the catch clause below
    // would not match and the test would fail.
    OrdrePossede autre = Ordre("exception");
    try {
        autre->Executer(nullptr, 0, r);
        FAIL() << "nothing raised";
    } catch (const EExceptionSerialisable& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("valeur illisible"));
    }
    // Leaving the wait through an exception must release the sending state just as a normal answer
    // does.
    EXPECT_FALSE(banc.Client->Echange.EnvoiEnCours());
}

TEST_F(EchangeOrdres, CommandSentWithoutWaitingGetsNoAnswer)
{
    OrdrePossede c(New<TCommandeEssai>(serveur.get()));
    IPtr<IResultat> r;
    c->Executer(TComportementAsynchrone::Comportement(), 0, r);
    EXPECT_FALSE(r);
    EXPECT_EQ(banc.Client->Echange.NombreOrdresEnAttente(), 0);
    // Executer returned before the peer did anything. Checking for zero frames from the service
    // means something only once the command has been processed.
    ASSERT_TRUE(Attendre([] { return TCommandeEssai::Traitements == 1; }));
    EXPECT_EQ(banc.Service->Transport.FTramesEmises, 0);
}

TEST_F(EchangeOrdres, AnswersGoToPendingOrdersInSendingOrder)
{
    // An order sent without waiting still expects its answer; the
    // synchronous order sent after it must get its own.
    OrdrePossede premier = Ordre("leve");
    IPtr<IResultat> r;
    premier->Executer(TComportementAsynchrone::Comportement(), 0, r);
    // Although the send did not wait, the order holds its place in the queue until its answer
    // comes.
    EXPECT_EQ(banc.Client->Echange.NombreOrdresEnAttente(), 1);
    OrdrePossede second = Ordre("erreur");
    // Both answers arrive during this wait. The first belongs to "leve" and is reported through
    // the error callback; if it went to the order being waited for, this call would raise instead
    // of giving "non".
    second->Executer(TComportementSynchrone::Comportement(), 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
    // The first answer carried the exception, raised on arrival and reported.
    EXPECT_EQ(erreursClient, QStringList{QStringLiteral("refusé par le serveur")});
    EXPECT_EQ(banc.Client->Echange.NombreOrdresEnAttente(), 0);
}

TEST_F(EchangeOrdres, SecondSynchronousSendDuringTheWaitIsRefusedAsynchronousGoesOut)
{
    IPtr<IResultat> pendant;
    // A zero timer fires only when events run, which here means inside the wait of the Executer
    // further down.
    QTimer::singleShot(0, [&] {
        OrdrePossede o = Ordre("pendant");
        o->Executer(TComportementSynchrone::Comportement(), 0, pendant);
        OrdrePossede c(New<TCommandeEssai>(serveur.get()));
        IPtr<IResultat> r;
        c->Executer(TComportementAsynchrone::Comportement(), 0, r);
    });
    OrdrePossede o = Ordre("bonjour");
    IPtr<IResultat> r;
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    ASSERT_TRUE(pendant);
    // The refusal comes back as an error result rather than an exception, and the order never
    // leaves: the count of processed orders below stays at 1, for "bonjour".
    EXPECT_EQ(pendant->GetMessage(), QStringLiteral("EnvoyerOrdreReseauSynchrone : réentrance"));
    EXPECT_TRUE(Attendre([] { return TCommandeEssai::Traitements == 1; }));
    EXPECT_EQ(TOrdreEssai::Traitements, 1);
}

TEST_F(EchangeOrdres, WaitEndsWithTheNetworkErrorOnTimeOutInterruptionOrDestruction)
{
    // The server knows no interlocutor 16 any more: it ignores the order.
    banc.InterlocuteursServeur.clear();
    const QString perte = QStringLiteral("Erreur réseau : probablement dûe à une perte de connexion");
    // In milliseconds: short, since this case has to run into the limit.
    banc.Client->Echange.SetDelaiMaximal(150);
    OrdrePossede o = Ordre("jamais");
    IPtr<IResultat> r;
    QElapsedTimer chrono;
    chrono.start();
    try {
        o->Executer(nullptr, 0, r);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), perte);
    }
    EXPECT_FALSE(banc.Client->Echange.EnvoiEnCours());

    // With a limit of 60 s, a return in under 30 s can only come from the interruption.
    banc.Client->Echange.SetDelaiMaximal(60000);
    QTimer::singleShot(20, [&] { banc.Client->Echange.Interrompre(); });
    chrono.restart();
    EXPECT_THROW(o->Executer(nullptr, 0, r), Exception);
    EXPECT_LT(chrono.elapsed(), 30000);
    // Interrupting empties the queue, including the order left by the time-out above; a time-out
    // alone keeps its order pending.
    EXPECT_EQ(banc.Client->Echange.NombreOrdresEnAttente(), 0);

    // No transport for that protocol: nothing to wait for.
    o->FReponseAttendue = true;
    chrono.restart();
    // Called directly, without going through Executer, so the answer flag is set by hand just
    // before. The long limit still applies, hence the check that it fails at once.
    EXPECT_THROW(banc.Client->Echange.EnvoyerOrdreReseauSynchrone(0, {0, TypeGenreEchange::GE_Unique}, o.get(), 0, r),
                 Exception);
    EXPECT_LT(chrono.elapsed(), 30000);
    EXPECT_FALSE(banc.Client->Echange.EnvoiEnCours());

    // Allocated on the heap because the timer deletes it in the middle of its own wait. The call
    // must still end with an exception, without using the destroyed object. The transport remains
    // the bench's.
    auto* echange = new TEchangeOrdresReseau(true);
    echange->SetTransport(1, &banc.Client->Transport);
    QTimer::singleShot(20, [&] { delete echange; });
    o->FReponseAttendue = true;
    EXPECT_THROW(echange->EnvoyerOrdreReseauSynchrone(1, {0, TypeGenreEchange::GE_Unique}, o.get(), 0, r), Exception);
}

TEST_F(EchangeOrdres, LateAnswerAfterATimeOutIsDroppedAndTheNextOrderGetsItsOwn)
{
    // 100 ms for the client against 250 ms of processing, so the time-out comes first.
    banc.Client->Echange.SetDelaiMaximal(100);
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai* recu) {
        if (recu->GetParametreString(1) != QLatin1String("lent"))
            return;
        // Answers only after the client's time-out (both ends share this
        // thread: the client's wait ends once this processing returns).
        bool tard = false;
        QTimer::singleShot(250, [&] { tard = true; });
        Attendre([&] { return tard; }, 3000);
    };
    OrdrePossede lent = Ordre("lent");
    IPtr<IResultat> r;
    EXPECT_THROW(lent->Executer(nullptr, 0, r), Exception);
    // The order that timed out keeps its place on purpose: answers are matched by order of
    // sending, so its late answer needs an entry to consume. Without it, that answer would go to
    // the next order.
    EXPECT_EQ(banc.Client->Echange.NombreOrdresEnAttente(), 1);
    ASSERT_TRUE(Attendre([&] { return banc.Client->Echange.NombreOrdresEnAttente() == 0; }));

    // The short limit has served; the next order must have time to be answered.
    banc.Client->Echange.SetDelaiMaximal(3000);
    OrdrePossede suivant = Ordre("erreur");
    suivant->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
}

TEST_F(EchangeOrdres, RefusedOrderIsAnsweredWithAForcedExceptionWhenAnAnswerIsExpected)
{
    QStringList demandes;
    // Receives the connection, the class name, the number given to Executer and the interlocutor.
    // For the first order that gives "7 TOrdreEssai 9 16".
    banc.Service->Admettre = [&](int32_t c, const QString& nom, uint32_t a, int32_t i) {
        demandes << QStringLiteral("%1 %2 %3 %4").arg(c).arg(nom).arg(a).arg(i);
        return false;
    };
    OrdrePossede o = Ordre("bonjour");
    IPtr<IResultat> r;
    try {
        o->Executer(nullptr, 9, r);
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral(" Réponse forcée sur requete non autorisée"));
    }
    OrdrePossede c(New<TCommandeEssai>(serveur.get()));
    c->Executer(TComportementAsynchrone::Comportement(), 0, r);
    // The command is sent without waiting, so its refusal can come after Executer returns.
    ASSERT_TRUE(Attendre([&] { return demandes.size() == 2; }));
    EXPECT_EQ(demandes, (QStringList{QStringLiteral("7 TOrdreEssai 9 16"), QStringLiteral("7 TCommandeEssai 0 16")}));
    EXPECT_EQ(TOrdreEssai::Traitements + TCommandeEssai::Traitements, 0);
    // One answer only: the forced exception of the order expecting one.
    EXPECT_EQ(banc.Service->Transport.FTramesEmises, 1);
}

TEST_F(EchangeOrdres, ReceivedNameOutsideTheOrderClassesIsAnsweredWithAnError)
{
    // The name is the one announced beside the order; the bytes carry their own class name, and
    // the two must agree.
    struct Cas {
        const char* nom;
        QByteArray octets;
    };
    const Cas cas[] = {
        {"TErreur", Chaine("TERREUR") + Entier(0) + Chaine("x")},
        {"TOrdreEssai", Chaine("TCOMMANDEESSAI") + Hex("01")},  // the bytes name another class
        {"TInconnu", Hex("00")},
        {"TOrdreEssai", Hex("0500")},                           // truncated
    };
    int emises = 0;
    for (const Cas& c : cas) {
        // Feeds the service directly, since a client would not produce such orders.
        banc.Service->Echange.ExecuterOrdreReseau(1, {7, TypeGenreEchange::GE_Unique}, QString::fromLatin1(c.nom), 0,
                                                  16, c.octets);
        // Exactly one more frame for each case, so 1 to 4: one left unanswered would keep its
        // sender waiting.
        EXPECT_EQ(banc.Service->Transport.FTramesEmises, ++emises) << c.nom;
    }
    EXPECT_EQ(TOrdreEssai::Traitements + TCommandeEssai::Traitements, 0);
}

} // namespace
} // namespace sorv::essai

// The answer flag of a carried order is read in place, where the binary
// formatter writes it: after the class name (its length on 32 bits,
// little-endian, then its bytes). What cannot be read counts as awaited.
TEST(RequeteAttendReponse, ReadsTheFlagAfterTheClassNameWithoutDecodingTheOrder)
{
    using namespace sorv;
    // "TOE", awaited; then not awaited; an empty name (length 0).
    EXPECT_TRUE(RequeteAttendReponse(QByteArray::fromHex("03000000" "544f45" "01" "ffff")));
    // The name takes bytes 4 to 6 after its length of 3, so the flag is byte 7; the trailing ffff
    // must play no part.
    EXPECT_FALSE(RequeteAttendReponse(QByteArray::fromHex("03000000" "544f45" "00" "ffff")));
    EXPECT_FALSE(RequeteAttendReponse(QByteArray::fromHex("00000000" "00")));
    // A negative length is an empty name, as the formatter reads it.
    EXPECT_TRUE(RequeteAttendReponse(QByteArray::fromHex("ffffffff" "01")));
    // Cut short: before the flag, in the name, in the length.
    EXPECT_TRUE(RequeteAttendReponse(QByteArray::fromHex("03000000" "544f45")));
    // The length announces 16 bytes and only four follow, so the final 00 belongs to the name and
    // is not a flag.
    EXPECT_TRUE(RequeteAttendReponse(QByteArray::fromHex("10000000" "544f45" "00")));
    EXPECT_TRUE(RequeteAttendReponse(QByteArray::fromHex("0300")));
    // As the formatter writes them.
    for (const bool attendue : {false, true}) {
        auto* flux = new TMemoryStream;
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
        f->WriteString(QStringLiteral("TORDREESSAIQUELCONQUE"));
        f->WriteBoolean(attendue);
        // Text after the flag shows that it is found by its position and not as the last byte.
        f->WriteString(QStringLiteral("suite"));
        EXPECT_EQ(RequeteAttendReponse(flux->Data()), attendue);
    }
}
