/*
 * Checks the trace writer through the files it leaves on disk: which lines pass the active level,
 * how they are indented and dated, and when the file appears or goes. Traces made with new are not
 * deleted by the tests; they stay reachable by name until LibererTout, which the fixture calls
 * after each test. The last test covers the network traces, whose level comes from a registry
 * reader registered as an extension, so the reader has to be in place before
 * InitialiserTracesReseau runs.
 */
#include "net/wire/TraceSimple.h"

#include "core/services/DictionnaireExtensions.h"
#include "core/object/ObjetInterfacable.h"
#include "core/services/RegistreIntf.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Opened without the Text flag, so the \r\n line ends come back as written. A file that can't be
// opened gives an empty string, the same as an empty file.
QString Lire(const QString& f)
{
    QFile q(f);
    if (!q.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(q.readAll());
}

class TraceSimple : public ::testing::Test {
protected:
    // Runs also when an ASSERT ends a test early, and before dossier is destroyed and its
    // directory removed.
    void TearDown() override { TTraceSimple::LibererTout(); }
    QTemporaryDir dossier;
    QString Fichier(const QString& nom = QStringLiteral("t.traces")) { return dossier.filePath(nom); }
};

TEST_F(TraceSimple, NiveauZeroNeCreePasDeFichier)
{
    auto* t = new TTraceSimple(QStringLiteral("T"), Fichier(), false, 9, true);
    t->Tracer(QStringLiteral("rien"), 1);
    // Control traces are on, but the level is already 0: no change, so no line and no file.
    t->Activer(0);
    t->Desactiver();
    EXPECT_FALSE(QFile::exists(Fichier()));
}

TEST_F(TraceSimple, NiveauxEtIndentation)
{
    auto* t = new TTraceSimple(QStringLiteral("T"), Fichier(), false, 9, false);
    t->Activer(1);
    t->Tracer(QStringLiteral("---> Activer"), 1);
    t->Indenter();
    t->Tracer(QStringLiteral("---> Ecoute"), 1);
    // Dropped because 9 is above the active level 1; the next line has a fitting level but a false
    // condition.
    t->Tracer(QStringLiteral("message"), 9);
    t->TracerSi(QStringLiteral("si faux"), false, 1);
    t->FormatterEtTracer(QStringLiteral("port %d"), {49600}, 1);
    t->FormatterEtTracer(QStringLiteral("mauvais %d"), {}, 1); // a bad format is swallowed
    t->Desindenter();
    t->TracerSi(QStringLiteral("<--- Activer"), true, 1);
    // Two spaces per indentation level, and the last line is back at the margin. The trace is
    // still alive here, so its lines must reach the disk without waiting for its destruction.
    EXPECT_EQ(Lire(Fichier()),
              QStringLiteral("---> Activer\r\n  ---> Ecoute\r\n  port 49600\r\n<--- Activer\r\n"));
}

TEST_F(TraceSimple, TracesDeControle)
{
    auto* t = new TTraceSimple(QStringLiteral("T"), Fichier(), false, 9, true);
    t->Activer(3);
    t->Activer(3); // unchanged: nothing
    t->Activer(0);
    t->Activer(2);
    t->Desactiver();
    EXPECT_EQ(t->NiveauActivation(), 0);
    // Only a change of level writes a line: 0 to 3, 3 to 0, 0 to 2, 2 to 0. The second Activer(3)
    // adds none, and Desactiver writes the same text as Activer(0).
    EXPECT_EQ(Lire(Fichier()), QStringLiteral("Trace activée (3).\r\nTrace désactivée.\r\n"
                                              "Trace activée (2).\r\nTrace désactivée.\r\n"));
}

TEST_F(TraceSimple, Desindenter)
{
    // A local trace, destroyed before TearDown calls LibererTout, which must by then no longer
    // hold it.
    TTraceSimple t(QStringLiteral("T"), Fichier(), false, 9, true);
    // The indentation stops at 0: were it to reach -1, the Indenter and Desindenter pair below
    // would end at -1 too.
    t.Desindenter();
    EXPECT_EQ(t.NiveauIndentation(), 0);
    t.Indenter();
    t.Desindenter();
    EXPECT_EQ(t.NiveauIndentation(), 0);
}

TEST_F(TraceSimple, LigneDateeEtDossierCree)
{
    // Neither a nor a/b exists yet; the trace has to create both.
    const QString f = dossier.filePath(QStringLiteral("a/b/c.traces"));
    auto* t = new TTraceSimple(QStringLiteral("T"), f, true, 9, false);
    // A fixed clock makes the prefix predictable; its 32 milliseconds are padded to 032 in the
    // expected line.
    t->SetHorloge([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4, 32)); });
    t->Activer(1);
    t->Indenter();
    t->Tracer(QStringLiteral("été"), 1);
    // The date comes first and the indentation after its separator, hence three spaces before the
    // text.
    EXPECT_EQ(Lire(f), QStringLiteral("07/03/2024 09:05:04:032 :   été\r\n"));
    t->Effacer();
    EXPECT_FALSE(QFile::exists(f));
}

