#include "app/language/FormatDRC.h"
#include "app/language/Traduction.h"
#include "tests/app/language/EnvironnementLangue.h"

#include <QFile>
#include <QProcess>

#include <atomic>
#include <thread>

using namespace sorv;
using namespace sorv::test;

namespace {

const QString SInstallationIncorrecte =
    QStringLiteral("Installation incorrecte : impossible de charger le module de ressources.");

QString Valeur(const TTableTraductions& ATable, int32_t AId, const TModuleCode* AModule)
{
    const TTraduction* t = ATable.ChercherTraduction(AId, AModule);
    return t ? t->FValeur : QStringLiteral("<absent>");
}

// Upper-cases every text.
class TMajuscules : public TObjetInterfacable, public virtual IPersonnalisationTraductions {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IPersonnalisationTraductions)
    TMajuscules() : TObjetInterfacable(true) {}
    void PersonnaliserValeur(QString& AValeur) override { AValeur = AValeur.toUpper(); }
};

class Traduction : public EnvironnementLangue {
protected:
    // Config.lng naming the module, which is attached.
    void Installer(const char* AModule)
    {
        CopierModule(AModule, QString::fromLatin1(AModule));
        EcrireConfigLng(QByteArray("Defaut=") + AModule);
        ASSERT_TRUE(ChargerModuleDeLangue({}, nullptr));
    }
};

} // namespace

TEST(ListeDRC, ValeursEtEchappements)
{
    TModuleCode module("m", {}, {});
    TTableTraductions table;
    ASSERT_TRUE(table.CreerTraduction("Unite_RS_Traduite", 0, nullptr, "texte traduit"));
    const QString drc = QStringLiteral("/* commentaire */\r\n"
                                       "#define Unite_RS_Traduite 65000\r\n"
                                       "#define Unite_RS_Code 64999\r\n"
                                       "#define Unite_RS_Echappements 64998\r\n"
                                       "#define Unite_RS_Vide 64997\r\n"
                                       "STRINGTABLE\r\nBEGIN\r\n"
                                       "\tUnite_RS_Traduite,\t\"texte du code\"\r\n"
                                       "\tUnite_RS_Code,\tL\"le code\"\r\n"
                                       "\tUnite_RS_Echappements,\t\"\\x00e9t\\x00C9 \\\"q\\\" a\\\\b\\rc\\nd\\r\\ne\\tf\"\r\n"
                                       "\tUnite_RS_Vide,\t\"\"\r\n"
                                       "END\r\n/* fin */\r\n");
    TDictionnaireTraductions::AnalyserDRC(table, drc, &module);
    // The translation keeps its text and gains the identifier.
    EXPECT_EQ(Valeur(table, 65000, &module), "texte traduit");
    EXPECT_EQ(Valeur(table, 64999, &module), "le code");
    EXPECT_EQ(Valeur(table, 64998, &module), QStringLiteral("étÉ \"q\" a\\b\r\nc\r\nd\r\netf"));
    // An empty text creates nothing.
    EXPECT_EQ(Valeur(table, 64997, &module), "<absent>");
    EXPECT_EQ(Valeur(table, 64999, ModuleCodePrincipal()), "<absent>");
    EXPECT_EQ(table.NombreArticles(), 3);
}

