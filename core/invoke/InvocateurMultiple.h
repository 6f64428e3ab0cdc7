#pragma once
// Multicast invokers: one callable that calls every handler of a list, in the
// order added, over a copy of the list taken when the call starts.
//
// Event types are either method types or service interfaces:
//
//   // a method type: procedure "of object"
//   SORV_TYPE_EVENEMENT(TNotificationFermeture, TObject* ASender, bool& AVeto)
//
//   // an interface type: any interface declared with SORV_SERVICE_INVOCABLE
//   SORV_SERVICE_INVOCABLE(INotificationBase, "{...}", INotificationBase_METHODES)
//
// The owner of the events keeps a TGestionnaireInvocateursMultiples; each
// event type has one invoker per manager:
//
//   // subscriber
//   gestionnaire.Invocateur<TNotificationFermeture>()->Ajouter(
//       TNotificationFermeture(this, &TEcran::SurFermeture));
//   gestionnaire.Invocateur<INotificationBase>()->Ajouter(monObservateur);
//   // publisher
//   TNotificationFermeture f;
//   gestionnaire.Invocateur<TNotificationFermeture>()->GetInvocateur(f);
//   f(this, veto);
//   IPtr<INotificationBase> n;
//   gestionnaire.Invocateur<INotificationBase>()->GetInvocateur(n);
//   n->Ouverte(...);
//
// A handler that raises ends the call: the exception reaches the publisher,
// the later handlers are not called.

#include "core/invoke/ServiceInvocable.h"

#include <QHash>
#include <QList>

#include <cstring>

namespace sorv {

// ----------------------------------------------------------- method types

// A method pointer: the object and its method, compared by both.
struct TypePtrMethode {
    void* Objet = nullptr;
    alignas(void*) unsigned char Code[2 * sizeof(void*)] = {};
    void (*Appel)() = nullptr;

    explicit operator bool() const { return Appel != nullptr; }
    friend bool operator==(const TypePtrMethode& a, const TypePtrMethode& b)
    {
        return a.Objet == b.Objet && a.Appel == b.Appel && std::memcmp(a.Code, b.Code, sizeof a.Code) == 0;
    }
};

template <class Signature>
class TPtrMethode;

template <class... A>
class TPtrMethode<void(A...)> : public TypePtrMethode {
public:
    using Signature = void(A...);

    TPtrMethode() = default;
    template <class C>
    TPtrMethode(C* AObjet, void (C::*AMethode)(A...))
    {
        Lier<C>(AObjet, AMethode);
    }
    template <class C>
    TPtrMethode(const C* AObjet, void (C::*AMethode)(A...) const)
    {
        Lier<const C>(AObjet, AMethode);
    }

    void operator()(A... a) const { reinterpret_cast<Trampoline>(Appel)(*this, std::forward<A>(a)...); }

private:
    using Trampoline = void (*)(const TypePtrMethode&, A...);

    template <class C, class PM>
    void Lier(C* AObjet, PM AMethode)
    {
        static_assert(sizeof(PM) <= sizeof(Code));
        Objet = const_cast<void*>(static_cast<const void*>(AObjet));
        std::memcpy(Code, &AMethode, sizeof AMethode);
        Appel = reinterpret_cast<void (*)()>(&Appeler<C, PM>);
    }

