/*
 * Encodes values to a byte stream and decodes them back. Fixed-size values go through the virtual
 * WriteBuffer and ReadBuffer, so the sized variant changes their layout by overriding just those
 * two. Underneath, EcrireBrut and LireBrut do the transfer on whatever GetFlux returns and turn a
 * short transfer into an exception or -1, according to ModeLeve. Streams and strings call the raw
 * pair directly because they carry a count of their own. In the sized variant, an open block
 * redirects GetFlux to a memory stream, so begin and end calls must pair up.
 */
#include "core/object/BinaryFormatter.h"

#include <cstring>
#include <limits>

namespace sorv {

SORV_DEFINIR_CLASSE(TBinaryFormatter, TCustomFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TBinaryFormatterWithSize, TBinaryFormatter, nullptr, nullptr)

static_assert(std::numeric_limits<long double>::digits == 64,
              "Extended needs the x87 80-bit format");

namespace {
const QString STableauSansType =
    QStringLiteral("Les éléments d'un tableau de type %s n'ont pas d'informations de type à l'exécution");
} // namespace

int32_t TBinaryFormatter::EcrireBrut(const void* buffer, int32_t count)
{
    TStream* f = GetFlux();
    // A zero count succeeds without touching the stream; a negative one gives -1 and does not
    // raise, even in raising mode.
    if (count <= 0 || f->Write(buffer, count) == count)
        return count < 0 ? -1 : count;
    if (ModeLeve())
        throw EWriteError(SWriteError);
    return -1;
}

int32_t TBinaryFormatter::LireBrut(void* buffer, int32_t count)
{
    TStream* f = GetFlux();
    if (count <= 0 || f->Read(buffer, count) == count)
        return count < 0 ? -1 : count;
    if (ModeLeve())
        throw EReadError(SReadError);
    return -1;
}

void TBinaryFormatter::VerifierCompte(int64_t n, int64_t tailleElement)
{
    // Capping n first keeps the product small, and an element size of 0 counts as 1. The exception
    // comes in every error mode. Negative counts pass this test, so callers deal with them
    // beforehand.
    if (n > TailleMaximale || n * std::max<int64_t>(tailleElement, 1) > GetFlux()->Restant())
        throw EReadError(SReadError);
}

int32_t TBinaryFormatter::WriteBoolean(bool v)
{
    const uint8_t b = v ? 1 : 0;
    return WriteBuffer(&b, 1);
}

int32_t TBinaryFormatter::ReadBoolean(bool& v)
{
    uint8_t b = 0;
    const int32_t n = ReadBuffer(&b, 1);
    // Any nonzero byte reads as true; after a failed read v keeps its former value.
    if (n >= 0)
        v = b != 0;
    return n;
}

int32_t TBinaryFormatter::WriteExtended(Extended v)
{
    // An 80-bit value fills 10 bytes, while sizeof may be larger; the padding stays out of the
    // stream.
    uint8_t b[10];
    std::memcpy(b, &v, 10);
    return WriteBuffer(b, 10);
}

int32_t TBinaryFormatter::ReadExtended(Extended& v)
{
    uint8_t b[10];
    const int32_t n = ReadBuffer(b, 10);
    if (n >= 0) {
        Extended e = 0;
        std::memcpy(&e, b, 10);
        v = e;
    }
    return n;
}

int32_t TBinaryFormatter::WriteGUID(const TGUID& v)
{
    // Copying field by field (4 + 2 + 2 + 8 = 16 bytes) keeps the layout independent of any
    // padding in TGUID.
    uint8_t b[16];
    std::memcpy(b, &v.D1, 4);
    std::memcpy(b + 4, &v.D2, 2);
    std::memcpy(b + 6, &v.D3, 2);
    std::memcpy(b + 8, v.D4.data(), 8);
    return WriteBuffer(b, 16);
}

int32_t TBinaryFormatter::ReadGUID(TGUID& v)
{
    uint8_t b[16];
    const int32_t n = ReadBuffer(b, 16);
    if (n >= 0) {
        std::memcpy(&v.D1, b, 4);
        std::memcpy(&v.D2, b + 4, 2);
        std::memcpy(&v.D3, b + 6, 2);
        std::memcpy(v.D4.data(), b + 8, 8);
    }
    return n;
}

int32_t TBinaryFormatter::WriteStream(TStream& AStream)
{
    const int64_t taille = AStream.GetSize();
    // The count is stored in 32 bits, so a larger stream is refused in either error mode before a
    // byte goes out.
    if (taille > std::numeric_limits<int32_t>::max())
        throw EWriteError(SWriteError);
    const int32_t n = int32_t(taille);
    // EcrireBrut, not WriteBuffer: the sized formatter would otherwise put a second count in front
    // of this one.
    const int32_t r = EcrireBrut(&n, 4);
    if (r < 0 || n <= 0)
        return r;
    // The whole source is copied, wherever its position stood; the caller's position is lost. An
    // empty source returns 4 above and is not moved.
    AStream.SetPosition(0);
    GetFlux()->CopyFrom(AStream, n); // a short copy raises in every mode
    return 4 + n;
}

int32_t TBinaryFormatter::ReadStream(TStream& AStream)
{
    int32_t n = 0;
    if (LireBrut(&n, 4) < 0)
        return -1;
    // A count of zero or less consumes its 4 bytes and leaves AStream as it was.
    if (n <= 0)
        return 4;
    VerifierCompte(n, 1);
    AStream.CopyFrom(*GetFlux(), n);
    return 4 + n;
}

int32_t TBinaryFormatter::WriteString(const QString& v)
{
    TMemoryStream tmp(FEncodage->GetBytes(v));
    return WriteStream(tmp);
}

int32_t TBinaryFormatter::ReadString(QString& v)
{
    TMemoryStream tmp;
    const int32_t n = ReadStream(tmp);
    // Unlike the fixed-size readers, this assigns v even when ReadStream returned -1; v then holds
    // the decoding of an empty buffer.
    v = FEncodage->GetString(tmp.Data());
    return n;
}

namespace {
uint64_t LireOrdinal(const void* p, std::size_t taille)
{
    // Values widen without sign: a one-byte 0xFF gives 255, not -1.
    switch (taille) {
    case 1: return *static_cast<const uint8_t*>(p);
    case 2: return *static_cast<const uint16_t*>(p);
    case 4: return *static_cast<const uint32_t*>(p);
    default: return 0;
    }
}

void EcrireOrdinal(void* p, std::size_t taille, uint32_t v)
{
    switch (taille) {
    case 1: *static_cast<uint8_t*>(p) = uint8_t(v); break;
    case 2: *static_cast<uint16_t*>(p) = uint16_t(v); break;
    case 4: *static_cast<uint32_t*>(p) = v; break;
    default: break;
    }
}

// Bits of the first and last bytes of a set that lie outside its element range.
bool BitsHorsBornes(const uint8_t* octets, std::size_t n, const TTypeInfo* element)
{
    // With elements 3 to 12, lo is 0 and masqueBas is 0x07 (bits 0 to 2); hi is 8, haut is 4 and
    // masqueHaut is 0xE0, the bits of 13 to 15. The array must hold at least one byte.
    const int64_t lo = element->MinValue & ~int64_t(7);
    const int64_t hi = element->MaxValue & ~int64_t(7);
    const uint8_t masqueBas = uint8_t((1u << (element->MinValue - lo)) - 1);
    const int haut = int(element->MaxValue - hi);
    const uint8_t masqueHaut = haut == 7 ? 0 : uint8_t(0xFF << (haut + 1));
    return (octets[0] & masqueBas) || (octets[n - 1] & masqueHaut);
}
} // namespace

int32_t TBinaryFormatter::WriteTypeInfo(const void* value, const TTypeInfo* t)
{
    switch (t->Kind) {
    case TTypeKind::tkEnumeration: {
        const uint64_t v = LireOrdinal(value, t->Taille);
        // The range is checked on writing in raising mode only, whereas ReadTypeInfo checks it in
        // both modes.
        if (ModeLeve() && (v < uint64_t(t->MinValue) || v > uint64_t(t->MaxValue)))
            throw ERangeError(SWriteError);
        // Passed on as 32 bits whatever the enumeration's size in memory, which ReadTypeInfo
        // relies on.
        return WriteLongWord(uint32_t(v));
    }
    case TTypeKind::tkSet: {
        const std::size_t n = t->TailleEnsemble();
        const auto* octets = static_cast<const uint8_t*>(value);
        if (ModeLeve() && BitsHorsBornes(octets, n, t->TypeElement))
            throw ERangeError(SWriteError);
        return WriteBuffer(octets, int32_t(n));
    }
    case TTypeKind::tkDynArray: {
        if (!t->TypeElement)
            throw Exception(Format(STableauSansType, {t->Nom}));
        const std::size_t longueur = t->LongueurTableau(value);
        int32_t total = WriteLongInt(int32_t(longueur));
        auto* donnees = static_cast<const uint8_t*>(t->DonneesTableau(const_cast<void*>(value)));
        // The length goes first, then each element through this same method, so nested arrays and
        // sets need no extra code.
        for (std::size_t i = 0; i < longueur; ++i)
            total = Cumuler(total, WriteTypeInfo(donnees + i * t->TailleElement, t->TypeElement));
        return total;
    }
    default:
        return TCustomFormatter::WriteTypeInfo(value, t);
    }
}

int32_t TBinaryFormatter::ReadTypeInfo(void* value, const TTypeInfo* t)
{
    switch (t->Kind) {
    case TTypeKind::tkEnumeration: {
        uint32_t v = 0;
        const int32_t n = ReadLongWord(v);
        if (n > 0) {
            if (v < uint64_t(t->MinValue) || v > uint64_t(t->MaxValue))
                throw ERangeError(SReadError);
            // Reached only once v is known to be in range, so value is untouched when the check
            // throws.
            EcrireOrdinal(value, t->Taille, v);
        }
        return n;
    }
    case TTypeKind::tkSet: {
        const std::size_t taille = t->TailleEnsemble();
        // A temporary receives the bytes so that a set with stray bits is rejected before value
        // changes.
        std::vector<uint8_t> octets(taille);
        const int32_t n = ReadBuffer(octets.data(), int32_t(taille));
        if (n > 0) {
            if (BitsHorsBornes(octets.data(), taille, t->TypeElement))
                throw ERangeError(SReadError);
            std::memcpy(value, octets.data(), taille);
        }
        return n;
    }
    case TTypeKind::tkDynArray: {
        if (!t->TypeElement)
            throw Exception(Format(STableauSansType, {t->Nom}));
        int32_t longueur = 0;
        int32_t total = ReadLongInt(longueur);
        // A failed length read empties the array just as a stored length of 0 does; only the
        // returned total tells them apart.
        if (total < 0 || longueur == 0) {
            t->RedimensionnerTableau(value, 0);
            return total;
        }
        if (longueur < 0)
            throw ERangeError(QStringLiteral("Erreur de vérification d'étendue"));
        // Every element takes at least one byte: refuse what the stream cannot hold.
        VerifierCompte(longueur, 1);
        t->RedimensionnerTableau(value, std::size_t(longueur));
        // Asked for after the resize, since a pointer taken earlier could refer to the previous
        // storage.
        auto* donnees = static_cast<uint8_t*>(t->DonneesTableau(value));
        for (int32_t i = 0; i < longueur; ++i)
            total = Cumuler(total, ReadTypeInfo(donnees + std::size_t(i) * t->TailleElement, t->TypeElement));
        return total;
    }
    default:
        return TCustomFormatter::ReadTypeInfo(value, t);
    }
}

// ------------------------------------------------------------- with sizes

TBinaryFormatterWithSize::~TBinaryFormatterWithSize()
{
    for (TMemoryStream* s : FFluxBlocs)
        delete s;
}

TStream* TBinaryFormatterWithSize::FluxCourant()
{
    // Depth 0 is the real stream; depth d uses entry d - 1.
    return FProfondeur == 0 ? FFlux : FFluxBlocs[std::size_t(FProfondeur - 1)];
}

TMemoryStream* TBinaryFormatterWithSize::FluxBloc()
{
    // FProfondeur is the index of the level about to open. The list grows by one when that depth
    // is new; otherwise the stream left by an earlier block is emptied and reused.
    if (FFluxBlocs.size() == std::size_t(FProfondeur)) {
        FFluxBlocs.push_back(new TMemoryStream);
        return FFluxBlocs.back();
    }
    TMemoryStream* s = FFluxBlocs[std::size_t(FProfondeur)];
    s->Clear();
    return s;
}

int32_t TBinaryFormatterWithSize::WriteBuffer(const void* buffer, int32_t count)
{
    // The 32-bit integer 7 takes 8 bytes: the count 4, then the value.
    if (EcrireBrut(&count, 4) < 0)
        return -1;
    if (EcrireBrut(buffer, count) < 0)
        return -1;
    return 4 + count;
}

int32_t TBinaryFormatterWithSize::ReadBuffer(void* buffer, int32_t count)
{
    int32_t stocke = 0;
    if (LireBrut(&stocke, 4) < 0)
        return -1;
    if (stocke == count)
        return LireBrut(buffer, count) < 0 ? -1 : 4 + count;
    if (ModeLeve())
        throw EReadError(SReadError);
    // Without exceptions, a value of another size is skipped so that the next read starts on its
    // own count. If 8 is stored and 4 requested, 8 bytes are passed over, or fewer if the stream
    // ends, and buffer stays unchanged.
    if (stocke > 0)
        GetFlux()->Seek(std::min<int64_t>(stocke, GetFlux()->Restant()), TSeekOrigin::soCurrent);
    return -1;
}

int32_t TBinaryFormatterWithSize::BeginWriteBlock(const QString&)
{
    // Must precede the increment, because FluxBloc indexes by the depth before opening.
    FluxBloc();
    ++FProfondeur;
    return 0;
}

int32_t TBinaryFormatterWithSize::EndWriteBlock()
{
    if (FProfondeur == 0)
        return -1;
    TMemoryStream* bloc = FFluxBlocs[std::size_t(FProfondeur - 1)];
    // Lowered before WriteStream so that GetFlux is the enclosing stream again; a block of 8 bytes
    // adds 12 there.
    --FProfondeur;
    return WriteStream(*bloc);
}

int32_t TBinaryFormatterWithSize::BeginReadBlock(const QString&)
{
    TMemoryStream* bloc = FluxBloc();
    // Depth is still the outer one, so the block's bytes come from the enclosing stream. It rises
    // only on success: after a negative result, EndReadBlock must not be called for this block.
    const int32_t r = ReadStream(*bloc);
    // The copy leaves the position at the end; reading has to start from the beginning.
    bloc->SetPosition(0);
    if (r >= 0)
        ++FProfondeur;
    return r;
}

int32_t TBinaryFormatterWithSize::EndReadBlock()
{
    if (FProfondeur == 0)
        return -1;
    // Bytes left unread in the block are dropped; the enclosing stream already stands after it.
    --FProfondeur;
    return 0;
}

} // namespace sorv
