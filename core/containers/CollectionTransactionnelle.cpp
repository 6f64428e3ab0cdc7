/*
 * Carries the out-of-line half of the transactional collections: journal bookkeeping, cursor
 * stepping, and the bulk and lookup operations of the list and the ordered set. The journal hands
 * out entries from its own blocks and stacks one record per open transaction, which remembers
 * where the entry list stood at its start. List and set changes go through Inserer and Delete,
 * which journal themselves, or begin with Clear, after which the array can be filled directly. The
 * set finds positions by binary search, so its items must stay strictly ascending.
 */
#include "core/containers/CollectionTransactionnelle.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TJournalRollback, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCollection_Transactionnelle_Cardinal, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TListe_Transactionnelle, TCollection_Transactionnelle_Cardinal, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TEnsemble_Transactionnel, TCollection_Transactionnelle_Cardinal, nullptr, nullptr)

// ------------------------------------------------------------ the journal

TJournalRollback::TJournalRollback() = default;

// Saved arrays are released first, because the entries that point to them live inside the blocks
// deleted last.
TJournalRollback::~TJournalRollback()
{
    // Saved arrays of full backups still held (void ones hold none).
    for (TOpRollback op = FOp; op; op = op->Next)
        if (op->Genre == TypeGenreRollback::opRestore)
            std::free(op->Sauvegarde);
    while (FTransactionCourante) {
        TTransaction* t = FTransactionCourante;
        FTransactionCourante = t->Next;
        delete t;
    }
    for (TypeOpRollback* b : FBlocs)
        delete[] b;
}

TOpRollback TJournalRollback::Allouer()
{
    if (!FLibres) {
        // Blocks grow so that the bookkeeping costs no allocation per
        // operation once a transaction is warm.
        const int32_t n = FTailleBlocSuivant;
        auto* bloc = new TypeOpRollback[std::size_t(n)];
        // Entries are linked by raw pointers into the blocks, so a block stays where it is until
        // the journal dies.
        FBlocs.push_back(bloc);
        for (int32_t i = 0; i < n; ++i) {
            bloc[i].Next = FLibres;
            FLibres = &bloc[i];
        }
        // Sizes run 3, 6, 12 and so on up to 3072, then 6144, where they stay.
        FTailleBlocSuivant = n < 4096 ? n * 2 : n;
    }
    TOpRollback op = FLibres;
    // The link is read before the entry is wiped, since the reset clears Next too.
    FLibres = op->Next;
    *op = TypeOpRollback{};
    return op;
}

// The entry must already be unlinked from FOp, because Next is reused here to chain the free list.
void TJournalRollback::Liberer(TOpRollback op)
{
    op->Next = FLibres;
    FLibres = op;
}

void TJournalRollback::LibererAvecSauvegarde(TOpRollback op)
{
    if (op->Genre == TypeGenreRollback::opRestore) {
        std::free(op->Sauvegarde);
        op->Sauvegarde = nullptr;
    }
    Liberer(op);
}

void TJournalRollback::InitNewTrans()
{
    auto* t = new TTransaction;
    t->Next = FTransactionCourante;
    // Bookmarks the newest entry at the start; entries above it belong to this transaction, and
    // Rollback stops there.
    t->PrevOp = FOp;
    FTransactionCourante = t;
    ++FNbTrans;
}

void TJournalRollback::TerminerTransaction()
{
    TTransaction* t = FTransactionCourante;
    if (t->FullBackup && t->FullBackup->Pos >= 0) {
        std::free(t->FullBackup->Sauvegarde);
        t->FullBackup->Sauvegarde = nullptr;
        t->FullBackup->Pos = -1;
        --FNbBackups;
    }
    FTransactionCourante = t->Next;
    delete t;
    --FNbTrans;
}

// ------------------------------------------------------------- enumerator

