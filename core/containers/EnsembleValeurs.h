/*
 * Implements sets as a sorted QList plus a count, where slots past the count are spare room and
 * not items. Single-item changes find their place by binary search and shift the tail; operations
 * on two sets mostly walk both in step, or search one with a rising lower bound, and build a new
 * record. Both techniques need strictly ascending items under OrdreValeur, so changes to FItems
 * made from outside must keep that order. Iterators take a shared copy of the array, so a loop may
 * change the set it started from. The comparison operators mix two notions: equality of content
 * and inclusion.
 */
#pragma once
// Ordered value sets: records holding a count and a sorted dynamic array
// without duplicates. Copies share the array until one of them changes it
// (the array is copied before any change in place), so a set is passed and
// compared like a number.

#include "core/object/SysUtils.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace sorv {

using TCardinalDynArray = QList<uint32_t>;
using TIntegerDynArray = QList<int32_t>;
using TStringDynArray = QList<QString>;
using TDateTimeDynArray = QList<double>;

inline const QString SRangeError = QStringLiteral("Erreur de vérification d'étendue");

// (ADebut, AApresFin): a negative bound counts from the end, an end of 0
// is the end.
inline void NormaliserBornes(int32_t count, int32_t& ADebut, int32_t& AApresFin)
{
    // With a count of 5, (1, -1) becomes 1..4, (-2, 0) becomes 3..5 and (0, 0) the whole range.
    // Results are not clamped, so callers must pass bounds that fit the count.
    if (ADebut < 0)
        ADebut += count;
    if (AApresFin <= 0)
        AApresFin += count;
}

// The order and equality of each item type.
template <class T>
struct OrdreValeur {
    // Uses operator< alone; two values neither of which is below the other count as the same item.
    static int32_t Comparer(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }
};
template <>
struct OrdreValeur<QString> {
    static int32_t Comparer(const QString& a, const QString& b)
    {
        // Case matters and no locale is applied: "Z" comes before "a", and "a" and "A" are two
        // items.
        const int c = QString::compare(a, b, Qt::CaseSensitive); // UTF-16 code units
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
};

// Forward iterator of the value records: MoveNext does not move, reading
// the current item advances. It keeps the array it was created on.
template <class T>
struct TIterateurFwdValeurs {
    QList<T> FItems;
    // The count at creation. The array may have spare slots, so its own size cannot serve as the
    // limit.
    int32_t FLimIndex = 0;
    int32_t FIndexCourant = 0;

    bool MoveNext() const { return FIndexCourant < FLimIndex; }
    // Read once per step: a second read returns the next item, not the same one.
    T GetCurrent() { return FItems.at(FIndexCourant++); }

    struct Fin {};
    TIterateurFwdValeurs& begin() { return *this; }
    Fin end() const { return {}; }
    bool operator!=(Fin) const { return MoveNext(); }
    T operator*() { return GetCurrent(); }
    void operator++() {}
};

template <class T>
struct TIterateurRevValeurs {
    QList<T> FItems;
    // Starts at the count, one past the last item. MoveNext must therefore come before the first
    // read, and it reports the end once index 0 has been given.
    int32_t FIndexCourant = 0;

    bool MoveNext()
    {
        if (FIndexCourant == 0)
            return false;
        --FIndexCourant;
        return true;
    }
    // Unlike the forward iterator, reading does not advance, so the current item can be read
    // repeatedly.
    T GetCurrent() const { return FItems.at(FIndexCourant); }
    TIterateurRevValeurs GetEnumerator() const { return *this; }

    struct Fin {};
    TIterateurRevValeurs& begin() { return *this; }
    Fin end() const { return {}; }
    bool operator!=(Fin) { return MoveNext(); }
    T operator*() const { return GetCurrent(); }
    void operator++() {}
};

// What the value records share: a count and the array holding the items;
// only the first FCount items count.
template <class T>
struct TStockageValeurs {
    using TDynArray = QList<T>;
    using TIterateurFwd = TIterateurFwdValeurs<T>;
    using TIterateurRev = TIterateurRevValeurs<T>;

    // The items are FItems[0..FCount-1]; FItems.size() may be larger.
    int32_t FCount = 0;
    TDynArray FItems;

    int32_t Count() const { return FCount; }

    // Lets go of the array, whereas Clear keeps it as room for later additions.
    void Init()
    {
        FCount = 0;
        FItems = TDynArray();
    }
    void Clear() { FCount = 0; }

    TIterateurFwd GetEnumerator() const { return TIterateurFwd{FItems, FCount, 0}; }
    TIterateurFwd begin() const { return GetEnumerator(); }
    typename TIterateurFwd::Fin end() const { return {}; }
    TIterateurRev Rev() const { return TIterateurRev{FItems, FCount}; }

