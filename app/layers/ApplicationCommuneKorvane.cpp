/*
 * Prepares the program around its inherited application layer: it checks the platform at start,
 * installs or removes the service, and turns result trees into text for database errors.
 * Initialiser compares the versions from VersionsSysteme with the table of ExigencesVersions, then
 * runs the XML self-test; either check throws to stop the start. Finaliser undoes that set-up at
 * the matching outermost level. The service steps run in this process for root, and in an elevated
 * copy of the program otherwise. VerifierDroitsDossierDonnees is left for a derived layer to call.
 */
#include "app/layers/ApplicationCommuneKorvane.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/services/ConsultationEtatModeExclusifIntf.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "core/system/Processus.h"
#include "platform/ServiceSystemd.h"
#include "core/text/Fichiers.h"
#include "core/text/XMLFormateur.h"

#include <QCoreApplication>
#include <QVersionNumber>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxml/xmlversion.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TModeCommitApplication, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TApplicationCommuneKorvane, TApplicationDBKorvane, nullptr, nullptr)

void FormaterResultat(IResultat* AResultat, QString& ATexte)
{
    // Cleared first, so a null result gives an empty text and not the caller's old one.
    ATexte.clear();
    if (!AResultat)
        return;
    ATexte = AResultat->GetMessage();
    const TResultats enfants = AResultat->GetResultats();
    if (enfants.isEmpty())
        return;
    // Message "A" with children "B" and "C" gives "A", a blank line, "Détail :", a blank line,
    // then "B" and "C" on their own lines. Only direct children are listed, and a null child
    // leaves an empty line.
    ATexte += QStringLiteral("\r\n\r\n") + SDetailResultat + QStringLiteral("\r\n");
    for (const IPtr<IResultat>& r : enfants)
        ATexte += QStringLiteral("\r\n") + (r ? r->GetMessage() : QString());
}

QString FormaterResultat(IResultat* AResultat)
{
    QString t;
    FormaterResultat(AResultat, t);
    return t;
}

const QList<TypeExigenceVersion>& ExigencesVersions()
{
    // The Composant texts are the keys under which VersionsSysteme stores what it finds. They must
    // match exactly, because MessageExigenceVersion skips a row whose key is absent.
    static const QList<TypeExigenceVersion> table{
        {QStringLiteral("Linux"), QStringLiteral("3.17"),
         QStringLiteral("Ce programme nécessite au minimum un noyau Linux 3.17")},
        {QStringLiteral("Qt"), QStringLiteral("6.2"), QStringLiteral("Ce programme nécessite au minimum Qt 6.2")},
        {QStringLiteral("libxml2"), QStringLiteral("2.9"),
         QStringLiteral("Ce programme nécessite au minimum libxml2 2.9")},
    };
    return table;
}

QString MessageExigenceVersion(const QHash<QString, QString>& AVersions, const QList<TypeExigenceVersion>& AExigences)
{
    // Rows are tried in table order, so when several are not met the earliest one supplies the
    // message.
    for (const TypeExigenceVersion& e : AExigences) {
        const auto it = AVersions.constFind(e.Composant);
        if (it == AVersions.cend())
            continue;
        // "6.1.0-18-amd64" reads as 6.1.0; a text without numbers is unknown.
        const QVersionNumber trouvee = QVersionNumber::fromString(it.value());
        if (trouvee.isNull())
            continue;
        // The comparison goes number by number: 3.9 is below 3.17, which a text comparison would
        // get wrong, and 6.2.0 is not below 6.2.
        if (trouvee < QVersionNumber::fromString(e.Minimum))
            return e.Message;
    }
    return {};
}

// ------------------------------------------------------------------ application

bool TApplicationCommuneKorvane::TraiterLigneDeCommande()
{
    // The inherited switches come first; the service switches are looked at only when that call
    // returns false.
    if (TApplicationDBKorvane::TraiterLigneDeCommande())
        return true;
    return TraiterLigneDeCommandeServices();
}

void TApplicationCommuneKorvane::Initialiser()
{
    TApplicationDBKorvane::Initialiser();
    // Only the outermost call works (nested pairs only count).
    if (NiveauInitialisation() != 1 || !QCoreApplication::instance())
        return;
    // Both checks throw, so the interlocutor manager is created only on a system that passed. With
    // the versions first, a libxml2 known to be too old is reported by its own message and not by
    // the general one of VerifierMSXML.
    VerifierVersionWindows();
    VerifierMSXML();
    CreerGestionnaireInterlocuteurs();
}

void TApplicationCommuneKorvane::LancerApplication()
{
    TApplicationDBKorvane::LancerApplication();
    // Tested after the inherited launch, so a commit mode registered by then is kept and the
    // default one fills the gap only.
    if (!GetModeCommit())
        TSingletonDictionnaireExtensions::AjouterExtension(IModeCommit::IID,
                                                           static_cast<IModeCommit*>(New<TModeCommitApplication>()));
}

