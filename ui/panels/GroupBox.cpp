/*
 * Draws a caption over a rounded border and keeps the children clear of both through the contents
 * margins. A change of font, border width or check box recomputes the margins from HautClient.
 * Interface queries go to the companion objects FArrondi and FTransmetteur and, in the skinned
 * classes, FSkinnable. The check-box variant lets a child widget hold and draw the caption, and
 * places it again when its size or the group's changes. The skinned variants ask for their skin
 * before each painting.
 */
#include "ui/panels/GroupBox.h"

#include "ui/panels/LogiquePanneaux.h"

#include <QEvent>
#include <QPainter>

namespace sorv {

TKorCustomGroupBox::TKorCustomGroupBox(QWidget* AOwner) : QWidget(AOwner), FArrondi(this), FTransmetteur(this)
{
    QWidget::setFont(QFont(NomPoliceArial, 8));
    const TColor moyen = JeuCouleursSouris().CouleurMoyen1;
    FCouleurCaptionDesactive = moyen;
    IArrondissable& a = FArrondi;
    a.GetCouleurBordure().SetCouleurActive(moyen);
    a.GetCouleurBordure().SetCouleurInactive(moyen);
    a.SetRayonCourbure(8);
    a.SetCoinsArrondis({TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit,
                        TCoinsArrondisKind::akBasDroit});
    a.SetParentRayonCourbure(true);
    a.SetParentCoinsArrondis(true);
    a.SetBordure(true);
    a.SetLargeurBordure(1);
    a.SetMAJRegion(true);
    // Comes after the border width and radius are set, because the minimum is computed from them.
    // Inside this constructor the virtual HautClient resolves to the base version, even for a
    // check-box group.
    SetBorderWidth(10);
}

bool TKorCustomGroupBox::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return FArrondi.QueryInterface(iid, obj) == S_OK || FTransmetteur.QueryInterface(iid, obj) == S_OK;
}

void TKorCustomGroupBox::SetEnabled(bool A)
{
    // Calling QWidget's setEnabled directly would bypass the transmitter below.
    setEnabled(A);
    if (FGestionActivation)
        FTransmetteur.MAJActivationDesDescandants(A);
}

void TKorCustomGroupBox::SetBorderWidth(int A)
{
    FBorderWidth = std::max(A, BorderWidthMinimum(int(FArrondi.LargeurBordure()), FArrondi.RayonCourbure()));
    MettreAJourMarges();
}

void TKorCustomGroupBox::SetCaption(const QString& A)
{
    FCaption = A;
    update();
}

void TKorCustomGroupBox::MettreAJourMarges()
{
    // With a caption 14 pixels high and a border width of 10, the top margin is 24 and the others
    // are 10.
    setContentsMargins(FBorderWidth, HautClient(), FBorderWidth, FBorderWidth);
    update();
}

void TKorCustomGroupBox::changeEvent(QEvent* AEvent)
{
    // The caption's height comes from the font, so the top margin must follow it.
    if (AEvent->type() == QEvent::FontChange)
        MettreAJourMarges();
    if (AEvent->type() == QEvent::EnabledChange || AEvent->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(AEvent);
}

void TKorCustomGroupBox::resizeEvent(QResizeEvent* AEvent)
{
    FArrondi.SetMAJRegion(true);
    QWidget::resizeEvent(AEvent);
}

void TKorCustomGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor fond = palette().color(backgroundRole());
    const int ch = HauteurCaption();
    p.fillRect(QRect(0, 0, width(), ch + FBorderWidth), fond);
    // The box's top line runs 3 pixels below the caption's middle: for a caption 14 high it lies
    // at y = 10.
    const int haut = ch / 2 + 3;
    FArrondi.SetMAJRegion(true);
    // The region's right and bottom are inclusive: the last column and row
    // of the box carry the border.
    FArrondi.AppliquerArrondis(false, &p, FRegion, QRect(0, haut, width() - 1, height() - haut - 1), true);
    const QString c = Caption();
    // A check-box group stops here, since its child widget draws the caption.
    if (c.isEmpty() || dynamic_cast<TKorCustomCheckBoxGroupBox*>(this))
        return;
    const int largeur = fontMetrics().horizontalAdvance(c);
    const QRect r(layoutDirection() == Qt::RightToLeft ? width() - largeur : 0, 0, largeur, ch);
    // Erases the border line behind the text, so it must come after the border is drawn.
    p.fillRect(r, fond);
    p.setPen(isEnabled() ? QColor(Qt::black) : VersQColor(FCouleurCaptionDesactive));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, c);
}

// ------------------------------------------------------------ skinned

TKorSkinGroupBox::TKorSkinGroupBox(QWidget* AOwner) : TKorCustomGroupBox(AOwner), FSkinnable(this)
{
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) {
        const TColor c = s->SkinJeuxCouleurs().CouleurMoyen1;
        // Both states get the same colour, so the border does not change when the control becomes
        // active.
        FArrondi.GetCouleurBordure().SetCouleurActive(c);
        FArrondi.GetCouleurBordure().SetCouleurInactive(c);
        if (FSkinnable.UseSkinFont())
            AppliquerPoliceSkin(this, s, 4);
        update();
    });
}

bool TKorSkinGroupBox::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return TKorCustomGroupBox::ChercherInterfaceControle(iid, obj) || FSkinnable.QueryInterface(iid, obj) == S_OK;
}

