// Client -> relay -> main server in one process over loopback: the relay's
// link logs in first, then its listener carries each client's idents,
// identification, authentication, login and orders up and the answers down.
#include "tests/net/roles/BancRoles.h"

#include "net/roles/KorRelais.h"

namespace sorv::essai {
namespace {

constexpr uint32_t ProfilRelais = 7;

// Keeps the authentication answer as it arrived.
class TClientEspion : public TKorClient {
public:
    QByteArray ReponseAuthentification;

protected:
    bool TraiterReponseAuthentification(const sockaddr_in& a, const TypeInfosEchange& i, uint32_t id,
                                        const uint8_t* p, uint32_t n) override
    {
        // Makes its own copy of the bytes, so the test can read them again after this handler has
        // returned. The normal handling then goes on, and the login completes as for any client.
        ReponseAuthentification = QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
        return TKorClient::TraiterReponseAuthentification(a, i, id, p, n);
    }
};

class Relais : public Roles {
protected:
    void SetUp() override
    {
        Roles::SetUp();
        liste.SetLimiteBlackListage(TypeGenreEntiteABlacklister::EntiteIP, 1000);
        liste.SetLimiteBlackListage(TypeGenreEntiteABlacklister::EntiteMachine, 1000);
        // The two halves are joined before either connects, as what one receives has to reach the
        // other from the start.
        LierRelais(*ecoute, *lien);
        lien->SetGenreApplication(TypeGenreProcess::GP_Relais);
        lien->Echange().SetDelaiMaximal(5000);
        lien->SetSurReponseLogin([this](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                        TypeResultatReponseLogin) { statutLien = s; });
        // In place of the relay's connection sequence: the link logs in,
        // then the listener starts.
        lien->Connecter(QStringLiteral("127.0.0.1"), QString::number(serveur.Role->GetPortTcpNum()));
        // The ident comes first, then the login, then the listener: each step needs the one before
        // it, so a failed wait stops the set-up here.
        ASSERT_TRUE(Attendre([this] { return lien->GetIdentConnexionDirecte() != 0; }));
        Identifier(lien.get(), QStringLiteral("SPR"), QStringLiteral("secret-spr"));
        ASSERT_TRUE(Attendre([this] { return statutLien == TypeStatutConnection::AutoriseModif; }));
        ecoute->FActivationUdp = false;
        ecoute->SetPortTcp(QStringLiteral("0"));
        // Differs from the clients' own profile, so a test can tell which of the two the main
        // server received.
        ecoute->SetIdentProfilServeur(ProfilRelais);
        // No interlocutor is found on the relay itself, so it cannot answer an order in the main
        // server's place.
        ecoute->Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
        ASSERT_TRUE(ecoute->Activer());
    }
    // The base class deals with the clients first, while the listener they are connected to still
    // exists. The listener is then destroyed before the link it forwards to.
    void TearDown() override
    {
        Roles::TearDown();
        ecoute.reset();
        lien.reset();
    }
    // Makes the inherited helpers connect to the relay instead of the main server.
    uint16_t PortDesClients() override { return ecoute->GetPortTcpNum(); }

    // Logs a client in through the relay; its local ident.
    int32_t Loguer(TKorClient* c, TReponse& AReponse, const char* ALogin = "DUPONT", const char* AMotDePasse = "prof")
    {
        // AReponse must be the one given to NouveauClient for this client, as its handler is what
        // sets Recue.
        Identifier(c, QString::fromUtf8(ALogin), QString::fromUtf8(AMotDePasse));
        EXPECT_TRUE(Attendre([&] { return AReponse.Recue; }));
        return c->GetIdentConnexionDirecte();
    }
    // Returns the row as constructed when the ident is not found. Tests recognise a missing row by
    // its ident being 0.
    TypeClientIP LigneRelais(int32_t AIdent) const
    {
        Cardinal n = 0;
        TypeClientIP c;
        ecoute->TrouverClientConnecteDIdent(AIdent, n, c);
        return c;
    }

