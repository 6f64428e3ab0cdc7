#include "app/http/ClientHttp.h"
#include "app/http/UrlDecomposee.h"
#include "tests/app/ServeurHttpTest.h"
#include "tests/support/MemoireTas.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

struct TResultat {
    int32_t Statut = 0;
    QString TexteStatut;
    QByteArray Corps;
    uint32_t Erreur = 0;
};

TResultat Get(uint16_t APort, const QString& AChemin, bool AHttps = false, const QString& AEntetes = {},
              int32_t ADelai = TRequeteHttp::DelaiMaximumParDefaut, int64_t ATaille = TRequeteHttp::TailleMaximaleParDefaut,
              int32_t AInactivite = 0)
{
    TResultat r;
    TClientHttp client(QStringLiteral("127.0.0.1"), APort);
    TRequeteHttp requete(client, QStringLiteral("GET"), AChemin, AHttps);
    requete.DelaiMaximum = ADelai;
    requete.TailleMaximale = ATaille;
    requete.DelaiInactivite = AInactivite;
    try {
        requete.Executer({}, AEntetes);
    } catch (const EExceptionWinhttp& e) {
        r.Erreur = e.Code();
        return r;
    }
    QString s;
    requete.LireEntete(WINHTTP_QUERY_STATUS_CODE, s);
    r.Statut = s.toInt();
    requete.LireEntete(WINHTTP_QUERY_STATUS_TEXT, r.TexteStatut);
    r.Corps = requete.Reponse();
    return r;
}

} // namespace

TEST(ClientHttp, StatutEntetesEtAutorisation)
{
    TServeurHttpTest serveur;
    serveur.Repondre("/essai?x=1", Reponse(200, "Tout va bien", "corps", {{"X-Essai", "oui"}}));
    TypeUrlDecomposee url;
    url.SetUrlComplete(QStringLiteral("http://jean:s3cret@127.0.0.1:%1/essai?x=1").arg(serveur.Port()));
    QString autorisation;
    url.AutentificationBasique(autorisation);

    TClientHttp client(url.NomServeur, url.PortIp);
    TRequeteHttp requete(client, "GET", url.ParamUrl + url.ExtraInfo, url.Https);
    requete.Executer({}, autorisation);
    QString v;
    requete.LireEntete(WINHTTP_QUERY_STATUS_CODE, v);
    EXPECT_EQ(v, "200");
    requete.LireEntete(WINHTTP_QUERY_STATUS_TEXT, v);
    EXPECT_EQ(v, "Tout va bien");
    requete.LireEntete(WINHTTP_QUERY_CONTENT_LENGTH, v);
    EXPECT_EQ(v, "5");
    requete.LireEntete(WINHTTP_QUERY_RAW_HEADERS_CRLF, v);
    EXPECT_TRUE(v.startsWith("HTTP/1.1 200 Tout va bien\r\n"));
    EXPECT_TRUE(v.contains("X-Essai: oui\r\n"));
    requete.LireEntete(WINHTTP_QUERY_LOCATION, v);
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(requete.Reponse(), "corps");

    ASSERT_EQ(serveur.Requetes().size(), 1);
    const TRequeteRecue& recue = serveur.Requetes().first();
    EXPECT_EQ(recue.Methode, "GET");
    EXPECT_EQ(recue.Entetes.value("authorization"), "Basic " + QByteArray("jean:s3cret").toBase64());
    EXPECT_FALSE(recue.Entetes.value("user-agent").isEmpty());
    EXPECT_EQ(recue.Entetes.value("accept-encoding"), "identity");
}

TEST(ClientHttp, UnStatutDErreurNEstPasUnEchec)
{
    TServeurHttpTest serveur;
    serveur.Repondre("/refus", Reponse(403, "Interdit", "non"));
    const TResultat r = Get(serveur.Port(), "/refus");
    EXPECT_EQ(r.Erreur, 0u);
    EXPECT_EQ(r.Statut, 403);
    EXPECT_EQ(r.TexteStatut, "Interdit");
    EXPECT_EQ(r.Corps, "non");
}

