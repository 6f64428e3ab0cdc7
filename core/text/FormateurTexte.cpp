/*
 * Writes and reads simple values as text over a stream, using the formatter's encoding. Each write
 * method renders its value and passes it to EcrireTexte, which encodes it and reports the bytes
 * written; each read method gets its text from LireTexte, parses it and returns that call's count.
 * TFormateurTexte adds a line layout in which the begin and end block calls, which must be paired,
 * lengthen and shorten a shared indentation.
 */
#include "core/text/FormateurTexte.h"

#include "core/text/ConversionChaine.h"
#include "core/params/Domaine.h"
#include "core/params/Duree.h"
#include "core/text/MethodesMathematique.h"

#include <cmath>
#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(TCustomFormateurTexte, TCustomFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFormateurTexte, TCustomFormateurTexte, nullptr, nullptr)

TCustomFormateurTexte::TCustomFormateurTexte(const TEncodage* AEncodage, const QString& APreambule,
                                             bool ALibererFlux, TStream* AFlux, uint8_t AModeErreur)
    : TCustomFormatter(AEncodage, AModeErreur, AFlux, ALibererFlux), FPreambule(APreambule)
{
}

int32_t TCustomFormateurTexte::EcrireTexte(const QString& ATexte)
{
    if (ATexte.isEmpty())
        return 0;
    // The preamble goes out with the first text written at position 0, and is encoded with it.
    // Empty texts return earlier, so they never trigger it. The returned byte count includes the
    // preamble.
    const QString texte = FFlux->GetPosition() == 0 ? FPreambule + ATexte : ATexte;
    const QByteArray octets = FEncodage->GetBytes(texte);
    if (FFlux->Write(octets.constData(), octets.size()) != octets.size()) {
        // A short write either raises or returns -1, depending on the error mode, and the bytes
        // that did get through stay in the stream.
        if (ModeLeve())
            throw EWriteError(SWriteError);
        return -1;
    }
    return int32_t(octets.size());
}

int32_t TCustomFormateurTexte::LireTexte(QString& ATexte)
{
    // Supplies an empty text and consumes nothing. The Boolean, character, floating-point and date
    // readers reject an empty text with an exception.
    ATexte.clear();
    return 0;
}

int32_t TCustomFormateurTexte::WriteBoolean(bool v)
{
    return EcrireTexte(v ? QStringLiteral("true") : QStringLiteral("false"));
}

int32_t TCustomFormateurTexte::ReadBoolean(bool& v)
{
    QString t;
    const int32_t n = LireTexte(t);
    // The comparison is exact: "True" or " true" is refused, and v then keeps its value.
    if (t == QLatin1String("true"))
        v = true;
    else if (t == QLatin1String("false"))
        v = false;
    else
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur booléenne"), {t}));
    return n;
}

int32_t TCustomFormateurTexte::WriteChar(char16_t v)
{
    return EcrireTexte(QString(QChar(v)));
}

int32_t TCustomFormateurTexte::ReadChar(char16_t& v)
{
    QString t;
    const int32_t n = LireTexte(t);
    // One UTF-16 unit is expected, so a character outside the basic plane, stored as two units, is
    // refused.
    if (t.size() != 1)
        throw EConvertError(
            Format(QStringLiteral("L'expression \"%s\" n'a pas le nombre de caractères attendu."), {t}));
    v = t[0].unicode();
    return n;
}

int32_t TCustomFormateurTexte::WriteInt64(int64_t v)
{
    return EcrireTexte(QString::number(v));
}

int32_t TCustomFormateurTexte::ReadInt64(int64_t& v)
{
    QString t;
    const int32_t n = LireTexte(t);
    // Parsing goes into a local so that v is unchanged on failure. Hexadecimal is accepted as
    // well: "$1F" gives 31.
    int64_t l = 0;
    if (!TryStrToInt64(t, l))
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur entière valide"), {t}));
    v = l;
    return n;
}

int32_t TCustomFormateurTexte::WriteExtended(Extended v)
{
    return EcrireTexte(FormatGeneral15(double(v)));
}

int32_t TCustomFormateurTexte::ReadExtended(Extended& v)
{
    QString t;
    const int32_t n = LireTexte(t);
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    if (!ok)
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur à virgule flottante correcte"), {t}));
    v = d;
    return n;
}

int32_t TCustomFormateurTexte::ReadSingle(float& v)
{
    Extended e = 0;
    const int32_t n = ReadExtended(e);
    if (n > 0)
        v = ConvertirEnSingle(e);
    return n;
}

int32_t TCustomFormateurTexte::ReadDouble(double& v)
{
    Extended e = 0;
    const int32_t n = ReadExtended(e);
    if (n > 0)
        v = ConvertirEnDouble(e);
    return n;
}

