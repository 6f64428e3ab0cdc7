// A server role and client roles joined over loopback in one process: the
// connection idents, identification, authentication and login against a
// small users list kept by the test's main server, and orders carried both
// ways.
#include "tests/net/roles/BancRoles.h"

namespace sorv::essai {
namespace {

// Exercises a server role and its clients end to end: each test makes clients with NouveauClient,
// acts on them, then checks both what the client received and the row the server keeps for that
// connection. Login answers arrive later, so they are waited for with Attendre, while a default
// Executer has its result as soon as it returns. For a client's order to be answered, the test
// first registers an interlocutor under 16 in the server's map. TOrdreEssai and TCommandeEssai
// share static counters and a processing hook, and the exact counts expected here need these to
// start clean in every test.
TEST_F(Roles, ClientGetsItsIdentsThenLogsInOverAnEncipheredLink)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    // Read without waiting: a client returned by NouveauClient already holds its ident, and the
    // same number finds its row on the server.
    const int32_t ident = c->GetIdentConnexionDirecte();
    EXPECT_EQ(c->GetIdentConnexionServeurDonnees(), ident);
    EXPECT_EQ(serveur.Ligne(ident).IdentConnexion, ident);

    Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::LoginOk);
    EXPECT_EQ(c->Statut(), TypeStatutConnection::AutoriseModif);
    // Both ends run format 2 with the same key in both directions.
    const TypeInfosFluxDonnees fluxClient = c->GetCommunicationTcpClient()->GetInfosFlux();
    const TypeInfosFluxDonnees fluxServeur = serveur.Ligne(ident).InfosFluxDonnees;
    for (int sens = 0; sens < 2; ++sens) {
        EXPECT_EQ(fluxClient.Format[sens].Format, FormatTrameChiffre);
        EXPECT_EQ(fluxServeur.Format[sens].Format, FormatTrameChiffre);
        EXPECT_EQ(QString(fluxClient.Format[sens].Cle.Get()), QString(fluxServeur.Format[sens].Cle.Get()));
    }
    // The comparison above would also pass with two empty keys, so this proves that a key was
    // really set.
    EXPECT_FALSE(QString(fluxClient.Format[0].Cle.Get()).isEmpty());
    EXPECT_EQ(serveur.Ligne(ident).Statut, TypeStatutConnection::AutoriseModif);
    // The row takes the number of the user who logged in: 1 for SPR here, 3 for DUPONT in the
    // reconnection test.
    EXPECT_EQ(serveur.Ligne(ident).IdentUtilisateur, 1u);
}

// Only the server asks for the second login. Identifier is called once, so the second answer can
// come only if the client replays the credentials it kept.
TEST_F(Roles, ReconnectionRequestIdentifiesAgainWithTheStoredCredentials)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Identifier(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    const QString premiereCle = QString(c->GetCommunicationTcpClient()->GetInfosFlux().Format[0].Cle.Get());
    // Clears Recue before the request goes out; otherwise the next wait would end at once on the
    // first login's answer.
    reponse = TReponse();
    serveur.Tcp()->SignalerReconnexion(c->GetIdentConnexionDirecte());
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_EQ(serveur.Ligne(c->GetIdentConnexionDirecte()).IdentUtilisateur, 3u);
    // The same user and status would also be seen if nothing had happened since the first login. A
    // different key shows that the exchange was run again.
    EXPECT_NE(QString(c->GetCommunicationTcpClient()->GetInfosFlux().Format[0].Cle.Get()), premiereCle);
}

