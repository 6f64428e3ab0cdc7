/*
 * Runs the option wrappers against real XML files in a temporary directory: loading, asking,
 * refusing, writing back, listing and editing. The fixture points the file directory, the question
 * and the debug output at its own members and puts the three global option records back to their
 * defaults around each test. A loading test writes a file, loads it directly or through
 * ChargerOptionsDeveloppeur, then looks at the global record, the questions asked and whether the
 * file is still there. A wrapper holds its own tree of values: FromFile and Valider carry values
 * to the record, while edits and ToFile leave it alone.
 */
#include "app/debug/SortieDebug.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/options/OptionsDeveloppeur.h"
#include "core/services/MessageSimple.h"
#include "platform/JournalSysteme.h"
#include "platform/RegistreFichiers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sorv;

namespace {

// A stack handler that answers a fixed result and counts the boxes.
class TRepondeur : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TRepondeur, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    TRepondeur(int32_t AReponse, int* ACompte) : TObjetInterfacable(true), FReponse(AReponse), FCompte(ACompte) {}
    // The arguments are ignored: the test cares only whether a box would have been shown and what
    // the user would have answered.
    int32_t AfficherMessage(bool, const QString&, const QString&, uint8_t, uint8_t, QObject*, bool, bool) override
    {
        ++*FCompte;
        return FReponse;
    }
    // A delayed message leaves the count alone, so the tests count only boxes that wait for an
    // answer.
    void AfficherMessageAvecDelai(const QString&, const QString&, uint32_t, uint8_t, uint8_t, bool) override {}
    bool GetOption() override { return false; }
    int32_t FReponse;
    // Borrowed from the test, which can read the count without keeping a pointer to the handler.
    // The integer must outlive the handler.
    int* FCompte;
};
SORV_DEFINIR_CLASSE(TRepondeur, TObjetInterfacable, nullptr, nullptr)

// Replaces one value through the entry service.
class TSaisie : public TObjetInterfacable, public virtual IOptionSaisiesDiverses {
    SORV_CLASSE(TSaisie, TObjetInterfacable)
    SORV_INTERFACES(IOptionSaisiesDiverses)
    TSaisie() : TObjetInterfacable(true) {}
    // AValeur is overwritten even when the entry is refused, so a caller that ignored the returned
    // false would store the new value. EditionEtValeurParDefaut relies on this.
    bool SaisirValeur(const QString& ATitre, QObject*, const QStringList& AListeEnum, TypeValeurProp& AValeur) override
    {
        Titre = ATitre;
        Noms = AListeEnum;
        AValeur = Nouvelle;
        return Accepter;
    }
    QString Titre;
    QStringList Noms;
    // The test picks the type too, so it can answer an Integer option with a string.
    TypeValeurProp Nouvelle;
    bool Accepter = true;
};
SORV_DEFINIR_CLASSE(TSaisie, TObjetInterfacable, nullptr, nullptr)