    // Declared before the listener, which keeps its address, so it is destroyed after it.
    TClassBlackListageClientServeur liste;
    std::unique_ptr<TKorServeurRelais> ecoute{new TKorServeurRelais(&liste, nullptr)};
    std::unique_ptr<TKorClientRelais> lien{new TKorClientRelais};
    // Starts as refused, so the wait in SetUp cannot succeed before the link's answer has arrived.
    TypeStatutConnection statutLien = TypeStatutConnection::NonAutorise;
};

TEST_F(Relais, ClientGetsItsLocalAndMainServerIdentsAndTheMainServerACarriedRow)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    const int32_t local = c->GetIdentConnexionDirecte();
    const int32_t s = c->GetIdentConnexionServeurDonnees();
    EXPECT_NE(s, 0);
    EXPECT_EQ(c->GetIdentConnexionServeurSecondaire(), s);
    EXPECT_EQ(LigneRelais(local).IdentConnexionServeur, s);
    EXPECT_TRUE(LigneRelais(local).ConnexionPrete);
    const TypeClientIP porte = serveur.Ligne(s);
    // On the main server the carried row names the link as its parent, which shows through which
    // connection this client is reached.
    EXPECT_EQ(porte.IdentConnexionParent, lien->GetIdentConnexionDirecte());
    // The carried row holds the client's address as the relay saw it.
    EXPECT_EQ(porte.Adresse.sin_port, LigneRelais(local).Adresse.sin_port);
    EXPECT_EQ(porte.Adresse.sin_addr.s_addr, LigneRelais(local).Adresse.sin_addr.s_addr);
}

TEST_F(Relais, ClientGetsTheRelaysHostRecordAndTheMainServersOne)
{
    QList<uint16_t> ports;
    // Set before the connection: the records follow the idents.
    TKorClient* c = new TKorClient;
    clients << c;
    c->SetSurReceptionHostServeur([&](TCommunicationIp*, int32_t, const TypeEnvoiHostServeur& h) {
        ports << h.PortTCP;
        return true;
    });
    c->Connecter(QStringLiteral("127.0.0.1"), QString::number(PortDesClients()));
    // Waits for both records, since they come from two servers and arrive separately.
    ASSERT_TRUE(Attendre([&] { return ports.size() == 2; }));
    // The relay's listener answers first; the main server's record follows.
    EXPECT_EQ(ports[0], ecoute->GetPortTcpNum());
    EXPECT_EQ(ports[1], serveur.Role->GetPortTcpNum());
    // The row is marked as a client, not as the relay that carries it.
    EXPECT_EQ(serveur.Ligne(c->GetIdentConnexionServeurDonnees()).GenreClient, TypeGenreProcess::GP_Client);
}

TEST_F(Relais, LoginThroughTheRelayEnciphersTheClientsLegWithTheMainServersKey)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    const int32_t local = Loguer(c, reponse);
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::LoginOk);
    const int32_t s = c->GetIdentConnexionServeurDonnees();
    // The main server saw the relay's profile, not the client's.
    EXPECT_EQ(serveur.Ligne(s).IdentProfilServeur, ProfilRelais);
    EXPECT_EQ(serveur.Ligne(s).Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_EQ(LigneRelais(local).Statut, TypeStatutConnection::AutoriseModif);
    // Three views are taken: the client's end of its leg, the relay's end of the same leg, and the
    // link up to the main server.
    const TypeInfosFluxDonnees client = c->GetCommunicationTcpClient()->GetInfosFlux();
    const TypeInfosFluxDonnees relais = LigneRelais(local).InfosFluxDonnees;
    const TypeInfosFluxDonnees lienFlux = lien->GetCommunicationTcpClient()->GetInfosFlux();
    for (int sens = 0; sens < 2; ++sens) {
        EXPECT_EQ(client.Format[sens].Format, FormatTrameChiffre);
        EXPECT_EQ(relais.Format[sens].Format, FormatTrameChiffre);
        EXPECT_EQ(lienFlux.Format[sens].Format, FormatTrameChiffre);
        // Both ends of the client's leg must hold the same key in each direction, or neither could
        // read the other's frames.
        EXPECT_EQ(QString(client.Format[sens].Cle.Get()), QString(relais.Format[sens].Cle.Get()));
    }
    // The link uses another key, so a frame is not passed on as it stands: the relay deciphers it
    // on one leg and enciphers it on the other.
    EXPECT_NE(QString(client.Format[0].Cle.Get()), QString(lienFlux.Format[0].Cle.Get()));
}

