#include "tests/net/transport/TransportTestCommun.h"
#include "tests/support/ConnexionsEnCours.h"
#include "tests/support/JournauxNotes.h"
#include "tests/support/MemoireTas.h"

#include "core/object/ObjetInterfacable.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/PoolCodec.h"
#include "net/wire/IPAddress.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QRegularExpression>
#include <QFile>
#include <QElapsedTimer>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <vector>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sorv;

namespace {

// A blacklist whose verdicts the test sets.
class TListeNoireReglable : public TObjetInterfacable, public virtual IBlackListageEvenements {
    SORV_CLASSE(TListeNoireReglable, TObjetInterfacable)
    SORV_INTERFACES(IBlackListageEvenements)
    TListeNoireReglable() : TObjetInterfacable(false) {}
    void EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                      const QString& AIdentifiantMachine, bool AEchec, const QString& ARaison) override
    {
        Journal << QStringLiteral("%1|%2|%3|%4|%5").arg(ANomEvenement, AIp, AIdentifiantMachine).arg(AEchec).arg(ARaison);
    }
    bool AutoriserEvenement(const QString&, const QString&, TDateTime& ADelaiSortie) override
    {
        ++Avis;
        ADelaiSortie = 0.5;
        return Avis != RefuserAvis && !ToutRefuser;
    }
    bool EstUneIPClientAutorise(const QString&) override { return ClientsAutorises; }
    bool EstUneIPRelaisAutorise(const QString&) override { return true; }
    QStringList Journal;
    int Avis = 0;
    int RefuserAvis = 0;
    bool ToutRefuser = false;
    bool ClientsAutorises = true;
};

// Incompressible bytes numbered in their second byte, so that frames stay
// large.
QByteArray Bruit(int ANumero, int ATaille = 3000)
{
    QByteArray charge(ATaille, Qt::Uninitialized);
    uint32_t g = 99 + uint32_t(ANumero);
    for (char& o : charge) {
        g = g * 1103515245u + 12345u;
        o = char(g >> 24);
    }
    charge[1] = char(ANumero);
    return charge;
}

// A host record of a client program, as it travels (306 bytes).
QByteArray HostClient(TypeGenreProcess AGenre, const QString& ANomApplication = {})
{
    TypeEnvoiHostClient h{};
    h.GenreProcess = AGenre;
    h.Host = QStringLiteral("poste-%1").arg(int(AGenre));
    TypeNetVersion v;
    v.NomApplication = ANomApplication;
    v.NoVersion = 3;
    h.Version = v;
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

QByteArray Entier32(int32_t n)
{
    QByteArray b(4, '\0');
    qToLittleEndian<int32_t>(n, b.data());
    return b;
}

// An order handler that notes the parameter sizes it gets.
struct TNoteTailles {
    QList<int> tailles;
    bool Noter(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*, uint32_t n)
    {
        tailles << int(n);
        return true;
    }
};

struct BancServeur {
    // Declared first: the transport's last events reach them.
    QStringList evenements;
    QStringList rapports;
    TListeNoireReglable liste;
    TCommunicationTcpServeur s{&liste};
    explicit BancServeur(bool AActiver = true)
    {
        s.FPortLocal = QStringLiteral("0");
        s.FAdresseLocal = QStringLiteral("127.0.0.1");
        s.FNomApplication = QStringLiteral("Sorv");
        s.SetSurConnexion([this](TCommunicationTcp*, int32_t i, int32_t) { evenements << QStringLiteral("connexion %1").arg(i); });
        s.SetSurDeconnexion([this](TCommunicationTcp*, int32_t i, int32_t) {
            evenements << QStringLiteral("deconnexion %1").arg(i);
        });
        s.SetSurCommunicationPrete([this](int32_t l, int32_t d) { evenements << QStringLiteral("prete %1/%2").arg(l).arg(d); });
        s.SetSurChangementClientsConnectes([this](Cardinal p, TypeGenreChangementClientsConnectes c, int32_t i) {
            if (c != TypeGenreChangementClientsConnectes::GCCC_Modification)
                evenements << QStringLiteral("changement %1 %2 %3").arg(p).arg(int(c)).arg(i);
        });
        s.SetSurMauvaisFormatEchangeDonnees(
            [this](const QString&, const QString&, const QString& r) { rapports << r; });
        if (AActiver) {
            EXPECT_TRUE(s.Activer());
        }
    }
    uint16_t Port() const { return s.GetPortNum(); }
    int Lignes() const { return s.GetTableClientConnecte() ? s.GetTableClientConnecte()->GetNombreArticles() : -1; }
    TypeClientIP Ligne(int32_t AIdent)
    {
        Cardinal n = 0;
        TypeClientIP c;
        s.TrouverClientConnecte(AIdent, n, c);
        return c;
    }
    // The role's part: mark a row logged in, with a program kind.
    void Connecter(int32_t AIdent, TypeGenreProcess AGenre,
                   TypeGenreBaseDemandee ABase = TypeGenreBaseDemandee::GBD_Nul)
    {
        Cardinal n = 0;
        TypeClientIP c;
        ASSERT_TRUE(s.TrouverClientConnecte(AIdent, n, c));
        c.Statut = TypeStatutConnection::AutoriseConsult;
        c.GenreClient = AGenre;
        c.GenreBaseDemandee = ABase;
        s.ModifierClientConnecteAvecNotifications(n, c);
    }
    // A raw peer connected and given its row.
    std::unique_ptr<TPairBrut> NouveauPair()
    {
        auto p = std::make_unique<TPairBrut>();
        const int avant = Lignes();
        EXPECT_TRUE(p->Connecter(Port()));
        EXPECT_TRUE(AttendreQue([&] { return Lignes() == avant + 1; }));
        return p;
    }
};

TEST(CommunicationTcpServeur, AcceptationIdentsEtSuppression)
{
    BancServeur b;
    ASSERT_NE(b.Port(), 0);
    auto p1 = b.NouveauPair();
    auto p2 = b.NouveauPair();
    EXPECT_EQ(b.Ligne(1).IdentConnexionParent, 1);
    EXPECT_EQ(b.Ligne(2).Statut, TypeStatutConnection::NonAutorise);
    EXPECT_TRUE(b.Ligne(2).PointsBlackListageConnexionARecuperer);
    EXPECT_EQ(b.liste.Journal, QStringList({"Connexion|127.0.0.1||1|Connexion Client",
                                            "Connexion|127.0.0.1||1|Connexion Client"}));
    p1.reset();
    ASSERT_TRUE(AttendreQue([&] { return b.Lignes() == 1; }));
    // Idents are never reused.
    auto p3 = b.NouveauPair();
    EXPECT_EQ(b.Ligne(3).IdentConnexion, 3);
    EXPECT_EQ(b.evenements,
              QStringList({"changement 0 0 0", "connexion 1", "prete 0/1", "changement 0 2 1", "connexion 2",
                           "prete 0/2", "changement 0 2 2", "changement 0 4 1", "deconnexion 1", "connexion 3",
                           "prete 0/3", "changement 0 2 3"}));
    b.s.Desactiver();
    EXPECT_EQ(b.Lignes(), -1);
    EXPECT_TRUE(p2->AttendreFermeture());
    EXPECT_EQ(b.evenements.last(), "changement 0 1 0");
}

TEST(CommunicationTcpServeur, AdressesRefusees)
{
    const struct {
        const char* nom;
        int refuserAvis;
        int maxLignes;
        int lignesCreees;
        int32_t identSuivant;
        bool avis;
    } cas[] = {
        // The blacklist refuses before any row: no ident is spent.
        {"refus à l'acceptation", 1, 20000, 0, 1, false},
        // Refused on the second look, after the row: ident 1 is spent and the
        // peer is told why before the close.
        {"refus après la ligne", 2, 20000, 1, 2, true},
        {"plafond des lignes", 0, 0, 0, 1, false},
    };
    for (const auto& c : cas) {
        int creees = 0;
        BancServeur b;
        b.liste.RefuserAvis = c.refuserAvis;
        b.s.FNombreMaxClientsConnectes = c.maxLignes;
        b.s.SetSurSuppressionInfosDistant([&](int32_t, int32_t) { ++creees; });
        TPairBrut p;
        ASSERT_TRUE(p.Connecter(b.Port())) << c.nom;
        EXPECT_TRUE(p.AttendreFermeture()) << c.nom;
        EXPECT_EQ(creees, c.lignesCreees) << c.nom;
        EXPECT_EQ(b.Lignes(), 0) << c.nom;
        if (c.avis) {
            ASSERT_EQ(p.DOrdre(CM_DECONNEXION).size(), 1) << c.nom;
            EXPECT_EQ(uint8_t(p.DOrdre(CM_DECONNEXION)[0].Parametres.at(0)), 6) << c.nom;
        } else {
            EXPECT_TRUE(p.Recus.isEmpty()) << c.nom;
        }
        b.liste.RefuserAvis = 0;
        b.s.FNombreMaxClientsConnectes = 20000;
        auto suivant = b.NouveauPair();
        EXPECT_EQ(b.Ligne(c.identSuivant).IdentConnexion, c.identSuivant) << c.nom;
    }
}

TEST(CommunicationTcpServeur, LecteurBlacklisteDeconnecteUneFois)
{
    BancServeur b;
    QList<int32_t> traites;
    struct TTraitement {
        QList<int32_t>* traites;
        bool Noter(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t*, uint32_t)
        {
            *traites << i.IdentConnexion;
            return true;
        }
    } t{&traites};
    b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0, TypeTraitementOrdre::Methode<&TTraitement::Noter>(&t));
    auto p = b.NouveauPair();
    b.liste.ToutRefuser = true;
    for (int i = 0; i < 3; ++i) {
        p->Envoyer(0x00700001, 1);
        p->Socket()->flush();
        LaisserTourner(5);
    }
    EXPECT_TRUE(p->AttendreFermeture());
    // Told once why, with the blacklist's exit delay; nothing dispatched.
    ASSERT_EQ(p->DOrdre(CM_DECONNEXION).size(), 1);
    const QByteArray avis = p->DOrdre(CM_DECONNEXION)[0].Parametres;
    EXPECT_EQ(uint8_t(avis.at(0)), 8);
    double delai = 0;
    std::memcpy(&delai, avis.constData() + 8, 8);
    EXPECT_EQ(delai, 0.5);
    EXPECT_TRUE(traites.isEmpty());
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == 0; }));
}

TEST(CommunicationTcpServeur, HostDuClient)
{
    const struct {
        const char* nom;
        QByteArray host;
        bool clientsAutorises;
        int tailleReponse;  // 0: disconnected instead
        TypeGenreProcess genreRetenu;
    } cas[] = {
        {"306 octets", HostClient(TypeGenreProcess::GP_Client, "Sorv"), true, 402, TypeGenreProcess::GP_Client},
        // The oldest layout: kind, host, 4 bytes, four 32-bit version numbers.
        {"53 octets", Hex("03 07") + QByteArray("poste-3") + QByteArray(24 + 4, '\0') + Hex("03000000 00000000 00000000 00000000"),
         true, 109, TypeGenreProcess::GP_Client},
        {"application étrangère", HostClient(TypeGenreProcess::GP_Client, "Autre"), true, 402, TypeGenreProcess::GP_Inconnu},
        {"genre hors 2..6", HostClient(TypeGenreProcess::GP_Controleur), true, 402, TypeGenreProcess::GP_Inconnu},
        {"adresse interdite à ce genre", HostClient(TypeGenreProcess::GP_Client), false, 0, TypeGenreProcess::GP_Inconnu},
    };
    for (const auto& c : cas) {
        BancServeur b;
        b.liste.ClientsAutorises = c.clientsAutorises;
        QList<int32_t> recus;
        b.s.SetOnReceptionHostClient([&](TCommunicationIp*, int32_t i, const TypeEnvoiHostClient&) { recus << i; });
        auto p = b.NouveauPair();
        p->Envoyer(CM_ENVOYER_HOST, 1, c.host);
        if (c.tailleReponse) {
            ASSERT_TRUE(p->AttendreOrdre(CM_ENVOYER_HOST)) << c.nom;
            EXPECT_EQ(p->DOrdre(CM_ENVOYER_HOST)[0].Parametres.size(), c.tailleReponse) << c.nom;
            EXPECT_EQ(b.Ligne(1).GenreClient, c.genreRetenu) << c.nom;
            EXPECT_EQ(recus.size(), c.genreRetenu == TypeGenreProcess::GP_Inconnu ? 0 : 1) << c.nom;
        } else {
            ASSERT_TRUE(p->AttendreOrdre(CM_DECONNEXION)) << c.nom;
            EXPECT_EQ(uint8_t(p->DOrdre(CM_DECONNEXION)[0].Parametres.at(0)), 7) << c.nom;
            EXPECT_TRUE(p->AttendreFermeture()) << c.nom;
            EXPECT_TRUE(p->DOrdre(CM_ENVOYER_HOST).isEmpty()) << c.nom;
        }
        if (c.genreRetenu != TypeGenreProcess::GP_Inconnu) {
            EXPECT_TRUE(b.liste.Journal.contains("IdentificationMachine|127.0.0.1|poste-3|1|Identification machine"))
                << c.nom;
            EXPECT_EQ(b.Ligne(1).Host, QStringLiteral("poste-3")) << c.nom;
        }
    }
}

