#include "tests/net/transport/TransportTestCommun.h"
#include "tests/net/TrameReseauTestCommun.h"

#include "net/admission/LimitationDemandeDePresence.h"
#include "net/transport/CommunicationUdpClient.h"
#include "net/transport/CommunicationUdpServeur.h"
#include "net/wire/HorlogeReseau.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QNetworkProxyFactory>
#include <QUdpSocket>

using namespace sorv;

namespace {

// A datagram peer on loopback that writes and reads frames by hand.
class TPairUdp {
public:
    TPairUdp()
    {
        FSocket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&FSocket, &QUdpSocket::readyRead, [this] {
            while (FSocket.hasPendingDatagrams()) {
                const QNetworkDatagram d = FSocket.receiveDatagram();
                FBuffer->Put(d.data());
                TMessageRecu m;
                QString raison;
                while (FCodec.ExtraireMessage(*FBuffer, TypeFormatFluxDonnees{}, m, raison) == TypeExtraction::Message)
                    Recus.append(m);
            }
        });
    }
    ~TPairUdp() { FBuffer->ReleaseRef(); }
    void EnvoyerBrut(uint16_t APort, const QByteArray& AOctets)
    {
        FSocket.writeDatagram(AOctets, QHostAddress::LocalHost, APort);
    }
    void Envoyer(uint16_t APort, uint32_t AOrdre, const QByteArray& AParametres = {})
    {
        FSocket.writeDatagram(FCodec.CompresserMessage(TCodecTrame::ConstruireMessage(
                                  0, AOrdre, TypeInfosEchange{0, TypeGenreEchange::GE_Unique}, {AParametres})),
                              QHostAddress::LocalHost, APort);
    }
    int DOrdre(uint32_t AOrdre) const
    {
        int n = 0;
        for (const TMessageRecu& m : Recus)
            n += m.OrdreId == AOrdre;
        return n;
    }
    QList<TMessageRecu> Recus;

private:
    QUdpSocket FSocket;
    TBufferDynamique* FBuffer = new TBufferDynamique;
    TCodecTrame FCodec;
};

QByteArray DemandePresence(const QString& ANom)
{
    TypeDemandePresence d;
    d.GenreApplication = TypeGenreProcess::GP_Client;
    d.NomApplication = ANom;
    return QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
}

struct BancUdp {
    QStringList rapports;
    QList<int32_t> supprimes;
    TCommunicationUdpServeur serveur;
    TCommunicationUdpClient client;
    explicit BancUdp(TClassLimitationDemandeDePresence* ALimitation = nullptr) : serveur(nullptr, ALimitation)
    {
        serveur.FAdresseLocal = QStringLiteral("127.0.0.1");
        serveur.FPortLocal = QStringLiteral("0");
        serveur.FNomApplication = QStringLiteral("Sorv");
        serveur.SetSurMauvaisFormatEchangeDonnees([this](const QString&, const QString&, const QString& r) {
            rapports << r;
        });
        serveur.SetSurSuppressionInfosDistant([this](int32_t i, int32_t) { supprimes << i; });
        serveur.SetOnRemplirInfosHostServeur([](TCommunicationIp*, int32_t, TypeEnvoiHostServeur& h) {
            h.NomFichier = QStringLiteral("base.sorv");
            h.PortTCP = 4242;
        });
        EXPECT_TRUE(serveur.Activer());
        client.FAdresseLocal = QStringLiteral("127.0.0.1");
        client.FPortLocal = QStringLiteral("0");
        // On loopback, the broadcast goes to the server's address.
        client.FAdresseDiffusion = QStringLiteral("127.0.0.1");
        client.FPortDistant = QString::number(serveur.GetPortNum());
        client.FNomApplication = QStringLiteral("Sorv");
        client.SetIntervalleDemandeDePresence(30);
        client.SetOnRemplirInfosHostClient([](TCommunicationIp*, int32_t, TypeEnvoiHostClient& h) {
            h.GenreProcess = TypeGenreProcess::GP_Client;
            h.Host = QStringLiteral("poste");
        });
    }
    int ServeursVisibles()
    {
        int n = 0;
        for (const TypeServeurIP& s : client.GetTableServeurPresent()->Articles())
            n += s.Visible;
        return n;
    }
    int ClientsPresents() const { return serveur.GetTableClientPresent()->GetNombreArticles(); }
};