// Every case uses a fresh client, so no refusal depends on the state left by the one before. The
// reply must carry both NonAutorise and the precise reason.
TEST_F(Roles, RefusalsReachTheCallerAndClearTheRowsLogin)
{
    struct Cas {
        const char* Login;
        const char* MotDePasse;
        TypeStatutConnection Demande;
        TypeResultatReponseLogin Attendu;
    };
    const Cas cas[] = {
        {"SPR", "faux", TypeStatutConnection::DemandeModif, TypeResultatReponseLogin::MotDePasseIncorrect},
        {"PERSONNE", "x", TypeStatutConnection::DemandeModif, TypeResultatReponseLogin::LoginInconnu},
        // The guest may not ask for modification.
        {"INV", "", TypeStatutConnection::DemandeModif, TypeResultatReponseLogin::MotDePasseIncorrect},
        // An authorised status cannot be asked for.
        {"DUPONT", "prof", TypeStatutConnection::AutoriseModif, TypeResultatReponseLogin::UtilisateurDejaLogue},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.Login);
        TReponse reponse;
        TKorClient* c = NouveauClient(reponse);
        // Set before Identifier, because the status asked for is part of what the server judges:
        // DUPONT's password is right, yet asking for AutoriseModif is refused.
        c->FStatutDemande = k.Demande;
        Identifier(c, QString::fromUtf8(k.Login), QString::fromUtf8(k.MotDePasse));
        ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
        EXPECT_EQ(reponse.Statut, TypeStatutConnection::NonAutorise);
        EXPECT_EQ(reponse.Resultat, k.Attendu);
        // Checks the server's side too: a refusal told to the client is not enough if the row
        // still counts as authorised.
        EXPECT_NE(serveur.Ligne(c->GetIdentConnexionDirecte()).Statut, TypeStatutConnection::AutoriseModif);
    }
}

// Both modes give the caller the same ConnexionRefusee. The unreadable key also takes the link
// down, which is why the second half needs a new client.
TEST_F(Roles, AKeyThatDoesNotDecipherEndsTheLinkAndOtherRefusalsReachTheCaller)
{
    TReponse reponse;
    // Chosen before Identifier so that it is in force when the authentication takes place.
    serveur.Authentification = TServeurPrincipal::TAuthentification::CleIllisible;
    TKorClient* c = NouveauClient(reponse);
    Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::NonAutorise);
    EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::ConnexionRefusee);
    EXPECT_FALSE(c->GetTcpActif());
    // The refused client is left on format 1, not on the enciphered format reached after a
    // successful login.
    EXPECT_EQ(c->GetCommunicationTcpClient()->GetInfosFlux().Format[0].Format, 1);

    TReponse refus;
    serveur.Authentification = TServeurPrincipal::TAuthentification::Refusee;
    TKorClient* d = NouveauClient(refus);
    Identifier(d, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return refus.Recue; }));
    EXPECT_EQ(refus.Statut, TypeStatutConnection::NonAutorise);
    EXPECT_EQ(refus.Resultat, TypeResultatReponseLogin::ConnexionRefusee);
}

TEST_F(Roles, BroadcastToLoggedInClientsSkipsTheExcludedOneAndThoseNotLoggedIn)
{
    TReponse r1, r2, r3;
    TKorClient* exclu = NouveauClient(r1);
    TKorClient* destinataire = NouveauClient(r2);
    TKorClient* nonLogue = NouveauClient(r3);
    // nonLogue is deliberately left out: it stays connected without logging in, which is the
    // second reason for being skipped.
    for (TKorClient* c : {exclu, destinataire})
        Identifier(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { return r1.Recue && r2.Recue; }));
    ASSERT_EQ(r2.Statut, TypeStatutConnection::AutoriseModif);

    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
    OrdrePossede commande(New<TCommandeEssai>(ici.get()));
    IPtr<IResultat> r;
    // The target is a rule rather than a connection: of three connected clients, one is excluded
    // by ident and one has no login, which leaves destinataire.
    serveur.Role->EnvoyerOrdreReseauAsynchrone(
        1, TCommunicationTcpServeur::ATousLesClientsLoguesSauf(exclu->GetIdentConnexionDirecte()), commande.get(), 0,
        r);
    // Waits for the first delivery only. That nobody else received the command cannot be waited
    // for, hence the round trips below.
    ASSERT_TRUE(Attendre([&] { return !traitePar.isEmpty(); }));
    // A round trip on each of the others: anything sent to them before it
    // has been read by now.
    IPtr<IInterlocuteur> servi;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, servi, 0);
    serveur.Interlocuteurs.insert(16, servi);
    for (TKorClient* c : {exclu, nonLogue}) {
        // versServeur is keyed by the client's position in clients, so the echo leaves from the
        // client being checked.
        OrdrePossede echo = Ordre(versServeur.value(clients.indexOf(c)), "bonjour");
        echo->Executer(nullptr, 0, r);
    }
    // Comparing the whole list catches a second delivery to destinataire as well as one to a wrong
    // client.
    EXPECT_EQ(traitePar, QList<TKorClient*>{destinataire});
    EXPECT_EQ(TCommandeEssai::Traitements, 1);
}