    // Checks nothing against FCount, so N must be below it; operator[] is the checked access.
    T GetVal(int32_t N) const { return FItems.at(N); }

    T operator[](int32_t AIndex) const
    {
        // Negative indexes count from the end: with 4 items, -1 reads item 3, and -5 becomes -1
        // and raises.
        if (AIndex < 0)
            AIndex += FCount;
        if (AIndex < 0 || AIndex >= FCount)
            throw ERangeError(SRangeError);
        return FItems.at(AIndex);
    }

    // Leaves out the spare slots, so the result's size equals the count.
    TDynArray Items() const { return FItems.mid(0, FCount); }

    TDynArray _ItemsByRef()
    {
        // Trims the spare slots for good, then returns a list sharing the trimmed array; changing
        // that list detaches it and leaves the set alone.
        if (FItems.size() != FCount)
            FItems.resize(FCount);
        return FItems;
    }

    // APos may be negative to count from the end, but must name an existing item.
    T Delete(int32_t APos)
    {
        if (APos < 0)
            APos += FCount;
        T v = FItems.at(APos);
        SupprimerPlage(APos, APos + 1);
        return v;
    }

    void Delete(int32_t ADebut, int32_t AApresFin)
    {
        NormaliserBornes(FCount, ADebut, AApresFin);
        // An empty or reversed range deletes nothing.
        if (AApresFin > ADebut)
            SupprimerPlage(ADebut, AApresFin);
    }

protected:
    // Needs 0 <= ADebut < AApresFin <= FCount. Removing 1..3 from 1, 2, 3, 4, 5 moves 4 and 5 down
    // and leaves a count of 3.
    void SupprimerPlage(int32_t ADebut, int32_t AApresFin)
    {
        T* d = FItems.data(); // makes the array unique
        const int32_t n = AApresFin - ADebut;
        for (int32_t i = ADebut; i + n < FCount; ++i)
            d[i] = d[i + n];
        // Resets the freed slots so that spare room does not keep strings alive.
        for (int32_t i = FCount - n; i < FCount; ++i)
            d[i] = T{};
        FCount -= n;
    }
};

// The names of the shared storage inside a value record template.
#define SORV_STOCKAGE_VALEURS(T)                                               \
    using TStockage = TStockageValeurs<T>;                                     \
    using typename TStockage::TDynArray;                                       \
    using typename TStockage::TIterateurFwd;                                   \
    using typename TStockage::TIterateurRev;                                   \
    using TStockage::FCount;                                                   \
    using TStockage::FItems;                                                   \
    using TStockage::Count;                                                    \
    using TStockage::Init;                                                     \
    using TStockage::Clear;                                                    \
    using TStockage::GetVal;                                                   \
    using TStockage::Items;                                                    \
    using TStockage::_ItemsByRef;                                              \
    using TStockage::Delete;

template <class T>
struct TypeEnsemble : TStockageValeurs<T> {
    SORV_STOCKAGE_VALEURS(T)
    using TypeMethodeFiltre = std::function<bool(const T&)>;

    static int32_t Cmp(const T& a, const T& b) { return OrdreValeur<T>::Comparer(a, b); }

    TDynArray GetItems(const TypeMethodeFiltre& AFiltre = {}) const { return GetItems(0, 0, AFiltre); }
    TDynArray GetItems(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre = {}) const
    {
        NormaliserBornes(FCount, ADebut, AApresFin);
        TDynArray r;
        for (int32_t i = ADebut; i < AApresFin; ++i) {
            const T& v = FItems.at(i);
            // An empty filter accepts every item.
            if (!AFiltre || AFiltre(v))
                r.append(v);
        }
        return r;
    }

    TypeEnsemble Extract(const TypeMethodeFiltre& AFiltre = {}) const { return Extract(0, 0, AFiltre); }
    TypeEnsemble Extract(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre = {}) const
    {
        TypeEnsemble e;
        // Filtering keeps the relative order, so the result is already a valid set and needs no
        // sorting.
        e.FItems = GetItems(ADebut, AApresFin, AFiltre);
        e.FCount = int32_t(e.FItems.size());
        return e;
    }

    bool Contains(const T& X) const
    {
        if (FCount == 0)
            return false;
        int32_t p;
        return Dichotomy(X, p, 0);
    }

    bool FindPos(const T& X, int32_t& APos) const { return Dichotomy(X, APos, 0); }

