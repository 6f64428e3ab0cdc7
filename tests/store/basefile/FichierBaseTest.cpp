// A base on disk: create, open with falling-back modes, write, append and
// replay commands, save a copy, flush, close; failures keep the old file.
#include "tests/store/basefile/BaseFichierTestCommun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using M = TypeModeOuvertureFichier;

// Runs one base against a real file in a temporary folder made for each test, and checks the
// result on disk through a second environment that has only the path in common with the first.
// Tests that write start by creating the file; adding an article then changes the table in memory,
// and the bytes on disk follow only when the base is written or serialised commands are appended.
// The class here records the lock callbacks as text, so a test can compare their order and modes
// with a list.
class TVerrouillageTest : public TObjetInterfacable, public virtual IGestionResultatVerrouillageFichier {
public:
    SORV_CLASSE(TVerrouillageTest, TObjetInterfacable)
    SORV_INTERFACES(IGestionResultatVerrouillageFichier)
    TVerrouillageTest() : TObjetInterfacable(true) {}
    void Echec(TNetBase*, M AMode, M ASuivant, IFichierNetBase*) override
    {
        // Modes are logged as integers: exclusive refused with read-only next gives "echec 3 puis
        // 1".
        FJournal << QStringLiteral("echec %1 puis %2").arg(int(AMode)).arg(int(ASuivant));
    }
    void Succes(TNetBase*, M AMode) override { FJournal << QStringLiteral("succes %1").arg(int(AMode)); }
    QStringList FJournal;
};
SORV_DEFINIR_CLASSE(TVerrouillageTest, TObjetInterfacable, nullptr, nullptr)

QByteArray Contenu(const QString& AChemin)
{
    QFile f(AChemin);
    // A file that cannot be opened gives a marker rather than empty bytes, so a lost file never
    // compares equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

struct FichierBase : ::testing::Test {
    // Declared first so that it is destroyed last: the environment is gone before the folder is
    // removed. The path below is also built from it.
    QTemporaryDir dossier;
    // Must stay ahead of env, whose initialiser reads this pointer. Tests keep using it to reach
    // the file object.
    TPersonnalisationFichier* perso = New<TPersonnalisationFichier>();
    TEnvironnementNet env{0, perso};
    QString nom = dossier.filePath(QStringLiteral("ecole.test"));

    TNetBaseTest* base() { return env.base; }
    TTableArticles* table() { return env.baseXi->Articles(); }

    void Creer()
    {
        // One mode is offered, so there is nothing to fall back to. The result is dropped because
        // a refused creation throws, as the failed creation test expects.
        IPtr<IResultat> r;
        base()->NouvelleBase(nom, {M::GOF_LectureEcriture}, nullptr, nullptr, 0, 0, 0, nullptr, r);
    }
    void Ajouter(const char* ANom, int32_t AAge)
    {
        // The article goes through the persistence object handed out by the table, and this opens
        // the work session that a later successful write closes.
        IPtr<IPersistanceXi> p;
        table()->GetPersistance(p);
        TArticleNet a = env.Article(ANom, AAge);
        p->Creer(&a);
    }
    // A fresh base of the same kind opens the file and answers its articles.
    QStringList Relire(const QString& AChemin)
    {
        // Local to the call, so this second base is gone before the test goes on to write or
        // compare the file again.
        TEnvironnementNet autre{0, New<TPersonnalisationFichier>()};
        IPtr<IResultat> r;
        // Read-only, because the first base may still hold the same file for reading and writing.
        // A refused open throws, so it cannot pass for an empty list.
        autre.base->Ouvrir(AChemin, {M::GOF_LectureSeule}, nullptr, 0, 0, 0, nullptr, r);
        QStringList n;
        std::vector<Cardinal> numeros;
        autre.baseXi->Articles()->GetNumerosArticles(numeros);
        for (Cardinal i : numeros) {
            TArticleNet a;
            autre.baseXi->Articles()->Lire(i, a);
            n << QStringLiteral("%1:%2").arg(a.Nom).arg(a.Age);
        }
        return n;
    }
};

TEST_F(FichierBase, CreateWriteAndOpenAgain)
{
    Creer();
    EXPECT_TRUE(base()->EstChargee());
    EXPECT_EQ(base()->NomFichier(), QFileInfo(nom).absoluteFilePath());
    EXPECT_EQ(base()->ModeOuverture(), M::GOF_LectureEcriture);
    EXPECT_TRUE(Contenu(nom).startsWith(EnteteFichierSorv()));

    Ajouter("Ana", 30);
    Ajouter("Bo", 7);
    // The session marks changes not yet written: open after the two additions, closed once the
    // write succeeds.
    EXPECT_TRUE(base()->SessionDeTravail()->EstOuverte());
    IPtr<IResultat> r;
    EXPECT_TRUE(base()->Ecrire(nullptr, nullptr, r));
    EXPECT_EQ(r, nullptr);
    EXPECT_FALSE(base()->SessionDeTravail()->EstOuverte());
    // A single entry in the folder shows that the write left no working file behind.
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList({"ecole.test"}));
    EXPECT_EQ(Relire(nom), QStringList({"Ana:30", "Bo:7"}));
}

