// Our inflater against plain zlib: what every compressor writes is read to
// the same bytes; what libdeflate takes and zlib refuses is refused, its
// legal twin read; a damaged stream gets zlib's verdict; the output never
// goes past the buffer. And the reading of a one-block header that lets
// libdeflate answer instead.
#include "net/wire/InflationZlib.h"
#include "tests/net/TrameReseauTestCommun.h"
#include "tests/net/wire/FluxHorsZlib.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <memory>

using namespace sorv;
using namespace sorv::test;

namespace {

// Text with a byte of any value now and then: long codewords for those.
QByteArray TexteEtOctets(qsizetype ATaille)
{
    QByteArray r;
    uint32_t g = 7;
    const QByteArray mots = Texte(4096);
    while (r.size() < ATaille) {
        g = g * 1103515245u + 12345u;
        r.append(mots.mid(qsizetype(g >> 20) % 4000, 6 + qsizetype(g >> 8) % 7));
        if ((g >> 8) % 7 == 0)
            r.append(char(g >> 24));
    }
    r.truncate(ATaille);
    return r;
}

QByteArray Zlib(const QByteArray& AOctets, int ANiveau, int AMemoire, int AStrategie = Z_DEFAULT_STRATEGY)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, ANiveau, Z_DEFLATED, MAX_WBITS, AMemoire, AStrategie), Z_OK);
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

// Plain zlib on the whole stream: the bytes, or nothing when it refuses.
std::optional<QByteArray> ParZlib(const QByteArray& AFlux)
{
    SortieZlib z = InflerParZlib(AFlux, std::numeric_limits<int64_t>::max());
    if (z.Retour != Z_STREAM_END)
        return std::nullopt;
    return std::move(z.Octets);
}

// Ours, on a copy of exactly the bytes given (AddressSanitizer watches
// both ends), into a buffer of exactly ACapacite bytes.
TResultatInflation ParNous(const QByteArray& AFlux, size_t ACapacite, QByteArray& AOctets)
{
    const std::unique_ptr<uint8_t[]> entree(new uint8_t[size_t(AFlux.size()) + 1]);
    std::memcpy(entree.get(), AFlux.constData(), size_t(AFlux.size()));
    const std::unique_ptr<uint8_t[]> sortie(new uint8_t[ACapacite + 1]);
    size_t produit = 0;
    const TResultatInflation r = InflerCommeZlib(entree.get(), size_t(AFlux.size()), sortie.get(), ACapacite, produit);
    AOctets = QByteArray(reinterpret_cast<const char*>(sortie.get()), qsizetype(produit));
    return r;
}

// Ours without the check, on the stream cut before it.
TResultatInflation SansSomme(const QByteArray& AFlux, size_t ACapacite, QByteArray& AOctets, size_t& ALus)
{
    const std::unique_ptr<uint8_t[]> entree(new uint8_t[size_t(AFlux.size()) + 1]);
    std::memcpy(entree.get(), AFlux.constData(), size_t(AFlux.size()));
    const std::unique_ptr<uint8_t[]> sortie(new uint8_t[ACapacite + 1]);
    size_t produit = 0;
    const TResultatInflation r = InflerSansSomme(entree.get(), size_t(AFlux.size()), sortie.get(), ACapacite, produit, ALus);
    AOctets = QByteArray(reinterpret_cast<const char*>(sortie.get()), qsizetype(produit));
    return r;
}

bool UnBloc(const QByteArray& AFlux)
{
    return UnBlocDynamiqueSelonZlib(reinterpret_cast<const uint8_t*>(AFlux.constData()), size_t(AFlux.size()));
}

struct Ecrit {
    std::string nom;
    QByteArray contenu;
    QByteArray flux;
};

QList<Ecrit> CeQueLesCompresseursEcrivent()
{
    // Stored, fixed and dynamic blocks, one or many (zlib's small memory
    // cuts a block every 1,023 symbols), at every level of both libraries.
    const QByteArray contenus[] = {QByteArray(),    QByteArray("a"), TexteEtOctets(300),  TexteEtOctets(2000),  TexteEtOctets(64 << 10),
                                   TexteEtOctets(1 << 20), Bruit(300, 3), Bruit(70000, 3), QByteArray(1 << 20, '\0')};
    QList<Ecrit> r;
    for (const QByteArray& c : contenus) {
        for (int niveau : {0, 1, 6, 9})
            for (int memoire : {1, 4, 8, 9})
                r.append({std::to_string(c.size()) + " zlib " + std::to_string(niveau) + "/" + std::to_string(memoire), c,
                          Zlib(c, niveau, memoire)});
        r.append({std::to_string(c.size()) + " zlib fixe", c, Zlib(c, 6, 8, Z_FIXED)});
        r.append({std::to_string(c.size()) + " zlib rle", c, Zlib(c, 6, 8, Z_RLE)});
        for (int niveau : {0, 1, 6, 12})
            r.append({std::to_string(c.size()) + " libdeflate " + std::to_string(niveau), c, Libdeflate(c, niveau)});
    }
    return r;
}

} // namespace

