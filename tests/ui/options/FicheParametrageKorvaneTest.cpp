/*
 * Drives the options editor window, then the frame in which a single value is entered. The window
 * tests share a fixture that points the option files and both registry hives at a temporary folder
 * and resets the global OptionsTest() record, which the wrappers read and write. They follow a
 * value from the list through editing into that record, either at once or only on saving, and
 * check what outlives the window. The frame test needs no fixture: it passes values of several
 * kinds in, simulates the entry and reads the result back.
 */
#include "app/options/OptionsDeveloppeur.h"
#include "app/settings/ObjRegistre.h"
#include "platform/RegistreFichiers.h"
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/SkinButton.h"
#include "ui/lists/SorvStringList.h"
#include "ui/skinlist/SkinListe.h"
#include "ui/options/FicheParametrageKorvane.h"
#include "ui/options/FrameDeSaisieDiverse.h"
#include "tests/support/ImagesEssai.h"
#include "tests/ui/support/SkinDeTest.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Matches on the end of the identifier, so a test can name the bare field whatever precedes it.
// The first match wins, and -1 means none, which callers must rule out before using the result as
// an index.
int32_t Numero(TOptionsWrapper& AOptions, const QString& AIdentifiant)
{
    for (int32_t i = 0; i < AOptions.GetNbOptions(); ++i)
        if (AOptions.GetStrIdentifiant(i).endsWith(AIdentifiant))
            return i;
    return -1;
}

class Editeur : public ::testing::Test {
protected:
    // Everything set here is global, not owned by the fixture, so TearDown has to undo it or the
    // next test would inherit it.
    void SetUp() override
    {
        TOptionsWrapper::DefinirRepertoireFichiers(dir.path());
        // Answers yes to any question about a file, so that no test waits for a user.
        TOptionsWrapper::DefinirQuestionFichier([](const QString&) { return true; });
        OptionsTest() = OptionsTestParDefaut();
        platform::DefinirDossierRegistre(platform::RucheRegistre::Utilisateur, dir.filePath("hkcu"));
        platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, dir.filePath("hklm"));
        // Comes after both hives are redirected, so that the registry is initialised against the
        // temporary folder.
        InitialiserRegistre(TypeVersion::Create({3, 1}, "EditeurTest"));
    }
    // Runs before the members are destroyed, so the global paths are cleared while the folder
    // still exists and none is left pointing at a deleted one.
    void TearDown() override
    {
        platform::DefinirDossierRegistre(platform::RucheRegistre::Utilisateur, {});
        platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, {});
        OptionsTest() = OptionsTestParDefaut();
        TOptionsWrapper::DefinirRepertoireFichiers({});
        TOptionsWrapper::DefinirQuestionFichier({});
    }
    QTemporaryDir dir;
    std::unique_ptr<TKorbsSkinData> skin = test::SkinCommun();
};

} // namespace

TEST_F(Editeur, UnBooleenBasculeEtSAppliqueAussitot)
{
    std::vector<std::unique_ptr<TOptionsWrapper>> jeux;
    jeux.push_back(std::make_unique<TOptionsWrapperTest>());
    // QPointer turns null when the window is deleted, which is what the closing check at the end
    // waits for.
    QPointer<TKorFicheParametrageKorvane> f =
        AfficherFicheParametrage(std::move(jeux), "Options dynamiques", skin.get(), true);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->PanelChoix->isVisible()); // one set: no chooser
    EXPECT_FALSE(f->BtnAnnuler->isVisible());
    EXPECT_EQ(f->BtnFermer->Caption(), "Fermer");
    // This reference points into a set the window owns, so it must not be used after the window
    // has closed.
    TOptionsWrapper& jeu = *f->OptionsChoisies();
    const int32_t b = Numero(jeu, "NotreBool");
    ASSERT_GE(b, 0);
    EXPECT_EQ(f->Liste()->RowCount(), 1 + jeu.GetNbOptions());
    EXPECT_FALSE(f->OptionModifiee(b));
    // A boolean needs no entry: editing flips it. It was unmodified just before, so its default is
    // false and the flip gives true.
    f->EditerOption(b);
    EXPECT_TRUE(OptionsTest().NotreBool);
    EXPECT_TRUE(f->OptionModifiee(b)); // painted bold
    EXPECT_EQ(f->TexteCellule("colProp", b), jeu.GetStrIdentifiant(b));
    EXPECT_EQ(f->TexteCellule("colVal", b), jeu.GetStrValeur(b));
    // An integer through the value entry.
    const int32_t n = Numero(jeu, "NotreInt");
    // Stands in for the interactive entry: it writes the new value through V, and returning true
    // accepts it.
    f->SaisieDeTest = [](const QString&, const QStringList&, TypeValeurProp& V) {
        V = TypeValeurProp::DeInteger(42);
        return true;
    };
    f->EditerOption(n);
    EXPECT_EQ(OptionsTest().NotreInt, 42);
    // The free width is shared out: the columns fill the list.
    int total = 0;
    for (const auto& c : ColonnesParametrage())
        total += f->Liste()->LargeurColParNom(c.Nom);
    EXPECT_EQ(total, f->Liste()->ZoneClient().width());
    GarderImage(f->grab().toImage(), QStringLiteral("sorv-options-dynamiques.png"));
    // Closing frees the window (and its sets) and keeps the widths.
    const int largeur = f->Liste()->LargeurColParNom("colProp");
    f->BtnFermer->Click();
    // The deletion may come from a later event, so this runs the event loop until the pointer is
    // null, for at most 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }, 5000));
    EXPECT_EQ(LargeursColonnesParametrage().value("colProp"), largeur);
}

