// The blocks of a deflate stream read as zlib judges them: every stream a
// compressor writes passes (else it would leave libdeflate's fast path for
// nothing), and each of what libdeflate takes and zlib refuses is caught,
// its legal twin not.
#include "net/wire/BlocsDeflate.h"
#include "tests/net/wire/EcrivainDeflate.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>

using namespace sorv;
using namespace sorv::test;

namespace {

QByteArray Texte(qsizetype ATaille)
{
    static const char* const mots[] = {"client ", "ordre ", "base ", "utilisateur ", "1234 ", "relais "};
    QByteArray r;
    uint32_t g = 7;
    while (r.size() < ATaille) {
        g = g * 1103515245u + 12345u;
        r.append(mots[(g >> 16) % 6]);
        if ((g >> 8) % 7 == 0)
            r.append(char(g >> 24));
    }
    r.truncate(ATaille);
    return r;
}

QByteArray Bruit(qsizetype ATaille)
{
    QByteArray r(ATaille, Qt::Uninitialized);
    uint32_t g = 3;
    for (char& o : r) {
        g = g * 1103515245u + 12345u;
        o = char(g >> 24);
    }
    return r;
}

QByteArray Zlib(const QByteArray& AOctets, int ANiveau, int AMemoire)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, ANiveau, Z_DEFLATED, MAX_WBITS, AMemoire, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray r(qsizetype(2 * deflateBound(&z, uLong(AOctets.size())) + 1024), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AOctets.constData()));
    z.avail_in = uInt(AOctets.size());
    z.next_out = reinterpret_cast<Bytef*>(r.data());
    z.avail_out = uInt(r.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    r.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return r;
}

QByteArray Libdeflate(const QByteArray& AOctets, int ANiveau)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(ANiveau);
    QByteArray r(qsizetype(libdeflate_zlib_compress_bound(c, size_t(AOctets.size()))), Qt::Uninitialized);
    r.truncate(qsizetype(libdeflate_zlib_compress(c, AOctets.constData(), size_t(AOctets.size()), r.data(),
                                                  size_t(r.size()))));
    libdeflate_free_compressor(c);
    return r;
}

bool SelonZlib(const QByteArray& AFlux)
{
    return FluxDeflateSelonZlib(reinterpret_cast<const uint8_t*>(AFlux.constData()) + 2, size_t(AFlux.size() - 2));
}

} // namespace

TEST(BlocsDeflate, CeQueLesCompresseursEcriventPasse)
{
    // Stored, fixed and dynamic blocks, one or many (zlib's small memory
    // cuts a block every 1,023 symbols), at every level of both libraries.
    const QByteArray contenus[] = {QByteArray(),      QByteArray("a"),      Texte(300),       Texte(2000),
                                   Texte(64 << 10),   Texte(1 << 20),       Bruit(300),       Bruit(70000),
                                   QByteArray(1 << 20, '\0')};
    for (const QByteArray& c : contenus) {
        for (int niveau : {0, 1, 6, 9})
            for (int memoire : {1, 4, 8, 9})
                EXPECT_TRUE(SelonZlib(Zlib(c, niveau, memoire))) << c.size() << " zlib " << niveau << "/" << memoire;
        for (int niveau : {0, 1, 6, 12})
            EXPECT_TRUE(SelonZlib(Libdeflate(c, niveau))) << c.size() << " libdeflate " << niveau;
    }
}

TEST(BlocsDeflate, CeQueSeulZlibRefuseEstVu)
{
    QByteArray message = Bruit(40000) + QByteArray(300, 'a') + QByteArray("fin du message");
    for (HorsZlib cas : {HorsZlib::Litteraux287, HorsZlib::Distances31, HorsZlib::Codes288Et32,
                         HorsZlib::RepetitionDepassee, HorsZlib::Litteral286Fixe, HorsZlib::Litteral287Fixe,
                         HorsZlib::Distance30Fixe, HorsZlib::DistanceUnBit, HorsZlib::LitteralUnBit}) {
        for (Placement p : {Placement::Seul, Placement::ApresBlocStocke, Placement::AvantBlocStocke}) {
            EXPECT_TRUE(SelonZlib(EcrireHorsZlib(cas, p, true, message).Zlib)) << int(cas) << " " << int(p);
            EXPECT_FALSE(SelonZlib(EcrireHorsZlib(cas, p, false, message).Zlib)) << int(cas) << " " << int(p);
        }
    }
}

TEST(BlocsDeflate, UnFluxCoupeOuAbimeEstLuSansDepasser)
{
    // A stream cut anywhere is read without a byte past the data
    // (AddressSanitizer watches a copy of exactly the bytes given); cut
    // before its last block, it is refused. The last block's data is not
    // read: libdeflate has judged it.
    const QByteArray flux = Zlib(Texte(64 << 10), 6, 4);
    for (qsizetype n = 2; n < flux.size(); n += 37) {
        const std::unique_ptr<uint8_t[]> copie(new uint8_t[size_t(n)]);
        std::memcpy(copie.get(), flux.constData(), size_t(n));
        const bool lu = FluxDeflateSelonZlib(copie.get() + 2, size_t(n - 2));
        if (n < flux.size() / 2)
            EXPECT_FALSE(lu) << n;
    }
    EXPECT_FALSE(FluxDeflateSelonZlib(nullptr, 0));
    const uint8_t typeReserve[] = {0x07};
    EXPECT_FALSE(FluxDeflateSelonZlib(typeReserve, sizeof typeReserve));
    const uint8_t longueursFausses[] = {0x01, 0x05, 0x00, 0xFB, 0xFF, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_FALSE(FluxDeflateSelonZlib(longueursFausses, sizeof longueursFausses));
    const uint8_t stockeCourt[] = {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'};
    EXPECT_FALSE(FluxDeflateSelonZlib(stockeCourt, sizeof stockeCourt));
}
