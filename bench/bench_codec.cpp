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
#include "net/transport/FilesCodec.h"
#include "net/transport/PoolCodec.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"
#include "tests/net/orders/OrdresEssai.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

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

// Bytes that deflate poorly: an answer of random bytes.
QByteArray ChargeAleatoire(int64_t ATaille)
{
    QByteArray r(ATaille, Qt::Uninitialized);
    uint64_t g = 88172645463325252ull;
    for (char& o : r) {
        g ^= g << 13;
        g ^= g >> 7;
        g ^= g << 17;
        o = char(g >> 24);
    }
    return r;
}

// The codec's whole path for a large message (compress and encipher, then
// decipher and inflate), text or random: range(0) its size, range(1) 0 for
// text, 1 for random. "s_par_Mio" is the cost per MiB of the message.
void CodecGrandeEmission(benchmark::State& state)
{
    const QByteArray charge = state.range(1) ? ChargeAleatoire(state.range(0)) : Charge(state.range(0));
    const QByteArray message = TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {charge});
    const TypeFormatFluxDonnees flux = Flux();
    TCodecTrame codec;
    int64_t octets = 0;
    for (auto _ : state) {
        const QByteArray o = codec.PreparerTrameEmission(codec.CompresserMessage(message), flux);
        octets = o.size();
        benchmark::DoNotOptimize(o.data());
    }
    state.counters["trame_octets"] = double(octets);
    state.counters["s_par_Mio"] = benchmark::Counter(double(state.range(0)) / (1 << 20),
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}

void CodecGrandeReception(benchmark::State& state)
{
    const QByteArray charge = state.range(1) ? ChargeAleatoire(state.range(0)) : Charge(state.range(0));
    const TypeFormatFluxDonnees flux = Flux();
    TCodecTrame emetteur;
    const QByteArray trame = emetteur.PreparerTrameEmission(
        emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {charge})), flux);
    TCodecTrame codec;
    TMessageRecu m;
    QString raison;
    for (auto _ : state) {
        uint8_t format = 0;
        QByteArray corps;
        const TRefBufferDynamique ref = TRefBufferDynamique::Creer();
        ref->Put(trame);
        TCodecTrame::CouperTrame(*ref, 0, format, corps);
        if (codec.DecoderCorpsTrame(format, std::move(corps), flux, m, raison) != TypeExtraction::Message
            || m.Parametres.size() != charge.size())
            state.SkipWithError("codec");
    }
    state.counters["s_par_Mio"] = benchmark::Counter(double(state.range(0)) / (1 << 20),
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}

// Deflate alone by level (libdeflate), 32 MiB of text or random bytes:
// range(0) the level, range(1) the kind; the ratio beside the cost.
void NiveauDeflate(benchmark::State& state)
{
    const QByteArray charge = state.range(1) ? ChargeAleatoire(32 << 20) : Charge(32 << 20);
    libdeflate_compressor* c = libdeflate_alloc_compressor(int(state.range(0)));
    QByteArray z(int64_t(libdeflate_zlib_compress_bound(c, size_t(charge.size()))), Qt::Uninitialized);
    size_t l = 0;
    for (auto _ : state) {
        l = libdeflate_zlib_compress(c, charge.constData(), size_t(charge.size()), z.data(), size_t(z.size()));
        benchmark::DoNotOptimize(z.data());
    }
    libdeflate_free_compressor(c);
    state.counters["ratio"] = double(l) / double(charge.size());
    state.counters["s_par_Mio"] =
        benchmark::Counter(32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The transport's codec queues in front of a real pool, with a host that
// only notes when each socket's bytes come out.
class THoteBanc : public IHoteFilesCodec {
public:
    explicit THoteBanc(int AThreads) : FPool(AThreads) {}
    TPoolCodec* Pool() override { return &FPool; }
    TEtatFilesCodec* Etat(QTcpSocket* ASocket) override { return &FEtats[ASocket]; }
    TCodecTrame& CodecLocal() override { return FCodec; }
    void Planifier(std::function<void()> AAction) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(AAction), Qt::QueuedConnection);
    }
    void Ecrire(QTcpSocket* ASocket, const QByteArray&) override { ++FEcrits[ASocket]; }
    void EcrireAvantFermeture(QTcpSocket*, const QByteArray&) override {}
    void Fermer(QTcpSocket*) override {}
    void CouperEmission(QTcpSocket*) override {}
    void EchecConnexion(QTcpSocket*, const std::exception&) override {}
    bool ConnexionCourante(QTcpSocket*, int32_t, const TBufferDynamique*, TypeFormatFluxDonnees&) override
    {
        return false;
    }
    bool TraiterMessage(const sockaddr_in&, const QString&, TMessageRecu&) override { return true; }
    void SignalerMauvaisFormat(const sockaddr_in&, const QString&, const QString&) override {}
    void Relire(QTcpSocket*) override {}
    void LireAvantFermeture(QTcpSocket*) override {}

    TPoolCodec FPool;
    std::map<QTcpSocket*, TEtatFilesCodec> FEtats;
    std::map<QTcpSocket*, int> FEcrits;
    TCodecTrame FCodec;
};