void TApplicationCommuneKorvane::Finaliser()
{
    // The level is read before the inherited call here, but after it in Initialiser, so both see 1
    // for the outermost pair.
    if (NiveauInitialisation() == 1 && QCoreApplication::instance()) {
        LibererGestionnaireInterlocuteurs();
        TSingletonDictionnaireExtensions::SupprimerExtension(IModeCommit::IID);
    }
    TApplicationDBKorvane::Finaliser();
}

// Reached through the subscription made in the constructor of TApplicationDBKorvane. The error is
// formatted as a result tree, so its direct children are shown too.
void TApplicationCommuneKorvane::AfficherErreurBase(IErreur* AErreur)
{
    AfficherTexte(STitreErreurBase, FormaterResultat(AErreur));
}

namespace {

// In milliseconds.
constexpr uint32_t kAttenteElevation = 5000;

// Gives an empty text when no information service is registered; the switch -NomApplication is
// then followed by an empty argument.
QString NomCompletApplication()
{
    IPtr<IInformationApplication> info;
    return TryGetInformationApplication(info) ? info->GetNomComplet() : QString();
}

} // namespace

bool TApplicationCommuneKorvane::InstallationElevee() const
{
    // The effective user counts, not the real one, so a program started through sudo needs no
    // second start.
    return ::geteuid() != 0;
}

// An argument list, never a command line: no value can add a switch.
QStringList TApplicationCommuneKorvane::ArgumentsInstallationElevee()
{
    // Each switch and its value are separate elements, so a title with spaces stays one argument
    // without quoting.
    QStringList a{QStringLiteral("-InstallerServiceNT"), QStringLiteral("-Identifiant"), GetIdentifiantServiceNT(),
                  QStringLiteral("-Titre"),              GetTitreServiceNT(),           QStringLiteral("-Descriptif"),
                  GetDescriptionServiceNT(),             QStringLiteral("-Groupe"),     GetGroupeServiceNT()};
    a << GetParametresServiceNT();
    a << QStringLiteral("-NomApplication") << NomCompletApplication();
    return a;
}

QStringList TApplicationCommuneKorvane::ArgumentsDesinstallationElevee()
{
    return {QStringLiteral("-DesinstallerServiceNT"), QStringLiteral("-Identifiant"), GetIdentifiantServiceNT(),
            QStringLiteral("-NomApplication"), NomCompletApplication()};
}

void TApplicationCommuneKorvane::InstallerServiceNT()
{
    // A process running as root takes this branch, so a copy started elevated does not start yet
    // another one.
    if (!InstallationElevee()) {
        TApplicationDBKorvane::InstallerServiceNT();
        return;
    }
    ExecuterEtAttendre(platform::CheminExecutable(), ArgumentsInstallationElevee(), QString(), kAttenteElevation,
                       nullptr, QStringLiteral("runas"));
}

void TApplicationCommuneKorvane::DesinstallerServiceNT()
{
    if (!InstallationElevee()) {
        TApplicationDBKorvane::DesinstallerServiceNT();
        return;
    }
    ExecuterEtAttendre(platform::CheminExecutable(), ArgumentsDesinstallationElevee(), QString(), kAttenteElevation,
                       nullptr, QStringLiteral("runas"));
}

QHash<QString, QString> TApplicationCommuneKorvane::VersionsSysteme() const
{
    QHash<QString, QString> v;
    utsname u{};
    // If uname fails, the kernel gets no entry and its row is not checked.
    if (::uname(&u) == 0)
        v.insert(QStringLiteral("Linux"), QString::fromLatin1(u.release));
    // qVersion gives the version of the Qt library loaded at run time, not the one compiled
    // against.
    v.insert(QStringLiteral("Qt"), QString::fromLatin1(qVersion()));
    // "21004" is 2.10.4.
    bool ok = false;
    // A version text that is not a plain number leaves libxml2 out of the table, and so unchecked.
    const int n = QByteArray(xmlParserVersion).toInt(&ok);
    if (ok)
        v.insert(QStringLiteral("libxml2"), QStringLiteral("%1.%2.%3").arg(n / 10000).arg(n / 100 % 100).arg(n % 100));
    return v;
}

QString TApplicationCommuneKorvane::TexteSupplementaire()
{
    return {};
}

bool TApplicationCommuneKorvane::EtatModeExclusif(uint8_t AGenre, uint32_t AIdentConnexion)
{
    IPtr<IConsultationEtatModeExclusif> s;
    // Every use of s below comes after a test of present, so without a service each kind answers
    // false.
    const bool present = TryGetConsultationEtatModeExclusif(s);
    switch (AGenre) {
    case 0:
        return present;
    case 1:
        return present && s->ConnexionEnModeExclusif(AIdentConnexion);
    case 2:
        // If connection 7 holds the mode, kind 2 is false for 7 and true for 8; with nobody
        // holding it, it is false for both.
        return present && s->ModeExclusifActif() && !s->ConnexionEnModeExclusif(AIdentConnexion);
    default:
        return false;
    }
}

bool TApplicationCommuneKorvane::ModeExclusifAutorise()
{
    return ModeExclusifPossible();
}

bool TApplicationCommuneKorvane::ModeExclusifPossible()
{
    return true;
}

