// Table bodies against hand-written bytes: header, canaries, failed and
// ignored articles, idents, damaged bodies; and the changes made through the
// table item as the table's persistence.
#include "tests/store/netbase/NetBaseTestCommun.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// GoogleTest builds a new fixture for each test, so tables, counters and items never carry over
// from one to the next. The journal is reached through a function outside the fixture.
struct TableNet : ::testing::Test {
    TEnvironnementNet env;
    TNetXiTest* item() { return env.base->Articles(); }
    TTableArticles* table() { return env.baseXi->Articles(); }

    // If Serialiser throws, the local stream goes with it and the caller gets no bytes. A test
    // that needs what was written before the exception has to keep its own stream.
    QByteArray Ecrire()
    {
        TMemoryStream flux;
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        item()->Serialiser(f.get(), TFSComplet::Format());
        return flux.Data();
    }
    // Reads the body into the emptied table; the gathered result, if any.
    IPtr<IResultat> Lire(const QByteArray& AOctets)
    {
        // Emptied first, so that articles left from an earlier write or read cannot clash with the
        // unique name index.
        table()->Vider();
        TMemoryStream flux(AOctets);
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        try {
            // Only the exception that gathers article reports becomes a result. Anything else,
            // such as a damaged header, leaves this method as an exception.
            item()->Deserialiser(f.get(), TFSComplet::Format());
        } catch (EExceptionDeserializationNetDonnee& e) {
            return e.GetResultat();
        }
        // Null tells the test that nothing at all was reported, which is stronger than having the
        // expected articles.
        return {};
    }
    QStringList Noms()
    {
        // One "ident:name:age" string per article, in the order GetNumerosArticles gives. The
        // tests compare whole lists, so this order counts.
        QStringList n;
        std::vector<Cardinal> numeros;
        table()->GetNumerosArticles(numeros);
        for (Cardinal i : numeros) {
            TArticleNet a;
            table()->Lire(i, a);
            n << QStringLiteral("%1:%2:%3").arg(a.ident).arg(a.Nom).arg(a.Age);
        }
        return n;
    }
};

// Two articles: "Ana" (ident 1, 30) and "Bo" (ident 2, 7).
const QByteArray DeuxArticles = Hex("02000000 02000000"    // DernierIdent 2, NombreArticles 2
                                    "41725469"             // "ArTi"
                                    "01000000 1E000000"    // Ident 1, Age 30
                                    "03000000 416E61"      // Nom "Ana"
                                    "41725469"             // "ArTi"
                                    "02000000 07000000"    // Ident 2, Age 7
                                    "02000000 426F");      // Nom "Bo"

TEST_F(TableNet, EmptyTableWritesItsCounterAndZero)
{
    // 17 is 0x11, written little-endian as 11000000. The counter is stored even when no article
    // follows, and the count after it is 0.
    table()->SetDernierIdent(17);
    EXPECT_EQ(Ecrire(), Hex("11000000 00000000"));
}

TEST_F(TableNet, ArticlesFollowTheHeaderBehindCanaries)
{
    env.Creer("Ana", 30, 1);
    env.Creer("Bo", 7, 2);
    // The same constant serves both ways: it must come out of the writer here and go into the
    // reader below, so an error made alike on both sides cannot cancel out.
    EXPECT_EQ(Ecrire(), DeuxArticles);

    EXPECT_EQ(Lire(DeuxArticles), nullptr);
    EXPECT_EQ(Noms(), QStringList({"1:Ana:30", "2:Bo:7"}));
    EXPECT_EQ(table()->DernierIdent(), 2u);
}

