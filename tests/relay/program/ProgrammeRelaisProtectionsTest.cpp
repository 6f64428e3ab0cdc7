// The relay program's protections (its budget, its cuts, its link to the
// main server) in the states it goes through: after the main server was
// stopped and started again, and beside a main server that reads its link
// more slowly than the clients flood. The relay as it ships, the
// main-server peer in its own process, clients of this process, each
// non-reader a logged-in client whose connection the test takes over.
#include "tests/relay/program/ProgrammeRelaisBanc.h"
#include "tests/support/ConnexionsEnCours.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <set>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace sorv::essai {
namespace {

class ProgrammeRelaisProtections : public ProgrammeRelais {
protected:
    void SetUp() override
    {
        ProgrammeRelais::SetUp();
        // A sanitized relay keeps what it frees aside for a while: its
        // resident memory then says what it holds.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("quarantine_size_mb=4"));
    }
    // The relay's budget of what it holds, in MiB.
    void Budget(int AMio) { env.insert(QStringLiteral("SORV_RELAIS_BUDGET_RECEPTION_MO"), QString::number(AMio)); }

    void TearDown() override
    {
        nonLecteurs.clear();
        ProgrammeRelais::TearDown();
    }

    // The relay's lines on its output so far, gathered in sortie, that
    // start with ADebut.
    int LignesRelais(const char* ADebut)
    {
        while (relais.canReadLine())
            sortie << QString::fromUtf8(relais.readLine().trimmed());
        return int(std::count_if(sortie.begin(), sortie.end(),
                                 [ADebut](const QString& l) { return l.startsWith(QLatin1String(ADebut)); }));
    }
    // The relay's kilobytes of resident memory (AChamp of /proc: VmRSS,
    // VmHWM for its peak).
    long MemoireRelais(const char* AChamp) const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(relais.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith(AChamp))
                return l.mid(qsizetype(std::strlen(AChamp)) + 1).trimmed().split(' ').value(0).toLong();
        return -1;
    }

    // The main-server peer ended and started again on its port: the relay
    // links again and listens anew. Its new listening port once it said so,
    // 0 when it did not.
    uint16_t RedemarrerPair(uint16_t APort, const QStringList& AVariables = {})
    {
        const int ecoutes = LignesRelais("ECOUTE TCP ");
        pair.closeWriteChannel();
        if (!pair.waitForFinished(GardeDemarrageMs))
            return 0;
        if (DemarrerPair(AVariables, {QStringLiteral("-Port"), QString::number(APort)}) != APort)
            return 0;
        if (!Attendre([&] { return LignesRelais("ECOUTE TCP ") > ecoutes; }, GardeDemarrageMs))
            return 0;
        return sortie.filter(QStringLiteral("ECOUTE TCP ")).constLast().mid(11).toUShort();
    }

