#pragma once
// The relay's connection sequence towards the main server: a small state
// machine advanced one step at a time from the idle event, on the main
// thread. It connects the relay link to the main server, identifies (the
// guest "INV" with an empty password, extended by "SPR" and its password),
// and once the link is logged in activates the listener. The link's events
// move it through SetEtat.
//
//   0 start again       4 connected            8 identification sent
//   1 choose a server   5 host record / refusal 9 logged in
//   2 connect           6 waiting for a password 10 activate the listener
//   3 connecting        7 identify              11 serving
//
// Without a display (service mode) nothing waits on a dialog: the address,
// port and password come from the program's start, a refused connection or
// login is tried again after a growing pause, and a version mismatch is
// only reported.

#include "core/invoke/Crochets.h"
#include "core/object/ObjetInterfacable.h"
#include "core/services/ServicesRelaisIntf.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "store/credentials/LoginChiffre.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace sorv {

class TKorClientRelais;
class TObject;
struct IGestionClientDonnees;

inline const QString SVersionRelaisInferieureDistant = QStringLiteral(
    "Version du relais inférieure à celle du serveur.\r\nLa mise à jour automatique est impossible à partir "
    "d'un raccourci, seule une installation manuelle permet la mise à jour d'un relais partagé.");
inline const QString SVersionRelaisInferieure = QStringLiteral(
    "Versions du serveur et du relais incompatibles, version du relais inférieure à celle du serveur.");
inline const QString SVersionRelaisSuperieure = QStringLiteral(
    "Versions du serveur et du relais incompatibles, version du relais supérieure à celle du serveur.");
inline const QString SVersionDuRelais = QStringLiteral("Version du relais : ");
// Without a display the link logs in as the guest extended by the supervisor.
inline const QString SLoginInviteRelais = QStringLiteral("INV");
inline const QString SLoginSuperviseurRelais = QStringLiteral("SPR");
inline const QString SVersionDuServeur = QStringLiteral("Version du serveur : ");
// Journalled when the sequence starts again from the beginning, with why.
inline const QString SRetourSequence = QStringLiteral("Connexion au serveur principal reprise au début : ");
// Journalled, as information, when the relay stops on request.
inline const QString SArretDemande = QStringLiteral("Arrêt du relais demandé");
// Journalled, as an anomaly, when the relay ends because it could not listen.
inline const QString SArretEchecEcoute = QStringLiteral("Arrêt du relais, écoute impossible");
inline const QString SLienFermeALArret = QStringLiteral(" : connexion au serveur principal fermée");

// The listener's activation, as the sequence asks for it (the listener's
// administration service).
using TActivationEcoute = std::function<void()>;

// The windows as the sequence drives them: the main window, the
// client-connection window (the server choice) and the password dialog.
// The default has none (the relay without a display); window mode gives
// its own through SetFenetres.
class TFenetresSequence {
public:
    virtual ~TFenetresSequence() = default;
    // Restore the application, hide the main window, show the
    // client-connection window, hide the password dialog.
    virtual void AfficherChoixServeur() {}
    // Show the main window, enabled or not, and hide the choice window.
    virtual void AfficherFichePrincipale(bool /*AActive*/) {}
    // Show the password dialog, input allowed or not.
    virtual void AfficherDialogueMotDePasse(bool /*ASaisie*/) {}
    virtual void MasquerDialogueMotDePasse() {}
    // The dialog is freed before the windows at the end.
    virtual void LibererDialogueMotDePasse() {}
    virtual bool FichePrincipaleExiste() const { return false; }
};

