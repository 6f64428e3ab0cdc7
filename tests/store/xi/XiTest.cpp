/*
 * Exercises the base table: numbering, result codes, hooks, nested transactions and the debug
 * dump. Hooks can refuse a creation, modification or deletion, and the outcome is left in Resultat
 * and HookRefusant. InitTransaction only notes a begin; the first change opens the level, which
 * keeps backups, created and deleted articles and what the hooks saved. An inner Commit passes
 * these changes to the level outside it, and Rollback undoes them. The dump must replace secret
 * fields with a mask.
 */
#include "tests/store/XiTestCommun.h"

#include "core/services/OptionsLibrairies.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorv {

// A credential-like value: its bytes must never reach a dump.
struct TSecretTest {
    uint8_t Octets[8];
    // MotDePasse, a field of this type, must come out as *** in the dump test at the end.
    static constexpr bool Secret = true;
};
SORV_TYPEINFO_RECORD(TSecretTest, 8, SORV_CHAMP_TYPE("Octets", Octets, 0, nullptr))

struct TCompteTest {
    Cardinal ident;
    int32_t Code;
    TSecretTest MotDePasse;
};
// The ident and Code take 4 bytes each and the secret 8, which makes 16 without padding.
SORV_TYPEINFO_RECORD(TCompteTest, 16, SORV_CHAMP(ident, 0), SORV_CHAMP(Code, 4), SORV_CHAMP(MotDePasse, 8))

// A record with managed fields: copies must be deep.
struct TNoteTest {
    Cardinal ident;
    QString Texte;
};
template <>
struct TypeInfoDe<TNoteTest> {
    static const TTypeInfo* Get()
    {
        // Built once, at the first call, and kept for the whole run, so the pointer stays valid.
        // Only ident is described, yet sizeof covers Texte too, and the table must still copy that
        // string properly.
        static const TTypeInfo* t = CreerTypeInfoRecord("TNoteTest", sizeof(TNoteTest),
                                                        {TChampRecord{QStringLiteral("ident"), 0, TypeInfo<uint32_t>()}});
        return t;
    }
};

