/*
 * Sorts a range in place by cutting it into ascending runs and merging neighbouring ones. Calls
 * enter through SortRange, which checks the bounds and handles fewer than 32 items by binary
 * insertion alone. For a longer range, Etat keeps a stack of runs: each new run is pushed,
 * MergeCollapse joins runs as their lengths demand, and MergeForceCollapse joins what remains at
 * the end. MergeAt first trims the parts already in place, then copies the shorter run to a buffer
 * and merges from the end where that leaves free slots.
 */
#pragma once
// Stable merge sort (TimSort) of an array of small items under a comparison
// method. The sorted indexes sort their waiting articles with it in one
// batch. Every call keeps its whole state on the caller's stack.

#include "core/object/SysUtils.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace sorv {

template <class T>
class TMergeSort {
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as raw memory");

public:
    using TComparer = std::function<int32_t(const T&, const T&)>;

    static void Sort(T* a, int32_t len, const TComparer& c) { SortRange(a, len, c, 0, len); }
    static void Sort(std::vector<T>& a, const TComparer& c) { Sort(a.data(), int32_t(a.size()), c); }

    static void SortRange(std::vector<T>& a, const TComparer& c, int32_t lo, int32_t hi)
    {
        SortRange(a.data(), int32_t(a.size()), c, lo, hi);
    }

    // Sorts [lo, hi) of an array of arrayLen items.
    static void SortRange(T* a, int32_t arrayLen, const TComparer& c, int32_t lo, int32_t hi)
    {
        if (lo > hi)
            throw Exception(QStringLiteral("fromIndex > toIndex"));
        if (lo < 0)
            throw Exception(QStringLiteral("fromIndex < 0"));
        if (hi > arrayLen)
            throw Exception(QStringLiteral("toIndex > arrayLen"));

        int32_t n = hi - lo;
        if (n < 2)
            return;
        if (n < kMinMerge) {
            int32_t initRun = CountRunAndMakeAscending(a, lo, hi, c);
            BinarySort(a, lo, hi, lo + initRun, c);
            return;
        }

        Etat s(a, c);
        // With 65 items in no useful order minRun is 17, giving runs of 17, 17, 17 and 14. The
        // first two merge at once into 34, the stack then stays at 34, 17, 14, and the final
        // collapse makes 31 and then 65.
        int32_t minRun = MinRunLength(n);
        do {
            int32_t runLen = CountRunAndMakeAscending(a, lo, hi, c);
            if (runLen < minRun) {
                // Near the end fewer than minRun items may be left, so the last run can be
                // shorter.
                int32_t force = n <= minRun ? n : minRun;
                BinarySort(a, lo, lo + force, lo + runLen, c);
                runLen = force;
            }
            s.PushRun(lo, runLen);
            s.MergeCollapse();
            lo += runLen;
            n -= runLen;
        } while (n != 0);
        s.MergeForceCollapse();
    }

private:
    static constexpr int32_t kMinMerge = 32;
    // A block of at least this many items from one run keeps a merge galloping; it is also the
    // starting value of minGallop.
    static constexpr int32_t kMinGallop = 7;
    static constexpr int32_t kTmpLocal = 256;
    static constexpr int32_t kRunStack = 85;

    [[noreturn]] static void Violation()
    {
        throw Exception(QStringLiteral("Comparison method violates its general contract!"));
    }

