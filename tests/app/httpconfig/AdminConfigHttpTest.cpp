#include "app/httpconfig/AdminConfigHttp.h"
#include "app/httpconfig/MagasinCertificats.h"
#include "app/httpconfig/Sddl.h"
#include "core/object/SysUtils.h"
#include "tests/app/httpconfig/CertificatsTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

namespace {

class ConfigHttp : public ::testing::Test {
protected:
    QString Erreur(const std::function<void()>& AAction)
    {
        try {
            AAction();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(pas d'erreur)");
    }
    TypeReservationUrl Reservation(const QString& APrefixe, const QString& ASddl = QStringLiteral("D:(A;;GX;;;BU)"))
    {
        TypeReservationUrl r;
        r.PrefixeUrl = APrefixe;
        r.Sddl = ASddl;
        return r;
    }
    QStringList Prefixes()
    {
        QStringList r;
        for (const auto& e : admin.ListerReservationsUrl())
            r << e.PrefixeUrl;
        return r;
    }
    MagasinsTemporaires magasins;
    TAdminConfigHttp admin;
};

} // namespace

TEST_F(ConfigHttp, ReservationsCreeesListeesSupprimees)
{
    admin.CreerReservation(Reservation("http://+:80/"));
    admin.CreerReservation(Reservation("https://+:8443/sorv/", "D:(A;;GA;;;BA)"));
    EXPECT_EQ(Prefixes(), QStringList({"http://+:80/", "https://+:8443/sorv/"}));

    TypeReservationUrl r;
    r.PrefixeUrl = "HTTPS://+:8443/sorv/";
    ASSERT_TRUE(admin.ChercherReservationParPrefixe(r));
    EXPECT_EQ(r.Sddl, "D:(A;;GA;;;BA)");
    EXPECT_TRUE(r.PrefixeUrlDecompose.Https);
    EXPECT_EQ(r.PrefixeUrlDecompose.PortIp, 8443);
    EXPECT_FALSE(admin.PrefixeUrlDejaReserve("http://+:81/"));

    admin.SupprimerReservation(Reservation("http://+:80/"));
    EXPECT_EQ(Prefixes(), QStringList({"https://+:8443/sorv/"}));
    EXPECT_EQ(Erreur([&] { admin.SupprimerReservation(Reservation("http://+:80/")); }),
              "La suppression de la réservation du préfixe d'URL http://+:80/ a échoué (0x00000002) : "
              "Le fichier spécifié est introuvable.");
}

TEST_F(ConfigHttp, MessagesDeReservation)
{
    admin.CreerReservation(Reservation("http://+:80/"));
    const struct {
        const char* Prefixe;
        const char* Sddl;
        const char* Message;
    } cas[] = {
        {"http://+:80/", "D:(A;;GX;;;BU)", "Le préfixe d'URL http://+:80/ est déjà réservé."},
        // Written without its slash, the HTTPS twin names both prefixes.
        {"https://+:80", "D:(A;;GX;;;BU)",
         "Le prefixe d'URL https://+:80/ ne peut pas être réservé car le préfixe http://+:80/ est déjà réservé."},
        {"ftp://+:21/", "D:(A;;GX;;;BU)",
         "La réservation du préfixe d'URL ftp://+:21/ a échoué (0x00000057) : Paramètre incorrect."},
        {"http://+:90/", "D:(X;;GX;;;BU)",
         "La réservation du préfixe d'URL http://+:90/ a échoué (0x00000057) : Paramètre incorrect."},
        {"http://user@+:90/", "D:(A;;GX;;;BU)",
         "La réservation du préfixe d'URL http://user@+:90/ a échoué (0x00000057) : Paramètre incorrect."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Prefixe);
        EXPECT_EQ(Erreur([&] { admin.CreerReservation(Reservation(c.Prefixe, c.Sddl)); }), QString::fromUtf8(c.Message));
    }
    EXPECT_EQ(Prefixes(), QStringList({"http://+:80/"}));
}

TEST_F(ConfigHttp, MagasinNonInscriptibleOuAbime)
{
    // A store whose folder is a file cannot be written, even by root.
    QFile bloc(QDir(magasins.Racine()).filePath("bloc"));
    ASSERT_TRUE(bloc.open(QIODevice::WriteOnly));
    bloc.close();
    qputenv("SORV_HTTP_CONFIG", QFile::encodeName(bloc.fileName() + "/httpconfig.json"));
    EXPECT_EQ(Erreur([&] { admin.CreerReservation(Reservation("http://+:80/")); }),
              "La réservation du préfixe d'URL http://+:80/ a échoué (0x00000005) : Accès refusé.");

    qputenv("SORV_HTTP_CONFIG", QFile::encodeName(magasins.Fichier()));
    QFile f(magasins.Fichier());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"reservations\": [ {\"prefixe\": ");
    f.close();
    EXPECT_EQ(Erreur([&] { admin.ListerReservationsUrl(); }),
              "L'interrogation du service de configuration du serveur HTTP a échoué (0x0000000D) : "
              "Les données ne sont pas valides.");
}

TEST_F(ConfigHttp, SddlEnClair)
{
    const struct {
        const char* Sddl;
        const char* Lignes;
    } cas[] = {
        {"D:(A;;GX;;;BU)(D;;GW;;;WD)", "BUILTIN\\Utilisateurs peut écouter\r\nTout le monde ne peut pas déléguer\r\n"},
        {"D:(A;;GA;;;BA)(D;;GA;;;AU)(A;;GR;;;SY)(D;;GR;;;NS)",
         "BUILTIN\\Administrateurs peut écouter et déléguer\r\nAUTORITE NT\\Utilisateurs authentifiés ne peut ni "
         "écouter, ni déléguer\r\nAUTORITE NT\\Système peut lire\r\nAUTORITE NT\\SERVICE RÉSEAU ne peut pas lire\r\n"},
        {"D:(A;;GW;;;S-1-22-2-0)", "Unix Group\\root peut déléguer\r\n"},
        {"D:(A;;GX;;;S-1-22-1-0)", "Unix User\\root peut écouter\r\n"},
        // Two rights in one entry, another type, an unknown account, a
        // text that is no SDDL: nothing but the SDDL line.
        {"D:(A;;GXGW;;;BU)", ""},
        {"D:(A;;GX;;;BU)(AU;;GX;;;BU)", ""},
        {"D:(A;;GX;;;S-1-5-21-1-2-3-4)", ""},
        {"D:(A;;GX;;BU)", ""},
        {"n'importe quoi", ""},
        {"D:", ""},
        {"O:BAG:BA", "Aucun droit"},
        {"D:NO_ACCESS_CONTROL", "Droits illimités"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Sddl);
        const QString lignes = QString::fromUtf8(c.Lignes);
        const QString attendu = lignes + "\r\nSDDL : " + c.Sddl;
        EXPECT_EQ(TAdminConfigHttp::SddlEnClair(c.Sddl), attendu);
    }
    EXPECT_EQ(TAdminConfigHttp::SddlEnClair("O:BA"), "Aucun droit\r\nSDDL : O:BA");
    EXPECT_EQ(TAdminConfigHttp::SddlEnClair("D:"), "\r\nSDDL : D:");
}

TEST_F(ConfigHttp, SddlReluEtReecrit)
{
    TypeDescripteurSddl d;
    ASSERT_TRUE(LireSddl("O:BAD:AR(A;CI;GXGW;;;BU)(D;;0x1f;;;S-1-22-2-100)", d));
    EXPECT_EQ(d.Proprietaire, "BA");
    EXPECT_EQ(d.DrapeauxDacl, "AR");
    ASSERT_EQ(d.Entrees.size(), 2);
    EXPECT_EQ(d.Entrees[0].Masque, GENERIC_EXECUTE_SDDL | GENERIC_WRITE_SDDL);
    EXPECT_EQ(d.Entrees[0].Drapeaux, "CI");
    EXPECT_EQ(d.Entrees[1].Type, ACCESS_DENIED_ACE);
    EXPECT_EQ(d.Entrees[1].Masque, 0x1Fu);
    EXPECT_EQ(EcrireSddl(d), "O:BAD:AR(A;CI;GXGW;;;BU)(D;;0x1f;;;S-1-22-2-100)");
    EXPECT_EQ(SidDeCompte("BUILTIN\\Utilisateurs"), "BU");
    EXPECT_EQ(SidDeCompte("root"), "S-1-22-1-0");
    EXPECT_EQ(SidDeCompte("Unix Group\\root"), "S-1-22-2-0");
    EXPECT_EQ(SidDeCompte("personne-de-connu"), "");
}

TEST_F(ConfigHttp, TriDesReservations)
{
    QList<TypeReservationUrl> liste;
    for (const char* p : {"http://*:80/", "http://zeta:80/", "http://+:80/", "http://alpha:80/", "http://+:80/b/",
                          "http://+:80/a/", "http://+:8080/", "https://*:443/", "https://+:443/"})
        liste << TypeReservationUrl::DepuisEntree({p, "D:"});
    TAdminConfigHttp::TrierListeReservationsUrl(liste);
    QStringList ordre;
    for (const auto& r : liste)
        ordre << r.PrefixeUrl;
    EXPECT_EQ(ordre, QStringList({"https://+:443/", "https://*:443/", "http://+:80/", "http://+:80/a/",
                                  "http://+:80/b/", "http://+:8080/", "http://alpha:80/", "http://zeta:80/",
                                  "http://*:80/"}));
}

TEST_F(ConfigHttp, AdressesDesLiaisons)
{
    TypeLiaisonCertificat l;
    l.MasqueReseau = "0.0.0.0:443";
    l.TypeAdresse = AF_INET_CONFIG;
    l.AdresseDepuisTexte();
    // sockaddr_in: family 2 (LE), port 443 (BE), address 0.0.0.0.
    const uint8_t v4[8] = {0x02, 0x00, 0x01, 0xBB, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(v4, v4 + 8, l.Buffer.begin()));

    l.MasqueReseau = "[::1]:8443";
    l.TypeAdresse = AF_INET6_CONFIG;
    l.AdresseDepuisTexte();
    // sockaddr_in6: family 23 (LE), port 8443 (BE), flow 0, then ::1.
    const uint8_t v6[24] = {0x17, 0x00, 0x20, 0xFB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    EXPECT_TRUE(std::equal(v6, v6 + 24, l.Buffer.begin()));
    l.MasqueReseau.clear();
    l.AdresseVersTexte();
    EXPECT_EQ(l.MasqueReseau, "[::1]:8443");
    EXPECT_EQ(l.TypeAdresse, AF_INET6_CONFIG);

    for (const auto& [texte, famille] : std::initializer_list<std::pair<const char*, int>>{
             {"0.0.0.300:443", AF_INET_CONFIG}, {"0.0.0.0", AF_INET_CONFIG}, {"0.0.0.0:70000", AF_INET_CONFIG},
             {"[::]:443", AF_INET_CONFIG}, {"::1:443", AF_INET6_CONFIG}, {"0.0.0.0:443", 99}}) {
        SCOPED_TRACE(texte);
        l.MasqueReseau = texte;
        l.TypeAdresse = famille;
        EXPECT_EQ(Erreur([&] { l.AdresseDepuisTexte(); }),
                  "Masque réseau invalide (0x00002726) : Un argument non valide a été fourni.");
    }
}

TEST_F(ConfigHttp, LiaisonsCreeesListeesSupprimees)
{
    const CertificatTest c = FabriquerCertificat("serveur.essai", "serverAuth");
    ImporterCertificats(c.Pkcs12, "secret");
    TypeLiaisonCertificat l;
    l.MasqueReseau = "0.0.0.0:443";
    l.TypeAdresse = AF_INET_CONFIG;
    l.HashCertificat = QCryptographicHash::hash(c.Der, QCryptographicHash::Sha1);
    l.AppId = QUuid("{23CB6E9A-ECD5-4ED5-A6BC-65F378452B07}").toRfc4122();
    l.NomMagasin = "MY";
    admin.CreerLiaisonCertificat(l);
    // "MY" is not written: it is what a binding without a store means.
    QFile f(magasins.Fichier());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\"magasin\": \"\""));

