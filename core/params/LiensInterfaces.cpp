/*
 * Keeps a table from GUID to link, each link holding one interface, so that objects reach each
 * other through the table. A link enters itself in its constructor and leaves in
 * BeforeDestruction. The table deletes itself when a departure leaves it empty, so it must be
 * created on the heap. Neither side counts the other.
 */
#include "core/params/LiensInterfaces.h"

#include "core/object/ClasseFinalisable.h"
#include "core/text/Hexa.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TReferencementMutuelDInterfaces, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TLienInterfaces, TObjetInterfacable, nullptr, nullptr)

IPtr<ILienInterfaces> TReferencementMutuelDInterfaces::GetLienInterfaces(const TGUID& AGuid)
{
    if (TLienInterfaces* l = FAssociations.value(AGuid))
        return IPtr<ILienInterfaces>(l);
    return IPtr<ILienInterfaces>(New<TLienInterfaces>(this, AGuid));
}

void TReferencementMutuelDInterfaces::SetLienInterfaces(const TGUID& AGuid, TLienInterfaces* ALien)
{
    if (ALien)
        FAssociations.insert(AGuid, ALien);
    else
        FAssociations.remove(AGuid);
}

void TReferencementMutuelDInterfaces::Desinscrire(const TGUID& AGuid, TLienInterfaces* ALien)
{
    // Another link may have taken this GUID through SetLienInterfaces, so a link removes the entry
    // only if it is its own.
    if (FAssociations.value(AGuid) == ALien)
        FAssociations.remove(AGuid);
    if (FAssociations.isEmpty())
        delete this;
}

TLienInterfaces::TLienInterfaces(TReferencementMutuelDInterfaces* ARegistre, const TGUID& AGuid)
    : TObjetInterfacable(true), FRegistre(ARegistre), FGuid(AGuid)
{
    FRegistre->SetLienInterfaces(FGuid, this);
}

void TLienInterfaces::BeforeDestruction()
{
    SetInterface(nullptr);
    // FRegistre is cleared before the call because Desinscrire may delete the registry.
    if (TReferencementMutuelDInterfaces* r = std::exchange(FRegistre, nullptr))
        r->Desinscrire(FGuid, this);
}

void TLienInterfaces::GetInterface(IPtr<IInterface>& AInterface)
{
    // The witness reads false once the watched object is gone; the raw pointer is then forgotten
    // before it can be handed out.
    if (FTemoin && !*FTemoin) {
        FInterface = nullptr;
        FTemoin.reset();
    }
    AInterface = FInterface;
}

void TLienInterfaces::SetInterface(IInterface* AInterface)
{
    FInterface = AInterface;
    FTemoin.reset();
    FInterfaceComptee = nullptr;
    if (!AInterface)
        return;
    // Watch the outermost object when it is one of ours; hold a counted
    // reference to anything else rather than risk a dangling one.
    if (auto* o = dynamic_cast<TObjetInterfacable*>(AInterface)) {
        IPtr<IInterface> conteneur;
        o->GetConteneur(conteneur);
        // Climbs until a container has none itself, since the outermost object is the one to
        // watch. A container of another class stops the climb with conteneur still set, and the
        // counted reference is used instead.
        while (conteneur) {
            auto* c = dynamic_cast<TObjetInterfacable*>(conteneur.get());
            if (!c)
                break;
            o = c;
            IPtr<IInterface> suivant;
            o->GetConteneur(suivant);
            conteneur = suivant;
        }
        if (!conteneur) {
            FTemoin = o->Temoin();
            return;
        }
    }
    FInterfaceComptee = AInterface;
}

void TLienInterfaces::GetInterfaceLiee(const TGUID& AGuid, IPtr<IInterface>& AInterface)
{
    AInterface = nullptr;
    if (!FRegistre)
        return;
    // Reads the table directly, so an unknown GUID gives null and creates no link, whereas
    // SetInterfaceLiee creates one.
    if (TLienInterfaces* l = FRegistre->FAssociations.value(AGuid))
        l->GetInterface(AInterface);
}

void TLienInterfaces::SetInterfaceLiee(const TGUID& AGuid, IInterface* AInterface)
{
    if (!FRegistre)
        return;
    IPtr<ILienInterfaces> l = FRegistre->GetLienInterfaces(AGuid);
    l->SetInterface(AInterface);
}

TGUID TKorFactoryGUID::CreateTGUID()
{
    return TGUID::Create();
}

QString TKorFactoryGUID::CreateGUID()
{
    return CreateTGUID().ToString();
}

QString TKorFactoryGUID::CreateGUIDHexa()
{
    const TGUID g = CreateTGUID();
    QString r;
    OctetsEnHexa(&g, int32_t(sizeof g), r);
    return r;
}

} // namespace sorv
