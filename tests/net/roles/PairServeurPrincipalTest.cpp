// The main server in its own process (its interlocutors and registries are
// its own), reached by client roles directly and through a relay.
#include "tests/net/roles/BancRoles.h"

#include "net/roles/KorRelais.h"

#include <QDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace sorv::essai {
namespace {

// Starts a server as a child process and tests it from outside, steering it through its standard
// input and output: it announces its port on a line, counts its clients on request and ends when
// its input closes. Client roles in this process connect to that port, directly or through a relay
// built inside the test, log in and then send orders. Connecter must come first, then Loguer, then
// the orders. Interlocutors are released before the clients they refer to, and clients before any
// relay they use. The last fixture and test cover answers made one at a time and the way the
// process ends.
class PairServeurPrincipal : public ::testing::Test {
protected:
    // Declares the order types before a test builds one. The derived fixture inherits this, so it
    // runs again for that suite.
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }

    void SetUp() override
    {
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), {});
        ASSERT_TRUE(pair.waitForStarted(GardeDemarrageMs));
        // Also stops waiting when the process has died, so a failed start is reported at once. The
        // line read is then empty, splits into a single item and fails the size check below.
        ASSERT_TRUE(Attendre([this] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; }, GardeDemarrageMs));
        const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
        ASSERT_EQ(ligne.size(), 2);
        ASSERT_EQ(ligne[0], "TCP");
        // toUShort gives 0 for text that is not a number or does not fit in 16 bits, hence the
        // check that follows.
        port = ligne[1].toUShort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        // The interlocutors hold interface pointers to the clients, so they are dropped before the
        // clients are deleted.
        versServeur.clear();
        for (TKorClient* c : clients)
            delete c;
        // The end of its input is what asks the peer to stop. It is killed if it has not finished
        // within five seconds, so no process is left behind.
        pair.closeWriteChannel();
        if (!pair.waitForFinished(5000))
            pair.kill();
    }

    // Returns a client that has its ident but is not logged in. AReponse is captured by reference
    // and filled later by the login answer, so it must still exist when that answer arrives.
    TKorClient* Connecter(uint16_t APort, TReponse& AReponse)
    {
        auto* c = new TKorClient;
        clients << c;
        c->Echange().SetDelaiMaximal(5000);
        c->SetSurErreur([this](const QString& m) { erreurs << m; });
        IPtr<IInterlocuteur> i;
        CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(c)}, 0, i);
        // Clients and interlocutors are added in the same call, so versServeur.value(0) belongs to
        // the first client connected.
        versServeur << i;
        c->SetSurReponseLogin([&AReponse](int32_t id, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                          TypeResultatReponseLogin r) { AReponse = {true, id, s, r}; });
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(APort));
        // A non-zero ident shows that the server has taken the connection in; identification comes
        // after it.
        EXPECT_TRUE(Attendre([c] { return c->GetIdentConnexionDirecte() != 0; }));
        return c;
    }

    // AReponse must be the object given to Connecter for this client, as that is the one its
    // handler fills. Recue is not put back to false, so reusing an answer would end the wait at
    // once.
    void Loguer(TKorClient* c, TReponse& AReponse, const char* ALogin, const char* AMotDePasse)
    {
        Roles::IdentifierClient(c, QString::fromUtf8(ALogin), QString::fromUtf8(AMotDePasse));
        EXPECT_TRUE(Attendre([&] { return AReponse.Recue; }));
    }

    // The three test orders: a plain answer, an error answer, an exception.
    void VerifierOrdres(const IPtr<IInterlocuteur>& AServeur)
    {
        IPtr<IResultat> r;
        OrdrePossede o(New<TOrdreEssai>(false));
        // The text chooses how the peer responds: "bonjour" gets a plain result, "erreur" a result
        // with the message "non", and "exception" an exception.
        o->SetParametreString(1, QStringLiteral("bonjour"));
        o->FInterlocuteur = AServeur;
        o->Executer(nullptr, 0, r);
        // Stops here on a null result, before it is dereferenced, and shows what the peer wrote on
        // its error output.
        ASSERT_TRUE(r) << pair.readAllStandardError().toStdString();
        EXPECT_FALSE(r->EstErreur());
        OrdrePossede e(New<TOrdreEssai>(false));
        e->SetParametreString(1, QStringLiteral("erreur"));
        e->FInterlocuteur = AServeur;
        e->Executer(nullptr, 0, r);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
        OrdrePossede x(New<TOrdreEssai>(false));
        x->SetParametreString(1, QStringLiteral("exception"));
        x->FInterlocuteur = AServeur;
        // The exception arises in the other process and is raised again here by Executer, with its
        // message intact.
        try {
            x->Executer(nullptr, 0, r);
            ADD_FAILURE() << "nothing raised";
        } catch (const EExceptionSerialisable& ex) {
            EXPECT_EQ(ex.Message(), QStringLiteral("valeur illisible"));
        }
    }

    QStringList erreurs;
    QProcess pair;
    uint16_t port = 0;
    QList<TKorClient*> clients;
    QList<IPtr<IInterlocuteur>> versServeur;
};

