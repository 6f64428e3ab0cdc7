// A server role and client roles joined over loopback in one process: the
// connection idents, identification, authentication and login against a
// small users list kept by the test's main server, and orders carried both
// ways.
#include "tests/net/orders/BancOrdres.h"
#include "tests/net/orders/OrdresEssai.h"

#include "net/handshake/IdentificationServeur.h"
#include "net/roles/KorClient.h"
#include "net/roles/KorServeur.h"

namespace sorv::essai {
namespace {

struct TUtilisateur {
    QString Login;
    QString MotDePasse;
    uint32_t Ident;
};

// What a main server decides by itself: who the request names (the mask is
// tried under each user's key), the challenge, the session key.
struct TServeurPrincipal {
    std::unique_ptr<TKorServeur> Role{new TKorServeur(nullptr, nullptr)};
    QList<TUtilisateur> Utilisateurs{{QStringLiteral("SPR"), QStringLiteral("secret-spr"), 1},
                                     {QStringLiteral("INV"), QString(), 2},
                                     {QStringLiteral("DUPONT"), QStringLiteral("prof"), 3}};
    QHash<int32_t, IPtr<IInterlocuteur>> Interlocuteurs;
    // How the authentication is answered.
    enum class TAuthentification { Normale, CleIllisible, Refusee } Authentification = TAuthentification::Normale;

    TServeurPrincipal()
    {
        Role->FActivationUdp = false;
        Role->SetPortTcp(QStringLiteral("0"));
        Role->Echange().SetDelaiMaximal(5000);
        Role->Echange().FTrouverInterlocuteur = [this](int32_t i) { return Interlocuteurs.value(i); };
        Role->FSurCommunicationPrete = [this](int32_t ident) {
            Role->GetCommunicationTcpServeur()->EnvoyerIdentConnexion(ident, 0, ident, ident);
        };
        Role->FSurDemandeIdentification = [this](int32_t i, const uint8_t* p, uint32_t n) { Identifier(i, p, n); };
        Role->FSurDemandeAuthentification = [this](int32_t i, const uint8_t* p, uint32_t n) {
            Authentifier(i, p, n);
        };
        Role->FTrouverUtilisateur = [this](const TypeClientIP& c, TypeStatutConnection, uint32_t& id, uint8_t& g) {
            for (const TUtilisateur& u : Utilisateurs)
                if (c.Login.MemeValeurQue(u.Login)) {
                    id = u.Ident;
                    g = uint8_t(TypeGenreUtilisateur::GU_Standard);
                    return true;
                }
            return false;
        };
        EXPECT_TRUE(Role->Activer());
    }
    ~TServeurPrincipal()
    {
        Interlocuteurs.clear();
        Role->Desactiver(TContexteDesactivation(), true);
        Role.reset();
    }

    TCommunicationTcpServeur* Tcp() const { return Role->GetCommunicationTcpServeur(); }
    TypeClientIP Ligne(int32_t AIdent) const
    {
        Cardinal n = 0;
        TypeClientIP c;
        Role->TrouverClientConnecteDIdent(AIdent, n, c);
        return c;
    }
    void Enregistrer(const TypeClientIP& AClient) const
    {
        Cardinal n = 0;
        TypeClientIP c;
        if (Role->TrouverClientConnecteDIdent(AClient.IdentConnexion, n, c))
            Tcp()->ModifierClientConnecteAvecNotifications(n, AClient);
    }

    void Identifier(int32_t AIdent, const uint8_t* p, uint32_t n)
    {
        TypeClientIP ligne = Ligne(AIdent);
        for (const TUtilisateur& u : Utilisateurs) {
            TypeLoginChiffre login, loginEtendu;
            TypeMotDePasseChiffre mdp, mdpEtendu;
            login.SetEnClair(u.Login);
            mdp.SetEnClair(u.MotDePasse);
            TypeParametresDemandeIdentification d;
            QString raison;
            if (TIdentificationServeur::LireDemandeIdentification(p, n, login, loginEtendu, d, ligne.Masque, raison)
                != TypeIssueEchange::Acceptee)
                continue;
            ligne.Login = login;
            ligne.MotDePasse = mdp;
            ligne.LoginEtendu = loginEtendu;
            ligne.MotDePasseEtendu = mdpEtendu;
            ligne.IdentUtilisateur = u.Ident;
            const QByteArray r = TIdentificationServeur::RepondreIdentification(
                ligne, TypeGenreUtilisateur::GU_Standard, u.Ident, 0, TypeResultatReponseLogin::LoginOk, login, mdp,
                loginEtendu, mdpEtendu);
            Enregistrer(ligne);
            Tcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(AIdent), CM_REPONDRE_IDENTIFICATION,
                                      r.constData(), uint32_t(r.size()));
            return;
        }
        TypeParametresReponseIdentification refus;
        refus.Resultat = TypeResultatReponseLogin::LoginInconnu;
        Tcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(AIdent), CM_REPONDRE_IDENTIFICATION, &refus,
                                  sizeof refus);
    }

