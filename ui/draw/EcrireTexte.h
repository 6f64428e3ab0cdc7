#pragma once
// Text output with a centring fallback, and text shortening to a width.

#include <QFontMetrics>
#include <QPainter>

namespace sorv {

class TKorEcrireTexte {
public:
    TKorEcrireTexte() = delete;

    // AFormat: Qt alignment flags, with Qt::TextWordWrap for several lines.
    // A centred text wider than the rectangle starts 3 pixels inside it.
    static void AfficherChaineDansCanvas(QPainter* ACanvas, const QRect& ARect, const QString& AText, int AFormat);
    // The rectangle and flags AfficherChaineDansCanvas draws with.
    static QRect RectangleAffichage(const QFontMetrics& AMetriques, const QRect& ARect, const QString& AText,
                                    int& AFormat);

    static QString DoublerEperluette(const QString& ACaption);
    // Cuts characters off the end and appends the suffix until the result
    // is narrower than ATaille; a text that already fits is left alone, and
    // so is one that cannot be shortened enough.
    static void Truncate(QString& AChaine, const QFontMetrics* ACanvas, int ATaille,
                         const QString& AStrAAjouterSiDepassement);
    // Shortens the middle of a backslash path, keeping its head (drive or
    // server) and its last two parts.
    static QString TruncatePath(const QString& APath, const QFontMetrics* ACanvas, int ATaille);
};

} // namespace sorv