TEST_F(PairServeurPrincipal, ClientLogsInAndItsOrdersAreAnswered)
{
    TReponse reponse;
    TKorClient* c = Connecter(port, reponse);
    Loguer(c, reponse, "SPR", "secret-spr");
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    // A successful login switches the stream to enciphered frames, so the orders below travel
    // enciphered.
    EXPECT_EQ(c->GetCommunicationTcpClient()->GetInfosFlux().Format[1].Format, FormatTrameChiffre);
    VerifierOrdres(versServeur.value(0));
}

TEST_F(PairServeurPrincipal, ThroughTheRelay)
{
    TKorServeurRelais ecoute(nullptr, nullptr);
    TKorClientRelais lien;
    LierRelais(ecoute, lien);
    // The kind is set before the link connects and logs in. The link must be accepted before the
    // listener opens to clients, since their requests go up through it.
    lien.SetGenreApplication(TypeGenreProcess::GP_Relais);
    TReponse reponseLien;
    lien.SetSurReponseLogin([&](int32_t id, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                TypeResultatReponseLogin r) { reponseLien = {true, id, s, r}; });
    lien.Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
    ASSERT_TRUE(Attendre([&] { return lien.GetIdentConnexionDirecte() != 0; }));
    Roles::IdentifierClient(&lien, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponseLien.Recue; }));
    ASSERT_EQ(reponseLien.Statut, TypeStatutConnection::AutoriseModif);
    ecoute.FActivationUdp = false;
    // Port 0 lets the system choose a free one, so the real number is read with GetPortTcpNum
    // after Activer.
    ecoute.SetPortTcp(QStringLiteral("0"));
    // The relay is given no interlocutor of its own, so the answers to the orders have to come
    // from the peer.
    ecoute.Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
    ASSERT_TRUE(ecoute.Activer());

    TReponse reponse;
    TKorClient* c = Connecter(ecoute.GetPortTcpNum(), reponse);
    // The client holds two idents: the direct one, from the relay, and the one the main server
    // gave it.
    EXPECT_NE(c->GetIdentConnexionServeurDonnees(), 0);
    EXPECT_NE(c->GetIdentConnexionServeurDonnees(), c->GetIdentConnexionDirecte());
    Loguer(c, reponse, "DUPONT", "prof");
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_EQ(c->GetCommunicationTcpClient()->GetInfosFlux().Format[0].Format, FormatTrameChiffre);
    VerifierOrdres(versServeur.value(0));

    // A second client with its own answer, refused while the first stays logged in. The main
    // server's reason arrives unchanged through the relay.
    TReponse refus;
    TKorClient* d = Connecter(ecoute.GetPortTcpNum(), refus);
    Loguer(d, refus, "DUPONT", "faux");
    EXPECT_EQ(refus.Resultat, TypeResultatReponseLogin::MotDePasseIncorrect);
    // The clients go before the relay they are connected to.
    versServeur.clear();
    for (TKorClient* k : clients)
        delete k;
    // Emptied so that TearDown does not delete the same clients again. They cannot be left to it,
    // because the relay objects are locals and are gone by then.
    clients.clear();
}

