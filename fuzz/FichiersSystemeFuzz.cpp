// The files the platform layer reads in place of Windows facilities: the
// settings files standing for the registry (INI), the service's credential
// as systemd hands it over (a password enciphered in hexadecimal), a
// service unit file with its command line, and the service group order.
//
// The first byte chooses (modulo 4): 0 a settings file, its first line the
// key path and its second the value's name; 1 a credential; 2 a unit file;
// 3 the group order file.
#include "fuzz/FuzzCommun.h"
#include "platform/RegistreFichiers.h"
#include "platform/ServiceSystemd.h"
#include "store/credentials/LoginChiffre.h"

#include <QDir>
#include <QFile>

using namespace sorv;
using namespace sorv::platform;

namespace {

QDir* gDossier = nullptr;

void Ecrire(const QString& AChemin, const QByteArray& AOctets)
{
    QDir().mkpath(QFileInfo(AChemin).absolutePath());
    QFile f(AChemin);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(AOctets);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDossier = new QDir(fuzz::DossierTemporaireFuzz());
    qputenv("SORV_SYSTEMD_UNIT_DIR", QFile::encodeName(gDossier->filePath("unites")));
    qputenv("CREDENTIALS_DIRECTORY", QFile::encodeName(gDossier->filePath("secrets")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: {
        // A folder per run: Qt keeps the settings files it read, by path.
        static int run = 0;
        const QString dossier = gDossier->filePath(QStringLiteral("registre%1").arg(++run));
        const QList<QByteArray> lignes = octets.split('\n');
        DefinirDossierRegistre(RucheRegistre::Utilisateur, dossier);
        Ecrire(FichierRegistre(RucheRegistre::Utilisateur), octets);
        QVariant valeur;
        (void)LireValeurRegistre(RucheRegistre::Utilisateur, QString::fromUtf8(lignes.value(0)),
                                 QString::fromUtf8(lignes.value(1)), valeur);
        (void)valeur.toString();
        (void)LireValeurRegistre(RucheRegistre::Utilisateur, QStringLiteral("Software\\Korvane"),
                                 QStringLiteral("Version"), valeur);
        DefinirDossierRegistre(RucheRegistre::Utilisateur, QString());
        QDir(dossier).removeRecursively();
        break;
    }
    case 1: {
        Ecrire(gDossier->filePath(QStringLiteral("secrets/korvane")), octets);
        QByteArray secret;
        if (LireSecretService(QStringLiteral("RelaisSorv"), secret)) {
            try {
                TypeMotDePasseChiffre motDePasse;
                motDePasse.DepuisChaineHexa(QString::fromLatin1(secret.trimmed()));
                (void)motDePasse.EnClair();
            } catch (const std::exception&) {
            }
        }
        break;
    }
    case 2: {
        Ecrire(CheminUnite(QStringLiteral("RelaisSorv")), octets);
        const TUniteLue u = LireUnite(QStringLiteral("RelaisSorv"));
        QStringList arguments;
        (void)DecouperLigneUnite(u.LigneCommande, arguments);
        (void)ListerUnites();
        break;
    }
    default: {
        Ecrire(DossierUnites() + QStringLiteral("/ServiceGroupOrder.list"), octets);
        QStringList groupes;
        (void)LireOrdreGroupes(groupes);
        break;
    }
    }
    return 0;
}