TEST_F(Relais, TheClientReceivesADecoyInTheClearFieldNotItsKey)
{
    TReponse reponse;
    // NouveauClient makes a plain TKorClient, so the spying client repeats its steps by hand:
    // list, handler, connection, wait.
    auto* c = new TClientEspion;
    clients << c;
    c->SetSurReponseLogin([&](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                              TypeResultatReponseLogin r) { reponse = {true, i, s, r}; });
    c->Connecter(QStringLiteral("127.0.0.1"), QString::number(PortDesClients()));
    ASSERT_TRUE(Attendre([&] { return c->GetIdentConnexionDirecte() != 0; }));
    Loguer(c, reponse);
    ASSERT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    TypeParametresReponseAuthentification r;
    QByteArray cleCryptee;
    QString raison;
    // Reads the raw bytes kept by the client, to see what was sent rather than what the client
    // made of it.
    ASSERT_TRUE(LireReponseAuthentification(c->ReponseAuthentification.constData(),
                                            uint32_t(c->ReponseAuthentification.size()), r, cleCryptee, raison));
    const QString cle = QString(c->GetCommunicationTcpClient()->GetInfosFlux().Format[0].Cle.Get());
    const QString leurre = QString(r.CleSessionEnClair.Get());
    // Same length but different content: the field looks like a session key without giving the one
    // in use.
    EXPECT_EQ(leurre.size(), cle.size());
    EXPECT_NE(leurre, cle);
}

TEST_F(Relais, AnAuthenticationRefusalOtherThanAWrongPasswordStillReachesTheClient)
{
    // Set before the client logs in, it makes the main server refuse for a reason other than the
    // password. The relay must pass on a result and not leave the client waiting.
    serveur.Authentification = TServeurPrincipal::TAuthentification::Refusee;
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Loguer(c, reponse);
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::NonAutorise);
    EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::ConnexionRefusee);
}

TEST_F(Relais, CancelLoginResetsTheRelaysRowAndTheMainServersOne)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    const int32_t local = Loguer(c, reponse);
    // Read while the client is logged in, as the row is looked up by this ident after the
    // cancellation.
    const int32_t s = c->GetIdentConnexionServeurDonnees();
    ASSERT_EQ(serveur.Ligne(s).Statut, TypeStatutConnection::AutoriseModif);
    c->AnnulerLogin(0);
    // The wait is on the main server's row because the cancellation passes through the relay to
    // get there. The relay's own row is then read without waiting.
    ASSERT_TRUE(Attendre([&] { return serveur.Ligne(s).Statut == TypeStatutConnection::NonAutorise; }));
    const TypeClientIP ligne = LigneRelais(local);
    EXPECT_EQ(ligne.Statut, TypeStatutConnection::NonAutorise);
    EXPECT_TRUE(ligne.Login.EstVide());
    // Login had put both directions on FormatTrameChiffre; cancelling brings each back to 1, so
    // the leg returns to its state before login.
    EXPECT_EQ(ligne.InfosFluxDonnees.Format[0].Format, 1);
    EXPECT_EQ(ligne.InfosFluxDonnees.Format[1].Format, 1);
}

// The refusal is decided on the main server and must come back with its precise result, not a
// general one.
TEST_F(Relais, WrongPasswordThroughTheRelayGivesResultThree)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Loguer(c, reponse, "DUPONT", "faux");
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::NonAutorise);
    EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::MotDePasseIncorrect);
}

