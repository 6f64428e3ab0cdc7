// The per-message codec (build, compress, encipher; decipher, inflate,
// parse) against its floor: what any correct codec must do on the same
// bytes, with reused streams and cipher contexts (zlib at the same level,
// a random vector and the MD5 of each block, AES-128-CBC). Each direction
// is measured apart, then the round trip.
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

const TypeInfosEchange KInfos{3, TypeGenreEchange::GE_Unique};

// The codec's side.
struct Codec {
    explicit Codec(int64_t ATaille) : charge(Charge(ATaille)) {}
    ~Codec() { buffer->ReleaseRef(); }
    QByteArray Emettre()
    {
        const QByteArray trame = emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {charge}));
        return emetteur.PreparerTrameEmission(trame, flux);
    }
    bool Recevoir(const QByteArray& AOctets)
    {
        buffer->Put(AOctets);
        const bool ok = recepteur.ExtraireMessage(*buffer, flux, message, raison) == TypeExtraction::Message
            && message.Parametres.size() == charge.size();
        benchmark::DoNotOptimize(message.Parametres.data());
        return ok;
    }
    const QByteArray charge;
    const TypeFormatFluxDonnees flux = Flux();
    TCodecTrame emetteur;
    TCodecTrame recepteur;
    TBufferDynamique* buffer = new TBufferDynamique;
    TMessageRecu message;
    QString raison;
};

void CodecEmission(benchmark::State& state)
{
    Codec c(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Emettre().data());
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void CodecReception(benchmark::State& state)
{
    Codec c(state.range(0));
    const QByteArray octets = c.Emettre();
    for (auto _ : state)
        if (!c.Recevoir(octets))
            state.SkipWithError("codec");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void CodecAllerRetour(benchmark::State& state)
{
    Codec c(state.range(0));
    for (auto _ : state)
        if (!c.Recevoir(c.Emettre()))
            state.SkipWithError("codec");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// The floor: the same bytes through zlib, MD5 and AES with kept contexts.
struct Plancher {
    explicit Plancher(int64_t ATaille)
        // The bytes the codec deflates: the message, its 15-byte header included.
        : charge(TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {Charge(ATaille)}))
    {
        deflateInit(&d, Z_DEFAULT_COMPRESSION);
        inflateInit(&i);
        unsigned char cle[16];
        RAND_bytes(cle, 16);
        // Keyed once, like the codec's kept contexts: only the vector is set
        // per block.
        EVP_EncryptInit_ex2(chiffre, EVP_aes_128_cbc(), cle, nullptr, nullptr);
        EVP_DecryptInit_ex2(dechiffre, EVP_aes_128_cbc(), cle, nullptr, nullptr);
        z.resize(int(deflateBound(&d, uLong(charge.size()))));
        c.resize(z.size() + 32);
        p.resize(c.size());
        sortie.resize(charge.size());
    }
    ~Plancher()
    {
        EVP_CIPHER_CTX_free(chiffre);
        EVP_CIPHER_CTX_free(dechiffre);
        EVP_MD_CTX_free(md);
        deflateEnd(&d);
        inflateEnd(&i);
    }
    void Empreinte(const void* ADonnees, size_t ATaille)
    {
        unsigned int n = 0;
        EVP_DigestInit_ex2(md, EVP_md5(), nullptr);
        EVP_DigestUpdate(md, ADonnees, ATaille);
        EVP_DigestFinal_ex(md, empreinte, &n);
    }
    void Emettre()
    {
        deflateReset(&d);
        d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(charge.constData()));
        d.avail_in = uInt(charge.size());
        d.next_out = reinterpret_cast<Bytef*>(z.data());
        d.avail_out = uInt(z.size());
        deflate(&d, Z_FINISH);
        const int lz = int(d.total_out);
        RAND_bytes(iv, 16);
        Empreinte(z.constData(), size_t(lz));
        int n1 = 0, n2 = 0;
        EVP_EncryptInit_ex2(chiffre, nullptr, nullptr, iv, nullptr);
        EVP_EncryptUpdate(chiffre, reinterpret_cast<unsigned char*>(c.data()), &n1,
                          reinterpret_cast<const unsigned char*>(z.constData()), lz);
        EVP_EncryptFinal_ex(chiffre, reinterpret_cast<unsigned char*>(c.data()) + n1, &n2);
        lc = n1 + n2;
    }
    bool Recevoir()
    {
        int n1 = 0, n2 = 0;
        EVP_DecryptInit_ex2(dechiffre, nullptr, nullptr, iv, nullptr);
        EVP_DecryptUpdate(dechiffre, reinterpret_cast<unsigned char*>(p.data()), &n1,
                          reinterpret_cast<const unsigned char*>(c.constData()), lc);
        EVP_DecryptFinal_ex(dechiffre, reinterpret_cast<unsigned char*>(p.data()) + n1, &n2);
        Empreinte(p.constData(), size_t(n1 + n2));
        inflateReset(&i);
        i.next_in = reinterpret_cast<Bytef*>(p.data());
        i.avail_in = uInt(n1 + n2);
        i.next_out = reinterpret_cast<Bytef*>(sortie.data());
        i.avail_out = uInt(sortie.size());
        const bool ok = inflate(&i, Z_FINISH) == Z_STREAM_END;
        benchmark::DoNotOptimize(sortie.data());
        return ok;
    }
    const QByteArray charge;
    z_stream d{};
    z_stream i{};
    EVP_CIPHER_CTX* chiffre = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dechiffre = EVP_CIPHER_CTX_new();
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    unsigned char iv[16] = {};
    unsigned char empreinte[16] = {};
    QByteArray z, c, p, sortie;
    int lc = 0;
};

void PlancherEmission(benchmark::State& state)
{
    Plancher f(state.range(0));
    for (auto _ : state) {
        f.Emettre();
        benchmark::DoNotOptimize(f.c.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void PlancherReception(benchmark::State& state)
{
    Plancher f(state.range(0));
    f.Emettre();
    for (auto _ : state)
        if (!f.Recevoir())
            state.SkipWithError("plancher");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void PlancherAllerRetour(benchmark::State& state)
{
    Plancher f(state.range(0));
    for (auto _ : state) {
        f.Emettre();
        if (!f.Recevoir())
            state.SkipWithError("plancher");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

#define TAILLES ->Arg(300)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)
BENCHMARK(CodecEmission) TAILLES;
BENCHMARK(PlancherEmission) TAILLES;
BENCHMARK(CodecReception) TAILLES;
BENCHMARK(PlancherReception) TAILLES;
BENCHMARK(CodecAllerRetour) TAILLES;
BENCHMARK(PlancherAllerRetour) TAILLES;

BENCHMARK_MAIN();