void TKorSkinGroupBox::SetParent(QWidget* AParent)
{
    setParent(AParent);
    FSkinnable.InitSiNecessaire();
}

void TKorSkinGroupBox::paintEvent(QPaintEvent* AEvent)
{
    // Done before drawing, so that colours set by the skin handler already count in this painting.
    FSkinnable.InitSiNecessaire();
    TKorCustomGroupBox::paintEvent(AEvent);
}

// ------------------------------------------------------------ check box

TKorCustomCheckBoxGroupBox::TKorCustomCheckBoxGroupBox(QWidget* AOwner)
    : TKorCustomGroupBox(AOwner), FCheckBox(new TKorCustomCheckBox(this))
{
    FCheckBox->setFocusPolicy(Qt::NoFocus);
    FCheckBox->setFont(font());
    FCheckBox->SetParentColor(true);
    FCheckBox->OnClick = [this](QObject*) {
        if (OnCBClick)
            OnCBClick(this);
    };
    FCheckBox->SetCaption(objectName());
    // The box sizes itself (caption, font): it is placed again each time.
    FCheckBox->installEventFilter(this);
    // The filter sees later resizes only, so the size the check box already has is dealt with
    // here.
    PlacerCheckBox();
    MettreAJourMarges();
}

void TKorCustomCheckBoxGroupBox::SetCaption(const QString& A)
{
    // The text is kept in the check box, where Caption reads it back, and not in the base class's
    // field.
    FCheckBox->SetCaption(A);
    PlacerCheckBox();
    MettreAJourMarges();
}

void TKorCustomCheckBoxGroupBox::SetTag(int A)
{
    FTag = A;
    FCheckBox->setProperty("Tag", A);
}

int TKorCustomCheckBoxGroupBox::HautClient() const
{
    // A check box reaching below the caption pushes the children down.
    if (!FCheckBox)
        return TKorCustomGroupBox::HautClient();
    // PlacerCheckBox moves the box up by the legend's top, so its bottom edge lies at this height.
    // With a box 20 high, a legend starting at 2 and a caption of 14, it ends at 18 and the
    // children start 4 pixels lower.
    const int bas = FCheckBox->height() - FCheckBox->ZoneLegende().top();
    return TKorCustomGroupBox::HautClient() + std::max(0, bas - HauteurCaption());
}

void TKorCustomCheckBoxGroupBox::PlacerCheckBox()
{
    // Its caption stands where a plain group's does, its text's top at the
    // box's top, and the frame line resumes where the text ends.
    const QRect t = FCheckBox->ZoneLegende();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    FCheckBox->move(rtl ? width() - FCheckBox->width() : 0, -t.top());
    // The mask cuts the widget off where its text ends, so the group's border shows beyond it.
    // QRect::right() is the last column inside, hence the + 1 to make a width.
    FCheckBox->setMask(rtl ? QRegion(t.left(), 0, FCheckBox->width() - t.left(), FCheckBox->height())
                           : QRegion(0, 0, t.right() + 1, FCheckBox->height()));
    FCheckBox->raise();
}

bool TKorCustomCheckBoxGroupBox::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    // PlacerCheckBox moves and masks the box without resizing it, so this does not set itself off
    // again.
    if (AObjet == FCheckBox && AEvent->type() == QEvent::Resize) {
        PlacerCheckBox();
        MettreAJourMarges();
    }
    return TKorCustomGroupBox::eventFilter(AObjet, AEvent);
}

void TKorCustomCheckBoxGroupBox::resizeEvent(QResizeEvent* AEvent)
{
    TKorCustomGroupBox::resizeEvent(AEvent);
    // In a right-to-left layout the check box's position depends on the group's width.
    PlacerCheckBox();
}

TKorSkinCheckBoxGroupBox::TKorSkinCheckBoxGroupBox(QWidget* AOwner)
    : TKorCustomCheckBoxGroupBox(AOwner), FSkinnable(this)
{
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) {
        const TJeuxCouleurs& j = s->SkinJeuxCouleurs();
        QPalette pal = palette();
        pal.setColor(QPalette::Window, VersQColor(j.CouleurLight));
        setPalette(pal);
        SetCBCouleurs(j.CouleurFoncee, j.CouleurMoyen1);
        FArrondi.GetCouleurBordure().SetCouleurActive(j.CouleurMoyen1);
        FArrondi.GetCouleurBordure().SetCouleurInactive(j.CouleurMoyen1);
        if (FSkinnable.UseSkinFont()) {
            AppliquerPoliceSkin(this, s, 1);
            // The check box was given a font of its own at creation, so the new one is set on it
            // explicitly.
            CheckBox()->setFont(font());
        }
        update();
    });
}

bool TKorSkinCheckBoxGroupBox::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return TKorCustomGroupBox::ChercherInterfaceControle(iid, obj) || FSkinnable.QueryInterface(iid, obj) == S_OK;
}

void TKorSkinCheckBoxGroupBox::paintEvent(QPaintEvent* AEvent)
{
    // This class has no SetParent of its own, so painting is where it asks for its skin.
    FSkinnable.InitSiNecessaire();
    TKorCustomCheckBoxGroupBox::paintEvent(AEvent);
}

} // namespace sorv