TEST(CommunicationTcpServeur, ClientsSilencieuxDeconnectesSeulementSurDemande)
{
    BancServeur b(false);
    b.s.FIntervalleInactivite = 20;
    ASSERT_TRUE(b.s.Activer());
    auto p = b.NouveauPair();
    // Several expiries pass: the setting is off, the client stays.
    LaisserTourner(120);
    EXPECT_EQ(b.Lignes(), 1);
    b.s.FDeconnecterClientsMorts = true;
    EXPECT_TRUE(p->AttendreFermeture());
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == 0; }));
    EXPECT_TRUE(p->Recus.isEmpty());
}

TEST(CommunicationTcpServeur, UnClientQuiParleNEstPasCoupePourInactivite)
{
    BancServeur b(false);
    b.s.FIntervalleInactivite = 400;
    b.s.FDeconnecterClientsMorts = true;
    ASSERT_TRUE(b.s.Activer());
    auto p = b.NouveauPair();
    // Bytes every 20 ms for more than two intervals: the client stays.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1000) {
        p->Envoyer(CM_HEART_BIT, 1);
        LaisserTourner(20);
    }
    EXPECT_EQ(b.Lignes(), 1);
    EXPECT_EQ(p->Socket()->state(), QAbstractSocket::ConnectedState);
    // Silent from now on: cut once a whole interval has passed.
    t.restart();
    EXPECT_TRUE(p->AttendreFermeture());
    EXPECT_GE(t.elapsed(), 350);
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == 0; }));
}

// A connection has so long to log in, whatever the dead-client setting:
// silent or talking, it is closed then; one logged in is kept, also once
// its login is cancelled.
TEST(CommunicationTcpServeur, DelaiPourSeLoguerQuelQueSoitLeReglage)
{
    BancServeur b(false);
    b.s.FDelaiLogin = 300;
    ASSERT_TRUE(b.s.Activer());
    // Logged in first: their delays end before the others'.
    auto logue = b.NouveauPair();
    auto annule = b.NouveauPair();
    b.Connecter(1, TypeGenreProcess::GP_Client);
    b.Connecter(2, TypeGenreProcess::GP_Client);
    TypeClientIP c = b.Ligne(2);
    c.Statut = TypeStatutConnection::NonAutorise;
    Cardinal n = 0;
    TypeClientIP ancienne;
    ASSERT_TRUE(b.s.TrouverClientConnecte(2, n, ancienne));
    b.s.ModifierClientConnecteAvecNotifications(n, c);
    QElapsedTimer t;
    t.start();
    auto silencieux = b.NouveauPair();
    auto bavard = b.NouveauPair();
    // The talking one sends a heartbeat every turn until it is closed.
    const bool fermes = AttendreQue([&] {
        if (bavard->Socket()->state() == QAbstractSocket::ConnectedState)
            bavard->Envoyer(CM_HEART_BIT, 4);
        return silencieux->Socket()->state() == QAbstractSocket::UnconnectedState
            && bavard->Socket()->state() == QAbstractSocket::UnconnectedState;
    });
    ASSERT_TRUE(fermes);
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == 2; }));
    EXPECT_EQ(b.Ligne(1).IdentConnexion, 1);
    EXPECT_EQ(b.Ligne(2).IdentConnexion, 2);
    EXPECT_EQ(logue->Socket()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(annule->Socket()->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(silencieux->Recus.isEmpty());
}

TEST(CommunicationTcpServeur, ConnexionsPortees)
{
    BancServeur b;
    auto relais = b.NouveauPair();
    auto client = b.NouveauPair();
    QList<std::pair<int32_t, int32_t>> pretes;
    // In place of the bench's own log.
    b.s.SetSurCommunicationPrete(nullptr);
    b.s.SetSurCommunicationPrete([&](int32_t l, int32_t d) { pretes.append({l, d}); });
    b.Connecter(1, TypeGenreProcess::GP_Relais);
    b.Connecter(2, TypeGenreProcess::GP_Client);
    Cardinal n = 0;
    TypeClientIP r;
    ASSERT_TRUE(b.s.TrouverClientConnecte(1, n, r));
    r.IdentProfilServeur = 77;
    b.s.GetTableClientConnecte()->Modifier(n, r);

    const sockaddr_in vu = TIPEndPoint(TIPAddress(TypeAddressIPV4InBytes{10, 0, 0, 9}), 4000).AdresseSocket();
    const QByteArray demande = Entier32(41) + QByteArray(reinterpret_cast<const char*>(&vu), sizeof vu);
    relais->Envoyer(CM_DEMANDER_IDENT_CONNEXION, 1, demande);
    ASSERT_TRUE(AttendreQue([&] { return pretes.size() == 1; })) << b.rapports.join(u'\n').toStdString();
    EXPECT_EQ(pretes[0], std::make_pair(41, 3));
    const TypeClientIP porte = b.Ligne(3);
    EXPECT_EQ(porte.IdentConnexionParent, 1);
    EXPECT_EQ(porte.IdentProfilServeur, 77u);
    EXPECT_EQ(porte.SocketClient, nullptr);
    EXPECT_EQ(std::memcmp(&porte.Adresse, &vu, sizeof vu), 0);

    // A frame for the carried client leaves through its intermediary.
    b.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(3), CM_RECONNEXION);
    ASSERT_TRUE(relais->AttendreOrdre(CM_RECONNEXION));
    EXPECT_EQ(relais->DOrdre(CM_RECONNEXION)[0].InfosEchange.IdentConnexion, 3);

    // Refused, as malformed data: from a client, in a wrong size, beyond the cap.
    b.s.FNombreMaxConnexionsPortees = 1;
    client->Envoyer(CM_DEMANDER_IDENT_CONNEXION, 2, Entier32(5));
    relais->Envoyer(CM_DEMANDER_IDENT_CONNEXION, 1, Entier32(42).left(4) + QByteArray(3, 0));
    relais->Envoyer(CM_DEMANDER_IDENT_CONNEXION, 1, Entier32(43));
    ASSERT_TRUE(AttendreQue([&] { return b.rapports.size() == 3; }));
    // Two connections: their frames may be read in either order.
    b.rapports.sort();
    EXPECT_EQ(b.rapports, QStringList({"Demande d'ident de connexion d'un pair qui ne porte pas de connexions (cnx #2)",
                                       "Demande d'ident de connexion de 7 octets",
                                       "Trop de connexions portées par la connexion #1"}));
    EXPECT_EQ(b.liste.Journal.filter("EchangeDonnées").size(), 3);
    EXPECT_EQ(b.Lignes(), 3);

    // Carried rows go with their intermediary, without their own notice.
    b.evenements.clear();
    relais.reset();
    ASSERT_TRUE(AttendreQue([&] { return b.Lignes() == 1; }));
    EXPECT_EQ(b.evenements, QStringList({"changement 77 4 1", "deconnexion 1"}));
}

// An intermediary's bytes often hold a carried client's departure and the
// next client's ident request in one read: the request is answered without
// waiting for more bytes from the intermediary.
TEST(CommunicationTcpServeur, LaFinDUneConnexionPorteeNArretePasLaLectureDeSonIntermediaire)
{
    BancServeur b;
    auto relais = b.NouveauPair();
    b.Connecter(1, TypeGenreProcess::GP_Relais);
    QList<std::pair<int32_t, int32_t>> pretes;
    QList<int32_t> departs;
    // In place of the bench's own log.
    b.s.SetSurCommunicationPrete(nullptr);
    b.s.SetSurCommunicationPrete([&](int32_t l, int32_t d) { pretes.append({l, d}); });
    b.s.SetOnDeconnexionApplicatif([&](TCommunicationTcp*, int32_t i, TypeModeDeconnexionApplicatif, double) {
        departs.append(i);
    });
    relais->Envoyer(CM_DEMANDER_IDENT_CONNEXION, 1, Entier32(41));
    ASSERT_TRUE(AttendreQue([&] { return pretes.size() == 1; })) << b.rapports.join(u'\n').toStdString();
    ASSERT_EQ(pretes[0], std::make_pair(41, 2));

    TypeParametresDeconnexion p;
    p.Motif = TypeModeDeconnexionApplicatif::MDA_Silencieux;
    const QByteArray depart(reinterpret_cast<const char*>(&p), sizeof p);
    relais->EcrireBrut(relais->Trame(CM_DECONNEXION, 2, depart) + relais->Trame(CM_DEMANDER_IDENT_CONNEXION, 1, Entier32(42)));
    ASSERT_TRUE(AttendreQue([&] { return pretes.size() == 2; })) << b.rapports.join(u'\n').toStdString();
    EXPECT_EQ(departs, QList<int32_t>({2}));
    EXPECT_EQ(pretes[1], std::make_pair(42, 3));

    // The intermediary's own notice still ends the reading of its bytes.
    relais->EcrireBrut(relais->Trame(CM_DECONNEXION, 1, depart) + relais->Trame(CM_DEMANDER_IDENT_CONNEXION, 1, Entier32(43)));
    ASSERT_TRUE(AttendreQue([&] { return departs.size() == 2; }));
    LaisserTourner(100);
    EXPECT_EQ(pretes.size(), 2);
}

TEST(CommunicationTcpServeur, UnPairNeParlePasAuNomDUnAutre)
{
    BancServeur b;
    QList<int32_t> demandes;
    b.s.SetSurDemandeCreationInfosDistant(nullptr);
    auto p1 = b.NouveauPair();
    auto p2 = b.NouveauPair();
    b.s.SetOnDeconnexionApplicatif([&](TCommunicationTcp*, int32_t i, TypeModeDeconnexionApplicatif, double) {
        demandes << i;
    });
    // Peer 2 sends a disconnection notice in the name of connection 1.
    p2->Envoyer(CM_DECONNEXION, 1, QByteArray(16, '\0'));
    p2->Envoyer(CM_DECONNEXION, 2, QByteArray(16, '\0'));
    ASSERT_TRUE(AttendreQue([&] { return demandes.size() == 1; }));
    EXPECT_EQ(demandes, QList<int32_t>({2}));
    EXPECT_EQ(b.rapports, QStringList({"Ordre réseau (0xa0001) au nom d'une autre connexion (#1)"}));
}

TEST(CommunicationTcpServeur, DistributionParGenreDAdressage)
{
    BancServeur b;
    std::vector<std::unique_ptr<TPairBrut>> pairs;
    for (int i = 0; i < 4; ++i)
        pairs.push_back(b.NouveauPair());
    // 1 logged in, 2 not, 3 logged in with the published base, 4 carries 5.
    b.Connecter(1, TypeGenreProcess::GP_Client);
    b.Connecter(3, TypeGenreProcess::GP_Client, TypeGenreBaseDemandee::GBD_BasePubliee);
    b.Connecter(4, TypeGenreProcess::GP_Relais);
    pairs[3]->Envoyer(CM_DEMANDER_IDENT_CONNEXION, 4, Entier32(1));
    ASSERT_TRUE(AttendreQue([&] { return b.Lignes() == 5; }));
    b.Connecter(5, TypeGenreProcess::GP_Client);
    const struct {
        TypeInfosEchange infos;
        QList<int> attendus;  // peers (1..4) that receive it
    } cas[] = {
        {{0, TypeGenreEchange::GE_TousConnectes}, {1, 2, 3, 4}},
        {{2, TypeGenreEchange::GE_TousConnectesSauf}, {1, 3, 4}},
        {{0, TypeGenreEchange::GE_TousLogues}, {1, 3, 4}},
        {{3, TypeGenreEchange::GE_TousLoguesSauf}, {1, 4}},
        {{0, TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee}, {3}},
        {{5, TypeGenreEchange::GE_Unique}, {4}},
        {{2, TypeGenreEchange(uint8_t(TypeGenreEchange::GE_Unique) | 0x80)}, {2}},
        {{0, TypeGenreEchange::GE_Diffusion}, {}},
        {{0, TypeGenreEchange(7)}, {}},
    };
    uint32_t ordre = 0x00700000;
    for (const auto& c : cas) {
        ++ordre;
        b.s.DefinirOrdreReseau(ordre, QStringLiteral("TEST"), 0, 0, {});
        b.s.EnvoyerOrdre(c.infos, ordre);
        // A marker to every connection closes the round.
        b.s.EnvoyerOrdre(TCommunicationTcpServeur::ATousLesClientsConnectes(), CM_RECONNEXION);
        for (auto& p : pairs)
            ASSERT_TRUE(p->AttendreOrdre(CM_RECONNEXION, int(ordre - 0x00700000)));
        QList<int> recus;
        for (int i = 0; i < 4; ++i)
            if (!pairs[size_t(i)]->DOrdre(ordre).isEmpty())
                recus << i + 1;
        EXPECT_EQ(recus, c.attendus) << int(c.infos.Genre) << " " << c.infos.IdentConnexion;
    }
}

