#include "app/settings/PersistanceParametresApplicatif.h"

#include "app/files/FichierAtomique.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/services/EchecsEcriture.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "platform/FichiersReguliers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TPersistanceParametresApplicatif, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRecuperateurConfiguration, TObjetInterfacable, nullptr, nullptr)

namespace {

const QString SErreurLecture = QStringLiteral("Erreur Lecture Fichier XML");
const QString SCopieUtilisateur = QStringLiteral("Copie des paramètres dans le dossier de l'utilisateur");
const QString SDetailCopieUtilisateur =
    QStringLiteral("Le dossier commun %1 ne peut pas être écrit, la copie des paramètres est écrite dans %2");
const QString SRootInvalide = QStringLiteral("root invalide");
const QString SEnregistrementImpossible = QStringLiteral("Enregistrement des paramètres impossible");
const QString SCopieImpossible = QStringLiteral("Copie des paramètres impossible");
// Far above any settings file; a larger one is not read into memory.
constexpr qint64 kTailleMax = 64 * 1024 * 1024;

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

int32_t VersionSection(xmlNodePtr n)
{
    xmlChar* v = xmlGetProp(n, X("VERSION"));
    int32_t r = 1;
    if (v) {
        if (!TryStrToInt(QString::fromUtf8(reinterpret_cast<const char*>(v)), r))
            r = 1;
        xmlFree(v);
    }
    return r;
}

xmlNodePtr Section(xmlDoc* d, const QString& tag)
{
    xmlNodePtr racine = d ? xmlDocGetRootElement(d) : nullptr;
    TNoeudXML n = nullptr;
    if (racine && SelectionnerNoeud(racine, tag, n) && n->type == XML_ELEMENT_NODE)
        return n;
    return nullptr;
}

TypeVersion VersionCourante()
{
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info))
        return info->GetVersion();
    return {};
}

// The settings or a copy, its folder made first; AErreur says why it failed.
bool EcrireParametres(const QString& ANom, const QByteArray& ATexte, QString* AErreur)
{
    if (QDir().mkpath(QFileInfo(ANom).absolutePath()))
        return EcrireFichierAtomique(ANom, ATexte, QFileDevice::ReadOwner | QFileDevice::WriteOwner, AErreur);
    if (AErreur)
        *AErreur = QStringLiteral("Impossible de créer le dossier %1").arg(QFileInfo(ANom).absolutePath());
    return false;
}

} // namespace

QByteArray TexteDocumentParametres(xmlDoc* ADocument)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") +
           TexteXML(xmlDocGetRootElement(ADocument)) + "\r\n";
}

DocumentXML ChargerDocumentParametres(const QString& ANomFichier, QString* ACause)
{
    // A FIFO or a device is never opened for a blocking or endless read.
    QByteArray texte;
    if (platform::LireFichierRegulier(ANomFichier, kTailleMax, texte, ACause) != platform::TLectureFichier::Lu)
        throw EErreurXML(SErreurLecture);
    DocumentXML d;
    try {
        d = ChargerXML(texte);
    } catch (const EErreurXML&) {
        throw EErreurXML(SErreurLecture);
    }
    if (xmlStrcmp(xmlDocGetRootElement(d.get())->name, X("ROOT")) != 0)
        throw EErreurXML(SRootInvalide);
    return d;
}

QString NomCopieParametres(const TypeVersion& AVersion)
{
    const TypeVersion v = TypeVersion::Create(AVersion, 2);
    return QString::asprintf("%d-%2d%s", int(v.Numeros[0]), int(v.Numeros[1]), ".mxcfg");
}

// ------------------------------------------------------------ the document

TPersistanceParametresApplicatif::TPersistanceParametresApplicatif(const QString& ANomFichier,
                                                                   IRecuperateurConfiguration* ARecuperateur)
    : TObjetInterfacable(true), Recuperateur(ARecuperateur), NomFichier(ANomFichier)
{
    Charger();
}

QString TPersistanceParametresApplicatif::GetNomFichier()
{
    if (NomFichier.isEmpty()) {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        NomFichier = exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".xcfg");
    }
    return NomFichier;
}

void TPersistanceParametresApplicatif::InitialiserDocument()
{
    Document = NouveauDocumentXML(QStringLiteral("ROOT"));
    DocumentAnterieur.reset();
    if (Recuperateur)
        Recuperateur->ChargerAnterieur(DocumentAnterieur);
}