int32_t TCustomFormateurTexte::WriteDateTime(TDateTime v)
{
    const QDate d = TMethodesCalendrier::EnQDate(v);
    // The fraction counts as a magnitude even for negative dates: -1.25 has the fraction 0.25,
    // which is 21600 seconds, or 06:00:00.
    const int64_t s = std::llround(std::fabs(v - std::trunc(v)) * 86400.0) % 86400;
    return EcrireTexte(QStringLiteral("%1-%2-%3T%4:%5:%6")
                           .arg(d.year(), 4, 10, QLatin1Char('0'))
                           .arg(d.month(), 2, 10, QLatin1Char('0'))
                           .arg(d.day(), 2, 10, QLatin1Char('0'))
                           .arg(s / 3600, 2, 10, QLatin1Char('0'))
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0')));
}

// Reads six groups of digits with fixed widths and skips whatever stands between them, so
// "2024-03-05T18:30:00" and "20240305183000" give the same value. "2024-3-5" fails because the
// month needs two digits, and a date without a time fails too. Text after the seconds is ignored.
int32_t TCustomFormateurTexte::ReadDateTime(TDateTime& v)
{
    QString t;
    const int32_t n = LireTexte(t);
    int valeurs[6] = {};
    const int chiffres[6] = {4, 2, 2, 2, 2, 2};
    qsizetype pos = 0;
    for (int g = 0; g < 6; ++g) {
        while (pos < t.size() && !t[pos].isDigit())
            ++pos;
        // This check keeps the digit loop below inside the text.
        if (pos + chiffres[g] > t.size())
            throw Exception(QStringLiteral("Mauvais format"));
        for (int c = 0; c < chiffres[g]; ++c) {
            if (!t[pos].isDigit())
                throw Exception(QStringLiteral("Mauvais format"));
            valeurs[g] = valeurs[g] * 10 + t[pos++].digitValue();
        }
    }
    const QDate d(valeurs[0], valeurs[1], valeurs[2]);
    // Well-formed but impossible values raise EConvertError, unlike the plain Exception for a bad
    // layout. A seconds value of 60 is refused.
    if (!d.isValid() || valeurs[3] > 23 || valeurs[4] > 59 || valeurs[5] > 59)
        throw EConvertError(QStringLiteral("Date ou heure incorrecte"));
    v = TMethodesCalendrier::DepuisQDate(d) + (valeurs[3] * 3600.0 + valeurs[4] * 60.0 + valeurs[5]) / 86400.0;
    return n;
}

int32_t TCustomFormateurTexte::ReadGUID(TGUID& v)
{
    QString t;
    const int32_t n = LireTexte(t);
    v = TGUID::FromString(t);
    return n;
}

int32_t TCustomFormateurTexte::WriteTypeInfo(const void* value, const TTypeInfo* t)
{
    if (t->Kind != TTypeKind::tkEnumeration)
        return TCustomFormatter::WriteTypeInfo(value, t);
    int64_t o = 0;
    // Copies only the enumeration's own bytes into a zeroed 64-bit integer, which gives the
    // ordinal on a little-endian machine. The check against the name list protects the lookup that
    // follows.
    std::memcpy(&o, value, std::min(t->Taille, sizeof o));
    if (o < t->MinValue || o > t->MaxValue || o >= t->NomsEnum.size())
        throw ERangeError(SWriteError);
    return EcrireTexte(t->NomsEnum[int(o)]);
}

int32_t TCustomFormateurTexte::ReadTypeInfo(void* value, const TTypeInfo* t)
{
    if (t->Kind != TTypeKind::tkEnumeration)
        return TCustomFormatter::ReadTypeInfo(value, t);
    QString nom;
    const int32_t n = LireTexte(nom);
    qsizetype o = -1;
    // The position in the name list is the ordinal, so the list must follow the declaration order
    // from 0. Case is ignored, and the first match ends the search.
    for (qsizetype i = 0; i < t->NomsEnum.size() && o < 0; ++i)
        if (QString::compare(t->NomsEnum[i], nom, Qt::CaseInsensitive) == 0)
            o = i;
    if (o < 0)
        throw ERangeError(SReadError);
    const int64_t v = o;
    // Writing no more than the type's size keeps neighbouring memory intact.
    std::memcpy(value, &v, std::min(t->Taille, sizeof v));
    return n;
}

// ------------------------------------------------------------ indented lines

TFormateurTexte::TFormateurTexte(const TEncodage* AEncodage, const QString& AUniteIndentation,
                                 const QString& APreambule, bool ALibererFlux, TStream* AFlux, uint8_t AModeErreur)
    : TCustomFormateurTexte(AEncodage, APreambule, ALibererFlux, AFlux, AModeErreur),
      FUniteIndentation(AUniteIndentation)
{
}

int32_t TFormateurTexte::EcrireTexte(const QString& ATexte)
{
    // The line ending makes the text non-empty, so even an empty ATexte produces a line. With a
    // two-space indentation in UTF-8, "true" counts 2 + 4 + 2 = 8 bytes.
    return TCustomFormateurTexte::EcrireTexte(FIndentation + ATexte + QStringLiteral("\r\n"));
}

int32_t TFormateurTexte::BeginWriteBlock(const QString& nom)
{
    // The name is written before the indentation grows, so it stands one level above the block's
    // content.
    const int32_t n = EcrireTexte(nom);
    FIndentation += FUniteIndentation;
    return n;
}

int32_t TFormateurTexte::BeginReadBlock(const QString&)
{
    // Only the indentation changes: the block name is not read from the stream or checked.
    FIndentation += FUniteIndentation;
    return 0;
}

int32_t TFormateurTexte::EndWriteBlock()
{
    // Removes exactly one unit, undoing BeginWriteBlock; no closing line is written.
    FIndentation.chop(FUniteIndentation.size());
    return 0;
}

int32_t TFormateurTexte::EndReadBlock()
{
    FIndentation.chop(FUniteIndentation.size());
    return 0;
}

} // namespace sorv
