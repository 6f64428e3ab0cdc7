// The relay program: its command line, its password file, its messages,
// and the program itself in its own process between the main-server peer
// and a client of this process; the service unit it installs and removes.
#include "tests/relay/program/ProgrammeRelaisBanc.h"

#include "net/transport/CommunicationTcpClient.h"
#include "net/wire/TrameReseau.h"
#include "net/wire/OrdresReseau.h"
#include "core/object/Serialisation.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "relay/program/ProgrammeRelais.h"
#include "tests/net/TrameReseauTestCommun.h"
#include "tests/net/orders/OrdresEssai.h"
#include "tests/net/roles/BancRoles.h"
#include "tests/support/ConnexionsEnCours.h"
#include "tests/support/DisquePlein.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QUdpSocket>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorv::essai {
namespace {

TEST(LigneCommandeRelais, FormsAndRefusals)
{
    struct Cas {
        QStringList arguments;
        bool valide;
        const char* erreur;
    };
    const QString f = QStringLiteral("-FichierMotDePasse");
    const Cas cas[] = {
        {{"10.0.0.5", "49500", f, "/etc/sorv/mdp"}, true, ""},
        {{"serveur.ecole.ch", "49500", "-svc"}, true, ""},
        {{"serveur", "49500", "/SVC", "-PortRelais", "0", "-PortUdpRelais", "0"}, true, ""},
        {{"10.0.0.5", "49500", f, "m", "-InstallerService", "-Parametres", "/etc/sorv/relais.xcfg"}, true, ""},
        {{"-DesinstallerService"}, true, ""},
        {{"10.0.0.5", "49500"}, false, "-FichierMotDePasse FICHIER"},
        {{"10.0.0.5"}, false, "L'adresse et le port"},
        {{"10.0.0.5", "49500", "en trop", "-svc"}, false, "L'adresse et le port"},
        {{"-svc", "10.0.0.5", "49500"}, false, "Argument inattendu"},
        {{"10.0.0.5", "0", "-svc"}, false, "Port du serveur principal incorrect"},
        {{"10.0.0.5", "65536", "-svc"}, false, "Port du serveur principal incorrect"},
        {{"10.0.0.5", "495OO", "-svc"}, false, "Port du serveur principal incorrect"},
        {{"10.0.0.5", "+4950", "-svc"}, false, "Port du serveur principal incorrect"},
        {{"10.0.0.256", "49500", "-svc"}, false, "Adresse du serveur principal incorrecte"},
        {{"10.0.5", "49500", "-svc"}, false, "Adresse du serveur principal incorrecte"},
        {{"serveur\nExecStartPre=/bin/sh", "49500", "-svc"}, false, "Adresse du serveur principal incorrecte"},
        {{"serveur;reboot", "49500", "-svc"}, false, "Adresse du serveur principal incorrecte"},
        {{"-serveur", "49500", "-svc"}, false, "Option inconnue"},
        {{"serveur..ch", "49500", "-svc"}, false, "Adresse du serveur principal incorrecte"},
        {{"%h", "49500", "-svc"}, false, "Adresse du serveur principal incorrecte"},
        {{"10.0.0.5", "49500", "-svc", "-PortRelais", "70000"}, false, "Port d'écoute incorrect"},
        {{"10.0.0.5", "49500", f}, false, "Valeur manquante"},
        {{"10.0.0.5", "49500", f, "-svc"}, false, "Valeur manquante"},
        {{"10.0.0.5", "49500", "-svc", "-MotDePasse", "x"}, false, "Option inconnue"},
        {{"10.0.0.5", "49500", "-svc", "-InstallerService"}, false, "ne vont pas ensemble"},
        {{"10.0.0.5", "49500", "-DesinstallerService"}, false, "s'emploie seul"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        TOptionsRelais o;
        QString erreur;
        EXPECT_EQ(LireLigneCommandeRelais(c.arguments, o, erreur), c.valide) << erreur.toStdString();
        if (!c.valide) {
            EXPECT_TRUE(erreur.contains(QString::fromUtf8(c.erreur))) << erreur.toStdString();
        }
    }
    TOptionsRelais o;
    QString erreur;
    ASSERT_TRUE(LireLigneCommandeRelais({"serveur", "49500", "-svc", "-PortRelais", "0"}, o, erreur));
    EXPECT_EQ(o.Adresse, "serveur");
    EXPECT_EQ(o.Port, "49500");
    EXPECT_TRUE(o.Service);
    EXPECT_EQ(o.PortRelais, "0");
    EXPECT_EQ(o.Action, TActionRelais::Executer);
}

TEST(LigneCommandeRelais, WindowsOnlyWithADisplayAndNothingHeadlessAsked)
{
    struct Cas {
        QStringList arguments;
        bool affichage;
        bool valide;
        bool fenetres;
    };
    const QString f = QStringLiteral("-FichierMotDePasse");
    const Cas cas[] = {
        {{"10.0.0.5", "49500"}, true, true, true},
        {{}, true, true, true},
        {{"10.0.0.5", "49500", "-PortRelais", "0"}, true, true, true},
        {{}, false, false, false},
        {{"10.0.0.5", "49500"}, false, false, false},
        // A password file or the service switch keeps the headless run.
        {{"10.0.0.5", "49500", f, "/etc/sorv/mdp"}, true, true, false},
        {{"10.0.0.5", "49500", "-svc"}, true, true, false},
        {{"10.0.0.5", "49500", "-InstallerService"}, true, false, false},
        {{"-DesinstallerService"}, true, true, false},
        {{"10.0.0.5"}, true, false, false},
        {{"10.0.0.256", "49500"}, true, false, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        TOptionsRelais o;
        QString erreur;
        EXPECT_EQ(LireLigneCommandeRelais(c.arguments, o, erreur, c.affichage), c.valide) << erreur.toStdString();
        if (c.valide) {
            EXPECT_EQ(o.Fenetres, c.fenetres);
        }
    }
}

// "--" ends the program's own arguments: what follows is the debugging
// tools', never read as an address, a port or an option.
TEST(LigneCommandeRelais, DoubleDashEndsTheProgramsOwnArguments)
{
    struct Cas {
        QStringList arguments;
        bool affichage;
        bool valide;
        bool fenetres;
        const char* adresse;
    };
    const QString f = QStringLiteral("-FichierMotDePasse");
    const Cas cas[] = {
        {{"10.0.0.5", "49500", f, "m", "--", "-x", "y"}, false, true, false, "10.0.0.5"},
        {{"10.0.0.5", "49500", "-svc", "--"}, false, true, false, "10.0.0.5"},
        {{"10.0.0.5", "49500", "-svc", "-PortRelais", "0", "--", "-PortRelais", "x"}, false, true, false, "10.0.0.5"},
        {{"10.0.0.5", "49500", "--", f, "m"}, false, false, false, ""},
        {{"--", "10.0.0.5", "49500", "-svc"}, false, false, false, ""},
        {{"10.0.0.5", "49500", "--", "autre"}, true, true, true, "10.0.0.5"},
        {{"10.0.0.5", "49500", "-Parametres", "p.xcfg", "--"}, true, true, true, "10.0.0.5"},
        {{"--", "10.0.0.5", "49500"}, true, true, true, ""},
        {{"10.0.0.5", "49500", "-Parametres", "--"}, true, false, false, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        TOptionsRelais o;
        QString erreur;
        ASSERT_EQ(LireLigneCommandeRelais(c.arguments, o, erreur, c.affichage), c.valide) << erreur.toStdString();
        if (c.valide) {
            EXPECT_EQ(o.Fenetres, c.fenetres);
            EXPECT_EQ(o.Adresse, QString::fromLatin1(c.adresse));
        }
    }
}


TEST(LigneCommandeRelais, TheExactConfigurationWordMakesTheConfigurationTool)
{
    struct Cas {
        QStringList arguments;
        bool fenetres;
        const char* classe;
    };
    const Cas cas[] = {
        {{"CONFIG_ADMIN_WINDOWS", "CAW1;"}, false, "TApplicationConfigAdminWindows"},
        {{"CONFIG_ADMIN_WINDOWS", "CAW1;"}, true, "TApplicationConfigAdminWindows"},
        {{"config_admin_windows", "CAW1;"}, false, "TApplicationRelaisSorv"},
        {{"CONFIG_ADMIN_WINDOWS", "a", "b"}, false, "TApplicationRelaisSorv"},
        {{"10.0.0.5", "49500"}, true, "TApplicationRelaisFenetres"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        TApplicationKorvane* a = CreerInstanceApplication(c.arguments, c.fenetres);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->ClassName(), QString::fromLatin1(c.classe));
        a->Free();
    }
}

class FichierMotDePasse : public ::testing::Test {
protected:
    QString Ecrire(const char* ANom, const QByteArray& AContenu, mode_t AMode)
    {
        const QString chemin = dossier.filePath(QString::fromUtf8(ANom));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AContenu);
        f.close();
        ::chmod(QFile::encodeName(chemin).constData(), AMode);
        return chemin;
    }
    QTemporaryDir dossier;
};

TEST_F(FichierMotDePasse, OnlyAPrivateRegularFile)
{
    QString mdp, erreur;
    ASSERT_TRUE(LireFichierMotDePasse(Ecrire("bon", "secret-spr\r\nla suite est ignorée\n", 0600), mdp, erreur))
        << erreur.toStdString();
    EXPECT_EQ(mdp, "secret-spr");
    ASSERT_TRUE(LireFichierMotDePasse(Ecrire("sans-fin", "mot de passe é", 0400), mdp, erreur));
    EXPECT_EQ(mdp, QStringLiteral("mot de passe é"));

    EXPECT_FALSE(LireFichierMotDePasse(Ecrire("lisible", "x\n", 0644), mdp, erreur));
    EXPECT_TRUE(erreur.contains("chmod 600"));
    EXPECT_FALSE(LireFichierMotDePasse(Ecrire("groupe", "x\n", 0640), mdp, erreur));
    EXPECT_FALSE(LireFichierMotDePasse(Ecrire("long", QByteArray(5000, 'a'), 0600), mdp, erreur));
    EXPECT_TRUE(erreur.contains("trop long"));
    const QString cible = Ecrire("cible", "x\n", 0600);
    const QString lien = dossier.filePath(QStringLiteral("lien"));
    ASSERT_EQ(::symlink(QFile::encodeName(cible).constData(), QFile::encodeName(lien).constData()), 0);
    EXPECT_FALSE(LireFichierMotDePasse(lien, mdp, erreur));
    EXPECT_FALSE(LireFichierMotDePasse(dossier.path(), mdp, erreur));
    EXPECT_FALSE(LireFichierMotDePasse(dossier.filePath(QStringLiteral("absent")), mdp, erreur));
}

// Every form of the command line with a description has it in one column.
TEST(UsageRelais, DescriptionsStartInOneColumn)
{
    static const QRegularExpression forme(QStringLiteral("^  sorv-relay .*?\\S( {2,})\\S"));
    QStringList formes;
    QSet<qsizetype> colonnes;
    for (const QString& l : UsageRelais().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = forme.match(l);
        if (m.hasMatch()) {
            formes << l;
            colonnes.insert(m.capturedEnd(1));
        }
    }
    EXPECT_EQ(formes.size(), 4);
    EXPECT_EQ(colonnes.size(), 1) << formes.join(QLatin1Char('\n')).toStdString();
}

TEST(MessagesRelais, OneLineEach)
{
    EXPECT_EQ(TGestionMessageConsole::Ligne(QStringLiteral("a\r\nb\nc"), QString()), "a / b / c");
    EXPECT_EQ(TGestionMessageConsole::Ligne(QStringLiteral("texte"), QStringLiteral("Titre")), "[Titre] texte");
}

TEST_F(ProgrammeRelais, RelaysAClientAndStopsCleanlyOnSigterm)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const QString parametres = Chemin("relais.xcfg");
    const uint16_t port = DemarrerRelais({QStringLiteral("127.0.0.1"), QString::number(serveur),
                                          QStringLiteral("-FichierMotDePasse"), motDePasse,
                                          QStringLiteral("-Parametres"), parametres, QStringLiteral("-PortRelais"),
                                          QStringLiteral("0"), QStringLiteral("-PortUdpRelais"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    Arreter();
    // The settings document was written back at the stop.
    EXPECT_TRUE(QFileInfo::exists(parametres));
}

// exit() on the main thread while a client is served, as Qt calls it when
// the display goes away: the finalisers run among the exit handlers and
// find everything they use still there; nothing else is said.
TEST_F(ProgrammeRelais, AnExitWhileServingAClientEndsWithItsStatusAlone)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur, QStringLiteral(SORV_RELAIS_SORTIE));
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    ASSERT_EQ(::kill(pid_t(relais.processId()), SIGUSR1), 0);
    ASSERT_TRUE(Attendre([this] { return relais.state() == QProcess::NotRunning; }));
    const QString erreurs = QString::fromUtf8(relais.readAllStandardError());
    EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(relais.exitCode(), 1) << erreurs.toStdString();
    EXPECT_FALSE(erreurs.contains(QStringLiteral("Sanitizer"))) << erreurs.toStdString();
    EXPECT_FALSE(erreurs.contains(QStringLiteral("runtime error"))) << erreurs.toStdString();
}

// The headless program reads its sockets itself (its own loop): pipelined
// orders of every size from two clients, each fifth refused by the main
// server, all answered in their slots; a client that leaves with orders on
// the way; the relay still serves the next one.
TEST_F(ProgrammeRelais, PipelinedOrdersOfEverySizeAndAClientThatLeaves)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();

    const auto texte = [](int ANumero, int ATaille) {
        QString s(ATaille, QLatin1Char(' '));
        for (int i = 0; i < ATaille; ++i)
            if (i % 7 != 6)
                s[i] = QLatin1Char(char('a' + (i * 31 + ANumero * 7) % 26));
        return QString::number(ANumero) + QLatin1Char(':') + s;
    };
    const auto ordre = [this](int AClient, const QString& ATexte) {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, ATexte);
        o->FInterlocuteur = versServeur[AClient];
        IPtr<IResultat> r;
        o->Executer(TComportementAsynchrone::Comportement(), 0, r);
        return o;
    };
    // Whether each answer carried the refusal, in arrival order.
    QList<bool> refus[2];
    for (int k = 0; k < 2; ++k) {
        TReponse reponse;
        TKorClient* c = Client(port, reponse);
        c->Echange().SetDelaiMaximal(30000);
        Roles::IdentifierClient(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
        ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
        TCommunicationTcpClient* tcp = c->GetCommunicationTcpClient();
        auto suite = tcp->RemplacerOnReceptionReponseOrdre(nullptr);
        tcp->SetOnReceptionReponseOrdre([&refus, k, suite](const TypeInfosEchange& i, const QString& n,
                                                           const uint8_t* p, uint32_t t) {
            const QByteArray b(reinterpret_cast<const char*>(p), qsizetype(t));
            refus[k] << (b.contains(QByteArray("n\0o\0n\0", 6)) || b.contains("non"));
            if (suite)
                suite(i, n, p, t);
        });
    }
    static const int tailles[] = {20, 70000, 300, 4096, 150000, 5, 1024, 20000};
    constexpr int N = 40;
    std::vector<OrdrePossede> envoyes;
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < 2; ++k)
            envoyes.push_back(ordre(k, i % 5 == 3 ? QStringLiteral("erreur") : texte(i, tailles[(i + k) % 8])));
    ASSERT_TRUE(Attendre(
        [&] {
            return clients[0]->Echange().NombreOrdresEnAttente() == 0
                   && clients[1]->Echange().NombreOrdresEnAttente() == 0;
        },
        60000));
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(refus[k].size(), N) << k;
        for (int i = 0; i < N; ++i)
            EXPECT_EQ(refus[k][i], i % 5 == 3) << k << " " << i;
    }

