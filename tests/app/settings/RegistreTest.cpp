/*
 * Checks registry access and window placement against a registry kept in files under a temporary
 * folder. The fixture points the user and machine hives at two subfolders, then sets the
 * application's root path, which the session values and stored placements build on. Placement
 * tests drive a fake window: one call saves its rectangle as a text value, another reads that
 * value back and either applies it or moves the window to a default position. Some tests write
 * through the platform layer or straight into the hive file, to set up states the
 * application-level calls would not produce.
 */
#include "app/settings/ObjRegistre.h"
#include "platform/RegistreFichiers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;
using platform::RucheRegistre;

namespace {

class Registre : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both hives are redirected before InitialiserRegistre, so whatever it or a test body
        // touches lies inside the temporary folder.
        platform::DefinirDossierRegistre(RucheRegistre::Utilisateur, dir.filePath("hkcu"));
        platform::DefinirDossierRegistre(RucheRegistre::Machine, dir.filePath("hklm"));
        InitialiserRegistre(TypeVersion::Create({5, 1, 3, 7}, "A"));
    }
    void TearDown() override
    {
        // Runs while dir still exists, since the fixture's members are destroyed after TearDown;
        // the overrides outlive the fixture object and must not keep pointing into its folder.
        platform::DefinirDossierRegistre(RucheRegistre::Utilisateur, {});
        platform::DefinirDossierRegistre(RucheRegistre::Machine, {});
    }
    QTemporaryDir dir;
};

// In-memory window of fixed size 200 x 100. It records what is asked of it, so a test can tell a
// placement that was applied (applique) from a plain move (position).
class FenetreTest : public TFenetrePlacable {
public:
    QString NomClasse() const override { return "TFicheTest"; }
    bool LirePlacement(TypePlacementFenetre& p) override { p = placement; return true; }
    bool AppliquerPlacement(const TypePlacementFenetre& p) override { placement = p; applique = true; return true; }
    int32_t Largeur() const override { return 200; }
    int32_t Hauteur() const override { return 100; }
    void Deplacer(int32_t g, int32_t h) override { position = {g, h}; }
    TypeGeometrieEcrans Ecrans() const override { return ecrans; }
    std::optional<TypeRectangle> FichePrincipale() const override { return principale; }
    std::optional<TypeRectangle> Proprietaire() const override { return proprietaire; }

    // Rectangles are left, top, right, bottom: this one is 200 wide and 100 high, matching Largeur
    // and Hauteur.
    TypePlacementFenetre placement{false, {10, 20, 210, 120}};
    bool applique = false;
    // Stays at -1, -1 until Deplacer is called, which shows that a window was not moved.
    std::pair<int32_t, int32_t> position{-1, -1};
    // Primary screen of 1000 x 800 with a second one to its left, so valid left coordinates go
    // down to -1000 and the whole desktop is 2000 wide.
    TypeGeometrieEcrans ecrans{1000, 800, {-1000, 0, 1000, 800}, {{0, 0, 1000, 800}, {-1000, 0, 0, 800}}};
    std::optional<TypeRectangle> principale, proprietaire;
};

} // namespace

TEST_F(Registre, ValeursEtSessionSousLaRacine)
{
    EXPECT_EQ(RacineRegistre(), QStringLiteral("Software\\Korvane\\A\\5.1\\"));
    TRegistre& r = *RegistreApplication();
    r.EcrireClef("Software\\Korvane\\Traces", "Nom", "valeur; avec, signes / et \\");
    EXPECT_EQ(r.LireClef("Software\\Korvane\\Traces", "Nom"), "valeur; avec, signes / et \\");
    EXPECT_FALSE(r.WasError());
    EXPECT_EQ(r.LireUserClef("Software\\Korvane\\Traces", "Nom"), QString()); // the other hive
    EXPECT_TRUE(r.WasError());
    EXPECT_EQ(r.ErrorMessage(), QStringLiteral("OpenKey failed for path \"Software\\Korvane\\Traces\""));
    // The path now exists but the name does not, which gives a different message from the missing
    // path above.
    EXPECT_EQ(r.LireClef("Software\\Korvane\\Traces", "Autre"), QString());
    EXPECT_EQ(r.ErrorMessage(), QStringLiteral("Key \"Autre\" not found in path \"Software\\Korvane\\Traces\""));

    EXPECT_EQ(LireValeurSession("MAJ Automatique"), QString());
    EcrireValeurSession("MAJ Automatique", "1");
    EXPECT_EQ(LireValeurSession("MAJ Automatique"), "1");
    EXPECT_EQ(r.LireUserClef("Software\\Korvane\\A\\5.1\\Session", "MAJ Automatique"), "1");
    EXPECT_TRUE(QFile::exists(dir.filePath("hkcu/HKEY_CURRENT_USER.ini")));
}

