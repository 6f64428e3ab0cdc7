/*
 * Keeps a sequence of values in an array that may be longer than the list: FCount tells how many
 * leading slots are in use, and the rest is spare room. Insertions of one item or of a block pass
 * through two private methods that make room and shift the tail. Searches and equality tests go
 * through Egal, sorting through CmpDefaut, and both lead to OrdreListe. A sort either moves the
 * items themselves or yields a permutation that ApplyIndex can carry out.
 */
#pragma once
// List records: positional companions of the ordered sets. A count and a
// dynamic array shared by copies until one of them changes; duplicates
// allowed; linear searches answer -(count + 1) when they find nothing.

#include "core/containers/EnsembleValeurs.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace sorv {

using TObjectDynArray = QList<TObject*>;

template <class T>
struct OrdreListe : OrdreValeur<T> {
    static bool Egal(const T& a, const T& b) { return a == b; }
};
// Object references: unsigned order of the addresses, equal when the same.
template <>
struct OrdreListe<TObject*> {
    static int32_t Comparer(TObject* a, TObject* b)
    {
        // The addresses are compared as integers because the language leaves < between pointers to
        // unrelated objects unspecified. The resulting order can differ from one run to the next.
        const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    static bool Egal(TObject* a, TObject* b) { return a == b; }
};

template <class T>
struct TypeListe : TStockageValeurs<T> {
    SORV_STOCKAGE_VALEURS(T)
    using TypeMethodeComparaisonListe = std::function<int32_t(const T&, const T&)>;

    static int32_t CmpDefaut(const T& a, const T& b) { return OrdreListe<T>::Comparer(a, b); }
    static bool Egal(const T& a, const T& b) { return OrdreListe<T>::Egal(a, b); }

    void SetItems(const TDynArray& ASource)
    {
        FItems = TDynArray(ASource.cbegin(), ASource.cend());
        FCount = int32_t(ASource.size());
    }

    int32_t Append(const T& X)
    {
        InsererUn(FCount, X);
        return FCount - 1;
    }
    void Append(const TDynArray& AItems) { InsererTableau(FCount, AItems.constData(), int32_t(AItems.size())); }
    void Append(const TypeListe& AListe) { InsererTableau(FCount, AListe.FItems.constData(), AListe.FCount); }

    // Each value is looked up by binary search in a sorted copy of the items held at the start, so
    // the list keeps its own order. Missing values are appended in ascending order, not in the
    // order given: {5, 1} added to [3] gives [3, 1, 5].
    void AddNoDup(const TDynArray& AValeurs)
    {
        TDynArray presents = Items();
        TDynArray valeurs = AValeurs;
        auto inf = [](const T& a, const T& b) { return CmpDefaut(a, b) < 0; };
        std::sort(presents.begin(), presents.end(), inf);
        std::sort(valeurs.begin(), valeurs.end(), inf);
        for (const T& v : valeurs)
            if (!std::binary_search(presents.cbegin(), presents.cend(), v, inf))
                Append(v);
    }

    // A negative position counts back from the end: -1 in a list of 5 becomes 4, so the item lands
    // before the last one. To add at the end, pass the count itself or call Append.
    void Insert(int32_t APos, const T& X) { InsererUn(APos < 0 ? APos + FCount : APos, X); }
    void Insert(int32_t APos, const TDynArray& AItems)
    {
        InsererTableau(APos < 0 ? APos + FCount : APos, AItems.constData(), int32_t(AItems.size()));
    }
    void Insert(int32_t APos, const TypeListe& AListe)
    {
        const TDynArray src = AListe.FItems; // keeps the items alive if it is this list
        InsererTableau(APos < 0 ? APos + FCount : APos, src.constData(), AListe.FCount);
    }

    // The items between the two positions shift by one to close the gap: [a, b, c, d] with 0 and 2
    // becomes [b, c, a, d]. Both positions must be below the count.
    void MovePos(int32_t APos1, int32_t APos2)
    {
        if (APos1 == APos2)
            return;
        T* d = FItems.data();
        T v = d[APos1];
        if (APos1 < APos2)
            for (int32_t i = APos1; i < APos2; ++i) d[i] = d[i + 1];
        else
            for (int32_t i = APos1; i > APos2; --i) d[i] = d[i - 1];
        d[APos2] = v;
    }

