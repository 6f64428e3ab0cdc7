#pragma once
// A deflate writer for the tests: streams built bit by bit from RFC 1951,
// so that a test can make what no compressor writes (a header declaring
// too many codes, a repeat past the count, the codes a fixed block has but
// zlib refuses, a one-bit code's other half).

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <cstdint>

namespace sorv::test {

class EcrivainDeflate {
public:
    void Bits(uint32_t AValeur, unsigned ANombre)
    {
        FAccumulateur |= uint64_t(AValeur) << FNombre;
        FNombre += ANombre;
        while (FNombre >= 8) {
            FOctets.append(char(FAccumulateur & 0xFF));
            FAccumulateur >>= 8;
            FNombre -= 8;
        }
    }
    // A Huffman codeword: most significant bit first.
    void Code(uint32_t ACode, unsigned ALongueur)
    {
        for (unsigned b = ALongueur; b-- > 0;)
            Bits((ACode >> b) & 1u, 1);
    }
    void Aligner()
    {
        if (FNombre > 0)
            Bits(0, 8 - FNombre);
    }

    // A stored block of up to 65,535 bytes.
    void BlocStocke(const QByteArray& AOctets, bool ADernier)
    {
        Bits(ADernier, 1);
        Bits(0, 2);
        Aligner();
        const auto n = uint16_t(AOctets.size());
        FOctets.append(char(n & 0xFF)).append(char(n >> 8)).append(char(~n & 0xFF)).append(char((~n >> 8) & 0xFF));
        FOctets.append(AOctets);
    }

    // The zlib stream of the blocks written: header 78 9C, then the
    // Adler-32 of AInflate, the bytes they inflate to.
    QByteArray Zlib(const QByteArray& AInflate)
    {
        Aligner();
        QByteArray z = QByteArray::fromHex("789C") + FOctets;
        const uLong a = adler32(1, reinterpret_cast<const Bytef*>(AInflate.constData()), uInt(AInflate.size()));
        z.append(char(a >> 24)).append(char(a >> 16)).append(char(a >> 8)).append(char(a));
        return z;
    }

private:
    QByteArray FOctets;
    uint64_t FAccumulateur = 0;
    unsigned FNombre = 0;
};

// The canonical code of given lengths (0: no codeword).
struct CodeCanonique {
    QList<uint32_t> Codes;
    QList<unsigned> Longueurs;