    // The second client goes with large orders on their way.
    for (int i = 0; i < 10; ++i)
        envoyes.push_back(ordre(1, texte(i, 100000)));
    envoyes.clear();
    versServeur.removeLast();
    delete clients.takeLast();
    // The first is still served, and so is a newcomer.
    ClientServi(port);
    IPtr<IResultat> r;
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, texte(1, 50000));
    o->FInterlocuteur = versServeur[0];
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    Arreter();
}

// A logged-in client that sends orders asking for answers and never reads
// them, while the main server is stopped, then resumed: the relay holds it,
// the link is kept and another client is still served.
TEST_F(ProgrammeRelais, AClientThatDoesNotReadItsAnswersLeavesTheOthersServed)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    // The link's own mark (8 MiB) would let more through than this budget.
    env.insert(QStringLiteral("SORV_RELAIS_BUDGET_RECEPTION_MO"), QStringLiteral("10"));
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    int descripteur = -1;
    for (int k = 0; k < 2; ++k) {
        TReponse reponse;
        TKorClient* c = Client(port, reponse);
        Roles::IdentifierClient(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
        ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
        ASSERT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
        // The first client's socket, the only one to the relay yet.
        for (int fd = 3; k == 0 && fd < 4096 && descripteur < 0; ++fd) {
            sockaddr_in a{};
            socklen_t l = sizeof a;
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l) == 0 && a.sin_family == AF_INET
                && ntohs(a.sin_port) == port)
                descripteur = fd;
        }
    }
    ASSERT_GE(descripteur, 0);
    // The first client's frame of a test order asking for a 64 KiB answer
    // (letters at random: it does not shrink in its compression), as a
    // synchronous send asks.
    const QByteArray trame = TrameOrdre(QStringLiteral("echo:") + LettresAuHasard(64 * 1024), 0, true);
    ASSERT_FALSE(trame.isEmpty());
    // From now on nothing reads that connection: its client watches a
    // socket that stays silent, the test writes to it and never reads.
    const TConnexionReprise prise(descripteur);
    ASSERT_TRUE(prise.Prise());
    const int connexion = prise.Connexion;
    const int tampon = 16 * 1024;
    ASSERT_EQ(::setsockopt(connexion, SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon), 0);
    ::fcntl(connexion, F_SETFL, ::fcntl(connexion, F_GETFL) | O_NONBLOCK);

    // The main server stopped, 300 such orders (about 12 MiB), as fast as the
    // relay takes them.
    const auto pid = pid_t(pair.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    struct Reprise {
        pid_t Pid;
        ~Reprise() { ::kill(Pid, SIGCONT); }
    } reprise{pid};
    const QByteArray flot = trame.repeated(300);
    qsizetype envoye = 0;
    const auto ecrire = [&] {
        while (envoye < flot.size()) {
            const ssize_t n = ::send(connexion, flot.constData() + envoye, size_t(flot.size() - envoye), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            envoye += n;
        }
    };
    Attendre([&] { return ecrire(), false; }, 3000);
    ::kill(pid, SIGCONT);
    // The answers to what was carried reach the relay; the other client is
    // still read and served.
    Attendre([&] { return ecrire(), false; }, 1000);
    IPtr<IResultat> r;
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, QStringLiteral("erreur"));
    o->FInterlocuteur = versServeur[1];
    clients[1]->Echange().SetDelaiMaximal(10000);
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
    // Its client would never see the relay close a socket it no longer reads.
    versServeur.removeFirst();
    delete clients.takeFirst();
    Arreter();
}

