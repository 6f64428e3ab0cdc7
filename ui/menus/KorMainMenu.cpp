/*
 * Draws a menu bar in its own colours, sizes its items and passes a style on to its pop-ups. A
 * private proxy style measures the items and paintEvent draws them, both from the bar's style, so
 * a change to one must suit the other. Menus reach the bar through actionEvent, which styles them
 * and follows their showing and hiding. EntreeBoucle reduces those signals to one entry and one
 * exit, passed to NotifyEnterLoop or, without a handler, used to suspend menu animation.
 */
#include "ui/menus/KorMainMenu.h"
#include "core/object/ExceptionIgnoree.h"

#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace sorv {

namespace {

// Room around a bar item's caption, as the system's bar leaves it.
constexpr int EspaceItemBarre = 12;

} // namespace

// Gives the bar's layout the item sizes that paintEvent expects; other measurements go to the base
// style.
class TKorMainMenu::TStyleBarre : public QProxyStyle {
public:
    explicit TStyleBarre(TKorMainMenu* ABarre) : FBarre(ABarre) {}

    QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ATaille,
                           const QWidget* AWidget) const override
    {
        if (AType != CT_MenuBarItem || !FBarre)
            return QProxyStyle::sizeFromContents(AType, AOption, ATaille, AWidget);
        const auto* opt = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
        const QFontMetrics fm(FBarre->Style().PoliceItems());
        // The mnemonic mark takes no room on screen, so it is not measured. A caption 40 pixels
        // wide gives an item of 52 by MenuItemHeight, 21 by default.
        const QString texte = opt ? QString(opt->text).remove(QLatin1Char('&')) : QString();
        return {fm.horizontalAdvance(texte) + EspaceItemBarre, FBarre->Style().MenuItemHeight};
    }
    int pixelMetric(PixelMetric AMetric, const QStyleOption* AOption, const QWidget* AWidget) const override
    {
        switch (AMetric) {
        case PM_MenuBarPanelWidth:
        case PM_MenuBarItemSpacing:
        case PM_MenuBarHMargin:
        case PM_MenuBarVMargin:
            // Without margins or spacing the items touch each other and start at the bar's edge.
            return 0;
        default:
            return QProxyStyle::pixelMetric(AMetric, AOption, AWidget);
        }
    }

private:
    // The style is a child of the bar and can outlive its TKorMainMenu part during destruction;
    // once this is null, the base style measures.
    QPointer<TKorMainMenu> FBarre;
};

TKorMainMenu::TKorMainMenu(QWidget* AOwner) : QMenuBar(AOwner)
{
    FStyle.MenuItemHeight = 21;
    FStyle.SeparatorHeight = 10;
    FStyle.BarWidth = 26;
    FStyle.BarColor = clBtnFace;
    FStyle.Color = 0xFFFFFF;
    FStyle.EndGradientColor = 0;
    FStyle.Degrade = true;
    FStyle.SeparatorColor = 0x808080;
    FStyle.SelectedBorderColor = clHighlight;
    FStyle.SelectedColor = clHighlight;
    FStyle.SelectedFontColor = 0xFFFFFF;
    FStyle.FontColor = 0xFFFFFF;
    FStyle.BorderColor = 0;
    FStyle.CheckedColor = 0;
    FStyle.FlatMenu = false;
    FStyle.RayonCourbure = 8;
    auto* style = new TStyleBarre(this);
    // setStyle does not take ownership, so the bar must own the style as its parent.
    style->setParent(this);
    FStyleBarre = style;
    setStyle(style);
    // Keeps the bar inside the window, where paintEvent draws it, on platforms with a global menu
    // bar.
    setNativeMenuBar(false);
}

TKorMainMenu::~TKorMainMenu()
{
    // The pop-ups, our children, go after our members.
    for (QMenu* menu : std::as_const(FMenusSuivis))
        disconnect(menu, nullptr, this, nullptr);
    // Lets go of the style before the children, this style among them, are deleted.
    setStyle(nullptr);
}

TKorMenuPrincipalPopup* TKorMainMenu::AjouterMenu(const QString& ATitre)
{
    auto* menu = new TKorMenuPrincipalPopup(this);
    menu->setTitle(ATitre);
    // Adding the menu triggers actionEvent, which connects the loop signals.
    addMenu(menu);
    // Closing a menu (Escape included) leaves no bar item highlighted,
    // unless the user went on to the next menu.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // The zero delay lets Qt finish moving to a neighbouring menu, so the test sees the new
        // active item. With the bar as context, the call is dropped if the bar is destroyed first.
        QTimer::singleShot(0, this, [this] {
            QAction* a = activeAction();
            if (!a || (a->menu() && a->menu()->isVisible()))
                return;
            // The bar's own way out of its keyboard mode.
            QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(this, &echap);
        });
    });
    TransmettreStyle();
    return menu;
}

