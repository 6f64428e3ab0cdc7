#pragma once
// What the fuzz targets and the seed maker share: the first-byte selectors
// of the targets that hold several readers, the sample types the generic
// readers are driven with, and the local service whose call arguments are
// read.

#include "core/invoke/ServiceInvocable.h"
#include "core/object/Resultat.h"
#include "core/params/Domaine.h"
#include "core/types/ChampsRTTI.h"
#include "core/types/Type_ChaineCourteN.h"
#include "core/types/TypeNetVersion.h"
#include "core/types/TypeVersion.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace sorv {

enum class ECouleurFuzz : uint8_t { Rouge, Vert, Bleu, Noir, Blanc };
SORV_TYPEINFO_ENUM(ECouleurFuzz, "Rouge", "Vert", "Bleu", "Noir", "Blanc")

using TPlageFuzz = TEnsembleOrdinal<3, 70>;

// A record with a field of every kind the generic readers walk: each
// field's own serialiser, found from its type, and the field catalogue's text.
struct TEchantillonFuzz {
    int32_t Entier = 0;
    TypeChaineCourte31Ansi Nom;
    TEnsemble<ECouleurFuzz> Couleurs;
    TPlageFuzz Plage;
    uint16_t Mot = 0;
    double Reel = 0;
    int64_t Grand = 0;
    TypeChaineCourte31 Large;
    int32_t Tableau[3] = {};
    ECouleurFuzz Couleur = ECouleurFuzz::Rouge;
    QString Texte;
    std::vector<int32_t> Liste;
    TypeDomaine Domaine;
};
SORV_TYPEINFO_RECORD(TEchantillonFuzz, 200, SORV_CHAMP(Entier, 0), SORV_CHAMP(Nom, 4), SORV_CHAMP(Couleurs, 36),
                     SORV_CHAMP(Plage, 37), SORV_CHAMP(Mot, 46), SORV_CHAMP(Reel, 48), SORV_CHAMP(Grand, 56),
                     SORV_CHAMP(Large, 64), SORV_CHAMP(Tableau, 128), SORV_CHAMP(Couleur, 140),
                     SORV_CHAMP(Texte, 144), SORV_CHAMP(Liste, 168), SORV_CHAMP(Domaine, 192))

// The same without managed fields: it travels by value in a call.
struct TAppelFuzz {
    int32_t Entier = 0;
    TypeChaineCourte31Ansi Nom;
    TEnsemble<ECouleurFuzz> Couleurs;
    uint8_t Octet = 0;
    uint16_t Mot = 0;
    double Reel = 0;
};
SORV_TYPEINFO_RECORD(TAppelFuzz, 48, SORV_CHAMP(Entier, 0), SORV_CHAMP(Nom, 4), SORV_CHAMP(Couleurs, 36),
                     SORV_CHAMP(Octet, 37), SORV_CHAMP(Mot, 38), SORV_CHAMP(Reel, 40))

} // namespace sorv

namespace sorv::fuzz {

// The top-level fields of a record through their own serialisers, in
// catalogue order, as a table's article is read or written.
int32_t SerialiserChamps(const TInfosChamps& AChamps, TypeModeSerialisation AMode, void* AArticle,
                         IFormatterTypesSimples* AFormatter);

// The catalogue of T, built once and kept for the process.
template <class T>
const TInfosChamps& Champs()
{
    static const TInfosChamps* c = CreerInfosChamps(TypeInfo<T>());
    return *c;
}

template <class T>
int32_t SerialiserEnregistrement(TypeModeSerialisation AMode, T& AArticle, IFormatterTypesSimples* AFormatter)
{
    return SerialiserChamps(Champs<T>(), AMode, &AArticle, AFormatter);
}

using TEntiers = std::vector<int32_t>;
using TTextes = std::vector<QString>;
using TAppels = std::vector<TAppelFuzz>;

#define IServiceFuzz_METHODES(M)                                                                  \
    M(void, Entiers, (int32_t, A), (int64_t, B), (uint8_t, C), (bool, D), (char16_t, E))           \
    M(void, Textes, (const QString&, A), (QString&, B), (Sortie<QString>, C))                      \
    M(double, Reels, (double, A), (const double&, B))                                              \
    M(void, Enregistrements, (const TAppelFuzz&, A), (TAppelFuzz&, B))                             \
    M(void, Ensembles, (TEnsemble<ECouleurFuzz>, A), (TPlageFuzz, B), (ECouleurFuzz, C))           \
    M(int32_t, Tableaux, (const TEntiers&, A), (TTextes&, B), (const TAppels&, C))                 \
    M(IPtr<IResultat>, Interfaces, (IPtr<IResultat>, A), (IPtr<IResultat>&, B))
SORV_SERVICE_INVOCABLE(IServiceFuzz, "{5F0E8A8C-2B1D-4C6E-9A7B-3D2C1E0F4A61}", IServiceFuzz_METHODES)

// Methods 3.. of IServiceFuzz, then the open-array description's.
IPtr<IInfoServiceInvocable> DescriptionTableauOuvert();
// Every method whose arguments the call-argument reader is tried on.
std::vector<TInfoMethodeServiceInvocable*> MethodesAppel();

// A scratch folder of the target's own under the temporary folder, made at
// the first call and removed when a run ends normally. A crash, a timeout,
// running out of memory or a signal end it with _Exit and leave the folder:
// scripts/fuzz.sh points the temporary folder inside its own scratch
// folder, which it removes or keeps with the logs.
QString DossierTemporaireFuzz();

// First byte of a binary_formatter input.
enum class LecteurFormatteur : uint8_t {
    Suite,          // integer, string, extended, GUID, arrays, enumeration, block, two objects
    Objet,          // one object through a counted reference
    ObjetBrut,      // one object, raw
    Enregistrement, // TEchantillonFuzz, field by field
    Ensembles,      // the two sets
    ChainesCourtes, // short strings, wide then one-byte
    Versions,       // a version record, field by field
    Nombre
};

// First byte of an info_service input: 0 reads a service description; n
// reads the arguments of method n - 1 of MethodesAppel().
constexpr uint8_t LecteurDescription = 0;

// First byte of a reseau input.
enum class LecteurReseau : uint8_t {
    PointTerminal,     // an end point's own reader
    ObjetPointTerminal, // an end point as a travelling object
    HostClient,        // the host records field by field
    HostServeur,
    EnTetes,           // addressing record, stream entry, disconnection
    TexteAdresse,      // an address as text
    LigneSockets,      // a line of /proc/net/tcp
    Nombre
};

// A communication_ip input: one flags byte, then chunks of a 16-bit
// little-endian length and that many bytes. A chunk is a message the
// target compresses into a frame, or, when the length's top bit is set,
// raw bytes appended as they are.
constexpr uint16_t MorceauBrut = 0x8000;
// Flags: the bytes arrive in two reads cut at this fraction (bits 0-3, in
// sixteenths); handlers raise, stop the loop or deactivate the transport
// when the first parameter byte says so.
constexpr uint8_t OctetLeve = 0xEE;
constexpr uint8_t OctetArrete = 0xFF;
constexpr uint8_t OctetDesactive = 0xDD;

// Command-line inputs: the arguments separated by NUL bytes.
// Settings inputs: the file, then after the first NUL byte the copy of the
// previous version (absent without a NUL; an empty file part leaves the
// file missing).
// Text-file inputs: a first byte choosing the default encoding (modulo 4:
// ANSI, UTF-8, UTF-16 little-endian, big-endian), then the file's bytes.

} // namespace sorv::fuzz
