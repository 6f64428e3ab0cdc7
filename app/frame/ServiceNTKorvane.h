#pragma once
// Service mode and service control. The process's controller keeps the
// service identity, reports the service's state and turns the manager's stop
// request (SIGTERM) into a quit request for the main thread. Services are
// installed as systemd units (see platform/ServiceSystemd.h).

#include "core/object/ClasseFinalisable.h"
#include "core/object/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace sorv {

// Display names of the maker's services begin with this.
inline const QString SPrefixeServiceKorvane = QStringLiteral("Korvane - ");

// The service status record.
struct TServiceStatus {
    uint32_t dwServiceType = 0;
    uint32_t dwCurrentState = 0;
    uint32_t dwControlsAccepted = 0;
    uint32_t dwWin32ExitCode = 0;
    uint32_t dwServiceSpecificExitCode = 0;
    uint32_t dwCheckPoint = 0;
    uint32_t dwWaitHint = 0;
};

constexpr uint32_t SERVICE_CONTROL_STOP = 1;
constexpr uint32_t SERVICE_ACCEPT_STOP = 1;
// The dispatcher could not reach the service manager.
constexpr uint32_t ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;

class TServiceNTKorvane : public TObject {
    SORV_CLASSE(TServiceNTKorvane, TObject)

    // AArguments: the command line, path first.
    explicit TServiceNTKorvane(const QStringList& AArguments);
    ~TServiceNTKorvane() override;
    TServiceNTKorvane(const TServiceNTKorvane&) = delete;
    TServiceNTKorvane& operator=(const TServiceNTKorvane&) = delete;

    // The process's controller.
    static TServiceNTKorvane& Instance();

    // The name may be set again while the service's thread runs; the state
    // still goes to the name registered when the service started.
    QString Identifiant() const;
    void SetIdentifiant(const QString& A);
    QString Titre() const { return FTitre; }
    void SetTitre(const QString& A) { FTitre = A; }
    QString NomAffiche() const { return SPrefixeServiceKorvane + FTitre; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString& A) { FDescription = A; }
    // Extra arguments of the installed command line, one item each.
    QStringList ParametresLigneDeCommande() const { return FParametresLigneDeCommande; }
    void SetParametresLigneDeCommande(const QStringList& A) { FParametresLigneDeCommande = A; }
    QString NomGroupe() const { return FNomGroupe; }
    void SetNomGroupe(const QString& A) { FNomGroupe = A; }
    // A secret the service needs (never on its command line): installed in
    // a credentials file readable by the service only.
    QByteArray Secret() const { return FSecret; }
    void SetSecret(const QByteArray& A) { FSecret = A; }

    bool EstLance() const { return FEstLance; }
    bool ArretEnCours() const { return FArretEnCours; }
    TServiceStatus Statut() const;
    uint32_t EtatCourant() const { return FEtat; }
    // 0, or the error code when the dispatcher could not start.
    uint32_t ResultatDemarrage() const { return FResultatDemarrage; }
    bool ThreadDemarre() const { return FStartThread.joinable(); }

    // How a stop request reaches the main thread (any thread may call it).
    void SetDemandeQuitter(std::function<void()> ADemande) { FDemandeQuitter = std::move(ADemande); }

    void Demarrer();
    void Main();
    void CtrlHandler(uint32_t ACodeControle);
    void Arreter();
    void ArreterThreadService();

private:
    void Reporter();

    // Guards what both threads touch and an atomic cannot hold: the name and
    // its registration, the status record. Nothing waits while holding it.
    mutable std::mutex FVerrou;
    QString FIdentifiant;
    // The name Main registered the control handler under: where the states go.
    QString FNomEnregistre;
    QString FTitre;
    QString FDescription;
    QStringList FParametresLigneDeCommande;
    QString FNomGroupe;
    QByteArray FSecret;
    std::atomic<bool> FArretEnCours{false};
    bool FEstLance = false;
    bool FHServiceStatus = false;  // under FVerrou
    TServiceStatus FServiceStatus;  // under FVerrou
    std::atomic<uint32_t> FEtat{0};
    std::thread FStartThread;
    std::atomic<uint32_t> FResultatDemarrage{0};
    std::function<void()> FDemandeQuitter;
};

// True when nothing may wait on a dialog: the process runs as a service.
// Tests may force the answer (-1 gives the automatic answer back).
bool ModeSansAffichage();
void ForcerModeSansAffichage(int AMode);

// One installed service as the enumeration gives it.
struct TServiceEnumere {
    QString Nom;
    QString NomAffiche;
    uint32_t Etat = 0;
};

class TListeServices : public TObject {
    SORV_CLASSE(TListeServices, TObject)

    bool Charger();
    // 1-based; nil for 0 or beyond the count.
    const TServiceEnumere* GetService(int32_t AIndice) const;
    int32_t NombreServices() const { return int32_t(FServices.size()); }

private:
    QList<TServiceEnumere> FServices;
};

// Service installation and control; nothing raises.
class TServiceControlManager : public TClasseNonInstanciable {
public:
    // Nothing of the service stays when it fails, and every file it found
    // is as it was (a credential found without its unit is replaced only
    // when the installation succeeds); ACause then says why. Its unit and
    // its credential never replace an entry that appears meanwhile.
    static bool InstallerServiceNT(const TServiceNTKorvane& AService, QString* ACause = nullptr);
    static bool DesinstallerServiceNT(const TServiceNTKorvane& AService);
    static bool DesinstallerServiceNT(const QString& ANomService);
    // 0 when not installed, else 1 stopped ... 7 paused.
    static uint32_t EtatDuServiceNT(const TServiceNTKorvane& AService);
    static uint32_t EtatDuServiceNT(const QString& ANomService);
    static bool ServiceNTEstInstalle(const TServiceNTKorvane& AService);
    static bool ServiceNTEstInstalle(const QString& ANomService);
    static bool StopperServiceNT(const QString& ANomService);
    static bool ChercherServicesKorvane(QStringList& AIdentsSvc, QStringList& ATitresSvc,
                                        const QString& ACritereTitre, const QString& AFichierExe);
    static bool IlExisteUnServiceKorvane();
    static bool IlExisteUnServiceKorvane(const QString& ACritereTitre, const QString& AFichierExe);
    static void DesinstallerServicesKorvane(const QString& ACritereTitre, QString& AMessage);

    // The pause between a deletion and the reading of its result.
    static void SetAttente(std::function<void(uint32_t)> AAttente);
};

class TKorPartition : public TClasseNonInstanciable {
public:
    static uint32_t GetVolumeInformation(const QString& APartionName);
    static bool EstDisqueDistant(const QString& APartionName);
};

} // namespace sorv
