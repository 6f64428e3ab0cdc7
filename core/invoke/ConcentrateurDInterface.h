#pragma once
// The interface concentrator: implements at run time an interface that an
// invocable-service description describes. Every call made through the
// generated interface arrives in one handler, Invoquer, with the method's
// number and the call packed into a frame; Rejouer replays such a frame on a
// real object implementing the same interface.
//
// The generated interface is a proxy object that the service's declaration
// (SORV_SERVICE_INVOCABLE, core/ServiceInvocable.h) provides; no machine code
// is generated. Its reference counts and queries go to the concentrator.

#include "core/invoke/InfoServiceInvocable.h"
#include "core/object/ObjetInterfacable.h"

namespace sorv {

class TConcentrateurDInterface;

// The generated implementation of one service interface.
class TProxyGenere {
public:
    explicit TProxyGenere(TConcentrateurDInterface* AConcentrateur) : FConcentrateur(AConcentrateur) {}
    virtual ~TProxyGenere() = default;
    // The proxy as IInterface, and as the service interface (for a query).
    virtual IInterface* Interface() = 0;
    virtual void* PourGuid() = 0;

protected:
    int32_t ProxyQueryInterface(const TGUID& iid, void** obj);
    int32_t ProxyAddRef();
    int32_t ProxyRelease();

    TConcentrateurDInterface* FConcentrateur;
};

// Replays a frame on a target: unpacks the arguments and calls the method.
using TRejoueur = void (*)(TTrameAppel& ATrame, TInfoMethodeServiceInvocable* AInfo);

struct TDeclarationMethode {
    TInfoTypeMethode Type;
    TRejoueur Rejouer;
};

// What one SORV_SERVICE_INVOCABLE declaration gives at run time.
struct TDeclarationService {
    const char* Nom;
    TGUID Guid;
    std::vector<TDeclarationMethode> Methodes;
    TProxyGenere* (*CreerProxy)(TConcentrateurDInterface* AConcentrateur);

    // The service's description, built once and registered as the local
    // description of its GUID.
    IPtr<IInfoServiceInvocable> Info() const;
    // The interface's descriptor (kind tkInterface, its GUID, this declaration).
    const TTypeInfo* TypeInfo() const;
};

class TConcentrateurDInterface : public TObjetInterfacable {
    SORV_CLASSE(TConcentrateurDInterface, TObjetInterfacable)

    // Concentrators are owned by the object they are aggregated into.
    explicit TConcentrateurDInterface(bool AAutoLiberation = false) : TObjetInterfacable(AAutoLiberation) {}

    // Builds the generated interface; the description must be a local one
    // (EInfoServiceInvocable otherwise: a peer's description drives nothing).
    void Construire(IInfoServiceInvocable* AInfo);
    void GetInterface(IPtr<IInterface>& AInterface);
    // The handler of every call; the base answers methods 0 to 2 from the
    // frame (QueryInterface, _AddRef, _Release) and leaves the others.
    virtual void Invoquer(int32_t AMethode, TTrameAppel& ATrame);
    // Calls that method of the target with the frame's arguments; the
    // target must implement the described interface. Values passed by
    // reference stay shared with the frame's caller. Answers the result cell;
    // a wider result comes back in the frame's register area.
    int32_t Rejouer(IInterface* ACible, int32_t AMethode, TTrameAppel& ATrame);

    bool GetInterfaceEx(const TGUID& iid, void** obj) override;

    IInfoServiceInvocable* Info() const { return FInfo.get(); }
    TInfoMethodeServiceInvocable* InfoMethode(int32_t AMethode) const;

protected:
    ~TConcentrateurDInterface() override;

private:
    IPtr<IInfoServiceInvocable> FInfo;
    const TDeclarationService* FDeclaration = nullptr;
    TProxyGenere* FProxy = nullptr;
    std::vector<TInfoMethodeServiceInvocable*> FMethodes;
};

// The description of a declared service interface.
template <class I>
IPtr<IInfoServiceInvocable> InfoService()
{
    return I::DeclarationServiceInvocable().Info();
}

} // namespace sorv
