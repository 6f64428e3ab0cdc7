/*
 * Turns cursor numbers into QCursor objects through a process-wide table filled on first use.
 * CurseurEcran triggers the load, which walks CurseursNommes and has ImageCurseur read each
 * picture from the Qt resources and clear its background. A missing picture and an unknown number
 * both give the arrow. Pixmaps need a running QGuiApplication, so the first request must come
 * after it is created.
 */
#include "ui/lists/Curseurs.h"

#include <QImage>
#include <QPixmap>
#include <map>

namespace sorv {

const QList<TCurseurNomme>& CurseursNommes()
{
    static const QList<TCurseurNomme> t = {
        {1, "CurseurDoubleClic"},
        {2, "CurseurClicDroit"},
        {3, "CurseurFlecheAvecPoigneeVersLeBas"},
        {4, "CurseurFlecheAvecPoigneeVersLeHaut"},
        {5, "CurseurFlecheAvecPoigneeDoubleVerticale"},
        {6, "CurseurFlecheAvecPoigneeVersLaDroite"},
        {7, "CurseurFlecheAvecPoigneeVersLaGauche"},
        {8, "CurseurFlecheAvecPoigneeDoubleHorizontale"},
        {9, "CurDeplacerFichier"},
        {10, "CurRangerFichier"},
        {11, "CurDetruireFichier"},
        {12, "CurseurAbsence"},
        {13, "CurseurRetard"},
        {14, "CurseurEclusion"},
        {15, "CurseurSensInterdit"},
        {16, "CurseurPinceau"},
        {17, "CurseurPinceauBleu"},
        {18, "CurseurPinceauMagenta"},
        {19, "CurseurPinceauViolet"},
        {20, "CurseurPinceauBleuClair"},
        {21, "CurseurPinceauOrange"},
        {22, "CurseurPinceauRouge"},
        {23, "CurseurPinceauVert"},
        {24, "CurseurCliclong"},
        {25, "CurseurMainOuverte"},
        {26, "CurseurCreationCours"},
        {27, "CurseurInfirmerie"},
        {28, "CurseurClic"},
        {29, "CurseurPinceauGris"},
        {30, "CurseurAssistantActive"},
        {31, "CurseurPeriodeCloturee"},
        {32, "CurseurPinceauBlanc"},
        {33, "CurseurCtrl+Clic"},
        {34, "CurseurInclureDans"},
        {35, "CurseurDeplacerIci"},
        {36, "CurseurCalcul2"},
    };
    return t;
}

namespace {
// Never destroyed: no cursor outlives the Qt application's end.
std::map<int, QCursor>& Table()
{
    static auto* t = new std::map<int, QCursor>;
    return *t;
}
} // namespace

QImage ImageCurseur(const QString& ARessource)
{
    QImage i(QStringLiteral(":/cursors/") + ARessource + QStringLiteral(".png"));
    if (i.isNull())
        return i;
    // The 32-bit format is what allows each scan line to be read and written as QRgb values below.
    i = i.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked out of the comparison, so 0xFFFF00FF matches as 0xFF00FF. A match is set to
    // 0, which is fully transparent.
    const QRgb cle = qRgb(255, 0, 255);
    for (int y = 0; y < i.height(); ++y) {
        QRgb* l = reinterpret_cast<QRgb*>(i.scanLine(y));
        for (int x = 0; x < i.width(); ++x)
            if ((l[x] & 0xFFFFFF) == (cle & 0xFFFFFF))
                l[x] = 0;
    }
    return i;
}

void ChargerCurseursNommes()
{
    // A filled table doubles as the "already loaded" mark. Failed pictures also get an entry, so
    // they are not tried again on later calls.
    if (!Table().empty())
        return;
    for (const TCurseurNomme& c : CurseursNommes()) {
        const QImage i = ImageCurseur(c.Ressource);
        Table()[c.Numero] = i.isNull() ? QCursor(Qt::ArrowCursor)
                                       : QCursor(QPixmap::fromImage(i), PointChaudCurseur.x(), PointChaudCurseur.y());
    }
}

QCursor CurseurEcran(int ANumero)
{
    ChargerCurseursNommes();
    auto it = Table().find(ANumero);
    return it == Table().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

} // namespace sorv
