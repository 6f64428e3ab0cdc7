#pragma once
// Interfaced objects with their own reference count and aggregation.
//
// Life cycle: create with New<T>(...) (which marks the object constructed),
// reach it through interfaces, or own it and call Free(). Destruction is
// BeforeDestruction() followed, when no reference remains, by the C++
// destructor and the release of the memory. An object freed by its owner
// while references remain keeps its memory for good and stays valid: its
// counts go on, nothing destroys it again.

#include "core/object/SysUtils.h"

#include <atomic>
#include <memory>

namespace sorv {

struct IAvecConteneur : virtual IInterface {
    SORV_IID(IInterface, "{9F05F894-1D75-4419-9290-49726A62FAA8}")
    virtual void GetConteneur(IPtr<IInterface>& AConteneur) = 0;
    virtual bool SetConteneur(IInterface* AConteneur, bool ADeleguerQueryInterface) = 0;
};

class TObjetInterfacable : public TObject, public virtual IAvecConteneur {
    SORV_CLASSE(TObjetInterfacable, TObject)

    explicit TObjetInterfacable(bool AAutoLiberation);

    // IInterface
    int32_t QueryInterface(const TGUID& iid, void** obj) final;
    int32_t _AddRef() override;
    int32_t _Release() override;

    // Answers the interfaces the class declares, with a counted reference.
    virtual bool GetInterfaceEx(const TGUID& iid, void** obj);

    // IAvecConteneur
    void GetConteneur(IPtr<IInterface>& AConteneur) override;
    bool SetConteneur(IInterface* AConteneur, bool ADeleguerQueryInterface) override;

    // The after-construction hook; New<T> calls it.
    void AfterConstruction() { FConstruit = true; }
    // Destruction by the owner.
    void Free();

    // The object goes to an owner who holds it by a plain pointer and frees
    // it (Free): references taken and dropped meanwhile never free it.
    void PasserAuProprietaire() { FAutoLiberation = false; }
    // The object goes to its counted references: the last one frees it.
    void PasserAuxReferences() { FAutoLiberation = true; }

    int32_t RefCount() const { return FRefCount; }
    bool AutoLiberation() const { return FAutoLiberation; }
    bool Construit() const { return FConstruit; }
    bool Detruit() const { return FDetruit; }
    // Turns false when the object's memory is released: lets a holder keep
    // an uncounted reference without risking a dangling one.
    std::shared_ptr<const bool> Temoin();

protected:
    ~TObjetInterfacable() override;
    // Runs once when the object is destroyed, before its memory question is
    // settled; subclasses release what they hold here or in their destructor.
    virtual void BeforeDestruction() {}

private:
    friend class GardeSansCompte;
    void Detruire();

    // Atomic: references move across the service threads.
    std::atomic<int32_t> FRefCount = 0;
    std::atomic<int32_t> FGardes = 0;
    IInterface* FConteneur = nullptr; // weak
    bool FDeleguerQueryInterface = false;
    bool FAutoLiberation;
    bool FConstruit = false;
    bool FDetruit = false;
    std::shared_ptr<bool> FTemoin;
};

// Keeps an object held by a plain pointer (its count may be 0) alive while
// code queries it: the references those queries take and drop never free it.
// Acts on the outermost object of an aggregation; a null or uncounted object
// is left alone.
class GardeSansCompte {
public:
    explicit GardeSansCompte(TObject* AObjet);
    ~GardeSansCompte();
    GardeSansCompte(const GardeSansCompte&) = delete;
    GardeSansCompte& operator=(const GardeSansCompte&) = delete;

private:
    TObjetInterfacable* FObjet = nullptr;
};

// The count of an object outside the counted family (serialisable
// exceptions): off while the exception machinery or an owner holding a plain
// pointer keeps it, on once the object goes to counted references, the last
// of which deletes it. A copy (a raised exception, a clone) starts off.
class TCompteOptionnel {
public:
    void PasserAuxReferences() { FActif = true; }
    bool AutoLiberation() const { return FActif; }

protected:
    TCompteOptionnel() = default;
    TCompteOptionnel(const TCompteOptionnel&) {}
    TCompteOptionnel& operator=(const TCompteOptionnel&) { return *this; }
    ~TCompteOptionnel() = default;

    int32_t AjouterReference() { return FActif ? ++FCompte : 1; }
    // The new count; ADerniere tells the caller to delete the object.
    int32_t RetirerReference(bool& ADerniere)
    {
        ADerniere = false;
        if (!FActif)
            return 1;
        const int32_t n = --FCompte;
        ADerniere = n == 0;
        return n;
    }

private:
    std::atomic<int32_t> FCompte = 0;
    std::atomic<bool> FActif = false;
};

// Frees an object held by a plain pointer: Free for interfaced objects,
// delete otherwise.
void LibererObjet(TObject* AObjet);

// Hands an object just created to the counted references that will hold it:
// the last one frees it, whatever its class asks.
void ConfierAuxReferences(TObject* AObjet);
// Whether the last counted reference frees the object.
bool LibereParReferences(TObject* AObjet);

// Lists the interfaces a class answers beyond its parent's.
#define SORV_INTERFACES(...)                                                   \
    bool GetInterfaceEx(const ::sorv::TGUID& iid__, void** obj__) override     \
    {                                                                          \
        if (::sorv::ChercherInterfaces<__VA_ARGS__>(this, iid__, obj__)) {     \
            this->_AddRef();                                                   \
            return true;                                                       \
        }                                                                      \
        return inherited::GetInterfaceEx(iid__, obj__);                        \
    }

// Creates an object and runs its after-construction step. Classes outside
// the counted family (the record tables) may fail in that step: the half-made
// object is then deleted before the error goes on.
template <class T, class... A>
T* New(A&&... args)
{
    T* p = new T(std::forward<A>(args)...);
    if constexpr (std::is_base_of_v<TObjetInterfacable, T>) {
        p->AfterConstruction();
    } else {
        try {
            p->AfterConstruction();
        } catch (...) {
            delete p;
            throw;
        }
    }
    return p;
}

// Owner's handle: frees (Free) the object when it goes.
struct Liberateur {
    void operator()(TObjetInterfacable* p) const { if (p) p->Free(); }
};
template <class T>
using Possede = std::unique_ptr<T, Liberateur>;

template <class T, class... A>
Possede<T> NewPossede(A&&... args)
{
    return Possede<T>(New<T>(std::forward<A>(args)...));
}

// The outermost object of an aggregation chain (object identity).
IPtr<IInterface> InterfaceRacine(IInterface* AInterface);

} // namespace sorv
