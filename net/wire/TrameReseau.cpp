#include "net/wire/TrameReseau.h"

#include "net/wire/ChiffreurClientServeur.h"
#include "net/wire/InflationZlib.h"

#include <QtEndian>

#include <libdeflate.h>
#include <openssl/crypto.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace sorv {

SORV_DEFINIR_CLASSE(EErreurDecodageTrame, Exception, nullptr, nullptr)

void InitialiserInfosFlux(TypeInfosFluxDonnees& AInfos)
{
    AInfos = TypeInfosFluxDonnees{};
    AInfos.Format[FluxEmission].Format = FormatTrameCompresse;
    AInfos.Format[FluxReception].Format = FormatTrameCompresse;
}

// libdeflate, which works on whole buffers, compresses the larger messages
// and inflates a larger stream of one dynamic block; our own inflater, which
// takes what zlib takes, inflates the others; zlib's streams compress the
// small messages, read the header of a stream too large for the thread's
// buffer, and give their words for a corrupt one. Each is set up on first
// use.
struct TCodecTrame::TFlux {
    z_stream Deflate{};
    z_stream Inflate{};
    bool DeflatePret = false;
    bool InflatePret = false;
    libdeflate_compressor* Compresseur = nullptr;
    libdeflate_decompressor* Decompresseur = nullptr;

    ~TFlux()
    {
        if (DeflatePret)
            deflateEnd(&Deflate);
        if (InflatePret)
            inflateEnd(&Inflate);
        libdeflate_free_compressor(Compresseur);
        libdeflate_free_decompressor(Decompresseur);
    }
};

TCodecTrame::TCodecTrame() : FFlux(std::make_unique<TFlux>()) {}

TCodecTrame::~TCodecTrame() = default;

