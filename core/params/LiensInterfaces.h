#pragma once
// Interfaces linked under GUIDs so that two objects find each other without
// holding references to each other; and the GUID factory.

#include "core/object/ClasseFinalisable.h"
#include "core/object/ObjetInterfacable.h"

#include <QHash>

#include <memory>

namespace sorv {

struct ILienInterfaces : virtual IInterface {
    SORV_IID(IInterface, "{AD4279C9-5EB6-4632-A027-22506A81D04F}")
    virtual void GetInterface(IPtr<IInterface>& AInterface) = 0;
    virtual void SetInterface(IInterface* AInterface) = 0;
    virtual void GetInterfaceLiee(const TGUID& AGuid, IPtr<IInterface>& AInterface) = 0;
    virtual void SetInterfaceLiee(const TGUID& AGuid, IInterface* AInterface) = 0;
};

class TLienInterfaces;

// Holds its links uncounted; destroys itself when its last link goes.
class TReferencementMutuelDInterfaces : public TObject {
    SORV_CLASSE(TReferencementMutuelDInterfaces, TObject)
    TReferencementMutuelDInterfaces() = default;
    TReferencementMutuelDInterfaces(const TReferencementMutuelDInterfaces&) = delete;
    TReferencementMutuelDInterfaces& operator=(const TReferencementMutuelDInterfaces&) = delete;

    // The link for the GUID, created and registered when absent.
    IPtr<ILienInterfaces> GetLienInterfaces(const TGUID& AGuid);
    // Registers the link, or with null unregisters the GUID.
    void SetLienInterfaces(const TGUID& AGuid, TLienInterfaces* ALien);
    int32_t Nombre() const { return int32_t(FAssociations.size()); }

private:
    friend class TLienInterfaces;
    void Desinscrire(const TGUID& AGuid, TLienInterfaces* ALien);

    QHash<TGUID, TLienInterfaces*> FAssociations;
};

class TLienInterfaces : public TObjetInterfacable, public virtual ILienInterfaces {
    SORV_CLASSE(TLienInterfaces, TObjetInterfacable)
    SORV_INTERFACES(ILienInterfaces)

    TLienInterfaces(TReferencementMutuelDInterfaces* ARegistre, const TGUID& AGuid);

    // The linked interface is held without a count; it reads as none once
    // its object is gone.
    void GetInterface(IPtr<IInterface>& AInterface) override;
    void SetInterface(IInterface* AInterface) override;
    void GetInterfaceLiee(const TGUID& AGuid, IPtr<IInterface>& AInterface) override;
    void SetInterfaceLiee(const TGUID& AGuid, IInterface* AInterface) override;

protected:
    void BeforeDestruction() override;

private:
    TReferencementMutuelDInterfaces* FRegistre;
    TGUID FGuid;
    IInterface* FInterface = nullptr;
    std::shared_ptr<const bool> FTemoin;   // set when the object can be watched
    IPtr<IInterface> FInterfaceComptee;    // otherwise a counted reference
};

class TKorFactoryGUID : public TClasseNonInstanciable {
public:
    static TGUID CreateTGUID();
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    static QString CreateGUID();
    // 32 upper-case hexadecimal digits, the 16 bytes in memory order.
    static QString CreateGUIDHexa();
};

} // namespace sorv
