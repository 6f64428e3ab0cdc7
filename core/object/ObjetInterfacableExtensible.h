#pragma once
// Objects that other interfaced objects ("parts") can be attached to under an
// interface GUID after construction.

#include "core/object/ObjetInterfacable.h"

#include <QHash>

namespace sorv {

struct IInterfaceExtensible : virtual IInterface {
    SORV_IID(IInterface, "{E9500582-8844-43F5-AF12-3923B0E5892D}")
    virtual bool AjouterInterface(const TGUID& guid, IAvecConteneur* partie) = 0;
};

class TObjetInterfacableExtensible : public TObjetInterfacable, public virtual IInterfaceExtensible {
    SORV_CLASSE(TObjetInterfacableExtensible, TObjetInterfacable)

    using TObjetInterfacable::TObjetInterfacable;

    bool AjouterInterface(const TGUID& guid, IAvecConteneur* partie) override;

protected:
    ~TObjetInterfacableExtensible() override;
    void BeforeDestruction() override;

private:
    bool TrouverPartie(const TGUID& iid, void** obj);
    void LibererParties();

    // GUID -> the part's interface for it, uncounted (the part is aggregated).
    struct Partie {
        void* pourGuid;     // what a query for the GUID answers
        IInterface* objet;  // the same part, for its counts
    };
    QHash<TGUID, Partie>* FParties = nullptr;

public:
    // GetInterfaceEx: declared interfaces first, then the attached parts.
    bool GetInterfaceEx(const TGUID& iid, void** obj) override
    {
        if (ChercherInterfaces<IInterfaceExtensible>(this, iid, obj)) {
            _AddRef();
            return true;
        }
        if (TObjetInterfacable::GetInterfaceEx(iid, obj))
            return true;
        return TrouverPartie(iid, obj);
    }
};

} // namespace sorv
