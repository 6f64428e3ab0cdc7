/*
 * Stateless calculations behind the wrapped input controls: each function works from the values
 * passed in and keeps nothing between calls. Controls hand over plain facts such as text widths,
 * selection bounds or typed text, and get back a size, a flag or a list to apply.
 * DessinerMorceauSkin is the one that paints, and it accepts margins of the kind
 * MargesBarreDesactivee produces.
 */
#include "ui/inputs/LogiqueSaisie.h"

#include <algorithm>

namespace sorv {

const QString KorbsUtils_RS_Annuler = QStringLiteral("Annuler");
const QString KorbsUtils_RS_Couper = QStringLiteral("Couper");
const QString KorbsUtils_RS_Copier = QStringLiteral("Copier");
const QString KorbsUtils_RS_Coller = QStringLiteral("Coller");
const QString KorbsUtils_RS_Supprimer = QStringLiteral("Supprimer");
const QString KorbsUtils_RS_SelectionnerTout = QStringLiteral("Sélectionner tout");

std::array<TItemMenuEdition, 8> ItemsMenuEdition(const TEtatEdition& e)
{
    const bool selection = e.LongueurSelection > 0;
    const QString sep = QStringLiteral("-");
    // An empty text counts as wholly selected, since start 0 and length 0 equal the text length 0,
    // so the last item is then disabled.
    const bool toutSelectionne = e.DebutSelection == 0 && e.LongueurSelection == e.LongueurTexte;
    return {{{KorbsUtils_RS_Annuler, e.PeutAnnuler},
             {sep, true},
             {KorbsUtils_RS_Couper, selection && !e.LectureSeule},
             {KorbsUtils_RS_Copier, selection},
             {KorbsUtils_RS_Coller, e.PressePapierTexte && !e.LectureSeule},
             {KorbsUtils_RS_Supprimer, selection && !e.LectureSeule},
             {sep, true},
             {KorbsUtils_RS_SelectionnerTout, !toutSelectionne}}};
}

int LargeurListeCombo(int ALargeurTexteMax, int ALargeurCombo, bool ABarreVerticale, int ANombreItems,
                      int ADropDownCount, int ALargeurBarre)
{
    // With text 150, combo 100, 12 items for 8 rows and a bar of 17: 170 exceeds 100, the bar
    // makes it 187, and the cap of 300 leaves 187. A combo of 170 already fits the text, so the
    // result is 0.
    int largeur = ALargeurTexteMax + 20;
    if (ALargeurCombo >= largeur)
        return 0;
    if (ABarreVerticale && ANombreItems > ADropDownCount)
        largeur += ALargeurBarre;
    return std::min(largeur, 3 * ALargeurCombo);
}

bool NumeriqueHorsBornes(const QString& ATexte, double AValeur, TTypeValeurNumerique AType, double AMin, double AMax,
                         const QLocale& ALocale)
{
    bool ok = false;
    // The integer type refuses text with a fractional part, and an empty text fails in both types.
    // AValeur is then tested instead, so unreadable typing is judged by the last known value.
    double v = AType == TTypeValeurNumerique::vtFloat ? ALocale.toDouble(ATexte.trimmed(), &ok)
                                                      : double(ALocale.toLongLong(ATexte.trimmed(), &ok));
    if (!ok)
        v = AValeur;
    return v < AMin || v > AMax;
}

QChar ToucheDecimale(QChar ATouche, const QLocale& ALocale)
{
    if (ATouche == QLatin1Char('.')) {
        // A separator longer than one character cannot be returned as a QChar, so the dot is kept.
        const QString sep = ALocale.decimalPoint();
        if (sep.size() == 1)
            return sep[0];
    }
    return ATouche;
}

bool MargesBarreDesactivee(int AModeRetaillage, const QRect& ARectNormal, const std::array<QPoint, 4>& APoints,
                           QMargins& AMarges)
{
    switch (AModeRetaillage) {
    case 2:
        // Points are distances from the left, margins are counted from each side: width 100 with
        // points at 12 and 88 gives margins 12 and 12. Modes without a case leave AMarges
        // untouched.
        AMarges = QMargins(APoints[0].x(), 0, ARectNormal.width() - APoints[1].x(), 0);
        return true;
    case 3:
        AMarges = QMargins(0, APoints[0].y(), 0, ARectNormal.height() - APoints[2].y());
        return true;
    default:
        return false;
    }
}

QRect RectEditeurPanel(const QRect& AClient)
{
    return AClient.adjusted(2, 1, -2, -1);
}

void DessinerMorceauSkin(QPainter* ACanvas, const TBitmap& AFeuille, const QRect& ASource, const QRect& ACible,
                         const QMargins& AMarges)
{
    if (ASource.isEmpty() || ACible.isEmpty())
        return;
    TBitmap morceau(AFeuille.Image.copy(ASource));
    morceau.Transparent = true;
    morceau.TransparentColor = AFeuille.TransparentColor;
    const QPixmap pm = morceau.VersPixmap();
    // Margins never larger than either picture.
    const int l = std::clamp(AMarges.left(), 0, std::min(ASource.width(), ACible.width()) / 2);
    const int r = std::clamp(AMarges.right(), 0, std::min(ASource.width(), ACible.width()) / 2);
    const int t = std::clamp(AMarges.top(), 0, std::min(ASource.height(), ACible.height()) / 2);
    const int b = std::clamp(AMarges.bottom(), 0, std::min(ASource.height(), ACible.height()) / 2);
    // Cut positions of the three columns and rows: a source 30 wide with margins of 5 is cut at 0,
    // 5, 25 and 30. Halving the limit above keeps these in ascending order; margins of 8 on a
    // target 10 wide become 5 and 5, leaving an empty middle that the loop skips.
    const int sx[4] = {0, l, ASource.width() - r, ASource.width()};
    const int sy[4] = {0, t, ASource.height() - b, ASource.height()};
    const int dx[4] = {ACible.left(), ACible.left() + l, ACible.left() + ACible.width() - r,
                       ACible.left() + ACible.width()};
    const int dy[4] = {ACible.top(), ACible.top() + t, ACible.top() + ACible.height() - b,
                       ACible.top() + ACible.height()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRect s(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
            const QRect d(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
            if (!s.isEmpty() && !d.isEmpty())
                ACanvas->drawPixmap(d, pm, s);
        }
}

} // namespace sorv
