#include "net/wire/BlocsDeflate.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace sorv {

namespace {

constexpr unsigned LongueurMaxCode = 15;
// The most zlib takes from a dynamic block's header.
constexpr unsigned LitterauxMaxZlib = 286;
constexpr unsigned DistancesMaxZlib = 30;
constexpr unsigned FinDeBloc = 256;

// The stream's bits, least significant first. Past the end it reads zeros
// and counts them, so that a walk over a damaged stream ends.
struct TBits {
    const uint8_t* Suivant;
    const uint8_t* Fin;
    uint64_t Tampon = 0;
    unsigned Nombre = 0;
    unsigned OctetsFictifs = 0;

    // At least 56 bits held. Bits above the count are the stream's next
    // ones already, so reading a word over them changes nothing.
    void Remplir()
    {
        if (Fin - Suivant >= 8) {
            Tampon |= qFromLittleEndian<quint64>(Suivant) << Nombre;
            Suivant += (63 - Nombre) >> 3;
            Nombre |= 56;
            return;
        }
        while (Nombre <= 56) {
            uint64_t octet = 0;
            if (Suivant < Fin)
                octet = *Suivant++;
            else
                ++OctetsFictifs;
            Tampon |= octet << Nombre;
            Nombre += 8;
        }
    }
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

// Counts and symbols of a canonical code in code order: enough to read a
// code bit by bit (puff's way) and to lay out a table.
template <unsigned TSymboles>
struct TCanonique {
    std::array<uint16_t, LongueurMaxCode + 1> Compte;
    std::array<uint16_t, TSymboles> Ordre;
    unsigned Symboles = 0;

    // False for a code zlib refuses: over-subscribed, or incomplete unless
    // it is empty or a single one-bit codeword and AIncompletPermis.
    bool Construire(const uint8_t* ALongueurs, unsigned ANombre, bool AIncompletPermis)
    {
        Compte.fill(0);
        for (unsigned s = 0; s < ANombre; ++s)
            ++Compte[ALongueurs[s]];
        Compte[0] = 0;
        int reste = 1;
        unsigned longueurMax = 0;
        for (unsigned l = 1; l <= LongueurMaxCode; ++l) {
            reste = 2 * reste - Compte[l];
            if (reste < 0)
                return false;
            if (Compte[l])
                longueurMax = l;
        }
        if (reste > 0 && !(AIncompletPermis && longueurMax <= 1))
            return false;
        std::array<uint16_t, LongueurMaxCode + 2> debut{};
        for (unsigned l = 1; l <= LongueurMaxCode; ++l)
            debut[l + 1] = uint16_t(debut[l] + Compte[l]);
        Symboles = debut[LongueurMaxCode + 1];
        for (unsigned s = 0; s < ANombre; ++s)
            if (ALongueurs[s])
                Ordre[debut[ALongueurs[s]]++] = uint16_t(s);
        return true;
    }

    // The code's symbol read bit by bit, -1 where no codeword is.
    int Decoder(TBits& ABits) const
    {
        int code = 0;
        int premier = 0;
        int rang = 0;
        for (unsigned l = 1; l <= LongueurMaxCode; ++l) {
            code |= int(ABits.Lire(1));
            const int compte = Compte[l];
            if (code - compte < premier)
                return Ordre[size_t(rang + (code - premier))];
            rang += compte;
            premier = (premier + compte) << 1;
            code <<= 1;
        }
        return -1;
    }