    // An unreadable address changes nothing.
    TypeLiaisonCertificat mauvaise = l;
    mauvaise.MasqueReseau = "0.0.0.x:443";
    EXPECT_TRUE(Erreur([&] { admin.CreerLiaisonCertificat(mauvaise); }).startsWith("Masque réseau invalide"));
    l.NomCertificat = "serveur.essai, Essais";
    EXPECT_EQ(Erreur([&] { admin.CreerLiaisonCertificat(l); }),
              "La création de la liaison avec le certificat serveur.essai, Essais a échoué (0x000000B7) : "
              "Impossible de créer un fichier déjà existant.");

    const auto liste = admin.ListerLiaisonsCertificats();
    ASSERT_EQ(liste.size(), 1);
    EXPECT_EQ(liste[0].MasqueReseau, "0.0.0.0:443");
    EXPECT_EQ(liste[0].NomMagasin, "MY");
    EXPECT_EQ(liste[0].NomCertificat, "serveur.essai, Essais");
    EXPECT_EQ(liste[0].AppId, l.AppId);

    TypeLiaisonCertificat cherchee;
    cherchee.MasqueReseau = "0.0.0.0:443";
    ASSERT_TRUE(admin.ChercherLiaisonParMasqueReseauEtTypeAdresse(cherchee));
    EXPECT_EQ(cherchee.HashCertificat, l.HashCertificat);

    admin.SupprimerLiaisonCertificat(cherchee);
    EXPECT_TRUE(admin.ListerLiaisonsCertificats().isEmpty());
    EXPECT_FALSE(admin.ChercherLiaisonParMasqueReseauEtTypeAdresse(cherchee));

    // A certificate no store holds.
    l.HashCertificat = QByteArray(20, '\x11');
    l.RechercherNomCertificat();
    EXPECT_EQ(l.NomCertificat, "Certificat introuvable");
    l.NomMagasin = "../MY";
    QByteArray der;
    EXPECT_FALSE(l.TrouverCertificat(der));
}