namespace {

void EcrireEnteteMessage(char* d, uint8_t AVersion, uint32_t AOrdreId, const TypeInfosEchange& AInfosEchange,
                         uint32_t ATaille)
{
    d[0] = char(AVersion == 0 ? 1 : AVersion);
    d[1] = 0;
    qToLittleEndian<uint32_t>(AOrdreId, d + 2);
    qToLittleEndian<int32_t>(AInfosEchange.IdentConnexion, d + 6);
    d[10] = char(AInfosEchange.Genre);
    qToLittleEndian<uint32_t>(ATaille, d + 11);
}

void EcrireEnteteTrame(char* d, uint8_t AFormat, int64_t ATaille)
{
    d[0] = char(VersionProtocoleTrame);
    d[1] = char(AFormat);
    qToLittleEndian<int32_t>(int32_t(ATaille), d + 2);
}

// Deflate expands at most 1032 to 1; a few bytes more may sit inside the
// inflater already.
constexpr int64_t ExpansionMaxDeflate = 1032;
constexpr int64_t MargeInflater = 16;

// The size of the whole message its header declares.
int64_t TailleDeclaree(const char* AMessage)
{
    return TailleEnteteMessage + int64_t(qFromLittleEndian<uint32_t>(AMessage + 11));
}

// How far the next inflate pass may fill the message: at most twice what
// is produced, so the memory follows the real output whatever the stream
// claims. Once the header is out, the size it declares is the total: one
// step to it when it is within that bound, never past it. Never beyond what
// the unread input can still produce nor the message maximum.
int64_t ProchaineLimite(const char* AProduit, int64_t AProduitTaille, uint32_t AResteEntree, int64_t AMax)
{
    int64_t cible = 2 * AProduitTaille;
    if (AProduitTaille >= TailleEnteteMessage)
        cible = std::min(cible, TailleDeclaree(AProduit));
    const int64_t plafond =
        std::min(AMax, AProduitTaille + ExpansionMaxDeflate * (int64_t(AResteEntree) + MargeInflater));
    return std::max(AProduitTaille + 1, std::min(cible, plafond));
}

[[noreturn]] void TailleErronee()
{
    throw EErreurDecodageTrame(QStringLiteral("Taille erronée !"));
}

[[noreturn]] void MessageTropGrand()
{
    throw EErreurDecodageTrame(QStringLiteral("Message décompressé trop grand"));
}

// A message inflated to ATaille bytes against the size its header
// declares: the bytes it keeps. A declared size over the limit is refused;
// what the stream holds past the declared size is not part of the message.
int64_t TailleRetenue(const char* AMessage, int64_t ATaille, int64_t ATailleMax)
{
    if (ATaille < TailleEnteteMessage)
        return ATaille;
    const int64_t annonce = TailleDeclaree(AMessage);
    if (annonce > ATailleMax)
        MessageTropGrand();
    return std::min(ATaille, annonce);
}

[[noreturn]] void FluxInvalide(const z_stream& z)
{
    throw EErreurDecodageTrame(
        QStringLiteral("Flux compressé invalide (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "incomplet")));
}

void VerifierTailleMessage(int64_t ATaille)
{
    if (ATaille > TailleMaxMessage)
        throw EErreurDecodageTrame(QStringLiteral("Message trop grand (%1 octets)").arg(ATaille));
}

// zlib's default level: the level peers expect, whichever library writes.
constexpr int NiveauCompression = 6;
// Below this message size zlib compresses faster (by a tenth at 1 KiB; even
// at 2 KiB): libdeflate clears more tables per message than zlib's kept
// stream.
constexpr int64_t TailleMinCompressionLibdeflate = 2 << 10;
// zlib's stream for the messages below that size: its hash table, which
// each message clears (64 KiB at zlib's default memory level), sized to
// them. The window and the header stay the default ones.
constexpr int NiveauMemoirePetitsMessages = 4;

// The total size a message's header declares, read by inflating the first
// bytes of the stream with zlib, whatever fault follows them; -1 when the
// stream ends or fails first (the zlib path then gives its own answer).
int64_t TailleAnnoncee(z_stream& z, const char* ADonnees, int64_t ATaille)
{
    char entete[TailleEnteteMessage];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ADonnees));
    z.avail_in = uInt(ATaille);
    z.next_out = reinterpret_cast<Bytef*>(entete);
    z.avail_out = uInt(sizeof entete);
    const int ret = inflate(&z, Z_NO_FLUSH);
    if (ret == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (z.avail_out != 0)
        return -1;
    return TailleEnteteMessage + int64_t(qFromLittleEndian<uint32_t>(entete + 11));
}

// What the stream holds past the message's declared size: inflated into a
// scratch buffer that is overwritten, up to the stream's end, so that a
// stream cut short, with a wrong check or damaged there is refused as a
// whole one would be. Its total, tail included, stays within the limit: a
// bomb hidden past the declared size costs no more than one message.
void FinirFlux(z_stream& z, int64_t ATailleMax)
{
    char rebut[16 << 10];
    for (;;) {
        const int64_t produit = int64_t(z.total_out);
        if (produit > ATailleMax)
            MessageTropGrand();
        z.next_out = reinterpret_cast<Bytef*>(rebut);
        z.avail_out = uInt(std::min<int64_t>(sizeof rebut, ATailleMax + 1 - produit));
        const int ret = inflate(&z, Z_FINISH);
        if (ret == Z_STREAM_END) {
            if (int64_t(z.total_out) > ATailleMax)
                MessageTropGrand();
            return;
        }
        if (ret == Z_MEM_ERROR)
            throw std::bad_alloc();
        // Only a full scratch lets the stream go on; anything else is a fault
        // or input that ran out.
        if ((ret != Z_OK && ret != Z_BUF_ERROR) || z.avail_out != 0)
            FluxInvalide(z);
    }
}

// A whole stream inflated into a buffer, answered as zlib would answer it.
// libdeflate takes a few streams zlib refuses, all in block headers or in
// codes that reading one dynamic block's header rules out
// (UnBlocDynamiqueSelonZlib); that reading costs a tenth of inflating a
// small stream, which our own inflater, as fast there, does at once. So
// two things decide: a stream of 2 KiB or more that is one last dynamic
// block, with none of the codes libdeflate reads otherwise (one-bit codes,
// an empty distance code), goes to libdeflate, the faster on it; every
// other stream to our inflater.
constexpr int64_t TailleMinLibdeflate = 2 << 10;

bool InflerEntier(libdeflate_decompressor* ADecompresseur, const char* ADonnees, int64_t ATaille, char* ASortie,
                  size_t ACapacite, size_t& AProduit)
{
    const auto* entree = reinterpret_cast<const uint8_t*>(ADonnees);
    if (ATaille >= TailleMinLibdeflate && UnBlocDynamiqueSelonZlib(entree, size_t(ATaille)))
        return libdeflate_zlib_decompress(ADecompresseur, ADonnees, size_t(ATaille), ASortie, ACapacite, &AProduit) ==
               LIBDEFLATE_SUCCESS;
    return InflerCommeZlib(entree, size_t(ATaille), reinterpret_cast<uint8_t*>(ASortie), ACapacite, AProduit) ==
           TResultatInflation::Succes;
}

// zlib's pass into the buffer the whole-stream inflation could not fill: a
// stream that goes on past it, or one it refused, whose fault zlib words.
// Once the buffer, the declared size, is full, the rest of the stream is
// read and checked, not kept.
int64_t InflerDansLeTampon(z_stream& z, const char* ADonnees, int64_t ATaille, char* ASortie, int64_t ACapacite,
                           int64_t ATailleMax)
{
    if (inflateReset(&z) != Z_OK)
        throw EErreurDecodageTrame(QStringLiteral("Erreur de décompression"));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ADonnees));
    z.avail_in = uInt(ATaille);
    z.next_out = reinterpret_cast<Bytef*>(ASortie);
    z.avail_out = uInt(ACapacite);
    const int ret = inflate(&z, Z_FINISH);
    if (ret == Z_STREAM_END)
        return ACapacite - z.avail_out;
    if (ret == Z_MEM_ERROR)
        throw std::bad_alloc();
    if ((ret == Z_OK || ret == Z_BUF_ERROR) && z.avail_out == 0) {
        FinirFlux(z, ATailleMax);
        return ACapacite;
    }
    FluxInvalide(z);
}

