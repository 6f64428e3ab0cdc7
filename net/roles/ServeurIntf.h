#pragma once
// The listener as the rest of the program sees it: the server role that the
// module owning it registers in the extension registry. Windows and services
// reach it through GetServeur() at each use and skip their step when none is
// registered.

#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/CommunicationUdpServeur.h"

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

class TGestionnaireInvocateursMultiples;
class TXiClientPresent;

// The connected clients of the role's server profile by kind, in this order.
struct TypeCompteClientsConnectes {
    uint32_t Serveurs = 0;
    uint32_t ServeursHttp = 0;
    uint32_t ServicesWeb = 0;
    uint32_t Relais = 0;
    uint32_t ClientsModif = 0;
    uint32_t ClientsConsult = 0;
    uint32_t ClientsModifRestreinte = 0;
    uint32_t Administrateurs = 0;
    uint32_t Invites = 0;
    uint32_t Superviseurs = 0;

    friend bool operator==(const TypeCompteClientsConnectes&, const TypeCompteClientsConnectes&) = default;
};
static_assert(sizeof(TypeCompteClientsConnectes) == 40);

struct IServeur : virtual IInterface {
    SORV_IID(IInterface, "{4BB83311-72B8-4400-A065-56720087C40D}")
    // UDP or TCP transport active.
    virtual bool EstActif() = 0;
    virtual bool GetTcpActif() = 0;
    virtual void CompterClientsConnectes(TypeCompteClientsConnectes& ACompte) = 0;
    virtual void SetNomApplication(const QString& ANom) = 0;
    virtual TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() = 0;
    virtual uint32_t GetIdentProfilServeur() const = 0;
    virtual void SetIdentProfilServeur(uint32_t AIdent) = 0;
    virtual bool GetDeconnecterClientsMorts() const = 0;
    virtual void SetDeconnecterClientsMorts(bool AValeur) = 0;
    virtual bool GetActivationUdp() const = 0;
    virtual void SetActivationUdp(bool AValeur) = 0;
    virtual bool GetActivationTcp() const = 0;
    virtual void SetActivationTcp(bool AValeur) = 0;
    virtual QString GetPortUdpLocal() const = 0;
    virtual void SetPortUdpLocal(const QString& APort) = 0;
    virtual QString GetPortTcpLocal() const = 0;
    virtual void SetPortTcpLocal(const QString& APort) = 0;
    virtual QString GetPortUdp() = 0;
    virtual void SetPortUdp(const QString& APort) = 0;
    virtual QString GetPortTcp() = 0;
    virtual void SetPortTcp(const QString& APort) = 0;
    virtual TXiClientConnecte* GetTableClientConnecte() const = 0;
    virtual TXiClientPresent* GetTableClientPresent() const = 0;
    virtual TXiClientAContacter* GetTableClientAContacter() const = 0;
    virtual void AjouterClientAContacter(const TypeDefClientAContacter& AClient) = 0;
    virtual void EffacerBlacklist() = 0;
    virtual bool Activer() = 0;
    virtual void Desactiver(const TContexteDesactivation& AContexte, bool AForcer) = 0;
    virtual void InitialiserPorts() = 0;
    virtual void DeconnecterClient(int32_t AIdent, TypeModeDeconnexionApplicatif ASignal) = 0;
    virtual void SetIdentProfilServeurClient(int32_t AIdent, uint32_t AIdentProfilServeur) = 0;
    // False when no row has that ident.
    virtual bool GetClientConnecte(int32_t AIdent, TypeClientIP& AClient) const = 0;
    // A connection of that user with an authorised status, 0 when none.
    virtual int32_t TrouverClientConnecteDUtilisateur(uint32_t AIdentUtilisateur) const = 0;
    // A connection asks for a base (or releases it).
    virtual void SurChangementBaseDemandee(int32_t AIdent, TypeGenreBaseDemandee AGenre, const QString& ANomBase) = 0;
};

// The registered listener, or nil; never raises.
inline IPtr<IServeur> GetServeur() noexcept
{
    try {
        return GetExtensionTypee<IServeur>();
    } catch (...) {
        return {};
    }
}

} // namespace sorv
