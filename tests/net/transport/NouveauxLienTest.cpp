// A newcomer beside a crowd, over real loopback: the main-server peer in its
// own process, reading its link more slowly than the crowd sends; the
// relay's roles here, their codec on a pool of one worker; a crowd of
// logged-in clients already served, whose connections the test takes over
// to pipeline orders on them and read all it gets.
#include "tests/net/roles/BancRoles.h"
#include "tests/support/ConnexionsEnCours.h"

#include "core/object/Serialisation.h"
#include "net/roles/KorRelais.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/PoolCodec.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorv::essai {
namespace {

// A client's connection taken over by the test: its client goes on
// watching a socket that stays silent, the test writes and reads on the
// connection itself.
struct TPrise {
    int Connexion = -1;
    int Muet = -1;
    QByteArray Flot;
    qsizetype Envoye = 0;
    int64_t Recus = 0;
    bool Ouvert = true;
    bool Lit = true;
    explicit TPrise(int ADescripteur)
    {
        int muet[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, muet) != 0)
            return;
        Muet = muet[1];
        const int connexion = ::dup(ADescripteur);
        if (connexion >= 0 && ::dup2(muet[0], ADescripteur) >= 0)
            Connexion = connexion;
        else if (connexion >= 0)
            ::close(connexion);
        ::close(muet[0]);
        if (Connexion >= 0)
            ::fcntl(Connexion, F_SETFL, ::fcntl(Connexion, F_GETFL) | O_NONBLOCK);
    }
    ~TPrise()
    {
        if (Connexion >= 0)
            ::close(Connexion);
        if (Muet >= 0)
            ::close(Muet);
    }
    TPrise(const TPrise&) = delete;
    TPrise& operator=(const TPrise&) = delete;
};