class OptionsFichier : public ::testing::Test {
protected:
    // The two lambdas capture the fixture, so TearDown has to remove them before it is destroyed.
    void SetUp() override
    {
        TOptionsWrapper::DefinirRepertoireFichiers(dossier.path());
        TOptionsWrapper::DefinirQuestionFichier([this](const QString& ATexte) {
            questions << ATexte;
            return reponse;
        });
        DefinirSortieDebug([this](const QString& ATexte) { sortie << ATexte; });
        Reinitialiser();
    }
    // The hooks and the display mode are process-wide. Left in place, they would point the next
    // test at a deleted directory and a dead fixture; the -1 replaces the 0 or 1 that a test may
    // have forced.
    void TearDown() override
    {
        TOptionsWrapper::DefinirRepertoireFichiers({});
        TOptionsWrapper::DefinirQuestionFichier({});
        DefinirSortieDebug({});
        ForcerModeSansAffichage(-1);
        Reinitialiser();
    }
    // Also called inside a test, when several files are loaded one after the other and each must
    // start from the defaults.
    static void Reinitialiser()
    {
        OptionsLibrairies() = OptionsLibrairiesParDefaut();
        OptionsCommunProduits() = OptionsCommunProduitsParDefaut();
        OptionsTest() = OptionsTestParDefaut();
    }
    // The name must be the one the wrapper looks for: "Options Librairies" gives "Options
    // Librairies.xml" in the temporary directory.
    QString Fichier(const QString& ANom) const { return dossier.filePath(ANom + ".xml"); }
    // The mode is set by chmod after the write, because the mode given at creation is cut by the
    // umask and a file that already exists keeps its old one. A failed ASSERT leaves only this
    // helper; the test goes on.
    void Ecrire(const QString& ANom, const QByteArray& AContenu, mode_t AMode = 0644)
    {
        QFile f(Fichier(ANom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AContenu);
        f.close();
        ::chmod(QFile::encodeName(Fichier(ANom)).constData(), AMode);
    }

    QTemporaryDir dossier;
    // Texts of the questions asked, in order. An empty list proves that a file was set aside
    // without asking anyone.
    QStringList questions;
    // Lines sent to the developers' debug output, which the tests keep apart from operator
    // warnings.
    QStringList sortie;
    // Read when the question is asked, not when the hook is installed, so a test may change it
    // after SetUp.
    bool reponse = true;
};

} // namespace

TEST_F(OptionsFichier, SansFichierRienNEstDemande)
{
    // With the directory empty there is nothing to confirm, and the values below are the plain
    // defaults.
    ChargerOptionsDeveloppeur();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(OptionsLibrairies().reseau.TaillePaquetsFlux, 64u);
    EXPECT_TRUE(OptionsLibrairies().xi.IgnoreCheckCurrent);
    EXPECT_EQ(OptionsLibrairies().resultatbase.profondeurpileappels, -1);
    EXPECT_TRUE(OptionsCommunProduits().majautoserviceweb.actif);
    EXPECT_EQ(OptionsCommunProduits().SMS.VersionGestionnaireSMS, 30);
}

TEST_F(OptionsFichier, UnFichierNeChangeQueSesOptions)
{
    // The file names a single leaf of the group. The group's other fields, actif and
    // urltestactive, must keep their defaults, so loading merges leaf by leaf and does not replace
    // the group.
    Ecrire("Options CommunProduits",
          "<?xml version=\"1.0\"?>\n<Options>\n"
          "  <Proprietes nom=\"majautoserviceweb\">\n"
          "    <Cardinal nom=\"timersleep\" val=\"1500\"/>\n"
          "  </Proprietes>\n</Options>\n");
    ChargerOptionsDeveloppeur();
    // ASSERT and not EXPECT, since questions[0] must exist on the next line.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0],
              "Voulez-vous lire le fichier xml (TOptionsWrapperCommunProduits) d'options alors que le logiciel a été "
              "compilé en mode release\r\net que le fichier xml ne contient pas forcément les options de production ?");
    EXPECT_EQ(OptionsCommunProduits().majautoserviceweb.timersleep, 1500u);
    EXPECT_TRUE(OptionsCommunProduits().majautoserviceweb.actif);
    EXPECT_FALSE(OptionsCommunProduits().majautoserviceweb.urltestactive);
    EXPECT_TRUE(QFile::exists(Fichier("Options CommunProduits")));
}

TEST_F(OptionsFichier, RefusLaisseLesValeurs)
{
    // "-1" is the file form of true, so debug would change if the refusal were ignored.
    Ecrire("Options Librairies", "<Options><Boolean nom=\"debug\" val=\"-1\"/></Options>");
    reponse = false;
    ChargerOptionsDeveloppeur();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(OptionsLibrairies().debug);
    // Saying no leaves the file for the next start; only faulty content gets it deleted.
    EXPECT_TRUE(QFile::exists(Fichier("Options Librairies")));
}

