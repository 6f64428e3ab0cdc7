#pragma once
// A deflate writer: streams built bit by bit from RFC 1951, so that a test
// or a fuzz target can make what no compressor writes.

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

    // The bytes written so far, a byte begun included.
    qsizetype Taille() const { return FOctets.size() + (FNombre > 0); }
    // The deflate data written, its last byte completed with zeros.
    QByteArray Deflate()
    {
        Aligner();
        return FOctets;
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

} // namespace sorv::test
