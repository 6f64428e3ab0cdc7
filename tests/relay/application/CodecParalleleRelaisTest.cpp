// The relay with its codec work on a pool, every frame taken by it
// (threshold 0): the link's handshake and login, a client's handshake and
// login through the relay, pipelined orders of mixed sizes all answered in
// order, a client that goes while its orders are in the pool, and frames in
// the pool when a connection ends, handed over before the rest of its close
// (both ways). The main server is the test peer in its own process.
#include "tests/relay/support/BancRelais.h"

#include "net/orders/Interlocuteurs.h"
#include "net/roles/KorClient.h"
#include "net/roles/KorRelais.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/PoolCodec.h"
#include "tests/net/orders/OrdresEssai.h"
#include "tests/net/roles/BancRoles.h"
#include "tests/relay/support/PairServeurPrincipal.h"

#include <sched.h>

#include <atomic>
#include <random>
#include <thread>

namespace sorv::essai {
namespace {

// Letters that deflate about as well as ordinary data.
QString Texte(int ANumero, int ATaille)
{
    std::mt19937 g{uint32_t(ANumero)};
    std::uniform_int_distribution<int> d('a', 'z');
    QString s(ATaille, QLatin1Char(' '));
    for (int i = 0; i < ATaille; ++i)
        if (i % 7 != 6)
            s[i] = QLatin1Char(char(d(g)));
    return QString::number(ANumero) + QLatin1Char(':') + s;
}

struct TClientRelais {
    TKorClient Role;
    IPtr<IInterlocuteur> Interlocuteur;
    bool Repondu = false;
    TypeStatutConnection Statut{};
    // Whether each answer received carried the refusal, in arrival order.
    QList<bool> Refus;

    // Watches the answers on their way to the exchange.
    void NoterReponses()
    {
        TCommunicationTcpClient* tcp = Role.GetCommunicationTcpClient();
        auto suite = tcp->RemplacerOnReceptionReponseOrdre(nullptr);
        tcp->SetOnReceptionReponseOrdre([this, suite](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                                      uint32_t t) {
            const QByteArray b(reinterpret_cast<const char*>(p), qsizetype(t));
            Refus << (b.contains(QByteArray("n\0o\0n\0", 6)) || b.contains("non"));
            if (suite)
                suite(i, n, p, t);
        });
    }

    ~TClientRelais() { Interlocuteur = nullptr; }
};

// Holds the pool's workers before their next job until released: the frames
// a connection received just before its end are still in the pool then.
struct TBarrage {
    std::atomic<bool> Ferme{true};
    std::shared_ptr<TPoolCodec> Pool;
    explicit TBarrage(std::shared_ptr<TPoolCodec> APool) : Pool(std::move(APool))
    {
        Pool->DefinirPanneEssai([this](bool) {
            while (Ferme)
                std::this_thread::yield();
        });
    }
    ~TBarrage() { Lever(); }
    void Lever()
    {
        Ferme = false;
        Pool->DefinirPanneEssai(nullptr);
    }
};

// Text that does not deflate to nothing, numbered: about 4 MiB the first
// time, 64 KiB after (the pool is held either way; the large one is the
// case seen lost).
QString GrandTexte(const QString& APrefixe, int ANumero)
{
    static const QString texte = Texte(0, 4 << 20);
    return APrefixe + QString::number(ANumero) + (ANumero == 0 ? texte : texte.left(64 << 10));
}

class CodecParalleleRelais : public BancRelais {
protected:
    void SetUp() override
    {
        BancRelais::SetUp();
        DeclarerOrdresEssai();
    }
    QStringList LigneVers(uint16_t APort) const
    {
        return {QStringLiteral("sorv-relay"), QStringLiteral("127.0.0.1"), QString::number(APort),
                QStringLiteral("-FichierMotDePasse"), QStringLiteral("mdp")};
    }
    // Started, every frame of both legs through a pool of two threads
    // before the first byte moves; listening once logged in.
    void DemarrerAvecPool(uint16_t APort)
    {
        Demarrer(LigneVers(APort));
        pool = std::make_shared<TPoolCodec>(2);
        app->ServeurRelais()->GetCommunicationTcpServeur()->DefinirCodecParallele(pool, 0);
        app->ClientRelais()->GetCommunicationTcpClient()->DefinirCodecParallele(pool, 0);
    }
    std::unique_ptr<TClientRelais> Client(const std::shared_ptr<TPoolCodec>& APool)
    {
        auto c = std::make_unique<TClientRelais>();
        c->Role.Echange().SetDelaiMaximal(20000);
        if (APool)
            c->Role.GetCommunicationTcpClient()->DefinirCodecParallele(APool, 0);
        CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(&c->Role)}, 0, c->Interlocuteur);
        TClientRelais* p = c.get();
        c->Role.SetSurReponseLogin([p](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                       TypeResultatReponseLogin) {
            p->Repondu = true;
            p->Statut = s;
        });
        c->Role.Connecter(QStringLiteral("127.0.0.1"), QString::number(app->ServeurRelais()->GetPortTcpNum()));
        if (!Avancer([p] { return p->Role.GetIdentConnexionDirecte() != 0; }))
            return nullptr;
        Roles::IdentifierClient(&c->Role, QStringLiteral("DUPONT"), QStringLiteral("prof"));
        if (!Avancer([p] { return p->Repondu; }))
            return nullptr;
        return c;
    }
    OrdrePossede Ordre(TClientRelais& AClient, const QString& ATexte)
    {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, ATexte);
        o->FInterlocuteur = AClient.Interlocuteur;
        return o;
    }

    std::shared_ptr<TPoolCodec> pool;
};