TEST(CommunicationTcpServeur, TraitementLong)
{
    BancServeur b;
    QStringList changements;
    b.s.SetOnChangementTraitementLongEnCours([&](TCommunicationTcp*, bool v, TypeGenreProcess g, int32_t i) {
        changements << QStringLiteral("%1 %2 %3").arg(v).arg(int(g)).arg(i);
    });
    auto p1 = b.NouveauPair();
    auto p2 = b.NouveauPair();
    b.Connecter(1, TypeGenreProcess::GP_Client);
    b.Connecter(2, TypeGenreProcess::GP_Client);
    QByteArray demande(403, '\0');
    demande[0] = 1;
    p1->Envoyer(CM_ENVOYER_TRAITEMENT_LONG, 1, demande);
    ASSERT_TRUE(p1->AttendreOrdre(CM_REPONDRE_TRAITEMENT_LONG));
    EXPECT_EQ(p1->DOrdre(CM_REPONDRE_TRAITEMENT_LONG)[0].Parametres, Hex("01"));
    EXPECT_TRUE(b.Ligne(1).TraitementLongEnCours);
    EXPECT_TRUE(b.s.TraitementLongEnCours());
    // Every logged-in client hears of the server-wide state.
    ASSERT_TRUE(p2->AttendreOrdre(CM_TRAITEMENT_LONG_MODIFIE));
    EXPECT_EQ(p2->DOrdre(CM_TRAITEMENT_LONG_MODIFIE)[0].Parametres.size(), 403);
    EXPECT_EQ(p2->DOrdre(CM_TRAITEMENT_LONG_MODIFIE)[0].Parametres.at(0), 1);
    // Asking what the server already is gets 0; any non-zero byte asks.
    demande[0] = char(0x80);
    p2->Envoyer(CM_ENVOYER_TRAITEMENT_LONG, 2, demande);
    ASSERT_TRUE(p2->AttendreOrdre(CM_REPONDRE_TRAITEMENT_LONG));
    EXPECT_EQ(p2->DOrdre(CM_REPONDRE_TRAITEMENT_LONG)[0].Parametres, Hex("00"));
    // Ended by its client: the server-wide state follows.
    demande[0] = 0;
    p1->Envoyer(CM_ENVOYER_TRAITEMENT_LONG, 1, demande);
    ASSERT_TRUE(p2->AttendreOrdre(CM_TRAITEMENT_LONG_MODIFIE, 2));
    EXPECT_FALSE(b.s.TraitementLongEnCours());
    EXPECT_EQ(changements, QStringList({"1 3 1", "1 2 0", "0 3 1", "0 2 0"}));
}

TEST(CommunicationTcpServeur, FileDEmissionEnOrdreEtPlafonnee)
{
    BancServeur b;
    b.s.FFenetreEmission = 1500;
    auto p = b.NouveauPair();
    b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0xFFFF, {});
    // Incompressible bytes, so that frames stay large.
    uint32_t g = 99;
    const auto bruit = [&](int i) {
        QByteArray charge(3000, Qt::Uninitialized);
        for (char& o : charge) {
            g = g * 1103515245u + 12345u;
            o = char(g >> 24);
        }
        charge[1] = char(i);
        return charge;
    };
    // Sent in one go: most of it waits in the queue, and leaves in order.
    for (int i = 0; i < 40; ++i)
        b.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), 0x00700001, {bruit(i)});
    ASSERT_TRUE(p->AttendreOrdre(0x00700001, 40)) << p->Recus.size();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(p->DOrdre(0x00700001)[i].Parametres.at(1), char(i));
    // Beyond the queue's cap, the connection closes, and the journal says
    // which one and why.
    essai::TJournauxNotes journaux(false);
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                       static_cast<IJournauxEvenements*>(&journaux));
    const std::unique_ptr<void, void (*)(void*)> retirer(&journaux, [](void*) {
        TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
    });
    b.s.FTailleMaxFileEmission = 20000;
    for (int i = 0; i < 40; ++i)
        b.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), 0x00700001, {bruit(i)});
    EXPECT_TRUE(p->AttendreFermeture());
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == 0; }));
    const QStringList coupures = journaux.Entrees.filter(QStringLiteral("20000"));
    ASSERT_EQ(coupures.size(), 1) << journaux.Entrees.join(u'\n').toStdString();
    EXPECT_TRUE(coupures[0].contains(QStringLiteral("#1 "))) << coupures[0].toStdString();
    EXPECT_TRUE(coupures[0].contains(QStringLiteral("127.0.0.1"))) << coupures[0].toStdString();
    EXPECT_TRUE(coupures[0].contains(QStringLiteral("ne lit plus"))) << coupures[0].toStdString();
}

// A server whose one client has its own mark of unsent bytes, its orders
// noted.
struct BancMarque {
    BancServeur b;
    TNoteTailles t;
    std::unique_ptr<TPairBrut> p;
    QTcpSocket* cote = nullptr;
    explicit BancMarque(int64_t AMarque)
    {
        b.s.FSeuilHautEmissionConnexion = AMarque;
        b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0xFFFF,
                               TypeTraitementOrdre::Methode<&TNoteTailles::Noter>(&t));
        p = b.NouveauPair();
        cote = b.Ligne(1).SocketClient;
    }
};

// A client that does not read its answers: past its connection's mark its
// orders are no longer read, nor those already read processed; once it
// reads, they are.
TEST(CommunicationTcpServeur, UnClientQuiNeLitPasSesReponsesNEstPlusLu)
{
    BancMarque m(256 * 1024);
    BancServeur& b = m.b;
    TNoteTailles& t = m.t;
    TPairBrut* p = m.p.get();
    QTcpSocket* cote = m.cote;
    b.s.FFenetreEmission = 16 * 1024;
    ASSERT_NE(cote, nullptr);
    // It reads nothing more.
    QObject::disconnect(p->Socket(), &QTcpSocket::readyRead, nullptr, nullptr);
    p->Socket()->setReadBufferSize(4096);
    // Answers pile up until the mark is passed, the system's buffers full.
    for (int i = 0; i < 1024 && !b.s.LectureRetenue(cote); ++i) {
        b.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), 0x00700001, {Bruit(i, 64 * 1024)});
        AttendreQue([] { return false; }, 1);
    }
    ASSERT_TRUE(b.s.LectureRetenue(cote));
    p->Envoyer(0x00700001, 1, Bruit(1, 10));
    p->Envoyer(0x00700001, 1, Bruit(2, 20));
    AttendreQue([] { return false; }, 200);
    EXPECT_TRUE(t.tailles.isEmpty());
    // It reads again: its orders follow, in order.
    QTcpSocket* s = p->Socket();
    s->setReadBufferSize(0);
    QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    s->readAll();
    ASSERT_TRUE(AttendreQue([&] { return t.tailles.size() == 2; }));
    EXPECT_EQ(t.tailles, QList<int>({10, 20}));
    EXPECT_FALSE(b.s.LectureRetenue(cote));
}

// A server whose handler answers each order of 0x00700001 with AReponse,
// counting the answers it made, on a codec pool of one worker: frames from
// 8 KiB on are decoded there, and every message goes there while it is busy.
struct BancGrandesReponses {
    std::shared_ptr<TPoolCodec> pool = std::make_shared<TPoolCodec>(1);
    BancServeur b{false};
    QByteArray reponse;
    int faites = 0;
    explicit BancGrandesReponses(QByteArray AReponse) : reponse(std::move(AReponse))
    {
        b.s.DefinirCodecParallele(pool, 8192, 0);
        // The role's part: each connection is told its ident.
        b.s.SetSurCommunicationPrete({});
        b.s.SetSurCommunicationPrete([this](int32_t l, int32_t d) {
            if (l == 0)
                b.s.EnvoyerIdentConnexion(d, 0, d, 0, 0);
        });
        b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0xFFFF,
                               TypeTraitementOrdre::Methode<&BancGrandesReponses::Repondre>(this));
        EXPECT_TRUE(b.s.Activer());
    }
    bool Repondre(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t*, uint32_t)
    {
        ++faites;
        b.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(i.IdentConnexion), 0x00700002, {reponse});
        return true;
    }
};

