#include "app/files/FichierAtomique.h"
#include "platform/FichiersReguliers.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/FichiersEssai.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace sorv;
using essai::SurDisquePlein;
using platform::TLectureFichier;
using namespace std::chrono_literals;

namespace {

QByteArray Lire(const QString& f)
{
    return essai::LireFichier(f);
}

void Ecrire(const QString& f, const QByteArray& b)
{
    ASSERT_TRUE(essai::EcrireFichier(f, b));
}

bool EstFifo(const QString& f)
{
    struct stat s {};
    return ::lstat(QFile::encodeName(f).constData(), &s) == 0 && S_ISFIFO(s.st_mode);
}

class FichierAtomique : public ::testing::Test {
protected:
    QString Chemin(const char* ANom) const { return dir.filePath(QString::fromUtf8(ANom)); }
    void Fifo(const char* ANom) { ASSERT_EQ(::mkfifo(QFile::encodeName(Chemin(ANom)).constData(), 0600), 0); }
    void Lien(const QString& ACible, const char* ANom) { ASSERT_TRUE(QFile::link(ACible, Chemin(ANom))); }
    // The folder's entries but the ones the test made itself.
    QStringList Entrees() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
};

} // namespace

// The old content stays whole, the answer is false and names the file and
// the cause, and no temporary file is left.
TEST_F(FichierAtomique, UnDisquePleinGardeLAncienContenu)
{
    const QString f = Chemin("parametres.xcfg");
    Ecrire(f, "ancien contenu");
    QString erreur;
    const bool ok = SurDisquePlein([&] { return EcrireFichierAtomique(f, QByteArray(600, 'n'), {}, &erreur); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Lire(f), "ancien contenu");
    EXPECT_TRUE(erreur.contains(f)) << erreur.toStdString();
    EXPECT_TRUE(erreur.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << erreur.toStdString();
    EXPECT_EQ(Entrees(), QStringList{"parametres.xcfg"});

    // A new file that could not be written is not made either.
    EXPECT_FALSE(SurDisquePlein([&] { return EcrireFichierAtomique(Chemin("neuf"), "x"); }));
    EXPECT_EQ(Entrees(), QStringList{"parametres.xcfg"});
    // With room again, the same write goes through, with its permissions.
    ASSERT_TRUE(EcrireFichierAtomique(f, "nouveau", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup));
    EXPECT_EQ(Lire(f), "nouveau");
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0640u);
}

// Only an absent target or a regular file is replaced, through a link too,
// which stays a link; anything else is refused and left as it was.
TEST_F(FichierAtomique, SeulUnFichierOrdinaireEstRemplace)
{
    Ecrire(Chemin("cible"), "ancien");
    Lien(Chemin("cible"), "lien");
    Lien(QStringLiteral("cible"), "lienRelatif");
    Fifo("fifo");
    Lien(Chemin("fifo"), "lienFifo");
    Lien(Chemin("lienFifo"), "lienLienFifo");
    QDir().mkpath(Chemin("dossier"));
    Lien(Chemin("dossier"), "lienDossier");
    // Never the system's own devices: a writer that follows the link would
    // replace them. A null device of the test's own where the system lets
    // it be made (root), a FIFO otherwise.
    if (::mknod(QFile::encodeName(Chemin("null")).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        Fifo("null");
    Lien(Chemin("null"), "lienNull");
    Lien(Chemin("boucle"), "boucle");

    for (const char* nom : {"lien", "lienRelatif"}) {
        SCOPED_TRACE(nom);
        ASSERT_TRUE(EcrireFichierAtomique(Chemin(nom), nom));
        EXPECT_EQ(QFileInfo(Chemin(nom)).symLinkTarget(), Chemin("cible"));
        EXPECT_EQ(Lire(Chemin("cible")), nom);
    }
    for (const char* nom : {"fifo", "lienFifo", "lienLienFifo", "lienDossier", "lienNull", "dossier", "boucle"}) {
        SCOPED_TRACE(nom);
        QString erreur;
        EXPECT_FALSE(EcrireFichierAtomique(Chemin(nom), "refusé", {}, &erreur));
        EXPECT_FALSE(erreur.isEmpty());
    }
    EXPECT_TRUE(EstFifo(Chemin("fifo")));
    struct stat null {};
    ASSERT_EQ(::lstat(QFile::encodeName(Chemin("null")).constData(), &null), 0);
    EXPECT_FALSE(S_ISREG(null.st_mode));
    EXPECT_EQ(null.st_size, 0);
    EXPECT_TRUE(QFileInfo(Chemin("dossier")).isDir());
    EXPECT_TRUE(QDir(Chemin("dossier")).isEmpty());
    QString erreur;
    EcrireFichierAtomique(Chemin("lienFifo"), "refusé", {}, &erreur);
    EXPECT_EQ(erreur, Chemin("fifo") + QStringLiteral(" n'est pas un fichier ordinaire, il n'est pas remplacé"));
    EXPECT_EQ(Entrees().size(), 11); // no temporary file left

    // A link that leads nowhere yet: its target is made.
    Lien(Chemin("absent"), "lienAbsent");
    ASSERT_TRUE(EcrireFichierAtomique(Chemin("lienAbsent"), "créé"));
    EXPECT_EQ(Lire(Chemin("absent")), "créé");
    EXPECT_TRUE(QFileInfo(Chemin("lienAbsent")).isSymLink());
}

TEST_F(FichierAtomique, LectureBorneeDUnFichierOrdinaire)
{
    Ecrire(Chemin("petit"), "0123456789");
    Fifo("fifo");
    Lien(QStringLiteral("/dev/zero"), "zero");
    Lien(Chemin("fifo"), "lienFifo");
    QDir().mkpath(Chemin("dossier"));
    const struct {
        const char* Nom;
        qint64 Max;
        TLectureFichier Attendu;
        QByteArray Contenu;
    } cas[] = {
        {"petit", 10, TLectureFichier::Lu, "0123456789"},
        {"petit", 9, TLectureFichier::TropGrand, {}},
        {"absent", 10, TLectureFichier::Absent, {}},
        {"fifo", 10, TLectureFichier::NonRegulier, {}}, // no writer: a blocking read would wait for ever
        {"lienFifo", 10, TLectureFichier::NonRegulier, {}},
        {"zero", 10, TLectureFichier::NonRegulier, {}}, // endless
        {"dossier", 10, TLectureFichier::NonRegulier, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        QByteArray contenu = "avant";
        QString erreur;
        EXPECT_EQ(platform::LireFichierRegulier(Chemin(c.Nom), c.Max, contenu, &erreur), c.Attendu);
        EXPECT_EQ(contenu, c.Contenu);
        EXPECT_EQ(erreur.isEmpty(), c.Attendu == TLectureFichier::Lu || c.Attendu == TLectureFichier::Absent);
    }
}

// Each file set aside keeps its own name: none replaces an earlier one. The
// entry moves, not what a link points to.
TEST_F(FichierAtomique, UnFichierMisDeCoteNeRemplaceJamaisUnAutre)
{
    const QString f = Chemin("relais.xcfg");
    const QString aside = f + QStringLiteral(".illisible");
    const QStringList noms{aside, aside + QStringLiteral(".2"), aside + QStringLiteral(".3")};
    for (const QString& attendu : noms) {
        Ecrire(f, attendu.toUtf8());
        EXPECT_EQ(platform::MettreDeCote(f, aside), attendu);
        EXPECT_FALSE(QFileInfo::exists(f));
    }
    for (const QString& n : noms)
        EXPECT_EQ(Lire(n), n.toUtf8());
    Fifo("fifo");
    Lien(Chemin("fifo"), "relais.xcfg");
    EXPECT_EQ(platform::MettreDeCote(f, aside), aside + QStringLiteral(".4"));
    EXPECT_TRUE(QFileInfo(aside + QStringLiteral(".4")).isSymLink());
    EXPECT_TRUE(EstFifo(Chemin("fifo")));
    EXPECT_EQ(platform::MettreDeCote(Chemin("absent"), aside), QString());
}

TEST_F(FichierAtomique, CopieEntiereOuRien)
{
    Ecrire(Chemin("source"), QByteArray(200000, 's'));
    Ecrire(Chemin("copie"), "ancienne");
    EXPECT_FALSE(SurDisquePlein(
        [&] { return platform::CopierFichier(Chemin("source"), Chemin("copie"), QFileDevice::ReadOwner); }));
    EXPECT_EQ(Lire(Chemin("copie")), "ancienne");
    ASSERT_TRUE(platform::CopierFichier(Chemin("source"), Chemin("copie"), QFileDevice::ReadOwner));
    EXPECT_EQ(Lire(Chemin("copie")), Lire(Chemin("source")));
    Fifo("fifo");
    QString erreur;
    EXPECT_FALSE(platform::CopierFichier(Chemin("fifo"), Chemin("autre"), QFileDevice::ReadOwner, &erreur));
    EXPECT_EQ(erreur, Chemin("fifo") + QStringLiteral(" n'est pas un fichier ordinaire"));
    QDir().mkpath(Chemin("dossier"));
    EXPECT_FALSE(platform::CopierFichier(Chemin("source"), Chemin("dossier"), QFileDevice::ReadOwner));
    EXPECT_TRUE(QDir(Chemin("dossier")).isEmpty());
}

// An addition reaches the disk whole or not at all; a file made for it goes.
TEST_F(FichierAtomique, AjoutEntierOuRien)
{
    const QString f = Chemin("stats.log");
    auto ajout = [](qint64 ATaille) { return ATaille == 0 ? QByteArray("entete\n") : QByteArray("suite\n"); };
    const auto droits = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_FALSE(SurDisquePlein([&] { return platform::AjouterAuFichier(f, ajout, droits); }));
    EXPECT_FALSE(QFileInfo::exists(f));
    ASSERT_TRUE(platform::AjouterAuFichier(f, ajout, droits));
    ASSERT_TRUE(platform::AjouterAuFichier(f, ajout, droits));
    EXPECT_FALSE(SurDisquePlein([&] { return platform::AjouterAuFichier(f, ajout, droits); }));
    EXPECT_EQ(Lire(f), "entete\nsuite\n");
    Fifo("fifo");
    EXPECT_FALSE(platform::AjouterAuFichier(Chemin("fifo"), ajout, droits));
    EXPECT_TRUE(EstFifo(Chemin("fifo")));
}

// The same content with the same permissions is not written again (the
// settings at each stop): no new file, no sync; only its time moves.
TEST_F(FichierAtomique, UnContenuInchangeNEstPasReecrit)
{
    const QString f = Chemin("relais.xcfg");
    auto inode = [&] {
        struct stat s {};
        ::stat(QFile::encodeName(f).constData(), &s);
        return std::pair{s.st_ino, s.st_mode & 0777};
    };
    ASSERT_TRUE(EcrireFichierAtomique(f, "contenu"));
    const auto premier = inode();
    {
        QFile q(f);
        ASSERT_TRUE(q.open(QIODevice::ReadWrite));
        ASSERT_TRUE(q.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(SurDisquePlein([&] { return EcrireFichierAtomique(f, "contenu"); }));
    EXPECT_EQ(inode(), premier);
    EXPECT_GT(QFileInfo(f).lastModified(), QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    const struct {
        QByteArray Contenu;
        QFileDevice::Permissions Droits;
        unsigned Mode;
    } cas[] = {
        {"contenu", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, 0640},
        {"autre!!", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, 0640},
    };
    for (const auto& c : cas) {
        const auto avant = inode();
        ASSERT_TRUE(EcrireFichierAtomique(f, c.Contenu, c.Droits));
        EXPECT_NE(inode().first, avant.first);
        EXPECT_EQ(inode().second, c.Mode);
        EXPECT_EQ(Lire(f), c.Contenu);
    }
}

// A second program clearing the temporary files of the same file over and
// over (a second relay, the configuration tool or a journal starting on the
// same folder) while this one saves it, each save paused between its sync
// and its rename as a preemption there would: no save is taken for a
// leftover, with O_TMPFILE and where the file system refuses it. A true
// leftover still goes.
class SauvegardeContreUnBalayeur : public FichierAtomique, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        platform::DefinirCrochetAvantMiseEnPlace({});
        platform::SimulerSansFichierAnonyme(false);
    }
};

TEST_P(SauvegardeContreUnBalayeur, AucuneSauvegardeNEstPerdue)
{
    platform::SimulerSansFichierAnonyme(GetParam());
    const QString f = Chemin("relais.xcfg");
    Ecrire(f, "premier");
    Ecrire(Chemin("relais.xcfg.Rest01"), "reste d'une sauvegarde interrompue");
    QProcess balayeur;
    balayeur.start(SORV_APP_TEST_HELPER, {"balayeur", dir.path(), "relais.xcfg"});
    ASSERT_TRUE(balayeur.waitForStarted());
    while (!balayeur.canReadLine() && balayeur.waitForReadyRead(20000)) {
    }
    ASSERT_EQ(balayeur.readLine().trimmed(), "pret 1");
    EXPECT_EQ(Entrees(), QStringList{"relais.xcfg"});

    platform::DefinirCrochetAvantMiseEnPlace([](const QString&) { std::this_thread::sleep_for(20ms); });
    int perdues = 0;
    QString erreur;
    for (int i = 1; i <= 50; ++i) {
        const QByteArray contenu = "sauvegarde " + QByteArray::number(i) + '\n' + QByteArray(4000, 'x');
        if (!platform::RemplacerFichier(f, contenu, QFileDevice::ReadOwner | QFileDevice::WriteOwner, &erreur) ||
            Lire(f) != contenu)
            ++perdues;
    }
    platform::DefinirCrochetAvantMiseEnPlace({});
    // Its creation too is never taken for a leftover, nor replaces an
    // entry.
    const QString neuf = Chemin("neuf.xcfg");
    EXPECT_TRUE(platform::CreerFichier(neuf, "neuf", QFileDevice::ReadOwner));
    balayeur.kill();
    balayeur.waitForFinished();
    EXPECT_EQ(perdues, 0) << erreur.toStdString();
    EXPECT_EQ(Entrees(), (QStringList{"neuf.xcfg", "relais.xcfg"}));
}

INSTANTIATE_TEST_SUITE_P(FichierAtomique, SauvegardeContreUnBalayeur, ::testing::Values(false, true),
                         [](const auto& AInfo) { return AInfo.param ? "SansFichierAnonyme" : "FichierAnonyme"; });

// A creation puts its file in place only where no entry of that name is,
// even one that appears between its write and its placing: the entry found
// stays as it is, and nothing of the creation is left.
TEST_F(FichierAtomique, UneCreationNeRemplaceRien)
{
    for (const bool sans : {false, true}) {
        SCOPED_TRACE(sans ? "sans O_TMPFILE" : "O_TMPFILE");
        platform::SimulerSansFichierAnonyme(sans);
        const QString f = Chemin("unite.service");
        ASSERT_TRUE(platform::CreerFichier(f, "créé", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(Lire(f).toStdString(), "créé");
        struct stat s {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &s), 0);
        EXPECT_EQ(s.st_mode & 0777, 0600u);
        QString erreur;
        EXPECT_FALSE(platform::CreerFichier(f, "second", QFileDevice::ReadOwner, &erreur));
        EXPECT_EQ(erreur.toStdString(), (f + QStringLiteral(" existe déjà")).toStdString());
        EXPECT_EQ(Lire(f).toStdString(), "créé");
        ASSERT_TRUE(QFile::remove(f));

        // A link, even to nowhere, is an entry: never followed.
        Lien(Chemin("absent"), "unite.service");
        EXPECT_FALSE(platform::CreerFichier(f, "suivi", QFileDevice::ReadOwner));
        EXPECT_FALSE(QFileInfo::exists(Chemin("absent")));
        ASSERT_TRUE(QFile::remove(f));

        platform::DefinirCrochetAvantMiseEnPlace([&](const QString& ACible) {
            EXPECT_EQ(ACible, f);
            Ecrire(f, "intrus");
        });
        EXPECT_FALSE(platform::CreerFichier(f, "en retard", QFileDevice::ReadOwner, &erreur));
        platform::DefinirCrochetAvantMiseEnPlace({});
        EXPECT_EQ(erreur.toStdString(), (f + QStringLiteral(" existe déjà")).toStdString());
        EXPECT_EQ(Lire(f).toStdString(), "intrus");
        EXPECT_EQ(Entrees().join(u' ').toStdString(), "unite.service");
        ASSERT_TRUE(QFile::remove(f));
    }
    platform::SimulerSansFichierAnonyme(false);
}
