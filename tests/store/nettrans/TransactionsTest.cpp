// Nested transactions of a networked base, the commands they hand upward,
// their failures, and the base parameters they save and restore.
#include "store/nettrans/ParametresNetBase.h"

#include "core/services/JournauxEvenementsIntf.h"
#include "tests/store/netbase/NetBaseTestCommun.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Stands in for the event journals. Ecrire is the one method that keeps anything; the others do
// nothing or return an empty value, so a test can compare FEntrees with the exact entries the base
// wrote.
class TJournauxTest : public TObjetInterfacable, public virtual IJournauxEvenements {
    SORV_CLASSE(TJournauxTest, TObjetInterfacable)
    SORV_INTERFACES(IJournauxEvenements)
    TJournauxTest() : TObjetInterfacable(true) {}
    void CreerJournaux() override {}
    void Ecrire(const QString& C, const QString& P, const QString& I, const QString& D, uint32_t N) override
    {
        // The four texts are replaced in one arg call, so a percent sequence in one of them cannot
        // capture another; the number then fills the last place. An entry reads category first and
        // number last, as in "Base|Anomalie|...|1".
        FEntrees << QStringLiteral("%1|%2|%3|%4|%5").arg(C, P, I, D).arg(N);
    }
    void AjouterCategorie(const QString&, const QString&, const QString&, uint32_t, bool, uint32_t, uint32_t) override {}
    void SetNiveauActivation(const QString&, uint32_t) override {}
    void SetActif(TypeGenreJournalEvenements, bool) override {}
    IPtr<IJournalEvenements> GetJournal(TypeGenreJournalEvenements) override { return {}; }
    QString GetNomFichier(TypeGenreJournalEvenements) override { return {}; }
    TStream* GetFlux(TypeGenreJournalEvenements) override { return nullptr; }
    void Afficher(TypeGenreJournalEvenements) override {}
    QStringList FEntrees;
};
SORV_DEFINIR_CLASSE(TJournauxTest, TObjetInterfacable, nullptr, nullptr)

// A block with one value, which its persistence writes after its name.
class TParametresTest : public TParametresBase {
    SORV_CLASSE(TParametresTest, TParametresBase)
    TParametresTest() : TParametresBase(false) {}
    // The persistence object reads and writes this field directly, so a rollback shows up here
    // without any call on the block.
    int32_t FValeur = 0;
    bool FEchouerSauvegarde = false;
    // Sets the value with no save of its own, unlike Changer.
    void AppliquerModification(int32_t AValeur, TDictionnaireParametres*) override { FValeur = AValeur; }
    // A change as the block makes it: saved first, then applied.
    void Changer(int32_t AValeur)
    {
        // The save has to run while FValeur still holds the old value, because the persistence
        // writes whatever the field contains at that moment. If it throws, the assignment below is
        // not reached and the block keeps its value. A block whose persistence is null or lacks
        // the interface simply takes the new value.
        if (auto* p = dynamic_cast<IPersistanceParametresBase*>(PersistanceParametres()))
            p->SauvegarderAvantModification();
        FValeur = AValeur;
    }
};
SORV_DEFINIR_CLASSE(TParametresTest, TParametresBase, nullptr, nullptr)

class TNetParametresTest : public TNetParametresBase {
    SORV_CLASSE(TNetParametresTest, TNetParametresBase)
    using TNetParametresBase::TNetParametresBase;
    // The cast holds because CreerNetDonneesSpecifiques builds this persistence with FBloc, which
    // is a TParametresTest.
    TParametresTest* Bloc() const { return static_cast<TParametresTest*>(TNetParametresBase::Bloc()); }
    void Ecrire(IFormatter* AFormatter) override
    {
        // Fails before a byte is written or a save is counted. The caller of Changer sees it as
        // EExceptionEcritureFichier, not as this EWriteError.
        if (Bloc()->FEchouerSauvegarde)
            throw EWriteError(QStringLiteral("disque plein"));
        TNetParametresBase::Ecrire(AFormatter);
        AFormatter->WriteInteger(Bloc()->FValeur);
        // Counted last, so a save that throws in the base class or in the formatter does not
        // count.
        ++FSauvegardes;
    }
    void Lire(IFormatter* AFormatter) override
    {
        // Must consume the fields in the order Ecrire produced them. A name that belongs to
        // another block throws here, so FValeur is not overwritten with a foreign value.
        TNetParametresBase::Lire(AFormatter);
        AFormatter->ReadInteger(Bloc()->FValeur);
    }
    int FSauvegardes = 0;
};
SORV_DEFINIR_CLASSE(TNetParametresTest, TNetParametresBase, nullptr, nullptr)