TEST_F(Relais, FailedAuthenticationsPastTheLimitCloseTheAddressAtAccept)
{
    liste.DeclarerEvenement(QStringLiteral("Authentification"), false, true, 100, 0);
    // With 100 declared for a failure and a limit of 150, the first failure (100) still lets the
    // second client connect, and the second (200) goes past the limit.
    liste.SetLimiteBlackListage(TypeGenreEntiteABlacklister::EntiteIP, 150);
    for (int essai = 0; essai < 2; ++essai) {
        TReponse reponse;
        TKorClient* c = NouveauClient(reponse);
        Loguer(c, reponse, "DUPONT", "faux");
        EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::MotDePasseIncorrect);
    }
    TDateTime delai = 0;
    // Asks the list directly first. The connection below then shows that the listener applies the
    // same decision.
    EXPECT_FALSE(liste.AutoriserEvenement(QStringLiteral("127.0.0.1"), QString(), delai));

    bool coupe = false;
    auto* refuse = new TKorClient;
    clients << refuse;
    // The cut comes at accept, so the handler is set before connecting. NouveauClient would not do
    // here, because it waits for an ident this client does not get.
    refuse->SetSurDeconnexion([&](TCommunicationTcp*, int32_t, int32_t) { coupe = true; });
    refuse->Connecter(QStringLiteral("127.0.0.1"), QString::number(PortDesClients()));
    ASSERT_TRUE(Attendre([&] { return coupe; }));
    EXPECT_EQ(refuse->GetIdentConnexionDirecte(), 0);
}

TEST_F(Relais, OrdersGoUpAndAnswersAndExceptionsComeBack)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Loguer(c, reponse);
    const int32_t s = c->GetIdentConnexionServeurDonnees();
    IPtr<IInterlocuteur> ici;
    // Gives the main server an interlocutor to handle orders with. The other order tests that need
    // one do the same.
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
    serveur.Interlocuteurs.insert(16, ici);
    // -1 cannot be taken for an ident. The hook runs while the order is processed, which happens
    // in this same process, so it can write to a local variable.
    int32_t emetteur = -1;
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai* o) { emetteur = o->FConnexionEmetteur; };

    IPtr<IResultat> r;
    OrdrePossede echo = Ordre(versServeur.value(0), "bonjour");
    echo->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    EXPECT_EQ(TOrdreEssai::DernierTexte, QStringLiteral("bonjour"));
    // The order is seen as coming from the client's own ident on the main server, although it
    // arrived on the link's connection.
    EXPECT_EQ(emetteur, s);

    OrdrePossede leve = Ordre(versServeur.value(0), "exception");
    // The main server's exception crosses both legs and is raised here with its message.
    try {
        leve->Executer(nullptr, 0, r);
        ADD_FAILURE() << "nothing raised";
    } catch (const EExceptionSerialisable& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("valeur illisible"));
    }
}

TEST_F(Relais, AClientNotLoggedInIsNotForwardedUpward)
{
    TReponse reponse;
    NouveauClient(reponse);
    IPtr<IInterlocuteur> ici;
    // Set up as in the order test that succeeds, so the failure expected below comes from the
    // missing login and not from a missing interlocutor.
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
    serveur.Interlocuteurs.insert(16, ici);
    IPtr<IResultat> r;
    OrdrePossede echo = Ordre(versServeur.value(0), "bonjour");
    try {
        echo->Executer(nullptr, 0, r);
        ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
        // The refusal is raised on the client with the relay's own text, so the caller learns that
        // its order was not passed on.
        EXPECT_EQ(QString::fromUtf8(e.what()), SRetransmissionImpossible);
    }
    // The count belongs to the order class, shared by the whole process, so 0 means the order was
    // not processed on the main server either.
    EXPECT_EQ(TOrdreEssai::Traitements, 0);
}

TEST_F(Relais, BroadcastFromTheMainServerSkipsTheExcludedClientAndThoseNotLoggedIn)
{
    // One answer per client, as each handler writes to its own. The third client stays connected
    // without logging in.
    TReponse r1, r2, r3;
    TKorClient* exclu = NouveauClient(r1);
    TKorClient* destinataire = NouveauClient(r2);
    TKorClient* nonLogue = NouveauClient(r3);
    Loguer(exclu, r1);
    Loguer(destinataire, r2);
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
    serveur.Interlocuteurs.insert(16, ici);
    OrdrePossede commande(New<TCommandeEssai>(ici.get()));
    IPtr<IResultat> r;
    // The exclusion uses the client's ident on the main server, because its local ident has
    // meaning on the relay alone. The sending is asynchronous, so the test waits below for the
    // first arrival.
    serveur.Role->EnvoyerOrdreReseauAsynchrone(
        1, TCommunicationTcpServeur::ATousLesClientsLoguesSauf(exclu->GetIdentConnexionServeurDonnees()),
        commande.get(), 0, r);
    ASSERT_TRUE(Attendre([&] { return !traitePar.isEmpty(); }));
    // A round trip from each of the others: anything sent to them before
    // it has been read by now.
    for (TKorClient* c : {exclu, nonLogue}) {
        // The two lists run in parallel, so a client's position gives its interlocutor. An
        // exception is ignored: a refused order, as for the client not logged in, is still a round
        // trip.
        OrdrePossede echo = Ordre(versServeur.value(clients.indexOf(c)), "erreur");
        try {
            echo->Executer(nullptr, 0, r);
        } catch (const std::exception&) {
        }
    }
    // Comparing the whole list checks three things at once: the right client was reached, it was
    // reached once, and neither of the others was.
    EXPECT_EQ(traitePar, QList<TKorClient*>{destinataire});
}