// A client that reads nothing, its orders drawing answers larger than its
// mark: the answers being encoded on the pool count against it with its
// queue, so it holds no more than its mark and one answer (the system's
// buffers aside), however many orders it sent at once. Once it reads, every
// answer comes, in order.
TEST(CommunicationTcpServeur, UnClientQuiNeLitPasTientAuPlusSaMarqueEtUneReponse)
{
    constexpr int64_t Marque = 4 << 20;
    constexpr int Taille = 1536 * 1024;
    // What the system's buffers on the way may take of it, with their overhead.
    constexpr int64_t Systeme = 512 * 1024;
    BancGrandesReponses g(Bruit(7, Taille));
    g.b.s.FSeuilHautEmissionConnexion = Marque;
    // Nobody is cut here.
    g.b.s.FDelaiEcriture = 0;
    g.b.s.FDelaiDrainage = 3600 * 1000;
    TPairBrut p;
    ASSERT_TRUE(p.Connecter(g.b.Port()));
    ASSERT_TRUE(p.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    ASSERT_TRUE(AttendreQue([&] { return g.b.Lignes() == 1; }));
    QTcpSocket* cote = g.b.Ligne(1).SocketClient;
    ASSERT_NE(cote, nullptr);
    const int tampon = 32 * 1024;
    ::setsockopt(int(cote->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &tampon, sizeof tampon);
    ::setsockopt(int(p.Socket()->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
    QObject::disconnect(p.Socket(), &QTcpSocket::readyRead, nullptr, nullptr);
    p.Socket()->setReadBufferSize(4096);
    // Twenty orders at once, read ahead together.
    constexpr int Ordres = 20;
    QByteArray ordres;
    for (int i = 0; i < Ordres; ++i)
        ordres += p.Trame(0x00700001, 1, Bruit(i, 100));
    p.EcrireBrut(ordres);
    // Held once past its mark, and its answers out of the pool.
    ASSERT_TRUE(AttendreQue([&] { return g.faites > 0 && g.b.s.LectureRetenue(cote) && !g.pool->Occupe(); }));
    EXPECT_LE(g.faites * int64_t(Taille), Marque + Taille + Systeme) << g.faites << " answers made";
    // It reads: the rest are answered, all in order.
    QTcpSocket* s = p.Socket();
    s->setReadBufferSize(0);
    QObject::connect(s, &QTcpSocket::readyRead, s, [&p] { p.Lire(); });
    p.Lire();
    ASSERT_TRUE(p.AttendreOrdre(0x00700002, Ordres)) << g.faites << " " << p.DOrdre(0x00700002).size();
    EXPECT_EQ(g.faites, Ordres);
    for (const TMessageRecu& m : p.DOrdre(0x00700002))
        ASSERT_EQ(m.Parametres, g.reponse);
}

// While other connections' large answers wait on a pool of one worker, a
// newcomer is told its ident and answered its host request at once: its
// small frames do not wait behind the others' large ones.
TEST(CommunicationTcpServeur, UnNouveauVenuEstReconnuPendantQueDeGrandesReponsesAttendentLePool)
{
    constexpr int Taille = 32 << 20;
    BancGrandesReponses g(Bruit(9, Taille));
    // Readers that take every byte as it comes, counted, not decoded: the
    // loop's time is the server's.
    // One order each: a reader's answer on the pool holds its next ones.
    constexpr int Reponses = 6;
    std::vector<std::unique_ptr<TPairBrut>> lecteurs;
    int64_t octets = 0;
    for (int k = 0; k < Reponses; ++k) {
        lecteurs.push_back(std::make_unique<TPairBrut>());
        TPairBrut& l = *lecteurs.back();
        ASSERT_TRUE(l.Connecter(g.b.Port()));
        ASSERT_TRUE(l.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
        QTcpSocket* s = l.Socket();
        QObject::disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr);
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &octets] { octets += s->readAll().size(); });
    }
    for (int i = 0; i < Reponses; ++i)
        lecteurs[size_t(i)]->Envoyer(0x00700001, i + 1, Bruit(i, 100));
    ASSERT_TRUE(AttendreQue([&] { return g.faites == Reponses; }));
    TPairBrut nouveau;
    ASSERT_TRUE(nouveau.Connecter(g.b.Port()));
    ASSERT_TRUE(nouveau.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    nouveau.Envoyer(CM_DEMANDER_HOST, Reponses + 1);
    ASSERT_TRUE(nouveau.AttendreOrdre(CM_ENVOYER_HOST));
    // Fewer than three whole answers out: at most the one being encoded
    // when it came, and the one before.
    EXPECT_LT(octets, 3 * int64_t(Taille)) << octets / Taille << " answers out";
    ASSERT_TRUE(AttendreQue([&] { return octets >= Reponses * int64_t(Taille); })) << octets;
}

// Answers a client awaits from elsewhere count against its mark before they
// come: past it, its orders wait unread; each answer that comes lowers the
// count, and below half of the mark its orders are read again. Answers that
// never come stop counting after their time. An answer's size is not known
// before the first one, and answers may be larger than their orders.
TEST(CommunicationTcpServeur, LesReponsesAttenduesRetiennentLeClientAvantDArriver)
{
    BancMarque m(1 << 20);
    BancServeur& b = m.b;
    TNoteTailles& t = m.t;
    TPairBrut* p = m.p.get();
    QTcpSocket* cote = m.cote;
    ASSERT_NE(cote, nullptr);
    // Before its first answer, each counts a quarter of the mark: four reach
    // it, the fifth passes it.
    for (int i = 0; i < 4; ++i)
        b.s.NoterReponseAttendue(1, 100);
    EXPECT_FALSE(b.s.LectureRetenue(cote));
    EXPECT_EQ(b.s.OctetsReponsesAttendues(cote), 1 << 20);
    b.s.NoterReponseAttendue(1, 100);
    EXPECT_TRUE(b.s.LectureRetenue(cote));
    for (int i = 0; i < 5; ++i)
        b.s.NoterReponseRecue(1, 100);
    EXPECT_EQ(b.s.OctetsReponsesAttendues(cote), 0);
    ASSERT_TRUE(AttendreQue([&] { return !b.s.LectureRetenue(cote); }));
    // One answer on its own, its order sent after the answer before: the
    // main server's time for this client is learnt (answers come together
    // teach none), else its next order would wait as one of unknown time
    // behind those noted here, whose answers never come.
    b.s.NoterReponseAttendue(1, 100);
    AttendreQue([] { return false; }, 5);
    b.s.NoterReponseRecue(1, 100);
    // Small answers came: small orders count at the least an answer counts,
    // sixteen reach the mark, the seventeenth passes it.
    constexpr int AuSeuil = (1 << 20) / int(TCommunicationTcp::ReponseAttendueMin);
    ASSERT_EQ(AuSeuil, 16);
    for (int i = 0; i < AuSeuil; ++i)
        b.s.NoterReponseAttendue(1, 100);
    EXPECT_FALSE(b.s.LectureRetenue(cote));
    b.s.NoterReponseAttendue(1, 100);
    EXPECT_TRUE(b.s.LectureRetenue(cote));
    p->Envoyer(0x00700001, 1, Bruit(1, 10));
    AttendreQue([] { return false; }, 200);
    EXPECT_TRUE(t.tailles.isEmpty());
    // Eight answers come: still above half the mark.
    for (int i = 0; i < AuSeuil / 2; ++i)
        b.s.NoterReponseRecue(1, 100);
    AttendreQue([] { return false; }, 100);
    EXPECT_TRUE(t.tailles.isEmpty());
    // The ninth: the order waiting is read.
    b.s.NoterReponseRecue(1, 100);
    ASSERT_TRUE(AttendreQue([&] { return t.tailles.size() == 1; }));
    EXPECT_FALSE(b.s.LectureRetenue(cote));
    // A large order counts at its size; an answer that never comes stops
    // counting after its time.
    b.s.FDelaiReponseAttendue = 300;
    b.s.NoterReponseAttendue(1, 2 << 20);
    EXPECT_TRUE(b.s.LectureRetenue(cote));
    p->Envoyer(0x00700001, 1, Bruit(2, 20));
    ASSERT_TRUE(AttendreQue([&] { return t.tailles.size() == 2; }, 5000));
    EXPECT_EQ(t.tailles, QList<int>({10, 20}));
    EXPECT_EQ(b.s.OctetsReponsesAttendues(cote), 0);
    ASSERT_TRUE(AttendreQue([&] { return !b.s.LectureRetenue(cote); }));
    // An answer larger than its order: those still awaited, and the next
    // ones, count at least as much.
    b.s.FDelaiReponseAttendue = 300000;
    constexpr int64_t Min = TCommunicationTcp::ReponseAttendueMin;
    constexpr int64_t Grande = 400 * 1024;
    const struct {
        const char* quoi;
        bool attendue;
        int64_t total;
        bool retenue;
    } pas[] = {
        {"une petite attendue", true, Min, false},
        {"une seconde", true, 2 * Min, false},
        {"une grande arrive", false, Grande, false},
        {"une attendue de plus", true, 2 * Grande, false},
        {"encore une: au-delà de la marque", true, 3 * Grande, true},
    };
    for (const auto& e : pas) {
        SCOPED_TRACE(e.quoi);
        if (e.attendue)
            b.s.NoterReponseAttendue(1, 100);
        else
            b.s.NoterReponseRecue(1, Grande);
        EXPECT_EQ(b.s.OctetsReponsesAttendues(cote), e.total);
        EXPECT_EQ(b.s.LectureRetenue(cote), e.retenue);
    }
}

// The role's part: each order carried up, of the kind its first byte says.
struct TPortes {
    TCommunicationTcpServeur* s;
    std::vector<std::pair<int32_t, uint8_t>> ordres;
    explicit TPortes(TCommunicationTcpServeur& AServeur) : s(&AServeur)
    {
        s->DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 1, 0xFFFF,
                              TypeTraitementOrdre::Methode<&TPortes::Porter>(this));
        s->SetClasseMessage([](const TMessageRecu& m, uint64_t& k) {
            if (m.OrdreId != 0x00700001 || m.Parametres.isEmpty())
                return false;
            k = uint8_t(m.Parametres[0]);
            return true;
        });
    }
    bool Porter(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t* p, uint32_t n)
    {
        ordres.push_back({i.IdentConnexion, p[0]});
        s->NoterOrdrePorte(i.IdentConnexion, n, true, p[0]);
        return true;
    }
};

// A server whose orders are carried by the role above, its frames decoded
// on the loop or in a pool of two, with room enough for orders to wait.
struct TBancPortes {
    BancServeur b{false};
    std::shared_ptr<TPoolCodec> pool;
    TPortes portes{b.s};
    explicit TBancPortes(bool AAvecPool) : pool(AAvecPool ? std::make_shared<TPoolCodec>(2) : nullptr)
    {
        if (pool)
            b.s.DefinirCodecParallele(pool, 8192, 0);
        b.s.FSeuilHautEmissionConnexion = 64 << 20;
    }
    // Its clients, connected and logged in under these idents.
    std::vector<std::unique_ptr<TPairBrut>> Clients(std::initializer_list<int32_t> AIdents)
    {
        std::vector<std::unique_ptr<TPairBrut>> p;
        for (const int32_t i : AIdents) {
            p.push_back(b.NouveauPair());
            b.Connecter(i, TypeGenreProcess::GP_Client);
            b.s.NoterLogue(i);
        }
        return p;
    }
};

// The same steps with frames decoded on the loop, then in the pool.
void SurLesDeuxChemins(const std::function<void(TBancPortes&)>& ACorps)
{
    for (const bool avecPool : {false, true}) {
        SCOPED_TRACE(avecPool ? "pool" : "boucle");
        TBancPortes banc(avecPool);
        ASSERT_TRUE(banc.b.s.Activer());
        ACorps(banc);
    }
}

// Beside a long order at the main server, another long one waits in the
// relay while a client's short order goes up past it; the long one goes once
// the first is answered. Its kind is the role's to tell from its message (on
// the loop, before it is decoded, its client's last order stands for it).
TEST(CommunicationTcpServeur, UnOrdreCourtPasseUnLongQuiAttendLeLien)
{
    constexpr uint8_t Long = 7;
    constexpr uint8_t Court = 3;
    SurLesDeuxChemins([&](TBancPortes& banc) {
        BancServeur& b = banc.b;
        TPortes& portes = banc.portes;
        const auto p = banc.Clients({1, 2});
        TPairBrut* p1 = p[0].get();
        TPairBrut* p2 = p[1].get();
        const auto ordre = [](uint8_t AClasse) { return QByteArray(1, char(AClasse)) + Bruit(AClasse, 200); };
        using TOrdres = std::vector<std::pair<int32_t, uint8_t>>;
        // The kinds learnt: a long one answered after 400 ms, a short one at once.
        p1->Envoyer(0x00700001, 1, ordre(Long));
        ASSERT_TRUE(AttendreQue([&] { return portes.ordres.size() == 1; }));
        AttendreQue([] { return false; }, 400);
        b.s.NoterReponseRecue(1, 1024);
        p2->Envoyer(0x00700001, 2, ordre(Court));
        ASSERT_TRUE(AttendreQue([&] { return portes.ordres.size() == 2; }));
        b.s.NoterReponseRecue(2, 1024);

        p1->EcrireBrut(p1->Trame(0x00700001, 1, ordre(Long)) + p1->Trame(0x00700001, 1, ordre(Long)));
        ASSERT_TRUE(AttendreQue([&] { return portes.ordres.size() == 3; }));
        p2->Envoyer(0x00700001, 2, ordre(Court));
        EXPECT_TRUE(AttendreQue([&] { return portes.ordres.size() == 4; }));
        AttendreQue([] { return false; }, 100);
        EXPECT_EQ(portes.ordres, (TOrdres{{1, Long}, {2, Court}, {1, Long}, {2, Court}}));

        b.s.NoterReponseRecue(1, 1024);
        EXPECT_TRUE(AttendreQue([&] { return portes.ordres.size() == 5; }));
        EXPECT_EQ(portes.ordres.back(), (std::pair<int32_t, uint8_t>{1, Long}));
    });
}

// Clients that each sent three orders at once wait for the link, all
// started on its clock (the link made again: everyone even on it) before
// another's order comes; that client had sent all it had before, so its
// order goes at the first room, not behind their backlogs.
TEST(CommunicationTcpServeur, UnOrdreDeTempsEnTempsNAttendPasLesArrieresDesAutres)
{
    constexpr int32_t Foule = 5;
    constexpr int32_t Bon = Foule + 1;
    constexpr uint8_t Genre = 7;
    BancServeur b(false);
    b.s.FSeuilHautEmissionConnexion = 64 << 20;
    TPortes portes(b.s);
    ASSERT_TRUE(b.s.Activer());
    std::vector<std::unique_ptr<TPairBrut>> p;
    for (int32_t i = 1; i <= Bon; ++i) {
        p.push_back(b.NouveauPair());
        b.Connecter(i, TypeGenreProcess::GP_Client);
        b.s.NoterLogue(i);
    }
    const QByteArray ordre = QByteArray(1, char(Genre)) + Bruit(Genre, 200);
    // The answers come 100 ms after their orders (or after the answer
    // before): three such orders fit together, not four.
    std::deque<int32_t> enVol;
    size_t vus = 0;
    const auto suivants = [&](size_t ANombre) {
        const bool ok = AttendreQue([&] { return portes.ordres.size() >= vus + ANombre; });
        for (; vus < portes.ordres.size(); ++vus)
            enVol.push_back(portes.ordres[vus].first);
        return ok;
    };
    const auto repondre = [&] {
        AttendreQue([] { return false; }, 100);
        b.s.NoterReponseRecue(enVol.front(), 1024);
        enVol.pop_front();
    };
    // Each served once.
    for (int32_t i = 1; i <= Bon; ++i) {
        p[size_t(i - 1)]->Envoyer(0x00700001, i, ordre);
        ASSERT_TRUE(suivants(1));
        repondre();
    }
    // The crowd's orders: the first to write has its three carried at once
    // (nobody waits then), the others wait.
    for (int32_t i = 1; i <= Foule; ++i)
        p[size_t(i - 1)]->EcrireBrut(p[size_t(i - 1)]->Trame(0x00700001, i, ordre).repeated(3));
    ASSERT_TRUE(suivants(3));
    AttendreQue([] { return false; }, 50);
    ASSERT_EQ(portes.ordres.size(), vus) << "more than the link's bound went up";
    // Room, one order at a time, until the others' first orders are carried.
    while (vus < size_t(Bon + 3 + Foule - 1)) {
        repondre();
        ASSERT_TRUE(suivants(1));
    }
    // The link made again: what was at the main server is gone, and the
    // crowd's next orders fill the room, the rest waiting even on the clock.
    b.s.LienPerdu();
    enVol.clear();
    ASSERT_TRUE(suivants(1));
    AttendreQue([] { return false; }, 50);
    suivants(0);
    ASSERT_LT(vus, size_t(Bon + 3 * Foule)) << "none of the crowd's orders left waiting";
    // Its order comes, then the next room.
    p[size_t(Bon - 1)]->Envoyer(0x00700001, Bon, ordre);
    AttendreQue([] { return false; }, 50);
    EXPECT_EQ(portes.ordres.size(), vus) << "it went past the link's bound";
    repondre();
    ASSERT_TRUE(suivants(1));
    QStringList suite;
    for (const auto& o : portes.ordres)
        suite << QString::number(o.first);
    EXPECT_EQ(portes.ordres.back().first, Bon) << "carried behind the others' backlogs: " << suite.join(u' ').toStdString();
    EXPECT_TRUE(b.rapports.isEmpty()) << b.rapports.join(u'|').toStdString();
}

// Two clients never answered wait for the link behind a long order: one
// wrote three orders at once, the other one order after it. The transport
// tells the policy which has more behind its order (read or not), so the
// one that sent a single order goes at the next room, on the loop and
// decoded in the pool alike.
TEST(CommunicationTcpServeur, LaFouleDesPremiersOrdresNePassePasUnNouveauVenu)
{
    constexpr uint8_t Long = 7;
    constexpr int32_t Servi = 1;
    constexpr int32_t Foule = 2;
    constexpr int32_t Nouveau = 3;
    SurLesDeuxChemins([&](TBancPortes& banc) {
        BancServeur& b = banc.b;
        TPortes& portes = banc.portes;
        const auto p = banc.Clients({Servi, Foule, Nouveau});
        const QByteArray ordre = QByteArray(1, char(Long)) + Bruit(Long, 200);
        // The kind learnt: answered after 400 ms. Its next order holds the link.
        p[0]->Envoyer(0x00700001, Servi, ordre);
        ASSERT_TRUE(AttendreQue([&] { return portes.ordres.size() == 1; }));
        AttendreQue([] { return false; }, 400);
        b.s.NoterReponseRecue(Servi, 1024);
        p[0]->Envoyer(0x00700001, Servi, ordre);
        ASSERT_TRUE(AttendreQue([&] { return portes.ordres.size() == 2; }));
        p[1]->EcrireBrut(p[1]->Trame(0x00700001, Foule, ordre).repeated(3));
        AttendreQue([] { return false; }, 100);
        p[2]->Envoyer(0x00700001, Nouveau, ordre);
        AttendreQue([] { return false; }, 100);
        ASSERT_EQ(portes.ordres.size(), 2u) << "an order went up beside the long one";
        b.s.NoterReponseRecue(Servi, 1024);
        ASSERT_TRUE(AttendreQue([&] { return portes.ordres.size() == 3; }));
        EXPECT_EQ(portes.ordres.back().first, Nouveau) << "the crowd's first order went ahead of it";
        EXPECT_TRUE(b.rapports.isEmpty()) << b.rapports.join(u'|').toStdString();
    });
}

// Each rule the transport applies holds once it is turned off and on again
// (the relay's link lost and made again, listening stopped and started) as
// at its first start: a client held at its mark, frames held while the link
// is full, and what the system holds handed over at the stop.
TEST(CommunicationTcpServeur, LesReglesTiennentApresUneReactivation)
{
    enum class Regle { Marque, LienPlein, Arret };
    const struct {
        const char* Nom;
        Regle Quoi;
    } regles[] = {{"retenu à sa marque", Regle::Marque},
                  {"rien ne monte tant que le lien est plein", Regle::LienPlein},
                  {"l'arrêt remet ce que le système tient", Regle::Arret}};
    constexpr int Ordres = 20;
    for (const bool reactive : {false, true})
        for (const auto& r : regles) {
            SCOPED_TRACE(std::string(r.Nom) + (reactive ? ", après une réactivation" : ", au premier démarrage"));
            BancServeur b(false);
            TNoteTailles t;
            b.s.FSeuilHautEmissionConnexion = 1 << 20;
            b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0xFFFF,
                                   TypeTraitementOrdre::Methode<&TNoteTailles::Noter>(&t));
            ASSERT_TRUE(b.s.Activer());
            if (reactive) {
                // At the first stop nothing was connected: the state left is
                // the stop's own.
                b.s.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
                ASSERT_TRUE(b.s.Activer());
            }
            auto p = b.NouveauPair();
            // Its row, whatever ident the table gave it this time.
            int32_t ident = 1;
            while (ident < 100 && !b.Ligne(ident).SocketClient)
                ++ident;
            QTcpSocket* cote = b.Ligne(ident).SocketClient;
            ASSERT_NE(cote, nullptr);
            QByteArray ordres;
            for (int i = 0; i < Ordres; ++i)
                ordres += p->Trame(0x00700001, ident, Bruit(i, 100));
            switch (r.Quoi) {
            case Regle::Marque:
                for (int i = 0; i < 5; ++i)
                    b.s.NoterReponseAttendue(ident, 100);
                EXPECT_TRUE(b.s.LectureRetenue(cote));
                p->EcrireBrut(ordres);
                AttendreQue([] { return false; }, 200);
                EXPECT_EQ(t.tailles.size(), 0);
                break;
            case Regle::LienPlein:
                b.s.SuspendreLectures(true);
                p->EcrireBrut(ordres);
                AttendreQue([] { return false; }, 200);
                EXPECT_EQ(t.tailles.size(), 0);
                b.s.SuspendreLectures(false);
                EXPECT_TRUE(AttendreQue([&] { return t.tailles.size() == Ordres; })) << t.tailles.size();
                break;
            case Regle::Arret: {
                // Written in one go from the descriptor; the loop does not
                // turn before the stop.
                const auto fd = int(p->Socket()->socketDescriptor());
                ASSERT_EQ(::send(fd, ordres.constData(), size_t(ordres.size()), MSG_NOSIGNAL), ordres.size());
                pollfd attente{int(cote->socketDescriptor()), POLLIN, 0};
                ASSERT_EQ(::poll(&attente, 1, 10000), 1);
                b.s.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
                EXPECT_EQ(t.tailles.size(), Ordres);
                break;
            }
            }
        }
}

// A client the server does not read (here held by the answers it awaits)
// leaves what it sends in the system: its socket's own buffer, outside the
// budget and once per client, keeps no more than a small read.
TEST(CommunicationTcpServeur, UnClientNonLuNeRemplitPasLeTamponDeSonSocket)
{
    BancMarque m(1 << 20);
    BancServeur& b = m.b;
    QTcpSocket* cote = m.cote;
    ASSERT_NE(cote, nullptr);
    b.s.NoterReponseAttendue(1, 2 << 20);
    ASSERT_TRUE(b.s.LectureRetenue(cote));
    m.p->EcrireBrut(m.p->Trame(0x00700001, 1, Bruit(3, 2 << 20)));
    ASSERT_TRUE(AttendreQue([&] { return cote->bytesAvailable() > 0; }));
    AttendreQue([] { return false; }, 300);
    EXPECT_LE(cote->bytesAvailable(), TCommunicationTcp::TailleTamponSocketClient);
    EXPECT_TRUE(m.t.tailles.isEmpty());
}

// A gentle close sends what waits for the connection, whole and in order,
// the disconnection notice last; never a frame cut by the emission window.
TEST(CommunicationTcpServeur, UneFermetureEnDouceurEnvoieToutCeQuiAttendDansLOrdre)
{
    for (const auto mode : {TypeModeDeconnexionApplicatif::MDA_Aucun,
                            TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur}) {
        SCOPED_TRACE(int(mode));
        BancServeur b;
        b.s.FFenetreEmission = 2000;
        auto p = b.NouveauPair();
        b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0xFFFF, {});
        for (int i = 0; i < 30; ++i)
            b.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), 0x00700001, {Bruit(i)});
        b.s.DeconnecterClient(1, mode);
        ASSERT_TRUE(p->AttendreFermeture());
        const QList<TMessageRecu> recus = p->DOrdre(0x00700001);
        ASSERT_EQ(recus.size(), 30);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(recus[i].Parametres, Bruit(i)) << i;
        if (mode != TypeModeDeconnexionApplicatif::MDA_Aucun) {
            ASSERT_FALSE(p->Recus.isEmpty());
            EXPECT_EQ(p->Recus.last().OrdreId, CM_DECONNEXION);
        }
        EXPECT_EQ(b.Lignes(), 0);
    }
}

