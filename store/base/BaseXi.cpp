/*
 * Holds a base's tables and drives them as a group: creation and linking, initial articles,
 * emptying, purging, and a begin, commit or rollback that spans tables and singletons. Creation is
 * a separate step after the constructor, because the tables come from overridden operations and
 * are linked only once they are listed. The base deletes the tables and parameters handed to it,
 * while the networked base behind transactions and simulation mode is only pointed to and may be
 * null.
 */
#include "store/base/BaseXi.h"
#include "core/object/ExceptionIgnoree.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TRequetesXi, TObjetInterfacable, nullptr, nullptr)

// -------------------------------------------------------------- publisher

void TPublisherBaseXi::EvenementXi(TXiClientServeur_* ATable, TypeOperation AOperation, Cardinal ANumero,
                                   QStringList& AEvenement)
{
    AEvenement = QStringList{cEvtXi};
    if (ATable)
        AEvenement.append(ATable->ClassName());
    // The operation is left out only when it is generic and there is no number, so a number always
    // follows an operation. A generic event on article 12 keeps all the parts; with number 0 it
    // stops at the class.
    if (AOperation != TypeOperation::cNotifGenerique || ANumero != 0)
        AEvenement.append(NomOperation(AOperation));
    if (ANumero != 0)
        AEvenement.append(QString::number(ANumero));
}

void TPublisherBaseXi::NotifierXi(TXiClientServeur_* ATable, TypeOperation AOperation, Cardinal ANumero,
                                  void* AArg)
{
    if (EstEnModeSimulation())
        return;
    // Checked before the event is built, so a table without a subscription costs two lookups and
    // no strings.
    if (!FAbonnementsTables.contains(ATable) && !FAbonnementsTables.contains(nullptr))
        return;
    QStringList e;
    EvenementXi(ATable, AOperation, ANumero, e);
    Notifier(e, AArg);
}

bool TPublisherBaseXi::EstEnModeSimulation()
{
    return FBase && FBase->EstEnModeSimulation();
}

void TPublisherBaseXi::InhiberEvenementsBase()
{
    TPublisherParametresBase::InhiberEvenementsBase();
    ActivationEvenement({cEvtXi}, false);
}

void TPublisherBaseXi::DesinhiberEvenementsBase()
{
    // Reverse order of the inhibition: what was switched off last comes back first.
    ActivationEvenement({cEvtXi}, true);
    TPublisherParametresBase::DesinhiberEvenementsBase();
}

// ------------------------------------------------- per-table transaction

void TypeTransactionBaseXi::Commencer(TBaseXi& ABase)
{
    // One slot per table, in table order. A table added after this call has no slot, so Valider
    // and Annuler do not reach it.
    FTransactionsXi.assign(size_t(ABase.NombreTables()), {});
    for (int32_t i = 0; i < ABase.NombreTables(); ++i)
        FTransactionsXi[size_t(i)] = ABase.GetTableFromIndex(i)->InitTransaction();
    // The singletons' begin, so that their rollback undoes this level only.
    FSingletons = &ABase.Singletons();
    FSingletons->InitTransaction();
}

void TypeTransactionBaseXi::Valider()
{
    for (TypeTransactionXi& t : FTransactionsXi)
        t.Commit();
    FTransactionsXi.clear();
    // The pointer is cleared before the call and the table list is already empty, so a second
    // Valider or Annuler finds nothing to act on.
    if (TCollectionSingletonsTransactionnels* s = std::exchange(FSingletons, nullptr))
        s->Commit();
}

void TypeTransactionBaseXi::Annuler()
{
    for (TypeTransactionXi& t : FTransactionsXi)
        t.Rollback();
    FTransactionsXi.clear();
    if (TCollectionSingletonsTransactionnels* s = std::exchange(FSingletons, nullptr))
        s->Rollback();
}

void TypeTransactionBaseXi::Oublier()
{
    // Drops the handles without calling Commit or Rollback on the tables or the singletons.
    FSingletons = nullptr;
    FTransactionsXi.clear();
}

