// Files, folders and drives on temporary trees.
#include "core/text/Fichiers.h"
#include "core/text/KorPath.h"
#include "core/object/ObjetInterfacable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace sorv;

namespace {

// Each test builds its own tree, and QTemporaryDir removes it when the object goes out of scope.
struct Arbre {
    QTemporaryDir tmp;
    QString Chemin(const QString& r) const { return tmp.path() + u'/' + r; }
    // Creates the missing parent folders first. The ASSERT leaves this helper alone, not the test
    // that called it, so such a test goes on after recording the failure.
    void Fichier(const QString& r, const QByteArray& contenu = "x")
    {
        QDir().mkpath(QFileInfo(Chemin(r)).absolutePath());
        QFile f(Chemin(r));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
};

// Adds up the steps reported through Avancer and ignores the other settings. It never asks for an
// interruption, so a copy using it runs to its end.
class TProgressionComptee : public TObjetInterfacable, public virtual IProgression {
    SORV_CLASSE(TProgressionComptee, TObjetInterfacable)
    SORV_INTERFACES(IProgression)
    TProgressionComptee() : TObjetInterfacable(false) {}
    bool EstInterrompu() override { return false; }
    void SetTexte(const QString&) override {}
    void SetTexteInfoProgression(const QString&) override {}
    void SetValeur(uint32_t) override {}
    void SetValeurMin(uint32_t) override {}
    void SetValeurMax(uint32_t) override {}
    void Avancer(uint32_t v) override { Pas += int(v); }
    void SetOptions(uint8_t) override {}
    uint8_t GetOptions() override { return 0; }
    void Afficher() override {}
    void Masquer() override {}
    int Pas = 0;
};

} // namespace

SORV_DEFINIR_CLASSE(TProgressionComptee, TObjetInterfacable, nullptr, nullptr)

TEST(Fichiers, ExistenceTailleComparaison)
{
    Arbre a;
    a.Fichier("f.txt", "abc");
    a.Fichier("g.txt", "abd");
    a.Fichier("vide1", "");
    a.Fichier("vide2", "");
    EXPECT_TRUE(TFile::Exists(a.Chemin("f.txt")));
    EXPECT_FALSE(TFile::Exists(a.tmp.path()));
    EXPECT_EQ(TFile::GetSize(a.Chemin("f.txt")), 3);
    // A missing file has size 0 and time 0.0 instead of raising an error, so a size of 0 does not
    // prove that the file exists.
    EXPECT_EQ(TFile::GetSize(a.Chemin("absent")), 0);
    EXPECT_EQ(TFile::LastWriteTime(a.Chemin("absent")), 0.0);
    EXPECT_GT(TFile::LastWriteTime(a.Chemin("f.txt")), 40000.0);
    EXPECT_GT(TFile::CreationTime(a.Chemin("f.txt")), 40000.0);
    // Both files have 3 bytes and differ in the last one, so comparing sizes alone would not be
    // enough.
    EXPECT_FALSE(TFile::SameFile(a.Chemin("f.txt"), a.Chemin("g.txt")));
    EXPECT_TRUE(TFile::SameFile(a.Chemin("vide1"), a.Chemin("vide2")));
    // Here a missing file does throw, because false would mean that two files were read and found
    // different.
    EXPECT_THROW(TFile::SameFile(a.Chemin("absent"), a.Chemin("f.txt")), EFOpenError);
    EXPECT_TRUE(TFile::Delete(a.Chemin("f.txt")));
    EXPECT_FALSE(TFile::Delete(a.Chemin("f.txt")));
}

TEST(Fichiers, NomsEtChemins)
{
    Arbre a;
    a.Fichier("ReadMe.txt");
    // The last argument adds characters to those replaced by default; the space in the next case
    // is replaced because it is listed there.
    EXPECT_EQ(TFile::ReplaceIllegalChars(QStringLiteral("a/b:c"), u'_', QString()), QStringLiteral("a_b_c"));
    EXPECT_EQ(TFile::ReplaceIllegalChars(QStringLiteral("a b"), u'_', QStringLiteral(" ")), QStringLiteral("a_b"));
    EXPECT_EQ(TDirectory::DeleteDirectoryUnauthorizedChar(QStringLiteral("a\\b/c:d*e?f\"g<h>i|")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_"));
    // Finds the entry on disk whatever the case and returns the path with its real spelling, or an
    // empty string when nothing matches.
    EXPECT_EQ(TFile::ExactFileCase(a.Chemin("readme.TXT")), a.Chemin("ReadMe.txt"));
    EXPECT_EQ(TFile::ExactFileCase(a.Chemin("autre.txt")), QString());
    EXPECT_EQ(TFile::ExpandName(QStringLiteral("base.dat")), QDir::current().absoluteFilePath("base.dat"));
    // A path with a drive letter is already complete and must not be put under the current folder,
    // even where such a path looks relative to the system.
    EXPECT_EQ(TFile::ExpandName(QStringLiteral("d:\\x\\base.dat")), QStringLiteral("d:\\x\\base.dat"));
    EXPECT_TRUE(TFile::EstCheminUNC(QStringLiteral("\\\\serveur\\partage")));
    EXPECT_FALSE(TFile::EstCheminUNC(QStringLiteral("\\x")));
    EXPECT_EQ(TDisqueInfos::PartieLecteur(QStringLiteral("c:\\temp")), QStringLiteral("c:"));
    // For a network path, server and share together play the part of the drive letter. A Unix path
    // has none.
    EXPECT_EQ(TDisqueInfos::PartieLecteur(QStringLiteral("\\\\srv\\part\\x")), QStringLiteral("\\\\srv\\part"));
    EXPECT_EQ(TDisqueInfos::PartieLecteur(QStringLiteral("/home")), QString());
}

TEST(Fichiers, NomTemporaireCreeEtTestDEcriture)
{
    Arbre a;
    const QString t = TFile::NomFichierTemporaire(a.tmp.path(), QStringLiteral("abcdef"), QStringLiteral(".xml"));
    EXPECT_TRUE(t.endsWith(QStringLiteral(".xml")));
    EXPECT_TRUE(QFileInfo(t).fileName().startsWith(QStringLiteral("abc")));
    EXPECT_TRUE(TFile::Exists(t)); // reserved: nobody else gets the name
    // The first file still exists, so the same prefix and extension must give another name. This
    // second call also creates a file, which counts below.
    EXPECT_NE(TFile::NomFichierTemporaire(a.tmp.path(), QStringLiteral("abc"), QStringLiteral(".xml")), t);
    // An empty folder means the system's temporary one, and an empty extension becomes ".tmp". The
    // file lies outside the test's tree, so it must be deleted by hand.
    const QString dansTemp = TFile::NomFichierTemporaire(QString(), QStringLiteral("t"), QString());
    EXPECT_TRUE(dansTemp.startsWith(QDir(RepertoireTemporaire()).absolutePath()));
    EXPECT_TRUE(dansTemp.endsWith(QStringLiteral(".tmp")));
    EXPECT_TRUE(TFile::Delete(dansTemp));
    EXPECT_TRUE(TFile::DroitReelDEcrireDansRepertoire(a.tmp.path()));
    // The two files are the ones reserved by the calls on this folder.
    EXPECT_EQ(TDirectory::FilesCount(a.tmp.path()), 2); // the probe left nothing
    EXPECT_FALSE(TFile::DroitReelDEcrireDansRepertoire(a.Chemin("absent")));
    // Root can write despite the permissions, so the check would fail for that user.
    if (::geteuid() != 0) {
        QDir().mkdir(a.Chemin("ro"));
        QFile::setPermissions(a.Chemin("ro"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(TFile::DroitReelDEcrireDansRepertoire(a.Chemin("ro")));
        QFile::setPermissions(a.Chemin("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(Dossiers, SuppressionRecursiveNeSuitPasLesLiens)
{
    Arbre a;
    a.Fichier("garde/precieux.txt");
    a.Fichier("cible/a.txt");
    a.Fichier("cible/sous/b.txt");
    // The link sits inside the tree to delete and points outside it. Following it would empty
    // "garde"; the link itself has to go while its target stays.
    ASSERT_EQ(::symlink(QFile::encodeName(a.Chemin("garde")).constData(),
                        QFile::encodeName(a.Chemin("cible/lien")).constData()), 0);
    EXPECT_TRUE(TDirectory::Delete(a.Chemin("cible"), true));
    EXPECT_FALSE(TDirectory::Exists(a.Chemin("cible")));
    EXPECT_TRUE(TFile::Exists(a.Chemin("garde/precieux.txt")));

    ASSERT_EQ(::symlink(QFile::encodeName(a.Chemin("garde")).constData(),
                        QFile::encodeName(a.Chemin("lien2")).constData()), 0);
    EXPECT_TRUE(TDirectory::Exists(a.Chemin("lien2"))); // followed for existence
    // The same rule when the path given is itself a link: the link is removed, not the folder it
    // leads to.
    EXPECT_TRUE(TDirectory::Delete(a.Chemin("lien2"), true));
    EXPECT_TRUE(TFile::Exists(a.Chemin("garde/precieux.txt")));

    a.Fichier("d/x.txt");
    a.Fichier("d/y.log");
    // The filter limits the deletion, so y.log remains. That is also why the non-recursive delete
    // below must refuse the folder.
    EXPECT_TRUE(TDirectory::DeleteContent(a.Chemin("d"), QStringLiteral("*.txt")));
    EXPECT_EQ(TDirectory::GetFiles(a.Chemin("d"), QStringLiteral("*.*"), true), QStringList{"y.log"});
    EXPECT_FALSE(TDirectory::Delete(a.Chemin("d"), false)); // not empty
}

TEST(Dossiers, CopieListesComptes)
{
    Arbre a;
    a.Fichier("src/un.txt");
    a.Fichier("src/data/deux.txt");
    a.Fichier("src/data/trois.bin");
    QDir().mkpath(a.Chemin("src/vide"));
    QDir().mkpath(a.Chemin("src/.cache"));
    auto prog = NewPossede<TProgressionComptee>();
    EXPECT_TRUE(TDirectory::CopyDirectory(a.Chemin("src"), a.Chemin("dst"), false, prog.get()));
    // One step for each file copied, un.txt, deux.txt and trois.bin; folders are not counted.
    EXPECT_EQ(prog->Pas, 3);
    EXPECT_TRUE(TFile::SameFile(a.Chemin("src/data/deux.txt"), a.Chemin("dst/data/deux.txt")));
    // Passing false leaves out folders without files. With true "vide" is created, but the hidden
    // ".cache" is still skipped.
    EXPECT_FALSE(TDirectory::Exists(a.Chemin("dst/vide")));
    EXPECT_TRUE(TDirectory::CopyDirectory(a.Chemin("src"), a.Chemin("dst2"), true, nullptr));
    EXPECT_TRUE(TDirectory::Exists(a.Chemin("dst2/vide")));
    EXPECT_FALSE(TDirectory::Exists(a.Chemin("dst2/.cache")));
    EXPECT_FALSE(TDirectory::CopyDirectory(a.Chemin("absent"), a.Chemin("dst3"), true, nullptr));

    QStringList dossiers = TDirectory::GetDirectories(a.Chemin("src"));
    // Sorted first because the listing order is not something to rely on.
    dossiers.sort();
    EXPECT_EQ(dossiers, (QStringList{"data", "vide"}));
    // Here false goes down into the subfolders, giving 3 files. AllFilesCount does the same with
    // true, so the two flags must not be confused.
    EXPECT_EQ(TDirectory::GetFiles(a.Chemin("src"), QStringLiteral("*.*"), false).size(), 3);
    // Counts the files directly in the folder, here un.txt alone.
    EXPECT_EQ(TDirectory::FilesCount(a.Chemin("src")), 1);
    EXPECT_EQ(TDirectory::AllFilesCount(a.Chemin("src"), QStringLiteral("*.*"), true), 3);
    // the filter selects the subfolders too: "data" is not visited
    EXPECT_EQ(TDirectory::AllFilesCount(a.Chemin("src"), QStringLiteral("*.txt"), true), 1);
    EXPECT_TRUE(TDirectory::CreateDirectory(a.Chemin("n/o/p")));
    EXPECT_FALSE(TDirectory::CreateDirectory(QString()));

    EXPECT_TRUE(TDirectory::SetReadOnly(a.Chemin("src"), true, QStringLiteral("*.*")));
    // The file lies one level down, so the change reaches subfolders too. "*.*" also matches
    // "data", which has no dot.
    EXPECT_FALSE(QFileInfo(a.Chemin("src/data/deux.txt")).permissions() & QFile::WriteOwner);
    EXPECT_TRUE(TDirectory::SetReadOnly(a.Chemin("src"), false, QStringLiteral("*.*")));
    EXPECT_TRUE(QFileInfo(a.Chemin("src/data/deux.txt")).permissions() & QFile::WriteOwner);
}

TEST(Disques, StatutEtType)
{
    Arbre a;
    a.Fichier("plein/f");
    QDir().mkpath(a.Chemin("vide"));
    // A marker text, which shows that the message is left untouched when the status is not an
    // error.
    QString message = QStringLiteral("inchange");
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(a.Chemin("plein"), &message, true), EDiskStatus::DS_DiskHasFiles);
    EXPECT_EQ(message, QStringLiteral("inchange"));
    EXPECT_TRUE(TDisqueInfos(a.Chemin("plein")).LeDisqueEstPret(nullptr));
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(a.Chemin("vide"), nullptr, false), EDiskStatus::DS_DiskIsEmpty);
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(a.Chemin("absent"), &message, true), EDiskStatus::DS_PathNotFound);
    // On an error the message ends with the path in brackets, with a slash added to it.
    EXPECT_TRUE(message.endsWith(QStringLiteral(" (") + a.Chemin("absent") + QStringLiteral("/)")));
    EXPECT_FALSE(TDisqueInfos::LeDisqueEstPret(a.Chemin("absent"), nullptr, true));
    // local file systems (overlay, tmpfs, ext4) are fixed drives
    EXPECT_EQ(TDisqueInfos::GetTypeDisque(a.tmp.path(), true), 3);
    // A path that does not exist gets a value of its own, without an exception.
    EXPECT_EQ(TDisqueInfos::GetTypeDisque(a.Chemin("absent"), true), 1);
    EXPECT_EQ(TDisqueInfos::MessageStatut(EDiskStatus::DS_UnKnown), QStringLiteral("Le disque est inaccessible."));
}

TEST(ServicesInterface, RienSansInterfaceEnregistree)
{
    EXPECT_FALSE(FabriquePatience());
    IPtr<IFichePatienceVcl> f;
    // With no factory registered the call must return quietly and leave f empty, so callers have
    // to test the pointer before using it.
    CreerPatienceSkin(nullptr, QStringLiteral("Connexion en cours ..."), 2, f);
    EXPECT_FALSE(f);
    EXPECT_FALSE(PersistanceParametresApplicatif());
}
