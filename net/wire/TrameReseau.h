#pragma once
// Messages and frames: the addressing record, the per-connection stream
// settings, and the codec that builds a message, compresses it into a
// frame, enciphers it for one connection, and parses received bytes back.

#include "core/object/SysUtils.h"
#include "core/types/Type_ChaineCourteN.h"
#include "net/wire/BufferDynamique.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace sorv {

class TChiffreurClientServeur;

enum class TypeGenreEchange : uint8_t {
    GE_TousConnectes,
    GE_TousLogues,
    GE_Unique,
    GE_TousConnectesSauf,
    GE_TousLoguesSauf,
    GE_Diffusion,
    GE_TousLoguesAvecBasePublieeDemandee,
};
SORV_TYPEINFO_ENUM(TypeGenreEchange, "GE_TousConnectes", "GE_TousLogues", "GE_Unique", "GE_TousConnectesSauf",
                   "GE_TousLoguesSauf", "GE_Diffusion", "GE_TousLoguesAvecBasePublieeDemandee")

// A field of a packed record whose type wants alignment: kept as bytes and
// read or written by copy, never through a misaligned reference.
template <class T>
struct TChampNonAligne {
    unsigned char Octets[sizeof(T)] = {};

    T Get() const
    {
        T r{};
        std::memcpy(static_cast<void*>(&r), Octets, sizeof(T));
        return r;
    }
    void Set(const T& AValeur) { std::memcpy(Octets, static_cast<const void*>(&AValeur), sizeof(T)); }
    TChampNonAligne& operator=(const T& AValeur)
    {
        Set(AValeur);
        return *this;
    }
};

#pragma pack(push, 1)
struct TypeInfosEchange {
    int32_t IdentConnexion = 0;
    TypeGenreEchange Genre = TypeGenreEchange::GE_TousConnectes;
};

// One direction of a connection: the format byte and the stream key.
struct TypeFormatFluxDonnees {
    uint8_t Format = 1;
    TChampNonAligne<TypeChaineCourte60> Cle;
    uint8_t Reserve[5] = {};
};

// Entry 0 for emission, entry 1 for reception.
struct TypeInfosFluxDonnees {
    TypeFormatFluxDonnees Format[2];
};
#pragma pack(pop)

SORV_TYPEINFO_RECORD(TypeInfosEchange, 5, SORV_CHAMP(IdentConnexion, 0), SORV_CHAMP(Genre, 4))
SORV_TYPEINFO_RECORD(TypeFormatFluxDonnees, 128, SORV_CHAMP(Format, 0), SORV_CHAMP_TYPE("Cle", Cle, 1, TypeInfo<TypeChaineCourte60>()))
static_assert(sizeof(TypeInfosFluxDonnees) == 256);

constexpr int FluxEmission = 0;
constexpr int FluxReception = 1;

// Both directions at format 1 with an empty key.
void InitialiserInfosFlux(TypeInfosFluxDonnees& AInfos);

constexpr uint8_t VersionProtocoleTrame = 1;
constexpr uint8_t FormatTrameCompresse = 1;
constexpr uint8_t FormatTrameChiffre = 2;
constexpr int32_t TailleEnteteTrame = 6;
constexpr int32_t TailleEnteteMessage = 15;
// Largest body length of a frame, and of the parameters of a message.
constexpr int64_t TailleMaxTrame = 0xC800000;
// Largest message, header included: every parameter size an order may
// declare fits.
constexpr int64_t TailleMaxMessage = TailleMaxTrame + TailleEnteteMessage;

// Raised while decoding a frame; the parser reports its text.
class EErreurDecodageTrame : public Exception {
    SORV_EXCEPTION(EErreurDecodageTrame, Exception)
    using Exception::Exception;
    EErreurDecodageTrame() = default;
};

// A message taken out of a frame.
struct TMessageRecu {
    uint32_t OrdreId = 0;
    TypeInfosEchange InfosEchange;
    QByteArray Parametres;
};

enum class TypeExtraction : uint8_t {
    // Nothing yet, or a frame not complete: wait for more bytes.
    Attente,
    // A message (a dropped enciphered frame gives an empty heartbeat).
    Message,
    // Malformed data: the buffer was cleared and the reason given.
    MauvaisFormat,
};

// Reuses its deflate and inflate streams and, in each direction, the
// ciphers of the keys in use (one per connection of a listening transport),
// up to ChiffreursMax of them. Not reentrant: one per transport.
class TCodecTrame {
public:
    TCodecTrame();
    ~TCodecTrame();
    TCodecTrame(const TCodecTrame&) = delete;
    TCodecTrame& operator=(const TCodecTrame&) = delete;