// Out of descriptors, after a first client was taken (Qt's listener then
// took every failure for an empty queue): the listener says it once,
// pauses, tries again, and takes the waiting client once descriptors are
// back. Not under the sanitizers: their type check opens a pipe at times,
// which fails then (the relay program's test covers them).
TEST(CommunicationTcpServeur, PlusDeDescripteursUnJournalPuisReprise)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitized build";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "sanitized build";
#endif
#endif
    essai::TJournauxNotes journaux(false);
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                       static_cast<IJournauxEvenements*>(&journaux));
    BancServeur b;
    b.s.FDelaiRepriseAcceptation = 5;
    int erreurs = 0;
    b.s.SetSurErreurSocket([&erreurs](TCommunicationTcp*, QAbstractSocket* s, TypeErreurEvenement e, int32_t&) {
        if (e == TypeErreurEvenement::eeAccept && !s)
            ++erreurs;
    });
    // The sanitizer checks a dynamic type the first time through a pipe:
    // the journal's path is walked once before descriptors run out.
    {
        IPtr<IJournauxEvenements> j;
        ASSERT_TRUE(TryGetJournauxEvenements(j));
        j->Ecrire(QString(), QString(), QString(), QString(), 0);
        journaux.Entrees.clear();
    }
    auto premier = b.NouveauPair();
    ASSERT_EQ(b.Lignes(), 1);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    rlimit avant{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &avant), 0);
    // A few descriptors above those in use, all taken.
    rlimit basse = avant;
    basse.rlim_cur = rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size() + 8);
    ASSERT_LT(basse.rlim_cur, avant.rlim_cur);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &basse), 0);
    std::vector<int> pris;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        pris.push_back(fd);
    const auto rendre = [&] {
        for (int fd : pris)
            ::close(fd);
        pris.clear();
        ::setrlimit(RLIMIT_NOFILE, &avant);
    };
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(b.Port());
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connecte = ::connect(client, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0;
    // Several refusals, a pause between each.
    const bool refuse = AttendreQue([&] { return erreurs >= 3; });
    const QStringList entrees = journaux.Entrees;
    const int lignes = b.Lignes();
    rendre();
    ASSERT_TRUE(connecte);
    ASSERT_TRUE(refuse);
    EXPECT_EQ(lignes, 1);
    ASSERT_EQ(entrees.size(), 1) << entrees.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(entrees[0].contains(QString::number(basse.rlim_cur))) << entrees[0].toStdString();
    // Descriptors back: the client waiting in the queue is taken.
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == 2; }));
    // And the next ones at once: the listener is not left pausing.
    b.s.FDelaiRepriseAcceptation = 60000;
    const int erreursVues = erreurs;
    std::vector<std::unique_ptr<TPairBrut>> suivants;
    for (int i = 0; i < 3; ++i)
        suivants.push_back(b.NouveauPair());
    EXPECT_EQ(b.Lignes(), 5);
    EXPECT_EQ(erreurs, erreursVues);
    EXPECT_EQ(journaux.Entrees.size(), 1) << journaux.Entrees.join(QLatin1Char('\n')).toStdString();
    ::close(client);
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

// A burst of connects while the loop is busy elsewhere: the system queues
// them all for the listener (Qt's backlog of 50 dropped the rest, retried
// only a second later), and each is then given its row.
TEST(CommunicationTcpServeur, UneRafaleDeConnexionsAttendSonTour)
{
    // The system caps every backlog at its own maximum.
    QFile maximum(QStringLiteral("/proc/sys/net/core/somaxconn"));
    const int plafond = maximum.open(QIODevice::ReadOnly) ? maximum.readAll().trimmed().toInt() : 0;
    if (plafond <= 60)
        GTEST_SKIP() << "the system's backlog is capped at " << plafond;
    const int Rafale = std::min(plafond, 300);
    BancServeur b;
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(b.Port());
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> clients;
    for (int i = 0; i < Rafale; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        clients.push_back({fd, POLLOUT, 0});
        const int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse);
        ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << std::strerror(errno);
    }
    const auto fermer = [&] {
        for (const pollfd& c : clients)
            ::close(c.fd);
    };
    // Without the event loop: only the system's queue takes them.
    int connectes = 0;
    QElapsedTimer t;
    t.start();
    std::vector<pollfd> enCours = clients;
    while (!enCours.empty() && t.elapsed() < 10000)
        connectes += essai::ReleverConnexions(enCours, 100);
    EXPECT_EQ(connectes, Rafale);
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == Rafale; })) << b.Lignes();
    fermer();
}

TEST(CommunicationTcpServeur, UnTraitementQuiFermeSaConnexion)
{
    BancServeur b;
    QList<int32_t> traites;
    struct TTraitement {
        BancServeur* banc;
        QList<int32_t>* traites;
        bool Fermer(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t*, uint32_t)
        {
            *traites << i.IdentConnexion;
            banc->s.DeconnecterClient(i.IdentConnexion, TypeModeDeconnexionApplicatif::MDA_Aucun);
            return true;
        }
    } t{&b, &traites};
    b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0, TypeTraitementOrdre::Methode<&TTraitement::Fermer>(&t));
    auto p = b.NouveauPair();
    // Three frames in one read: the first closes the connection.
    p->EcrireBrut(p->Trame(0x00700001, 1) + p->Trame(0x00700001, 1) + p->Trame(0x00700001, 1));
    EXPECT_TRUE(p->AttendreFermeture());
    EXPECT_TRUE(AttendreQue([&] { return b.Lignes() == 0; }));
    EXPECT_EQ(traites, QList<int32_t>({1}));
}

