/*
 * Links a server role to the connected-users list in both directions. On demand it fills the table
 * or passes a disconnection to the role; in the other direction, role and exclusive-mode events
 * end in one refresh request on the attached view. Events carry no row data to the view, so the
 * table changes only when Remplir is called again. The subscriptions last exactly as long as the
 * object.
 */
#include "relay/windows/pages/ActionUtilisateursConnectesServeur.h"

#include "app/frame/ApplicationKorvane.h"
#include "net/roles/EvenementsRoles.h"
#include "net/roles/ServeurIntf.h"

namespace sorv {

TActionUtilisateursConnectesServeur::TActionUtilisateursConnectesServeur(IServeur* AServeur,
                                                                         IActualisable* AActualisable,
                                                                         bool ASansPresences,
                                                                         TGestionnaireInvocateursMultiples* AEvenementsApplication)
    : FServeur(AServeur), FActualisable(AActualisable), FSansPresences(ASansPresences),
      FGestionConnectes(this, &TActionUtilisateursConnectesServeur::SurChangementClientsConnectes),
      FGestionPresents(this, &TActionUtilisateursConnectesServeur::SurChangementClientsPresents),
      FGestionModeExclusif(this, &TActionUtilisateursConnectesServeur::SurChangementModeExclusif),
      FGestionVerrouModeExclusif(this, &TActionUtilisateursConnectesServeur::SurChangementModeExclusif),
      FEvenementsApplication(AEvenementsApplication)
{
    // An explicit manager wins; otherwise the application's is used if an application exists. The
    // pointer is kept so that the destructor unsubscribes from the same manager. When neither is
    // available, exclusive-mode changes trigger no refresh.
    if (!FEvenementsApplication && TInstanceApplicationKorvane::Existe())
        FEvenementsApplication = &GetApplicationKorvane()->GestionnaireInvocateurs();
    // A server without an invoker manager raises no change.
    if (TGestionnaireInvocateursMultiples* g = FServeur ? FServeur->GetGestionnaireInvocateurs() : nullptr) {
        g->Invocateur<TEvenementChangementClientsConnectes>()->Ajouter(FGestionConnectes);
        g->Invocateur<TEvenementChangementClientsPresents>()->Ajouter(FGestionPresents);
    }
    if (FEvenementsApplication) {
        FEvenementsApplication->Invocateur<TEvenementChangementModeExclusif>()->Ajouter(FGestionModeExclusif);
        FEvenementsApplication->Invocateur<TEvenementChangementVerrouModeExclusif>()->Ajouter(FGestionVerrouModeExclusif);
    }
}

// Removes the same four handler members the constructor added, before they are destroyed, so no
// invoker can call back into a dead object. This calls the role again, hence its need to outlive
// the action.
TActionUtilisateursConnectesServeur::~TActionUtilisateursConnectesServeur()
{
    if (TGestionnaireInvocateursMultiples* g = FServeur ? FServeur->GetGestionnaireInvocateurs() : nullptr) {
        g->Invocateur<TEvenementChangementClientsConnectes>()->Supprimer(FGestionConnectes);
        g->Invocateur<TEvenementChangementClientsPresents>()->Supprimer(FGestionPresents);
    }
    if (FEvenementsApplication) {
        FEvenementsApplication->Invocateur<TEvenementChangementModeExclusif>()->Supprimer(FGestionModeExclusif);
        FEvenementsApplication->Invocateur<TEvenementChangementVerrouModeExclusif>()->Supprimer(
            FGestionVerrouModeExclusif);
    }
}

void TActionUtilisateursConnectesServeur::Remplir(TAffichageListeUtilisateurConnecte& ATable)
{
    RemplirAffichageUtilisateurs(FServeur, FSansPresences, ATable);
}

// Rows hold the identifier unsigned while the role takes it signed. The cast reverses the one made
// when the table is filled, so a row showing 4294967295 reaches the role as -1. Without a role the
// request is dropped.
void TActionUtilisateursConnectesServeur::DeconnecterClient(uint32_t AIdentConnexion,
                                                            TypeModeDeconnexionApplicatif AMotif)
{
    if (FServeur)
        FServeur->DeconnecterClient(int32_t(AIdentConnexion), AMotif);
}

// The kind of change and the identifier are ignored because the view is asked for a complete
// refresh.
void TActionUtilisateursConnectesServeur::SurChangementClientsConnectes(TypeGenreChangementClientsConnectes, int32_t)
{
    if (FActualisable)
        FActualisable->Actualiser();
}

// Serves both the exclusive-mode event and its lock event, since either can alter what the rows
// show.
void TActionUtilisateursConnectesServeur::SurChangementModeExclusif()
{
    if (FActualisable)
        FActualisable->Actualiser();
}

void TActionUtilisateursConnectesServeur::SurChangementClientsPresents()
{
    if (FActualisable)
        FActualisable->Actualiser();
}

} // namespace sorv
