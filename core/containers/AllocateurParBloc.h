#pragma once
// Fixed-size elements handed out from large blocks with a recycling list
// (the records of the in-memory tables live in them).

#include "core/object/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace sorv {

// Header of one block; the elements follow it.
struct TypeBlocMemoire {
    void* Adresse;                  // first element
    int32_t NbElems;
    TypeBlocMemoire* BlocPrecedent; // older block
};

class TAllocateurParBloc : public TObject {
    SORV_CLASSE(TAllocateurParBloc, TObject)

    // Bytes from the start of a block to its first element (the header,
    // rounded up so that every element of an aligned size stays aligned).
    static constexpr int32_t TailleEntete = int32_t(
        (sizeof(TypeBlocMemoire) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
        * alignof(std::max_align_t));

    // Elements are at least one pointer wide: a free element holds the link
    // to the next free one.
    TAllocateurParBloc(int32_t ATailleElement, int32_t ANbElementsPremierBloc);
    ~TAllocateurParBloc() override;
    TAllocateurParBloc(const TAllocateurParBloc&) = delete;
    TAllocateurParBloc& operator=(const TAllocateurParBloc&) = delete;

    // Memory of the element is not cleared.
    void* Allouer();
    void Liberer(void* AElement);
    // Grows the element size by ANbOctets; answers the former size.
    int32_t AgrandirElement(int32_t ANbOctets);
    virtual void Clear();

    int32_t NbElemsAlloues() const { return FNbElemsAlloues; }
    int32_t TailleBloc() const { return FTailleBloc; }
    int32_t NbElementsProchaineAlloc() const { return FNbElementsProchaineAlloc; }
    const TypeBlocMemoire* DernierBloc() const { return FDernierBloc; }

protected:
    // The owner slot of an element (allocator address while in use, else 0).
    void* LireProprietaire(const void* AElement) const;
    void EcrireProprietaire(void* AElement, void* AValeur) const;
    // Calls AFaire on every element in use (owner slot set), newest block first.
    template <class F>
    void PourChaqueElementUtilise(F AFaire);

    TypeBlocMemoire* FDernierBloc = nullptr;
    int32_t FNbElemsAlloues = 0;
    int32_t FTailleBloc;
    int32_t FOffsetOwner = 0;
    int32_t FNbElementsProchaineAlloc;
    int32_t FNbElemsAvantNouvelleAlloc = 0;
    void* FAddrRecyclage = nullptr;
    uint8_t* FAddrElementLibre = nullptr;

private:
    int32_t FNbElementsPremierBloc;
};

template <class F>
void TAllocateurParBloc::PourChaqueElementUtilise(F AFaire)
{
    if (FOffsetOwner == 0)
        return;
    for (TypeBlocMemoire* b = FDernierBloc; b; b = b->BlocPrecedent) {
        // The unused end of the newest block holds no element.
        const int32_t n = (b == FDernierBloc) ? b->NbElems - FNbElemsAvantNouvelleAlloc : b->NbElems;
        auto* e = static_cast<uint8_t*>(b->Adresse);
        for (int32_t i = 0; i < n; ++i, e += FTailleBloc)
            if (LireProprietaire(e) == this)
                AFaire(static_cast<void*>(e));
    }
}

// Objects of one class in block-allocated memory. Destruction runs the
// destructor whenever the class needs it (the only way C++ releases its
// fields) and gives the memory back.
template <class T>
class TAllocateurRawObjects : public TAllocateurParBloc {
public:
    TAllocateurRawObjects(bool ADestructeurNecessaire, int32_t ANbElementsPremierBloc)
        : TAllocateurParBloc(int32_t(sizeof(T)), ANbElementsPremierBloc),
          FDestructeurNecessaire(ADestructeurNecessaire),
          FCleanupNecessaire(!std::is_trivially_destructible_v<T>)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (FDestructeurNecessaire || FCleanupNecessaire) {
            // Keep the stride a multiple of the class's alignment.
            const int32_t slot = int32_t((sizeof(void*) + alignof(T) - 1) / alignof(T) * alignof(T));
            FOffsetOwner = AgrandirElement(slot);
        }
    }
    ~TAllocateurRawObjects() override { TAllocateurRawObjects::Clear(); }

    template <class... A>
    T* AllouerObjet(A&&... args)
    {
        void* m = Allouer();
        try {
            return ::new (m) T(std::forward<A>(args)...);
        } catch (...) {
            Liberer(m);
            throw;
        }
    }

    void DetruireObjet(T* AObjet)
    {
        if (!AObjet)
            return;
        if (FDestructeurNecessaire || FCleanupNecessaire)
            AObjet->~T();
        Liberer(AObjet);
    }

    void DetruireTousLesObjets()
    {
        PourChaqueElementUtilise([this](void* e) { DetruireObjet(static_cast<T*>(e)); });
    }

    void Clear() override
    {
        if (FNbElemsAlloues > 0 && (FDestructeurNecessaire || FCleanupNecessaire))
            DetruireTousLesObjets();
        TAllocateurParBloc::Clear();
    }

    bool DestructeurNecessaire() const { return FDestructeurNecessaire; }
    bool CleanupNecessaire() const { return FCleanupNecessaire; }

private:
    bool FDestructeurNecessaire;
    bool FCleanupNecessaire;
};

} // namespace sorv