// A logged-in client's order as large as a message may be, and its answer as
// large, go through the relay's bounds (the codec's room, the link's marks).
// A suite of its own: it runs beside the others, with its own time limit.
class ProgrammeRelaisMessageMaximal : public ProgrammeRelais {};

TEST_F(ProgrammeRelaisMessageMaximal, AnOrderAndAnAnswerOfTheLargestMessageSizeAreCarried)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    // Carrying, not speed, is under test: a sanitized build on two busy
    // cores takes minutes for such a message.
    clients.last()->Echange().SetDelaiMaximal(400000);
    // A byte a letter; the fields around the text take far less than 64 KiB
    // (64 KiB more is refused on the client as too large).
    const qsizetype lettres = TailleMaxMessage - 64 * 1024;
    QString texte(lettres, QLatin1Char('a'));
    for (qsizetype i = 0; i < lettres; i += 4099)
        texte[i] = QLatin1Char(char('b' + i % 23));
    texte.replace(0, 5, QStringLiteral("echo:"));
    {
        IPtr<IResultat> r;
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, texte);
        o->FInterlocuteur = versServeur.last();
        o->Executer(nullptr, 0, r);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->EstErreur());
        EXPECT_TRUE(r->GetMessage() == QStringView(texte).mid(5)) << r->GetMessage().size();
    }
    texte.clear();
    ClientServi(port);
    const QString tout = Arreter();
    EXPECT_FALSE(tout.contains(QStringLiteral("trop grand"))) << tout.toStdString();
}

// SIGTERM right after a large message has reached the relay, or has left
// the main server: what the relay was receiving when the stop came is handed
// over before it goes, a client's order to the main server and the main
// server's answer to the client (timing varies: each case several times).
// The relay still ends as a stop asked for.
// A suite of its own: it starts the relay twenty times.
using ProgrammeRelaisArret = ProgrammeRelais;

TEST_F(ProgrammeRelaisArret, WhatWasReceivedIsHandedOverBothWaysAtASigterm)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    // From here on the peer prints each test order it gets ("ORDRE") and
    // each disconnection notice.
    QStringList lignes;
    const auto lignesDuPair = [&](const char* ADebut) { return LignesDuPair(lignes, ADebut); };
    pair.write("retenir\nrelacher\n");
    ASSERT_TRUE(Attendre([&] { return lignesDuPair("RETENIR").size() == 1; }, 20000));

    // 4 Mi letters at random: the message does not shrink to nothing.
    const qsizetype lettres = 4 * 1024 * 1024;
    QString texte(lettres, QLatin1Char(' '));
    QRandomGenerator hasard(89);
    for (QChar& c : texte)
        c = QLatin1Char(char('a' + hasard.bounded(26)));
    const QString echo = QStringLiteral("echo:") + texte.left(lettres - 5);

    enum class TSens { Ordre, Reponse };
    const struct {
        TSens Sens;
        int EcartMs;
    } cas[] = {{TSens::Ordre, 0}, {TSens::Ordre, 20}, {TSens::Reponse, 0}, {TSens::Reponse, 20}};
    constexpr int Essais = 5;
    for (const auto& c : cas) {
        const std::string nom = std::string(c.Sens == TSens::Ordre ? "order" : "answer") + " +"
                                + std::to_string(c.EcartMs) + " ms";
        SCOPED_TRACE(nom);
        int reussis = 0;
        for (int essai = 0; essai < Essais; ++essai) {
            SCOPED_TRACE(essai);
            const uint16_t port = DemarrerRelaisLie(serveur);
            ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
            TReponse reponse;
            TKorClient* client = Client(port, reponse);
            client->Echange().SetDelaiMaximal(120000);
            Roles::IdentifierClient(client, QStringLiteral("DUPONT"), QStringLiteral("prof"));
            ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
            ASSERT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
            const int ordres = int(lignesDuPair("ORDRE ").size());
            const int notices = int(lignesDuPair("DECONNEXION ").size());
            const int reponses = int(lignesDuPair("REPONSE ").size());
            const qsizetype arrets = Journal().count(SArretDemande);
            const auto arreter = [&] {
                if (c.EcartMs > 0)
                    ::usleep(useconds_t(c.EcartMs) * 1000);
                ASSERT_EQ(::kill(pid_t(relais.processId()), SIGTERM), 0);
            };
            bool remis = false;
            if (c.Sens == TSens::Ordre) {
                // The test writes the order's frame on the client's
                // connection itself, the client kept off it: the frame has
                // reached the relay once its system has taken every byte.
                const QByteArray trame = TrameOrdre(texte);
                ASSERT_GT(trame.size(), 1024 * 1024);
                const int descripteur = DescripteurVers(port);
                ASSERT_GE(descripteur, 0);
                const TConnexionReprise prise(descripteur);
                ASSERT_TRUE(prise.Prise());
                const int connexion = prise.Connexion;
                qsizetype envoye = 0;
                while (envoye < trame.size()) {
                    const ssize_t n = ::send(connexion, trame.constData() + envoye, size_t(trame.size() - envoye),
                                             MSG_NOSIGNAL);
                    // The client's socket does not block: the rest goes as
                    // the relay reads.
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                        pollfd p{connexion, POLLOUT, 0};
                        ASSERT_GT(::poll(&p, 1, GardeAttenteMs), 0) << "the relay reads nothing";
                        continue;
                    }
                    ASSERT_GT(n, 0) << std::strerror(errno);
                    envoye += n;
                }
                ASSERT_TRUE(Attendre([&] {
                    int enAttente = -1;
                    return ::ioctl(connexion, SIOCOUTQ, &enAttente) == 0 && enAttente == 0;
                }));
                arreter();
                // The main server prints the order as it processes it, before
                // the relay's notice that comes behind it.
                Attendre([&] {
                    return lignesDuPair("ORDRE ").size() > qsizetype(ordres)
                           || (relais.state() == QProcess::NotRunning
                               && lignesDuPair("DECONNEXION ").size() > qsizetype(notices));
                }, 60000);
                const QStringList o = lignesDuPair("ORDRE ");
                remis = o.size() == ordres + 1 && o.last().endsWith(QStringLiteral(" %1").arg(lettres));
                // Its client would never see the relay close a socket it no
                // longer reads.
                versServeur.removeFirst();
                delete clients.takeFirst();
            } else {
                TCommunicationTcpClient* tcp = client->GetCommunicationTcpClient();
                qsizetype recu = -1;
                auto suite = tcp->RemplacerOnReceptionReponseOrdre(nullptr);
                tcp->SetOnReceptionReponseOrdre(
                    [&recu, suite](const TypeInfosEchange& i, const QString& n, const uint8_t* p, uint32_t t) {
                        recu = qsizetype(t);
                        if (suite)
                            suite(i, n, p, t);
                    });
                OrdrePossede o(New<TOrdreEssai>(false));
                o->SetParametreString(1, echo);
                o->FInterlocuteur = versServeur[0];
                IPtr<IResultat> r;
                o->Executer(TComportementAsynchrone::Comportement(), 0, r);
                // The main server has sent its answer.
                ASSERT_TRUE(Attendre([&] { return lignesDuPair("REPONSE ").size() > qsizetype(reponses); }, 120000));
                arreter();
                Attendre([&] { return recu >= 0 || !client->GetTcpActif(); }, 60000);
                remis = recu >= lettres;
                EXPECT_TRUE(Attendre([&] { return !client->GetTcpActif(); }));
                o.reset();
                versServeur.removeFirst();
                delete clients.takeFirst();
            }
            EXPECT_TRUE(remis) << lignes.mid(std::max<qsizetype>(0, lignes.size() - 6)).join('\n').toStdString()
                               << relais.readAllStandardError().toStdString();
            reussis += remis;
            // The relay ends as a stop asked for.
            EXPECT_TRUE(Attendre([this] { return relais.state() == QProcess::NotRunning; }));
            EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(relais.exitCode(), 0);
            const QString journal = Journal();
            EXPECT_GT(journal.count(SArretDemande), arrets) << journal.toStdString();
            sortie.clear();
        }
        std::printf("[ %s ] %d of %d handed over\n", nom.c_str(), reussis, Essais);
        EXPECT_EQ(reussis, Essais);
    }
}