class TNetXiTransTest : public TNetXiTrans {
    SORV_CLASSE(TNetXiTransTest, TNetXiTrans)
    using TNetXiTrans::TNetXiTrans;
    // The serialiser describes the stored form, not the in-memory article; VersArticle and
    // DepuisArticle translate between the two and have to cover the same fields.
    IPtr<ISerialisateurParametre> CreerSerialiseur(const TypeOptionsNetTable&) override
    {
        return CreerSerialisateurParametre(TypeInfo<TArticleNetStocke>());
    }
    // The pointers are untyped, so the caller must pass a TArticleNetStocke first and a
    // TArticleNet second. A null AResultat reports success, which is why it is cleared even though
    // nothing here can fail.
    void VersArticle(const void* AStocke, void* AArticle, bool, IPtr<IResultat>& AResultat) override
    {
        AResultat = nullptr;
        const auto* s = static_cast<const TArticleNetStocke*>(AStocke);
        auto* a = static_cast<TArticleNet*>(AArticle);
        a->ident = s->Ident;
        a->Nom = s->Nom;
        a->Age = s->Age;
    }
    // The mirror of VersArticle, with the article as source. A field added to one and not to the
    // other would be lost on a round trip.
    void DepuisArticle(const void* AArticle, void* AStocke, bool, Cardinal, IPtr<IResultat>& AResultat) override
    {
        AResultat = nullptr;
        const auto* a = static_cast<const TArticleNet*>(AArticle);
        auto* s = static_cast<TArticleNetStocke*>(AStocke);
        s->Ident = a->ident;
        s->Age = a->Age;
        s->Nom = a->Nom;
    }
};
SORV_DEFINIR_CLASSE(TNetXiTransTest, TNetXiTrans, nullptr, nullptr)

class TNetBaseTransTest : public TNetBaseTrans {
    SORV_CLASSE(TNetBaseTransTest, TNetBaseTrans)
    using TNetBaseTrans::TNetBaseTrans;
    // Borrowed from the fixture, which frees it. It has to be set after construction and before
    // Construire, since CreerNetDonneesSpecifiques passes the pointer on to the block's
    // persistence.
    TParametresTest* FBloc = nullptr;
    // Gives the base an article table, using the conversions above, and one parameter data item
    // whose dictionary holds a single block. The tests find that item as "PARAMBASE" and the block
    // under its class name.
    void CreerNetDonneesSpecifiques() override
    {
        CreerNetXi(&FabriqueNetXi<TNetXiTransTest>, &TTableArticles::Classe(), QStringLiteral("Articles"));
        auto* parametres = New<TNetDonneeParametresBase>(this);
        parametres->Dictionnaire()->AjouterNetParametresBase(New<TNetParametresTest>(this, FBloc));
        AjouterNetDonnee(parametres);
    }
    TypeVersion GetVersionApplication() override { return TypeVersion::Create({1, 0, 0}); }
    // Records one entry per call, with the payloads joined by commas, before handing over to the
    // real method; a call that then throws is still recorded. An empty list would add an empty
    // entry, so an unchanged FEcritures size proves that no call took place.
    void CommitCommandes(const QList<TypeCommandeSerialisee>& ACommandes, bool AReessayer, bool AForce) override
    {
        QStringList c;
        for (const TypeCommandeSerialisee& x : ACommandes)
            c << QString::fromLatin1(x.Flux);
        FEcritures << c.join(',');
        TNetBaseTrans::CommitCommandes(ACommandes, AReessayer, AForce);
    }
    QStringList FEcritures;
};
SORV_DEFINIR_CLASSE(TNetBaseTransTest, TNetBaseTrans, nullptr, nullptr)

