#pragma once
// The main window's view of the running relay: the listener's state, its
// start and stop through the listener's administration (a stop asked with
// the client check is vetoed while clients are connected), the
// administrator lock, and the service created or removed from the window.

#include "net/roles/EvenementsRoles.h"
#include "net/wire/ExceptionsReseau.h"
#include "relay/windows/main/AdministrationEcranPrincipal.h"

namespace sorv {

class TApplicationRelais;
class TKorServeur;

// The connections of a server counted by kind: 0 servers, 1 HTTP servers,
// 2 web services, 3 relays, 4 to 9 the users by the status they hold
// (modification, consultation, restricted modification, administration,
// guest, other).
TypeNombresConnexionsParGenre NombresConnexionsParGenre(TKorServeur* AServeur);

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

    // The relay server asks whether it may stop: with the client check,
    // users, HTTP servers or relays still connected veto it by raising
    // EErreurArretMiseEnServiceClientsConnectes (servers and web services
    // alone never do).
    void SurQueryDesactivation(const TContexteDesactivation& AContexte, bool& AAutoriser);

private:
    TApplicationRelais* FApplication;
    TKorServeur* FServeur;
    TEvenementQueryDesactivation FSurQueryDesactivation;
};

} // namespace sorv