// A stalled main server: a client that leaves before its ident arrives is
// released there once the ident comes.
TEST_F(ProgrammeRelais, AClientGoneBeforeItsMainServerIdentIsReleasedThere)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    QStringList lignes;
    const auto lignesDuPair = [&](const char* ADebut) { return LignesDuPair(lignes, ADebut); };
    pair.write("retenir\n");
    ASSERT_TRUE(Attendre([&] { return lignesDuPair("RETENIR").size() == 1; }, 20000));
    const auto connecter = [&] {
        auto* c = new TKorClient;
        clients << c;
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
        return c;
    };
    TKorClient* parti = connecter();
    ASSERT_TRUE(Attendre([&] { return lignesDuPair("PORTEE ").size() == 1; }, 20000));
    const QString identParti = lignesDuPair("PORTEE ")[0].split(QLatin1Char(' ')).value(2);
    ASSERT_FALSE(identParti.isEmpty());
    clients.removeOne(parti);
    delete parti;
    // A second client's request reaches the main server after the relay
    // saw the first one's close.
    TKorClient* reste = connecter();
    ASSERT_TRUE(Attendre([&] { return lignesDuPair("PORTEE ").size() == 2; }, 20000));
    pair.write("relacher\n");
    EXPECT_TRUE(Attendre([&] { return lignesDuPair("DECONNEXION ").contains("DECONNEXION " + identParti + " 1"); },
                         20000))
        << lignes.join(QLatin1Char('\n')).toStdString();
    // The one that stayed is served.
    EXPECT_TRUE(Attendre([reste] { return reste->GetIdentConnexionDirecte() != 0; }, 20000));
    const QString identReste = lignesDuPair("PORTEE ")[1].split(QLatin1Char(' ')).value(2);
    for (const QString& l : lignesDuPair("DECONNEXION "))
        EXPECT_NE(l.split(QLatin1Char(' ')).value(1), identReste);
    Arreter();
}

// Raw frames from a client that speaks the wire itself, from an address
// that is not privileged (the settings' default privileges 127.0.0.1): a
// message whose stream holds 3 bytes after its parameters is served, again
// and again; a stream whose check was cut is malformed, and the address is
// blacklisted for it (for less than a minute at the default level), as the
// journal tells.
TEST_F(ProgrammeRelais, AStreamCutShortIsMalformedAndAPaddedMessageIsServed)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();

    const QHostAddress client(QStringLiteral("127.0.0.2"));
    // CM_DEMANDER_HOST with the ident the relay gives, n = 0, then AA BB CC,
    // compressed by plain zlib; ACoupe bytes of its Adler-32 check cut.
    const auto ordre = [](const TypeInfosEchange& AInfos, int ACoupe) {
        QByteArray m = Hex("0100 03000000 00000000 00 00000000 AABBCC");
        qToLittleEndian<int32_t>(AInfos.IdentConnexion, m.data() + 6);
        m[10] = char(AInfos.Genre);
        uLongf n = compressBound(uLong(m.size()));
        QByteArray z(int64_t(n), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(m.constData()),
                  uLong(m.size()), 6);
        z.truncate(int64_t(n) - ACoupe);
        return Trame(1, z);
    };
    // A connection of its own sends the order once the relay has given its
    // ident; whether the host record comes back for it.
    const auto servi = [&](int ACoupe) {
        QTcpSocket s;
        EXPECT_TRUE(s.bind(client));
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(GardeDemarrageMs))
            return false;
        TCodecTrame codec;
        auto* b = new TBufferDynamique;
        bool envoye = false;
        bool hote = false;
        Attendre([&] {
            b->Put(s.readAll());
            TMessageRecu m;
            QString raison;
            while (codec.ExtraireMessage(*b, FluxFormat(1), m, raison) == TypeExtraction::Message) {
                if (m.OrdreId == CM_ENVOYER_IDENT_CONNEXION) {
                    s.write(ordre(m.InfosEchange, ACoupe));
                    envoye = true;
                }
                hote = hote || m.OrdreId == CM_ENVOYER_HOST;
            }
            // The cut one is only sent.
            return hote || (ACoupe > 0 && envoye && s.bytesToWrite() == 0) ||
                   s.state() != QAbstractSocket::ConnectedState;
        });
        s.waitForBytesWritten(GardeDemarrageMs);
        b->ReleaseRef();
        return hote;
    };
    for (int fois = 0; fois < 3; ++fois)
        EXPECT_TRUE(servi(0)) << fois;
    // Its check cut by 4 bytes: not served, and from then on the address is
    // let go at accept.
    servi(4);
    EXPECT_TRUE(Attendre([&] { return !servi(0); }));
    Arreter();
    const QString journal = Journal();
    const QStringList blacklistage = journal.split(QLatin1Char('\n')).filter(QStringLiteral("\"Blacklistage\""));
    ASSERT_EQ(blacklistage.size(), 1) << journal.toStdString();
    EXPECT_TRUE(blacklistage[0].contains(QStringLiteral("Flux compressé invalide (incomplet)")))
        << blacklistage[0].toStdString();
    EXPECT_TRUE(blacklistage[0].contains(QStringLiteral("127.0.0.2"))) << blacklistage[0].toStdString();
}

// A connection that does not log in is closed when its time to log in ends,
// the dead-client setting off; a client that logged in is kept and served.
TEST_F(ProgrammeRelais, AConnectionThatDoesNotLogInIsClosedAtTheGraceTime)
{
    constexpr int Delai = 4000;
    env.insert(QStringLiteral("SORV_RELAIS_DELAI_LOGIN_MS"), QString::number(Delai));
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    // Logged in first: its own time ends before the silent one's.
    ClientServi(port);
    QTcpSocket silencieux;
    QElapsedTimer t;
    t.start();
    silencieux.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(silencieux.waitForConnected(GardeDemarrageMs));
    ASSERT_TRUE(Attendre([&] {
        silencieux.readAll();
        return silencieux.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_GE(t.elapsed(), Delai);
    ASSERT_TRUE(clients.last()->GetTcpActif());
    IPtr<IResultat> r;
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, QStringLiteral("encore"));
    o->FInterlocuteur = versServeur.last();
    o->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    Arreter();
}

// Out of descriptors: the relay says so once in its journal, at error
// level, with its limit; the client logged in before is served throughout;
// a newcomer waits and is served once descriptors come back.
TEST_F(ProgrammeRelais, OutOfDescriptorsItSaysSoOnceServesItsClientsAndTakesNewcomersOnceFreed)
{
    constexpr rlim_t Limite = 160;
    rlimit ici{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ici), 0);
    if (ici.rlim_cur < 2 * Limite)
        GTEST_SKIP() << "this process's own limit of open files is too low";
    // Descriptors of this process, closed at the end whatever happens.
    struct TDescripteurs {
        std::vector<int> fds;
        ~TDescripteurs() { Fermer(); }
        void Fermer()
        {
            for (int fd : fds)
                ::close(fd);
            fds.clear();
        }
    } muets, ecoute;
    // The system log's socket, the test's own.
    const QByteArray cheminSyslog = QFile::encodeName(Chemin("syslog"));
    const int syslog = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(syslog, 0);
    ecoute.fds.push_back(syslog);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    ASSERT_LT(size_t(cheminSyslog.size()), sizeof a.sun_path);
    std::memcpy(a.sun_path, cheminSyslog.constData(), size_t(cheminSyslog.size()));
    ASSERT_EQ(::bind(syslog, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    env.insert(QStringLiteral("SORV_SYSLOG_SOCKET"), QFile::decodeName(cheminSyslog));
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    // Its own limit, soft and hard: the program raises the soft one.
    relais.setChildProcessModifier([] {
        rlimit l{Limite, Limite};
        ::setrlimit(RLIMIT_NOFILE, &l);
    });
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    TKorClient* servi = clients.last();
    const IPtr<IInterlocuteur> versServi = versServeur.last();
    const auto repondu = [&](const QString& ATexte) {
        IPtr<IResultat> r;
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, ATexte);
        o->FInterlocuteur = versServi;
        o->Executer(nullptr, 0, r);
        return r && !r->EstErreur();
    };
    ASSERT_TRUE(repondu(QStringLiteral("avant")));

    // More connections than the relay has descriptors: those it cannot take
    // wait in the system's queue. Each from an address of its own, as no
    // limit per address applies then.
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(port);
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> enCours;
    for (rlim_t i = 0; i < Limite + 16; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        muets.fds.push_back(fd);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(0x7F000100u + uint32_t(i));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source), 0) << std::strerror(errno);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0)
            continue;
        ASSERT_EQ(errno, EINPROGRESS) << std::strerror(errno);
        enCours.push_back({fd, POLLOUT, 0});
    }
    QElapsedTimer t;
    t.start();
    while (!enCours.empty() && t.elapsed() < GardeAttenteMs)
        ReleverConnexions(enCours, 100);
    const QString ligneSignal = QStringLiteral("faute de descripteurs");
    const auto lignes = [&] { return Journal().split(QLatin1Char('\n')).filter(ligneSignal); };
    ASSERT_TRUE(Attendre([&] { return !lignes().isEmpty() || relais.state() == QProcess::NotRunning; }));
    ASSERT_FALSE(lignes().isEmpty()) << relais.readAllStandardError().toStdString() << Journal().toStdString();

    // Served throughout the shortage, one order after another over more
    // than two of the listener's pauses of a second, each ending in a
    // refused accept.
    t.restart();
    int ordres = 0;
    bool tousServis = true;
    while (t.elapsed() < 2500 && tousServis)
        tousServis = repondu(QStringLiteral("encore %1").arg(++ordres));
    EXPECT_TRUE(tousServis) << ordres;
    EXPECT_TRUE(servi->GetTcpActif());
    // A newcomer waits behind the queue.
    TReponse reponse;
    TKorClient* nouveau = Client(port, reponse, false);
    const QStringList pendant = lignes();

    // Descriptors back: the queue is taken, the newcomer last, and served.
    muets.Fermer();
    ASSERT_TRUE(Attendre([nouveau] { return nouveau->GetIdentConnexionDirecte() != 0; }))
        << relais.readAllStandardError().toStdString();
    Roles::IdentifierClient(nouveau, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    EXPECT_TRUE(repondu(QStringLiteral("enfin")));

    // In the system log too, once.
    QStringList journalSysteme;
    char b[4096];
    for (ssize_t n; (n = ::recv(syslog, b, sizeof b, MSG_DONTWAIT)) > 0;)
        journalSysteme << QString::fromUtf8(b, int(n));
    EXPECT_EQ(journalSysteme.filter(ligneSignal).size(), 1) << journalSysteme.join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(pendant.size(), 1) << pendant.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pendant[0].contains(SJournalAnomalie)) << pendant[0].toStdString();
    EXPECT_TRUE(pendant[0].contains(QStringLiteral("limite du processus : %1").arg(Limite)))
        << pendant[0].toStdString();
    EXPECT_EQ(lignes().size(), 1);
    Arreter();
}

