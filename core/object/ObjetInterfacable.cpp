/*
 * Implements reference counting for objects that may be parts of a container. A free-standing
 * object counts in FRefCount and may destroy itself at zero; a part forwards its counting to its
 * container, so the whole lives and dies together. Destruction goes through Detruire, which also
 * warns any release still running on the same thread. The functions at the end apply the same
 * ownership rules to a plain TObject or to an interface.
 */
#include "core/object/ObjetInterfacable.h"

#include "core/object/ExceptionIgnoree.h"
#include "platform/Platform.h"


namespace sorv {

SORV_DEFINIR_CLASSE(TObjetInterfacable, TObject, nullptr, nullptr)

namespace {
// Parts whose release is being forwarded to their container: the
// container's destruction may destroy the part meanwhile, and the part
// must then not touch its memory again.
// A stack-linked list, trivially destructible so that it outlives nothing.
struct EnvoiEnCours {
    const void* objet;
    bool detruit;
    EnvoiEnCours* precedent;
};
// Innermost release first. Each record lives on the stack of the _Release call that made it.
thread_local EnvoiEnCours* tEnvois = nullptr;

void SignalerDestruction(const void* objet)
{
    // No early exit: nested releases may have several records for one object, and each must learn
    // of its destruction.
    for (EnvoiEnCours* e = tEnvois; e; e = e->precedent)
        if (e->objet == objet)
            e->detruit = true;
}

struct GardeEnvoi {
    EnvoiEnCours envoi;
    explicit GardeEnvoi(const void* objet) : envoi{objet, false, tEnvois} { tEnvois = &envoi; }
    // Guards end in reverse order of creation, so restoring the previous head is enough.
    ~GardeEnvoi() { tEnvois = envoi.precedent; }
};
} // namespace

TObjetInterfacable::TObjetInterfacable(bool AAutoLiberation)
    : FAutoLiberation(AAutoLiberation)
{
}

TObjetInterfacable::~TObjetInterfacable()
{
    FConteneur = nullptr;
    // Holders of Temoin share this flag and can see that the object is gone without touching its
    // memory.
    if (FTemoin)
        *FTemoin = false;
}

std::shared_ptr<const bool> TObjetInterfacable::Temoin()
{
    if (!FTemoin)
        FTemoin = std::make_shared<bool>(true);
    return FTemoin;
}

int32_t TObjetInterfacable::QueryInterface(const TGUID& iid, void** obj)
{
    // With delegation the container answers for the part, so both look like one object to a query.
    if (FDeleguerQueryInterface && FConteneur)
        return FConteneur->QueryInterface(iid, obj);
    *obj = nullptr;
    if (GetInterfaceEx(iid, obj))
        return S_OK;
    *obj = nullptr;
    return E_NOINTERFACE;
}

bool TObjetInterfacable::GetInterfaceEx(const TGUID& iid, void** obj)
{
    *obj = nullptr;
    if (ChercherInterfaces<IAvecConteneur>(this, iid, obj)) {
        // The reference counted here is the one that Query takes over with Attach.
        _AddRef();
        return true;
    }
    return false;
}

int32_t TObjetInterfacable::_AddRef()
{
    if (FConteneur)
        return FConteneur->_AddRef();
    return ++FRefCount;
}

int32_t TObjetInterfacable::_Release()
{
    // Returned when an exception strikes before a count is known.
    int32_t result = -1;
    try {
        if (FConteneur) {
            GardeEnvoi garde(this);
            result = FConteneur->_Release();
            // The container may have destroyed this part, so only the guard on the stack may be
            // read until this test has passed.
            if (garde.envoi.detruit)
                return result;
        } else {
            result = --FRefCount;
        }
        // Zero alone is not enough: the object must be released by references, be marked as
        // constructed and have no GardeSansCompte on it.
        if (result == 0 && FAutoLiberation && FConstruit && FGardes == 0)
            Detruire();
    } catch (...) {
        // A release never raises: its callers are destructors and smart pointers.
        SignalerExceptionIgnoree("release of an interfaced object");
    }
    return result;
}

void TObjetInterfacable::GetConteneur(IPtr<IInterface>& AConteneur)
{
    AConteneur = FConteneur;
}

bool TObjetInterfacable::SetConteneur(IInterface* AConteneur, bool ADeleguerQueryInterface)
{
    // A container is set once; a later call is refused and changes nothing.
    if (FConteneur)
        return false;
    FConteneur = AConteneur;
    if (FConteneur)
        for (int32_t i = 0, n = FRefCount; i < n; ++i)
            FConteneur->_AddRef();
    FRefCount = 0;
    FDeleguerQueryInterface = ADeleguerQueryInterface;
    return true;
}

void TObjetInterfacable::Free()
{
    // An object kept alive by remaining references has already run Detruire and must not run it
    // twice.
    if (FDetruit)
        return;
    Detruire();
}

void TObjetInterfacable::Detruire()
{
    // Set before BeforeDestruction, so that references taken and dropped there cannot start a
    // second destruction.
    FAutoLiberation = false;
    FDetruit = true;
    BeforeDestruction();
    // With two references left the object stays in memory, and their later release does not delete
    // it because FAutoLiberation is now false.
    if (FRefCount == 0) {
        // Must precede the delete, so that a _Release waiting on the container returns without
        // reading this object.
        SignalerDestruction(this);
        delete this;
    } else {
        // Kept for good: the remaining references still reach it.
        platform::IgnorerFuite(dynamic_cast<const void*>(this));
    }
}

// Keeps an object from destroying itself when its count falls to zero during the scope. A null or
// uncounted object is accepted and leaves the guard idle.
GardeSansCompte::GardeSansCompte(TObject* AObjet)
{
    auto* o = dynamic_cast<TObjetInterfacable*>(AObjet);
    // Releases of a part go to its container: guard the outermost object.
    while (o && o->FConteneur) {
        auto* c = dynamic_cast<TObjetInterfacable*>(o->FConteneur);
        if (!c)
            break;
        o = c;
    }
    FObjet = o;
    if (FObjet)
        ++FObjet->FGardes;
}

GardeSansCompte::~GardeSansCompte()
{
    // Only lifts the guard: a count that reached zero meanwhile does not trigger destruction here.
    if (FObjet)
        --FObjet->FGardes;
}

void LibererObjet(TObject* AObjet)
{
    if (!AObjet)
        return;
    // Free handles outstanding references, which a direct delete would leave dangling.
    if (auto* o = dynamic_cast<TObjetInterfacable*>(AObjet))
        o->Free();
    else
        delete AObjet;
}

void ConfierAuxReferences(TObject* AObjet)
{
    // Objects of neither counted kind are left as they are.
    if (auto* o = dynamic_cast<TObjetInterfacable*>(AObjet))
        o->PasserAuxReferences();
    else if (auto* c = dynamic_cast<TCompteOptionnel*>(AObjet))
        c->PasserAuxReferences();
}

bool LibereParReferences(TObject* AObjet)
{
    if (auto* o = dynamic_cast<TObjetInterfacable*>(AObjet))
        return o->AutoLiberation();
    if (auto* c = dynamic_cast<TCompteOptionnel*>(AObjet))
        return c->AutoLiberation();
    // Also the answer for null: such an object must be freed by its owner.
    return false;
}

// Climbs to the outermost container: for a part P in C, itself in D, the result is D.
IPtr<IInterface> InterfaceRacine(IInterface* AInterface)
{
    if (!AInterface)
        return {};
    if (IPtr<IAvecConteneur> avec = Query<IAvecConteneur>(AInterface)) {
        IPtr<IInterface> conteneur;
        avec->GetConteneur(conteneur);
        if (conteneur)
            return InterfaceRacine(conteneur.get());
        // No container: this object is itself the root.
        return IPtr<IInterface>(static_cast<IInterface*>(avec.get()));
    }
    // An object that knows nothing of containers counts as its own root, provided it answers for
    // IInterface.
    IPtr<IInterface> i = Query<IInterface>(AInterface);
    if (!i)
        throw EIntfCastError(QStringLiteral("Transtypage d'interface non supporté"));
    return i;
}

} // namespace sorv
