#pragma once
// Declaring a service interface: one list of its methods gives the abstract
// interface, its description, the proxy that packs each call into a frame for
// a concentrator, and the replay that unpacks a frame and calls a real object.
//
/*
    #define IExemple_METHODES(M)                                                 \
        M(int32_t, Calculer, (int32_t, ANombre), (const QString&, ATexte))        \
        M(void, Lire, (int32_t, ACle), (QString&, AValeur), (Sortie<int32_t>, AEtat)) \
        M(void, Arreter)
    SORV_SERVICE_INVOCABLE(IExemple, "{D3C1...}", IExemple_METHODES)
*/
// Each M(result type, name, (type, name)...) is one method, numbered from 3
// in list order. Parameter modes come from the C++ types:
//   T          by value          {mpEntrant}
//   const T&   const             {mpEntrant}, by reference beyond 4 bytes
//   T&         var               {mpEntrant, mpSortant, mpParReference}
//   Sortie<T>  out               {mpSortant, mpParReference}
// Value types: integers, bool, char16_t, enumerations and records declared
// with SORV_TYPEINFO_*, sets, floating point, int64_t, QString, std::vector<T>,
// IPtr<I> (any interface), pointers to TObject descendants. Records passed by
// value must be trivially copyable. A type with a comma needs an alias; names
// may not be overloaded; the parent interface is IInterface. Use the macro at
// namespace scope; every method is stdcall in the description.
//
// Implement the interface as usual (class T : public TObjetInterfacable,
// public virtual IExemple). InfoService<IExemple>() gives the description;
// TypeInfo<IExemple>() its descriptor (an event type for the multicast
// invokers).

#include "core/invoke/ConcentrateurDInterface.h"

#include <initializer_list>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace sorv {

// An out parameter: the callee assigns the variable it designates.
template <class T>
struct Sortie {
    T& Valeur;
    explicit Sortie(T& v) : Valeur(v) {}
    Sortie& operator=(const T& v)
    {
        Valeur = v;
        return *this;
    }
    T& operator*() const { return Valeur; }
    T* operator->() const { return &Valeur; }
};

// Interfaces as parameter types: their GUID; their declaration when declared.
const TTypeInfo* CreerTypeInfoInterface(const TGUID& AGuid);

template <class I>
concept ServiceDeclare = requires {
    { I::DeclarationServiceInvocable() };
    requires std::is_same_v<typename I::InterfaceDeclaree, I>;
};

template <class I>
struct TypeInfoDe<I, std::enable_if_t<ServiceDeclare<I>>> {
    static const TTypeInfo* Get() { return I::DeclarationServiceInvocable().TypeInfo(); }
};

template <class I>
struct TypeInfoDe<IPtr<I>> {
    static const TTypeInfo* Get()
    {
        if constexpr (ServiceDeclare<I>)
            return TypeInfo<I>();
        else
            return CreerTypeInfoInterface(I::IID);
    }
};

namespace detail {

// The interface a value designates, as the target type.
template <class I>
IPtr<I> InterfaceDepuis(IInterface* p)
{
    if (!p)
        return {};
    if (I* i = dynamic_cast<I*>(p))
        return IPtr<I>(i);
    return Query<I>(p);
}

// How a value of type V is held where serialisers see it.
template <class V, class = void>
struct Memoire {
    using M = V;
};
template <class I>
struct Memoire<IPtr<I>> {
    using M = IPtr<IInterface>;
    static M Vers(const IPtr<I>& v) { return M(v ? static_cast<IInterface*>(v.get()) : nullptr); }
    static IPtr<I> Depuis(const M& m) { return InterfaceDepuis<I>(m.get()); }
};
template <class C>
struct Memoire<C*, std::enable_if_t<std::is_base_of_v<TObject, C> && !std::is_same_v<C, TObject>>> {
    using M = TObject*;
    static M Vers(C* v) { return v; }
    static C* Depuis(TObject* m) { return dynamic_cast<C*>(m); }
};

// A declared parameter type: its value type and its flags.
template <class A>
struct Param {
    using Valeur = A;
    static constexpr uint8_t Drapeaux = 0;
};
template <class V>
struct Param<const V&> {
    using Valeur = V;
    static constexpr uint8_t Drapeaux = DrapeauParametre::pfConst;
};
template <class V>
struct Param<V&> {
    using Valeur = V;
    static constexpr uint8_t Drapeaux = DrapeauParametre::pfVar;
};
template <class V>
struct Param<Sortie<V>> {
    using Valeur = V;
    static constexpr uint8_t Drapeaux = DrapeauParametre::pfOut;
};

template <class A>
using RefArg = std::remove_reference_t<A>&;

[[noreturn]] void ErreurTrame(const TInfoParametreServiceInvocable* p);

inline bool IndirectSurPile(const TInfoParametreServiceInvocable* p)
{
    return p->FModes.Contient(TypeModeParametre::mpParReference) || !p->FSerialisateur
           || !p->FSerialisateur->ValeurEnLigne();
}

// Bytes of a value copied into or out of a frame: its 32-bit size.
template <class M>
int32_t TailleEnLigne(const TInfoParametreServiceInvocable* p)
{
    const int32_t n = p->TailleMemoireEx();
    if constexpr (!std::is_trivially_copyable_v<M>)
        ErreurTrame(p);
    if (n <= 0 || n > int32_t(sizeof(M)))
        ErreurTrame(p);
    return n;
}

// An argument's value type (V), its form in the frame (M), and whether the
// callee's value goes back to the caller: the same on both sides of a call.
template <class A>
struct FormeArgument {
    using V = typename Param<A>::Valeur;
    using Mem = Memoire<V>;
    using M = typename Mem::M;
    static constexpr bool Identique = std::is_same_v<M, V>;
    static constexpr bool Retour = Param<A>::Drapeaux & (DrapeauParametre::pfVar | DrapeauParametre::pfOut);
};

// Caller's side: one argument into the frame, and var/out values back.
template <class A>
class Placeur {
    using F = FormeArgument<A>;
    using V = typename F::V;
    using M = typename F::M;

public:
    explicit Placeur(RefArg<A> a)
    {
        if constexpr (std::is_same_v<A, Sortie<V>>)
            FCible = &a.Valeur;
        else
            FCible = const_cast<V*>(&a);
    }

