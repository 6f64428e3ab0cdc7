/*
 * Gives each class a token linked to its parent's, so that kinship tests and hook lookups work by
 * walking parent pointers. It also converts, parses and generates GUIDs, compares interface
 * pointers by object identity, and expands %-style message formats. GUID parsing builds its error
 * text through Format and turns the parser's raw text exceptions into EConvertError. Format itself
 * raises EConvertError rather than returning a partial string.
 */
#include "core/object/SysUtils.h"

#include <QRandomGenerator>
#include <openssl/rand.h>

namespace sorv {

bool TClasse::HeriteDe(const TClasse& autre) const
{
    // Tokens are compared by address, which works because each one is a single function-local
    // static. The walk starts at the class itself, so a class inherits from itself.
    for (const TClasse* c = this; c; c = c->Parent)
        if (c == &autre)
            return true;
    return false;
}

auto TClasse::DeclarerInstanciateurHerite() const -> decltype(DeclarerInstanciateur)
{
    // A class's own hook wins over its ancestors' because the walk starts with this token.
    for (const TClasse* c = this; c; c = c->Parent)
        if (c->DeclarerInstanciateur)
            return c->DeclarerInstanciateur;
    return nullptr;
}

const TClasse& TObject::Classe()
{
    // The null parent is what ends the walks up the chain.
    static const TClasse c{"TObject", nullptr, nullptr, nullptr};
    return c;
}

// Each token is built on the first call to Classe(), which first obtains the parent's token, so
// the order of these lines does not matter.
SORV_DEFINIR_CLASSE(Exception, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EAbort, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EConvertError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(ERangeError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EIntfCastError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EOutOfMemory, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EOSError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EStreamError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EReadError, EStreamError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EWriteError, EStreamError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EFOpenError, EStreamError, nullptr, nullptr)

// ------------------------------------------------------------------- GUIDs

QString TGUID::ToString() const
{
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                             D1, D2, D3, D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
}

TGUID TGUID::FromString(const QString& s)
{
    const QByteArray b = s.toLatin1();
    // 38 is the braced form that ToString writes: 32 hex digits, 4 hyphens and 2 braces.
    if (s.size() != 38 || b.size() != 38)
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas un GUID valide"), {s}));
    try {
        return Parse(b.constData());
    } catch (const char*) {
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas un GUID valide"), {s}));
    }
}

TGUID TGUID::Create()
{
    TGUID g;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&g), sizeof g) != 1)
        throw EOSError(QStringLiteral("Génération d'un GUID impossible"));
    // Sets the version 4 and variant bits of a random GUID and keeps the other bits: 0xABCD
    // becomes 0x4BCD here, and 0xFF becomes 0xBF in the next field.
    g.D3 = uint16_t((g.D3 & 0x0FFF) | 0x4000);
    g.D4[0] = uint8_t((g.D4[0] & 0x3F) | 0x80);
    return g;
}

bool MemeObjet(IInterface* a, IInterface* b)
{
    // Pointers to different interfaces of one object can differ, so both sides are reduced to
    // IInterface before comparing.
    IPtr<IInterface> ia = Query<IInterface>(a);
    IPtr<IInterface> ib = Query<IInterface>(b);
    return ia.get() == ib.get();
}

// -------------------------------------------------------------- formatting

QString Format(const QString& format, std::initializer_list<QVariant> args)
{
    const QVariant* argv = args.begin();
    const int argc = int(args.size());
    QString out;
    out.reserve(format.size() + 16);
    int next = 0;
    // Uses QString::arg, so reporting a bad format never re-enters Format.
    auto fail = [&]() -> EConvertError {
        return EConvertError(QStringLiteral("Le format '%1' est incorrect ou incompatible avec l'argument").arg(format));
    };
    for (int i = 0; i < format.size(); ++i) {
        QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (++i >= format.size())
            throw fail();
        if (format[i] == u'%') {
            out += u'%';
            continue;
        }
        // index
        int j = i;
        while (j < format.size() && format[j].isDigit()) ++j;
        // Digits are an index only when a colon follows. In "%5d" i stays put and the same digits
        // are read again as the width.
        if (j < format.size() && format[j] == u':' && j > i) {
            // An index also moves the running position: "%1:s %s" takes arguments 1 and 2, counted
            // from zero.
            next = format.mid(i, j - i).toInt();
            i = j + 1;
        }
        bool left = false;
        if (i < format.size() && format[i] == u'-') { left = true; ++i; }
        int width = -1, prec = -1;
        j = i;
        while (j < format.size() && format[j].isDigit()) ++j;
        if (j > i) { width = format.mid(i, j - i).toInt(); i = j; }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            j = i;
            while (j < format.size() && format[j].isDigit()) ++j;
            prec = j > i ? format.mid(i, j - i).toInt() : 0;
            i = j;
        }
        if (i >= format.size())
            throw fail();
        const QChar conv = format[i].toLower();
        const bool upperHex = format[i] == u'X' || format[i] == u'x'; // Delphi prints hex in upper case
        // Catches both a list that is too short and an explicit index past its end. Surplus
        // arguments are ignored.
        if (next >= argc)
            throw fail();
        const QVariant& v = argv[next++];
        QString piece;
        bool ok = true;
        switch (conv.unicode()) {
        case 's':
            piece = v.toString();
            // For strings the precision is a maximum length: "%.3s" turns "abcdef" into "abc".
            if (prec >= 0) piece.truncate(prec);
            break;
        case 'd': {
            qlonglong n = v.toLongLong(&ok);
            piece = QString::number(n);
            if (prec >= 0) {
                // The sign is set aside so that zeros go after it: -42 with "%.5d" gives "-00042".
                bool neg = n < 0;
                QString digits = neg ? piece.mid(1) : piece;
                digits = digits.rightJustified(prec, u'0');
                piece = neg ? u'-' + digits : digits;
            }
            break;
        }
        case 'u':
            piece = QString::number(v.toULongLong(&ok));
            break;
        case 'x': {
            qulonglong n = v.toULongLong(&ok);
            if (!ok) { n = qulonglong(v.toLongLong(&ok)); if (v.metaType().id() == QMetaType::Int) n &= 0xFFFFFFFFu; }
            piece = QString::number(n, 16);
            if (upperHex) piece = piece.toUpper();
            if (prec >= 0) piece = piece.rightJustified(prec, u'0');
            break;
        }
        case 'f':
        case 'n':
            piece = QString::number(v.toDouble(&ok), 'f', prec >= 0 ? prec : 2);
            break;
        case 'e':
            // The precision counts significant digits, while Qt counts decimals, hence the minus
            // one: "%.3e" of 1234.5 gives "1.23E+03".
            piece = QString::number(v.toDouble(&ok), 'E', prec >= 0 ? prec - 1 : 14);
            break;
        case 'g':
            piece = QString::number(v.toDouble(&ok), 'g', prec >= 0 ? prec : 15);
            break;
        case 'p':
            piece = QString::number(v.toULongLong(&ok), 16).toUpper().rightJustified(16, u'0');
            break;
        default:
            throw fail();
        }
        if (!ok)
            throw fail();
        // Width only pads with spaces; a longer piece is never cut.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

} // namespace sorv
