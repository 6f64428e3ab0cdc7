/*
 * Converts integers, booleans, dates, week sets, alignments, font styles and colours to or from
 * text, and takes fields one by one off the front of a separated text. AnalyserEntier splits a
 * number into sign, base and magnitude, and the two TryStrTo functions then apply the range of
 * their type. The Decode methods rest on DecodeTexte, which consumes the field before its value is
 * checked: after a false answer the source has moved on, given a non-empty separator, while the
 * output keeps its old value.
 */
#include "core/text/ConversionChaine.h"


#include <QLocale>

#include <cmath>

namespace sorv {

namespace {
// The platform's integer syntax: blanks around, one optional sign, decimal
// digits or "$" / "0x" hexadecimal.
bool AnalyserEntier(const QString& ATexte, bool& negatif, bool& hexa, qulonglong& magnitude)
{
    QString t = ATexte.trimmed();
    negatif = false;
    if (t.startsWith(u'+') || t.startsWith(u'-')) {
        negatif = t.startsWith(u'-');
        t.remove(0, 1);
    }
    hexa = false;
    if (t.startsWith(u'$')) {
        hexa = true;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        hexa = true;
        t.remove(0, 2);
    }
    // Refuses a bare sign or prefix and a second sign, as in "--5" or "$-5", so that toULongLong
    // never sees a sign of its own.
    if (t.isEmpty() || t.startsWith(u'+') || t.startsWith(u'-'))
        return false;
    bool ok = false;
    magnitude = t.toULongLong(&ok, hexa ? 16 : 10);
    return ok;
}
} // namespace

bool TryStrToInt64(const QString& ATexte, int64_t& AValeur)
{
    bool negatif = false, hexa = false;
    qulonglong v = 0;
    if (!AnalyserEntier(ATexte, negatif, hexa, v))
        return false;
    // The negative side reaches one further than the positive. Hexadecimal skips the test because
    // it covers all 64 bits: $FFFFFFFFFFFFFFFF is -1.
    if (!hexa && v > (negatif ? 9223372036854775808ull : 9223372036854775807ull))
        return false;
    // Negating in unsigned arithmetic lets 9223372036854775808 become the smallest int64_t without
    // signed overflow.
    AValeur = negatif ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool TryStrToInt(const QString& ATexte, int32_t& AValeur)
{
    bool negatif = false, hexa = false;
    qulonglong v = 0;
    if (!AnalyserEntier(ATexte, negatif, hexa, v))
        return false;
    if (hexa) {
        // Hexadecimal covers the 32 bits: $FFFFFFFF is -1.
        if (v > 0xFFFFFFFFull)
            return false;
        const uint32_t brut = uint32_t(v);
        AValeur = int32_t(negatif ? 0u - brut : brut);
        return true;
    }
    if (v > (negatif ? 2147483648ull : 2147483647ull))
        return false;
    // Widened to 64 bits before the negation, since 2147483648 does not fit in an int32_t.
    AValeur = negatif ? int32_t(-int64_t(v)) : int32_t(v);
    return true;
}

QString TMethodesConversionChaine::StrBoolean(bool AValeur)
{
    return AValeur ? QStringLiteral("vrai") : QStringLiteral("faux");
}

bool TMethodesConversionChaine::StringToBoolean(const QString& AValeur)
{
    const QString u = QLocale().toUpper(AValeur);
    // Any other text, the empty one included, is false; there is no error answer.
    return AValeur == QLatin1String("1") || u == QLatin1String("TRUE") || u == QLatin1String("VRAI");
}

QString TMethodesConversionChaine::StrCardinal(uint32_t AValeur, uint32_t ALongueur)
{
    QString s = QString::number(AValeur);
    // Pads but never cuts: 7 with length 3 gives "007", 1234 gives "1234".
    if (uint32_t(s.size()) < ALongueur)
        s.prepend(QString(int(ALongueur - uint32_t(s.size())), u'0'));
    return s;
}

uint32_t TMethodesConversionChaine::StringToCardinal(const QString& AValeur)
{
    int32_t v = 0;
    // Read as a signed value first, so 3000000000 is out of range and gives 0, as does unreadable
    // text, while "$FFFFFFFF" gives 4294967295.
    return TryStrToInt(AValeur, v) ? uint32_t(v) : 0;
}

QString TMethodesConversionChaine::TDateTimeToString(TDateTime AValeur, bool AAvecHeure)
{
    const QDate d = TMethodesCalendrier::EnQDate(AValeur);
    QString r = QStringLiteral("%1/%2/%3")
                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.year(), 2, 10, QLatin1Char('0'));
    // In a TDateTime the fraction is a positive time even when the day is negative: -1.25 is
    // 06:00, hence the absolute value. The modulo keeps a fraction that rounds up to a whole day
    // from printing as hour 24.
    const int64_t ms = std::llround(std::fabs(AValeur - std::trunc(AValeur)) * 86400000.0) % 86400000;
    const int64_t secondes = ms / 1000;
    // Midnight is written as the date alone; StringToTDateTime reads a missing time as 00:00:00.
    if (AAvecHeure && secondes != 0)
        r += QStringLiteral(" %1:%2:%3")
                 .arg(secondes / 3600, 2, 10, QLatin1Char('0'))
                 .arg(secondes / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(secondes % 60, 2, 10, QLatin1Char('0'));
    return r;
}

TDateTime TMethodesConversionChaine::StringToTDateTime(const QString& AValeur, bool AAvecHeure)
{
    QString texte = AValeur;
    QString date, heure;
    DecodeString(texte, QStringLiteral(" "), date);
    DecodeString(texte, QStringLiteral(" "), heure);
    // Both "31.12.2024" and "31/12/2024" are brought to the one separator used below.
    date.replace(u'.', SeparateurDate).replace(u'/', SeparateurDate);
    const QString sep(SeparateurDate);
    uint32_t jour = 0, mois = 0, annee = 0, h = 0, m = 0, s = 0;
    // The results are not tested: an unreadable field keeps its 0, which the date check below
    // refuses for day, month and year but which is a valid hour, minute or second.
    DecodeCardinal(date, sep, jour);
    DecodeCardinal(date, sep, mois);
    DecodeCardinal(date, sep, annee);
    if (AAvecHeure && !heure.isEmpty()) {
        DecodeCardinal(heure, QStringLiteral(":"), h);
        DecodeCardinal(heure, QStringLiteral(":"), m);
        DecodeCardinal(heure, QStringLiteral(":"), s);
    }
    // The caps for month and day lie just outside the valid range, so 40 becomes 32 and is still
    // refused. The capped year would look valid, which is why the next test uses annee itself.
    const QDate d(int(std::min(annee, 9999u)), int(std::min(mois, 13u)), int(std::min(jour, 32u)));
    if (annee < 1 || annee > 9999 || !d.isValid() || h > 23 || m > 59 || s > 59)
        throw EConvertError(QStringLiteral("Date ou heure incorrecte"));
    return TMethodesCalendrier::DepuisQDate(d) + (h * 3600.0 + m * 60.0 + s) / 86400.0;
}

QString TMethodesConversionChaine::TypeDomaineToString(const TypeDomaine& AValeur)
{
    QString r;
    r.reserve(52);
    for (int32_t k = 1; k <= 52; ++k)
        r += AValeur.Contient(k) ? u'1' : u'0';
    return r;
}

TypeDomaine TMethodesConversionChaine::StringToTypeDomaine(const QString& AValeur)
{
    TypeDomaine d;
    // Character k - 1 stands for week k. A shorter text leaves the later weeks out, and characters
    // past the 52nd are ignored.
    for (int32_t k = 1; k <= 52 && k <= AValeur.size(); ++k)
        if (AValeur[k - 1] == u'1')
            d.AjouterSemaine(k);
    return d;
}

QString TMethodesConversionChaine::TypeChampsDeBitsToString(const TypeChampsDeBits& AValeur)
{
    QString r;
    for (bool b : AValeur)
        r += b ? u'1' : u'0';
    return r;
}

TAlignment TMethodesConversionChaine::StringToTAlignment(const QString& AValeur)
{
    if (AValeur == QLatin1String("taCenter"))
        return TAlignment::taCenter;
    if (AValeur == QLatin1String("taRightJustify"))
        return TAlignment::taRightJustify;
    // Unknown names fall back to left alignment without an error.
    return TAlignment::taLeftJustify;
}

QString TMethodesConversionChaine::TAlignmentToString(TAlignment AValeur)
{
    switch (AValeur) {
    case TAlignment::taRightJustify: return QStringLiteral("taRightJustify");
    case TAlignment::taCenter: return QStringLiteral("taCenter");
    default: return QStringLiteral("taLeftJustify");
    }
}

namespace {
// The position of each name must equal the numeric value of its TFontStyle, because both
// conversions cast the index.
const char* const kStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
}

TFontStyles TMethodesConversionChaine::StringToTFontStyles(const QString& AValeur)
{
    TFontStyles r;
    for (int i = 0; i < 4; ++i)
        if (AValeur.contains(QLatin1String(kStyles[i]), Qt::CaseSensitive))
            r.Inclure(TFontStyle(i));
    return r;
}

QString TMethodesConversionChaine::TFontStylesToString(const TFontStyles& AValeur)
{
    QString r;
    for (int i = 0; i < 4; ++i)
        if (AValeur.Contient(TFontStyle(i)))
            r += QLatin1String(kStyles[i]);
    return r;
}

TColor TMethodesConversionChaine::StringToTColor(const QString& AValeur)
{
    QString t = AValeur;
    const qsizetype diese = t.indexOf(u'#');
    if (diese >= 0)
        t.remove(diese, 1);
    // The text is red, green, blue, while the value holds blue in the high byte: "#1A2B3C" becomes
    // "$003C2B1A". Missing digits simply shorten the number, so an empty text gives 0.
    const QString texte = QStringLiteral("$00") + t.mid(4, 2) + t.mid(2, 2) + t.mid(0, 2);
    int32_t v = 0;
    if (!TryStrToInt(texte, v))
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière valide").arg(texte));
    return v;
}

QString TMethodesConversionChaine::TColorToString(TColor AValeur)
{
    // The reverse swap: 0x3C2B1A gives "#1A2B3C". The fixed positions require a value of at most
    // 24 bits.
    const QString h = QStringLiteral("%1").arg(uint32_t(AValeur), 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("#") + h.mid(4, 2) + h.mid(2, 2) + h.mid(0, 2);
}

QString TMethodesConversionChaine::DecodeTexte(QString& ATexteADecoder, const QString& ASeparateur)
{
    // Without a separator the whole text is returned and the source is left as it was.
    if (ASeparateur.isEmpty())
        return ATexteADecoder;
    // The text ends at its first null character; whatever follows is dropped from both the field
    // and the rest.
    qsizetype fin = ATexteADecoder.indexOf(QChar(u'\0'));
    if (fin < 0)
        fin = ATexteADecoder.size();
    const QStringView texte = QStringView(ATexteADecoder).left(fin);
    const qsizetype pos = texte.indexOf(ASeparateur);
    if (pos < 0) {
        const QString r = texte.toString();
        ATexteADecoder.clear();
        return r;
    }
    // With ";", "3;8" returns "3" and leaves "8". The field is copied out first because texte is a
    // view into the string reassigned on the next line.
    const QString r = texte.left(pos).toString();
    ATexteADecoder = texte.mid(pos + ASeparateur.size()).toString();
    return r;
}

bool TMethodesConversionChaine::DecodeInteger(QString& ATexteADecoder, const QString& ASeparateur, int32_t& AInteger)
{
    int32_t v = 0;
    if (!TryStrToInt(DecodeTexte(ATexteADecoder, ASeparateur), v))
        return false;
    AInteger = v;
    return true;
}

bool TMethodesConversionChaine::DecodeCardinal(QString& ATexteADecoder, const QString& ASeparateur,
                                               uint32_t& ACardinal)
{
    int32_t v = 0;
    // Negative numbers are refused, and so are hexadecimal ones from $80000000 up, which
    // TryStrToInt reads as negative.
    if (!TryStrToInt(DecodeTexte(ATexteADecoder, ASeparateur), v) || v < 0)
        return false;
    ACardinal = uint32_t(v);
    return true;
}

bool TMethodesConversionChaine::DecodeString(QString& ATexteADecoder, const QString& ASeparateur, QString& AString)
{
    AString = DecodeTexte(ATexteADecoder, ASeparateur);
    return true;
}

bool TMethodesConversionChaine::DecodeBoolean(QString& ATexteADecoder, const QString& ASeparateur, bool& ABoolean)
{
    // Case is ignored, but only "1", "true", "0" and "false" are known: "vrai", which
    // StringToBoolean accepts, answers false here and leaves ABoolean alone.
    const QString c = QLocale().toLower(DecodeTexte(ATexteADecoder, ASeparateur));
    if (c == QLatin1String("1") || c == QLatin1String("true")) {
        ABoolean = true;
        return true;
    }
    if (c == QLatin1String("0") || c == QLatin1String("false")) {
        ABoolean = false;
        return true;
    }
    return false;
}

} // namespace sorv
