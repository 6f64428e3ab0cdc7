/*
 * Checks the text form of the administration parameters, the certificate stores and the rights
 * given on a data folder, against real files, fresh OpenSSL certificates and the ACLs kept by the
 * kernel. Refusals go through Erreur, which turns an exception into its message so that text and
 * code can be compared. The certificate imports work in the folders set up by MagasinsTemporaires,
 * which has to exist before the first import. The folder tests name the group in SORV_DATA_GROUP,
 * call AccorderDroitsDossier, then read the result with LireAcl from the raw attributes.
 */
#include "app/httpconfig/DroitsDossier.h"
#include "app/httpconfig/MagasinCertificats.h"
#include "app/httpconfig/ParamConfigAdminWindows.h"
#include "core/object/SysUtils.h"
#include "core/text/Chaine.h"
#include "tests/app/httpconfig/CertificatsTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Runs AAction and gives the message of the Exception it throws. When nothing is thrown, a fixed
// text comes back, so a missing refusal fails the comparison with both texts shown. Exceptions of
// other types pass through to the test.
QString Erreur(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(pas d'erreur)");
}

} // namespace

TEST(ParamConfigAdminWindows, TexteDesParametres)
{
    TypeParamConfigAdminWindows p;
    p.Affichages = AffichageBit(TypeAffichageConfigAdminWindows::cawServeurHttp) |
                   AffichageBit(TypeAffichageConfigAdminWindows::cawProxyWinhttp);
    p.Titre = "Titre; avec \\ et ;";
    p.DossierConfig = "/var/lib/sorv";
    p.UrlAReserver = "https://+:443/";
    p.ServiceACreer.Groupe = "g";
    const QString texte = ParamConfigAdminWindowsEnTexte(p);
    // The two flags add up to 03. The backslash and the semicolon inside the title each get a
    // backslash in front, so the semicolon is not taken for a field's end, and reading the text
    // back gives equal parameters.
    EXPECT_EQ(texte, "CAW1;03;Titre\\; avec \\\\ et \\;;/var/lib/sorv;https://+:443/;;;;;g;");
    EXPECT_EQ(TexteEnParamConfigAdminWindows(texte), p);

    // A whole text is ten fields, each closed by its semicolon, the leading mark included. The
    // last two cases stop midway: an x without its semicolon, and a lone backslash with nothing
    // after it. They give the truncation message, not the one for a wrong count.
    const struct {
        const char* Texte;
        const char* Message;
    } refus[] = {
        {"CAW1;00;;;;;;;;", "Paramètre incorrect"},          // nine fields
        {"CAW1;00;;;;;;;;;;", "Paramètre incorrect"},        // eleven
        {"caw1;00;;;;;;;;;", "Paramètre incorrect"},
        {"CAW1;08;;;;;;;;;", "Paramètre incorrect"},
        {"CAW1;00;;;;;;;;x", "Chaîne de caractères tronquée"},
        {"CAW1;00;;;;;;;;;\\", "Chaîne de caractères tronquée"},
    };
    for (const auto& r : refus) {
        SCOPED_TRACE(r.Texte);
        EXPECT_EQ(Erreur([&] { TexteEnParamConfigAdminWindows(r.Texte); }), QString::fromUtf8(r.Message));
    }
    // A flags field that is not a number, is empty or has a sign fails in the conversion, so the
    // exception type is checked here instead of the message.
    for (const char* t : {"CAW1;zz;;;;;;;;;", "CAW1;;;;;;;;;;", "CAW1;-1;;;;;;;;;"}) {
        SCOPED_TRACE(t);
        EXPECT_THROW(TexteEnParamConfigAdminWindows(t), EConvertError);
    }
    // One digit is enough when reading, though writing gives two.
    EXPECT_EQ(TexteEnParamConfigAdminWindows("CAW1;7;;;;;;;;;").Affichages, 7);
}

TEST(ParamConfigAdminWindows, Administrateur)
{
    // A forced 0 must win even when the tests run as root. Then -1 hands the answer back to the
    // process's real rights, which only root can check here, and leaves nothing forced for the
    // tests that follow.
    ForcerEstAdministrateur(0);
    EXPECT_FALSE(EstAdministrateurWindows());
    ForcerEstAdministrateur(-1);
    if (::geteuid() == 0) {
        EXPECT_TRUE(EstAdministrateurWindows());
    }
}

TEST(MagasinCertificats, NomsDeMagasin)
{
    for (const char* n : {"MY", "Root_2", "a"})
        EXPECT_TRUE(NomMagasinValide(n)) << n;
    for (const char* n : {"", "../MY", "a b", "é", "MY/x", ".", "a-b"})
        EXPECT_FALSE(NomMagasinValide(n)) << n;
    // The constructor applies the same rule as NomMagasinValide and quotes the refused name.
    EXPECT_EQ(Erreur([] { TMagasinCertificats m("../etc"); }), "Nom de magasin de certificats invalide : ../etc");
}

