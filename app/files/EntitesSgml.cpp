/*
 * Converts character entities between names, numeric codes and characters. Parcourir scans the
 * text once, copies what lies outside entities and hands each entity to one of two callbacks,
 * numeric or named. The public conversions differ only in those callbacks and in which of the
 * table's two hashes they look up; DecoderEntites chains them.
 */
#include "app/files/EntitesSgml.h"

namespace sorv {

namespace {

const QString SEntiteNonTerminee =
    QStringLiteral("Une entité n'est pas terminée dans la chaîne '%0:s' à la position %1:d");
const QString SEntiteInvalide = QStringLiteral("L'entité '&#%0:s;' est invalide, chaîne '%1:s', position %2:d");
const QString SEntiteInconnue = QStringLiteral("L'entité '%s' est inconnue");

// Decimal, or "x" and hexadecimal digits; a code of one UTF-16 unit.
bool LireCode(const QString& texte, uint32_t& code)
{
    bool ok = false;
    uint v = 0;
    if (texte.size() > 1 && (texte[0] == u'x' || texte[0] == u'X')) {
        // The digits are checked one by one because toUInt alone would also accept a sign or
        // surrounding spaces.
        for (qsizetype i = 1; i < texte.size(); ++i)
            if (!isxdigit(texte[i].toLatin1()))
                return false;
        v = texte.mid(1).toUInt(&ok, 16);
    } else {
        for (QChar c : texte)
            if (c < u'0' || c > u'9')
                return false;
        v = texte.toUInt(&ok, 10);
    }
    // "x41" gives 65; "65536" is refused since it does not fit one UTF-16 unit, and empty digits
    // fail through ok.
    if (!ok || v > 65535)
        return false;
    code = v;
    return true;
}

// Walks the entities: ANumerique receives each valid numeric one (its code),
// ANom each named one (its whole text); the text between is copied.
template <class FNum, class FNom>
QString Parcourir(const QString& s, FNum ANumerique, FNom ANom)
{
    QString r;
    r.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype amp = s.indexOf(u'&', i);
        if (amp < 0) {
            r += QStringView(s).mid(i);
            break;
        }
        r += QStringView(s).mid(i, amp - i);
        // The entity runs to the next ';' wherever it is, so a bare '&' in the text swallows what
        // follows or raises.
        const qsizetype fin = s.indexOf(u';', amp + 1);
        if (fin < 0)
            throw EConvertError(Format(SEntiteNonTerminee, {s, qlonglong(amp + 1)}));
        // For "a&#65;b", amp is 1 and fin is 5: entite is "&#65;" and nombre below is "65". Error
        // positions count from 1.
        const QString entite = s.mid(amp, fin - amp + 1);
        if (amp + 1 < s.size() && s[amp + 1] == u'#') {
            const QString nombre = s.mid(amp + 2, fin - amp - 2);
            uint32_t code = 0;
            if (!LireCode(nombre, code))
                throw EConvertError(Format(SEntiteInvalide, {nombre, s, qlonglong(amp + 1)}));
            r += ANumerique(code, entite);
        } else {
            r += ANom(entite);
        }
        i = fin + 1;
    }
    return r;
}

QString Numerique(uint32_t code)
{
    return QStringLiteral("&#") + QString::number(code) + u';';
}

} // namespace

TEntitesSgml::TEntitesSgml()
{
    SetVal(34, QStringLiteral("&quot;"));
    SetVal(38, QStringLiteral("&amp;"));
    SetVal(60, QStringLiteral("&lt;"));
    SetVal(62, QStringLiteral("&gt;"));
}

TEntitesXml::TEntitesXml()
{
    SetVal(39, QStringLiteral("&apos;"));
}

void TEntitesSgml::SetVal(uint32_t ACaractere, const QString& AValeur)
{
    FDict.insert(ACaractere, AValeur);
    // Giving a code a new name leaves the old name here, so the old one still converts to that
    // code.
    FRevDict.insert(AValeur, ACaractere);
}

QString TEntitesSgml::EntiteDuCaractere(char16_t ACaractere) const
{
    const auto it = FDict.constFind(ACaractere);
    return it != FDict.cend() ? *it : Numerique(ACaractere);
}

QString TEntitesSgml::RemplacerNomsEntitesParCodes(const QString& AChaine) const
{
    // "&lt;" becomes "&#60;"; entities already numeric keep their spelling, hexadecimal ones too.
    return Parcourir(
        AChaine, [](uint32_t, const QString& entite) { return entite; },
        [this](const QString& entite) {
            const auto it = FRevDict.constFind(entite);
            if (it == FRevDict.cend())
                throw EConvertError(Format(SEntiteInconnue, {entite}));
            return Numerique(*it);
        });
}

QString TEntitesSgml::RemplacerCodesEntitesParNoms(const QString& AChaine) const
{
    // "&#60;" becomes "&lt;"; a code without a name and any named entity stay as written, so an
    // unknown name does not raise here.
    return Parcourir(
        AChaine,
        [this](uint32_t code, const QString& entite) {
            const auto it = FDict.constFind(code);
            return it != FDict.cend() ? *it : entite;
        },
        [](const QString& entite) { return entite; });
}

QString DecoderEntites(const QString& AChaine, const TEntitesSgml& ATable, bool AGarderAscii)
{
    // Names become codes first, so the walk below decodes numeric entities alone.
    const QString numerique = ATable.RemplacerNomsEntitesParCodes(AChaine);
    bool garde = false;
    const QString r = Parcourir(
        numerique,
        [&](uint32_t code, const QString& entite) {
            if (AGarderAscii && code < 128) {
                garde = true;
                return entite;
            }
            return QString(QChar(char16_t(code)));
        },
        [](const QString& entite) { return entite; });
    // Without AGarderAscii, r may hold a bare '&' decoded from "&#38;", which another walk would
    // take for an entity; garde is then false and that walk is skipped.
    return garde ? ATable.RemplacerCodesEntitesParNoms(r) : r;
}

} // namespace sorv