TEST(InflationZlib, CeQueLesCompresseursEcriventEstLu)
{
    for (const Ecrit& e : CeQueLesCompresseursEcrivent()) {
        QByteArray octets;
        ASSERT_EQ(ParNous(e.flux, size_t(e.contenu.size()), octets), TResultatInflation::Succes) << e.nom;
        ASSERT_EQ(octets, e.contenu) << e.nom;
        if (!e.contenu.isEmpty())
            EXPECT_EQ(ParNous(e.flux, size_t(e.contenu.size() - 1), octets), TResultatInflation::PlaceInsuffisante)
                << e.nom;
        // The header's first three bits say one last dynamic block.
        EXPECT_EQ(UnBloc(e.flux), (uint8_t(e.flux[2]) & 7) == 0b101) << e.nom;
        // Without its check: the same bytes, read up to where it starts.
        if (e.contenu.size() > (64 << 10))
            continue;
        size_t lus = 0;
        ASSERT_EQ(SansSomme(e.flux.chopped(4), size_t(e.contenu.size()), octets, lus), TResultatInflation::Succes)
            << e.nom;
        EXPECT_EQ(octets, e.contenu) << e.nom;
        EXPECT_EQ(lus, size_t(e.flux.size() - 4)) << e.nom;
    }
}

TEST(InflationZlib, CeQueSeulZlibRefuseEstRefuse)
{
    const QByteArray message = Bruit(40000, 3) + QByteArray(300, 'a') + QByteArray("fin du message");
    for (HorsZlib cas : {HorsZlib::Litteraux287, HorsZlib::Distances31, HorsZlib::Codes288Et32,
                         HorsZlib::RepetitionDepassee, HorsZlib::Litteral286Fixe, HorsZlib::Litteral287Fixe,
                         HorsZlib::Distance30Fixe, HorsZlib::DistanceUnBit, HorsZlib::LitteralUnBit,
                         HorsZlib::DistanceVide}) {
        for (Placement p : {Placement::Seul, Placement::ApresBlocStocke, Placement::AvantBlocStocke}) {
            const std::string ou = std::to_string(int(cas)) + " " + std::to_string(int(p));
            const FluxEcrit legal = EcrireHorsZlib(cas, p, true, message);
            const FluxEcrit illegal = EcrireHorsZlib(cas, p, false, message);
            ASSERT_EQ(ParZlib(legal.Zlib), legal.Inflate) << ou;
            ASSERT_EQ(ParZlib(illegal.Zlib), std::nullopt) << ou;
            QByteArray octets;
            EXPECT_EQ(ParNous(legal.Zlib, size_t(legal.Inflate.size()), octets), TResultatInflation::Succes) << ou;
            EXPECT_EQ(octets, legal.Inflate) << ou;
            EXPECT_EQ(ParNous(illegal.Zlib, size_t(illegal.Inflate.size()), octets), TResultatInflation::Invalide)
                << ou;
            // For its codes, not for a check that another reading made.
            size_t lus = 0;
            EXPECT_EQ(SansSomme(illegal.Zlib, 2 * size_t(illegal.Inflate.size()), octets, lus),
                      TResultatInflation::Invalide)
                << ou;
            // Never left to libdeflate.
            EXPECT_FALSE(UnBloc(illegal.Zlib)) << ou;
        }
    }
}

TEST(InflationZlib, UnFluxAbimeALeVerdictDeZlib)
{
    // Streams cut anywhere, with a bit changed, a wrong check, bytes after
    // the end: the same verdict as zlib, the same bytes when it reads them.
    int lus = 0;
    int refuses = 0;
    for (const Ecrit& e : CeQueLesCompresseursEcrivent()) {
        if (e.contenu.size() > (64 << 10) || e.flux.size() < 8)
            continue;
        QList<QByteArray> abimes;
        for (qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), e.flux.size() / 3,
                            e.flux.size() / 2, e.flux.size() - 5, e.flux.size() - 4, e.flux.size() - 1})
            abimes.append(e.flux.left(n));
        abimes.append(e.flux + QByteArray("suite"));
        uint32_t g = uint32_t(e.flux.size());
        for (int k = 0; k < 12; ++k) {
            g = g * 1103515245u + 12345u;
            QByteArray b = e.flux;
            const qsizetype i = qsizetype(g >> 8) % b.size();
            b[i] = char(b[i] ^ char(1 << (g >> 29)));
            abimes.append(b);
        }
        for (const QByteArray& a : abimes) {
            const std::optional<QByteArray> z = ParZlib(a);
            QByteArray octets;
            const TResultatInflation r = ParNous(a, size_t(e.contenu.size()) + 4096, octets);
            if (z) {
                ++lus;
                EXPECT_EQ(r, TResultatInflation::Succes) << e.nom;
                EXPECT_EQ(octets, *z) << e.nom;
            } else {
                ++refuses;
                EXPECT_NE(r, TResultatInflation::Succes) << e.nom;
            }
        }
    }
    // Both verdicts were met.
    EXPECT_GT(lus, 100);
    EXPECT_GT(refuses, 100);
}

TEST(InflationZlib, EnTeteDeFlux)
{
    // zlib's header: deflate, a window up to 32 KiB, its check, no preset
    // dictionary. A stored block of "abc" after each.
    const QByteArray bloc = QByteArray::fromHex("010300FCFF616263") + QByteArray::fromHex("024D0127");
    const struct {
        const char* entete;
        bool lu;
    } cas[] = {
        {"789C", true}, {"7801", true}, {"78DA", true}, {"081D", true}, // 256-byte window
        {"789D", false}, // check
        {"7918", false}, // method 9
        {"881C", false}, // window of 64 KiB
        {"78BB", false}, // dictionary
    };
    for (const auto& c : cas) {
        const QByteArray flux = QByteArray::fromHex(c.entete) + bloc;
        ASSERT_EQ(ParZlib(flux).has_value(), c.lu) << c.entete;
        QByteArray octets;
        EXPECT_EQ(ParNous(flux, 16, octets) == TResultatInflation::Succes, c.lu) << c.entete;
    }
}
