/*
 * Installs the relay as a systemd service from an address, a port and a password, then reads back
 * the files written under test directories. The fixture prepares the service and the password, and
 * both tests hand them to InstallerServiceRelaisDepuisFenetre. Good input must split between the
 * unit file and the credentials file; bad input must leave both directories empty.
 */
#include "relay/windows/main/ServiceRelaisFenetre.h"

#include "app/frame/ServiceNTKorvane.h"
#include "store/credentials/LoginChiffre.h"
#include "tests/app/DossiersServices.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sorv {
namespace {

// An unreadable file gives an empty string, so the "does not contain" checks mean something only
// beside the ones that expect text.
QString Lire(const QString& AChemin)
{
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct ServiceFenetre : ::testing::Test {
    ServiceFenetre() : service({QStringLiteral("sorv-relay")})
    {
        service.SetIdentifiant(QStringLiteral("RelaisSorvFenetre"));
        service.SetTitre(QStringLiteral("Relais Sorv"));
        motDePasse.SetEnClair(QStringLiteral("secret-fenetre"));
    }
    // Built before the service and destroyed after it, so the directories exist for the service's
    // whole life.
    test::DossiersServices dossiers;
    TServiceNTKorvane service;
    TypeMotDePasseChiffre motDePasse;
};

TEST_F(ServiceFenetre, PasswordGoesToTheCredentialsFileNeverToTheCommandLine)
{
    QString erreur;
    ASSERT_TRUE(InstallerServiceRelaisDepuisFenetre(service, QStringLiteral("10.0.0.5"), QStringLiteral("49500"),
                                                    motDePasse, erreur))
        << erreur.toStdString();
    const QString unite = Lire(dossiers.Unites() + QStringLiteral("/RelaisSorvFenetre.service"));
    // Each argument has its own quotes, which keeps it a single word on the service's command
    // line.
    EXPECT_TRUE(unite.contains(QStringLiteral("\"10.0.0.5\" \"49500\" \"-svc\""))) << unite.toStdString();
    EXPECT_TRUE(unite.contains(QStringLiteral("LoadCredential=")));
    EXPECT_FALSE(unite.contains(QStringLiteral("secret-fenetre")));
    // The enciphered form must stay out of the unit file too, not just the clear text.
    EXPECT_FALSE(unite.contains(motDePasse.VersChaineHexa()));
    const QString secret = dossiers.Secrets() + QStringLiteral("/RelaisSorvFenetre.cred");
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &s), 0);
    // The mask keeps the permission bits alone; 0600 lets the owner read and write, and nobody
    // else.
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    TypeMotDePasseChiffre lu;
    // The file holds the hexadecimal form; trimmed() drops a possible line end before it is
    // decoded.
    lu.DepuisChaineHexa(Lire(secret).trimmed());
    EXPECT_TRUE(lu.MemeValeurQue(QStringLiteral("secret-fenetre")));
    // Nothing of the password stays in the process's service object.
    EXPECT_TRUE(service.Secret().isEmpty());
}

TEST_F(ServiceFenetre, ABadAddressOrPortWritesNothing)
{
    struct Cas {
        const char* adresse;
        const char* port;
    };
    // One fault per case: a line break that would begin a new directive in the unit file, port 0,
    // and a port followed by more text.
    for (const Cas& c : {Cas{"127.0.0.1\nExecStartPre=/bin/true", "49500"}, Cas{"10.0.0.5", "0"},
                         Cas{"10.0.0.5", "49500 -x"}}) {
        QString erreur;
        EXPECT_FALSE(InstallerServiceRelaisDepuisFenetre(service, QString::fromUtf8(c.adresse),
                                                         QString::fromUtf8(c.port), motDePasse, erreur));
        EXPECT_FALSE(erreur.isEmpty());
    }
    EXPECT_TRUE(QDir(dossiers.Unites()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(dossiers.Secrets()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace sorv