// The stream inflated once into the size its header declares (no more than
// the input can produce): a size over the limit is refused from the header;
// a stream that goes on past the declared size is kept up to it, and read
// to its end. Empty when the header cannot be read: the zlib path answers
// those, within a few bytes of output.
std::optional<QByteArray> InflerEnUneFois(libdeflate_decompressor* ADecompresseur, z_stream& z,
                                          const char* ADonnees, int64_t ATaille, int64_t ATailleMax)
{
    const int64_t annonce = TailleAnnoncee(z, ADonnees, ATaille);
    if (annonce < 0)
        return std::nullopt;
    if (annonce > ATailleMax)
        MessageTropGrand();
    // A header that declares more than the input can produce gets only what
    // it can: the message is refused when read, with its sizes.
    const int64_t capacite = std::min(annonce, ExpansionMaxDeflate * (ATaille + MargeInflater));
    QByteArray r(capacite, Qt::Uninitialized);
    size_t produit = 0;
    // Bytes after the end of the stream are ignored, as zlib does.
    if (!InflerEntier(ADecompresseur, ADonnees, ATaille, r.data(), size_t(capacite), produit))
        produit = size_t(InflerDansLeTampon(z, ADonnees, ATaille, r.data(), capacite, ATailleMax));
    r.truncate(int64_t(produit));
    // A stream shorter than declared keeps no more room than twice its
    // output; shrinking gives the rest back in place.
    if (int64_t(produit) * 2 < capacite)
        r.squeeze();
    return r;
}

// Streams up to this size are first inflated into a buffer of the thread's,
// large enough for most of them, then copied out: that saves reading the
// header with zlib first, which costs a third to a half of inflating a
// 4 KiB message. Larger streams, and those that overflow it, take the
// header's way.
constexpr int64_t TailleMaxInflationTampon = 16 << 10;
constexpr int64_t TailleTamponInflation = 128 << 10;
// A shared enciphered body up to this size is deciphered in a buffer of the
// thread's rather than in a fresh copy.
constexpr int64_t TailleTamponDechiffrement = 64 << 10;