    explicit CodeCanonique(const QList<unsigned>& ALongueurs) : Codes(ALongueurs.size(), 0), Longueurs(ALongueurs)
    {
        unsigned compte[16] = {};
        for (unsigned l : ALongueurs)
            ++compte[l];
        compte[0] = 0;
        uint32_t suivant[16] = {};
        uint32_t code = 0;
        for (unsigned l = 1; l < 16; ++l) {
            code = (code + compte[l - 1]) << 1;
            suivant[l] = code;
        }
        for (qsizetype s = 0; s < ALongueurs.size(); ++s)
            if (ALongueurs[s])
                Codes[s] = suivant[ALongueurs[s]]++;
    }
    void Ecrire(EcrivainDeflate& AE, unsigned ASymbole) const { AE.Code(Codes[ASymbole], Longueurs[ASymbole]); }
};

// Literal/length lengths for ANombre symbols (257 to 288): every literal
// and length a code, 9 bits for the literals, 5 and 6 bits for the end of
// block and the lengths; the symbols past 285 none. A complete code.
inline QList<unsigned> LongueursLitteraux(unsigned ANombre)
{
    QList<unsigned> l(ANombre, 0);
    for (unsigned s = 0; s < 256; ++s)
        l[s] = 9;
    for (unsigned s = 256; s < 284; ++s)
        l[s] = 6;
    l[284] = 5;
    l[285] = 5;
    return l;
}

// Distance lengths for ANombre symbols (1 to 32): the 30 distances, the
// symbols past them none. A complete code.
inline QList<unsigned> LongueursDistances(unsigned ANombre)
{
    QList<unsigned> l(ANombre, 0);
    l[0] = 4;
    l[1] = 4;
    for (unsigned s = 2; s < 30; ++s)
        l[s] = 5;
    return l;
}

// A dynamic block's header for these lengths, each length sent as itself
// with a precode of 4-bit codes for 0 to 15. AFinRepetee: the last
// ARepetes lengths (zeros) are sent instead as one "repeat zero" (18) of
// ARepetes + ADepassement, past the count by ADepassement.
inline void EnteteDynamique(EcrivainDeflate& AE, bool ADernier, const QList<unsigned>& ALitteraux,
                            const QList<unsigned>& ADistances, unsigned ARepetes = 0, unsigned ADepassement = 0)
{
    static const unsigned ordre[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    AE.Bits(ADernier, 1);
    AE.Bits(2, 2);
    AE.Bits(unsigned(ALitteraux.size()) - 257, 5);
    AE.Bits(unsigned(ADistances.size()) - 1, 5);
    AE.Bits(15, 4);
    // 0 to 14 in 4 bits, 18 and 15 in 5: complete.
    QList<unsigned> precode(19, 0);
    for (unsigned s = 0; s < 15; ++s)
        precode[s] = 4;
    precode[15] = 5;
    precode[18] = 5;
    for (unsigned s : ordre)
        AE.Bits(precode[s], 3);
    const CodeCanonique p(precode);
    const QList<unsigned> toutes = ALitteraux + ADistances;
    const qsizetype explicites = toutes.size() - ARepetes;
    for (qsizetype i = 0; i < explicites; ++i)
        p.Ecrire(AE, toutes[i]);
    if (ARepetes + ADepassement > 0) {
        p.Ecrire(AE, 18);
        AE.Bits(ARepetes + ADepassement - 11, 7);
    }
}

// A fixed block's literal/length codeword.
inline void LitteralFixe(EcrivainDeflate& AE, unsigned ASymbole)
{
    if (ASymbole < 144)
        AE.Code(0x30 + ASymbole, 8);
    else if (ASymbole < 256)
        AE.Code(0x190 + ASymbole - 144, 9);
    else if (ASymbole < 280)
        AE.Code(ASymbole - 256, 7);
    else
        AE.Code(0xC0 + ASymbole - 280, 8);
}

// What libdeflate inflates and zlib refuses, each beside its legal twin.
enum class HorsZlib {
    Litteraux287,       // dynamic header: 287 literal/length codes
    Distances31,        // dynamic header: 31 distance codes
    Codes288Et32,       // both, at their most
    RepetitionDepassee, // a "repeat zero" past the count
    Litteral286Fixe,    // a fixed block's code 286 (libdeflate: length 258)
    Litteral287Fixe,
    Distance30Fixe,     // a fixed block's distance code 30 (libdeflate: as 29)
    DistanceUnBit,      // the empty half of a one-bit distance code
    LitteralUnBit,      // the empty half of a one-bit literal/length code
};

// Where the block stands in the stream.
enum class Placement {
    Seul,              // the only block
    ApresBlocStocke,   // after a stored block of the first 20,000 bytes
    AvantBlocStocke,   // before a stored block of the last 14 bytes
};

struct FluxEcrit {
    QByteArray Zlib;
    QByteArray Inflate; // what the legal twin inflates to
};

// AMessage ends with a run of 300 'a' then 14 other bytes; with
// Distance30Fixe, its 3 bytes before those 14 are replaced by what a
// distance of 24,577 copies.
inline FluxEcrit EcrireHorsZlib(HorsZlib ACas, Placement APlacement, bool ALegal, QByteArray AMessage)
{
    const qsizetype finRun = AMessage.size() - 14;
    const int distance = 24577;
    if (ACas == HorsZlib::Distance30Fixe)
        for (qsizetype i = finRun - 3; i < finRun; ++i)
            AMessage[i] = AMessage[i - distance];
    const qsizetype debut = APlacement == Placement::ApresBlocStocke ? 20000 : 0;
    const qsizetype fin = APlacement == Placement::AvantBlocStocke ? finRun : AMessage.size();
    const bool dernier = APlacement != Placement::AvantBlocStocke;
    EcrivainDeflate e;
    if (debut > 0)
        e.BlocStocke(AMessage.left(debut), false);
    const auto litteraux = [&](const CodeCanonique& ACode, qsizetype ADe, qsizetype AA) {
        for (qsizetype i = ADe; i < AA; ++i)
            ACode.Ecrire(e, uint8_t(AMessage[i]));
    };
    switch (ACas) {
    case HorsZlib::Litteraux287:
    case HorsZlib::Distances31:
    case HorsZlib::Codes288Et32: {
        const unsigned nl = ALegal ? 286 : ACas == HorsZlib::Distances31 ? 286 : ACas == HorsZlib::Litteraux287 ? 287 : 288;
        const unsigned nd = ALegal ? 30 : ACas == HorsZlib::Litteraux287 ? 30 : ACas == HorsZlib::Distances31 ? 31 : 32;
        const QList<unsigned> l = LongueursLitteraux(nl);
        EnteteDynamique(e, dernier, l, LongueursDistances(nd));
        const CodeCanonique c(l);
        litteraux(c, debut, fin);
        c.Ecrire(e, 256);
        break;
    }
    case HorsZlib::RepetitionDepassee: {
        // Distances 0 and 1 in one bit each, the 28 others none: sent as
        // one repeat of zeros.
        QList<unsigned> d(30, 0);
        d[0] = d[1] = 1;
        const QList<unsigned> l = LongueursLitteraux(286);
        EnteteDynamique(e, dernier, l, d, 28, ALegal ? 0 : 110);
        const CodeCanonique c(l);
        litteraux(c, debut, fin);
        c.Ecrire(e, 256);
        break;
    }
    case HorsZlib::Litteral286Fixe:
    case HorsZlib::Litteral287Fixe: {
        // The run's last 258 bytes as one match at distance 1 (285 is the
        // legal code of that length).
        e.Bits(dernier, 1);
        e.Bits(1, 2);
        for (qsizetype i = debut; i < finRun - 258; ++i)
            LitteralFixe(e, uint8_t(AMessage[i]));
        LitteralFixe(e, ALegal ? 285 : ACas == HorsZlib::Litteral286Fixe ? 286 : 287);
        e.Code(0, 5);
        for (qsizetype i = finRun; i < fin; ++i)
            LitteralFixe(e, uint8_t(AMessage[i]));
        LitteralFixe(e, 256);
        break;
    }
    case HorsZlib::Distance30Fixe: {
        e.Bits(dernier, 1);
        e.Bits(1, 2);
        for (qsizetype i = debut; i < finRun - 3; ++i)
            LitteralFixe(e, uint8_t(AMessage[i]));
        LitteralFixe(e, 257);
        e.Code(ALegal ? 29 : 30, 5);
        e.Bits(0, 13);
        for (qsizetype i = finRun; i < fin; ++i)
            LitteralFixe(e, uint8_t(AMessage[i]));
        LitteralFixe(e, 256);
        break;
    }
    case HorsZlib::DistanceUnBit: {
        // One distance code, "0", of one bit; the run's last 3 bytes a match
        // sent as "1".
        const QList<unsigned> l = LongueursLitteraux(286);
        EnteteDynamique(e, dernier, l, {1});
        const CodeCanonique c(l);
        litteraux(c, debut, finRun - 3);
        c.Ecrire(e, 257);
        e.Bits(ALegal ? 0 : 1, 1);
        litteraux(c, finRun, fin);
        c.Ecrire(e, 256);
        break;
    }
    case HorsZlib::LitteralUnBit: {
        // The bytes in a block of their own, then a block whose one code is
        // the end of block, in one bit, sent as "1".
        const QList<unsigned> l = LongueursLitteraux(286);
        EnteteDynamique(e, false, l, LongueursDistances(30));
        const CodeCanonique c(l);
        litteraux(c, debut, fin);
        c.Ecrire(e, 256);
        QList<unsigned> seul(257, 0);
        seul[256] = 1;
        EnteteDynamique(e, dernier, seul, {0});
        e.Bits(ALegal ? 0 : 1, 1);
        break;
    }
    }
    if (!dernier)
        e.BlocStocke(AMessage.mid(fin), true);
    return {e.Zlib(AMessage), AMessage};
}

} // namespace sorv::test