void TPersistanceParametresApplicatif::Charger()
{
    Document = NouveauDocumentXML(QStringLiteral("ROOT"));
    DocumentAnterieur.reset();
    const QString nom = GetNomFichier();
    if (!QFileInfo::exists(nom)) {
        InitialiserDocument();
        return;
    }
    QString cause;
    try {
        Document = ChargerDocumentParametres(nom, &cause);
    } catch (const Exception& e) {
        // Kept aside rather than deleted, never over an earlier one: the next
        // save writes a new file, and each damaged one stays for whoever
        // wants to repair it. The entry itself moves (a link, not its target).
        const QString aside = platform::MettreDeCote(nom, nom + QStringLiteral(".illisible"));
        if (aside.isEmpty())
            ::unlink(QFile::encodeName(nom).constData());
        qCWarning(lcFichiers, "%s : %s, %s", qUtf8Printable(nom),
                  qUtf8Printable(cause.isEmpty() ? e.Message() : cause),
                  aside.isEmpty() ? "supprimé" : qUtf8Printable(QStringLiteral("mis de côté dans ") + aside));
        InitialiserDocument();
    }
}

bool TPersistanceParametresApplicatif::Sauvegarder()
{
    try {
        IPtr<IInformationApplication> info;
        if (TryGetInformationApplication(info)) {
            const QByteArray v = info->GetVersion().EnChaine(QStringLiteral("."), 0).toUtf8();
            xmlSetProp(xmlDocGetRootElement(Document.get()), X("VERSION"), X(v.constData()));
        }
        const QString nom = GetNomFichier();
        QString erreur;
        if (!EcrireParametres(nom, TexteDocumentParametres(Document.get()), &erreur)) {
            SignalerEchecEcriture(SEnregistrementImpossible, erreur);
            return false;
        }
    } catch (const std::exception& e) {
        SignalerEchecEcriture(SEnregistrementImpossible, QString::fromLocal8Bit(e.what()));
        return false;
    } catch (...) {
        SignalerEchecEcriture(SEnregistrementImpossible, GetNomFichier());
        return false;
    }
    if (Recuperateur) {
        try {
            Recuperateur->Sauvegarder(Document.get());
        } catch (const Exception& e) {
            // The caller's save holds: only the copy is missing, and said.
            SignalerEchecEcriture(SCopieImpossible, e.Message());
        } catch (...) {
            SignalerExceptionIgnoree("copy of the settings");
        }
    }
    return true;
}

xmlNodePtr TPersistanceParametresApplicatif::GetRacine()
{
    return Document ? xmlDocGetRootElement(Document.get()) : nullptr;
}

bool TPersistanceParametresApplicatif::ChercherSection(const QString& ATag, xmlNodePtr& ANoeud, bool& AAnterieure,
                                                       int32_t& AVersion)
{
    AAnterieure = false;
    AVersion = 1;
    ANoeud = Section(Document.get(), ATag);
    if (!ANoeud) {
        ANoeud = Section(DocumentAnterieur.get(), ATag);
        AAnterieure = ANoeud != nullptr;
    }
    if (ANoeud)
        AVersion = VersionSection(ANoeud);
    return ANoeud != nullptr;
}

void TPersistanceParametresApplicatif::GetSection(const QString& ATag, int32_t AVersion, bool ARemplacer,
                                                  xmlNodePtr& ANoeud)
{
    ANoeud = Section(Document.get(), ATag);
    if (ANoeud && ARemplacer) {
        TXMLFormateur::SupprimerElement(ANoeud);
        ANoeud = nullptr;
    }
    if (!ANoeud)
        ANoeud = TXMLFormateur::AjouterElement(GetRacine(), ATag, -1);
    if (AVersion != 0) {
        const QByteArray v = QByteArray::number(AVersion);
        xmlSetProp(ANoeud, X("VERSION"), X(v.constData()));
    }
}

// ---------------------------------------------------------------- copies

namespace {

// The component's data folder of all users (0) or of this user (1); empty
// when the application's identity cannot give it.
QString DossierCopies(uint8_t ABase)
{
    IPtr<IInformationApplication> info;
    try {
        if (TryGetInformationApplication(info))
            return info->GetRepertoire(ABase, 2, false);
    } catch (...) {
        SignalerExceptionIgnoree("folder of the settings copies", TNiveauExceptionIgnoree::Info);
    }
    return {};
}


} // namespace