std::optional<QByteArray> InflerParTampon(libdeflate_decompressor* ADecompresseur, const char* ADonnees,
                                          int64_t ATaille, int64_t ATailleMax)
{
    thread_local std::unique_ptr<char[]> tampon;
    if (!tampon)
        tampon.reset(new char[TailleTamponInflation]);
    const size_t capacite = size_t(std::min(ATailleMax, TailleTamponInflation));
    size_t produit = 0;
    if (!InflerEntier(ADecompresseur, ADonnees, ATaille, tampon.get(), capacite, produit))
        return std::nullopt;
    // The buffer is the thread's, its size fixed: a stream that goes on past
    // its declared size costs no memory here, and only that size is kept.
    return QByteArray(tampon.get(), TailleRetenue(tampon.get(), int64_t(produit), ATailleMax));
}

} // namespace

QByteArray TCodecTrame::ConstruireMessage(uint8_t AVersion, uint32_t AOrdreId, const TypeInfosEchange& AInfosEchange,
                                          const QList<QByteArray>& AParametres)
{
    int64_t n = 0;
    for (const QByteArray& p : AParametres)
        n += p.size();
    VerifierTailleMessage(TailleEnteteMessage + n);
    QByteArray m(TailleEnteteMessage + n, Qt::Uninitialized);
    EcrireEnteteMessage(m.data(), AVersion, AOrdreId, AInfosEchange, uint32_t(n));
    char* d = m.data() + TailleEnteteMessage;
    for (auto it = AParametres.crbegin(); it != AParametres.crend(); ++it) {
        if (!it->isEmpty())
            std::memcpy(d, it->constData(), size_t(it->size()));
        d += it->size();
    }
    return m;
}

QByteArray TCodecTrame::ConstruireMessage(uint8_t AVersion, uint32_t AOrdreId, const TypeInfosEchange& AInfosEchange,
                                          const void* AParametre, int64_t ATaille)
{
    if (ATaille < 0)
        TailleErronee();
    VerifierTailleMessage(TailleEnteteMessage + ATaille);
    QByteArray m(TailleEnteteMessage + ATaille, Qt::Uninitialized);
    EcrireEnteteMessage(m.data(), AVersion, AOrdreId, AInfosEchange, uint32_t(ATaille));
    if (ATaille > 0)
        std::memcpy(m.data() + TailleEnteteMessage, AParametre, size_t(ATaille));
    return m;
}

QByteArray TCodecTrame::CompresserMessage(const QByteArray& AMessage)
{
    VerifierTailleMessage(AMessage.size());
    int64_t l = 0;
    QByteArray trame;
    if (AMessage.size() >= TailleMinCompressionLibdeflate) {
        libdeflate_compressor*& c = FFlux->Compresseur;
        if (!c && !(c = libdeflate_alloc_compressor(NiveauCompression)))
            throw std::bad_alloc();
        const auto borne = int64_t(libdeflate_zlib_compress_bound(c, size_t(AMessage.size())));
        trame = QByteArray(TailleEnteteTrame + borne, Qt::Uninitialized);
        l = int64_t(libdeflate_zlib_compress(c, AMessage.constData(), size_t(AMessage.size()),
                                             trame.data() + TailleEnteteTrame, size_t(borne)));
        if (l == 0)
            throw EErreurDecodageTrame(QStringLiteral("Erreur de compression"));
    } else {
        z_stream& z = FFlux->Deflate;
        if (!FFlux->DeflatePret) {
            if (deflateInit2(&z, NiveauCompression, Z_DEFLATED, MAX_WBITS, NiveauMemoirePetitsMessages,
                             Z_DEFAULT_STRATEGY)
                != Z_OK)
                throw std::bad_alloc();
            FFlux->DeflatePret = true;
        } else if (deflateReset(&z) != Z_OK) {
            throw EErreurDecodageTrame(QStringLiteral("Erreur de compression"));
        }
        const auto borne = int64_t(deflateBound(&z, uLong(AMessage.size())));
        trame = QByteArray(TailleEnteteTrame + borne, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AMessage.constData()));
        z.avail_in = uInt(AMessage.size());
        z.next_out = reinterpret_cast<Bytef*>(trame.data() + TailleEnteteTrame);
        z.avail_out = uInt(borne);
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            throw EErreurDecodageTrame(QStringLiteral("Erreur de compression"));
        l = int64_t(z.total_out);
    }
    if (l > TailleMaxTrame)
        TailleErronee();
    trame.truncate(TailleEnteteTrame + l);
    EcrireEnteteTrame(trame.data(), FormatTrameCompresse, l);
    return trame;
}

