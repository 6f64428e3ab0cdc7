#pragma once
// The common layer of the application object: the platform checks at start
// (system and Qt versions from a table, the XML self-test), the interlocutor
// manager and the default commit mode, the one-shot service switches, the
// display of database errors, and the write-rights check of the shared
// data folder that the graphical layer runs at launch.
//
// SEAM: the graphical layer (ui/) derives from this class: it registers the
// skinned message stack before the inherited Initialiser, shows texts in
// the trace window (AfficherTexte), calls VerifierDroitsDossierDonnees from
// its LancerApplication before the inherited one, and overrides
// CorrigerDroitsDossier with the Windows-configuration run.

#include "app/layers/ApplicationDBKorvane.h"
#include "core/services/ModeCommitIntf.h"

#include <QHash>
#include <QList>

namespace sorv {

inline const QString STitreErreurBase = QStringLiteral("Erreur Base de données");
inline const QString SDetailResultat = QStringLiteral("Détail :");
inline const QString SServicesXMLIntrouvables = QStringLiteral(
    "Les services XML (libxml2) sont introuvables ou trop anciens.\r\n"
    "Veuillez installer les mises à jour du système, ou une version plus récente de libxml2.");
inline const QString SErreurSelectionXML = QStringLiteral("Erreur IDOMNodeSelect");
inline const QString SQuestionDroitsDossier = QStringLiteral(
    "Vous devez avoir les droits en écriture sur le dossier \"%s\" pour continuer.\r\n"
    "Voulez-vous corriger les droits sur ce dossier en tant qu'administrateur Windows ?");
inline const QString STitreAttributionDroits = QStringLiteral("Attribution des droits");
inline const QString SDroitsInsuffisants = QStringLiteral("Droits insuffisants");

// The text of a result tree: its message, then its children's messages
// under "Détail :".
void FormaterResultat(IResultat* AResultat, QString& ATexte);
QString FormaterResultat(IResultat* AResultat);

// One row of the version table: the component must be at least Minimum.
struct TypeExigenceVersion {
    QString Composant;
    QString Minimum;
    QString Message;
};
// "Linux" (the kernel), "Qt" (the run-time library), "libxml2".
const QList<TypeExigenceVersion>& ExigencesVersions();
// The message of the first row not met; a component whose version is not
// known is not checked.
QString MessageExigenceVersion(const QHash<QString, QString>& AVersions,
                               const QList<TypeExigenceVersion>& AExigences = ExigencesVersions());

// The fix asked of the Windows-configuration run.
struct TypeDemandeDroitsDossier {
    QString Titre;
    QString Dossier;
};

// The default commit mode: never in commit mode.
class TModeCommitApplication : public TObjetInterfacable, public virtual IModeCommit {
    SORV_CLASSE(TModeCommitApplication, TObjetInterfacable)
    SORV_INTERFACES(IModeCommit)
    TModeCommitApplication() : TObjetInterfacable(true) {}
    bool ModeCommit() override { return false; }
};

class TApplicationCommuneKorvane : public TApplicationDBKorvane {
    SORV_CLASSE(TApplicationCommuneKorvane, TApplicationDBKorvane)

    TApplicationCommuneKorvane() = default;

    bool TraiterLigneDeCommande() override;
    void Initialiser() override;
    void LancerApplication() override;
    void Finaliser() override;
    void AfficherErreurBase(IErreur* AErreur) override;
    // Without the rights to install a service, the program starts itself
    // again elevated with the one-shot switches and waits 5 s at most;
    // with them, the base step runs here.
    void InstallerServiceNT() override;
    void DesinstallerServiceNT() override;
    using TApplicationDBKorvane::InstallerServiceNT;

    // The arguments of the elevated start.
    QStringList ArgumentsInstallationElevee();
    QStringList ArgumentsDesinstallationElevee();

    // A text a product may add; none here.
    virtual QString TexteSupplementaire();

    // Raise to end the start when the system is too old.
    virtual void VerifierVersionWindows();
    virtual void VerifierMSXML();

    // The versions of this system's components (see ExigencesVersions).
    virtual QHash<QString, QString> VersionsSysteme() const;

    // The exclusive mode of the record store, through the service when one
    // is registered. Kind 0: a service is registered; 1: the connection holds
    // the exclusive mode; 2: another client holds it. Any other kind: false.
    virtual bool EtatModeExclusif(uint8_t AGenre, uint32_t AIdentConnexion = 0);
    // Hooks for a product; the first forwards to the second (true).
    virtual bool ModeExclusifAutorise();
    virtual bool ModeExclusifPossible();
    virtual void ModeExclusifChange();

protected:
    // True when installing a service needs the elevated start (not root).
    virtual bool InstallationElevee() const;
    // The XML self-test itself; any exception is a failure.
    virtual void AutoTestXML();
    // When the shared data folder cannot be written: the question (answered
    // No in service mode), the fix, a second test, "Droits insuffisants".
    void VerifierDroitsDossierDonnees();
    // The elevated fix; nothing until the Windows-configuration run exists.
    virtual void CorrigerDroitsDossier(const TypeDemandeDroitsDossier& ADemande);
};

// The current application object as a TApplicationCommuneKorvane; raises
// EInvalidCast when it is not one.
TApplicationCommuneKorvane* GetApplicationCommuneKorvane();

} // namespace sorv
