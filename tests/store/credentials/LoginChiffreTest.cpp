/*
 * Checks stored logins and passwords from the bottom up: the 16-bit generator, the buffer and text
 * functions built on it, then the two value types that keep enciphered bytes beside a comparison
 * mode. An enciphered value is four seed bytes followed by a body in blocks of 16 whose last clear
 * byte gives the padding length. The seed starts the generator and its words are combined with the
 * body, so one function works both ways. Hand-built fixtures pin exact bytes for a known seed,
 * whereas freshly enciphered values are checked by deciphering them.
 */
#include "store/credentials/LoginChiffre.h"

#include "core/text/Chaine.h"
#include "core/text/Hexa.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sorv;

namespace {

// Fixtures built by hand from the cipher's layout with the seed 01 02 03 04:
// the generator's first words for that seed are 3B81 EF3D DB38 D5C6 ...
const QByteArray KVide = Hex("01020304"                           // seed
                             "912B2DFF28CBD6C58D5928C271ED24EA"); // 16 x 0x10, enciphered
const QByteArray K15 = Hex("01020304"
                           "E0595E8B5DBDA1BDF42353BE0C935BFB"); // "abc...o" + 0x01
const QByteArray K16 = Hex("01020304"
                           "E0595E8B5DBDA1BDF42353BE0C935B8A"  // "abc...p"
                           "F993815B1BAE8DB91F1E942AEFBA9FB4"); // 16 x 0x10
const QByteArray KAccent = Hex("01020304"
                               "DB54FE4634D7CAD9914534DE6DF138F6"); // "Zoé" (UTF-8 5A 6F C3 A9) + 12 x 0x0C

// Each word is applied low byte first: 0x3B81 gives 81 then 3B, and 81 xor 10 is the 91 that opens
// the body of KVide. A change of word or byte order would make values already stored unreadable.
TEST(ChiffrementKorvane, PremieresValeursDuGenerateur)
{
    const uint8_t graine[4] = {1, 2, 3, 4};
    TEtatGenerateur e;
    InitialiserGenerateur(e, graine, 4);
    // Each call advances the state in e, so these four expectations depend on their order.
    EXPECT_EQ(ValeurSuivanteGenerateur(e), 0x3B81);
    EXPECT_EQ(ValeurSuivanteGenerateur(e), 0xEF3D);
    EXPECT_EQ(ValeurSuivanteGenerateur(e), 0xDB38);
    EXPECT_EQ(ValeurSuivanteGenerateur(e), 0xD5C6);
}

TEST(ChiffrementKorvane, DechiffreLesFixtures)
{
    // K15 and K16 sit on either side of a block boundary: 15 bytes leave room for one padding
    // byte, while 16 need a whole extra block. KAccent shows that padding counts UTF-8 bytes and
    // not characters: three characters make 4 bytes, hence 12 of padding.
    const struct { QByteArray chiffre; QString clair; } cas[] = {
        {KVide, QString()},
        {K15, QStringLiteral("abcdefghijklmno")},
        {K16, QStringLiteral("abcdefghijklmnop")},
        {KAccent, QStringLiteral("Zoé")},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(DechiffrerTexte(c.chiffre), c.clair);
        // The same transform enciphers: the keystream is symmetric.
        QByteArray clair = c.clair.toUtf8();
        // Rounds up to the next multiple of 16 strictly above the size: 0 and 15 give 16, 16 gives
        // 32. At least one padding byte therefore exists, even for an empty text.
        const int p = int((clair.size() | 15) + 1);
        clair.append(QByteArray(p - clair.size(), char(p - clair.size())));
        QByteArray sortie(p, 0);
        ChiffrerTampon(clair.constData(), sortie.data(), p, 4, c.chiffre.constData());
        EXPECT_EQ(sortie, c.chiffre.mid(4)) << c.clair.toStdString();
    }
}

TEST(ChiffrementKorvane, TaillesEtGrainesDifferentes)
{
    // The sizes include the 4 seed bytes: for n = 31 the body is 32, so 36 in all; for n = 32 it
    // is 48, so 52.
    const struct { int n; int taille; } cas[] = {{0, 20}, {15, 20}, {16, 36}, {31, 36}, {32, 52}};
    for (const auto& c : cas) {
        const QByteArray clair(c.n, 'x');
        const QByteArray a = ChiffrerOctets(clair);
        ASSERT_EQ(a.size(), c.taille) << c.n;
        // Padding: bytes of value P - n after the clear bytes.
        QByteArray d(a.size() - 4, 0);
        // Deciphering with the raw transform keeps the padding, which DechiffrerOctets strips, so
        // its bytes can be examined here.
        ChiffrerTampon(a.constData() + 4, d.data(), d.size(), 4, a.constData());
        const int pad = d.size() - c.n;
        EXPECT_EQ(d.left(c.n), clair);
        EXPECT_EQ(d.mid(c.n), QByteArray(pad, char(pad)));
        EXPECT_EQ(DechiffrerOctets(a), clair);
    }
    // The same text must not give the same bytes twice, so equality of enciphered bytes cannot
    // stand for equality of texts.
    EXPECT_NE(ChiffrerTexte(QStringLiteral("motdepasse")), ChiffrerTexte(QStringLiteral("motdepasse")));
}

TEST(ChiffrementKorvane, RefusDesFormesMalFormees)
{
    const QByteArray cas[] = {
        QByteArray(),
        Hex("01020304"),                                    // seed only
        KVide.left(19),                                     // odd body
        KVide + Hex("0000"),                                // body not a multiple of 16
        Hex("01020304813B3DEF38DBC6D59D4938D261FD34FA"),    // last clear byte 0
        Hex("01020304813B3DEF38DBC6D59D4938D261FD34EB"),    // last clear byte 17
    };
    for (int i = 0; i < 6; ++i) {
        // The output starts non-empty so that the check below proves a refusal clears it.
        QByteArray r("reste");
        EXPECT_FALSE(TryDechiffrerOctets(cas[i], r)) << i;
        EXPECT_TRUE(r.isEmpty());
        // The throwing variant gives one message for all six shapes, so the caller cannot tell
        // which check failed.
        try {
            DechiffrerTexte(cas[i]);
            ADD_FAILURE() << i;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Erreur de déchiffrement."));
        }
    }
    // A padding byte that disagrees with the last one is refused too.
    QByteArray k = K16;
    // Body byte 17 is the second padding byte of the second block. Flipping its low bit turns the
    // clear 0x10 into 0x11 while the last byte still says 16.
    k[4 + 17] = char(k[4 + 17] ^ 0x01);
    QByteArray r;
    EXPECT_FALSE(TryDechiffrerOctets(k, r));
}

TEST(ChiffrementKorvane, TamponImpairRefuse)
{
    char b[3] = {};
    // An odd length is refused, since the keystream comes in two-byte words; a length of zero is
    // accepted and does nothing.
    EXPECT_THROW(ChiffrerTampon(b, b, 3, 4, "abcd"), ERangeError);
    EXPECT_NO_THROW(ChiffrerTampon(b, b, 0, 4, "abcd"));
}

TEST(ChiffrementKorvane, FormesAnciennes)
{
    // Seed A5 5A 00 FF then "Secret" in UTF-16LE, zero characters after it.
    const QByteArray mdp = Hex("A55A00FF"
                               "B3915E0A69D08ED4BBAF094228D7511B9D573D079E79A075");
    // The fixed form has no padding length: 28 bytes are 4 of seed and 12 UTF-16 characters, and
    // the text stops before the zero characters. A login takes 68 bytes, hence 32 characters.
    EXPECT_EQ(DechiffrerTexteFixe(mdp.constData(), 28), QStringLiteral("Secret"));
    const QByteArray login = Hex("A55A00FF"
                                 "A1915F0A67D095D4B0AF7D4228D7511B9D573D079E79A075"
                                 "7946470B3B06AD7996550CDE08EB7D59FFBFDF9FC29C7A4D"
                                 "B883DA92864109EE2DF800AAFCE1DDAB");
    EXPECT_EQ(DechiffrerTexteFixe(login.constData(), 68), QStringLiteral("Admin"));

    TypeMotDePasseChiffreV1 v1;
    std::memcpy(&v1, mdp.constData(), 28);
    // Conversion from the older form sets mode 1, so a converted password ignores case, unlike one
    // set through SetEnClair, which gets mode 0.
    const TypeMotDePasseChiffre m(v1);
    EXPECT_EQ(m.FModeComparaison, 1u);
    EXPECT_EQ(m.EnClair(), QStringLiteral("Secret"));
    EXPECT_TRUE(m.MemeValeurQue(QStringLiteral("SECRET")));

    TypeLoginChiffreV1 l1;
    std::memcpy(&l1, login.constData(), 68);
    const TypeLoginChiffre l(l1);
    EXPECT_EQ(l.FModeComparaison, 1u);
    EXPECT_EQ(l.EnClair(), QStringLiteral("Admin"));
}

TEST(LoginChiffre, EnClairEtModes)
{
    TypeLoginChiffre l;
    l.SetEnClair(QStringLiteral("  \tDupont \r\n"));
    EXPECT_EQ(l.FModeComparaison, 1u);
    EXPECT_EQ(l.EnClair(), QStringLiteral("Dupont"));
    // Trimming leaves 6 bytes, padded to 16 and preceded by the seed.
    EXPECT_EQ(l.FValeurChiffree.size(), 20);
    EXPECT_TRUE(l.MemeValeurQue(QStringLiteral(" dupont ")));

    TypeMotDePasseChiffre m;
    m.SetEnClair(QStringLiteral("Secret"));
    EXPECT_EQ(m.FModeComparaison, 0u);
    EXPECT_TRUE(m.MemeValeurQue(QStringLiteral("Secret")));
    EXPECT_FALSE(m.MemeValeurQue(QStringLiteral("secret")));
}

TEST(LoginChiffre, Comparaisons)
{
    TypeLoginChiffre a, b;
    EXPECT_EQ(TypeLoginChiffre::Comparer(a, b), 0); // never set
    a.SetEnClair(QStringLiteral("MARTIN"));
    b.SetEnClair(QStringLiteral("martin"));
    EXPECT_NE(a.FValeurChiffree, b.FValeurChiffree);
    EXPECT_TRUE(a.MemeValeurQue(b));
    // With 0 as the third argument case counts again, although both logins carry mode 1.
    EXPECT_NE(TypeLoginChiffre::ComparerPourIndex(a, b, 0), 0);

    // Same bytes compare equal without deciphering, even undecipherable ones.
    TypeLoginChiffre x, y;
    x.FValeurChiffree = y.FValeurChiffree = Hex("0102");
    EXPECT_EQ(TypeLoginChiffre::Comparer(x, y), 0);
    // Different bytes force both sides to be deciphered, and two bytes cannot even hold a seed.
    x.FValeurChiffree = Hex("0103");
    EXPECT_THROW(TypeLoginChiffre::Comparer(x, y), Exception);

    // Passwords: mode 0 keeps case unless either side ignores it.
    TypeMotDePasseChiffre p, q;
    p.SetEnClair(QStringLiteral("Secret"));
    q.SetEnClair(QStringLiteral("SECRET"));
    EXPECT_FALSE(p.MemeValeurQue(q));
    // The mode lies outside the enciphered bytes, so it can change without enciphering the
    // password again.
    q.FModeComparaison = 1;
    EXPECT_TRUE(p.MemeValeurQue(q));

    // Index comparison of logins ignores accents too.
    TypeLoginChiffre e1, e2;
    e1.SetEnClair(QStringLiteral("Hélène"));
    e2.SetEnClair(QStringLiteral("HELENE"));
    EXPECT_EQ(ComparateurLogin(e1, e2), 0);
    EXPECT_NE(TypeLoginChiffre::Comparer(e1, e2), 0);
}

TEST(LoginChiffre, EnClairNonAffecteRefuse)
{
    TypeMotDePasseChiffre m;
    try {
        (void)m.EnClair();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur de déchiffrement."));
    }
    // A value never set is not an empty text: comparing it with one throws instead of answering
    // true or false.
    EXPECT_THROW((void)m.MemeValeurQue(QString()), Exception);
}

TEST(LoginChiffre, EnClairNormalise)
{
    TypeLoginChiffre l;
    l.SetEnClair(QStringLiteral("Zoé"));
    // Mode 1 lowers the case but keeps the accent; mode 0 returns the text untouched.
    EXPECT_EQ(l.EnClairNormalise(), QStringLiteral("zoé"));
    l.FModeComparaison = 3;
    EXPECT_EQ(l.EnClairNormalise(), NormaliserChaine(QStringLiteral("zoé"), 3));
    l.FModeComparaison = 0;
    EXPECT_EQ(l.EnClairNormalise(), QStringLiteral("Zoé"));
}

TEST(LoginChiffre, FormeTexte)
{
    TypeLoginChiffre l;
    l.FValeurChiffree = K15;
    l.FModeComparaison = 1;
    // The bytes, then the mode 1 as 01 00 00 00.
    EXPECT_EQ(l.VersChaineHexa(), QStringLiteral("01020304E0595E8B5DBDA1BDF42353BE0C935BFB01000000"));

    TypeMotDePasseChiffre m;
    // The last 8 digits are the mode, low byte first, and the 40 before them are the 20 enciphered
    // bytes.
    m.DepuisChaineHexa(QStringLiteral("01020304912B2DFF28CBD6C58D5928C271ED24EA03000000"));
    EXPECT_EQ(m.FValeurChiffree, KVide);
    EXPECT_EQ(m.FModeComparaison, 3u);
    EXPECT_EQ(m.EnClair(), QString());

    TypeMotDePasseChiffre r;
    r.DepuisChaineHexa(m.VersChaineHexa());
    EXPECT_EQ(r.FValeurChiffree, m.FValeurChiffree);
    EXPECT_EQ(r.FModeComparaison, m.FModeComparaison);

    const QString mauvais[] = {
        QStringLiteral("01020304912b2dff28cbd6c58d5928c271ed24ea03000000"), // lower case
        QStringLiteral("010203040300000"),                                   // odd digits before the mode
        QStringLiteral("0300000"),                                           // shorter than the mode
        QStringLiteral("01020304030000G0"),                                  // bad digit in the mode
    };
    for (int i = 0; i < 4; ++i) {
        try {
            TypeMotDePasseChiffre t;
            t.DepuisChaineHexa(mauvais[i]);
            ADD_FAILURE() << i;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Valeur héxadécimale incorrecte"));
        }
    }
}

} // namespace
