#include "net/wire/InflationZlib.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace sorv {

namespace {

constexpr unsigned LongueurMaxCode = 15;
// The most zlib takes from a dynamic block's header.
constexpr unsigned LitterauxMaxZlib = 286;
constexpr unsigned DistancesMaxZlib = 30;
constexpr unsigned FinDeBloc = 256;

constexpr uint16_t BaseLongueur[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t BitsLongueur[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3,
                                      3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t BaseDistance[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t BitsDistance[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A refill of the bits held to 56 or more, least significant first, from 8
// bytes of input that are there. Bits above the count are the stream's next
// ones already, so reading a word over them changes nothing. On a caller's
// locals, which the hot loops keep in registers.
inline void RemplirMot(uint64_t& ATampon, unsigned& ANombre, const uint8_t*& ASuivant)
{
    ATampon |= qFromLittleEndian<quint64>(ASuivant) << ANombre;
    ASuivant += (63 - ANombre) >> 3;
    ANombre |= 56;
}

// The same near the end of the input: past it, zeros, counted in
// AFictifs; a stream that needs them is cut short.
inline void Remplir(uint64_t& ATampon, unsigned& ANombre, const uint8_t*& ASuivant, const uint8_t* AFin,
                    unsigned& AFictifs)
{
    if (AFin - ASuivant >= 8) {
        RemplirMot(ATampon, ANombre, ASuivant);
        return;
    }
    while (ANombre <= 56) {
        uint64_t octet = 0;
        if (ASuivant < AFin)
            octet = *ASuivant++;
        else
            ++AFictifs;
        ATampon |= octet << ANombre;
        ANombre += 8;
    }
}

// The stream's bits where speed does not matter.
struct TBits {
    const uint8_t* Suivant;
    const uint8_t* Fin;
    uint64_t Tampon = 0;
    unsigned Nombre = 0;
    unsigned OctetsFictifs = 0;

    void Remplir() { sorv::Remplir(Tampon, Nombre, Suivant, Fin, OctetsFictifs); }
    uint32_t Voir(unsigned AN) const { return uint32_t(Tampon & ((uint64_t(1) << AN) - 1)); }
    void Passer(unsigned AN)
    {
        Tampon >>= AN;
        Nombre -= AN;
    }
    uint32_t Lire(unsigned AN)
    {
        const uint32_t v = Voir(AN);
        Passer(AN);
        return v;
    }
    // Bits read past the end of the data.
    bool Deborde() const { return OctetsFictifs * 8 > Nombre; }
};

// Codewords go most significant bit first: tables are indexed by the
// codeword reversed.
uint32_t Inverser(uint32_t ACode, unsigned ALongueur)
{
    static constexpr auto octets = [] {
        std::array<uint8_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i)
            for (unsigned b = 0; b < 8; ++b)
                t[i] |= uint8_t(((i >> b) & 1u) << (7 - b));
        return t;
    }();
    const uint32_t r = (uint32_t(octets[ACode & 0xFFu]) << 8) | octets[(ACode >> 8) & 0xFFu];
    return r >> (16 - ALongueur);
}

// Counts and symbols of a canonical code in code order: enough to lay out a
// table and to read a longer codeword on past it bit by bit.
template <unsigned TSymboles>
struct TCanonique {
    std::array<uint16_t, LongueurMaxCode + 1> Compte;
    std::array<uint16_t, TSymboles> Ordre;
    // Per length, its first codeword and where its symbols start in Ordre.
    std::array<uint32_t, LongueurMaxCode + 1> Premier;
    std::array<uint16_t, LongueurMaxCode + 1> Rang;
    unsigned LongueurMax = 0;
    bool Complet = false;

    // False for a code zlib refuses: over-subscribed, or incomplete unless
    // AIncompletPermis and it is empty or one one-bit codeword.
    bool Construire(const uint8_t* ALongueurs, unsigned ANombre, bool AIncompletPermis)
    {
        Compte.fill(0);
        for (unsigned s = 0; s < ANombre; ++s)
            ++Compte[ALongueurs[s]];
        const unsigned sansCode = Compte[0];
        Compte[0] = 0;
        int reste = 1;
        LongueurMax = 0;
        for (unsigned l = 1; l <= LongueurMaxCode; ++l) {
            reste = 2 * reste - Compte[l];
            if (reste < 0)
                return false;
            if (Compte[l])
                LongueurMax = l;
        }
        Complet = reste == 0;
        if (!Complet && !(AIncompletPermis && LongueurMax <= 1))
            return false;
        // Every symbol placed, those without a codeword after the others:
        // no test whose answer changes from one symbol to the next.
        std::array<uint16_t, LongueurMaxCode + 2> debut{};
        for (unsigned l = 1; l <= LongueurMaxCode; ++l)
            debut[l + 1] = uint16_t(debut[l] + Compte[l]);
        debut[0] = uint16_t(ANombre - sansCode);
        uint32_t code = 0;
        for (unsigned l = 1; l <= LongueurMaxCode; ++l) {
            Premier[l] = code;
            Rang[l] = debut[l];
            code = (code + Compte[l]) << 1;
        }
        for (unsigned s = 0; s < ANombre; ++s)
            Ordre[debut[ALongueurs[s]]++] = uint16_t(s);
        return true;
    }

    // A codeword longer than the table's ABitsTable bits, read on from
    // them bit by bit; -1 where no codeword is. 15 bits held.
    int DecoderLong(TBits& ABits, unsigned ABitsTable) const
    {
        uint32_t code = Inverser(ABits.Lire(ABitsTable), ABitsTable);
        for (unsigned l = ABitsTable + 1; l <= LongueurMaxCode; ++l) {
            code = (code << 1) | ABits.Lire(1);
            const uint32_t k = code - Premier[l];
            if (k < Compte[l])
                return Ordre[Rang[l] + k];
        }
        return -1;
    }

    // The table of the codewords up to ABitsTable bits (2^ABitsTable
    // entries, indexed by the bits as the stream gives them), each entry
    // AEntree(symbol, length), what no codeword reaches AAutre. Built length
    // by length: the table of the codewords up to l bits, copied after
    // itself, holds each of them at every index it prefixes among l + 1
    // bits; then those of l + 1 bits go in. One write a codeword and a few
    // block copies, where a write an entry would cost a tenth of a small
    // stream.
    template <typename T, typename TEntree>
    void Disposer(unsigned ABitsTable, T* ATable, T AAutre, TEntree AEntree) const
    {
        ATable[0] = AAutre;
        uint32_t taille = 1;
        uint32_t code = 0;
        unsigned rang = 0;
        for (unsigned l = 1; l <= ABitsTable; ++l) {
            std::memcpy(ATable + taille, ATable, taille * sizeof(T));
            taille *= 2;
            for (unsigned k = 0; k < Compte[l]; ++k, ++code, ++rang)
                ATable[Inverser(code, l)] = AEntree(Ordre[rang], l);
            code <<= 1;
        }
    }
};

// A table entry: the bits its codeword and extra bits take (bits 0-4), the
// codeword's own (8-11), its value (from bit 16: the byte, the base length
// or distance), and what it is: a byte or a distance (bit 31, a sign a test
// reads at once), a length (bit 30), the end of the block (bit 29), a
// symbol zlib refuses (bit 28). An entry with none is a longer codeword or
// a hole: read on bit by bit.
constexpr uint32_t Valeur = 1u << 31;
constexpr uint32_t Longueur = 1u << 30;
constexpr uint32_t Fin = 1u << 29;
constexpr uint32_t Refuse = 1u << 28;
constexpr uint32_t Autre = 0;
constexpr uint32_t Entree(unsigned ALongueur, unsigned AExtra, uint32_t AGenre, uint32_t AValeur)
{
    return (ALongueur + AExtra) | (ALongueur << 8) | AGenre | (AValeur << 16);
}

// One code laid out for the block: a table indexed by as many bits as its
// longest codeword, up to TBitsMax.
template <unsigned TBitsMax, unsigned TSymboles>
struct TTable {
    TCanonique<TSymboles> Code;
    std::array<uint32_t, 1u << TBitsMax> Entrees;
    unsigned Bits = 1;

    template <typename TEntree>
    bool Construire(const uint8_t* ALongueurs, unsigned ANombre, TEntree AEntree)
    {
        if (!Code.Construire(ALongueurs, ANombre, true))
            return false;
        Bits = std::clamp(Code.LongueurMax, 1u, TBitsMax);
        Code.Disposer(Bits, Entrees.data(), Entree(0, 0, Autre, 0), AEntree);
        return true;
    }
};

inline uint32_t EntreeLitteral(unsigned ASymbole, unsigned ALongueur)
{
    if (ASymbole < FinDeBloc)
        return Entree(ALongueur, 0, Valeur, ASymbole);
    if (ASymbole == FinDeBloc)
        return Entree(ALongueur, 0, Fin, 0);
    if (ASymbole < LitterauxMaxZlib)
        return Entree(ALongueur, BitsLongueur[ASymbole - 257], Longueur, BaseLongueur[ASymbole - 257]);
    return Entree(0, 0, Refuse, 0);
}

inline uint32_t EntreeDistance(unsigned ASymbole, unsigned ALongueur)
{
    if (ASymbole < DistancesMaxZlib)
        return Entree(ALongueur, BitsDistance[ASymbole], Valeur, BaseDistance[ASymbole]);
    return Entree(0, 0, Refuse, 0);
}

using TTableLitteraux = TTable<11, 288>;
using TTableDistances = TTable<10, 32>;

struct TCodesBloc {
    TTableLitteraux Litteraux;
    TTableDistances Distances;

    bool Construire(const uint8_t* ALongueurs, unsigned ALitteraux, unsigned ADistances)
    {
        return Litteraux.Construire(ALongueurs, ALitteraux, EntreeLitteral) &&
               Distances.Construire(ALongueurs + ALitteraux, ADistances, EntreeDistance);
    }
};

// A fixed block's codes 286, 287 and distances 30, 31 exist, but zlib
// refuses them when they are used: their entries say so.
const TCodesBloc& CodesFixes()
{
    static const TCodesBloc codes = [] {
        uint8_t l[288 + 32];
        std::memset(l, 8, 144);
        std::memset(l + 144, 9, 112);
        std::memset(l + 256, 7, 24);
        std::memset(l + 280, 8, 8);
        std::memset(l + 288, 5, 32);
        TCodesBloc c;
        c.Construire(l, 288, 32);
        return c;
    }();
    return codes;
}

// Where the inflated bytes go.
struct TSortie {
    uint8_t* Debut;
    uint8_t* Courant;
    uint8_t* Fin;
};

// A match ADistance >= 8 back, eight bytes at a time, with room for 24
// bytes past it (which the next codes overwrite): a source 8 or more behind
// is always written already. Most matches are short: three words, with no
// loop to mispredict.
inline uint8_t* CopierMots(uint8_t* AO, unsigned ALongueur, unsigned ADistance)
{
    const uint8_t* source = AO - ADistance;
    uint8_t* const fin = AO + ALongueur;
    std::memcpy(AO, source, 8);
    std::memcpy(AO + 8, source + 8, 8);
    std::memcpy(AO + 16, source + 16, 8);
    if (ALongueur > 24) {
        AO += 24;
        source += 24;
        do {
            std::memcpy(AO, source, 8);
            AO += 8;
            source += 8;
        } while (AO < fin);
    }
    return fin;
}

// A match of ALongueur bytes ADistance back. The caller has checked both.
inline uint8_t* Copier(uint8_t* AO, uint8_t* AFin, unsigned ALongueur, unsigned ADistance)
{
    uint8_t* const fin = AO + ALongueur;
    if (ADistance >= 8 && AFin - fin >= 24)
        return CopierMots(AO, ALongueur, ADistance);
    if (ADistance == 1) {
        std::memset(AO, AO[-1], ALongueur);
        return fin;
    }
    const uint8_t* source = AO - ADistance;
    while (AO < fin)
        *AO++ = *source++;
    return fin;
}

// The same, with room for the match and 24 bytes more known.
inline uint8_t* CopierLoin(uint8_t* AO, unsigned ALongueur, unsigned ADistance)
{
    if (ADistance >= 8)
        return CopierMots(AO, ALongueur, ADistance);
    return Copier(AO, AO + ALongueur + 24, ALongueur, ADistance);
}

// A Huffman block's data up to its end. The bits live in locals of their
// own (a structure whose address is taken would live in memory, on the
// path every codeword waits for). One refill a code: 56 bits hold a
// literal/length codeword, its extra bits, a distance and its extra bits.
TResultatInflation Donnees(TBits& ABits, const TCodesBloc& ACodes, TSortie& ASortie)
{
    uint64_t tampon = ABits.Tampon;
    unsigned nombre = ABits.Nombre;
    const uint8_t* suivant = ABits.Suivant;
    const uint8_t* const finEntree = ABits.Fin;
    unsigned fictifs = ABits.OctetsFictifs;
    uint8_t* o = ASortie.Courant;
    uint8_t* const debut = ASortie.Debut;
    uint8_t* const fin = ASortie.Fin;
    const uint32_t* const litteraux = ACodes.Litteraux.Entrees.data();
    const uint32_t* const distances = ACodes.Distances.Entrees.data();
    const uint32_t masqueLitteraux = (1u << ACodes.Litteraux.Bits) - 1;
    const uint32_t masqueDistances = (1u << ACodes.Distances.Bits) - 1;
    const auto passer = [&](unsigned AN) {
        tampon >>= AN;
        nombre -= AN;
    };
    const auto lire = [&](unsigned AN) {
        const uint32_t v = uint32_t(tampon & ((uint64_t(1) << AN) - 1));
        passer(AN);
        return v;
    };
    // A codeword and its extra bits at once: the base plus the extra bits.
    const auto valeur = [&](uint32_t AEntree, uint32_t AMasqueValeur) __attribute__((always_inline)) {
        const uint64_t avant = tampon;
        const unsigned bits = AEntree & 31u;
        passer(bits);
        return ((AEntree >> 16) & AMasqueValeur) +
               (uint32_t(avant & ((uint64_t(1) << bits) - 1)) >> ((AEntree >> 8) & 15u));
    };
    // A codeword longer than the table, or a hole.
    const auto lent = [&](const auto& ATable) {
        TBits b{suivant, finEntree, tampon, nombre, fictifs};
        const int s = ATable.Code.DecoderLong(b, ATable.Bits);
        tampon = b.Tampon;
        nombre = b.Nombre;
        return s;
    };
    // The distance after a length: -1 where zlib has none or it reaches
    // before the output's start.
    const auto lireDistance = [&]() __attribute__((always_inline)) -> int64_t {
        const uint32_t e = distances[tampon & masqueDistances];
        unsigned distance;
        if (e & Valeur) {
            distance = valeur(e, 0x7FFFu);
        } else {
            if (e & Refuse)
                return -1;
            const int s = lent(ACodes.Distances);
            if (s < 0 || s >= int(DistancesMaxZlib))
                return -1;
            distance = BaseDistance[s] + lire(BitsDistance[s]);
        }
        return distance > size_t(o - debut) ? -1 : int64_t(distance);
    };
    const auto fini = [&](TResultatInflation AResultat) {
        ABits = TBits{suivant, finEntree, tampon, nombre, fictifs};
        ASortie.Courant = o;
        return AResultat;
    };
    // Far from both ends, neither the input nor the output is checked at
    // each code. A code takes at most 48 bits and writes at most 258 bytes
    // (a copy up to 24 bytes past its match); a refill reads 8 bytes ahead
    // of at most 63 bits held: n codes stay within 6n + 24 bytes of input
    // and 258n + 24 of output. The end of the block, a longer codeword and
    // the last codes near either end take one careful step, which reads
    // the same codeword again.
    const auto codesSansVerifier = [&]() -> size_t {
        const size_t entree = size_t(finEntree - suivant);
        const size_t sortie = size_t(fin - o);
        if (entree < 32 + 6 || sortie < 258 + 24)
            return 0;
        return std::min((entree - 32) / 6, (sortie - 24) / 258);
    };
    for (;;) {
        for (size_t n = codesSansVerifier(); n > 0; --n) {
            // 32 bits: a literal/length codeword and its extra bits.
            if (nombre < 32)
                RemplirMot(tampon, nombre, suivant);
            const uint32_t e = litteraux[tampon & masqueLitteraux];
            if (e & Valeur) {
                *o++ = uint8_t(e >> 16);
                passer(e & 31u);
                continue;
            }
            unsigned longueur;
            if (e & Longueur) {
                longueur = valeur(e, 0x1FFu);
            } else if (e & (Fin | Refuse)) {
                break;
            } else {
                // Rare bytes have long codewords: read on here.
                const int s = lent(ACodes.Litteraux);
                if (s < 0 || s >= int(LitterauxMaxZlib))
                    return fini(TResultatInflation::Invalide);
                if (s < int(FinDeBloc)) {
                    *o++ = uint8_t(s);
                    continue;
                }
                if (s == int(FinDeBloc))
                    return fini(TResultatInflation::Succes);
                longueur = BaseLongueur[s - 257] + lire(BitsLongueur[s - 257]);
            }
            // 28 bits: a distance codeword and its extra bits.
            if (nombre < 28)
                RemplirMot(tampon, nombre, suivant);
            const int64_t distance = lireDistance();
            if (distance < 0)
                return fini(TResultatInflation::Invalide);
            o = CopierLoin(o, longueur, unsigned(distance));
        }
        Remplir(tampon, nombre, suivant, finEntree, fictifs);
        if (fictifs > 8)
            return fini(TResultatInflation::Invalide);
        const uint32_t e = litteraux[tampon & masqueLitteraux];
        int symbole;
        if (e & Valeur) {
            symbole = int(uint8_t(e >> 16));
            passer(e & 31u);
        } else if (e & Longueur) {
            symbole = 257;
        } else if (e & Fin) {
            passer(e & 31u);
            return fini(TResultatInflation::Succes);
        } else if (e & Refuse) {
            return fini(TResultatInflation::Invalide);
        } else {
            symbole = lent(ACodes.Litteraux);
            if (symbole < 0 || symbole >= int(LitterauxMaxZlib))
                return fini(TResultatInflation::Invalide);
            if (symbole == int(FinDeBloc))
                return fini(TResultatInflation::Succes);
        }
        if (symbole < int(FinDeBloc)) {
            if (o == fin)
                return fini(TResultatInflation::PlaceInsuffisante);
            *o++ = uint8_t(symbole);
            continue;
        }
        const unsigned longueur =
            e & Longueur ? valeur(e, 0x1FFu) : BaseLongueur[symbole - 257] + lire(BitsLongueur[symbole - 257]);
        const int64_t distance = lireDistance();
        if (distance < 0)
            return fini(TResultatInflation::Invalide);
        if (longueur > size_t(fin - o))
            return fini(TResultatInflation::PlaceInsuffisante);
        o = Copier(o, fin, longueur, unsigned(distance));
    }
}

// A dynamic block's code lengths, as zlib reads them: no more than 286
// literal/length and 30 distance codes, a complete precode, no repeat past
// the count, an end-of-block code.
struct TLongueurs {
    unsigned Litteraux = 0;
    unsigned Distances = 0;
    // Room for a repeat written eight at a time past the count.
    uint8_t Valeurs[LitterauxMaxZlib + DistancesMaxZlib + 138 + 8];

    bool Lire(TBits& ABits)
    {
        static constexpr uint8_t OrdreLongueurs[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        TBits b = ABits;
        b.Remplir();
        Litteraux = b.Lire(5) + 257;
        Distances = b.Lire(5) + 1;
        const unsigned longueursCodees = b.Lire(4) + 4;
        if (Litteraux > LitterauxMaxZlib || Distances > DistancesMaxZlib)
            return false;
        uint8_t precode[19] = {};
        for (unsigned i = 0; i < longueursCodees; ++i) {
            if (i == 12)
                b.Remplir();
            precode[OrdreLongueurs[i]] = uint8_t(b.Lire(3));
        }
        TCanonique<19> canonique;
        if (!canonique.Construire(precode, 19, false))
            return false;
        // Complete, at most 7 bits: every entry is a codeword.
        uint8_t table[128];
        canonique.Disposer(7, table, uint8_t(0),
                           [](unsigned ASymbole, unsigned ALongueur) { return uint8_t(ASymbole | (ALongueur << 5)); });
        // The bits in locals, as in the blocks' data: this loop runs for
        // each of some 300 lengths.
        const unsigned total = Litteraux + Distances;
        uint64_t tampon = b.Tampon;
        unsigned nombre = b.Nombre;
        const uint8_t* suivant = b.Suivant;
        unsigned fictifs = b.OctetsFictifs;
        uint8_t* const valeurs = Valeurs;
        for (unsigned i = 0; i < total;) {
            // 14 bits: a codeword and a repeat's count.
            if (nombre < 14)
                Remplir(tampon, nombre, suivant, b.Fin, fictifs);
            const uint8_t e = table[tampon & 127u];
            tampon >>= e >> 5;
            nombre -= e >> 5;
            const unsigned s = e & 31u;
            if (s < 16) {
                valeurs[i++] = uint8_t(s);
                continue;
            }
            uint8_t valeur = 0;
            unsigned repetition;
            if (s == 16) {
                if (i == 0)
                    return false;
                valeur = valeurs[i - 1];
                repetition = 3 + unsigned(tampon & 3u);
                tampon >>= 2;
                nombre -= 2;
            } else if (s == 17) {
                repetition = 3 + unsigned(tampon & 7u);
                tampon >>= 3;
                nombre -= 3;
            } else {
                repetition = 11 + unsigned(tampon & 127u);
                tampon >>= 7;
                nombre -= 7;
            }
            // libdeflate drops what a repeat writes past the count; zlib
            // refuses it.
            if (repetition > total - i)
                return false;
            const uint64_t huit = valeur * 0x0101010101010101ull;
            for (unsigned k = 0; k < repetition; k += 8)
                std::memcpy(valeurs + i + k, &huit, 8);
            i += repetition;
        }
        b = TBits{suivant, b.Fin, tampon, nombre, fictifs};
        ABits = b;
        return !b.Deborde() && Valeurs[FinDeBloc] != 0;
    }

    // A code libdeflate completes on its own: a single one-bit codeword,
    // whose empty half libdeflate reads as that codeword too, or an empty
    // distance code, which it reads as distance symbol 0 in one bit; zlib
    // has no codeword there. The literal/length code is never empty (its
    // end of block is read), and its one-bit form is the end of block alone.
    bool CodeCompleteParLibdeflate() const
    {
        if (Valeurs[FinDeBloc] == 1 && Somme(0, Litteraux) == 1)
            return true;
        return Somme(Litteraux, Litteraux + Distances) <= 1;
    }

private:
    unsigned Somme(unsigned ADe, unsigned AA) const
    {
        unsigned somme = 0;
        for (unsigned s = ADe; s < AA; ++s)
            somme += Valeurs[s];
        return somme;
    }
};

bool EnteteDynamique(TBits& ABits, TCodesBloc& ACodes)
{
    TLongueurs longueurs;
    return longueurs.Lire(ABits) && ACodes.Construire(longueurs.Valeurs, longueurs.Litteraux, longueurs.Distances);
}

TResultatInflation BlocStocke(TBits& ABits, TSortie& ASortie)
{
    ABits.Passer(ABits.Nombre & 7u);
    ABits.Remplir();
    const uint32_t longueur = ABits.Lire(16);
    if ((ABits.Lire(16) ^ 0xFFFFu) != longueur || ABits.Deborde())
        return TResultatInflation::Invalide;
    if (longueur > size_t(ASortie.Fin - ASortie.Courant))
        return TResultatInflation::PlaceInsuffisante;
    // The whole bytes held first, then the input itself.
    const unsigned tenus = ABits.Nombre / 8 - ABits.OctetsFictifs;
    if (longueur <= tenus) {
        for (uint32_t k = 0; k < longueur; ++k)
            *ASortie.Courant++ = uint8_t(ABits.Lire(8));
        return TResultatInflation::Succes;
    }
    for (unsigned k = 0; k < tenus; ++k)
        *ASortie.Courant++ = uint8_t(ABits.Lire(8));
    const size_t reste = longueur - tenus;
    if (ABits.OctetsFictifs != 0 || size_t(ABits.Fin - ABits.Suivant) < reste)
        return TResultatInflation::Invalide;
    std::memcpy(ASortie.Courant, ABits.Suivant, reste);
    ASortie.Courant += reste;
    ABits.Suivant += reste;
    ABits.Tampon = 0;
    ABits.Nombre = 0;
    return TResultatInflation::Succes;
}

// The zlib header and every block up to the last. On success ALus is
// where the Adler-32 starts and ASortie.Courant where the output ends.
TResultatInflation Blocs(const uint8_t* AEntree, size_t ATaille, TSortie& ASortie, size_t& ALus)
{
    // zlib's header: deflate, a window of at most 32 KiB, the check, no
    // preset dictionary (zlib asks for one, which is a refusal here).
    if (ATaille < 2)
        return TResultatInflation::Invalide;
    const unsigned cmf = AEntree[0];
    const unsigned flg = AEntree[1];
    if ((cmf & 0x0Fu) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20u))
        return TResultatInflation::Invalide;
    TBits bits{AEntree + 2, AEntree + ATaille};
    bool dernier = false;
    do {
        bits.Remplir();
        dernier = bits.Lire(1) != 0;
        TResultatInflation r = TResultatInflation::Invalide;
        switch (bits.Lire(2)) {
        case 0:
            r = BlocStocke(bits, ASortie);
            break;
        case 1:
            r = Donnees(bits, CodesFixes(), ASortie);
            break;
        case 2: {
            TCodesBloc codes;
            if (EnteteDynamique(bits, codes))
                r = Donnees(bits, codes, ASortie);
            break;
        }
        default:
            break;
        }
        if (r != TResultatInflation::Succes)
            return r;
        if (bits.Deborde())
            return TResultatInflation::Invalide;
    } while (!dernier);
    // The Adler-32 follows, on a byte boundary; bytes held are not read yet.
    bits.Passer(bits.Nombre & 7u);
    ALus = size_t(bits.Suivant - AEntree) - (bits.Nombre / 8 - bits.OctetsFictifs);
    return TResultatInflation::Succes;
}

} // namespace

TResultatInflation InflerCommeZlib(const uint8_t* AEntree, size_t ATaille, uint8_t* ASortie, size_t ACapacite,
                                   size_t& AProduit)
{
    AProduit = 0;
    TSortie sortie{ASortie, ASortie, ASortie + ACapacite};
    size_t lus = 0;
    if (const TResultatInflation r = Blocs(AEntree, ATaille, sortie, lus); r != TResultatInflation::Succes)
        return r;
    if (ATaille - lus < 4)
        return TResultatInflation::Invalide;
    const size_t produit = size_t(sortie.Courant - ASortie);
    if (libdeflate_adler32(1, ASortie, produit) != qFromBigEndian<quint32>(AEntree + lus))
        return TResultatInflation::Invalide;
    AProduit = produit;
    return TResultatInflation::Succes;
}

TResultatInflation InflerSansSomme(const uint8_t* AEntree, size_t ATaille, uint8_t* ASortie, size_t ACapacite,
                                   size_t& AProduit, size_t& ALus)
{
    AProduit = 0;
    ALus = 0;
    TSortie sortie{ASortie, ASortie, ASortie + ACapacite};
    const TResultatInflation r = Blocs(AEntree, ATaille, sortie, ALus);
    AProduit = size_t(sortie.Courant - ASortie);
    return r;
}

bool UnBlocDynamiqueSelonZlib(const uint8_t* AEntree, size_t ATaille)
{
    if (ATaille < 3)
        return false;
    TBits bits{AEntree + 2, AEntree + ATaille};
    bits.Remplir();
    if (bits.Lire(3) != 0b101)
        return false;
    TLongueurs longueurs;
    return longueurs.Lire(bits) && !longueurs.CodeCompleteParLibdeflate();
}

} // namespace sorv
