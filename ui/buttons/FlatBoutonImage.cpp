/*
 * Shows one cell of a six-cell strip, chosen from the button's state flags, with an optional
 * caption over it. Setters and mouse handlers change a flag and then rebuild a cached face, which
 * painting merely copies to the screen. Toggle groups have no shared object: a button that changes
 * tells its siblings under the same parent, and each one compares the group number and adjusts
 * itself.
 */
#include "ui/buttons/FlatBoutonImage.h"

#include "ui/buttons/LogiqueBoutons.h"
#include "ui/draw/EcrireTexte.h"
#include "ui/skin/KorbsSkinData.h"

#include <QMouseEvent>
#include <QPainter>

namespace sorv {

TKorFlatBoutonImage::TKorFlatBoutonImage(QWidget* AOwner) : QWidget(AOwner)
{
    resize(20, 20);
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
}

void TKorFlatBoutonImage::SetImage(const QImage& AImage)
{
    if (AImage.isNull()) {
        FStrip = TBitmap();
        FFace = QImage();
    } else {
        // A picture with alpha is converted with the flag and colour in force now, so Transparent
        // and TransparentColor must be set before it is loaded.
        if (AImage.hasAlphaChannel() && FTransparent)
            TKorPngImage(AImage).InitTransparentBitmap(FStrip, FTransparentColor);
        else
            FStrip = TBitmap(AImage);
        // The button takes the size of one cell: a strip of 120 by 20 gives 20 by 20. Columns left
        // over when the width is not a multiple of six are not shown.
        resize(FStrip.Width() / 6, FStrip.Height());
        FFace = QImage();
    }
    MettreAJourFace();
}

void TKorFlatBoutonImage::ChargerImage(const QString& ANom)
{
    SetImage(ChargerGraphiqueRessource(TClasseGraphique::Png, ANom));
}

void TKorFlatBoutonImage::ChargerImageBitmap(const QString& ANom)
{
    SetImage(ChargerGraphiqueRessource(TClasseGraphique::Bitmap, ANom));
}

const QImage& TKorFlatBoutonImage::Face()
{
    if (FFace.isNull())
        MettreAJourFace();
    return FFace;
}

int TKorFlatBoutonImage::ImageCourante() const
{
    return ImageEtatFlat(!isEnabled(), FBas, FSurvole, FEnfonce);
}

void TKorFlatBoutonImage::MettreAJourFace()
{
    // With no strip or no area the face is left as it is, so it can still be null afterwards;
    // paintEvent tests for that.
    if (FStrip.Vide() || width() <= 0 || height() <= 0)
        return;
    if (FFace.isNull() || FFace.size() != size()) {
        FFace = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    }
    FFace.fill(Qt::transparent);
    const int n = ImageCourante();
    // The cell is located by the widget's width, not by the strip's: cell 3 of a button 20 wide
    // starts at 60. The button must therefore keep the size SetImage gave it for the cells to line
    // up.
    TBitmap cellule(FStrip.Image.copy(n * width(), 0, width(), height()));
    cellule.Transparent = FTransparent;
    cellule.TransparentColor = FTransparentColor;
    QPainter p(&FFace);
    p.drawPixmap(0, 0, cellule.VersPixmap());
    if (!FCaption.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        TKorEcrireTexte::AfficherChaineDansCanvas(&p, FRectCaption.isEmpty() ? rect() : FRectCaption, FCaption,
                                                  Qt::AlignHCenter | Qt::AlignVCenter);
    }
    p.end();
    // With both hints empty the tooltip is left alone, so one set from outside survives.
    if (!FHintBas.isEmpty() || !FHintHaut.isEmpty())
        setToolTip(FBas ? FHintBas : FHintHaut);
    update();
}

void TKorFlatBoutonImage::paintEvent(QPaintEvent*)
{
    if (FFace.isNull())
        MettreAJourFace();
    if (FFace.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, FFace);
}

void TKorFlatBoutonImage::SetTransparent(bool A)
{
    if (A == FTransparent)
        return;
    FTransparent = A;
    FFace = QImage();
    MettreAJourFace();
}

void TKorFlatBoutonImage::SetTransparentColor(TColor A)
{
    FTransparentColor = A;
    FFace = QImage();
    MettreAJourFace();
}

void TKorFlatBoutonImage::SetAllowAllUp(bool A)
{
    if (A == FAllowAllUp)
        return;
    FAllowAllUp = A;
    // Passes the new value on to the group. Receivers write their field directly rather than
    // through this setter, so the message does not echo.
    NotifierGroupe();
}

void TKorFlatBoutonImage::SetCaption(const QString& A)
{
    if (A == FCaption)
        return;
    FCaption = A;
    MettreAJourFace();
}

void TKorFlatBoutonImage::SetFont(const QFont& AFont)
{
    setFont(AFont);
    MettreAJourFace();
}

void TKorFlatBoutonImage::SetRectCaption(const QRect& A)
{
    FRectCaption = A;
    MettreAJourFace();
}

void TKorFlatBoutonImage::SetHintBas(const QString& A)
{
    FHintBas = A;
    MettreAJourFace();
}

void TKorFlatBoutonImage::SetHintHaut(const QString& A)
{
    FHintHaut = A;
    MettreAJourFace();
}

void TKorFlatBoutonImage::SetDown(bool A)
{
    // Only a button in a group can be put down, whereas putting it up is accepted whatever
    // AllowAllUp says. OnClick is not fired in either case.
    if (A && FGroupIndex != 0 && !FBas) {
        // Set before the group is told, because the siblings read the sender's FBas to decide
        // whether to go up.
        FBas = true;
        MettreAJourFace();
        NotifierGroupe();
    } else if (!A && FBas) {
        FBas = false;
        MettreAJourFace();
    }
}

void TKorFlatBoutonImage::NotifierGroupe()
{
    if (QWidget* p = parentWidget())
        for (QObject* o : p->children())
            if (auto* b = dynamic_cast<TKorFlatBoutonImage*>(o))
                b->RecevoirGroupe(FGroupIndex, this);
}

void TKorFlatBoutonImage::RecevoirGroupe(int AGroupe, TKorFlatBoutonImage* AEmetteur)
{
    if (AGroupe != FGroupIndex)
        return;
    if (AEmetteur != this && FBas && AEmetteur->FBas) {
        FBas = false;
        MettreAJourFace();
    }
    FAllowAllUp = AEmetteur->FAllowAllUp;
}

void TKorFlatBoutonImage::Click()
{
    if (FPassif)
        return;
    // Outside a group the button never stays down. In a group, a second click on the button that
    // is down raises it only with AllowAllUp; otherwise it stays down, and OnClick still fires.
    if (FGroupIndex == 0)
        FBas = false;
    else if (!FBas)
        FBas = true;
    else if (FAllowAllUp)
        FBas = false;
    MettreAJourFace();
    NotifierGroupe();
    if (OnClick)
        OnClick(this);
}

void TKorFlatBoutonImage::enterEvent(QEnterEvent*)
{
    if (FPassif)
        return;
    FSurvole = true;
    MettreAJourFace();
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKorFlatBoutonImage::leaveEvent(QEvent*)
{
    if (FPassif)
        return;
    FSurvole = false;
    MettreAJourFace();
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TKorFlatBoutonImage::mousePressEvent(QMouseEvent* AEvent)
{
    if (FPassif)
        return;
    if (AEvent->button() == Qt::LeftButton && isEnabled() && !FBas) {
        FEnfonce = true;
        // Hover is dropped at the press and returns at the next enter event, so after the release
        // the button shows cell 0 or 3 rather than 4 or 5.
        FSurvole = false;
        FEnfonceParSouris = true;
        MettreAJourFace();
    }
    if (OnSourisBas)
        OnSourisBas(this, AEvent->button(), int(AEvent->position().x()), int(AEvent->position().y()),
                    AEvent->modifiers());
}

void TKorFlatBoutonImage::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (FPassif || AEvent->button() != Qt::LeftButton)
        return;
    const bool parSouris = std::exchange(FEnfonceParSouris, false);
    // This flag only ends the pressed look. The click below does not depend on it, because a press
    // on a button already down leaves it false and that click must still be able to raise the
    // button.
    if (parSouris) {
        FEnfonce = false;
        MettreAJourFace();
    }
    // The control's click: a release over it after a press on it.
    if (rect().contains(AEvent->position().toPoint()) && isEnabled())
        Click();
}

void TKorFlatBoutonImage::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (OnMouseMove)
        OnMouseMove(this, int(AEvent->position().x()), int(AEvent->position().y()));
}

void TKorFlatBoutonImage::changeEvent(QEvent* AEvent)
{
    // Both are part of the cached face: the enabled state selects the cell and the font draws the
    // caption.
    if (AEvent->type() == QEvent::EnabledChange || AEvent->type() == QEvent::FontChange)
        MettreAJourFace();
    QWidget::changeEvent(AEvent);
}

} // namespace sorv
