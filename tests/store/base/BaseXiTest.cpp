// The in-memory base: tables by index and class, reference linking,
// initial-article managers, purge, the per-table transaction record, and
// the publisher that sends nothing on the table path.
#include "store/base/BaseXi.h"

#include "tests/store/XiTestCommun.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorv {

// Runs an in-memory base through a fixture that rebuilds it for each test. Creation hooks and
// initial-article managers write to one shared journal, so the tests can check the order of steps
// as well as their results. Two tables share a record kind; the third holds links to persons and
// to its own rows, which feeds the linking, deletion and purge checks. The remaining tests cover
// transactions over tables and a singleton, the publisher and the proxy list.
struct TLienBaseTest {
    Cardinal ident;
    Cardinal Personne;
    Cardinal Suivant;
};
// Three four-byte fields give offsets 0, 4 and 8 and a size of 12; a change to the struct must be
// repeated here.
SORV_TYPEINFO_RECORD(TLienBaseTest, 12, SORV_CHAMP(ident, 0), SORV_CHAMP(Personne, 4), SORV_CHAMP(Suivant, 8))

namespace {

// Borrowed pointer into the running fixture, null outside SetUp and TearDown.
QStringList* gJournal = nullptr;
void Noter(const QString& ALigne)
{
    // The base is destroyed after TearDown has cleared the pointer, so a late call must do
    // nothing.
    if (gJournal)
        gJournal->append(ALigne);
}

class TTablePersonnes : public TXiClientServeur<TPersonneTest> {
    SORV_CLASSE(TTablePersonnes, TXiClientServeur<TPersonneTest>)
};

// Same record type as TTablePersonnes, so only the class tells the two apart in a lookup.
class TTableAutres : public TXiClientServeur<TPersonneTest> {
    SORV_CLASSE(TTableAutres, TXiClientServeur<TPersonneTest>)
};

class TTableLiens : public TXiClientServeur<TLienBaseTest> {
    SORV_CLASSE(TTableLiens, TXiClientServeur<TLienBaseTest>)
    TBaseXi* FBase = nullptr;
    // Reads FBase, so CreerTables must set that pointer before linking starts.
    void DeclarerReferences() override
    {
        Noter("references");
        // The other table is added after this one: linking runs once all exist.
        ReferencerChamp("Personne", FBase->GetTable<TTablePersonnes>(), true);
        // A self-reference: Suivant names another row of this same table.
        ReferencerChamp("Suivant", this, true);
    }
};

} // namespace

SORV_DEFINIR_CLASSE(TTablePersonnes, TXiClientServeur<TPersonneTest>, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TTableAutres, TXiClientServeur<TPersonneTest>, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TTableLiens, TXiClientServeur<TLienBaseTest>, nullptr, nullptr)

namespace {

class TBaseTest : public TBaseXi {
public:
    using TBaseXi::TBaseXi;
    // Empty by default, so a purge removes nothing until a test names the classes.
    std::vector<TClassXiCS> FAPurger;
    int FSetListe = 0;

    void AvantCreationTables() override { Noter("avant"); }
    // The order of the additions fixes the indexes the tests rely on: links 0, persons 1, others
    // 2.
    void CreerTables() override
    {
        Noter("creer");
        auto* l = New<TTableLiens>();
        l->FBase = this;
        AjouterTable(l);
        AjouterTable(New<TTablePersonnes>());
        AjouterTable(New<TTableAutres>());
    }
    void ApresCreationTables() override { Noter("apres"); }
    void ApresLiaisonTables() override { Noter("liees"); }
    void FinCreation() override { Noter("fin"); }
    void GetClassesAPurger(std::vector<TClassXiCS>& AClasses) override { AClasses = FAPurger; }
    // Counts the call, then forwards it so that the base still stores the list.
    void SetListeProxies(TListeProxiesServicesInvocables* AListe) override
    {
        ++FSetListe;
        TBaseXi::SetListeProxies(AListe);
    }

