/*
 * Measures, paints and shows the owner-drawn pop-up menus. A proxy style feeds the menu's own
 * sizes into QMenu's layout, and paintEvent hands the resulting rectangles one by one to
 * TDessinItemMenu. The look lives in each menu's FStyle: writing it through Style() repaints
 * nothing and leaves the sub-menus as they were until TransmettreStyle copies it down, which
 * showEvent also does. The window mask and the frame contour depend on both size and look, so they
 * are made again on resize and on show. Popup runs the opening hook, places the menu, blocks in
 * Suivre until it closes, then calls the closing hook.
 */
#include "ui/menus/KorPopupMenu.h"

#include "core/services/FinApplicationIntf.h"

#include "ui/contracts/Skinnable.h"
#include "ui/draw/DessinerObjet.h"

#include <QActionEvent>
#include <QApplication>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>

namespace sorv {

// Gives the menu's own measures to QMenu's layout.
class TKorMenuDessine::TStyleMesure : public QProxyStyle {
public:
    explicit TStyleMesure(TKorMenuDessine* AMenu) : FMenu(AMenu) {}

    // QMenu asks for one size per item. The heights leave out the 4 extra pixels of a first item,
    // because the contents margins set in the constructor already reserve them; adding them here
    // would count them twice. HauteurMesuree, which answers callers directly, does include them.
    QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ATaille,
                           const QWidget* AWidget) const override
    {
        if (AType != CT_MenuItem || !FMenu)
            return QProxyStyle::sizeFromContents(AType, AOption, ATaille, AWidget);
        const auto* opt = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
        const TStyleMenu& s = FMenu->Style();
        // A separator has no caption, so its width is the bar plus the margin: with a BarWidth of
        // 10 and the base margin of 20 it asks for 30 pixels, and the captions decide the menu's
        // real width.
        if (!opt || opt->menuItemType == QStyleOptionMenuItem::Separator)
            return {TMenuUtilitaires::LargeurItem(0, 0, s.BarWidth, FMenu->MargeLargeur()),
                    TMenuUtilitaires::HauteurItem(s, true, false)};
        QString texte = opt->text;
        // The option's text carries the shortcut after a tab. It is cut off and the shortcut width
        // passed as 0 below, since QMenu adds the width of its shortcut column itself.
        const qsizetype tab = texte.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            texte = texte.left(tab);
        if (TMenuUtilitaires::EstSeparateur(texte))
            return {TMenuUtilitaires::LargeurItem(0, 0, s.BarWidth, FMenu->MargeLargeur()),
                    TMenuUtilitaires::HauteurItem(s, true, false)};
        const QFontMetrics fm(s.PoliceItems());
        const QFontMetrics fmTitre(s.FontMenuTitre);
        // The style option does not say which action it describes, so a title cannot be told from
        // a normal item here. Taking the wider of the two fonts leaves room for either.
        const int largeurTexte = std::max(fm.horizontalAdvance(QString(texte).remove(QLatin1Char('&'))),
                                          fmTitre.horizontalAdvance(QString(texte).remove(QLatin1Char('&'))));
        const bool colonne = !opt->icon.isNull() || opt->maxIconWidth > 0 || opt->menuHasCheckableItems;
        const int barre = TMenuUtilitaires::LargeurBarre(s.BarWidth, colonne ? 16 : 0);
        return {TMenuUtilitaires::LargeurItem(largeurTexte, 0, barre, FMenu->MargeLargeur()),
                TMenuUtilitaires::HauteurItem(s, false, false)};
    }

    // With these metrics at 0 the items span the menu from edge to edge, and the contents margins
    // alone decide the space above and below them. paintEvent and Dessiner count on exactly those
    // 4 and 7 pixels.
    int pixelMetric(PixelMetric AMetric, const QStyleOption* AOption, const QWidget* AWidget) const override
    {
        switch (AMetric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(AMetric, AOption, AWidget);
        }
    }

private:
    QPointer<TKorMenuDessine> FMenu;
};

// ---- TKorMenuDessine

void TMenuUtilitaires::Menu_SetItemEvent(TKorMenuDessine* AMenu, const TStyleMenu& AStyle)
{
    // A null menu is ignored. Otherwise the whole look is replaced, then passed on to the
    // sub-menus.
    if (!AMenu)
        return;
    AMenu->Style() = AStyle;
    AMenu->TransmettreStyle();
}

