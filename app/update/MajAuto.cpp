/*
 * Asks an update service over https whether a newer version exists, offers it in a dialog,
 * downloads the installer, checks its signature and starts it. TMajLogicielSW::MAJAuto decides
 * whether an attempt may start, then builds one TMAJAuto, whose MettreAJour queries the service,
 * compares versions and shows the dialog. The download runs while that dialog is open, through
 * callbacks set in the constructor, and its outcome comes back in FTelechargementOK. The service's
 * answer is kept in the FSW members, so DemanderUrlMaj has to run before anything that compares,
 * downloads or verifies. Failures travel as typed exceptions, which MAJAuto turns into a message
 * box or into silence after a journal entry.
 */
#include "app/update/MajAuto.h"

#include "app/frame/PaysDistribution.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/http/ClientHttp.h"
#include "app/settings/ObjRegistre.h"
#include "app/update/SignatureInstallateur.h"
#include "core/services/FinApplicationIntf.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "core/services/MessageSimple.h"
#include "core/services/OptionsCommunProduits.h"
#include "core/services/RegistreIntf.h"
#include "core/text/XMLFormateur.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <libxml/tree.h>

#include <algorithm>
#include <climits>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

// The exception types matter beyond their text, since MAJAuto picks its box by type.
// EExceptionInstallateurRefuse is registered under EExceptionEchecTelech, so a handler for the
// refusal has to stand before one for its parent or for Exception.
SORV_DEFINIR_CLASSE(TMAJAuto, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionControleVersion, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionControleVersionNonProduite, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionMauvaiseConnection, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionCreationXmlDemande, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionReceptionXml, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionEchecTelech, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionInstallateurRefuse, EExceptionEchecTelech, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionServiceMaj, Exception, nullptr, nullptr)

namespace {

const QString CRLF = QStringLiteral("\r\n");

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

// A blank value counts as not set: the text is trimmed first, so a value made of spaces gives
// ADefaut, as does the absence of the registry service.
QString ReglageMaj(const QString& AClef, const QString& ADefaut)
{
    IPtr<ILectureRegistre> registre;
    if (TryGetExtensionTypee(registre)) {
        const QString v = registre->LireClef(SCheminReglagesMaj, AClef).trimmed();
        if (!v.isEmpty())
            return v;
    }
    return ADefaut;
}

QByteArray Serialiser(xmlDoc* ADoc)
{
    xmlChar* texte = nullptr;
    int taille = 0;
    // libxml2 allocates the buffer and the caller owns it. It is copied into a QByteArray and then
    // released with xmlFree, on the failure path too, where xmlFree accepts null.
    xmlDocDumpMemoryEnc(ADoc, &texte, &taille, "UTF-8");
    if (!texte || taille <= 0) {
        xmlFree(texte);
        throw EErreurXML(QStringLiteral("Document XML vide"));
    }
    QByteArray r(reinterpret_cast<const char*>(texte), taille);
    xmlFree(texte);
    return r;
}

QString NomLocal(xmlNode* ANoeud)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(ANoeud->name));
}

// The first element of that local name, depth first.
xmlNode* ChercherElement(xmlNode* ANoeud, const QString& ANom)
{
    // The walk covers ANoeud and its following siblings, each with its descendants before the next
    // sibling. A null start, such as a document without a root or an element without children,
    // ends at once with null.
    for (xmlNode* n = ANoeud; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (NomLocal(n) == ANom)
            return n;
        if (xmlNode* e = ChercherElement(n->children, ANom))
            return e;
    }
    return nullptr;
}

// Looks at direct children only, by local name, and takes the first match. A missing element and
// an empty one both give an empty string, so callers cannot tell them apart.
QString TexteEnfant(xmlNode* AParent, const char* ANom)
{
    for (xmlNode* n = AParent->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && NomLocal(n) == QLatin1String(ANom)) {
            QString t;
            LireTexteElement(n, t);
            return t;
        }
    }
    return {};
}

std::function<std::unique_ptr<IFicheMajAuto>()>& Fabrique()
{
    // A function-local static is built on first use, so the factory can be set from any
    // initialisation code without depending on the order of static objects. The reference returned
    // lets the setter assign through it.
    static TFabriqueFicheMajAuto f;
    return f;
}

TAvertissementMajAuto& Avertissement()
{
    static TAvertissementMajAuto f;
    return f;
}

// Only https with a host: the service and the installer.
bool UrlHttps(const QUrl& AUrl)
{
    // The scheme comparison is exact, which works because QUrl lowercases the scheme when it
    // parses. An address without a host is refused as well, since Telecharger connects to the host
    // taken from it.
    return AUrl.isValid() && AUrl.scheme() == QLatin1String("https") && !AUrl.host().isEmpty();
}

// The limits of a small request unless told otherwise.
struct TDelais {
    int32_t Maximum = TRequeteHttp::DelaiMaximumParDefaut;
    int32_t Inactivite = 0;
    int64_t OctetsInactivite = 1;
};

QByteArray Telecharger(const QUrl& AUrl, const QByteArray& ACorps, const QString& AEntetes, const QString& AMethode,
                       int64_t ATailleMaximale, std::function<void(int64_t, int64_t)> AProgression,
                       int32_t* ACodeStatut, TDelais ADelais = {},
                       std::shared_ptr<TAnnulationHttp> AAnnulation = {}, QString* ATexteStatut = nullptr)
{
    // The connection takes the host and port, 443 when the address gives none; the request takes
    // the rest. Path "/a" with query "b=1" is sent as "/a?b=1", still percent-encoded, and a
    // fragment is left out.
    TClientHttp client(AUrl.host(), uint16_t(AUrl.port(443)));
    QString chemin = AUrl.path(QUrl::FullyEncoded);
    if (chemin.isEmpty())
        chemin = QStringLiteral("/");
    if (AUrl.hasQuery())
        chemin += u'?' + AUrl.query(QUrl::FullyEncoded);
    TRequeteHttp requete(client, AMethode, chemin, true);
    requete.TailleMaximale = ATailleMaximale;
    requete.DelaiMaximum = ADelais.Maximum;
    requete.DelaiInactivite = ADelais.Inactivite;
    requete.OctetsInactivite = ADelais.OctetsInactivite;
    requete.Annulation = std::move(AAnnulation);
    requete.Progression = std::move(AProgression);
    // The status is copied out after this returns, so if it throws, the caller's variable keeps
    // the value it had. AppelerService relies on that: its 0 then still means that no answer came.
    requete.Executer(ACorps, AEntetes);
    *ACodeStatut = requete.CodeStatut();
    if (ATexteStatut)
        requete.LireEntete(WINHTTP_QUERY_STATUS_TEXT, *ATexteStatut);
    return requete.Reponse();
}

} // namespace

QString MagicKeyMaj()
{
    return ReglageMaj(SClefMagicKey, SMagicKeyParDefaut);
}

