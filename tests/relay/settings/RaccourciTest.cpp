/*
 * Checks how a title, a program and its arguments become a .desktop file: the file name drawn from
 * the title, the two levels of escaping, then the file itself in a desktop folder of the test's
 * own. Creation is tried with good names, a name already present, refused names and places that
 * have no folder.
 */
#include "relay/settings/Raccourci.h"
#include "tests/relay/support/BureauEssai.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorv {
namespace {

// The name is cut first and judged afterwards: "x\.profile" leaves ".profile", refused as a hidden
// file, and "fin:" leaves nothing.
TEST(Raccourci, FileNamesFromTitles)
{
    const struct {
        const char* titre;
        const char* nom; // empty: refused
    } cas[] = {
        {"Connexion au serveur Lycee", "Connexion au serveur Lycee.desktop"},
        {"C:\\Users\\x\\Raccourci", "Raccourci.desktop"}, // after the last "\" or ":"
        {"serveur:principal", "principal.desktop"},
        {"a/b", ""},
        {"../../etc/x", ""},
        {".cache", ""},
        {"x\\.profile", ""},
        {"fin:", ""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(NomFichierRaccourci(QString::fromUtf8(c.titre)), QString::fromUtf8(c.nom)) << c.titre;
}

TEST(Raccourci, ValuesAndCommandLineAreEscaped)
{
    // A line break becomes a backslash and a letter, so "Exec=" stays inside the value instead of
    // starting a key.
    EXPECT_EQ(EchapperValeurDesktop(QStringLiteral("a\nExec=x\\y\tz\r")), QStringLiteral("a\\nExec=x\\\\y\\tz\\r"));
    EXPECT_EQ(LigneExecDesktop(QStringLiteral("/opt/sorv relais/sorv"), {QStringLiteral("srv01"), QStringLiteral("1")}),
              QStringLiteral("\"/opt/sorv relais/sorv\" \"srv01\" \"1\""));
    // Inside quotes: " ` $ \ escaped, % doubled; then the value's own escaping.
    EXPECT_EQ(LigneExecDesktop(QStringLiteral("p"), {QStringLiteral("a\"b`c$d\\e%f")}),
              QStringLiteral("\"p\" \"a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\""));
}

// The shortcut code makes the desktop folder itself.
struct Dossier : essai::BureauEssai {
    Dossier() : BureauEssai(false) {}
};

TEST(Raccourci, CreatedOnceThenLeftUntouched)
{
    Dossier d;
    // Stops the test before anything is written if place 0 is not the test's own desktop.
    ASSERT_EQ(DossierRaccourcis(0), d.bureau);
    EXPECT_EQ(CreerRaccourci(QStringLiteral("Sorv"), QStringLiteral("/opt/sorv"), {QStringLiteral("x")}, QString(),
                             QStringLiteral("Relais"), QStringLiteral("/opt"), 0, QStringLiteral("Outils")),
              RaccourciCree);
    const QString chemin = d.bureau + QStringLiteral("/Outils/Sorv.desktop");
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\nName=Sorv\nComment=Relais\n"
                             "Exec=\"/opt/sorv\" \"x\"\nPath=/opt\nTerminal=false\n"));
    f.close();
    // Same title and folder but another program: the call reports the existing file and leaves its
    // content alone.
    EXPECT_EQ(CreerRaccourci(QStringLiteral("Sorv"), QStringLiteral("/autre"), {}, QString(), QString(), QString(), 0,
                             QStringLiteral("Outils")),
              RaccourciExistant);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/opt/sorv"));
}

TEST(Raccourci, RefusedNamesAndPlacesWithoutAFolder)
{
    Dossier d;
    EXPECT_EQ(CreerRaccourci(QStringLiteral("a/b"), QStringLiteral("/p"), {}, {}, {}, {}, 0, {}), RaccourciEchec);
    EXPECT_EQ(CreerRaccourci(QStringLiteral("x"), QStringLiteral("/p"), {}, {}, {}, {}, 0, QStringLiteral("../..")),
              RaccourciEchec);
    // Quick launch and "send to" have no folder here: nothing to do.
    EXPECT_EQ(CreerRaccourci(QStringLiteral("x"), QStringLiteral("/p"), {}, {}, {}, {}, 1, {}), RaccourciCree);
    EXPECT_EQ(CreerRaccourci(QStringLiteral("x"), QStringLiteral("/p"), {}, {}, {}, {}, 2, {}), RaccourciCree);
    // The refusals also come before the desktop folder is made, so none of the four calls leaves a
    // trace.
    EXPECT_FALSE(QFileInfo::exists(d.bureau));
}

} // namespace
} // namespace sorv
