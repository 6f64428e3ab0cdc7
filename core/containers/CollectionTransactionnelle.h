/*
 * Stores raw items in a realloc-managed array and, while a transaction is open, records for each
 * positional change the operation that undoes it. Public mutators change the array first and then
 * journal the inverse; Rollback replays those inverses newest first, while Commit leaves them for
 * the enclosing transaction or drops the whole journal at the outermost level. Clear is handled
 * apart: it moves the entire array into the journal, after which that transaction needs no further
 * entries. The journal exists only between the first InitTrans and the matching last Commit or
 * Rollback. The Cardinal classes add enumeration, a list that allows duplicates, and an ordered
 * set.
 */
#pragma once
// Growable arrays of small items that follow nested transactions: every
// change made inside a transaction is undone on rollback and kept on commit.
// The record tables keep their article references, free numbers and index
// orders in them.

#include "core/object/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace sorv {

using Cardinal = uint32_t;

// The kinds name the action that undoes a change, not the change itself: an insertion is journaled
// as opDel, a deletion as opInsert.
enum class TypeGenreRollback : uint8_t { opInsert, opDel, opMove, opRestore, opSet };

// One journal entry. The value slot is pointer-sized: the article-reference
// kind stores object pointers there.
struct TypeOpRollback {
    TypeGenreRollback Genre;
    TypeOpRollback* Next;
    // opInsert/opDel/opMove/opSet: position and value.
    // opRestore: saved count (-1 once void) and saved array.
    int32_t Pos;
    // Holds an item's bytes, except for opMove, where it is the position to move back to.
    uint64_t Val;
    // Owned by the entry while Pos is not negative; Rollback passes it back to the collection.
    void* Sauvegarde;
};
using TOpRollback = TypeOpRollback*;

// One level of nesting; Next leads to the enclosing transaction.
struct TTransaction {
    TTransaction* Next = nullptr;
    TOpRollback PrevOp = nullptr;
    // The entry holding the array as it was at this transaction's first Clear, or null. While it
    // is set, positional changes of this transaction are not journaled.
    TOpRollback FullBackup = nullptr;
};

// The undo journal: a recycling pool of entries, the entry list (newest
// first) and the stack of open transactions.
class TJournalRollback : public TObject {
    SORV_CLASSE(TJournalRollback, TObject)

    TJournalRollback();
    ~TJournalRollback() override;
    TJournalRollback(const TJournalRollback&) = delete;
    TJournalRollback& operator=(const TJournalRollback&) = delete;

    TOpRollback Allouer();
    void Liberer(TOpRollback op);
    // Gives the entry back, releasing a saved array it still holds.
    void LibererAvecSauvegarde(TOpRollback op);

    void InitNewTrans();
    // Ends the innermost transaction (its saved array, if any, is freed).
    void TerminerTransaction();

    // Number of opRestore entries whose saved array is still live, over the nesting levels
    // together.
    int32_t FNbBackups = 0;
    TOpRollback FOp = nullptr;
    TTransaction* FTransactionCourante = nullptr;
    int32_t FNbTrans = 0;

private:
    // Owns the blocks; FLibres and FOp only point into them.
    std::vector<TypeOpRollback*> FBlocs;
    TOpRollback FLibres = nullptr;
    int32_t FTailleBlocSuivant = 3;
};

template <class T>
class TCollection_Transactionnelle : public TObject {
    // Items are moved with realloc and memmove and copied bytewise into Val, so neither
    // constructors nor destructors are run for them.
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint64_t),
                  "items are raw values that fit a journal slot");