TEST(CommunicationTcpServeur, ReceptionBorneeQuiReprend)
{
    // The buffer holds at most 400 bytes of memory, its overhead counted:
    // frames sent in one write are read as room is made, and all arrive.
    BancServeur b;
    b.s.FTailleMaxReception = 400;
    TNoteTailles t;
    QList<int>& tailles = t.tailles;
    b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 100, TypeTraitementOrdre::Methode<&TNoteTailles::Noter>(&t));
    auto p = b.NouveauPair();
    QByteArray tout;
    for (int i = 1; i <= 10; ++i)
        tout += p->Trame(0x00700001, 1, Bruit(i, 10 * i));
    ASSERT_GT(tout.size(), 800);
    p->EcrireBrut(tout);
    ASSERT_TRUE(AttendreQue([&] { return tailles.size() == 10; }));
    EXPECT_EQ(tailles, QList<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST(CommunicationTcpServeur, AvantLoginUneTrameOuUnMessagePlusGrandQueLesOrdresPermisEstMalforme)
{
    // Before login every order a client may send is a few hundred bytes: a
    // frame or a message past the cap is malformed data, refused on the
    // frame's header without its body being waited for. Logged in, the
    // same message goes through.
    const QString tropGrand = QStringLiteral("Exception (Taille erronée !) pendant le décodége de l'ordre");
    const QString gonfleTrop = QStringLiteral("Exception (Message décompressé trop grand) pendant le décodége de l'ordre");
    const int plafond = int(TCommunicationTcpServeur::TailleMaxAvantLoginDefaut);
    // Header of a frame of format 1: version, format, body length.
    const auto entete = [](int32_t ALongueur) { return Hex("01 01") + Entier32(ALongueur); };
    struct TCas {
        const char* nom;
        bool connecte;
        int parametres;
        // Only the header of a frame announcing that length when positive.
        int annonce;
        QString rapport;
    };
    const TCas cas[] = {
        {"une trame annoncée au-delà du plafond", false, 0, plafond + 1, tropGrand},
        {"un petit message sous le plafond", false, 300, 0, QString()},
        {"un message qui se gonfle au-delà", false, plafond + 1, 0, gonfleTrop},
        {"le même message, connecté", true, plafond + 1, 0, QString()},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.nom);
        BancServeur b;
        TNoteTailles t;
        QList<int>& tailles = t.tailles;
        b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0xFFFFFFFF,
                               TypeTraitementOrdre::Methode<&TNoteTailles::Noter>(&t));
        auto p = b.NouveauPair();
        if (c.connecte)
            b.Connecter(1, TypeGenreProcess::GP_Client);
        if (c.annonce > 0) {
            p->EcrireBrut(entete(c.annonce));
        } else {
            const QByteArray trame = p->Trame(0x00700001, 1, QByteArray(c.parametres, '\0'));
            ASSERT_LE(trame.size(), plafond);
            p->EcrireBrut(trame);
        }
        if (c.rapport.isEmpty()) {
            ASSERT_TRUE(AttendreQue([&] { return !tailles.isEmpty(); }));
            EXPECT_EQ(tailles, QList<int>({c.parametres}));
            EXPECT_TRUE(b.rapports.isEmpty());
        } else {
            ASSERT_TRUE(AttendreQue([&] { return !b.rapports.isEmpty(); }));
            EXPECT_EQ(b.rapports, QStringList({c.rapport}));
            EXPECT_TRUE(tailles.isEmpty());
            // What the blacklist sees of it, as of any malformed data.
            EXPECT_TRUE(b.liste.Journal.contains(QStringLiteral("EchangeDonnées|127.0.0.1||1|") + c.rapport))
                << b.liste.Journal.join(u'\n').toStdString();
        }
    }
}

TEST(CommunicationTcpServeur, DesOctetsLusUnAUnCoutentCeQuIlsTiennent)
{
    // A frame trickled a byte per read: the reads go into the chunk already
    // open, so each byte held costs about a byte, and the connection's
    // bound counts what its buffer really holds.
    BancServeur b;
    auto p = b.NouveauPair();
    const TRefBufferDynamique buffer = b.Ligne(1).BuffersCommunication[FluxReception];
    ASSERT_TRUE(buffer);
    p->EcrireBrut(Hex("01 01") + Entier32(60000));
    ASSERT_TRUE(AttendreQue([&] { return buffer->GetSize() == 6; }));
    const auto octet = [&](int64_t ATaille) {
        p->EcrireBrut(QByteArray(1, 'x'));
        ASSERT_TRUE(AttendreQue([&] { return buffer->GetSize() == ATaille; }));
    };
    for (int i = 1; i <= 32; ++i)
        octet(6 + i);
    const int64_t avant = essai::OctetsAlloues();
    constexpr int Octets = 1000;
    for (int i = 1; i <= Octets; ++i)
        octet(6 + 32 + i);
    const double parOctet = double(essai::OctetsAlloues() - avant) / Octets;
    EXPECT_LT(parOctet, 4.0);
    EXPECT_GE(buffer->Memoire(), buffer->GetSize());
    EXPECT_LT(buffer->Memoire(), 2 * buffer->GetSize() + 256);
}

TEST(CommunicationTcpServeur, ActivationImpossible)
{
    BancServeur occupe;
    TCommunicationTcpServeur s;
    s.FAdresseLocal = QStringLiteral("127.0.0.1");
    s.FPortLocal = QString::number(occupe.Port());
    EXPECT_THROW(s.Activer(), EActivationImpossible);
    EXPECT_FALSE(s.Actif());
    EXPECT_EQ(s.GetTableClientConnecte(), nullptr);
    s.FPortLocal = QStringLiteral("pas-un-service-connu");
    EXPECT_THROW(s.Activer(), EConversionPortImpossible);
    EXPECT_FALSE(s.Actif());
}

TEST(CommunicationTcpServeur, TraceDeDebogageLibereeALaDesactivation)
{
    BancServeur b;
    const QString nom = QStringLiteral("TraceDebugMEEssai");
    b.s.SetTraceDebugME(std::make_unique<TTraceSimple>(nom, QString(), false, 1, false));
    ASSERT_EQ(TTraceSimple::Trouver(nom), b.s.TraceDebugME());
    b.s.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    EXPECT_EQ(b.s.TraceDebugME(), nullptr);
    EXPECT_EQ(TTraceSimple::Trouver(nom), nullptr);
}

TEST(CommunicationTcpServeur, ArretAnnonceAuxClients)
{
    BancServeur b;
    auto p = b.NouveauPair();
    b.s.Desactiver(TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur);
    ASSERT_TRUE(p->AttendreOrdre(CM_DECONNEXION));
    EXPECT_EQ(uint8_t(p->DOrdre(CM_DECONNEXION)[0].Parametres.at(0)), 4);
    EXPECT_TRUE(p->AttendreFermeture());
}

// The client against the server, both ends ours.
struct BancClientServeur {
    QStringList evenements;
    BancServeur serveur;
    TCommunicationTcpClient client;
    BancClientServeur()
    {
        client.FAdresseDistant = QStringLiteral("127.0.0.1");
        client.FPortDistant = QString::number(serveur.Port());
        client.FNomApplication = QStringLiteral("Sorv");
        // The server's role gives each connection its ident.
        serveur.s.SetSurCommunicationPrete(nullptr);
        serveur.s.SetSurCommunicationPrete([this](int32_t l, int32_t d) {
            if (l == 0)
                serveur.s.EnvoyerIdentConnexion(d, 0, d, 50, 60);
        });
        client.SetOnRemplirInfosHostClient([](TCommunicationIp*, int32_t, TypeEnvoiHostClient& h) {
            h.GenreProcess = TypeGenreProcess::GP_Relais;
            h.Host = QStringLiteral("relais");
        });
        client.SetSurConnexion([this](TCommunicationTcp*, int32_t, int32_t) { evenements << "connexion"; });
        client.SetSurDeconnexion([this](TCommunicationTcp*, int32_t i, int32_t) {
            evenements << QStringLiteral("deconnexion %1").arg(i);
        });
        client.SetSurAffectationIdentConnexion([this](int32_t a, int32_t b) {
            evenements << QStringLiteral("ident %1/%2").arg(a).arg(b);
        });
    }
    bool Connecter()
    {
        return client.Activer() && AttendreQue([this] { return client.IdentConnexionDirecte() != 0; });
    }
};

TEST(CommunicationTcpClient, ConnexionIdentEtHostDeBoutEnBout)
{
    BancClientServeur b;
    TypeEnvoiHostServeur hostServeur{};
    b.client.SetOnReceptionHostServeur(
        [&](TCommunicationIp*, int32_t, const sockaddr_in&, const TypeEnvoiHostServeur& h) {
            hostServeur = h;
            return true;
        });
    b.serveur.s.SetOnRemplirInfosHostServeur([](TCommunicationIp*, int32_t, TypeEnvoiHostServeur& h) {
        h.NomFichier = QStringLiteral("base.sorv");
        h.PortTCP = 4242;
    });
    ASSERT_TRUE(b.Connecter());
    EXPECT_EQ(b.client.IdentConnexionDirecte(), 1);
    EXPECT_EQ(b.client.IdentConnexionServeurDonnees(), 50);
    EXPECT_EQ(b.client.IdentConnexionQuatrieme(), 60);
    // The client's host record reaches the server, the server's comes back.
    ASSERT_TRUE(AttendreQue([&] { return hostServeur.PortTCP == 4242; }));
    EXPECT_EQ(QString(hostServeur.NomFichier), QStringLiteral("base.sorv"));
    EXPECT_EQ(b.serveur.Ligne(1).GenreClient, TypeGenreProcess::GP_Relais);
    EXPECT_EQ(b.serveur.Ligne(1).Host, QStringLiteral("relais"));
    EXPECT_EQ(b.evenements, QStringList({"connexion", "ident 0/1"}));
    // The server goes: the link goes inactive and says so.
    b.serveur.s.Desactiver();
    ASSERT_TRUE(AttendreQue([&] { return !b.client.Actif(); }));
    EXPECT_EQ(b.evenements.last(), "deconnexion 1");
}

TEST(CommunicationTcpClient, OrdreSynchroneDepuisUnTraitement)
{
    // The long-processing request waits for its answer from inside the
    // handler of the ident message: frames are processed from a queued
    // call, so the answer is read meanwhile.
    BancClientServeur b;
    b.serveur.s.SetSurConnexion(nullptr);
    int resultat = -1;
    b.client.SetSurAffectationIdentConnexion(nullptr);
    b.client.SetSurAffectationIdentConnexion([&](int32_t, int32_t) {
        resultat = b.client.EnvoyerDemandeTraitementLong(b.client.DuClient(0), true, TypeChaineCourte200(), 5000);
    });
    ASSERT_TRUE(b.Connecter());
    ASSERT_TRUE(AttendreQue([&] { return resultat != -1; }));
    EXPECT_EQ(resultat, 1);
    EXPECT_TRUE(b.client.FTraitementLongAccepte);
    EXPECT_FALSE(b.client.OrdreSynchroneEnCours());
}

TEST(CommunicationTcpClient, DeuxOrdresSynchronesImbriques)
{
    // While A waits for its answer, a notice that arrives with it starts B
    // from its handler: B waits for A to end before it is sent, then both
    // end with their answers.
    BancClientServeur b;
    ASSERT_TRUE(b.Connecter());
    b.serveur.Connecter(1, TypeGenreProcess::GP_Client);
    QStringList journal;
    b.serveur.s.SetOnChangementTraitementLongEnCours([&](TCommunicationTcp*, bool v, TypeGenreProcess g, int32_t) {
        if (g == TypeGenreProcess::GP_Client && v)
            b.serveur.s.SignalerDebutRequete(7);
    });
    int resultatB = -1;
    b.client.SetOnReceptionDebutRequete([&](int32_t i) {
        journal << QStringLiteral("début %1, A en cours %2").arg(i).arg(b.client.OrdreSynchroneEnCours());
        resultatB = b.client.EnvoyerDemandeTraitementLong(b.client.DuClient(0), false, TypeChaineCourte200(), 5000);
        journal << QStringLiteral("B fini %1").arg(resultatB);
    });
    const bool resultatA = b.client.EnvoyerDemandeTraitementLong(b.client.DuClient(0), true, TypeChaineCourte200(), 5000);
    journal << QStringLiteral("A fini %1").arg(resultatA);
    EXPECT_EQ(journal, QStringList({"début 7, A en cours 1", "B fini 1", "A fini 1"}));
    EXPECT_FALSE(b.client.OrdreSynchroneEnCours());
    // A was granted; B asked to end it and was answered too.
    EXPECT_TRUE(AttendreQue([&] { return !b.serveur.Ligne(1).TraitementLongEnCours; }));
}

TEST(CommunicationTcpClient, AttentesSynchronesBornees)
{
    TServeurBrut serveur;
    TCommunicationTcpClient client;
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(serveur.Port());
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(serveur.AttendrePair());
    ASSERT_TRUE(AttendreQue([&] { return client.Connecte(); }));
    // No answer: the time limit ends it.
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_FALSE(client.EnvoyerOrdreSynchrone(client.DuClient(0), CM_DEBUT_REQUETE, 150));
    EXPECT_GE(chrono.elapsed(), 140);
    EXPECT_TRUE(serveur.Pair()->AttendreOrdre(CM_DEBUT_REQUETE));
    // Without a limit, the close of the connection ends it.
    QTimer::singleShot(50, [&] { serveur.Pair()->Socket()->abort(); });
    EXPECT_FALSE(client.EnvoyerOrdreSynchrone(client.DuClient(0), CM_DEBUT_REQUETE, 0));
    EXPECT_FALSE(client.Actif());
    // On a closed link it fails at once.
    EXPECT_FALSE(client.EnvoyerOrdreSynchrone(client.DuClient(0), CM_DEBUT_REQUETE, 0));
}

TEST(CommunicationTcpClient, TransportDetruitPendantUneAttente)
{
    TServeurBrut serveur;
    auto client = std::make_unique<TCommunicationTcpClient>();
    client->FAdresseDistant = QStringLiteral("127.0.0.1");
    client->FPortDistant = QString::number(serveur.Port());
    ASSERT_TRUE(client->Activer());
    ASSERT_TRUE(AttendreQue([&] { return client->Connecte(); }));
    // Something run by the nested loop frees the transport that waits.
    QTimer::singleShot(30, [&] { client.reset(); });
    TCommunicationTcpClient* c = client.get();
    EXPECT_FALSE(c->EnvoyerOrdreSynchrone(c->DuClient(0), CM_DEBUT_REQUETE, 0));
    EXPECT_FALSE(client);
}