    // Header (version, 0, order, addressing record, n) then the parameter
    // arrays from the last to the first. A version 0 is written as 1.
    static QByteArray ConstruireMessage(uint8_t AVersion, uint32_t AOrdreId, const TypeInfosEchange& AInfosEchange,
                                        const QList<QByteArray>& AParametres);
    static QByteArray ConstruireMessage(uint8_t AVersion, uint32_t AOrdreId, const TypeInfosEchange& AInfosEchange,
                                        const void* AParametre, int64_t ATaille);

    // The format-1 frame of a message (zlib at the default level).
    QByteArray CompresserMessage(const QByteArray& AMessage);
    // The bytes to send under one connection's emission entry: the frame
    // itself for format 1, the enciphered frame for format 2.
    QByteArray PreparerTrameEmission(const QByteArray& ATrame, const TypeFormatFluxDonnees& AEmission);

    // The inflated body, at most ATailleMax bytes; raises on a corrupt or
    // oversized stream. The output grows with what is produced, or is the
    // size the message header declares when the input can inflate to it,
    // so a bomb costs no more than twice what it really inflates to. A
    // stream that goes on past the declared size is inflated up to it only;
    // the rest is neither inflated nor kept.
    QByteArray Decompresser(const char* ADonnees, int64_t ATaille, int64_t ATailleMax = TailleMaxMessage);
    // Order, addressing record and parameters of an inflated message; bytes
    // after the n declared ones are ignored.
    static void LireMessage(const QByteArray& AMessage, TMessageRecu& ARecu);
    // Same, taking the parameters out of AMessage without copying them.
    static void LireMessage(QByteArray&& AMessage, TMessageRecu& ARecu);

    // Takes the next message out of the buffer under the connection's
    // reception entry. Out-of-memory conditions propagate after the buffer
    // is cleared.
    TypeExtraction ExtraireMessage(TBufferDynamique& ABuffer, const TypeFormatFluxDonnees& AReception,
                                   TMessageRecu& AMessage, QString& ARaison);

    // Takes a whole frame whose body is at least ATailleMin bytes off the
    // front of the buffer: its format and body. False, nothing consumed,
    // when the frame is not complete, smaller, or its header is malformed
    // (ExtraireMessage then handles it as usual).
    static bool CouperTrame(TBufferDynamique& ABuffer, int64_t ATailleMin, uint8_t& AFormat, QByteArray& ACorps);
    // The body length of the whole, well-formed frame at the front of the
    // buffer; -1 when there is none yet (nothing consumed).
    static int64_t TailleCorpsTrame(TBufferDynamique& ABuffer);
    // The message of a frame cut by CouperTrame, under the reception entry
    // given; the results and texts of ExtraireMessage, except that the
    // caller clears its buffer on MauvaisFormat. Out-of-memory conditions
    // propagate.
    // A message larger than ATailleMax (header included) is malformed.
    TypeExtraction DecoderCorpsTrame(uint8_t AFormat, QByteArray&& ACorps, const TypeFormatFluxDonnees& AReception,
                                     TMessageRecu& AMessage, QString& ARaison,
                                     int64_t ATailleMax = TailleMaxMessage);

private:
    TChiffreurClientServeur& Chiffreur(int ASens, const TChampNonAligne<TypeChaineCourte60>& ACle);
    void DecoderTrameCompressee(const char* ACorps, int64_t ATaille, TMessageRecu& AMessage);
    // DecoderCorpsTrame on a body that may be written over: an enciphered
    // one is deciphered where it lies, then wiped.
    TypeExtraction DecoderCorps(uint8_t AFormat, char* ACorps, int64_t ATaille,
                                const TypeFormatFluxDonnees& AReception, TMessageRecu& AMessage, QString& ARaison);

    struct TFlux;
    std::unique_ptr<TFlux> FFlux;
    // The largest message the decoding in progress may inflate to.
    int64_t FPlafondMessage = TailleMaxMessage;
    // By the key field as stored: compared byte for byte, no text
    // conversion. Emptied when full, so a host of short-lived keys costs no
    // more than the rebuilds it had before.
    std::unordered_map<std::string, std::unique_ptr<TChiffreurClientServeur>> FChiffreurs[2];

public:
    static constexpr size_t ChiffreursMax = 1024;
};

} // namespace sorv