QString AdresseServiceMajParDefaut()
{
    return ReglageMaj(SClefAdresseServiceMaj, SAdresseServiceMajParDefaut);
}

QByteArray ClePubliqueMajAuto()
{
    // The setting may hold a complete PEM text or just its body. A complete one passes unchanged,
    // a bare body gets the two marker lines around it, and an empty value stays empty so that a
    // missing key is not disguised as a malformed one.
    const QString cle = ReglageMaj(SClefClePubliqueMaj, QString());
    if (cle.isEmpty() || cle.startsWith(QLatin1String("-----BEGIN")))
        return cle.toLatin1();
    return "-----BEGIN PUBLIC KEY-----\n" + cle.toLatin1() + "\n-----END PUBLIC KEY-----\n";
}

// ------------------------------------------------------------------ documents

QByteArray ConstruireDemandeMaj(const TypeDemandeMaj& ADemande)
{
    // Whatever step fails, the caller sees a single type, EExceptionCreationXmlDemande, with the
    // original message appended. The document is held by doc, so it is released when an exception
    // leaves the block.
    try {
        DocumentXML doc(xmlNewDoc(X("1.0")));
        if (!doc)
            throw EErreurXML(QStringLiteral("Document XML impossible"));
        xmlNodePtr racine = xmlNewDocNode(doc.get(), nullptr, X("DemandeUrlMaj"), nullptr);
        xmlDocSetRootElement(doc.get(), racine);
        auto enfant = [&](const char* ANom, const QString& ATexte) {
            // xmlNewTextChild escapes the text.
            if (!xmlNewTextChild(racine, nullptr, X(ANom), X(ATexte.toUtf8().constData())))
                throw EErreurXML(QStringLiteral("Élément %1 impossible").arg(QLatin1String(ANom)));
        };
        // Brought to four components first, because Numeros[0] to Numeros[3] are indexed below
        // whatever length the requested version had.
        const TypeVersion v = TypeVersion::Create(ADemande.Version, 4);
        enfant("Produit", ADemande.Produit);
        enfant("Composant", ADemande.Composant);
        enfant("Langue", ADemande.Langue);
        enfant("Version", QString::number(v.Numeros[0]));
        enfant("SousVersion", QString::number(v.Numeros[1]));
        enfant("Release", QString::number(v.Numeros[2]));
        enfant("SousRelease", QString::number(v.Numeros[3]));
        enfant("MagicKey", ADemande.MagicKey);
        // The element is present only for a test request; a normal one omits it instead of sending
        // "false".
        if (ADemande.Test)
            enfant("Test", QStringLiteral("true"));
        return Serialiser(doc.get());
    } catch (const Exception& e) {
        throw EExceptionCreationXmlDemande(SErreurMaj + CRLF + CRLF + SDemandeXmlNonCreee + CRLF + e.Message());
    }
}

TypeReponseMaj LireReponseMaj(const QByteArray& ATexte)
{
    TypeReponseMaj r;
    // An empty answer is a valid way to say there is no update: the reply is returned unfilled,
    // and MiseAJourProposee turns its empty version into false. Text that is present but not XML
    // raises an exception instead.
    if (ATexte.trimmed().isEmpty())
        return r;
    DocumentXML doc;
    try {
        doc = ChargerXML(ATexte);
    } catch (const Exception&) {
        throw EExceptionReceptionXml(SErreurMaj + CRLF + SReponseXmlInvalide);
    }
    xmlNode* racine = xmlDocGetRootElement(doc.get());
    // A well-formed document with another root is treated like an empty answer, not as an error.
    if (!racine || NomLocal(racine) != QLatin1String("MiseAJour"))
        return r;
    r.UrlDetailMAJ = TexteEnfant(racine, "URLDetailMAJ");
    r.UrlMAJ = TexteEnfant(racine, "URL");
    r.VersionCommerciale = TexteEnfant(racine, "VersionCommerciale");
    r.DateMAJ = TexteEnfant(racine, "DateMAJ");
    QList<uint8_t> numeros;
    bool horsBornes = false;
    // The order gives the weight of each number, from major to sub-release. A missing or
    // non-numeric element counts as 0, so Version 3 and SousVersion 2 alone give 3.2.0.0.
    for (const char* nom : {"Version", "SousVersion", "Release", "SousRelease"}) {
        bool ok = false;
        const int n = TexteEnfant(racine, nom).trimmed().toInt(&ok);
        // A number a byte cannot hold would compare as another version.
        if (ok && (n < 0 || n > 255))
            horsBornes = true;
        // The cast still runs for a number out of range, 300 becoming 44, but horsBornes then
        // keeps the whole list from being used. The version stays unset and no update is proposed.
        numeros.append(ok ? uint8_t(n) : 0);
    }
    if (!horsBornes)
        r.Version = TypeVersion::Create(numeros);
    // The signature travels as base64 text and is kept decoded, the form VerifierSignature passes
    // on. A missing element gives an empty array, which is reported there as an absent signature.
    r.Signature = QByteArray::fromBase64(TexteEnfant(racine, "Signature").trimmed().toLatin1());
    return r;
}

// Wraps the request as text inside FDemande: one XML document carried as the character content of
// another. ReponseSoapMaj undoes the same nesting for the answer.
QByteArray EnveloppeSoapMaj(const QByteArray& ADemande)
{
    DocumentXML doc(xmlNewDoc(X("1.0")));
    xmlNodePtr env = xmlNewDocNode(doc.get(), nullptr, X("Envelope"), nullptr);
    xmlNsPtr soap = xmlNewNs(env, X("http://schemas.xmlsoap.org/soap/envelope/"), X("SOAP-ENV"));
    xmlSetNs(env, soap);
    xmlDocSetRootElement(doc.get(), env);
    xmlNodePtr corps = xmlNewChild(env, soap, X("Body"), nullptr);
    xmlNodePtr operation = xmlNewChild(corps, nullptr, X("DemanderURLMiseAJour"), nullptr);
    // With a null namespace, xmlNewChild makes the operation inherit the envelope's. It is
    // replaced here by the service's own, declared on the operation itself.
    xmlSetNs(operation, xmlNewNs(operation, X(SEspaceServiceMaj.toUtf8().constData()), X("NS1")));
    // Unqualified parameters: a child made by xmlNewChild would take the
    // operation's namespace.
    xmlNodePtr demande = xmlAddChild(operation, xmlNewDocNode(doc.get(), nullptr, X("Demande"), nullptr));
    xmlNodePtr champ = xmlAddChild(demande, xmlNewDocNode(doc.get(), nullptr, X("FDemande"), nullptr));
    // The text node holds the request unescaped and the serialiser escapes its markup on output.
    // Escaping it beforehand would make the service receive it escaped twice.
    xmlAddChild(champ, xmlNewDocText(doc.get(), X(ADemande.constData())));
    return Serialiser(doc.get());
}