TChiffreurClientServeur& TCodecTrame::Chiffreur(int ASens, const TChampNonAligne<TypeChaineCourte60>& ACle)
{
    auto& chiffreurs = FChiffreurs[ASens];
    std::string cle(reinterpret_cast<const char*>(ACle.Octets), sizeof ACle.Octets);
    const auto it = chiffreurs.find(cle);
    if (it != chiffreurs.end())
        return *it->second;
    if (chiffreurs.size() >= ChiffreursMax)
        chiffreurs.clear();
    auto c = std::make_unique<TChiffreurClientServeur>(QString(ACle.Get()));
    return *chiffreurs.emplace(std::move(cle), std::move(c)).first->second;
}

QByteArray TCodecTrame::PreparerTrameEmission(const QByteArray& ATrame, const TypeFormatFluxDonnees& AEmission)
{
    if (AEmission.Format != FormatTrameChiffre)
        return ATrame;
    const int64_t t = TChiffreurClientServeur::TailleApresChiffrement(ATrame.size());
    if (t > TailleMaxTrame)
        TailleErronee();
    QByteArray r(TailleEnteteTrame + t, Qt::Uninitialized);
    EcrireEnteteTrame(r.data(), FormatTrameChiffre, t);
    Chiffreur(FluxEmission, AEmission.Cle)
        .Chiffrer(ATrame.constData(), ATrame.size(), r.data() + TailleEnteteTrame, t);
    return r;
}

QByteArray TCodecTrame::Decompresser(const char* ADonnees, int64_t ATaille, int64_t ATailleMax)
{
    if (ATaille < 0 || ATaille > TailleMaxTrame)
        TailleErronee();
    z_stream& z = FFlux->Inflate;
    bool zlibPret = false;
    const auto preparerZlib = [&] {
        if (!FFlux->InflatePret) {
            if (inflateInit(&z) != Z_OK)
                throw std::bad_alloc();
            FFlux->InflatePret = true;
        } else if (inflateReset(&z) != Z_OK) {
            throw EErreurDecodageTrame(QStringLiteral("Erreur de décompression"));
        }
        zlibPret = true;
    };
    if (ATailleMax >= TailleEnteteMessage) {
        libdeflate_decompressor*& d = FFlux->Decompresseur;
        if (!d && !(d = libdeflate_alloc_decompressor()))
            throw std::bad_alloc();
        if (ATaille <= TailleMaxInflationTampon)
            if (std::optional<QByteArray> r = InflerParTampon(d, ADonnees, ATaille, ATailleMax))
                return std::move(*r);
        preparerZlib();
        if (std::optional<QByteArray> r = InflerEnUneFois(d, z, ADonnees, ATaille, ATailleMax))
            return std::move(*r);
        zlibPret = false;
    }
    if (!zlibPret)
        preparerZlib();
    // A first guess bounded by the input: most messages inflate in one pass.
    const int64_t plafond = std::max<int64_t>(ATailleMax, 1);
    QByteArray r(std::clamp<int64_t>(ATaille * 4, std::min<int64_t>(256, plafond), plafond), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ADonnees));
    z.avail_in = uInt(ATaille);
    int64_t limite = r.size();
    int64_t produit = 0;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(r.data() + produit);
        z.avail_out = uInt(limite - produit);
        const int ret = inflate(&z, Z_FINISH);
        produit = limite - z.avail_out;
        if (ret == Z_STREAM_END)
            break;
        if (ret == Z_MEM_ERROR)
            throw std::bad_alloc();
        // A header out of the stream is judged before any fault after it.
        if (produit >= TailleEnteteMessage && TailleDeclaree(r.constData()) > ATailleMax)
            MessageTropGrand();
        if (ret != Z_OK && !(ret == Z_BUF_ERROR && z.avail_out == 0))
            FluxInvalide(z);
        if (produit >= TailleEnteteMessage) {
            if (produit >= TailleDeclaree(r.constData())) {
                FinirFlux(z, ATailleMax);
                break;
            }
        } else if (limite >= ATailleMax) {
            MessageTropGrand();
        }
        limite = ProchaineLimite(r.constData(), produit, z.avail_in, ATailleMax);
        if (limite > r.size())
            r.resize(limite);
    }
    r.truncate(TailleRetenue(r.constData(), produit, ATailleMax));
    return r;
}