    void Placer(TTrameAppel& t, const TInfoParametreServiceInvocable* p)
    {
        M* adresse;
        if constexpr (F::Identique) {
            adresse = FCible;
        } else {
            FTemp.emplace(F::Mem::Vers(*FCible));
            adresse = &*FTemp;
        }
        if (IndirectSurPile(p)) {
            p->SetAdresseValeurSurPile(t, adresse);
        } else {
            const int32_t n = TailleEnLigne<M>(p);
            std::memcpy(t.Zone(p->FOffset, n), static_cast<const void*>(adresse), std::size_t(n));
        }
    }

    void Restituer()
    {
        if constexpr (!F::Identique && F::Retour)
            *FCible = F::Mem::Depuis(*FTemp);
    }

private:
    V* FCible = nullptr;
    std::optional<M> FTemp;
};

// Callee's side: one argument out of the frame, and var/out values back.
template <class A>
class Extracteur {
    using F = FormeArgument<A>;
    using V = typename F::V;
    using M = typename F::M;

public:
    Extracteur(TTrameAppel& t, const TInfoParametreServiceInvocable* p)
    {
        if (IndirectSurPile(p)) {
            FAdresse = static_cast<M*>(t.Adresse(p->FOffset));
            if (!FAdresse)
                ErreurTrame(p);
        } else {
            const int32_t n = TailleEnLigne<M>(p);
            FLocal.emplace();
            std::memcpy(static_cast<void*>(&*FLocal), t.Zone(p->FOffset, n), std::size_t(n));
        }
        if constexpr (!F::Identique)
            FValeur.emplace(F::Mem::Depuis(*Adresse()));
    }

    A Arg()
    {
        V* v;
        if constexpr (F::Identique)
            v = Adresse();
        else
            v = &*FValeur;
        if constexpr (std::is_same_v<A, Sortie<V>>)
            return Sortie<V>(*v);
        else
            return *v;
    }

    void Restituer()
    {
        if constexpr (!F::Identique && F::Retour)
            *Adresse() = F::Mem::Vers(*FValeur);
    }

private:
    M* Adresse() { return FLocal ? &*FLocal : FAdresse; }

    M* FAdresse = nullptr;
    std::optional<M> FLocal;
    std::optional<V> FValeur;
};

template <class R>
using MemoireResultat = typename Memoire<R>::M;

template <class R>
MemoireResultat<R> VersMemoire(const R& r)
{
    if constexpr (std::is_same_v<MemoireResultat<R>, R>)
        return r;
    else
        return Memoire<R>::Vers(r);
}

template <class R>
R DepuisMemoire(const MemoireResultat<R>& m)
{
    if constexpr (std::is_same_v<MemoireResultat<R>, R>)
        return m;
    else
        return Memoire<R>::Depuis(m);
}

void VerifierNombreParametres(const TInfoMethodeServiceInvocable* AInfo, int32_t AAttendu);

} // namespace detail

// One method of a declared interface: its description, its proxy body and
// its replay.
template <auto PMF>
struct TMethode;

template <class C, class R, class... A, R (C::*PMF)(A...)>
struct TMethode<PMF> {
    static constexpr bool AvecResultat = !std::is_void_v<R>;
    static constexpr int32_t Premier = AvecResultat ? 1 : 0;

