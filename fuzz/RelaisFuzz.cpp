// The relay's own readers of outside input: its command line, the password
// file, the known main servers of the settings document (and of a per-machine
// document), the legacy "ParamConnex.ini" import, and the listener settings.
// A clean refusal or a read, never a crash.
//
// The first byte chooses (modulo 5): 0 a command line (NUL-separated
// arguments; bit 3: a display is there), 1 a password file, 2 a settings
// document read for the known servers, 3 a "ParamConnex.ini", 4 a settings
// document read for the listener.
#include "core/text/XMLFormateur.h"
#include "fuzz/FuzzCommun.h"
#include "net/roles/KorServeur.h"
#include "relay/listener/StockageParametresConnexionServeur.h"
#include "relay/program/ProgrammeRelais.h"
#include "relay/settings/StockageParametresConnexionClient.h"
#include "tests/support/PersistanceMemoire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace sorv;

namespace {

QDir* gDossier = nullptr;

QString Ecrire(const QString& ANom, const QByteArray& AOctets)
{
    const QString chemin = gDossier->filePath(ANom);
    QFile f(chemin);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(AOctets);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return chemin;
}

IPtr<TPersistanceMemoire> Document(const QByteArray& AOctets)
{
    try {
        DocumentXML doc = ChargerXML(AOctets);
        if (xmlDocGetRootElement(doc.get()))
            return IPtr<TPersistanceMemoire>(New<TPersistanceMemoire>(std::move(doc)));
    } catch (const EErreurXML&) {
    }
    return {};
}

void LireServeurs(IPersistanceParametresApplicatif* ADocument, const QString& ADossierExecutable)
{
    IPtr<TStockageParametresConnexionClient> s(
        New<TStockageParametresConnexionClient>(nullptr, ADocument, false, nullptr, ADossierExecutable));
    s->Lire(nullptr);
    TXiCoordonneesServeurs* serveurs = s->GetServeurs();
    for (const bool hors : {true, false})
        for (const Cardinal n : serveurs->Numeros(hors)) {
            TypeCoordonneesServeur c;
            serveurs->Lire(n, c);
        }
    (void)serveurs->NombreDansEtablissement();
    if (ADocument)
        s->Ecrire(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int nombre = *argc;
    new QCoreApplication(nombre, *argv);
    gDossier = new QDir(fuzz::DossierTemporaireFuzz());
    // The legacy import leaves desktop shortcuts: in the scratch folder.
    qputenv("HOME", QFile::encodeName(gDossier->filePath("maison")));
    qputenv("XDG_DESKTOP_DIR", QFile::encodeName(gDossier->filePath("maison/Bureau")));
    QDir().mkpath(gDossier->filePath("maison/Bureau"));
    QDir().mkpath(gDossier->filePath("executable"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choix = data[0];
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        switch (choix % 5) {
        case 0: {
            QStringList arguments;
            for (const QByteArray& a : octets.split('\0'))
                arguments << QString::fromUtf8(a);
            TOptionsRelais options;
            QString erreur;
            (void)LireLigneCommandeRelais(arguments, options, erreur, choix & 8);
            break;
        }
        case 1: {
            QString motDePasse, erreur;
            (void)LireFichierMotDePasse(Ecrire(QStringLiteral("motdepasse"), octets), motDePasse, erreur);
            break;
        }
        case 2:
            if (IPtr<TPersistanceMemoire> d = Document(octets))
                LireServeurs(d.get(), gDossier->filePath(QStringLiteral("executable")));
            break;
        case 3: {
            const QString dossier = gDossier->filePath(QStringLiteral("executable"));
            QFile f(dossier + QStringLiteral("/ParamConnex.ini"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(octets);
            f.close();
            IPtr<TPersistanceMemoire> d(New<TPersistanceMemoire>());
            LireServeurs(d.get(), dossier);
            QFile::remove(f.fileName());
            QDir bureau(gDossier->filePath(QStringLiteral("maison/Bureau")));
            for (const QString& n : bureau.entryList(QDir::Files | QDir::Hidden))
                bureau.remove(n);
            break;
        }
        default:
            if (IPtr<TPersistanceMemoire> d = Document(octets)) {
                static TKorServeur& serveur = *new TKorServeur(nullptr, nullptr);
                IPtr<TStockageParametresConnexionServeur> s(New<TStockageParametresConnexionServeur>(d.get()));
                s->Lire(serveur);
                (void)serveur.GetPortTcp();
                (void)serveur.GetPortUdp();
            }
            break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
