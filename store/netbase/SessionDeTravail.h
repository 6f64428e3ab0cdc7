#pragma once
// The base's record of unsaved work: changes made through a table item open
// it, a successful save closes it; each change of state is announced.

#include "core/invoke/InvocateurMultiple.h"
#include "store/netbase/InterfacesNetBase.h"

namespace sorv {

SORV_TYPE_EVENEMENT(TSessionDeTravailChangeEvent, ISessionDeTravail* ASession)

class TNetSessionDeTravail : public TObjetInterfacable, public virtual ISessionDeTravail {
    SORV_CLASSE(TNetSessionDeTravail, TObjetInterfacable)
    SORV_INTERFACES(ISessionDeTravail)

    // The manager is not owned and must outlive the session.
    TNetSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, IControleBase* AControle,
                         IInterface* AIgnore = nullptr);

    void Fermer() override;
    void Ouvrir() override;
    bool EstOuverte() override { return FOuverte; }

    // A base that tracks unsaved work answers True.
    virtual bool PeutOuvrir() { return false; }

protected:
    void BeforeDestruction() override { FControle = nullptr; }

private:
    void Publier();

    TGestionnaireInvocateursMultiples* FGestionnaire;
    bool FOuverte = false;
    IPtr<IControleBase> FControle;
};

} // namespace sorv