TEST_F(TableNet, AnArticleThatCannotBeConvertedIsWrittenAsAnEcAndSkippedOnReading)
{
    env.Creer("Ana", 30, 1);
    env.Creer("!ECHEC", 5, 2);
    env.Creer("Bo", 7, 3);
    // The header announces 3, not 2: the failed article still takes its place in the count, and
    // its "AnEc" marker stands for it. A reader that loops three times thus stays in step and
    // reaches "Bo".
    const QByteArray attendu = Hex("03000000 03000000"
                                   "41725469 01000000 1E000000 03000000 416E61"
                                   "416E4563"                                   // "AnEc", nothing follows
                                   "41725469 03000000 07000000 02000000 426F");
    try {
        Ecrire();
        // FAIL leaves the test at once, since the bytes compared further down mean little if the
        // failure went unreported.
        FAIL() << "the failed article is reported";
    } catch (EExceptionSerializationNetDonnee& e) {
        EXPECT_TRUE(e.GetResultat()->GetMessage().contains("Erreur de sérialisation NetDonnee Articles"));
        // The conversion message sits below the item's general one, so the flattened list is
        // searched, not the top message.
        const auto feuilles = e.GetResultat()->GetTousLesResultats();
        EXPECT_TRUE(std::any_of(feuilles.begin(), feuilles.end(),
                                [](const IPtr<IResultat>& r) { return r->GetMessage() == "non convertible"; }));
    }
    // Second pass, for the bytes this time. The stream is declared outside the block so that it
    // outlives the exception, and the formatter is destroyed before the data are read.
    TMemoryStream flux;
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        try {
            item()->Serialiser(f.get(), TFSComplet::Format());
        } catch (const EExceptionSerializationNetDonnee&) {
        }
    }
    // The article after the failed one is there too, so the exception is raised only once the
    // whole body has been written.
    EXPECT_EQ(flux.Data(), attendu);

    IPtr<IResultat> r = Lire(attendu);
    ASSERT_TRUE(r);
    const auto feuilles = r->GetTousLesResultats();
    EXPECT_TRUE(std::any_of(feuilles.begin(), feuilles.end(),
                            [](const IPtr<IResultat>& x) { return x->GetMessage() == "Articles - Article non écrit"; }));
    EXPECT_EQ(Noms(), QStringList({"1:Ana:30", "3:Bo:7"}));
}

TEST_F(TableNet, DamagedBodiesAreRefused)
{
    // Each case gives a body, the exception family it must raise and how many articles stay in the
    // table. A case that omits the last value expects 0.
    struct Cas {
        const char* nom;
        QByteArray octets;
        const char* message; // expected in the exception's result, empty for none
        bool lectureFlux;    // EExceptionLectureStream rather than EExceptionLectureFichier
        int articlesAvant = 0; // read before the fault
    };
    // The first canary is wrong in its last byte only, 68 for 69. The second body holds one whole
    // article before the cut, and that article stays: a fault does not undo what was read. The
    // short record announces 9 characters and has 3. In the last case FFFFFF7F is 2147483647
    // articles with 4 bytes left, refused from the header.
    const Cas cas[] = {
        {"canary neither ArTi nor AnEc", Hex("01000000 01000000 41725468 01000000 1E000000 03000000 416E61"),
         "Articles - Canary article non vérifié (décalage ?)", false},
        {"canary cut short", Hex("01000000 02000000 41725469 01000000 1E000000 03000000 416E61 4172"),
         "Articles - Canary article non vérifié (décalage ?)", false, 1},
        {"stored record cut short", Hex("01000000 01000000 41725469 01000000 1E000000 09000000 416E61"), "", false},
        {"header cut short", Hex("01000000 0100"), "Articles : Erreur lecture entête", true},
        {"count beyond the bytes left", Hex("01000000 FFFFFF7F 41725469"), "Nombre d'articles", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        table()->Vider();
        TMemoryStream flux(c.octets);
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        try {
            item()->Deserialiser(f.get(), TFSComplet::Format());
            // ADD_FAILURE does not return, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (EExceptionNet& e) {
            // The common base class is caught and the exact family checked here, so a wrong type
            // is reported by its name and does not end the test.
            if (c.lectureFlux) {
                EXPECT_NE(dynamic_cast<EExceptionLectureStream*>(&e), nullptr) << e.ClassName().toStdString();
            } else {
                EXPECT_NE(dynamic_cast<EExceptionLectureFichier*>(&e), nullptr) << e.ClassName().toStdString();
            }
            if (*c.message) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
            }
        }
        // Checked after the exception, on the table as the fault left it.
        EXPECT_EQ(table()->GetNombreArticles(), c.articlesAvant);
    }
}

