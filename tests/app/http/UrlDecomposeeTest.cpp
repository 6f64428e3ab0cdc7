#include "app/http/ClientHttp.h"
#include "app/http/UrlDecomposee.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(UrlDecomposee, Decoupage)
{
    struct Cas {
        const char* url;
        bool https;
        const char* protocole;
        const char* serveur;
        uint16_t port;
        const char* identifiant;
        const char* motDePasse;
        const char* chemin;
        const char* extra;
    };
    const Cas cas[] = {
        {"http://serveur/a/b.rcc", false, "http", "serveur", 80, "", "", "/a/b.rcc", ""},
        {"https://serveur:8443/x?y=1#z", true, "https", "serveur", 8443, "", "", "/x", "?y=1#z"},
        {"HTTPS://Serveur/", true, "HTTPS", "Serveur", 443, "", "", "/", ""},
        {"http://jean:s%40cret@hote:81/p", false, "http", "hote", 81, "jean", "s%40cret", "/p", ""},
        {"http://jean@hote", false, "http", "hote", 80, "jean", "", "", ""},
        {"webdav://hote/x", false, "webdav", "hote", 80, "", "", "/x", ""},
        {"http://[::1]:8080/v6", false, "http", "::1", 8080, "", "", "/v6", ""},
        {"http://hote#frag", false, "http", "hote", 80, "", "", "", "#frag"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.url);
        TypeUrlDecomposee u;
        ASSERT_TRUE(u.TrySetUrlComplete(QString::fromUtf8(c.url)));
        EXPECT_EQ(u.Https, c.https);
        EXPECT_EQ(u.Protocole, QString::fromUtf8(c.protocole));
        EXPECT_EQ(u.NomServeur, QString::fromUtf8(c.serveur));
        EXPECT_EQ(u.PortIp, c.port);
        EXPECT_EQ(u.Identifiant, QString::fromUtf8(c.identifiant));
        EXPECT_EQ(u.MotDePasse, QString::fromUtf8(c.motDePasse));
        EXPECT_EQ(u.ParamUrl, QString::fromUtf8(c.chemin));
        EXPECT_EQ(u.ExtraInfo, QString::fromUtf8(c.extra));
    }
}

TEST(UrlDecomposee, UneUrlIncorrecteLaisseLesChamps)
{
    const char* incorrectes[] = {"hote/chemin", "", "http://", "http://:80/x", "http://hote:0/", "http://hote:65536/",
                                 "http://hote:8a/", "http://[::1/x", "ftp//hote", "http://ho te/"};
    for (const char* url : incorrectes) {
        SCOPED_TRACE(url);
        TypeUrlDecomposee u;
        u.NomServeur = "avant";
        u.PortIp = 7;
        EXPECT_FALSE(u.TrySetUrlComplete(QString::fromUtf8(url)));
        EXPECT_EQ(u.NomServeur, "avant");
        EXPECT_EQ(u.PortIp, 7);
    }
    TypeUrlDecomposee u;
    EXPECT_FALSE(u.TrySetUrlComplete("hote/chemin"));
    EXPECT_TRUE(u.Protocole.isEmpty());
    try {
        u.SetUrlComplete("hote/chemin");
        FAIL();
    } catch (const EExceptionWinhttp& e) {
        EXPECT_EQ(e.Code(), ERROR_WINHTTP_INVALID_URL);
        EXPECT_EQ(e.Message(), "Échec de la requête http (0x00002EE5) : L'URL n'est pas valide.");
    }
}

TEST(UrlDecomposee, Reconstruction)
{
    const std::pair<const char*, const char*> cas[] = {
        {"webdav://hote/x", "webdav://hote/x"},
        {"HTTPS://hote:443/a?b", "HTTPS://hote/a?b"},
        {"http://u:p@hote:8080/a#f", "http://u:p@hote:8080/a#f"},
        {"http://[::1]:81/", "http://[::1]:81/"},
    };
    for (const auto& [url, attendu] : cas) {
        SCOPED_TRACE(url);
        TypeUrlDecomposee u;
        ASSERT_TRUE(u.TrySetUrlComplete(url));
        QString r;
        ASSERT_TRUE(u.TryGetUrlComplete(r));
        EXPECT_EQ(r, attendu);
    }
    TypeUrlDecomposee u;
    u.SetUrlComplete("https://jean:secret@hote/langues/");
    EXPECT_EQ(u.UrlSansIdentifiants(), "https://hote/langues/");
    QString r = "x";
    EXPECT_FALSE(TypeUrlDecomposee{}.TryGetUrlComplete(r));
    EXPECT_TRUE(r.isEmpty());
}

