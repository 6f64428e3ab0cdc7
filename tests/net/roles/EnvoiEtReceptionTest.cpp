// Around the orders a role sends and receives: the hooks of a synchronous
// send, the pending entries of a client, and an order told which role
// received it and from where.
#include "tests/net/roles/BancRoles.h"

#include "net/transport/PoolCodec.h"

#include <QElapsedTimer>

#include <arpa/inet.h>

#include <atomic>
#include <thread>

namespace sorv::essai {

// Wants to know who received it.
class TOrdreCurieux : public TOrdreEssai, public virtual IInfosEmetteurOrdre {
    SORV_CLASSE(TOrdreCurieux, TOrdreEssai)
    using TOrdreEssai::TOrdreEssai;

    void SetCommuniquant(ICommuniquantReseau* ACommuniquant) override { Recepteur = ACommuniquant; }
    void SetAdresseEmetteur(const sockaddr_in& AAdresse) override { Adresse = AAdresse; }

    static ICommuniquantReseau* Recepteur;
    static sockaddr_in Adresse;
};
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreCurieux, TOrdreEssai)
ICommuniquantReseau* TOrdreCurieux::Recepteur = nullptr;
sockaddr_in TOrdreCurieux::Adresse{};

namespace {

// Notes each synchronous send it makes.
class TClientCompteur : public TKorClient {
public:
    QStringList Notes;

protected:
    void AvantEnvoiSynchrone() override { Notes << QStringLiteral("avant %1").arg(Echange().EnvoiEnCours()); }
    void ApresEnvoiSynchrone() override { Notes << QStringLiteral("après"); }
};

class EnvoiEtReception : public Roles {
protected:
    static void SetUpTestSuite()
    {
        Roles::SetUpTestSuite();
        DeclarerProprietesPubliees(TOrdreCurieux::Classe(), {{QStringLiteral("Texte"), TypeInfo<QString>()},
                                                             {QStringLiteral("Nombre"), TypeInfo<int32_t>()}});
        TSerializable::DeclarerMetaInfoClasseSerializable(TOrdreCurieux::Classe());
    }
    TKorClient* Logue(TKorClient* c)
    {
        TReponse reponse;
        clients << c;
        c->Echange().SetDelaiMaximal(5000);
        c->SetSurReponseLogin([&reponse](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                         TypeResultatReponseLogin r) { reponse = {true, i, s, r}; });
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(serveur.Role->GetPortTcpNum()));
        EXPECT_TRUE(Attendre([c] { return c->GetIdentConnexionDirecte() != 0; }));
        Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
        EXPECT_TRUE(Attendre([&] { return reponse.Recue; }));
        c->SetSurReponseLogin(nullptr);
        IPtr<IInterlocuteur> ici;
        CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
        serveur.Interlocuteurs.insert(16, ici);
        return c;
    }
};