QByteArray ReponseSoapMaj(const QByteArray& AEnveloppe)
{
    DocumentXML doc;
    try {
        doc = ChargerXML(AEnveloppe);
    } catch (const Exception&) {
        throw EExceptionReceptionXml(SErreurMaj + CRLF + SReponseXmlInvalide);
    }
    xmlNode* racine = xmlDocGetRootElement(doc.get());
    // A fault is looked for before the reply, so an envelope holding both is reported as a fault.
    // The exception carries the full message for display and the bare faultstring, which
    // AppelerService reads back to mask the key.
    if (xmlNode* faute = ChercherElement(racine, QStringLiteral("Fault"))) {
        const QString texte = TexteEnfant(faute, "faultstring");
        throw EExceptionServiceMaj(SErreurMaj + CRLF + CRLF + SMessageDuServeur + texte, texte);
    }
    xmlNode* reponse = ChercherElement(racine, QStringLiteral("FReponse"));
    if (!reponse)
        throw EExceptionReceptionXml(SErreurMaj + CRLF + SReponseXmlInvalide);
    // Reading the element's text removes the outer level of escaping and leaves the inner XML
    // document, ready for LireReponseMaj.
    QString t;
    LireTexteElement(reponse, t);
    return t.toUtf8();
}

// ------------------------------------------------------------------ rules

bool MiseAJourProposee(const TypeVersion& ACourante, const TypeVersion& AProposee, const QString& AComposant,
                       const QString& AProduit, TypeMajOptionsRecherche AOptions)
{
    // An unset version means the service offered nothing, or numbers that could not be used. It
    // has to be tested before the comparisons, which would otherwise treat it as an older version.
    if (AProposee.Numeros.isEmpty())
        return false;
    const bool egales = ACourante == AProposee;
    // Equal versions end in one of two ways. They give a plain false here under
    // MajOR_VersionSuperieure, or below under MajOR_VersionExacte for the listed components;
    // otherwise they reach the exception raised for a version that is not newer.
    if (egales && AOptions.Contient(TypeMajOptionRecherche::MajOR_VersionSuperieure))
        return false;
    static const QStringList composants{QStringLiteral("CLIENT"), QStringLiteral("RELAIS"),
                                         QStringLiteral("POINTNET"), QStringLiteral("SERVICEWEB")};
    // SERVEUR qualifies only together with the product TRIMBAL, while the components in the list
    // qualify with any product.
    if (composants.contains(AComposant) ||
        (AComposant == QLatin1String("SERVEUR") && AProduit == QLatin1String("TRIMBAL"))) {
        if (AOptions.Contient(TypeMajOptionRecherche::MajOR_VersionExacte) && egales)
            return false;
    }
    if (ACourante < AProposee)
        return true;
    const QString texte = SErreurMaj + CRLF + CRLF + SControleVersion;
    // Reached when the offer is equal or older. Running 5.2 with 5.1 offered raises this
    // exception, which MAJAuto swallows without a box, Proposee having already written the reason
    // in the journal.
    if (ACourante >= AProposee)
        throw EExceptionControleVersionNonProduite(texte + CRLF + SVersionNonProduite + QStringLiteral(" ( ") +
                                                   ACourante.EnChaine() + QStringLiteral(" ) "));
    throw EExceptionControleVersion(texte);
}

bool VersionOfferteAcceptee(const TypeVersion& ADemandee, const TypeVersion& AOfferte,
                            TypeMajOptionsRecherche AOptions)
{
    // Without MajOR_VersionExacte any offer passes. With it, both versions are brought to four
    // components and must match number for number, so that a shorter notation of the same version
    // is not refused for its length.
    return !AOptions.Contient(TypeMajOptionRecherche::MajOR_VersionExacte) ||
           TypeVersion::Create(ADemandee, 4).Numeros == TypeVersion::Create(AOfferte, 4).Numeros;
}

QString DiagnosticConnexion(bool AConnecte, bool AHoteResolu, bool ASiteJoignable, const QString& AHote,
                            const QString& AMessage)
{
    // The first cause that applies wins, from the nearest to the farthest: no network, then an
    // unresolved name, then the service. When the site answers, the network is not to blame and
    // the general error text is used.
    QString t;
    if (!AConnecte)
        t = SPasConnecteInternet;
    else if (!AHoteResolu)
        t = Format(SDnsInconnu, {AHote});
    else if (ASiteJoignable)
        t = SErreurMaj;
    else
        t = SServiceIndisponible;
    if (!AMessage.isEmpty())
        t += CRLF + CRLF + SDetails + CRLF + AMessage;
    return t;
}

bool LireMAJAutomatique()
{
    // Anything other than exactly "0" means enabled, an empty string included, so the automatic
    // search stays on until the user turns it off.
    return LireValeurSession(SValeurSessionMaj) != QLatin1String("0");
}

void EcrireMAJAutomatique(bool AValeur)
{
    EcrireValeurSession(SValeurSessionMaj, AValeur ? QStringLiteral("1") : QStringLiteral("0"));
}

void JournaliserMaj(const QString& APriorite, const QString& ATexte, const QString& ADetail)
{
    // Callers use this inside catch blocks, just before they throw or rethrow. Because standard
    // exceptions stop here, a journal failure cannot replace the error being reported. Without a
    // journal service the entry is dropped.
    IPtr<IJournauxEvenements> journaux;
    try {
        if (TryGetJournauxEvenements(journaux))
            journaux->Ecrire(SCategorieJournalMaj, APriorite, ATexte, ADetail, 1);
    } catch (const std::exception&) {
        // A journal that cannot write loses its entry, as every writer's:
        // the update itself goes on.
    }
}

void JournaliserMajSansAffichage(const TypeVersion& ACourante, const TypeVersion& ADemandee)
{
    JournaliserMaj(SJournalAvertissement, SJournalMajSansAffichage.arg(ACourante.EnChaine(), ADemandee.EnChaine()));
}

