// The test peer main server in its own process: listens on a free port of
// 127.0.0.1 (of the address given by "-Ecoute ADDRESS" instead), prints
// "TCP <port>" on its first line, and serves until its standard input
// closes or SIGTERM or SIGINT comes; either way it removes its temporary
// folder. Orders: the test order classes (a plain answer, an error answer,
// a raised exception), processed for interlocutor 16.
//
// Its host record names a published base "Lycee.profils", identifier
// "BASE-ESSAI", and the version of this Sorv release or, when an argument
// is given, a version of the application that argument names; that
// application is also the one it serves, whose clients' host records it
// takes (SORV_PAIR_VERSION=A.B.C.D: that version of this release's
// application instead). Refused messages are written on its error output.
//
// Its users base can be changed through lines on its standard input; each
// change is replicated to the connection named first, as a main server
// replicates to a relay:
//   creer <connexion> <ident> <login> <mot de passe> <nom>   (a teacher of
//                                                   profile 1)
//   modifier <connexion> <ident> <nom>
//   supprimer <connexion> <ident>
//   affecter-profil-inconnu <connexion> <ident>   (an assignment to a
//                                                   profile the relay lacks)
//   deconnecter <connexion> <motif>   (the connection is sent away with that
//                                      disconnection motive, then closed)
//   compter        prints "COMPTE" and the ten connected-client counters
//                  (servers, HTTP servers, web services, relays, modification,
//                  consultation, restricted modification, administrators,
//                  guests, supervisors)
//   retenir        holds the answers to connection-ident requests (and
//                  prints "RETENIR" once it does), as a
//                  stalled main server would
//   relacher       sends the answers held, in order, and stops holding
// From the first "retenir" on, a carried connection given an ident prints
// "PORTEE <local> <ident>" and a disconnection notice received prints
// "DECONNEXION <ident> <motif>" and a test order received prints "ORDRE
// <ident> <length of its text>" (not before: a benchmark carries thousands),
// and an "echo:" order's answer, once sent, prints "REPONSE <ident> <length
// of the text answered>".
// A test order whose text starts "grand:N:" (N bytes, the rest of the text
// any padding) is answered with an error result whose message is N
// letters: a small order with a large answer, as a base or a file
// download is; "hasard:N:" the same with N bytes of characters drawn at
// random, which deflate hardly at all (a packed file). One whose text
// starts "muet:" is processed but never
// answered, as by a main server that drops it: its answer flag is cleared
// before the exchange reads it, so nothing goes back, not even an error.
// With SORV_PAIR_DEBIT_REPONSES=B (bytes a second), the test orders'
// answers are made one after another at that rate, as by a main server
// that builds large answers: an order waits for the answers made before
// it, then for its own ("grand:" and "hasard:" ones by their size, the
// others take no time); at most 64 MiB of orders wait, those beyond are
// refused on its error output and never answered.
// With SORV_PAIR_REPONSES_UNE_A_UNE=B instead, the same at that rate, and
// while an answer is being made the server reads nothing more from any
// client (its sockets' reads suspended, the forwarder's too), as a main
// server that makes one answer after another: whatever came behind the
// order, an identification or a login as much as another order, is
// answered after it.
// With SORV_PAIR_FIN_APRES_ECHO=1, the connection an "echo:" order came
// through is closed right behind its answer (its queue sent first), and
// "FIN" is printed once it has closed.
// It answers the retrieval of its users base (interlocutor 8): the server
// profiles to anyone, the whole base only to a directly connected relay or
// server that has logged in. With SORV_PAIR_PROFILS_EN_ERREUR=1 the server
// profiles are answered with an error result; with
// SORV_PAIR_BASE_ILLISIBLE=1 the whole base is answered zero-filled, and
// "BASE ILLISIBLE <n>" is printed for the n-th such answer. With
// SORV_PAIR_PROFIL_CHARGE set, its host record names its server profile,
// loaded when the value is 1. With SORV_PAIR_SERVICES_BASE=1 it offers its
// users-base services on interlocutor 8 and prints "INVOCATION <service>
// <method>" for each remote call it receives; SORV_PAIR_SERVICE_PROFIL=1
// adds the server-profile service, which prints "PROFIL <operation>
// <arguments>" for each call.
#include "tests/net/orders/OrdresEssai.h"
#include "tests/peers/BaseUtilisateursEssai.h"
#include "tests/peers/ServeurPrincipalEssai.h"
#include "tests/peers/ServicesBaseEssai.h"