TypeCommandeSerialisee Commande(const char* AOctets)
{
    // The payload stops at the terminating zero of AOctets. The single action asks for the command
    // to be written to the file.
    TypeCommandeSerialisee c;
    c.Flux = QByteArray(AOctets);
    c.Actions = {TypeActionCommandeSerialisee::ACS_EcritureDansFichier};
    return c;
}

// Holds a networked base over an in-memory one, with one parameter block and a log of transaction
// events. The base refers to the block and to the in-memory base, so the destructor frees it
// first, then the block, and the members go afterwards.
struct Transactions : ::testing::Test {
    std::unique_ptr<TBaseXiTest> baseXi{New<TBaseXiTest>()};
    TPersonnalisationTest* personnalisation = New<TPersonnalisationTest>();
    // Holds the reference that keeps the object alive; the raw pointer beside it only gives access
    // to the test type's own fields.
    IPtr<IPersonnalisationNetBase> perso{personnalisation};
    TParametresTest* bloc = New<TParametresTest>();
    TNetBaseTransTest* base = nullptr;
    QStringList evenements;

    Transactions()
    {
        EnregistrerTypesNetBase();
        base = New<TNetBaseTransTest>(0, baseXi.get(), 0u, personnalisation, nullptr);
        // The block is attached between construction and Construire because the data items are
        // created from it.
        base->FBloc = bloc;
        base->Construire();
        base->SetVersions(TypeVersion::Create({1, 0, 0}), true);
        base->Evenements().Invocateur<TEvenementTransaction>()->Ajouter(
            TEvenementTransaction(this, &Transactions::SurTransaction));
    }
    ~Transactions() override
    {
        base->Free();
        bloc->Free();
    }
    void SurTransaction(ITransactionBase* ATrans, TypeEvenementTransaction AEvenement)
    {
        static const char* noms[] = {"debut", "commit", "rollback"};
        // The enumerator indexes the table, so the names must stay in the order of
        // TypeEvenementTransaction: start, commit, rollback. A first transaction logs "debut 0",
        // one nested in it "debut 1".
        evenements << QStringLiteral("%1 %2").arg(noms[int(AEvenement)]).arg(ATrans->GetNiveau());
    }
    // Opens a transaction inside whichever one is current, so successive calls nest. Releasing the
    // returned pointer without ending the transaction ends it too.
    IPtr<ITransactionBase> Transaction(bool ASimulation = false)
    {
        IPtr<ITransactionBase> t;
        base->CreerTransaction(ASimulation, t);
        return t;
    }
    void Ajouter(IPtr<ITransactionBase>& t, const char* AOctets)
    {
        // Commands can only be added through the network interface, so it is queried from the
        // general one.
        Query<ITransactionNetBase>(t)->AjouterCommandes({Commande(AOctets)});
    }
    TTableArticles* table() { return baseXi->Articles(); }
};

TEST_F(Transactions, NestedCommitsHandTheirCommandsUpwardAndTheOutermostWritesThemOnce)
{
    // Declarators are initialised from left to right, which makes t0 the outermost level and t2
    // the innermost.
    IPtr<ITransactionBase> t0 = Transaction(), t1 = Transaction(), t2 = Transaction();
    EXPECT_EQ(t2->GetNiveau(), 2);
    EXPECT_TRUE(base->EnTransaction());
    Ajouter(t0, "a");
    Ajouter(t1, "b");
    Ajouter(t2, "c");
    // The commands climb one level per commit: t1 then holds b and c, and after its own commit t0
    // holds a, b and c. A parent's own commands stay ahead of those it receives.
    t2->Valider();
    t1->Valider();
    EXPECT_TRUE(base->FEcritures.isEmpty());
    t0->Valider();
    EXPECT_EQ(base->FEcritures, QStringList({"a,b,c"}));
    EXPECT_FALSE(base->EnTransaction());
    EXPECT_EQ(evenements, QStringList({"debut 0", "debut 1", "debut 2", "commit 2", "commit 1", "commit 0"}));

    // A rolled-back level drops its commands.
    IPtr<ITransactionBase> u0 = Transaction(), u1 = Transaction();
    // The command belongs to u1 alone. Once u1 is rolled back, u0 has nothing to write, and its
    // commit does not even call CommitCommandes.
    Ajouter(u1, "x");
    u1->Annuler();
    u0->Valider();
    EXPECT_EQ(base->FEcritures.size(), 1);
}

