/*
 * Resolves names to objects and interfaces while a base is being read or written. The general
 * context uses two separate tables, so one name may stand for both an object and an interface. The
 * base's context asks the base first and then falls back on the object table.
 */
#include "store/netbase/ContexteSerialisation.h"

#include "store/netbase/NetBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TContexteSerialisation, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TContexteSerialisationNetBase, TContexteSerialisation, nullptr, nullptr)

namespace {
[[noreturn]] void Introuvable(const QString& ANom)
{
    throw EListError(Format(QStringLiteral("Elément %s introuvable"), {ANom}));
}
} // namespace

TObject* TContexteSerialisation::GetObjetNomme(const QString& ANom)
{
    auto it = FObjets.constFind(ANom);
    if (it == FObjets.constEnd())
        Introuvable(ANom);
    // The table holds plain pointers, so a registered object must be removed before it is
    // destroyed.
    return it.value();
}

void TContexteSerialisation::SetObjetNomme(const QString& ANom, TObject* AObjet)
{
    if (AObjet)
        FObjets.insert(ANom, AObjet);
    else
        FObjets.remove(ANom);
}

IPtr<IInterface> TContexteSerialisation::GetInterfaceNommee(const QString& ANom)
{
    auto it = FInterfaces.constFind(ANom);
    if (it == FInterfaces.constEnd())
        Introuvable(ANom);
    return it.value();
}

void TContexteSerialisation::SetInterfaceNommee(const QString& ANom, IInterface* AInterface)
{
    if (AInterface)
        FInterfaces.insert(ANom, AInterface);
    else
        FInterfaces.remove(ANom);
}

TContexteSerialisationNetBase::TContexteSerialisationNetBase(TNetBase* ABase) : FBase(ABase)
{
    SetObjetNomme(QStringLiteral("NetBase"), ABase);
}

TObject* TContexteSerialisationNetBase::GetObjetNomme(const QString& ANom)
{
    // A data item of the base hides an object registered under the same name. With no base, only
    // registered names are found.
    if (FBase) {
        if (TCustomNetDonnee* d = FBase->GetNetDonneeParNom(ANom))
            return d;
    }
    return TContexteSerialisation::GetObjetNomme(ANom);
}

} // namespace sorv