TEST_F(Editeur, ReinitialiserPuisSauvegarderEcritLesDefauts)
{
    OptionsTest().NotreInt = 7;
    OptionsTest().MesOptions.MaChaine = "changée";
    // Declared before the window, which receives their addresses, so they are destroyed after it.
    TOptionsWrapperTest a, b;
    TKorFicheParametrageKorvane f(skin.get());
    f.AjouterOptions(&a);
    f.AjouterOptions(&b);
    f.show();
    EXPECT_TRUE(f.PanelChoix->isVisible()); // two sets: the chooser
    EXPECT_EQ(f.ComboOptions->count(), 2);
    EXPECT_TRUE(f.OptionModifiee(Numero(a, "NotreInt")));
    // Resets only the values the window holds. The option no longer counts as modified, yet the
    // record keeps 7 until Sauvegarder.
    f.ValeursParDefaut();
    EXPECT_FALSE(f.OptionModifiee(Numero(a, "NotreInt")));
    EXPECT_EQ(OptionsTest().NotreInt, 7); // modal use: nothing applied yet
    f.Sauvegarder();
    ASSERT_TRUE(QFile::exists(a.FichierSauvegarde()));
    // Read back: every option at its default.
    a.FromFile();
    EXPECT_EQ(OptionsTest().NotreInt, OptionsTestParDefaut().NotreInt);
    EXPECT_EQ(OptionsTest().MesOptions.MaChaine, OptionsTestParDefaut().MesOptions.MaChaine);
    f.SupprimerSauvegarde();
    EXPECT_FALSE(QFile::exists(a.FichierSauvegarde()));
    // Typing moves to the first identifier not before the text.
    EXPECT_EQ(f.OptionDepuisSaisie(""), 0);
    // A text after every identifier gives the number of options, one past the last valid index, so
    // the result needs a check before use.
    EXPECT_EQ(f.OptionDepuisSaisie("zzzz"), f.NombreOptions());
    // The upper-case text still finds its option: the search ignores case.
    EXPECT_EQ(f.OptionDepuisSaisie(a.GetStrIdentifiant(2).toUpper()), 2);
    f.AllerA(a.GetStrIdentifiant(2).left(4));
    // Four letters may also begin an earlier identifier, so the row can lie before option 2 but
    // not after it. The 1 taken off turns the data row into an option index.
    EXPECT_LE(f.Liste()->LigneDonnee(f.Liste()->Row()) - 1, 2);
    f.AllerA("zzzz");
    // Unlike OptionDepuisSaisie, AllerA stops at the last row when nothing follows the text.
    EXPECT_EQ(f.Liste()->Row(), f.Liste()->RowCount() - 1);
    f.hide();
}

TEST_F(Editeur, LaFenetreRevientOuElleEtait)
{
    TOptionsWrapperTest a;
    {
        // The block destroys this window before the next is built, so the position has to be kept
        // outside the object.
        TKorFicheParametrageKorvane f(skin.get());
        f.AjouterOptions(&a);
        f.show();
        f.move(37, 41);
        f.hide();
    }
    TKorFicheParametrageKorvane g(skin.get());
    g.AjouterOptions(&a);
    g.show();
    EXPECT_EQ(g.pos(), QPoint(37, 41));
    g.hide();
}

