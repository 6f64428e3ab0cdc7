/*
 * Computes where a floating text window goes, then sizes, paints and shapes it. PlacerFantome
 * gathers screen, text and style into a parameter block, lets CalculerPlacementFantome decide, and
 * applies the result. Painting measures the text again and may resize the window; in balloon style
 * a resize marks the mask stale and the end of the paint rebuilds it. PointeADroite links the
 * steps: placement sets it, and resizing, text offset and mask shape read it.
 */
#include "ui/lists/Fantome.h"

#include "ui/lists/ListeTypes.h"
#include "ui/lists/TexteCellule.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace sorv {

int RayonFantome(int ALargeur, int AHauteur)
{
    // Small windows use their shorter side: 40 by 12 gives 12.
    if (ALargeur < 16 || AHauteur < 16)
        return std::min(ALargeur, AHauteur);
    return 16;
}

namespace {

QRegion RectangleArrondi(const QRect& r, int rayon)
{
    QPainterPath p;
    // addRoundedRect expects radii, so the value is halved: 16 gives corners of 8 pixels.
    p.addRoundedRect(QRectF(r), rayon / 2.0, rayon / 2.0);
    return QRegion(p.toFillPolygon().toPolygon());
}

} // namespace

QRegion RegionFantome(int W, int H, bool AAvecPointe, bool APointeADroite)
{
    const int rayon = RayonFantome(W, H);
    if (!AAvecPointe)
        return RectangleArrondi(QRect(QPoint(0, 0), QPoint(W, H)), rayon); // (0, 0, W+1, H+1)
    // The body leaves 5 pixels free at the side and bottom for the pointer. With H = 40 the
    // triangle joins (5, 27) and (13, 35) to its tip at (0, 40).
    if (!APointeADroite)
        return RectangleArrondi(QRect(QPoint(5, 0), QPoint(W, H - 5)), rayon) |
               QRegion(QPolygon({QPoint(5, H - 13), QPoint(0, H), QPoint(13, H - 5)}));
    return RectangleArrondi(QRect(QPoint(0, 0), QPoint(W - 5, H - 5)), rayon) |
           QRegion(QPolygon({QPoint(W - 5, H - 13), QPoint(W, H), QPoint(W - 13, H - 5)}));
}

// Two pointer flags act separately: A.AvecPointe only lowers the point by 5 in balloon style,
// while the argument AAvecPointe selects the side and the final clamping.
TPlacementFantome CalculerPlacementFantome(const TParamPlacementFantome& A, bool AAvecPointe)
{
    TPlacementFantome r;
    r.PointeADroite = A.PointeADroite;
    const QRect& M = A.Ecran;
    const int W = A.Taille.width(), H = A.Taille.height();
    QPoint P = A.Point;
    const int q = H * 3 / 4;
    if (A.StyleBulle) {
        if (A.AvecPointe)
            P.ry() += 5;
        // With a pointer the right limit is not applied here, because an overflow is settled
        // further down by moving the balloon to the other side.
        if (P.x() < M.left())
            r.Left = M.left() + 3;
        else if (P.x() > M.left() + M.width() - W - 3 && !AAvecPointe)
            r.Left = M.left() + M.width() - W - 3;
        else
            r.Left = P.x();
        if (A.SansBordure) {
            if (P.y() < M.top())
                r.Top = M.top() + 3;
            else if (P.y() > M.top() + M.height() - H - 3)
                r.Top = M.top() + M.height() - H - 3;
            else
                r.Top = P.y();
        } else {
            if (P.y() < M.top())
                r.Top = M.top() + q;
            else if (P.y() > M.top() + M.height() - H - q)
                r.Top = M.top() + M.height() - H - q;
            else
                r.Top = P.y() - q;
        }
        r.Width = A.LargeurTexte + 26;
        // On a screen from 0 to 1000, Left 850 and width 200 reach 1050, past 997, so the pointer
        // goes right and Left becomes 650. The top limit is applied last and wins when the balloon
        // is taller than the screen.
        if (AAvecPointe) {
            r.PointeADroite = r.Left + r.Width > M.left() + M.width() - 3;
            if (r.PointeADroite)
                r.Left -= r.Width;
            r.Left = std::max(r.Left, M.left() + 3);
            r.Top = std::min(r.Top, M.top() + M.height() - 3 - H);
            r.Top = std::max(r.Top, M.top() + 3);
        }
        return r;
    }
    // Plain windows sit 3 pixels right of the point. Vertically they go 3 below it without a
    // border, else three quarters of their height above it: 18 pixels for a height of 24.
    const int mx = 3, my = A.SansBordure ? 3 : q;
    if (P.x() < M.left())
        r.Left = M.left() + mx;
    else if (P.x() > M.width() - W - mx)
        r.Left = M.width() - W - mx;
    else
        r.Left = P.x() + mx;
    if (P.y() < M.top())
        r.Top = M.top() + my;
    else if (P.y() > M.height() - H - my)
        r.Top = M.height() - H - my;
    else
        r.Top = A.SansBordure ? P.y() + 3 : P.y() - q;
    r.Width = A.LargeurTexte + 10;
    if (AAvecPointe) {
        // std::clamp requires its low bound not to exceed the high one; the inner max guarantees
        // this when the window is larger than the screen.
        r.Left = std::clamp(r.Left, M.left() + 3, std::max(M.left() + 3, M.left() + M.width() - r.Width - 3));
        r.Top = std::clamp(r.Top, M.top() + 3, std::max(M.top() + 3, M.top() + M.height() - H - 3));
    }
    return r;
}