    // Looks the table up on each call, so it follows a later replacement of that class.
    TTablePersonnes* Personnes() { return GetTable<TTablePersonnes>(); }
    TTableLiens* Liens() { return GetTable<TTableLiens>(); }
};

struct Base : ::testing::Test {
    QStringList journal;
    // Declared after the journal, so it is destroyed first.
    std::unique_ptr<TBaseTest> base;
    void SetUp() override
    {
        // Must precede New, because the creation steps already write to the journal while the base
        // is being made.
        gJournal = &journal;
        base.reset(New<TBaseTest>(7));
    }
    void TearDown() override { gJournal = nullptr; }
    Cardinal Personne(const char* ANom)
    {
        // The qualifier is needed: this method's own name hides the free function that builds the
        // record.
        TPersonneTest p = sorv::Personne(ANom);
        return base->Personnes()->CreerIdentAuto(p);
    }
    // Suivant stays 0, so the new row refers to a person only. Returns the identifier given by the
    // table.
    Cardinal Lien(Cardinal APersonne)
    {
        TLienBaseTest l{0, APersonne, 0};
        return base->Liens()->CreerIdentAuto(l);
    }
};

TEST_F(Base, TablesByIndexAndClassAndCreationSteps)
{
    EXPECT_EQ(journal, QStringList({"avant", "creer", "apres", "references", "liees", "fin"}));
    EXPECT_EQ(base->Valeur(), 7);
    ASSERT_EQ(base->NombreTables(), 3);
    EXPECT_EQ(base->GetTableFromIndex(0), base->Liens());
    EXPECT_EQ(base->GetTableFromIndex(1), base->Personnes());
    EXPECT_EQ(base->GetTableFromIndex(2)->ClassName(), "TTableAutres");
    // The lookup goes by the class of an added table; this general class was never added itself,
    // so the result is null.
    EXPECT_EQ(base->GetTableFromType(&TXiClientServeur_::Classe()), nullptr);
    EXPECT_THROW(base->GetTableFromIndex(3), ERangeError);
    EXPECT_THROW(base->GetTableFromIndex(-1), ERangeError);
    // No parameter base was added, so even index 0 is out of range.
    EXPECT_THROW(base->GetParametresBaseFromIndex(0), ERangeError);
    // Tables of one record kind are associated.
    EXPECT_EQ(base->AssociationParGenre().FAssoc.value(TypeInfo<TPersonneTest>()).size(), 2u);

    // A second table of a class replaces the first in the lookup only.
    auto* autre = New<TTablePersonnes>();
    base->AjouterTable(autre);
    EXPECT_EQ(base->Personnes(), autre);
    EXPECT_EQ(base->NombreTables(), 4);
}

TEST_F(Base, ReferencesAreLinkedAndPurgeKeepsReferredArticles)
{
    const Cardinal a = Personne("a"), b = Personne("b"), c = Personne("c");
    Lien(b);
    // The link made just above refers to b, so deletion is refused and the count below is still 3.
    EXPECT_THROW(base->Personnes()->SupprimerAvecControle(b), EExceptionReferencementArticleSurSuppression);

    base->PurgerArticlesNonReferences(); // no class to purge
    EXPECT_EQ(base->Personnes()->GetNombreArticles(), 3);
    // Of the three persons only b is referred to, so a and c go.
    base->FAPurger = {&TTablePersonnes::Classe(), &TTableAutres::Classe()};
    base->PurgerArticlesNonReferences();
    EXPECT_FALSE(base->Personnes()->Existe(a));
    EXPECT_TRUE(base->Personnes()->Existe(b));
    EXPECT_FALSE(base->Personnes()->Existe(c));
}

class TGestionnaireTest : public TGestionnaireArticlesInitiaux {
    SORV_CLASSE(TGestionnaireTest, TGestionnaireArticlesInitiaux)
    std::function<void(bool)> FGerer;
    void AvantArticlesInitiaux(bool ARecherche) override { Noter(QStringLiteral("avant %1").arg(ARecherche)); }
    void GererArticlesInitiaux(bool ARecherche) override
    {
        Noter(QStringLiteral("gerer %1").arg(ARecherche));
        if (FGerer)
            FGerer(ARecherche);
    }
    // Only runs when ARecherche is false, and receives the number of articles added, not the
    // table's total.
    void ApresArticlesInitiaux(int32_t ANombre) override { Noter(QStringLiteral("apres %1").arg(ANombre)); }
};

} // namespace

SORV_DEFINIR_CLASSE(TGestionnaireTest, TGestionnaireArticlesInitiaux, nullptr, nullptr)

