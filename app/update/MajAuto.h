#pragma once
// Automatic update: one SOAP call asks the maker's update service which
// installer matches the version wanted; when a newer one is offered the
// dialog shows it, the installer is downloaded with its progress, checked
// against the maker's public key, and started silently with the program's
// folder and process id so that the caller can end the program.

#include "core/object/SysUtils.h"
#include "core/types/TypeInfo.h"
#include "core/types/TypeVersion.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sorv {

class TAnnulationHttp;

enum class TypeMajOptionRecherche : uint8_t {
    MajOR_VersionSuperieure = 0,
    MajOR_VersionExacte = 1,
};
SORV_TYPEINFO_ENUM(TypeMajOptionRecherche, "MajOR_VersionSuperieure", "MajOR_VersionExacte")
using TypeMajOptionsRecherche = TEnsemble<TypeMajOptionRecherche>;

SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionControleVersion, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionControleVersionNonProduite, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionMauvaiseConnection, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionCreationXmlDemande, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionReceptionXml, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionEchecTelech, Exception)
// An installer refused for its signature (none, or not the maker's): a
// warning to the user, not a failure of the network.
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionInstallateurRefuse, EExceptionEchecTelech)
// A fault answered by the service itself, with the service's own words.
class EExceptionServiceMaj : public Exception {
    SORV_EXCEPTION(EExceptionServiceMaj, Exception)
    EExceptionServiceMaj() = default;
    EExceptionServiceMaj(const QString& AMessage, const QString& AMessageServeur)
        : Exception(AMessage), FMessageServeur(AMessageServeur)
    {
    }
    const QString& MessageServeur() const { return FMessageServeur; }

private:
    QString FMessageServeur;
};

inline const QString SErreurMaj = QStringLiteral("Une erreur est survenue pendant la mise à jour du logiciel.");
inline const QString SDemandeXmlNonCreee = QStringLiteral("La demande xml au service web n' pas été créée. ");
inline const QString SMessageDuServeur = QStringLiteral("Message du serveur : ");
inline const QString SReponseXmlInvalide = QStringLiteral("La réponse xml n'est pas valide. ");
inline const QString SPasConnecteInternet = QStringLiteral("Vous n'êtes pas connecté à Internet.");
inline const QString SDnsInconnu =
    QStringLiteral("Votre serveur DNS ne connaît pas l'adresse %s.\r\nVeuillez contacter votre administrateur réseau.");
inline const QString SServiceIndisponible = QStringLiteral(
    "Ce service est momentanément indisponible.\r\nRéessayez ultérieurement ou contactez notre service après-vente "
    "par e-mail (vous recevrez une réponse sous 24h00).\r\nMerci de votre compréhension.");
inline const QString SDetails = QStringLiteral("Détails : ");
inline const QString SControleVersion = QStringLiteral("Probleme de contrôle de version avant Mise à Jour du logiciel");
inline const QString SVersionNonProduite = QStringLiteral("Vous executez une version qui n'a pas été produite !");
inline const QString SFichierGuidImpossible = QStringLiteral("Impossible de créer le fichier GUID d'installation");
inline const QString SEchecTelechargement =
    QStringLiteral("Une erreur est survenue lors du téléchargement de la nouvelle version du logiciel.");
inline const QString SEchecInstallation =
    QStringLiteral("Une erreur est survenue lors de l'installation de la nouvelle version du logiciel.");
// A signature that does not verify against the configured key (another
// key's, or an installer altered since it was signed).
inline const QString SInstallateurNonSigne =
    QStringLiteral("La signature de la nouvelle version du logiciel n'est pas valide.");
// A configured key and an answer without a signature.
inline const QString SInstallateurSansSignature = QStringLiteral(
    "La nouvelle version du logiciel n'est pas signée : elle ne peut pas être installée.");
// The title of the box that refuses an installer, and its first line: the
// download itself went well.
inline const QString STitreMajRefusee = QStringLiteral("Avertissement : mise à jour refusée");
inline const QString SInstallateurRefuse =
    QStringLiteral("La nouvelle version du logiciel a été téléchargée, mais elle ne peut pas être installée.");

// The update's outcomes in the event journal ("Interne" category, which
// every journal has, level 1), one entry each, in words of what happened.
// Never the request key; addresses without user information or query.
inline const QString SCategorieJournalMaj = QStringLiteral("Interne");
inline const QString SJournalMajProposee = QStringLiteral("Mise à jour proposée : version %1, %2");
inline const QString SJournalMajPropositionFermee =
    QStringLiteral("Mise à jour non téléchargée : proposition fermée par l'opérateur (version %1)");
inline const QString SJournalMajPropositionArret =
    QStringLiteral("Mise à jour non téléchargée : proposition fermée par l'arrêt du programme (version %1)");
