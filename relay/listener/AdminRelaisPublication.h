#pragma once
// The adapter through which the windows, the connection sequence and the
// administration pages start and stop the relay's listener and change its
// ports; it remembers whether the administrator stopped the listener.

#include "core/object/ObjetInterfacable.h"
#include "core/services/ServicesRelaisIntf.h"
#include "net/roles/KorServeur.h"

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionGestionPublication, Exception)

inline const QString SActivationRelaisImpossible =
    QStringLiteral("Impossible d'activer le relais. Vérifiez vos paramètres de connexion.");

class TAdminRelaisPublication : public TObjetInterfacable, public virtual IAdministrationGestionPublication {
    SORV_CLASSE(TAdminRelaisPublication, TObjetInterfacable)
    SORV_INTERFACES(IAdministrationGestionPublication)

public:
    TAdminRelaisPublication();

    // Not owned; set by the application once the listener exists.
    TKorServeur* Serveur = nullptr;

    // Not forced: a listener of the server may refuse by raising, and the
    // flag then stays as it was.
    void Desactiver(const TContexteDesactivation& AContexte);
    // Raises EExceptionGestionPublication when the server is still inactive.
    void Activer();
    // The default ports given at the listener's identity.
    void ReinitialiserParametres();
    void DeconnecterClient(int32_t AIdentConnexion);
    bool GetActivationUDP() const;
    void SetActivationUDP(bool AValeur);
    QString GetPortUDP() const;
    void SetPortUDP(const QString& AValeur);
    QString GetPortTCP() const;
    void SetPortTCP(const QString& AValeur);

    // IAdministrationGestionPublication
    bool GetArreteParAdministrateur() override { return ArreteParAdministrateur; }

private:
    TKorServeur& Requis() const;
    bool ArreteParAdministrateur = false;
};

} // namespace sorv