TFantome::TFantome(QWidget* AParent)
    : QWidget(AParent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FFond(clBtnFace)
{
    // Showing the window must not take activation from the one the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("System"));
    f.setPixelSize(13);
    setFont(f);
    resize(132, 23);
    FormCreate();
}

void TFantome::FormCreate()
{
    StyleBulle = false;
    PointeADroite = false;
    FRegionARefaire = true;
}

void TFantome::SetTexte(const QString& ATexte)
{
    if (FTexte == ATexte)
        return;
    FTexte = ATexte;
    update();
}

void TFantome::SetCouleurs(TColor AFond, TColor AForme)
{
    FFond = AFond;
    FForme = AForme;
    update();
}

void TFantome::resizeEvent(QResizeEvent*)
{
    FormResize();
}

void TFantome::FormResize()
{
    // Only the balloon style has a mask that depends on the size.
    if (StyleBulle)
        FRegionARefaire = true;
}

void TFantome::Redimensionner(int ALargeur, int AHauteur)
{
    // Called while painting, so an unchanged size must stop here; otherwise each paint would set
    // the geometry again.
    if (width() == ALargeur && height() == AHauteur)
        return;
    QRect g = geometry();
    // Growth keeps the pointer's edge in place. QRect::right() is left + width - 1, hence the + 1:
    // left 100 and width 50, widened to 80, gives left 70 and the same right edge. AuDessus holds
    // the bottom edge the same way.
    if (PointeADroite)
        g.setLeft(g.right() + 1 - ALargeur);
    else
        g.setWidth(ALargeur);
    if (AuDessus)
        g.setTop(g.bottom() + 1 - AHauteur);
    else
        g.setHeight(AHauteur);
    setGeometry(g);
}

void TFantome::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    FormPaint(p);
}