    // A logged-in client through the relay on APort; its index in clients.
    int ClientLogue(uint16_t APort)
    {
        TReponse& reponse = reponses.emplace_back();
        TKorClient* c = Client(APort, reponse);
        Roles::IdentifierClient(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
        EXPECT_TRUE(Attendre([&] { return reponse.Recue; }));
        EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
        return int(clients.size()) - 1;
    }

    // ANombre logged-in clients whose connections the test takes over: each
    // will send AOrdres frames of a test order of text ATexte and read
    // nothing (its receive buffer small, so that what it is sent stays in
    // the relay).
    void NonLecteurs(uint16_t APort, int ANombre, const QString& ATexte, int AOrdres)
    {
        for (int k = 0; k < ANombre; ++k) {
            const std::set<int> avant = DescripteursVers(APort);
            const int i = ClientLogue(APort);
            std::set<int> nouveaux = DescripteursVers(APort);
            for (int fd : avant)
                nouveaux.erase(fd);
            ASSERT_EQ(nouveaux.size(), 1u);
            const int descripteur = *nouveaux.begin();
            const QByteArray trame = TrameOrdre(ATexte, i, true);
            ASSERT_FALSE(trame.isEmpty());
            auto& n = nonLecteurs.emplace_back();
            n.Ident = clients[i]->GetIdentConnexionDirecte();
            n.Prise = std::make_unique<TConnexionReprise>(descripteur);
            ASSERT_TRUE(n.Prise->Prise());
            const int tampon = 16 * 1024;
            ::setsockopt(n.Prise->Connexion, SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
            ::fcntl(n.Prise->Connexion, F_SETFL, ::fcntl(n.Prise->Connexion, F_GETFL) | O_NONBLOCK);
            n.Flot = trame.repeated(AOrdres);
            prises.push_back(i);
        }
    }
    // Writes what each non-reader has left, as far as the relay takes it;
    // true once every one has written all or was closed.
    bool Inonder()
    {
        bool fini = true;
        for (TNonLecteur& n : nonLecteurs) {
            while (n.Ouvert && n.Envoye < n.Flot.size()) {
                const ssize_t k = ::send(n.Prise->Connexion, n.Flot.constData() + n.Envoye,
                                         size_t(n.Flot.size() - n.Envoye), MSG_NOSIGNAL);
                if (k > 0) {
                    n.Envoye += k;
                    continue;
                }
                n.Ouvert = k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
                break;
            }
            fini = fini && (!n.Ouvert || n.Envoye == n.Flot.size());
        }
        return fini;
    }

    // The journal's lines of the connections it cut.
    QString Coupes() const
    {
        return Journal().split(QLatin1Char('\n')).filter(QStringLiteral("coupée")).join(QLatin1Char('\n'));
    }

    // The non-readers the journal says the relay cut.
    int NonLecteursCoupes() const
    {
        const QString coupes = Coupes();
        return int(std::count_if(nonLecteurs.begin(), nonLecteurs.end(), [&coupes](const TNonLecteur& n) {
            return coupes.contains(QStringLiteral("Connexion #%1 (").arg(n.Ident));
        }));
    }


    // The clients whose connections were taken are let go without waiting
    // to see the relay close them, then the relay is stopped.
    void OublierNonLecteursEtArreter()
    {
        for (int k = int(prises.size()) - 1; k >= 0; --k) {
            versServeur.removeAt(prises[k]);
            delete clients.takeAt(prises[k]);
        }
        prises.clear();
        nonLecteurs.clear();
        Arreter();
    }

    // An order of clients[AClient]'s answered within AMs; what went wrong
    // otherwise.
    ::testing::AssertionResult Servi(int AClient, int AMs)
    {
        IPtr<IResultat> r;
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, QStringLiteral("erreur"));
        o->FInterlocuteur = versServeur[AClient];
        clients[AClient]->Echange().SetDelaiMaximal(AMs);
        try {
            o->Executer(nullptr, 0, r);
        } catch (const std::exception& e) {
            return ::testing::AssertionFailure() << "not served: " << e.what();
        }
        if (r && r->GetMessage() == QStringLiteral("non"))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not served: no answer";
    }

    struct TNonLecteur {
        int32_t Ident = 0;
        std::unique_ptr<TConnexionReprise> Prise;
        QByteArray Flot;
        qsizetype Envoye = 0;
        bool Ouvert = true;
    };
    std::deque<TReponse> reponses;
    std::deque<TNonLecteur> nonLecteurs;
    // The clients whose connections were taken: their clients never see the
    // relay close them.
    QList<int> prises;
};

// A flood of logged-in clients that never read the 1 MiB answers to their
// 1 KiB orders, on a fresh relay and on one whose link was made again (the
// main server stopped and started again; the relay links again by itself):
// the relay holds no more than its budget and its marks allow and cuts each
// non-reader (the journal says so), another client is served throughout,
// and the link is kept (lost only at the restart).
class ProgrammeRelaisProtectionsEtats : public ProgrammeRelaisProtections,
                                        public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Etat, ProgrammeRelaisProtectionsEtats, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                             return AInfo.param ? "AfterTheLinkIsMadeAgain" : "Fresh";
                         });

TEST_P(ProgrammeRelaisProtectionsEtats, AFloodOfNonReadersIsCutWithinTheBudgetAndTheLinkIsKept)
{
    const bool relien = GetParam();
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    // Below what one non-reader holds at its mark: each is cut once it no
    // longer drains.
    Budget(2);
    uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    if (relien) {
        port = RedemarrerPair(serveur);
        ASSERT_NE(port, 0) << sortie.join('\n').toStdString();
    }
    const int bon = ClientLogue(port);
    ASSERT_TRUE(Servi(bon, GardeAttenteMs));

    // 8 non-readers, each with 64 orders whose answers add up to 64 MiB.
    const QString texte = QStringLiteral("grand:%1:").arg(1024 * 1024);
    const int nombre = 8;
    NonLecteurs(port, nombre, texte + QString(1024 - texte.size(), QLatin1Char('x')), 64);
    const long avant = MemoireRelais("VmRSS");
    ASSERT_GT(avant, 0);
    // What a relay within its budget may hold above what it held before: the
    // budget, each connection's mark, the frames on their way through the
    // codec, many times over (a bound of memory, not of speed).
    const long borneKio = 256 * 1024;
    long pic = 0;
    // The good client's orders one after the other, each answered (how fast
    // is the benchmark's to say), until the relay has cut every non-reader (past its mark, they
    // never drain: the write time-out at the latest), or it holds more than
    // the bound, or the good client is not served.
    int servis = 0;
    std::string echec;
    Attendre(
        [&] {
            pic = std::max(pic, MemoireRelais("VmHWM"));
            Inonder();
            if (const ::testing::AssertionResult r = Servi(bon, GardeAttenteMs))
                ++servis;
            else
                echec = r.message();
            return NonLecteursCoupes() == nombre || !echec.empty() || pic - avant > borneKio
                   || relais.state() == QProcess::NotRunning;
        },
        2 * GardeAttenteMs);
    EXPECT_EQ(echec, "") << "after " << servis << " answered";
    EXPECT_EQ(NonLecteursCoupes(), nombre) << Coupes().toStdString();
    EXPECT_LE(pic - avant, borneKio) << "peak " << pic / 1024 << " MiB, before " << avant / 1024 << " MiB";
    // The link kept: lost only at the restart.
    const QString lienPerdu = SRetourSequence + QStringLiteral("lien vers le serveur principal perdu");
    EXPECT_EQ(Journal().count(lienPerdu), relien ? 1 : 0) << Journal().toStdString();
    EXPECT_EQ(LignesRelais("LIEN "), relien ? 2 : 1) << sortie.join('\n').toStdString();
    ASSERT_EQ(relais.state(), QProcess::Running);
    OublierNonLecteursEtArreter();
}