TEST_F(PairServeurPrincipal, LoginsAreDecidedOnItsUsersBaseAndItsClientsCountedByKind)
{
    // The relay's link: the guest login standing for the supervisor.
    TKorServeurRelais ecoute(nullptr, nullptr);
    TKorClientRelais lien;
    LierRelais(ecoute, lien);
    lien.SetGenreApplication(TypeGenreProcess::GP_Relais);
    // The status asked is read when the login is made, so it is set before the identification
    // below.
    lien.FStatutDemande = TypeStatutConnection::DemandeInvite;
    TReponse reponseLien;
    lien.SetSurReponseLogin([&](int32_t id, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                TypeResultatReponseLogin r) { reponseLien = {true, id, s, r}; });
    lien.Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
    ASSERT_TRUE(Attendre([&] { return lien.GetIdentConnexionDirecte() != 0; }));
    TypeLoginChiffre login, loginEtendu;
    TypeMotDePasseChiffre mdp, mdpEtendu;
    login.SetEnClair(QStringLiteral("INV"));
    loginEtendu.SetEnClair(QStringLiteral("SPR"));
    mdpEtendu.SetEnClair(QStringLiteral("secret-spr"));
    // Two pairs are sent: INV with an empty password, then SPR with its password. The link is
    // granted modification although it logs in as a guest.
    lien.DemanderIdentification(0, TypeModeDeLogin::ML_ModeAdministratif, login, mdp, loginEtendu, mdpEtendu);
    ASSERT_TRUE(Attendre([&] { return reponseLien.Recue; }));
    EXPECT_EQ(reponseLien.Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_EQ(reponseLien.Resultat, TypeResultatReponseLogin::LoginOk);

    TReponse r1, r2, r3, r4;
    Loguer(Connecter(port, r1), r1, "DUPONT", "prof");
    TKorClient* invite = Connecter(port, r2);
    // Set between connecting and logging in. The fourth client skips this step, so the same INV
    // login is refused there.
    invite->FStatutDemande = TypeStatutConnection::DemandeInvite;
    Loguer(invite, r2, "INV", "");
    EXPECT_EQ(r2.Statut, TypeStatutConnection::AutoriseModif);
    Loguer(Connecter(port, r3), r3, "SPR", "secret-spr");
    // The guest may not ask for modification.
    Loguer(Connecter(port, r4), r4, "INV", "");
    EXPECT_EQ(r4.Statut, TypeStatutConnection::NonAutorise);
    EXPECT_EQ(r4.Resultat, TypeResultatReponseLogin::MotDePasseIncorrect);

    // The peer takes one command per line and replies with one line, hence the newline and the
    // wait for a full line.
    pair.write("compter\n");
    ASSERT_TRUE(Attendre([this] { return pair.canReadLine(); }));
    // One teacher in modification, one guest, one supervisor; the relay's
    // row is not in service, the refused guest counts nowhere.
    EXPECT_EQ(pair.readLine().trimmed(), QByteArray("COMPTE 0 0 0 0 1 0 0 0 1 1"));
    // ecoute and lien are locals destroyed before TearDown, so the clients are released here, in
    // the same order as it would use.
    versServeur.clear();
    for (TKorClient* k : clients)
        delete k;
    clients.clear();
}

// Making its answers one at a time, the peer reads nothing while it makes
// one: a login sent meanwhile on another connection is answered only once
// the answer is made, and the order's answer is whole.
class PairServeurPrincipalUneAUne : public PairServeurPrincipal {
protected:
    static constexpr qint64 Debit = 1024 * 1024;
    // Three times the rate of 1048576 per second, that is 3145728 characters, so the answer takes
    // about three seconds to make.
    static constexpr qint64 Taille = 3 * Debit;
    // The environment has to be in place before the base SetUp starts the process, so that call
    // comes last. Starting from the system's variables keeps the rest of the peer's surroundings.
    void SetUp() override
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SORV_PAIR_REPONSES_UNE_A_UNE"), QString::number(Debit));
        pair.setProcessEnvironment(env);
        PairServeurPrincipal::SetUp();
    }
};