TEST(MagasinCertificats, ImportPkcs12)
{
    MagasinsTemporaires magasins;
    const CertificatTest c = FabriquerCertificat("serveur.essai", "serverAuth");
    // Blanks and control characters around the password are not part of it.
    ImporterCertificats(c.Pkcs12, " secret\t");
    TMagasinCertificats my("MY");
    const auto liste = my.Lister();
    ASSERT_EQ(liste.size(), 1);
    EXPECT_EQ(liste[0].Der, c.Der);
    EXPECT_TRUE(liste[0].AvecCle);
    EXPECT_TRUE(UsageAuthentificationServeur(liste[0].Der));
    EXPECT_EQ(NomSimpleCertificat(c.Der), "serveur.essai, Essais");
    // The key lies in the store's folder under the certificate's hash in hexadecimal. Its mode
    // must leave it to the owner alone; the mask 0777 drops the file type bits before the
    // comparison.
    const QString cle = QDir(my.Dossier()).filePath(QString::fromLatin1(liste[0].Hash.toHex()) + ".key");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(cle).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Imported again, it replaces itself.
    ImporterCertificats(c.Pkcs12, "secret");
    EXPECT_EQ(my.Lister().size(), 1);

    // A wrong password fails as the PKCS #12 import, not as the X.509 fallback.
    const CertificatTest autre = FabriquerCertificat("autre.essai", "serverAuth");
    EXPECT_EQ(Erreur([&] { ImporterCertificats(autre.Pkcs12, "faux"); }),
              "Échec de l'importation (0x80070056) : Le mot de passe réseau spécifié est incorrect.");
    // The failed import must leave the store as it was.
    EXPECT_EQ(my.Lister().size(), 1);
}

TEST(MagasinCertificats, ImportPemDerEtRefus)
{
    MagasinsTemporaires magasins;
    const CertificatTest pem = FabriquerCertificat("pem.essai", "clientAuth");
    const CertificatTest der = FabriquerCertificat("der.essai", nullptr);
    ImporterCertificats(pem.Pem, QString());
    ImporterCertificats(der.Der, QString());
    TMagasinCertificats my("MY");
    const auto liste = my.Lister();
    ASSERT_EQ(liste.size(), 2);
    for (const auto& c : liste) {
        EXPECT_FALSE(c.AvecCle);
        // Client authentication only, or no usage at all: not for a server.
        EXPECT_FALSE(UsageAuthentificationServeur(c.Der));
    }
    // The last input begins like a real certificate but ends after 100 bytes, before the length
    // its header announces.
    for (const QByteArray& mauvais : {QByteArray("pas un certificat"), QByteArray(), der.Der.left(100)}) {
        EXPECT_EQ(Erreur([&] { ImporterCertificats(mauvais, QString()); }),
                  "Échec de l'importation (0x80092002) : Erreur d'encodage ou de décodage ASN1.");
    }
    // The third argument is the store's name. A bad one is reported as an import failure with a
    // code, unlike the constructor's own message in NomsDeMagasin.
    EXPECT_EQ(Erreur([&] { ImporterCertificats(der.Der, QString(), "../x"); }),
              "Échec de l'importation (0x00000057) : Paramètre incorrect.");

    // A key that is not the certificate's does not count as its key.
    const CertificatTest tiers = FabriquerCertificat("tiers", "serverAuth");
    // The foreign key goes under the name built from this certificate's SHA-1, as an imported
    // key's would. Under another name the check would pass merely because no key was found.
    const QByteArray hash = QCryptographicHash::hash(der.Der, QCryptographicHash::Sha1);
    QFile cle(QDir(my.Dossier()).filePath(QString::fromLatin1(hash.toHex()) + ".key"));
    ASSERT_TRUE(cle.open(QIODevice::WriteOnly));
    cle.write(tiers.ClePem);
    // Closing flushes QFile's buffer; before that the key may not be on disk yet.
    cle.close();
    EXPECT_FALSE(my.ClePriveeAssociee(hash));
}

