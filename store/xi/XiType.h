/*
 * Binds the untyped table layers to a C++ record type. TArticle fills a description with functions
 * that copy, clear, build and destroy a T, and TXiTypeBase passes it to the base, which then
 * handles records through void pointers. The typed methods cast and forward to that base, so any
 * void pointer given to the table must designate a real T. The base class is itself a parameter,
 * which lets plain and client-server tables share the same typed methods.
 */
#pragma once
// Typed tables: a table class per record type T, through which the rest of
// the system creates, reads and changes records as records.
//   struct TPersonne { Cardinal ident; TypeChaineCourte30 Nom; };
//   SORV_TYPEINFO_RECORD(TPersonne, 66, SORV_CHAMP(ident, 0), SORV_CHAMP(Nom, 4))
//   std::unique_ptr<TXiC<TPersonne>> t(New<TXiC<TPersonne>>());
//   auto* parNom = t->DeclarerIndex(true, {"Nom"});
// Tables are made with New<>() so that their overridden set-up steps run.

#include "store/xi/XiClientServeur.h"

#include <cstring>
#include <new>
#include "core/object/ObjetInterfacable.h"

#include <type_traits>

namespace sorv {

template <class T>
class TArticle : public TArticleXi_ {
public:
    T Contenu{};

    static void DecrireArticle(TDescriptionArticle& ADescription)
    {
        ADescription.FTypeInfo = TypeInfo<T>();
        // Managed means not trivially copyable: a record of two integers is not, one with a
        // QString member is. NonModifie relies on this to choose between comparing bytes and
        // comparing fields.
        ADescription.FGere = !std::is_trivially_copyable_v<T>;
        ADescription.FDestructeur = false;
        ADescription.FOffsetEnregistrement = OffsetEnregistrement();
        ADescription.FTailleEnregistrement = int32_t(sizeof(T));
        ADescription.FTailleArticle = int32_t(sizeof(TArticle));
        if constexpr (std::is_trivially_copyable_v<T>)
            ADescription.FCopier = [](const void* s, void* d) { std::memmove(d, s, sizeof(T)); };
        else
            ADescription.FCopier = [](const void* s, void* d) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
        // The flag matters only for plain records, which are left untouched when it is false. A
        // managed record is always reset by assignment, because zeroing its bytes would wreck live
        // members such as strings.
        ADescription.FEffacer = [](void* r, bool zero) {
            if constexpr (std::is_trivially_copyable_v<T>) {
                if (zero)
                    std::memset(r, 0, sizeof(T));
            } else {
                (void)zero;
                *static_cast<T*>(r) = T{};
            }
        };
        // Builds in memory supplied by the caller, which must offer FTailleArticle bytes suitably
        // aligned. FDetruire only runs the destructor; the memory stays the caller's to free.
        ADescription.FConstruire = [](void* m) -> TArticleXi_* { return ::new (m) TArticle(); };
        ADescription.FDetruire = [](TArticleXi_* a) { static_cast<TArticle*>(a)->~TArticle(); };
        ADescription.FConstruireEnregistrement = [](void* m) { ::new (m) T{}; };
        ADescription.FDetruireEnregistrement = [](void* r) { static_cast<T*>(r)->~T(); };
    }

private:
    // Measures the offset on a real article built on the stack, since offsetof is not guaranteed
    // for every class with a base. T's default constructor therefore runs once per call.
    static int32_t OffsetEnregistrement()
    {
        alignas(TArticle) unsigned char memoire[sizeof(TArticle)];
        auto* a = ::new (memoire) TArticle();
        const auto o = int32_t(reinterpret_cast<unsigned char*>(&a->Contenu) - memoire);
        a->~TArticle();
        return o;
    }
};

template <class T>
class TGestionCourant : public TGestionCourant_ {
public:
    // The window is a member of the cursor, so its address is set in the body, replacing the null
    // given to the base. It stays valid exactly as long as the cursor.
    explicit TGestionCourant(TXiCourant* AXi) : TGestionCourant_(AXi, nullptr) { FPointeurFenetre = &Contenu; }
    T Contenu{};
};

template <class T>
class TIndexComparaison : public TIndexComparaison_ {
public:
    using TIndexComparaison_::TIndexComparaison_;
    using TIndexComparaison_::ArticlesPourCle;
    using TIndexComparaison_::NumeroPourCle;

    Cardinal NumeroPourCle(const T& ACle, int32_t ANbChamps = 0) { return TIndexComparaison_::NumeroPourCle(&ACle, ANbChamps); }
    // The first article with an equal key, its record copied into the key.
    Cardinal ChercherEtLire(T& ACle, int32_t ANbChamps = 0)
    {
        // ACle is both key and output, so the search must finish before the record overwrites it.
        // Without a match the result is 0 and ACle keeps its content.
        const Cardinal n = TIndexComparaison_::NumeroPourCle(&ACle, ANbChamps);
        if (n)
            FTable->LireArticle(n, &ACle);
        return n;
    }
    void ArticlesPourCle(const T& ACle, int32_t ANbChamps, std::vector<TArticle<T>*>& AArticles)
    {
        TArrayArticles_ a;
        TIndexComparaison_::ArticlesPourCle(&ACle, ANbChamps, a);
        AArticles.clear();
        // The downcast holds because the table's description builds its articles as TArticle<T>.
        for (TArticleXi_* x : a)
            AArticles.push_back(static_cast<TArticle<T>*>(x));
    }
};

// Walks the articles in number order with their records.
template <class T>
struct TEnumerateurArticles {
    TEnumerateurIndexXi FEnum;
    const T* FCourant = nullptr;