TEST(ClientHttp, Echecs)
{
    TServeurHttpTest serveur;
    TServeurHttpTest autre;
    autre.Repondre("/cible", Reponse(200, "OK", "ailleurs"));
    serveur.Repondre("/silence", Silence());
    serveur.Repondre("/gros", Reponse(200, "OK", QByteArray(4096, 'x')));
    serveur.Repondre("/gros-sans-longueur", SansLongueur(QByteArray(4096, 'x')));
    serveur.Repondre("/juste", Reponse(200, "OK", QByteArray(1024, 'x')));
    serveur.Repondre("/ailleurs", Reponse(302, "Found", {},
                                          {{"Location", "http://127.0.0.1:" + QByteArray::number(autre.Port()) + "/cible"}}));
    serveur.Repondre("/boucle", Reponse(302, "Found", {}, {{"Location", "/boucle"}}));
    serveur.Repondre("/coupee", Coupee(QByteArray(500, 'x')));
    TReponseHttpTest morceaux = Reponse(200, "OK", QByteArray(1000, 'x'));
    morceaux.Morceaux = true;
    morceaux.Goutte = 100;
    serveur.Repondre("/morceaux", morceaux);
    // Closed a tick after the last chunk written, as a server that stops
    // does (Qt itself may take a close that comes with the last bytes for
    // the end of a chunked body).
    morceaux.SansDernierMorceau = true;
    morceaux.IntervalleMs = 20;
    serveur.Repondre("/morceaux-sans-fin", morceaux);
    TReponseHttpTest gros = Reponse(200, "OK", QByteArray(4096, 'x'));
    gros.Morceaux = true;
    serveur.Repondre("/gros-morceau", gros);
    const QByteArray demesure(TRequeteHttp::TailleMaximaleEntetes, 'e');
    serveur.Repondre("/grosse-entete", Reponse(200, "OK", "a", {{"X-Grosse", demesure}}));
    serveur.Repondre("/grosse-ligne-etat", Reponse(200, demesure, "a"));

    struct Cas {
        const char* nom;
        const char* chemin;
        uint32_t erreur;
    };
    const Cas cas[] = {
        {"délai dépassé", "/silence", ERROR_WINHTTP_TIMEOUT},
        {"taille annoncée au-delà du plafond", "/gros", ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW},
        {"taille lue au-delà du plafond", "/gros-sans-longueur", ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW},
        {"taille au plafond", "/juste", 0},
        {"redirection vers une autre origine", "/ailleurs", ERROR_WINHTTP_REDIRECT_FAILED},
        {"redirections sans fin", "/boucle", ERROR_WINHTTP_REDIRECT_FAILED},
        {"corps plus court que sa longueur", "/coupee", ERROR_WINHTTP_CONNECTION_ERROR},
        {"morceaux entiers", "/morceaux", 0},
        {"morceaux sans le dernier", "/morceaux-sans-fin", ERROR_WINHTTP_CONNECTION_ERROR},
        {"un morceau au-delà du plafond", "/gros-morceau", ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW},
        {"entête démesurée", "/grosse-entete", ERROR_WINHTTP_HEADER_SIZE_OVERFLOW},
        {"ligne d'état démesurée", "/grosse-ligne-etat", ERROR_WINHTTP_HEADER_SIZE_OVERFLOW},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A short time-out only where it is the point: a loaded machine may be slow.
        const int32_t delai = c.erreur == ERROR_WINHTTP_TIMEOUT ? 300 : TRequeteHttp::DelaiMaximumParDefaut;
        const TResultat r = Get(serveur.Port(), c.chemin, false, "Authorization: Basic c2VjcmV0", delai, 1024);
        EXPECT_EQ(r.Erreur, c.erreur);
    }
    // The credentials never reached the other origin.
    EXPECT_TRUE(autre.Requetes().isEmpty());
    EXPECT_GE(serveur.NombreRequetes("/boucle"), 1 + TRequeteHttp::NombreMaximalRedirections);

    // Nobody listening.
    uint16_t ferme = 0;
    {
        TServeurHttpTest temporaire;
        ferme = temporaire.Port();
    }
    EXPECT_EQ(Get(ferme, "/").Erreur, ERROR_WINHTTP_CANNOT_CONNECT);
}