TEST(CommunicationUdp, DecouverteDeBoutEnBout)
{
    BancUdp b;
    int hostsClients = 0;
    b.serveur.SetOnReceptionHostClient([&](TCommunicationIp*, int32_t, const TypeEnvoiHostClient&) { ++hostsClients; });
    ASSERT_TRUE(b.client.Activer());
    ASSERT_TRUE(AttendreQue([&] { return b.ServeursVisibles() == 1 && hostsClients > 0; }));
    TypeServeurIP s;
    ASSERT_TRUE(b.client.GetTableServeurPresent()->Lire(1, s));
    EXPECT_EQ(s.PortTCPEcoute, 4242);
    EXPECT_EQ(QString(s.Fichier), QStringLiteral("base.sorv"));
    EXPECT_EQ(ntohs(s.Adresse.sin_port), b.serveur.GetPortNum());
    // One row per peer on each side, however many requests went.
    ASSERT_TRUE(AttendreQue([&] { return b.client.GetTableServeurPresent()->GetNombreArticles() == 1; }));
    EXPECT_EQ(b.ClientsPresents(), 1);
    TypeClientIP c;
    ASSERT_TRUE(b.serveur.GetTableClientPresent()->Lire(1, c));
    EXPECT_EQ(c.GenreClient, TypeGenreProcess::GP_Client);
    EXPECT_EQ(c.Host, QStringLiteral("poste"));
    EXPECT_EQ(c.Proto, TypeDefinitionProtocole::UDP);
    EXPECT_TRUE(b.rapports.isEmpty());
}

TEST(CommunicationUdp, ServeurMuetOublie)
{
    // Answers refresh the server's row; once the server is gone, it expires.
    BancUdp b;
    b.client.FIntervalleExpiration = 150;
    QList<int32_t> supprimes;
    b.client.SetSurSuppressionInfosDistant([&](int32_t i, int32_t) { supprimes << i; });
    ASSERT_TRUE(b.client.Activer());
    ASSERT_TRUE(AttendreQue([&] { return b.ServeursVisibles() == 1; }));
    b.serveur.Desactiver();
    ASSERT_TRUE(AttendreQue([&] { return b.client.GetTableServeurPresent()->GetNombreArticles() == 0; }));
    EXPECT_EQ(supprimes, QList<int32_t>({1}));
}

TEST(CommunicationUdp, DemandesDePresenceRefusees)
{
    // Each peer sends a request; the server answers only a compatible name
    // in a request of 12 bytes, and only while the limiter lets it.
    THorlogeManuelle horloge(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0)));
    TClassLimitationDemandeDePresence limitation(&horloge);
    const struct {
        const char* nom;
        QByteArray demande;
        bool limiter;
        bool reponse;
        int lignes;
        const char* rapport;
    } cas[] = {
        {"compatible", DemandePresence("Sorv"), false, true, 1, nullptr},
        {"nom étranger", DemandePresence("Autre"), false, false, 1, nullptr},
        {"11 octets", DemandePresence("Sorv").left(11), false, false, 1,
         "Taille erronée (11 hors de [12,12])pour ordre CM_DEMANDER_PRESENCE (0x1)"},
        {"13 octets", DemandePresence("Sorv") + Hex("00"), false, false, 1,
         "Taille erronée (13 hors de [12,12])pour ordre CM_DEMANDER_PRESENCE (0x1)"},
        // Locked out: no answer, no row.
        {"limiteur en blocage", DemandePresence("Sorv"), true, false, 0, nullptr},
    };
    // None allowed per second: the datagram past the limit starts the
    // lock-out (it is the last one let through).
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    ASSERT_TRUE(limitation.AutoriserSignalerPresence());
    ASSERT_TRUE(limitation.FSignalerPresenceEnLimitation);
    for (const auto& c : cas) {
        BancUdp b(c.limiter ? &limitation : nullptr);
        TPairUdp pair;
        pair.Envoyer(b.serveur.GetPortNum(), CM_DEMANDER_PRESENCE, c.demande);
        // A marker that any row gets answered: the host-record request.
        pair.Envoyer(b.serveur.GetPortNum(), CM_DEMANDER_HOST);
        if (c.lignes) {
            ASSERT_TRUE(AttendreQue([&] { return pair.DOrdre(CM_ENVOYER_HOST) == 1; })) << c.nom;
        } else {
            LaisserTourner(100);
        }
        EXPECT_EQ(pair.DOrdre(CM_SIGNALER_PRESENCE), c.reponse ? 1 : 0) << c.nom;
        EXPECT_EQ(b.ClientsPresents(), c.lignes) << c.nom;
        EXPECT_EQ(b.rapports, c.rapport ? QStringList(QString::fromUtf8(c.rapport)) : QStringList()) << c.nom;
    }
}