    // Source and destination can overlap when items move within the array, hence memmove.
    static void Move(T* dst, const T* src, int32_t n)
    {
        if (n > 0)
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * std::size_t(n));
    }

    // Halves n until it is below 32 and adds 1 if a set bit was shifted out. The number of runs
    // then comes to a power of two or just under, which keeps merges balanced. 65 goes to 32 and
    // 16 and loses a set bit, giving 17; 64 gives 16.
    static int32_t MinRunLength(int32_t n)
    {
        int32_t r = 0;
        while (n >= kMinMerge) {
            r |= (n & 1);
            n >>= 1;
        }
        return n + r;
    }

    static void Reverse(T* a, int32_t lo, int32_t hi)
    {
        --hi;
        while (lo < hi) {
            T t = a[lo];
            a[lo++] = a[hi];
            a[hi--] = t;
        }
    }

    // Returns the length of the run starting at lo; lo must be below hi. A falling run has to fall
    // strictly, because reversing equal items would swap them and break stability. [5, 3, 1, 4]
    // gives 3 and becomes [1, 3, 5, 4].
    static int32_t CountRunAndMakeAscending(T* a, int32_t lo, int32_t hi, const TComparer& c)
    {
        int32_t runHi = lo + 1;
        if (runHi == hi)
            return 1;
        if (c(a[runHi++], a[lo]) < 0) {
            while (runHi < hi && c(a[runHi], a[runHi - 1]) < 0)
                ++runHi;
            Reverse(a, lo, runHi);
        } else {
            while (runHi < hi && c(a[runHi], a[runHi - 1]) >= 0)
                ++runHi;
        }
        return runHi - lo;
    }

    // [lo, start) is sorted; inserts the rest after the items not greater.
    static void BinarySort(T* a, int32_t lo, int32_t hi, int32_t start, const TComparer& c)
    {
        if (start == lo)
            ++start;
        for (; start < hi; ++start) {
            T pivot = a[start];
            int32_t left = lo, right = start;
            while (left < right) {
                // The unsigned sum avoids overflow when both positions are large.
                int32_t mid = int32_t((uint32_t(left) + uint32_t(right)) >> 1);
                if (c(pivot, a[mid]) < 0)
                    right = mid;
                else
                    left = mid + 1;
            }
            int32_t n = start - left;
            // Shifts of one or two items are done by hand; a shift of 0 reaches Move, which then
            // does nothing.
            switch (n) {
            case 2: a[left + 2] = a[left + 1]; [[fallthrough]];
            case 1: a[left + 1] = a[left]; break;
            default: Move(a + left + 1, a + left, n);
            }
            a[left] = pivot;
        }
    }

    // First position in [base, base+len) whose item is not lower than key.
    static int32_t GallopLeft(const T& key, const T* a, int32_t base, int32_t len, int32_t hint, const TComparer& c)
    {
        // Steps away from hint by 1, 3, 7, 15 and so on until key is bracketed, then a binary
        // search finishes between the last two steps. The cost grows with the distance from hint,
        // not with len. hint must lie in [0, len), and the answer is relative to base.
        int32_t lastOfs = 0, ofs = 1;
        if (c(key, a[base + hint]) > 0) {
            int32_t maxOfs = len - hint;
            while (ofs < maxOfs && c(key, a[base + hint + ofs]) > 0) {
                lastOfs = ofs;
                // From 1 << 30 on, doubling would overflow, so the step jumps to the limit.
                ofs = ofs >= (1 << 30) ? maxOfs : (ofs << 1) + 1;
            }
            if (ofs > maxOfs)
                ofs = maxOfs;
            lastOfs += hint;
            ofs += hint;
        } else {
            int32_t maxOfs = hint + 1;
            while (ofs < maxOfs && c(key, a[base + hint - ofs]) <= 0) {
                lastOfs = ofs;
                ofs = ofs >= (1 << 30) ? maxOfs : (ofs << 1) + 1;
            }
            if (ofs > maxOfs)
                ofs = maxOfs;
            // The offsets were counted leftwards from hint; turned into positions from base, the
            // near and far bounds change places.
            int32_t tmp = lastOfs;
            lastOfs = hint - ofs;
            ofs = hint - tmp;
        }
        // The item at lastOfs is known to be lower than key, or lastOfs is -1, so the search
        // starts one further on.
        ++lastOfs;
        while (lastOfs < ofs) {
            int32_t m = lastOfs + ((ofs - lastOfs) >> 1);
            if (c(key, a[base + m]) > 0)
                lastOfs = m + 1;
            else
                ofs = m;
        }
        return ofs;
    }

    // First position in [base, base+len) whose item is greater than key.
    static int32_t GallopRight(const T& key, const T* a, int32_t base, int32_t len, int32_t hint, const TComparer& c)
    {
        // Differs from GallopLeft on ties: for key 5 in [3, 5, 5, 8] this answers 3 and GallopLeft
        // 1. Merges use this one for a key from the second run and GallopLeft for a key from the
        // first, so that equal items of the first run stay in front.
        int32_t ofs = 1, lastOfs = 0;
        if (c(key, a[base + hint]) < 0) {
            int32_t maxOfs = hint + 1;
            while (ofs < maxOfs && c(key, a[base + hint - ofs]) < 0) {
                lastOfs = ofs;
                ofs = ofs >= (1 << 30) ? maxOfs : (ofs << 1) + 1;
            }
            if (ofs > maxOfs)
                ofs = maxOfs;
            int32_t tmp = lastOfs;
            lastOfs = hint - ofs;
            ofs = hint - tmp;
        } else {
            int32_t maxOfs = len - hint;
            while (ofs < maxOfs && c(key, a[base + hint + ofs]) >= 0) {
                lastOfs = ofs;
                ofs = ofs >= (1 << 30) ? maxOfs : (ofs << 1) + 1;
            }
            if (ofs > maxOfs)
                ofs = maxOfs;
            lastOfs += hint;
            ofs += hint;
        }
        ++lastOfs;
        while (lastOfs < ofs) {
            int32_t m = lastOfs + ((ofs - lastOfs) >> 1);
            if (c(key, a[base + m]) < 0)
                ofs = m;
            else
                lastOfs = m + 1;
        }
        return ofs;
    }

    // State of one long sort. The comparer is held by reference and must outlive this object. On
    // the stack each run starts where the one below it ends, and MergeAt relies on that.
    struct Etat {
        T* a;
        const TComparer& c;
        // Carried from one merge to the next, so data that gallops well starts galloping sooner in
        // later merges.
        int32_t minGallop = kMinGallop;
        T local[kTmpLocal];
        std::unique_ptr<T[]> heap; // released on every exit, exceptions included
        T* tmp = local;
        int32_t tmpLen = kTmpLocal;
        int32_t stackSize = 0;
        int32_t runBase[kRunStack];
        int32_t runLen[kRunStack];

        Etat(T* arr, const TComparer& cmp) : a(arr), c(cmp) {}

        void PushRun(int32_t base, int32_t len)
        {
            // 85 entries exceed what any 32-bit length needs; checked anyway.
            if (stackSize >= kRunStack)
                Violation();
            runBase[stackSize] = base;
            runLen[stackSize] = len;
            ++stackSize;
        }

        // Merges until the top run is shorter than the one below it and, with three or more, the
        // third from the top is longer than those two together. With 30, 20, 10 the last two
        // merge, since 30 does not exceed 20 + 10; then 30 and 30 make 60.
        void MergeCollapse()
        {
            while (stackSize > 1) {
                int32_t n = stackSize - 2;
                if (n > 0 && runLen[n - 1] <= runLen[n] + runLen[n + 1]) {
                    // The middle run joins the shorter of its neighbours. Joining runs that are
                    // not adjacent would break stability.
                    if (runLen[n - 1] < runLen[n + 1])
                        --n;
                    MergeAt(n);
                } else if (runLen[n] <= runLen[n + 1]) {
                    MergeAt(n);
                } else {
                    break;
                }
            }
        }

        void MergeForceCollapse()
        {
            while (stackSize > 1) {
                int32_t n = stackSize - 2;
                if (n > 0 && runLen[n - 1] < runLen[n + 1])
                    --n;
                MergeAt(n);
            }
        }

        void MergeAt(int32_t i)
        {
            int32_t base1 = runBase[i], len1 = runLen[i];
            int32_t base2 = runBase[i + 1], len2 = runLen[i + 1];
            runLen[i] = len1 + len2;
            // When the two runs lie just below the top one, the top entry slides down to fill the
            // gap.
            if (i == stackSize - 3) {
                runBase[i + 1] = runBase[i + 2];
                runLen[i + 1] = runLen[i + 2];
            }
            --stackSize;

            // Leading items of the first run that are not greater than the second run's first item
            // are already in place, as are trailing items of the second run not lower than the
            // first run's last. Merging [1, 2, 6] with [4, 5, 9] leaves only [6] and [4, 5] to
            // work on.
            int32_t k = GallopRight(a[base2], a, base1, len1, 0, c);
            base1 += k;
            len1 -= k;
            if (len1 == 0)
                return;
            len2 = GallopLeft(a[base1 + len1 - 1], a, base2, len2, len2 - 1, c);
            if (len2 == 0)
                return;
            // Copying only the shorter run means the buffer never has to hold more than half of
            // the items.
            if (len1 <= len2)
                MergeLo(base1, len1, base2, len2);
            else
                MergeHi(base1, len1, base2, len2);
        }

        // Takes the next power of two above need, 512 for 300, so that slightly larger merges can
        // reuse the buffer. If that power does not fit in 32 bits, exactly need is taken.
        T* EnsureCapacity(int32_t need)
        {
            if (tmpLen < need) {
                int64_t size = 1;
                while (size <= need)
                    size <<= 1;
                int32_t newSize = size > INT32_MAX ? need : int32_t(size);
                heap.reset(); // the old content is not needed
                heap.reset(new T[std::size_t(newSize)]);
                tmp = heap.get();
                tmpLen = newSize;
            }
            return tmp;
        }

        void MergeLo(int32_t base1, int32_t len1, int32_t base2, int32_t len2)
        {
            T* t = EnsureCapacity(len1);
            Move(t, a + base1, len1);
            int32_t cursor1 = 0, cursor2 = base2, dest = base1;
            // After the trimming in MergeAt the second run holds the lowest item and the first run
            // the highest. So this move needs no comparison, and the merge can stop with one item
            // of the first run left, to be placed last.
            a[dest++] = a[cursor2++];
            if (--len2 == 0) {
                Move(a + dest, t + cursor1, len1);
                return;
            }
            if (len1 == 1) {
                Move(a + dest, a + cursor2, len2);
                a[dest + len2] = t[cursor1];
                return;
            }
            int32_t mg = minGallop;
            for (;;) {
                // One of the two counters is always zero in the loop below, so their OR is the
                // length of the current streak; at mg the merge starts to gallop.
                int32_t count1 = 0, count2 = 0;
                bool fini = false;
                do {
                    if (c(a[cursor2], t[cursor1]) < 0) {
                        a[dest++] = a[cursor2++];
                        ++count2;
                        count1 = 0;
                        if (--len2 == 0) { fini = true; break; }
                    } else {
                        a[dest++] = t[cursor1++];
                        ++count1;
                        count2 = 0;
                        if (--len1 == 1) { fini = true; break; }
                    }
                } while ((count1 | count2) < mg);
                if (fini)
                    break;
                // Galloping finds a whole block with few comparisons and moves it at once, which
                // pays only while the blocks are long.
                do {
                    count1 = GallopRight(a[cursor2], t, cursor1, len1, 0, c);
                    if (count1 != 0) {
                        Move(a + dest, t + cursor1, count1);
                        dest += count1;
                        cursor1 += count1;
                        len1 -= count1;
                        if (len1 <= 1) { fini = true; break; }
                    }
                    a[dest++] = a[cursor2++];
                    if (--len2 == 0) { fini = true; break; }
                    count2 = GallopLeft(t[cursor1], a, cursor2, len2, 0, c);
                    if (count2 != 0) {
                        Move(a + dest, a + cursor2, count2);
                        dest += count2;
                        cursor2 += count2;
                        len2 -= count2;
                        if (len2 == 0) { fini = true; break; }
                    }
                    a[dest++] = t[cursor1++];
                    if (--len1 == 1) { fini = true; break; }
                    // Each full round lowers the threshold, and leaving this mode adds 2, so data
                    // in mixed order drifts back to plain merging.
                    --mg;
                } while (count1 >= kMinGallop || count2 >= kMinGallop);
                if (fini)
                    break;
                if (mg < 0)
                    mg = 0;
                mg += 2;
            }
            minGallop = mg < 1 ? 1 : mg;
            if (len1 == 1) {
                Move(a + dest, a + cursor2, len2);
                a[dest + len2] = t[cursor1];
            } else if (len1 == 0) {
                // The last item of the first run is the highest and is held back for the end. Only
                // an inconsistent comparer lets a galloped block take it too.
                Violation();
            } else {
                Move(a + dest, t + cursor1, len1);
            }
        }

        void MergeHi(int32_t base1, int32_t len1, int32_t base2, int32_t len2)
        {
            // Works like MergeLo from the other end: the second run is in the buffer and writing
            // goes downwards, with dest staying len2 slots above cursor1. For [3, 5, 9] and [1,
            // 4], 9, 5 and 4 are placed from the top, then 3 moves up one slot and 1 goes first.
            T* t = EnsureCapacity(len2);
            Move(t, a + base2, len2);
            int32_t cursor1 = base1 + len1 - 1, cursor2 = len2 - 1, dest = base2 + len2 - 1;
            a[dest--] = a[cursor1--];
            if (--len1 == 0) {
                Move(a + dest - (len2 - 1), t, len2);
                return;
            }
            if (len2 == 1) {
                // The one item left in the buffer is the lowest of all, so the rest of the first
                // run slides up one slot and it goes below.
                dest -= len1;
                cursor1 -= len1;
                Move(a + dest + 1, a + cursor1 + 1, len1);
                a[dest] = t[cursor2];
                return;
            }
            int32_t mg = minGallop;
            for (;;) {
                int32_t count1 = 0, count2 = 0;
                bool fini = false;
                do {
                    if (c(t[cursor2], a[cursor1]) < 0) {
                        a[dest--] = a[cursor1--];
                        ++count1;
                        count2 = 0;
                        if (--len1 == 0) { fini = true; break; }
                    } else {
                        a[dest--] = t[cursor2--];
                        ++count2;
                        count1 = 0;
                        if (--len2 == 1) { fini = true; break; }
                    }
                } while ((count1 | count2) < mg);
                if (fini)
                    break;
                do {
                    // The search starts from the last item because the merge works from the end.
                    // Length minus answer is the number of items greater than the key, and these
                    // move as one block.
                    count1 = len1 - GallopRight(t[cursor2], a, base1, len1, len1 - 1, c);
                    if (count1 != 0) {
                        dest -= count1;
                        cursor1 -= count1;
                        len1 -= count1;
                        Move(a + dest + 1, a + cursor1 + 1, count1);
                        if (len1 == 0) { fini = true; break; }
                    }
                    a[dest--] = t[cursor2--];
                    if (--len2 == 1) { fini = true; break; }
                    count2 = len2 - GallopLeft(a[cursor1], t, 0, len2, len2 - 1, c);
                    if (count2 != 0) {
                        dest -= count2;
                        cursor2 -= count2;
                        len2 -= count2;
                        Move(a + dest + 1, t + cursor2 + 1, count2);
                        if (len2 <= 1) { fini = true; break; }
                    }
                    a[dest--] = a[cursor1--];
                    if (--len1 == 0) { fini = true; break; }
                    --mg;
                } while (count1 >= kMinGallop || count2 >= kMinGallop);
                if (fini)
                    break;
                // A threshold driven below 0 is brought back first, so that the 2 added next
                // counts in full.
                if (mg < 0)
                    mg = 0;
                mg += 2;
            }
            minGallop = mg < 1 ? 1 : mg;
            if (len2 == 1) {
                dest -= len1;
                cursor1 -= len1;
                Move(a + dest + 1, a + cursor1 + 1, len1);
                a[dest] = t[cursor2];
            } else if (len2 == 0) {
                Violation();
            } else {
                // The first run is used up; the buffered items fill the len2 slots that end at
                // dest.
                Move(a + dest - (len2 - 1), t, len2);
            }
        }
    };
};

} // namespace sorv