TEST(ListeDRC, ErreursDeLecture)
{
    TModuleCode module("m", {}, {});
    const std::pair<const char*, const char*> cas[] = {
        {"#define A 6553", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A 6a553\r\n", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A 00000\r\n", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A 99999\r\n", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A 65000\r\n\tA,\t\"sans fin", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A 65000\r\n\tA,\tpas de guillemet", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A 65000\r\n\tA,\t\"\\x12\"", "Liste de chaînes de ressources incorrecte : A"},
        {"#define A 65000\r\n\tA,\t\"\\", "Liste de chaînes de ressources incorrecte : A"},
    };
    for (const auto& [texte, message] : cas) {
        SCOPED_TRACE(texte);
        TTableTraductions table;
        try {
            TDictionnaireTraductions::AnalyserDRC(table, QString::fromUtf8(texte), &module);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
    // A name given an identifier twice.
    TTableTraductions table;
    const QString drc = QStringLiteral("#define A 65000\r\nSTRINGTABLE\r\nBEGIN\r\n\tA,\t\"a\"\r\nEND\r\n");
    TDictionnaireTraductions::AnalyserDRC(table, drc, &module);
    try {
        TDictionnaireTraductions::AnalyserDRC(table, drc, ModuleCodePrincipal());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Chaîne de ressource dupliquée A"));
    }
}

TEST(ListeDRC, LaListeCompileeDonneLesTextesDuCode)
{
    QFile f(ModuleCodePrincipal()->CheminDRC());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texte = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(texte.contains("#define ChangementDeLangue_RS_LocaleModuleDeRessources 65535\r\n"));
    TTableTraductions table;
    TDictionnaireTraductions::AnalyserDRC(table, texte, ModuleCodePrincipal());
    int32_t avecTexte = 0;
    for (const TChaineRessource& c : rs::Toutes) {
        SCOPED_TRACE(c.Nom);
        const QString texte = QString::fromUtf16(c.Texte);
        // A string empty in the code exists only when a module gives it.
        EXPECT_EQ(Valeur(table, c.Identifiant, ModuleCodePrincipal()), texte.isEmpty() ? "<absent>" : texte);
        avecTexte += texte.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(table.NombreArticles(), avecTexte);
    // Every character survives the written form.
    const QString tout = QStringLiteral("a\"b\\c\r\nd\te é€ \x01");
    TTableTraductions t2;
    TDictionnaireTraductions::AnalyserDRC(t2, EcrireDRC({{"X_RS_Tout", 100, tout}}), ModuleCodePrincipal());
    EXPECT_EQ(Valeur(t2, 100, ModuleCodePrincipal()), tout);
}

TEST(Chaines, LectureDuTexteDUnModule)
{
    TTableTraductions table;
    TDictionnaireTraductions::ChargerChaines(
        "<chaines><chaine cle=\"A\">un &amp; deux</chaine>"
        "<chaine cle=\"a\">ignor\xC3\xA9</chaine>"
        "<chaine cle=\"B&#233;\">ligne\nsuite\rfin</chaine>"
        "<chaine cle=\"Vide\"></chaine>"
        "<chaine cle=\"C\">sans fin",
        table);
    EXPECT_EQ(table.NombreArticles(), 3);
    ASSERT_TRUE(table.ChercherTraduction("a"));
    EXPECT_EQ(table.ChercherTraduction("a")->FValeur, "un & deux");
    EXPECT_EQ(table.ChercherTraduction("A")->FCle, "A");
    ASSERT_TRUE(table.ChercherTraduction(QStringLiteral("bÉ")));
    EXPECT_EQ(table.ChercherTraduction(QStringLiteral("Bé"))->FValeur, "ligne\r\nsuite\r\nfin");
    EXPECT_TRUE(table.ChercherTraduction("vide"));
    EXPECT_FALSE(table.ChercherTraduction("C"));

    TTableTraductions refus;
    EXPECT_THROW(TDictionnaireTraductions::ChargerChaines("<chaine cle=\"X\">&inconnue;</chaine>", refus), EConvertError);
}

TEST_F(Traduction, SansModuleLesTextesDuCode)
{
    IPtr<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
    ASSERT_TRUE(d);
    EXPECT_EQ(TSingletonDictionnaireTraductions::GetDictionnaire(), d);
    EXPECT_EQ(d->ValeurParIdRessource(rs::Traduction_RS_InstallationIncorrecte.Identifiant, ModuleCodePrincipal()),
              SInstallationIncorrecte);
    EXPECT_EQ(d->ValeurParCle("traduction_rs_installationincorrecte"), SInstallationIncorrecte);
    EXPECT_TRUE(d->ValeurParIdRessource(1, ModuleCodePrincipal()).isEmpty());
    // All the texts are there, but the program serves its own resources.
    EXPECT_FALSE(d->EstCharge());
    EXPECT_EQ(LoadResString(rs::Traduction_RS_InstallationIncorrecte), SInstallationIncorrecte);
    try {
        VerifierModuleRessources();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SInstallationIncorrecte);
    }
}

TEST_F(Traduction, ModuleChargeEtChangementDeLangue)
{
    Installer("fr.rcc");
    IPtr<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->EstCharge());
    EXPECT_NO_THROW(VerifierModuleRessources());
    const QString fr = QStringLiteral("Installation incorrecte (module français)");
    EXPECT_EQ(LoadResString(rs::Traduction_RS_InstallationIncorrecte), fr);
    EXPECT_EQ(d->ValeurParCle("ESSAI_RS_ACCUEIL"), QStringLiteral("Bienvenue aux élèves & professeurs"));
    EXPECT_EQ(d->ValeurParCle("Essai_RS_DeuxLignes"), QStringLiteral("première\r\nseconde"));
    // Texts the module does not translate keep the code's.
    EXPECT_EQ(LoadResString(rs::ChangementDeLangue_RS_ConfigLngIncorrect), "Fichier Config.lng incorrect");

    // To English.
    CopierModule("en.rcc", "en.rcc");
    EXPECT_TRUE(ChargerModuleDeRessources(Chemin("en.rcc"), nullptr));
    EXPECT_EQ(LoadResString(rs::Traduction_RS_InstallationIncorrecte),
              "Incorrect installation: the resource module cannot be loaded.");
    EXPECT_TRUE(d->EstCharge());

    // A module without texts is refused and English stays.
    CopierModule("vide.rcc", "vide.rcc");
    EXPECT_FALSE(ChargerModuleDeRessources(Chemin("vide.rcc"), nullptr));
    EXPECT_EQ(d->ValeurParCle("Essai_RS_Accueil"), "Welcome, pupils & teachers");
    EXPECT_EQ(ModuleCodePrincipal()->ModuleRessources()->NomFichier(), Chemin("en.rcc"));

    // Personalisation rewrites every text in place.
    IPtr<IPersonnalisationTraductions> p(New<TMajuscules>());
    d->Personnaliser(p.get());
    EXPECT_EQ(d->ValeurParCle("Essai_RS_Accueil"), "WELCOME, PUPILS & TEACHERS");
}

TEST_F(Traduction, ModuleIncompletRefuseAuDemarrage)
{
    Installer("incomplet.rcc");
    IPtr<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
    EXPECT_EQ(d->ValeurParCle("Essai_RS_Accueil"), "Bonjour");
    EXPECT_FALSE(d->EstCharge());
    EXPECT_THROW(VerifierModuleRessources(), Exception);
}

TEST_F(Traduction, DemarrageSansModule)
{
    // No Config.lng, one naming a missing module, one naming a file that is
    // no module: the program runs on its own texts and refuses to start.
    CopierModule("fr.rcc", "fr.rcc");
    EcrireOctets(Chemin("faux.rcc"), "faux");
    const std::pair<QByteArray, TNatureExecutable> cas[] = {
        {QByteArray(), TNatureExecutable::NE_SansModuleDeLangue},
        {"Defaut=absent.rcc", TNatureExecutable::NE_SansModuleDeLangue},
        {"Defaut=faux.rcc", TNatureExecutable::NE_SansModuleDeLangue},
        {"Defaut=fr.rcc", TNatureExecutable::NE_DeveloppementRoute},
    };
    for (const auto& [config, nature] : cas) {
        SCOPED_TRACE(config.constData());
        Reinitialiser();
        if (!config.isEmpty())
            EcrireConfigLng(config);
        DefinirNatureExecutable(TNatureExecutable::NE_Developpement);
        AppliquerHooksTraductionAuDemarrage();
        EXPECT_EQ(UNatureExecutable(), nature);
        if (nature == TNatureExecutable::NE_DeveloppementRoute) {
            EXPECT_NO_THROW(VerifierModuleRessources());
            continue;
        }
        try {
            VerifierModuleRessources();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), SInstallationIncorrecte);
        }
    }
    // A prepared program does not load at start.
    Reinitialiser();
    DefinirNatureExecutable(TNatureExecutable::NE_Prepare);
    AppliquerHooksTraductionAuDemarrage();
    EXPECT_EQ(UNatureExecutable(), TNatureExecutable::NE_Prepare);
    EXPECT_FALSE(ModuleCodePrincipal()->ModuleRessources());
    DefinirNatureExecutable(TNatureExecutable::NE_Developpement);
}

