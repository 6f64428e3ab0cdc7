// Value texts, the tokeniser and the text formatters' lines.
#include "core/text/ConversionChaine.h"
#include "core/text/FormateurTexte.h"

#include <gtest/gtest.h>

using namespace sorv;
using C = TMethodesConversionChaine;

namespace {
// Days are the whole part and the time of day is the fraction: 09:05 is 32700 seconds out of
// 86400, about 0.378.
TDateTime Date(int a, int m, int j, int h = 0, int n = 0, int s = 0)
{
    return TMethodesCalendrier::DepuisQDate(QDate(a, m, j)) + (h * 3600.0 + n * 60 + s) / 86400.0;
}
} // namespace

TEST(ConversionChaine, BooleensEtCardinaux)
{
    EXPECT_EQ(C::StrBoolean(true), QStringLiteral("vrai"));
    EXPECT_EQ(C::BooleanToString(false), QStringLiteral("faux"));
    // Reading accepts more than writing produces: French, English and "1", whatever the case.
    // Other texts give false without an error, and "vraiment" shows that the whole text must
    // match.
    for (const char* vrai : {"1", "Vrai", "TRUE", "true"})
        EXPECT_TRUE(C::StringToBoolean(QString::fromLatin1(vrai))) << vrai;
    for (const char* faux : {"oui", "0", "", "vraiment"})
        EXPECT_FALSE(C::StringToBoolean(QString::fromLatin1(faux))) << faux;
    // The width is a minimum: short numbers are padded with zeros and long ones are not cut.
    EXPECT_EQ(C::StrCardinal(7, 3), QStringLiteral("007"));
    EXPECT_EQ(C::StrCardinal(12345, 3), QStringLiteral("12345"));
    EXPECT_EQ(C::StringToCardinal(QStringLiteral("$1F")), 31u);
    EXPECT_EQ(C::StringToCardinal(QStringLiteral("0x10")), 16u);
    // One bad character makes the whole text 0, not the 12 read before it. A caller cannot tell
    // this from a real zero.
    EXPECT_EQ(C::StringToCardinal(QStringLiteral("12x")), 0u);
}

TEST(ConversionChaine, Dates)
{
    // A time of midnight is left out even when the time is asked for.
    EXPECT_EQ(C::TDateTimeToString(Date(2013, 3, 5), true), QStringLiteral("05/03/2013"));
    EXPECT_EQ(C::TDateTimeToString(Date(2013, 3, 5, 9, 5), true), QStringLiteral("05/03/2013 09:05:00"));
    EXPECT_EQ(C::TDateTimeToString(Date(2013, 3, 5, 9, 5), false), QStringLiteral("05/03/2013"));
    for (const char* t : {"15/05/2013", "15.05.2013"})
        EXPECT_DOUBLE_EQ(C::StringToTDateTime(QString::fromLatin1(t), true), Date(2013, 5, 15)) << t;
    // Compared with a tolerance because the day fraction may be rounded differently on the two
    // sides. Whole days need none.
    EXPECT_NEAR(C::StringToTDateTime(QStringLiteral("15/05/2013 14:30:00"), true), Date(2013, 5, 15, 14, 30), 1e-9);
    EXPECT_DOUBLE_EQ(C::StringToTDateTime(QStringLiteral("15/05/2013 14:30:00"), false), Date(2013, 5, 15));
    // Two-digit years are taken as they stand: 13 is the year 13, not 2013.
    EXPECT_DOUBLE_EQ(C::StringToTDateTime(QStringLiteral("01/02/13"), false), Date(13, 2, 1));
    // Unlike the number and Boolean readers, dates throw on bad input: April has 30 days, and
    // there is no month 0.
    for (const char* t : {"31/04/2013", "01/00/2013", "", "x"})
        EXPECT_THROW(C::StringToTDateTime(QString::fromLatin1(t), true), EConvertError) << t;
}

TEST(ConversionChaine, DomainesCouleursStyles)
{
    TypeDomaine d;
    d.AjouterSemaine(1);
    d.AjouterSemaine(52);
    const QString t = C::TypeDomaineToString(d);
    // One character for each of the 52 weeks, so weeks 1 and 52 leave 50 zeros between them.
    EXPECT_EQ(t, QStringLiteral("1") + QString(50, u'0') + QStringLiteral("1"));
    EXPECT_EQ(C::StringToTypeDomaine(t), d);
    // A text shorter than 52 characters is accepted. The second position stands for week 2, and
    // the weeks past the end are absent.
    const TypeDomaine court = C::StringToTypeDomaine(QStringLiteral("01"));
    EXPECT_TRUE(court.Contient(2));
    EXPECT_EQ(court.NombreSemaines(), 1);
    EXPECT_EQ(court.FEmpty, 0);
    EXPECT_EQ(C::TypeChampsDeBitsToString({true, false, true}), QStringLiteral("101"));
    EXPECT_EQ(C::TypeChampsDeBitsToString({}), QString());

    // Red is the low byte of the number but comes first in the text, so #FF0000 is 255 and #123456
    // is 0x563412.
    EXPECT_EQ(C::StringToTColor(QStringLiteral("#FF0000")), 255);
    EXPECT_EQ(C::TColorToString(255), QStringLiteral("#FF0000"));
    EXPECT_EQ(C::TColorToString(int32_t(0xFF00000Fu)), QStringLiteral("#0000FF"));
    EXPECT_EQ(C::StringToTColor(QStringLiteral("#123456")), 0x563412);
    EXPECT_THROW(C::StringToTColor(QStringLiteral("#GG0000")), EConvertError);

    const TFontStyles s{TFontStyle::fsItalic, TFontStyle::fsStrikeOut};
    // Names are joined without a separator. Reading them is case-sensitive, and an unknown name
    // gives an empty set rather than an error.
    EXPECT_EQ(C::TFontStylesToString(s), QStringLiteral("fsItalicfsStrikeOut"));
    EXPECT_EQ(C::StringToTFontStyles(QStringLiteral("fsItalicfsStrikeOut")), s);
    EXPECT_EQ(C::TFontStylesToString({TFontStyle::fsBold, TFontStyle::fsUnderline}), QStringLiteral("fsBoldfsUnderline"));
    EXPECT_EQ(C::StringToTFontStyles(QStringLiteral("fsbold")), TFontStyles());
    EXPECT_EQ(C::StringToTAlignment(QStringLiteral("taCenter")), TAlignment::taCenter);
    // A name that does not match exactly falls back to left alignment.
    EXPECT_EQ(C::StringToTAlignment(QStringLiteral("tacenter")), TAlignment::taLeftJustify);
    EXPECT_EQ(C::TAlignmentToString(TAlignment::taRightJustify), QStringLiteral("taRightJustify"));
}