TEST_F(Transactions, EndingAnOuterTransactionFirstRollsBackTheForgottenOnes)
{
    IPtr<ITransactionBase> t0 = Transaction(), t1 = Transaction(), t2 = Transaction();
    TArticleNet a{0, QStringLiteral("Ana"), 1};
    // Created while t2 is current, so the article belongs to the innermost level.
    table()->Creer(a);
    try {
        // t2 is still open when t1 is asked to end. Both are rolled back and the exception reports
        // the forgotten one, which leaves t0 current and usable.
        t1->Annuler();
        ADD_FAILURE() << "ended";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "GestionOubliFinTransaction");
    }
    EXPECT_EQ(table()->GetNombreArticles(), 0) << "the innermost level was rolled back";
    IPtr<ITransactionNetBase> courante;
    base->GetTransactionCourante(courante);
    EXPECT_TRUE(MemeObjet(courante.get(), t0.get()));
    // Both pointers still refer to live objects, but their transactions are over, so a commit and
    // a rollback are each refused.
    EXPECT_THROW(t1->Valider(), Exception) << "ending twice is refused";
    EXPECT_THROW(t2->Annuler(), Exception);
    t0->Valider();
    EXPECT_FALSE(base->EnTransaction());
}

TEST_F(Transactions, ARollbackRestoresTheTablesAndSimulationsUseTheLocalServices)
{
    EXPECT_FALSE(base->EstEnModeSimulation());
    {
        // The block scope releases both simulations before the final checks. The depth counts the
        // open simulations, here s and then the one nested in it.
        IPtr<ITransactionBase> s = Transaction(true);
        EXPECT_TRUE(base->EstEnModeSimulation());
        EXPECT_EQ(base->ProfondeurSimulation(), 1);
        IPtr<ITransactionBase> sous;
        s->CreerSousTransaction(sous);
        EXPECT_TRUE(sous->EstSimulation()) << "inherited from the parent";
        EXPECT_EQ(base->ProfondeurSimulation(), 2);
        TArticleNet a{0, QStringLiteral("Ana"), 1};
        table()->Creer(a);
        // Committing the inner level only passes the article to s; the rollback of s then removes
        // it.
        sous->Valider();
        s->Annuler();
    }
    EXPECT_EQ(table()->GetNombreArticles(), 0);
    EXPECT_FALSE(base->EstEnModeSimulation());
    EXPECT_EQ(base->ProfondeurSimulation(), 0);
}

TEST_F(Transactions, TheInMemoryBaseIsBoundWhileTheNetworkedBaseLives)
{
    // Both sides must have the interface type, because the interface part of the object may lie at
    // another address than the object itself.
    EXPECT_EQ(baseXi->GetBaseTrans(), static_cast<IBaseTrans*>(base));
    IPtr<ITransactionBase> t;
    // The in-memory base opens its transaction through the networked base it is bound to.
    baseXi->CreerTransaction(false, t);
    ASSERT_TRUE(t);
    t->Valider();
    base->Free();
    // The replacement goes into the fixture's member so that the destructor frees it in turn. It
    // needs its block set again, and the check below shows that the binding is made by Construire,
    // not by the constructor.
    base = New<TNetBaseTransTest>(0, baseXi.get(), 0u, personnalisation, nullptr);
    base->FBloc = bloc;
    EXPECT_EQ(baseXi->GetBaseTrans(), nullptr) << "unbound when its base went";
    base->Construire();
    EXPECT_EQ(baseXi->GetBaseTrans(), static_cast<IBaseTrans*>(base));
}

TEST_F(Transactions, DroppingAnOpenTransactionLeavesTheBaseConsistent)
{
    {
        // Neither committed nor rolled back: leaving the scope drops the last pointer held here,
        // and that alone has to close the transaction.
        IPtr<ITransactionBase> t = Transaction();
        EXPECT_TRUE(base->EnTransaction());
    }
    EXPECT_FALSE(base->EnTransaction());
}

