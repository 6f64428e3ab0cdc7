#include "relay/listener/AdminRelaisPublication.h"

namespace sorv {

SORV_DEFINIR_CLASSE(EExceptionGestionPublication, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAdminRelaisPublication, TObjetInterfacable, nullptr, nullptr)

TAdminRelaisPublication::TAdminRelaisPublication() : TObjetInterfacable(true) {}

TKorServeur& TAdminRelaisPublication::Requis() const
{
    if (!Serveur)
        throw EExceptionGestionPublication(SActivationRelaisImpossible);
    return *Serveur;
}

void TAdminRelaisPublication::Desactiver(const TContexteDesactivation& AContexte)
{
    Requis().Desactiver(AContexte, false);
    ArreteParAdministrateur = true;
}

void TAdminRelaisPublication::Activer()
{
    TKorServeur& s = Requis();
    try {
        s.Activer();
    } catch (const std::exception&) {
        // A busy port or a refused activation: reported below as one message.
    }
    ArreteParAdministrateur = false;
    if (!s.EstActif())
        throw EExceptionGestionPublication(SActivationRelaisImpossible);
}

void TAdminRelaisPublication::ReinitialiserParametres() { Requis().InitialiserPorts(); }

void TAdminRelaisPublication::DeconnecterClient(int32_t AIdentConnexion)
{
    Requis().DeconnecterClient(AIdentConnexion, TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur);
}

bool TAdminRelaisPublication::GetActivationUDP() const { return Requis().FActivationUdp; }
void TAdminRelaisPublication::SetActivationUDP(bool AValeur) { Requis().FActivationUdp = AValeur; }
QString TAdminRelaisPublication::GetPortUDP() const { return Requis().GetPortUdp(); }
void TAdminRelaisPublication::SetPortUDP(const QString& AValeur) { Requis().SetPortUdp(AValeur); }
QString TAdminRelaisPublication::GetPortTCP() const { return Requis().GetPortTcp(); }
void TAdminRelaisPublication::SetPortTCP(const QString& AValeur) { Requis().SetPortTcp(AValeur); }

} // namespace sorv
