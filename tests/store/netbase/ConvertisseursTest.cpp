// Converters of a base read in another version, and the work session.
#include "tests/store/netbase/NetBaseTestCommun.h"

#include "core/services/OptionsLibrairies.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Converter for both moments, after reading and after a table. It writes its name in the journal
// and, if asked, throws.
class TConvertisseur : public TObjetInterfacable,
                       public virtual IConvertisseurPostLecture,
                       public virtual IConvertisseurPostTable {
public:
    SORV_CLASSE(TConvertisseur, TObjetInterfacable)
    SORV_INTERFACES(IConvertisseurPostLecture, IConvertisseurPostTable)
    TConvertisseur(const QString& ANom, bool ALever) : TObjetInterfacable(false), FNom(ANom), FLever(ALever) {}

    void Convertir(IPtr<IResultat>& AResultat) override
    {
        // Logged before the throw, so the journal shows that a failing converter did run.
        JournalNet().append(FNom);
        if (FLever)
            throw Exception(FNom + QStringLiteral(" a échoué"));
        AResultat = nullptr;
    }
    void ConvertirTable(TClassXiCS AClasse) override
    {
        // The class name is added to show which table the converter was called for.
        JournalNet().append(FNom + QLatin1Char(' ') + AClasse->NomQ());
        if (FLever)
            throw Exception(QStringLiteral("table"));
    }
    QString FNom;
    bool FLever;
};
SORV_DEFINIR_CLASSE(TConvertisseur, TObjetInterfacable, nullptr, nullptr)

TEST(Convertisseurs, Translators)
{
    TDictionnaireConvertisseurs d;
    d.AjouterTranslateurCardinal(QStringLiteral("profils"));
    d.AjouterTranslation(QStringLiteral("profils"), 3, 30);
    // An unknown value, the value 0 and an unknown translator all give 0 without throwing, so 0
    // means that no translation was found.
    EXPECT_EQ(d.Translater(QStringLiteral("profils"), 3), 30u);
    EXPECT_EQ(d.Translater(QStringLiteral("profils"), 4), 0u);
    EXPECT_EQ(d.Translater(QStringLiteral("profils"), 0), 0u);
    EXPECT_EQ(d.Translater(QStringLiteral("absent"), 3), 0u);
    // A second translation of 3 is refused, and the check below shows that 30 was not overwritten.
    EXPECT_THROW(d.AjouterTranslation(QStringLiteral("profils"), 3, 31), EListError);
    EXPECT_EQ(d.Translater(QStringLiteral("profils"), 3), 30u);
    EXPECT_TRUE(d.ContainsKey(QStringLiteral("profils")));
}

TEST(Convertisseurs, PostReadConvertersAllRunAndGatherTheirFailures)
{
    JournalNet().clear();
    TDictionnaireConvertisseurs d;
    // The failing converter comes first, so the runs of "b" prove that its exception does not stop
    // the list.
    EXPECT_TRUE(d.AjouterConvertisseur(QStringLiteral("a"), New<TConvertisseur>(QStringLiteral("a"), true)));
    EXPECT_TRUE(d.AjouterConvertisseur(QStringLiteral("b"), New<TConvertisseur>(QStringLiteral("b"), false)));
    auto* doublon = New<TConvertisseur>(QStringLiteral("b bis"), false);
    EXPECT_FALSE(d.AjouterConvertisseur(QStringLiteral("b"), doublon)) << "the first of a name stays";
    // A refused converter is not taken over by the dictionary, so it is freed here.
    doublon->Free();
    IPtr<IResultat> r;
    d.TraiterPostLecture(r);
    // "b" was listed twice (the name is appended even when present) and runs twice.
    EXPECT_EQ(JournalNet(), QStringList({"a", "b", "b"}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), STitreConvertisseursPostLecture);
    // Three runs leave one entry: only failures are gathered.
    ASSERT_EQ(r->GetNombreResultats(), 1);
    EXPECT_EQ(r->GetResultats().first()->GetMessage(), "a a échoué");
}

TEST(Convertisseurs, PostTableConvertersSwallowFailuresUnlessDebugging)
{
    JournalNet().clear();
    TDictionnaireConvertisseurs d;
    d.AjouterConvertisseurPostTable(QStringLiteral("t"), New<TConvertisseur>(QStringLiteral("t"), true),
                                    {&TTableArticles::Classe()});
    // The converter was registered for TTableArticles alone, so another table does not call it.
    d.TraiterPostTable(&TTableAutres::Classe());
    EXPECT_TRUE(JournalNet().isEmpty());
    EXPECT_NO_THROW(d.TraiterPostTable(&TTableArticles::Classe()));
    // The journal shows that the converter ran and failed, although nothing was thrown to the
    // caller.
    EXPECT_EQ(JournalNet(), QStringList({"t TTableArticles"}));
    OptionsLibrairies().debug = true;
    EXPECT_THROW(d.TraiterPostTable(&TTableArticles::Classe()), Exception);
    // The option outlives this test; left on, it would change how later tests see failures.
    OptionsLibrairies().debug = false;
}

TEST(SessionDeTravail, OpensOnlyWhenAllowedAndPublishesEachChange)
{
    TGestionnaireInvocateursMultiples gestionnaire;
    int changements = 0;
    struct Compteur {
        int* n;
        void Sur(ISessionDeTravail*) { ++*n; }
    } compteur{&changements};
    // Subscribed before the sessions exist, so no change can go uncounted.
    gestionnaire.Invocateur<TSessionDeTravailChangeEvent>()->Ajouter(
        TSessionDeTravailChangeEvent(&compteur, &Compteur::Sur));

    // The base class ignores the request to open: no state change, no event and no exception.
    IPtr<ISessionDeTravail> fixe(New<TNetSessionDeTravail>(&gestionnaire, nullptr));
    fixe->Ouvrir();
    EXPECT_FALSE(fixe->EstOuverte());
    EXPECT_EQ(changements, 0);

    // Events follow real changes only. Closing a closed session counts nothing, opening twice
    // counts 1, and closing twice brings the total to 2.
    IPtr<ISessionDeTravail> suivie(New<TSessionSuivie>(&gestionnaire, nullptr));
    suivie->Fermer();
    EXPECT_EQ(changements, 0);
    suivie->Ouvrir();
    suivie->Ouvrir();
    EXPECT_TRUE(suivie->EstOuverte());
    EXPECT_EQ(changements, 1);
    suivie->Fermer();
    suivie->Fermer();
    EXPECT_FALSE(suivie->EstOuverte());
    EXPECT_EQ(changements, 2);
}

} // namespace
} // namespace sorv