TEST_F(Traduction, FichierDRCEtModulesDeCode)
{
    // A package with its own list, and a developer's DRC file.
    const QString drcPaquet = Chemin("paquet.drc");
    EcrireOctets(drcPaquet, "#define Paquet_RS_Titre 65535\r\nSTRINGTABLE\r\nBEGIN\r\n\tPaquet_RS_Titre,\t\"Titre \xE9t\xE9\"\r\nEND\r\n");
    TModuleCode paquet("paquet", drcPaquet, {{65535, "titre interne"}});
    EnregistrerModuleCode(&paquet);
    const QString drcFichier = Chemin("dev.drc");
    EcrireOctets(drcFichier, "#define Dev_RS_Essai 65000\r\nSTRINGTABLE\r\nBEGIN\r\n\tDev_RS_Essai,\t\"essai\"\r\nEND\r\n");
    DefinirFichierDRC(drcFichier);

    IPtr<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
    ASSERT_TRUE(d);
    // The same identifier answers per code module.
    EXPECT_EQ(d->ValeurParIdRessource(65535, &paquet), QStringLiteral("Titre été"));
    EXPECT_EQ(d->ValeurParIdRessource(65535, ModuleCodePrincipal()), "");
    EXPECT_EQ(LoadResourceStringTranslated(65000, ModuleCodePrincipal()), "essai");
    // The code modules' own tables, the main one first.
    EXPECT_EQ(LoadStr(65535), "");
    EXPECT_EQ(LoadStr(65533), SInstallationIncorrecte);
    EXPECT_EQ(LoadStr(1), "");

    // A name in two lists stops the build; resource strings fall back on the code's texts.
    TSingletonDictionnaireTraductions::Liberer();
    EcrireOctets(drcFichier, "#define Paquet_RS_Titre 65000\r\nSTRINGTABLE\r\nBEGIN\r\n\tPaquet_RS_Titre,\t\"x\"\r\nEND\r\n");
    try {
        TSingletonDictionnaireTraductions::GetDictionnaire();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Chaîne de ressource dupliquée Paquet_RS_Titre"));
    }
    EXPECT_EQ(LoadResourceStringTranslated(65535, &paquet), "titre interne");
    RetirerModuleCode(&paquet);
}