TEST_F(Relais, ClosingAClientDropsItsCarriedRowAndLosingTheLinkStopsEveryClient)
{
    TReponse r1, r2;
    TKorClient* part = NouveauClient(r1);
    TKorClient* reste = NouveauClient(r2);
    // Noted while the client is connected, since the row is looked up by this ident after it has
    // closed.
    const int32_t s = part->GetIdentConnexionServeurDonnees();
    ASSERT_EQ(serveur.Ligne(s).IdentConnexion, s);
    part->Desactiver(TContexteDesactivation(), true);
    // Only the leg to the relay was closed, so a row read back with ident 0 shows that the relay
    // told the main server to drop it.
    ASSERT_TRUE(Attendre([&] { return serveur.Ligne(s).IdentConnexion == 0; }));

    // MDA_Aucun stands for nothing received yet, which lets the wait below tell when a cause has
    // come.
    TypeModeDeconnexionApplicatif cause = TypeModeDeconnexionApplicatif::MDA_Aucun;
    reste->SetSurDeconnexionApplicatif([&](TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif c, double) {
        cause = c;
    });
    // The main server sends the link away.
    serveur.Role->DeconnecterClient(lien->GetIdentConnexionDirecte(),
                                    TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur);
    ASSERT_TRUE(Attendre([&] { return cause != TypeModeDeconnexionApplicatif::MDA_Aucun; }));
    // The link was sent away by the administrator, but the clients are told that the server
    // function stopped: the reason is the relay's own, not a copy of the one it received.
    EXPECT_EQ(cause, TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur);
    EXPECT_FALSE(ecoute->GetTcpActif());
}

// The main server answers the ident requests late: a client gone by then,
// or whose row went with a restart of the listener, is released there.
TEST_F(Relais, AnIdentThatArrivesAfterItsClientLeftIsReleasedOnTheMainServer)
{
    for (const bool redemarrer : {false, true}) {
        SCOPED_TRACE(redemarrer ? "listener restarted" : "client closed");
        QList<std::pair<int32_t, int32_t>> retenues;
        // Puts a handler that keeps each request without answering in place of the real one, which
        // is returned and held in repondre. The late answer is then produced by calling it by
        // hand.
        const auto repondre =
            serveur.Role->RemplacerSurConnexionPortee([&](int32_t local, int32_t ident) { retenues.append({local, ident}); });
        // NouveauClient would wait for an ident, and none arrives while the answers are held back.
        auto* c = new TKorClient;
        clients << c;
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(PortDesClients()));
        ASSERT_TRUE(Attendre([&] { return retenues.size() == 1; }));
        const int32_t local = retenues[0].first;
        const int32_t s = retenues[0].second;
        // At this point both rows exist, but the relay has not yet been told which main server
        // ident goes with its local one.
        ASSERT_EQ(serveur.Ligne(s).IdentConnexion, s);
        ASSERT_EQ(LigneRelais(local).IdentConnexion, local);
        if (redemarrer) {
            // The restart drops the listener's rows, so the late answer will name a local ident
            // that is no longer there.
            ecoute->Desactiver(TContexteDesactivation(), true);
            ASSERT_TRUE(ecoute->Activer());
        } else {
            // Taken out of the list before it is deleted, so TearDown does not delete it a second
            // time.
            clients.removeOne(c);
            delete c;
            // The row waits for its ident without its socket.
            ASSERT_TRUE(Attendre([&] { return LigneRelais(local).SocketClient == nullptr; }));
        }
        // The real handler is put back before the answer is played, leaving the server as it was
        // for the next pass of the loop.
        serveur.Role->RemplacerSurConnexionPortee(repondre);
        repondre(local, s);
        // Without this release the main server would keep a row for a client that can no longer
        // use it.
        EXPECT_TRUE(Attendre([&] { return serveur.Ligne(s).IdentConnexion == 0; }));
        EXPECT_EQ(LigneRelais(local).IdentConnexion, 0);
    }
}