    template <class C, class PM>
    static void Appeler(const TypePtrMethode& p, A... a)
    {
        PM m;
        std::memcpy(&m, p.Code, sizeof m);
        (static_cast<C*>(p.Objet)->*m)(std::forward<A>(a)...);
    }
};

// Declares a method event type T with its parameters (a distinct type: one
// invoker per event type).
#define SORV_TYPE_EVENEMENT(T, ...)                                            \
    struct T : ::sorv::TPtrMethode<void(__VA_ARGS__)> {                        \
        using ::sorv::TPtrMethode<void(__VA_ARGS__)>::TPtrMethode;             \
        static constexpr const char* NomTypeEvenement = #T;                    \
    };

// The descriptor of a method type carries the invoker's factory.
struct TTypeInfoEvenement : TTypeInfo {
    IInterface* (*FabriqueInvocateur)() = nullptr;
};

// ------------------------------------------------------------ the invokers

// What publishers and subscribers use; T's handlers are T for a method type,
// IPtr<T> for an interface type. Reached through the manager, never by query.
template <class T>
using TGestionnaireEvenement = std::conditional_t<std::is_base_of_v<IInterface, T>, IPtr<T>, T>;

template <class T>
struct IInvocateurMultiple : virtual IInterface {
    virtual void GetInvocateur(TGestionnaireEvenement<T>& AInvocateur) = 0;
    // A handler added twice is called twice.
    virtual void Ajouter(const TGestionnaireEvenement<T>& AGestionnaire) = 0;
    // Removes the first entry equal to the handler; nothing when absent.
    virtual void Supprimer(const TGestionnaireEvenement<T>& AGestionnaire) = 0;
    virtual void Suspendre() = 0;
    virtual void Reprendre() = 0;
};

template <class T, class Signature = typename T::Signature>
class TObjInvocateurMultiplePtrMethode;

template <class T, class... A>
class TObjInvocateurMultiplePtrMethode<T, void(A...)> : public TObjetInterfacable,
                                                        public virtual IInvocateurMultiple<T> {
public:
    TObjInvocateurMultiplePtrMethode() : TObjetInterfacable(true) {}

    void GetInvocateur(T& AInvocateur) override { AInvocateur = T(this, &TObjInvocateurMultiplePtrMethode::Declencher); }
    void Ajouter(const T& AGestionnaire) override { FGestionnaires.append(AGestionnaire); }
    void Supprimer(const T& AGestionnaire) override
    {
        const qsizetype i = FGestionnaires.indexOf(AGestionnaire);
        if (i >= 0)
            FGestionnaires.removeAt(i);
    }
    void Suspendre() override { ++FSuspension; }
    void Reprendre() override { --FSuspension; }

    int32_t Suspension() const { return FSuspension; }

private:
    void Declencher(A... a)
    {
        if (FSuspension != 0)
            return;
        IPtr<IInterface> garde(static_cast<IInterface*>(static_cast<TObjetInterfacable*>(this)));
        // The list may change under the handlers; this pass keeps its copy.
        const QList<T> copie = FGestionnaires;
        for (const T& g : copie)
            g(a...);
    }

    QList<T> FGestionnaires;
    int32_t FSuspension = 0;
};

// The untyped side of an interface invoker.
struct IInvocateurMultipleInterface : virtual IInterface {
    SORV_IID(IInterface, "{DB245BD4-7E4A-496C-B384-A0844D5C16FE}")
    virtual void GetInvocateurInterface(IPtr<IInterface>& AInvocateur) = 0;
    virtual void AjouterGestionnaire(IInterface* AGestionnaire) = 0;
    virtual void SupprimerGestionnaire(IInterface* AGestionnaire) = 0;
    virtual void SuspendreInvocation() = 0;
    virtual void ReprendreInvocation() = 0;
    // The typed view for an event type, created once and aggregated.
    virtual IInterface* VueTypee(const TTypeInfo* AType, TObjetInterfacable* (*ACreer)(IInvocateurMultipleInterface*)) = 0;
};

class TObjInvocateurMultipleInterface;

class TConcentrateurInvocateurMultiple : public TConcentrateurDInterface {
    SORV_CLASSE(TConcentrateurInvocateurMultiple, TConcentrateurDInterface)
    explicit TConcentrateurInvocateurMultiple(TObjInvocateurMultipleInterface* AInvocateur)
        : TConcentrateurDInterface(false), FInvocateur(AInvocateur) {}
    void Invoquer(int32_t AMethode, TTrameAppel& ATrame) override;

private:
    TObjInvocateurMultipleInterface* FInvocateur; // uncounted: it owns us
};

class TObjInvocateurMultipleInterface : public TObjetInterfacable,
                                        public virtual IAvecInfoServiceInvocable,
                                        public virtual IInvocateurMultipleInterface {
    SORV_CLASSE(TObjInvocateurMultipleInterface, TObjetInterfacable)
    SORV_INTERFACES(IAvecInfoServiceInvocable, IInvocateurMultipleInterface)

    explicit TObjInvocateurMultipleInterface(IInfoServiceInvocable* AInfo);

    void GetInfoServiceInvocable(IPtr<IInfoServiceInvocable>& AInfo) override { AInfo = FInfo; }
    void GetInvocateurInterface(IPtr<IInterface>& AInvocateur) override;
    void AjouterGestionnaire(IInterface* AGestionnaire) override;
    void SupprimerGestionnaire(IInterface* AGestionnaire) override;
    void SuspendreInvocation() override { ++FSuspension; }
    void ReprendreInvocation() override { --FSuspension; }
    IInterface* VueTypee(const TTypeInfo* AType, TObjetInterfacable* (*ACreer)(IInvocateurMultipleInterface*)) override;

    int32_t Suspension() const { return FSuspension; }

protected:
    ~TObjInvocateurMultipleInterface() override;

private:
    friend class TConcentrateurInvocateurMultiple;
    void Diffuser(int32_t AMethode, TTrameAppel& ATrame);

    QList<IPtr<IInterface>> FGestionnaires;
    TConcentrateurInvocateurMultiple* FConcentrateur = nullptr;
    IPtr<IInfoServiceInvocable> FInfo;
    int32_t FSuspension = 0;
    QHash<const TTypeInfo*, TObjetInterfacable*> FVues;
};

// The typed view of an interface invoker.
template <class T>
class TVueInvocateurMultiple : public TObjetInterfacable, public virtual IInvocateurMultiple<T> {
public:
    explicit TVueInvocateurMultiple(IInvocateurMultipleInterface* ABase) : TObjetInterfacable(false), FBase(ABase) {}