TEST_F(Transactions, FlushRollsOpenTransactionsBackAndReportsThem)
{
    auto* journaux = New<TJournauxTest>();
    IPtr<IJournauxEvenements> garde(journaux);
    // The registry is shared by the whole process, so the entry is removed at the end of the test;
    // otherwise later tests would still find this journal.
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, garde.get());
    IPtr<ITransactionBase> t0 = Transaction(), t1 = Transaction();
    TArticleNet a{0, QStringLiteral("Ana"), 1};
    table()->Creer(a);
    // Rolls back both levels, innermost included, and writes one journal entry for the lot, with
    // the number of transactions in its text.
    base->Flush();
    EXPECT_FALSE(base->EnTransaction());
    EXPECT_EQ(table()->GetNombreArticles(), 0);
    EXPECT_EQ(journaux->FEntrees,
              QStringList({"Base|Anomalie|Flush avec transactions ouvertes|2 transaction(s) annulée(s)|1"}));
    EXPECT_THROW(t0->Valider(), Exception) << "already ended by the flush";
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

TEST_F(Transactions, CommitCommandsErrorMapping)
{
    auto* journaux = New<TJournauxTest>();
    IPtr<IJournauxEvenements> garde(journaux);
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, garde.get());
    TFichierNetBaseTest* fichier = personnalisation->FFichier;
    const QList<TypeCommandeSerialisee> commandes{Commande("a")};
    // The result's text is what the journal entry must show as its detail, hence the "disque
    // plein" expected further down.
    const auto ecriture = [] { throw EExceptionEcritureFichier(NouvelleErreur(QStringLiteral("disque plein")).get()); };
    const auto commande = [] { throw EExceptionEcritureCommande(); };
    const auto autre = [] { throw Exception(QStringLiteral("autre")); };
    struct Cas {
        const char* nom;
        // Failures for successive calls on the file, used up one per call. With a single one the
        // first write fails and the retry succeeds, which makes two calls.
        QList<std::function<void()>> echecs;
        bool reessayer;
        const char* message; // of EExceptionArretServeurNecessaire; empty: another outcome
        int appels;
        bool journal; // a file error is journalled
    };
    const Cas cas[] = {
        {"command write error", {commande}, true, "EExceptionEcritureCommande", 1, false},
        {"unexpected error", {autre}, true, "Exception inattendue sur CommitCommandes", 1, false},
        {"file error, retry fails", {ecriture, ecriture}, true, "TentativeReconnexion en échec", 2, true},
        {"file error, retry succeeds", {ecriture}, true, "", 2, true},
    };
    // Outside server mode an unforced commit does not reach the file, so none of the failures
    // would occur.
    base->SetModeServeur(true);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The fake file and the journal outlive each case, so failures, call count and entries are
        // reset before the next one.
        fichier->FEchecsCommandes = c.echecs;
        fichier->FAppelsCommandes = 0;
        journaux->FEntrees.clear();
        try {
            base->CommitCommandes(commandes, c.reessayer, false);
            // Reached only when nothing was thrown, so it fails for a case that expected a
            // message.
            EXPECT_EQ(*c.message, '\0');
        } catch (EExceptionArretServeurNecessaire& e) {
            EXPECT_EQ(e.GetResultat()->GetMessage(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(fichier->FAppelsCommandes, c.appels);
        if (c.journal) {
            // Guards the call to first, which needs a non-empty list. Only the first entry is
            // compared, so a failing retry may add others.
            ASSERT_FALSE(journaux->FEntrees.isEmpty());
            EXPECT_EQ(journaux->FEntrees.first(),
                      "Base|Anomalie|Erreur écriture article mode client/serveur|disque plein|1");
        } else {
            EXPECT_TRUE(journaux->FEntrees.isEmpty());
        }
    }
    // Without retry the file error itself goes on, after its journal entry.
    fichier->FEchecsCommandes = {ecriture};
    journaux->FEntrees.clear();
    EXPECT_THROW(base->CommitCommandes(commandes, false, false), EExceptionEcritureFichier);
    EXPECT_EQ(journaux->FEntrees.size(), 1);

    // Not in server mode and not forced: nothing is written.
    base->SetModeServeur(false);
    fichier->FAppelsCommandes = 0;
    base->CommitCommandes(commandes, false, false);
    // Forcing lifts the need for server mode, but an empty list still causes no write.
    base->CommitCommandes({}, false, true);
    EXPECT_EQ(fichier->FAppelsCommandes, 0);
    base->CommitCommandes(commandes, false, true);
    EXPECT_EQ(fichier->FAppelsCommandes, 1) << "forced";
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

TEST_F(Transactions, ABlockIsSavedOncePerTransactionAndRestoredByARollback)
{
    // The downcasts rely on CreerNetDonneesSpecifiques, which registered exactly these types under
    // these names.
    auto* persistance = static_cast<TNetParametresTest*>(
        static_cast<TNetDonneeParametresBase*>(base->GetNetDonneeParNom("PARAMBASE"))
            ->Dictionnaire()
            ->GetParametre("TParametresTest"));
    ASSERT_NE(persistance, nullptr);
    bloc->FValeur = 1;
    IPtr<ITransactionBase> t0 = Transaction();
    bloc->Changer(2);
    bloc->Changer(3);
    bloc->Changer(4);
    // Only the first change saves. The copy already holds 1, the value a rollback must bring back,
    // and later saves would hold 2 or 3 instead.
    EXPECT_EQ(persistance->FSauvegardes, 1);
    t0->Annuler();
    EXPECT_EQ(bloc->FValeur, 1);

    // Nested: saved in the inner info and in each enclosing one that had not.
    IPtr<ITransactionBase> u0 = Transaction(), u1 = Transaction();
    bloc->Changer(5);
    // One save from the first transaction plus one each for u1 and u0.
    EXPECT_EQ(persistance->FSauvegardes, 3);
    u1->Valider();
    // u1 has committed, so its copy no longer serves. u0 restores from its own copy, taken before
    // the change, and the value returns to 1.
    u0->Annuler();
    EXPECT_EQ(bloc->FValeur, 1);

    // A block that cannot be saved refuses the change.
    bloc->FEchouerSauvegarde = true;
    IPtr<ITransactionBase> v = Transaction();
    // The save fails before the assignment, so the transaction has no change to undo.
    EXPECT_THROW(bloc->Changer(6), EExceptionEcritureFichier);
    v->Annuler();
}

TEST_F(Transactions, BlockNamesAndTheParameterCommand)
{
    auto* donnee = static_cast<TNetDonneeParametresBase*>(base->GetNetDonneeParNom("PARAMBASE"));
    auto* persistance = donnee->Dictionnaire()->GetParametre("TParametresTest");
    // The block's name is already in the dictionary, and a duplicate is refused.
    EXPECT_THROW(donnee->Dictionnaire()->AjouterNetParametresBase(persistance), EListError);

    // The same layout as TNetParametresTest::Ecrire: the block's name, then its value.
    TMemoryStream flux(Chaine("tparametrestest") + Entier(7));
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
    persistance->Lire(f.get());
    EXPECT_EQ(bloc->FValeur, 7) << "the name is compared without case";
    TMemoryStream autre(Chaine("Autre") + Entier(7));
    Possede<TBinaryFormatter> fa(New<TBinaryFormatter>(&autre));
    EXPECT_THROW(persistance->Lire(fa.get()), EExceptionLectureFichier);

    auto* c = New<TCommandeModificationParametreBase>();
    Possede<TCommandeModification> garde(c);
    // The command finds the block by name in the dictionary of its target, so the target has to be
    // the parameter data item.
    c->SetCible(donnee);
    c->FNomParametresBase = QStringLiteral("TParametresTest");
    c->FValeur = 42;
    IPtr<IResultat> r;
    c->Appliquer(r);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(bloc->FValeur, 42);
    c->FNomParametresBase = QStringLiteral("Inconnu");
    c->Appliquer(r);
    EXPECT_EQ(r, nullptr) << "an unknown block is ignored";

    EXPECT_TRUE(persistance->PeutModifier());
    // No transaction is open at this point; the same block that could be changed a moment ago is
    // locked once the base is in server mode.
    base->SetModeServeur(true);
    EXPECT_FALSE(persistance->PeutModifier());
}

} // namespace
} // namespace sorv
