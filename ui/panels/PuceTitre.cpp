/*
 * Draws a skinned rounded panel, a label clipped to its margins and a bullet title. Setters store
 * a value and request an update, so the drawing happens later in paintEvent. The bullet title is
 * composed off screen by Rendu, which asks the virtual LargeurPuce, HauteurPuce and GraphiquePuce
 * for its bullet; the skinned subclass answers them from the skin. Skin colours arrive through the
 * callback given to FSkinnable, and the skinned controls trigger that initialisation before their
 * base class paints.
 */
#include "ui/panels/PuceTitre.h"

#include "ui/buttons/CheckBox.h"
#include "ui/draw/DessinerObjet.h"

#include <QPainter>

namespace sorv {

// ------------------------------------------------------------ rounded panel

TKorSkinPanelArrondi::TKorSkinPanelArrondi(QWidget* AOwner) : TKorCustomPanelArrondi(AOwner), FSkinnable(this)
{
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) {
        const TJeuxCouleurs& j = s->SkinJeuxCouleurs();
        SetColor(VersQColor(j.CouleurLight));
        Arrondi().GetCouleurBordure().SetCouleurActive(j.CouleurFoncee);
        Arrondi().GetCouleurBordure().SetCouleurInactive(j.CouleurFoncee);
        update();
    });
}

bool TKorSkinPanelArrondi::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    // The base class answers first; the skin interface is consulted only for what it does not
    // know.
    return TKorCustomPanelArrondi::ChercherInterfaceControle(iid, obj) || FSkinnable.QueryInterface(iid, obj) == S_OK;
}

void TKorSkinPanelArrondi::paintEvent(QPaintEvent* AEvent)
{
    FSkinnable.InitSiNecessaire();
    TKorCustomPanelArrondi::paintEvent(AEvent);
}

// ------------------------------------------------------------ margin label

void TKorMarges::Set(int AIndex, int AValeur)
{
    // The mask keeps the index within the four values: 0 top, 1 left, 2 bottom, 3 right, and 5
    // writes left again.
    FValeurs[AIndex & 3] = AValeur;
    if (FOwner)
        FOwner->update();
}

QRect TKorMarges::Restreindre(const QRect& r, const QSize& c) const
{
    const int l = std::max(r.left(), Left()), t = std::max(r.top(), Top());
    // Right and bottom are exclusive edges here, unlike QRect::right(). A client 100 wide with
    // margins 10 and 5 gives l = 10, rr = 95 and a width of 85; margins wider than the client give
    // 0, not a negative width.
    const int rr = std::min(r.left() + r.width(), c.width() - Right());
    const int b = std::min(r.top() + r.height(), c.height() - Bottom());
    return QRect(l, t, std::max(0, rr - l), std::max(0, b - t));
}

TKorCustomLabel::TKorCustomLabel(QWidget* AOwner) : QWidget(AOwner), FMarges(this) {}

void TKorCustomLabel::SetCaption(const QString& A)
{
    FCaption = A;
    update();
}

void TKorCustomLabel::SetAlignment(Qt::Alignment A)
{
    FAlignment = A;
    update();
}

void TKorCustomLabel::SetWordWrap(bool A)
{
    FWordWrap = A;
    update();
}

void TKorCustomLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Kept for RectTexte(), which therefore returns an empty rectangle until the first painting.
    FRectTexte = FMarges.Restreindre(rect(), size());
    p.setClipRect(FRectTexte);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(FRectTexte, int(FAlignment) | (FWordWrap ? Qt::TextWordWrap : 0), FCaption);
}

// ------------------------------------------------------------ bullet title

TKorCustomPuceTitre::TKorCustomPuceTitre(QWidget* AOwner) : QWidget(AOwner)
{
    QWidget::setFont(QFont(NomPoliceArial, 8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

void TKorCustomPuceTitre::SetCaption(const QString& A)
{
    FCaption = A;
    update();
}

void TKorCustomPuceTitre::SetVertAutoSize(bool A)
{
    FVertAutoSize = A;
    update();
}

void TKorCustomPuceTitre::SetCouleurTrait(TColor A)
{
    FCouleurTrait = A;
    update();
}

void TKorCustomPuceTitre::SetLargeurTrait(int A)
{
    FLargeurTrait = A;
    update();
}

void TKorCustomPuceTitre::SetPicture(const TBitmap& A)
{
    FPicture = A;
    update();
}

void TKorCustomPuceTitre::SetTransparent(bool A)
{
    FTransparent = A;
    update();
}

void TKorCustomPuceTitre::SetColor(TColor A)
{
    FColor = A;
    update();
}

QImage TKorCustomPuceTitre::Rendu()
{
    const QFontMetrics fm = fontMetrics();
    const int th = fm.height();
    const int tw = fm.horizontalAdvance(FCaption);
    // Has to precede the image, which takes its size from the widget. A bullet of 8 and a text
    // height of 14 give 17. Resizing only on a difference keeps a repaint from causing the next
    // one.
    if (FVertAutoSize) {
        const int h = std::max(HauteurPuce(), th) + 3;
        if (h != height())
            resize(width(), h);
    }
    QImage img(size(), QImage::Format_RGB32);
    if (width() <= 0 || height() <= 0)
        return img;
    QPainter p(&img);
    // A new QImage holds uninitialised pixels, so the background goes in before anything else.
    if (FTransparent)
        TKorDessinerObjet::DoTrans(&p, this, true);
    else
        p.fillRect(img.rect(), VersQColor(FColor));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const TRectsPuceTitre r =
        RectsPuceTitre(width(), height(), th, tw, LargeurPuce(), HauteurPuce(), FLargeurTrait, rtl);
    TBitmap puce = GraphiquePuce();
    if (!puce.Vide())
        p.drawPixmap(r.Puce.topLeft(), puce.VersPixmap());
    p.fillRect(r.Trait, VersQColor(FCouleurTrait));
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.Texte, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom | Qt::TextSingleLine, FCaption);
    return img;
}

void TKorCustomPuceTitre::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    // Rendu may resize the widget, so it runs before a painter is opened on it.
    const QImage img = Rendu();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

TKorSkinPuceTitre::TKorSkinPuceTitre(QWidget* AOwner) : TKorPuceTitre(AOwner), FSkinnable(this)
{
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) { AppliquerSkin(s); });
}