    // Binary search from ABorneInf up. AOuInserer receives the position found or, if absent, the
    // place that keeps the order. A caller may raise the bound only when X is known not to lie
    // below it.
    bool Dichotomy(const T& X, int32_t& AOuInserer, int32_t ABorneInf) const
    {
        int32_t lo = ABorneInf, hi = FCount - 1;
        while (lo <= hi) {
            const int32_t mid = (lo + hi) / 2;
            const int32_t c = Cmp(FItems.at(mid), X);
            if (c < 0)
                lo = mid + 1;
            else if (c == 0) {
                AOuInserer = mid;
                return true;
            } else
                hi = mid - 1;
        }
        AOuInserer = lo;
        return false;
    }

    bool Add(const T& X)
    {
        // Fast path for a value above the last one: ascending input is appended with neither
        // search nor shifting.
        if (FCount == 0 || Cmp(FItems.at(FCount - 1), X) < 0) {
            InsererA(FCount, X);
            return true;
        }
        int32_t p;
        if (Dichotomy(X, p, 0))
            return false;
        InsererA(p, X);
        return true;
    }

    // Returns how many items were new, read from the growth of the count.
    int32_t Add(const TypeEnsemble& AAutre)
    {
        const int32_t avant = FCount;
        *this = Union(*this, AAutre);
        return FCount - avant;
    }
    // Turns the array into a set first and merges once, while AddNotSorted inserts item by item
    // into this set.
    void Add(const TDynArray& AItems) { Add(DepuisTableau(AItems)); }

    void AddNotSorted(const TDynArray& AItems)
    {
        for (const T& v : AItems)
            Add(v);
    }

    void Assign(const TDynArray& AItems)
    {
        FCount = 0;
        // Sizes the array once for the worst case without duplicates, so the additions below need
        // not grow it. Duplicates simply leave spare slots.
        FItems.resize(AItems.size());
        for (const T& v : AItems)
            Add(v);
    }

    bool Remove(const T& X)
    {
        int32_t p;
        if (FCount == 0 || !Dichotomy(X, p, 0))
            return false;
        // The this-> is needed: the base depends on T, and SORV_STOCKAGE_VALEURS does not bring
        // this name in.
        this->SupprimerPlage(p, p + 1);
        return true;
    }

    int32_t Remove(const TypeEnsemble& AAutre)
    {
        const int32_t avant = FCount;
        *this = Difference(*this, AAutre);
        return avant - FCount;
    }
    void Remove(const TDynArray& AItems) { Remove(DepuisTableau(AItems)); }

    void Intersect(const TypeEnsemble& AAutre) { *this = Intersection(*this, AAutre); }
    void Intersect(const TDynArray& AItems) { Intersect(DepuisTableau(AItems)); }

    bool Intersects(const TypeEnsemble& AAutre) const
    {
        // Advances the cursor on the smaller item and stops at the first common one, without
        // building the intersection.
        int32_t i = 0, j = 0;
        while (i < FCount && j < AAutre.FCount) {
            const int32_t c = Cmp(FItems.at(i), AAutre.FItems.at(j));
            if (c == 0)
                return true;
            if (c < 0)
                ++i;
            else
                ++j;
        }
        return false;
    }
    bool Intersects(const TDynArray& AItems) const { return Intersects(DepuisTableau(AItems)); }

    // Compares position by position, so an array with the same values in another order is not
    // equal.
    bool IsEqual(const TDynArray& AItems) const
    {
        if (FCount != AItems.size())
            return false;
        for (int32_t i = 0; i < FCount; ++i)
            if (Cmp(FItems.at(i), AItems.at(i)) != 0)
                return false;
        return true;
    }

    void Grow(int32_t ALength)
    {
        // Added slots are only spare room: the count does not rise, and it falls when ALength is
        // below it.
        FItems.resize(ALength);
        if (FCount > ALength)
            FCount = ALength;
    }

    // Size decides first, then the first differing item, so {9} comes before {1, 2}. Only the sign
    // matters, as the size difference is returned as it is.
    static int32_t CompareTotal(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        if (A.FCount != B.FCount)
            return A.FCount - B.FCount;
        for (int32_t i = 0; i < A.FCount; ++i) {
            const int32_t c = Cmp(A.FItems.at(i), B.FItems.at(i));
            if (c != 0)
                return c < 0 ? -1 : 1;
        }
        return 0;
    }

    // ---------------------------------------------------------- algebra

    static TypeEnsemble DepuisTableau(const TDynArray& AItems)
    {
        TypeEnsemble e;
        for (const T& v : AItems)
            e.Add(v);
        return e;
    }

    static TypeEnsemble Union(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        return Fusion(A, B, true, true, true);
    }

    // Looks up each item of A in B. As A ascends, the next search can start where the last ended.
    // For {2, 5, 9} minus {5, 7}: 2 is kept, 5 is found at 0, 9 ends at 2 and is kept, giving {2,
    // 9}.
    static TypeEnsemble Difference(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        TypeEnsemble r;
        r.FItems.resize(A.FCount);
        T* d = r.FItems.data();
        int32_t k = 0, depuis = 0;
        for (int32_t i = 0; i < A.FCount; ++i) {
            int32_t p;
            if (B.Dichotomy(A.FItems.at(i), p, depuis))
                depuis = p;
            else {
                depuis = p;
                d[k++] = A.FItems.at(i);
            }
        }
        r.FCount = k;
        return r;
    }

