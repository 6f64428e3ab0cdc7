#pragma once
// The data source of the connected-users list over the relay's server role:
// fills the display table, disconnects clients, and has the list refreshed
// whenever the role's connected or present clients change.

#include "core/services/ConsultationEtatModeExclusifIntf.h"
#include "net/roles/EvenementsRoles.h"
#include "relay/windows/pages/AffichageListeUtilisateurConnecte.h"
#include "relay/windows/pages/AffichageTemporaire.h"

#include <QPointer>

namespace sorv {

struct IServeur;

// What asks for a refresh when the data changes.
class IActualisable {
public:
    virtual ~IActualisable() = default;
    virtual void Actualiser() = 0;
};

class IActionAffichageUtilisateurConnecte {
public:
    virtual ~IActionAffichageUtilisateurConnecte() = default;
    virtual void Remplir(TAffichageListeUtilisateurConnecte& ATable) = 0;
    virtual void DeconnecterClient(uint32_t AIdentConnexion, TypeModeDeconnexionApplicatif AMotif) = 0;
    // Null detaches.
    virtual void SetActualisable(IActualisable* AActualisable) = 0;
    virtual uint32_t GetIdentConnexionPropre() = 0;
};

class TActionUtilisateursConnectesServeur : public IActionAffichageUtilisateurConnecte {
public:
    // The server role is not owned and must outlive the action. The exclusive-mode
    // events come from the application's invoker manager unless one is given.
    TActionUtilisateursConnectesServeur(IServeur* AServeur, IActualisable* AActualisable, bool ASansPresences,
                                        TGestionnaireInvocateursMultiples* AEvenementsApplication = nullptr);
    ~TActionUtilisateursConnectesServeur() override;

    void Remplir(TAffichageListeUtilisateurConnecte& ATable) override;
    void DeconnecterClient(uint32_t AIdentConnexion, TypeModeDeconnexionApplicatif AMotif) override;
    void SetActualisable(IActualisable* AActualisable) override { FActualisable = AActualisable; }
    uint32_t GetIdentConnexionPropre() override { return 0; }

private:
    void SurChangementClientsConnectes(TypeGenreChangementClientsConnectes, int32_t);
    void SurChangementClientsPresents();
    void SurChangementModeExclusif();

    IServeur* FServeur;
    IActualisable* FActualisable;
    bool FSansPresences;
    TEvenementChangementClientsConnectes FGestionConnectes;
    TEvenementChangementClientsPresents FGestionPresents;
    TEvenementChangementModeExclusif FGestionModeExclusif;
    TEvenementChangementVerrouModeExclusif FGestionVerrouModeExclusif;
    TGestionnaireInvocateursMultiples* FEvenementsApplication;
};

} // namespace sorv
