#pragma once
// The client-connection window's view of the real relay link: the servers
// its discovery found, its transports and ports, and the connection that
// hands the chosen server to the connection sequence.

#include "core/object/Interfaces.h"
#include "net/roles/EvenementsRoles.h"
#include "relay/windows/connection/LienEcranClient.h"

namespace sorv {

class TKorClientRelais;
struct IStockageParametresConnexionClient;

class TLienEcranClientRelais : public TLienEcranClient {
public:
    // The link is not owned and must outlive this object.
    explicit TLienEcranClientRelais(TKorClientRelais* ALien);
    ~TLienEcranClientRelais() override;

    std::vector<TServeurPresent> ServeursPresents() override;
    bool UdpActif() override;
    bool ModeDecouverte() override;
    void DefinirModeDecouverte(bool ADecouverte) override;
    void ActiverTransport(uint8_t ATransport) override;
    void DesactiverTransport(uint8_t ATransport) override;
    QString PortUdp() override;
    void SetPortUdp(const QString& APort) override;
    QString PortTcp() override;
    QString PortTcpLocal() override;
    void ReprendrePortsParDefaut() override;
    QDateTime FinSuspension() override;
    void Connecter(const QString& AAdresse, const QString& APort, int32_t AIndiceServeur) override;
    void EcrireParametres() override;

private:
    TKorClientRelais* FLien;
    void SurChangementServeursPresents();
    TEvenementChangementServeursPresents FSurChangement;
};

} // namespace sorv