TEST_F(EnvoiEtReception, AReceivedOrderIsToldItsReceivingRoleAndTheSendersAddress)
{
    TKorClient* c = Logue(new TKorClient);
    TOrdreCurieux::Recepteur = nullptr;
    OrdrePossede o(New<TOrdreCurieux>(false));
    o->SetParametreString(1, QStringLiteral("bonjour"));
    o->FInterlocuteur = InterlocuteurVersServeur(c);
    IPtr<IResultat> r;
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(TOrdreCurieux::Recepteur, static_cast<ICommuniquantReseau*>(serveur.Role.get()));
    EXPECT_EQ(TOrdreCurieux::Adresse.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_NE(TOrdreCurieux::Adresse.sin_port, 0);
    // A plain order is processed as before.
    OrdrePossede echo = Ordre(InterlocuteurVersServeur(c), "bonjour");
    echo->Executer(nullptr, 0, r);
    EXPECT_EQ(TOrdreEssai::Traitements, 2);
}

TEST_F(EnvoiEtReception, TheSynchronousSendHooksFrameEachSendThatGoesOutEvenOneThatRaises)
{
    auto* c = new TClientCompteur;
    Logue(c);
    EXPECT_TRUE(c->Notes.isEmpty()); // the handshake sends no order
    IPtr<IResultat> r;
    OrdrePossede echo = Ordre(InterlocuteurVersServeur(c), "bonjour");
    echo->Executer(nullptr, 0, r);
    OrdrePossede leve = Ordre(InterlocuteurVersServeur(c), "exception");
    EXPECT_THROW(leve->Executer(nullptr, 0, r), std::exception);
    EXPECT_EQ(c->Notes, QStringList({"avant 1", "après", "avant 1", "après"}));

    // An order that expects no answer is not sent synchronously at all.
    c->Notes.clear();
    OrdrePossede commande(New<TCommandeEssai>(InterlocuteurVersServeur(c).get()));
    commande->FReponseAttendue = false;
    c->EnvoyerOrdreReseauSynchrone(1, {0, TypeGenreEchange::GE_Unique}, commande.get(), 0, r);
    EXPECT_FALSE(r);
    EXPECT_TRUE(c->Notes.isEmpty());
}

TEST_F(EnvoiEtReception, AClientKeepsPendingEntriesAServerDoesNot)
{
    TKorClient* c = Logue(new TKorClient);
    EXPECT_TRUE(c->Echange().AvecOrdresEnAttente());
    EXPECT_FALSE(serveur.Role->Echange().AvecOrdresEnAttente());
    OrdrePossede commande(New<TCommandeEssai>(InterlocuteurVersServeur(c).get()));
    commande->FReponseAttendue = true;
    IPtr<IResultat> r;
    c->EnvoyerOrdreReseauAsynchrone(1, {0, TypeGenreEchange::GE_Unique}, commande.get(), 0, r);
    ASSERT_EQ(c->Echange().NombreOrdresEnAttente(), 1);
    EXPECT_EQ(c->Echange().OrdresEnAttente().first().FMode, TypeModeEnvoiOrdre::MEO_Asynchrone);
    EXPECT_EQ(c->Echange().OrdresEnAttente().first().FNomOrdre, QStringLiteral("TCommandeEssai"));
    ASSERT_TRUE(Attendre([&] { return c->Echange().NombreOrdresEnAttente() == 0; }));
}

// The link is lost while a frame it brought waits in the codec pool, and
// the handler of that frame sends a synchronous order over it: the send
// does not wait for an answer that cannot come (the order's time limit
// here is two minutes), and the loss is acted on.
TEST_F(EnvoiEtReception, ASynchronousSendFromAHandlerEndsWhenItsLinkIsLost)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    c->Echange().SetDelaiMaximal(120000);
    auto pool = std::make_shared<TPoolCodec>(2);
    c->CommunicationTcp()->DefinirCodecParallele(pool, 0);
    const int32_t ident = c->GetIdentConnexionDirecte();
    IPtr<IInterlocuteur> versClient;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, versClient, ident);
    bool fini = false;
    qint64 duree = -1;
    TOrdreEssai::PendantTraitement = [&](TOrdreEssai* o) {
        if (o->GetParametreString(1) != QLatin1String("au client") || duree >= 0)
            return;
        duree = 0;
        QElapsedTimer chrono;
        chrono.start();
        try {
            IPtr<IResultat> r;
            Ordre(InterlocuteurVersServeur(c), "question")->Executer(nullptr, 0, r);
        } catch (const std::exception&) {
            // The link is lost: no answer, which is the point.
        }
        duree = chrono.elapsed();
        fini = true;
    };
    // The pool holds the frame until the loss is seen.
    const auto ferme = std::make_shared<std::atomic<bool>>(true);
    pool->DefinirPanneEssai([ferme](bool) {
        while (*ferme)
            std::this_thread::yield();
    });
    IPtr<IResultat> r;
    Ordre(versClient, "au client")->Executer(TComportementAsynchrone::Comportement(), 0, r);
    ASSERT_TRUE(Attendre([&] { return pool->EnCours() >= 1; }));
    Cardinal n = 0;
    TypeClientIP ligne;
    ASSERT_TRUE(serveur.Role->GetCommunicationTcpServeur()->TrouverClientConnecte(ident, n, ligne));
    ligne.SocketClient->abort();
    Attendre([] { return false; }, 300);
    *ferme = false;
    ASSERT_TRUE(Attendre([&] { return fini && !c->GetTcpActif(); }, 30000)) << fini << " " << c->GetTcpActif();
    EXPECT_LT(duree, 10000);
    EXPECT_TRUE(Attendre([&] { return pool->EnCours() == 0; }));
}

} // namespace
} // namespace sorv::essai
