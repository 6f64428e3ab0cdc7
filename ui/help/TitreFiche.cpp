/*
 * Reads one string property by scanning the sheet's text, alternating between quoted runs and the
 * character codes outside them. The value counts only if its line, or the whole text, ends outside
 * quotes; malformed input gives an empty string.
 */
#include "ui/help/TitreFiche.h"

namespace sorv {

QString ExtraireTitreFiche(const QString& ATexte)
{
    return ExtraireChaineFiche(ATexte, QStringLiteral("Titre"), true);
}

QString ExtraireChaineFiche(const QString& ATexte, const QString& APropriete, bool ASauterEspace)
{
    // The line break and exact indentation skip the same property in nested objects, which are
    // indented deeper.
    const QString Marque = QStringLiteral("\n  ") + APropriete + QStringLiteral(" = '");
    const qsizetype debut = ATexte.indexOf(Marque);
    if (debut < 0)
        return {};
    const qsizetype n = ATexte.size();
    qsizetype i = debut + Marque.size();
    if (ASauterEspace && i < n && ATexte.at(i) == QLatin1Char(' '))
        ++i;
    QString titre;
    bool dansChaine = true;
    auto finLigne = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (i < n) {
        const QChar c = ATexte.at(i);
        if (dansChaine) {
            if (c == QLatin1Char('\'')) {
                // Text forms double a quote inside a string.
                if (i + 1 < n && ATexte.at(i + 1) == QLatin1Char('\'')) {
                    // 'l''eau' is read as l'eau.
                    titre += c;
                    i += 2;
                    continue;
                }
                dansChaine = false;
                ++i;
            } else if (finLigne(c)) {
                return {};
            } else {
                titre += c;
                ++i;
            }
            continue;
        }
        if (finLigne(c))
            return titre;
        if (c == QLatin1Char('\'')) {
            dansChaine = true;
            ++i;
            continue;
        }
        if (c != QLatin1Char('#'))
            return {};
        ++i;
        uint32_t code = 0;
        int chiffres = 0;
        // A code stops at the next #, quote or line end, so 'caf'#233 appends character 233 and
        // gives café.
        while (i < n && ATexte.at(i) != QLatin1Char('#') && ATexte.at(i) != QLatin1Char('\'') &&
               !finLigne(ATexte.at(i))) {
            const QChar d = ATexte.at(i);
            // Seven digits at most keep the code at 9999999 or less, which cannot overflow 32
            // bits; the Unicode limit is tested after the loop.
            if (d < QLatin1Char('0') || d > QLatin1Char('9') || ++chiffres > 7)
                return {};
            code = code * 10 + uint32_t(d.unicode() - '0');
            ++i;
        }
        if (chiffres == 0 || code > 0x10FFFF)
            return {};
        const char32_t point = code;
        titre += QString::fromUcs4(&point, 1);
    }
    // The text ended without a line break: the value stands if its last quote was closed.
    return dansChaine ? QString() : titre;
}

} // namespace sorv