TEST_F(FichierBase, OpeningFallsBackToTheNextModeWhileTheFileIsHeld)
{
    Creer();
    // The base must let go of the file first, or its own handle would compete with the one opened
    // below.
    base()->Fermer();
    auto* verrou = New<TVerrouillageTest>();
    // Holds a reference for the whole test, since the journal is read after the open has returned.
    IPtr<IGestionResultatVerrouillageFichier> garde(verrou);
    {
        // A shared read-write handle is enough to refuse the exclusive mode, yet it lets the
        // read-only one through.
        TFluxFichier autreProcessus(nom, M::GOF_LectureEcriture);
        IPtr<IResultat> r;
        base()->Ouvrir(nom, {M::GOF_LectureEcritureExclusive, M::GOF_LectureSeule}, nullptr, 0, 0, 0, verrou, r);
    }
    EXPECT_EQ(verrou->FJournal, QStringList({"echec 3 puis 1", "succes 1"}));
    EXPECT_EQ(base()->ModeOuverture(), M::GOF_LectureSeule);
    EXPECT_TRUE(base()->EstChargee());
}

TEST_F(FichierBase, OpeningRefusals)
{
    IPtr<IResultat> r;
    struct Cas {
        const char* nom;
        QByteArray contenu; // empty: no file
        const char* message;
    };
    QByteArray ulterieure = EnteteFichierSorv();
    ulterieure[4 + 256 + 8] = 4; // release 4: 3.0.4
    const Cas cas[] = {
        {"missing", {}, "Le fichier n'existe pas !"},
        {"unknown signature", Hex("1234 0101"), "Fichier invalide"},
        {"newer base", ulterieure, "Lecture de base ultérieure impossible"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString chemin = dossier.filePath(QString::fromLatin1(c.nom).replace(' ', '_') + ".test");
        if (!c.contenu.isEmpty()) {
            // The block ends before the open below, so the destructor has already flushed and
            // closed the file.
            QFile f(chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contenu);
        }
        try {
            base()->Ouvrir(chemin, {M::GOF_LectureSeule}, nullptr, 0, 0, 0, nullptr, r);
            ADD_FAILURE() << "opened";
        } catch (EExceptionNet& e) {
            EXPECT_EQ(e.GetResultat()->GetMessage(), QString::fromUtf8(c.message));
        }
    }
    // Held exclusively: "used by another process".
    Creer();
    // Creation leaves the base holding the file, which would make the exclusive open on the next
    // line fail.
    base()->Fermer();
    TFluxFichier tenu(nom, M::GOF_LectureEcritureExclusive);
    try {
        base()->Ouvrir(nom, {M::GOF_LectureSeule}, nullptr, 0, 0, 0, nullptr, r);
        ADD_FAILURE() << "opened";
    } catch (EExceptionNet& e) {
        EXPECT_EQ(e.GetResultat()->GetMessage(), "Le fichier est utilisé par un autre processus");
    }
}

TEST_F(FichierBase, CommandsAppendedAreReplayedAtTheNextOpen)
{
    Creer();
    Ajouter("Ana", 30);
    IPtr<IResultat> r;
    base()->Ecrire(nullptr, nullptr, r);
    const Cardinal n = table()->NumeroParIdent(1);
    TArticleNet a;
    table()->Lire(n, a);
    a.Age = 31;
    // Changes the table only; the image on disk still says 30, so a 31 read back later can only
    // come from the command.
    table()->Modifier(n, a);
    auto* c = New<TCommandeModificationArticle>(base()->Articles(), TypeNetCommande::M, n);
    // The actions decide where a command goes; this one marks it for the file.
    c->FActions = {TypeActionCommandeSerialisee::ACS_EcritureDansFichier};
    Possede<TCommandeModification> garde(c);
    TypeCommandeSerialisee s;
    base()->LectureEcritureCommandes()->SerialiserCommande(c, s);
    // Copied after serialising, so both carry the same bytes and differ only in their actions.
    TypeCommandeSerialisee ignoree = s;
    ignoree.Actions = {TypeActionCommandeSerialisee::ACS_DiffusionClient};

    IFichierNetBase* fichier = base()->GetFichierNetBase();
    const qint64 avant = QFileInfo(nom).size();
    fichier->EcrireCommandes({s, ignoree}, r);
    EXPECT_TRUE(fichier->CommandesEcrites());
    // The file grows by one command, not two. The size on disk is compared only after the flush,
    // which also clears the flag for written commands.
    EXPECT_EQ(fichier->GetTaille(), avant + s.Flux.size()) << "only the commands for the file";
    base()->Flush();
    EXPECT_FALSE(fichier->CommandesEcrites());
    EXPECT_EQ(QFileInfo(nom).size(), avant + s.Flux.size());

    EXPECT_EQ(Relire(nom), QStringList({"Ana:31"}));

    // A new image drops the commands.
    base()->Ecrire(nullptr, nullptr, r);
    // The size returns exactly to its earlier value because the age has a fixed width: 31 takes as
    // many bytes as 30.
    EXPECT_EQ(QFileInfo(nom).size(), avant);
}

TEST_F(FichierBase, AFailedWriteLeavesTheOldBaseIntact)
{
    Creer();
    Ajouter("Ana", 30);
    IPtr<IResultat> r;
    base()->Ecrire(nullptr, nullptr, r);
    const QByteArray avant = Contenu(nom);
    Ajouter("Bo", 7);
    // The hook is static and shared by all tests, so it must be reset below. EXPECT_THROW catches
    // any exception, so the reset is reached even if the wrong type is thrown.
    TFichierReseau::FAvantRenommage = [](const QString&) { throw EWriteError(QStringLiteral("disque plein")); };
    EXPECT_THROW(base()->Ecrire(nullptr, nullptr, r), EExceptionEcritureFichier);
    TFichierReseau::FAvantRenommage = nullptr;
    EXPECT_EQ(Contenu(nom), avant);
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList({"ecole.test"}));
    // The base goes on with its file.
    EXPECT_TRUE(base()->GetFichierNetBase()->EstValide());
    // Bo stayed in memory through the failure, so a plain second write is enough to save both
    // articles.
    EXPECT_TRUE(base()->Ecrire(nullptr, nullptr, r));
    EXPECT_EQ(Relire(nom), QStringList({"Ana:30", "Bo:7"}));
}

