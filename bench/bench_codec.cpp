// The per-message codec (build, compress, encipher; decipher, inflate,
// parse) against its floor: what any correct codec must do on the same
// bytes, with reused contexts (libdeflate at the same level, inflating
// into a buffer of the known size, a random vector and the MD5 of each
// block, AES-128-CBC). Each direction is measured apart, then the round
// trip. Then the codec's compression and inflation alone, beside raw zlib
// and raw libdeflate on the same message, so the choice between them can
// be checked per size. Last, the floor of one order carried by the relay
// (OrdreRelaye), which bench_relais's CPU per order is set against.
#include "bench/BancCommun.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"
#include "tests/net/orders/OrdresEssai.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <libdeflate.h>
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

// The floor: the same bytes through libdeflate, MD5 and AES with kept
// contexts.
struct Plancher {
    explicit Plancher(int64_t ATaille)
        // The bytes the codec deflates: the message, its 15-byte header included.
        : charge(TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {Charge(ATaille)}))
    {
        unsigned char cle[16];
        RAND_bytes(cle, 16);
        // Keyed once, like the codec's kept contexts: only the vector is set
        // per block.
        EVP_EncryptInit_ex2(chiffre, EVP_aes_128_cbc(), cle, nullptr, nullptr);
        EVP_DecryptInit_ex2(dechiffre, EVP_aes_128_cbc(), cle, nullptr, nullptr);
        z.resize(int64_t(libdeflate_zlib_compress_bound(d, size_t(charge.size()))));
        c.resize(z.size() + 32);
        p.resize(c.size());
        sortie.resize(charge.size());
    }
    ~Plancher()
    {
        EVP_CIPHER_CTX_free(chiffre);
        EVP_CIPHER_CTX_free(dechiffre);
        EVP_MD_CTX_free(md);
        libdeflate_free_compressor(d);
        libdeflate_free_decompressor(i);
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
        const int lz = int(libdeflate_zlib_compress(d, charge.constData(), size_t(charge.size()), z.data(), size_t(z.size())));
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
        const bool ok = libdeflate_zlib_decompress(i, p.constData(), size_t(n1 + n2), sortie.data(), size_t(sortie.size()),
                                                   nullptr)
            == LIBDEFLATE_SUCCESS;
        benchmark::DoNotOptimize(sortie.data());
        return ok;
    }
    const QByteArray charge;
    libdeflate_compressor* d = libdeflate_alloc_compressor(6);
    libdeflate_decompressor* i = libdeflate_alloc_decompressor();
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

// Whole-message compression and inflation alone: the codec's own calls,
// then zlib and libdeflate at the default level with kept state.
struct Compression {
    explicit Compression(int64_t ATaille)
        : message(TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {Charge(ATaille)}))
    {
        deflateInit(&d, Z_DEFAULT_COMPRESSION);
        inflateInit(&i);
        z.resize(int(deflateBound(&d, uLong(message.size()))));
        sortie.resize(message.size());
        // The same message as each library writes it.
        parZlib = Deflater();
        parLibdeflate = Compresser();
    }
    ~Compression()
    {
        deflateEnd(&d);
        inflateEnd(&i);
        libdeflate_free_compressor(lc);
        libdeflate_free_decompressor(ld);
    }
    QByteArray Deflater()
    {
        deflateReset(&d);
        d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.constData()));
        d.avail_in = uInt(message.size());
        d.next_out = reinterpret_cast<Bytef*>(z.data());
        d.avail_out = uInt(z.size());
        deflate(&d, Z_FINISH);
        return z.left(int64_t(d.total_out));
    }
    QByteArray Compresser()
    {
        const size_t n = libdeflate_zlib_compress(lc, message.constData(), size_t(message.size()), z.data(), size_t(z.size()));
        return z.left(int64_t(n));
    }
    bool Inflater(const QByteArray& AFlux)
    {
        inflateReset(&i);
        i.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AFlux.constData()));
        i.avail_in = uInt(AFlux.size());
        i.next_out = reinterpret_cast<Bytef*>(sortie.data());
        i.avail_out = uInt(sortie.size());
        return inflate(&i, Z_FINISH) == Z_STREAM_END;
    }
    bool Decompresser(const QByteArray& AFlux)
    {
        size_t n = 0;
        return libdeflate_zlib_decompress(ld, AFlux.constData(), size_t(AFlux.size()), sortie.data(),
                                          size_t(sortie.size()), &n) == LIBDEFLATE_SUCCESS
            && n == size_t(message.size());
    }
    const QByteArray message;
    z_stream d{};
    z_stream i{};
    libdeflate_compressor* lc = libdeflate_alloc_compressor(6);
    libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
    QByteArray z, sortie, parZlib, parLibdeflate;
};

