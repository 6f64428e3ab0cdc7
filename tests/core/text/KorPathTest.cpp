/*
 * Checks how paths are joined, matched against wildcards, tested for existence and expanded from
 * environment variables. Windows and Unix forms are both expected to work whatever the platform.
 * The file tests work in a temporary directory that removes itself, and the variable test changes
 * the process environment and restores it at the end.
 */
#include "core/text/KorPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

TEST(KorPath, Make)
{
    // An absolute second part replaces the folder, whether it starts with a drive, a slash or a
    // network share.
    EXPECT_EQ(TPath::Make("C:\\Dossier", "D:\\autre.txt"), QStringLiteral("D:\\autre.txt"));
    EXPECT_EQ(TPath::Make("/var/lib", "/etc/x.conf"), QStringLiteral("/etc/x.conf"));
    EXPECT_EQ(TPath::Make("/var/lib", "\\\\serveur\\partage\\f"), QStringLiteral("\\\\serveur\\partage\\f"));
    EXPECT_EQ(TPath::Make("/var/lib", "nom.txt"), QStringLiteral("/var/lib/nom.txt"));
    // A folder that already ends in a slash must not get a second one.
    EXPECT_EQ(TPath::Make("/var/lib/", "nom.txt"), QStringLiteral("/var/lib/nom.txt"));
    EXPECT_EQ(TPath::Make("", "nom.txt"), QStringLiteral("nom.txt"));
    // The last argument asks for a resolved absolute path: /var/lib/../x becomes /var/x.
    EXPECT_EQ(TPath::Make("/var/lib", "../x", true), QStringLiteral("/var/x"));
    EXPECT_TRUE(QDir::isAbsolutePath(TPath::Make("rel", "x", true)));
}

TEST(KorPath, Correspondent)
{
    // Wildcards count on either side, and case is ignored.
    const struct { const char* a; const char* b; bool attendu; } cas[] = {
        {"*.tmp", "a.tmp", true},
        {"a.tmp", "*.tmp", true},
        {"a?c", "abc", true},
        {"a*c", "abd", false},
        {"ABC", "abc", true},
        {"abc", "abd", false},
        // A name is not a prefix match of a longer one...
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        // ...unless what lies beyond is stars.
        {"abc*", "abc", true},
        {"a*z", "abcz", true},
        {"", "", true},
        {"/tmp/x/*.log", "/tmp/x/a.log", true},
        {"dossier/a.txt", "a.txt", true}, // one side without folder: names only
    };
    for (const auto& c : cas)
        EXPECT_EQ(TPath::Correspondent(c.a, c.b), c.attendu) << c.a << " ~ " << c.b;
}

TEST(KorPath, ExistsEtTemporaire)
{
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    const QString f = d.filePath("f.txt");
    // filePath only builds the name; the file appears once it is opened for writing.
    EXPECT_FALSE(TPath::Exists(f));
    QFile fichier(f);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.close();
    EXPECT_TRUE(TPath::Exists(f));
    EXPECT_TRUE(TPath::Exists(d.path()));
    EXPECT_FALSE(TPath::Exists(QString()));
    EXPECT_TRUE(RepertoireTemporaire().endsWith(u'/'));
}

TEST(KorPath, SubstituerVariables)
{
    qputenv("SORV_TEST_VAR", "/donnees");
    // Clears any inherited value, since the next checks need an undefined name, which must stay in
    // the text unchanged.
    qunsetenv("SORV_TEST_ABSENTE");
    EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("%SORV_TEST_VAR%/x"), QStringLiteral("/donnees/x"));
    EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("%SORV_TEST_ABSENTE%/x"), QStringLiteral("%SORV_TEST_ABSENTE%/x"));
    EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("50%"), QStringLiteral("50%"));
    // The first percent sign stays as text and the second opens the name.
    EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("%%SORV_TEST_VAR%"), QStringLiteral("%/donnees"));
    qunsetenv("SORV_TEST_VAR");
}

} // namespace