TEST_F(FichierBase, AFailedCreationKeepsTheOldFile)
{
    Creer();
    Ajouter("Ana", 30);
    IPtr<IResultat> r;
    base()->Ecrire(nullptr, nullptr, r);
    // Without this close the exclusive handle below could not be taken.
    base()->Fermer();
    const QByteArray avant = Contenu(nom);
    {
        // The block frees this handle before the contents are compared; while it is held, reading
        // could give the absent marker.
        TFluxFichier tenu(nom, M::GOF_LectureEcritureExclusive);
        TEnvironnementNet autre{0, New<TPersonnalisationFichier>()};
        EXPECT_ANY_THROW(autre.base->NouvelleBase(nom, {M::GOF_LectureEcriture}, nullptr, nullptr, 0, 0, 0, nullptr, r));
        EXPECT_FALSE(autre.base->EstChargee());
    }
    EXPECT_EQ(Contenu(nom), avant);
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList({"ecole.test"}));
}

TEST_F(FichierBase, SaveACopyUnderAnotherName)
{
    Creer();
    Ajouter("Ana", 30);
    QFile annexe(dossier.filePath("ecole.notes"));
    ASSERT_TRUE(annexe.open(QIODevice::WriteOnly));
    annexe.write("notes");
    annexe.close();

    IPtr<IResultat> r;
    // The path differs from the base's own only in case, so the refusal shows a comparison that
    // ignores case. It comes back as a result, not as an exception.
    base()->EnregistrerUneCopieSous(nom.toUpper().replace("ECOLE.TEST", "Ecole.TEST"), false, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "Appel EnregistrerUneCopieSous avec même fichier que la base source");

    const QString copie = dossier.filePath("copie.test");
    // The listed extension brings the side file along under the new name: ecole.notes becomes
    // copie.notes.
    base()->EnregistrerUneCopieSous(copie, {QStringLiteral(".notes")}, false, false, true, r);
    EXPECT_EQ(r, nullptr) << (r ? r->GetMessage().toStdString() : "");
    EXPECT_EQ(Relire(copie), QStringList({"Ana:30"}));
    EXPECT_EQ(Contenu(dossier.filePath("copie.notes")), "notes");
    // The base itself still works on its own file, its items still bound.
    IPtr<IPersistanceXi> p;
    table()->GetPersistance(p);
    // The cast turns the item into the same interface type, so the two addresses can be compared.
    EXPECT_EQ(p.get(), static_cast<IPersistanceXi*>(base()->Articles()));
    EXPECT_EQ(base()->NomFichier(), QFileInfo(nom).absoluteFilePath());
}