public:
    TCollection_Transactionnelle() = default;
    ~TCollection_Transactionnelle() override
    {
        std::free(FItems);
        delete FJournal;
    }
    TCollection_Transactionnelle(const TCollection_Transactionnelle&) = delete;
    TCollection_Transactionnelle& operator=(const TCollection_Transactionnelle&) = delete;

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return FCapacity; }
    int32_t NbTransactions() const { return FJournal ? FJournal->FNbTrans : 0; }
    int32_t NbBackups() const { return FJournal ? FJournal->FNbBackups : 0; }

    void Items(std::vector<T>& out) const { out.assign(FItems, FItems + FCount); }
    std::vector<T> Items() const { return std::vector<T>(FItems, FItems + FCount); }

    // APos must lie in 0..FCount; it is not checked.
    void Inserer(int32_t APos, T AVal)
    {
        InsererSansJournal(APos, AVal);
        Journaliser(TypeGenreRollback::opDel, APos, AVal);
    }

    T Delete(int32_t APos)
    {
        // The value is fetched by the removal itself, because the undo entry must carry it to put
        // it back.
        T v = DeleteSansJournal(APos);
        Journaliser(TypeGenreRollback::opInsert, APos, v);
        return v;
    }

    void Deplacer(int32_t ASource, int32_t ADest)
    {
        if (ASource == ADest)
            return;
        DeplacerSansJournal(ASource, ADest);
        // Records the way back: a move from 1 to 4 is stored as Pos 4, Val 1, and undone by moving
        // 4 to 1.
        JournaliserSlot(TypeGenreRollback::opMove, ADest, ValeurDepuisPos(ASource));
    }

    T Remplacer(int32_t APos, T AVal)
    {
        T old = FItems[APos];
        FItems[APos] = AVal;
        Journaliser(TypeGenreRollback::opSet, APos, old);
        return old;
    }

    // Without a transaction the array and its capacity are kept for reuse. Inside one, the array
    // leaves the collection, which starts again from a null pointer.
    void Clear()
    {
        if (!FJournal) {
            FCount = 0;
            return;
        }
        TTransaction* tr = FJournal->FTransactionCourante;
        if (!tr->FullBackup) {
            TOpRollback op = FJournal->Allouer();
            op->Genre = TypeGenreRollback::opRestore;
            op->Pos = FCount;
            op->Val = 0;
            // Ownership of the array passes to the entry, which is why FItems is set to null below
            // rather than freed.
            op->Sauvegarde = FItems;
            op->Next = FJournal->FOp;
            FJournal->FOp = op;
            tr->FullBackup = op;
            ++FJournal->FNbBackups;
        } else {
            // The first Clear already saved the state to return to, so what was built since then
            // can go.
            std::free(FItems);
        }
        FItems = nullptr;
        FCount = 0;
        FCapacity = 0;
    }

    // Sets the capacity to exactly ALength, up or down; a smaller length cuts off the items beyond
    // it.
    void Grow(int32_t ALength)
    {
        Reallouer(ALength);
        if (FCount > ALength)
            FCount = ALength;
    }

    bool IsEqual(const std::vector<T>& a) const
    {
        if (std::size_t(FCount) != a.size())
            return false;
        for (int32_t i = 0; i < FCount; ++i)
            if (std::memcmp(&FItems[i], &a[std::size_t(i)], sizeof(T)) != 0)
                return false;
        return true;
    }

    // The journal is created by the outermost call only; nested calls stack another record on it.
    void InitTrans()
    {
        if (!FJournal)
            FJournal = new TJournalRollback;
        FJournal->InitNewTrans();
    }

    // Needs an open transaction, since FJournal is used without a test.
    void Commit()
    {
        TJournalRollback* j = FJournal;
        // Nothing encloses the outermost transaction, so its undo data goes, saved arrays
        // included.
        if (j->FNbTrans == 1) {
            delete j;
            FJournal = nullptr;
            return;
        }
        TTransaction* tr = j->FTransactionCourante;
        if (tr->FullBackup) {
            TTransaction* englobante = tr->Next;
            // Without a backup of its own, the enclosing transaction takes this one over: its
            // earlier entries lead back from that saved array to its own start.
            if (!englobante->FullBackup) {
                englobante->FullBackup = tr->FullBackup;
            } else {
                // The enclosing backup is older and wins. The entry stays linked in the list, so
                // it is voided with Pos -1 rather than recycled.
                std::free(tr->FullBackup->Sauvegarde);
                tr->FullBackup->Sauvegarde = nullptr;
                tr->FullBackup->Pos = -1;
                --j->FNbBackups;
            }
            tr->FullBackup = nullptr;
        }
        // Ordinary entries remain in the list above the enclosing transaction's PrevOp, so a later
        // outer Rollback still undoes them.
        j->TerminerTransaction();
    }

    // Returns to the state at the matching InitTrans. Example: from 5, 7, append 9, Clear, append
    // 1. The journal holds opRestore with count 3 above opDel at 2; the saved array gives 5, 7, 9,
    // then the deletion gives 5, 7.
    void Rollback()
    {
        TJournalRollback* j = FJournal;
        FJournal = nullptr; // undo steps are not journaled
        TTransaction* tr = j->FTransactionCourante;
        if (tr->FullBackup) {
            // Entries above the backup come from nested transactions committed after the Clear.
            // They describe an array about to be replaced, so they are dropped, not applied.
            while (j->FOp != tr->FullBackup) {
                TOpRollback op = j->FOp;
                j->FOp = op->Next;
                if (op->Genre == TypeGenreRollback::opRestore && op->Pos >= 0)
                    --j->FNbBackups;
                j->LibererAvecSauvegarde(op);
            }
        }
        // Newest first is required: a recorded position is valid only once the later changes have
        // been undone.
        while (j->FOp != tr->PrevOp) {
            TOpRollback op = j->FOp;
            j->FOp = op->Next;
            if (op->Genre == TypeGenreRollback::opRestore) {
                // The entry is recycled below, so the transaction must not keep pointing to it
                // when TerminerTransaction looks at FullBackup.
                if (op == tr->FullBackup)
                    tr->FullBackup = nullptr;
                if (op->Pos >= 0) {
                    std::free(FItems);
                    FItems = static_cast<T*>(op->Sauvegarde);
                    // The count stands in for the capacity, which was not saved. The block may be
                    // larger, and the next insertion simply reallocates.
                    FCount = FCapacity = op->Pos;
                    op->Sauvegarde = nullptr;
                    op->Pos = -1;
                    --j->FNbBackups;
                }
            } else {
                AnnulerOperation(op->Genre, op->Pos, op->Val);
            }
            j->Liberer(op);
        }
        if (j->FNbTrans == 1) {
            delete j;
            return;
        }
        j->TerminerTransaction();
        // Put back only now, so that the enclosing transaction goes on journaling.
        FJournal = j;
    }