void TCodecTrame::LireMessage(const QByteArray& AMessage, TMessageRecu& ARecu)
{
    LireMessage(QByteArray(AMessage), ARecu);
}

void TCodecTrame::LireMessage(QByteArray&& AMessage, TMessageRecu& ARecu)
{
    const int64_t t = AMessage.size();
    if (t < TailleEnteteMessage)
        throw EErreurDecodageTrame(QStringLiteral("Message trop court (%1 octets)").arg(t));
    const char* d = AMessage.constData();
    ARecu.OrdreId = qFromLittleEndian<uint32_t>(d + 2);
    ARecu.InfosEchange.IdentConnexion = qFromLittleEndian<int32_t>(d + 6);
    ARecu.InfosEchange.Genre = TypeGenreEchange(uint8_t(d[10]));
    const int64_t n = qFromLittleEndian<uint32_t>(d + 11);
    const int64_t reste = t - TailleEnteteMessage;
    if (n > reste)
        throw EErreurDecodageTrame(QStringLiteral("Taille des paramètres erronée (%1 pour %2 octets)").arg(n).arg(reste));
    // Dropping the header of an unshared array moves its start, not its
    // bytes; padding after the parameters is dropped with it.
    ARecu.Parametres = std::move(AMessage);
    ARecu.Parametres.truncate(TailleEnteteMessage + n);
    ARecu.Parametres.remove(0, TailleEnteteMessage);
}

void TCodecTrame::DecoderTrameCompressee(const char* ACorps, int64_t ATaille, TMessageRecu& AMessage)
{
    LireMessage(Decompresser(ACorps, ATaille, FPlafondMessage), AMessage);
}

namespace {

// The message cap of one decoding, the previous one back after it.
class TPlafondMessage {
public:
    TPlafondMessage(int64_t& APlafond, int64_t AValeur) : FPlafond(APlafond), FAvant(APlafond) { APlafond = AValeur; }
    ~TPlafondMessage() { FPlafond = FAvant; }
    TPlafondMessage(const TPlafondMessage&) = delete;
    TPlafondMessage& operator=(const TPlafondMessage&) = delete;

private:
    int64_t& FPlafond;
    const int64_t FAvant;
};

QString TexteExceptionDecodage(const QString& AMessage)
{
    return QStringLiteral("Exception (%1) pendant le décodége de l'ordre").arg(AMessage);
}

} // namespace