#include "app/frame/ImplInformationApplication.h"
#include "core/object/Serialisation.h"
#include "platform/ArretParSignal.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QHash>
#include <QHostAddress>
#include <QtEndian>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <utility>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::essai;

namespace {

// ATaille letters drawn with a fixed seed (text that deflates as ordinary
// data does, not to nothing), made once per size.
const QString& Lettres(qsizetype ATaille)
{
    static QHash<qsizetype, QString> faites;
    auto i = faites.find(ATaille);
    if (i != faites.end())
        return *i;
    std::mt19937 g{uint32_t(ATaille)};
    std::uniform_int_distribution<int> d('a', 'z');
    QString s(ATaille, QLatin1Char(' '));
    for (qsizetype k = 0; k < ATaille; ++k)
        if (k % 7 != 6)
            s[k] = QLatin1Char(char(d(g)));
    return *faites.insert(ATaille, s);
}

// ATaille bytes of characters drawn with a fixed seed so that each byte of
// their UTF-8 is about as likely as any other: two thirds ASCII, a third of
// two bytes, which deflate hardly at all. Made once per size.
const QString& Hasard(qsizetype ATaille)
{
    static QHash<qsizetype, QString> faits;
    auto i = faits.find(ATaille);
    if (i != faits.end())
        return *i;
    std::mt19937 g{uint32_t(ATaille) ^ 0x5EEDu};
    std::uniform_int_distribution<int> genre(0, 2);
    std::uniform_int_distribution<int> ascii(0x01, 0x7F);
    std::uniform_int_distribution<int> deux(0x80, 0x7FF);
    QString s;
    s.reserve(ATaille);
    for (qsizetype octets = 0; octets < ATaille;) {
        const bool large = genre(g) == 0 && ATaille - octets >= 2;
        s.append(QChar(char16_t(large ? deux(g) : ascii(g))));
        octets += large ? 2 : 1;
    }
    return *faits.insert(ATaille, s);
}

// The first bytes of a test order's text, and the position of its
// request's answer flag; empty for any other order. Only the first bytes
// after the flag are looked at (the text's header and start), every length
// checked first: the bytes come from the network, and a large order costs
// no copy.
QByteArrayView DebutTexteEssai(const QString& ANomOrdre, const QByteArray& AParametre, qsizetype& ADrapeau)
{
    ADrapeau = -1;
    if (ANomOrdre.compare(TOrdreEssai::Classe().NomQ(), Qt::CaseInsensitive) != 0)
        return {};
    // As RequeteAttendReponse reads it: the class name's length, its bytes,
    // then the flag.
    if (AParametre.size() < 4)
        return {};
    const int64_t longueur = std::max<int64_t>(qFromLittleEndian<int32_t>(AParametre.constData()), 0);
    if (4 + longueur >= AParametre.size())
        return {};
    ADrapeau = qsizetype(4 + longueur);
    return QByteArrayView(AParametre).sliced(ADrapeau + 1).first(std::min<qsizetype>(64, AParametre.size() - ADrapeau - 1));
}

// The size of the answer a "grand:N:" or "hasard:N:" text asks for, 0 for
// any other.
qint64 TailleDemandee(QByteArrayView ADebut)
{
    for (const QByteArrayView genre : {QByteArrayView("grand:"), QByteArrayView("hasard:")}) {
        const qsizetype i = ADebut.indexOf(genre);
        if (i < 0)
            continue;
        qint64 n = 0;
        for (qsizetype k = i + genre.size(); k < ADebut.size() && ADebut[k] >= '0' && ADebut[k] <= '9' && n < (1LL << 40);
             ++k)
            n = n * 10 + (ADebut[k] - '0');
        return n;
    }
    return 0;
}

// The peer's server role: a "muet:" order goes on with its answer flag
// cleared, everything else as received; with ADebitReponses, the test
// orders wait their turn to be made; with AUneAUne, nothing more is read
// while one is.
class TRolePair : public TKorServeur {
public:
    explicit TRolePair(qint64 ADebitReponses = 0, bool AUneAUne = false)
        : TKorServeur(nullptr, nullptr), FDebit(ADebitReponses), FUneAUne(AUneAUne && ADebitReponses > 0)
    {
        FHorloge.start();
        FTic.setSingleShot(true);
        QObject::connect(&FTic, &QTimer::timeout, [this] { Fabriquer(); });
    }
    // Whether reads are suspended while an answer is made.
    bool EnFabrication() const { return FUneAUne && !FFile.empty(); }

protected:
    void ExecuterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre) override
    {
        qsizetype drapeau = -1;
        const QByteArrayView debut = DebutTexteEssai(ANomOrdre, AParametre, drapeau);
        if (FDebit <= 0 || drapeau < 0) {
            Executer({AAdresse, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                      AParametre, 0});
            return;
        }
        if (FEnAttente + AParametre.size() > AttenteMax) {
            std::fprintf(stderr, "refus ordre de %d : %lld octets d'ordres attendent déjà leur réponse\n",
                         int(AInfosEchange.IdentConnexion), qlonglong(FEnAttente));
            return;
        }
        // Made after the answers before it, its own time by its size.
        const qint64 maintenant = FHorloge.nsecsElapsed();
        FPret = std::max(FPret, maintenant) + qint64(double(TailleDemandee(debut)) * 1e9 / double(FDebit));
        FFile.push_back({AAdresse, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                         AParametre, FPret});
        FEnAttente += AParametre.size();
        // The frames read behind this order wait in their sockets.
        if (FUneAUne)
            Suspendre(true);
        if (FFile.size() == 1)
            Armer();
    }

private:
    struct TOrdreRecu {
        sockaddr_in Adresse;
        TypeInfosEchange InfosEchange;
        QString NomOrdre;
        uint32_t AutorisationsSpeciales;
        int32_t IdentifiantInterlocuteur;
        QByteArray Parametre;
        // When its answer is made, on FHorloge.
        qint64 PretNs;
    };
    static constexpr qint64 AttenteMax = 64 * 1024 * 1024;