TEST_F(CodecParalleleRelais, TheApplicationSharesOnePoolBetweenItsTwoLegs)
{
    if (TPoolCodec::NombreThreadsConseille() == 0)
        GTEST_SKIP() << "one CPU: no pool (PinnedToOneCpuTheCodecStaysOnTheEventLoop)";
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    Demarrer(LigneVers(serveur.Port));
    TCommunicationTcpServeur* ecoute = app->ServeurRelais()->GetCommunicationTcpServeur();
    TCommunicationTcpClient* lien = app->ClientRelais()->GetCommunicationTcpClient();
    ASSERT_NE(ecoute->PoolCodec(), nullptr);
    EXPECT_EQ(ecoute->PoolCodec(), lien->PoolCodec());
    EXPECT_EQ(ecoute->PoolCodec()->NombreThreads(), TPoolCodec::NombreThreadsConseille());
    EXPECT_EQ(ecoute->TailleMinCodecParallele(), TApplicationRelais::TailleMinCodecParalleleDefaut);
    EXPECT_EQ(lien->TailleMinCodecParallele(), TApplicationRelais::TailleMinCodecParalleleDefaut);
    EXPECT_EQ(ecoute->TailleMinCodecParalleleEnCharge(), TApplicationRelais::TailleMinCodecParalleleEnChargeDefaut);
    EXPECT_EQ(lien->TailleMinCodecParalleleEnCharge(), TApplicationRelais::TailleMinCodecParalleleEnChargeDefaut);
}

TEST_F(CodecParalleleRelais, NoThreadsLeavesTheCodecOnTheEventLoop)
{
    TCmdLine::DefinirArguments(LigneVers(1));
    app = CreerApplicationKorvane<TAppliRelaisEssai>();
    app->FichierParametres = dossier.filePath(QStringLiteral("relais.xcfg"));
    app->NombreThreadsCodec = 0;
    app->Initialiser();
    EXPECT_EQ(app->ServeurRelais()->GetCommunicationTcpServeur()->PoolCodec(), nullptr);
    EXPECT_EQ(app->ClientRelais()->GetCommunicationTcpClient()->PoolCodec(), nullptr);
}

TEST_F(CodecParalleleRelais, PinnedToOneCpuTheCodecStaysOnTheEventLoop)
{
    cpu_set_t avant;
    ASSERT_EQ(::sched_getaffinity(0, sizeof avant, &avant), 0);
    int premier = 0;
    while (!CPU_ISSET(premier, &avant))
        ++premier;
    cpu_set_t un;
    CPU_ZERO(&un);
    CPU_SET(premier, &un);
    ASSERT_EQ(::sched_setaffinity(0, sizeof un, &un), 0);
    TCmdLine::DefinirArguments(LigneVers(1));
    app = CreerApplicationKorvane<TAppliRelaisEssai>();
    app->FichierParametres = dossier.filePath(QStringLiteral("relais.xcfg"));
    app->Initialiser();
    ::sched_setaffinity(0, sizeof avant, &avant);
    EXPECT_EQ(app->ServeurRelais()->GetCommunicationTcpServeur()->PoolCodec(), nullptr);
    EXPECT_EQ(app->ClientRelais()->GetCommunicationTcpClient()->PoolCodec(), nullptr);
}