namespace {

// One entry of a POSIX ACL as the kernel stores it, in eight bytes. Id has a meaning only for
// entries that name a user or a group.
struct EntreeAclTest {
    uint16_t Tag, Perm;
    uint32_t Id;
};

// Skips the four byte header, then reads entries of eight bytes: five entries make 44 bytes, read
// at 4, 12, 20, 28 and 36. A missing attribute makes getxattr return -1, so the loop does not run
// and the list is empty.
std::vector<EntreeAclTest> LireAcl(const QString& AChemin, const char* AAttribut)
{
    char tampon[1024];
    const ssize_t n = ::getxattr(QFile::encodeName(AChemin).constData(), AAttribut, tampon, sizeof(tampon));
    std::vector<EntreeAclTest> r;
    for (ssize_t i = 4; i + 8 <= n; i += 8) {
        EntreeAclTest e{};
        std::memcpy(&e.Tag, tampon + i, 2);
        std::memcpy(&e.Perm, tampon + i + 2, 2);
        std::memcpy(&e.Id, tampon + i + 4, 4);
        r.push_back(e);
    }
    return r;
}

class DroitsDossier : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A group other than the folder's own, so its entry is a named one.
        group* g = ::getgrnam("users");
        // Skipping in SetUp keeps the test body from running. TearDown still runs, and removing an
        // unset variable does no harm.
        if (!g)
            GTEST_SKIP() << "pas de groupe users";
        gid = g->gr_gid;
        qputenv("SORV_DATA_GROUP", "users");
    }
    void TearDown() override { qunsetenv("SORV_DATA_GROUP"); }
    QTemporaryDir racine;
    uint32_t gid = 0;
};

} // namespace

TEST_F(DroitsDossier, LeGroupeDuProduitRecoitLesDroits)
{
    // Neither level exists yet, so the call has to make both. The slash added below must not make
    // the folder differ from the expected one.
    const QString dossier = racine.filePath("donnees/sorv");
    AccorderDroitsDossier(dossier + "/", dossier);
    ASSERT_TRUE(QDir(dossier).exists());
    // The access ACL governs the folder itself; the default one is inherited by what is created
    // inside later.
    for (const char* attribut : {"system.posix_acl_access", "system.posix_acl_default"}) {
        SCOPED_TRACE(attribut);
        const auto acl = LireAcl(dossier, attribut);
        // user::, group::, group:users:rwx, mask::rwx, other::, sorted by tag.
        ASSERT_EQ(acl.size(), 5u);
        EXPECT_EQ(acl[0].Tag, 0x01);
        EXPECT_EQ(acl[1].Tag, 0x04);
        EXPECT_EQ(acl[2].Tag, 0x08);
        EXPECT_EQ(acl[2].Id, gid);
        EXPECT_EQ(acl[2].Perm, 7);
        // The mask caps what a named group really gets, so it needs rwx (4 + 2 + 1 = 7) as well as
        // the entry.
        EXPECT_EQ(acl[3].Tag, 0x10);
        EXPECT_EQ(acl[3].Perm, 7);
        EXPECT_EQ(acl[4].Tag, 0x20);
    }
    // Done again, the entry is not doubled.
    AccorderDroitsDossier(dossier, dossier);
    EXPECT_EQ(LireAcl(dossier, "system.posix_acl_access").size(), 5u);
}

TEST_F(DroitsDossier, AutreDossierRefuse)
{
    const QString attendu = racine.filePath("donnees");
    const QString cible = racine.filePath("cible");
    ASSERT_TRUE(QDir().mkpath(cible));
    ASSERT_TRUE(QFile::link(cible, racine.filePath("lien")));
    // Each case gives the folder asked for, the one expected and the error code. A relative path
    // and an empty one are refused, as is a path through "..", even though it leads to a folder
    // that exists.
    const struct {
        QString Dossier;
        QString Attendu;
        const char* Code;
    } cas[] = {
        {racine.filePath("ailleurs"), attendu, "0x00000057"},
        {"donnees", "donnees", "0x00000057"},
        {attendu + "/../cible", attendu, "0x00000057"},
        {QString(), attendu, "0x00000057"},
        {attendu, QString(), "0x00000057"},
        // Reached through a symbolic link: refused before anything is made.
        {racine.filePath("lien"), racine.filePath("lien"), "0x00000005"},
        {racine.filePath("lien/sous"), racine.filePath("lien/sous"), "0x00000005"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Dossier.toStdString());
        // Only the start of the message is compared: it is built with a zero code, cut at its
        // first parenthesis, and given the expected code. The system's own wording after the code
        // stays out of the test.
        EXPECT_TRUE(Erreur([&] { AccorderDroitsDossier(c.Dossier, c.Attendu); })
                        .startsWith(Format(SEchecDroitsDossier, {c.Dossier, 0u, QString()}).section('(', 0, 0) + "(" +
                                    c.Code + ")"));
    }
    // Following the link would have made "sous" inside the target or put an ACL on it.
    EXPECT_FALSE(QFileInfo::exists(cible + "/sous"));
    EXPECT_TRUE(LireAcl(cible, "system.posix_acl_access").empty());

    // The folder is now acceptable, so the failure can only come from the unknown group.
    qputenv("SORV_DATA_GROUP", "groupe-inexistant");
    EXPECT_TRUE(Erreur([&] { AccorderDroitsDossier(attendu, attendu); }).contains("(0x00000534)"));
}