TEST(ClientHttp, RedirectionSurLeMemeServeur)
{
    TServeurHttpTest serveur;
    serveur.Repondre("/ancien", Reponse(301, "Moved Permanently", {}, {{"Location", "/nouveau"}}));
    serveur.Repondre("/nouveau", Reponse(200, "OK", "ici"));
    const TResultat r = Get(serveur.Port(), "/ancien", false, "Authorization: Basic c2VjcmV0");
    EXPECT_EQ(r.Erreur, 0u);
    EXPECT_EQ(r.Statut, 200);
    EXPECT_EQ(r.Corps, "ici");
    ASSERT_EQ(serveur.NombreRequetes("/nouveau"), 1);
    for (const TRequeteRecue& q : serveur.Requetes())
        EXPECT_EQ(q.Entetes.value("authorization"), "Basic c2VjcmV0");
}

// Framing as RFC 9112 reads it, each case an answer written byte for byte.
TEST(ClientHttp, CadrageDeLaReponse)
{
    const QByteArray morceaux = "\r\n4\r\nabcd\r\n0\r\n\r\n";
    struct Cas {
        const char* nom;
        QByteArray entetes; // between the status line and the blank line
        QByteArray suite;   // the blank line ending the headers, then the body
        uint32_t erreur;
        QByteArray corps;
    };
    const Cas cas[] = {
        {"deux longueurs différentes sur deux lignes", "Content-Length: 3\r\nContent-Length: 5\r\n", "\r\nabcde",
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"deux longueurs différentes en une liste", "Content-Length: 5, 3\r\n", "\r\nabcde",
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"la même longueur répétée", "Content-Length: 5\r\nContent-Length: 5, 05\r\n", "\r\nabcde", 0, "abcde"},
        {"longueur qui n'est pas un nombre", "Content-Length: 5a\r\n", "\r\nabcde",
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"longueur vide", "Content-Length:\r\n", "\r\nabcde", ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"gzip puis chunked sur deux lignes", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", morceaux,
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"chunked puis gzip sur deux lignes", "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", morceaux,
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"chunked qui n'est pas le dernier", "Transfer-Encoding: chunked, gzip\r\n", morceaux,
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"gzip seul, non demandé", "Transfer-Encoding: gzip\r\n", "\r\n\x1f\x8b\x08",
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"chunked deux fois", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", morceaux,
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"chunked seul dans une liste à éléments vides", "Transfer-Encoding: ,\r\nTransfer-Encoding: , Chunked\r\n",
         morceaux, 0, "abcd"},
        {"chunked l'emporte sur la longueur", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", morceaux, 0,
         "abcd"},
        {"espace avant les deux-points", "Content-Length : 5\r\n", "\r\nabcde", ERROR_WINHTTP_INVALID_SERVER_RESPONSE,
         {}},
        {"tabulation avant les deux-points", "Transfer-Encoding\t: chunked\r\nContent-Length: 2\r\n", morceaux,
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"espace avant la première entête", " X-Essai: 1\r\nContent-Length: 5\r\n", "\r\nabcde",
         ERROR_WINHTTP_INVALID_SERVER_RESPONSE, {}},
        {"entête repliée", "X-Essai: a\r\n b\r\nContent-Length: 5\r\n", "\r\nabcde", 0, "abcde"},
    };
    TServeurHttpTest serveur;
    int i = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QByteArray chemin = "/cas" + QByteArray::number(i++);
        serveur.Repondre(chemin, Brute("HTTP/1.1 200 OK\r\n" + c.entetes + c.suite));
        const TResultat r = Get(serveur.Port(), QString::fromLatin1(chemin));
        EXPECT_EQ(r.Erreur, c.erreur);
        EXPECT_EQ(r.Corps, c.corps);
        if (c.erreur == 0)
            EXPECT_EQ(r.Statut, 200);
    }
}