protected:
    // Applies one journal entry to the collection.
    virtual void AnnulerOperation(TypeGenreRollback AGenre, int32_t APos, uint64_t AVal) = 0;

    // The shared undo of the positional kinds.
    void AppliquerOperation(TypeGenreRollback AGenre, int32_t APos, uint64_t AVal)
    {
        switch (AGenre) {
        case TypeGenreRollback::opInsert: InsererSansJournal(APos, DepuisSlot(AVal)); break;
        case TypeGenreRollback::opDel: DeleteSansJournal(APos); break;
        case TypeGenreRollback::opMove: DeplacerSansJournal(APos, int32_t(uint32_t(AVal))); break;
        case TypeGenreRollback::opSet: FItems[APos] = DepuisSlot(AVal); break;
        case TypeGenreRollback::opRestore: break;
        }
    }

    // Clears the slot first, so an item smaller than 8 bytes leaves no stray bits; DepuisSlot
    // reads back the same leading bytes.
    static uint64_t VersSlot(T v)
    {
        uint64_t s = 0;
        std::memcpy(&s, &v, sizeof(T));
        return s;
    }
    static T DepuisSlot(uint64_t s)
    {
        T v;
        std::memcpy(&v, &s, sizeof(T));
        return v;
    }
    // Positions are stored as numbers, not through VersSlot; the opMove case converts them back
    // with the same casts.
    static uint64_t ValeurDepuisPos(int32_t p) { return uint64_t(uint32_t(p)); }

    void Journaliser(TypeGenreRollback AGenre, int32_t APos, T AVal)
    {
        JournaliserSlot(AGenre, APos, VersSlot(AVal));
    }
    void JournaliserSlot(TypeGenreRollback AGenre, int32_t APos, uint64_t ASlot)
    {
        // Once the innermost transaction has a full backup, that array already restores everything
        // done since. A nested transaction starts without one and journals again.
        if (!FJournal || FJournal->FTransactionCourante->FullBackup)
            return;
        TOpRollback op = FJournal->Allouer();
        op->Genre = AGenre;
        op->Pos = APos;
        op->Val = ASlot;
        op->Sauvegarde = nullptr;
        op->Next = FJournal->FOp;
        FJournal->FOp = op;
    }

    void InsererSansJournal(int32_t APos, T AVal)
    {
        // A null array means an empty collection, so 0 is the only possible position and APos is
        // not consulted.
        if (!FItems) {
            Reallouer(20);
            FItems[0] = AVal;
            FCount = 1;
            return;
        }
        // Grows by half plus one: 20 becomes 31. The extra one keeps growth going from a capacity
        // of 0 or 1.
        if (FCount == FCapacity)
            Reallouer(FCount + FCount / 2 + 1);
        if (APos < FCount)
            std::memmove(static_cast<void*>(FItems + APos + 1), static_cast<const void*>(FItems + APos),
                         sizeof(T) * std::size_t(FCount - APos));
        FItems[APos] = AVal;
        ++FCount;
    }

    T DeleteSansJournal(int32_t APos)
    {
        T v = FItems[APos];
        // Decremented first, so FCount - APos is the number of items to shift: deleting position 1
        // of 4, 5, 6 moves one item and gives 4, 6.
        --FCount;
        if (APos < FCount) {
            std::memmove(static_cast<void*>(FItems + APos), static_cast<const void*>(FItems + APos + 1),
                         sizeof(T) * std::size_t(FCount - APos));
            std::memset(static_cast<void*>(FItems + FCount), 0, sizeof(T));
        }
        return v;
    }

    // ADest is the item's final index. Moving 0 to 2 in 10, 20, 30, 40 shifts 20 and 30 left and
    // gives 20, 30, 10, 40.
    void DeplacerSansJournal(int32_t ASource, int32_t ADest)
    {
        if (ASource == ADest)
            return;
        T v = FItems[ASource];
        if (ASource < ADest)
            std::memmove(static_cast<void*>(FItems + ASource), static_cast<const void*>(FItems + ASource + 1),
                         sizeof(T) * std::size_t(ADest - ASource));
        else
            std::memmove(static_cast<void*>(FItems + ADest + 1), static_cast<const void*>(FItems + ADest),
                         sizeof(T) * std::size_t(ASource - ADest));
        FItems[ADest] = v;
    }

    void Reallouer(int32_t ACapacite)
    {
        if (ACapacite <= 0) {
            std::free(FItems);
            FItems = nullptr;
        } else {
            void* p = std::realloc(FItems, sizeof(T) * std::size_t(ACapacite));
            // A failed realloc leaves the old block valid, and FItems and FCapacity are still
            // untouched when this throws.
            if (!p)
                throw EOutOfMemory(QStringLiteral("Mémoire insuffisante"));
            FItems = static_cast<T*>(p);
        }
        FCapacity = ACapacite > 0 ? ACapacite : 0;
    }

    int32_t FCount = 0;
    int32_t FCapacity = 0;
    T* FItems = nullptr;
    // Non-null exactly while a transaction is open, apart from the replay inside Rollback.
    TJournalRollback* FJournal = nullptr;
};