    void Armer()
    {
        const qint64 reste = FFile.front().PretNs - FHorloge.nsecsElapsed();
        FTic.start(int(std::max<qint64>(0, (reste + 999999) / 1000000)));
    }
    void Fabriquer()
    {
        while (!FFile.empty() && FFile.front().PretNs <= FHorloge.nsecsElapsed()) {
            const TOrdreRecu o = std::move(FFile.front());
            FFile.pop_front();
            FEnAttente -= o.Parametre.size();
            Executer(o);
        }
        if (!FFile.empty())
            Armer();
        else if (FUneAUne)
            Suspendre(false);
    }
    void Suspendre(bool ASuspendre)
    {
        if (TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur())
            tcp->SuspendreLectures(ASuspendre);
    }
    void Executer(const TOrdreRecu& AOrdre)
    {
        qsizetype drapeau = -1;
        const QByteArrayView debut = DebutTexteEssai(AOrdre.NomOrdre, AOrdre.Parametre, drapeau);
        if (drapeau < 0 || !debut.contains(QByteArrayView("muet:"))) {
            TKorServeur::ExecuterOrdreReseauTcp(AOrdre.Adresse, AOrdre.InfosEchange, AOrdre.NomOrdre,
                                                AOrdre.AutorisationsSpeciales, AOrdre.IdentifiantInterlocuteur,
                                                AOrdre.Parametre);
            return;
        }
        QByteArray sansReponse = AOrdre.Parametre;
        sansReponse[drapeau] = 0;
        TKorServeur::ExecuterOrdreReseauTcp(AOrdre.Adresse, AOrdre.InfosEchange, AOrdre.NomOrdre,
                                            AOrdre.AutorisationsSpeciales, AOrdre.IdentifiantInterlocuteur,
                                            sansReponse);
    }

    qint64 FDebit;
    bool FUneAUne;
    QElapsedTimer FHorloge;
    QTimer FTic;
    std::deque<TOrdreRecu> FFile;
    qint64 FEnAttente = 0;
    qint64 FPret = 0;
};