namespace {

using TTable = TXiC<TPersonneTest>;

// Refuses what it is told to; counts what it is told.
class THookTest : public THookXi {
public:
    using THookXi::THookXi;
    bool RefuserCreation = false, RefuserModification = false, RefuserSuppression = false;
    int Vides = 0;
    bool PeutCreer(Cardinal, const void*) override { return !RefuserCreation; }
    bool PeutModifier(Cardinal, const void*, const void*) override { return !RefuserModification; }
    bool PeutSupprimer(Cardinal, const void*) override { return !RefuserSuppression; }
    void Vide() override { ++Vides; }
    // This hook has no state of its own to bring back, so it saves nothing and has nothing to do
    // at the end of a level.
    TObject* DebutTransaction() override { return nullptr; }
    void Rollback(TObject*) override {}
    void Commit(TObject*) override {}
};

// Keeps a save object per level, counted while it lives; its Commit may
// fail; its end is written down in a shared list.
class THookSauvegarde : public THookXi {
public:
    // AFins and AVivantes point to variables of the test, which must outlive the table because the
    // destructors still write to them.
    THookSauvegarde(TXi_* ATable, int AIdent, std::vector<int>* AFins, int* AVivantes)
        : THookXi(ATable), FIdent(AIdent), FFins(AFins), FVivantes(AVivantes)
    {
    }
    ~THookSauvegarde() override { FFins->push_back(FIdent); }
    struct TSauvegarde : TObject {
        // The count goes up here and down in the destructor, so a value of 0 proves that no save
        // is left.
        explicit TSauvegarde(int* AVivantes) : FVivantes(AVivantes) { ++*FVivantes; }
        ~TSauvegarde() override { --*FVivantes; }
        int* FVivantes;
    };
    bool EchouerAuCommit = false;
    // The level that receives this object frees it. Neither Rollback nor Commit may delete it
    // here, or it would be freed twice.
    TObject* DebutTransaction() override { return new TSauvegarde(FVivantes); }
    void Rollback(TObject* ASauvegarde) override { EXPECT_NE(ASauvegarde, nullptr); }
    void Commit(TObject*) override
    {
        // Throws in the middle of a commit, to show that the level is still closed and its saves
        // are freed.
        if (EchouerAuCommit)
            throw Exception(QStringLiteral("commit refused"));
    }
    int FIdent;
    std::vector<int>* FFins;
    int* FVivantes;
};

std::vector<Cardinal> Numeros(const TXi_& t)
{
    std::vector<Cardinal> n;
    t.GetNumerosArticles(n);
    return n;
}

QString NomDe(const TTable& t, Cardinal n)
{
    TPersonneTest p;
    t.Lire(n, p);
    return p.Nom;
}

struct Table : ::testing::Test {
    std::unique_ptr<TTable> t = NouvelleTable<TTable>();
    void Remplir(int n)
    {
        // Expects numbers 1 to n, so it needs a new table. An ASSERT returns from this function
        // alone: the calling test goes on after a failure.
        for (int i = 1; i <= n; ++i)
            ASSERT_EQ(t->Creer(Personne(qPrintable(QStringLiteral("p%1").arg(i)), i)), Cardinal(i));
    }
};

TEST_F(Table, NumberingReusesTheSmallestFreeNumber)
{
    // In {3, {3, 2}}, deleting 3 brings the highest number down to 2 and deleting 2 brings it to
    // 1: no free number is kept and the next is 1 + 1 = 2. In {6, {2, 4, 6}}, 6 was the highest
    // and just disappears, while 2 and 4 lie below 5 and are kept; the smallest is used first.
    struct Cas { int creer; std::vector<Cardinal> supprimer; std::vector<Cardinal> libres; Cardinal prochain; };
    const Cas cas[] = {
        {3, {2}, {2}, 2},
        {3, {3, 2}, {}, 2},
        {5, {3, 4, 5}, {}, 3},     // from {1, 2, 4, 5}: highest 2 afterwards
        {6, {2, 4, 6}, {2, 4}, 2},
    };
    for (const Cas& c : cas) {
        // A new table for each case, since the numbers must start again from 1.
        t = NouvelleTable<TTable>();
        Remplir(c.creer);
        for (Cardinal n : c.supprimer) {
            EXPECT_TRUE(t->Supprimer(n));
            EXPECT_EQ(t->Resultat(), ResultatXi::Fait);
        }
        EXPECT_EQ(t->NumerosLibres().Items(), c.libres);
        EXPECT_EQ(t->GetNombreArticles(), c.creer - int(c.supprimer.size()));
        EXPECT_EQ(t->Creer(Personne("nouveau")), c.prochain);
        EXPECT_EQ(t->Resultat(), ResultatXi::Cree);
    }
}

TEST_F(Table, MissingNumbersAnswerTheirCodes)
{
    Remplir(2);
    EXPECT_FALSE(t->Modifier(3, Personne("x")));
    EXPECT_EQ(t->Resultat(), ResultatXi::ModificationInexistant);
    EXPECT_FALSE(t->Supprimer(0));
    EXPECT_EQ(t->Resultat(), ResultatXi::SuppressionInexistant);
    // Filled beforehand to show that a failed read empties the record instead of leaving old
    // values in it.
    TPersonneTest p = Personne("rempli", 7);
    EXPECT_FALSE(t->LireArticle(0, &p));
    EXPECT_EQ(QString(p.Nom), QString());
    EXPECT_EQ(p.Age, 0);
    // The access mode decides what a missing number gives: a null pointer, an exception or a
    // default article that can be read without a null test.
    EXPECT_EQ(t->AccederArticle(9, TypeAccesArticle::aaNull), nullptr);
    EXPECT_THROW(t->AccederArticle(9, TypeAccesArticle::aaStrict), EExceptionArticleInexistant);
    EXPECT_NE(t->AccederArticle(9, TypeAccesArticle::aaDefaut), nullptr);
    EXPECT_THROW(t->LireStrict(9, p), EExceptionArticleInexistant);
    EXPECT_TRUE(t->Existe(2));
    EXPECT_FALSE(t->Existe(0));
}

// Callers and peers compare the codes as numbers: each one is pinned here.
TEST_F(Table, ResultCodesKeepTheirNumbers)
{
    Remplir(2);
    auto* h = new THookTest(t.get());
    t->AjouterHook(h);
    // The order of the cases matters, as they share one table. The creation makes number 3, which
    // the deletion then removes, and the refusal flags stay on once set, so each refusal comes
    // after the successes it would block.
    const struct {
        const char* operation;
        std::function<void()> faire;
        int32_t code;
    } cas[] = {
        {"creation", [&] { t->Creer(Personne("c")); }, 1},
        {"modification", [&] { t->Modifier(1, Personne("m")); }, 0},
        {"deletion", [&] { t->Supprimer(3); }, 0},
        {"refused creation", [&] { h->RefuserCreation = true; t->Creer(Personne("r")); }, -2},
        {"deletion of a missing number", [&] { t->Supprimer(9); }, -3},
        {"modification of a missing number", [&] { t->Modifier(9, Personne("x")); }, -4},
        {"refused modification", [&] { h->RefuserModification = true; t->Modifier(1, Personne("r")); }, -5},
    };
    for (const auto& c : cas) {
        c.faire();
        EXPECT_EQ(t->Resultat(), c.code) << c.operation;
    }
}

TEST_F(Table, HooksRefuseAndTheRefusingHookIsReported)
{
    Remplir(2);
    // Not deleted in the test: once added, the hook belongs to the table.
    auto* h = new THookTest(t.get());
    t->AjouterHook(h);

    h->RefuserCreation = true;
    EXPECT_EQ(t->Creer(Personne("refuse")), 0u);
    EXPECT_EQ(t->Resultat(), ResultatXi::CreationRefusee);
    EXPECT_EQ(t->HookRefusant(), h);
    EXPECT_EQ(t->GetNombreArticles(), 2);

    h->RefuserModification = true;
    EXPECT_FALSE(t->Modifier(1, Personne("refuse")));
    EXPECT_EQ(t->Resultat(), ResultatXi::ModificationRefusee);
    // The refusal comes before the content is touched, so article 1 still reads "p1".
    EXPECT_EQ(NomDe(*t, 1), QStringLiteral("p1"));

    // A refused deletion is not reported as done.
    h->RefuserSuppression = true;
    EXPECT_FALSE(t->Supprimer(1));
    EXPECT_EQ(t->Resultat(), ResultatXi::SuppressionRefusee);
    EXPECT_EQ(t->HookRefusant(), h);
    EXPECT_TRUE(t->Existe(1));

    h->RefuserCreation = h->RefuserModification = h->RefuserSuppression = false;
    EXPECT_TRUE(t->Supprimer(1));
    // A change that succeeds clears the hook reported by the previous refusal.
    EXPECT_EQ(t->HookRefusant(), nullptr);
    t->Vider();
    EXPECT_EQ(h->Vides, 1);
    EXPECT_EQ(t->GetNombreArticles(), 0);
    // Emptying also forgets the free numbers and the highest one: numbering starts again at 1.
    EXPECT_EQ(t->Creer(Personne("a")), 1u);
}

TEST_F(Table, PendingBeginsBelongToTheLevelOfTheFirstChange)
{
    Remplir(2);
    t->InitTransaction();
    t->InitTransaction();
    EXPECT_TRUE(t->EnTransaction());
    EXPECT_EQ(t->TransactionCourante(), nullptr); // nothing saved before the first change
    // The first change opens a level for the inner begin, while the outer one stays pending. The
    // rollback ends the inner level and leaves one begin, which Commit then closes with nothing to
    // do.
    EXPECT_EQ(t->Creer(Personne("c")), 3u);
    t->Rollback();
    EXPECT_EQ(Numeros(*t), (std::vector<Cardinal>{1, 2}));
    EXPECT_EQ(t->NbInitEnAttente(), 1);
    t->Commit();
    EXPECT_FALSE(t->EnTransaction());
    EXPECT_EQ(t->Creer(Personne("c")), 3u);
}

TEST_F(Table, ModifyTwiceThenRollBack)
{
    Remplir(2);
    TypeTransactionXi tr = t->InitTransaction();
    EXPECT_TRUE(t->Modifier(1, Personne("un")));
    // The second change must not replace the backup: it holds "p1", the content from before the
    // level. A new backup would bring back "un".
    EXPECT_TRUE(t->Modifier(1, Personne("deux")));
    EXPECT_EQ(t->TransactionCourante()->FBackups.size(), 1u); // one backup per article and level
    tr.Rollback();
    EXPECT_EQ(NomDe(*t, 1), QStringLiteral("p1"));
    EXPECT_EQ(t->AccederArticle(1, TypeAccesArticle::aaStrict)->FEstampille, 0);
    EXPECT_FALSE(t->EnTransaction());
}

TEST_F(Table, InnerDeletionUndoneByOuterRollback)
{
    Remplir(3);
    t->InitTransaction();
    EXPECT_TRUE(t->Modifier(1, Personne("outer")));
    t->InitTransaction();
    // Article 1 already has a backup in the outer level. The inner level deletes it, gives its
    // number to "inner" and commits, yet the outer rollback must go back to "p1", not to "outer".
    EXPECT_TRUE(t->Supprimer(1));
    EXPECT_TRUE(t->Supprimer(3));
    EXPECT_EQ(t->Creer(Personne("inner")), 1u);
    t->Commit();
    EXPECT_EQ(NomDe(*t, 1), QStringLiteral("inner"));
    t->Rollback();
    EXPECT_EQ(Numeros(*t), (std::vector<Cardinal>{1, 2, 3}));
    EXPECT_EQ(NomDe(*t, 1), QStringLiteral("p1"));
    EXPECT_EQ(NomDe(*t, 3), QStringLiteral("p3"));
    // Number 3, the highest, was deleted too. With 1, 2 and 3 all back there is no hole, so
    // nothing may stay in the free numbers.
    EXPECT_EQ(t->NumerosLibres().Count(), 0);
}

TEST_F(Table, CommittedCreationsSurviveAndLaterDeletionsGiveThemBack)
{
    Remplir(1);
    t->InitTransaction();
    // This change makes the outer level real, so the inner commit has a level to pass its two
    // creations to.
    EXPECT_TRUE(t->Modifier(1, Personne("m")));
    t->InitTransaction();
    const Cardinal a = t->Creer(Personne("a"));
    const Cardinal b = t->Creer(Personne("b"));
    t->Commit();
    EXPECT_EQ(t->TransactionCourante()->FCrees.size(), 2u);
    EXPECT_TRUE(t->Supprimer(b)); // created by this level: given back at once
    EXPECT_EQ(t->TransactionCourante()->FCrees.size(), 1u);
    EXPECT_TRUE(t->TransactionCourante()->FSupprimes.empty());
    t->Commit();
    EXPECT_EQ(t->AccederArticle(a, TypeAccesArticle::aaStrict)->FEstampille, -2);
    EXPECT_EQ(Numeros(*t), (std::vector<Cardinal>{1, 2}));
    EXPECT_EQ(NomDe(*t, 1), QStringLiteral("m"));
}

TEST_F(Table, EmptyingThenRollingBackBringsEverythingBack)
{
    Remplir(5);
    // Deleted before the transaction, so the hole at 2 belongs to the state that the rollback must
    // restore, and the next creation takes it.
    EXPECT_TRUE(t->Supprimer(2));
    t->InitTransaction();
    t->Vider();
    EXPECT_EQ(t->GetNombreArticles(), 0);
    EXPECT_EQ(t->Creer(Personne("seul")), 1u);
    t->Rollback();
    EXPECT_EQ(Numeros(*t), (std::vector<Cardinal>{1, 3, 4, 5}));
    EXPECT_EQ(t->NumerosLibres().Items(), (std::vector<Cardinal>{2}));
    EXPECT_EQ(NomDe(*t, 1), QStringLiteral("p1"));
    EXPECT_EQ(t->Creer(Personne("x")), 2u);
}

TEST_F(Table, DestroyingATableRollsBackOpenLevels)
{
    Remplir(2);
    t->InitTransaction();
    EXPECT_TRUE(t->Supprimer(1));
    // Reuses number 1, deleted just above: the open level then holds a deleted article and a
    // created one for the same number when the table goes.
    t->Creer(Personne("z"));
    t.reset(); // the sanitizers check that nothing leaks or is freed twice
}

// Each level owns the saves of the hooks, whatever a hook does with them;
// the table owns its hooks and frees them last registered first.
TEST(TableHooks, SavesAreFreedByTheirLevelAndHooksWithTheTable)
{
    // Declared before the table, so that both are still there when its destruction writes to them.
    std::vector<int> fins;
    int vivantes = 0;
    auto t = NouvelleTable<TTable>();
    auto* premier = new THookSauvegarde(t.get(), 1, &fins, &vivantes);
    t->AjouterHook(premier);
    auto* second = new THookSauvegarde(t.get(), 2, &fins, &vivantes);
    t->AjouterHook(second);

    const struct {
        const char* cas;
        bool echec;
        bool commit;
    } cas[] = {
        {"commit", false, true},
        {"rollback", false, false},
        {"commit that a hook refuses", true, true},
    };
    for (const auto& c : cas) {
        premier->EchouerAuCommit = c.echec;
        TypeTransactionXi tr = t->InitTransaction();
        // Opens the level, for which both hooks create a save: hence the count of 2.
        t->Creer(Personne(c.cas));
        EXPECT_EQ(vivantes, 2) << c.cas;
        if (!c.commit)
            tr.Rollback();
        else if (c.echec)
            EXPECT_THROW(tr.Commit(), Exception) << c.cas;
        else
            tr.Commit();
        // Even when premier throws during the commit, the save of second must be freed as well and
        // no level may stay open.
        EXPECT_EQ(vivantes, 0) << c.cas;
        EXPECT_FALSE(t->EnTransaction()) << c.cas;
    }
    t.reset();
    EXPECT_EQ(fins, (std::vector<int>{2, 1}));
}

TEST(TableGeree, ManagedRecordsAreCopiedDeeplyThroughTransactions)
{
    auto t = NouvelleTable<TXi<TNoteTest>>();
    TNoteTest n{1, QStringLiteral("avant")};
    EXPECT_EQ(t->Creer(n), 1u);
    // Changes the test's own record after the creation. The table must hold its own copy of the
    // string and keep "avant".
    n.Texte = QStringLiteral("modifié hors table");
    TNoteTest lu;
    t->Lire(1, lu);
    EXPECT_EQ(lu.Texte, QStringLiteral("avant"));
    t->InitTransaction();
    EXPECT_TRUE(t->Modifier(1, TNoteTest{1, QStringLiteral("après")}));
    EXPECT_EQ(t->Creer(TNoteTest{2, QStringLiteral("neuf")}), 2u);
    // The backup needs its own hold on the old string, since the modification replaced it in the
    // article. The created article 2 must go with its string.
    t->Rollback();
    t->Lire(1, lu);
    EXPECT_EQ(lu.Texte, QStringLiteral("avant"));
    EXPECT_FALSE(t->Existe(2));
    t->Vider();
    EXPECT_EQ(t->GetNombreArticles(), 0);
}

TEST(DebugXi, DumpsNeverShowCredentials)
{
    auto t = NouvelleTable<TXi<TCompteTest>>();
    TCompteTest c{7, 42, {{0xC0, 0xFF, 0xEE, 0x11, 0x22, 0x33, 0x44, 0x55}}};
    t->Creer(c);

    const QByteArray noms = TDbgXi::NomsChamps(t.get());
    // 0xDEADBEEF then the text length, little-endian.
    ASSERT_GE(noms.size(), 8);
    EXPECT_EQ(noms.left(4), QByteArray::fromHex("efbeadde"));
    const QStringList lnoms = TDbgXi::Decoder(noms);
    EXPECT_EQ(lnoms.size(), 3);

    // Asks for articles 1 to 2 although only 1 exists: a missing article still gets its line, with
    // <> in place of its fields.
    const QStringList lignes = TDbgXi::Decoder(TDbgXi::Contenu(t.get(), nullptr, 1, 2));
    ASSERT_EQ(lignes.size(), 2);
    const QStringList l1 = lignes[0].split(QLatin1Char('\t'));
    // The article number comes first, then the three fields, separated by tabs.
    ASSERT_EQ(l1.size(), 4);
    EXPECT_EQ(l1[0], QStringLiteral("1"));
    EXPECT_EQ(l1[1], QStringLiteral("7"));
    EXPECT_EQ(l1[2], QStringLiteral("42"));
    EXPECT_EQ(l1[3], QStringLiteral("***"));
    // Looks for the first secret byte as hexadecimal in either case, then as decimal, so that a
    // dump in another notation would be noticed too.
    EXPECT_FALSE(lignes.join(QString()).contains(QStringLiteral("C0"), Qt::CaseInsensitive));
    EXPECT_FALSE(lignes.join(QString()).contains(QStringLiteral("192"))); // 0xC0 in decimal
    EXPECT_EQ(lignes[1].split(QLatin1Char('\t')).mid(1), (QStringList{"<>", "<>", "<>"}));
}

} // namespace
} // namespace sorv