void TKorMainMenu::SetStylePopups(const TStyleMenu& AStyle)
{
    FStylePopups = AStyle;
    TransmettreStyle();
}

void TKorMainMenu::AppliquerJeuPopups(const TJeuxCouleurs& AJeu)
{
    // Starts from the bar's own style, so that whatever the colour set does not replace carries
    // over to the pop-ups.
    TStyleMenu s = FStyle;
    AppliquerCouleursMenu(s, CouleursMenuJeu(AJeu));
    // The bar's picture column keeps the width the window gave.
    s.BarWidth = FStyle.BarWidth;
    // The bar's default white captions would be lost on the set's light background.
    s.FontColor = clBlack;
    s.SelectedFontColor = clWhite;
    SetStylePopups(s);
}

void TKorMainMenu::TransmettreStyle()
{
    for (QAction* a : actions())
        if (auto* menu = dynamic_cast<TKorMenuDessine*>(a->menu())) {
            menu->Style() = StylePopups();
            menu->setLayoutDirection(layoutDirection());
            menu->TransmettreStyle();
        }
    updateGeometry();
    update();
}

int TKorMainMenu::LargeurItemBarre(QAction* AItem) const
{
    return actionGeometry(AItem).width();
}

void TKorMainMenu::actionEvent(QActionEvent* AEvent)
{
    QMenuBar::actionEvent(AEvent);
    if (AEvent->type() != QEvent::ActionAdded)
        return;
    // A menu attached to an action already in the bar is not picked up here, since later changes
    // to the action return above.
    if (QMenu* menu = AEvent->action()->menu()) {
        if (auto* dessine = dynamic_cast<TKorMenuDessine*>(menu))
            dessine->Style() = StylePopups();
        // The loop of the bar: from the first pop-up shown to the last one
        // hidden.
        if (!FMenusSuivis.contains(menu)) {
            // The set prevents a second connection when a menu is removed and added again, which
            // would count each opening twice. It also tells the destructor what to disconnect.
            FMenusSuivis << menu;
            connect(menu, &QMenu::aboutToShow, this, [this] { EntreeBoucle(true); });
            connect(menu, &QMenu::aboutToHide, this, [this] { EntreeBoucle(false); });
            connect(menu, &QObject::destroyed, this, [this, menu] { FMenusSuivis.remove(menu); });
        }
    }
}

void TKorMainMenu::EntreeBoucle(bool AEntree)
{
    if (AEntree) {
        // When menu B opens before A has closed, the count goes 1, 2, 1, 0: entry is signalled at
        // the first step and exit at the last.
        if (FMenusOuverts++ > 0)
            return;
    } else {
        // A hide without a counted show is ignored, so the count cannot fall below zero.
        if (FMenusOuverts == 0 || --FMenusOuverts > 0)
            return;
    }
    try {
        if (NotifyEnterLoop)
            NotifyEnterLoop(this, AEntree);
        else
            DesactiverAnimationMenus(AEntree);
    } catch (...) {
        // Nothing escapes a menu signal.
        SignalerExceptionIgnoree("menu loop notification");
    }
}

void TKorMainMenu::DesactiverAnimationMenus(bool AEntree)
{
    if (AEntree) {
        // The effect is application-wide, so its state is remembered: if it was already off,
        // leaving the loop does not switch it on.
        FAnimationAvant = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
        if (FAnimationAvant)
            QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    } else if (FAnimationAvant) {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
        FAnimationAvant = false;
    }
}

void TKorMainMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CouleurEffective(FStyle.Color));
    for (QAction* a : actions()) {
        if (!a->isVisible())
            continue;
        const QRect r = actionGeometry(a);
        // An item without room in the bar has an empty geometry.
        if (r.isEmpty())
            continue;
        // A disabled item keeps its plain background even when it is the active one.
        const bool selectionne = a == activeAction() && a->isEnabled();
        if (selectionne) {
            TMenuUtilitaires::Menu_DrawBackGround(&p, r, FStyle.SelectedColor);
            TMenuUtilitaires::Menu_DrawBorder(&p, r, FStyle.SelectedBorderColor);
        }
        // Must be the font TStyleBarre measures with, or captions would no longer fit their items.
        p.setFont(FStyle.PoliceItems());
        p.setPen(!a->isEnabled() ? QColor(0x80, 0x80, 0x80)
                                 : CouleurEffective(selectionne ? FStyle.SelectedFontColor : FStyle.FontColor));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, a->text());
    }
}

} // namespace sorv