TEST(CommunicationUdp, OrdresPortesRefuses)
{
    BancUdp b;
    int executes = 0;
    b.serveur.SetExecuterOrdreReseau([&](TCommunicationIp*, const sockaddr_in&, const TypeInfosEchange&,
                                         const QString&, uint32_t, int32_t, const QByteArray&) { ++executes; });
    int reponses = 0;
    b.serveur.SetOnReceptionReponseOrdre([&](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {
        ++reponses;
    });
    TypeEnteteEnvoiOrdreReseau e;
    e.NomOrdre = TypeChaineCourte128(QStringLiteral("TOrdre"));
    e.Taille = 2;
    const QByteArray ordre = QByteArray(reinterpret_cast<const char*>(&e), sizeof e) + Hex("0A0B");
    TypeEnteteReponseOrdreReseau r;
    r.NomOrdre = TypeChaineCourte128(QStringLiteral("TOrdre"));
    const QByteArray reponse(reinterpret_cast<const char*>(&r), sizeof r);
    TPairUdp pair;
    pair.Envoyer(b.serveur.GetPortNum(), CM_ENVOYER_OrdreReseau, ordre);
    pair.Envoyer(b.serveur.GetPortNum(), CM_REPONDRE_OrdreReseau, reponse);
    ASSERT_TRUE(AttendreQue([&] { return b.rapports.size() == 2; }));
    EXPECT_EQ(b.rapports, QStringList({"Ordre réseau porté (0x70003) refusé sur UDP",
                                       "Ordre réseau porté (0x70004) refusé sur UDP"}));
    EXPECT_EQ(executes, 0);
    EXPECT_EQ(reponses, 0);
}

TEST(CommunicationUdp, LignesQuiExpirentOuSontAnnoncees)
{
    BancUdp b;
    b.serveur.FIntervalleExpiration = 40;
    TPairUdp silencieux;
    TPairUdp partant;
    silencieux.Envoyer(b.serveur.GetPortNum(), CM_DEMANDER_PRESENCE, DemandePresence("Sorv"));
    partant.Envoyer(b.serveur.GetPortNum(), CM_DEMANDER_PRESENCE, DemandePresence("Sorv"));
    ASSERT_TRUE(AttendreQue([&] { return b.ClientsPresents() == 2; }));
    // A disconnection notice removes its sender's row at once.
    partant.Envoyer(b.serveur.GetPortNum(), CM_DECONNEXION, QByteArray(16, '\0'));
    ASSERT_TRUE(AttendreQue([&] { return b.supprimes.size() >= 1; }));
    // The silent one goes after the interval.
    ASSERT_TRUE(AttendreQue([&] { return b.ClientsPresents() == 0; }));
    EXPECT_EQ(b.supprimes.size(), 2);
}

TEST(CommunicationUdp, PropresDatagrammesIgnores)
{
    // A server looking for another one on its port sends a request to
    // itself: dropped, no row, no answer.
    TCommunicationUdpServeur s;
    s.FAdresseLocal = QStringLiteral("127.0.0.1");
    s.FPortLocal = QStringLiteral("0");
    s.FAdresseDiffusion = QStringLiteral("127.0.0.1");
    s.FNomApplication = QStringLiteral("Sorv");
    int detections = 0;
    s.SetSurDetectionServeurPresent([&](const sockaddr_in&, const TypeClientIP&) { ++detections; });
    ASSERT_TRUE(s.Activer());
    EXPECT_EQ(s.FPortDistant, QString::number(s.GetPortNum()));
    // Its own datagram arrives, then a peer's: only the peer gets a row.
    TPairUdp pair;
    pair.Envoyer(s.GetPortNum(), CM_DEMANDER_PRESENCE, DemandePresence("Sorv"));
    ASSERT_TRUE(AttendreQue([&] { return pair.DOrdre(CM_SIGNALER_PRESENCE) == 1; }));
    EXPECT_EQ(s.GetTableClientPresent()->GetNombreArticles(), 1);
    EXPECT_EQ(detections, 0);
}

TEST(CommunicationUdp, DatagrammesJusquA20482Octets)
{
    // A presence request in a stored zlib block, after an enciphered frame
    // of incompressible bytes that fills the datagram (a format-1 peer drops
    // it unread): 6 + S, then 6 + 2 + 5 + L + 4 bytes.
    const auto datagramme = [](int ATaille) {
        const QByteArray presence = TrameCompressee(TCodecTrame::ConstruireMessage(
            0, CM_DEMANDER_PRESENCE, TypeInfosEchange{}, {DemandePresence("Sorv")}));
        QByteArray bourrage;
        uint32_t g = 5;
        while (bourrage.size() < ATaille - presence.size() - 6) {
            g = g * 1103515245u + 12345u;
            bourrage.append(char(g >> 24));
        }
        return Trame(2, bourrage) + presence;
    };
    const struct {
        int taille;
        bool reponse;
    } cas[] = {{20482, true}, {20483, false}};
    for (const auto& c : cas) {
        BancUdp b;
        TPairUdp pair;
        const QByteArray d = datagramme(c.taille);
        ASSERT_EQ(d.size(), c.taille);
        pair.EnvoyerBrut(b.serveur.GetPortNum(), d);
        // Any row gets a host-record request: the datagram was read.
        ASSERT_TRUE(AttendreQue([&] { return pair.DOrdre(CM_DEMANDER_HOST) == 1; })) << c.taille;
        pair.Envoyer(b.serveur.GetPortNum(), CM_DEMANDER_HOST);
        if (c.reponse) {
            ASSERT_TRUE(AttendreQue([&] { return pair.DOrdre(CM_SIGNALER_PRESENCE) == 1; })) << c.taille;
        } else {
            // Cut to the limit, the frame never completes; what follows it on
            // that peer is read as its continuation and reported.
            ASSERT_TRUE(AttendreQue([&] { return !b.rapports.isEmpty(); })) << c.taille;
            EXPECT_EQ(pair.DOrdre(CM_SIGNALER_PRESENCE), 0);
        }
    }
}

TEST(CommunicationUdp, TrameSurPlusieursDatagrammesBornee)
{
    // A frame header announcing far more than a datagram: what waits for
    // it on that peer never exceeds two datagrams.
    BancUdp b;
    TPairUdp pair;
    pair.EnvoyerBrut(b.serveur.GetPortNum(), Hex("01 01 0000800C") + QByteArray(20000, 'x'));
    pair.EnvoyerBrut(b.serveur.GetPortNum(), QByteArray(20000, 'y'));
    // The third is read on its own, and is no frame either.
    pair.EnvoyerBrut(b.serveur.GetPortNum(), QByteArray(20000, 'z'));
    pair.Envoyer(b.serveur.GetPortNum(), CM_DEMANDER_PRESENCE, DemandePresence("Sorv"));
    ASSERT_TRUE(AttendreQue([&] { return pair.DOrdre(CM_SIGNALER_PRESENCE) == 1; }));
    EXPECT_EQ(b.rapports, QStringList({"Trame incomplète sur plusieurs datagrammes", "Version 122 non supportée"}));
}

TEST(CommunicationUdp, PortOccupe)
{
    BancUdp b;
    TCommunicationUdpServeur autre;
    autre.FAdresseLocal = QStringLiteral("127.0.0.1");
    autre.FPortLocal = QString::number(b.serveur.GetPortNum());
    EXPECT_THROW(autre.Activer(), EActivationImpossible);
    EXPECT_FALSE(autre.Actif());
}

// Counts the look-ups Qt makes through the application's proxy factory,
// the step that starts its system-proxy thread.
class TFabriqueProxyComptee : public QNetworkProxyFactory {
public:
    explicit TFabriqueProxyComptee(int& ACompte) : FCompte(ACompte) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery&) override
    {
        ++FCompte;
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    int& FCompte;
};

TEST(CommunicationUdp, AucuneRechercheDeProxy)
{
    int recherches = 0;
    QNetworkProxyFactory::setApplicationProxyFactory(new TFabriqueProxyComptee(recherches));
    {
        // A plain socket asks the factory: the count does count.
        QUdpSocket temoin;
        ASSERT_TRUE(temoin.bind(QHostAddress::LocalHost, 0));
        ASSERT_GT(recherches, 0);
    }
    recherches = 0;
    {
        TCommunicationUdpServeur serveur;
        serveur.FAdresseLocal = QStringLiteral("127.0.0.1");
        serveur.FPortLocal = QStringLiteral("0");
        serveur.Activer();
        EXPECT_TRUE(serveur.Actif());
        serveur.Desactiver();
    }
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    EXPECT_EQ(recherches, 0);
}

} // namespace