TEST(UrlDecomposee, ParametresDeLaRequete)
{
    TypeUrlDecomposee u;
    QStringList l{"ancien"};
    u.ExtraInfo = "?a=1&&b#c";
    EXPECT_EQ(u.ExtraireListeParametres(&l), 3);
    EXPECT_EQ(l, (QStringList{"a=1", "", "b"}));
    EXPECT_EQ(u.ExtraireListeParametres(nullptr), 3);
    u.ExtraInfo = "#a=1";
    EXPECT_EQ(u.ExtraireListeParametres(&l), 0);
    EXPECT_TRUE(l.isEmpty());
    u.ExtraInfo = "?";
    EXPECT_EQ(u.ExtraireListeParametres(&l), 0);
    u.ExtraInfo = "?x%20y=%C3%A9&";
    EXPECT_EQ(u.ExtraireListeParametres(&l), 1);
    EXPECT_EQ(l, QStringList{"x%20y=%C3%A9"});
}

TEST(UrlDecomposee, AutorisationBasique)
{
    TypeUrlDecomposee u;
    QString e = "x";
    u.MotDePasse = "secret";
    u.AutentificationBasique(e);
    EXPECT_TRUE(e.isEmpty());

    u.Identifiant = "user";
    u.MotDePasse.clear();
    u.AutentificationBasique(e);
    EXPECT_EQ(e, "Authorization: Basic dXNlcjo="); // "user:"

    // Windows-1252: é is one byte (E9).
    u.Identifiant = QStringLiteral("é");
    u.MotDePasse = "p";
    u.AutentificationBasique(e);
    EXPECT_EQ(e, "Authorization: Basic 6Tpw");

    // Credentials beyond 57 bytes stay on one line.
    u.Identifiant = QString(40, u'a');
    u.MotDePasse = QString(40, u'b');
    u.AutentificationBasique(e);
    EXPECT_FALSE(e.contains(u'\r'));
    EXPECT_FALSE(e.contains(u'\n'));
    EXPECT_EQ(QByteArray::fromBase64(e.mid(21).toLatin1()), QByteArray(40, 'a') + ':' + QByteArray(40, 'b'));
}

TEST(UrlDecomposee, HotesDeBouclage)
{
    EXPECT_TRUE(EstHoteBouclage("localhost"));
    EXPECT_TRUE(EstHoteBouclage("127.0.0.1"));
    EXPECT_TRUE(EstHoteBouclage("127.3.2.1"));
    EXPECT_TRUE(EstHoteBouclage("::1"));
    EXPECT_FALSE(EstHoteBouclage("10.0.0.1"));
    EXPECT_FALSE(EstHoteBouclage("localhost.example.org"));
    EXPECT_FALSE(EstHoteBouclage("127.0.0.1.example.org"));
}

TEST(ExceptionWinhttp, Messages)
{
    EXPECT_EQ(EExceptionWinhttp(0).Message(), "Échec de la requête http");
    EXPECT_EQ(EExceptionWinhttp(12153).Message(), "Échec de la requête http (0x00002F79) : Entête HTTP invalide.");
    EXPECT_EQ(EExceptionWinhttp(12178).Message(),
              "Échec de la requête http (0x00002F92) : Auncun proxy n'a pu être localisé pour l'URL spécifiée.");
    EXPECT_EQ(EExceptionWinhttp(ERROR_WINHTTP_TIMEOUT).Message(),
              "Échec de la requête http (0x00002EE2) : Le délai d'attente de l'opération est dépassé.");
    EXPECT_EQ(EExceptionWinhttp(1).Message(), "Échec de la requête http (0x00000001) : Erreur non précisée.");
}