TEST(FrameDeSaisieDiverse, ChaqueGenreDeValeur)
{
    TFrameDeSaisieDiverse f;
    // One round trip: prepare the frame, simulate the entry if there is one, read back. An empty
    // ASaisir checks that the prepared value returns unchanged. The same frame serves throughout,
    // so Preparer must also replace whatever the previous kind left behind.
    auto relire = [&](int32_t AGenre, const TypeValeurProp& AValeur, const QStringList& ANoms,
                      const std::function<void()>& ASaisir, TypeValeurProp& ALue) {
        f.Preparer(AGenre, AValeur, ANoms, TailleValeurSaisie(AValeur));
        if (ASaisir)
            ASaisir();
        return f.LireValeur(ALue);
    };
    TypeValeurProp lue;

    // -1 means that the frame has no entry kind for the value, as for booleans and blobs.
    EXPECT_EQ(GenreSaisieValeur(TypeValeurProp::DeBoolean(true)), -1);
    EXPECT_EQ(GenreSaisieValeur(TypeValeurProp::DeBlob("x")), -1);

    // An integer, typed.
    ASSERT_TRUE(relire(GSD_Integer, TypeValeurProp::DeInteger(5), {}, [&] { f.EditNumerique->setText("-12"); }, lue));
    EXPECT_EQ(lue.AsInteger(), -12);
    EXPECT_EQ(f.ControleValeur(), f.EditNumerique);
    EXPECT_EQ(f.EditNumerique->x(), 10);
    // A named enumeration: a combo; nothing selected cannot be read.
    ASSERT_TRUE(relire(GSD_Integer, TypeValeurProp::DeInteger(1), {"etPremier", "etSecond", "etTroisieme"},
                       [&] {
                           // The value doubles as the index into the names: 1 preselects
                           // "etSecond", and choosing index 2 reads back as 2.
                           EXPECT_EQ(f.ComboSaisie->currentIndex(), 1);
                           f.ComboSaisie->setCurrentIndex(2);
                       },
                       lue));
    EXPECT_EQ(lue.AsInteger(), 2);
    EXPECT_FALSE(relire(GSD_Integer, TypeValeurProp::DeInteger(0), {"a"}, [&] { f.ComboSaisie->setCurrentIndex(-1); },
                        lue));
    // A cardinal beyond a signed integer; a negative one is refused.
    ASSERT_TRUE(
        relire(GSD_Cardinal, TypeValeurProp::DeCardinal(1), {}, [&] { f.EditNumerique->setText("4000000000"); }, lue));
    // 4000000000 exceeds the signed 32-bit maximum of 2147483647 but fits in 32 unsigned bits.
    EXPECT_EQ(lue.AsCardinal(), 4000000000u);
    EXPECT_FALSE(relire(GSD_Cardinal, TypeValeurProp::DeCardinal(1), {}, [&] { f.EditNumerique->setText("-1"); }, lue));
    // A 64-bit integer must parse.
    ASSERT_TRUE(relire(GSD_Int64, TypeValeurProp::DeInt64(-5), {}, {}, lue));
    EXPECT_EQ(lue.AsInt64(), -5);
    EXPECT_FALSE(relire(GSD_Int64, TypeValeurProp::DeInt64(0), {}, [&] { f.EditChaine->setText("12a"); }, lue));
    // Extended and string.
    ASSERT_TRUE(relire(GSD_Extended, TypeValeurProp::DeExtended(1.5), {}, {}, lue));
    EXPECT_DOUBLE_EQ(double(lue.AsExtended()), 1.5);
    ASSERT_TRUE(relire(GSD_String, TypeValeurProp::DeString("été"), {}, {}, lue));
    EXPECT_EQ(lue.AsString(), "été");
    // A set without names as "[a,b..c]"; with names, one check box each.
    TypeSetOf s{};
    s[0] = 0b0000'0111; // 0..2
    // The byte is now 0b0010'0111: members 0, 1, 2 and 5. The run of three is written as 0..2 and
    // the lone member as 5.
    s[0] |= 1u << 5;
    ASSERT_TRUE(relire(GSD_Set, TypeValeurProp::DeSet(s.data(), 32), {},
                       [&] {
                           EXPECT_EQ(f.EditChaine->text(), "[0..2,5]");
                           f.EditChaine->setText("[1,3]");
                       },
                       lue));
    // Members 1 and 3 give 2 + 8 = 10.
    EXPECT_EQ(lue.AsSet()[0], 0b0000'1010);
    // The brackets are part of the syntax; a bare list is refused.
    EXPECT_FALSE(relire(GSD_Set, TypeValeurProp::DeSet(s.data(), 32), {}, [&] { f.EditChaine->setText("1,3"); }, lue));
    ASSERT_TRUE(relire(GSD_Set, TypeValeurProp::DeSet(s.data(), 1), {"lun", "mar", "mer"},
                       [&] {
                           // A failed ASSERT leaves only this lambda, but that is enough to skip
                           // the indexing below.
                           ASSERT_EQ(f.CasesMembres().size(), 3);
                           EXPECT_TRUE(f.CasesMembres()[2]->Checked());
                           EXPECT_EQ(f.CasesMembres()[1]->y() - f.CasesMembres()[0]->y(), 20);
                           f.CasesMembres()[0]->SetChecked(false);
                       },
                       lue));
    // Clearing box 0 leaves members 1 and 2, so 2 + 4 = 6. Member 5 was set too but has no name,
    // hence no box, and does not come back.
    EXPECT_EQ(lue.AsSet()[0], 0b0000'0110);
    // A date.
    ASSERT_TRUE(relire(GSD_Date, TypeValeurProp::DeTDateTime(45000.5), {}, {}, lue));
    EXPECT_DOUBLE_EQ(lue.AsTDateTime(), 45000.5);
    // Day 2 is 1 January 1900, which puts day 0 at 30 December 1899.
    EXPECT_EQ(DateDeTDateTime(2), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
}
