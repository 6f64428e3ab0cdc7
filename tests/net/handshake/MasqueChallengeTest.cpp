// The mask of 16 positions among 32, the challenge answer, random texts.
#include "net/handshake/CustomCodage.h"
#include "net/handshake/MasqueChallenge.h"

#include <gtest/gtest.h>

#include <QSet>

#include <bitset>
#include <tuple>

using namespace sorv;

namespace {

TEST(MasqueChallenge, SeizePositionsDistinctesParmiTrenteDeux)
{
    std::bitset<32> vues;
    uint8_t bruit = 0;
    // A draw holds half of the positions, so after 300 draws the chance that one of the 32 has
    // never appeared is negligible.
    for (int tirage = 0; tirage < 300; ++tirage) {
        const TypeMasque m = TirerMasque();
        std::bitset<32> positions;
        // The low five bits are the position and the high three carry no meaning: 0xE5 and 0x05
        // both stand for position 5.
        for (const uint8_t o : m) {
            EXPECT_FALSE(positions.test(o & 0x1F)) << "position " << (o & 0x1F) << " twice";
            positions.set(o & 0x1F);
            // ORed over all draws, this reaches 0xE0 once each of the three high bits has been set
            // at least once.
            bruit |= o & 0xE0;
        }
        EXPECT_EQ(positions.count(), 16u);
        EXPECT_TRUE(MasqueValide(m));
        vues |= positions;
    }
    EXPECT_TRUE(vues.all()) << vues;
    // The high three bits are noise.
    EXPECT_EQ(bruit, 0xE0);
}

TEST(MasqueChallenge, TirageUniformeBorne)
{
    TSourceAleatoire source;
    QSet<uint32_t> vus;
    // With 17 possible values, 2000 draws leave no realistic chance of missing one, so the count
    // below can be exact.
    for (int i = 0; i < 2000; ++i) {
        const uint32_t r = source.Entier(17);
        ASSERT_LT(r, 17u);
        vus.insert(r);
    }
    EXPECT_EQ(vus.size(), 17);
    // The bound is exclusive, so with 1 the answer can only be 0.
    EXPECT_EQ(source.Entier(1), 0u);
    EXPECT_LT(source.Entier(256), 256u);
}

// A mask written by hand: positions 31, 0, 2, 4, ... with noise bits.
TypeMasque MasqueALaMain()
{
    // Masking with 0x1F gives the positions: 0xFF is 31, 0x20 is 0, 0x42 is 2, and the last, 0x1C,
    // is 28.
    return {0xFF, 0x20, 0x42, 0x64, 0x86, 0xA8, 0xCA, 0xEC, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C};
}

TEST(MasqueChallenge, ReponseAuChallenge)
{
    const TypeMasque m = MasqueALaMain();
    const TypeChallenge c = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                             0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
    const int positions[16] = {31, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
    const TypeReponseChallenge a = AppliquerMasque(m, c);
    const TypeReponseChallenge b = AppliquerMasque(m, c);
    bool autresDifferent = false;
    std::bitset<32> places;
    for (int k = 0; k < 16; ++k) {
        // Challenge byte k goes to the position given by mask byte k: c[0] = 0xA0 lands at 31 and
        // c[1] = 0xA1 at 0.
        EXPECT_EQ(a[positions[k]], c[k]) << k;
        EXPECT_EQ(b[positions[k]], c[k]) << k;
        places.set(positions[k]);
    }
    // Looks for a difference at the 16 unused positions; two random fillings being equal there has
    // a chance of 1 in 2 to the 128.
    for (int i = 0; i < 32; ++i)
        if (!places.test(i))
            autresDifferent |= a[i] != b[i];
    // The other 16 bytes are drawn anew each time.
    EXPECT_TRUE(autresDifferent);
    EXPECT_TRUE(VerifierReponseChallenge(m, c, a));
}

TEST(MasqueChallenge, VerificationDeLaReponse)
{
    const TypeMasque m = MasqueALaMain();
    TypeChallenge c{};
    for (int k = 0; k < 16; ++k)
        c[k] = uint8_t(k * 7);
    const TypeReponseChallenge bonne = AppliquerMasque(m, c);

    TypeReponseChallenge faussee = bonne;
    faussee[28] ^= 1; // challenge byte 15
    EXPECT_FALSE(VerifierReponseChallenge(m, c, faussee));
    TypeReponseChallenge ailleurs = bonne;
    ailleurs[1] ^= 1; // an odd position holds no challenge byte
    EXPECT_TRUE(VerifierReponseChallenge(m, c, ailleurs));

    // A mask whose positions repeat would need fewer than 16 bytes right.
    TypeMasque repete = m;
    // 0x1F is position 31, already used by 0xFF in the first byte, which leaves 15 distinct
    // positions.
    repete[15] = 0x1F;
    EXPECT_FALSE(MasqueValide(repete));
    EXPECT_FALSE(VerifierReponseChallenge(repete, c, AppliquerMasque(repete, c)));
    const TypeMasque nul{};
    EXPECT_FALSE(MasqueValide(nul));
    // All-zero data would match at position 0 for every byte, so the refusal has to come from the
    // mask check.
    EXPECT_FALSE(VerifierReponseChallenge(nul, TypeChallenge{}, TypeReponseChallenge{}));
}

TEST(CustomCodage, Alphabets)
{
    // G, I, L and O are left out, as are 0, 1 and 6 among the digits: 22 + 7 + 22 = 51 characters.
    const QString maj = QStringLiteral("ABCDEFHJKMNPQRSTUVWXYZ");
    const QString chiffres = QStringLiteral("2345789");
    const QString min = QStringLiteral("abcdefhjkmnpqrstuvwxyz");
    const QList<std::tuple<bool, bool, QString>> cas = {
        {false, false, maj},
        {true, false, maj + chiffres},
        {false, true, maj + min},
        {true, true, maj + chiffres + min},
    };
    for (const auto& [avecChiffres, minEtMaj, alphabet] : cas) {
        QSet<QChar> vus;
        // 6000 characters per alphabet make it certain in practice that each one turns up.
        for (int i = 0; i < 100; ++i)
            for (const QChar ch : TCustomCodage::GetRandomString(60, false, avecChiffres, minEtMaj)) {
                EXPECT_TRUE(alphabet.contains(ch)) << int(ch.unicode());
                vus.insert(ch);
            }
        EXPECT_EQ(vus.size(), alphabet.size()) << alphabet.toStdString();
    }
    EXPECT_EQ(maj.size() + chiffres.size() + min.size(), 51);
}

TEST(CustomCodage, LongueursEtRepetitions)
{
    EXPECT_EQ(TCustomCodage::GetRandomString(0, false, true, true), QString());
    // A negative length gives an empty string, as zero does.
    EXPECT_EQ(TCustomCodage::GetRandomString(-3, true, true, true), QString());
    EXPECT_EQ(TCustomCodage::GetRandomString(60, true, true, true).size(), 60);
    // 60 is not below the 22 capitals: repetitions are allowed.
    EXPECT_EQ(TCustomCodage::GetRandomString(60, true, false, false).size(), 60);
    for (int i = 0; i < 50; ++i) {
        // 21 is below the 22 capitals, so the request for no repetition can be met and is
        // enforced.
        const QString s = TCustomCodage::GetRandomString(21, true, false, false);
        ASSERT_EQ(s.size(), 21);
        EXPECT_EQ(QSet<QChar>(s.begin(), s.end()).size(), 21) << s.toStdString();
    }
}

} // namespace