// A same-host redirect that names no port goes to its scheme's port, 80,
// never to "-1". The host is reached through an HTTP proxy, the only way a
// test sees a request for port 80 of a name without binding that port.
TEST(ClientHttp, UneRedirectionSansPortVaAuPortDuSchema)
{
    struct TEnvironnement {
        const char* Nom;
        QByteArray Avant;
        bool Existait;
    };
    QTcpServer mandataire;
    ASSERT_TRUE(mandataire.listen(QHostAddress::LocalHost, 0));
    QList<TEnvironnement> variables;
    for (const char* v : {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"})
        variables.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(mandataire.serverPort()));
    for (const char* v : {"HTTP_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(v);
    TSingletonSessionWinHttp::Reinitialiser();

    // The tunnels asked for, and in each the request line and its Host.
    QStringList tunnels;
    QStringList requetes;
    QObject::connect(&mandataire, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = mandataire.nextPendingConnection()) {
            auto tampon = std::make_shared<QByteArray>();
            auto tunnel = std::make_shared<bool>(false);
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [&, s, tampon, tunnel] {
                *tampon += s->readAll();
                const qsizetype fin = tampon->indexOf("\r\n\r\n");
                if (fin < 0)
                    return;
                const QList<QByteArray> lignes = tampon->left(fin).split('\n');
                tampon->remove(0, fin + 4);
                if (!*tunnel) {
                    *tunnel = true;
                    tunnels << QString::fromLatin1(lignes[0].trimmed());
                    s->write("HTTP/1.1 200 Connection established\r\n\r\n");
                    return;
                }
                QString hote;
                for (const QByteArray& l : lignes)
                    if (l.toLower().startsWith("host:"))
                        hote = QString::fromLatin1(l.mid(5).trimmed());
                const QByteArray premiere = lignes[0].trimmed();
                requetes << QString::fromLatin1(premiere) + QStringLiteral(" | ") + hote;
                s->write(premiere.startsWith("GET /a ")
                             ? QByteArray("HTTP/1.1 302 Found\r\nLocation: http://maj.example/b\r\nContent-Length: 0\r\n\r\n")
                             : QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nici"));
                s->disconnectFromHost();
            });
        }
    });

    TClientHttp client(QStringLiteral("maj.example"), 80);
    TRequeteHttp requete(client, QStringLiteral("GET"), QStringLiteral("/a"), false);
    uint32_t erreur = 0;
    try {
        requete.Executer({}, {});
    } catch (const EExceptionWinhttp& e) {
        erreur = e.Code();
    }
    for (const TEnvironnement& v : variables)
        v.Existait ? qputenv(v.Nom, v.Avant) : qunsetenv(v.Nom);
    TSingletonSessionWinHttp::Reinitialiser();

    EXPECT_EQ(erreur, 0u);
    EXPECT_EQ(requete.Reponse(), "ici");
    EXPECT_EQ(tunnels.join(u'\n').toStdString(), "CONNECT maj.example:80 HTTP/1.1\nCONNECT maj.example:80 HTTP/1.1");
    EXPECT_EQ(requetes.join(u'\n').toStdString(), "GET /a HTTP/1.1 | maj.example\nGET /b HTTP/1.1 | maj.example");
}

TEST(ClientHttp, EntetesIncorrectes)
{
    TServeurHttpTest serveur;
    for (const char* e : {"sans deux-points", "Nom invalide: x", ": vide"}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(Get(serveur.Port(), "/", false, e).Erreur, ERROR_WINHTTP_INVALID_HEADER);
    }
    EXPECT_TRUE(serveur.Requetes().isEmpty());
    TClientHttp client("127.0.0.1", serveur.Port());
    EXPECT_THROW(TRequeteHttp(client, "GET /x HTTP/1.1\r\n", "/", false), EExceptionWinhttp);
}

TEST(ClientHttp, UneRequeteNeSExecuteQuUneFois)
{
    TServeurHttpTest serveur;
    serveur.Repondre("/", Reponse(200, "OK", "a"));
    TClientHttp client("127.0.0.1", serveur.Port());
    TRequeteHttp requete(client, "GET", "/", false);
    requete.Executer({}, {});
    EXPECT_THROW(requete.Executer({}, {}), EExceptionWinhttp);
}

TEST(ClientHttp, CertificatAutoSigneRefuse)
{
    const auto [certificat, cle] = CertificatAutoSigne();
    ASSERT_FALSE(certificat.isNull());
    TServeurHttpTest serveur(certificat, cle);
    serveur.Repondre("/module", Reponse(200, "OK", "secret"));

    EXPECT_EQ(Get(serveur.Port(), "/module", true).Erreur, ERROR_WINHTTP_SECURE_FAILURE);
    EXPECT_TRUE(serveur.Requetes().isEmpty());

    // Trusted once the school's authority is configured.
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({certificat});
    const TResultat r = Get(serveur.Port(), "/module", true);
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
    EXPECT_EQ(r.Erreur, 0u);
    EXPECT_EQ(r.Corps, "secret");
}

TEST(ClientHttp, UnServeurArreteEstQuitteAussitotUnServeurLentAttendu)
{
    TServeurHttpTest serveur;
    // Part of the body, then nothing.
    TReponseHttpTest arrete = Coupee(QByteArray(10, 'x'));
    arrete.Bloque = true;
    serveur.Repondre("/arrete", arrete);
    // Slower than the inactivity time-out in all, never silent that long.
    TReponseHttpTest lent = Reponse(200, "OK", QByteArray(24, 'x'));
    lent.Goutte = 1;
    lent.IntervalleMs = 25;
    serveur.Repondre("/lent", lent);

    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Get(serveur.Port(), "/arrete", false, {}, TRequeteHttp::DelaiMaximumParDefaut,
                  TRequeteHttp::TailleMaximaleParDefaut, 300)
                  .Erreur,
              ERROR_WINHTTP_TIMEOUT);
    // Left on the inactivity, long before the whole request's limit.
    EXPECT_LT(t.elapsed(), TRequeteHttp::DelaiMaximumParDefaut / 2);

    const TResultat r = Get(serveur.Port(), "/lent", false, {}, TRequeteHttp::DelaiMaximumParDefaut,
                            TRequeteHttp::TailleMaximaleParDefaut, 400);
    EXPECT_EQ(r.Erreur, 0u);
    EXPECT_EQ(r.Corps, QByteArray(24, 'x'));
}

