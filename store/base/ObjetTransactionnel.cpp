/*
 * Gives an object nested transactions without copying it at each begin. A begin only raises a
 * counter; the first change after it saves the state in a backup, with older backups chained
 * behind. Commit and rollback each take away one level, from the counter or from the chain. This
 * relies on subclasses calling AvantModification before they change anything, as a rollback can
 * restore only what was saved.
 */
#include "store/base/ObjetTransactionnel.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionnaireArticlesInitiaux, TObjetInterfacable, nullptr, nullptr)

TObjetTransactionnel::~TObjetTransactionnel()
{
    // Only the chain is undone here: the subclass's part is already gone.
    while (EnTransaction()) {
        if (FNbDemandesTransactions > 0) {
            --FNbDemandesTransactions;
            continue;
        }
        TObjetTransactionnel* copie = FBackup;
        FNbDemandesTransactions = copie->FNbDemandesTransactions;
        FBackup = copie->FBackup;
        // The copy must be cut from the chain and its count zeroed before it is deleted. Its own
        // destructor runs this same loop and would otherwise free the older backups this object
        // has just taken over.
        copie->FBackup = nullptr;
        copie->FNbDemandesTransactions = 0;
        LibererCopie(copie);
    }
}

void TObjetTransactionnel::CopierDepuis(TObjetTransactionnel*) {}

void TObjetTransactionnel::InitTransaction()
{
    ++FNbDemandesTransactions;
}

int32_t TObjetTransactionnel::NiveauTransaction() const
{
    int32_t n = 0;
    // Pending begins plus one for each backup: a count of 1 here and a backup whose own count is 2
    // give 1 + 1 + 2 = 4.
    for (const TObjetTransactionnel* o = this; o; o = o->FBackup)
        n += o->FNbDemandesTransactions + (o->FBackup ? 1 : 0);
    return n;
}

void TObjetTransactionnel::LibererCopie(TObjetTransactionnel* ACopie)
{
    // Called while the copy is still whole, because a virtual call from the base destructor would
    // no longer reach the subclass.
    ACopie->LibererSauvegarde();
    delete ACopie;
}

void TObjetTransactionnel::Commit()
{
    if (FNbDemandesTransactions > 0) {
        --FNbDemandesTransactions;
        return;
    }
    if (!FBackup)
        return;
    // The backup also serves outer begins made in the same state, so ending the inner one only
    // lowers its count and an outer rollback can still restore it.
    if (FBackup->FNbDemandesTransactions > 0) {
        --FBackup->FNbDemandesTransactions;
        return;
    }
    TObjetTransactionnel* copie = FBackup;
    FBackup = copie->FBackup;
    copie->FBackup = nullptr;
    LibererCopie(copie);
}

void TObjetTransactionnel::Rollback()
{
    if (FNbDemandesTransactions > 0) {
        --FNbDemandesTransactions;
        return;
    }
    if (!FBackup) {
        RollbackHorsTransaction();
        return;
    }
    TObjetTransactionnel* copie = FBackup;
    // Runs while the count is still 0, so a subclass that calls AvantModification during the copy
    // creates no new backup.
    CopierDepuis(copie);
    FNbDemandesTransactions = copie->FNbDemandesTransactions;
    FBackup = copie->FBackup;
    copie->FBackup = nullptr;
    copie->FNbDemandesTransactions = 0;
    LibererCopie(copie);
}

void TObjetTransactionnel::AvantModification()
{
    if (FNbDemandesTransactions == 0)
        return;
    // After two begins, the first change gives the backup a count of 1 and leaves 0 here, so the
    // level is still 2. Later changes save nothing until another begin.
    TObjetTransactionnel* copie = CreerSauvegarde();
    copie->FNbDemandesTransactions = FNbDemandesTransactions - 1;
    copie->FBackup = FBackup;
    FBackup = copie;
    FNbDemandesTransactions = 0;
}

// ------------------------------------------------------------ collection

TCollectionSingletonsTransactionnels::~TCollectionSingletonsTransactionnels()
{
    for (auto& [classe, objet] : FObjets)
        delete objet;
}

void TCollectionSingletonsTransactionnels::Ajouter(const TClasse& AClasse, TObjetTransactionnel* AObjet)
{
    for (auto& [classe, objet] : FObjets)
        if (classe == &AClasse) {
            // Adding the same object again must not free it.
            if (objet != AObjet)
                delete objet;
            objet = AObjet;
            return;
        }
    FObjets.emplace_back(&AClasse, AObjet);
}

TObjetTransactionnel* TCollectionSingletonsTransactionnels::Trouver(const TClasse& AClasse) const
{
    for (const auto& [classe, objet] : FObjets)
        if (classe == &AClasse)
            return objet;
    return nullptr;
}

template <class F>
void TCollectionSingletonsTransactionnels::PourChacun(F AFonction)
{
    for (auto& [classe, objet] : FObjets)
        if (objet)
            AFonction(objet);
}

void TCollectionSingletonsTransactionnels::Initialiser()
{
    PourChacun([](TObjetTransactionnel* o) { o->Initialiser(); });
}

void TCollectionSingletonsTransactionnels::InitTransaction()
{
    // A singleton added after this call has no begin of its own, so the matching rollback reaches
    // its RollbackHorsTransaction instead of restoring a state.
    PourChacun([](TObjetTransactionnel* o) { o->InitTransaction(); });
}

void TCollectionSingletonsTransactionnels::Commit()
{
    PourChacun([](TObjetTransactionnel* o) { o->Commit(); });
}

void TCollectionSingletonsTransactionnels::Rollback()
{
    PourChacun([](TObjetTransactionnel* o) { o->Rollback(); });
}

} // namespace sorv