TEST_F(OptionsFichier, UnFichierIncorrectEstSupprime)
{
    // The second case holds a tag that is not a known type and the third is cut off before its
    // end, so it is not well-formed XML.
    const struct {
        const char* Contenu;
    } cas[] = {
        // A Boolean where an integer is expected; "debug" comes first and stays.
        {"<Options><Boolean nom=\"debug\" val=\"-1\"/>"
         "<Proprietes nom=\"resultatbase\"><Boolean nom=\"profondeurpileappels\" val=\"0\"/></Proprietes></Options>"},
        {"<Options><Boolean nom=\"debug\" val=\"-1\"/><Float nom=\"x\"/></Options>"},
        {"<Options><Boolean nom=\"debug\" val=\"-1\""},
        // An ordinal past the enumeration.
        {"<Options><Boolean nom=\"debug\" val=\"-1\"/>"
         "<Proprietes nom=\"assertions\"><Integer nom=\"asm_int_3\" val=\"7\"/></Proprietes></Options>"},
    };
    for (const auto& c : cas) {
        // Without this, debug set by one case would still be true in the next. The check after the
        // loop therefore speaks for the last case alone.
        Reinitialiser();
        Ecrire("Options Librairies", c.Contenu);
        TOptionsWrapperLibrairies w;
        w.FromFile();
        EXPECT_FALSE(w.RaisonRefus().isEmpty()) << c.Contenu;
        EXPECT_FALSE(QFile::exists(Fichier("Options Librairies"))) << c.Contenu;
        EXPECT_EQ(OptionsLibrairies().resultatbase.profondeurpileappels, -1);
        // The ordinal 7 must be refused before it is stored, so the field keeps its default.
        EXPECT_EQ(OptionsLibrairies().assertions.asm_int_3, TypeOptionAssert::cAssertStd);
    }
    // Options bound before the faulty one keep the file's value.
    EXPECT_TRUE(OptionsLibrairies().debug);
}

TEST_F(OptionsFichier, UnFichierNonFiableEstIgnore)
{
    const QByteArray contenu = "<Options><Boolean nom=\"debug\" val=\"-1\"/></Options>";
    // The content is valid and only the mode is wrong: 0666 lets group and others write.
    Ecrire("Options Librairies", contenu, 0666);
    TOptionsWrapperLibrairies w;
    // With a display the warning goes to stderr, where it can be captured. The next test forces 1
    // and finds it in the system journal.
    ForcerModeSansAffichage(0);
    ::testing::internal::CaptureStderr();
    w.FromFile();
    const std::string erreur = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.RaisonRefus(), "modifiable par le groupe ou les autres");
    // The file is turned down before the question, so no answer can let it in.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(OptionsLibrairies().debug);
    // Unlike a file with faulty content, this one stays on disk for the operator to examine.
    EXPECT_TRUE(QFile::exists(Fichier("Options Librairies")));
    // A warning for the operator, not a developer line.
    EXPECT_TRUE(sortie.isEmpty());
    EXPECT_EQ(QString::fromStdString(erreur),
              "Avertissement : Fichier d'options ignoré (modifiable par le groupe ou les autres) : " +
                  Fichier("Options Librairies") + "\n");

    // A link is not followed, whatever it points to.
    QFile::remove(Fichier("Options Librairies"));
    // The target has the default mode 0644 and valid content, so the link itself is the only cause
    // of refusal.
    Ecrire("cible", contenu);
    ASSERT_TRUE(QFile::link(Fichier("cible"), Fichier("Options Librairies")));
    // The same wrapper is used again: each FromFile must replace the reason left by the one
    // before.
    w.FromFile();
    EXPECT_EQ(w.RaisonRefus(), "ouverture impossible");
    EXPECT_FALSE(OptionsLibrairies().debug);

    // Owned by someone else (only root can hand a file over).
    if (::geteuid() == 0) {
        // Removes the link, not its target. Otherwise Ecrire would write through it into "cible"
        // and the link would still be there.
        QFile::remove(Fichier("Options Librairies"));
        Ecrire("Options Librairies", contenu);
        // The mode is 0644 again, so the owner is the only thing left to object to.
        ASSERT_EQ(::chown(QFile::encodeName(Fichier("Options Librairies")).constData(), 65534, 65534), 0);
        w.FromFile();
        EXPECT_EQ(w.RaisonRefus(), "propriétaire non autorisé");
    }
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(OptionsFichier, UnFichierIgnoreEstUnAvertissementDuJournalSystemeSansAffichage)
{
    const QByteArray chemin = QFile::encodeName(dossier.filePath("log"));
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Zero-filled, which supplies the terminator that the memcpy below does not copy.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, chemin.constData(), size_t(chemin.size()));
    // The socket must be bound before FromFile runs, or the warning would have no receiver. The
    // datagram then waits in the socket until recv.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    platform::DefinirCheminSocketJournalSysteme(QString::fromLocal8Bit(chemin));
    ForcerModeSansAffichage(1);
    // Here only the group can write, and that is enough for the same refusal as 0666.
    Ecrire("Options Librairies", "<Options/>", 0664);
    TOptionsWrapperLibrairies w;
    w.FromFile();
    // Put back before the assertions, because a failed ASSERT leaves the test at once and later
    // tests would write to a closed socket.
    platform::DefinirCheminSocketJournalSysteme({});
    char b[1024];
    // Does not wait: if no warning was sent, recv fails at once instead of blocking the test run.
    const ssize_t n = ::recv(s, b, sizeof(b), MSG_DONTWAIT);
    ::close(s);
    // Must hold before the buffer is used, as a length of -1 would make QByteArray search for a
    // terminator in unset memory.
    ASSERT_GT(n, 0);
    const QByteArray d(b, int(n));
    // The prefix is facility times 8 plus severity: user is 1 and warning is 4, so 1 * 8 + 4 = 12.
    EXPECT_TRUE(d.startsWith("<12>")) << d.constData(); // user.warning
    EXPECT_TRUE(d.contains("Fichier d'options ignoré (modifiable par le groupe ou les autres)")) << d.constData();
    EXPECT_TRUE(sortie.isEmpty());
}