    void Authentifier(int32_t AIdent, const uint8_t* p, uint32_t n)
    {
        TypeClientIP ligne = Ligne(AIdent);
        TypeChallenge challengeClient;
        QString raison, cle;
        bool ok = TIdentificationServeur::VerifierDemandeAuthentification(p, n, ligne, challengeClient, raison)
                  == TypeIssueEchange::Acceptee;
        TypeResultatReponseLogin resultat =
            ok ? TypeResultatReponseLogin::LoginOk : TypeResultatReponseLogin::MotDePasseIncorrect;
        if (ok && Authentification == TAuthentification::Refusee) {
            resultat = TypeResultatReponseLogin::ConnexionRefusee;
            ok = false;
        }
        TypeClientIP chiffrement = ligne;
        if (Authentification == TAuthentification::CleIllisible) {
            // The key leaves under credentials the client does not hold.
            chiffrement.MotDePasse.SetEnClair(QStringLiteral("une autre"));
            ok = false;
        }
        const QByteArray r = TIdentificationServeur::RepondreAuthentification(
            chiffrement, resultat, AppliquerMasque(ligne.Masque, challengeClient), cle, false);
        Tcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(AIdent), CM_REPONDRE_AUTHENTIFICATION,
                                  r.constData(), uint32_t(r.size()));
        if (!ok)
            return;
        // The answer left in clear; what follows is enciphered.
        ligne = Ligne(AIdent);
        ASSERT_TRUE(InstallerCleSession(ligne.InfosFluxDonnees, TypeChaineCourte60(cle)));
        Enregistrer(ligne);
    }
};

struct TReponse {
    bool Recue = false;
    int32_t Ident = -1;
    TypeStatutConnection Statut{};
    TypeResultatReponseLogin Resultat{};
};

class Roles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }

    void SetUp() override
    {
        TOrdreEssai::Traitements = 0;
        TOrdreEssai::PendantTraitement = nullptr;
        TCommandeEssai::Traitements = 0;
    }
    void TearDown() override
    {
        versServeur.clear();
        for (TKorClient* c : clients)
            delete c;
    }

    TKorClient* NouveauClient(TReponse& AReponse)
    {
        auto* c = new TKorClient;
        clients << c;
        c->Echange().SetDelaiMaximal(5000);
        IPtr<IInterlocuteur> ici;
        CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(c)}, 0, ici);
        versServeur << ici;
        c->Echange().FTrouverInterlocuteur = [ici](int32_t i) { return i == 16 ? ici : IPtr<IInterlocuteur>(); };
        c->Echange().FAvantTraitementOrdre = [this, c](TOrdreReseau*) { traitePar << c; };
        c->FSurReponseLogin = [&AReponse](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                          TypeResultatReponseLogin r) {
            AReponse = {true, i, s, r};
        };
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(serveur.Role->GetPortTcpNum()));
        EXPECT_TRUE(Attendre([c] { return c->GetIdentConnexionDirecte() != 0; }));
        return c;
    }

    static void Identifier(TKorClient* c, const QString& ALogin, const QString& AMotDePasse)
    {
        TypeLoginChiffre login, loginEtendu;
        TypeMotDePasseChiffre mdp, mdpEtendu;
        login.SetEnClair(ALogin);
        mdp.SetEnClair(AMotDePasse);
        c->DemanderIdentification(0, TypeModeDeLogin::ML_ModeAdministratif, login, mdp, loginEtendu, mdpEtendu);
    }

    IPtr<IInterlocuteur> InterlocuteurVersServeur(TKorClient* c, int32_t AIdentifiant = 16)
    {
        IPtr<IInterlocuteur> i;
        CreerInterlocuteurServeur(AIdentifiant, {IPtr<ICommuniquantReseau>(c)}, 0, i);
        versServeur << i;
        return i;
    }

    OrdrePossede Ordre(const IPtr<IInterlocuteur>& AInterlocuteur, const char* ATexte)
    {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, QString::fromUtf8(ATexte));
        o->FInterlocuteur = AInterlocuteur;
        return o;
    }

    TServeurPrincipal serveur;
    QList<TKorClient*> clients;
    QList<IPtr<IInterlocuteur>> versServeur;
    QList<TKorClient*> traitePar;
};