TEST_F(TableNet, IdentsRaiseTheCounterAndIdentZeroIsNotCreated)
{
    // The header says 5. Ident 3 leaves the counter there, 9 raises it to 9, and the later 4 does
    // not lower it. The four announced articles include the one with ident 0, which is read but
    // not kept.
    const QByteArray octets = Hex("05000000 04000000"
                                  "41725469 03000000 01000000 01000000 41"  // ident 3 "A"
                                  "41725469 09000000 02000000 01000000 42"  // ident 9 "B"
                                  "41725469 00000000 03000000 01000000 5A"  // ident 0 "Z"
                                  "41725469 04000000 04000000 01000000 43"); // ident 4 "C"
    IPtr<IResultat> r = Lire(octets);
    EXPECT_EQ(table()->DernierIdent(), 9u);
    // Reading order is kept, not ident order: 4 comes after 9.
    EXPECT_EQ(Noms(), QStringList({"3:A:1", "9:B:2", "4:C:4"}));
    ASSERT_TRUE(r);
    const auto feuilles = r->GetTousLesResultats();
    EXPECT_TRUE(std::any_of(feuilles.begin(), feuilles.end(),
                            [](const IPtr<IResultat>& x) { return x->GetMessage() == "LireArticle Articles : Ident = 0"; }));
}

TEST_F(TableNet, ConversionOutcomesOnReading)
{
    // "IGNORE" is dropped silently, "CASSE" reported, a duplicate name refused by the index.
    const QByteArray octets = Hex("00000000 04000000"
                                  "41725469 01000000 00000000 06000000 49474E4F5245"  // IGNORE
                                  "41725469 02000000 00000000 05000000 4341535345"    // CASSE
                                  "41725469 03000000 00000000 01000000 41"            // A
                                  "41725469 04000000 00000000 01000000 41");          // A again
    IPtr<IResultat> r = Lire(octets);
    EXPECT_EQ(Noms(), QStringList({"3:A:0"}));
    ASSERT_TRUE(r);
    QStringList messages;
    for (const IPtr<IResultat>& x : r->GetTousLesResultats())
        messages << x->GetMessage();
    EXPECT_TRUE(messages.contains("article cassé")) << messages.join('|').toStdString();
    // Only the start is compared, because the rest of the message is the reason given for the
    // refusal.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) {
        return m.startsWith("LireArticle Articles : Erreur de création - ");
    })) << messages.join('|').toStdString();
    // A dropped article must leave no trace in the report, unlike the failed conversion next to
    // it.
    EXPECT_FALSE(messages.join('|').contains("IGNORE"));
    // Of the four articles read, only ident 3 is created, and the after-reading hook is logged for
    // that one alone.
    EXPECT_EQ(JournalNet().filter("apres lecture").size(), 1);
}

TEST_F(TableNet, PartialSendingWritesOnlyTheArticlesOfItsSet)
{
    env.Creer("Ana", 30, 1);
    env.Creer("Bo", 7, 2);
    item()->SetEnvoiPartiel(true);
    // The set is still empty, so the count is 0 although the table holds two articles. The counter
    // stays the table's own, 2.
    EXPECT_EQ(Ecrire(), Hex("02000000 00000000"));
    item()->EnsembleEnvoiPartiel() = {2, 55};
    EXPECT_EQ(Ecrire(), Hex("02000000 02000000 41725469 02000000 07000000 02000000 426F"))
        << "an ident the table lacks writes nothing, the header keeps the set's size";
    item()->SetEnvoiPartiel(false);
    // Switching partial sending off also empties the set, so idents from one sending do not reach
    // the next.
    EXPECT_TRUE(item()->EnsembleEnvoiPartiel().empty());
}