TEST_F(FichierBase, ASaveWhoseItemsFailedIsNotTakenForAGoodOne)
{
    Creer();
    Ajouter("Ana", 30);
    // An article with this name fails to write. The write then returns false with a result, unlike
    // the failed rename, which throws.
    Ajouter("!ECHEC", 1);
    IPtr<IResultat> r;
    EXPECT_FALSE(base()->Ecrire(nullptr, nullptr, r));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "Erreur écriture base");

    const QString copie = dossier.filePath("copie.test");
    base()->EnregistrerUneCopieSous(copie, false, r);
    ASSERT_TRUE(r) << "the copy's failure is reported";
    EXPECT_FALSE(QFileInfo::exists(copie)) << "an incomplete copy is removed";

    // An append that could not be made does not ask for a flush.
    IFichierNetBase* fichier = base()->GetFichierNetBase();
    fichier->Fermer();
    // Even an empty list throws once the file object is closed, and the flag must stay false.
    EXPECT_THROW(fichier->EcrireCommandes({}, r), Exception);
    EXPECT_FALSE(fichier->CommandesEcrites());
}

TEST_F(FichierBase, ClosingEmptiesTheBaseAndForgetsItsName)
{
    Creer();
    Ajouter("Ana", 30);
    // Drops the events of the creation and the addition, so the list below holds those of the
    // close alone.
    env.evenements.clear();
    base()->Fermer();
    EXPECT_EQ(env.evenements, QStringList({"AvantFermetureBase", "ChargementBaseChange", "NomBaseChange"}));
    EXPECT_TRUE(base()->NomFichier().isEmpty());
    EXPECT_EQ(table()->GetNombreArticles(), 0);
    EXPECT_FALSE(base()->EstChargee());
}

TEST_F(FichierBase, UserParameterFileNames)
{
    base()->SetNomFichierDirect(dossier.filePath("ecole.test"));
    // The folder is the base name without its extension. The numbers are padded hexadecimal of 2,
    // 8 and 2 digits: 0x2A gives 0000002A.
    EXPECT_EQ(base()->NomFichierParametresUtilisateur(1, 0x2A, 0),
              dossier.filePath("ecole/UTILISATEURS/01_0000002A_00.util"));
    EXPECT_EQ(base()->NomFichierImpression(0xAB, 7, 2), dossier.filePath("ecole/UTILISATEURS/AB_00000007_02.imp"));
}

TEST_F(FichierBase, FileObjectNames)
{
    TFichierNetBase* f = perso->FFichierBase;
    IPtr<IResultat> r;
    // With true the extension is taken from the name. With false, below, the current one is kept,
    // so autre.dat becomes autre.test.
    f->SetNomFichier(dossier.filePath("base.dat"), true, r);
    EXPECT_EQ(f->GetExtension(), ".dat");
    EXPECT_EQ(f->GetNomComplet(), dossier.filePath("base.dat"));
    f->SetExtension(QStringLiteral(".test"));
    f->SetNomFichier(dossier.filePath("autre.dat"), false, r);
    EXPECT_EQ(f->GetNomComplet(), dossier.filePath("autre.test"));
    // An empty name is ignored and the previous one stays.
    f->SetNomFichier(QString(), false, r);
    EXPECT_EQ(f->GetNomComplet(), dossier.filePath("autre.test"));
    EXPECT_THROW(f->EcrireCommandes({}, r), Exception) << "no open file";
    EXPECT_TRUE(f->Supprimer()) << "nothing to delete";
}

} // namespace
} // namespace sorv