QString AdresseJournalMaj(const QString& AAdresse)
{
    // A password or a token in the address stays out of the journal.
    return QUrl(AAdresse).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

void DefinirAvertissementMajAuto(TAvertissementMajAuto AAvertir)
{
    Avertissement() = std::move(AAvertir);
}

void DefinirFabriqueFicheMajAuto(TFabriqueFicheMajAuto AFabrique)
{
    Fabrique() = std::move(AFabrique);
}

bool FabriqueFicheMajAutoDefinie()
{
    return bool(Fabrique());
}

int32_t PositionProgressionMaj(int64_t AOctets, int64_t ATotal)
{
    // A total of zero or less, as when the size is not known, gives 0 and avoids the division.
    // Otherwise the count is capped at the total: 50 of 200 gives 25, and 300 of 200 gives 100
    // rather than 150.
    if (ATotal <= 0 || AOctets <= 0)
        return 0;
    return int32_t(std::min<int64_t>(AOctets, ATotal) * 100 / ATotal);
}

// ------------------------------------------------------------------ one run

TMAJAuto::TMAJAuto(bool ALancement, const TypeVersion& AVersion, TypeMajOptionsRecherche AOptionsRecherche)
    : FVersion(AVersion), FOptionsRecherche(AOptionsRecherche), FLancement(ALancement),
      DossierTemporaire(QDir::tempPath()), ClePublique(ClePubliqueMajAuto())
{
    // The warning about the test configuration is given when a run is built, before any request,
    // and is skipped where there is no display or no warning function was set.
    if (TMajLogicielSW::EnTest() && !ModeSansAffichage() && Avertissement())
        Avertissement()(SConfigTestMaj);
    FUrlServiceWeb = TMajLogicielSW::AdresseService();
    // Held in a member so that it can be replaced. The installer starts detached, with its own
    // folder as working directory, and can therefore outlive this program.
    Lanceur = [](const QString& AProgramme, const QStringList& AArguments) {
        return QProcess::startDetached(AProgramme, AArguments, QFileInfo(AProgramme).absolutePath());
    };
    // The first pair of parentheses fetches the stored factory and the second calls it. Without a
    // factory, or when it returns null, the run has no dialog, which is why each use of
    // FFicheMAJAuto tests it.
    if (Fabrique())
        FFicheMAJAuto = Fabrique()();
    if (FFicheMAJAuto) {
        // These callbacks capture this, so the dialog must not outlive the run; it is owned here
        // and destroyed in the destructor. This one returns the stored flag because
        // OnClickLancerTelech returns nothing.
        FFicheMAJAuto->SurLancerTelechargement = [this] {
            OnClickLancerTelech();
            return FTelechargementOK;
        };
        FFicheMAJAuto->SurAlerteMaj = [this](bool) { OnMouseUpAlerteMaj(); };
        FFicheMAJAuto->SurAnnulerTelechargement = [this] { AnnulerTelechargement(); };
        FFicheMAJAuto->SetAlerteMaj(LireMAJAutomatique());
    }
    FStatutProgression = std::make_unique<TStatutProgressionCallBack>(FFicheMAJAuto.get());
}

TMAJAuto::~TMAJAuto()
{
    // The progress object was given a raw pointer to the dialog, so it has to go first.
    FStatutProgression.reset();
    FFicheMAJAuto.reset();
    // An installer that was not started goes with the run.
    if (!FLance)
        SupprimerExecutable();
}

void TMAJAuto::SupprimerExecutable()
{
    // The name is empty until a file has been created and is cleared again when creation fails.
    // Calling this twice does no harm: the second removal finds no file and its result is ignored.
    if (!FNomExecutable.isEmpty())
        QFile::remove(FNomExecutable);
}

TypeDemandeMaj TMAJAuto::Demande() const
{
    TypeDemandeMaj d;
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info)) {
        d.Produit = info->GetNomCourt();
        d.Composant = info->GetNomComposant();
    }
    CodeLanguePays(d.Langue);
    // This is the version the run was asked to look for, which under MajOR_VersionExacte can
    // differ from the one running. MettreAJour takes the running version separately from the
    // application information.
    d.Version = FVersion;
    d.MagicKey = MagicKeyMaj();
    d.Test = OptionsCommunProduits().majautoserviceweb.testserveurmaj;
    return d;
}

TReponseInfos InfosDynamiquesPortType::DemanderURLMiseAJour(const TDemandeInfos& ADemande)
{
    // The address is checked again here although AppelerService did it already, since this class
    // can be called on its own. The refused address is named without its user information, query
    // or fragment.
    const QUrl url(FAdresse);
    if (!UrlHttps(url))
        throw Exception(QStringLiteral("Adresse du service refusée (https seulement) : %1").arg(AdresseJournalMaj(FAdresse)));
    int32_t statut = 0;
    QString texteStatut;
    const QByteArray reponse =
        Telecharger(url, EnveloppeSoapMaj(ADemande.FDemande.toUtf8()),
                    QStringLiteral("Content-Type: text/xml; charset=utf-8\r\nSOAPAction: \"%1\"").arg(SActionSoapMaj),
                    QStringLiteral("POST"), 1024 * 1024, {}, &statut, {}, {}, &texteStatut);
    // Only a SOAP fault is the service's own word; any other answer that is
    // not a readable envelope (an error page, a proxy's text) is a failure
    // of the call.
    try {
        if (statut == 200)
            return TReponseInfos{QString::fromUtf8(ReponseSoapMaj(reponse))};
        // Called for the exception it raises when the body holds a fault, which SOAP 1.1 sends
        // with status 500. If it returns normally there was no fault, and control goes on to the
        // HTTP status error below.
        if (statut == 500)
            ReponseSoapMaj(reponse);
    } catch (const EExceptionReceptionXml&) {
        // An unreadable body under status 200 gets its own message. Under 500 the parsing error is
        // dropped, because the status line reported below says more.
        if (statut == 200)
            throw Exception(QStringLiteral("Réponse du service illisible (HTTP 200)"));
    }
    throw Exception(QStringLiteral("Le service a répondu HTTP %1 %2").arg(statut).arg(texteStatut).trimmed());
}

QByteArray TMAJAuto::AppelerService(const QByteArray& ADemande)
{
    const QUrl url(FUrlServiceWeb);
    // Nothing is asked of an address that is not https.
    if (!UrlHttps(url)) {
        const QString cause =
            QStringLiteral("Adresse du service refusée (https seulement) : %1").arg(AdresseJournalMaj(FUrlServiceWeb));
        JournaliserMaj(SJournalAvertissement,
                       SJournalMajServiceInjoignable.arg(AdresseJournalMaj(FUrlServiceWeb), cause));
        // The three true values select the general error text. No network test was made, so
        // neither the connection nor the name lookup is blamed; the refused address is given as
        // the detail.
        throw EExceptionMauvaiseConnection(DiagnosticConnexion(true, true, true, QString(), cause));
    }
    InfosDynamiquesPortType port(FUrlServiceWeb);
    try {
        // Two kinds of failure follow. A fault sent by the service is passed on with the key
        // masked, while any other exception leads to a diagnosis of the network. The fault's
        // handler comes first because its type also derives from Exception.
        return port.DemanderURLMiseAJour(TDemandeInfos{QString::fromUtf8(ADemande)}).FReponse.toUtf8();
    } catch (const EExceptionServiceMaj& e) {
        // The service may quote the request back: its key stays out of
        // the journal and the box.
        const QString message = SansCleDemande(e.MessageServeur());
        JournaliserMaj(SJournalAvertissement, SJournalMajFauteService.arg(message));
        throw EExceptionServiceMaj(SErreurMaj + CRLF + CRLF + SMessageDuServeur + message, message);
    } catch (const Exception& e) {
        // What the client saw, in words, before its code.
        const auto* http = dynamic_cast<const EExceptionWinhttp*>(&e);
        const QString cause = http ? ConstatWinhttp(*http) : e.Message();
        JournaliserMaj(SJournalAvertissement, SJournalMajServiceInjoignable.arg(AdresseJournalMaj(FUrlServiceWeb), cause),
                       http ? e.Message() : QString());
        // The diagnosis is made after the failure. With no address found but an interface up,
        // connecte is true and resolu false, which blames the name lookup; with no interface up,
        // both are false and the missing connection is reported.
        const QList<QHostAddress> adresses = TMajLogicielSW::AdressesHote(url.host());
        const bool connecte = TMajLogicielSW::SystemeConnecte(adresses);
        const bool resolu = connecte && !adresses.isEmpty();
        bool joignable = false;
        if (resolu) {
            // The forced check: any answer of the maker's site.
            try {
                int32_t s = 0;
                QUrl site(url);
                site.setPath(QStringLiteral("/"));
                site.setQuery(QString());
                // A HEAD request for the root of the same host asks only whether something
                // answers. Any status counts, a 404 as much as a 200, because s is above 0 as soon
                // as a response arrived.
                Telecharger(site, {}, {}, QStringLiteral("HEAD"), 64 * 1024, {}, &s);
                joignable = s > 0;
            } catch (const Exception&) {
                // No answer of the site: the service is said unavailable.
            }
        }
        const QString detail = http ? cause + CRLF + e.Message() : e.Message();
        throw EExceptionMauvaiseConnection(DiagnosticConnexion(connecte, resolu, joignable, url.host(), detail));
    }
}