TEST_F(TableNet, ChangesThroughThePersistenceAreNumberedRecordedAndOpenTheSession)
{
    IPtr<IPersistanceXi> p;
    table()->GetPersistance(p);
    // The table's persistence is the item itself, so the calls on p below go through the item's
    // hooks. The cast gives both pointers the same type for the comparison.
    ASSERT_EQ(p.get(), static_cast<IPersistanceXi*>(item()));
    table()->SetDernierIdent(12);
    EXPECT_FALSE(env.base->SessionDeTravail()->EstOuverte());

    TArticleNet a = env.Article("Ana", 30);
    // Creer takes the next ident, 12 + 1 = 13, and writes it back into the caller's record. The
    // value returned is the article's number in the table, 1 here, and Modifier and Supprimer
    // expect that number, not the ident.
    const Cardinal n = p->Creer(&a);
    EXPECT_EQ(a.ident, 13u);
    EXPECT_EQ(table()->DernierIdent(), 13u);
    EXPECT_TRUE(env.base->SessionDeTravail()->EstOuverte());
    a.Age = 31;
    p->Modifier(n, &a);
    p->Supprimer(n);
    // The whole journal is compared, so an extra call would fail as well. This has to stay ahead
    // of the creations below, which add entries of their own.
    EXPECT_EQ(JournalNet(), QStringList({"avant C 0", "enregistrer C 1", "apres C 1", "avant M 1", "enregistrer M 1",
                                         "apres M 1", "avant S 1", "enregistrer S 1", "apres S 1"}));

    // A refusal by the unique index is raised as the base's result.
    TArticleNet b = env.Article("Bo");
    p->Creer(&b);
    TArticleNet c = env.Article("Bo");
    EXPECT_THROW(p->Creer(&c), EResultatAnnulation);
    // No article has number 99, so the deletion must raise a result and not pass in silence.
    EXPECT_THROW(p->Supprimer(99), EResultat);
}

TEST_F(TableNet, IdentOnlyPersistance)
{
    // This persistence is built straight on the table, without the net item, and its name is the
    // table's class name followed by "_tmp".
    IPtr<IPersistanceXi> p(New<TPersistanceBidonPourIdentsAuto>(table()));
    QString nom;
    p->GetNom(nom);
    EXPECT_EQ(nom, "TTableArticles_tmp");
    TArticleNet a = env.Article("Ana");
    EXPECT_NE(p->Creer(&a), 0u);
    EXPECT_EQ(a.ident, 1u);
    TArticleNet b = env.Article("Ana");
    // The second "Ana" would have had ident 2. The unique index refuses it, and the counter is
    // back at 1 afterwards.
    EXPECT_THROW(p->Creer(&b), EExceptionCreationImpossible);
    EXPECT_EQ(table()->DernierIdent(), 1u) << "a refused creation gives its ident back";
    EXPECT_THROW(p->Supprimer(42), EExceptionArticleInexistant);
}

TEST_F(TableNet, PostReadActionsRunOnlyWhenActive)
{
    // The action logs the number it is given, or throws when FLever is set, so one object covers
    // both the normal and the failing read.
    struct TAction : TActionPostLectureArticle {
        using TActionPostLectureArticle::TActionPostLectureArticle;
        bool FLever = false;
        // FActif marks the action as active; Init is where this one switches itself on.
        void Init() override { FActif = true; }
        void Executer(Cardinal ANumero, IPtr<IResultat>&) override
        {
            if (FLever)
                throw Exception(QStringLiteral("action"));
            JournalNet().append(QStringLiteral("action %1").arg(ANumero));
        }
    };
    // The pointer is kept after the item's list receives the action, so that FLever can be changed
    // between the two reads.
    auto* action = new TAction(env.baseXi.get());
    item()->ActionsPostLecture().emplace_back(action);
    EXPECT_EQ(Lire(DeuxArticles), nullptr);
    EXPECT_EQ(JournalNet().filter("action"), QStringList({"action 1", "action 2"}));
    action->FLever = true;
    // An exception from an action does not escape from the reading as it is: it comes back in the
    // gathered result, its own text, "action", placed after the fixed prefix.
    IPtr<IResultat> r = Lire(DeuxArticles);
    ASSERT_TRUE(r);
    const auto feuilles = r->GetTousLesResultats();
    EXPECT_TRUE(std::any_of(feuilles.begin(), feuilles.end(), [](const IPtr<IResultat>& x) {
        return x->GetMessage() == "Exception TActionPostLectureArticle.DoExecuter action";
    }));
}

} // namespace
} // namespace sorv