TEST(ClientHttp, UneReponseCoupeeEchoueAussiEnHttps)
{
    const auto [certificat, cle] = CertificatAutoSigne();
    TServeurHttpTest serveur(certificat, cle);
    serveur.Repondre("/coupee", Coupee(QByteArray(500, 'x')));
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({certificat});
    const TResultat r = Get(serveur.Port(), "/coupee", true);
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
    EXPECT_EQ(r.Erreur, ERROR_WINHTTP_CONNECTION_ERROR);
}

TEST(ClientHttp, UnCorpsSansFinTientSonPlafond)
{
#ifndef SORV_ESSAI_ASAN
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    // A server that sends without end, as fast as the client takes it: the
    // whole process (the test server's few buffers included) holds at most
    // the cap and a small margin while the request runs, whatever the speed.
    constexpr int64_t MiB = 1 << 20;
    constexpr int64_t Plafond = 4 * MiB;
    constexpr int64_t Marge = 2 * MiB;
    const auto [certificat, cle] = CertificatAutoSigne();
    TServeurHttpTest http;
    TServeurHttpTest https(certificat, cle);
    const std::pair<const char*, TFormeSansFin> formes[] = {{"/sans-longueur", TFormeSansFin::SansLongueur},
                                                            {"/morceaux", TFormeSansFin::Morceaux},
                                                            {"/un-morceau", TFormeSansFin::UnMorceau}};
    for (TServeurHttpTest* s : {&http, &https}) {
        for (const auto& [chemin, forme] : formes)
            s->Repondre(chemin, SansFin(forme));
        s->Repondre("/petit", Reponse(200, "OK", "a"));
    }
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({certificat});
    for (const bool chiffre : {true, false}) {
        // What the first request of a kind sets up once (the authorities
        // read, the session) is not the answer's.
        ASSERT_EQ(Get((chiffre ? https : http).Port(), "/petit", chiffre).Erreur, 0u);
        for (const auto& [chemin, forme] : formes) {
            SCOPED_TRACE(std::string(chiffre ? "https " : "http ") + chemin);
            const int64_t avant = essai::RemettrePicTas();
            const TResultat r = Get((chiffre ? https : http).Port(), chemin, chiffre, {},
                                    TRequeteHttp::DelaiMaximumParDefaut, Plafond);
            const int64_t pic = essai::PicTas() - avant;
            EXPECT_EQ(r.Erreur, ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW);
            EXPECT_LE(pic, Plafond + Marge);
            std::printf("[ pic      ] %s%s : +%.1f Mio\n", chiffre ? "https " : "http ", chemin, double(pic) / MiB);
        }
    }
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
#endif
}