    // Positions strictly ascending; from the first one that is not, nothing
    // further is removed.
    void Delete(const TIntegerDynArray& APositions)
    {
        if (APositions.isEmpty())
            return;
        T* d = FItems.data();
        // Compacts in one pass: lu reads, ecrit writes and never overtakes it. Removing {1, 3}
        // from [a, b, c, d, e] moves c to slot 1 and e to slot 2, which leaves [a, c, e].
        int32_t ecrit = APositions.at(0);
        int32_t lu = ecrit;
        for (int32_t i = 0; i < APositions.size(); ++i) {
            const int32_t p = APositions.at(i);
            if (i > 0 && p <= APositions.at(i - 1))
                break;
            for (; lu < p; ++lu) d[ecrit++] = d[lu];
            lu = p + 1;
        }
        for (; lu < FCount; ++lu) d[ecrit++] = d[lu];
        // Freed slots are reset so that they no longer hold on to strings or other shared data.
        for (int32_t i = ecrit; i < FCount; ++i) d[i] = T{};
        FCount = ecrit;
    }

    void Assign(const TDynArray& AItems) { SetItems(AItems); }
    void Assign(const TypeListe& AListe)
    {
        FItems = AListe.FItems; // shared until either changes
        FCount = AListe.FCount;
    }

    bool Contains(const T& X) const { return IndexOf(X, 0) >= 0; }

    // A negative start counts from the end, so -2 in a list of 5 starts at 3; one that still falls
    // below 0 starts at the first item.
    int32_t IndexOf(const T& X, int32_t ADebut = 0) const
    {
        if (ADebut < 0)
            ADebut += FCount;
        for (int32_t i = std::max(ADebut, 0); i < FCount; ++i)
            if (Egal(FItems.at(i), X))
                return i;
        // One is added to the count so that even an empty list answers a negative number, -1, and
        // not 0, which would be a valid position.
        return -(FCount + 1);
    }

    // AApresFin is the position just past the last one examined. Zero means the whole list, and -1
    // leaves the last item out.
    int32_t LastIndexOf(const T& X, int32_t AApresFin = 0) const
    {
        if (AApresFin <= 0)
            AApresFin += FCount;
        for (int32_t i = std::min(AApresFin, FCount) - 1; i >= 0; --i)
            if (Egal(FItems.at(i), X))
                return i;
        return -(FCount + 1);
    }

    bool Find(const T& X, int32_t& AIndex) const
    {
        AIndex = IndexOf(X, 0);
        return AIndex >= 0;
    }

    int32_t RemoveOnce(const T& X, bool AFromEnd = false)
    {
        const int32_t p = AFromEnd ? LastIndexOf(X, 0) : IndexOf(X, 0);
        if (p >= 0)
            this->SupprimerPlage(p, p + 1);
        return p;
    }

    // Takes out one occurrence per entry given, so a value listed twice removes up to two copies.
    void RemoveEvery(const TDynArray& AValeurs, bool AFromEnd = false)
    {
        for (const T& v : AValeurs)
            RemoveOnce(v, AFromEnd);
    }

    // The kept items go to a new array, which replaces the old one only when something was
    // removed. X may therefore refer to an item of this very list.
    int32_t RemoveAll(const T& X)
    {
        TDynArray r;
        r.reserve(FCount);
        for (int32_t i = 0; i < FCount; ++i)
            if (!Egal(FItems.at(i), X))
                r.append(FItems.at(i));
        const int32_t n = FCount - int32_t(r.size());
        if (n > 0) {
            FCount = int32_t(r.size());
            FItems = r;
        }
        return n;
    }

    bool IsEqual(const TDynArray& AItems) const
    {
        if (FCount != AItems.size())
            return false;
        for (int32_t i = 0; i < FCount; ++i)
            if (!Egal(FItems.at(i), AItems.at(i)))
                return false;
        return true;
    }

    friend bool operator==(const TypeListe& A, const TypeListe& B) { return A.IsEqual(B.Items()); }
    friend bool operator!=(const TypeListe& A, const TypeListe& B) { return !(A == B); }
    friend TypeListe operator+(const TypeListe& A, const TypeListe& B)
    {
        TypeListe r;
        r.SetItems(A.Items());
        r.Append(B);
        return r;
    }