// A server-kind client connects through the relay to a main server whose
// host record names its profile, is taken for a server (its host record
// answered), and leaves; a client is then served, and leaves. The peer's
// lines up to the moment it was told the server's connection was gone, and
// all of them at the end; the relay's error output until then.
struct TPassageServeur {
    QStringList AvantDepart;
    QStringList Toutes;
    QString ErreursRelais;
};

class ServeurQuiPart : public ProgrammeRelais {
protected:
    TPassageServeur Passage(const QStringList& AVariables)
    {
        TPassageServeur r;
        const uint16_t serveur = DemarrerPair(AVariables);
        EXPECT_NE(serveur, 0);
        const uint16_t port = DemarrerRelaisLie(serveur);
        EXPECT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
        if (serveur == 0 || port == 0)
            return r;
        const auto lignes = [&](const QString& ADebut) {
            while (pair.canReadLine())
                r.Toutes << QString::fromUtf8(pair.readLine().trimmed());
            return r.Toutes.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(ADebut)));
        };
        // The relay's base has loaded the services the peer offers: the
        // proxies of its own list, then of its base's.
        const QString gestion = QStringLiteral("INVOCATION {0EC02013-FAA4-4916-BCD2-556B43D6F34E} 3");
        EXPECT_TRUE(Attendre([&] { return lignes(gestion).size() == 2; }, 20000)) << r.Toutes.join('\n').toStdString();
        // From here on the peer names carried connections and their ends.
        pair.write("retenir\n");
        EXPECT_TRUE(Attendre([&] { return lignes(QStringLiteral("RETENIR")).size() == 1; }, 20000));
        pair.write("relacher\n");

        auto* s = new TKorClient;
        clients << s;
        s->SetGenreApplication(TypeGenreProcess::GP_Serveur);
        bool hote = false;
        s->SetSurReceptionHostServeur([&hote](TCommunicationIp*, int32_t, const TypeEnvoiHostServeur&) {
            hote = true;
            return true;
        });
        s->Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
        EXPECT_TRUE(Attendre([&] { return hote; }, 20000));
        EXPECT_TRUE(Attendre([&] { return lignes(QStringLiteral("PORTEE ")).size() == 1; }, 20000));
        const QString ident = lignes(QStringLiteral("PORTEE ")).value(0).split(QLatin1Char(' ')).value(2);
        clients.removeOne(s);
        delete s;
        const QString depart = QStringLiteral("DECONNEXION %1 ").arg(ident);
        EXPECT_TRUE(Attendre([&] { return !lignes(depart).isEmpty(); }, 20000)) << r.Toutes.join('\n').toStdString();
        r.AvantDepart = r.Toutes;
        // The relay goes on.
        ClientServi(port);
        EXPECT_TRUE(Attendre([&] { return lignes(QStringLiteral("PORTEE ")).size() == 2; }, 20000));
        const QString client = lignes(QStringLiteral("PORTEE ")).value(1).split(QLatin1Char(' ')).value(2);
        versServeur.clear();
        delete clients.takeLast();
        EXPECT_TRUE(Attendre([&] { return !lignes(QStringLiteral("DECONNEXION %1 ").arg(client)).isEmpty(); }, 20000));
        r.ErreursRelais = QString::fromUtf8(relais.readAllStandardError());
        Arreter();
        lignes(QString());
        r.Toutes << QString::fromUtf8(pair.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }
};

// The relay tells the main server's server-profile service, once, by its
// second operation: (the profile's article number, 0x7FFFFFFF, 0, 0); the
// plain client that leaves afterwards is not told.
TEST_F(ServeurQuiPart, TheProfileServiceIsCalledOnceWithTheProfilesNumber)
{
    const TPassageServeur p =
        Passage({QStringLiteral("SORV_PAIR_PROFIL_CHARGE"), QStringLiteral("SORV_PAIR_SERVICE_PROFIL")});
    // Profile 1 is the first article of both bases' profiles.
    EXPECT_EQ(p.AvantDepart.filter(QStringLiteral("PROFIL ")), QStringList{QStringLiteral("PROFIL 2 1 2147483647 0 0")})
        << p.Toutes.join('\n').toStdString();
    EXPECT_EQ(p.Toutes.filter(QStringLiteral("PROFIL ")).size(), 1) << p.Toutes.join('\n').toStdString();
    EXPECT_EQ(p.Toutes.filter(QStringLiteral("INVOCATION {AA820998-673C-4D16-BA8B-F68655C0ADF6} 4")).size(), 1)
        << p.Toutes.join('\n').toStdString();
}

// A profile that is not loaded: nothing is sent.
TEST_F(ServeurQuiPart, NothingIsSentForAProfileThatIsNotLoaded)
{
    const TPassageServeur p =
        Passage({QStringLiteral("SORV_PAIR_PROFIL_CHARGE=0"), QStringLiteral("SORV_PAIR_SERVICE_PROFIL")});
    EXPECT_TRUE(p.Toutes.filter(QStringLiteral("{AA820998-673C-4D16-BA8B-F68655C0ADF6}")).isEmpty())
        << p.Toutes.join('\n').toStdString();
    EXPECT_TRUE(p.Toutes.filter(QStringLiteral("PROFIL ")).isEmpty());
    EXPECT_FALSE(p.ErreursRelais.contains(QStringLiteral("server profile"))) << p.ErreursRelais.toStdString();
}

// A main server that offers its users-base services but not that one: the
// relay sends nothing for it, raises nothing, and goes on.
TEST_F(ServeurQuiPart, NothingIsSentWithoutTheProfileService)
{
    const TPassageServeur p =
        Passage({QStringLiteral("SORV_PAIR_PROFIL_CHARGE"), QStringLiteral("SORV_PAIR_SERVICES_BASE")});
    // Its base services were reached: the relay loaded their proxies.
    EXPECT_FALSE(p.Toutes.filter(QStringLiteral("INVOCATION ")).isEmpty()) << p.Toutes.join('\n').toStdString();
    EXPECT_TRUE(p.Toutes.filter(QStringLiteral("{AA820998-673C-4D16-BA8B-F68655C0ADF6}")).isEmpty())
        << p.Toutes.join('\n').toStdString();
    EXPECT_TRUE(p.Toutes.filter(QStringLiteral("PROFIL ")).isEmpty());
    EXPECT_FALSE(p.ErreursRelais.contains(QStringLiteral("server profile"))) << p.ErreursRelais.toStdString();
}

