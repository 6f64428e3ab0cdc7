#pragma once
// What the relay's main window asks of the relay: the listener's state, its
// start and stop, the administrator check and the service. The application
// gives the window an implementation; tests give their own.

#include <QString>

#include <cstdint>
#include <functional>

namespace sorv {

class TGestionnaireInvocateursMultiples;

class TAdministrationEcranPrincipal {
public:
    virtual ~TAdministrationEcranPrincipal() = default;

    virtual bool ServeurActif() = 0;
    virtual void ActiverServeur() = 0;
    // Raises EErreurArretMiseEnServiceClientsConnectes with the counts when
    // AVerifierClients and clients are connected.
    virtual void DesactiverServeur(bool AVerifierClients) = 0;
    // The administrator password check (the lock); true when none is set.
    virtual bool VerifierAdministrateur() { return true; }

    virtual bool ServiceInstalle() { return false; }
    virtual bool InstallerService() { return false; }
    // The service's state after removal (0 removed ... 7 paused).
    virtual uint32_t DesinstallerService() { return 0; }
    virtual bool ModeService() { return false; }
    virtual QString TitreService() { return {}; }

    // The names of the products in the stop confirmation.
    virtual QString NomServeurWeb() { return QStringLiteral("Sorv Web"); }
    virtual QString NomRelais() { return QStringLiteral("Relais Sorv"); }
    virtual QString NomComplet() { return QStringLiteral("Relais Sorv"); }

    // The application's events (the lock's changes); none: the current
    // application's, if any.
    virtual TGestionnaireInvocateursMultiples* GestionnaireEvenements() { return nullptr; }

    // The name of the base the main server publishes (empty before it said).
    virtual QString NomBase() { return {}; }

    // Told when the listener starts or stops, and when the published base's
    // name changes (the window sets them).
    std::function<void(bool AActif)> SurChangementActivation;
    std::function<void(const QString& ANomBase)> SurChangementNomBase;
};

} // namespace sorv