TEST_F(Roles, OrdersAreAnsweredAndExceptionsAndUnknownInterlocutorsComeBack)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    const int32_t ident = c->GetIdentConnexionDirecte();
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, ident);
    serveur.Interlocuteurs.insert(16, ici);

    // Starts at a value that is no ident, so a hook that never runs cannot pass the check below.
    int32_t emetteur = -1;
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai* o) { emetteur = o->FConnexionEmetteur; };
    IPtr<IResultat> r;
    OrdrePossede echo = Ordre(InterlocuteurVersServeur(c), "bonjour");
    echo->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    EXPECT_EQ(TOrdreEssai::DernierTexte, QStringLiteral("bonjour"));
    EXPECT_EQ(emetteur, ident);

    // The text makes the processing raise on the server. The exception crosses the link and is
    // raised again from the client's Executer with its message intact.
    OrdrePossede leve = Ordre(InterlocuteurVersServeur(c), "exception");
    try {
        leve->Executer(nullptr, 0, r);
        // Without this, an Executer that returned normally would skip the catch block and the test
        // would pass unnoticed.
        ADD_FAILURE() << "nothing raised";
    } catch (const EExceptionSerialisable& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("valeur illisible"));
    }

    // Nobody here answers identifier 99 and there is nobody to send it to.
    OrdrePossede perdu = Ordre(InterlocuteurVersServeur(c, 99), "bonjour");
    try {
        perdu->Executer(nullptr, 0, r);
        ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), SRetransmissionImpossible);
    }
    // Two, not three: "bonjour" and "exception" were processed, while the order for 99 failed
    // before any processing.
    EXPECT_EQ(TOrdreEssai::Traitements, 2);
    // A send that ends in an exception must also release the sending state, or the client could
    // not send again.
    EXPECT_FALSE(c->Echange().EnvoiEnCours());
}

// The authorisation callback is asked before processing, so a refused order never reaches the
// counters. What the sender sees depends on whether it waits for a result.
TEST_F(Roles, AnOrderTheServerRefusesComesBackAsTheForcedException)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, c->GetIdentConnexionDirecte());
    serveur.Interlocuteurs.insert(16, ici);
    QStringList demandes;
    serveur.Role->SetSurAutorisationTraitementOrdre([&](int32_t, const QString& nom, uint32_t, int32_t) {
        demandes << nom;
        return false;
    });
    IPtr<IResultat> r;
    OrdrePossede o = Ordre(InterlocuteurVersServeur(c), "bonjour");
    try {
        o->Executer(nullptr, 0, r);
        ADD_FAILURE() << "nothing raised";
    } catch (const EExceptionSerialisable& e) {
        // The leading space belongs to the expected text.
        EXPECT_EQ(e.Message(), QStringLiteral(" Réponse forcée sur requete non autorisée"));
    }
    // A refused order that waits for nothing gets nothing back.
    OrdrePossede commande(New<TCommandeEssai>(InterlocuteurVersServeur(c).get()));
    commande->Executer(TComportementAsynchrone::Comportement(), 0, r);
    // Two requests, one for "bonjour" and one for the command. The refusal must not be lifted
    // before the second, or the command could still be accepted and counted.
    ASSERT_TRUE(Attendre([&] { return demandes.size() == 2; }));
    OrdrePossede suite = Ordre(InterlocuteurVersServeur(c), "erreur");
    serveur.Role->SetSurAutorisationTraitementOrdre(nullptr);
    // Gets its own answer, "non", which shows the link still works and that nothing left over from
    // the refused command is taken for a reply.
    suite->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
    // Only the last order was processed; the two refused ones add nothing.
    EXPECT_EQ(TOrdreEssai::Traitements + TCommandeEssai::Traitements, 1);
}