void TMAJAuto::DemanderUrlMaj()
{
    const QByteArray demande = ConstruireDemandeMaj(Demande());
    const QByteArray texte = AppelerService(demande);
    TypeReponseMaj r;
    try {
        r = LireReponseMaj(texte);
    } catch (const EExceptionReceptionXml&) {
        JournaliserMaj(SJournalAvertissement, SJournalMajReponseIllisible.arg(AdresseJournalMaj(FUrlServiceWeb)));
        throw;
    }
    // The members are filled after the answer has been read completely, so an unreadable one
    // leaves them as they were.
    FSWUrlDetailMAJ = r.UrlDetailMAJ;
    FSWUrlMAJ = r.UrlMAJ;
    FSWVersionCommerciale = r.VersionCommerciale;
    FSWDateMAJ = r.DateMAJ;
    FSWVersion = r.Version;
    FSWSignature = r.Signature;
}

bool TMAJAuto::Proposee(const TypeVersion& ACourante, const QString& AComposant, const QString& AProduit)
{
    bool proposee = false;
    // There are three outcomes: true for an offer to show, false for nothing to do, and an
    // exception when the offered version is refused. Each path that does not lead to an offer
    // writes its reason in the journal first.
    try {
        proposee = MiseAJourProposee(ACourante, FSWVersion, AComposant, AProduit, FOptionsRecherche);
    } catch (const Exception&) {
        JournaliserMaj(SJournalAvertissement,
                       ACourante == FSWVersion ? SJournalMajDejaEnService.arg(VersionOfferte())
                                               : SJournalMajPlusAncienne.arg(ACourante.EnChaine(), VersionOfferte()));
        throw;
    }
    if (!proposee) {
        if (FSWVersion.Numeros.isEmpty())
            JournaliserMaj(SJournalInformations, SJournalMajAucune.arg(ACourante.EnChaine()));
        else
            JournaliserMaj(SJournalInformations, SJournalMajDejaEnService.arg(VersionOfferte()));
        return false;
    }
    // Compared with FVersion, the version asked for, and not with ACourante. An offer can be newer
    // than the running version and still be turned down because it is not the exact one requested.
    if (!VersionOfferteAcceptee(FVersion, FSWVersion, FOptionsRecherche)) {
        JournaliserMaj(SJournalAvertissement, SJournalMajAutreVersion.arg(VersionOfferte(), FVersion.EnChaine()));
        return false;
    }
    return true;
}

bool TMAJAuto::MettreAJour()
{
    DemanderUrlMaj();
    IPtr<IInformationApplication> info;
    TryGetInformationApplication(info);
    // Without the application information, the requested version stands in for the running one and
    // the component and product stay empty.
    const TypeVersion courante = info ? info->GetVersion() : FVersion;
    const QString composant = info ? info->GetNomComposant() : QString();
    const QString produit = info ? info->GetNomCourt() : QString();
    if (Proposee(courante, composant, produit)) {
        JournaliserMaj(SJournalInformations, SJournalMajProposee.arg(VersionOfferte(), AdresseJournalMaj(FSWUrlMAJ)),
                       (FSWVersionCommerciale + u' ' + FSWDateMAJ).trimmed());
        // With no dialog the offer goes no further than the journal, since nobody could accept it.
        if (!FFicheMAJAuto)
            return false;
        const QString hote = QUrl(FUrlServiceWeb).host();
        FFicheMAJAuto->PreparerMiseAJour(
            QStringLiteral("Nouvelle mise à jour disponible : ") + FSWVersionCommerciale + QStringLiteral("  ") +
                FSWVersion.EnChaine(QStringLiteral("."), 1),
            QStringLiteral("Une nouvelle mise à jour est disponible depuis le ") + FSWDateMAJ +
                QStringLiteral(" sur le site ") + hote + u'.',
            FSWUrlDetailMAJ);
        // ShowModal covers the download as well, started by the dialog through
        // SurLancerTelechargement. Both tests are needed: mrYes says the user accepted, and the
        // flag says that an installer was received and verified.
        if (FFicheMAJAuto->ShowModal() == mrYes && FTelechargementOK) {
            EcrireMAJAutomatique(FFicheMAJAuto->AlerteMaj());
            return LancerLInstallation();
        }
        JournaliserFinDialogue();
        return false;
    }
    if (FSWVersionCommerciale.isEmpty())
        FSWVersionCommerciale = SVersionInconnue;
    if (FFicheMAJAuto) {
        const QString produitTexte = info ? info->GetNomCourt() + u' ' + info->GetMillesime() : QString();
        FFicheMAJAuto->PreparerAJour(QStringLiteral("Vous êtes déjà en possession de la dernière version de : ") +
                                     u' ' + produitTexte + QStringLiteral("  ") +
                                     FVersion.EnChaine(QStringLiteral("."), 1));
        // At launch the test stops before ShowModal, so a program that is up to date starts
        // without a box. A search requested by hand does show the result.
        if (!FLancement && FFicheMAJAuto->ShowModal() == mrYes)
            EcrireMAJAutomatique(FFicheMAJAuto->AlerteMaj());
    }
    return false;
}

void TMAJAuto::JournaliserFinDialogue()
{
    // A stop closes the dialog as "Fermer" does; the journal tells them apart.
    const bool arret = FinApplicationDemandee();
    // Two facts choose among four texts: whether an installer had been downloaded and was then set
    // aside, and whether a stop of the program or the user closed the dialog.
    if (FTelechargementOK)
        JournaliserMaj(SJournalInformations, (arret ? SJournalMajEcarteeArret : SJournalMajEcartee).arg(VersionOfferte()));
    else
        JournaliserMaj(SJournalInformations,
                       (arret ? SJournalMajPropositionArret : SJournalMajPropositionFermee).arg(VersionOfferte()));
}

