// The per-message codec (build, compress, encipher; decipher, inflate,
// parse) against its floor: plain zlib at the same level and AES-128-CBC on
// the same bytes, with reused streams and cipher contexts.
#include "net/wire/TrameReseau.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

using namespace sorv;

namespace {

// Text-like bytes that compress about as much as serialised orders do.
QByteArray Charge(int64_t ATaille)
{
    static const char* const mots[] = {"client ", "ordre ", "base ", "utilisateur ", "1234 ", "relais ",
                                       "serveur ", "x7f3 ", "TOrdreReseau ", "connexion "};
    QByteArray r;
    uint32_t g = 12345;
    while (r.size() < ATaille) {
        g = g * 1103515245u + 12345u;
        r.append(mots[(g >> 16) % 10]);
        if ((g >> 8) % 7 == 0)
            r.append(char(g >> 24));
    }
    r.truncate(ATaille);
    return r;
}

TypeFormatFluxDonnees Flux()
{
    TypeFormatFluxDonnees f;
    f.Format = FormatTrameChiffre;
    f.Cle = TypeChaineCourte60(QStringLiteral("cle de session de la connexion"));
    return f;
}

void Codec(benchmark::State& state)
{
    const QByteArray charge = Charge(state.range(0));
    const TypeFormatFluxDonnees flux = Flux();
    const TypeInfosEchange infos{3, TypeGenreEchange::GE_Unique};
    TCodecTrame emetteur;
    TCodecTrame recepteur;
    auto* buffer = new TBufferDynamique;
    TMessageRecu message;
    QString raison;
    for (auto _ : state) {
        const QByteArray trame = emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(0, 0x00070003, infos, {charge}));
        buffer->Put(emetteur.PreparerTrameEmission(trame, flux));
        if (recepteur.ExtraireMessage(*buffer, flux, message, raison) != TypeExtraction::Message
            || message.Parametres.size() != charge.size())
            state.SkipWithError("codec");
        benchmark::DoNotOptimize(message.Parametres.data());
    }
    buffer->ReleaseRef();
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Plancher(benchmark::State& state)
{
    // The bytes the codec deflates: the message, its 15-byte header included.
    const QByteArray charge = TCodecTrame::ConstruireMessage(0, 0x00070003, TypeInfosEchange{3, TypeGenreEchange::GE_Unique},
                                                             {Charge(state.range(0))});
    z_stream d{};
    z_stream i{};
    deflateInit(&d, Z_DEFAULT_COMPRESSION);
    inflateInit(&i);
    unsigned char cle[16];
    unsigned char iv[16];
    RAND_bytes(cle, 16);
    RAND_bytes(iv, 16);
    // Keyed once, like the codec's kept contexts: only the vector is set per
    // message.
    EVP_CIPHER_CTX* chiffre = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dechiffre = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(chiffre, EVP_aes_128_cbc(), cle, nullptr, nullptr);
    EVP_DecryptInit_ex2(dechiffre, EVP_aes_128_cbc(), cle, nullptr, nullptr);
    QByteArray z(int(deflateBound(&d, uLong(charge.size()))), Qt::Uninitialized);
    QByteArray c(z.size() + 32, Qt::Uninitialized);
    QByteArray p(c.size(), Qt::Uninitialized);
    QByteArray sortie(charge.size(), Qt::Uninitialized);
    for (auto _ : state) {
        deflateReset(&d);
        d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(charge.constData()));
        d.avail_in = uInt(charge.size());
        d.next_out = reinterpret_cast<Bytef*>(z.data());
        d.avail_out = uInt(z.size());
        deflate(&d, Z_FINISH);
        const int lz = int(d.total_out);
        int n1 = 0, n2 = 0;
        EVP_EncryptInit_ex2(chiffre, nullptr, nullptr, iv, nullptr);
        EVP_EncryptUpdate(chiffre, reinterpret_cast<unsigned char*>(c.data()), &n1,
                          reinterpret_cast<const unsigned char*>(z.constData()), lz);
        EVP_EncryptFinal_ex(chiffre, reinterpret_cast<unsigned char*>(c.data()) + n1, &n2);
        const int lc = n1 + n2;
        EVP_DecryptInit_ex2(dechiffre, nullptr, nullptr, iv, nullptr);
        EVP_DecryptUpdate(dechiffre, reinterpret_cast<unsigned char*>(p.data()), &n1,
                          reinterpret_cast<const unsigned char*>(c.constData()), lc);
        EVP_DecryptFinal_ex(dechiffre, reinterpret_cast<unsigned char*>(p.data()) + n1, &n2);
        inflateReset(&i);
        i.next_in = reinterpret_cast<Bytef*>(p.data());
        i.avail_in = uInt(n1 + n2);
        i.next_out = reinterpret_cast<Bytef*>(sortie.data());
        i.avail_out = uInt(sortie.size());
        if (inflate(&i, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("plancher");
        benchmark::DoNotOptimize(sortie.data());
    }
    EVP_CIPHER_CTX_free(chiffre);
    EVP_CIPHER_CTX_free(dechiffre);
    deflateEnd(&d);
    inflateEnd(&i);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(Codec)->Arg(300)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(Plancher)->Arg(300)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

BENCHMARK_MAIN();