// Notes what the wait loop does with it.
class TFenetreAttenteEssai : public TObjetInterfacable, public virtual IFichePatienceVcl {
    SORV_CLASSE(TFenetreAttenteEssai, TObjetInterfacable)
    SORV_INTERFACES(IFichePatienceVcl)

public:
    TFenetreAttenteEssai() : TObjetInterfacable(true) {}
    // Both calls are noted in one list, so the test can check their order as well as their number.
    void Afficher() override { Notes << QStringLiteral("affichee"); }
    void Fermer() override { Notes << QStringLiteral("fermee"); }
    QStringList Notes;
};
SORV_DEFINIR_CLASSE(TFenetreAttenteEssai, TObjetInterfacable, nullptr, nullptr)

TEST_F(Roles, AWaitThatLastsShowsTheWaitWindowAndClosesItAtTheEnd)
{
    // The client never identifies here: its orders are answered on a connection without a login.
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, c->GetIdentConnexionDirecte());
    serveur.Interlocuteurs.insert(16, ici);
    IPtr<TFenetreAttenteEssai> fenetre(New<TFenetreAttenteEssai>());
    int demandes = 0;
    c->SetSurCreerFenetreAttente([&](TKorClient*, IPtr<IFichePatienceVcl>& f) {
        ++demandes;
        f = IPtr<IFichePatienceVcl>(static_cast<IFichePatienceVcl*>(fenetre.get()));
    });
    // A quick answer shows nothing.
    IPtr<IResultat> r;
    OrdrePossede rapide = Ordre(versServeur.value(0), "bonjour");
    rapide->Executer(nullptr, 0, r);
    EXPECT_EQ(demandes, 0);

    // The server holds the answer until the window shows.
    c->Echange().SetDelaiFenetreAttente(20);
    // Processing ends only once the window has noted something, so the answer cannot arrive first
    // however fast the machine is. The client's wait has to keep running meanwhile.
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai*) {
        EXPECT_TRUE(Attendre([&] { return !fenetre->Notes.isEmpty(); }));
    };
    OrdrePossede lent = Ordre(versServeur.value(0), "erreur");
    lent->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
    // One request for the whole wait, however long it lasts past the delay.
    EXPECT_EQ(demandes, 1);
    EXPECT_EQ(fenetre->Notes, (QStringList{QStringLiteral("affichee"), QStringLiteral("fermee")}));

    // Without a provider the role gives no window when the time comes.
    c->SetSurCreerFenetreAttente(nullptr);
    fenetre->Notes.clear();
    int tentatives = 0;
    // Starts non-null, so finding it empty at the end proves that the role's provider ran and
    // returned nothing.
    IPtr<IFichePatienceVcl> donnee = IPtr<IFichePatienceVcl>(static_cast<IFichePatienceVcl*>(fenetre.get()));
    // Watches the role's own provider by wrapping it.
    const auto creer = c->Echange().RemplacerCreerFenetreAttente(nullptr);
    ASSERT_TRUE(creer);
    c->Echange().SetCreerFenetreAttente([&] {
        ++tentatives;
        donnee = creer();
        return donnee;
    });
    // The earlier hook has to be replaced: it waits for a note from the window, and none comes in
    // this part.
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai*) { EXPECT_TRUE(Attendre([&] { return tentatives > 0; })); };
    lent->Executer(nullptr, 0, r);
    // An empty result is not asked for again during the same wait.
    EXPECT_EQ(tentatives, 1);
    EXPECT_FALSE(donnee);
    EXPECT_TRUE(fenetre->Notes.isEmpty());
}

