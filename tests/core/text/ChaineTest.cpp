/*
 * Checks the string helpers by comparing results with fixed texts: cutting at a separator, joining
 * and splitting with an escape character, normalising, comparing and detecting encodings. The
 * cutting functions change the string they are given, so a caller can take fields one after
 * another. Joining and splitting are checked as inverses on the same table. A text that stops in
 * the middle of an item raises an exception.
 */
#include "core/text/Chaine.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

TEST(Chaine, CouperAuCaractere)
{
    QString s = QStringLiteral("a,b,c");
    EXPECT_EQ(CouperAuCaractere(s, u','), QStringLiteral("a"));
    EXPECT_EQ(s, QStringLiteral("b,c"));
    s = QStringLiteral("abc");
    // With no separator the whole text is the head and the rest becomes empty, which lets a loop
    // end.
    EXPECT_EQ(CouperAuCaractere(s, u','), QStringLiteral("abc"));
    EXPECT_TRUE(s.isEmpty());
    s.clear();
    EXPECT_TRUE(CouperAuCaractere(s, u',').isEmpty());

    QString t = QStringLiteral("un--deux--trois"), tete;
    CouperALaChaine(t, QStringLiteral("--"), tete);
    EXPECT_EQ(tete, QStringLiteral("un"));
    EXPECT_EQ(t, QStringLiteral("deux--trois"));
}

TEST(Chaine, CaracteresEtChiffres)
{
    EXPECT_TRUE(EstUnChiffre(u'0'));
    EXPECT_TRUE(EstUnChiffre(u'9'));
    EXPECT_FALSE(EstUnChiffre(u'a'));
    EXPECT_FALSE(EstUnChiffre(QChar(0x0663))); // an Arabic-Indic digit is not one of ours
    EXPECT_TRUE(CaractereDans(u'b', QStringLiteral("abc")));
    EXPECT_FALSE(CaractereDans(u'x', QStringLiteral("abc")));
}

TEST(Chaine, JoindreAvecEchappement)
{
    // Each item is followed by a separator, even the last, so an empty list (no text) differs from
    // a list of one empty item (";"). The escape goes before separators and before itself: the
    // item \; becomes \\\; and then its closing separator.
    const struct { QStringList liste; QString texte; } cas[] = {
        {{}, QString()},
        {{QString()}, QStringLiteral(";")},
        {{"a", "b;c", ""}, QStringLiteral("a;b\\;c;;")},
        {{"x\\y"}, QStringLiteral("x\\\\y;")},
        {{"\\;", ";;"}, QStringLiteral("\\\\\\;;\\;\\;;")},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(JoindreChaines(c.liste, u';', u'\\'), c.texte);
        EXPECT_EQ(SeparerChaines(c.texte, u';', u'\\'), c.liste) << c.texte.toStdString();
    }
}

TEST(Chaine, SeparerTronquee)
{
    // Each text lacks a final unescaped separator. "a;\" also ends on an escape with nothing after
    // it.
    for (const QString& t : {QStringLiteral("a;b"), QStringLiteral("a;\\"), QStringLiteral("abc"),
                             QStringLiteral("\\")}) {
        try {
            SeparerChaines(t, u';', u'\\');
            // Reached when no exception came, which is the failure being looked for.
            ADD_FAILURE() << t.toStdString();
        } catch (const EChaineTronquee& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Chaîne de caractères tronquée"));
        }
    }
}

TEST(Chaine, NormaliserChaineModes)
{
    // Mode 1 lowers case, and mode 3 also removes accents. Mode 2 alone does nothing, so the modes
    // are not independent bits. The character outside the 16-bit range takes two units in a
    // QString but gives a single "?".
    const struct { QString s; uint8_t mode; QString attendu; } cas[] = {
        {QStringLiteral("Élan"), 0, QStringLiteral("Élan")},
        {QStringLiteral("Élan"), 1, QStringLiteral("élan")},
        {QStringLiteral("Élan"), 3, QStringLiteral("elan")},
        {QStringLiteral("ÉCOLE Noël"), 3, QStringLiteral("ecole noel")},
        {QStringLiteral("Ça"), 3, QStringLiteral("ca")},
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("Élan"), 2, QStringLiteral("Élan")}, // unknown modes change nothing
        // Letters with no ASCII base become "?", one for each character.
        {QStringLiteral("æø"), 3, QStringLiteral("??")},
        {QStringLiteral("日本"), 3, QStringLiteral("??")},
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), 3, QStringLiteral("a?b")},
    };
    for (const auto& c : cas)
        EXPECT_EQ(NormaliserChaine(c.s, c.mode), c.attendu) << c.s.toStdString() << " mode " << int(c.mode);
}

TEST(Chaine, ComparerChainesWindows)
{
    EXPECT_EQ(ComparerChainesWindows("abc", "abc", 0), 0);
    EXPECT_EQ(ComparerChainesWindows("abc", "abd", 0), -1);
    EXPECT_EQ(ComparerChainesWindows("abd", "abc", 0), 1);
    EXPECT_NE(ComparerChainesWindows("abc", "ABC", 0), 0);
    EXPECT_EQ(ComparerChainesWindows("abc", "ABC", NORM_IGNORECASE), 0);
    // Ignoring case leaves the accent significant; NORM_IGNORENONSPACE is needed as well to make
    // the two equal.
    EXPECT_NE(ComparerChainesWindows(QStringLiteral("élan"), "elan", NORM_IGNORECASE), 0);
    EXPECT_EQ(ComparerChainesWindows(QStringLiteral("Élan"), "elan", NORM_IGNORECASE | NORM_IGNORENONSPACE), 0);
}

TEST(Chaine, Encodages)
{
    const TEncodage* e = nullptr;
    // The result is the length of the byte order mark to skip, and the mark wins over the default
    // given last. Lengths are explicit because the UTF-16 sample contains a zero byte.
    EXPECT_EQ(DetecterEncodage(QByteArray("\xEF\xBB\xBFxy", 5), e, TEncodage::Unicode()), 3);
    EXPECT_EQ(e, TEncodage::UTF8());
    EXPECT_EQ(DetecterEncodage(QByteArray("\xFF\xFEx\0", 4), e, TEncodage::UTF8()), 2);
    EXPECT_EQ(e, TEncodage::Unicode());
    // Without a mark nothing is to be skipped and the default is used.
    EXPECT_EQ(DetecterEncodage(QByteArray("xy"), e, TEncodage::Unicode()), 0);
    EXPECT_EQ(e, TEncodage::Unicode());
    LibererEncodage(e);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(TEncodage::UTF8()->Nom(), QStringLiteral("UTF-8")); // shared encodings survive
    EXPECT_EQ(ConvertirParEncodage(QStringLiteral("été"), TEncodage::UTF8()), QStringLiteral("été"));
}

} // namespace