TEST(ConversionChaine, Tokeniseur)
{
    struct Cas {
        const char* texte;
        const char* sep;
        QStringList champs;
        const char* reste;
    };
    // Each call takes one field off the front of the text. An empty separator returns everything
    // but consumes nothing, so a loop waiting for an empty rest would not end. ":b" is matched as
    // a whole, which leaves the first colon in the field. After "a;" the rest is empty, so a last
    // empty field is not distinguishable from the end.
    const Cas cas[] = {
        {"a;;b", ";", {"a", "", "b"}, ""},
        {"abc", ";", {"abc"}, ""},
        {"abc", "", {"abc"}, "abc"},
        {"a::b", ":b", {"a:"}, ""},
        {"a;", ";", {"a"}, ""},
    };
    for (const Cas& c : cas) {
        QString t = QString::fromLatin1(c.texte);
        for (const QString& attendu : c.champs)
            EXPECT_EQ(C::DecodeTexte(t, QString::fromLatin1(c.sep)), attendu) << c.texte;
        EXPECT_EQ(t, QString::fromLatin1(c.reste)) << c.texte;
    }
    // A null character ends the returned field even though the separator comes later.
    QString nul = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral(";c");
    EXPECT_EQ(C::DecodeTexte(nul, QStringLiteral(";")), QStringLiteral("ab"));

    QString t = QStringLiteral("x1;2;-3;TRUE;vrai");
    int32_t i = 9;
    // A failed read leaves the variable alone but still consumes its field, so the next call sees
    // "2".
    EXPECT_FALSE(C::DecodeInteger(t, QStringLiteral(";"), i));
    EXPECT_EQ(i, 9);
    EXPECT_TRUE(C::DecodeInteger(t, QStringLiteral(";"), i));
    EXPECT_EQ(i, 2);
    uint32_t u = 4;
    // "-3" is refused for an unsigned value, and u keeps its 4.
    EXPECT_FALSE(C::DecodeCardinal(t, QStringLiteral(";"), u));
    EXPECT_EQ(u, 4u);
    bool b = false;
    EXPECT_TRUE(C::DecodeBoolean(t, QStringLiteral(";"), b));
    EXPECT_TRUE(b);
    // "vrai" is refused here although StringToBoolean accepts it. b stays true from the call
    // before, so the return value is what tells the failure.
    EXPECT_FALSE(C::DecodeBoolean(t, QStringLiteral(";"), b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(t.isEmpty());
}

TEST(FormateurTexte, LignesIndentees)
{
    TMemoryStream flux;
    auto f = NewPossede<TFormateurTexte>(TEncodage::UTF8(), QStringLiteral("  "), QStringLiteral("<html>"), false,
                                         &flux, 1);
    // The block's name is written at the outer level and what follows is indented by one step.
    // Ending the block writes no line, it just takes the indent back. The preamble precedes the
    // first line without a line break.
    f->BeginWriteBlock(QStringLiteral("Classe"));
    f->WriteString(QStringLiteral("X"));
    f->WriteDouble(1.5);
    f->WriteDateTime(Date(2013, 3, 5, 9, 5, 7));
    f->EndWriteBlock();
    f->WriteBoolean(true);
    f->WriteInteger(-12);
    EXPECT_EQ(flux.Data(), QByteArray("<html>Classe\r\n"
                                      "  X\r\n"
                                      "  1.5\r\n"
                                      "  2013-03-05T09:05:07\r\n"
                                      "true\r\n"
                                      "-12\r\n"));
}

TEST(FormateurTexte, PasDePreambuleSurUnFluxNonVide)
{
    TMemoryStream flux(QByteArray("deja\r\n"));
    // Moves to the end so that the text is added after the existing bytes. The preamble is for an
    // empty stream and must not appear in the middle of this one.
    flux.SetPosition(flux.GetSize());
    auto f = NewPossede<TCustomFormateurTexte>(TEncodage::UTF8(), QStringLiteral("<html>"), false, &flux, 1);
    // The result counts encoded bytes, not characters: "é" takes two in UTF-8.
    EXPECT_EQ(f->WriteString(QStringLiteral("é")), 2);
    EXPECT_EQ(f->WriteString(QString()), 0);
    EXPECT_EQ(flux.Data(), QByteArray("deja\r\n\xC3\xA9"));
    // reading is not supplied here: a Boolean read fails
    bool b = false;
    EXPECT_THROW(f->ReadBoolean(b), EConvertError);
}
