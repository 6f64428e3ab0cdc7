#include "net/wire/ChiffreurClientServeur.h"

#include "core/text/Chaine.h"
#include "core/text/Hachage.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sorv;

namespace {

TGUID CleBrute(const QByteArray& octets)
{
    TGUID g;
    std::memcpy(&g, octets.constData(), 16);
    return g;
}

TEST(ChiffreurAES128, VecteursCBC)
{
    // NIST SP 800-38A, F.2.1 (AES-128 CBC encrypt), without padding.
    TChiffreurAES128 c(CleBrute(Hex("2B7E151628AED2A6ABF7158809CF4F3C")), CRYPT_MODE_CBC);
    c.SetVecteurInitialisation(Hex("000102030405060708090A0B0C0D0E0F"));
    QByteArray d = Hex("6BC1BEE22E409F96E93D7E117393172A"
                       "AE2D8A571E03AC9C9EB76FAC45AF8E51"
                       "30C81C46A35CE411E5FBC1191A0A52EF"
                       "F69F2445DF4F9B17AD2B417BE66C3710");
    const QByteArray clair = d;
    c.ChiffrerPaddingMaison(d.data(), d.size());
    EXPECT_EQ(d, Hex("7649ABAC8119B246CEE98E9B12E9197D"
                     "5086CB9B507219EE95DB113A917678B2"
                     "73BED6B8E3C1743B7116E69E22229516"
                     "3FF1CAA1681FAC09120ECA307586E1A7"));
    c.DechiffrerPaddingMaison(d.data(), d.size());
    EXPECT_EQ(d, clair);
    EXPECT_THROW(c.ChiffrerPaddingMaison(d.data(), 15), EExceptionChiffrement);
    EXPECT_EQ(TChiffreurAES128::TailleAvecPaddingMaison(17), 32);

    // With PKCS#7 padding a whole block is added.
    const QByteArray avec = c.Chiffrer(clair.left(16));
    EXPECT_EQ(avec.size(), 32);
    EXPECT_EQ(avec.left(16), Hex("7649ABAC8119B246CEE98E9B12E9197D"));
    EXPECT_EQ(c.Dechiffrer(avec), clair.left(16));
    EXPECT_EQ(c.GetCle(), Hex("2B7E151628AED2A6ABF7158809CF4F3C"));
    EXPECT_EQ(c.GetMode(), Hex("01000000"));
}

TEST(ChiffreurAES128, ClesVecteursEtErreurs)
{
    TChiffreurAES128 texte(QStringLiteral("cle de session"), CRYPT_MODE_CBC);
    EXPECT_EQ(texte.GetCle(), Hex("DF7A4176EB2F20002A23D26C1A8EBDA5"));  // MD5 of the text
    TChiffreurAES128 a(CRYPT_MODE_CBC), b(CRYPT_MODE_CBC);
    EXPECT_NE(a.GetCle(), b.GetCle());
    EXPECT_NE(TChiffreurAES128::GenererVecteurInitialisation(), TChiffreurAES128::GenererVecteurInitialisation());
    EXPECT_THROW(a.SetVecteurInitialisation(QByteArray(15, 0)), EExceptionChiffrement);
    EXPECT_THROW(TChiffreurAES128(2), EExceptionChiffrement);

    char sortie[16];
    EXPECT_THROW(a.Chiffrer("abc", 3, sortie, 3), EExceptionChiffrement);
    // A bad padding is a refusal, not an exception.
    const QByteArray bloc = a.Chiffrer(QByteArray("abc"));
    int64_t n = -1;
    EXPECT_FALSE(b.TryDechiffrer(bloc.constData(), sortie, bloc.size(), n) && n == 3
                 && std::memcmp(sortie, "abc", 3) == 0);
    EXPECT_FALSE(a.TryDechiffrer(bloc.constData(), sortie, 15, n));

    try {
        throw EExceptionChiffrement(0);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Échec de l'opération de chiffrement"));
    }
    EXPECT_TRUE(EExceptionChiffrement(0x1234ABCD).Message().startsWith(
        QStringLiteral("Échec de l'opération de chiffrement (0x1234ABCD) : ")));
}

TEST(ChiffreurClientServeur, Tailles)
{
    const struct { int64_t p, t; } cas[] = {
        {0, 56}, {15, 56}, {16, 72}, {48, 104}, {122, 168},
        {int64_t(2147483647), int64_t(2147483648) + 40}, // beyond 32 bits: no overflow
    };
    for (const auto& c : cas)
        EXPECT_EQ(TChiffreurClientServeur::TailleApresChiffrement(c.p), c.t) << c.p;
}

// A block written by hand: key text "cle de session" (MD5 DF7A4176...),
// vector 00..0F, plain text the 16 bytes 6BC1BEE2... .
const QByteArray KBloc = Hex("000102030405060708090A0B0C0D0E0F"    // vector
                             "F2ECFB66E72F88F217E659AC75B1075F"   // MD5 of the plain text
                             "48000000"                           // T = 72
                             "10000000"                           // P = 16
                             "1A817089DF82FE54A4D8866F650AC138"   // AES-128-CBC, PKCS#7
                             "B08A4D46C71715ECB410914D1FE98D99");

TEST(ChiffreurClientServeur, DechiffreUnBlocEcritALaMain)
{
    TChiffreurClientServeur c(QStringLiteral("cle de session"));
    EXPECT_EQ(TChiffreurClientServeur::TailleApresDechiffrement(KBloc.constData(), KBloc.size()), 16);
    EXPECT_EQ(c.Dechiffrer(KBloc), Hex("6BC1BEE22E409F96E93D7E117393172A"));
}

TEST(ChiffreurClientServeur, AllerRetourEtVecteursNeufs)
{
    TChiffreurClientServeur c(QStringLiteral("cle de session"));
    const QByteArray clair("abc");
    const QByteArray b1 = c.Chiffrer(clair);
    const QByteArray b2 = c.Chiffrer(clair);
    ASSERT_EQ(b1.size(), 56);
    EXPECT_NE(b1, b2);
    EXPECT_EQ(b1.mid(16, 16), Hex("900150983CD24FB0D6963F7D28E17F72"));  // MD5("abc")
    EXPECT_EQ(b1.mid(32, 8), Hex("3800000003000000"));
    // Another object with the same key text deciphers both.
    TChiffreurClientServeur d(QStringLiteral("cle de session"));
    EXPECT_EQ(d.Dechiffrer(b1), clair);
    EXPECT_EQ(d.Dechiffrer(b2), clair);
    EXPECT_EQ(d.Dechiffrer(c.Chiffrer(QByteArray())), QByteArray());

    char sortie[64];
    EXPECT_THROW(c.Chiffrer("abc", 3, sortie, 55), EExceptionChiffrement);
    EXPECT_THROW(d.TryDechiffrer(b1.constData(), b1.size(), sortie, 4), EExceptionChiffrement);
}

TEST(ChiffreurClientServeur, AlterationDetectee)
{
    TChiffreurClientServeur c(QStringLiteral("cle de session"));
    const QByteArray bloc = c.Chiffrer(QByteArray("un message de quarante-huit octets pour le test"));
    // One bit of the cipher text, of the digest, or another key: refused,
    // output untouched.
    const int positions[] = {40, 60, int(bloc.size()) - 1, 20};
    for (int pos : positions) {
        QByteArray x = bloc;
        x[pos] = char(x[pos] ^ 0x01);
        QByteArray sortie("intact");
        EXPECT_FALSE(c.TryDechiffrer(x, sortie)) << pos;
        EXPECT_EQ(sortie, QByteArray("intact"));
    }
    TChiffreurClientServeur autre(QStringLiteral("autre cle"));
    QByteArray sortie;
    EXPECT_FALSE(autre.TryDechiffrer(bloc, sortie));
    EXPECT_THROW(autre.Dechiffrer(bloc), EExceptionChiffrement);
}

TEST(ChiffreurClientServeur, EntetesMalFormes)
{
    auto avec = [](int off, const char* hex) {
        QByteArray b = KBloc;
        const QByteArray v = Hex(hex);
        b.replace(off, v.size(), v);
        return b;
    };
    const QByteArray cas[] = {
        KBloc.left(39),                   // shorter than the header
        avec(32, "49000000"),             // T disagrees with the length
        avec(36, "20000000"),             // P = 32 needs T = 88
        avec(36, "FFFFFFFF"),             // P = -1 needs T = 40
        Hex("00000000000000000000000000000000" "00000000000000000000000000000000"
            "18000000" "EFFFFFFF"),      // T = 24, P = -17: shorter than the header
        KBloc + QByteArray(16, 0),        // longer than T
        avec(32, "00000080"),             // T = INT_MIN
    };
    TChiffreurClientServeur c(QStringLiteral("cle de session"));
    for (const QByteArray& b : cas) {
        try {
            TChiffreurClientServeur::TailleApresDechiffrement(b.constData(), b.size());
            ADD_FAILURE() << b.toHex().toStdString();
        } catch (const EExceptionChiffrement& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Échec de l'opération de chiffrement"));
        }
        QByteArray sortie;
        EXPECT_THROW(c.TryDechiffrer(b, sortie), EExceptionChiffrement);
    }
}

TEST(ChiffreurClientServeur, TaillesClairesNegativesRejeteesAuDechiffrement)
{
    // T = 40 with P from -16 to -1 passes the size checks, (P OR 15) + 1 + 40
    // being 40: the empty cipher text then fails to decipher.
    TChiffreurClientServeur c(QStringLiteral("cle de session"));
    for (const char* p : {"FFFFFFFF", "F0FFFFFF"}) {
        const QByteArray b = QByteArray(32, '\0') + Hex("28000000") + Hex(p);
        EXPECT_LT(TChiffreurClientServeur::TailleApresDechiffrement(b.constData(), b.size()), 0) << p;
        QByteArray sortie("intact");
        EXPECT_FALSE(c.TryDechiffrer(b, sortie)) << p;
        EXPECT_EQ(sortie, QByteArray("intact"));
        EXPECT_THROW(c.Dechiffrer(b), EExceptionChiffrement);
    }
}

TEST(ChiffreurClientServeur, DechiffrementEnPlace)
{
    // The plain text takes the cipher text's place, the header stays; every
    // size around the padding, and the block written by hand.
    TChiffreurClientServeur c(QStringLiteral("cle de session"));
    TChiffreurClientServeur d(QStringLiteral("cle de session"));
    for (int64_t taille : {0, 1, 15, 16, 17, 4099}) {
        QByteArray clair(taille, Qt::Uninitialized);
        for (qsizetype i = 0; i < taille; ++i)
            clair[i] = char(i * 7 + 3);
        const QByteArray bloc = c.Chiffrer(clair);
        QByteArray b = bloc;
        ASSERT_TRUE(d.TryDechiffrerEnPlace(b.data(), b.size())) << taille;
        EXPECT_EQ(b.left(40), bloc.left(40)) << taille;
        EXPECT_EQ(b.mid(40, taille), clair) << taille;
    }
    QByteArray main = KBloc;
    ASSERT_TRUE(c.TryDechiffrerEnPlace(main.data(), main.size()));
    EXPECT_EQ(main.mid(40, 16), Hex("6BC1BEE22E409F96E93D7E117393172A"));

    // One bit of the cipher text or of the digest, another key, a negative
    // plain size: refused.
    const QByteArray bloc = c.Chiffrer(QByteArray("un message de quarante-huit octets pour le test"));
    for (int pos : {40, 60, int(bloc.size()) - 1, 20}) {
        QByteArray x = bloc;
        x[pos] = char(x[pos] ^ 0x01);
        EXPECT_FALSE(d.TryDechiffrerEnPlace(x.data(), x.size())) << pos;
    }
    TChiffreurClientServeur autre(QStringLiteral("autre cle"));
    QByteArray x = bloc;
    EXPECT_FALSE(autre.TryDechiffrerEnPlace(x.data(), x.size()));
    QByteArray negatif = QByteArray(32, '\0') + Hex("28000000") + Hex("FFFFFFFF");
    EXPECT_FALSE(d.TryDechiffrerEnPlace(negatif.data(), negatif.size()));
    // A header that disagrees with the block raises, as for the other forms.
    QByteArray court = KBloc.left(39);
    EXPECT_THROW(d.TryDechiffrerEnPlace(court.data(), court.size()), EExceptionChiffrement);
    QByteArray long_ = KBloc + QByteArray(16, 0);
    EXPECT_THROW(d.TryDechiffrerEnPlace(long_.data(), long_.size()), EExceptionChiffrement);
    // The object goes on deciphering after refusals.
    QByteArray bon = bloc;
    EXPECT_TRUE(d.TryDechiffrerEnPlace(bon.data(), bon.size()));
}

TEST(ChiffreurClientServeur, TextesDesCles)
{
    TypeLoginChiffre login, loginVide;
    login.SetEnClair(QStringLiteral("Dupont")); // mode 1: lower-cased
    TypeMotDePasseChiffre mdp, mdpVide;
    mdp.SetEnClair(QStringLiteral("Secret")); // mode 0: as typed

    uint8_t attendu[16];
    CalculerMD5Chaine(QStringLiteral("$dupont-Secret:-$"), attendu);
    TChiffreurClientServeur c4(login, mdp, loginVide, mdpVide);
    EXPECT_EQ(c4.Chiffreur().GetCle(), QByteArray(reinterpret_cast<const char*>(attendu), 16));
    EXPECT_EQ(c4.Chiffreur().GetCle(), Hex("AAE3BAE3D0E5C035BE8BD4FA82B22A12"));

    TypeLoginChiffre etendu;
    etendu.SetEnClair(QStringLiteral("Élève"));
    CalculerMD5Chaine(u'$' + NormaliserChaine(QStringLiteral("Dupont:Élève"), 3) + u'$', attendu);
    TChiffreurClientServeur c2(login, etendu);
    EXPECT_EQ(c2.Chiffreur().GetCle(), QByteArray(reinterpret_cast<const char*>(attendu), 16));
}

} // namespace