// The client events take an object and one of its methods, hence a small type instead of a lambda.
// Both methods write to one list, which keeps the order of the notices.
struct TNotesRequetes {
    void Debut(int32_t i) { Notes << QStringLiteral("debut %1").arg(i); }
    void Fin(int32_t i) { Notes << QStringLiteral("fin %1").arg(i); }
    QStringList Notes;
};

TEST_F(Relais, TheMainServersRequestNoticesReachTheRelaysLoggedInClients)
{
    TReponse r1, r2;
    TKorClient* logue = NouveauClient(r1);
    TKorClient* nonLogue = NouveauClient(r2);
    Loguer(logue, r1);
    TNotesRequetes client, autre;
    // Each client gets its own recorder, so a notice sent to the wrong one shows in the other
    // list.
    for (auto [c, n] : {std::pair{logue, &client}, std::pair{nonLogue, &autre}}) {
        c->Evenement<TEvenementAvantExecutionRequete>()->Ajouter(TEvenementAvantExecutionRequete(n, &TNotesRequetes::Debut));
        c->Evenement<TEvenementApresExecutionRequete>()->Ajouter(TEvenementApresExecutionRequete(n, &TNotesRequetes::Fin));
    }
    QStringList relais;
    // The relay raises the notices locally as well as passing them down, and these handlers record
    // that.
    ecoute->SetSurDebutRequete([&](int32_t i) { relais << QStringLiteral("debut %1").arg(i); });
    ecoute->SetSurFinRequete([&](int32_t i) { relais << QStringLiteral("fin %1").arg(i); });
    // The sender's ident is the main server's, passed on unmapped.
    serveur.Tcp()->SignalerDebutRequete(77);
    serveur.Tcp()->SignalerFinRequete(77);
    const QStringList attendu{QStringLiteral("debut 77"), QStringLiteral("fin 77")};
    ASSERT_TRUE(Attendre([&] { return client.Notes.size() == 2; }));
    EXPECT_EQ(client.Notes, attendu);
    EXPECT_EQ(relais, attendu);
    // A round trip from the other client: had it been told, it would know by now.
    IPtr<IResultat> r;
    OrdrePossede echo = Ordre(versServeur.value(1), "bonjour");
    try {
        echo->Executer(nullptr, 0, r);
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(autre.Notes.isEmpty());
    // The handlers refer to a list local to this test, so they are removed before it disappears.
    ecoute->SetSurDebutRequete(nullptr);
    ecoute->SetSurFinRequete(nullptr);
    // The recorders are locals while the clients live until TearDown, so they are unsubscribed
    // here. The loop takes both recorders off each client, whichever of them it had.
    for (TKorClient* c : {logue, nonLogue}) {
        c->Evenement<TEvenementAvantExecutionRequete>()->Supprimer(TEvenementAvantExecutionRequete(&client, &TNotesRequetes::Debut));
        c->Evenement<TEvenementAvantExecutionRequete>()->Supprimer(TEvenementAvantExecutionRequete(&autre, &TNotesRequetes::Debut));
        c->Evenement<TEvenementApresExecutionRequete>()->Supprimer(TEvenementApresExecutionRequete(&client, &TNotesRequetes::Fin));
        c->Evenement<TEvenementApresExecutionRequete>()->Supprimer(TEvenementApresExecutionRequete(&autre, &TNotesRequetes::Fin));
    }
}

TEST_F(Relais, ABaseRequestedForAMainServerIdentIsRecordedOnItsRelayRow)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    const int32_t local = Loguer(c, reponse);
    // The call names the client by its main server ident, and the relay has to find its own row
    // from it: the row is read below with the local ident.
    ecoute->SurChangementBaseDemandee(c->GetIdentConnexionServeurDonnees(), TypeGenreBaseDemandee::GBD_BasePubliee,
                                      QStringLiteral("base"));
    EXPECT_EQ(LigneRelais(local).GenreBaseDemandee, TypeGenreBaseDemandee::GBD_BasePubliee);
    // An ident the relay does not carry changes nothing.
    ecoute->SurChangementBaseDemandee(local + 1000, TypeGenreBaseDemandee::GBD_Nul, QString());
    EXPECT_EQ(LigneRelais(local).GenreBaseDemandee, TypeGenreBaseDemandee::GBD_BasePubliee);
}