bool TypeEnumerateur_Collection_Cardinal::MoveNext()
{
    // FPos starts at -1, so the first call lands on item 0. Count is read again at each step, so
    // the cursor follows the live collection.
    ++FPos;
    auto* c = FColl;
    if (FPos < c->Count())
        FCurrent = c->GetVal(FPos);
    return FPos < c->Count();
}

// ------------------------------------------------------------------- list

void TListe_Transactionnelle::Assign(const std::vector<Cardinal>& AItems)
{
    // Inside a transaction Clear hands the old array to the journal, so the direct copy below
    // needs no entries of its own.
    Clear();
    const int32_t n = int32_t(AItems.size());
    if (FCapacity < n)
        Reallouer(n + 20);
    FCount = n;
    if (n > 0)
        std::memcpy(FItems, AItems.data(), sizeof(Cardinal) * std::size_t(n));
}

bool TListe_Transactionnelle::Contains(Cardinal AVal) const
{
    for (int32_t i = 0; i < FCount; ++i)
        if (FItems[i] == AVal)
            return true;
    return false;
}

int32_t TListe_Transactionnelle::RemoveAll(Cardinal AVal)
{
    int32_t n = 0;
    // Walks backwards so that a deletion shifts only items already examined.
    for (int32_t i = FCount - 1; i >= 0; --i)
        if (FItems[i] == AVal) {
            Delete(i);
            ++n;
        }
    return n;
}

// -------------------------------------------------------------------- set

bool TEnsemble_Transactionnel::Chercher(Cardinal AVal, int32_t& APos) const
{
    int32_t lo = 0, hi = FCount - 1;
    while (lo <= hi) {
        int32_t mid = int32_t(uint32_t(lo + hi) >> 1);
        Cardinal v = FItems[mid];
        if (v < AVal)
            lo = mid + 1;
        else if (v > AVal)
            hi = mid - 1;
        else {
            APos = mid;
            return true;
        }
    }
    // Here lo is the insertion point. With 10, 20, 30 and AVal 25, mid 1 moves lo to 2, mid 2
    // moves hi to 1, and APos becomes 2.
    APos = lo;
    return false;
}

bool TEnsemble_Transactionnel::Add(Cardinal AVal)
{
    int32_t p;
    if (Chercher(AVal, p))
        return false;
    Inserer(p, AVal);
    return true;
}

bool TEnsemble_Transactionnel::Contains(Cardinal AVal) const
{
    if (FCount == 0)
        return false;
    int32_t p;
    return Chercher(AVal, p);
}

// The negative result tells only that the value is absent, not where it would go: with three items
// it is -4 whatever the value.
int32_t TEnsemble_Transactionnel::Find(Cardinal AVal) const
{
    int32_t p;
    return Chercher(AVal, p) ? p : -(FCount + 1);
}

bool TEnsemble_Transactionnel::Remove(Cardinal AVal)
{
    int32_t p;
    if (!Chercher(AVal, p))
        return false;
    Delete(p);
    return true;
}

void TEnsemble_Transactionnel::AssignSorted(const std::vector<Cardinal>& AItems)
{
    Clear();
    const int32_t n = int32_t(AItems.size());
    if (FCapacity < n)
        Reallouer(n + 20);
    // The count stays 0 while the array fills, so the exception below leaves no half-loaded items
    // visible.
    FCount = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        Cardinal v = AItems[std::size_t(i)];
        if (k > 0) {
            // Compares with the last kept item: 3, 3, 5 is stored as 3, 5, while 3, 2 raises.
            if (v == FItems[k - 1])
                continue;
            if (v < FItems[k - 1])
                throw ERangeError(
                    QStringLiteral("Liste non triée en argument de TEnsemble_Transactionnel.AssignSorted"));
        }
        FItems[k++] = v;
    }
    FCount = k;
}

} // namespace sorv

#include "core/containers/ListeArticlesXi.h"

namespace sorv {
SORV_DEFINIR_CLASSE(TListeArticlesXi, TObject, nullptr, nullptr)
} // namespace sorv