    static TInfoTypeMethode TypeMethode(const char* ANom, std::initializer_list<const char*> ANoms)
    {
        static_assert(sizeof...(A) >= 0);
        TInfoTypeMethode t;
        t.Nom = QString::fromLatin1(ANom);
        if constexpr (AvecResultat)
            t.TypeResultat = TypeInfo<R>();
        const uint8_t drapeaux[] = {detail::Param<A>::Drapeaux..., 0};
        const TTypeInfo* types[] = {TypeInfo<typename detail::Param<A>::Valeur>()..., nullptr};
        std::size_t i = 0;
        for (const char* n : ANoms) {
            if (i >= sizeof...(A))
                break;
            t.Parametres.push_back({QString::fromLatin1(n), drapeaux[i], types[i]});
            ++i;
        }
        return t;
    }

    // The proxy's body: packs the call, hands it to the concentrator, and
    // gives back var/out values and the result.
    static R Appeler(TConcentrateurDInterface* AConcentrateur, int32_t AMethode, IInterface* ASoi,
                     detail::RefArg<A>... a)
    {
        TInfoMethodeServiceInvocable* info = AConcentrateur->InfoMethode(AMethode);
        detail::VerifierNombreParametres(info, Premier + int32_t(sizeof...(A)));
        TTrameAppel trame(info->FTaillePile + 8);
        trame.SetAdresse(info->FOffsetInterface, ASoi);
        std::tuple<detail::Placeur<A>...> placeurs{detail::Placeur<A>(a)...};
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            (std::get<K>(placeurs).Placer(trame, info->FInfoParametres[Premier + int32_t(K)]), ...);
        }(std::index_sequence_for<A...>{});
        if constexpr (AvecResultat) {
            using MR = detail::MemoireResultat<R>;
            const TInfoParametreServiceInvocable* pr = info->FInfoParametres[0];
            std::optional<MR> resultat;
            if (!info->FResultatDansEax) {
                resultat.emplace();
                pr->SetAdresseValeurSurPile(trame, &*resultat);
            }
            AConcentrateur->Invoquer(AMethode, trame);
            std::apply([](auto&... p) { (p.Restituer(), ...); }, placeurs);
            if (!info->FResultatDansEax)
                return detail::DepuisMemoire<R>(*resultat);
            const int32_t n = detail::TailleEnLigne<MR>(pr);
            MR r{};
            std::memcpy(static_cast<void*>(&r), trame.ZoneResultat(n), std::size_t(n));
            return detail::DepuisMemoire<R>(r);
        } else {
            AConcentrateur->Invoquer(AMethode, trame);
            std::apply([](auto&... p) { (p.Restituer(), ...); }, placeurs);
        }
    }

    // The replay: the target is the frame's interface argument.
    static void Rejouer(TTrameAppel& ATrame, TInfoMethodeServiceInvocable* AInfo)
    {
        detail::VerifierNombreParametres(AInfo, Premier + int32_t(sizeof...(A)));
        IPtr<C> cible = detail::InterfaceDepuis<C>(static_cast<IInterface*>(ATrame.Adresse(AInfo->FOffsetInterface)));
        if (!cible)
            throw EIntfCastError(QStringLiteral("Transtypage d'interface non supporté"));
        auto appel = [&]<std::size_t... K>(std::index_sequence<K...>) -> R {
            std::tuple<detail::Extracteur<A>...> args(
                detail::Extracteur<A>(ATrame, AInfo->FInfoParametres[Premier + int32_t(K)])...);
            if constexpr (AvecResultat) {
                R r = (cible.get()->*PMF)(std::get<K>(args).Arg()...);
                (std::get<K>(args).Restituer(), ...);
                return r;
            } else {
                (cible.get()->*PMF)(std::get<K>(args).Arg()...);
                (std::get<K>(args).Restituer(), ...);
            }
        };
        if constexpr (AvecResultat) {
            using MR = detail::MemoireResultat<R>;
            R r = appel(std::index_sequence_for<A...>{});
            const TInfoParametreServiceInvocable* pr = AInfo->FInfoParametres[0];
            if (AInfo->FResultatDansEax) {
                const int32_t n = detail::TailleEnLigne<MR>(pr);
                MR m = detail::VersMemoire<R>(r);
                std::memcpy(ATrame.ZoneResultat(n), static_cast<const void*>(&m), std::size_t(n));
            } else {
                auto* dst = static_cast<MR*>(ATrame.Adresse(pr->FOffset));
                if (!dst)
                    detail::ErreurTrame(pr);
                *dst = detail::VersMemoire<R>(r);
            }
        } else {
            appel(std::index_sequence_for<A...>{});
        }
    }
};

} // namespace sorv

// ------------------------------------------------------------ preprocessor

