#pragma once
// The adapter through which the windows, the connection sequence and the
// administration pages start and stop the relay's listener and change its
// ports; it remembers whether the administrator stopped the listener.

#include "core/object/ObjetInterfacable.h"
#include "core/services/ServicesRelaisIntf.h"
#include "net/roles/ServeurIntf.h"

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionGestionPublication, Exception)

inline const QString SActivationRelaisImpossible =
    QStringLiteral("Impossible d'activer le relais. Vérifiez vos paramètres de connexion.");

class TAdminRelaisPublication : public TObjetInterfacable, public virtual IAdministrationGestionPublication {
    SORV_CLASSE(TAdminRelaisPublication, TObjetInterfacable)
    SORV_INTERFACES(IAdministrationGestionPublication)

public:
    TAdminRelaisPublication();

    // The relay server; set by the application once the listener exists.
    IPtr<IServeur> Serveur;

    // Not forced: a listener of the server may refuse by raising, and the
    // flag then stays as it was.
    void Desactiver(const TContexteDesactivation& AContexte);
    // Raises EExceptionGestionPublication when the server is still inactive;
    // the cause (which port, the system's reason) is journalled and kept.
    void Activer();
    // Why the last activation failed: "port TCP 49600, erreur n° 98 : ...".
    QString CauseEchec() const { return FCauseEchec; }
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
    IServeur& Requis() const;
    bool ArreteParAdministrateur = false;
    QString FCauseEchec;
};

} // namespace sorv