    bool MoveNext()
    {
        const bool ok = FEnum.MoveNext();
        FCourant = static_cast<const T*>(
            FEnum.FTable->Enregistrement(FEnum.FTable->AccederArticle(FEnum.FNumero, TypeAccesArticle::aaDefaut)));
        return ok;
    }
    const T& Current() const { return *FCourant; }
    Cardinal Numero() const { return FEnum.FNumero; }

    struct Fin {};
    TEnumerateurArticles& begin() { return *this; }
    Fin end() const { return {}; }
    // The comparison does the advancing and operator++ does nothing: a range-for compares before
    // each pass, so its first comparison makes the first move. An extra comparison inside a pass
    // would skip an article.
    bool operator!=(Fin) { return MoveNext(); }
    const T& operator*() const { return *FCourant; }
    void operator++() {}
};

template <class T, class B>
class TXiTypeBase : public B {
public:
    TXiTypeBase() : B(&TArticle<T>::DecrireArticle) {}

    using B::Creer;
    using B::Modifier;
    // The using declarations keep the base overload visible beside this one, and the cast selects
    // it. That call is virtual, so the cursor upkeep in TXiCourant still runs.
    Cardinal Creer(const T& AEnregistrement) { return this->Creer(static_cast<const void*>(&AEnregistrement)); }
    bool Modifier(Cardinal ANumero, const T& AEnregistrement)
    {
        return this->Modifier(ANumero, static_cast<const void*>(&AEnregistrement));
    }
    bool Lire(Cardinal ANumero, T& AEnregistrement) const
    {
        // Cleared first, so that a missing article does not leave the caller with an earlier
        // record's values.
        AEnregistrement = T{};
        return this->LireArticle(ANumero, &AEnregistrement);
    }
    void LireStrict(Cardinal ANumero, T& AEnregistrement) const
    {
        if (!Lire(ANumero, AEnregistrement))
            throw EExceptionArticleInexistant(this, ANumero);
    }
    // Override this one to give new records default values; the untyped InitialiserArticle casts
    // its pointer and ends here.
    virtual void InitialiserEnregistrement(T& AEnregistrement) { AEnregistrement = T{}; }
    void InitialiserArticle(void* AEnregistrement) override { InitialiserEnregistrement(*static_cast<T*>(AEnregistrement)); }

    // "!" before a field sorts it descending; AFiltre names a Boolean field
    // ("!" before it: the records whose field is False).
    TIndexComparaison<T>* DeclarerIndex(bool AUnique, const QStringList& AChamps, const QString& AFiltre = {})
    {
        std::unique_ptr<TObject> filtre;
        TDeclIndex decl = nullptr;
        this->DeclIndexFiltre(AFiltre, AUnique, filtre, decl);
        std::unique_ptr<TComparateurChamps> c(TComparateurChamps::CreerDepuisChamps(AChamps, this->GetInfosChamps()));
        // The index owns the filter and the comparer once it is made.
        auto* i = new TIndexComparaison<T>(this, filtre.get(), decl, &TIndexComparaison_::ComparerParChamps, c.get(),
                                           c.get(), c->GetChamps());
        // Released only once the index exists: if anything above throws, the unique_ptrs still
        // free the filter and the comparer.
        filtre.release();
        c.release();
        return i;
    }
    TIndexComparaison<T>* DeclarerIndexParFonction(bool AUnique, TFonctionComparaison AFonction, void* AData)
    {
        // AData is passed as a bare pointer with no owner, so it has to stay valid as long as the
        // index compares with it.
        return new TIndexComparaison<T>(this, nullptr, TAuxDeclIndex::DeclIndex(AUnique), AFonction, AData, nullptr,
                                        std::vector<TInfoChamp*>{});
    }
    TEnumerateurArticles<T> Articles()
    {
        TEnumerateurArticles<T> e;
        e.FEnum.InitialiserAuPremier(this->IndexCreation());
        return e;
    }
    // Null for a table class that does not override CreerGestionCourant, such as TXi used
    // directly.
    TGestionCourant<T>* Courant() const { return static_cast<TGestionCourant<T>*>(this->GetGestionCourant()); }
};

template <class T>
class TXi : public TXiTypeBase<T, TXiCourant> {};

template <class T>
class TXiC : public TXi<T> {
public:
    TGestionCourant_* CreerGestionCourant() override { return new TGestionCourant<T>(this); }
};

template <class T>
class TXiClientServeur : public TXiTypeBase<T, TXiClientServeur_> {
public:
    TGestionCourant_* CreerGestionCourant() override { return new TGestionCourant<T>(this); }
    TIndexComparaison_* CreerIndexIdent(bool AUnique) override
    {
        if (this->FOffsetIdent < 0)
            return nullptr;
        // The field is found by name, so the record's type info must describe it as "ident".
        return this->DeclarerIndex(AUnique, {QStringLiteral("ident")});
    }
    // The base name is qualified because this overload hides the one taking a void pointer.
    Cardinal CreerIdentAuto(T& AEnregistrement) { return TXiClientServeur_::CreerIdentAuto(&AEnregistrement); }
    Cardinal CreerAvecIdent(T& AEnregistrement, Cardinal AIdent)
    {
        return TXiClientServeur_::CreerAvecIdent(&AEnregistrement, AIdent);
    }
};

} // namespace sorv
