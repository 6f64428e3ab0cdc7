/*
 * Lets parts be attached to a host object under interface GUIDs and answers queries for those
 * GUIDs from them. AjouterInterface fills the table, TrouverPartie reads it, and LibererParties
 * empties it before destruction goes on. The table stays null until a first non-null part is
 * offered.
 */
#include "core/object/ObjetInterfacableExtensible.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TObjetInterfacableExtensible, TObjetInterfacable, nullptr, nullptr)

bool TObjetInterfacableExtensible::AjouterInterface(const TGUID& guid, IAvecConteneur* partie)
{
    if (!partie)
        return false;
    if (!FParties)
        FParties = new QHash<TGUID, Partie>;
    void* p = nullptr;
    if (partie->QueryInterface(guid, &p) != S_OK || !p)
        return false;
    // The query's reference is dropped through the part once it is attached:
    // being aggregated, the part forwards that release to us.
    IInterface* intf = static_cast<IInterface*>(partie);
    // A GUID keeps its first part: a second one is refused before SetConteneur, so the refused
    // part is left unattached.
    if (FParties->contains(guid)) {
        intf->_Release();
        return false;
    }
    if (!partie->SetConteneur(static_cast<IInterface*>(static_cast<IInterfaceExtensible*>(this)), true)) {
        intf->_Release();
        return false;
    }
    FParties->insert(guid, Partie{p, intf});
    intf->_Release();
    return true;
}

bool TObjetInterfacableExtensible::TrouverPartie(const TGUID& iid, void** obj)
{
    if (!FParties)
        return false;
    auto it = FParties->constFind(iid);
    if (it == FParties->constEnd())
        return false;
    *obj = it.value().pourGuid;
    it.value().objet->_AddRef();
    return true;
}

void TObjetInterfacableExtensible::LibererParties()
{
    if (!FParties)
        return;
    // The member is nulled first, so a query arriving while parts are released finds none of them.
    QHash<TGUID, Partie>* parties = std::exchange(FParties, nullptr);
    for (const Partie& partie : std::as_const(*parties)) {
        // The part forwards its release to this object, so one reference is added beforehand to
        // keep the count level.
        _AddRef();
        partie.objet->_Release();
    }
    delete parties;
}

void TObjetInterfacableExtensible::BeforeDestruction()
{
    LibererParties();
    TObjetInterfacable::BeforeDestruction();
}

TObjetInterfacableExtensible::~TObjetInterfacableExtensible()
{
    delete FParties;
}

} // namespace sorv
