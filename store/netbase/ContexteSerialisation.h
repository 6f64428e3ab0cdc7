#pragma once
// The serialisation context given to every formatter that reads or writes a
// base: objects being read find the base and its data items by name.

#include "core/object/ObjetInterfacable.h"
#include "core/object/Serialisation.h"
#include "store/netbase/ConvertisseursNetBase.h"

#include <QHash>

namespace sorv {

class TNetBase;

struct IContexteSerialisationNomme : virtual IContexteSerialisation {
    SORV_IID(IContexteSerialisation, "{665A926C-FCCC-4A68-93AB-744271BB08A1}")
    // A name that is not known raises EListError.
    virtual TObject* GetObjetNomme(const QString& ANom) = 0;
    // A null object removes the name.
    virtual void SetObjetNomme(const QString& ANom, TObject* AObjet) = 0;
    virtual IPtr<IInterface> GetInterfaceNommee(const QString& ANom) = 0;
    virtual void SetInterfaceNommee(const QString& ANom, IInterface* AInterface) = 0;
};

class TContexteSerialisation : public TObjetInterfacable, public virtual IContexteSerialisationNomme {
    SORV_CLASSE(TContexteSerialisation, TObjetInterfacable)
    SORV_INTERFACES(IContexteSerialisation, IContexteSerialisationNomme)
    TContexteSerialisation() : TObjetInterfacable(true) {}

    TObject* GetObjetNomme(const QString& ANom) override;
    void SetObjetNomme(const QString& ANom, TObject* AObjet) override;
    IPtr<IInterface> GetInterfaceNommee(const QString& ANom) override;
    void SetInterfaceNommee(const QString& ANom, IInterface* AInterface) override;

protected:
    QHash<QString, TObject*> FObjets;
    QHash<QString, IPtr<IInterface>> FInterfaces;
};

// Knows "NetBase" (the in-memory base is reached through it) and every data item of the base by its name.
class TContexteSerialisationNetBase : public TContexteSerialisation {
    SORV_CLASSE(TContexteSerialisationNetBase, TContexteSerialisation)
    explicit TContexteSerialisationNetBase(TNetBase* ABase);

    TObject* GetObjetNomme(const QString& ANom) override;
    TNetBase* NetBase() const { return FBase; }

private:
    TNetBase* FBase;
};

} // namespace sorv