TEST_F(Traduction, LecturesConcurrentesPendantLesChangements)
{
    Installer("fr.rcc");
    CopierModule("en.rcc", "en.rcc");
    const QString fr = QStringLiteral("Installation incorrecte (module français)");
    const QString en = QStringLiteral("Incorrect installation: the resource module cannot be loaded.");
    const int32_t id = rs::Traduction_RS_InstallationIncorrecte.Identifiant;
    ASSERT_TRUE(TSingletonDictionnaireTraductions::GetDictionnaire());
    std::atomic<bool> fin{false};
    std::atomic<int> inattendus{0};
    std::atomic<int> lectures{0};
    std::vector<std::thread> lecteurs;
    for (int i = 0; i < 4; ++i)
        lecteurs.emplace_back([&] {
            while (!fin) {
                const QString v = LoadResourceStringTranslated(id, ModuleCodePrincipal());
                if (v != fr && v != en)
                    ++inattendus;
                ++lectures;
            }
        });
    for (int i = 0; i < 20; ++i)
        ChargerModuleDeRessources(Chemin(i % 2 ? "fr.rcc" : "en.rcc"), nullptr);
    while (lectures < 100)
        std::this_thread::yield();
    fin = true;
    for (auto& t : lecteurs)
        t.join();
    EXPECT_EQ(inattendus, 0);
    EXPECT_EQ(LoadResString(rs::Traduction_RS_InstallationIncorrecte), fr);
    // Off the main thread no counted reference is handed out.
    IPtr<IDictionnaireTraductions> ailleurs;
    std::thread([&] { ailleurs = TSingletonDictionnaireTraductions::GetDictionnaire(); }).join();
    EXPECT_FALSE(ailleurs);
}

TEST_F(Traduction, LeProgrammeNeDemarreQuAvecUnModuleComplet)
{
    CopierModule("fr.rcc", "fr.rcc");
    CopierModule("incomplet.rcc", "incomplet.rcc");
    struct Cas {
        QByteArray config;
        QStringList lignes;
    };
    const Cas cas[] = {
        {{}, {"message Installation incorrecte : impossible de charger le module de ressources.", "finaliser", "fin"}},
        {"Defaut=incomplet.rcc",
         {"message Installation incorrecte : impossible de charger le module de ressources.", "finaliser", "fin"}},
        {"Defaut=fr.rcc", {"lancer service=0", "Installation incorrecte (module français)", "finaliser", "fin"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.config.constData());
        QFile::remove(Chemin("Config.lng"));
        if (!c.config.isEmpty())
            EcrireOctets(Chemin("Config.lng"), c.config);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("INVOCATION_ID");
        p.setProcessEnvironment(env);
        p.start(SORV_APP_TEST_HELPER, {"langue", FDossier.path()});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        QStringList lignes = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        lignes.removeAll("application qt");
        EXPECT_EQ(lignes, c.lignes);
    }
}
