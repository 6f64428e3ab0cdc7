/*
 * Builds files in the old profile format byte by byte and reads them into an empty in-memory base.
 * Such a file is four blocks in a fixed order: profiles, users, groups, assignments. Each block
 * holds a version, a record count, the last ident, fixed-size records and an end marker. One test
 * checks the values that reach the tables, the other damages a single spot per case and checks how
 * the reader refuses it.
 */
#include "store/users/AncienFormatProfils.h"

#include "store/credentials/ChiffrementKorvane.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace sorv {
namespace {

// A fixed-size record built field by field at its offsets.
struct Enregistrement {
    QByteArray o;
    explicit Enregistrement(int ATaille) : o(ATaille, '\0') {}
    Enregistrement& Poser(int AOffset, const QByteArray& AValeur)
    {
        // Replaces as many bytes as it inserts, so the record keeps its size and later offsets
        // stay valid. The value must end within the record, or the record would grow.
        o.replace(AOffset, AValeur.size(), AValeur);
        return *this;
    }
};

// A short string: 16-bit length, then UTF-16LE characters.
QByteArray Courte(const char* s)
{
    const QString t = QString::fromLatin1(s);
    const uint16_t n = uint16_t(t.size());
    // "P" gives 01 00 50 00. The name fields run from offset 4 to 70, which is 66 bytes: the
    // length and up to 32 characters.
    return Octets(&n, 2) + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
}

// The old fixed credential form: a seed, then the UTF-16LE text enciphered.
QByteArray FormeFixe(const char* s, int ATaille)
{
    // The seed takes the first four bytes and zeros fill the rest after the text. The text must
    // fit: a size of 68 leaves 64 bytes, or 32 characters, and a size of 28 leaves 12.
    QByteArray clair(ATaille - 4, '\0');
    const QString t = QString::fromLatin1(s);
    std::memcpy(clair.data(), t.utf16(), size_t(t.size()) * 2);
    QByteArray forme = Hex("A55A00FF");
    QByteArray corps(clair.size(), '\0');
    // The seed drives the encipherment and goes in front unenciphered, so a reader can undo it.
    ChiffrerTampon(clair.constData(), corps.data(), corps.size(), 4, forme.constData());
    return forme + corps;
}

// The fields follow each other without a gap: 4 bytes of ident, 66 of name, 68 of login, 28 of
// password and 2 at the end make 168.
QByteArray Utilisateur(uint32_t AIdent, const char* ANom, const char* ALogin)
{
    return Enregistrement(168)
        .Poser(0, Entier(int32_t(AIdent)))
        .Poser(4, Courte(ANom))
        .Poser(70, FormeFixe(ALogin, 68))
        .Poser(138, FormeFixe("pw", 28))
        .Poser(166, Hex("0100"))
        .o;
}

// The rights are 32 equal bytes, so a read that starts or stops at the wrong offset shows up in
// the comparison. The last four bytes, from 104 to 108, hold the disconnection delay.
QByteArray Groupe(uint32_t AIdent, const char* ANom, uint8_t AAutorisations)
{
    return Enregistrement(108)
        .Poser(0, Entier(int32_t(AIdent)))
        .Poser(4, Courte(ANom))
        .Poser(70, QByteArray(1, char(AAutorisations)))
        .Poser(71, QByteArray(32, char(0xAB)))
        .Poser(103, Hex("01"))
        .Poser(104, Entier(600))
        .o;
}

// The references are idents, not table numbers; the reader has to translate them.
QByteArray Affectation(int32_t AIdent, int32_t AProfil, int32_t AGroupe, int32_t AUtilisateur)
{
    return Entier(AIdent) + Entier(AProfil) + Entier(AGroupe) + Entier(AUtilisateur);
}

// A valid file by default. Each block is a separate member so that a case can spoil one of them
// before Octets joins them in the order the reader expects.
struct Fichier {
    QByteArray profils = Entier(5) + Entier(1) + Entier(3) +
                         Enregistrement(808)
                             .Poser(0, Entier(3))
                             .Poser(4, Courte("P"))
                             .Poser(70, Courte("49300"))
                             .Poser(708, Hex("0200 C08C 7F000001"))
                             .Poser(806, Hex("0100"))
                             .o +
                         Entier(555);
    // The first user has no name, only a login, and becomes the guest account; the second is an
    // ordinary one.
    QByteArray utilisateurs = Entier(9) + Entier(2) + Entier(8) + Utilisateur(7, "", "INV") +
                              Utilisateur(8, "Dupont", "dupont") + Entier(666);
    // The header counts two groups, but the one with ident 0 is not kept.
    QByteArray groupes = Entier(9) + Entier(2) + Entier(5) + Groupe(5, "G", 0) + Groupe(0, "Sans ident", 0) +
                         Entier(666);
    // Group before user; the second names a group that does not exist.
    QByteArray affectations = Entier(1) + Entier(2) + Entier(4) + Affectation(4, 3, 5, 8) + Affectation(5, 3, 99, 7) +
                              Entier(555);
    QByteArray Octets() const { return profils + utilisateurs + groupes + affectations; }
};

struct AncienFormat : ::testing::Test {
    std::unique_ptr<TBaseXiUtilisateurs> b{New<TBaseXiUtilisateurs>(0)};
};

TEST_F(AncienFormat, TheFourBlocksAreReadIntoTheTables)
{
    TMemoryStream flux(Fichier().Octets());
    TLecteurAncienFormatProfils l(flux, *b);
    l.LireTout();
    EXPECT_EQ(l.BlocsLus(), 4);
    EXPECT_EQ(l.VersionLue.Numeros, (QList<uint8_t>{1, 0, 0, 10}));
    EXPECT_EQ(l.VersionLue.NomApplication, QStringLiteral("Ostrane"));

    TypeProfilServeur p;
    ASSERT_TRUE(b->Profils()->Lire(b->Profils()->NumeroParIdent(3), p));
    EXPECT_EQ(p.Nom, QStringLiteral("P"));
    EXPECT_EQ(p.PortTcpEcoute, QStringLiteral("49300"));
    EXPECT_EQ(p.AdresseHote.Famille, 2);
    // The bytes 7F 00 00 01 are kept as they lie in memory, so on a little-endian machine the
    // integer reads 0x0100007F.
    EXPECT_EQ(p.AdresseHote.Adresse, 0x0100007Fu);
    // The two bytes at offset 806, 01 then 00, come back as these two flags.
    EXPECT_TRUE(p.Iconifier);
    EXPECT_FALSE(p.DemarrerEnService);
    EXPECT_EQ(b->Profils()->DernierIdent(), 3u);

    TypeUtilisateur u;
    ASSERT_TRUE(b->Utilisateurs()->Lire(b->Utilisateurs()->NumeroParIdent(7), u));
    EXPECT_EQ(u.GenreUtilisateur, TypeGenreUtilisateur::GU_Invite);
    // The name was empty in the file, so the login takes its place.
    EXPECT_EQ(u.Nom, QStringLiteral("INV"));
    EXPECT_EQ(u.LoginUtilisateur.FModeComparaison, ModeComparaisonSansCasse);
    // Stored as "pw" and still equal to "PW": the password comparison ignores case.
    EXPECT_TRUE(u.MotDePasse.MemeValeurQue(QStringLiteral("PW")));
    EXPECT_TRUE(u.MDPModifiable);
    ASSERT_TRUE(b->Utilisateurs()->Lire(b->Utilisateurs()->NumeroParIdent(8), u));
    EXPECT_EQ(u.GenreUtilisateur, TypeGenreUtilisateur::GU_Standard);
    EXPECT_EQ(u.Nom, QStringLiteral("Dupont"));
    EXPECT_EQ(b->Utilisateurs()->DernierIdent(), 8u);

    ASSERT_EQ(b->Groupes()->GetNombreArticles(), 1);
    TypeGroupeUtilisateurs g;
    ASSERT_TRUE(b->Groupes()->Lire(b->Groupes()->NumeroParIdent(5), g));
    // The authorisation byte 0 stands for administrator, which the last check of this test depends
    // on.
    EXPECT_EQ(g.Autorisations, TypeGenreAutorisation::GA_Admin);
    EXPECT_EQ(g.Droits, TypeOctets(32, 0xAB));
    EXPECT_TRUE(g.DroitsSorv.empty());
    EXPECT_TRUE(g.DeconnexionAuto);
    EXPECT_EQ(g.DelaiDeconnexion, 600u);

    // The assignment to the missing group 99 is dropped, while the rest of its block is still
    // read.
    ASSERT_EQ(b->Affectations()->GetNombreArticles(), 1);
    EXPECT_TRUE(b->Affectations()->EstAdministrateur(b->Utilisateurs()->NumeroParIdent(8),
                                                     b->Profils()->NumeroParIdent(3)));
}

TEST_F(AncienFormat, BadBlocksAreRefusedWithTheirText)
{
    // In the last case the two extra bytes make the count field 00 00 01 00, or 65536 records of
    // 808 bytes. A read error is expected there and not the version text, although the version
    // field is shifted too.
    struct Cas {
        const char* quoi;
        std::function<void(Fichier&)> abimer;
        const char* message; // null: a read error
    } cas[] = {
        {"profile version", [](Fichier& f) { f.profils.replace(0, 4, Entier(6)); }, "Version ProfilServeur inconnue"},
        {"profile marker", [](Fichier& f) { f.profils.replace(f.profils.size() - 4, 4, Entier(556)); },
         "Un problème est survenu lors de la lecture des profils serveur !"},
        {"user version", [](Fichier& f) { f.utilisateurs.replace(0, 4, Entier(11)); }, "Version Utilisateurs inconnue"},
        {"user marker", [](Fichier& f) { f.utilisateurs.replace(f.utilisateurs.size() - 4, 4, Entier(555)); },
         "Un problème est survenu lors de la lecture des utilisateurs !"},
        {"group version", [](Fichier& f) { f.groupes.replace(0, 4, Entier(8)); },
         "Version groupe utilisateurs inconnue"},
        {"group marker", [](Fichier& f) { f.groupes.replace(f.groupes.size() - 4, 4, Entier(0)); },
         "Problème de lecture des groupes utilisateurs"},
        {"assignment marker", [](Fichier& f) { f.affectations.replace(f.affectations.size() - 4, 4, Entier(666)); },
         "Problème de lecture de l'affectation utilisateur"},
        {"huge count", [](Fichier& f) { f.utilisateurs.replace(4, 4, Entier(0x7FFFFFFF)); }, nullptr},
        {"negative count", [](Fichier& f) { f.groupes.replace(4, 4, Entier(-1)); }, nullptr},
        {"cut", [](Fichier& f) { f.affectations.chop(6); }, nullptr},
        // Shifted by two bytes: the count then claims more than the file holds.
        {"a current file", [](Fichier& f) { f.profils = Hex("5501") + f.profils; }, nullptr},
    };
    for (const Cas& c : cas) {
        // A new base and a new file for each case, so records read before a refusal cannot affect
        // the next one.
        std::unique_ptr<TBaseXiUtilisateurs> base{New<TBaseXiUtilisateurs>(0)};
        Fichier f;
        c.abimer(f);
        TMemoryStream flux(f.Octets());
        TLecteurAncienFormatProfils l(flux, *base);
        try {
            l.LireTout();
            ADD_FAILURE() << c.quoi << ": accepted";
        } catch (const EReadError&) {
            // This handler has to come before the general one, which would otherwise take read
            // errors as well.
            EXPECT_EQ(c.message, nullptr) << c.quoi;
        } catch (const Exception& e) {
            // Stops before a null message is turned into a string.
            ASSERT_NE(c.message, nullptr) << c.quoi << ": " << e.Message().toStdString();
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.quoi;
        }
    }
}

} // namespace
} // namespace sorv
