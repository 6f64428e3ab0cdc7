/*
 * Slides a row of squares, or a ready-made strip of picture copies, through a rounded box. Changes
 * of picture, colour or count rebuild the strip, so a frame only has to draw it at the current
 * position. Demarrer places the row at its start and runs the timer; a tick moves the position and
 * asks for a repaint, and paintEvent puts the image from ImageCourante inside the border. Hiding
 * the widget stops the timer, and showing it starts the timer again when the automatic start is
 * set.
 */
#include "ui/patience/JaugeInfinie.h"

#include "ui/skin/Bitmap.h"
#include "ui/skin/KorbsSkinData.h"

#include <QPainter>

namespace sorv {

int PositionDepartJauge(int ANbImage, int ALargeurCarre)
{
    // A square takes its size plus a gap of 2: three squares of 13 start at 2 - 3 * 15 = -43.
    return 2 - ANbImage * (ALargeurCarre + 2);
}

int PositionSuivanteJauge(int APosition, int ALargeurJauge, int ANbImage, int ALargeurCarre)
{
    const int p = APosition + 1;
    // With a width of 100, position 97 steps to 98 and wraps. The frame is only 96 wide, so
    // nothing of the row is still in view.
    return p >= ALargeurJauge - 2 ? PositionDepartJauge(ANbImage, ALargeurCarre) : p;
}

QList<QRect> CarresJauge(int APosition, int ANbImage, int ALargeurCarre, int AHauteurCarre)
{
    QList<QRect> r;
    // The rectangles are one pixel larger than the square size, which leaves one empty column:
    // with size 13 they cover 0 to 13, then 15 to 28.
    for (int i = 0; i < ANbImage; ++i)
        r.append(QRect(APosition + i * (ALargeurCarre + 2), 0, ALargeurCarre + 1, AHauteurCarre + 1));
    return r;
}

TKorGaugeInfinie::TKorGaugeInfinie(QWidget* AOwner) : QWidget(AOwner), FArrondi(this)
{
    FArrondi.SetRayonCourbure(2);
    FArrondi.SetCoinsArrondis({TCoinsArrondisKind::akHautGauche, TCoinsArrondisKind::akBasGauche,
                               TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit});
    FArrondi.SetBordure(false);
    resize(100, 17);
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Avancer(); });
    // Without this resource the strip stays null and the squares are drawn.
    if (RessourceImageExiste(QStringLiteral("ImageJaugeInfinie")))
        SetPicture(ChargerGraphiqueRessource(TClasseGraphique::Png, QStringLiteral("ImageJaugeInfinie")));
}

void TKorGaugeInfinie::SetStartAuto(bool A)
{
    FStartAuto = A;
    // If the widget is still hidden, showEvent does the starting. Setting false leaves a running
    // timer alone.
    if (A && isVisible())
        Demarrer();
}

void TKorGaugeInfinie::SetCouleurFond(TColor A)
{
    FCouleurFond = A;
    update();
}

void TKorGaugeInfinie::SetCouleur(TColor A)
{
    FCouleur = A;
    Recolorer();
    update();
}

void TKorGaugeInfinie::SetNbImage(int A)
{
    FNbImage = std::clamp(A, 0, 1000);
    ConstruireBande();
    update();
}

void TKorGaugeInfinie::SetChangeCouleurPicture(bool A)
{
    FChangeCouleurPicture = A;
    Recolorer();
}

void TKorGaugeInfinie::SetPicture(const QImage& AImage)
{
    FPictureOrigine = AImage;
    FPicture = AImage;
    // Two pixels above and below the picture, so Carre() gives the picture's height again.
    if (!FPicture.isNull())
        resize(width(), FPicture.height() + 4);
    Recolorer();
}

void TKorGaugeInfinie::Recolorer()
{
    // Starts from the original each time, so colours don't pile up on a recoloured copy and
    // switching the option off brings the first colours back.
    FPicture = FPictureOrigine;
    if (FChangeCouleurPicture && !FPicture.isNull()) {
        const TColor dominante = TUtilitairesCouleur::CouleurDominante(FPicture);
        if (dominante != FCouleur) {
            TBitmap b(FPicture);
            TBitmapChangeColor c;
            c.AjouterCouleursEnCorrespondance(dominante, FCouleur);
            if (c.ChangeImage(b))
                FPicture = b.Image;
        }
    }
    ConstruireBande();
}

void TKorGaugeInfinie::ConstruireBande()
{
    if (FPicture.isNull()) {
        FBande = QImage();
        return;
    }
    const int l = FPicture.width();
    // The last copy has no gap after it: three copies 12 wide give 3 * 14 - 2 = 40. A count of 0
    // would give -2, hence the minimum of 1.
    FBande = QImage(std::max(1, FNbImage * (l + 2) - 2), FPicture.height(), QImage::Format_ARGB32);
    FBande.fill(Qt::transparent);
    const QImage p = AvecCleTransparente(FPicture);
    QPainter g(&FBande);
    for (int i = 0; i < FNbImage; ++i)
        g.drawImage(i * (l + 2), 0, p);
}

void TKorGaugeInfinie::Demarrer()
{
    // A second start must not throw a moving row back to the left.
    if (FTimer.isActive())
        return;
    // The size is known now: the row starts just out of sight.
    FPosition = PositionDepartJauge(FNbImage, Carre());
    FTimer.start();
}

void TKorGaugeInfinie::Arreter()
{
    FTimer.stop();
    FPosition = 2;
    update();
}

void TKorGaugeInfinie::Avancer()
{
    FPosition = PositionSuivanteJauge(FPosition, width(), FNbImage, Carre());
    update();
}

QImage TKorGaugeInfinie::ImageCourante() const
{
    const int c = Carre();
    // Leaves out the 2 pixel margin on each side; the minimum of 1 avoids a null image, on which
    // QPainter cannot paint.
    QImage img(std::max(1, width() - 4), std::max(1, c), QImage::Format_RGB32);
    img.fill(VersQColor(FCouleurFond));
    QPainter p(&img);
    if (FBande.isNull()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(VersQColor(FCouleur));
        for (const QRect& r : CarresJauge(FPosition, FNbImage, c, c))
            p.drawRoundedRect(r, 2.5, 2.5);
    } else {
        p.drawImage(FPosition, 0, FBande);
    }
    return img;
}

void TKorGaugeInfinie::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor stylo = VersQColor(0x999999);
    p.setPen(stylo);
    p.setBrush(VersQColor(FCouleurFond));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int w = width(), h = height();
    for (QPoint c : {QPoint(1, 1), QPoint(1, h - 2), QPoint(w - 2, 1), QPoint(w - 2, h - 2)})
        p.drawPoint(c);
    if (FTimer.isActive())
        p.drawImage(2, 2, ImageCourante());
}

void TKorGaugeInfinie::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    QRegion r;
    CalculerRegion(r, rect(), FArrondi.GetCoinsArrondis(), FArrondi.RayonCourbure());
    setMask(r);
}

void TKorGaugeInfinie::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (FStartAuto)
        Demarrer();
}

void TKorGaugeInfinie::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    Arreter();
}

} // namespace sorv