TEST_F(OptionsFichier, QuestionParDefaut)
{
    // Removes the fixture's hook so that the built-in question is the one tested.
    TOptionsWrapper::DefinirQuestionFichier({});
    Ecrire("Options Librairies", "<Options><Boolean nom=\"debug\" val=\"-1\"/></Options>");
    // Declared before the stack, so it is still there when the handler that points to it is
    // destroyed.
    int boites = 0;
    IPtr<TPileGestionMessageSimple> pile = New<TPileGestionMessageSimple>(New<TRepondeur>(mrYes, &boites));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    // A service has no one to ask: "Non", without a box.
    ForcerModeSansAffichage(1);
    // This "Non" leaves the file in place, which is why the second load below can ask about it
    // without writing it again.
    ChargerOptionsDeveloppeur();
    EXPECT_EQ(boites, 0);
    EXPECT_FALSE(OptionsLibrairies().debug);
    // Otherwise the simple-message service asks.
    ForcerModeSansAffichage(0);
    ChargerOptionsDeveloppeur();
    EXPECT_EQ(boites, 1);
    EXPECT_TRUE(OptionsLibrairies().debug);
    // Done while pile is still alive, so that later tests do not find this test's handler under
    // the interface.
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

TEST_F(OptionsFichier, EcritureEtRelecture)
{
    TOptionsWrapperLibrairies w;
    w.Initialiser();
    EXPECT_EQ(w.GetNbOptions(), 20);
    // The C++ type decides the tag: uint32_t is written as Cardinal, and the enumeration below,
    // passed as int32_t, as Integer with its ordinal 2.
    w.ValeurOptions().Affecter("reseau.TaillePaquetsFlux", uint32_t(128));
    w.ValeurOptions().Affecter("assertions.asm_int_3", int32_t(TypeOptionAssert::cAssertDialogue));
    w.ToFile();
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(w.FichierSauvegarde()).constData(), &st), 0);
    // No write bit for group or others, so the wrapper accepts its own file when it reads it back.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    QFile f(w.FichierSauvegarde());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texte = f.readAll();
    // Indented, in the tree's sorted order (case ignored).
    EXPECT_TRUE(texte.contains("<Options>\n  <Proprietes nom=\"assertions\">\n    <Integer nom=\"asm_int_3\" val=\"2\"/>"))
        << texte.constData();
    // In plain byte order "E" would come before "d"; the order checked here holds only when case
    // is ignored.
    EXPECT_LT(texte.indexOf("\"debug\""), texte.indexOf("\"Extensions\""));
    EXPECT_TRUE(texte.contains("<Cardinal nom=\"TaillePaquetsFlux\" val=\"128\"/>"));
    // Still the default: changing the wrapper's tree and saving it do not touch the live record,
    // which takes 128 only from FromFile.
    EXPECT_EQ(OptionsLibrairies().reseau.TaillePaquetsFlux, 64u);
    w.FromFile();
    EXPECT_EQ(OptionsLibrairies().reseau.TaillePaquetsFlux, 128u);
    EXPECT_EQ(OptionsLibrairies().assertions.asm_int_3, TypeOptionAssert::cAssertDialogue);
    w.DeleteFile();
    EXPECT_FALSE(QFile::exists(w.FichierSauvegarde()));
}