// A server that trickles (a byte now and then, never silent for the
// inactivity time) is left once a window brings fewer bytes than asked,
// long before the whole request's limit; one that sends enough each window
// is waited for.
TEST(ClientHttp, UnServeurAuCompteGouttesEstQuitteSurSonInactivite)
{
    TServeurHttpTest serveur;
    TReponseHttpTest goutte = Reponse(200, "OK", QByteArray(60, 'x'));
    goutte.Goutte = 1;
    goutte.IntervalleMs = 100;
    serveur.Repondre("/goutte", goutte);
    TReponseHttpTest regulier = Reponse(200, "OK", QByteArray(400, 'x'));
    regulier.Goutte = 20;
    regulier.IntervalleMs = 20;
    serveur.Repondre("/regulier", regulier);

    auto get = [&](const char* AChemin, int32_t AFenetre, uint32_t& AErreur) {
        TClientHttp client(QStringLiteral("127.0.0.1"), serveur.Port());
        TRequeteHttp requete(client, QStringLiteral("GET"), AChemin, false);
        requete.DelaiInactivite = AFenetre;
        requete.OctetsInactivite = 16;
        AErreur = 0;
        try {
            requete.Executer({}, {});
        } catch (const EExceptionWinhttp& e) {
            AErreur = e.Code();
        }
        return requete.Reponse();
    };
    // A time-out well within the whole request's limit, where the body
    // would have come whole after 6 s: the window's, whatever the speed.
    uint32_t erreur = 0;
    get("/goutte", 300, erreur);
    EXPECT_EQ(erreur, ERROR_WINHTTP_TIMEOUT);
    // 20 bytes every 20 ms: a window of 2 s never lacks its 16 bytes.
    EXPECT_EQ(get("/regulier", 2000, erreur), QByteArray(400, 'x'));
    EXPECT_EQ(erreur, 0u);
}

// A cancellation ends the request waiting on it at once, as cancelled; a
// request that starts once it is cancelled fails without connecting.
TEST(ClientHttp, UneAnnulationTermineLaRequeteAussitot)
{
    TServeurHttpTest serveur;
    serveur.Repondre("/silence", Silence());
    auto annulation = std::make_shared<TAnnulationHttp>();
    TClientHttp client(QStringLiteral("127.0.0.1"), serveur.Port());
    TRequeteHttp requete(client, QStringLiteral("GET"), QStringLiteral("/silence"), false);
    requete.Annulation = annulation;
    // Asked once the request waits for its answer.
    QTimer::singleShot(100, [&] { annulation->Annuler(); });
    QElapsedTimer t;
    t.start();
    uint32_t erreur = 0;
    try {
        requete.Executer({}, {});
    } catch (const EExceptionWinhttp& e) {
        erreur = e.Code();
    }
    EXPECT_EQ(erreur, ERROR_WINHTTP_OPERATION_CANCELLED);
    EXPECT_LT(t.elapsed(), TRequeteHttp::DelaiMaximumParDefaut / 2);
    EXPECT_EQ(serveur.NombreRequetes("/silence"), 1);

    TRequeteHttp apres(client, QStringLiteral("GET"), QStringLiteral("/silence"), false);
    apres.Annulation = annulation;
    EXPECT_THROW(apres.Executer({}, {}), EExceptionWinhttp);
    QCoreApplication::processEvents();
    EXPECT_EQ(serveur.NombreRequetes("/silence"), 1);
    // Told at once when already cancelled.
    bool dit = false;
    annulation->Abonner([&] { dit = true; });
    EXPECT_TRUE(dit);
}

