// The codec's inflation against plain zlib on streams built from codes the
// fuzzer chooses. A mutated stream is refused for its check long before its
// codes matter; here the stream is written from choices (blocks, code
// lengths, precode, data) and its Adler-32 is that of one reading of its
// deflate data: zlib's when zlib takes it, else our inflater's read
// without its check, else libdeflate's. So the verdict hangs on the codes
// alone, and a stream that zlib refuses and a reader of the codec takes
// passes that reader's check. The codec's answer must be zlib's at every
// size, each shape reaching each: under 2 KiB of stream (our inflater),
// past 2 KiB (libdeflate reads one dynamic block whose header zlib takes)
// and past 16 KiB (zlib reads the message's header first). Any difference
// aborts.
//
// The choices, in order, each a byte or two (zeros once the input runs
// out; each read in a statement of its own, so that an input means one
// stream whatever the compiler):
//   the size class and how it is reached (filler literals after the
//   message's header, or bytes after the check alone; bytes after the check
//   also where the code has no literal), the number of blocks, a seed for
//   what is drawn rather than chosen (tree shapes, filler bytes); then per
//   block its type and whether it is the last, and for a dynamic block the
//   counts, the symbols given codewords, each code's shape (complete,
//   emptied, cut, overfilled, a single one-bit codeword of any symbol,
//   without its end of block, lengthened, drawn at random), the precode's
//   shape and length count, repeats past the count; then the data items:
//   literals, any symbol with its extra bits, matches, raw bits, an end of
//   block. A symbol without a codeword is written as a codeword its code
//   has room for (the empty half of a one-bit code, say), or as raw bits.
#include "fuzz/InflationCommune.h"
#include "net/wire/InflationZlib.h"
#include "tests/support/EcrivainDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace sorv;
using namespace sorv::fuzz;
using sorv::test::EcrivainDeflate;