TEST_F(OptionsFichier, ListeDesOptionsDuJeuTest)
{
    OptionsTest().NotreBool = true;
    OptionsTest().MesOptions.MonEnum = TypeEnumTest::etTroisieme;
    // 0, 1 and 2 form a run and 5 stands alone, hence the "[0..2,5]" expected below.
    OptionsTest().MesOptions.MesSemaines.Inclure(0);
    OptionsTest().MesOptions.MesSemaines.Inclure(1);
    OptionsTest().MesOptions.MesSemaines.Inclure(2);
    OptionsTest().MesOptions.MesSemaines.Inclure(5);
    OptionsTest().TesOptions.TonSetOfType = {TypeEnumTest::etPremier, TypeEnumTest::etTroisieme};
    // Days counted from 30/12/1899.
    OptionsTest().TesOptions.UneDate = 45000; // 15/03/2023
    OptionsTest().MesOptions.UnExtended = 2.5L;
    TOptionsWrapperTest w;
    // Comes after the record is filled, because the list shows the values the wrapper takes from
    // it here.
    w.Initialiser();
    // The row index is the option number, so rows must follow the sorted paths: 0 to 5 for
    // MesOptions, 6 and 7 for the two root options, 8 to 10 for TesOptions. A new option shifts
    // the numbers after it, including those used in EditionEtValeurParDefaut.
    const struct {
        const char* Chemin;
        const char* Type;
        const char* Valeur;
        bool ParDefaut;
    } cas[] = {
        {"MesOptions.MaChaine", "STRING", "", true},
        {"MesOptions.MesSemaines", "Set", "[0..2,5]", false},
        {"MesOptions.MonEnum", "TypeEnumTest", "etTroisieme", false},
        {"MesOptions.UnCardinal", "Cardinal", "0", true},
        {"MesOptions.UnExtended", "Extended", "2.5", false},
        {"MesOptions.UnInt64", "Int64", "0", true},
        {"NotreBool", "Boolean", "TRUE", false},
        {"NotreInt", "Integer", "0", true},
        {"TesOptions.TonSetOfNonType", "Set", "[]", true},
        {"TesOptions.TonSetOfType", "set of TypeEnumTest", "[etPremier, etTroisieme]", false},
        {"TesOptions.UneDate", "TDateTime", "15/03/2023", false},
    };
    // ASSERT, because the loop uses each row index as an option number.
    ASSERT_EQ(w.GetNbOptions(), int32_t(std::size(cas)));
    for (int i = 0; i < int(std::size(cas)); ++i) {
        EXPECT_EQ(w.GetStrIdentifiant(i), cas[i].Chemin);
        EXPECT_EQ(w.GetStrType(i), cas[i].Type) << cas[i].Chemin;
        EXPECT_EQ(w.GetStrValeur(i), cas[i].Valeur) << cas[i].Chemin;
        EXPECT_EQ(w.GetEstValeurParDefaut(i), cas[i].ParDefaut) << cas[i].Chemin;
    }
    EXPECT_EQ(w.GetStrDescription(6), "ce que fait ce booleen");
    // Eleven options are numbered 0 to 10, so 11 is the first number out of range.
    EXPECT_THROW(w.GetStrValeur(11), EExceptionProprieteInexistante);
}