TypeExtraction TCodecTrame::ExtraireMessage(TBufferDynamique& ABuffer, const TypeFormatFluxDonnees& AReception,
                                            TMessageRecu& AMessage, QString& ARaison)
{
    AMessage = TMessageRecu{};
    const auto malforme = [&](const QString& ARaisonTexte) {
        ABuffer.Clear();
        AMessage.Parametres.clear();
        ARaison = ARaisonTexte;
        return TypeExtraction::MauvaisFormat;
    };
    try {
        ABuffer.Sauver();
        uint8_t entete[TailleEnteteTrame];
        if (!ABuffer.Get(entete, 1)) {
            ABuffer.Restaurer();
            return TypeExtraction::Attente;
        }
        if (entete[0] != VersionProtocoleTrame)
            return malforme(QStringLiteral("Version %1 non supportée").arg(entete[0]));
        if (!ABuffer.Get(entete + 1, 1)) {
            ABuffer.Restaurer();
            return TypeExtraction::Attente;
        }
        const uint8_t format = entete[1];
        if (format > FormatTrameChiffre)
            return malforme(QStringLiteral("Format %1 inconnu").arg(format));
        if (!ABuffer.Get(entete + 2, 4)) {
            ABuffer.Restaurer();
            return TypeExtraction::Attente;
        }
        const int64_t l = qFromLittleEndian<int32_t>(entete + 2);
        const int64_t plafond = ABuffer.PlafondTrame() < 0 ? TailleMaxTrame : ABuffer.PlafondTrame();
        // Refused on its header: a frame over the connection's cap is not waited for.
        if (l < 0 || l > std::min(plafond, TailleMaxTrame))
            TailleErronee();
        if (ABuffer.GetSize() < l) {
            ABuffer.Restaurer();
            return TypeExtraction::Attente;
        }
        TypeExtraction r;
        const TPlafondMessage plafondMessage(FPlafondMessage, std::min(plafond + TailleEnteteMessage, TailleMaxMessage));
        if (char* ici = ABuffer.Contigus(l)) {
            // Decoded where it lies in the buffer, then consumed.
            r = DecoderCorps(format, ici, l, AReception, AMessage, ARaison);
            ABuffer.Get(nullptr, l);
            ABuffer.ReInitSauvegarde();
        } else {
            QByteArray corps(l, Qt::Uninitialized);
            ABuffer.Get(corps.data(), l);
            ABuffer.ReInitSauvegarde();
            r = DecoderCorpsTrame(format, std::move(corps), AReception, AMessage, ARaison);
        }
        if (r == TypeExtraction::MauvaisFormat)
            return malforme(ARaison);
        return r;
    } catch (const std::bad_alloc&) {
        ABuffer.Clear();
        throw;
    } catch (const Exception& e) {
        return malforme(TexteExceptionDecodage(e.Message()));
    } catch (const std::exception& e) {
        return malforme(TexteExceptionDecodage(QString::fromLocal8Bit(e.what())));
    }
}

int64_t TCodecTrame::TailleCorpsTrame(TBufferDynamique& ABuffer)
{
    if (ABuffer.GetSize() < TailleEnteteTrame)
        return -1;
    ABuffer.Sauver();
    uint8_t entete[TailleEnteteTrame];
    ABuffer.Get(entete, TailleEnteteTrame);
    const int64_t l = qFromLittleEndian<int32_t>(entete + 2);
    const bool entiere = entete[0] == VersionProtocoleTrame && entete[1] <= FormatTrameChiffre && l >= 0
        && l <= TailleMaxTrame && ABuffer.GetSize() >= l;
    ABuffer.Restaurer();
    return entiere ? l : -1;
}

bool TCodecTrame::CouperTrame(TBufferDynamique& ABuffer, int64_t ATailleMin, uint8_t& AFormat, QByteArray& ACorps)
{
    if (ABuffer.GetSize() < TailleEnteteTrame)
        return false;
    ABuffer.Sauver();
    uint8_t entete[TailleEnteteTrame];
    ABuffer.Get(entete, TailleEnteteTrame);
    const int64_t l = qFromLittleEndian<int32_t>(entete + 2);
    if (entete[0] != VersionProtocoleTrame || entete[1] > FormatTrameChiffre || l < 0 || l > TailleMaxTrame
        || l < ATailleMin || ABuffer.GetSize() < l) {
        ABuffer.Restaurer();
        return false;
    }
    // A body read into a chunk of its own is handed over, not copied.
    QByteArray corps;
    ABuffer.Prendre(l, corps);
    ABuffer.ReInitSauvegarde();
    AFormat = entete[1];
    ACorps = std::move(corps);
    return true;
}