// ------------------------------------------------------------------- base

TBaseXi::TBaseXi(int32_t AValeur)
    : FValeur(AValeur),
      FExtensionsParClasse(std::make_unique<QHash<TClassXiCS, TObject*>>()),
      FExtensions(std::make_unique<std::vector<std::unique_ptr<TObject>>>()),
      FGestionnairesInitiaux(std::make_unique<QHash<TClassXiCS, IPtr<IGestionnaireArticlesInitiaux>>>()),
      FSingletons(std::make_unique<TCollectionSingletonsTransactionnels>()),
      FTablesParClasse(std::make_unique<QHash<TClassXiCS, TXiClientServeur_*>>()),
      FTablesReservees(std::make_unique<QHash<TClassXiCS, TXiClientServeur_*>>()),
      FPublisher(std::make_unique<TPublisherBaseXi>(this)),
      FGestionnaireInvocateursCS(std::make_unique<TGestionnaireInvocateursMultiples>()),
      FAssocParGenre(std::make_unique<TAssocParGenreValeurEtTable>())
{
}

void TBaseXi::AfterConstruction()
{
    // These calls cannot sit in the constructor, where virtual calls do not reach a derived class.
    // A table must be added before LierTables runs to be linked by it.
    AvantCreationTables();
    CreerTables();
    ApresCreationTables();
    LierTables();
    ApresLiaisonTables();
    FinCreation();
}

TBaseXi::~TBaseXi()
{
    // The explicit resets follow the declaration order; implicit destruction would run in reverse.
    // The index by class goes before the extensions.
    FExtensionsParClasse.reset();
    FExtensions.reset();
    FGestionnairesInitiaux.reset();
    FSingletons.reset();
    for (TRequetesXi* r : std::exchange(FRequetes, {}))
        r->Free();
    FTablesParClasse.reset();
    FTablesReservees.reset();
    // The list is emptied before the first delete, so code run by a table's destructor finds no
    // dangling entries in it. The association goes after the tables because they were given its
    // address.
    for (TXiClientServeur_* t : std::exchange(FTables, {}))
        delete t;
    for (TParametresBase* p : std::exchange(FParametresBase, {}))
        p->Free();
    FPublisher.reset();
    FGestionnaireInvocateursCS.reset();
    FAssocParGenre.reset();
}

void TBaseXi::LierTables()
{
    // Every table exists before any declares a reference.
    for (TXiClientServeur_* t : FTables) {
        FAssocParGenre->TablesDeGenre(t->Description().FTypeInfo).push_back(t);
        t->SetAssociation(FAssocParGenre.get());
    }
    // A second loop, so that the association already lists every table under its type when the
    // first reference is declared.
    for (TXiClientServeur_* t : FTables)
        t->DeclarerReferences();
}

void TBaseXi::AjouterTable(TXiClientServeur_* ATable)
{
    FTables.push_back(ATable);
    // With two tables of one class, both stay in the list and are deleted with the base, but the
    // lookup by class finds the last one added.
    FTablesParClasse->insert(&ATable->ClassType(), ATable);
}

TXiClientServeur_* TBaseXi::GetTableFromType(TClassXiCS AClasse) const
{
    return FTablesParClasse->value(AClasse, nullptr);
}

TXiClientServeur_* TBaseXi::GetTableFromIndex(int32_t AIndex) const
{
    // With 3 tables, indexes 0 to 2 pass, while -1 and 3 throw.
    if (AIndex < 0 || AIndex >= NombreTables())
        throw ERangeError(Format(QStringLiteral("Index de liste hors limites (%d)"), {AIndex}));
    return FTables[size_t(AIndex)];
}

TParametresBase* TBaseXi::GetParametresBaseFromIndex(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= NombreParametresBase())
        throw ERangeError(Format(QStringLiteral("Index de liste hors limites (%d)"), {AIndex}));
    return FParametresBase[size_t(AIndex)];
}

