/*
 * Checks MD5 and SHA-256 hashing of buffers, strings and streams, the shared cryptographic
 * context, and the conversion between bytes and hexadecimal text. Published digests pin the buffer
 * routine first; the string and stream routines are then compared with it, so a fault there shows
 * up in several tests. Failure paths are checked by the exact text of the exception, so rewording
 * a message breaks these tests.
 */
#include "core/system/CryptographieMS.h"
#include "core/text/Hachage.h"
#include "core/text/Hexa.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Goes through both the hash and its text form, so the expected strings must be 32 upper-case
// digits.
QString Md5Hexa(const QByteArray& d)
{
    // An MD5 digest is 16 bytes long, and the callee gets no size to check against.
    uint8_t e[16];
    CalculerMD5(d.constData(), uint32_t(d.size()), e);
    QString t;
    MD5EnHexa(e, t);
    return t;
}

TEST(Hachage, VecteursMD5)
{
    // RFC 1321 test suite.
    const struct { const char* entree; const char* md5; } cas[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Md5Hexa(QByteArray(c.entree)), QLatin1String(c.md5)) << c.entree;
}

TEST(Hachage, ChaineEnUtf8EtVideIdentiques)
{
    uint8_t a[16], b[16], c[16];
    CalculerMD5Chaine(QStringLiteral("é"), a);
    // U+00E9 becomes the two bytes C3 A9 in UTF-8, so the string overload must hash those and not
    // its UTF-16 units.
    const QByteArray utf8("\xC3\xA9", 2);
    CalculerMD5(utf8.constData(), 2, b);
    EXPECT_TRUE(MD5Identiques(a, b));

    // A null string, a null pointer with length 0 and an empty stream must agree on the digest of
    // the empty message.
    CalculerMD5Chaine(QString(), a);
    CalculerMD5(nullptr, 0, b);
    TMemoryStream vide;
    CalculerMD5Flux(vide, c);
    EXPECT_TRUE(MD5Identiques(a, b));
    EXPECT_TRUE(MD5Identiques(a, c));
    // Changing one bit of the last byte shows that the comparison reaches byte 15.
    b[15] ^= 1;
    EXPECT_FALSE(MD5Identiques(a, b));
}

// A stream that is not in memory: read in blocks, position restored.
class TFluxFichier : public TStream {
public:
    // Keeps a reference, so the QFile must be open already and outlive the stream.
    explicit TFluxFichier(QFile& f) : F(f) {}
    int64_t Read(void* b, int64_t n) override { return F.read(static_cast<char*>(b), n); }
    int64_t Write(const void* b, int64_t n) override { return F.write(static_cast<const char*>(b), n); }
    int64_t Seek(int64_t o, TSeekOrigin org) override
    {
        // Any origin other than the beginning or the current position counts from the end: an
        // offset of -10 in a file of 40000 bytes gives 39990.
        const int64_t base = org == TSeekOrigin::soBeginning ? 0 : org == TSeekOrigin::soCurrent ? F.pos() : F.size();
        F.seek(base + o);
        return F.pos();
    }
    int64_t GetSize() const override { return F.size(); }
    void SetSize(int64_t s) override { F.resize(s); }
    QFile& F;
};

TEST(Hachage, FluxEntierEtPositionConservee)
{
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    QFile f(d.filePath("donnees"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray contenu;
    for (int i = 0; i < 40000; ++i) // more than two blocks
        contenu.append(char(i * 7));
    f.write(contenu);
    TFluxFichier flux(f);
    // Starting in the middle proves two things: the digest still covers the content from byte 0,
    // and the caller's position comes back.
    flux.SetPosition(12345);
    uint8_t e[16], attendu[16];
    CalculerMD5Flux(flux, e);
    CalculerMD5(contenu.constData(), uint32_t(contenu.size()), attendu);
    EXPECT_TRUE(MD5Identiques(e, attendu));
    EXPECT_EQ(flux.GetPosition(), 12345);

    // The same contract holds for a stream in memory, whose content can be reached without block
    // reads.
    TMemoryStream m(contenu);
    m.SetPosition(100);
    CalculerMD5Flux(m, e);
    EXPECT_TRUE(MD5Identiques(e, attendu));
    EXPECT_EQ(m.GetPosition(), 100);
}

TEST(Hachage, MessagesDEchec)
{
    uint8_t sortie[64];
    try {
        // The size passed must match the algorithm's digest exactly: MD5 gives 16 bytes, so 20 is
        // refused even though the buffer has room.
        CalculerHachage(CALG_MD5, "x", 1, sortie, 20);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La valeur de hachage n'a pas la taille attendue"));
    }
    try {
        // The size suits MD5, so the failure comes from the unknown algorithm identifier and
        // carries the system's error code.
        CalculerHachage(12345, "x", 1, sortie, 16);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Échec de l'opération de hachage (0x80090008) : Algorithme spécifié non valide."));
    }
    CalculerHachage(CALG_SHA_256, "abc", 3, sortie, 32);
    QString t;
    // Four of the 32 bytes are enough to recognise the known SHA-256 digest of "abc".
    OctetsEnHexa(sortie, 4, t);
    EXPECT_EQ(t, QStringLiteral("BA7816BF"));
}

TEST(CryptographieMS, ContexteEtFournisseurAbsent)
{
    const TContexteCryptographie& c = TSingletonCryptographieMS::GetContexte();
    EXPECT_NE(c.MD5, nullptr);
    EXPECT_NE(c.AES128CBC, nullptr);
    // A second call must return the same object, not an equal copy.
    EXPECT_EQ(&TSingletonCryptographieMS::GetContexte(), &c);
    try {
        TSingletonCryptographieMS::Acquerir("fournisseur-absent");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Le fournisseur cryptographique \"fournisseur-absent\" n'a pas pu être chargé."));
    }
}

TEST(Hexa, Conversions)
{
    const uint8_t octets[] = {0x0A, 0xFF};
    // Old content shows that the conversion replaces the string instead of appending; with zero
    // bytes it must end up empty.
    QString t = QStringLiteral("ancien");
    OctetsEnHexa(octets, 2, t);
    EXPECT_EQ(t, QStringLiteral("0AFF"));
    OctetsEnHexa(octets, 0, t);
    EXPECT_TRUE(t.isEmpty());

    uint8_t sortie[2] = {};
    EXPECT_TRUE(TryHexaEnOctets(QStringLiteral("0AFF"), sortie, 2));
    EXPECT_EQ(sortie[0], 0x0A);
    EXPECT_EQ(sortie[1], 0xFF);
    EXPECT_TRUE(TryHexaEnOctets(QString(), sortie, 0));

    // Accepted text has exactly two upper-case digits per byte, with no blanks: for two bytes,
    // three digits are too few and six too many. Empty text passes for zero bytes, as above, but
    // not for one.
    const struct { const char* texte; int32_t n; } refus[] = {
        {"0aff", 2}, {"0AF", 2}, {"0AFFF0", 2}, {"0G", 1}, {" 0", 1}, {"", 1},
    };
    for (const auto& r : refus) {
        try {
            HexaEnOctets(QLatin1String(r.texte), sortie, r.n);
            ADD_FAILURE() << r.texte;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Valeur héxadécimale incorrecte"));
        }
    }
}

} // namespace
