/*
 * Hands out fixed-size elements from malloc blocks of growing size. Allouer takes a freed element
 * first, then the unused end of the newest block, and opens a new block when both are exhausted.
 * Freed elements form a linked list stored in their own memory, and blocks go back to the system
 * together in Clear.
 */
#include "core/containers/AllocateurParBloc.h"

#include <cstdlib>
#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(TAllocateurParBloc, TObject, nullptr, nullptr)

namespace {
// Cap of the element count of one block: growth by half stops there.
constexpr int64_t kMaxElementsBloc = int64_t(1) << 24;
} // namespace

TAllocateurParBloc::TAllocateurParBloc(int32_t ATailleElement, int32_t ANbElementsPremierBloc)
    : FTailleBloc(qMax<int32_t>(ATailleElement, int32_t(sizeof(void*)))),
      FNbElementsProchaineAlloc(qMax<int32_t>(ANbElementsPremierBloc, 1)),
      FNbElementsPremierBloc(qMax<int32_t>(ANbElementsPremierBloc, 1))
{
}

TAllocateurParBloc::~TAllocateurParBloc()
{
    TAllocateurParBloc::Clear();
}

void* TAllocateurParBloc::LireProprietaire(const void* AElement) const
{
    void* v;
    std::memcpy(&v, static_cast<const uint8_t*>(AElement) + FOffsetOwner, sizeof v);
    return v;
}

void TAllocateurParBloc::EcrireProprietaire(void* AElement, void* AValeur) const
{
    std::memcpy(static_cast<uint8_t*>(AElement) + FOffsetOwner, &AValeur, sizeof AValeur);
}

void* TAllocateurParBloc::Allouer()
{
    void* e;
    if (FAddrRecyclage) {
        e = FAddrRecyclage;
        // The first bytes of a free element hold the link to the next one, read before the caller
        // overwrites them.
        std::memcpy(&FAddrRecyclage, e, sizeof(void*));
    } else {
        if (!FDernierBloc || FNbElemsAvantNouvelleAlloc == 0) {
            const int64_t n = FNbElementsProchaineAlloc;
            const size_t taille = size_t(TailleEntete) + size_t(FTailleBloc) * size_t(n);
            void* m = std::malloc(taille);
            if (!m)
                throw EOutOfMemory(QStringLiteral("Mémoire insuffisante"));
            auto* b = static_cast<TypeBlocMemoire*>(m);
            b->Adresse = static_cast<uint8_t*>(m) + TailleEntete;
            b->NbElems = int32_t(n);
            b->BlocPrecedent = FDernierBloc;
            FDernierBloc = b;
            FAddrElementLibre = static_cast<uint8_t*>(b->Adresse);
            FNbElemsAvantNouvelleAlloc = int32_t(n);
            // Half as many again plus one, so that even a block of 1 grows: 1, 2, 4, 7, or 100,
            // 151, 227.
            FNbElementsProchaineAlloc = int32_t(qMin(n + n / 2 + 1, kMaxElementsBloc));
        }
        e = FAddrElementLibre;
        FAddrElementLibre += FTailleBloc;
        --FNbElemsAvantNouvelleAlloc;
    }
    ++FNbElemsAlloues;
    if (FOffsetOwner != 0)
        EcrireProprietaire(e, this);
    return e;
}

void TAllocateurParBloc::Liberer(void* AElement)
{
    if (!AElement)
        return;
    // An emptied owner slot makes the walk over used elements pass this one by.
    if (FOffsetOwner != 0)
        EcrireProprietaire(AElement, nullptr);
    std::memcpy(AElement, &FAddrRecyclage, sizeof(void*));
    FAddrRecyclage = AElement;
    --FNbElemsAlloues;
}

// Must come before the first Allouer: the stride applies to every block, including any laid out
// with the former size. The former size is the offset of the added bytes.
int32_t TAllocateurParBloc::AgrandirElement(int32_t ANbOctets)
{
    const int32_t ancienne = FTailleBloc;
    FTailleBloc += ANbOctets;
    return ancienne;
}

void TAllocateurParBloc::Clear()
{
    // No destructor runs here; TAllocateurRawObjects destroys its objects before calling this.
    while (FDernierBloc) {
        TypeBlocMemoire* precedent = FDernierBloc->BlocPrecedent;
        std::free(FDernierBloc);
        FDernierBloc = precedent;
    }
    FNbElementsProchaineAlloc = FNbElementsPremierBloc;
    FNbElemsAvantNouvelleAlloc = 0;
    FNbElemsAlloues = 0;
    FAddrRecyclage = nullptr;
    FAddrElementLibre = nullptr;
}

} // namespace sorv
