#pragma once
// Streams that no compressor writes, built with the deflate writer: a
// header declaring too many codes, a repeat past the count, the codes a
// fixed block has but zlib refuses, a one-bit code's other half, an empty
// distance code.

#include "tests/support/EcrivainDeflate.h"

#include <algorithm>

namespace sorv::test {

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
    DistanceVide,       // a match read with an empty distance code (libdeflate: 1 back)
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
    case HorsZlib::DistanceUnBit:
    case HorsZlib::DistanceVide: {
        // One distance code, "0", of one bit, or none at all; the run's
        // last 3 bytes a match whose distance is one bit: "1" where the
        // one-bit code has no codeword, any bit for the empty code. The
        // legal twins: the match sent as "0", and literals.
        const bool vide = ACas == HorsZlib::DistanceVide;
        const QList<unsigned> l = LongueursLitteraux(286);
        EnteteDynamique(e, dernier, l, {vide ? 0u : 1u});
        const CodeCanonique c(l);
        if (ALegal && vide) {
            litteraux(c, debut, fin);
        } else {
            litteraux(c, debut, finRun - 3);
            c.Ecrire(e, 257);
            e.Bits(!ALegal && !vide, 1);
            litteraux(c, finRun, fin);
        }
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

// The three codes of a dynamic block's header, and the shapes each may take.
enum class CodeDuBloc { Precode, Litteraux, Distances };
enum class FormeCode {
    Complet,
    Incomplet,      // one codeword less
    Vide,           // no codeword at all
    UnBit,          // a single one-bit codeword
    UnCodeDeDeuxBits,
    Surcharge,      // one codeword more than the lengths leave room for
};

// One last dynamic block whose code ACode has the shape AForme, the others
// complete, and in its data AMessage: literals, its last 3 bytes (a run)
// a match at distance 1 where the distance code has a codeword for it.
// ALireLeVide: the data reads where an empty or one-bit code ACode has no
// codeword (the empty code, the one-bit code's empty half); the stream's
// check is that of libdeflate's reading. A length with no codeword in the
// precode is sent as one 0 bit.
inline FluxEcrit EcrireFormeDeCode(CodeDuBloc ACode, FormeCode AForme, bool ALireLeVide, const QByteArray& AMessage)
{
    static const unsigned ordre[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    QList<unsigned> l = LongueursLitteraux(286);
    QList<unsigned> d = LongueursDistances(30);
    QList<unsigned> p(19, 4);
    p[15] = p[18] = 5;
    p[16] = p[17] = 0;
    // Symbols the data never uses, so that a codeword less or more leaves
    // it writable: length 258 (285), distance 24,577 (29), length 14.
    QList<unsigned>& code = ACode == CodeDuBloc::Precode ? p : ACode == CodeDuBloc::Litteraux ? l : d;
    const qsizetype libre = ACode == CodeDuBloc::Precode ? 14 : ACode == CodeDuBloc::Litteraux ? 285 : 29;
    const qsizetype seul = ACode == CodeDuBloc::Litteraux ? 256 : 0;
    switch (AForme) {
    case FormeCode::Complet:
        break;
    case FormeCode::Incomplet:
        code[libre] = 0;
        break;
    case FormeCode::Vide:
        code.fill(0);
        break;
    case FormeCode::UnBit:
    case FormeCode::UnCodeDeDeuxBits:
        code.fill(0);
        code[seul] = AForme == FormeCode::UnBit ? 1 : 2;
        break;
    case FormeCode::Surcharge:
        code[ACode == CodeDuBloc::Precode ? 16 : libre] = 4;
        break;
    }
    EcrivainDeflate e;
    e.Bits(1, 1);
    e.Bits(2, 2);
    e.Bits(286 - 257, 5);
    e.Bits(30 - 1, 5);
    e.Bits(19 - 4, 4);
    for (unsigned s : ordre)
        e.Bits(p[s], 3);
    const CodeCanonique cp(p);
    for (unsigned v : l + d) {
        if (p[v])
            cp.Ecrire(e, v);
        else
            e.Bits(0, 1);
    }
    const CodeCanonique cl(l);
    const CodeCanonique cd(d);
    // A symbol without a codeword: the empty half of a one-bit code, or
    // one bit of an empty code.
    const auto vide = [&](const QList<unsigned>& ALongueurs) { e.Bits(ALongueurs[seul] == 1 ? 1 : 0, 1); };
    ALireLeVide = ALireLeVide && (AForme == FormeCode::UnBit || AForme == FormeCode::Vide);
    if (ALireLeVide && ACode == CodeDuBloc::Litteraux) {
        // libdeflate reads the empty half as the end of block, an empty
        // code as literal 0: its reading ends there, or never.
        vide(l);
        const QByteArray lu = l[256] == 1 ? QByteArray() : QByteArray(1, '\0');
        return {e.Zlib(lu), lu};
    }
    QByteArray lu;
    if (std::all_of(AMessage.begin(), AMessage.end(), [&](char c) { return l[uint8_t(c)] != 0; })) {
        const qsizetype copie = AMessage.size() - 3;
        for (qsizetype i = 0; i < copie; ++i)
            cl.Ecrire(e, uint8_t(AMessage[i]));
        if (ALireLeVide && ACode == CodeDuBloc::Distances) {
            cl.Ecrire(e, 257);
            vide(d);
        } else if (d[0]) {
            cl.Ecrire(e, 257);
            cd.Ecrire(e, 0);
        } else {
            for (qsizetype i = copie; i < AMessage.size(); ++i)
                cl.Ecrire(e, uint8_t(AMessage[i]));
        }
        lu = AMessage;
    }
    if (l[256])
        cl.Ecrire(e, 256);
    else
        e.Bits(0, 1);
    return {e.Zlib(lu), lu};
}

} // namespace sorv::test