inline const QString SJournalMajTelechargee = QStringLiteral("Mise à jour téléchargée : version %1, %2 octets");
inline const QString SJournalMajEcartee = QStringLiteral(
    "Mise à jour écartée par l'opérateur : installateur téléchargé supprimé sans être lancé (version %1)");
inline const QString SJournalMajEcarteeArret = QStringLiteral(
    "Mise à jour écartée par l'arrêt du programme : installateur téléchargé supprimé sans être lancé (version %1)");
inline const QString SJournalMajSansSignature =
    QStringLiteral("Mise à jour refusée : installateur sans signature (version %1)");
inline const QString SJournalMajSignatureInvalide =
    QStringLiteral("Mise à jour refusée : signature de l'installateur invalide ou d'une autre clé (version %1)");
inline const QString SJournalMajEchecTelechargement =
    QStringLiteral("Échec du téléchargement de la mise à jour (version %1) : %2");
inline const QString SJournalMajAnnulee =
    QStringLiteral("Téléchargement de la mise à jour annulé par l'opérateur (version %1)");
inline const QString SJournalMajInterrompue =
    QStringLiteral("Téléchargement de la mise à jour interrompu par l'arrêt du programme (version %1)");
inline const QString SJournalMajFauteService = QStringLiteral("Le service de mise à jour a répondu une erreur : %1");
inline const QString SJournalMajServiceInjoignable = QStringLiteral("Service de mise à jour injoignable (%1) : %2");
inline const QString SJournalMajReponseIllisible =
    QStringLiteral("Réponse du service de mise à jour illisible (%1)");
inline const QString SJournalMajAucune =
    QStringLiteral("Aucune mise à jour proposée par le service (version en service %1)");
inline const QString SJournalMajDejaEnService =
    QStringLiteral("Aucune mise à jour : la version proposée %1 est déjà en service");
inline const QString SJournalMajAutreVersion =
    QStringLiteral("Mise à jour ignorée : le service propose la version %1, version demandée %2");
inline const QString SJournalMajPlusAncienne =
    QStringLiteral("Aucune mise à jour : la version en service %1 est plus récente que la version proposée %2");
inline const QString SJournalMajNonRecherchee = QStringLiteral("Mise à jour automatique non recherchée : %1");
inline const QString SJournalMajAlerteDesactivee =
    QStringLiteral("avertissement au démarrage désactivé par l'opérateur");
inline const QString SJournalMajVolumeDistant = QStringLiteral("programme lancé depuis un volume distant");
inline const QString SJournalMajHorsLigne = QStringLiteral("service injoignable (%1)");
inline const QString SJournalMajInstallateurLance = QStringLiteral("Installateur de la mise à jour lancé : %1 %2");
inline const QString SJournalMajEchecLancement = QStringLiteral("Échec du lancement de l'installateur : %1");
inline const QString SJournalMajSansAffichage =
    QStringLiteral("Mise à jour automatique impossible sans affichage : version %1, version demandée %2");
inline const QString SConfigTestMaj = QStringLiteral("CONFIG TEST DE LA MISE A JOUR AUTO : Voir Options Dynamiques");
inline const QString SVersionInconnue = QStringLiteral("Version inconnue");
inline const QString SValeurSessionMaj = QStringLiteral("MAJ Automatique");

// The request key, a setting of the machine part with the former built-in
// value as default; the service's address likewise.
inline const QString SCheminReglagesMaj = QStringLiteral("MiseAJour");
inline const QString SClefMagicKey = QStringLiteral("MagicKey");
inline const QString SClefAdresseServiceMaj = QStringLiteral("AdresseService");
inline const QString SMagicKeyParDefaut = QStringLiteral("Qk7RpLz2WnB8xTd4HvJ6mYc3FsG9aKe5");
inline const QString SAdresseServiceMajParDefaut = QStringLiteral("https://maj.korvane.invalid/soapInfos.php");
inline const QString SEspaceServiceMaj = QStringLiteral("urn:InfosDynamiques");
inline const QString SActionSoapMaj = QStringLiteral("urn:InfosDynamiques-InfosDynamiquesPort#DemanderURLMiseAJour");

// The maker's public key for the installer's signature (PEM, or its base64
// body on one line): a setting of the machine part, none by default.
inline const QString SClefClePubliqueMaj = QStringLiteral("ClePubliqueInstallateur");

QString MagicKeyMaj();
QString AdresseServiceMajParDefaut();
// The configured key in PEM; empty when none is configured.
QByteArray ClePubliqueMajAuto();

// What the request carries.
struct TypeDemandeMaj {
    QString Produit;
    QString Composant;
    QString Langue;
    TypeVersion Version;
    QString MagicKey;
    bool Test = false;
};