    void GetInvocateur(IPtr<T>& AInvocateur) override
    {
        IPtr<IInterface> i;
        FBase->GetInvocateurInterface(i);
        AInvocateur = detail::InterfaceDepuis<T>(i.get());
    }
    void Ajouter(const IPtr<T>& AGestionnaire) override
    {
        if (AGestionnaire)
            FBase->AjouterGestionnaire(static_cast<IInterface*>(AGestionnaire.get()));
    }
    void Supprimer(const IPtr<T>& AGestionnaire) override
    {
        if (AGestionnaire)
            FBase->SupprimerGestionnaire(static_cast<IInterface*>(AGestionnaire.get()));
    }
    void Suspendre() override { FBase->SuspendreInvocation(); }
    void Reprendre() override { FBase->ReprendreInvocation(); }

    static TObjetInterfacable* Creer(IInvocateurMultipleInterface* ABase) { return New<TVueInvocateurMultiple>(ABase); }

private:
    IInvocateurMultipleInterface* FBase; // the view is aggregated into it
};

class TGestionnaireInvocateursMultiples;

// Factories of invokers (a class without instances).
class TInvocateurMultiple : public TClasseNonInstanciable {
public:
    // The manager's invoker for the type, created on first request; null for
    // a type that is neither a method type nor a declared interface.
    static IPtr<IInterface> Creer(TGestionnaireInvocateursMultiples& AGestionnaire, const TTypeInfo* AType);
    template <class T>
    static IPtr<IInvocateurMultiple<T>> Creer(TGestionnaireInvocateursMultiples& AGestionnaire);
    static IPtr<IInterface> CreerInvocateur(const TTypeInfo* AType);
    static IPtr<IInterface> CreerInvocateurInterface(IInfoServiceInvocable* AInfo);

    // The typed view of an invoker made for T.
    template <class T>
    static IPtr<IInvocateurMultiple<T>> Vue(IInterface* AInvocateur);
};

class TGestionnaireInvocateursMultiples : public TObject {
    SORV_CLASSE(TGestionnaireInvocateursMultiples, TObject)

    TGestionnaireInvocateursMultiples() = default;
    ~TGestionnaireInvocateursMultiples() override;
    TGestionnaireInvocateursMultiples(const TGestionnaireInvocateursMultiples&) = delete;
    TGestionnaireInvocateursMultiples& operator=(const TGestionnaireInvocateursMultiples&) = delete;

    template <class T>
    IPtr<IInvocateurMultiple<T>> Invocateur()
    {
        IPtr<IInterface> i = TInvocateurMultiple::Creer(*this, TypeInfo<T>());
        return TInvocateurMultiple::Vue<T>(i.get());
    }

    // For events whose description comes from a peer: accepted only when it
    // equals the local description of its GUID (EInfoServiceInvocable
    // otherwise); shares the invoker of the local interface type.
    IPtr<IInterface> GetInvocateurParGuid(IInfoServiceInvocable* AInfo);

    QHash<const TTypeInfo*, IPtr<IInterface>> FDictParTypeInfo;
    QHash<TGUID, IPtr<IInterface>> FDictParGuid;
};

template <class T>
IPtr<IInvocateurMultiple<T>> TInvocateurMultiple::Creer(TGestionnaireInvocateursMultiples& AGestionnaire)
{
    return AGestionnaire.Invocateur<T>();
}

template <class T>
IPtr<IInvocateurMultiple<T>> TInvocateurMultiple::Vue(IInterface* AInvocateur)
{
    if (!AInvocateur)
        return {};
    if constexpr (std::is_base_of_v<IInterface, T>) {
        IPtr<IInvocateurMultipleInterface> base = Query<IInvocateurMultipleInterface>(AInvocateur);
        if (!base)
            return {};
        return IPtr<IInvocateurMultiple<T>>(
            dynamic_cast<IInvocateurMultiple<T>*>(base->VueTypee(TypeInfo<T>(), &TVueInvocateurMultiple<T>::Creer)));
    } else {
        return IPtr<IInvocateurMultiple<T>>(dynamic_cast<IInvocateurMultiple<T>*>(AInvocateur));
    }
}

// Method event types: their descriptor and invoker factory.
template <class T>
struct TypeInfoDe<T, std::enable_if_t<std::is_base_of_v<TypePtrMethode, T>>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = [] {
            auto* r = new TTypeInfoEvenement;
            r->Kind = TTypeKind::tkMethod;
            if constexpr (requires { T::NomTypeEvenement; })
                r->Nom = QString::fromLatin1(T::NomTypeEvenement);
            r->Taille = sizeof(T);
            r->FabriqueInvocateur = []() -> IInterface* {
                return static_cast<IInterface*>(
                    static_cast<TObjetInterfacable*>(New<TObjInvocateurMultiplePtrMethode<T>>()));
            };
            return r;
        }();
        return t;
    }
};

} // namespace sorv