void TApplicationCommuneKorvane::ModeExclusifChange() {}

void TApplicationCommuneKorvane::VerifierVersionWindows()
{
    const QString message = MessageExigenceVersion(VersionsSysteme());
    if (!message.isEmpty())
        throw Exception(message);
}

// Writes a small document, reads it back and selects the same text in two ways, which exercises
// saving, parsing, namespaces and XPath together.
void TApplicationCommuneKorvane::AutoTestXML()
{
    static const xmlChar kEspace[] = "urn:korvane:autotest";
    DocumentXML doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (!doc)
        throw EErreurXML(SErreurSelectionXML);
    xmlNodePtr racine = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("racine"), nullptr);
    xmlDocSetRootElement(doc.get(), racine);
    xmlNodePtr element = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("element"), nullptr);
    // The null prefix makes this the default namespace, so the element is written without a
    // prefix. The second selection relies on that, because name() returns the name with any
    // prefix.
    xmlNsPtr ns = xmlNewNs(element, kEspace, nullptr);
    xmlSetNs(element, ns);
    xmlAddChild(element, xmlNewDocText(doc.get(), reinterpret_cast<const xmlChar*>("valeur")));
    xmlAddChild(racine, element);
    xmlChar* texte = nullptr;
    int taille = 0;
    xmlDocDumpMemoryEnc(doc.get(), &texte, &taille, "UTF-8");
    if (!texte || taille <= 0) {
        xmlFree(texte);
        throw EErreurXML(SErreurSelectionXML);
    }
    // The saved text is read back: the selections run on what was written.
    const QByteArray octets(reinterpret_cast<const char*>(texte), taille);
    // The buffer belongs to libxml2; it can go now because octets holds its own copy.
    xmlFree(texte);
    DocumentXML relu = ChargerXML(octets);

    xmlXPathContextPtr ctx = xmlXPathNewContext(relu.get());
    if (!ctx)
        throw EErreurXML(SErreurSelectionXML);
    // Frees the context on the throwing paths too. Declared after relu, it is destroyed before the
    // document that the context points to.
    struct Liberer {
        xmlXPathContextPtr C;
        ~Liberer() { xmlXPathFreeContext(C); }
    } liberer{ctx};
    // An unprefixed name in XPath 1.0 matches only elements without a namespace. The prefix need
    // not appear in the document, since the match is on the URI.
    xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar*>("truc"), kEspace);
    auto selectionner = [&](const char* AExpression) {
        xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(AExpression), ctx);
        QString valeur;
        bool trouve = false;
        if (r && r->type == XPATH_NODESET && r->nodesetval && r->nodesetval->nodeNr > 0) {
            xmlChar* c = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
            valeur = QString::fromUtf8(reinterpret_cast<const char*>(c));
            xmlFree(c);
            trouve = true;
        }
        // Freed before the test below can throw; valeur is already a copy.
        xmlXPathFreeObject(r);
        if (!trouve || valeur != QLatin1String("valeur"))
            throw EErreurXML(SErreurSelectionXML);
    };
    selectionner("//truc:element/text()");
    selectionner("//*[name()=\"element\"]/text()");
}

void TApplicationCommuneKorvane::VerifierMSXML()
{
    // Whatever fails in the self-test, the user gets the one message saying what to install.
    try {
        AutoTestXML();
    } catch (...) {
        throw Exception(SServicesXMLIntrouvables);
    }
}

void TApplicationCommuneKorvane::VerifierDroitsDossierDonnees()
{
    IPtr<IInformationApplication> info;
    if (!TryGetInformationApplication(info))
        return;
    const QString dossier = info->GetRepertoire(0, 0, true);
    if (TFile::DroitReelDEcrireDansRepertoire(dossier))
        return;
    // No one can answer in service mode: No, without asking.
    const int32_t reponse =
        ModeSansAffichage() ? mrNo
                            : AfficherMessageSimple(true, Format(SQuestionDroitsDossier, {dossier}), QString(),
                                                    GMS_Question, BMS_Oui | BMS_Non);
    // The base CorrigerDroitsDossier does nothing, so a Yes has an effect only where a derived
    // class overrides it.
    if (reponse == mrYes)
        CorrigerDroitsDossier(TypeDemandeDroitsDossier{STitreAttributionDroits, dossier});
    // The fix returns no result, so the folder itself is tested again, whatever the answer was. If
    // it still cannot be written, the exception stops the caller.
    if (!TFile::DroitReelDEcrireDansRepertoire(dossier))
        throw Exception(SDroitsInsuffisants);
}

void TApplicationCommuneKorvane::CorrigerDroitsDossier(const TypeDemandeDroitsDossier&) {}

TApplicationCommuneKorvane* GetApplicationCommuneKorvane()
{
    // The cast also gives null when there is no application object, so that case throws as well
    // and callers never receive null.
    auto* a = dynamic_cast<TApplicationCommuneKorvane*>(GetApplicationKorvane());
    if (!a)
        throw EInvalidCast(QStringLiteral("Transtypage de classe incorrect"));
    return a;
}

} // namespace sorv