TKorMenuDessine::TKorMenuDessine(QWidget* AParent) : QMenu(AParent)
{
    auto* style = new TStyleMesure(this);
    // setStyle does not take ownership, so the style is made a child of the menu and deleted with
    // it.
    style->setParent(this);
    FStyleMesure = style;
    setStyle(style);
    // The 4 pixels above the first item and the 7 below the last one.
    setContentsMargins(0, 4, 0, 7);
}

TKorMenuDessine::~TKorMenuDessine()
{
    // The style goes with the menu: detach it first.
    setStyle(nullptr);
}

TKorMenuDessine* TKorMenuDessine::AjouterSousMenu(const QString& ATitre)
{
    // The virtual factory decides the class, so a sub-menu is of the kind its parent wants. The
    // new menu is a child of this one, which deletes it.
    TKorMenuDessine* sous = NouveauSousMenu();
    sous->setTitle(ATitre);
    CopierVers(sous);
    addMenu(sous);
    return sous;
}

void TKorMenuDessine::CopierVers(TKorMenuDessine* ASousMenu) const
{
    // Overwrites the sub-menu's whole look and its drawing callbacks. As this runs again each time
    // the parent is shown, a look set by hand on a sub-menu does not last. The opening and closing
    // hooks of TKorPopupMenu are not passed on.
    ASousMenu->FStyle = FStyle;
    ASousMenu->OnCustomText = OnCustomText;
    ASousMenu->OnCustomFontColorNonSelected = OnCustomFontColorNonSelected;
    ASousMenu->OnCustomStyleColorNonSelected = OnCustomStyleColorNonSelected;
    ASousMenu->setLayoutDirection(layoutDirection());
}

void TKorMenuDessine::TransmettreStyle()
{
    // Plain QMenu sub-menus fail the cast and keep their own look, as does everything below them.
    for (QAction* a : actions())
        if (auto* sous = dynamic_cast<TKorMenuDessine*>(a->menu())) {
            CopierVers(sous);
            sous->TransmettreStyle();
        }
    updateGeometry();
    update();
}

int TKorMenuDessine::HauteurMesuree(QAction* AItem) const
{
    // The first visible item measures 4 pixels more: 24 instead of 20 for a MenuItemHeight of 20.
    // An action that is not in this menu has index -1 and so is not taken as first.
    const bool premier = actions().indexOf(AItem) == TMenuUtilitaires::GetFirstVisibleMenuIndex(this);
    return TMenuUtilitaires::HauteurItem(FStyle, TMenuUtilitaires::Genre(AItem) == TGenreItemMenu::Separateur,
                                         premier);
}

int TKorMenuDessine::LargeurMesuree(QAction* AItem) const
{
    // Here the action is known, so a title is measured in its own font, and the shortcut's width
    // is part of the result. AItem must not be null.
    const QFontMetrics fm(TMenuUtilitaires::EstTitre(AItem) ? FStyle.FontMenuTitre : FStyle.PoliceItems());
    QString texte = AItem->text();
    QString raccourci = AItem->shortcut().toString(QKeySequence::NativeText);
    texte.remove(QLatin1Char('&'));
    bool colonne = false;
    for (const QAction* x : actions())
        colonne = colonne || !x->icon().isNull() || x->isCheckable();
    const int barre = TMenuUtilitaires::LargeurBarre(FStyle.BarWidth, colonne ? 16 : 0);
    return TMenuUtilitaires::LargeurItem(fm.horizontalAdvance(texte),
                                         raccourci.isEmpty() ? 0 : fm.horizontalAdvance(raccourci), barre,
                                         MargeLargeur());
}

