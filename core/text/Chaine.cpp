/*
 * Stateless string helpers: they cut heads off strings, write and read escaped lists, compare in
 * the locale, detect encodings and normalise credentials. JoindreChaines and SeparerChaines undo
 * each other only when both get the same two characters and the separator differs from the escape.
 * The comparison and the normalisation both work by decomposing characters and dropping accents,
 * but only the normalisation reduces the text to ASCII.
 */
#include "core/text/Chaine.h"

namespace sorv {

SORV_DEFINIR_CLASSE(EChaineTronquee, Exception, nullptr, nullptr)

void CouperAuCaractere(QString& AChaine, QChar ASeparateur, QString& ATete)
{
    // Cleared first, so that an empty AChaine gives an empty head and not the caller's previous
    // value.
    ATete.clear();
    if (AChaine.isEmpty())
        return;
    const qsizetype p = AChaine.indexOf(ASeparateur);
    if (p < 0) {
        ATete = AChaine;
        AChaine.clear();
    } else {
        ATete = AChaine.left(p);
        // With ';', "a;b;c" gives the head "a" and leaves "b;c". Both "a;" and "a" leave an empty
        // rest, so the caller cannot tell them apart afterwards.
        AChaine = AChaine.mid(p + 1);
    }
}

QString CouperAuCaractere(QString& AChaine, QChar ASeparateur)
{
    QString tete;
    CouperAuCaractere(AChaine, ASeparateur, tete);
    return tete;
}

void CouperALaChaine(QString& AChaine, const QString& ASeparateur, QString& ATete)
{
    ATete.clear();
    if (AChaine.isEmpty())
        return;
    // An empty separator would be found at position 0 and consume nothing, so a loop over the
    // fields would never end; it is treated as absent.
    const qsizetype p = ASeparateur.isEmpty() ? -1 : AChaine.indexOf(ASeparateur);
    if (p < 0) {
        ATete = AChaine;
        AChaine.clear();
    } else {
        ATete = AChaine.left(p);
        AChaine = AChaine.mid(p + ASeparateur.size());
    }
}

// Accepts ASCII digits only, unlike QChar::isDigit, which takes the digits of other scripts too.
bool EstUnChiffre(QChar C) { return C >= u'0' && C <= u'9'; }

bool CaractereDans(QChar C, const QString& S) { return S.contains(C); }

namespace {

// Drops the non-spacing marks of the canonical decomposition.
QString SansAccents(const QString& s)
{
    // "é" splits into "e" and a combining accent, which the loop drops; the final composition
    // joins again whatever other sequences were split.
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            r.append(c);
    return r.normalized(QString::NormalizationForm_C);
}

} // namespace

int32_t ComparerChainesWindows(const QString& A, const QString& B, uint32_t AFlags)
{
    QString a = A, b = B;
    if (AFlags & NORM_IGNORENONSPACE) {
        a = SansAccents(a);
        b = SansAccents(b);
    }
    if (AFlags & NORM_IGNORECASE) {
        a = a.toCaseFolded();
        b = b.toCaseFolded();
    }
    const int c = QString::localeAwareCompare(a, b);
    // localeAwareCompare promises only a sign, so its result is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString JoindreChaines(const QStringList& AListe, QChar ASeparateur, QChar AEchappement)
{
    QString r;
    for (const QString& s : AListe) {
        for (QChar c : s) {
            // With ';' and '\', the items "a;b" and "c" become "a\;b;c;". An empty list gives an
            // empty text and one empty item gives ";", so the two stay distinct.
            if (c == ASeparateur || c == AEchappement)
                r.append(AEchappement);
            r.append(c);
        }
        r.append(ASeparateur);
    }
    return r;
}

QStringList SeparerChaines(const QString& ATexte, QChar ASeparateur, QChar AEchappement)
{
    QStringList liste;
    QString courant;
    bool enCours = false; // characters read since the last separator
    for (qsizetype i = 0; i < ATexte.size(); ++i) {
        const QChar c = ATexte[i];
        if (c == AEchappement) {
            if (i + 1 >= ATexte.size())
                throw EChaineTronquee(SChaineTronquee);
            // The character after an escape is taken as it is, even when it is a separator or
            // another escape.
            courant.append(ATexte[++i]);
            enCours = true;
        } else if (c == ASeparateur) {
            // Two separators in a row yield an empty item.
            liste.append(courant);
            courant.clear();
            enCours = false;
        } else {
            courant.append(c);
            enCours = true;
        }
    }
    // The last item needs its separator too: "a;b" raises because "b" is not closed.
    if (enCours)
        throw EChaineTronquee(SChaineTronquee);
    return liste;
}

void LibererEncodage(const TEncodage*& AEncodage)
{
    AEncodage = nullptr;
}

int32_t DetecterEncodage(const QByteArray& ABuffer, const TEncodage*& AEncodage,
                         const TEncodage* ADefaut)
{
    AEncodage = nullptr;
    for (const TEncodage* e : {TEncodage::UTF8(), TEncodage::Unicode(), TEncodage::BigEndianUnicode()}) {
        const QByteArray p = e->Preambule();
        // Any buffer starts with an empty array, so an encoding without a mark must be skipped or
        // it would match at once.
        if (!p.isEmpty() && ABuffer.startsWith(p)) {
            AEncodage = e;
            return int32_t(p.size());
        }
    }
    AEncodage = ADefaut;
    return 0;
}

QString ConvertirParEncodage(const QString& AChaine, const TEncodage* AEncodage)
{
    if (!AEncodage)
        return AChaine;
    // The round trip through bytes leaves only what AEncodage can carry.
    return AEncodage->GetString(AEncodage->GetBytes(AChaine));
}

namespace {

// Best fit into US-ASCII, one character for each: the base letter of a
// decomposable character, "?" for anything without an ASCII base.
QString VersAscii(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() < 0x80) {
            r.append(c);
            continue;
        }
        // A surrogate pair is one character to the reader, so it gives a single "?" and not two.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
            r.append(u'?');
            continue;
        }
        // The compatibility form also unfolds variants: a full-width "A" becomes "A". The "fi"
        // ligature becomes "f" and "i", and since "i" is not a mark the result is "?".
        const QString d = QString(c).normalized(QString::NormalizationForm_KD);
        QChar base = u'?';
        if (!d.isEmpty() && d[0].unicode() < 0x80) {
            bool restantMarques = true;
            for (qsizetype k = 1; k < d.size(); ++k)
                if (d[k].category() != QChar::Mark_NonSpacing)
                    restantMarques = false;
            if (restantMarques)
                base = d[0];
        }
        r.append(base);
    }
    return r;
}

} // namespace

QString NormaliserChaine(const QString& S, uint8_t AMode)
{
    switch (AMode) {
    case 1:
        return S.toLower();
    case 3:
        // Lower case comes first, then ASCII: "É" becomes "é", then "e". Modes other than 1 and 3
        // leave the text unchanged.
        return VersAscii(S.toLower());
    default:
        return S;
    }
}

} // namespace sorv