class NouveauxLien : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }

    void TearDown() override
    {
        foule.clear();
        versServeur.clear();
        for (TKorClient* c : clients)
            delete c;
        clients.clear();
        ecoute.reset();
        lien.reset();
        pair.closeWriteChannel();
        if (!pair.waitForFinished(GardeDemarrageMs))
            pair.kill();
    }

    // The peer with these variables; its port, 0 when it did not start.
    uint16_t DemarrerPair(const QStringList& AVariables)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& v : AVariables)
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        pair.setProcessEnvironment(env);
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), {});
        if (!pair.waitForStarted(GardeDemarrageMs)
            || !Attendre([this] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; },
                         GardeDemarrageMs))
            return 0;
        const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
        return ligne.size() == 2 && ligne[0] == "TCP" ? ligne[1].toUShort() : 0;
    }

    // The relay linked to the peer, both its transports on one codec worker;
    // its listening port.
    uint16_t DemarrerRelais(uint16_t APair)
    {
        LierRelais(*ecoute, *lien);
        lien->SetGenreApplication(TypeGenreProcess::GP_Relais);
        lien->Echange().SetDelaiMaximal(GardeAttenteMs);
        TypeStatutConnection statut = TypeStatutConnection::NonAutorise;
        lien->SetSurReponseLogin([&statut](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                           TypeResultatReponseLogin) { statut = s; });
        const auto pool = std::make_shared<TPoolCodec>(1);
        ecoute->GetCommunicationTcpServeur()->DefinirCodecParallele(pool, 8192);
        lien->GetCommunicationTcpClient()->DefinirCodecParallele(pool, 8192);
        lien->Connecter(QStringLiteral("127.0.0.1"), QString::number(APair));
        if (!Attendre([this] { return lien->GetIdentConnexionDirecte() != 0; }))
            return 0;
        Roles::IdentifierClient(lien.get(), QStringLiteral("SPR"), QStringLiteral("secret-spr"));
        if (!Attendre([&] { return statut == TypeStatutConnection::AutoriseModif; }))
            return 0;
        lien->SetSurReponseLogin({});
        ecoute->FActivationUdp = false;
        ecoute->SetPortTcp(QStringLiteral("0"));
        ecoute->Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
        return ecoute->Activer() ? ecoute->GetPortTcpNum() : 0;
    }

    // A client connected to the relay (its index), given its ident.
    int Connecter(uint16_t APort, TReponse& AReponse)
    {
        auto* c = new TKorClient;
        clients << c;
        c->Echange().SetDelaiMaximal(GardeAttenteMs);
        IPtr<IInterlocuteur> i;
        CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(c)}, 0, i);
        versServeur << i;
        c->SetSurReponseLogin([&AReponse](int32_t id, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                          TypeResultatReponseLogin r) { AReponse = {true, id, s, r}; });
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(APort));
        EXPECT_TRUE(Attendre([&] { Pomper(); return c->GetIdentConnexionDirecte() != 0; }));
        return int(clients.size()) - 1;
    }

    // An order of clients[AClient]'s, "erreur" answered "non"; its time in
    // ms, -1 when not answered within AMs. The crowd goes on meanwhile.
    qint64 Servi(int AClient, int AMs, const QString& ATexte = QStringLiteral("erreur"))
    {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, ATexte);
        o->FInterlocuteur = versServeur[AClient];
        clients[AClient]->Echange().SetDelaiMaximal(AMs);
        // The crowd is pumped while the order waits for its answer.
        QTimer pompe;
        QObject::connect(&pompe, &QTimer::timeout, [this] { Pomper(); });
        pompe.start(5);
        QElapsedTimer t;
        t.start();
        IPtr<IResultat> r;
        try {
            o->Executer(nullptr, 0, r);
        } catch (const std::exception&) {
            return -1;
        }
        return r && (ATexte != QStringLiteral("erreur") || r->GetMessage() == QStringLiteral("non")) ? t.elapsed() : -1;
    }

    // A logged-in client.
    int ClientLogue(uint16_t APort)
    {
        TReponse& reponse = reponses.emplace_back();
        const int i = Connecter(APort, reponse);
        Roles::IdentifierClient(clients[i], QStringLiteral("DUPONT"), QStringLiteral("prof"));
        EXPECT_TRUE(Attendre([&] { return reponse.Recue; }));
        return i;
    }

    // The frame of a test command of ATexte from clients[AClient], asking
    // for its answer, as its transport sends it (a kind of order the
    // newcomer does not send).
    template <class TOrdre = TCommandeEssai>
    QByteArray TrameOrdre(const QString& ATexte, int AClient)
    {
        return TrameOrdreEssai<TOrdre>(ATexte, clients[AClient], versServeur[AClient], true);
    }

    // ANombre clients logged in and taken over, each served once, then to
    // send AOrdres frames of a command of ATexte back to back.
    void Foule(uint16_t APort, int ANombre, const QString& ATexte, int AOrdres)
    {
        // Its flows begin once all are taken.
        std::vector<QByteArray> flots;
        for (int k = 0; k < ANombre; ++k) {
            const std::set<int> avant = DescripteursVers(APort);
            const int i = ClientLogue(APort);
            std::set<int> nouveaux = DescripteursVers(APort);
            for (int fd : avant)
                nouveaux.erase(fd);
            ASSERT_EQ(nouveaux.size(), 1u);
            const QByteArray trame = TrameOrdre(ATexte, i);
            ASSERT_FALSE(trame.isEmpty());
            auto& p = foule.emplace_back(std::make_unique<TPrise>(*nouveaux.begin()));
            ASSERT_GE(p->Connexion, 0);
            // Served once: its answers are known to the relay.
            p->Flot = trame;
            ASSERT_TRUE(Attendre([&] {
                Pomper();
                return p->Recus > 0;
            })) << "a command not answered";
            p->Flot.clear();
            p->Envoye = 0;
            flots.push_back(trame.repeated(AOrdres));
        }
        for (size_t k = 0; k < foule.size(); ++k)
            foule[k]->Flot = flots[k];
    }

    // ANombre logged-in clients served once and taken over, each sending
    // AOrdres orders of ATexte and reading nothing (a small receive buffer, so that what it
    // is sent stays in the relay).
    void NonLecteurs(uint16_t APort, int ANombre, const QString& ATexte, int AOrdres)
    {
        // Their flows begin once all are served.
        std::vector<QByteArray> flots;
        for (int k = 0; k < ANombre; ++k) {
            const std::set<int> avant = DescripteursVers(APort);
            const int i = ClientLogue(APort);
            // Served once: its orders are not a newcomer's.
            ASSERT_GE(Servi(i, GardeAttenteMs), 0);
            std::set<int> nouveaux = DescripteursVers(APort);
            for (int fd : avant)
                nouveaux.erase(fd);
            ASSERT_EQ(nouveaux.size(), 1u);
            const QByteArray trame = TrameOrdre<TOrdreEssai>(ATexte, i);
            ASSERT_FALSE(trame.isEmpty());
            auto& p = foule.emplace_back(std::make_unique<TPrise>(*nouveaux.begin()));
            ASSERT_GE(p->Connexion, 0);
            const int tampon = 16 * 1024;
            ::setsockopt(p->Connexion, SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
            p->Lit = false;
            flots.push_back(trame.repeated(AOrdres));
        }
        for (size_t k = 0; k < flots.size(); ++k)
            foule[foule.size() - flots.size() + k]->Flot = flots[k];
    }

    // The crowd writes what it has left as far as the relay takes it, and
    // reads all it is sent.
    void Pomper()
    {
        char tampon[65536];
        for (auto& p : foule) {
            while (p->Ouvert && p->Envoye < p->Flot.size()) {
                const ssize_t k = ::send(p->Connexion, p->Flot.constData() + p->Envoye,
                                         size_t(p->Flot.size() - p->Envoye), MSG_NOSIGNAL);
                if (k > 0) {
                    p->Envoye += k;
                    continue;
                }
                p->Ouvert = k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
                break;
            }
            for (ssize_t k; p->Ouvert && p->Lit && (k = ::recv(p->Connexion, tampon, sizeof tampon, 0)) > 0;)
                p->Recus += k;
        }
    }

    QProcess pair;
    std::unique_ptr<TKorServeurRelais> ecoute{new TKorServeurRelais(nullptr, nullptr)};
    std::unique_ptr<TKorClientRelais> lien{new TKorClientRelais};
    std::deque<TReponse> reponses;
    QList<TKorClient*> clients;
    QList<IPtr<IInterlocuteur>> versServeur;
    std::deque<std::unique_ptr<TPrise>> foule;
};