TEST_F(CodecParalleleRelais, HandshakesLoginsAndPipelinedOrdersOfMixedSizes)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerAvecPool(serveur.Port);
    // The link's handshake changes both keys of its connection while its
    // frames go through the pool.
    ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
    ASSERT_TRUE(app->ServeurRelais()->GetTcpActif());

    auto poolClients = std::make_shared<TPoolCodec>(2);
    std::vector<std::unique_ptr<TClientRelais>> clients;
    for (int k = 0; k < 3; ++k) {
        clients.push_back(Client(k == 2 ? nullptr : poolClients));
        ASSERT_TRUE(clients.back()) << k << Trace();
        EXPECT_EQ(clients.back()->Statut, TypeStatutConnection::AutoriseModif);
        clients.back()->NoterReponses();
    }
    // Every client sends its orders at once; each fifth is refused by the
    // main server, so an answer given to the wrong order would show.
    static const int tailles[] = {20, 70000, 300, 4096, 150000, 5, 1024, 20000};
    constexpr int N = 40;
    std::vector<std::vector<OrdrePossede>> envoyes(clients.size());
    for (int i = 0; i < N; ++i)
        for (size_t k = 0; k < clients.size(); ++k) {
            const QString texte = i % 5 == 3 ? QStringLiteral("erreur") : Texte(i, tailles[(i + int(k)) % 8]);
            envoyes[k].push_back(Ordre(*clients[k], texte));
            IPtr<IResultat> r;
            envoyes[k].back()->Executer(TComportementAsynchrone::Comportement(), 0, r);
        }
    ASSERT_TRUE(Avancer(
        [&] {
            for (const auto& c : clients)
                if (c->Role.Echange().NombreOrdresEnAttente() != 0)
                    return false;
            return true;
        },
        60000))
        << Trace();
    for (size_t k = 0; k < clients.size(); ++k) {
        ASSERT_EQ(clients[k]->Refus.size(), N) << k;
        for (int i = 0; i < N; ++i)
            EXPECT_EQ(clients[k]->Refus[i], i % 5 == 3) << k << " " << i;
    }
    // Still served after all that.
    OrdrePossede o = Ordre(*clients[0], QStringLiteral("encore"));
    IPtr<IResultat> r;
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
}

TEST_F(CodecParalleleRelais, AClientThatGoesWhileItsOrdersAreInThePool)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerAvecPool(serveur.Port);
    ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
    {
        std::unique_ptr<TClientRelais> partant = Client(nullptr);
        ASSERT_TRUE(partant) << Trace();
        std::vector<OrdrePossede> envoyes;
        for (int i = 0; i < 20; ++i) {
            envoyes.push_back(Ordre(*partant, Texte(i, 100000)));
            IPtr<IResultat> r;
            envoyes.back()->Executer(TComportementAsynchrone::Comportement(), 0, r);
        }
        // Gone with its orders on the way.
        Avancer([] { return false; }, 30);
    }
    TXiClientConnecte* lignes = app->ServeurRelais()->GetCommunicationTcpServeur()->GetTableClientConnecte();
    ASSERT_TRUE(Avancer([lignes] { return lignes->GetNombreArticles() == 0; }, 20000));
    // The relay goes on serving.
    std::unique_ptr<TClientRelais> suivant = Client(nullptr);
    ASSERT_TRUE(suivant) << Trace();
    OrdrePossede o = Ordre(*suivant, Texte(1, 50000));
    IPtr<IResultat> r;
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
}

