#pragma once
// The multicast events of the connection roles. Any component may follow
// them through the role's invoker manager (Evenement<T>() on the role); the
// role's single handlers run first, then these.

#include "net/orders/EvenementsClientServeur.h"
#include "net/orders/InterfacesOrdres.h"
#include "net/transport/CommunicationTcp.h"
#include "net/transport/CommunicationTcpServeur.h"

namespace sorv {

// Before or after a role's activation or deactivation.
enum class TypeEvenementChangementActivation : uint8_t { ECA_Pre, ECA_Post };
SORV_TYPEINFO_ENUM(TypeEvenementChangementActivation, "ECA_Pre", "ECA_Post")

// The users-base table a change concerns.
enum class TypeGenreTableBU : uint8_t { GT_ProfilServeur, GT_Utilisateur, GT_GroupeUtilisateurs, GT_AffectationUtilisateur };
SORV_TYPEINFO_ENUM(TypeGenreTableBU, "GT_ProfilServeur", "GT_Utilisateur", "GT_GroupeUtilisateurs",
                   "GT_AffectationUtilisateur")

// A socket error as the roles publish it.
using TErrorEvent = TypeErreurEvenement;

// Every role.
SORV_TYPE_EVENEMENT(TEvenementChangementActivationUdp, bool AActive)
SORV_TYPE_EVENEMENT(TEvenementChangementActivationTcp, bool AActive)
SORV_TYPE_EVENEMENT(TEvenementConnexionServeur, bool AConnecte, int32_t AIdentConnexion,
                    int32_t AIdentConnexionServeur)
SORV_TYPE_EVENEMENT(TEvenementDeconnexionApplicatif, int32_t AIdentConnexion,
                    TypeModeDeconnexionApplicatif ACauseDeconnexion, double ADateDeconnexion)
SORV_TYPE_EVENEMENT(TEvenementCommunicationTcpPrete, int32_t AIdentLocal, int32_t AIdentDirect)
SORV_TYPE_EVENEMENT(TEvenementErreurSocketTCP, TErrorEvent AErrorEvent, int32_t AErrorCode,
                    const QString& AAdresse)
SORV_TYPE_EVENEMENT(TEvenementChangementBaseUtilisateurs, TypeGenreTableBU ATable, TypeGenreModifBU AGenre,
                    uint32_t AIdent)
SORV_TYPE_EVENEMENT(TEvenementRefusActivation)
// A listener sets AAutoriser to False to cancel an unforced deactivation.
SORV_TYPE_EVENEMENT(TEvenementQueryDesactivation, const TContexteDesactivation& AContexte, bool& AAutoriser)
SORV_TYPE_EVENEMENT(TEvenementChangementActivation, TypeEvenementChangementActivation AGenre, bool AActive)

// The client role.
SORV_TYPE_EVENEMENT(TEvenementChangementServeursPresents)
SORV_TYPE_EVENEMENT(TEvenementMauvaisFormatEchangeDonnees, const QString& AAdresseIp, const QString& AIdentMachine,
                    const QString& ARaison)
SORV_TYPE_EVENEMENT(TEvenementAvantExecutionRequete, int32_t AIdentEmetteur)
SORV_TYPE_EVENEMENT(TEvenementApresExecutionRequete, int32_t AIdentEmetteur)
SORV_TYPE_EVENEMENT(TEvenementChangementStatut, TypeStatutConnection AStatut)

// The server role.
SORV_TYPE_EVENEMENT(TEvenementChangementClientsPresents)
SORV_TYPE_EVENEMENT(TEvenementChangementClientsConnectes, TypeGenreChangementClientsConnectes AChangement,
                    int32_t AIdentConnexion)

} // namespace sorv