void TKorMenuDessine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // One gradient over the whole window needs both a menu class that asks for it and a look with
    // Degrade. Dessiner is told so and then leaves the item backgrounds unpainted; otherwise the
    // plain fill below lies under what each item paints.
    const bool gradientFenetre = GradientFenetre() && FStyle.Degrade;
    if (gradientFenetre)
        TKorDessinerObjet::DrawGradient(&p, rect(), false, {FStyle.Color, FStyle.EndGradientColor});
    else
        p.fillRect(rect(), CouleurEffective(FStyle.Degrade ? FStyle.EndGradientColor : FStyle.Color));

    TDessinItemMenu dessin;
    dessin.Style = &FStyle;
    dessin.L2R = layoutDirection() != Qt::RightToLeft;
    dessin.GradientFenetre = gradientFenetre;
    dessin.OnCustomText = OnCustomText;
    dessin.OnCustomFontColorNonSelected = OnCustomFontColorNonSelected;
    dessin.OnCustomStyleColorNonSelected = OnCustomStyleColorNonSelected;
    const QList<QAction*> items = actions();
    const int premier = TMenuUtilitaires::GetFirstVisibleMenuIndex(this);
    const int dernier = TMenuUtilitaires::GetLastVisibleMenuIndex(this);
    for (int i = 0; i < items.size(); ++i) {
        QAction* a = items[i];
        if (!a->isVisible())
            continue;
        TItemADessiner item;
        item.Action = a;
        item.Rect = actionGeometry(a);
        item.Selectionne = a == activeAction();
        item.Premier = i == premier;
        item.Dernier = i == dernier;
        // How far the last item's background reaches below it. In a 200 pixel high menu the 7
        // pixel margin puts that item's bottom at 192, and 200 - 1 - 192 gives 7 again.
        item.ExtensionBas = GradientFenetre() ? height() - 1 - item.Rect.bottom() : 7;
        dessin.Dessiner(&p, item);
    }
    // The frame comes last because the items fill the full width and would cover it. Clipping to
    // the contour lets a single fill draw the rounded outline.
    if (FStyle.BordureFenetre) {
        p.setClipRegion(FContour);
        p.fillRect(rect(), CouleurEffective(FStyle.BorderColor));
    }
}

void TKorMenuDessine::AppliquerForme()
{
    // An empty region means a plain rectangle, either because the menu is not flat or because the
    // radius is 0. The old mask must then be cleared, and ContourForme outlines the full
    // rectangle.
    const QRegion region = FStyle.FlatMenu ? TMenuUtilitaires::RegionMenuPlat(size(), FStyle.RayonCourbure) : QRegion();
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
    FContour = TMenuUtilitaires::ContourForme(size(), region);
}

void TKorMenuDessine::resizeEvent(QResizeEvent* AEvent)
{
    QMenu::resizeEvent(AEvent);
    AppliquerForme();
}

void TKorMenuDessine::showEvent(QShowEvent* AEvent)
{
    // Changes made straight through Style() reach the sub-menus here. The shape is made again too,
    // since FlatMenu or the radius may have changed without any resize.
    TransmettreStyle();
    AppliquerForme();
    QMenu::showEvent(AEvent);
}

void TKorMenuDessine::actionEvent(QActionEvent* AEvent)
{
    QMenu::actionEvent(AEvent);
    // A sub-menu added later is drawn like the others.
    if (AEvent->type() == QEvent::ActionAdded)
        if (auto* sous = dynamic_cast<TKorMenuDessine*>(AEvent->action()->menu()))
            CopierVers(sous);
}

// ---- TKorPopupMenu

TKorPopupMenu::TKorPopupMenu(QWidget* AOwner) : TKorMenuDessine(AOwner) {}

TKorMenuDessine* TKorPopupMenu::NouveauSousMenu()
{
    // Also used by TKorSkinPopupMenu: its sub-menus look up no skin themselves and get their
    // colours by copy from the parent.
    return new TKorPopupMenu(this);
}

void AppliquerCouleursMenu(TStyleMenu& AStyle, const TKorCouleursMenu& ACouleurs)
{
    // Fonts, text colours, item heights and the corner radius are left as they were.
    AStyle.Degrade = ACouleurs.Degrade;
    AStyle.Color = ACouleurs.Color;
    AStyle.EndGradientColor = ACouleurs.EndGradientColor;
    AStyle.BarWidth = ACouleurs.BarWidth;
    AStyle.BarColor = ACouleurs.BarColor;
    AStyle.SelectedColor = ACouleurs.SelectedColor;
    AStyle.SelectedBorderColor = ACouleurs.SelectedBorderColor;
    AStyle.SeparatorColor = ACouleurs.SeparatorColor;
    AStyle.BorderColor = ACouleurs.BorderColor;
    AStyle.BordureFenetre = ACouleurs.BordureFenetre;
}

void TKorPopupMenu::AppliquerCouleurs(const TKorCouleursMenu& ACouleurs)
{
    AppliquerCouleursMenu(Style(), ACouleurs);
    TransmettreStyle();
}