    // Calls AEntree(index, symbol, length) for every codeword up to ABits
    // bits, the index being the codeword as the stream gives it.
    template <typename TFonction>
    void PourChaqueCode(unsigned ABitsTable, TFonction AEntree) const
    {
        uint32_t code = 0;
        unsigned rang = 0;
        for (unsigned l = 1; l <= ABitsTable; ++l) {
            for (unsigned k = 0; k < Compte[l]; ++k, ++code, ++rang)
                AEntree(Inverser(code, l), Ordre[rang], l);
            code <<= 1;
        }
    }
};

// A walk only skips bits: a table entry holds the bits a codeword takes with
// its extra bits, and what the symbol is.
enum : uint8_t { GenrePasser = 0, GenreLongueur = 1, GenreFin = 2, GenreAutre = 3 };
constexpr uint16_t Entree(unsigned ABits, uint8_t AGenre) { return uint16_t(ABits | (AGenre << 8)); }

constexpr uint8_t BitsLongueur[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3,
                                      3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t BitsDistance[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr unsigned BitsTableLitteraux = 12;
constexpr unsigned BitsTableDistances = 10;

// A Huffman block's codes, laid out for the walk. Entries a codeword does
// not reach, longer codewords and the symbols zlib refuses are "other":
// read bit by bit, then judged.
struct TCodesBloc {
    TCanonique<288> Litteraux;
    TCanonique<32> Distances;
    std::array<uint16_t, 1u << BitsTableLitteraux> TableLitteraux;
    std::array<uint16_t, 1u << BitsTableDistances> TableDistances;

    bool Construire(const uint8_t* ALongueurs, unsigned ALitteraux, unsigned ADistances, bool AFixe)
    {
        if (!Litteraux.Construire(ALongueurs, ALitteraux, !AFixe) ||
            !Distances.Construire(ALongueurs + ALitteraux, ADistances, !AFixe))
            return false;
        TableLitteraux.fill(Entree(0, GenreAutre));
        Litteraux.PourChaqueCode(BitsTableLitteraux, [this](uint32_t AIndex, unsigned ASymbole, unsigned ALongueur) {
            uint16_t e = Entree(ALongueur, GenrePasser);
            if (ASymbole == FinDeBloc)
                e = Entree(ALongueur, GenreFin);
            else if (ASymbole >= LitterauxMaxZlib)
                e = Entree(0, GenreAutre);
            else if (ASymbole > FinDeBloc)
                e = Entree(ALongueur + BitsLongueur[ASymbole - 257], GenreLongueur);
            for (uint32_t i = AIndex; i < TableLitteraux.size(); i += 1u << ALongueur)
                TableLitteraux[i] = e;
        });
        TableDistances.fill(Entree(0, GenreAutre));
        Distances.PourChaqueCode(BitsTableDistances, [this](uint32_t AIndex, unsigned ASymbole, unsigned ALongueur) {
            const uint16_t e =
                ASymbole < DistancesMaxZlib ? Entree(ALongueur + BitsDistance[ASymbole], GenrePasser) : Entree(0, GenreAutre);
            for (uint32_t i = AIndex; i < TableDistances.size(); i += 1u << ALongueur)
                TableDistances[i] = e;
        });
        return true;
    }

    // The block's data up to its end, only the codes zlib knows. Bits held:
    // 32 before a literal/length codeword (15 and 5 extra at most), 28
    // before a distance (15 and 13).
    bool Parcourir(TBits& ABits) const
    {
        // A copy whose address never leaves here stays in registers.
        TBits b = ABits;
        const bool lu = ParcourirBits(b);
        ABits = b;
        return lu;
    }

private:
    // Codewords past the tables, read bit by bit on a copy.
    template <unsigned TSymboles>
    static int DecoderLent(const TCanonique<TSymboles>& ACode, TBits& ABits)
    {
        TBits copie = ABits;
        const int s = ACode.Decoder(copie);
        ABits = copie;
        return s;
    }

    bool ParcourirBits(TBits& b) const
    {
        for (;;) {
            if (b.Nombre < 32) {
                b.Remplir();
                if (b.OctetsFictifs > 8)
                    return false;
            }
            uint16_t e = TableLitteraux[b.Voir(BitsTableLitteraux)];
            if (e >> 8 == GenrePasser) {
                // A second literal needs no refill: 17 bits are left.
                b.Passer(e & 0xFFu);
                e = TableLitteraux[b.Voir(BitsTableLitteraux)];
                if (e >> 8 == GenrePasser) {
                    b.Passer(e & 0xFFu);
                    continue;
                }
                if (b.Nombre < 32)
                    b.Remplir();
            }
            const unsigned genre = e >> 8;
            if (genre == GenreLongueur) {
                b.Passer(e & 0xFFu);
            } else if (genre == GenreFin) {
                b.Passer(e & 0xFFu);
                return true;
            } else {
                const int s = DecoderLent(Litteraux, b);
                if (s < 0 || s >= int(LitterauxMaxZlib))
                    return false;
                if (s == int(FinDeBloc))
                    return true;
                if (s < int(FinDeBloc))
                    continue;
                b.Passer(BitsLongueur[s - 257]);
            }
            if (b.Nombre < 28)
                b.Remplir();
            const uint16_t d = TableDistances[b.Voir(BitsTableDistances)];
            if (d >> 8 == GenrePasser) {
                b.Passer(d & 0xFFu);
                continue;
            }
            const int s = DecoderLent(Distances, b);
            if (s < 0 || s >= int(DistancesMaxZlib))
                return false;
            b.Passer(BitsDistance[s]);
        }
    }
};

// A fixed block's codes 286, 287 and distances 30, 31 exist, but zlib
// refuses them when they are used.
bool BlocFixe(TBits& ABits)
{
    static const TCodesBloc codes = [] {
        uint8_t l[288 + 32];
        std::memset(l, 8, 144);
        std::memset(l + 144, 9, 112);
        std::memset(l + 256, 7, 24);
        std::memset(l + 280, 8, 8);
        std::memset(l + 288, 5, 32);
        TCodesBloc c;
        c.Construire(l, 288, 32, true);
        return c;
    }();
    return codes.Parcourir(ABits);
}

// A code of a single one-bit codeword: libdeflate reads its other half as
// that codeword too, zlib as no code.
bool CodeAUnBit(const uint8_t* ALongueurs, unsigned ANombre)
{
    unsigned somme = 0;
    for (unsigned s = 0; s < ANombre; ++s)
        somme += ALongueurs[s];
    return somme == 1;
}

bool BlocDynamique(TBits& ABits, bool ADernier)
{
    static constexpr uint8_t OrdreLongueurs[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    ABits.Remplir();
    const unsigned litteraux = ABits.Lire(5) + 257;
    const unsigned distances = ABits.Lire(5) + 1;
    const unsigned longueursCodees = ABits.Lire(4) + 4;
    if (litteraux > LitterauxMaxZlib || distances > DistancesMaxZlib)
        return false;
    uint8_t precode[19] = {};
    for (unsigned i = 0; i < longueursCodees; ++i) {
        if (i == 12)
            ABits.Remplir();
        precode[OrdreLongueurs[i]] = uint8_t(ABits.Lire(3));
    }
    TCanonique<19> canonique;
    if (!canonique.Construire(precode, 19, false))
        return false;
    // Complete, at most 7 bits: every entry is a codeword.
    uint16_t table[128];
    canonique.PourChaqueCode(7, [&table](uint32_t AIndex, unsigned ASymbole, unsigned ALongueur) {
        for (uint32_t i = AIndex; i < 128; i += 1u << ALongueur)
            table[i] = uint16_t((ASymbole << 4) | ALongueur);
    });
    uint8_t longueurs[LitterauxMaxZlib + DistancesMaxZlib + 138 + 8];
    const unsigned total = litteraux + distances;
    for (unsigned i = 0; i < total;) {
        if (ABits.Nombre < 14)
            ABits.Remplir();
        const uint16_t e = table[ABits.Voir(7)];
        ABits.Passer(e & 0xFu);
        const unsigned s = e >> 4;
        if (s < 16) {
            longueurs[i++] = uint8_t(s);
            continue;
        }
        uint8_t valeur = 0;
        unsigned repetition;
        if (s == 16) {
            if (i == 0)
                return false;
            valeur = longueurs[i - 1];
            repetition = 3 + ABits.Lire(2);
        } else if (s == 17) {
            repetition = 3 + ABits.Lire(3);
        } else {
            repetition = 11 + ABits.Lire(7);
        }
        // zlib refuses a repeat past the count, libdeflate drops the excess.
        if (repetition > total - i)
            return false;
        // Eight at a time: the array has room past the count.
        const uint64_t huit = valeur * 0x0101010101010101ull;
        for (unsigned k = 0; k < repetition; k += 8)
            std::memcpy(longueurs + i + k, &huit, 8);
        i += repetition;
    }
    if (ABits.Deborde() || longueurs[FinDeBloc] == 0)
        return false;
    // The last block's data need not be read, unless one of its codes has a
    // half libdeflate reads and zlib does not (a one-bit literal code is the
    // end of block alone).
    const bool litteralUnBit = longueurs[FinDeBloc] == 1 && CodeAUnBit(longueurs, litteraux);
    if (ADernier && !litteralUnBit && !CodeAUnBit(longueurs + litteraux, distances))
        return true;
    TCodesBloc codes;
    return codes.Construire(longueurs, litteraux, distances, false) && codes.Parcourir(ABits);
}

bool BlocStocke(TBits& ABits)
{
    ABits.Passer(ABits.Nombre & 7u);
    ABits.Remplir();
    const uint32_t longueur = ABits.Lire(16);
    if ((ABits.Lire(16) ^ 0xFFFFu) != longueur)
        return false;
    if (longueur * 8 <= ABits.Nombre) {
        ABits.Passer(longueur * 8);
        return true;
    }
    const size_t reste = longueur - ABits.Nombre / 8;
    if (ABits.OctetsFictifs != 0 || size_t(ABits.Fin - ABits.Suivant) < reste)
        return false;
    ABits.Suivant += reste;
    ABits.Tampon = 0;
    ABits.Nombre = 0;
    return true;
}

} // namespace

bool FluxDeflateSelonZlib(const uint8_t* ADonnees, size_t ATaille)
{
    TBits bits{ADonnees, ADonnees + ATaille};
    for (;;) {
        bits.Remplir();
        const bool dernier = bits.Lire(1) != 0;
        bool lu = false;
        switch (bits.Lire(2)) {
        case 0:
            lu = BlocStocke(bits);
            break;
        case 1:
            lu = BlocFixe(bits);
            break;
        case 2:
            lu = BlocDynamique(bits, dernier);
            break;
        default:
            break;
        }
        if (!lu || bits.Deborde())
            return false;
        if (dernier)
            return true;
    }
}

} // namespace sorv