// Takes the published port and hands each connection on to the server's
// port, reading the clients' bytes at most ADebit bytes a second in all (a
// token bucket, looked at every 10 ms); the other way unthrottled. Each socket
// reads ahead no more than a small buffer, so that the client's sends wait
// in the system as they would before a slow server. While ASuspendu says
// so, nothing is handed on (the server reads nothing).
class TLecteurLent {
public:
    TLecteurLent(qint64 ADebit, uint16_t APortServeur, std::function<bool()> ASuspendu = {})
        : FDebit(ADebit), FPortServeur(APortServeur), FSuspendu(std::move(ASuspendu))
    {
        QObject::connect(&FEcoute, &QTcpServer::newConnection, [this] { Accepter(); });
        QObject::connect(&FTic, &QTimer::timeout, [this] { Tourner(); });
        FTic.start(10);
        FHorloge.start();
    }
    // Its sockets (the listener's children) go without calling back here.
    ~TLecteurLent()
    {
        for (const TPaire& p : FPaires) {
            p.Client->disconnect();
            p.Serveur->disconnect();
        }
    }
    // Its connections' receive buffers small (they inherit the listener's):
    // what waits stays with the sender, not in this system's buffers.
    bool Ecouter(const QString& AAdresse, uint16_t APort)
    {
        if (!FEcoute.listen(QHostAddress(AAdresse), APort))
            return false;
        const int tampon = int(Avance) * 2;
        ::setsockopt(int(FEcoute.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
        return true;
    }
    uint16_t Port() const { return FEcoute.serverPort(); }

private:
    static constexpr qint64 Avance = 64 * 1024;
    // Answers waiting for the client beyond this stay in the system.
    static constexpr qint64 AttenteMax = 4 * 1024 * 1024;
    // The server's socket is the client's child: they go together.
    struct TPaire {
        QTcpSocket* Client;
        QTcpSocket* Serveur;
    };

    void Accepter()
    {
        while (QTcpSocket* c = FEcoute.nextPendingConnection()) {
            auto* s = new QTcpSocket(c);
            c->setReadBufferSize(Avance);
            s->setReadBufferSize(Avance);
            FPaires.push_back({c, s});
            const auto versClient = [c, s] {
                while (c->bytesToWrite() < AttenteMax && s->bytesAvailable() > 0)
                    c->write(s->read(Avance));
            };
            QObject::connect(s, &QTcpSocket::readyRead, c, versClient);
            QObject::connect(c, &QTcpSocket::bytesWritten, c, versClient);
            // Either side's close closes the other, the answers sent first.
            QObject::connect(s, &QTcpSocket::disconnected, c, [c, s] {
                c->write(s->readAll());
                c->disconnectFromHost();
            });
            QObject::connect(c, &QTcpSocket::disconnected, c, [this, c, s] {
                s->disconnect();
                s->abort();
                c->deleteLater();
                FPaires.remove_if([c](const TPaire& p) { return p.Client == c; });
            });
            s->connectToHost(QHostAddress::LocalHost, FPortServeur);
        }
    }
    void Tourner()
    {
        // What the rate allows since the start, less what was read, at most
        // a tenth of a second's worth at once.
        const qint64 permis = FDebit * FHorloge.elapsed() / 1000;
        FLus = std::max(FLus, permis - std::max<qint64>(FDebit / 10, 1));
        qint64 jetons = permis - FLus;
        if (FSuspendu && FSuspendu())
            return;
        // In turns, so that no connection takes every token.
        for (bool lu = true; lu && jetons > 0;) {
            lu = false;
            for (const TPaire& p : FPaires) {
                const qint64 n = std::min({jetons, p.Client->bytesAvailable(), qint64(16 * 1024)});
                if (n <= 0 || p.Serveur->state() != QAbstractSocket::ConnectedState)
                    continue;
                p.Serveur->write(p.Client->read(n));
                jetons -= n;
                FLus += n;
                lu = true;
            }
        }
    }

    qint64 FDebit;
    uint16_t FPortServeur;
    std::function<bool()> FSuspendu;
    QElapsedTimer FHorloge;
    qint64 FLus = 0;
    QTcpServer FEcoute;
    QTimer FTic;
    std::list<TPaire> FPaires;
};

void Executer(TServeurPrincipal& S, TBaseXiUtilisateurs& B, const QStringList& m)
{
    if (m.size() == 1 && m[0] == QLatin1String("compter")) {
        TypeCompteClientsConnectes c;
        S.Role->CompterClientsConnectes(c);
        std::printf("COMPTE %u %u %u %u %u %u %u %u %u %u\n", c.Serveurs, c.ServeursHttp, c.ServicesWeb, c.Relais,
                    c.ClientsModif, c.ClientsConsult, c.ClientsModifRestreinte, c.Administrateurs, c.Invites,
                    c.Superviseurs);
        std::fflush(stdout);
        return;
    }
    if (m.size() < 3)
        return;
    const int32_t cible = m[1].toInt();
    const Cardinal ident = m[2].toUInt();
    TXiUtilisateur* t = B.Utilisateurs();
    if (m[0] == QLatin1String("creer") && m.size() == 6) {
        const Cardinal n = CreerUtilisateur(B, ident, m[3], m[4], m[5]);
        S.Utilisateurs << TUtilisateur{m[3], m[4], ident};
        // A teacher of the profile, so that it may log in there (kept here:
        // only the user is replicated).
        TypeAffectationUtilisateur a;
        B.Affectations()->InitialiserEnregistrement(a);
        a.NumeroProfilServeur = B.Profils()->NumeroParIdent(1);
        a.NumeroGroupeUtilisateurs = B.Groupes()->NumeroParIdent(2);
        a.NumeroUtilisateur = n;
        B.Affectations()->CreerIdentAuto(a);
        TypeUtilisateur u;
        t->Lire(n, u);
        OrdrePossede o(New<TOrdreModificationUtilisateur>(nullptr, u, ident, TypeGenreModifBU::GM_Creation));
        EnvoyerReplication(S.Role.get(), cible, o.get(), AutorisationsModificationUtilisateurs);
    } else if (m[0] == QLatin1String("modifier") && m.size() == 4) {
        TypeUtilisateur u;
        const Cardinal n = t->NumeroParIdent(ident);
        t->Lire(n, u);
        u.Nom = m[3];
        t->Modifier(n, u);
        OrdrePossede o(New<TOrdreModificationUtilisateur>(nullptr, u, ident, TypeGenreModifBU::GM_Modification));
        EnvoyerReplication(S.Role.get(), cible, o.get(), AutorisationsModificationUtilisateurs);
    } else if (m[0] == QLatin1String("supprimer")) {
        t->Supprimer(t->NumeroParIdent(ident));
        S.Utilisateurs.removeIf([ident](const TUtilisateur& u) { return u.Ident == ident; });
        OrdrePossede o(New<TOrdreModificationUtilisateur>(nullptr, TypeUtilisateur{}, ident,
                                                          TypeGenreModifBU::GM_Suppression));
        EnvoyerReplication(S.Role.get(), cible, o.get(), AutorisationsModificationUtilisateurs);
    } else if (m[0] == QLatin1String("deconnecter")) {
        // The third field is the motive's value.
        if (ident <= uint8_t(TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateurAvantRedemarrage))
            S.Role->DeconnecterClient(cible, TypeModeDeconnexionApplicatif(uint8_t(ident)));
    } else if (m[0] == QLatin1String("affecter-profil-inconnu")) {
        TypeAffectationUtilisateur a;
        auto* o = New<TOrdreModificationAffectationUtilisateur>(nullptr, a, ident, TypeGenreModifBU::GM_Creation);
        OrdrePossede garde(o);
        o->FEnregistrement.Ident = ident;
        o->FIdentProfil = 999;
        o->FIdentGroupe = 2;
        o->FIdentUtilisateur = 3;
        EnvoyerReplication(S.Role.get(), cible, o, AutorisationsModificationUtilisateurs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A signal ends it as the end of its input does, its folder removed.
    platform::TArretParSignal arret([] { QCoreApplication::quit(); });
    RegisterCoreTypes();
    DeclarerOrdresEssai();
    RegisterOrdresBaseUtilisateursTypes();
    TBaseEnregistree base;
    // The whole base is answered from its file image: the base lives in a
    // file, saved after each change.
    QTemporaryDir dossier;
    base.Gestion->SetNomFichier(dossier.filePath(QStringLiteral("base.profils")));
    if (!dossier.isValid() || !base.Gestion->Charger(false)) {
        std::fprintf(stderr, "base impossible\n");
        return 1;
    }
    RemplirBaseInitiale(base.Base());
    const bool profilNomme = qEnvironmentVariableIsSet("SORV_PAIR_PROFIL_CHARGE");
    if (qEnvironmentVariableIntValue("SORV_PAIR_PROFIL_CHARGE") == 1) {
        TXiProfilServeur* profils = base.Base().Profils();
        TypeProfilServeur p;
        const Cardinal n = profils->NumeroParIdent(1);
        profils->Lire(n, p);
        p.Charge = true;
        profils->Modifier(n, p);
    }
    base.Gestion->Enregistrer();
    // The options: "-Ecoute ADDRESS", "-Port N", then the application's name.
    QString application;
    QString ecoute = QStringLiteral("127.0.0.1");
    uint16_t port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-Ecoute") == 0 && i + 1 < argc)
            ecoute = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "-Port") == 0 && i + 1 < argc)
            port = uint16_t(std::strtoul(argv[++i], nullptr, 10));
        else
            application = QString::fromLocal8Bit(argv[i]);
    }
    // Read slowly: the server behind the forwarder, on loopback.
    const qint64 debit = qEnvironmentVariable("SORV_PAIR_DEBIT_LECTURE").toLongLong();
    // Answers made one after another, the server reading nothing meanwhile
    // with SORV_PAIR_REPONSES_UNE_A_UNE.
    const qint64 uneAUne = qEnvironmentVariable("SORV_PAIR_REPONSES_UNE_A_UNE").toLongLong();
    auto role = std::make_unique<TRolePair>(
        uneAUne > 0 ? uneAUne : qEnvironmentVariable("SORV_PAIR_DEBIT_REPONSES").toLongLong(), uneAUne > 0);
    TRolePair* rolePair = role.get();
    TServeurPrincipal serveur(debit > 0 ? QStringLiteral("127.0.0.1") : ecoute,
                              QString::number(debit > 0 ? 0 : port), std::move(role));
    // Its logins are decided on its own users base.
    serveur.Role->SetTrouverUtilisateur(nullptr);
    if (!serveur.Actif) {
        std::fprintf(stderr, "impossible d'écouter\n");
        return 1;
    }
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
    serveur.Interlocuteurs.insert(16, ici);
    RegisterUsersBaseNetTypes();
    IPtr<IInterlocuteur> base8;
    CreerInterlocuteurClientUnique(IdentifiantInterlocuteurBaseUtilisateurs, serveur.Role.get(), 1, base8, 0);
    serveur.Interlocuteurs.insert(IdentifiantInterlocuteurBaseUtilisateurs, base8);
    const bool serviceProfil = qEnvironmentVariableIntValue("SORV_PAIR_SERVICE_PROFIL") == 1;
    std::unique_ptr<TServicesBasePair> services;
    if (serviceProfil || qEnvironmentVariableIntValue("SORV_PAIR_SERVICES_BASE") == 1)
        services = std::make_unique<TServicesBasePair>(dynamic_cast<TInterlocuteur*>(base8.get()), serviceProfil);
    if (profilNomme)
        serveur.Role->SetIdentProfilServeur(1);
    TCommandeRecupererBaseUtilisateurs::DefinirEmetteurAutorise([&serveur](const TOrdreReseau& AOrdre) {
        const TypeClientIP c = serveur.Ligne(AOrdre.FConnexionEmetteur);
        return c.IdentConnexion != 0 && c.IdentConnexion == c.IdentConnexionParent
               && (c.GenreClient == TypeGenreProcess::GP_Relais || c.GenreClient == TypeGenreProcess::GP_Serveur)
               && uint8_t(c.Statut) < 3;
    });
    serveur.Role->SetSurErreur([](const QString& m) { std::fprintf(stderr, "erreur %s\n", qPrintable(m)); });
    // Faulty answers of the users base, for the relay's tests.
    const bool profilsEnErreur = qEnvironmentVariableIntValue("SORV_PAIR_PROFILS_EN_ERREUR") == 1;
    const bool baseIllisible = qEnvironmentVariableIntValue("SORV_PAIR_BASE_ILLISIBLE") == 1;
    int basesIllisibles = 0;
    bool annoncer = false;
    const bool finApresEcho = qEnvironmentVariableIntValue("SORV_PAIR_FIN_APRES_ECHO") == 1;
    serveur.Role->Echange().SetApresTraitementOrdre([&](TOrdreReseau* AOrdre) {
        if (auto* e = dynamic_cast<TOrdreEssai*>(AOrdre)) {
            const QString texte = e->GetParametreString(1);
            if (annoncer) {
                std::printf("ORDRE %d %d\n", int(AOrdre->FConnexionEmetteur), int(texte.size()));
                std::fflush(stdout);
                // Said once its answer is in its connection's queue.
                if (texte.startsWith(QLatin1String("echo:")))
                    QTimer::singleShot(0, &app, [ident = int(AOrdre->FConnexionEmetteur), n = int(texte.size()) - 5] {
                        std::printf("REPONSE %d %d\n", ident, n);
                        std::fflush(stdout);
                    });
            }
            // A large answer to a small order: its result replaced.
            const bool hasard = texte.startsWith(QLatin1String("hasard:"));
            if (hasard || texte.startsWith(QLatin1String("grand:"))) {
                const qsizetype taille = texte.section(u':', 1, 1).toLongLong();
                if (taille > 0 && taille <= 256 * 1024 * 1024)
                    e->SetResultatTraiter(NouvelleErreur(hasard ? Hasard(taille) : Lettres(taille)).get());
            }
            // The answer is sent when this returns: the close goes behind it.
            Cardinal n = 0;
            TypeClientIP lien;
            if (finApresEcho && texte.startsWith(QLatin1String("echo:"))
                && serveur.Tcp()->TrouverParentClientConnecte(AOrdre->FConnexionEmetteur, n, lien))
                QTimer::singleShot(0, &app, [&serveur, ident = lien.IdentConnexion] {
                    Cardinal k = 0;
                    TypeClientIP c;
                    if (!serveur.Tcp()->TrouverClientConnecte(ident, k, c) || !c.SocketClient)
                        return;
                    QObject::connect(c.SocketClient, &QTcpSocket::disconnected, [] {
                        std::printf("FIN\n");
                        std::fflush(stdout);
                    });
                    serveur.Tcp()->DeconnecterClient(ident, TypeModeDeconnexionApplicatif::MDA_Aucun);
                });
        }
        if (auto* i = dynamic_cast<TOrdreInvocationService*>(AOrdre); i && services) {
            std::printf("INVOCATION %s %d\n", qPrintable(i->FGuidService.ToString()), i->FMethode);
            std::fflush(stdout);
        }
        auto* c = dynamic_cast<TCommandeRecupererBaseUtilisateurs*>(AOrdre);
        if (!c)
            return;
        if (c->ProfilsServeursSeulement() && profilsEnErreur) {
            c->SetResultatTraiter(NouvelleErreur(QStringLiteral("profils indisponibles")).get());
        } else if (!c->ProfilsServeursSeulement() && baseIllisible && c->FluxReponse()) {
            const QByteArray zeros(qsizetype(c->FluxReponse()->GetSize()), '\0');
            c->FluxReponse()->Clear();
            c->FluxReponse()->WriteBuffer(zeros.constData(), zeros.size());
            std::printf("BASE ILLISIBLE %d\n", ++basesIllisibles);
            std::fflush(stdout);
        }
    });
    // The base it publishes, as its host record names it.
    // It serves the application it announces: a client's host record naming
    // that application is taken (kind of process, version), as a main
    // server of this release takes its relays.
    serveur.Role->SetNomApplication(application.isEmpty() ? QString(VersionSorv().NomApplication) : application);
    // A refused message leaves a line for the test that reads the output.
    serveur.Tcp()->SetSurMauvaisFormatEchangeDonnees([](const QString& ip, const QString&, const QString& raison) {
        std::fprintf(stderr, "refus %s : %s\n", qPrintable(ip), qPrintable(raison));
    });
    // SORV_PAIR_VERSION=A.B.C.D: another version of this release's application.
    TypeVersion version = VersionSorv();
    if (const QString v = qEnvironmentVariable("SORV_PAIR_VERSION"); !v.isEmpty()) {
        QList<uint8_t> numeros;
        for (const QString& n : v.split(QLatin1Char('.')))
            numeros << uint8_t(n.toUInt());
        version = TypeVersion::Create(numeros, version.NomApplication);
    }
    serveur.Role->SetSurRemplirHostServeur([application, version](TCommunicationIp*, int32_t, TypeEnvoiHostServeur& h) {
        h.NomFichier = QStringLiteral("Lycee.profils");
        h.IdentifiantBase = QStringLiteral("BASE-ESSAI");
        h.VersionBase =
            TypeNetVersion(application.isEmpty() ? version : TypeVersion::Create({3, 0, 0, 0}, application));
    });
    // Carried idents are printed, and their answers held on demand.
    bool retenir = false;
    QList<std::pair<int32_t, int32_t>> retenues;
    // The peer's own answer, called from the watching handler put in its place.
    TKorServeur::TSurConnexionPortee repondrePortee;
    repondrePortee = serveur.Role->RemplacerSurConnexionPortee([&](int32_t local, int32_t ident) {
        if (annoncer) {
            std::printf("PORTEE %d %d\n", local, ident);
            std::fflush(stdout);
        }
        if (retenir)
            retenues.append({local, ident});
        else
            repondrePortee(local, ident);
    });
    // The peer's own handler, called from the watching one put in its place.
    TSurDeconnexionApplicatif deconnexion;
    deconnexion = serveur.Role->RemplacerSurDeconnexionApplicatif(
        [&annoncer, &deconnexion](TCommunicationTcp* s, int32_t ident, TypeModeDeconnexionApplicatif motif, double p) {
            if (annoncer) {
                std::printf("DECONNEXION %d %d\n", ident, int(motif));
                std::fflush(stdout);
            }
            deconnexion(s, ident, motif, p);
        });
    // The relay benchmark carries more clients than a school's default cap.
    if (const int portees = qEnvironmentVariableIntValue("SORV_PAIR_CONNEXIONS_PORTEES"); portees > 0)
        serveur.Tcp()->FNombreMaxConnexionsPortees = portees;
    std::unique_ptr<TLecteurLent> lecteurLent;
    if (debit > 0) {
        lecteurLent = std::make_unique<TLecteurLent>(debit, serveur.Role->GetPortTcpNum(),
                                                     [rolePair] { return rolePair->EnFabrication(); });
        if (!lecteurLent->Ecouter(ecoute, port)) {
            std::fprintf(stderr, "impossible d'écouter\n");
            return 1;
        }
    }
    std::printf("TCP %u\n", unsigned(lecteurLent ? lecteurLent->Port() : serveur.Role->GetPortTcpNum()));
    std::fflush(stdout);
    // The test ends the peer by closing its input.
    QByteArray lignes;
    QSocketNotifier entree(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entree, &QSocketNotifier::activated, &app, [&] {
        // An activation whose bytes are gone already: a read would block.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            return;
        char tampon[256];
        const ssize_t n = ::read(STDIN_FILENO, tampon, sizeof tampon);
        if (n <= 0) {
            entree.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        lignes.append(tampon, qsizetype(n));
        for (qsizetype fin = lignes.indexOf('\n'); fin >= 0; fin = lignes.indexOf('\n')) {
            const QString ligne = QString::fromUtf8(lignes.left(fin)).trimmed();
            lignes.remove(0, fin + 1);
            if (ligne == QLatin1String("retenir")) {
                retenir = annoncer = true;
                // Said once held, so that a test connects only then.
                std::printf("RETENIR\n");
                std::fflush(stdout);
                continue;
            }
            if (ligne == QLatin1String("relacher")) {
                retenir = false;
                for (const auto& [local, ident] : std::exchange(retenues, {}))
                    repondrePortee(local, ident);
                continue;
            }
            try {
                Executer(serveur, base.Base(), ligne.split(QLatin1Char(' '), Qt::SkipEmptyParts));
                base.Gestion->Enregistrer();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "erreur %s\n", e.what());
            }
        }
    });
    const int code = app.exec();
    lecteurLent.reset();
    TCommandeRecupererBaseUtilisateurs::DefinirEmetteurAutorise(nullptr);
    services.reset();
    serveur.Interlocuteurs.clear();
    ici = nullptr;
    base8 = nullptr;
    return code;
}
