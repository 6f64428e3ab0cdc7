#pragma once
// The relay's link to the main server: owns the client leg, gives it its
// identity and ports, turns its events into steps of the application's
// connection sequence and deferred messages for the operator, keeps what the
// main server announced about its published base, and watches that the main
// server still answers.

#include "core/invoke/Crochets.h"
#include "net/link/GestionMessageEvenementsReseaux.h"
#include "net/link/InfosBasePublieeServeur.h"
#include "net/roles/KorRelais.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace sorv {

struct IFichePatienceVcl;

struct IGestionClientDonnees : virtual IInterface {
    SORV_IID(IInterface, "{FADA6CE6-9B49-4606-B3B4-D9D130BA20F2}")
    virtual TKorClientRelais* GetClientRelais() = 0;
    virtual TDateTime GetDateFinBlacklistage() = 0;
    virtual TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() = 0;
    // Kept for the interface's layout: answers nothing.
    virtual IPtr<IInterface> GetReserve() = 0;
    // Kept for the interface's layout: does nothing.
    virtual void Reserve() = 0;
};

class TModuleClientRelais : public TObjetInterfacable, public virtual IGestionClientDonnees {
    SORV_CLASSE(TModuleClientRelais, TObjetInterfacable)
    SORV_INTERFACES(IGestionClientDonnees)

public:
    // Freed by the application (never by its references).
    TModuleClientRelais(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs,
                        IGestionMessageEvenementsReseaux* AGestionMessages);
    ~TModuleClientRelais() override;

    // IGestionClientDonnees
    TKorClientRelais* GetClientRelais() override { return FClientRelais.get(); }
    TDateTime GetDateFinBlacklistage() override { return FDateFinBlacklistage; }
    TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override;
    IPtr<IInterface> GetReserve() override { return {}; }
    void Reserve() override {}

    // The application name is cut to 10 characters.
    void DefinirApplicationEtPorts(const QString& ANomApplication, const QString& APortUdp, const QString& APortTcp);
    IInfosBasePublieeServeur* GetInfosBasePubliee() const { return FInfosBasePubliee.get(); }

    // The main server's version; False refuses the link.
    bool VerifierVersion(const TypeVersion& AVersion);

    // Optional watch of the link, off by default (the link's keep-alive
    // finds a dead connection): every interval while connected the main
    // server is asked for its host record; after ANombreMax unanswered asks
    // the link is declared lost (its socket closed). 0 turns it off. A host
    // record is never swallowed by the watch: it moves the sequence on.
    void SetSurveillance(int AIntervalleMs, int ANombreMax);
    int SurveillanceIntervalle() const { return FIntervalleSurveillance; }
    // Answers the watch received on this connection.
    int ReponsesSurveillance() const { return FReponsesSurveillance; }
    // One step of the watch (its timer's).
    void Surveiller();
    static constexpr int IntervalleSurveillanceDefaut = 0;
    static constexpr int NombreSansReponseMaxDefaut = 3;