namespace {

// RFC 1951's tables, written out again: the writer owes nothing to the
// inflater it checks.
constexpr unsigned BaseLongueur[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned BitsLongueur[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3,
                                       3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned BaseDistance[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr unsigned BitsDistance[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr unsigned FinDeBloc = 256;

// The message's header as literals: its declared size is the limit, so the
// message is the whole output and every byte is compared.
constexpr uint8_t EnteteMessage[TailleEnteteMessage] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF1, 0xFF, 0x0F, 0};
static_assert(TailleEnteteMessage + 0x0FFFF1 == LimiteInflation);

// The fuzzer's bytes in order; zeros once they run out.
class TChoix {
public:
    TChoix(const uint8_t* AData, size_t ATaille) : FData(AData), FFin(AData + ATaille) {}
    unsigned Octet() { return FData < FFin ? *FData++ : 0; }
    unsigned Mot()
    {
        const unsigned bas = Octet();
        return bas | Octet() << 8;
    }
    bool Fini() const { return FData >= FFin; }

private:
    const uint8_t* FData;
    const uint8_t* FFin;
};

// What is drawn rather than chosen byte by byte (the shape of a tree, the
// filler's bytes), from a seed the fuzzer chooses.
struct TAlea {
    uint32_t Etat;
    unsigned Sous(unsigned AN)
    {
        Etat = Etat * 1103515245u + 12345u;
        return AN ? (Etat >> 8) % AN : 0;
    }
};

// A code's lengths, 0 for no codeword.
using TLongueurs = std::vector<uint8_t>;

// A complete code over ASymboles, no codeword longer than AMax: a leaf
// split at a time, the newest most often when ABiais is high. One symbol
// gets a single one-bit codeword, none an empty code.
void CodeComplet(TLongueurs& ALongueurs, const std::vector<unsigned>& ASymboles, unsigned AMax, unsigned ABiais,
                 TAlea& AAlea)
{
    std::vector<uint8_t> feuilles{0};
    if (ASymboles.size() == 1)
        feuilles[0] = 1;
    while (feuilles.size() < ASymboles.size()) {
        size_t i = AAlea.Sous(16) < ABiais ? feuilles.size() - 1 : AAlea.Sous(unsigned(feuilles.size()));
        for (size_t k = 0; feuilles[i] >= AMax && k < feuilles.size(); ++k)
            i = (i + 1) % feuilles.size();
        if (feuilles[i] >= AMax)
            break;
        ++feuilles[i];
        feuilles.push_back(feuilles[i]);
    }
    for (size_t k = feuilles.size(); k > 1; --k)
        std::swap(feuilles[k - 1], feuilles[AAlea.Sous(unsigned(k))]);
    for (size_t k = 0; k < ASymboles.size() && k < feuilles.size(); ++k)
        ALongueurs[ASymboles[k]] = feuilles[k];
}

// A complete code made into one of the shapes a header may send.
void Deformer(TLongueurs& ALongueurs, unsigned AMax, TChoix& AChoix, TAlea& AAlea)
{
    std::vector<unsigned> avec;
    std::vector<unsigned> sans;
    for (unsigned s = 0; s < ALongueurs.size(); ++s)
        (ALongueurs[s] ? avec : sans).push_back(s);
    const auto un = [&](const std::vector<unsigned>& AParmi) { return AParmi[AChoix.Octet() % AParmi.size()]; };
    switch (AChoix.Octet() % 16) {
    case 8: // emptied
        std::fill(ALongueurs.begin(), ALongueurs.end(), 0);
        break;
    case 9: // cut: one codeword less
        if (!avec.empty())
            ALongueurs[un(avec)] = 0;
        break;
    case 10: // overfilled: one codeword more, or one shorter
        if (!sans.empty()) {
            const unsigned s = un(sans);
            ALongueurs[s] = uint8_t(1 + AChoix.Octet() % AMax);
        } else if (!avec.empty()) {
            if (uint8_t& l = ALongueurs[un(avec)]; l > 1)
                --l;
        }
        break;
    case 11: { // a single one-bit codeword: any symbol's, or the end of block's
        // The end of block alone is the one such literal/length code zlib
        // takes: half the time.
        const unsigned m = AChoix.Mot();
        const unsigned s = (m & 1u) && ALongueurs.size() > FinDeBloc ? FinDeBloc : (m >> 1) % ALongueurs.size();
        std::fill(ALongueurs.begin(), ALongueurs.end(), 0);
        ALongueurs[s] = 1;
        break;
    }
    case 12: // without its end of block (elsewhere, without its first symbol)
        ALongueurs[ALongueurs.size() > FinDeBloc ? FinDeBloc : 0] = 0;
        break;
    case 13: // one codeword longer: incomplete
        if (!avec.empty())
            if (uint8_t& l = ALongueurs[un(avec)]; l < AMax)
                ++l;
        break;
    case 14: // drawn at random
        for (uint8_t& l : ALongueurs)
            l = uint8_t(AAlea.Sous(3) ? 0 : AAlea.Sous(AMax + 1));
        break;
    default: // complete
        break;
    }
}

uint32_t Masque(TChoix& AChoix)
{
    const uint32_t bas = AChoix.Mot();
    return bas | uint32_t(AChoix.Mot()) << 16;
}

// Symbols from ADe, below ANombre, as AMode says: those of ATous, those of
// a mask the fuzzer chooses, one it chooses, or none.
void SelonMode(std::vector<unsigned>& ASymboles, unsigned AMode, uint32_t ATous, unsigned ADe, unsigned ANombre,
               TChoix& AChoix)
{
    uint32_t masque = 0;
    switch (AMode % 4) {
    case 0:
        masque = ATous;
        break;
    case 1:
        masque = Masque(AChoix);
        break;
    case 2:
        masque = 1u << AChoix.Octet() % 32;
        break;
    default:
        break;
    }
    for (unsigned b = 0; b < 32 && ADe + b < ANombre; ++b)
        if (masque >> b & 1u)
            ASymboles.push_back(ADe + b);
}

// A header's count: mostly the most zlib takes, at times any the field holds.
unsigned Compte(unsigned AOctet, unsigned AMaxZlib, unsigned ABase)
{
    return AOctet < 192 ? AMaxZlib : ABase + AOctet % 32;
}

// Codewords go most significant bit first: kept reversed, as the
// stream's bits go, one write a codeword.
uint32_t Inverse(uint32_t ACode, unsigned ALongueur)
{
    uint32_t r = 0;
    for (unsigned b = 0; b < ALongueur; ++b)
        r |= ((ACode >> b) & 1u) << (ALongueur - 1 - b);
    return r;
}

// A code as the writer sends it: its codewords; for a symbol that has none,
// a codeword the code has room for and no symbol holds, or raw bits.
struct TCode {
    TLongueurs Longueurs;
    std::vector<uint32_t> Mots;
    // The next canonical codeword of the longest length when the code is
    // incomplete, one bit for an empty code; none (0 bits) otherwise.
    uint32_t Trou = 0;
    unsigned LongueurTrou = 0;

    explicit TCode(const TLongueurs& ALongueurs) : Longueurs(ALongueurs), Mots(ALongueurs.size())
    {
        const sorv::test::CodeCanonique c(QList<unsigned>(ALongueurs.begin(), ALongueurs.end()));
        for (size_t s = 0; s < Mots.size(); ++s)
            Mots[s] = Inverse(c.Codes[qsizetype(s)], Longueurs[s]);
        unsigned compte[16] = {};
        unsigned max = 0;
        for (uint8_t l : ALongueurs)
            if (l) {
                ++compte[l];
                max = std::max<unsigned>(max, l);
            }
        if (max == 0) {
            LongueurTrou = 1;
            return;
        }
        uint32_t code = 0;
        for (unsigned l = 1; l <= max; ++l)
            code = (code + compte[l - 1]) << 1;
        if (code + compte[max] < (1u << max)) {
            Trou = Inverse(code + compte[max], max);
            LongueurTrou = max;
        }
    }
    bool A(unsigned ASymbole) const { return ASymbole < Longueurs.size() && Longueurs[ASymbole] != 0; }
    void Ecrire(EcrivainDeflate& AE, unsigned ASymbole, TChoix& AChoix) const
    {
        if (A(ASymbole)) {
            AE.Bits(Mots[ASymbole], Longueurs[ASymbole]);
        } else if (const unsigned n = AChoix.Octet() % 18; n == 0) {
            AE.Bits(Trou, LongueurTrou);
        } else {
            AE.Bits(AChoix.Mot() & ((1u << (n - 1)) - 1), n - 1);
        }
    }
};

struct TBloc {
    EcrivainDeflate& E;
    TChoix& Choix;
    TAlea& Alea;
    // Bytes the block's data should give, to pick sound distances.
    size_t& Produit;

    // The precode's codeword for each length and repeat, with the repeats'
    // extra bits.
    struct TPas {
        unsigned Symbole;
        unsigned Extra;
        unsigned BitsExtra;
    };

    // The lengths run-length coded as zlib's compressor does, then at times
    // a repeat at the start, or one that runs past the count: the lengths
    // it gives within the count become what it repeats, as libdeflate
    // reads them.
    std::vector<TPas> Coder(TLongueurs& ALongueurs)
    {
        const unsigned mode = Choix.Octet();
        std::vector<TPas> pas;
        if (mode % 32 == 31)
            pas.push_back({16, Choix.Octet() % 4, 2});
        size_t fin = ALongueurs.size();
        std::vector<TPas> depasse;
        if (mode % 32 == 30) {
            const unsigned s = 16 + Choix.Octet() % 3;
            const unsigned bits = s == 16 ? 2 : s == 17 ? 3 : 7;
            const unsigned extra = Choix.Octet() & ((1u << bits) - 1);
            const unsigned repetes = (s == 18 ? 11 : 3) + extra;
            // At least one length within the count, one past it.
            const unsigned dedans = 1 + Choix.Octet() % (repetes - 1);
            if (dedans < fin) {
                fin -= dedans;
                const uint8_t v = s == 16 ? ALongueurs[fin - 1] : 0;
                std::fill(ALongueurs.begin() + ptrdiff_t(fin), ALongueurs.end(), v);
                depasse.push_back({s, extra, bits});
            }
        }
        for (size_t i = 0; i < fin;) {
            const uint8_t v = ALongueurs[i];
            size_t n = 1;
            while (i + n < fin && ALongueurs[i + n] == v)
                ++n;
            i += n;
            if (mode & 64) {
                for (; n > 0; --n)
                    pas.push_back({v, 0, 0});
                continue;
            }
            if (v == 0) {
                for (; n >= 11; n -= std::min<size_t>(n, 138))
                    pas.push_back({18, unsigned(std::min<size_t>(n, 138) - 11), 7});
                if (n >= 3) {
                    pas.push_back({17, unsigned(n - 3), 3});
                    n = 0;
                }
            } else {
                pas.push_back({v, 0, 0});
                --n;
                for (; n >= 3; n -= std::min<size_t>(n, 6))
                    pas.push_back({16, unsigned(std::min<size_t>(n, 6) - 3), 2});
            }
            for (; n > 0; --n)
                pas.push_back({v, 0, 0});
        }
        pas.insert(pas.end(), depasse.begin(), depasse.end());
        return pas;
    }

    void Dynamique(bool ADernier, std::vector<unsigned>& ALitterauxPresents, TLongueurs& ALitteraux,
                   TLongueurs& ADistances)
    {
        const unsigned nl = Compte(Choix.Octet(), 286, 257);
        const unsigned nd = Compte(Choix.Octet(), 30, 1);
        // Literal/length symbols given codewords: the header's bytes and the
        // end of block always, then literals and lengths as chosen.
        std::vector<unsigned> symboles{0x00, 0x01, 0x0F, 0xF1, 0xFF, FinDeBloc};
        const unsigned quels = Choix.Octet();
        switch (quels % 4) {
        case 0:
            for (unsigned s = 0; s < 256; ++s)
                symboles.push_back(s);
            break;
        case 1:
            for (unsigned k = Choix.Octet() % 16; k > 0; --k)
                symboles.push_back(Choix.Octet());
            break;
        case 2: {
            const unsigned de = Choix.Octet();
            const unsigned a = std::min(256u, de + 1 + Choix.Octet() % 64);
            for (unsigned s = de; s < a; ++s)
                symboles.push_back(s);
            break;
        }
        default:
            break;
        }
        SelonMode(symboles, quels / 4, 0x1FFFFFFFu, 257, nl, Choix);
        std::sort(symboles.begin(), symboles.end());
        symboles.erase(std::unique(symboles.begin(), symboles.end()), symboles.end());
        std::vector<unsigned> distances;
        // Mode 3, none: an empty distance code.
        SelonMode(distances, quels / 16, 0x3FFFFFFFu, 0, nd, Choix);
        ALitteraux.assign(nl, 0);
        ADistances.assign(nd, 0);
        CodeComplet(ALitteraux, symboles, 15, Choix.Octet() % 17, Alea);
        Deformer(ALitteraux, 15, Choix, Alea);
        CodeComplet(ADistances, distances, 15, Choix.Octet() % 17, Alea);
        Deformer(ADistances, 15, Choix, Alea);

        TLongueurs toutes = ALitteraux;
        toutes.insert(toutes.end(), ADistances.begin(), ADistances.end());
        const std::vector<TPas> pas = Coder(toutes);
        ALitteraux.assign(toutes.begin(), toutes.begin() + nl);
        ADistances.assign(toutes.begin() + nl, toutes.end());
        std::vector<unsigned> employes;
        for (const TPas& p : pas)
            employes.push_back(p.Symbole);
        std::sort(employes.begin(), employes.end());
        employes.erase(std::unique(employes.begin(), employes.end()), employes.end());
        TLongueurs precode(19, 0);
        CodeComplet(precode, employes, 7, Choix.Octet() % 17, Alea);
        Deformer(precode, 7, Choix, Alea);

        static constexpr unsigned Ordre[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        unsigned compte = 4;
        for (unsigned k = 0; k < 19; ++k)
            if (precode[Ordre[k]])
                compte = std::max(compte, k + 1);
        // At times fewer or more lengths sent than the precode needs.
        if (const unsigned b = Choix.Octet(); b >= 224)
            compte = 4 + b % 16;
        E.Bits(ADernier, 1);
        E.Bits(2, 2);
        E.Bits(nl - 257, 5);
        E.Bits(nd - 1, 5);
        E.Bits(compte - 4, 4);
        for (unsigned k = 0; k < compte; ++k)
            E.Bits(precode[Ordre[k]], 3);
        // The precode as the header sent it: what was not sent has no
        // codeword.
        for (unsigned k = compte; k < 19; ++k)
            precode[Ordre[k]] = 0;
        const TCode p(precode);
        for (const TPas& pa : pas) {
            p.Ecrire(E, pa.Symbole, Choix);
            E.Bits(pa.Extra, pa.BitsExtra);
        }
        for (unsigned s = 0; s < 256; ++s)
            if (ALitteraux[s])
                ALitterauxPresents.push_back(s);
    }

    // A literal/length symbol with its extra bits and, for a length, a
    // distance with its own.
    void Symbole(const TCode& ALitteraux, const TCode& ADistances, unsigned ALongueur, unsigned ADistance)
    {
        ALitteraux.Ecrire(E, ALongueur, Choix);
        if (ALongueur < 257) {
            Produit += ALongueur < FinDeBloc;
            return;
        }
        if (ALongueur < 286) {
            E.Bits(Choix.Octet() & ((1u << BitsLongueur[ALongueur - 257]) - 1), BitsLongueur[ALongueur - 257]);
            Produit += BaseLongueur[ALongueur - 257];
        }
        ADistances.Ecrire(E, ADistance, Choix);
        if (ADistance < 30)
            E.Bits(Choix.Mot() & ((1u << BitsDistance[ADistance]) - 1), BitsDistance[ADistance]);
    }

    void Donnees(const TCode& ALitteraux, const TCode& ADistances, const std::vector<unsigned>& ALitterauxPresents,
                 size_t ARemplir, bool AEntete)
    {
        const auto litteral = [&] {
            ALitteraux.Ecrire(E, ALitterauxPresents[Alea.Sous(unsigned(ALitterauxPresents.size()))], Choix);
            ++Produit;
        };
        if (AEntete)
            for (uint8_t o : EnteteMessage)
                Symbole(ALitteraux, ADistances, o, 0);
        if (!ALitterauxPresents.empty())
            while (size_t(E.Taille()) < ARemplir)
                litteral();
        std::vector<unsigned> longueurs;
        for (unsigned s = 257; s < 286; ++s)
            if (ALitteraux.A(s))
                longueurs.push_back(s);
        std::vector<unsigned> distances;
        for (unsigned s = 0; s < 30; ++s)
            if (ADistances.A(s))
                distances.push_back(s);
        for (unsigned n = Choix.Octet() % 16; n > 0 && !Choix.Fini(); --n) {
            switch (Choix.Octet() % 8) {
            case 0:
            case 6:
                for (unsigned k = 1 + Choix.Octet() % 64; k > 0 && !ALitterauxPresents.empty(); --k)
                    litteral();
                break;
            case 1: { // any symbol
                const unsigned s = Choix.Mot() % 288;
                const unsigned d = Choix.Octet() % 32;
                Symbole(ALitteraux, ADistances, s, d);
                break;
            }
            case 2: { // a match the codes can send, within the output
                if (longueurs.empty() || distances.empty())
                    break;
                const unsigned l = longueurs[Choix.Octet() % longueurs.size()];
                unsigned d = distances[Choix.Octet() % distances.size()];
                while (d > 0 && BaseDistance[d] > Produit)
                    --d;
                Symbole(ALitteraux, ADistances, l, d);
                break;
            }
            case 3: { // raw bits
                const unsigned bits = Choix.Octet() % 33;
                const unsigned bas = std::min(bits, 16u);
                E.Bits(Choix.Mot() & ((1u << bas) - 1), bas);
                E.Bits(Choix.Mot() & ((1u << (bits - bas)) - 1), bits - bas);
                break;
            }
            case 4: { // a match by its symbols
                const unsigned l = 257 + Choix.Octet() % 31;
                const unsigned d = Choix.Octet() % 32;
                Symbole(ALitteraux, ADistances, l, d);
                break;
            }
            case 5: // an end of block before the block's end
                ALitteraux.Ecrire(E, FinDeBloc, Choix);
                break;
            default:
                for (unsigned k = 1 + Choix.Octet() * 4; k > 0 && !ALitterauxPresents.empty(); --k)
                    litteral();
                break;
            }
        }
        ALitteraux.Ecrire(E, FinDeBloc, Choix);
    }
};

const TLongueurs& LitterauxFixes()
{
    static const TLongueurs l = [] {
        TLongueurs r(288, 8);
        std::fill(r.begin() + 144, r.begin() + 256, 9);
        std::fill(r.begin() + 256, r.begin() + 280, 7);
        return r;
    }();
    return l;
}

// What the choices describe: the deflate data, and the size the whole
// stream reaches with bytes after its check (zeros: a stream that ends
// is never read that far).
struct TEcrit {
    QByteArray Deflate;
    size_t Taille;
};

TEcrit Ecrire(TChoix& AChoix)
{
    const unsigned taille = AChoix.Octet();
    // Under 2 KiB, past 2 KiB, past 16 KiB of stream: the codec's route
    // hangs on the stream's size. Reached with filler literals after the
    // message's header (bytes after the check where the code has none), or
    // with bytes after the check alone, whatever the block holds.
    size_t remplir = 0;
    if (taille % 3 == 1)
        remplir = 2100 + (taille / 6) * 320;
    else if (taille % 3 == 2)
        remplir = 16500 + (taille / 6) * 400;
    const bool litteraux = (taille / 3) % 2 == 0;
    const unsigned b = AChoix.Octet();
    const unsigned blocs = b < 128 ? 1 : 1 + b % 4;
    TAlea alea{AChoix.Mot() + 1};
    EcrivainDeflate e;
    size_t produit = 0;
    TBloc bloc{e, AChoix, alea, produit};
    for (unsigned i = 0; i < blocs; ++i) {
        const unsigned genre = AChoix.Octet();
        bool dernier = i + 1 == blocs;
        if (genre >= 240)
            dernier = !dernier;
        const size_t aRemplir = i == 0 && litteraux ? remplir : 0;
        switch (genre % 8) {
        case 5: {
            e.Bits(dernier, 1);
            e.Bits(1, 2);
            const TCode litteraux(LitterauxFixes());
            const TCode distances(TLongueurs(32, 5));
            std::vector<unsigned> presents(256);
            for (unsigned s = 0; s < 256; ++s)
                presents[s] = s;
            bloc.Donnees(litteraux, distances, presents, aRemplir, i == 0);
            break;
        }
        case 6: {
            QByteArray octets;
            if (i == 0)
                octets = QByteArray(reinterpret_cast<const char*>(EnteteMessage), TailleEnteteMessage);
            const size_t n = std::max<size_t>(aRemplir, AChoix.Octet() * 8);
            while (size_t(octets.size()) < std::min<size_t>(n, 65535))
                octets.append(char(alea.Sous(256)));
            e.BlocStocke(octets, dernier);
            produit += size_t(octets.size());
            break;
        }
        case 7:
            if (genre % 16 == 15) {
                e.Bits(dernier, 1);
                e.Bits(3, 2);
                break;
            }
            [[fallthrough]];
        default: {
            std::vector<unsigned> presents;
            TLongueurs l;
            TLongueurs d;
            bloc.Dynamique(dernier, presents, l, d);
            bloc.Donnees(TCode(l), TCode(d), presents, aRemplir, i == 0);
            break;
        }
        }
    }
    return {e.Deflate(), remplir};
}

// The zlib stream of the deflate data, cut where the reader whose output
// it checks stops, with the Adler-32 of that output: zlib's reading first,
// else our inflater's without its check, else libdeflate's, else what zlib
// gave before its fault. A stream that zlib refuses and a reader of the
// codec takes thus passes that reader's check: the codec takes it, and the
// difference shows.
QByteArray EnFluxZlib(const QByteArray& ADeflate)
{
    static std::vector<uint8_t> sortie(4 * LimiteInflation);
    QByteArray flux = QByteArray::fromHex("789C") + ADeflate;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        abort();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ADeflate.constData()));
    z.avail_in = uInt(ADeflate.size());
    z.next_out = sortie.data();
    z.avail_out = uInt(sortie.size());
    const int ret = inflate(&z, Z_FINISH);
    // Before another reader overwrites it.
    uLong a = adler32(1, sortie.data(), uInt(z.total_out));
    size_t lus = size_t(ADeflate.size());
    if (ret == Z_STREAM_END) {
        lus = z.total_in;
    } else {
        static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        size_t l = 0;
        size_t p = 0;
        if (InflerSansSomme(reinterpret_cast<const uint8_t*>(flux.constData()), size_t(flux.size()), sortie.data(),
                            sortie.size(), p, l)
            == TResultatInflation::Succes) {
            lus = l - 2;
            a = adler32(1, sortie.data(), uInt(p));
        } else if (libdeflate_deflate_decompress_ex(d, ADeflate.constData(), size_t(ADeflate.size()), sortie.data(),
                                                    sortie.size(), &l, &p)
                   == LIBDEFLATE_SUCCESS) {
            lus = l;
            a = adler32(1, sortie.data(), uInt(p));
        }
    }
    inflateEnd(&z);
    flux.truncate(qsizetype(2 + lus));
    flux.append(char(a >> 24)).append(char(a >> 16)).append(char(a >> 8)).append(char(a));
    return flux;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCodecTrame codec;
    TChoix choix(data, size);
    const TEcrit ecrit = Ecrire(choix);
    QByteArray flux = EnFluxZlib(ecrit.Deflate);
    if (size_t(flux.size()) < ecrit.Taille)
        flux.append(QByteArray(qsizetype(ecrit.Taille) - flux.size(), '\0'));
    ComparerAZlib(codec, flux);
    return 0;
}
