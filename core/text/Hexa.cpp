/*
 * Converts bytes to hexadecimal text and back, two digits per byte with the high half first.
 * Decoding checks the length, then each digit through TryChiffreHexa; HexaEnOctets turns a refusal
 * into an exception.
 */
#include "core/text/Hexa.h"

namespace sorv {

namespace {
constexpr char16_t kChiffres[] = u"0123456789ABCDEF";
} // namespace

void OctetsEnHexa(const void* AOctets, int32_t ANombre, QString& ATexte)
{
    // Cleared first, so a zero or negative count yields an empty text rather than the old one.
    ATexte.clear();
    if (ANombre <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(AOctets);
    ATexte.resize(qsizetype(ANombre) * 2);
    for (int32_t i = 0; i < ANombre; ++i) {
        // The byte 0xAF gives 10 then 15, hence "AF".
        ATexte[2 * i] = QChar(kChiffres[p[i] >> 4]);
        ATexte[2 * i + 1] = QChar(kChiffres[p[i] & 0xF]);
    }
}

QString OctetsEnHexa(const QByteArray& AOctets)
{
    QString t;
    OctetsEnHexa(AOctets.constData(), int32_t(AOctets.size()), t);
    return t;
}

bool TryChiffreHexa(QChar C, uint8_t& AValeur)
{
    const char16_t u = C.unicode();
    if (u >= u'0' && u <= u'9') {
        AValeur = uint8_t(u - u'0');
        return true;
    }
    if (u >= u'A' && u <= u'F') {
        AValeur = uint8_t(u - u'A' + 10);
        return true;
    }
    return false;
}

bool TryHexaEnOctets(const QString& ATexte, void* ATampon, int32_t ANombre)
{
    // The count is widened before doubling, so the product cannot overflow 32 bits.
    if (ANombre < 0 || ATexte.size() != qsizetype(ANombre) * 2)
        return false;
    auto* p = static_cast<uint8_t*>(ATampon);
    for (int32_t i = 0; i < ANombre; ++i) {
        uint8_t h, l;
        if (!TryChiffreHexa(ATexte[2 * i], h) || !TryChiffreHexa(ATexte[2 * i + 1], l))
            return false;
        // The inverse of the encoding: "2F" gives 2 * 16 + 15 = 47.
        p[i] = uint8_t(h * 16 + l);
    }
    return true;
}

void HexaEnOctets(const QString& ATexte, void* ATampon, int32_t ANombre)
{
    if (!TryHexaEnOctets(ATexte, ATampon, ANombre))
        throw EConvertError(SValeurHexaIncorrecte);
}

} // namespace sorv