    // The whole users base asked again after failures (replication orders
    // that could not be applied, a base received that could not be read):
    // the failures of a burst are gathered for ADelaiRegroupementMs into one
    // request, and two such requests are at least AIntervalleMs apart.
    void SetEspacementDemandesBase(int ADelaiRegroupementMs, int AIntervalleMs);
    static constexpr int DelaiRegroupementDefaut = 500;
    static constexpr int IntervalleDemandesBaseDefaut = 30000;
    // Sends the gathered request when it is due (its timer's step).
    void DemanderBaseSiEcheance();
    bool DemandeBasePrevue() const { return FDemandeBasePrevue; }
    // Failures reported since the module was made.
    int NombreEchecsBaseUtilisateurs() const { return FEchecsBaseUtilisateurs; }
    // Each hook below has one owner, who installs it once (installing over
    // a live one raises ECrochetOccupe) and removes it with an empty one.
    // Milliseconds of a monotonic clock (the system's by default); tests
    // set their own.
    void DefinirHorloge(std::function<int64_t()> AHorloge) { FHorloge.Installer(std::move(AHorloge)); }
    // The clock of the end of blacklisting (now by default).
    void DefinirMaintenant(std::function<TDateTime()> AMaintenant) { FMaintenant.Installer(std::move(AMaintenant)); }
    // The edit in progress in the windows is ended before a disconnection
    // message (the user interface sets it).
    void DefinirTerminerSaisieEnCours(std::function<void()> ATerminer)
    {
        FTerminerSaisieEnCours.Installer(std::move(ATerminer));
    }
    // Set when the program runs as a service: automatic reconnection is
    // then never armed by a disconnection before a restart.
    bool FEnModeService = false;
    // Asks the main server for the whole users base (the application sets
    // it); run after each successful login and after failures (above).
    // NombreDemandesBaseUtilisateurs counts the latter.
    void DefinirDemanderBaseUtilisateurs(std::function<void()> ADemander)
    {
        FDemanderBaseUtilisateurs.Installer(std::move(ADemander));
    }
    int NombreDemandesBaseUtilisateurs() const { return FDemandesBaseUtilisateurs; }
    // The link was declared lost by the watch.
    void DefinirSurLienPerdu(std::function<void()> ASurLienPerdu) { FSurLienPerdu.Installer(std::move(ASurLienPerdu)); }

protected:
    void SurActivationUdp();
    void SurActivationTcp(TCommunicationIp* ASender);
    void SurDesactivationTcp(TCommunicationIp* ASender);
    void SurConnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    void SurDeconnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    void SurDeconnexionApplicatif(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                  TypeModeDeconnexionApplicatif AMotif, double ADate);
    void SurErreurSocket(TCommunicationTcp* ASender, QAbstractSocket* ASocket, TypeErreurEvenement AErreurEvenement,
                         int32_t& ACodeErreur);
    void SurReponseLogin(int32_t AIdent, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur, uint32_t AIdentEtendu,
                         TypeStatutConnection AStatut, TypeResultatReponseLogin AResultat);
    bool SurReceptionHostServeur(TCommunicationIp* ASender, int32_t AIdent, const TypeEnvoiHostServeur& AHost);
    void SurRemplirInfosHostClient(TCommunicationIp* ASender, int32_t AIdent, TypeEnvoiHostClient& AHost);
    void SurChangementServeursPresents();

private:
    void SetEtat(uint8_t AEtat);
    void FermerPatience();
    // Closes the link's socket (the deactivation events follow).
    void Deconnecter();
    int64_t Maintenant() const;
    void SurEchecBaseUtilisateurs();
    void AnnulerDemandeBase();

    // The automatic update asked for by a version check is running.
    bool FMiseAJourEnCours = false;
    IPtr<IGestionMessageEvenementsReseaux> FGestionMessages;
    IPtr<IFichePatienceVcl> FPatience;
    TDateTime FDateFinBlacklistage = 0;
    IPtr<IInfosBasePublieeServeur> FInfosBasePubliee;
    std::unique_ptr<TKorClientRelais> FClientRelais;
    TCrochet<int64_t()> FHorloge;
    TCrochet<TDateTime()> FMaintenant;
    TCrochet<void()> FTerminerSaisieEnCours;
    TCrochet<void()> FDemanderBaseUtilisateurs;
    TCrochet<void()> FSurLienPerdu;
    // What the client leg filled in its own host record before.
    TCrochet<void(TCommunicationIp*, int32_t, TypeEnvoiHostClient&)> FRemplirHostPropre;

    std::unique_ptr<QTimer> FTimerSurveillance;
    int FIntervalleSurveillance = IntervalleSurveillanceDefaut;
    int FNombreSansReponseMax = NombreSansReponseMaxDefaut;
    int FDemandesSansReponse = 0;
    int FReponsesSurveillance = 0;
    std::optional<TypeVersion> FVersionAcceptee;
    int FDemandesBaseUtilisateurs = 0;
    int FEchecsBaseUtilisateurs = 0;
    std::unique_ptr<QTimer> FTimerDemandeBase;
    int FDelaiRegroupement = DelaiRegroupementDefaut;
    int FIntervalleDemandesBase = IntervalleDemandesBaseDefaut;
    bool FDemandeBasePrevue = false;
    int64_t FEcheanceDemandeBase = 0;
    std::optional<int64_t> FDerniereDemandeBase;
    TKorServeurRelais* FEcouteProtegee = nullptr;
};

// The services, from the extension registry; nil when not registered.
IPtr<IGestionClientDonnees> GetGestionClientDonnees();
IPtr<IGestionMessageEvenementsReseaux> GetGestionMessageEvenementsReseaux();
IPtr<IInformationsConnexion> GetInformationsConnexion();
IPtr<IPersonnalisationRelais> GetPersonnalisationRelais();
IPtr<IAdministrationGestionPublication> GetAdministrationGestionPublication();
IPtr<IGestionUtilisateurConnecte> GetGestionUtilisateurConnecte();

} // namespace sorv
