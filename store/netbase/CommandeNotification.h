#pragma once
// The notification command "NO" and the data item "NOTIFICATIONS" that
// replays it: a call of a notification interface recorded by the main
// server, invoked again on the local subscribers of the base's client/server
// invokers through the remote-invocation service.

#include "store/netbase/CommandeModification.h"
#include "store/netbase/NetDonnee.h"

namespace sorv {

class TCommandeNotification : public TCommandeModification {
    SORV_CLASSE(TCommandeNotification, TCommandeModification)
    TCommandeNotification() = default;

    void EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;

    TGUID FGuidInterface;
    int32_t FNumeroMethode = 0;
    QByteArray FParametres;
};

class TNetDonneeNotification : public TCustomNetDonnee {
    SORV_CLASSE(TNetDonneeNotification, TCustomNetDonnee)
    // The manager is the in-memory base's client/server one, not owned.
    TNetDonneeNotification(TNetBase* AOwner, TGestionnaireInvocateursMultiples* AGestionnaire);

    // The section holds no content.
    void LireEntete(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void LireDonnees(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireEntete(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireDonnees(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat) override;

private:
    TGestionnaireInvocateursMultiples* FGestionnaire;
};

} // namespace sorv