// The main server answers an order of the client with 4 MiB (then 64 KiB),
// then ends the link at once: the answer, still in the relay's pool when the
// link's end is read, reaches the client before anything the link's loss
// brings it.
TEST_F(CodecParalleleRelais, AnAnswerInThePoolWhenTheLinkEndsReachesTheClientFirst)
{
    for (int essai = 0; essai < 3; ++essai) {
        SCOPED_TRACE(essai);
        TPairServeurPrincipal serveur({QStringLiteral("SORV_PAIR_FIN_APRES_ECHO=1")});
        ASSERT_NE(serveur.Port, 0);
        serveur.Ecrire("retenir");
        serveur.Ecrire("relacher");
        DemarrerAvecPool(serveur.Port);
        ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
        std::unique_ptr<TClientRelais> client = Client(nullptr);
        ASSERT_TRUE(client) << Trace();
        // What reaches the client, in order.
        QStringList recu;
        TCommunicationTcpClient* tcp = client->Role.GetCommunicationTcpClient();
        auto suite = tcp->RemplacerOnReceptionReponseOrdre(nullptr);
        tcp->SetOnReceptionReponseOrdre([&recu, suite](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                                       uint32_t t) {
            recu << QStringLiteral("REPONSE %1").arg(t);
            if (suite)
                suite(i, n, p, t);
        });
        client->Role.SetSurDeconnexionApplicatif(
            [&recu](TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif, double) { recu << "NOTICE"; });
        client->Role.SetSurDeconnexion([&recu](TCommunicationTcp*, int32_t, int32_t) { recu << "FERMETURE"; });
        const QString texte = GrandTexte(QStringLiteral("echo:"), essai);
        OrdrePossede o = Ordre(*client, texte);
        IPtr<IResultat> r;
        o->Executer(TComportementAsynchrone::Comportement(), 0, r);
        // The main server has the order: its answer and the link's end come
        // while the relay's workers are held.
        ASSERT_TRUE(Avancer([&] { return !serveur.Lignes().filter(QStringLiteral("ORDRE ")).isEmpty(); }, 60000))
            << Trace();
        TBarrage barrage(pool);
        ASSERT_TRUE(Avancer([&] { return serveur.Lignes().contains(QStringLiteral("FIN")); }, 60000));
        // The relay reads the link's end meanwhile.
        Avancer([] { return false; }, 200);
        barrage.Lever();
        ASSERT_TRUE(Avancer([&] { return !recu.isEmpty(); }, 60000)) << Trace();
        ASSERT_TRUE(recu.first().startsWith(QStringLiteral("REPONSE "))) << recu.join(u' ').toStdString();
        EXPECT_GT(recu.first().mid(8).toLongLong(), texte.size()) << recu.join(u' ').toStdString();
        o.reset();
        client.reset();
        Arreter();
    }
}

// A logged-in client sends a 4 MiB order (then 64 KiB ones) and closes at
// once: the order, still in the relay's pool when the close is read, reaches
// the main server before the notice that the client left.
TEST_F(CodecParalleleRelais, AnOrderInThePoolWhenItsClientLeavesReachesTheMainServerFirst)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    serveur.Ecrire("retenir");
    serveur.Ecrire("relacher");
    DemarrerAvecPool(serveur.Port);
    ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
    for (int essai = 0; essai < 6; ++essai) {
        SCOPED_TRACE(essai);
        const qsizetype portees = serveur.Lignes().filter(QStringLiteral("PORTEE ")).size();
        std::unique_ptr<TClientRelais> client = Client(nullptr);
        ASSERT_TRUE(client) << Trace();
        // Its ident at the main server.
        QString ident;
        ASSERT_TRUE(Avancer([&] {
            const QStringList p = serveur.Lignes().filter(QStringLiteral("PORTEE "));
            ident = p.isEmpty() ? QString() : p.last().section(u' ', 2, 2);
            return p.size() > portees;
        }));
        const QString texte = GrandTexte(QStringLiteral("ordre:"), essai);
        OrdrePossede o = Ordre(*client, texte);
        IPtr<IResultat> r;
        o->Executer(TComportementAsynchrone::Comportement(), 0, r);
        TBarrage barrage(pool);
        // Its bytes go, then its end.
        client->Role.GetCommunicationTcpClient()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        Avancer([] { return false; }, 300);
        barrage.Lever();
        const QString depart = QStringLiteral("DECONNEXION %1 ").arg(ident);
        ASSERT_TRUE(Avancer(
            [&] {
                for (const QString& l : serveur.Lignes())
                    if (l.startsWith(depart))
                        return true;
                return false;
            },
            60000))
            << Trace();
        QStringList siens;
        for (const QString& l : serveur.Lignes())
            if (l.startsWith(depart) || l.startsWith(QStringLiteral("ORDRE %1 ").arg(ident)))
                siens << l;
        ASSERT_EQ(siens.size(), 2) << siens.join(u' ').toStdString();
        EXPECT_EQ(siens[0], QStringLiteral("ORDRE %1 %2").arg(ident).arg(texte.size()));
        EXPECT_TRUE(siens[1].startsWith(depart));
    }
}

} // namespace
} // namespace sorv::essai
