#include "relay/windows/pages/ActionUtilisateursConnectesServeur.h"

#include "app/frame/ApplicationKorvane.h"
#include "net/roles/KorServeur.h"

namespace sorv {

TActionUtilisateursConnectesServeur::TActionUtilisateursConnectesServeur(TKorServeur* AServeur,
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
    if (!FEvenementsApplication && TInstanceApplicationKorvane::Existe())
        FEvenementsApplication = &GetApplicationKorvane()->GestionnaireInvocateurs();
    if (FServeur) {
        FServeur->Evenement<TEvenementChangementClientsConnectes>()->Ajouter(FGestionConnectes);
        FServeur->Evenement<TEvenementChangementClientsPresents>()->Ajouter(FGestionPresents);
    }
    if (FEvenementsApplication) {
        FEvenementsApplication->Invocateur<TEvenementChangementModeExclusif>()->Ajouter(FGestionModeExclusif);
        FEvenementsApplication->Invocateur<TEvenementChangementVerrouModeExclusif>()->Ajouter(FGestionVerrouModeExclusif);
    }
}

TActionUtilisateursConnectesServeur::~TActionUtilisateursConnectesServeur()
{
    if (FServeur) {
        FServeur->Evenement<TEvenementChangementClientsConnectes>()->Supprimer(FGestionConnectes);
        FServeur->Evenement<TEvenementChangementClientsPresents>()->Supprimer(FGestionPresents);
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

void TActionUtilisateursConnectesServeur::DeconnecterClient(uint32_t AIdentConnexion,
                                                            TypeModeDeconnexionApplicatif AMotif)
{
    if (FServeur)
        FServeur->DeconnecterClient(int32_t(AIdentConnexion), AMotif);
}

void TActionUtilisateursConnectesServeur::SurChangementClientsConnectes(TypeGenreChangementClientsConnectes, int32_t)
{
    if (FActualisable)
        FActualisable->Actualiser();
}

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