TEST_F(OptionsFichier, EditionEtValeurParDefaut)
{
    TOptionsWrapperTest w;
    w.Initialiser();
    // 6: NotreBool, 2: MesOptions.MonEnum, 7: NotreInt.
    EXPECT_TRUE(w.EditerOptionNumero(6, nullptr));
    EXPECT_EQ(w.GetStrValeur(6), "TRUE");
    IPtr<TSaisie> saisie = New<TSaisie>();
    w.SetOptionSaisiesDiverses(saisie.get());
    // The entry works on ordinals: 2 is the third name offered, etTroisieme.
    saisie->Nouvelle = TypeValeurProp::DeInteger(2);
    w.EditerOptionNumero(2, nullptr);
    EXPECT_EQ(saisie->Titre, "Modification de MesOptions.MonEnum (TypeEnumTest)");
    EXPECT_EQ(saisie->Noms, (QStringList{"etPremier", "etSecond", "etTroisieme"}));
    EXPECT_EQ(w.GetStrValeur(2), "etTroisieme");
    // A refused entry, or one of another type, changes nothing.
    saisie->Nouvelle = TypeValeurProp::DeInteger(5);
    // The service still writes 5 into the value it was handed, so the wrapper has to go by the
    // returned false.
    saisie->Accepter = false;
    w.EditerOptionNumero(7, nullptr);
    saisie->Accepter = true;
    // Accepted this time, but a string cannot go into an Integer option. The single check below
    // covers both attempts.
    saisie->Nouvelle = TypeValeurProp::DeString("x");
    w.EditerOptionNumero(7, nullptr);
    EXPECT_EQ(w.GetStrValeur(7), "0");
    // Only Valider reaches the live record.
    EXPECT_FALSE(OptionsTest().NotreBool);
    // Carries all pending edits at once, the flipped Boolean and the enumeration.
    w.Valider();
    EXPECT_TRUE(OptionsTest().NotreBool);
    EXPECT_EQ(OptionsTest().MesOptions.MonEnum, TypeEnumTest::etTroisieme);
    w.AffecterValeurParDefautAOptionNumero(6);
    EXPECT_TRUE(w.GetEstValeurParDefaut(6));
}

TEST_F(OptionsFichier, MenuInterne)
{
    QTemporaryDir registre;
    // Sends the machine hive to a temporary directory, so that the real settings are neither read
    // nor changed.
    platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, registre.path());
    // A missing value hides the menu, just as "0" does.
    EXPECT_FALSE(TMenuKorvane::EstVisible());
    platform::EcrireValeurRegistre(platform::RucheRegistre::Machine, "Software\\Korvane\\UsageInterne",
                                   "MenuKorvane", QStringLiteral("0"));
    EXPECT_FALSE(TMenuKorvane::EstVisible());
    platform::EcrireValeurRegistre(platform::RucheRegistre::Machine, "Software\\Korvane\\UsageInterne",
                                   "MenuKorvane", QStringLiteral("1"));
    EXPECT_TRUE(TMenuKorvane::EstVisible());
    // Back to "0" first, so that the menu shown next can only come from the option that turns the
    // check off.
    platform::EcrireValeurRegistre(platform::RucheRegistre::Machine, "Software\\Korvane\\UsageInterne",
                                   "MenuKorvane", QStringLiteral("0"));
    OptionsCommunProduits().VerifRegistreMenuKorvane = false;
    EXPECT_TRUE(TMenuKorvane::EstVisible());
    // The fixture does not restore the hive, so this must be done here, before the directory is
    // deleted.
    platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, {});
}
