#pragma once
// Values to and from the short texts of settings and parameter strings, and
// a tokeniser that consumes a text field by field.

#include "core/params/Domaine.h"
#include "core/types/TypeInfo.h"

#include <QList>

namespace sorv {

using TypeChampsDeBits = QList<bool>;

enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
SORV_TYPEINFO_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")
SORV_TYPEINFO_ENUM(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
using TFontStyles = TEnsemble<TFontStyle>;
// Red in the low byte, then green, then blue.
using TColor = int32_t;

// The class library's integer syntax: decimal, or hexadecimal after "$" or "0x".
bool TryStrToInt64(const QString& ATexte, int64_t& AValeur);
bool TryStrToInt(const QString& ATexte, int32_t& AValeur);

class TMethodesConversionChaine : public TClasseNonInstanciable {
public:
    static QString StrBoolean(bool AValeur);
    static QString BooleanToString(bool AValeur) { return StrBoolean(AValeur); }
    static bool StringToBoolean(const QString& AValeur);
    static QString StrCardinal(uint32_t AValeur, uint32_t ALongueur);
    static QString CardinalToString(uint32_t AValeur, uint32_t ALongueur) { return StrCardinal(AValeur, ALongueur); }
    static uint32_t StringToCardinal(const QString& AValeur);
    static QString TDateTimeToString(TDateTime AValeur, bool AAvecHeure);
    // EConvertError for an impossible date or time.
    static TDateTime StringToTDateTime(const QString& AValeur, bool AAvecHeure);
    static QString TypeDomaineToString(const TypeDomaine& AValeur);
    static TypeDomaine StringToTypeDomaine(const QString& AValeur);
    static QString TypeChampsDeBitsToString(const TypeChampsDeBits& AValeur);
    static TAlignment StringToTAlignment(const QString& AValeur);
    static QString TAlignmentToString(TAlignment AValeur);
    static TFontStyles StringToTFontStyles(const QString& AValeur);
    static QString TFontStylesToString(const TFontStyles& AValeur);
    // EConvertError when the text is not hexadecimal.
    static TColor StringToTColor(const QString& AValeur);
    static QString TColorToString(TColor AValeur);

    // The next field before the separator; the text keeps what follows it.
    static QString DecodeTexte(QString& ATexteADecoder, const QString& ASeparateur);
    // The field is consumed even when it is refused (False, variable unchanged).
    static bool DecodeInteger(QString& ATexteADecoder, const QString& ASeparateur, int32_t& AInteger);
    static bool DecodeCardinal(QString& ATexteADecoder, const QString& ASeparateur, uint32_t& ACardinal);
    static bool DecodeString(QString& ATexteADecoder, const QString& ASeparateur, QString& AString);
    static bool DecodeBoolean(QString& ATexteADecoder, const QString& ASeparateur, bool& ABoolean);

    // The date separator of the locale these texts are written in.
    static constexpr char16_t SeparateurDate = u'/';
};

} // namespace sorv