class TCollection_Transactionnelle_Cardinal;

// Delphi-style enumerator; also drives range-for.
struct TypeEnumerateur_Collection_Cardinal {
    const TCollection_Transactionnelle_Cardinal* FColl;
    int32_t FPos = -1;
    Cardinal FCurrent = 0;

    bool MoveNext();
    Cardinal Current() const { return FCurrent; }

    // Range-for adapter.
    struct Fin {};
    TypeEnumerateur_Collection_Cardinal& begin() { return *this; }
    Fin end() const { return {}; }
    // Range-for calls this before each item, so the comparison does the stepping and operator++
    // has nothing to do.
    bool operator!=(Fin) { return MoveNext(); }
    Cardinal operator*() const { return FCurrent; }
    void operator++() {}
};

class TCollection_Transactionnelle_Cardinal : public TCollection_Transactionnelle<Cardinal> {
    SORV_CLASSE(TCollection_Transactionnelle_Cardinal, TObject)

    TypeEnumerateur_Collection_Cardinal GetEnumerator() const { return {this}; }
    Cardinal GetVal(int32_t N) const { return FItems[N]; }
    // Removal of a value: RemoveAll for lists, Remove for sets.
    virtual int32_t EnleverValeur(Cardinal AVal) = 0;

    friend struct TypeEnumerateur_Collection_Cardinal;

protected:
    void AnnulerOperation(TypeGenreRollback AGenre, int32_t APos, uint64_t AVal) override
    {
        AppliquerOperation(AGenre, APos, AVal);
    }
};

class TListe_Transactionnelle : public TCollection_Transactionnelle_Cardinal {
    SORV_CLASSE(TListe_Transactionnelle, TCollection_Transactionnelle_Cardinal)

    void SetVal(int32_t N, Cardinal AVal) { Remplacer(N, AVal); }
    void Append(Cardinal AVal) { Inserer(FCount, AVal); }
    void Insert(int32_t APos, Cardinal AVal) { Inserer(APos, AVal); }
    void MovePos(int32_t APos1, int32_t APos2) { Deplacer(APos1, APos2); }
    void Assign(const std::vector<Cardinal>& AItems);
    bool Contains(Cardinal AVal) const;
    int32_t RemoveAll(Cardinal AVal);
    int32_t EnleverValeur(Cardinal AVal) override { return RemoveAll(AVal); }
};

// Invariant: items strictly ascending. Values must enter through Add or AssignSorted, since
// lookups depend on the order; rollback keeps it by returning to an earlier state.
class TEnsemble_Transactionnel : public TCollection_Transactionnelle_Cardinal {
    SORV_CLASSE(TEnsemble_Transactionnel, TCollection_Transactionnelle_Cardinal)

    bool Add(Cardinal AVal);
    bool Contains(Cardinal AVal) const;
    // Position, or -(count + 1) when absent.
    int32_t Find(Cardinal AVal) const;
    bool Remove(Cardinal AVal);
    // Items in ascending order (duplicates skipped); raises ERangeError on
    // a descending step and leaves the set empty.
    void AssignSorted(const std::vector<Cardinal>& AItems);
    // Yields 0 or 1, as a value occurs at most once here; the list version returns the number of
    // occurrences removed.
    int32_t EnleverValeur(Cardinal AVal) override { return Remove(AVal) ? 1 : 0; }

private:
    bool Chercher(Cardinal AVal, int32_t& APos) const;
};

} // namespace sorv