void Debit(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void CodecCompression(benchmark::State& state)
{
    Compression f(state.range(0));
    TCodecTrame codec;
    for (auto _ : state)
        benchmark::DoNotOptimize(codec.CompresserMessage(f.message).data());
    state.counters["octets"] = double(codec.CompresserMessage(f.message).size());
    Debit(state);
}

void ZlibCompression(benchmark::State& state)
{
    Compression f(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Deflater().data());
    state.counters["octets"] = double(f.parZlib.size());
    Debit(state);
}

void LibdeflateCompression(benchmark::State& state)
{
    Compression f(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Compresser().data());
    state.counters["octets"] = double(f.parLibdeflate.size());
    Debit(state);
}

// The codec inflating what zlib wrote (what older peers send).
void CodecInflation(benchmark::State& state)
{
    Compression f(state.range(0));
    TCodecTrame codec;
    for (auto _ : state)
        if (codec.Decompresser(f.parZlib.constData(), f.parZlib.size()).size() != f.message.size())
            state.SkipWithError("codec");
    Debit(state);
}

void ZlibInflation(benchmark::State& state)
{
    Compression f(state.range(0));
    for (auto _ : state)
        if (!f.Inflater(f.parZlib))
            state.SkipWithError("zlib");
    Debit(state);
}

void LibdeflateInflation(benchmark::State& state)
{
    Compression f(state.range(0));
    for (auto _ : state)
        if (!f.Decompresser(f.parZlib))
            state.SkipWithError("libdeflate");
    Debit(state);
}

// Reading the message header alone with zlib: what the codec pays to learn
// the size before inflating the whole stream at once.
void ZlibEnteteSeul(benchmark::State& state)
{
    Compression f(state.range(0));
    char entete[TailleEnteteMessage];
    for (auto _ : state) {
        inflateReset(&f.i);
        f.i.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(f.parZlib.constData()));
        f.i.avail_in = uInt(f.parZlib.size());
        f.i.next_out = reinterpret_cast<Bytef*>(entete);
        f.i.avail_out = uInt(sizeof entete);
        inflate(&f.i, Z_NO_FLUSH);
        benchmark::DoNotOptimize(entete);
    }
}

// One order carried by the relay, through the project's codec as the relay
// uses it, one codec per side: the client's frame deciphered, its digest
// checked and inflated; the message built again, deflated, enciphered and
// digested for the main server; then the same for the answer the other way.
// The order is bench_relais's (a test order whose text has the size given),
// its answer a neutral result. No relay can carry an order with less CPU.
struct OrdreRelaye {
    explicit OrdreRelaye(int ATaille)
    {
        OrdrePossede o(New<essai::TOrdreEssai>(false));
        o->SetParametreString(1, bancs::Texte(ATaille));
        const QByteArray requete = Serialiser(o.get(), TFSModeRequete::Format());
        TypeEnteteEnvoiOrdreReseau e;
        e.InfosEchange = KInfos;
        e.NomOrdre = TypeChaineCourte128(o->ClassName());
        e.Taille = uint32_t(requete.size());
        IPtr<IResultat> r;
        o->Traiter(r);
        o->SetResultatTraiter(r.get());
        const QByteArray reponse = Serialiser(o.get(), TFSModeReponse::Format());
        TypeEnteteReponseOrdreReseau er;
        er.NomOrdre = TypeChaineCourte128(o->ClassName());
        er.Taille = uint32_t(reponse.size());
        // The frames as the client and the main server send them.
        TCodecTrame emetteur;
        trameClient = emetteur.PreparerTrameEmission(
            emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(
                0, CM_ENVOYER_OrdreReseau, KInfos, {requete, QByteArray(reinterpret_cast<const char*>(&e), sizeof e)})),
            fluxClient);
        trameServeur = emetteur.PreparerTrameEmission(
            emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(
                0, CM_REPONDRE_OrdreReseau, KInfos, {reponse, QByteArray(reinterpret_cast<const char*>(&er), sizeof er)})),
            fluxServeur);
    }
    ~OrdreRelaye()
    {
        bufferClient->ReleaseRef();
        bufferServeur->ReleaseRef();
    }
    static QByteArray Serialiser(TOrdreReseau* AOrdre, TClasseFormat AFormat)
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
        f->WriteObjet(static_cast<IComportementLocal*>(AOrdre), AFormat);
        return static_cast<TMemoryStream*>(f->GetFlux())->Data();
    }
    // One side's frame in, the message out to the other side.
    static bool Passer(TCodecTrame& AEntree, TBufferDynamique& ABuffer, const QByteArray& ATrame,
                       const TypeFormatFluxDonnees& AFluxEntree, TCodecTrame& ASortie,
                       const TypeFormatFluxDonnees& AFluxSortie, TMessageRecu& AMessage, QString& ARaison)
    {
        ABuffer.Put(ATrame);
        if (AEntree.ExtraireMessage(ABuffer, AFluxEntree, AMessage, ARaison) != TypeExtraction::Message)
            return false;
        const QByteArray octets = ASortie.PreparerTrameEmission(
            ASortie.CompresserMessage(TCodecTrame::ConstruireMessage(0, AMessage.OrdreId, AMessage.InfosEchange,
                                                                     AMessage.Parametres.constData(),
                                                                     AMessage.Parametres.size())),
            AFluxSortie);
        benchmark::DoNotOptimize(octets.data());
        return !octets.isEmpty();
    }
    bool Porter()
    {
        return Passer(cote[0], *bufferClient, trameClient, fluxClient, cote[1], fluxServeur, message, raison)
            && Passer(cote[1], *bufferServeur, trameServeur, fluxServeur, cote[0], fluxClient, message, raison);
    }
    static TypeFormatFluxDonnees Cle(const char* ACle)
    {
        TypeFormatFluxDonnees f;
        f.Format = FormatTrameChiffre;
        f.Cle = TypeChaineCourte60(QString::fromLatin1(ACle));
        return f;
    }
    const TypeFormatFluxDonnees fluxClient = Cle("cle de session du client");
    const TypeFormatFluxDonnees fluxServeur = Cle("cle de session du serveur principal");
    QByteArray trameClient, trameServeur;
    // The relay's client side and main-server side.
    TCodecTrame cote[2];
    TBufferDynamique* bufferClient = new TBufferDynamique;
    TBufferDynamique* bufferServeur = new TBufferDynamique;
    TMessageRecu message;
    QString raison;
};