class TPersonnalisationRelais : public TObjetInterfacable,
                                public virtual IPersonnalisationRelais,
                                public virtual IGestionVerificationMDPReseau {
    SORV_CLASSE(TPersonnalisationRelais, TObjetInterfacable)
    SORV_INTERFACES(IPersonnalisationRelais, IGestionVerificationMDPReseau)

    TPersonnalisationRelais();
    ~TPersonnalisationRelais() override;

    virtual void AfficherAPropos() = 0;
    virtual QString GetTitreFichePrincipale() = 0;

    // The idle step; clears ADone whenever it changed the state.
    void AvancerConnexion(TObject* ASender, bool& ADone);
    // The main-server module whose relay link the sequence drives (nil to
    // let it go).
    void SetGestionClientDonnees(IGestionClientDonnees* AGestion);
    void SetActivationEcoute(TActivationEcoute AActivation) { FActivationEcoute.Installer(std::move(AActivation)); }
    // The extended password of the service run, read by the program from its
    // protected file (never from the command line).
    void SetMotDePasseService(const TypeMotDePasseChiffre& AMotDePasse) { FMotDePasseService = AMotDePasse; }
    void LibererDialogueMotDePasse();
    // The windows' side of the sequence; nil for none.
    void SetFenetres(std::unique_ptr<TFenetresSequence> AFenetres);
    TFenetresSequence& Fenetres() const { return *FFenetres; }
    // The refresh of the service identity once the credentials are known
    // (the application's).
    void SetConfigurationService(std::function<void()> AConfiguration)
    {
        FConfigurerServiceNT.Installer(std::move(AConfiguration));
    }
    // Told once the link has logged in.
    void SetSurConnexion(std::function<void()> ASurConnexion) { FSurConnexion.Installer(std::move(ASurConnexion)); }
    // The relay stops (a signal, the service's stop, the window closed, or
    // a listener that cannot start, whose cause is given): journalled once,
    // as a stop asked for or as a failure; the link's end that follows is
    // no loss.
    void SignalerArret(const QString& ACauseEchec = {});

    // IPersonnalisationRelais
    void SetEtat(uint8_t AEtat) override;
    bool VerifierVersionServeur(const TypeVersion& AVersion, bool& AEnCours) override = 0;
    void VerifierReconnexionAutomatique() override;

    // IGestionVerificationMDPReseau: the password dialog's verifier.
    void GetUtilisateurPropose(QString& APremier, QString& ASecond, bool& AIndicateur) override;
    void ValiderIdentifiants(const QString& ALogin, const QString& AMotDePasse) override;
    void AnnulerIdentification() override;

    uint8_t Etat() const { return FEtat; }
    // Pause before the next attempt after a refused connection or login, in
    // milliseconds: 1 s doubling up to 60 s, back to none after a login.
    int32_t PauseAvantTentative() const;
    int32_t Echecs() const { return FEchecs; }
    // Milliseconds of a monotonic clock; replaceable in tests.
    void DefinirHorloge(std::function<int64_t()> AHorloge) { FHorloge.Installer(std::move(AHorloge)); }
    // Whether the program runs without a display; by default the frame's answer.
    void DefinirSansAffichage(std::function<bool()> ASansAffichage)
    {
        FSansAffichage.Installer(std::move(ASansAffichage));
    }

protected:
    bool SansAffichage() const;
    // True when a message box is open (nothing advances then but state 0).
    virtual bool MessageAffiche() const;

private:
    int64_t Maintenant() const;
    // False while the pause after a failure runs (a timer wakes the loop).
    bool PauseEcoulee();
    void Connecter();
    void Identifier();
    void ActiverEcoute();
    // State 5: the main server's server profiles; False when asking raised
    // (the sequence is then back at 0) or the sequence moved meanwhile. An
    // error result answers True: the login goes on.
    bool DemanderProfilsServeurs();
    // SetEtat with the reason of a return to 0, journalled once per cause.
    void ChangerEtat(uint8_t AEtat, const QString& ACause);
    void JournaliserRetour(const QString& ACause);
    // State 0: the link's discovery (or its wait for the server's call) again.
    void ActiverSelonModeConnexion();

    TKorClientRelais* Lien() const;

    uint8_t FEtat = 0;
    IPtr<IGestionClientDonnees> GestionClientDonnees;
    TCrochet<void()> FActivationEcoute;
    TypeMotDePasseChiffre FMotDePasseService;
    int32_t FEchecs = 0;
    int64_t FProchaineTentative = 0;
    QString FDerniereCause;
    bool FArret = false;
    std::unique_ptr<QTimer> FReveil;
    std::unique_ptr<TFenetresSequence> FFenetres = std::make_unique<TFenetresSequence>();
    TCrochet<void()> FConfigurerServiceNT;
    TCrochet<void()> FSurConnexion;
    TCrochet<int64_t()> FHorloge;
    TCrochet<bool()> FSansAffichage;
};

// The product's variant: about box, titles and the version rule.
class TPersonnalisationRelaisSorv : public TPersonnalisationRelais {
    SORV_CLASSE(TPersonnalisationRelaisSorv, TPersonnalisationRelais)

    TPersonnalisationRelaisSorv() = default;

    void AfficherAPropos() override {}
    QString GetTitreFichePrincipale() override;
    bool VerifierVersionServeur(const TypeVersion& AVersion, bool& AEnCours) override;

    // The relay's own version; by default the application identity's.
    void DefinirVersionRelais(std::function<TypeVersion()> AVersion) { FVersionRelais.Installer(std::move(AVersion)); }
    // Whether the executable lies on a remote drive; by default the frame's answer.
    void DefinirSurDisqueDistant(std::function<bool()> ADistant) { FSurDisqueDistant.Installer(std::move(ADistant)); }
    // The automatic update to exactly the given version, True when it ran;
    // never called without a display.
    void DefinirMiseAJour(std::function<bool(const TypeVersion&)> AMiseAJour)
    {
        FMiseAJour.Installer(std::move(AMiseAJour));
    }
    // The end of the program once the update has started its installer;
    // by default the application instance's.
    void DefinirTerminaison(std::function<void()> ATerminer) { FTerminer.Installer(std::move(ATerminer)); }

private:
    TCrochet<TypeVersion()> FVersionRelais;
    TCrochet<bool()> FSurDisqueDistant;
    TCrochet<bool(const TypeVersion&)> FMiseAJour;
    TCrochet<void()> FTerminer;
};

} // namespace sorv