// Started under a low soft limit of open files, the program raises it to
// the hard limit: one descriptor per client.
TEST_F(ProgrammeRelais, RaisesItsOpenFileLimitToTheHardLimit)
{
    rlimit limite{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limite), 0);
    if (limite.rlim_max <= 256)
        GTEST_SKIP() << "hard limit too low to be lowered under";
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    relais.setChildProcessModifier([] {
        rlimit l{};
        ::getrlimit(RLIMIT_NOFILE, &l);
        l.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &l);
    });
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    QFile f(QStringLiteral("/proc/%1/limits").arg(relais.processId()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList champs;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("Max open files"))
            champs = QString::fromLatin1(l.mid(14)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(champs.size(), 2);
    EXPECT_EQ(champs[0], champs[1]);
    EXPECT_EQ(champs[1], limite.rlim_max == RLIM_INFINITY ? QStringLiteral("unlimited")
                                                          : QString::number(qulonglong(limite.rlim_max)));
    Arreter();
}

TEST_F(ProgrammeRelais, OnlyTheExactConfigurationWordStartsTheTool)
{
    // In lower case it is the relay's line, and not a valid address.
    int code = -1;
    Lancer({QStringLiteral("config_admin_windows"), QStringLiteral("x")}, code);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(erreurs.contains(QStringLiteral("Adresse du serveur principal incorrecte"))) << erreurs.toStdString();
    // With a third argument it is no longer the tool's line either.
    Lancer({QStringLiteral("CONFIG_ADMIN_WINDOWS"), QStringLiteral("x"), QStringLiteral("y")}, code);
    EXPECT_EQ(code, 2);
}

TEST_F(ProgrammeRelais, ABadCommandLineStartsNothing)
{
    int code = -1;
    Lancer({QStringLiteral("127.0.0.1\nExecStartPre=/bin/true"), QStringLiteral("49500"),
            QStringLiteral("-FichierMotDePasse"), motDePasse, QStringLiteral("-InstallerService")},
           code);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(erreurs.contains(QStringLiteral("Adresse du serveur principal incorrecte"))) << erreurs.toStdString();
    EXPECT_TRUE(QDir(Chemin("unites")).entryList(QDir::Files).isEmpty());
    // A password file others can read is refused before anything is written.
    ::chmod(QFile::encodeName(motDePasse).constData(), 0644);
    Lancer({QStringLiteral("127.0.0.1"), QStringLiteral("49500"), QStringLiteral("-FichierMotDePasse"), motDePasse,
            QStringLiteral("-InstallerService")},
           code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(erreurs.contains(QStringLiteral("chmod 600"))) << erreurs.toStdString();
    EXPECT_TRUE(QDir(Chemin("unites")).entryList(QDir::Files).isEmpty());
}

TEST_F(ProgrammeRelais, InstalledServiceKeepsThePasswordOffItsCommandLine)
{
    int code = -1;
    Lancer({QStringLiteral("127.0.0.1"), QStringLiteral("49500"), QStringLiteral("-FichierMotDePasse"), motDePasse,
            QStringLiteral("-InstallerService")},
           code);
    ASSERT_EQ(code, 0) << erreurs.toStdString();
    const QString unite = Unite();
    ASSERT_FALSE(unite.isEmpty());
    QFile f(unite);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texte = QString::fromUtf8(f.readAll());
    const QString nom = QFileInfo(unite).completeBaseName();
    EXPECT_TRUE(nom.startsWith(QStringLiteral("RelaisSorv")));
    EXPECT_TRUE(texte.contains(QStringLiteral("\"127.0.0.1\" \"49500\" \"-svc\""))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("LoadCredential=")));
    EXPECT_FALSE(texte.contains(QStringLiteral("secret-spr")));
    // The credential: readable by its owner alone, the password enciphered.
    const QString secret = QDir(Chemin("secrets")).filePath(nom + QStringLiteral(".cred"));
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    QFile cred(secret);
    ASSERT_TRUE(cred.open(QIODevice::ReadOnly));
    const QByteArray contenu = cred.readAll();
    EXPECT_FALSE(contenu.contains("secret-spr"));
    TypeMotDePasseChiffre mdp;
    mdp.DepuisChaineHexa(QString::fromLatin1(contenu.trimmed()));
    EXPECT_TRUE(mdp.MemeValeurQue(QStringLiteral("secret-spr")));

    Lancer({QStringLiteral("-DesinstallerService")}, code);
    EXPECT_EQ(code, 0) << erreurs.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unite));
    EXPECT_FALSE(QFileInfo::exists(secret));
}

TEST_F(ProgrammeRelais, ServiceRunReadsItsCredential)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    int code = -1;
    Lancer({QStringLiteral("127.0.0.1"), QString::number(serveur), QStringLiteral("-FichierMotDePasse"), motDePasse,
            QStringLiteral("-InstallerService")},
           code);
    ASSERT_EQ(code, 0) << erreurs.toStdString();
    const QString unite = Unite();
    ASSERT_FALSE(unite.isEmpty());
    const QString secret = QDir(Chemin("secrets")).filePath(QFileInfo(unite).completeBaseName() + ".cred");
    // A second installation is refused and leaves the first one's
    // credential where the service reads it.
    Lancer({QStringLiteral("127.0.0.1"), QString::number(serveur), QStringLiteral("-FichierMotDePasse"), motDePasse,
            QStringLiteral("-InstallerService")},
           code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(erreurs.contains(QStringLiteral("existe déjà"))) << erreurs.toStdString();
    EXPECT_TRUE(QFileInfo::exists(secret));
    // As systemd starts it: the credential in its own folder, the stop
    // through the service's handler.
    QDir().mkpath(Chemin("credentials"));
    ASSERT_TRUE(QFile::rename(secret, Chemin("credentials/korvane")));
    env.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), Chemin("credentials"));
    env.insert(QStringLiteral("INVOCATION_ID"), QStringLiteral("essai"));
    const uint16_t port =
        DemarrerRelais({QStringLiteral("127.0.0.1"), QString::number(serveur), QStringLiteral("-svc"),
                        QStringLiteral("-Parametres"), Chemin("service.xcfg"), QStringLiteral("-PortRelais"),
                        QStringLiteral("0"), QStringLiteral("-PortUdpRelais"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    Arreter();
}

// A main server that answers the server profiles with an error result still
// gets the relay's login.
TEST_F(ProgrammeRelais, LogsInWhenTheServerProfilesAnswerIsAnError)
{
    const uint16_t serveur = DemarrerPair({QStringLiteral("SORV_PAIR_PROFILS_EN_ERREUR")});
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    Arreter();
}

// The whole users base the main server gives cannot be read: the journal
// says so and the relay asks for it again.
TEST_F(ProgrammeRelais, AnUnreadableUsersBaseIsJournalledAndAskedForAgain)
{
    const uint16_t serveur = DemarrerPair({QStringLiteral("SORV_PAIR_BASE_ILLISIBLE")});
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    // The login's request, then one more: both answered zero-filled.
    QStringList lignes;
    ASSERT_TRUE(Attendre(
        [&] {
            while (pair.canReadLine())
                lignes << QString::fromUtf8(pair.readLine().trimmed());
            return lignes.contains(QStringLiteral("BASE ILLISIBLE 2"));
        },
        20000))
        << lignes.join('\n').toStdString();
    const QString attendu = SBaseRecueIllisible.left(SBaseRecueIllisible.indexOf(QLatin1String("%s")));
    ASSERT_TRUE(Attendre([&] { return Journal().count(attendu) >= 2; }, 20000)) << Journal().toStdString();
    Arreter();
}


// The address the system gives a listening TCP port ("0100007F" for
// 127.0.0.1), empty when nothing listens there.
QString AdresseEcouteTcp(uint16_t APort)
{
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString port = QStringLiteral("%1").arg(APort, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray& ligne : f.readAll().split('\n')) {
        const QList<QByteArray> champs = ligne.simplified().split(' ');
        // sl local_address rem_address st ...; 0A is LISTEN.
        if (champs.size() > 3 && champs[3] == "0A" && champs[1].endsWith(':' + port.toLatin1()))
            return QString::fromLatin1(champs[1].left(champs[1].indexOf(':')));
    }
    return {};
}

// The main-server peer publishes its users' passwords: loopback unless told.
TEST(PairServeurPrincipal, ListensOnLoopbackUnlessGivenAnAddress)
{
    struct Cas {
        QStringList arguments;
        const char* adresse;
    };
    const Cas cas[] = {
        {{}, "0100007F"},
        {{QStringLiteral("Essai")}, "0100007F"},
        {{QStringLiteral("-Ecoute"), QStringLiteral("0.0.0.0")}, "00000000"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess pair;
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), c.arguments);
        ASSERT_TRUE(pair.waitForStarted(5000));
        ASSERT_TRUE(Attendre([&] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; }));
        const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
        ASSERT_EQ(ligne.size(), 2);
        EXPECT_EQ(AdresseEcouteTcp(ligne[1].toUShort()), QString::fromLatin1(c.adresse));
        pair.closeWriteChannel();
        if (!pair.waitForFinished(10000))
            pair.kill();
    }
}

// What the operator sees: the link, its login, both listening ports.
TEST_F(ProgrammeRelais, PrintsTheLinkTheLoginAndBothPorts)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ASSERT_GE(sortie.size(), 4) << sortie.join('\n').toStdString();
    const QStringList fin = sortie.mid(sortie.size() - 4);
    EXPECT_EQ(fin[0], QStringLiteral("LIEN 127.0.0.1:%1").arg(serveur));
    EXPECT_EQ(fin[1], QStringLiteral("CONNEXION INV étendu par SPR"));
    EXPECT_TRUE(fin[2].startsWith(QStringLiteral("ECOUTE UDP "))) << fin[2].toStdString();
    EXPECT_NE(fin[2].mid(11).toUShort(), 0);
    EXPECT_EQ(fin[3], QStringLiteral("ECOUTE TCP %1").arg(port));
    // A main server that offers no users-base services is no fault to report.
    const QString tout = Arreter();
    EXPECT_FALSE(tout.contains(QStringLiteral("sorv.exceptions"))) << tout.toStdString();
}

// The help names the files the relay writes, as they are for this user:
// the journal and the settings' copy that a run has just written.
TEST_F(ProgrammeRelais, HelpNamesTheJournalAndTheSettingsCopyTheRelayWrites)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    ASSERT_NE(DemarrerRelaisLie(serveur), 0)
        << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    Arreter();
    const auto fichiers = [](const QString& ADossier, const QString& AFiltre) {
        QStringList r;
        QDirIterator i(ADossier, {AFiltre}, QDir::Files, QDirIterator::Subdirectories);
        while (i.hasNext())
            r << i.next();
        return r;
    };
    const QStringList journaux = fichiers(Chemin("XDG_DATA_HOME"), QStringLiteral("Journal.log"));
    const QStringList copies = fichiers(Chemin("XDG_DATA_DIRS"), QStringLiteral("*.mxcfg"));
    ASSERT_EQ(journaux.size(), 1);
    ASSERT_EQ(copies.size(), 1);

    int code = -1;
    Lancer({QStringLiteral("--help")}, code);
    EXPECT_EQ(code, 0);
    const QString aide = sortie.join(QLatin1Char('\n'));
    EXPECT_TRUE(aide.contains(QStringLiteral("journal       ") + journaux[0] + QLatin1Char('\n')))
        << aide.toStdString();
    EXPECT_TRUE(aide.contains(QStringLiteral("syslog"))) << aide.toStdString();
    EXPECT_TRUE(aide.contains(QStringLiteral("copie par version ") + copies[0] + QLatin1Char('\n')))
        << aide.toStdString();
    EXPECT_TRUE(aide.contains(QStringLiteral("paramètres    %1/sorv-relay.xcfg")
                                  .arg(QFileInfo(QStringLiteral(SORV_RELAIS)).absolutePath())))
        << aide.toStdString();
}