void TBaseXi::AjouterParametresBase(TParametresBase* AParametres)
{
    FParametresBase.push_back(AParametres);
}

void TBaseXi::AjouterGestionnaireArticlesInitiaux(TClassXiCS AClasse, IGestionnaireArticlesInitiaux* AGestionnaire)
{
    // A second manager for the same class replaces the first.
    FGestionnairesInitiaux->insert(AClasse, IPtr<IGestionnaireArticlesInitiaux>(AGestionnaire));
}

void TBaseXi::CreerArticlesInitiaux(TClassXiCS AClasse, bool ARechercheSeule)
{
    if (!AClasse) {
        // Over a copy: a manager may add tables.
        const std::vector<TXiClientServeur_*> tables = FTables;
        // Each call has its own try block, so a manager that throws does not keep the following
        // tables from being filled.
        for (TXiClientServeur_* t : tables)
            CreerArticlesInitiaux(&t->ClassType(), ARechercheSeule);
        return;
    }
    IPtr<IGestionnaireArticlesInitiaux> g = FGestionnairesInitiaux->value(AClasse);
    TXiClientServeur_* table = GetTableFromType(AClasse);
    if (!g || !table)
        return;
    // Read before the manager runs, since it may create articles; the closing step receives this
    // earlier count.
    const int32_t nombreAvant = table->GetNombreArticles();
    try {
        g->AvantArticlesInitiaux(ARechercheSeule);
        g->GererArticlesInitiaux(ARechercheSeule);
        if (!ARechercheSeule)
            g->ApresArticlesInitiaux(nombreAvant);
    } catch (...) {
        // A base without its initial articles still opens.
        SignalerExceptionIgnoree("initial articles of a base");
    }
}

void TBaseXi::Vider()
{
    for (TXiClientServeur_* t : FTables)
        t->Vider();
    // The singletons stay in the collection and are reset in place, not freed.
    FSingletons->Initialiser();
}

void TBaseXi::PreparerTables()
{
    for (TXiClientServeur_* t : FTables)
        t->ApresChargement();
}

void TBaseXi::CreerTransaction(bool ASimulation, IPtr<ITransactionBase>& ATransaction)
{
    // Cleared first, so without a networked base the caller gets a null transaction and must test
    // for it.
    ATransaction = nullptr;
    if (FBaseTrans)
        FBaseTrans->CreerTransaction(ASimulation, ATransaction);
}

bool TBaseXi::EstEnModeSimulation()
{
    return FBaseTrans && FBaseTrans->EstEnModeSimulation();
}

void TBaseXi::ChangerListeProxies(TListeProxiesServicesInvocables* AListe)
{
    // The overridable setter runs only on a real change; passing the current list again has no
    // effect.
    if (AListe != FListeProxies)
        SetListeProxies(AListe);
}

void TBaseXi::PurgerArticlesNonReferences()
{
    std::vector<TClassXiCS> classes;
    // The default implementation returns an empty list, so nothing is purged unless a derived base
    // names classes.
    GetClassesAPurger(classes);
    for (TClassXiCS c : classes) {
        TXiClientServeur_* table = GetTableFromType(c);
        if (!table)
            continue;
        // The numbers are copied out first, so deleting articles does not disturb the loop.
        // Sorting makes the order of deletion predictable.
        std::vector<Cardinal> numeros;
        table->GetNumerosArticles(numeros);
        std::sort(numeros.begin(), numeros.end());
        for (Cardinal n : numeros) {
            // Counted when the article's turn comes, not beforehand. If deleting article 3
            // releases the last reference to 5, then 5 goes in the same pass; in the opposite case
            // 3 has already been passed over and stays.
            if (table->NombreReferencements(n) != 0)
                continue;
            try {
                table->SupprimerAvecControle(n);
            } catch (...) {
                // One article that cannot go does not stop the purge.
                SignalerExceptionIgnoree("purge of unreferenced articles", TNiveauExceptionIgnoree::Info);
            }
        }
    }
}

} // namespace sorv