TEST_F(Registre, EcritureImpossible)
{
    // A regular file stands where a parent folder is needed, so the hive's folder cannot be
    // created, whatever the user's rights.
    QFile(dir.filePath("bloque")).open(QIODevice::WriteOnly);
    platform::DefinirDossierRegistre(RucheRegistre::Utilisateur, dir.filePath("bloque/sous"));
    TRegistre& r = *RegistreApplication();
    r.EcrireUserClef("Software\\X", "K", "V");
    EXPECT_TRUE(r.WasError());
    EXPECT_EQ(r.ErrorMessage(), QStringLiteral("CreateKey failed for path \"Software\\X\""));
}

TEST_F(Registre, LireEntierDuPosteEtDefauts)
{
    TRegistre& r = *RegistreApplication();
    // With the path absent the caller's default 7 comes back, and the message differs from the one
    // LireClef gives for a missing path.
    EXPECT_EQ(r.LireEntier("Software\\Korvane\\Traces", "Reseau", 7, 2), 7);
    EXPECT_EQ(r.ErrorMessage(), QStringLiteral("Échec à l'ouverture de la clé de registre "
                                               "\"Software\\Korvane\\Traces\". Erreur #2"));
    platform::EcrireValeurRegistre(RucheRegistre::Machine, "Software\\Korvane\\Traces", "Reseau", 3);
    platform::EcrireValeurRegistre(RucheRegistre::Machine, "Software\\Korvane\\Traces", "Texte", "abc");
    // A successful read also clears the message left by the failed one before it.
    EXPECT_EQ(r.LireEntier("Software\\Korvane\\Traces", "Reseau", 7, 0), 3);
    EXPECT_EQ(r.ErrorMessage(), QString());
    EXPECT_EQ(r.LireEntier("Software\\Korvane\\Traces", "Absente", -1, 1), -1);
    EXPECT_EQ(r.ErrorMessage(), QStringLiteral("Key \"Absente\" not found in path \"Software\\Korvane\\Traces\""));
    // A value that is present but not a number gives the default too.
    EXPECT_EQ(r.LireEntier("Software\\Korvane\\Traces", "Texte", 9, 0), 9);
    EXPECT_EQ(GetLectureRegistre(), nullptr); // registered by the application, not here
}

TEST_F(Registre, PlacementSauveEtRestaure)
{
    FenetreTest f;
    f.placement = {true, {-900, 50, -500, 300}};
    // The list names the subkeys under Windows, and the suffix is appended to the class name to
    // form the value's name. The text holds the maximised flag, then top, left, bottom, right, an
    // order unlike that of the rectangle's own fields.
    SauverPositionFenetre(f, {"Relais", "Pages"}, "_2");
    EXPECT_EQ(RegistreApplication()->LireUserClef("Software\\Korvane\\A\\5.1\\Windows\\Relais\\Pages",
                                                  "TFicheTest_2"),
              "1;50;-900;300;-500");
    // A fresh window with another placement, so the values checked below can only come from the
    // registry.
    FenetreTest g;
    EXPECT_TRUE(RestaurerPositionFenetre(g, poScreenCenter, {"Relais", "Pages"}, "_2"));
    EXPECT_TRUE(g.placement.Maximisee);
    EXPECT_EQ(g.placement.Normale, (TypeRectangle{-900, 50, -500, 300}));
}

