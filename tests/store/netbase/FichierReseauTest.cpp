// The base file stream: sharing modes as locks, creation with a backup that
// never loses the previous file, and identification of a file's formatter
// class by its first two bytes.
#include "tests/store/netbase/NetBaseTestCommun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace sorv {
namespace {

using M = TypeModeOuvertureFichier;

// Gives each test its own temporary folder, deleted with the fixture, so files and locks of one
// test cannot reach another.
struct FichierReseau : ::testing::Test {
    QTemporaryDir dossier;
    QString Chemin(const char* ANom) const { return dossier.filePath(QString::fromLatin1(ANom)); }
    void Ecrire(const QString& AChemin, const QByteArray& AOctets)
    {
        QFile f(AChemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AOctets);
    }
    // A missing file gives a marker text, which keeps it distinct from an empty file.
    QByteArray Contenu(const QString& AChemin)
    {
        QFile f(AChemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
    // Sorted by name, so that a comparison with the expected list also reveals leftover backup or
    // temporary files.
    QStringList Fichiers() const { return QDir(dossier.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(FichierReseau, SharingModes)
{
    const QString nom = Chemin("base.dat");
    Ecrire(nom, "x");
    // (held open in, then opened in, accepted)
    struct Cas {
        M premier;
        M second;
        bool accepte;
    };
    // Each open's access must be granted by the other's sharing, both ways.
    const Cas cas[] = {
        {M::GOF_LectureSeule, M::GOF_LectureSeule, true},
        {M::GOF_LectureSeule, M::GOF_LectureEcriture, true},  // the reader lets others write
        {M::GOF_LectureEcriture, M::GOF_LectureSeule, true},
        {M::GOF_LectureEcriture, M::GOF_Aucun, false},        // mode 0 denies writes, a writer is there
        {M::GOF_LectureEcriture, M::GOF_LectureEcriture, false},
        {M::GOF_LectureEcritureExclusive, M::GOF_LectureSeule, false},
        {M::GOF_LectureSeule, M::GOF_LectureEcritureExclusive, false},
        {M::GOF_Aucun, M::GOF_LectureSeuleExclusive, true},   // both read-only denying writes
        {M::GOF_LectureSeuleExclusive, M::GOF_LectureSeule, true},
        {M::GOF_Aucun, M::GOF_LectureEcriture, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << int(c.premier) << " then " << int(c.second));
        // Held until the end of the iteration, then closed, so each pair starts from an unlocked
        // file. Both opens come from this process, so the locks must also conflict within one
        // process.
        TFluxFichier premier(nom, c.premier);
        // The second stream is a temporary, closed as soon as the check is over.
        if (c.accepte)
            EXPECT_NO_THROW(TFluxFichier(nom, c.second));
        else
            EXPECT_THROW(TFluxFichier(nom, c.second), EFichierVerrouille);
    }
    // Modes 0 and 4 open read-only.
    TFluxFichier lecture(nom, M::GOF_LectureSeuleExclusive);
    // Writing to a read-only stream reports 0 bytes written and does not throw.
    EXPECT_EQ(lecture.Write("y", 1), 0);
}

TEST_F(FichierReseau, MissingAndUnopenableFiles)
{
    // The fourth argument decides what happens to an absent file: false refuses it here, true
    // creates it further down.
    EXPECT_THROW(TFichierReseau(Chemin("absent.dat"), M::GOF_LectureEcriture, nullptr, false, false, false),
                 EFCreateError);
    // No failure branch is needed, since the check above already proves the throw; this one looks
    // at the message, which gives the absolute path.
    try {
        TFichierReseau(Chemin("absent.dat"), M::GOF_LectureEcriture, nullptr, false, false, false);
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Impossible de créer le fichier " + QDir(dossier.path()).absoluteFilePath("absent.dat"));
    }
    {
        // The block closes the stream before the content and permissions are examined.
        TFichierReseau cree(Chemin("nouveau.dat"), M::GOF_LectureEcriture, nullptr, true, false, false);
        EXPECT_TRUE(cree.FichierAccessible());
        cree.Formatter()->WriteInteger(5);
    }
    EXPECT_EQ(Contenu(Chemin("nouveau.dat")), Hex("05000000"));
    EXPECT_EQ(QFile::permissions(Chemin("nouveau.dat")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "only the owner reads a base file";
    QDir(dossier.path()).mkdir("dossier");
    // A folder exists but cannot be opened as a file, and it must give an open error and not a
    // lock error.
    EXPECT_THROW(TFluxFichier(Chemin("dossier"), M::GOF_LectureSeule), EFOpenError);
    TFichierReseau memoire(new TMemoryStream, true, nullptr);
    EXPECT_FALSE(memoire.FichierAccessible()) << "not a file on disk";
}

TEST_F(FichierReseau, CreationWithBackupReplacesTheFileOnlyOnceTheNewOneIsOpen)
{
    const QString nom = Chemin("base.dat");
    Ecrire(nom, "ancien contenu");
    {
        TFichierReseau f(nom, M::GOF_LectureEcriture, nullptr, false, true, false);
        // The new stream starts empty: the old content is neither kept nor readable through it.
        EXPECT_EQ(f.Flux()->GetSize(), 0);
        f.Formatter()->WriteString(QStringLiteral("neuf"));
    }
    EXPECT_EQ(Contenu(nom), Hex("04000000 6E657566"));
    EXPECT_EQ(Fichiers(), QStringList({"base.dat"})) << "no backup or temporary file is left";

    // Held exclusively elsewhere: the creation fails and the file is untouched.
    {
        // Fails at the lock, which must happen before anything is replaced. The two checks after
        // the block confirm the same bytes and no extra file.
        TFluxFichier tenu(nom, M::GOF_LectureEcritureExclusive);
        EXPECT_THROW(TFichierReseau(nom, M::GOF_LectureEcriture, nullptr, false, true, true), EFichierVerrouille);
    }
    EXPECT_EQ(Contenu(nom), Hex("04000000 6E657566"));
    EXPECT_EQ(Fichiers(), QStringList({"base.dat"}));

    // A copy of another file's stream is in place before the rename.
    TMemoryStream* source = new TMemoryStream(QByteArray("copie"));
    TFichierReseau depuis(source, true, nullptr);
    {
        TFichierReseau copie(&depuis, nom, M::GOF_LectureEcriture, false, true, false);
        // The copied bytes are already in the new file and the position is back at the start,
        // ready for reading.
        EXPECT_EQ(copie.Flux()->GetPosition(), 0);
    }
    EXPECT_EQ(Contenu(nom), "copie");
    EXPECT_EQ(Fichiers(), QStringList({"base.dat"}));
}

// Formatter class that accepts a single signature and notes each one it is asked about. The list
// is borrowed, so it must outlive the object, and two instances may share it to show the order of
// the questions.
struct TClasseTest : TClasseNetFormatter {
    TClasseTest(const char* ANom, uint16_t ASignature, QList<uint16_t>* AVues)
        : FNom(ANom), FSignature(ASignature), FVues(AVues)
    {
    }
    QString Nom() const override { return QString::fromLatin1(FNom); }
    bool Accepte(uint16_t ASignature, const QString&, IBinaryFormatter*) const override
    {
        // Noted before the answer, so refusals are visible too.
        FVues->append(ASignature);
        return ASignature == FSignature;
    }
    uint8_t NumeroFormat() const override { return 7; }
    TNetFormatter* CreerSurFormatter(IBinaryFormatter* AFormatter) const override
    {
        return New<TNetFormatterTest>(AFormatter);
    }
    TNetFormatter* CreerPourFichier(IFichierNetBase*) const override { return nullptr; }
    const char* FNom;
    uint16_t FSignature;
    QList<uint16_t>* FVues;
};

TEST_F(FichierReseau, IdentificationBySignature)
{
    QList<uint16_t> vues;
    // Two classes accept the same signature, so only their order in the list can decide between
    // them.
    const TClasseTest a("A", 0x5A5A, &vues), b("B", 0x5A5A, &vues), zero("Z", 0, &vues);
    IPtr<IListeNetFormatterClass> liste(New<TListeNetFormatterClass>(&a, QList<const TClasseNetFormatter*>{&a, &b}));
    const TClasseNetFormatter* classe = nullptr;
    TypeVersion version;
    uint8_t numero = 0;

    // Two bytes of signature, then three of version: 03 01 02 gives 3.1.2. The bytes after them do
    // not affect the result.
    Ecrire(Chemin("base.dat"), Hex("5A5A 030102 FFFF"));
    EXPECT_EQ(liste->FormatFichier(Chemin("base.dat"), classe, version, numero), 1);
    EXPECT_EQ(classe, &a) << "the first class that accepts wins";
    EXPECT_EQ(version, TypeVersion::Create({3, 1, 2}));
    EXPECT_EQ(numero, 7);

    Ecrire(Chemin("autre.dat"), Hex("1234 030102"));
    EXPECT_EQ(liste->FormatFichier(Chemin("autre.dat"), classe, version, numero), CodeFormatFichier::Inconnu);
    // The previous call left &a in this variable, so the check proves that an unknown format
    // resets it.
    EXPECT_EQ(classe, nullptr);
    EXPECT_EQ(liste->FormatFichier(Chemin("absent.dat"), classe, version, numero), CodeFormatFichier::Manquant);
    {
        TFluxFichier tenu(Chemin("base.dat"), M::GOF_LectureEcritureExclusive);
        // The same file was identified a moment ago; only the exclusive lock makes the answer
        // different.
        EXPECT_EQ(liste->FormatFichier(Chemin("base.dat"), classe, version, numero), CodeFormatFichier::Verrouille);
    }
    // A failure that is not a lock is not reported as one.
    QDir(dossier.path()).mkdir("dossier.dat");
    EXPECT_EQ(liste->FormatFichier(Chemin("dossier.dat"), classe, version, numero), CodeFormatFichier::Illisible);

    // A one-byte file has the signature 0.
    vues.clear();
    IPtr<IListeNetFormatterClass> avecZero(
        New<TListeNetFormatterClass>(&a, QList<const TClasseNetFormatter*>{&a, &zero}));
    TMemoryStream un(Hex("5A"));
    Possede<TBinaryFormatter> fu(New<TBinaryFormatter>(&un));
    // One byte cannot fill a 16-bit signature, so the classes are asked about 0 and not about 5A.
    EXPECT_EQ(avecZero->IdentifierFormatter(fu.get(), QStringLiteral(".dat")), &zero);
    // Two entries: the first class was asked and refused, then the second accepted.
    EXPECT_EQ(vues, QList<uint16_t>({0, 0}));
    // It cannot hold a version: unreadable, not locked.
    Ecrire(Chemin("un.dat"), Hex("5A"));
    EXPECT_EQ(avecZero->FormatFichier(Chemin("un.dat"), classe, version, numero), CodeFormatFichier::Illisible);

    // Identification leaves the stream where it was.
    TMemoryStream flux(Hex("5A5A 030102"));
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
    // Starts in the middle on purpose. Read from here, the bytes 01 02 would match no class, so
    // success shows that identification works from the start before putting the position back.
    flux.SetPosition(3);
    EXPECT_EQ(liste->FormatFormatter(f.get(), QStringLiteral(".dat"), classe, version, numero), 1);
    EXPECT_EQ(flux.GetPosition(), 3);
}

TEST_F(FichierReseau, ADerivedListDeclaresItsClassesOnFirstUse)
{
    // Static because the local class below uses them in a method, and such a class cannot reach
    // the automatic variables of the function around it.
    static QList<uint16_t> vues;
    static const TClasseTest a("A", 0x5A5A, &vues);
    struct TListe : TListeNetFormatterClass {
        int FDeclarations = 0;
        void DeclarerFormatters() override
        {
            // Counts the calls, which shows both that construction does not declare the classes
            // and that a second use does not declare them again.
            ++FDeclarations;
            FCourant = &a;
            FClasses = {&a};
        }
    };
    auto* liste = New<TListe>();
    // Owns the list, while the raw pointer gives access to the counter.
    IPtr<IListeNetFormatterClass> garde(liste);
    EXPECT_EQ(liste->FDeclarations, 0);
    EXPECT_EQ(garde->GetFormatterCourant(), &a);
    TMemoryStream flux(Hex("5A5A"));
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
    EXPECT_EQ(garde->IdentifierFormatter(f.get(), {}), &a);
    // Still one after two different entry points, so whichever is used first does the declaring
    // for both.
    EXPECT_EQ(liste->FDeclarations, 1);
}

TEST_F(FichierReseau, PermissionRefusalIsNotALock)
{
    const QString nom = Chemin("ferme.dat");
    Ecrire(nom, Hex("5A5A 030102"));
    QFile::setPermissions(nom, QFileDevice::Permissions());
    // Returns a plain bool because it may run in a child process, where a failed expectation would
    // not reach the parent's test run.
    const auto verifier = [&]() -> bool {
        try {
            TFluxFichier f(nom, M::GOF_LectureSeule);
            return false;
        } catch (const EFichierAccesRefuse&) {
        } catch (...) {
            // Another kind of exception, a lock error included, fails the check; only an access
            // refusal goes on to the second part.
            return false;
        }
        QList<uint16_t> vues;
        const TClasseTest a("A", 0x5A5A, &vues);
        IPtr<IListeNetFormatterClass> liste(New<TListeNetFormatterClass>(&a, QList<const TClasseNetFormatter*>{&a}));
        const TClasseNetFormatter* classe = nullptr;
        TypeVersion version;
        uint8_t numero = 0;
        // The same refusal must keep its own code when it passes through the identification.
        return liste->FormatFichier(nom, classe, version, numero) == CodeFormatFichier::AccesRefuse;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(verifier());
        return;
    }
    // Root reads every file: the check runs in a child that gives its rights up
    // (the folder stays open to it, the file does not).
    QFile::setPermissions(dossier.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // The group is given up first, because without root rights the process could no longer
        // change it. Leaving through _exit skips the destructors and exit handlers copied from the
        // parent, among them the one that deletes the temporary folder.
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && verifier();
        ::_exit(ok ? 0 : 1);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    // A child killed by a signal has no valid exit status, so a normal exit is required as well as
    // the code 0.
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
}

TEST(OptionsVerification, OptionsAndIndicator)
{
    IPtr<IOptionsVerification> o = CreerOptionsVerification(0x1D);
    // The option bits come back unchanged, and the indicator is kept apart from them, false until
    // it is set.
    EXPECT_EQ(o->GetOptions(), 0x1D);
    EXPECT_FALSE(o->GetIndicateur());
    o->SetIndicateur(true);
    EXPECT_TRUE(o->GetIndicateur());
}

} // namespace
} // namespace sorv