TEST_F(Roles, ClientGetsItsIdentsThenLogsInOverAnEncipheredLink)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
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
    EXPECT_FALSE(QString(fluxClient.Format[0].Cle.Get()).isEmpty());
    EXPECT_EQ(serveur.Ligne(ident).Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_EQ(serveur.Ligne(ident).IdentUtilisateur, 1u);
}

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
        c->FStatutDemande = k.Demande;
        Identifier(c, QString::fromUtf8(k.Login), QString::fromUtf8(k.MotDePasse));
        ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
        EXPECT_EQ(reponse.Statut, TypeStatutConnection::NonAutorise);
        EXPECT_EQ(reponse.Resultat, k.Attendu);
        EXPECT_NE(serveur.Ligne(c->GetIdentConnexionDirecte()).Statut, TypeStatutConnection::AutoriseModif);
    }
}

TEST_F(Roles, AKeyThatDoesNotDecipherEndsTheLinkAndOtherRefusalsReachTheCaller)
{
    TReponse reponse;
    serveur.Authentification = TServeurPrincipal::TAuthentification::CleIllisible;
    TKorClient* c = NouveauClient(reponse);
    Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::NonAutorise);
    EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::ConnexionRefusee);
    EXPECT_FALSE(c->GetTcpActif());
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
    for (TKorClient* c : {exclu, destinataire})
        Identifier(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { return r1.Recue && r2.Recue; }));
    ASSERT_EQ(r2.Statut, TypeStatutConnection::AutoriseModif);

    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
    OrdrePossede commande(New<TCommandeEssai>(ici.get()));
    IPtr<IResultat> r;
    serveur.Role->EnvoyerOrdreReseauAsynchrone(
        1, TCommunicationTcpServeur::ATousLesClientsLoguesSauf(exclu->GetIdentConnexionDirecte()), commande.get(), 0,
        r);
    ASSERT_TRUE(Attendre([&] { return !traitePar.isEmpty(); }));
    // A round trip on each of the others: anything sent to them before it
    // has been read by now.
    IPtr<IInterlocuteur> servi;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, servi, 0);
    serveur.Interlocuteurs.insert(16, servi);
    for (TKorClient* c : {exclu, nonLogue}) {
        OrdrePossede echo = Ordre(versServeur.value(clients.indexOf(c)), "bonjour");
        echo->Executer(nullptr, 0, r);
    }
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

    int32_t emetteur = -1;
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai* o) { emetteur = o->FConnexionEmetteur; };
    IPtr<IResultat> r;
    OrdrePossede echo = Ordre(InterlocuteurVersServeur(c), "bonjour");
    echo->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    EXPECT_EQ(TOrdreEssai::DernierTexte, QStringLiteral("bonjour"));
    EXPECT_EQ(emetteur, ident);

    OrdrePossede leve = Ordre(InterlocuteurVersServeur(c), "exception");
    try {
        leve->Executer(nullptr, 0, r);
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
    EXPECT_EQ(TOrdreEssai::Traitements, 2);
    EXPECT_FALSE(c->Echange().EnvoiEnCours());
}

TEST_F(Roles, SynchronousSendEndsWhenTheServerGoesAndTheServerDropsAClosedClient)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    const int32_t ident = c->GetIdentConnexionDirecte();
    TKorClient* autre = NouveauClient(reponse);
    const int32_t identAutre = autre->GetIdentConnexionDirecte();
    autre->Desactiver(TContexteDesactivation(), true);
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
    try {
        o->Executer(nullptr, 0, r);
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(c->Echange().EnvoiEnCours());
    ASSERT_TRUE(Attendre([&] { return !c->GetTcpActif(); }));
}

} // namespace
} // namespace sorv::essai