// Non-readers of their 64 KiB answers hold the budget while the main server
// reads its link more slowly than they send: each newcomer is still given
// its ident, identified and logged in, and a client already there served.
TEST_F(ProgrammeRelaisProtections, ANewcomerIsLoggedInWhileNonReadersHoldTheBudgetBesideASlowMainServer)
{
    const uint16_t serveur = DemarrerPair({QStringLiteral("SORV_PAIR_DEBIT_LECTURE=%1").arg(4 * 1024 * 1024)});
    ASSERT_NE(serveur, 0);
    Budget(8);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    const int bon = ClientLogue(port);
    // 20 non-readers, each with 64 orders of 64 KiB of letters at random
    // (they do not shrink in the compression) asking as much back.
    NonLecteurs(port, 20, QStringLiteral("echo:") + LettresAuHasard(64 * 1024), 64);
    // The flood until the relay takes no more of it: the budget is held.
    qsizetype envoye = -1;
    QElapsedTimer calme;
    calme.start();
    Attendre(
        [&] {
            Inonder();
            qsizetype total = 0;
            for (const TNonLecteur& n : nonLecteurs)
                total += n.Envoye;
            if (total != envoye)
                calme.restart();
            envoye = total;
            return calme.elapsed() > 3000;
        },
        30000);
    // Newcomers one after the other, the flood going on: each given its
    // ident, then its login answered.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        TReponse& reponse = reponses.emplace_back();
        TKorClient* nouveau = Client(port, reponse, false);
        ASSERT_TRUE(Attendre([&] { Inonder(); return nouveau->GetIdentConnexionDirecte() != 0; }))
            << "no connection ident for a newcomer";
        Roles::IdentifierClient(nouveau, QStringLiteral("DUPONT"), QStringLiteral("prof"));
        ASSERT_TRUE(Attendre([&] { Inonder(); return reponse.Recue; })) << "a newcomer's login not answered";
        EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    }
    EXPECT_TRUE(Servi(bon, GardeAttenteMs));
    ASSERT_EQ(relais.state(), QProcess::Running);
    OublierNonLecteursEtArreter();
}

// A crowd of logged-in clients that each send at once one order drawing a
// 1 MiB answer, and never read it: the relay carries up no more of them
// than the main server answers in a short while, so a client that reads
// its answers is not behind all of them at the main server (which answers
// in the order orders came); the crowd's orders all go up in time.
TEST_F(ProgrammeRelaisProtections, AClientIsNotBehindACrowdsFirstOrdersAtTheMainServer)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    // From here on the peer prints each test order it takes, in its order.
    QStringList lignes;
    pair.write("retenir\nrelacher\n");
    ASSERT_TRUE(Attendre([&] { return LignesDuPair(lignes, "RETENIR").size() == 1; }, 20000));
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    const int bon = ClientLogue(port);
    ASSERT_TRUE(Servi(bon, GardeAttenteMs));
    const int nombre = 40;
    const QString texte = QStringLiteral("grand:%1:").arg(1024 * 1024);
    NonLecteurs(port, nombre, texte + QString(1024 - texte.size(), QLatin1Char('x')), 1);
    const qsizetype avant = LignesDuPair(lignes, "ORDRE ").size();
    ASSERT_TRUE(Attendre([&] { return Inonder(); })) << "the crowd's orders were not all written";
    // The main server has begun on the crowd's orders.
    ASSERT_TRUE(Attendre([&] { return LignesDuPair(lignes, "ORDRE ").size() > avant; }));
    ASSERT_TRUE(Servi(bon, GardeAttenteMs));
    // The good client's order ("erreur", 6 letters) and how many of the
    // crowd's the main server took before it.
    const QStringList ordres = LignesDuPair(lignes, "ORDRE ").mid(avant);
    const auto sien = std::find_if(ordres.begin(), ordres.end(),
                                   [](const QString& l) { return l.endsWith(QLatin1String(" 6")); });
    ASSERT_NE(sien, ordres.end()) << ordres.join('\n').toStdString();
    EXPECT_LT(sien - ordres.begin(), nombre / 2) << "of " << nombre;
    // None of the crowd is left out.
    EXPECT_TRUE(Attendre([&] { return LignesDuPair(lignes, "ORDRE ").size() - avant >= nombre + 1; },
                         GardeAttenteMs))
        << LignesDuPair(lignes, "ORDRE ").size() - avant - 1 << " of " << nombre << " carried up";
    ASSERT_EQ(relais.state(), QProcess::Running);
    OublierNonLecteursEtArreter();
}

} // namespace
} // namespace sorv::essai