    static TypeEnsemble Intersection(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        return Fusion(A, B, false, false, true);
    }

    static TypeEnsemble DifferenceSymetrique(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        return Fusion(A, B, true, true, false);
    }

    // A larger set cannot be included. Otherwise the lower bound rises as in Difference, and the
    // first missing item ends the search. An empty A is included in every B.
    static bool EstInclus(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        if (A.FCount > B.FCount)
            return false;
        int32_t depuis = 0;
        for (int32_t i = 0; i < A.FCount; ++i) {
            int32_t p;
            if (!B.Dichotomy(A.FItems.at(i), p, depuis))
                return false;
            depuis = p;
        }
        return true;
    }

    friend bool operator==(const TypeEnsemble& A, const TypeEnsemble& B) { return CompareTotal(A, B) == 0; }
    friend bool operator!=(const TypeEnsemble& A, const TypeEnsemble& B) { return !(A == B); }
    friend bool operator<=(const TypeEnsemble& A, const TypeEnsemble& B) { return EstInclus(A, B); }
    // Strict inclusion, not the order of CompareTotal: {1} and {2} are each neither below nor
    // above the other, so this operator does not suit sorting.
    friend bool operator<(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        return A.FCount < B.FCount && EstInclus(A, B);
    }
    friend bool operator>=(const TypeEnsemble& A, const TypeEnsemble& B) { return EstInclus(B, A); }
    friend bool operator>(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        return B.FCount < A.FCount && EstInclus(B, A);
    }
    friend TypeEnsemble operator+(const TypeEnsemble& A, const TypeEnsemble& B) { return Union(A, B); }
    friend TypeEnsemble operator-(const TypeEnsemble& A, const TypeEnsemble& B) { return Difference(A, B); }
    friend TypeEnsemble operator*(const TypeEnsemble& A, const TypeEnsemble& B) { return Intersection(A, B); }
    friend TypeEnsemble operator^(const TypeEnsemble& A, const TypeEnsemble& B)
    {
        return DifferenceSymetrique(A, B);
    }

private:
    // One ordered walk over both sets keeping, as asked, the items of A
    // only, of B only and of both.
    static TypeEnsemble Fusion(const TypeEnsemble& A, const TypeEnsemble& B, bool AGarderA, bool AGarderB,
                               bool AGarderCommuns)
    {
        TypeEnsemble r;
        // Reserves the largest possible result, so the writes through d below need no growth;
        // r.FCount then marks the part really filled.
        r.FItems.resize(AGarderA || AGarderB ? A.FCount + B.FCount : std::min(A.FCount, B.FCount));
        T* d = r.FItems.data();
        int32_t i = 0, j = 0, k = 0;
        while (i < A.FCount && j < B.FCount) {
            const int32_t c = Cmp(A.FItems.at(i), B.FItems.at(j));
            if (c < 0) {
                if (AGarderA)
                    d[k++] = A.FItems.at(i);
                ++i;
            } else if (c > 0) {
                if (AGarderB)
                    d[k++] = B.FItems.at(j);
                ++j;
            } else {
                if (AGarderCommuns)
                    d[k++] = A.FItems.at(i);
                ++i;
                ++j;
            }
        }
        // At most one of the sets still has items here, and they lie above what was written, so
        // copying them keeps the order.
        if (AGarderA)
            while (i < A.FCount) d[k++] = A.FItems.at(i++);
        if (AGarderB)
            while (j < B.FCount) d[k++] = B.FItems.at(j++);
        r.FCount = k;
        return r;
    }

    // APos must be the position that keeps the order, and X must be absent; both callers have
    // settled this beforehand.
    void InsererA(int32_t APos, const T& X)
    {
        // Room grows to 8 slots, then by half: 8 to 12, 12 to 18.
        if (FItems.size() <= FCount)
            FItems.resize(FCount > 7 ? FCount + FCount / 2 : 8); // detaches as well
        T* d = FItems.data(); // unique from here
        // Shifts from the end down, so no item is overwritten before it has been moved.
        for (int32_t i = FCount; i > APos; --i)
            d[i] = d[i - 1];
        d[APos] = X;
        ++FCount;
    }

};

using TypeEnsembleCardinal = TypeEnsemble<uint32_t>;
using TypeEnsembleDateTime = TypeEnsemble<double>;
using TypeEnsembleString = TypeEnsemble<QString>;

} // namespace sorv
