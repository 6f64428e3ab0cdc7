/*
 * Converts text to and from bytes in UTF-8, UTF-16 of either byte order and Windows-1252. Each
 * encoding is a stateless class private to this unit, reached through a static accessor of
 * TEncodage that hands out one shared constant instance. UTF-8 relies on Qt, while the other three
 * do the conversion by hand, so their treatment of odd or unmappable input is decided here.
 * GetBytes does not add the preamble: a caller that wants one writes Preambule first.
 */
#include "core/text/Encodage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace sorv {

namespace {

class TEncodageUTF8 final : public TEncodage {
public:
    QString Nom() const override { return QStringLiteral("UTF-8"); }
    QByteArray GetBytes(const QString& s) const override { return s.toUtf8(); }
    QString GetString(const QByteArray& b) const override { return QString::fromUtf8(b); }
    QByteArray Preambule() const override { return QByteArray("\xEF\xBB\xBF", 3); }
};

class TEncodageUnicode final : public TEncodage {
public:
    QString Nom() const override { return QStringLiteral("UTF-16LE"); }
    // Copies UTF-16 units one by one, low byte first, so U+20AC becomes AC 20. Surrogates are not
    // checked, and even an unpaired one survives a round trip.
    QByteArray GetBytes(const QString& s) const override
    {
        QByteArray b(s.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = s[i].unicode();
            b[2 * i] = char(u & 0xFF);
            b[2 * i + 1] = char(u >> 8);
        }
        return b;
    }
    QString GetString(const QByteArray& b) const override
    {
        // Integer division drops an odd last byte: 5 bytes give 2 units. Leading FF FE bytes are
        // not stripped and come back as U+FEFF.
        QString s(b.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8)));
        return s;
    }
    QByteArray Preambule() const override { return QByteArray("\xFF\xFE", 2); }
};

class TEncodageUnicodeBE final : public TEncodage {
public:
    QString Nom() const override { return QStringLiteral("UTF-16BE"); }
    QByteArray GetBytes(const QString& s) const override
    {
        QByteArray b(s.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = s[i].unicode();
            // High byte first, so U+20AC becomes 20 AC.
            b[2 * i] = char(u >> 8);
            b[2 * i + 1] = char(u & 0xFF);
        }
        return b;
    }
    QString GetString(const QByteArray& b) const override
    {
        QString s(b.size() / 2, Qt::Uninitialized);
        // The uint8_t casts matter where char is signed: a byte of 0x80 or more would otherwise
        // extend its sign over the other half of the unit.
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t((uint8_t(b[2 * i]) << 8) | uint8_t(b[2 * i + 1])));
        return s;
    }
    QByteArray Preambule() const override { return QByteArray("\xFE\xFF", 2); }
};

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows does.
constexpr char16_t kCp1252Haut[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252VersUnicode(uint8_t b)
{
    return (b >= 0x80 && b < 0xA0) ? kCp1252Haut[b - 0x80] : char16_t(b);
}

// Values equal to their byte return at once; the rest are searched in the table, where 0x2122 sits
// at index 25 and gives 0x99. U+0081 is found too, but U+0080 is not in the table and gives '?'.
uint8_t UnicodeVersCp1252(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return uint8_t(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252Haut[i] == u)
            return uint8_t(0x80 + i);
    return '?';
}

class TEncodageAnsi final : public TEncodage {
public:
    QString Nom() const override { return QStringLiteral("Windows-1252"); }
    QByteArray GetBytes(const QString& s) const override
    {
        QByteArray b;
        // The text size is an upper bound, since a surrogate pair shrinks to one byte.
        b.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            // A surrogate pair is one character: one default byte.
            if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                ++i, b.append('?');
            else
                b.append(char(UnicodeVersCp1252(s[i].unicode())));
        }
        return b;
    }
    QString GetString(const QByteArray& b) const override
    {
        QString s(b.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < b.size(); ++i)
            s[i] = QChar(Cp1252VersUnicode(uint8_t(b[i])));
        return s;
    }
};

} // namespace

const TEncodage* TEncodage::Ansi()
{
    // A local static is built on the first call, once even when threads race, and the pointer
    // stays valid until the program exits.
    static const TEncodageAnsi e;
    return &e;
}

const TEncodage* TEncodage::UTF8()
{
    static const TEncodageUTF8 e;
    return &e;
}

const TEncodage* TEncodage::Unicode()
{
    static const TEncodageUnicode e;
    return &e;
}

const TEncodage* TEncodage::BigEndianUnicode()
{
    static const TEncodageUnicodeBE e;
    return &e;
}

} // namespace sorv