#define SORV_PP_PARENS ()
#define SORV_PP_EXPAND(...) SORV_PP_EXPAND3(SORV_PP_EXPAND3(SORV_PP_EXPAND3(SORV_PP_EXPAND3(__VA_ARGS__))))
#define SORV_PP_EXPAND3(...) SORV_PP_EXPAND2(SORV_PP_EXPAND2(SORV_PP_EXPAND2(SORV_PP_EXPAND2(__VA_ARGS__))))
#define SORV_PP_EXPAND2(...) SORV_PP_EXPAND1(SORV_PP_EXPAND1(SORV_PP_EXPAND1(SORV_PP_EXPAND1(__VA_ARGS__))))
#define SORV_PP_EXPAND1(...) __VA_ARGS__
// F applied to each parenthesised element, separated by commas.
#define SORV_PP_LISTE(F, ...) __VA_OPT__(SORV_PP_EXPAND(SORV_PP_LISTE_(F, __VA_ARGS__)))
#define SORV_PP_LISTE_(F, x, ...) F x __VA_OPT__(, SORV_PP_LISTE_AGAIN_ SORV_PP_PARENS(F, __VA_ARGS__))
#define SORV_PP_LISTE_AGAIN_() SORV_PP_LISTE_

#define SORV_SI_PARAM_(T, n) T n
#define SORV_SI_ARG_(T, n) n
#define SORV_SI_NOM_(T, n) #n

#define SORV_SI_VIRTUELLE_(R, Nom, ...) virtual R Nom(SORV_PP_LISTE(SORV_SI_PARAM_, __VA_ARGS__)) = 0;
#define SORV_SI_INDICE_(R, Nom, ...) Indice_##Nom,
#define SORV_SI_PROXY_(R, Nom, ...)                                                                   \
    R Nom(SORV_PP_LISTE(SORV_SI_PARAM_, __VA_ARGS__)) override                                        \
    {                                                                                                 \
        return ::sorv::TMethode<&Interface_::Nom>::Appeler(FConcentrateur, 3 + Indice_##Nom,          \
                                                           static_cast<Interface_*>(this)             \
                                                               __VA_OPT__(, SORV_PP_LISTE(SORV_SI_ARG_, __VA_ARGS__))); \
    }
#define SORV_SI_DECL_(R, Nom, ...)                                                                    \
    ::sorv::TDeclarationMethode{                                                                      \
        ::sorv::TMethode<&Interface_::Nom>::TypeMethode(#Nom, {SORV_PP_LISTE(SORV_SI_NOM_, __VA_ARGS__)}), \
        &::sorv::TMethode<&Interface_::Nom>::Rejouer},

// Declares the service interface I (GUID text guid) from its method list.
#define SORV_SERVICE_INVOCABLE(I, guid, METHODES)                                                     \
    struct I : virtual ::sorv::IInterface {                                                           \
        SORV_IID(::sorv::IInterface, guid)                                                            \
        using InterfaceDeclaree = I;                                                                  \
        static const ::sorv::TDeclarationService& DeclarationServiceInvocable();                      \
        METHODES(SORV_SI_VIRTUELLE_)                                                                  \
    protected:                                                                                        \
        ~I() = default;                                                                               \
    };                                                                                                \
    class I##_Proxy_ final : public I, public ::sorv::TProxyGenere {                                  \
        using Interface_ = I;                                                                         \
        enum Indices_ : int32_t { METHODES(SORV_SI_INDICE_) NombreMethodes_ };                         \
                                                                                                      \
    public:                                                                                           \
        explicit I##_Proxy_(::sorv::TConcentrateurDInterface* c) : ::sorv::TProxyGenere(c) {}        \
        int32_t QueryInterface(const ::sorv::TGUID& iid, void** obj) override                        \
        {                                                                                             \
            return ProxyQueryInterface(iid, obj);                                                     \
        }                                                                                             \
        int32_t _AddRef() override { return ProxyAddRef(); }                                          \
        int32_t _Release() override { return ProxyRelease(); }                                        \
        ::sorv::IInterface* Interface() override { return static_cast<Interface_*>(this); }           \
        void* PourGuid() override { return static_cast<Interface_*>(this); }                          \
        METHODES(SORV_SI_PROXY_)                                                                      \
        static ::sorv::TProxyGenere* Creer(::sorv::TConcentrateurDInterface* c) { return new I##_Proxy_(c); } \
        static const ::sorv::TDeclarationService& Declaration()                                       \
        {                                                                                             \
            static const ::sorv::TDeclarationService d{#I, I::IID, {METHODES(SORV_SI_DECL_)}, &Creer}; \
            return d;                                                                                 \
        }                                                                                             \
    };                                                                                                \
    inline const ::sorv::TDeclarationService& I::DeclarationServiceInvocable()                       \
    {                                                                                                 \
        return I##_Proxy_::Declaration();                                                             \
    }