// What the answer gave.
struct TypeReponseMaj {
    QString UrlDetailMAJ;
    QString UrlMAJ;
    QString VersionCommerciale;
    QString DateMAJ;
    TypeVersion Version;
    // Ed25519 over the installer's bytes (raw); empty when absent.
    QByteArray Signature;
};

// The "DemandeUrlMaj" document; raises EExceptionCreationXmlDemande.
QByteArray ConstruireDemandeMaj(const TypeDemandeMaj& ADemande);
// Reads a "MiseAJour" document; another root leaves everything empty; a
// text that does not parse raises EExceptionReceptionXml.
TypeReponseMaj LireReponseMaj(const QByteArray& ATexte);
// The SOAP envelope around a request document, and the answer document out
// of the service's envelope (a fault raises EExceptionServiceMaj with the
// fault's text; a malformed envelope EExceptionReceptionXml).
QByteArray EnveloppeSoapMaj(const QByteArray& ADemande);
QByteArray ReponseSoapMaj(const QByteArray& AEnveloppe);

// The service's remotable objects: each carries one XML document as text.
struct TDemandeInfos {
    QString FDemande;
};
struct TReponseInfos {
    QString FReponse;
};

// The service's port, bound directly to an https address; of its
// operations only the update request is called.
class InfosDynamiquesPortType {
public:
    static constexpr const char* IID = "{42A5DFDE-561A-24AF-F289-DA27D2E6687B}";
    explicit InfosDynamiquesPortType(const QString& AAdresse) : FAdresse(AAdresse) {}
    // A fault raises EExceptionServiceMaj; any other failure (another
    // status, an answer that is not an envelope) an Exception of its own.
    TReponseInfos DemanderURLMiseAJour(const TDemandeInfos& ADemande);

private:
    QString FAdresse;
};

// True when the offered version is to be installed; raises
// EExceptionControleVersion(NonProduite) as the rule says.
bool MiseAJourProposee(const TypeVersion& ACourante, const TypeVersion& AProposee, const QString& AComposant,
                       const QString& AProduit, TypeMajOptionsRecherche AOptions);

// Asked for an exact version, only that version is installed: another
// would leave the program as far from its server as before.
bool VersionOfferteAcceptee(const TypeVersion& ADemandee, const TypeVersion& AOfferte,
                            TypeMajOptionsRecherche AOptions);

// The text of a connection failure (see TMAJAuto::Diagnostic).
QString DiagnosticConnexion(bool AConnecte, bool AHoteResolu, bool ASiteJoignable, const QString& AHote,
                            const QString& AMessage);

bool LireMAJAutomatique();
void EcrireMAJAutomatique(bool AValeur);

// One entry of the update in the event journal (nothing without one).
void JournaliserMaj(const QString& APriorite, const QString& ATexte, const QString& ADetail = {});
// A run without a display (a service, headless) that will not update:
// the running version and the one wanted.
void JournaliserMajSansAffichage(const TypeVersion& ACourante, const TypeVersion& ADemandee);
// An address as the journal shows it: without user information or query.
QString AdresseJournalMaj(const QString& AAdresse);

// The dialog as the run sees it; the window itself lives in ui/.
class IFicheMajAuto {
public:
    virtual ~IFicheMajAuto() = default;
    virtual void SetAlerteMaj(bool AValeur) = 0;
    virtual bool AlerteMaj() const = 0;
    // An update is offered: the version line, the date text, the detail link.
    virtual void PreparerMiseAJour(const QString& ALigneVersion, const QString& ADate, const QString& ALien) = 0;
    // Nothing newer (mode 3): the installed line.
    virtual void PreparerAJour(const QString& ALigneInstallee) = 0;
    // 6 (yes) when closed after a successful download.
    virtual int32_t ShowModal() = 0;
    // The download's steps.
    virtual void DebutTelechargement() = 0;
    virtual void FinTelechargement() = 0;
    virtual void EchecTelechargement() = 0;
    // The download was cancelled (the dialog asked it): back to the offer.
    virtual void TelechargementAnnule() = 0;
    virtual void Progression(int64_t AOctets, int64_t ATotal) = 0;

    // Set by the run: the main button asks for the download (true when it
    // succeeded); the check box reports its state; the user cancels the
    // download under way (its cancel button, its close).
    std::function<bool()> SurLancerTelechargement;
    std::function<void(bool)> SurAlerteMaj;
    std::function<void()> SurAnnulerTelechargement;
};

using TFabriqueFicheMajAuto = std::function<std::unique_ptr<IFicheMajAuto>()>;
// The developer's warning that the test address is in use, a system box in
// window mode; none set: nothing is shown.
using TAvertissementMajAuto = std::function<void(const QString& ATexte)>;
void DefinirAvertissementMajAuto(TAvertissementMajAuto AAvertir);
void DefinirFabriqueFicheMajAuto(TFabriqueFicheMajAuto AFabrique);
bool FabriqueFicheMajAutoDefinie();