QString TRecuperateurConfiguration::GetDossier()
{
    // Without the application's folder the copies go to the root.
    const QString d = DossierCopies(0);
    return d.isEmpty() ? QDir::rootPath() : d;
}

QString TRecuperateurConfiguration::GetDossierUtilisateur()
{
    return DossierCopies(1);
}

QString TRecuperateurConfiguration::GetNomFichier()
{
    const QString dossier = GetDossier();
    IPtr<IInformationApplication> info;
    if (!TryGetInformationApplication(info))
        return dossier;
    return dossier + u'/' + NomCopieParametres(info->GetVersion());
}

bool TRecuperateurConfiguration::ChercherFichierAnterieur(QString& AChemin)
{
    const QList<uint8_t> courante = TypeVersion::Create(VersionCourante(), 2).Numeros;
    QList<uint8_t> meilleure{0, 0};
    QDateTime dateMeilleure;
    bool trouve = false;
    QStringList dossiers{GetDossier()};
    if (const QString u = GetDossierUtilisateur(); !u.isEmpty() && QDir(u) != QDir(dossiers[0]))
        dossiers << u;
    for (const QString& d : dossiers) {
        for (const QFileInfo& f : QDir(d).entryInfoList({QStringLiteral("*.mxcfg")}, QDir::Files)) {
            const QString nom = f.completeBaseName();
            const qsizetype tiret = nom.indexOf(u'-');
            if (tiret < 0)
                continue;
            bool ok1 = false, ok2 = false;
            const uint majeure = nom.left(tiret).trimmed().toUInt(&ok1);
            const uint mineure = nom.mid(tiret + 1).trimmed().toUInt(&ok2);
            if (!ok1 || !ok2 || majeure > 255 || mineure > 255)
                continue;
            const QList<uint8_t> candidat{uint8_t(majeure), uint8_t(mineure)};
            // The running version's own copy counts: after a reinstallation of
            // the same version it holds the settings to recover. The same
            // version in both folders: the copy written last.
            const int ordre = TypeVersion::ComparerNumeros(candidat, meilleure);
            if ((ordre > 0 || (ordre == 0 && trouve && f.lastModified() > dateMeilleure)) &&
                TypeVersion::ComparerNumeros(candidat, courante) <= 0) {
                meilleure = candidat;
                dateMeilleure = f.lastModified();
                AChemin = f.absoluteFilePath();
                trouve = true;
            }
        }
    }
    return trouve;
}

void TRecuperateurConfiguration::Sauvegarder(xmlDoc* ADocument)
{
    const QByteArray texte = TexteDocumentParametres(ADocument);
    const QString nom = GetNomFichier();
    if (!FDansDossierUtilisateur && EcrireParametres(nom, texte, nullptr))
        return;
    // An ordinary user may not write the all-users folder: the copy, which
    // is there to recover the settings, stays in the user's own.
    const QString dossier = GetDossierUtilisateur();
    const QString autre = dossier.isEmpty() ? nom : dossier + u'/' + QFileInfo(nom).fileName();
    QString erreur;
    if (dossier.isEmpty() || !EcrireParametres(autre, texte, &erreur))
        throw EWriteError(erreur.isEmpty() ? Format(QStringLiteral("Impossible d'écrire le fichier \"%s\""), {autre})
                                           : erreur);
    FDansDossierUtilisateur = true;
    AnnoncerCopieUtilisateur(QFileInfo(nom).absolutePath(), autre);
}

void TRecuperateurConfiguration::AnnoncerCopieUtilisateur(const QString& ACommune, const QString& AUtilisateur)
{
    IPtr<IJournauxEvenements> journaux;
    // Saves come before the journal is open at start: said at the first
    // save that finds it.
    if (FAnnonce || !TryGetJournauxEvenements(journaux) || !journaux->GetJournal(TypeGenreJournalEvenements::GJE_HTML))
        return;
    FAnnonce = true;
    journaux->Ecrire(QStringLiteral("Interne"), SJournalInformations, SCopieUtilisateur,
                     SDetailCopieUtilisateur.arg(ACommune, AUtilisateur), 1);
}

void TRecuperateurConfiguration::ChargerAnterieur(DocumentXML& ADocument)
{
    ADocument.reset();
    QString chemin;
    if (!ChercherFichierAnterieur(chemin))
        return;
    try {
        ADocument = ChargerDocumentParametres(chemin);
    } catch (...) {
        ADocument.reset();
    }
}

} // namespace sorv