// A crowd of clients already served pipelines small orders the main server
// reads more slowly than they come: a crowd always waits for the link. A
// newcomer logs in and its first order, of a kind never answered, is
// answered within seconds (a second or two of the main server's reading
// ahead of it), not once the crowd lets it.
TEST_F(NouveauxLien, ANewcomersFirstOrderPassesACrowdPipeliningSmallOrders)
{
    const int debit = 128 * 1024;
    const uint16_t serveur = DemarrerPair({QStringLiteral("SORV_PAIR_DEBIT_LECTURE=%1").arg(debit)});
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelais(serveur);
    ASSERT_NE(port, 0);
    const int taille = 24 * 1024;
    Foule(port, 40, QString(taille, QLatin1Char('x')), 200);
    // The crowd floods until every one of them has orders waiting.
    QElapsedTimer t;
    t.start();
    Attendre([&] { Pomper(); return t.elapsed() > 3000; }, 10000);
    TReponse reponse;
    const int nouveau = Connecter(port, reponse);
    Roles::IdentifierClient(clients[nouveau], QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { Pomper(); return reponse.Recue; }));
    const qint64 duree = Servi(nouveau, 20000);
    RecordProperty("ms", int(duree));
    ASSERT_GE(duree, 0) << "not answered within 20 s";
    EXPECT_LT(duree, 6000);
}

// Against a main server that makes one answer at a time and reads nothing
// meanwhile, a newcomer's steps wait for the answer being made, not each
// for a new one. The crowd's clients were served small answers of the kind
// their large orders are of, which a client that reads had learnt large:
// by their own figures each order is small, but no two such go up
// together, nor anything large beside one. While the newcomer's connection
// gets its ident, and while it logs in, the main server takes at most two
// of the crowd's large orders: the one let in before the step came, and
// one let in beside it as small by its client's own figures.
TEST_F(NouveauxLien, ANewcomersStepsWaitForOneAnswerInMakingAtMost)
{
    const int debit = 4 * 1024 * 1024;
    const uint16_t serveur = DemarrerPair({QStringLiteral("SORV_PAIR_REPONSES_UNE_A_UNE=%1").arg(debit)});
    ASSERT_NE(serveur, 0);
    // From here on the peer prints each test order it takes ("ORDRE <ident>
    // <length>"), in its order.
    pair.write("retenir\nrelacher\n");
    QStringList lignes;
    const auto grands = [&] {
        pair.waitForReadyRead(0);
        while (pair.canReadLine())
            lignes << QString::fromUtf8(pair.readLine().trimmed());
        return std::count_if(lignes.begin(), lignes.end(), [](const QString& l) {
            return l.startsWith(QLatin1String("ORDRE ")) && l.section(QLatin1Char(' '), 2).toInt() >= 1000;
        });
    };
    ASSERT_TRUE(Attendre([&] { grands(); return lignes.contains(QStringLiteral("RETENIR")); }, GardeDemarrageMs));
    const uint16_t port = DemarrerRelais(serveur);
    ASSERT_NE(port, 0);
    // Each answer takes the main server 2 s at least: 16 of them.
    const int taille = 8 * 1024 * 1024;
    const QString texte = QStringLiteral("grand:%1:").arg(taille);
    const int nonLecteurs = 4;
    const int ordres = 4;
    // A client that reads has had one such answer: the kind is known large.
    ASSERT_GE(Servi(ClientLogue(port), GardeAttenteMs, texte), 0);
    NonLecteurs(port, nonLecteurs, texte + QString(1024 - texte.size(), QLatin1Char('x')), ordres);
    ASSERT_TRUE(Attendre([&] { Pomper(); return grands() >= 2; }));
    TReponse reponse;
    const auto avant = grands();
    const int nouveau = Connecter(port, reponse);
    const auto ident = grands();
    Roles::IdentifierClient(clients[nouveau], QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { Pomper(); return reponse.Recue; }));
    const auto login = grands();
    RecordProperty("large_taken", QStringLiteral("%1 %2 %3").arg(avant).arg(ident).arg(login).toStdString());
    EXPECT_LE(ident - avant, 2) << "large orders taken while the connection got its ident";
    EXPECT_LE(login - ident, 2) << "large orders taken while it logged in";
    EXPECT_LT(login, nonLecteurs * ordres) << "the crowd had no large order left waiting";
}

} // namespace
} // namespace sorv::essai
