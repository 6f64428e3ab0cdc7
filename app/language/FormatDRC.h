#pragma once
// Writing a resource-string list (DRC): "#define NAME 65535" lines, then
// "STRINGTABLE" / "BEGIN", one value line per name in the same order
// (tab, name, ",", tab, the text in double quotation marks), "END". Texts are
// written in ASCII: CR and LF as \r and \n, '"' and '\' after a backslash,
// any other character outside printable ASCII as \x and four hex digits.
// Self-contained: the build's generator uses it before the libraries exist.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace sorv {

struct TDefinitionDRC {
    QString Nom;
    int32_t Identifiant = 0;
    QString Texte;
};

inline QString EchapperValeurDRC(const QString& ATexte)
{
    QString r;
    for (QChar c : ATexte) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            r += QStringLiteral("\\r");
        else if (u == u'\n')
            r += QStringLiteral("\\n");
        else if (u == u'"' || u == u'\\')
            r += u'\\' + QString(c);
        else if (u < 0x20 || u > 0x7E)
            r += QStringLiteral("\\x%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

inline QString EcrireDRC(const std::vector<TDefinitionDRC>& ADefinitions)
{
    QString r = QStringLiteral("/* Resource strings of the program (generated). */\r\n");
    for (const TDefinitionDRC& d : ADefinitions)
        r += QStringLiteral("#define ") + d.Nom + u' ' + QStringLiteral("%1").arg(d.Identifiant, 5, 10, QLatin1Char('0')) +
             QStringLiteral("\r\n");
    r += QStringLiteral("STRINGTABLE\r\nBEGIN\r\n");
    for (const TDefinitionDRC& d : ADefinitions)
        r += u'\t' + d.Nom + QStringLiteral(",\t\"") + EchapperValeurDRC(d.Texte) + QStringLiteral("\"\r\n");
    r += QStringLiteral("END\r\n");
    return r;
}

} // namespace sorv