void TKorSkinPuceTitre::ChercherElement()
{
    // The flag is raised only once a skin with data is there: without one, the next call tries
    // again. A loaded skin lacking the element is not searched again until AppliquerSkin clears
    // the flag.
    if (FElementCherche)
        return;
    TKorbsSkinData* s = FSkinnable.KorSkinData();
    if (!s || s->Empty())
        return;
    FElementCherche = true;
    const auto& entrees = s->Entrees();
    for (size_t i = 0; i < entrees.size(); ++i) {
        const TbsSkinEntree& e = entrees[i];
        // The name ignores case but the kind must be exactly "bullet"; the first match wins.
        if (e.Nom.compare(FNomElement, Qt::CaseInsensitive) != 0 || e.Genre != QLatin1String("bullet"))
            continue;
        FIndiceElement = int(i);
        FRectElement = e.Rect(QStringLiteral("normal"));
        FCouleurTransparente = e.CouleurTransparente;
        // Borrowed from the skin data and never freed here, so it must not outlive that skin.
        FImageSkin = s->ImageEntree(e);
        return;
    }
}

int TKorSkinPuceTitre::LargeurPuce()
{
    ChercherElement();
    // 8 is the side of the grey disc that GraphiquePuce draws when the skin has no element.
    return FIndiceElement >= 0 ? FRectElement.width() : 8;
}

int TKorSkinPuceTitre::HauteurPuce()
{
    ChercherElement();
    return FIndiceElement >= 0 ? FRectElement.height() : 8;
}

TBitmap TKorSkinPuceTitre::GraphiquePuce()
{
    const int w = LargeurPuce(), h = HauteurPuce();
    TBitmap b;
    if (FIndiceElement < 0 || !FImageSkin || FRectElement.isEmpty()) {
        QImage img(w, h, QImage::Format_RGB32);
        // The disc is drawn without antialiasing, so the picture holds just grey and fuchsia, with
        // no blended edge pixels.
        img.fill(VersQColor(clFuchsia));
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(VersQColor(0xB3B3B3));
        p.drawEllipse(0, 0, w, h);
        // The painter must let go of the image before it is copied into the bitmap.
        p.end();
        b = TBitmap(img);
        b.Transparent = true;
    } else {
        b = TBitmap(FImageSkin->Image.copy(FRectElement));
        // A colour of 0 means no transparency, so that value cannot itself be the transparent
        // colour.
        b.Transparent = FCouleurTransparente != 0;
        b.TransparentColor = FCouleurTransparente;
    }
    // Picture() thus returns the last bullet produced, and a picture given through SetPicture is
    // replaced at the next rendering.
    FPicture = b;
    return b;
}

void TKorSkinPuceTitre::AppliquerSkin(TKorbsSkinData* ASkin)
{
    // Everything found in the previous skin is dropped before the new search; otherwise the raised
    // flag would end it at once and the old image pointer would stay in use.
    FElementCherche = false;
    FIndiceElement = -1;
    FImageSkin = nullptr;
    ChercherElement();
    const TJeuxCouleurs& j = ASkin->SkinJeuxCouleurs();
    SetColor(j.CouleurLight);
    SetCouleurTrait(j.CouleurMoyen1);
    if (FSkinnable.UseSkinFont())
        AppliquerPoliceSkin(this, ASkin, 2);
}

void TKorSkinPuceTitre::paintEvent(QPaintEvent* AEvent)
{
    FSkinnable.InitSiNecessaire();
    // Covers a skin whose data became available after an earlier search had found none.
    ChercherElement();
    TKorPuceTitre::paintEvent(AEvent);
}

} // namespace sorv
