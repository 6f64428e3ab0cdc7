/*
 * Draws and runs a two- or three-state box in three layers: a base with state, caption, input and
 * off-screen painting, a check box that adds the toggle, the size and the drawing, and a skinned
 * version that takes colours and a font from a skin. Mouse, keyboard and mnemonic all end in
 * Click, which goes through Basculer to SetState and so to OnClick. Painting fills an image with
 * the background, lets Peindre draw over it and copies the result to the widget. Changes of
 * caption, font or wrapping go through Retailler, which holds back during construction and
 * loading.
 */
#include "ui/buttons/CheckBox.h"

#include "ui/draw/DessinerObjet.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QTabWidget>

namespace sorv {

// Does nothing on a null control, a null skin or a position past the last font, so callers need
// not check how many fonts the skin has.
void AppliquerPoliceSkin(QWidget* AControl, TKorbsSkinData* ASkin, uint8_t APosition)
{
    if (!AControl || !ASkin || APosition >= ASkin->NombrePolices())
        return;
    const TPolice& pol = ASkin->GetPolice(APosition);
    QFont f = AControl->font();
    if (f.family() != pol.Font.family())
        f.setFamily(pol.Font.family());
    // QFont gives -1 as the point size of a font sized in pixels, and setPointSize refuses values
    // of zero or less; the control then keeps its own size.
    if (f.pointSize() != pol.Font.pointSize() && pol.Font.pointSize() > 0)
        f.setPointSize(pol.Font.pointSize());
    f.setBold(pol.Font.bold());
    f.setItalic(pol.Font.italic());
    f.setUnderline(pol.Font.underline());
    f.setStrikeOut(pol.Font.strikeOut());
    // Setting a font sends a FontChange event, which makes a check box recompute its size, so an
    // equal font is not set again.
    if (f != AControl->font())
        AControl->setFont(f);
    // The active and inactive text only: a disabled control and the labels
    // inside it keep the greyed look.
    QPalette pal = AControl->palette();
    const QColor couleur = VersQColor(pol.Color);
    if (pal.color(QPalette::Active, QPalette::WindowText) != couleur ||
        pal.color(QPalette::Inactive, QPalette::WindowText) != couleur) {
        pal.setColor(QPalette::Active, QPalette::WindowText, couleur);
        pal.setColor(QPalette::Inactive, QPalette::WindowText, couleur);
        AControl->setPalette(pal);
    }
}

// FConstruction is still true here and must stay so: setFont can send a FontChange that reaches
// Retailler, and AjusterTaille is pure virtual until the derived class is built.
TKorCustomCBRB::TKorCustomCBRB(QWidget* AOwner) : QWidget(AOwner)
{
    resize(93, 17);
    setFocusPolicy(Qt::StrongFocus);
    QWidget::setFont(QFont(NomPoliceArial, 8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

TColor TKorCustomCBRB::Color() const
{
    // Read afresh at each call, so a change in the parent's palette shows at the next paint.
    // Without a parent, FColor is used even when ParentColor is set.
    if (FParentColor && parentWidget())
        return DeQColor(parentWidget()->palette().color(parentWidget()->backgroundRole()));
    return FColor;
}

void TKorCustomCBRB::SetColor(TColor A)
{
    FColor = A;
    // Without this, Color() would go on returning the parent's colour and the new one would not
    // show.
    FParentColor = false;
    update();
}

void TKorCustomCBRB::SetParentColor(bool A)
{
    FParentColor = A;
    update();
}

void TKorCustomCBRB::SetCouleurs(TColor ACoche, TColor AEnfonce)
{
    CouleurCoche = ACoche;
    CouleurEnfonce = AEnfonce;
    update();
}

void TKorCustomCBRB::Notifier()
{
    if (!FEnLecture && OnClick)
        OnClick(this);
}

// There is no comparison with the current state: giving the same state again still repaints and
// notifies. A grayed box counts as not checked.
void TKorCustomCBRB::SetState(TCheckBoxState S)
{
    FState = S;
    FChecked = S == TCheckBoxState::cbChecked;
    update();
    Notifier();
}

void TKorCustomCBRB::SetChecked(bool B)
{
    // A grayed box already has FChecked false, so SetChecked(false) would look like no change; the
    // second test lets it through and the box becomes unchecked.
    if (B == FChecked && FState != TCheckBoxState::cbGrayed)
        return;
    FChecked = B;
    FState = B ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
    update();
    Notifier();
}

void TKorCustomCBRB::SetCaption(const QString& A)
{
    FCaption = A;
    // The old mnemonic is released first, otherwise its key would go on toggling the box after the
    // caption has changed. An id of 0 means that no shortcut is held.
    if (FShortcutId)
        releaseShortcut(FShortcutId);
    FShortcutId = 0;
    const QKeySequence k = QKeySequence::mnemonic(A);
    if (!k.isEmpty())
        FShortcutId = grabShortcut(k);
    Retailler();
    update();
}

void TKorCustomCBRB::SetAutoSize(bool A)
{
    FAutoSize = A;
    Retailler();
}

void TKorCustomCBRB::SetWordWrap(bool A)
{
    FWordWrap = A;
    Retailler();
    update();
}

void TKorCustomCBRB::SetTransparent(bool A)
{
    FTransparent = A;
    update();
}

void TKorCustomCBRB::SetFont(const QFont& AFont)
{
    setFont(AFont);
}

void TKorCustomCBRB::SetEnLecture(bool A)
{
    // Only the passage from loading to not loading resizes. FEnLecture is stored before the call
    // because Retailler returns at once while it is set.
    const bool fin = FEnLecture && !A;
    FEnLecture = A;
    if (fin)
        Retailler();
}

void TKorCustomCBRB::Retailler()
{
    if (FEnLecture || FConstruction || !FAutoSize)
        return;
    AjusterTaille();
    update();
}

// Drops each '&' that has a character after it and keeps that character: "&Oui" gives "Oui", "A &&
// B" gives "A & B", and a lone '&' at the end stays.
QString TKorCustomCBRB::TexteAffiche() const
{
    QString r;
    for (int i = 0; i < FCaption.size(); ++i) {
        if (FCaption[i] == QLatin1Char('&') && i + 1 < FCaption.size())
            ++i;
        r += FCaption[i];
    }
    return r;
}

void TKorCustomCBRB::Click()
{
    if (isEnabled())
        Basculer();
    update();
}

void TKorCustomCBRB::PeindreFond(QPainter& p)
{
    if (FTransparent) {
        // A box on a tab page takes the page control's background.
        QWidget* parent = parentWidget();
        // In a QTabWidget the page sits in an inner stacked widget, so the tab widget is the
        // page's grandparent, two levels above this control's parent.
        if (parent && parent->parentWidget() && qobject_cast<QTabWidget*>(parent->parentWidget()->parentWidget())) {
            p.fillRect(rect(), parent->palette().color(parent->backgroundRole()));
            return;
        }
        TKorDessinerObjet::DoTrans(&p, this, true);
    } else {
        p.fillRect(rect(), VersQColor(Color()));
    }
}

QImage TKorCustomCBRB::Rendu()
{
    QImage img(size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // If painting the background leads back to this control, the nested call gets a plain white
    // image instead of recursing without end.
    if (FEnPeinture)
        return img;
    FEnPeinture = true;
    QPainter p(&img);
    p.setFont(font());
    PeindreFond(p);
    Peindre(p);
    p.end();
    FEnPeinture = false;
    return img;
}

void TKorCustomCBRB::paintEvent(QPaintEvent*)
{
    if (FEnPeinture || width() <= 0 || height() <= 0)
        return;
    const QImage img = Rendu();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

void TKorCustomCBRB::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    // The base handler is not called, so the event stays accepted and Qt sends the matching
    // release here even when the pointer has left the box.
    FEnfonce = true;
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
    update();
}

void TKorCustomCBRB::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    // Reads and clears the flag in one step. A release outside the box ends the pressed look
    // without toggling, and a release with no press before it does nothing.
    const bool etaitEnfonce = std::exchange(FEnfonce, false);
    update();
    if (etaitEnfonce && rect().contains(AEvent->position().toPoint()))
        Click();
}

void TKorCustomCBRB::keyReleaseEvent(QKeyEvent* AEvent)
{
    // A held key sends repeated releases marked as auto-repeat; skipping them gives one toggle for
    // each real key stroke.
    if ((AEvent->key() == Qt::Key_Space || AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) &&
        !AEvent->isAutoRepeat() && hasFocus() && isEnabled()) {
        update();
        Click();
        return;
    }
    QWidget::keyReleaseEvent(AEvent);
}

void TKorCustomCBRB::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    update();
}

void TKorCustomCBRB::focusOutEvent(QFocusEvent* AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}

bool TKorCustomCBRB::event(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(AEvent)->shortcutId() == FShortcutId) {
        if (!isEnabled())
            return false;
        if (focusPolicy() != Qt::NoFocus)
            setFocus(Qt::ShortcutFocusReason);
        Click();
        return true;
    }
    // SetFont relies on this: it only calls setFont, and the new size follows from the event.
    if (AEvent->type() == QEvent::FontChange)
        Retailler();
    return QWidget::event(AEvent);
}

// ------------------------------------------------------------ check box

TKorCustomCheckBox::TKorCustomCheckBox(QWidget* AOwner) : TKorCustomCBRB(AOwner)
{
    // From here AjusterTaille can be called. Nothing resizes at this point, so the box keeps its
    // initial 93 by 17 until a caption, font or option changes.
    FConstruction = false;
}

void TKorCustomCheckBox::Basculer()
{
    SetState(EtatSuivantCheckBox(FState, AllowGrayed()));
}

void TKorCustomCheckBox::AjusterTaille()
{
    const QFontMetrics fm = fontMetrics();
    const QString t = TexteAffiche();
    const bool vide = t.isEmpty();
    int h = HauteurW(), w;
    if (!WordWrap()) {
        w = fm.horizontalAdvance(t);
    } else {
        // With wrapping the width is kept and only the height follows the text. The margins taken
        // off here are put back by TailleAutoCheckBox: a width of 93 leaves 93 - 11 - 14 = 68 for
        // the text, and 68 + 11 + 14 is 93 again.
        w = width() + (vide ? 12 : 0) - LargeurBoite - 14;
        // The bounding height of an empty text is not a full line, so one line is the minimum.
        h = std::max(fm.boundingRect(QRect(0, 0, std::max(w, 1), 10000), Qt::TextWordWrap, t).height(), HauteurW());
    }
    resize(TailleAutoCheckBox(h, w, vide, LargeurBoite, HauteurBoite));
}

QRect TKorCustomCheckBox::ZoneLegende() const
{
    const int th = HauteurW(), H = height();
    // Centres one line: a height of 20 and a line of 14 give 3. When the line does not fit, the
    // text starts at 1.
    const int y = th < H ? (H - th) / 2 : 1;
    const int largeur = fontMetrics().horizontalAdvance(TexteAffiche());
    const int x = DroiteAGauche() ? width() - LargeurBoite - 6 - largeur : LargeurBoite + 6;
    return QRect(x, y, largeur, th);
}

void TKorCustomCheckBox::Peindre(QPainter& p)
{
    const bool actif = isEnabled();
    const bool rtl = DroiteAGauche();
    const int W = width(), H = height();
    const int a = HautBoiteCheckBox(HauteurW(), HauteurBoite);
    // Corners as (left, top)-(right, bottom), right and bottom excluded.
    auto zone = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    const QRect cadre = rtl ? zone(W - LargeurBoite - 1, a, W - 1, a + HauteurBoite)
                            : zone(1, a, LargeurBoite + 1, a + HauteurBoite);
    // The 9 by 9 area within the 11 by 11 frame, so filling it leaves the outline intact.
    const QRect dedans = rtl ? zone(W - LargeurBoite, a + 1, W - 2, a + HauteurBoite - 1)
                             : zone(2, a + 1, LargeurBoite, a + HauteurBoite - 1);
    // The frame is a one-pixel outline.
    const QColor couleurCadre = VersQColor(actif ? CouleurCadre : CouleurDesactive);
    p.fillRect(cadre.left(), cadre.top(), cadre.width(), 1, couleurCadre);
    // QRect::bottom() and right() are the last row and column inside the rectangle, so these lines
    // stay within the frame.
    p.fillRect(cadre.left(), cadre.bottom(), cadre.width(), 1, couleurCadre);
    p.fillRect(cadre.left(), cadre.top(), 1, cadre.height(), couleurCadre);
    p.fillRect(cadre.right(), cadre.top(), 1, cadre.height(), couleurCadre);
    // The pressed colour comes before the disabled test. A disabled box that is not pressed gets
    // no fill and shows the control's background.
    if (Enfonce())
        p.fillRect(dedans, VersQColor(CouleurEnfonce));
    else if (actif)
        p.fillRect(dedans, VersQColor(CouleurBoite));
    if (FState != TCheckBoxState::cbUnchecked) {
        // Centres the tick in the frame: (11 - 7) / 2 + 1 = 3, so it covers columns 3 to 9 of a
        // frame on columns 1 to 11.
        const int gx = rtl ? W - LargeurBoite - 1 + (LargeurBoite - LargeurCoche) / 2
                           : (LargeurBoite - LargeurCoche) / 2 + 1;
        const QRect coche(gx, a + (HauteurBoite - HauteurCoche) / 2, LargeurCoche, HauteurCoche);
        const TColor c = actif ? CouleurCoche : CouleurDesactive;
        if (FState == TCheckBoxState::cbChecked) {
            p.fillRect(coche, VersQColor(c));
        } else {
            // The hatching goes into a transparent picture first, so the box's fill shows wherever
            // no line is drawn.
            QImage img(coche.size(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            TKorDessinerObjet::DessinerHachures(img, img.rect(), 3, 1, c);
            p.drawImage(coche.topLeft(), img);
        }
    }
    const QString t = TexteAffiche();
    const int th = HauteurW();
    const int y = ZoneLegende().top();
    const QRect rt = rtl ? zone(6, y, W - LargeurBoite - 6, H - 1) : zone(LargeurBoite + 6, y, W - 6, H - 1);
    p.setPen(actif ? palette().color(QPalette::WindowText) : VersQColor(CouleurDesactive));
    p.drawText(rt, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | (WordWrap() ? Qt::TextWordWrap : 0), t);
    if (focusPolicy() != Qt::NoFocus && hasFocus()) {
        const QRect f = RectFocusCheckBox(W, H, th, fontMetrics().horizontalAdvance(t), t.isEmpty(), LargeurBoite,
                                          HauteurBoite, rtl);
        TKorDessinerObjet::DessinerRectanglePointille(&p, f.left(), f.top(), f.right(), f.bottom(), clBlack, true);
    }
}

// ------------------------------------------------------------ skinned

TKorSkinCheckBox::TKorSkinCheckBox(QWidget* AOwner) : TKorCustomCheckBox(AOwner), FSkinnable(this)
{
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) { InitSkin(s); });
}

void TKorSkinCheckBox::InitSkin(TKorbsSkinData* ASkin)
{
    const TJeuxCouleurs& j = ASkin->SkinJeuxCouleurs();
    // SetColor switches ParentColor off, so it is called only when the box does not follow its
    // parent; otherwise taking a skin would break that link.
    if (!ParentColor())
        SetColor(j.CouleurLight);
    CouleurCoche = j.CouleurFoncee;
    CouleurEnfonce = j.CouleurMoyen1;
    if (FSkinnable.UseSkinFont())
        AppliquerPoliceSkin(this, ASkin, 1);
    update();
}

void TKorSkinCheckBox::paintEvent(QPaintEvent* AEvent)
{
    // Must come before the base paints, so that colours set by InitSkin already serve for this
    // paint.
    FSkinnable.InitSiNecessaire();
    TKorCustomCheckBox::paintEvent(AEvent);
}

} // namespace sorv
