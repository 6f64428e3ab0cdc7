/*
 * Runs real Unix programs through ExecuterEtAttendre and checks its result, the files left on disk
 * and the calls made on a waiting indicator. True means that the program started and ended in
 * time, whatever its exit code. The indicator is shown once and hidden once, even when the program
 * cannot start.
 */
#include "core/system/Processus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

struct Indicateur : IIndicateurAttente {
    QList<bool> affichages;
    int etapes = 0;
    void Afficher(bool v) override { affichages.append(v); }
    void Etape() override { ++etapes; }
};

TEST(Processus, ArgumentsSansShell)
{
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    // Shell syntax in an argument is a plain file name, never run.
    const QString nom = QStringLiteral("a b;touch pirate $(id)");
    ASSERT_TRUE(ExecuterEtAttendre("/usr/bin/touch", {nom}, d.path(), 10000));
    EXPECT_TRUE(QFile::exists(d.filePath(nom)));
    EXPECT_FALSE(QFile::exists(d.filePath("pirate")));
}

TEST(Processus, DelaiDepasseArreteLeProgramme)
{
    Indicateur ind;
    // The sleep lasts far longer than the delay, so the wait has to be cut short, with or without
    // an indicator.
    EXPECT_FALSE(ExecuterEtAttendre("/bin/sleep", {"30"}, QString(), 50, &ind));
    EXPECT_FALSE(ExecuterEtAttendre("/bin/sleep", {"30"}, QString(), 50));
    EXPECT_EQ(ind.affichages, (QList<bool>{true, false}));
    EXPECT_GT(ind.etapes, 0);
}

TEST(Processus, IndicateurSansDelaiAttendLaFin)
{
    Indicateur ind;
    // With an indicator, a delay of 0 still waits for the end instead of expiring at once.
    EXPECT_TRUE(ExecuterEtAttendre("/bin/true", {}, QString(), 0, &ind));
    EXPECT_EQ(ind.affichages, (QList<bool>{true, false}));
    EXPECT_TRUE(ExecuterEtAttendre("/bin/false", {}, QString(), DelaiInfini)); // its exit code is not looked at
}

TEST(Processus, EchecDeDemarrage)
{
    Indicateur ind;
    EXPECT_FALSE(ExecuterEtAttendre("/nexiste/pas", {}, QString(), 1000, &ind));
    EXPECT_EQ(ind.affichages, (QList<bool>{true, false}));
    EXPECT_FALSE(ExecuterEtAttendre(QString(), {}, QString(), 1000));
}

TEST(Processus, ElevationParLaCommandeReglee)
{
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    const QString ancienne = CommandeElevation();
    // The elevation command receives the program and its arguments as a list.
    SetCommandeElevation("/usr/bin/env");
    // EXPECT rather than ASSERT: a failure must not leave the test before the shared command is
    // restored below.
    EXPECT_TRUE(ExecuterEtAttendre("/usr/bin/touch", {d.filePath("eleve")}, QString(), 10000, nullptr, "runas"));
    SetCommandeElevation(ancienne);
    EXPECT_TRUE(QFile::exists(d.filePath("eleve")));
}

} // namespace