TEST_F(ProgrammeRelais, HelpPrintsTheUsageAndSucceeds)
{
    struct Cas {
        QStringList arguments;
        int code;
    };
    // No display: nothing here may open the windows.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const Cas cas[] = {
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("127.0.0.1"), QStringLiteral("49500"), QStringLiteral("--help")}, 0},
        // After "--" nothing is the program's.
        {{QStringLiteral("--"), QStringLiteral("--help")}, 2},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        int code = -1;
        Lancer(c.arguments, code);
        EXPECT_EQ(code, c.code) << erreurs.toStdString();
        const QString usage = sortie.join(QLatin1Char('\n')) + erreurs;
        EXPECT_TRUE(usage.contains(QStringLiteral("Usage :"))) << usage.toStdString();
        if (c.code == 0) {
            EXPECT_TRUE(sortie.join(QLatin1Char('\n')).startsWith(QStringLiteral("Usage :")));
            EXPECT_TRUE(erreurs.isEmpty()) << erreurs.toStdString();
        }
    }
}

// A main server nobody answers: the reason carries this system's error
// number and text.
TEST_F(ProgrammeRelais, ARefusedLinkShowsThisSystemsErrorNumber)
{
    uint16_t libre = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        libre = s.serverPort();
    }
    relais.setProcessEnvironment(env);
    relais.start(QStringLiteral(SORV_RELAIS),
                 {QStringLiteral("127.0.0.1"), QString::number(libre), QStringLiteral("-FichierMotDePasse"),
                  motDePasse, QStringLiteral("-Parametres"), Chemin("relais.xcfg"), QStringLiteral("-PortRelais"),
                  QStringLiteral("0"), QStringLiteral("-PortUdpRelais"), QStringLiteral("0")});
    ASSERT_TRUE(relais.waitForStarted(5000));
    const QString attendu = QStringLiteral("(erreur n° %1 : %2)")
                                .arg(ECONNREFUSED)
                                .arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
    QString lu;
    EXPECT_TRUE(Attendre(
        [&] {
            lu += QString::fromUtf8(relais.readAllStandardError());
            return lu.contains(attendu) || relais.state() == QProcess::NotRunning;
        },
        20000));
    EXPECT_TRUE(lu.contains(attendu)) << lu.toStdString();
    EXPECT_FALSE(lu.contains(QStringLiteral("10061"))) << lu.toStdString();
    Arreter();
}