TypeExtraction TCodecTrame::DecoderCorpsTrame(uint8_t AFormat, QByteArray&& ACorps,
                                              const TypeFormatFluxDonnees& AReception, TMessageRecu& AMessage,
                                              QString& ARaison, int64_t ATailleMax)
{
    const TPlafondMessage plafondMessage(FPlafondMessage, std::min(ATailleMax, FPlafondMessage));
    QByteArray corps = std::move(ACorps);
    if (AFormat != FormatTrameChiffre)
        return DecoderCorps(AFormat, const_cast<char*>(corps.constData()), corps.size(), AReception, AMessage,
                            ARaison);
    // A body shared with its sender's copy (kept to decode it again) stays as
    // it is: deciphered in a copy in the thread's buffer when it fits.
    if (!corps.isDetached() && corps.size() <= TailleTamponDechiffrement) {
        thread_local std::unique_ptr<char[]> tampon;
        if (!tampon)
            tampon.reset(new char[TailleTamponDechiffrement]);
        if (!corps.isEmpty())
            std::memcpy(tampon.get(), corps.constData(), size_t(corps.size()));
        return DecoderCorps(AFormat, tampon.get(), corps.size(), AReception, AMessage, ARaison);
    }
    return DecoderCorps(AFormat, corps.data(), corps.size(), AReception, AMessage, ARaison);
}

namespace {

// Wipes a deciphered text when it goes out of use, however it does.
class TEffacement {
public:
    TEffacement() = default;
    TEffacement(const TEffacement&) = delete;
    TEffacement& operator=(const TEffacement&) = delete;
    ~TEffacement()
    {
        if (FTaille > 0)
            OPENSSL_cleanse(FDonnees, size_t(FTaille));
    }
    void Definir(char* ADonnees, int64_t ATaille)
    {
        FDonnees = ADonnees;
        FTaille = ATaille;
    }

private:
    char* FDonnees = nullptr;
    int64_t FTaille = 0;
};

} // namespace

TypeExtraction TCodecTrame::DecoderCorps(uint8_t AFormat, char* ACorps, int64_t ATaille,
                                         const TypeFormatFluxDonnees& AReception, TMessageRecu& AMessage,
                                         QString& ARaison)
{
    AMessage = TMessageRecu{};
    const auto malforme = [&](const QString& ARaisonTexte) {
        AMessage.Parametres.clear();
        ARaison = ARaisonTexte;
        return TypeExtraction::MauvaisFormat;
    };
    TEffacement effacement;
    try {
        const int64_t l = ATaille;
        if (AFormat != FormatTrameChiffre) {
            DecoderTrameCompressee(ACorps, l, AMessage);
            return TypeExtraction::Message;
        }
        // Dropped frames go on as an empty heartbeat.
        if (AReception.Format != FormatTrameChiffre)
            return TypeExtraction::Message;
        const int32_t p = TChiffreurClientServeur::TailleApresDechiffrement(ACorps, l);
        // A negative plain size fits the block's sizes but can never decipher.
        if (p < 0)
            return TypeExtraction::Message;
        // Deciphered in place: the inner frame takes the cipher text's place.
        char* interne = ACorps + TChiffreurClientServeur::TailleEntete;
        effacement.Definir(interne, l - TChiffreurClientServeur::TailleEntete);
        if (!Chiffreur(FluxReception, AReception.Cle).TryDechiffrerEnPlace(ACorps, l))
            return TypeExtraction::Message;
        const auto* e = reinterpret_cast<const uint8_t*>(interne);
        if (p < 1)
            TailleErronee();
        if (e[0] != VersionProtocoleTrame)
            return malforme(QStringLiteral("Version %1 non supportée").arg(e[0]));
        if (p < 2)
            TailleErronee();
        if (e[1] > FormatTrameCompresse)
            return malforme(QStringLiteral("Format %1 inconnu").arg(e[1]));
        if (p < TailleEnteteTrame)
            TailleErronee();
        const int64_t li = qFromLittleEndian<int32_t>(e + 2);
        if (li < 0 || li > TailleMaxTrame || li != p - TailleEnteteTrame)
            TailleErronee();
        DecoderTrameCompressee(interne + TailleEnteteTrame, li, AMessage);
        return TypeExtraction::Message;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const Exception& e) {
        return malforme(TexteExceptionDecodage(e.Message()));
    } catch (const std::exception& e) {
        return malforme(TexteExceptionDecodage(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace sorv
