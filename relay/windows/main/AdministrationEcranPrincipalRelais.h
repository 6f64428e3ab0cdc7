#pragma once
// The main window's view of the running relay: the listener's state, its
// start and stop through the listener's administration (a stop asked with
// the client check is vetoed while clients are connected), the
// administrator lock, and the service created or removed from the window.

#include "net/link/InfosBasePublieeServeur.h"
#include "net/roles/EvenementsRoles.h"
#include "net/roles/ServeurIntf.h"
#include "net/wire/ExceptionsReseau.h"
#include "relay/windows/main/AdministrationEcranPrincipal.h"

namespace sorv {

class TApplicationRelais;
class TKorServeur;

// The server's own count of its connections by kind, in the order the
// stop's veto carries them: 0 servers, 1 HTTP servers, 2 web services,
// 3 relays, 4 to 9 the six user kinds. Nothing without a server.
TypeNombresConnexionsParGenre NombresConnexionsParGenre(IServeur* AServeur);
// Whether these connections veto a stop checked for clients: any user, HTTP
// server or relay (servers and web services alone never do).
bool ConnexionsEmpechentArret(const TypeNombresConnexionsParGenre& ANombres);

class TAdministrationEcranPrincipalRelais : public TAdministrationEcranPrincipal {
public:
    // The application is not owned and outlives the window.
    explicit TAdministrationEcranPrincipalRelais(TApplicationRelais* AApplication);
    ~TAdministrationEcranPrincipalRelais() override;

    bool ServeurActif() override;
    void ActiverServeur() override;
    void DesactiverServeur(bool AVerifierClients) override;
    bool VerifierAdministrateur() override;

    bool ServiceInstalle() override;
    bool InstallerService() override;
    uint32_t DesinstallerService() override;
    bool ModeService() override;
    QString TitreService() override;
    QString NomComplet() override;
    TGestionnaireInvocateursMultiples* GestionnaireEvenements() override;
    QString NomBase() override;

    // The relay server asks whether it may stop: with the client check,
    // users, HTTP servers or relays still connected veto it by raising
    // EErreurArretMiseEnServiceClientsConnectes (servers and web services
    // alone never do).
    void SurQueryDesactivation(const TContexteDesactivation& AContexte, bool& AAutoriser);
    void SurChangementActivationTcp(bool AActif);
    // The main server announced another published base.
    void SurChangementInfosBase(IInfosBasePublieeServeur* AInfos, TypeEventInfosBasePublieeServeur AGenre);

private:
    TApplicationRelais* FApplication;
    TKorServeur* FServeur;
    TEvenementQueryDesactivation FSurQueryDesactivation;
    TEvenementChangementActivationTcp FSurChangementActivationTcp;
    TInfosBasePublieeServeurChangeEvent FSurChangementInfosBase;
};

} // namespace sorv