// A listening port already taken: the message, then which port and the
// system's reason on the error output and in the journal. Headless, in the
// foreground as in the service, the relay then ends in failure (systemd's
// restart policy applies to the service).
TEST_F(ProgrammeRelais, ATakenPortIsNamedWithItsReasonAndEndsTheHeadlessRun)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    // The service's credential, as systemd hands it over.
    TypeMotDePasseChiffre mdp;
    mdp.SetEnClair(QStringLiteral("secret-spr"));
    QDir().mkpath(Chemin("credentials"));
    QFile cred(Chemin("credentials/korvane"));
    ASSERT_TRUE(cred.open(QIODevice::WriteOnly));
    cred.write(mdp.VersChaineHexa().toLatin1());
    cred.close();

    struct Cas {
        bool tcp;
        bool service;
    };
    const Cas cas[] = {{true, false}, {false, false}, {true, true}};
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.tcp ? "TCP" : "UDP") + (c.service ? " service" : ""));
        // Held without sharing, as another program would.
        QTcpServer tcp;
        QUdpSocket udp;
        uint16_t pris = 0;
        if (c.tcp) {
            ASSERT_TRUE(tcp.listen(QHostAddress::AnyIPv4, 0));
            pris = tcp.serverPort();
        } else {
            ASSERT_TRUE(udp.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
            pris = udp.localPort();
        }
        QProcessEnvironment e = env;
        QStringList arguments{QStringLiteral("127.0.0.1"), QString::number(serveur)};
        if (c.service) {
            e.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), Chemin("credentials"));
            e.insert(QStringLiteral("INVOCATION_ID"), QStringLiteral("essai"));
            arguments << QStringLiteral("-svc");
        } else {
            arguments << QStringLiteral("-FichierMotDePasse") << motDePasse;
        }
        arguments << QStringLiteral("-Parametres") << Chemin((QByteArray("relais") + QByteArray::number(++n) + ".xcfg").constData())
                  << QStringLiteral("-PortRelais") << (c.tcp ? QString::number(pris) : QStringLiteral("0"))
                  << QStringLiteral("-PortUdpRelais") << (c.tcp ? QStringLiteral("0") : QString::number(pris));
        relais.setProcessEnvironment(e);
        relais.start(QStringLiteral(SORV_RELAIS), arguments);
        ASSERT_TRUE(relais.waitForStarted(5000));
        const QString cause = QStringLiteral("port %1 %2, erreur n° %3 : %4")
                                  .arg(c.tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"))
                                  .arg(pris)
                                  .arg(EADDRINUSE)
                                  .arg(QString::fromLocal8Bit(std::strerror(EADDRINUSE)));
        QString lu;
        const auto termine = [&] {
            lu += QString::fromUtf8(relais.readAllStandardError());
            return lu.contains(QStringLiteral("Impossible d'activer le relais. Vérifiez vos paramètres de connexion."))
                   && lu.contains(cause);
        };
        EXPECT_TRUE(Attendre(termine, 30000)) << lu.toStdString();
        // Ends by itself, in failure.
        EXPECT_TRUE(Attendre([this] { return relais.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(relais.exitCode(), 1);
        EXPECT_FALSE(relais.readAllStandardOutput().contains("ECOUTE TCP"));
        // The journal says the same.
        QString journal;
        QDirIterator it(dossier.path(), {QStringLiteral("Journal*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                journal += QString::fromUtf8(f.readAll());
        }
        EXPECT_TRUE(journal.contains(QStringLiteral("port %1 %2, erreur n")
                                         .arg(c.tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"))
                                         .arg(pris)))
            << journal.toStdString();
        // It ends on the failure, as an anomaly, never as a stop asked for.
        const QString fin = DernierEvenement(journal);
        EXPECT_TRUE(fin.contains(SArretEchecEcoute + QStringLiteral(" (") + cause + QLatin1Char(')')))
            << fin.toStdString();
        EXPECT_TRUE(fin.contains(u'"' + SJournalAnomalie + u'"')) << fin.toStdString();
        EXPECT_FALSE(journal.contains(SArretDemande)) << journal.toStdString();
    }
}

// Two relays on one machine: the second finds its TCP or UDP port taken by
// the first. Headless in the foreground it says why, leaves the main server
// as a stop does (its disconnection notice) and ends in failure, its journal
// ending on that failure; the first one keeps serving.
TEST_F(ProgrammeRelais, ASecondRelayWhosePortIsTakenLeavesTheMainServerAndEndsInFailure)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t portTcp = DemarrerRelaisLie(serveur);
    ASSERT_NE(portTcp, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    uint16_t portUdp = 0;
    for (const QString& l : sortie)
        if (l.startsWith(QStringLiteral("ECOUTE UDP ")))
            portUdp = l.mid(11).toUShort();
    ASSERT_NE(portUdp, 0);
    // From here on the peer prints each disconnection notice it gets.
    QStringList lignes;
    const auto lignesDuPair = [&](const char* ADebut) { return LignesDuPair(lignes, ADebut); };
    pair.write("retenir\nrelacher\n");
    ASSERT_TRUE(Attendre([&] { return lignesDuPair("RETENIR").size() == 1; }, 20000));

    const struct {
        const char* Protocole;
        uint16_t Port;
    } cas[] = {{"TCP", portTcp}, {"UDP", portUdp}};
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Protocole);
        const QByteArray nom = "second" + QByteArray::number(++n);
        const bool tcp = c.Port == portTcp;
        QProcess second;
        second.setProcessEnvironment(EnvironnementAPart(nom.constData()));
        second.start(QStringLiteral(SORV_RELAIS),
                     {QStringLiteral("127.0.0.1"), QString::number(serveur), QStringLiteral("-FichierMotDePasse"),
                      motDePasse, QStringLiteral("-Parametres"), Chemin((nom + ".xcfg").constData()),
                      QStringLiteral("-PortRelais"), tcp ? QString::number(c.Port) : QStringLiteral("0"),
                      QStringLiteral("-PortUdpRelais"), tcp ? QStringLiteral("0") : QString::number(c.Port)});
        ASSERT_TRUE(second.waitForStarted(GardeDemarrageMs));
        const int notices = int(lignesDuPair("DECONNEXION ").size());
        EXPECT_TRUE(second.waitForFinished(GardeDemarrageMs));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        const QString erreurs = QString::fromUtf8(second.readAllStandardError());
        const QString sortieSecond = QString::fromUtf8(second.readAllStandardOutput());
        const QString cause = QStringLiteral("port %1 %2, erreur n° %3 : %4")
                                  .arg(QString::fromLatin1(c.Protocole))
                                  .arg(c.Port)
                                  .arg(EADDRINUSE)
                                  .arg(QString::fromLocal8Bit(std::strerror(EADDRINUSE)));
        EXPECT_TRUE(erreurs.contains(QStringLiteral("sorv-relay : écoute impossible, ") + cause))
            << erreurs.toStdString();
        // It had logged in, and never listened.
        EXPECT_TRUE(sortieSecond.contains(QStringLiteral("CONNEXION INV étendu par SPR"))) << sortieSecond.toStdString();
        EXPECT_FALSE(sortieSecond.contains(QStringLiteral("ECOUTE TCP"))) << sortieSecond.toStdString();
        // The main server was told, as at a stop.
        EXPECT_TRUE(Attendre([&] { return lignesDuPair("DECONNEXION ").size() > notices; }, 20000))
            << lignes.join(QLatin1Char('\n')).toStdString();
        // Its journal ends on why: it could not listen (an anomaly, with the
        // port and the system's reason), and it left the main server; no
        // stop was asked for.
        const QString journal = Journal(Chemin(nom.constData()));
        EXPECT_TRUE(journal.contains(cause)) << journal.toStdString();
        const QString fin = DernierEvenement(journal);
        EXPECT_TRUE(fin.contains(SArretEchecEcoute + QStringLiteral(" (") + cause + QLatin1Char(')') +
                                 SLienFermeALArret + QStringLiteral(" (127.0.0.1:%1)").arg(serveur)))
            << fin.toStdString();
        EXPECT_TRUE(fin.contains(u'"' + SJournalAnomalie + u'"')) << fin.toStdString();
        EXPECT_FALSE(journal.contains(SArretDemande)) << journal.toStdString();
        EXPECT_FALSE(journal.contains(SRetourSequence)) << journal.toStdString();
    }
    // The first relay still serves.
    ClientServi(portTcp);
    Arreter();
}

// Run by an ordinary user, the relay may not write the all-users data folder
// (here one under a regular file, which not even root can make): it runs
// quietly, its settings' copy kept in the user's own data folder, which its
// journal says once, however many times the settings are saved.
TEST_F(ProgrammeRelais, AnAllUsersFolderItCannotWriteKeepsTheSettingsCopyInTheUsersOwn)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    QFile fichier(Chemin("fichier"));
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.close();
    env.insert(QStringLiteral("XDG_DATA_DIRS"), Chemin("fichier") + QStringLiteral("/communs"));
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    const QString tout = Arreter();
    EXPECT_FALSE(tout.contains(QStringLiteral("sorv.exceptions"))) << tout.toStdString();
    EXPECT_FALSE(tout.contains(QStringLiteral(".mxcfg"))) << tout.toStdString();

    QStringList copies;
    QDirIterator i(Chemin("XDG_DATA_HOME"), {QStringLiteral("*.mxcfg")}, QDir::Files, QDirIterator::Subdirectories);
    while (i.hasNext())
        copies << i.next();
    ASSERT_EQ(copies.size(), 1);
    QFile copie(copies[0]), parametres(Chemin("relais.xcfg"));
    ASSERT_TRUE(copie.open(QIODevice::ReadOnly));
    ASSERT_TRUE(parametres.open(QIODevice::ReadOnly));
    EXPECT_EQ(copie.readAll(), parametres.readAll());
    const QString journal = Journal();
    EXPECT_EQ(journal.count(QStringLiteral("Copie des paramètres dans le dossier de l\\'utilisateur")), 1)
        << journal.toStdString();
    EXPECT_TRUE(journal.contains(copies[0])) << journal.toStdString();
}

// -InstallerService on a full disk: status 1 with the file and the cause
// named, and nothing of the service left behind.
TEST_F(ProgrammeRelais, AnInstallOnAFullDiskFailsWithItsCauseAndLeavesNothing)
{
    QProcess p;
    p.setProcessEnvironment(env);
    DisquePleinPourLeProcessus(p);
    p.start(QStringLiteral(SORV_RELAIS), {QStringLiteral("127.0.0.1"), QStringLiteral("49500"),
                                          QStringLiteral("-FichierMotDePasse"), motDePasse,
                                          QStringLiteral("-InstallerService")});
    ASSERT_TRUE(p.waitForFinished(GardeDemarrageMs));
    EXPECT_EQ(p.exitCode(), 1);
    const QString erreurs = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(erreurs.contains(QStringLiteral("non installé"))) << erreurs.toStdString();
    EXPECT_TRUE(erreurs.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << erreurs.toStdString();
    EXPECT_TRUE(QDir(Chemin("unites")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(Chemin("secrets")).entryList(QDir::Files).isEmpty());
}

// A settings file that is a FIFO neither holds the start nor is replaced:
// it is set aside, said on the error output, and the relay serves; at its
// stop it writes a regular settings file in its place.
TEST_F(ProgrammeRelais, AFifoInPlaceOfTheSettingsIsSetAsideAndTheRelayServes)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const QByteArray fifo = QFile::encodeName(Chemin("relais.xcfg"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    ClientServi(port);
    const QString tout = Arreter();
    EXPECT_TRUE(tout.contains(QStringLiteral("mis de côté dans ") + Chemin("relais.xcfg.illisible")))
        << tout.toStdString();
    struct stat s {};
    ASSERT_EQ(::lstat(QFile::encodeName(Chemin("relais.xcfg.illisible")).constData(), &s), 0);
    EXPECT_TRUE(S_ISFIFO(s.st_mode));
    EXPECT_TRUE(QFileInfo(Chemin("relais.xcfg")).isFile());
}

// A password file that holds nothing is refused at start with its name, as
// one that cannot be read is (with the system's reason): status 1, before
// any link to the main server.
TEST_F(ProgrammeRelais, AnEmptyOrUnreadablePasswordFileIsRefusedAtStart)
{
    const QString absent = Chemin("absent");
    const QString illisible = QStringLiteral("Fichier du mot de passe illisible : %1 (erreur n° %2 : %3)")
                                  .arg(absent)
                                  .arg(ENOENT)
                                  .arg(QString::fromLocal8Bit(std::strerror(ENOENT)));
    const struct {
        const char* Nom;
        const char* Contenu;  // nullptr: no file
        QString Erreur;
    } cas[] = {
        {"vide", "", QStringLiteral("Fichier du mot de passe vide : ") + Chemin("vide")},
        {"fin-de-ligne", "\n", QStringLiteral("Fichier du mot de passe vide : ") + Chemin("fin-de-ligne")},
        {"fin-de-ligne-windows", "\r\n",
         QStringLiteral("Fichier du mot de passe vide : ") + Chemin("fin-de-ligne-windows")},
        {"absent", nullptr, illisible},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        const QString chemin = Chemin(c.Nom);
        if (c.Contenu) {
            QFile f(chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Contenu);
            f.close();
            ::chmod(QFile::encodeName(chemin).constData(), 0600);
        }
        int code = -1;
        EXPECT_EQ(Lancer({QStringLiteral("127.0.0.1"), QStringLiteral("49500"), QStringLiteral("-FichierMotDePasse"),
                          chemin, QStringLiteral("-PortRelais"), QStringLiteral("0"), QStringLiteral("-PortUdpRelais"),
                          QStringLiteral("0")},
                         code),
                  QProcess::NotRunning);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(erreurs, QStringLiteral("sorv-relay : ") + c.Erreur + QLatin1Char('\n'));
    }
}

// A stop asked for, by SIGTERM or SIGINT, is journalled as a stop
// (information), not as a lost link; a link really lost still is.
TEST_F(ProgrammeRelais, ARequestedStopIsJournalledAsAStopAndALostLinkAsALoss)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const QString lienPerdu = SRetourSequence + QStringLiteral("lien vers le serveur principal perdu");
    const QString arret = SArretDemande + SLienFermeALArret + QStringLiteral(" (127.0.0.1:%1)").arg(serveur);
    int n = 0;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ASSERT_NE(DemarrerRelaisLie(serveur), 0)
            << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(relais.processId()), signal), 0);
        EXPECT_TRUE(Attendre([this] { return relais.state() == QProcess::NotRunning; }));
        EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(relais.exitCode(), 0);
        const QString journal = Journal();
        EXPECT_EQ(journal.count(arret), ++n) << journal.toStdString();
        EXPECT_FALSE(journal.contains(lienPerdu)) << journal.toStdString();
    }
    // Its level: the line of the stop names information, none a warning.
    const QString journal = Journal();
    for (const QString& ligne : journal.split(QLatin1Char('\n')))
        if (ligne.contains(arret)) {
            EXPECT_TRUE(ligne.contains(SJournalInformations)) << ligne.toStdString();
            EXPECT_FALSE(ligne.contains(SJournalAvertissement)) << ligne.toStdString();
        }

    // The main server goes away: a loss, said as one.
    ASSERT_NE(DemarrerRelaisLie(serveur), 0)
        << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    pair.closeWriteChannel();
    EXPECT_TRUE(pair.waitForFinished(GardeDemarrageMs));
    EXPECT_TRUE(Attendre([&] { return Journal().contains(lienPerdu); })) << Journal().toStdString();
    Arreter();
}

} // namespace
} // namespace sorv::essai
