/*
 * Draws text in a rectangle and shortens texts and paths to a pixel width.
 * AfficherChaineDansCanvas gets its final rectangle and flags from RectangleAffichage; the two
 * shortening functions measure with the metrics they are given, which must be those of the font
 * used for drawing.
 */
#include "ui/draw/EcrireTexte.h"

namespace sorv {

QRect TKorEcrireTexte::RectangleAffichage(const QFontMetrics& AMetriques, const QRect& ARect, const QString& AText,
                                          int& AFormat)
{
    QRect r = ARect;
    // For a text 100 wide, a rectangle of 103 still centres it and one of 102 falls back to the
    // left. The caller's flags are changed in place.
    if ((AFormat & Qt::AlignHCenter) && ARect.width() + 1 < AMetriques.horizontalAdvance(AText) + 4) {
        AFormat = (AFormat & ~int(Qt::AlignHCenter)) | Qt::AlignLeft;
        r.adjust(3, 0, -3, 0);
    }
    if (!(AFormat & Qt::TextWordWrap))
        AFormat |= Qt::TextSingleLine;
    return r;
}

void TKorEcrireTexte::AfficherChaineDansCanvas(QPainter* ACanvas, const QRect& ARect, const QString& AText,
                                               int AFormat)
{
    if (!ACanvas)
        return;
    const Qt::BGMode mode = ACanvas->backgroundMode();
    ACanvas->setBackgroundMode(Qt::TransparentMode);
    int format = AFormat;
    const QRect r = RectangleAffichage(ACanvas->fontMetrics(), ARect, AText, format);
    // No mnemonic prefix: "&" shows as it is.
    ACanvas->drawText(r, format, AText);
    ACanvas->setBackgroundMode(mode);
}

QString TKorEcrireTexte::DoublerEperluette(const QString& ACaption)
{
    QString r = ACaption;
    return r.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void TKorEcrireTexte::Truncate(QString& AChaine, const QFontMetrics* ACanvas, int ATaille,
                               const QString& AStrAAjouterSiDepassement)
{
    if (AChaine.isEmpty() || !ACanvas)
        return;
    if (ATaille <= 0) {
        AChaine.clear();
        return;
    }
    if (ACanvas->horizontalAdvance(AChaine) < ATaille)
        return;
    // Longest candidate first, measured with its suffix, so the first that fits keeps the most
    // text. At least one character is kept.
    for (qsizetype n = AChaine.size() - 1; n >= 1; --n) {
        const QString candidat = AChaine.left(n) + AStrAAjouterSiDepassement;
        if (ACanvas->horizontalAdvance(candidat) < ATaille) {
            AChaine = candidat;
            return;
        }
    }
}

QString TKorEcrireTexte::TruncatePath(const QString& APath, const QFontMetrics* ACanvas, int ATaille)
{
    if (!ACanvas || ACanvas->horizontalAdvance(APath) <= ATaille)
        return APath;
    const QChar sep = QLatin1Char('\\');
    // The protected head runs to the first separator (the third one for a
    // path that starts with one), included.
    qsizetype fin = -1;
    int voulu = APath.startsWith(sep) ? 3 : 1;
    for (qsizetype i = 0; i < APath.size() && voulu > 0; ++i)
        if (APath[i] == sep && --voulu == 0)
            fin = i;
    const qsizetype tete = fin + 1;
    const qsizetype dernier = APath.lastIndexOf(sep);
    const qsizetype avantDernier = dernier > 0 ? APath.lastIndexOf(sep, dernier - 1) : -1;
    qsizetype queue = avantDernier;
    // The tail needs more than 4 characters between it and the head, as 3 are cut below to make
    // room for the dots. Failing that, only the last part is kept as tail, or the path comes back
    // whole.
    if (queue < 0 || queue - tete <= 4)
        queue = dernier;
    if (queue < 0 || queue - tete <= 4)
        return APath;
    QString avant = APath.left(queue);
    avant.chop(3);
    QString apres = APath.mid(queue);
    const QString points = QStringLiteral("...");
    // The middle goes first, down to the head; then the tail, from its start.
    auto tropLarge = [&] { return ACanvas->horizontalAdvance(avant + points + apres) > ATaille; };
    // C:\projects\data\file.txt starts as C:\proje...\data\file.txt and loses letters before the
    // dots first. The head and the dots remain even when they are still too wide.
    while (tropLarge() && avant.size() > tete)
        avant.chop(1);
    while (tropLarge() && !apres.isEmpty())
        apres.remove(0, 1);
    return avant + points + apres;
}

} // namespace sorv
