#pragma once
// The fixture of the relay program's end-to-end tests: the main-server peer
// and the relay program, each in its own process, and clients of the test's
// process.
#include "tests/relay/support/BancRelais.h"

#include "core/object/Serialisation.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"
#include "tests/net/orders/OrdresEssai.h"
#include "tests/net/roles/BancRoles.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv::essai {

// A client's connection taken over by the test: its client goes on watching
// a socket that stays silent, the test writes on the connection itself.
struct TConnexionReprise {
    int Connexion = -1;
    int Muet = -1;
    explicit TConnexionReprise(int ADescripteur)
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
    }
    ~TConnexionReprise()
    {
        if (Connexion >= 0)
            ::close(Connexion);
        if (Muet >= 0)
            ::close(Muet);
    }
    bool Prise() const { return Connexion >= 0; }
};

// The main-server peer and the relay program, each in its own process.
class ProgrammeRelais : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }

    void SetUp() override
    {
        ASSERT_TRUE(dossier.isValid());
        for (const char* v : {"unites", "secrets", "etats"})
            QDir().mkpath(Chemin(v));
        env = EnvironnementRelais(dossier.path());
        env.insert(QStringLiteral("SORV_SYSTEMD_UNIT_DIR"), Chemin("unites"));
        env.insert(QStringLiteral("SORV_SERVICE_CREDENTIALS_DIR"), Chemin("secrets"));
        env.insert(QStringLiteral("SORV_SERVICE_STATE_DIR"), Chemin("etats"));
        motDePasse = Chemin("mdp");
        QFile f(motDePasse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret-spr\n");
        f.close();
        ::chmod(QFile::encodeName(motDePasse).constData(), 0600);
    }
    // The peer's lines read so far, gathered in ALignes, that start with ADebut.
    QStringList LignesDuPair(QStringList& ALignes, const char* ADebut)
    {
        while (pair.canReadLine())
            ALignes << QString::fromUtf8(pair.readLine().trimmed());
        QStringList l;
        for (const QString& x : ALignes)
            if (x.startsWith(QString::fromLatin1(ADebut)))
                l << x;
        return l;
    }
    void TearDown() override
    {
        versServeur.clear();
        for (TKorClient* c : clients)
            delete c;
        if (relais.state() != QProcess::NotRunning) {
            relais.kill();
            relais.waitForFinished(5000);
        }
        if (pair.state() != QProcess::NotRunning) {
            pair.closeWriteChannel();
            if (!pair.waitForFinished(5000))
                pair.kill();
        }
    }

    QString Chemin(const char* ANom) const { return dossier.filePath(QString::fromUtf8(ANom)); }

    // AArguments: its command line ("-Port N": that port).
    uint16_t DemarrerPair(const QStringList& AVariables = {}, const QStringList& AArguments = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // "NAME" is set to 1, "NAME=VALUE" to its value.
        for (const QString& v : AVariables)
            e.insert(v.section(QLatin1Char('='), 0, 0), v.contains(QLatin1Char('=')) ? v.section(QLatin1Char('='), 1)
                                                                                    : QStringLiteral("1"));
        pair.setProcessEnvironment(e);
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), AArguments);
        EXPECT_TRUE(pair.waitForStarted(GardeDemarrageMs));
        EXPECT_TRUE(Attendre([this] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; }, GardeDemarrageMs));
        const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
        return ligne.size() == 2 && ligne[0] == "TCP" ? ligne[1].toUShort() : 0;
    }
    // The relay's listening port once it has logged in; 0 when it ended first.
    // The relay linked to the peer on AServeur with its password file and
    // settings, listening on ports the system picks.
    uint16_t DemarrerRelaisLie(uint16_t AServeur, const QString& AProgramme = QStringLiteral(SORV_RELAIS))
    {
        return DemarrerRelais({QStringLiteral("127.0.0.1"), QString::number(AServeur),
                               QStringLiteral("-FichierMotDePasse"), motDePasse, QStringLiteral("-Parametres"),
                               Chemin("relais.xcfg"), QStringLiteral("-PortRelais"), QStringLiteral("0"),
                               QStringLiteral("-PortUdpRelais"), QStringLiteral("0")},
                              AProgramme);
    }
    uint16_t DemarrerRelais(const QStringList& AArguments, const QString& AProgramme = QStringLiteral(SORV_RELAIS))
    {
        relais.setProcessEnvironment(env);
        relais.start(AProgramme, AArguments);
        EXPECT_TRUE(relais.waitForStarted(GardeDemarrageMs));
        uint16_t port = 0;
        Attendre(
            [&] {
                while (relais.canReadLine()) {
                    const QByteArray l = relais.readLine().trimmed();
                    sortie << QString::fromUtf8(l);
                    if (l.startsWith("ECOUTE TCP "))
                        port = l.mid(11).toUShort();
                }
                return port != 0 || relais.state() == QProcess::NotRunning;
            },
            GardeDemarrageMs);
        return port;
    }
    QProcess::ProcessState Lancer(const QStringList& AArguments, int& ACode)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SORV_RELAIS), AArguments);
        EXPECT_TRUE(p.waitForFinished(GardeDemarrageMs));
        ACode = p.exitCode();
        erreurs = QString::fromUtf8(p.readAllStandardError());
        sortie = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        return p.state();
    }

    // AIdent: waits for the ident the relay gives.
    TKorClient* Client(uint16_t APort, TReponse& AReponse, bool AIdent = true)
    {
        auto* c = new TKorClient;
        clients << c;
        c->Echange().SetDelaiMaximal(5000);
        IPtr<IInterlocuteur> i;
        CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(c)}, 0, i);
        versServeur << i;
        c->SetSurReponseLogin([&AReponse](int32_t id, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                          TypeResultatReponseLogin r) { AReponse = {true, id, s, r}; });
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(APort));
        if (AIdent)
            EXPECT_TRUE(Attendre([c] { return c->GetIdentConnexionDirecte() != 0; }));
        return c;
    }

    // A client logs in through the relay and gets an order answered.
    void ClientServi(uint16_t APort)
    {
        TReponse reponse;
        TKorClient* c = Client(APort, reponse);
        Roles::IdentifierClient(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
        ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
        EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
        IPtr<IResultat> r;
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, QStringLiteral("erreur"));
        o->FInterlocuteur = versServeur.last();
        o->Executer(nullptr, 0, r);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetMessage(), QStringLiteral("non"));
    }
    // SIGTERM: the relay ends by itself, its clients are let go.
    // What the relay wrote, its error output included.
    QString Arreter()
    {
        relais.terminate();
        EXPECT_TRUE(Attendre([this] { return relais.state() == QProcess::NotRunning; }));
        EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(relais.exitCode(), 0);
        for (TKorClient* c : clients)
            EXPECT_TRUE(Attendre([c] { return !c->GetTcpActif(); }));
        const QString tout = sortie.join(QLatin1Char('\n')) + QString::fromUtf8(relais.readAll()) +
                             QString::fromUtf8(relais.readAllStandardError());
        EXPECT_FALSE(tout.contains(QStringLiteral("secret-spr")));
        return tout;
    }
    // The environment of another relay beside the first: folders of its own
    // under ADossier (its journal there).
    QProcessEnvironment EnvironnementAPart(const char* ADossier) const
    {
        QProcessEnvironment e = env;
        PlacerDossiers(e, Chemin(ADossier));
        return e;
    }
    // The relay's HTML journal, all its files together (under ADossier
    // only, when given).
    // The descriptor of this process's one connection to the relay on APort.
    static int DescripteurVers(uint16_t APort)
    {
        for (int fd = 3; fd < 4096; ++fd) {
            sockaddr_in a{};
            socklen_t l = sizeof a;
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l) == 0 && a.sin_family == AF_INET
                && ntohs(a.sin_port) == APort)
                return fd;
        }
        return -1;
    }
    QString Journal(const QString& ADossier = {}) const
    {
        QString r;
        QDirIterator i(ADossier.isEmpty() ? dossier.path() : ADossier, {QStringLiteral("Journal*.log")}, QDir::Files,
                       QDirIterator::Subdirectories);
        while (i.hasNext()) {
            QFile f(i.next());
            if (f.open(QIODevice::ReadOnly))
                r += QString::fromUtf8(f.readAll());
        }
        return r;
    }
    // The last event a journal holds, as its line.
    // The last entry of the relay's own; the count of frames a close drops,
    // which the codec's queues write as the link goes, may follow it.
    static QString DernierEvenement(const QString& AJournal)
    {
        QString derniere;
        for (const QString& l : AJournal.split(QLatin1Char('\n')))
            if (l.contains(QStringLiteral("AjouterEvenement")) && !l.contains(QStringLiteral("abandonnée(s)")))
                derniere = l;
        return derniere;
    }
    // The frame of a test order of ATexte from clients[AClient], as its
    // transport would send it; asking for its answer, as a synchronous send
    // does, when AReponse.
    QByteArray TrameOrdre(const QString& ATexte, int AClient = 0, bool AReponse = false)
    {
        return TrameOrdreEssai(ATexte, clients[AClient], versServeur[AClient], AReponse);
    }
    // ATaille letters drawn at random (a fixed seed): text that does not
    // shrink in the compression.
    static QString LettresAuHasard(int ATaille)
    {
        QString texte(ATaille, QLatin1Char(' '));
        QRandomGenerator hasard(7);
        for (QChar& c : texte)
            c = QLatin1Char(char('a' + hasard.bounded(26)));
        return texte;
    }
    QString Unite() const
    {
        const QStringList u = QDir(Chemin("unites")).entryList({QStringLiteral("RelaisSorv*.service")});
        return u.size() == 1 ? QDir(Chemin("unites")).filePath(u[0]) : QString();
    }

    QTemporaryDir dossier;
    QProcessEnvironment env;
    QString motDePasse;
    QProcess pair;
    QProcess relais;
    QStringList sortie;
    QString erreurs;
    QList<TKorClient*> clients;
    QList<IPtr<IInterlocuteur>> versServeur;
};

} // namespace sorv::essai
