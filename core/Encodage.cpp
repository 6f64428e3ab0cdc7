/*
 * Converts text to and from bytes in UTF-8 and in UTF-16 little-endian, and gives the byte order
 * mark of both. Callers reach the two stateless encodings through the shared instances handed out
 * by TEncodage::UTF8 and TEncodage::Unicode. GetBytes does not add the mark, which Preambule
 * supplies separately.
 */
#include "core/Encodage.h"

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
    QByteArray GetBytes(const QString& s) const override
    {
        QByteArray b(s.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Low byte first whatever the host's order: U+20AC becomes AC 20.
            const char16_t u = s[i].unicode();
            b[2 * i] = char(u & 0xFF);
            b[2 * i + 1] = char(u >> 8);
        }
        return b;
    }
    QString GetString(const QByteArray& b) const override
    {
        // Halving the size drops an odd last byte: 5 bytes give 2 characters.
        QString s(b.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8)));
        return s;
    }
    QByteArray Preambule() const override { return QByteArray("\xFF\xFE", 2); }
};

} // namespace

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

} // namespace sorv