void OrdreRelayeCodec(benchmark::State& state)
{
    OrdreRelaye f(int(state.range(0)));
    for (auto _ : state)
        if (!f.Porter()) {
            state.SkipWithError(qPrintable(f.raison));
            return;
        }
    state.counters["order_frame_bytes"] = double(f.trameClient.size());
    state.counters["answer_frame_bytes"] = double(f.trameServeur.size());
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// zlib as the codec keeps it for small messages (its hash table sized to
// them), beside LibdeflateCompression: where the codec's switch belongs.
void ZlibPetiteMemoireCompression(benchmark::State& state)
{
    Compression f(state.range(0));
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, 4, Z_DEFAULT_STRATEGY);
    QByteArray sortie(int64_t(deflateBound(&z, uLong(f.message.size()))), Qt::Uninitialized);
    for (auto _ : state) {
        deflateReset(&z);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(f.message.constData()));
        z.avail_in = uInt(f.message.size());
        z.next_out = reinterpret_cast<Bytef*>(sortie.data());
        z.avail_out = uInt(sortie.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("zlib");
        benchmark::DoNotOptimize(sortie.data());
    }
    state.counters["octets"] = double(z.total_out);
    deflateEnd(&z);
    Debit(state);
}

} // namespace

#define TAILLES ->Arg(300)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)
// Finer around the size where the codec changes library.
#define TAILLES_FINES ->Arg(300)->Arg(1 << 10)->Arg(2 << 10)->Arg(4 << 10)->Arg(8 << 10)->Arg(64 << 10)->Arg(1 << 20)
BENCHMARK(CodecEmission) TAILLES;
BENCHMARK(PlancherEmission) TAILLES;
BENCHMARK(CodecReception) TAILLES;
BENCHMARK(PlancherReception) TAILLES;
BENCHMARK(CodecAllerRetour) TAILLES;
BENCHMARK(PlancherAllerRetour) TAILLES;
BENCHMARK(CodecCompression) TAILLES_FINES;
BENCHMARK(ZlibCompression) TAILLES_FINES;
BENCHMARK(LibdeflateCompression) TAILLES_FINES;
BENCHMARK(CodecInflation) TAILLES_FINES;
BENCHMARK(ZlibInflation) TAILLES_FINES;
BENCHMARK(LibdeflateInflation) TAILLES_FINES;
BENCHMARK(ZlibEnteteSeul) TAILLES_FINES;
// The sizes of bench_relais's orders; the time per iteration is the floor
// per carried order.
BENCHMARK(OrdreRelayeCodec)->ArgName("bytes")->Arg(300)->Arg(4 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZlibPetiteMemoireCompression) TAILLES_FINES->Arg(3 << 10);
// Between the sizes above, where the two compressors cross.
BENCHMARK(LibdeflateCompression)->Arg(3 << 10);
BENCHMARK(CodecCompression)->Arg(3 << 10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterCoreTypes();
    essai::DeclarerOrdresEssai();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