TEST(CommunicationTcpClient, ErreurDeSocketRapportee)
{
    // Nobody listens on a port just released.
    uint16_t port = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
    }
    TCommunicationTcpClient client;
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(port);
    QList<int32_t> codes;
    client.SetSurErreurSocket([&](TCommunicationTcp*, QAbstractSocket*, TypeErreurEvenement e, int32_t& code) {
        EXPECT_EQ(e, TypeErreurEvenement::eeConnect);
        codes << code;
        code = 0;
    });
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(AttendreQue([&] { return !codes.isEmpty(); }));
    // This system's number and text, not another platform's.
    EXPECT_EQ(codes, QList<int32_t>({ECONNREFUSED}));
    EXPECT_EQ(client.FCodeErreur, 0);
    EXPECT_EQ(client.FMessageErreur.toStdString(),
              QStringLiteral("Une erreur réseau est survenue (\"(%1 : %2)\" sur le socket \"127.0.0.1:%3\").")
                  .arg(ECONNREFUSED)
                  .arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED)))
                  .arg(port)
                  .toStdString());
    EXPECT_FALSE(client.Connecte());
}

TEST(CommunicationTcpClient, IdentsRecusDuServeur)
{
    TServeurBrut serveur;
    TCommunicationTcpClient client;
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(serveur.Port());
    QStringList evenements;
    client.SetSurAffectationIdentConnexion([&](int32_t a, int32_t b) { evenements << QStringLiteral("ident %1/%2").arg(a).arg(b); });
    client.SetSurCommunicationPrete([&](int32_t a, int32_t b) { evenements << QStringLiteral("prete %1/%2").arg(a).arg(b); });
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(serveur.AttendrePair());
    TPairBrut& p = *serveur.Pair();
    const auto idents = [](int32_t a, int32_t b, int32_t c, int32_t d) {
        return Entier32(a) + Entier32(b) + Entier32(c) + Entier32(d);
    };
    // 8 bytes (a = 0, b = 9): ident 9, data server 9, host record sent.
    p.Envoyer(CM_ENVOYER_IDENT_CONNEXION, 9, Entier32(0) + Entier32(9));
    ASSERT_TRUE(p.AttendreOrdre(CM_ENVOYER_HOST));
    EXPECT_EQ(p.DOrdre(CM_ENVOYER_HOST)[0].Parametres.size(), 306);
    EXPECT_EQ(p.DOrdre(CM_ENVOYER_HOST)[0].InfosEchange.IdentConnexion, 9);
    EXPECT_EQ(client.IdentConnexionDirecte(), 9);
    EXPECT_EQ(client.IdentConnexionServeurDonnees(), 9);
    // The same ident again changes nothing and sends nothing.
    p.Envoyer(CM_ENVOYER_IDENT_CONNEXION, 9, idents(0, 9, 11, 12));
    // An answer for a carried connection leaves the direct ident alone.
    p.Envoyer(CM_ENVOYER_IDENT_CONNEXION, 9, idents(5, 21, 0, 0));
    // Other sizes are ignored.
    p.Envoyer(CM_ENVOYER_IDENT_CONNEXION, 9, Entier32(0) + Entier32(30) + Entier32(1));
    // A marker: the long-processing notice arrives after them.
    p.Envoyer(CM_TRAITEMENT_LONG_MODIFIE, 9, Hex("01") + QByteArray(402, '\0'));
    ASSERT_TRUE(AttendreQue([&] { return client.FTraitementLongEnCoursServeur; }));
    EXPECT_EQ(evenements, QStringList({"ident 0/9", "prete 0/9", "ident 5/21", "prete 5/21"}));
    EXPECT_EQ(client.IdentConnexionDirecte(), 9);
    EXPECT_EQ(client.IdentConnexionServeurDonnees(), 11);
    EXPECT_EQ(p.DOrdre(CM_ENVOYER_HOST).size(), 1);
}

TEST(CommunicationTcpClient, BattementEtAdressage)
{
    TServeurBrut serveur;
    TCommunicationTcpClient client;
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(serveur.Port());
    client.SetIntervalleKeepAlive(30);
    client.SetKeepAlive(true);
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(serveur.AttendrePair());
    TPairBrut& p = *serveur.Pair();
    // Nothing sent: the heartbeat goes out, order 0 without parameters.
    ASSERT_TRUE(p.AttendreOrdre(CM_HEART_BIT, 2));
    EXPECT_TRUE(p.DOrdre(CM_HEART_BIT)[0].Parametres.isEmpty());
    // Only frames for one addressee leave a client.
    client.SetKeepAlive(false);
    client.EnvoyerOrdre({0, TypeGenreEchange::GE_TousConnectes}, CM_RECONNEXION);
    client.EnvoyerOrdre(client.DuClient(0), CM_DEMANDER_HOST);
    ASSERT_TRUE(p.AttendreOrdre(CM_DEMANDER_HOST));
    EXPECT_TRUE(p.DOrdre(CM_RECONNEXION).isEmpty());
    // The heartbeat coming back is consumed, never dispatched.
    QStringList rapports;
    client.SetSurMauvaisFormatEchangeDonnees([&](const QString&, const QString&, const QString& r) { rapports << r; });
    p.Envoyer(CM_HEART_BIT, 0);
    p.Envoyer(CM_DEMANDER_HOST, 0);
    ASSERT_TRUE(p.AttendreOrdre(CM_ENVOYER_HOST));
    EXPECT_TRUE(rapports.isEmpty());
}

TEST(CommunicationTcpClient, BattementSeulementApresUnIntervalleSansEmission)
{
    TServeurBrut serveur;
    TCommunicationTcpClient client;
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(serveur.Port());
    client.SetIntervalleKeepAlive(400);
    client.SetKeepAlive(true);
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(serveur.AttendrePair());
    TPairBrut& p = *serveur.Pair();
    // A send every 20 ms for more than two intervals: no heartbeat.
    QElapsedTimer t;
    t.start();
    // From the last send: the wait for the peer below may take a while on
    // a loaded machine.
    QElapsedTimer depuisEnvoi;
    int envois = 0;
    while (t.elapsed() < 1000) {
        client.EnvoyerOrdre(client.DuClient(0), CM_DEMANDER_HOST);
        depuisEnvoi.start();
        ++envois;
        LaisserTourner(20);
    }
    ASSERT_TRUE(p.AttendreOrdre(CM_DEMANDER_HOST, envois));
    EXPECT_TRUE(p.DOrdre(CM_HEART_BIT).isEmpty());
    EXPECT_TRUE(client.KeepAliveActif());
    // Silent from now on: the heartbeat goes once a whole interval passed.
    ASSERT_TRUE(p.AttendreOrdre(CM_HEART_BIT));
    EXPECT_GE(depuisEnvoi.elapsed(), 350);
}

TEST(CommunicationTcpClient, DonneesMalformeesCoupentLeLien)
{
    TServeurBrut serveur;
    TCommunicationTcpClient client;
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(serveur.Port());
    QStringList rapports;
    client.SetSurMauvaisFormatEchangeDonnees([&](const QString&, const QString&, const QString& r) { rapports << r; });
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(serveur.AttendrePair());
    serveur.Pair()->EcrireBrut(Hex("02 01 00000000"));
    ASSERT_TRUE(AttendreQue([&] { return !rapports.isEmpty(); }));
    EXPECT_FALSE(client.Actif());
    EXPECT_EQ(rapports, QStringList({"Version 2 non supportée"}));
    EXPECT_TRUE(serveur.Pair()->AttendreFermeture());
}

// A disconnection notice as it travels: the motive, 7 reserved bytes, the
// parameter as a little-endian double (16 bytes).
QByteArray Avis(TypeModeDeconnexionApplicatif AMotif, double AParam)
{
    QByteArray p(16, '\0');
    p[0] = char(AMotif);
    std::memcpy(p.data() + 8, &AParam, sizeof AParam);
    return p;
}

TEST(CommunicationTcpClient, UnAvisDerriereUnTraitementQuiAttendEstTraiteAvantLaFermeture)
{
    // The notice comes in the same read as a message whose handler waits in
    // a nested loop for an answer that never comes: the server closes once
    // it has the request. The notice is handled in that loop, motive and
    // date, before the close is acted on.
    struct TTraitement {
        TCommunicationTcpClient* client = nullptr;
        QStringList evenements;
        QEventLoop* boucle = nullptr;
        bool Attendre(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*, uint32_t)
        {
            client->EnvoyerOrdre(client->DuClient(0), CM_DEBUT_REQUETE);
            QEventLoop b;
            boucle = &b;
            QTimer::singleShot(essai::GardeAttenteMs, &b, &QEventLoop::quit);
            b.exec();
            boucle = nullptr;
            evenements << QStringLiteral("fin de l'attente");
            return true;
        }
    } t;
    TServeurBrut serveur;
    TCommunicationTcpClient client;
    t.client = &client;
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(serveur.Port());
    client.SetOnDeconnexionApplicatif([&](TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif m, double p) {
        t.evenements << QStringLiteral("avis %1 %2").arg(int(m)).arg(p);
    });
    client.SetSurDeconnexion([&](TCommunicationTcp*, int32_t, int32_t) {
        t.evenements << QStringLiteral("fermeture");
        if (t.boucle)
            t.boucle->quit();
    });
    client.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0,
                              TypeTraitementOrdre::Methode<&TTraitement::Attendre>(&t));
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(serveur.AttendrePair());
    TPairBrut& pair = *serveur.Pair();
    const double fin = 46000.75;
    // The handler's loop runs the peer too: it closes from there.
    QObject::connect(pair.Socket(), &QTcpSocket::readyRead, pair.Socket(), [&pair] {
        if (!pair.DOrdre(CM_DEBUT_REQUETE).isEmpty())
            pair.Socket()->disconnectFromHost();
    });
    pair.EcrireBrut(pair.Trame(0x00700001, 0)
                    + pair.Trame(CM_DECONNEXION, 0, Avis(TypeModeDeconnexionApplicatif::MDA_AdresseIpBlacklistee, fin)));
    ASSERT_TRUE(AttendreQue([&] { return t.evenements.contains(QStringLiteral("fin de l'attente")); }));
    EXPECT_EQ(t.evenements, QStringList({QStringLiteral("avis 8 %1").arg(fin), "fermeture", "fin de l'attente"}));
    EXPECT_FALSE(client.Actif());
}

TEST(CommunicationTcpServeur, LeDernierOrdreDUnClientEstTraiteAvantSaFermeture)
{
    // Orders and the end of the stream in one read: the orders are handled,
    // in order, before the row goes; also when the first one's handler
    // waits in a nested loop, which the close comes into.
    for (const bool attendre : {false, true}) {
        SCOPED_TRACE(attendre ? "avec une attente" : "sans attente");
        struct TTraitement {
            QStringList* evenements = nullptr;
            bool attendre = false;
            QEventLoop* boucle = nullptr;
            bool Noter(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t* p, uint32_t)
            {
                *evenements << QStringLiteral("ordre %1 de %2").arg(int(p[0])).arg(i.IdentConnexion);
                if (attendre && p[0] == 1) {
                    QEventLoop b;
                    boucle = &b;
                    QTimer::singleShot(essai::GardeAttenteMs, &b, &QEventLoop::quit);
                    b.exec();
                    boucle = nullptr;
                    *evenements << QStringLiteral("fin de l'attente");
                }
                return true;
            }
        } t;
        BancServeur b;
        t.evenements = &b.evenements;
        t.attendre = attendre;
        b.s.SetSurDeconnexion(nullptr);
        b.s.SetSurDeconnexion([&](TCommunicationTcp*, int32_t i, int32_t) {
            b.evenements << QStringLiteral("deconnexion %1").arg(i);
            if (t.boucle)
                t.boucle->quit();
        });
        b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 1, 1,
                               TypeTraitementOrdre::Methode<&TTraitement::Noter>(&t));
        auto p = b.NouveauPair();
        // The peer writes and closes from its descriptor, in one go.
        const QByteArray octets =
            p->Trame(0x00700001, 1, QByteArray(1, '\1')) + p->Trame(0x00700001, 1, QByteArray(1, '\2'));
        const auto fd = int(p->Socket()->socketDescriptor());
        ASSERT_EQ(::send(fd, octets.constData(), size_t(octets.size()), MSG_NOSIGNAL), octets.size());
        ::shutdown(fd, SHUT_WR);
        ASSERT_TRUE(AttendreQue([&] { return b.Lignes() == 0 && !t.boucle; }));
        const QStringList vus =
            b.evenements.filter(QRegularExpression(QStringLiteral("^(ordre|deconnexion|fin)")));
        EXPECT_EQ(vus, attendre ? QStringList({"ordre 1 de 1", "ordre 2 de 1", "deconnexion 1", "fin de l'attente"})
                                : QStringList({"ordre 1 de 1", "ordre 2 de 1", "deconnexion 1"}));
    }
}

// Without, then with a codec pool: through the pool, the orders carried up
// wait for a worker and then for the loop's next turn before they reach the
// link's queue; the link's mark counts them on their way.
class LienPlein : public ::testing::TestWithParam<bool> {
protected:
    const std::shared_ptr<TPoolCodec> pool = GetParam() ? std::make_shared<TPoolCodec>(2) : nullptr;
    // The main server's side: a peer that takes the connection and reads
    // only when told, through a small receive buffer.
    int ecoute = -1;
    int pair = -1;
    TCommunicationTcpClient lien;
    // Declared after the link: it goes first.
    BancServeur b;
    // What went up the link, in order: the clients' idents.
    std::vector<int32_t> transmis;
    QByteArray lu;

