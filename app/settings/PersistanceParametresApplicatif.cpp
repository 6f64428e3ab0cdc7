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

#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TPersistanceParametresApplicatif, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRecuperateurConfiguration, TObjetInterfacable, nullptr, nullptr)

namespace {

const QString SErreurLecture = QStringLiteral("Erreur Lecture Fichier XML");
const QString SCopieUtilisateur = QStringLiteral("Copie des paramètres dans le dossier de l'utilisateur");
const QString SDetailCopieUtilisateur =
    QStringLiteral("Le dossier commun %1 ne peut pas être écrit (%2), la copie des paramètres est écrite dans %3");
const QString SAncienneCopieRetiree = QStringLiteral(" ; l'ancienne copie commune %1 est retirée");
const QString SAncienneCopieGardee =
    QStringLiteral(" ; l'ancienne copie commune %1 reste, la copie de l'utilisateur, plus récente, est lue avant elle");
const QString SIllisibleGarde =
    QStringLiteral("Le fichier %1, illisible, n'a pu être mis de côté : il est gardé tel quel et n'est pas remplacé");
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
    // A file already there keeps its mode and owner (one that root saved
    // stays readable by the user it belongs to).
    if (QDir().mkpath(QFileInfo(ANom).absolutePath()))
        return EcrireFichierAtomique(ANom, ATexte, QFileDevice::ReadOwner | QFileDevice::WriteOwner, AErreur,
                                     platform::TDroitsRemplacement::GarderExistants);
    if (AErreur)
        *AErreur = QStringLiteral("Impossible de créer le dossier %1").arg(QFileInfo(ANom).absolutePath());
    return false;
}

// The parser turns each CR LF into LF; the indentation between elements is
// given its CR LF back, as it is written, so that settings read and saved
// unchanged give the same bytes.
void RendreFinsDeLigne(xmlNodePtr AParent)
{
    bool elements = false;
    for (xmlNodePtr n = AParent->children; n && !elements; n = n->next)
        elements = n->type == XML_ELEMENT_NODE;
    for (xmlNodePtr n = AParent->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            RendreFinsDeLigne(n);
        } else if (elements && n->type == XML_TEXT_NODE && xmlIsBlankNode(n)) {
            QByteArray t(reinterpret_cast<const char*>(n->content));
            t.replace("\r\n", "\n").replace("\n", "\r\n");
            xmlNodeSetContentLen(n, X(t.constData()), int(t.size()));
        }
    }
}

// What rewrites of ANom killed midway left beside it.
void SupprimerTemporaires(const QString& ANom)
{
    const QFileInfo f(ANom);
    platform::SupprimerTemporaires(f.absolutePath(), [&](const QString& c) { return c == f.fileName(); });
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
    RendreFinsDeLigne(xmlDocGetRootElement(d.get()));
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
    FIllisibleGarde = false;
    const QString nom = GetNomFichier();
    SupprimerTemporaires(nom);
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
        // Where it cannot move, it stays in place and is not saved over.
        const QString aside = platform::MettreDeCote(nom, nom + QStringLiteral(".illisible"));
        FIllisibleGarde = aside.isEmpty();
        qCWarning(lcFichiers, "%s : %s, %s", qUtf8Printable(nom),
                  qUtf8Printable(cause.isEmpty() ? e.Message() : cause),
                  aside.isEmpty() ? "gardé en place (il n'a pu être mis de côté)"
                                  : qUtf8Printable(QStringLiteral("mis de côté dans ") + aside));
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
        if (FIllisibleGarde) {
            // Set aside now if it can be; else it is never replaced.
            if (platform::MettreDeCote(nom, nom + QStringLiteral(".illisible")).isEmpty()) {
                SignalerEchecEcriture(SEnregistrementImpossible, SIllisibleGarde.arg(nom));
                return false;
            }
            FIllisibleGarde = false;
        }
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
        // The new one takes the old one's place: the sections keep their
        // order whoever saves first, so that unchanged settings give the
        // same file and are not written again.
        xmlNodePtr nouveau = xmlNewDocNode(Document.get(), nullptr, ANoeud->name, nullptr);
        xmlFreeNode(xmlReplaceNode(ANoeud, nouveau));
        ANoeud = nouveau;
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
    if (!FTemporairesSupprimes) {
        FTemporairesSupprimes = true;
        SupprimerTemporaires(nom);
        if (const QString u = GetDossierUtilisateur(); !u.isEmpty())
            SupprimerTemporaires(u + u'/' + QFileInfo(nom).fileName());
    }
    QString cause;
    if (!FDansDossierUtilisateur && EcrireParametres(nom, texte, &cause))
        return;
    // An ordinary user may not write the all-users folder: the copy, which
    // is there to recover the settings, stays in the user's own.
    const QString dossier = GetDossierUtilisateur();
    const QString autre = dossier.isEmpty() ? nom : dossier + u'/' + QFileInfo(nom).fileName();
    QString erreur;
    if (dossier.isEmpty() || !EcrireParametres(autre, texte, &erreur))
        throw EWriteError(erreur.isEmpty() ? Format(QStringLiteral("Impossible d'écrire le fichier \"%s\""), {autre})
                                           : erreur);
    if (!FDansDossierUtilisateur) {
        FDansDossierUtilisateur = true;
        FDetailCopieUtilisateur = SDetailCopieUtilisateur.arg(QFileInfo(nom).absolutePath(), cause, autre) +
                                  RetirerAncienneCopie(nom);
    }
    AnnoncerCopieUtilisateur();
}

QString TRecuperateurConfiguration::RetirerAncienneCopie(const QString& ANom)
{
    // Our own copy of this version there is older than the user's: it goes,
    // so that nothing reads it as the current one. Another user's is theirs.
    const QByteArray nom = QFile::encodeName(ANom);
    struct stat s {};
    if (::lstat(nom.constData(), &s) != 0)
        return {};
    if (S_ISREG(s.st_mode) && s.st_uid == ::geteuid() && ::unlink(nom.constData()) == 0)
        return SAncienneCopieRetiree.arg(ANom);
    return SAncienneCopieGardee.arg(ANom);
}

void TRecuperateurConfiguration::AnnoncerCopieUtilisateur()
{
    IPtr<IJournauxEvenements> journaux;
    // Saves come before the journal is open at start: said at the first
    // save that finds it.
    if (FAnnonce || !TryGetJournauxEvenements(journaux) || !journaux->GetJournal(TypeGenreJournalEvenements::GJE_HTML))
        return;
    FAnnonce = true;
    journaux->Ecrire(QStringLiteral("Interne"), SJournalInformations, SCopieUtilisateur, FDetailCopieUtilisateur, 1);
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