TEST_F(TraceSimple, ParNom)
{
    // The pointer is not kept: the static calls below find the trace by its name.
    new TTraceSimple(QStringLiteral("Un"), Fichier(QStringLiteral("un")), false, 9, false);
    TTraceSimple::Activer(QStringLiteral("Un"), 2);
    TTraceSimple::Indenter(QStringLiteral("Un"));
    TTraceSimple::Tracer(QStringLiteral("Un"), QStringLiteral("a"), 2);
    TTraceSimple::Desindenter(QStringLiteral("Un"));
    TTraceSimple::FormatterEtTracer(QStringLiteral("Un"), QStringLiteral("%s"), {QStringLiteral("b")}, 2);
    // The condition is true, but level 3 is above the active 2, so nothing is written.
    TTraceSimple::TracerSi(QStringLiteral("Un"), QStringLiteral("c"), true, 3);
    // Unknown names or other case: nothing.
    TTraceSimple::Tracer(QStringLiteral("un"), QStringLiteral("x"), 0);
    TTraceSimple::Activer(QStringLiteral("Aucune"), 1);
    EXPECT_EQ(Lire(Fichier(QStringLiteral("un"))), QStringLiteral("  a\r\nb\r\n"));
    TTraceSimple::Desactiver(QStringLiteral("Un"));
    EXPECT_EQ(TTraceSimple::Trouver(QStringLiteral("Un"))->NiveauActivation(), 0);
    TTraceSimple::Effacer(QStringLiteral("Un"));
    EXPECT_FALSE(QFile::exists(Fichier(QStringLiteral("un"))));
}

class TRegistreTest : public TObjetInterfacable, public virtual ILectureRegistre {
    SORV_CLASSE(TRegistreTest, TObjetInterfacable)
    SORV_INTERFACES(ILectureRegistre)
    TRegistreTest() : TObjetInterfacable(true) {}
    int32_t LireEntier(const QString& AChemin, const QString& ANomValeur, int32_t ADefaut, uint8_t) override
    {
        // Any other path or name gets the caller's default, so reading level 2 below proves that
        // exactly this value was asked for.
        return AChemin == QStringLiteral("Software\\Korvane\\Traces") && ANomValeur == QStringLiteral("Reseau")
            ? 2
            : ADefaut;
    }
    QString LireClef(const QString&, const QString&) override { return QString(); }
    QString LireUserClef(const QString&, const QString&) override { return QString(); }
};
SORV_DEFINIR_CLASSE(TRegistreTest, TObjetInterfacable, nullptr, nullptr)

TEST_F(TraceSimple, TracesDuReseau)
{
    // The suffix is added to the executable's full path, so these traces lie beside the test
    // program and not in dossier.
    const QString exe = QCoreApplication::applicationFilePath();
    EXPECT_EQ(NomFichierTraceExecutable(QStringLiteral(".Reseau.traces")), exe + QStringLiteral(".Reseau.traces"));

    // No registry reader: level 0.
    InitialiserTracesReseau();
    TTraceSimple* r = TTraceSimple::Trouver(QStringLiteral("Reseau"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->NiveauActivation(), 0);
    EXPECT_EQ(r->NbNiveaux(), 9);
    EXPECT_TRUE(r->TraceDatee());
    EXPECT_TRUE(r->TracesControle());
    EXPECT_TRUE(r->NomFichierTrace().endsWith(QStringLiteral(".Reseau.traces")));
    TTraceSimple* f = TTraceSimple::Trouver(QStringLiteral("TraceTempsTransfertFlux"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->NbNiveaux(), 2);
    EXPECT_TRUE(f->NomFichierTrace().endsWith(QStringLiteral(".TempsTransfertFlux.traces")));
    // Frees the level 0 traces so that the second initialisation starts afresh; r and f are
    // invalid from here on, and r is looked up again.
    TTraceSimple::LibererTout();

    // The registry's level, traced as a control line (the file is removed after).
    IPtr<ILectureRegistre> reg(New<TRegistreTest>());
    TSingletonDictionnaireExtensions::AjouterExtension(ILectureRegistre::IID, reg.get());
    InitialiserTracesReseau();
    r = TTraceSimple::Trouver(QStringLiteral("Reseau"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->NiveauActivation(), 2);
    // Only the end is compared, since the line starts with the real time.
    EXPECT_TRUE(Lire(r->NomFichierTrace()).endsWith(QStringLiteral(" : Trace activée (2).\r\n")));
    // Must come before LibererTout, which ends the life of r; the temporary directory's cleanup
    // does not reach this file.
    r->Effacer();
    TTraceSimple::LibererTout();
    // The fixture does not undo the registration; left in place, the reader would give its level
    // to later initialisations in this process.
    TSingletonDictionnaireExtensions::SupprimerExtension(ILectureRegistre::IID);
}

} // namespace