// The gauge position of a progress report: bytes x 100 / total, 0 when the
// total is not positive.
int32_t PositionProgressionMaj(int64_t AOctets, int64_t ATotal);

// The download's progress, told to the dialog. The download already runs
// in an event loop, so the dialog keeps painting between reports.
class TStatutProgressionCallBack {
public:
    explicit TStatutProgressionCallBack(IFicheMajAuto* ACible) : FCible(ACible) {}
    void OnProgress(int64_t AOctets, int64_t ATotal)
    {
        if (FCible)
            FCible->Progression(AOctets, ATotal);
    }

private:
    IFicheMajAuto* FCible;
};

class TMAJAuto : public TObject {
    SORV_CLASSE(TMAJAuto, TObject)

    TMAJAuto(bool ALancement, const TypeVersion& AVersion, TypeMajOptionsRecherche AOptionsRecherche);
    ~TMAJAuto() override;

    bool MettreAJour();
    void DemanderUrlMaj();
    bool TelechargeLaVersion();
    bool LancerLInstallation();
    void OnClickLancerTelech();
    void OnMouseUpAlerteMaj();
    // Ends the download under way at once, as cancelled: no file stays,
    // TelechargeLaVersion answers false. Nothing when none runs.
    void AnnulerTelechargement();

    // The request as this run sends it.
    TypeDemandeMaj Demande() const;

    QString FUrlServiceWeb;
    TypeVersion FVersion;
    QString FSWUrlDetailMAJ, FSWUrlMAJ, FSWVersionCommerciale, FSWDateMAJ;
    TypeVersion FSWVersion;
    QByteArray FSWSignature;
    QString FNomExecutable;
    TypeMajOptionsRecherche FOptionsRecherche;
    bool FLancement = false;
    std::unique_ptr<IFicheMajAuto> FFicheMAJAuto;
    std::unique_ptr<TStatutProgressionCallBack> FStatutProgression;
    bool FTelechargementOK = false;

    // Where the installer goes, and the key its signature is checked
    // against (none: not checked; set: a signature is required).
    QString DossierTemporaire;
    QByteArray ClePublique;
    // Starts the checked installer; default: a detached process.
    std::function<bool(const QString& AProgramme, const QStringList& AArguments)> Lanceur;
    // The installer's size cap.
    int64_t TailleMaximale = 512LL * 1024 * 1024;
    // Its download is left when fewer than OctetsInactivite bytes arrive
    // within DelaiInactivite (ms), and in all once the cap would have come
    // at DebitMinimal bytes a second: a stalled or trickling server is left
    // within 30 s, a slow one waited for.
    int32_t DelaiInactivite = 30000;
    int64_t OctetsInactivite = 1024;
    int64_t DebitMinimal = 64 * 1024;
    // The whole download's limit (ms), from the cap and the rate.
    int32_t DelaiMaximumTelechargement() const;

private:
    QByteArray AppelerService(const QByteArray& ADemande);
    // Raises EExceptionInstallateurRefuse, journalled, when the signature
    // is refused.
    void VerifierSignature(const QByteArray& AInstallateur) const;
    // The version rule, its outcome journalled when nothing is offered.
    bool Proposee(const TypeVersion& ACourante, const QString& AComposant, const QString& AProduit);
    // The dialog's end without a start of the installer, journalled.
    void JournaliserFinDialogue();
    // A failed download: journalled, the dialog told, raised for its box.
    [[noreturn]] void EchouerTelechargement(const QString& AConstat, const QString& ADetail);
    // The request key out of a text the service sent back.
    QString SansCleDemande(const QString& ATexte) const;
    QString VersionOfferte() const;
    void SupprimerExecutable();
    bool FLance = false;
    // The download under way, and whether the user cancelled it.
    std::shared_ptr<TAnnulationHttp> FAnnulation;
    bool FAnnule = false;
};

class TMajLogicielSW {
public:
    static bool MAJAuto(bool AAutorisation, bool ALancement, const TypeVersion& AVersion,
                        TypeMajOptionsRecherche AOptionsRecherche);
    static bool EnTest();
    // The service's address: the developer's test one when it is active,
    // else the setting's.
    static QString AdresseService();
    // The system can reach the service: its host name resolves and one of
    // its addresses has a route.
    static bool InternetConnected();
    // The system has a route to one of the addresses; none given: an
    // interface beside loopback is up.
    static bool SystemeConnecte(const QList<QHostAddress>& AAdresses);
    static bool RouteVers(const QHostAddress& AAdresse);
    // The host name's addresses, resolved within the time-out (an address
    // is its own).
    static QList<QHostAddress> AdressesHote(const QString& AHote, int ADelai = 5000);
};

} // namespace sorv