    // The link, its high mark at 512 KiB, connected to the peer; the
    // server's orders carried up it.
    void Brancher(int64_t ATailleMaxFile)
    {
        ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(ecoute, 0);
        const int petit = 16 * 1024;
        ::setsockopt(ecoute, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t la = sizeof a;
        ASSERT_EQ(::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &la), 0);
        ASSERT_EQ(::listen(ecoute, 1), 0);
        lien.FAdresseDistant = QStringLiteral("127.0.0.1");
        lien.FPortDistant = QString::number(ntohs(a.sin_port));
        lien.FSeuilHautEmission = 512 * 1024;
        lien.FTailleMaxFileEmission = ATailleMaxFile;
        if (pool) {
            lien.DefinirCodecParallele(pool, 8192);
            b.s.DefinirCodecParallele(pool, 8192);
        }
        ASSERT_TRUE(lien.Activer());
        ASSERT_TRUE(AttendreQue([&] { return (pair = ::accept4(ecoute, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; }));
        ASSERT_TRUE(AttendreQue([&] { return lien.Connecte(); }));
        b.s.DefinirOrdreReseau(0x00700001, QStringLiteral("TEST"), 0, 0xFFFFFFF,
                               TypeTraitementOrdre::Methode<&LienPlein::Transmettre>(this));
    }
    bool Transmettre(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t* p, uint32_t n)
    {
        transmis.push_back(i.IdentConnexion);
        lien.EnvoyerOrdre(lien.DuClient(0), 0x00700001, {QByteArray(reinterpret_cast<const char*>(p), n)});
        return true;
    }
    // The clients of AInondeurs flooders (idents 1 to AInondeurs) connected,
    // then a good one (the next ident), returned; each flooder writes
    // AOrdres orders of ATaille bytes at once. The server is held while the
    // link is full.
    std::unique_ptr<TPairBrut> Inonder(int AInondeurs, int AOrdres, int ATaille,
                                       std::vector<std::unique_ptr<TPairBrut>>& AInondeursPairs)
    {
        lien.SetSurSaturationEmission([&](TCommunicationTcp*, bool s) { b.s.SuspendreLectures(s); });
        for (int c = 1; c <= AInondeurs; ++c) {
            AInondeursPairs.push_back(b.NouveauPair());
            b.Connecter(c, TypeGenreProcess::GP_Client);
        }
        auto bon = b.NouveauPair();
        b.Connecter(AInondeurs + 1, TypeGenreProcess::GP_Client);
        for (int c = 0; c < AInondeurs; ++c) {
            QByteArray ordres;
            for (int i = 0; i < AOrdres; ++i)
                ordres += AInondeursPairs[size_t(c)]->Trame(0x00700001, c + 1, Bruit(i, ATaille));
            AInondeursPairs[size_t(c)]->EcrireBrut(ordres);
        }
        return bon;
    }
    // The link up and flooded as above; the peer reads nothing yet, so the
    // link fills and the flooders hold the rest. Null on failure.
    std::unique_ptr<TPairBrut> LienInonde(int AInondeurs, int AOrdres, int ATaille,
                                          std::vector<std::unique_ptr<TPairBrut>>& AInondeursPairs)
    {
        Brancher(TailleMaxTrame);
        if (HasFatalFailure())
            return nullptr;
        auto bon = Inonder(AInondeurs, AOrdres, ATaille, AInondeursPairs);
        const bool plein = AttendreQue([&] { return b.s.LecturesSuspendues(); });
        EXPECT_TRUE(plein) << "the link did not fill";
        return plein ? std::move(bon) : nullptr;
    }
    // The peer reads what has come.
    void Lire()
    {
        char tampon[65536];
        ssize_t n;
        while ((n = ::read(pair, tampon, sizeof tampon)) > 0)
            lu.append(tampon, n);
    }
    void TearDown() override
    {
        if (pair >= 0)
            ::close(pair);
        if (ecoute >= 0)
            ::close(ecoute);
    }
};

INSTANTIATE_TEST_SUITE_P(CommunicationTcpClient, LienPlein, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                             return std::string(AInfo.param ? "PoolCodec" : "Boucle");
                         });

TEST_P(LienPlein, UnPairQuiNeLitPlusRalentitCeuxQuiRemplissentLaFileSansCouperLeLien)
{
    // A small relay: the server's clients' orders go on over a link whose
    // peer stops reading. Past the link queue's high mark the clients are
    // read no more, below its low mark again: the link is not cut, nobody
    // is sent away, and every order goes through once the peer reads.
    constexpr int Ordres = 100;
    constexpr int Taille = 48 * 1024;
    // Orders are carried up only while the link has room, those already
    // read included: its queue never goes past its mark by more than the
    // order that crossed it, and the link is never cut for its clients.
    Brancher(512 * 1024 + 2 * (Taille + 4096));
    if (HasFatalFailure())
        return;
    QList<bool> saturations;
    lien.SetSurSaturationEmission([&](TCommunicationTcp*, bool s) {
        saturations << s;
        b.s.SuspendreLectures(s);
    });
    auto p1 = b.NouveauPair();
    auto p2 = b.NouveauPair();
    b.Connecter(1, TypeGenreProcess::GP_Client);
    b.Connecter(2, TypeGenreProcess::GP_Client);
    QByteArray ordres1, ordres2;
    for (int i = 0; i < Ordres; ++i) {
        ordres1 += p1->Trame(0x00700001, 1, Bruit(i, Taille));
        ordres2 += p2->Trame(0x00700001, 2, Bruit(i, Taille));
    }
    p1->EcrireBrut(ordres1);
    p2->EcrireBrut(ordres2);
    // The peer reads nothing: the clients are slowed, not sent away (the
    // system's buffers take some of the queue first).
    ASSERT_TRUE(AttendreQue([&] { return b.s.LecturesSuspendues(); }));
    EXPECT_LT(transmis.size(), size_t(2 * Ordres));
    EXPECT_TRUE(lien.Actif());
    EXPECT_EQ(b.Lignes(), 2);
    // It reads: everything goes through, the clients read again.
    ASSERT_TRUE(AttendreQue([&] {
        Lire();
        return transmis.size() == size_t(2 * Ordres) && !lien.EmissionSaturee() && lu.size() >= 2 * Ordres * Taille;
    })) << transmis.size() << " " << lu.size();
    EXPECT_TRUE(lien.Actif());
    EXPECT_EQ(b.Lignes(), 2);
    EXPECT_FALSE(b.s.LecturesSuspendues());
    EXPECT_EQ(saturations.first(), true);
    EXPECT_EQ(saturations.last(), false);
    EXPECT_TRUE(b.rapports.isEmpty()) << b.rapports.join(u'|').toStdString();
}

TEST_P(LienPlein, ChaqueClientASonTourQuandLeLienEstPlein)
{
    // While the link is full, clients that have read many orders ahead do
    // not go before one that sends a single order: once the link has room,
    // frames go one per client and turn, in the order they came to wait.
    constexpr int Inondeurs = 8;
    constexpr int Ordres = 150;
    constexpr int Taille = 16 * 1024;
    std::vector<std::unique_ptr<TPairBrut>> inondeurs;
    auto bon = LienInonde(Inondeurs, Ordres, Taille, inondeurs);
    if (!bon)
        return;
    const int32_t identBon = Inondeurs + 1;
    const size_t avant = transmis.size();
    bon->EcrireBrut(bon->Trame(0x00700001, identBon, QByteArray("bon")));
    ASSERT_TRUE(AttendreQue([&] {
        Lire();
        return std::find(transmis.begin(), transmis.end(), identBon) != transmis.end();
    })) << transmis.size();
    // Before it, no flooder went more than a few times: the rest of a round
    // under way, a turn held from before, its turn ahead of it (a link with
    // room took many more of the first flooders' frames at each resume).
    const size_t rang = size_t(std::find(transmis.begin(), transmis.end(), identBon) - transmis.begin());
    std::map<int32_t, int> avantLui;
    for (size_t i = avant; i < rang; ++i)
        ++avantLui[transmis[i]];
    for (const auto& [ident, n] : avantLui)
        EXPECT_LE(n, 3) << "client " << ident << ", " << rang - avant << " ordres avant le sien";
    // And the rest goes through.
    ASSERT_TRUE(AttendreQue([&] {
        Lire();
        return transmis.size() == size_t(Inondeurs * Ordres + 1) && !lien.EmissionSaturee();
    })) << transmis.size();
    EXPECT_TRUE(lien.Actif());
    EXPECT_EQ(b.Lignes(), Inondeurs + 1);
    EXPECT_TRUE(b.rapports.isEmpty()) << b.rapports.join(u'|').toStdString();
}

TEST_P(LienPlein, UnClientQuiEnvoieDeTempsEnTempsNePassePasApresLaRondeDesAutres)
{
    // Many flooders keep the link full, so a round of turns lasts: a client
    // that sends one order, then another once the first went up, goes
    // before their backlogs each time, not at the end of the round it was
    // served in. It may come behind what the link takes at once when it
    // has room (the peer here reads all there is): a fill is a third of a
    // round.
    constexpr int Inondeurs = 100;
    constexpr int Ordres = 20;
    constexpr int Taille = 16 * 1024;
    constexpr int Plein = 512 * 1024 / Taille;
    std::vector<std::unique_ptr<TPairBrut>> inondeurs;
    auto bon = LienInonde(Inondeurs, Ordres, Taille, inondeurs);
    if (!bon)
        return;
    const int32_t identBon = Inondeurs + 1;
    // Its first orders come behind the flooders' first (each came afresh
    // before it), the next ones go first. It sends them two at once, as a
    // login's frames come: the second goes in the same turn, not a round
    // later.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const size_t avant = transmis.size();
        bon->EcrireBrut(bon->Trame(0x00700001, identBon, QByteArray("bon")) +
                        bon->Trame(0x00700001, identBon, QByteArray("bon")));
        const auto siens = [&] { return std::count(transmis.begin() + std::ptrdiff_t(avant), transmis.end(), identBon); };
        ASSERT_TRUE(AttendreQue([&] {
            Lire();
            return siens() == 2;
        })) << transmis.size();
        const auto debut = transmis.begin() + std::ptrdiff_t(avant);
        const auto dernier = std::find(std::find(debut, transmis.end(), identBon) + 1, transmis.end(), identBon);
        EXPECT_LE(dernier - debut - 1, k == 0 ? Inondeurs : Plein + Plein / 4) << "flooders' orders before it";
        ASSERT_LT(transmis.size(), size_t(Inondeurs * Ordres / 2)) << "the flood ended before the test did";
    }
    ASSERT_TRUE(AttendreQue([&] {
        Lire();
        return transmis.size() == size_t(Inondeurs * Ordres + 8) && !lien.EmissionSaturee();
    })) << transmis.size();
    EXPECT_TRUE(b.rapports.isEmpty()) << b.rapports.join(u'|').toStdString();
}

TEST(CommunicationTcpServeur, ClientsAContacter)
{
    // The client listens; the server calls it on its round.
    BancServeur b;
    b.s.SetIntervalleClientsAContacter(20);
    int changements = 0;
    b.s.SetSurChangementClientsAContacter([&] { ++changements; });
    TCommunicationTcpClient client;
    client.FModeConnexion = TypeModeConnexion::MC_ServeurClient;
    client.FAdresseLocal = QStringLiteral("127.0.0.1");
    client.FPortLocal = QStringLiteral("0");
    client.SetOnRemplirInfosHostClient([](TCommunicationIp*, int32_t, TypeEnvoiHostClient& h) {
        h.GenreProcess = TypeGenreProcess::GP_Client;
        h.Host = QStringLiteral("poste");
    });
    ASSERT_TRUE(client.Activer());
    ASSERT_NE(client.PortEcoute(), 0);
    TypeDefClientAContacter a;
    a.Adresse = QStringLiteral("127.0.0.1 ");
    a.Port = QString::number(client.PortEcoute());
    a.Nom = QStringLiteral("poste");
    b.s.AjouterClientAContacter(a);
    ASSERT_TRUE(AttendreQue([&] { return client.Connecte() && b.Lignes() == 1; }))
        << client.Connecte() << " " << b.Lignes() << " " << changements;
    TypeClientAContacter k;
    ASSERT_TRUE(b.s.GetTableClientAContacter()->Lire(1, k));
    EXPECT_EQ(k.IdentConnexion, 1u);
    EXPECT_FALSE(k.CnxEnCours);
    EXPECT_GE(changements, 3);
    // Frames flow both ways on the server's connection.
    b.s.EnvoyerIdentConnexion(1, 0, 1, 0, 0);
    ASSERT_TRUE(AttendreQue([&] { return client.IdentConnexionDirecte() == 1; }));
    ASSERT_TRUE(AttendreQue([&] { return !b.Ligne(1).Host.isEmpty(); }));
    // The client goes: the row goes and the client is to be called again.
    client.Desactiver();
    ASSERT_TRUE(AttendreQue([&] { return b.Lignes() == 0; }));
    ASSERT_TRUE(b.s.GetTableClientAContacter()->Lire(1, k));
    EXPECT_EQ(k.IdentConnexion, 0u);
}

} // namespace

SORV_DEFINIR_CLASSE(TListeNoireReglable, TObjetInterfacable, nullptr, nullptr)