namespace {

// Restores the application's menu animation and tells the menu closed,
// however the tracking ended.
struct FinPopup {
    // A guarded pointer, because a handler run during the menu loop may delete the menu; its
    // closing hook is then skipped.
    QPointer<TKorPopupMenu> Menu;
    bool Animation;
    ~FinPopup()
    {
        if (Animation)
            QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
        if (Menu && Menu->OnPopupClosed)
            Menu->OnPopupClosed(Menu);
    }
};

} // namespace

void TKorPopupMenu::Popup(int X, int Y)
{
    // Runs before anything is measured, so the handler may still add, hide or rename items.
    if (OnInitBeforePopup)
        OnInitBeforePopup(this);
    const bool animation = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    if (animation)
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    // Destroyed when Popup returns, after FEnAffichage has gone back to false, so OnPopupClosed
    // already sees EnAffichage() as false.
    FinPopup fin{this, animation};
    TransmettreStyle();
    QPoint point(X, Y);
    // Right to left, X is the menu's right edge: the left edge is worked out for the placement and
    // the width added back afterwards. With X = 100, a width of 200 and a monitor starting at 0,
    // the left edge -100 becomes 0 and the point handed on is 200. A point outside every screen is
    // used as it is.
    if (PositionnementLikeBarMenu) {
        if (QScreen* ecran = QGuiApplication::screenAt(point)) {
            const QSize taille = sizeHint();
            const bool droite = layoutDirection() == Qt::RightToLeft;
            const QRect menu(droite ? QPoint(X - taille.width(), Y) : point, taille);
            point = TMenuUtilitaires::PlacerCommeMenuBarre(menu, point, ecran->geometry(), droite);
            if (droite)
                point.rx() += taille.width();
        }
    }
    FEnAffichage = true;
    QPointer<TKorPopupMenu> garde(this);
    Suivre(point);
    // The menu may have been deleted inside the loop; its field must not be touched then.
    if (garde)
        FEnAffichage = false;
}

void TKorPopupMenu::Suivre(const QPoint& APoint)
{
    // Asked to end: closed as by Escape.
    TFinSurDemande fin(this, [this] { close(); });
    // Blocks until the menu closes. The returned action is dropped: a choice takes effect through
    // the action's own signals.
    exec(APoint);
}

// ---- TKorSkinPopupMenu

void TKorSkinPopupMenu::AppliquerJeu(const TJeuxCouleurs& AJeu)
{
    TStyleMenu& s = Style();
    if (s.Degrade) {
        // Both ends keep the hue of their source colour. The start loses saturation and lightness,
        // the end gains them: a light colour with saturation 0.5 and lightness 0.9 starts the
        // gradient at 0.2 and 0.83.
        double h, sat, l;
        TUtilitairesCouleur::RGBtoHSL(AJeu.CouleurLight, h, sat, l);
        s.Color = TUtilitairesCouleur::HSLtoRGB(h, sat - 0.3, l - 0.07);
        s.BarColor = s.Color;
        TUtilitairesCouleur::RGBtoHSL(AJeu.CouleurMoyen1, h, sat, l);
        s.EndGradientColor = TUtilitairesCouleur::HSLtoRGB(h, sat + 0.3, l + 0.07);
    } else {
        // EndGradientColor keeps its old value here, as nothing paints it while Degrade is off.
        s.Color = AJeu.CouleurMoyen1;
        s.BarColor = AJeu.CouleurMoyen1;
    }
    s.BarWidth = 10;
    s.SelectedColor = AJeu.CouleurFoncee;
    s.SelectedBorderColor = AJeu.CouleurMoyen1;
    s.SeparatorColor = AJeu.CouleurFoncee;
    s.BorderColor = AJeu.CouleurFoncee;
    s.BordureFenetre = true;
    TransmettreStyle();
}

void TKorSkinPopupMenu::Popup(int X, int Y)
{
    // The skin is looked up at every opening, so a change of skin shows the next time. Without one
    // the menu keeps its current colours. This runs before OnInitBeforePopup, whose handler can
    // therefore still adjust them.
    QWidget* controle = PopupComponent ? PopupComponent.data() : parentWidget();
    TKorbsSkinData* skin = nullptr;
    if (controle && TOutilSkinnable::ChercherSkinData(controle, skin) && skin)
        AppliquerJeu(skin->SkinJeuxCouleurs());
    TKorPopupMenu::Popup(X, Y);
}

} // namespace sorv