void TFantome::FormPaint(QPainter& p)
{
    p.setFont(font());
    p.fillRect(rect(), CouleurEffective(FFond));
    p.setPen(CouleurEffective(FForme));
    const int flagsMulti = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    if (Encadre || AvecPointe) {
        const QRect mesure = p.fontMetrics().boundingRect(QRect(0, 0, LargeurMaxLignes(&p, FTexte) + 2, 0),
                                                          flagsMulti, FTexte);
        const int tw = mesure.width() + 6, th = mesure.height() + 4;
        if (StyleBulle) {
            // The extra 5 pixels of height hold the pointer below the body. A left pointer also
            // shifts the body by 5, hence text at 16 instead of 11.
            Redimensionner(tw + 21, th + 5);
            p.drawText(QRect((PointeADroite ? 11 : 16), 1, tw, th), flagsMulti, FTexte);
        } else {
            Redimensionner(tw, th);
            p.drawText(QRect(3, 1, tw, th), flagsMulti, FTexte);
            const QRect cadre(0, 0, tw, th);
            p.setPen(CouleurEffective(Encadre ? clBlanc : FForme));
            p.drawLine(cadre.topLeft(), cadre.topRight());
            p.drawLine(cadre.topLeft(), cadre.bottomLeft());
            p.setPen(CouleurEffective(FForme));
            p.drawLine(cadre.bottomLeft(), cadre.bottomRight());
            p.drawLine(cadre.topRight(), cadre.bottomRight());
        }
    } else {
        const int tw = p.fontMetrics().horizontalAdvance(FTexte);
        // Text too wide for the window is left-aligned, so its beginning stays visible.
        const int flags = Qt::AlignVCenter | (width() >= tw + 2 ? Qt::AlignHCenter : Qt::AlignLeft);
        DessinerTexte(&p, rect(), FTexte, flags);
        if (!SansBordure) {
            p.setPen(CouleurEffective(FForme));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    if (StyleBulle) {
        // Must follow the resizing above, since the mask is built from the current width and
        // height.
        if (FRegionARefaire) {
            FRegionARefaire = false;
            setMask(RegionFantome(width(), height(), AvecPointe, PointeADroite));
        }
        QPainterPath contour;
        // A region is made of rectangles; simplified() merges them so that the outer outline alone
        // is stroked.
        contour.addRegion(mask());
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(contour.simplified());
    }
}

void PlacerFantome(TFantome* AFantome, QPoint APoint, bool AAvecPointe)
{
    if (!AFantome)
        return;
    TParamPlacementFantome a;
    QScreen* ecran = QGuiApplication::screenAt(APoint);
    if (!ecran)
        ecran = QGuiApplication::primaryScreen();
    a.Ecran = ecran ? (AFantome->StyleBulle ? ecran->geometry() : ecran->virtualGeometry()) : QRect(0, 0, 1024, 768);
    a.Point = APoint;
    a.Taille = AFantome->size();
    a.LargeurTexte = LargeurMaxLignes(QFontMetrics(AFantome->font()), AFantome->Texte());
    a.StyleBulle = AFantome->StyleBulle;
    a.AvecPointe = AFantome->AvecPointe;
    a.SansBordure = AFantome->SansBordure;
    a.PointeADroite = AFantome->PointeADroite;
    const TPlacementFantome r = CalculerPlacementFantome(a, AAvecPointe);
    // A change of side moves the text even if the size stays equal, in which case setGeometry
    // alone would not ask for a repaint.
    if (AFantome->PointeADroite != r.PointeADroite)
        AFantome->update();
    AFantome->PointeADroite = r.PointeADroite;
    AFantome->setGeometry(r.Left, r.Top, r.Width, AFantome->height());
}

void ColorerFantomeSelonPosition(TFantome* AFantome, QPoint APointEcran, QPoint APointClient, int ALargeur,
                                 int AHauteur)
{
    if (!AFantome)
        return;
    PlacerFantome(AFantome, APointEcran, false);
    // The far edges are outside: with a width of 100, x = 99 is in and x = 100 is out. A zero size
    // contains no point.
    if (QRect(0, 0, ALargeur, AHauteur).contains(APointClient))
        AFantome->SetCouleurs(clJaune, clNoir);
    else
        AFantome->SetCouleurs(clRouge, clBlanc);
}

void LibererFantome(TFantome*& AFantome)
{
    if (!AFantome)
        return;
    AFantome->hide();
    // Deletion is immediate, so this must not be called from one of the window's own event
    // handlers.
    delete AFantome;
    AFantome = nullptr;
}

} // namespace sorv