namespace {

TEST_F(Base, InitialArticleManagers)
{
    auto* g = New<TGestionnaireTest>();
    g->FGerer = [&](bool ARecherche) {
        if (!ARecherche)
            Personne("défaut");
    };
    base->AjouterGestionnaireArticlesInitiaux(&TTablePersonnes::Classe(), g);
    auto* sansTable = New<TGestionnaireTest>();
    // No table has this class, so the manager is skipped without an error and leaves no journal
    // line.
    base->AjouterGestionnaireArticlesInitiaux(&TXiClientServeur_::Classe(), sansTable);
    auto* fautif = New<TGestionnaireTest>();
    fautif->FGerer = [](bool) { throw EAbort("x"); };
    base->AjouterGestionnaireArticlesInitiaux(&TTableAutres::Classe(), fautif);

    journal.clear();
    // A null class runs the managers of all the tables: two pairs of lines, one for persons and
    // one for the others.
    base->CreerArticlesInitiaux(nullptr, true);
    EXPECT_EQ(journal, QStringList({"avant 1", "gerer 1", "avant 1", "gerer 1"}));
    EXPECT_EQ(base->Personnes()->GetNombreArticles(), 0);

    journal.clear();
    Personne("x");
    base->CreerArticlesInitiaux(&TTablePersonnes::Classe(), false);
    // One article existed and the manager added one, so the step reports 1 while the table holds
    // 2.
    EXPECT_EQ(journal, QStringList({"avant 0", "gerer 0", "apres 1"}));
    EXPECT_EQ(base->Personnes()->GetNombreArticles(), 2);

    // The failing manager's exception is swallowed before its third step.
    journal.clear();
    EXPECT_NO_THROW(base->CreerArticlesInitiaux(&TTableAutres::Classe(), false));
    EXPECT_EQ(journal, QStringList({"avant 0", "gerer 0"}));
}

class TSingletonTest : public TObjetTransactionnel {
public:
    int32_t FValeur = 0;
    void Changer(int32_t v)
    {
        // Must come before the assignment, so that the saved copy holds the old value for a
        // cancel.
        AvantModification();
        FValeur = v;
    }
    // Uses -1 so that a reset can be told from the starting value 0.
    void Initialiser() override { FValeur = -1; }
    void CopierDepuis(TObjetTransactionnel* ACopie) override
    {
        // The cast is unchecked: ACopie must be a TSingletonTest.
        FValeur = static_cast<TSingletonTest*>(ACopie)->FValeur;
    }

protected:
    TObjetTransactionnel* CreerSauvegarde() const override
    {
        auto* c = new TSingletonTest;
        c->FValeur = FValeur;
        return c;
    }
};

TEST_F(Base, PerTableTransactionRecord)
{
    auto* s = new TSingletonTest;
    base->Singletons().Ajouter(TObject::Classe(), s);
    Personne("a");

    TypeTransactionBaseXi t;
    t.Commencer(*base);
    // One record per table, in index order, so position 1 is the persons table.
    ASSERT_EQ(t.FTransactionsXi.size(), 3u);
    EXPECT_EQ(t.FTransactionsXi[1].FXi, base->Personnes());
    Personne("b");
    Lien(1);
    s->Changer(5);
    t.Annuler();
    // Cancelling drops "b" and the link and returns the singleton from 5 to 0; "a" predates the
    // transaction and stays.
    EXPECT_EQ(base->Personnes()->GetNombreArticles(), 1);
    EXPECT_EQ(base->Liens()->GetNombreArticles(), 0);
    EXPECT_EQ(s->FValeur, 0);
    // Cancelling also empties the record, which lets the same object begin again below.
    EXPECT_TRUE(t.FTransactionsXi.empty());
    EXPECT_EQ(t.FSingletons, nullptr);

    t.Commencer(*base);
    Personne("c");
    s->Changer(6);
    t.Valider();
    // "a" plus the validated "c" make 2.
    EXPECT_EQ(base->Personnes()->GetNombreArticles(), 2);
    EXPECT_FALSE(base->Personnes()->EnTransaction());
    EXPECT_EQ(s->FValeur, 6);
    EXPECT_FALSE(s->EnTransaction());

    base->Vider();
    EXPECT_EQ(base->Personnes()->GetNombreArticles(), 0);
    // Emptying the base also reinitialises its singletons.
    EXPECT_EQ(s->FValeur, -1);
}

class TBaseTransTest : public TObjetInterfacable, public virtual IBaseTrans {
    SORV_CLASSE(TBaseTransTest, TObjetInterfacable)
    SORV_INTERFACES(IBaseTrans)
    TBaseTransTest() : TObjetInterfacable(false) {}
    bool FSimulation = false;
    int FCreees = 0;
    // Only counts the call; the caller's pointer is left as it was.
    void CreerTransaction(bool, IPtr<ITransactionBase>&) override { ++FCreees; }
    bool EstEnModeSimulation() override { return FSimulation; }
};

} // namespace