// Nests three steps: the client's first send waits, the server pushes a command from within its
// processing, and the client's hook on that command sends again.
TEST_F(Roles, ASecondSynchronousSendDuringTheWaitIsRefusedAndTheFirstCompletes)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    const int32_t ident = c->GetIdentConnexionDirecte();
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, ident);
    serveur.Interlocuteurs.insert(16, ici);
    // While processing the client's order the server pushes a command; the
    // client, handling it inside its wait, tries a second synchronous send.
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai*) {
        OrdrePossede commande(New<TCommandeEssai>(ici.get()));
        IPtr<IResultat> ignore;
        serveur.Role->EnvoyerOrdreReseauAsynchrone(1, TCommunicationTcpServeur::AuClient(ident), commande.get(), 0,
                                                   ignore);
    };
    IPtr<IResultat> refus;
    // Takes over the bench's hook on this client.
    c->Echange().SetAvantTraitementOrdre(nullptr);
    c->Echange().SetAvantTraitementOrdre([&](TOrdreReseau*) {
        OrdrePossede second = Ordre(versServeur.value(0), "bonjour");
        // The refusal comes back as an error result in refus, not as an exception, so the handling
        // of the pushed command goes on.
        second->Executer(TComportementSynchrone::Comportement(), 0, refus);
    });
    IPtr<IResultat> r;
    OrdrePossede premier = Ordre(versServeur.value(0), "erreur");
    premier->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
    // Stays null if the pushed command never reached the client during its wait, so this also
    // proves that the nesting took place.
    ASSERT_TRUE(refus);
    EXPECT_TRUE(refus->EstErreur());
    EXPECT_EQ(refus->GetMessage(), QStringLiteral("EnvoyerOrdreReseauSynchrone : réentrance"));
    // The second order was turned down on the client's side and never reached the server's
    // processing.
    EXPECT_EQ(TOrdreEssai::Traitements, 1);
}

TEST_F(Roles, SynchronousSendEndsWhenTheServerGoesAndTheServerDropsAClosedClient)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    const int32_t ident = c->GetIdentConnexionDirecte();
    TKorClient* autre = NouveauClient(reponse);
    const int32_t identAutre = autre->GetIdentConnexionDirecte();
    autre->Desactiver(TContexteDesactivation(), true);
    // The server learns of the closing a little later, so the row is waited for; an ident of 0
    // marks it as free.
    ASSERT_TRUE(Attendre([&] { return serveur.Ligne(identAutre).IdentConnexion == 0; }));
    EXPECT_EQ(serveur.Ligne(ident).IdentConnexion, ident);

    // The server processes the order by stopping: the client's wait ends.
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, ident);
    serveur.Interlocuteurs.insert(16, ici);
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai*) {
        serveur.Role->Desactiver(TContexteDesactivation(), true);
    };
    IPtr<IResultat> r;
    OrdrePossede o = Ordre(InterlocuteurVersServeur(c), "bonjour");
    // Whether the interrupted send returns or raises is left open. What matters is that it ends
    // and leaves no send in progress.
    try {
        o->Executer(nullptr, 0, r);
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(c->Echange().EnvoiEnCours());
    // The send may end before the client has recorded the loss of its connection, hence a wait
    // rather than a direct check.
    ASSERT_TRUE(Attendre([&] { return !c->GetTcpActif(); }));
}

} // namespace
} // namespace sorv::essai