TEST_F(Relais, BothLegsRunInRelayModeAndTheListenerTakesTheMainServersProfile)
{
    // Both halves of the relay report 2, while the standalone client below reports 0.
    EXPECT_EQ(ecoute->GetModeRelais(), 2);
    EXPECT_EQ(lien->GetModeRelais(), 2);
    TKorClient seul;
    EXPECT_EQ(seul.GetModeRelais(), 0);

    // A second link to a main server that announces profile 9.
    serveur.Role->SetIdentProfilServeur(9);
    TKorServeurRelais autreEcoute(nullptr, nullptr);
    TKorClientRelais autreLien;
    LierRelais(autreEcoute, autreLien);
    autreLien.Connecter(QStringLiteral("127.0.0.1"), QString::number(serveur.Role->GetPortTcpNum()));
    // The listener is not started here: it learns the profile from its link, through LierRelais,
    // as soon as the main server announces it and without any login.
    ASSERT_TRUE(Attendre([&] { return autreEcoute.GetIdentProfilServeur() == 9; }));
    EXPECT_EQ(autreLien.GetIdentProfilServeur(), 9u);
}

TEST_F(Relais, AMainServerOfAnotherVersionStopsTheLink)
{
    // Changes the version announced to connections made from here on. The fixture's own link was
    // accepted in SetUp.
    serveur.Role->SetSurRemplirHostServeur([](TCommunicationIp*, int32_t, TypeEnvoiHostServeur& h) {
        h.VersionBase = TypeNetVersion(TypeVersion::Create({3, 1, 4, 1}));
    });
    TKorServeurRelais autreEcoute(nullptr, nullptr);
    TKorClientRelais autreLien;
    LierRelais(autreEcoute, autreLien);
    QList<TypeVersion> vues;
    // Notes the version it is shown, then returns false to refuse it, which makes the link
    // disconnect.
    autreLien.SetSurVerificationVersionServeur([&](const TypeVersion& v) {
        vues << v;
        return false;
    });
    TypeModeDeconnexionApplicatif motif = TypeModeDeconnexionApplicatif::MDA_Aucun;
    // Declared before it is assigned because the new handler captures it by reference and calls
    // it, so the server's usual handling still takes place.
    TSurDeconnexionApplicatif ancien;
    ancien = serveur.Role->RemplacerSurDeconnexionApplicatif(
        [&](TCommunicationTcp* t, int32_t i, TypeModeDeconnexionApplicatif m, double p) {
            motif = m;
            ancien(t, i, m, p);
        });
    autreLien.Connecter(QStringLiteral("127.0.0.1"), QString::number(serveur.Role->GetPortTcpNum()));
    ASSERT_TRUE(Attendre([&] { return !vues.isEmpty() && !autreLien.GetTcpActif(); }));
    EXPECT_EQ(vues.first(), TypeVersion::Create({3, 1, 4, 1}));
    // The reason is noted on the main server's side, which may learn of it after the link has
    // already closed, so it gets a wait of its own.
    ASSERT_TRUE(Attendre([&] { return motif != TypeModeDeconnexionApplicatif::MDA_Aucun; }));
    EXPECT_EQ(motif, TypeModeDeconnexionApplicatif::MDA_VersionsIncompatibles);
    // The link already running was accepted.
    EXPECT_TRUE(lien->GetTcpActif());
    // The replacement refers to local variables, so the former handler is put back before they go.
    serveur.Role->RemplacerSurDeconnexionApplicatif(ancien);
}

} // namespace
} // namespace sorv::essai