void TMAJAuto::OnClickLancerTelech()
{
    // The flag is set on success and left alone otherwise. An exception from the download passes
    // through to the dialog that made the call.
    if (TelechargeLaVersion()) {
        FTelechargementOK = true;
    }
}

void TMAJAuto::OnMouseUpAlerteMaj()
{
    // Stored as soon as the box is clicked, so the choice is kept even if the dialog is closed
    // without accepting the update.
    if (FFicheMAJAuto)
        EcrireMAJAutomatique(FFicheMAJAuto->AlerteMaj());
}

namespace {

// A failure of the download, in words, and the client's own text.
struct TEchecTelechargement {
    QString Constat;
    QString Detail;
};

// Every byte on the disk before success is said: written, flushed, synced.
QString EcrireInstallateur(QFile& AFichier, const QByteArray& AOctets)
{
    // The order matters: flush hands QFile's buffer to the system, and fsync can then force it to
    // the disk. An empty string means success, otherwise it is the text of the first step that
    // failed.
    if (AFichier.write(AOctets) != AOctets.size() || !AFichier.flush())
        return AFichier.errorString();
    if (::fsync(AFichier.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace

bool TMAJAuto::TelechargeLaVersion()
{
    // Created exclusively, readable by this user only, never executable
    // before the signature is checked.
    int fd = -1;
    // Preset for the case where the folder test fails and open is not called, so that the message
    // below still has a cause.
    int erreur = ENOTDIR;
    if (QFileInfo(DossierTemporaire).isDir()) {
        FNomExecutable = QDir(DossierTemporaire).absolutePath() + QStringLiteral("/Setup_") +
                         QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + QStringLiteral(".exe");
        // O_EXCL makes the call fail if the name already exists, so the run writes to a file it
        // has just created. A link at that name is not followed, and O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile.
        fd = ::open(QFile::encodeName(FNomExecutable).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        // Saved at once, because later calls may change errno before the message is built.
        erreur = errno;
    }
    if (fd < 0) {
        const QString cause = QStringLiteral("Le fichier de l'installateur n'a pas pu être créé dans %1 : %2")
                                  .arg(DossierTemporaire, QString::fromLocal8Bit(std::strerror(erreur)));
        // Cleared so that the destructor does not remove a file that this run did not create.
        FNomExecutable.clear();
        JournaliserMaj(SJournalAvertissement, SJournalMajEchecTelechargement.arg(VersionOfferte(), cause));
        throw Exception(SErreurMaj + CRLF + CRLF + SFichierGuidImpossible);
    }
    QFile fichier;
    // From here the QFile owns the descriptor and closes it, whether by close or by its destructor
    // on an exception.
    fichier.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    // Reset for each attempt, since a cancelled download can be started again from the same dialog
    // and must not be taken for cancelled from the outset.
    FAnnule = false;
    FAnnulation = std::make_shared<TAnnulationHttp>();
    // Whatever the end, no download stays cancellable.
    struct TFin {
        std::shared_ptr<TAnnulationHttp>& Annulation;
        // Holds a reference to the member, so leaving the function by return or by exception
        // empties FAnnulation, and a late click on cancel finds nothing to act on.
        ~TFin() { Annulation.reset(); }
    } fin{FAnnulation};
    if (FFicheMAJAuto)
        FFicheMAJAuto->DebutTelechargement();
    int64_t taille = 0;
    // Failures are sorted by type. A refused signature is rethrown as it is, a
    // TEchecTelechargement is worded for the user, and the last handler separates a cancellation
    // or a stop from the remaining errors. Each of them closes and removes the file.
    try {
        const QUrl url(FSWUrlMAJ);
        if (!UrlHttps(url))
            throw TEchecTelechargement{QStringLiteral("Adresse de téléchargement refusée (https seulement)."), {}};
        int32_t statut = 0;
        QString texteStatut;
        QByteArray octets;
        try {
            octets = Telecharger(
                url, {}, {}, QStringLiteral("GET"), TailleMaximale,
                [this](int64_t AOctets, int64_t ATotal) { FStatutProgression->OnProgress(AOctets, ATotal); }, &statut,
                TDelais{DelaiMaximumTelechargement(), DelaiInactivite, OctetsInactivite}, FAnnulation, &texteStatut);
        } catch (const EExceptionWinhttp& e) {
            // A cancellation or a stop keeps its original type, so that the last handler below
            // recognises it. Any other client error is converted, with the readable text first.
            if (FAnnule || FinApplicationDemandee() || e.Code() == ERROR_WINHTTP_OPERATION_CANCELLED)
                throw;
            throw TEchecTelechargement{ConstatWinhttp(e), e.Message()};
        }
        // Another status is the server's answer, not the installer.
        if (statut != 200)
            throw TEchecTelechargement{
                // An empty reason text would leave two spaces in the sentence, which the
                // replacement reduces to one.
                QStringLiteral("Le serveur a répondu HTTP %1 %2 au lieu de l'installateur.").arg(statut).arg(texteStatut)
                    .replace(QStringLiteral("  "), QStringLiteral(" ")),
                {}};
        // Checked in memory before a byte is written. LancerLInstallation repeats the check on
        // what it reads back from the disk.
        VerifierSignature(octets);
        if (const QString erreur = EcrireInstallateur(fichier, octets); !erreur.isEmpty())
            throw TEchecTelechargement{QStringLiteral("L'installateur n'a pas pu être écrit sur le disque : ") + erreur,
                                       {}};
        fichier.close();
        taille = octets.size();
    } catch (const EExceptionInstallateurRefuse&) {
        fichier.close();
        SupprimerExecutable();
        if (FFicheMAJAuto)
            FFicheMAJAuto->EchecTelechargement();
        throw;
    } catch (const TEchecTelechargement& e) {
        fichier.close();
        SupprimerExecutable();
        // This always throws, so the function does not go on to the success path. The new
        // exception leaves the whole try statement and is not caught by the handler that follows.
        EchouerTelechargement(e.Constat, e.Detail);
    } catch (const Exception& e) {
        fichier.close();
        SupprimerExecutable();
        // Cancelled by the user, or abandoned because the program ends:
        // nothing to show, the journal says which.
        const auto* http = dynamic_cast<const EExceptionWinhttp*>(&e);
        // The stop is tested before the cancellation, so a download interrupted by the end of the
        // program is journalled as such even if the request reports itself cancelled.
        if (FinApplicationDemandee()) {
            JournaliserMaj(SJournalInformations, SJournalMajInterrompue.arg(VersionOfferte()));
        } else if (FAnnule || (http && http->Code() == ERROR_WINHTTP_OPERATION_CANCELLED)) {
            JournaliserMaj(SJournalInformations, SJournalMajAnnulee.arg(VersionOfferte()));
        } else {
            EchouerTelechargement(http ? ConstatWinhttp(*http) : e.Message(), http ? e.Message() : QString());
        }
        // Reached for a stop or a cancellation, because the other branch has thrown. The caller
        // gets false, and no error box follows.
        if (FFicheMAJAuto)
            FFicheMAJAuto->TelechargementAnnule();
        return false;
    }
    // Success is announced only if the file is still there after closing, since another program
    // may have removed it from the temporary folder in between.
    if (!QFileInfo::exists(FNomExecutable))
        EchouerTelechargement(QStringLiteral("L'installateur téléchargé a disparu du dossier temporaire."), {});
    JournaliserMaj(SJournalInformations, SJournalMajTelechargee.arg(VersionOfferte()).arg(taille),
                   SignatureInstallateurExigee(ClePublique) ? QStringLiteral("signature vérifiée")
                                                            : QStringLiteral("aucune clé configurée : signature non vérifiée"));
    if (FFicheMAJAuto)
        FFicheMAJAuto->FinTelechargement();
    return true;
}

void TMAJAuto::EchouerTelechargement(const QString& AConstat, const QString& ADetail)
{
    // The journal is written first and the dialog leaves its download state next, because the
    // throw ends the function. The technical detail is added to the message only when there is
    // one.
    JournaliserMaj(SJournalAvertissement, SJournalMajEchecTelechargement.arg(VersionOfferte(), AConstat), ADetail);
    if (FFicheMAJAuto)
        FFicheMAJAuto->EchecTelechargement();
    // The failure's box; its detail in words first, the client's code after.
    throw EExceptionEchecTelech(SEchecTelechargement + CRLF + CRLF + SDetails + CRLF + AConstat +
                                (ADetail.isEmpty() ? QString() : CRLF + ADetail));
}

void TMAJAuto::AnnulerTelechargement()
{
    if (!FAnnulation)
        return;
    // Set before the request is told to stop, so that the handler in TelechargeLaVersion already
    // sees it when the request fails. With no download under way, the function has returned above.
    FAnnule = true;
    // Held: the request under way may end, and take the last other
    // reference with it, while it is told.
    const std::shared_ptr<TAnnulationHttp> annulation = FAnnulation;
    annulation->Annuler();
}

QString TMAJAuto::VersionOfferte() const
{
    return FSWVersion.EnChaine();
}

void TMAJAuto::VerifierSignature(const QByteArray& AInstallateur) const
{
    if (!SignatureInstallateurExigee(ClePublique))
        return;
    // A missing signature and a wrong one get separate texts but the same exception type, so
    // callers treat both as a refusal. FSWSignature comes from the service's answer, not from the
    // download.
    if (FSWSignature.isEmpty()) {
        JournaliserMaj(SJournalAvertissement, SJournalMajSansSignature.arg(VersionOfferte()));
        throw EExceptionInstallateurRefuse(SInstallateurRefuse + CRLF + CRLF + SDetails + CRLF +
                                           SInstallateurSansSignature);
    }
    if (!SignatureInstallateurValide(AInstallateur, FSWSignature, ClePublique)) {
        JournaliserMaj(SJournalAvertissement, SJournalMajSignatureInvalide.arg(VersionOfferte()));
        throw EExceptionInstallateurRefuse(SInstallateurRefuse + CRLF + CRLF + SDetails + CRLF + SInstallateurNonSigne);
    }
}

QString TMAJAuto::SansCleDemande(const QString& ATexte) const
{
    const QString cle = MagicKeyMaj();
    // An empty key must be left out: replacing an empty string in a QString inserts the stars
    // between all the characters of the message.
    if (cle.isEmpty())
        return ATexte;
    return QString(ATexte).replace(cle, QStringLiteral("********"));
}

int32_t TMAJAuto::DelaiMaximumTelechargement() const
{
    // The time the largest allowed file takes at the lowest accepted rate. With 200,000,000 bytes
    // at 10,000 bytes per second, for example, the result is 20,000,000 ms. A rate of zero or less
    // gives the largest delay and avoids the division.
    const int64_t ms = DebitMinimal > 0 ? TailleMaximale * 1000 / DebitMinimal : int64_t(INT32_MAX);
    // The lower bound keeps a small size limit from giving less time than an ordinary request
    // gets, and the upper one keeps the result within 32 bits.
    return int32_t(std::clamp<int64_t>(ms, TRequeteHttp::DelaiMaximumParDefaut, INT32_MAX));
}

bool TMAJAuto::LancerLInstallation()
{
    // Checked again right before it becomes executable: the file on disk is
    // what runs.
    QFile fichier(FNomExecutable);
    QByteArray octets;
    bool lu = false;
    if (fichier.open(QIODevice::ReadOnly)) {
        // The size is tested before reading, so a file that has grown past the limit is not loaded
        // into memory. It then counts as unreadable, like one that could not be opened.
        lu = fichier.size() <= TailleMaximale;
        if (lu)
            octets = fichier.readAll();
        fichier.close();
    }
    // Removes the file, writes the journal entry and returns the exception without throwing it.
    // Each use therefore reads "throw echec(...)", which shows that control stops there.
    auto echec = [this](const QString& ACause) {
        SupprimerExecutable();
        JournaliserMaj(SJournalAnomalie, SJournalMajEchecLancement.arg(FNomExecutable), ACause);
        return EExceptionEchecTelech(SEchecInstallation);
    };
    if (!lu)
        throw echec(QStringLiteral("installateur illisible"));
    try {
        VerifierSignature(octets);
    } catch (const EExceptionInstallateurRefuse&) {
        SupprimerExecutable();
        throw;
    }
    // Execution is allowed to the owner alone, and only once the content read back has been
    // verified. The argument of echec is evaluated before its body runs, so errno is read before
    // the file is removed.
    if (::chmod(QFile::encodeName(FNomExecutable).constData(), 0700) != 0)
        throw echec(QString::fromLocal8Bit(std::strerror(errno)));
    // A single argument holds three fields, each ended by a semicolon: the mode, the program's
    // folder with a final slash, and the process number. For example "silencieux;/opt/app/;1234;".
    const QString parametres = QStringLiteral("silencieux;") + QCoreApplication::applicationDirPath() +
                               QStringLiteral("/;") + QString::number(QCoreApplication::applicationPid()) + u';';
    if (!Lanceur || !Lanceur(FNomExecutable, {parametres}))
        throw echec(QStringLiteral("le lancement a échoué"));
    // From here the installer belongs to the process just started. Without this flag the
    // destructor would delete the file while it is in use.
    FLance = true;
    JournaliserMaj(SJournalInformations, SJournalMajInstallateurLance.arg(FNomExecutable, parametres));
    if (const uint32_t attente = OptionsCommunProduits().majautoserviceweb.timersleep) {
        // A pause that keeps the event loop running.
        QEventLoop boucle;
        // The configured wait is limited to 60000 ms, one minute, and a value of 0 skips the
        // pause. The limit also keeps the conversion from unsigned to int in range.
        QTimer::singleShot(int(std::min<uint32_t>(attente, 60000)), &boucle, &QEventLoop::quit);
        TFinSurDemande fin(boucle);
        boucle.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

// ------------------------------------------------------------------ entry points

bool TMajLogicielSW::EnTest()
{
    return OptionsCommunProduits().majautoserviceweb.urltestactive;
}

QList<QHostAddress> TMajLogicielSW::AdressesHote(const QString& AHote, int ADelai)
{
    if (AHote.isEmpty())
        return {};
    // A literal address is returned as it is, with no lookup and no wait.
    if (const QHostAddress a(AHote); !a.isNull())
        return {a};
    QEventLoop boucle;
    QList<QHostAddress> adresses;
    bool fini = false;
    // The callback writes to local variables by reference. Giving boucle as the context object
    // ties it to this call, so it cannot run once the loop has been destroyed.
    const int id = QHostInfo::lookupHost(AHote, &boucle, [&](const QHostInfo& AInfo) {
        if (AInfo.error() == QHostInfo::NoError)
            adresses = AInfo.addresses();
        fini = true;
        boucle.quit();
    });
    QTimer::singleShot(ADelai, &boucle, &QEventLoop::quit);
    TFinSurDemande fin(boucle);
    if (!fini)
        boucle.exec(QEventLoop::ExcludeUserInputEvents);
    // The delay passed or the loop was ended early. The lookup is dropped because its result is no
    // longer wanted, and the empty list tells the caller that the name is not resolved.
    if (!fini)
        QHostInfo::abortHostLookup(id);
    return adresses;
}

bool TMajLogicielSW::RouteVers(const QHostAddress& AAdresse)
{
    // A datagram socket's connect only asks the routing table: nothing is
    // sent, and it fails at once when no route leads there.
    sockaddr_storage cible{};
    socklen_t taille = 0;
    if (AAdresse.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&cible);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(443);
        // Qt gives the IPv4 address as a number in host byte order, hence htonl. The IPv6 bytes
        // below are already in network order and are copied unchanged.
        v4->sin_addr.s_addr = htonl(AAdresse.toIPv4Address());
        taille = sizeof(sockaddr_in);
    } else if (AAdresse.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&cible);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(443);
        const Q_IPV6ADDR octets = AAdresse.toIPv6Address();
        std::memcpy(&v6->sin6_addr, &octets, sizeof(octets));
        bool numero = false;
        // A link-local address needs its interface. The scope may be written as a number, such as
        // "2", or as a name, such as "eth0", which is then looked up; an address without a scope
        // ends with 0.
        const uint32_t scope = AAdresse.scopeId().toUInt(&numero);
        v6->sin6_scope_id = numero ? scope : uint32_t(QNetworkInterface::interfaceIndexFromName(AAdresse.scopeId()));
        taille = sizeof(sockaddr_in6);
    } else {
        // Any other protocol has no socket address to test, so it counts as unreachable.
        return false;
    }
    const int s = ::socket(cible.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&cible), taille) == 0;
    ::close(s);
    return ok;
}

bool TMajLogicielSW::SystemeConnecte(const QList<QHostAddress>& AAdresses)
{
    // The service's addresses known: connected when one can be reached
    // (on a machine whose only network is loopback, a service there is).
    if (!AAdresses.isEmpty())
        return std::any_of(AAdresses.begin(), AAdresses.end(), [](const QHostAddress& A) { return RouteVers(A); });
    // Unknown: connected when an interface beside loopback is up.
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) && !(f & QNetworkInterface::IsLoopBack) &&
            !i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

QString TMajLogicielSW::AdresseService()
{
    // In test mode the test address replaces the normal one, setting included. The run, the
    // connection check and the journal all take the address from here.
    const auto& options = OptionsCommunProduits().majautoserviceweb;
    return options.urltestactive ? options.urltest : AdresseServiceMajParDefaut();
}

bool TMajLogicielSW::InternetConnected()
{
    const QList<QHostAddress> adresses = AdressesHote(QUrl(AdresseService()).host());
    // Stricter than SystemeConnecte alone: without a resolved address the answer is no, even with
    // an interface up, because the service could not be called anyway.
    return !adresses.isEmpty() && SystemeConnecte(adresses);
}

bool TMajLogicielSW::MAJAuto(bool AAutorisation, bool ALancement, const TypeVersion& AVersion,
                             TypeMajOptionsRecherche AOptionsRecherche)
{
    // The conditions are tested from the cheapest to the most expensive, the network lookup last.
    // The stored choice and the connection are tested at launch only; a search started by hand
    // goes on and reports its own network errors.
    if (!AAutorisation)
        return false;
    // Nothing is downloaded or run by a service: no one could answer. A
    // run that needs another version says so in the journal.
    if (ModeSansAffichage()) {
        IPtr<IInformationApplication> info;
        // Both versions are brought to four components before the comparison, so that a different
        // number of components is not reported as another version. Nothing is written when the
        // exact version is already running.
        if (AOptionsRecherche.Contient(TypeMajOptionRecherche::MajOR_VersionExacte) &&
            TryGetInformationApplication(info) &&
            TypeVersion::Create(info->GetVersion(), 4).Numeros != TypeVersion::Create(AVersion, 4).Numeros)
            JournaliserMajSansAffichage(info->GetVersion(), AVersion);
        return false;
    }
    // An attempt that does not start says why, in the journal only.
    if (!ExecutableSurVolumeLocal()) {
        JournaliserMaj(SJournalInformations, SJournalMajNonRecherchee.arg(SJournalMajVolumeDistant));
        return false;
    }
    if (ALancement && !LireMAJAutomatique()) {
        JournaliserMaj(SJournalInformations, SJournalMajNonRecherchee.arg(SJournalMajAlerteDesactivee));
        return false;
    }
    if (ALancement && !InternetConnected()) {
        JournaliserMaj(SJournalInformations,
                       SJournalMajNonRecherchee.arg(SJournalMajHorsLigne.arg(AdresseJournalMaj(AdresseService()))));
        return false;
    }
    try {
        // The run lives inside the try block. When an exception leaves it, its destructor has
        // closed the dialog and removed an installer that was not started before a handler opens
        // its box.
        TMAJAuto maj(ALancement, AVersion, AOptionsRecherche);
        return maj.MettreAJour();
    } catch (const EExceptionControleVersionNonProduite&) {
        // Journalled by the run; a version never produced is not shown.
    } catch (const EExceptionInstallateurRefuse& e) {
        // A refusal is a warning: a box of its own title (the simple-message
        // service has no warning kind).
        AfficherMessageSimple(true, e.Message(), STitreMajRefusee, GMS_Dialogue, BMS_OK);
    } catch (const EExceptionMauvaiseConnection& e) {
        // At launch an unreachable service stays silent, since AppelerService has already
        // journalled it. Other errors are shown below even at launch.
        if (!ALancement)
            AfficherMessageSimple(true, e.Message(), QString(), GMS_Information, BMS_OK);
    } catch (const Exception& e) {
        AfficherMessageSimple(true, e.Message(), QString(), GMS_Information, BMS_OK);
    }
    return false;
}

} // namespace sorv