TEST_F(PairServeurPrincipalUneAUne, ALoginSentWhileAnAnswerIsMadeIsAnsweredAfterIt)
{
    TReponse reponseA, reponseB;
    TKorClient* a = Connecter(port, reponseA);
    Loguer(a, reponseA, "SPR", "secret-spr");
    ASSERT_EQ(reponseA.Resultat, TypeResultatReponseLogin::LoginOk);
    TKorClient* b = Connecter(port, reponseB);
    // Connecter gave 5000 ms, which leaves little margin over an answer that takes three seconds
    // by design.
    a->Echange().SetDelaiMaximal(30000);
    QElapsedTimer horloge;
    // Stays at -1 if no answer comes, which also fails the final comparison.
    qint64 loginB = -1;
    // A quarter second into the making, the second client logs in.
    QTimer::singleShot(250, [&] { Roles::IdentifierClient(b, QStringLiteral("DUPONT"), QStringLiteral("prof")); });
    // Replaces the handler set by Connecter with one that notes the time as well.
    b->SetSurReponseLogin({});
    b->SetSurReponseLogin([&](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                              TypeResultatReponseLogin r) {
        reponseB = {true, 0, s, r};
        loginB = horloge.elapsed();
    });
    IPtr<IResultat> r;
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, QStringLiteral("grand:%1:").arg(Taille));
    o->FInterlocuteur = versServeur.value(0);
    // Started just before the order, so both durations are measured from the same origin.
    horloge.start();
    // Returns once the answer has come. The timer above fires from this thread's event loop, so
    // the second login leaves during the order because events are processed while waiting here.
    o->Executer(nullptr, 0, r);
    const qint64 reponse = horloge.elapsed();
    ASSERT_TRUE(r) << pair.readAllStandardError().toStdString();
    EXPECT_EQ(r->GetMessage().size(), Taille);
    // Made at the rate: three seconds, a little less for the timer's grain.
    EXPECT_GE(reponse, 2900);
    ASSERT_TRUE(Attendre([&] { return reponseB.Recue; }, 20000));
    EXPECT_EQ(reponseB.Resultat, TypeResultatReponseLogin::LoginOk);
    // Sent at about 250 ms, the login would be answered well before 2900 if the peer read other
    // connections while making the large answer.
    EXPECT_GE(loginB, 2900) << "answered at " << loginB << " ms, the order's answer at " << reponse << " ms";
}

// Stopped by the end of its input or by a signal, the peer ends the same
// way and takes its temporary folder with it.
TEST(PairServeurPrincipalArret, EndsAsItsInputEndsOnASignalAndLeavesNothing)
{
    const struct {
        const char* Nom;
        int Signal; // none: its input closed
    } cas[] = {{"fin de l'entrée", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each case gets its own folder, so anything found in it afterwards was left by this peer.
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        QProcess pair;
        pair.setProcessEnvironment(env);
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), {});
        ASSERT_TRUE(pair.waitForStarted(GardeDemarrageMs));
        ASSERT_TRUE(Attendre([&] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; },
                             GardeDemarrageMs));
        ASSERT_TRUE(pair.readLine().startsWith("TCP ")) << pair.readAllStandardError().toStdString();
        const QDir dossier(temp.path());
        // Hidden and system entries are included so that no leftover goes unseen. The two dot
        // entries are left out, as with them a folder would not count as empty.
        const auto filtre = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        // Its base lives there while it runs.
        EXPECT_FALSE(dossier.isEmpty(filtre));
        if (c.Signal == 0)
            pair.closeWriteChannel();
        else
            ASSERT_EQ(::kill(pid_t(pair.processId()), c.Signal), 0);
        EXPECT_TRUE(Attendre([&] { return pair.state() == QProcess::NotRunning; }, GardeDemarrageMs));
        // A process ended by the signal's default action would be reported as CrashExit. A normal
        // exit with code 0 shows that the peer handled the signal and finished by itself.
        EXPECT_EQ(pair.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pair.exitCode(), 0) << pair.readAllStandardError().toStdString();
        EXPECT_TRUE(dossier.isEmpty(filtre)) << dossier.entryList(filtre).join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
} // namespace sorv::essai