TEST_F(Registre, PlacementsStockesIgnoresOuAppliques)
{
    struct Cas {
        const char* valeur;
        bool applique;
    };
    // Fields are flag, top, left, bottom, right. The third case spans -900 to -100 across, within
    // the second screen. The fourth is refused because of its top at -5000, even though its bottom
    // edge, 100, falls within the primary screen's height.
    const QList<Cas> cas = {
        {"1;10;10;500;600", true},           // maximised, whatever the rectangle
        {"0;10;10;500;600", true},           // on the primary screen
        {"0;10;-900;500;-100", true},        // on the second screen
        {"0;-5000;0;100;100", false},        // off every screen
        {"0;10;10;500", false},              // four fields
        {"0;10;x;500;600", false},           // not a number
        {"0,10,10,500,600", false},          // other separator
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.valeur);
        RegistreApplication()->EcrireUserClef("Software\\Korvane\\A\\5.1\\Windows", "TFicheTest", c.valeur);
        FenetreTest f;
        EXPECT_EQ(RestaurerPositionFenetre(f, poScreenCenter, {}, {}), c.applique);
        EXPECT_EQ(f.applique, c.applique);
        if (!c.applique) {
            // A refused value falls back to the requested poScreenCenter: (1000 - 200) / 2 = 400
            // and (800 - 100) / 2 = 350.
            EXPECT_EQ(f.position, (std::pair<int32_t, int32_t>{400, 350}));
        }
    }
}

TEST_F(Registre, PositionsParDefaut)
{
    struct Cas {
        int32_t position;
        bool principale, proprietaire;
        std::pair<int32_t, int32_t> attendu;
    };
    // The desktop centre uses the total width without adding its left edge: (2000 - 200) / 2 =
    // 900. The main form gives -1500 + (1000 - 200) / 2 = -1100, raised to -1000, and the owner
    // 100 + (300 - 200) / 2 = 150. A missing owner falls back to the main form, and a missing main
    // form to the primary screen.
    const QList<Cas> cas = {
        {poScreenCenter, false, false, {400, 350}},
        {poDesktopCenter, false, false, {900, 350}},
        {poMainFormCenter, true, false, {-1000, 25}},  // raised to the desktop's left
        {poMainFormCenter, false, false, {400, 350}},
        {poOwnerFormCenter, true, true, {150, 125}},
        {poOwnerFormCenter, true, false, {-1000, 25}},
        {2, false, false, {0, 0}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.position);
        FenetreTest f;
        if (c.principale)
            f.principale = TypeRectangle{-1500, 0, -500, 150};
        if (c.proprietaire)
            f.proprietaire = TypeRectangle{100, 100, 400, 250};
        // Nothing is stored under this subkey, so the call answers false although it does move the
        // window.
        EXPECT_FALSE(RestaurerPositionFenetre(f, c.position, {"Absente"}, {}));
        EXPECT_EQ(f.position, c.attendu);
    }
    // Position 0 leaves the window where it is, unlike 2 in the table above, which moves it to the
    // origin.
    FenetreTest f;
    EXPECT_FALSE(RestaurerPositionFenetre(f, 0, {}, {}));
    EXPECT_EQ(f.position, (std::pair<int32_t, int32_t>{-1, -1}));
}

// A settings file whose value states a serialized variant of many gigabytes
// (a damaged file) is not read, and nothing is allocated for it; a text
// value that looks like one is written and read back as text.
TEST_F(Registre, UnFichierQuiAnnonceUnVariantEnormeNEstPasLu)
{
    const QString fichier = platform::FichierRegistre(RucheRegistre::Utilisateur);
    ASSERT_EQ(platform::EcrireValeurRegistre(RucheRegistre::Utilisateur, "Software\\Korvane", "Texte",
                                             QStringLiteral("@Variant(\\0\\0\\0\\x7f)")),
              platform::ResultatRegistre::Ok);
    QVariant v;
    ASSERT_EQ(platform::LireValeurRegistre(RucheRegistre::Utilisateur, "Software\\Korvane", "Texte", v),
              platform::ResultatRegistre::Ok);
    EXPECT_EQ(v.toString(), QStringLiteral("@Variant(\\0\\0\\0\\x7f)"));
    // Opening with WriteOnly truncates, so the hand-written text replaces the whole hive file,
    // including the value stored above.
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Software/Korvane]\nVersion=5.2\nV=@Variant(\\0\\0\\0\\fQByteArray\\0\\xff\\xff\\xff\\xfe\\0\\0\\0\\x6\\xec\\xc0\\0\\x12)\n");
    f.close();
    // Version is well formed in the file, yet it is reported absent: one oversized value makes the
    // whole file unread, not just its own entry.
    EXPECT_EQ(platform::LireValeurRegistre(RucheRegistre::Utilisateur, "Software\\Korvane", "Version", v),
              platform::ResultatRegistre::CleAbsente);
    // Writing is refused as well, and the caller learns it from the result.
    EXPECT_EQ(platform::EcrireValeurRegistre(RucheRegistre::Utilisateur, "Software\\Korvane", "Version", "6"),
              platform::ResultatRegistre::EchecEcriture);
}