    // Equal items may change places, since this quicksort is not stable. An empty AComp selects
    // the default order.
    void SortInPlace(const TypeMethodeComparaisonListe& AComp = {})
    {
        if (FCount < 2)
            return;
        T* d = FItems.data();
        auto cmp = [&](int32_t i, int32_t j) { return AComp ? AComp(d[i], d[j]) : CmpDefaut(d[i], d[j]); };
        auto swap = [&](int32_t i, int32_t j) { std::swap(d[i], d[j]); };
        QuickSort(0, FCount - 1, cmp, swap);
    }

    // Sorts positions and leaves the items alone. For [30, 10, 20] the answer is [1, 2, 0]: passed
    // to ApplyIndex, it puts the list in order.
    TIntegerDynArray GetSort(const TypeMethodeComparaisonListe& AComp = {}) const
    {
        TIntegerDynArray perm;
        if (FCount == 0)
            return perm;
        perm.resize(FCount);
        for (int32_t i = 0; i < FCount; ++i) perm[i] = i;
        if (FCount < 2)
            return perm;
        const T* d = FItems.constData();
        int32_t* p = perm.data();
        auto cmp = [&](int32_t i, int32_t j) {
            return AComp ? AComp(d[p[i]], d[p[j]]) : CmpDefaut(d[p[i]], d[p[j]]);
        };
        auto swap = [&](int32_t i, int32_t j) { std::swap(p[i], p[j]); };
        QuickSort(0, FCount - 1, cmp, swap);
        return perm;
    }

    // The result has one item per entry: a position left out drops its item, and one given twice
    // copies it.
    void ApplyIndex(const TIntegerDynArray& APositions)
    {
        TDynArray r;
        r.reserve(APositions.size());
        for (int32_t p : APositions) r.append(FItems.at(p));
        FItems = r;
        FCount = int32_t(r.size());
    }

    // Sets the number of slots, not of items: a larger length only adds room, a smaller one cuts
    // the list.
    void Grow(int32_t ALength)
    {
        FItems.resize(ALength);
        if (FCount > ALength)
            FCount = ALength;
    }

private:
    void InsererUn(int32_t APos, const T& X)
    {
        // Growing by half keeps repeated appends cheap: an empty list gets 8 slots, then 12, then
        // 18.
        if (FItems.size() <= FCount)
            FItems.resize(FCount > 7 ? FCount + FCount / 2 : 8);
        T* d = FItems.data();
        for (int32_t i = FCount; i > APos; --i) d[i] = d[i - 1];
        d[APos] = X;
        ++FCount;
    }

    void InsererTableau(int32_t APos, const T* ASrc, int32_t n)
    {
        if (n <= 0)
            return;
        const TDynArray copie(ASrc, ASrc + n); // the source may be our own array
        if (FItems.size() < FCount + n)
            FItems.resize(FCount + n);
        T* d = FItems.data();
        // Runs from the end so that no item is overwritten before it has moved.
        for (int32_t i = FCount - 1; i >= APos; --i) d[i + n] = d[i];
        for (int32_t i = 0; i < n; ++i) d[APos + i] = copie.at(i);
        FCount += n;
    }

    // Quicksort on [lo, hi], middle pivot followed by position. Recursing
    // only into the smaller part keeps the depth logarithmic; the scans
    // stay inside the range even under a comparer that is no order.
    template <class Cmp, class Swap>
    static void QuickSort(int32_t lo, int32_t hi, const Cmp& cmp, const Swap& swap)
    {
        while (lo < hi) {
            int32_t i = lo, j = hi, p = (lo + hi) / 2;
            do {
                while (i < hi && cmp(i, p) < 0) ++i;
                while (j > lo && cmp(j, p) > 0) --j;
                if (i <= j) {
                    if (i != j) {
                        swap(i, j);
                        // cmp works on positions, so when a swap moves the pivot item, p has to
                        // follow it; otherwise the scans would go on against another item.
                        if (p == i)
                            p = j;
                        else if (p == j)
                            p = i;
                    }
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - lo < hi - i) {
                if (lo < j)
                    QuickSort(lo, j, cmp, swap);
                lo = i;
            } else {
                if (i < hi)
                    QuickSort(i, hi, cmp, swap);
                hi = j;
            }
        }
    }
};

using TypeListeObjet = TypeListe<TObject*>;
using TypeListeCardinal = TypeListe<uint32_t>;
using TypeListeInteger = TypeListe<int32_t>;
using TypeListeString = TypeListe<QString>;

} // namespace sorv