// A 4 KiB answer's wait for the codec (from its hand-over to its bytes
// out) while 32 MiB answers of random bytes for other connections are on
// the pool: range(0) workers, range(1) large answers handed over at once.
// A 4 KiB answer goes 5 ms after the last one came out, until the large
// ones are out.
void AttenteCodecPetiteTrame(benchmark::State& state)
{
    const int grosses = int(state.range(1));
    THoteBanc hote(int(state.range(0)));
    TFilesCodec files(hote);
    const QByteArray gros = TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {ChargeAleatoire(32 << 20)});
    const QByteArray petit = TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {ChargeAleatoire(4 << 10)});
    const TypeFormatFluxDonnees flux = Flux();
    std::vector<std::unique_ptr<QTcpSocket>> autres;
    for (int i = 0; i < grosses; ++i)
        autres.push_back(std::make_unique<QTcpSocket>());
    QTcpSocket client;
    std::vector<double> attentes;
    for (auto _ : state) {
        for (const auto& s : autres)
            files.Emettre({{s.get(), flux}}, gros);
        const auto finies = [&] {
            return std::all_of(autres.begin(), autres.end(),
                               [&](const auto& s) { return !files.EmissionEnFile(s.get()); });
        };
        while (!finies()) {
            const int avant = hote.FEcrits[&client];
            QElapsedTimer chrono;
            chrono.start();
            files.Emettre({{&client, flux}}, petit);
            // The loop sleeps between events, as the relay's does.
            while (hote.FEcrits[&client] == avant)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            attentes.push_back(double(chrono.nsecsElapsed()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            QCoreApplication::processEvents();
        }
    }
    std::sort(attentes.begin(), attentes.end());
    state.counters["petites"] = double(attentes.size());
    state.counters["attente_med_ms"] = attentes.empty() ? 0 : attentes[attentes.size() / 2];
    state.counters["attente_max_ms"] = attentes.empty() ? 0 : attentes.back();
}

// The link's frame wait on the pool (from its hand-over to the start of its
// decoding, and to its end on the loop) while readers' answers are encoded
// for their connections: range(0) workers, range(1) readers' 32 MiB answers
// of random bytes handed over at once, range(2) the link's frames' size
// (random bytes), range(3) 1 when they are handed over as the link's (0:
// as any connection's, in turns with the readers, as before the link had
// its own way). A link frame goes 50 ms after the last one ended, until the
// readers' answers are out.
void AttenteLienGrandeTrame(benchmark::State& state)
{
    const int lecteurs = int(state.range(1));
    THoteBanc hote(int(state.range(0)));
    TFilesCodec files(hote);
    const QByteArray gros = TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {ChargeAleatoire(32 << 20)});
    const TypeFormatFluxDonnees flux = Flux();
    TCodecTrame emetteur;
    const QByteArray message =
        TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {ChargeAleatoire(state.range(2))});
    const QByteArray trame = emetteur.PreparerTrameEmission(emetteur.CompresserMessage(message), flux);
    uint8_t format = 0;
    QByteArray corps;
    {
        const TRefBufferDynamique ref = TRefBufferDynamique::Creer();
        ref->Put(trame);
        TCodecTrame::CouperTrame(*ref, 0, format, corps);
    }
    std::vector<std::unique_ptr<QTcpSocket>> autres;
    for (int i = 0; i < lecteurs; ++i)
        autres.push_back(std::make_unique<QTcpSocket>());
    QTcpSocket lien;
    std::vector<double> attentes;
    std::vector<double> totales;
    for (auto _ : state) {
        for (const auto& s : autres)
            files.Emettre({{s.get(), flux}}, gros);
        const auto finies = [&] {
            return std::all_of(autres.begin(), autres.end(),
                               [&](const auto& s) { return !files.EmissionEnFile(s.get()); });
        };
        while (!finies()) {
            const auto debut = std::chrono::steady_clock::now();
            auto commence = std::make_shared<std::atomic<int64_t>>(0);
            bool fini = false;
            hote.FPool.Soumettre(
                [commence, corps, format, flux, debut](TCodecTrame& ACodec) {
                    commence->store((std::chrono::steady_clock::now() - debut).count());
                    TMessageRecu m;
                    QString raison;
                    ACodec.DecoderCorpsTrame(format, QByteArray(corps), flux, m, raison);
                },
                [&fini](std::exception_ptr) { fini = true; }, corps.size(), &lien, state.range(3) != 0);
            while (!fini)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            attentes.push_back(double(commence->load()) / 1e6);
            totales.push_back(double((std::chrono::steady_clock::now() - debut).count()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            QCoreApplication::processEvents();
        }
    }
    std::sort(attentes.begin(), attentes.end());
    std::sort(totales.begin(), totales.end());
    state.counters["trames"] = double(attentes.size());
    state.counters["attente_med_ms"] = attentes.empty() ? 0 : attentes[attentes.size() / 2];
    state.counters["attente_max_ms"] = attentes.empty() ? 0 : attentes.back();
    state.counters["decodee_med_ms"] = totales.empty() ? 0 : totales[totales.size() / 2];
    state.counters["decodee_max_ms"] = totales.empty() ? 0 : totales.back();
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
// The cost per MiB of large answers, text and random, at the codec's level
// and, for deflate alone, at others.
BENCHMARK(CodecGrandeEmission)->ArgsProduct({{1 << 20, 32 << 20}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(CodecGrandeReception)->ArgsProduct({{1 << 20, 32 << 20}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(NiveauDeflate)->ArgsProduct({{1, 3, 6}, {0, 1}})->Unit(benchmark::kMillisecond);
// One worker and several, beside large answers of other connections.
BENCHMARK(AttenteCodecPetiteTrame)
    ->ArgNames({"workers", "large"})
    ->Args({1, 4})
    ->Args({4, 8})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The link's frames beside four readers of 32 MiB answers, on one worker
// and on four.
BENCHMARK(AttenteLienGrandeTrame)
    ->ArgNames({"workers", "readers", "bytes", "link"})
    ->ArgsProduct({{1}, {4}, {32 << 20, 1 << 20}, {0, 1}})
    ->Args({4, 4, 32 << 20, 0})
    ->Args({4, 4, 32 << 20, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