// A failure says what the client saw, in words, beside its code: a cut, a
// trickle, a silence before or during the answer, the whole request's
// limit, with the bytes received and announced.
TEST(ClientHttp, UnEchecDitCeQueLeClientAVu)
{
    TServeurHttpTest serveur;
    serveur.Repondre("/coupee", Coupee(QByteArray(500, 'x')));
    TReponseHttpTest arrete = Coupee(QByteArray(10, 'x'));
    arrete.Bloque = true;
    serveur.Repondre("/arrete", arrete);
    serveur.Repondre("/muet", Silence());
    TReponseHttpTest goutte = Reponse(200, "OK", QByteArray(60, 'x'));
    goutte.Goutte = 1;
    goutte.IntervalleMs = 100;
    serveur.Repondre("/goutte", goutte);
    TReponseHttpTest long_ = SansLongueur(QByteArray(4000, 'x'));
    long_.Goutte = 20;
    long_.IntervalleMs = 20;
    serveur.Repondre("/long", long_);

    const struct {
        const char* Chemin;
        int32_t Delai;
        int32_t Fenetre;
        uint32_t Code;
        TypeConstatHttp Constat;
        QString Debut; // the words, up to what varies with the machine's pace
        QString Fin;
    } cas[] = {
        {"/coupee", 30000, 0, ERROR_WINHTTP_CONNECTION_ERROR, TypeConstatHttp::Coupure,
         "La connexion a été coupée avant la fin de la réponse : 500 octets reçus sur 1000.", ""},
        {"/arrete", 30000, 300, ERROR_WINHTTP_TIMEOUT, TypeConstatHttp::Silence,
         "Le serveur n'envoie plus rien depuis 0,3 s ; 10 octets reçus sur 20.", ""},
        {"/muet", 30000, 300, ERROR_WINHTTP_TIMEOUT, TypeConstatHttp::Silence,
         "Le serveur ne répond pas depuis 0,3 s.", ""},
        {"/goutte", 30000, 300, ERROR_WINHTTP_TIMEOUT, TypeConstatHttp::Lenteur,
         "Le serveur envoie trop lentement : ", ", moins que les 16 attendus au minimum ; "},
        {"/long", 300, 0, ERROR_WINHTTP_TIMEOUT, TypeConstatHttp::DelaiTotal,
         "Le délai maximal de la requête (0,3 s) est dépassé ; ", "octets reçus (taille non annoncée)."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Chemin);
        TClientHttp client(QStringLiteral("127.0.0.1"), serveur.Port());
        TRequeteHttp requete(client, QStringLiteral("GET"), c.Chemin, false);
        requete.DelaiMaximum = c.Delai;
        requete.DelaiInactivite = c.Fenetre;
        requete.OctetsInactivite = 16;
        try {
            requete.Executer({}, {});
            ADD_FAILURE() << "no failure";
        } catch (const EExceptionWinhttp& e) {
            EXPECT_EQ(e.Code(), c.Code);
            EXPECT_EQ(e.Observation().Constat, c.Constat);
            const QString mots = ConstatWinhttp(e);
            EXPECT_TRUE(mots.startsWith(c.Debut)) << mots.toStdString();
            EXPECT_TRUE(mots.contains(c.Fin)) << mots.toStdString();
            // A trickle is told in the body's bytes, as what was received.
            if (c.Constat == TypeConstatHttp::Lenteur) {
                EXPECT_GT(e.Observation().RecusFenetre, 0);
                EXPECT_LE(e.Observation().RecusFenetre, e.Observation().Recus);
            }
            // The code's own message is unchanged.
            EXPECT_EQ(e.Message(), EExceptionWinhttp(c.Code).Message());
        }
    }
    // Without an observation, the words are the code's text.
    EXPECT_EQ(ConstatWinhttp(EExceptionWinhttp(ERROR_WINHTTP_CANNOT_CONNECT)),
              "La connexion au serveur n'a pas pu être établie.");
}
