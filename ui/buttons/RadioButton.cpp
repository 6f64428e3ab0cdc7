/*
 * Paints the radio button, sizes it to its text and unchecks the siblings that share its
 * GroupeIndex. State changes meet in SetChecked, which settles the whole group before it notifies.
 * The skinned variant takes its colours and font from the skin data and then paints through the
 * same code.
 */
#include "ui/buttons/RadioButton.h"

#include "ui/draw/DessinerObjet.h"

#include <QApplication>
#include <QFocusEvent>

#include <typeinfo>
#include <QPainter>

namespace sorv {

TKorCustomRadioButton::TKorCustomRadioButton(QWidget* AOwner) : TKorCustomCBRB(AOwner)
{
    FConstruction = false;
    // Moving the focus from a plain radio button of this class (arrows, tab)
    // selects the focused one; focus from any other control does not.
    FConnexionFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* AAncien, QWidget* ANouveau) {
        // typeid compares the exact type, so focus coming from a derived class such as
        // TKorSkinRadioButton does not click this button.
        if (ANouveau == this && AAncien && typeid(*AAncien) == typeid(TKorCustomRadioButton))
            Click();
    });
}

void TKorCustomRadioButton::SetChecked(bool B)
{
    // Setting the same value again ends here, without a second notification.
    if (B == FChecked)
        return;
    FChecked = B;
    FState = B ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
    update();
    if (!B)
        return;
    // The checked button becomes the group's tab stop and the others accept focus by click, so Tab
    // enters the group at the current choice.
    setFocusPolicy(Qt::StrongFocus);
    if (QWidget* p = parentWidget())
        for (QObject* o : p->children())
            if (auto* r = dynamic_cast<TKorCustomRadioButton*>(o); r && r != this && r->FGroupeIndex == FGroupeIndex) {
                // This nested call returns before its own sibling loop, since it passes false; the
                // recursion is one level deep and the unchecked buttons do not notify.
                r->SetChecked(false);
                r->setFocusPolicy(Qt::ClickFocus);
            }
    // Comes last, so that a handler finds the group already settled.
    Notifier();
}

void TKorCustomRadioButton::AjusterTaille()
{
    const QFontMetrics fm = fontMetrics();
    const QString t = TexteAffiche();
    int T = fm.horizontalAdvance(t);
    // Wrapped text is measured in the room beside the circle: a width of 100 leaves 100 - 11 - 12
    // = 77 pixels, and the floor of 1 covers narrower controls.
    if (WordWrap())
        T = fm.boundingRect(QRect(0, 0, std::max(width() - Diametre - 12, 1), 10000), Qt::TextWordWrap, t).width();
    resize(TailleAutoRadio(HauteurW(), T, Diametre));
}

void TKorCustomRadioButton::Peindre(QPainter& p)
{
    const bool actif = isEnabled();
    const bool rtl = DroiteAGauche();
    const int W = width(), H = height(), h = HauteurW();
    const int top = (h + 6 - Diametre) / 2;
    const int left = rtl ? W - Diametre - 1 : 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(VersQColor(actif ? CouleurCadre : CouleurDesactive));
    p.setBrush(Enfonce() ? VersQColor(CouleurEnfonce) : actif ? VersQColor(CouleurBoite) : QBrush(Qt::NoBrush));
    // The one-pixel pen adds a pixel to the rectangle, so 10 gives a circle 11 pixels across.
    p.drawEllipse(QRect(left, top, Diametre - 1, Diametre - 1));
    if (FChecked) {
        // (11 - 5) / 2 = 3 pixels of ring remain on either side of the dot, which is filled
        // without a pen and so keeps its 5 pixels.
        const int d = (Diametre - DiametrePoint) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(VersQColor(actif ? CouleurCoche : CouleurDesactive));
        p.drawEllipse(QRect(left + d, top + d, DiametrePoint, DiametrePoint));
    }
    p.restore();
    const QString t = TexteAffiche();
    const int y = std::max(1, (H - h) / 2);
    // The two cases mirror each other: at width 100 the text spans 17 to 93, or 6 to 82 from right
    // to left.
    const QRect rt = rtl ? QRect(QPoint(6, y), QPoint(W - Diametre - 6 - 1, H - 1))
                         : QRect(QPoint(Diametre + 6, y), QPoint(W - 6 - 1, H - 1));
    QColor c = palette().color(QPalette::WindowText);
    if (!actif)
        c = VersQColor(rtl ? CouleurDesactive : CouleurCadre);
    p.setPen(c);
    p.drawText(rt, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | (WordWrap() ? Qt::TextWordWrap : 0), t);
    if (hasFocus())
        TKorDessinerObjet::DessinerRectanglePointille(&p, rt.left() - 2, rt.top(), rt.right() + 1,
                                                      std::min(rt.bottom(), rt.top() + h), clBlack, true);
}

TKorSkinRadioButton::TKorSkinRadioButton(QWidget* AOwner) : TKorCustomRadioButton(AOwner), FSkinnable(this)
{
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) {
        const TJeuxCouleurs& j = s->SkinJeuxCouleurs();
        if (!ParentColor())
            SetColor(j.CouleurLight);
        CouleurCoche = j.CouleurFoncee;
        if (FSkinnable.UseSkinFont())
            AppliquerPoliceSkin(this, s, 0);
        update();
    });
}

void TKorSkinRadioButton::paintEvent(QPaintEvent* AEvent)
{
    // Runs before painting, because the skin callback sets the colours and font that the base
    // class paints with.
    FSkinnable.InitSiNecessaire();
    TKorCustomRadioButton::paintEvent(AEvent);
}

} // namespace sorv