SORV_DEFINIR_CLASSE(TBaseTransTest, TObjetInterfacable, nullptr, nullptr)

namespace {

struct Recepteur {
    QStringList recus;
    // Joins the path with slashes so that each event is compared as one string.
    void Recevoir(TPublisher*, const QStringList& e, void*) { recus.append(e.join('/')); }
};

TEST_F(Base, PublisherPathsSimulationAndNothingOnTheTablePath)
{
    QStringList e;
    TPublisherBaseXi::EvenementXi(base->Personnes(), TypeOperation::cNotifAvantCreation, 0, e);
    EXPECT_EQ(e, QStringList({"XICS", "TTablePersonnes", "AvantCreation"}));
    // The list is overwritten, not extended. Identifier 7 adds a fourth element, where 0 above
    // added none.
    TPublisherBaseXi::EvenementXi(base->Personnes(), TypeOperation::cNotifAvantModification, 7, e);
    EXPECT_EQ(e, QStringList({"XICS", "TTablePersonnes", "AvantModification", "7"}));
    TPublisherBaseXi::EvenementXi(nullptr, TypeOperation::cNotifGenerique, 0, e);
    EXPECT_EQ(e, QStringList({"XICS"}));

    TPublisherBaseXi& p = base->Publisher();
    Recepteur r;
    p.AbonnerATout(TypeCallbackNotification::De<&Recepteur::Recevoir>(&r));
    int32_t zero = 0;
    // Even a subscriber to everything receives nothing from this path.
    p.NotifierXi(base->Personnes(), TypeOperation::cNotifApresCreation, 1, &zero);
    p.NotifierXi(nullptr, TypeOperation::cNotifGenerique, 0, &zero);
    EXPECT_TRUE(p.AbonnementsTables().isEmpty());
    EXPECT_TRUE(r.recus.isEmpty());

    // Simulation comes from the bound networked base.
    TBaseTransTest trans;
    EXPECT_FALSE(base->EstEnModeSimulation());
    IPtr<ITransactionBase> tr;
    // No networked base is bound yet, so this call does not reach trans and the count ends at 1.
    base->CreerTransaction(false, tr);
    base->SetBaseTrans(&trans);
    base->CreerTransaction(true, tr);
    EXPECT_EQ(trans.FCreees, 1);
    p.NotifierApi("R", TypeOperation::cNotifApresCreation, 1, nullptr);
    trans.FSimulation = true;
    EXPECT_TRUE(p.EstEnModeSimulation());
    // Simulation is now on, so this event is dropped and only identifier 1 is received.
    p.NotifierApi("R", TypeOperation::cNotifApresCreation, 2, nullptr);
    p.BloquerApi();
    EXPECT_EQ(r.recus, QStringList({"API/R/ApresCreation/1"}));
    trans.FSimulation = false;
    // trans is local while the base belongs to the fixture, so it must be unbound before the test
    // ends.
    base->SetBaseTrans(nullptr);

    // Switching the base's events off covers the three families.
    p.InhiberEvenementsBase();
    for (const char* racine : {"API", "PARAMBASE", "XICS"})
        p.Notifier({racine}, nullptr);
    p.Notifier({"AUTRE"}, nullptr);
    EXPECT_EQ(r.recus.last(), "AUTRE");
    p.DesinhiberEvenementsBase();
    p.Notifier({"XICS"}, nullptr);
    EXPECT_EQ(r.recus.last(), "XICS");
    // Neither subscribing to everything nor notifying leaves a node under the root.
    EXPECT_EQ(p.Racine()->FSuffixes.size(), 0);
}

TEST_F(Base, ProxyListChangesOnlyWhenDifferent)
{
    // Only a distinct non-null address is needed; the test compares it and never reads through it.
    auto* liste = reinterpret_cast<TListeProxiesServicesInvocables*>(&journal);
    base->ChangerListeProxies(nullptr);
    // The list starts out null, so setting null is no change and the setter is not called.
    EXPECT_EQ(base->FSetListe, 0);
    base->ChangerListeProxies(liste);
    base->ChangerListeProxies(liste);
    EXPECT_EQ(base->FSetListe, 1);
    EXPECT_EQ(base->ListeProxies(), liste);
}

} // namespace
} // namespace sorv
