#pragma once
// The owner-drawn menu bar of the relay's windows: flat bar items, pop-ups
// with a left picture bar, a vertical gradient behind their items, title
// items, rounded pop-up windows, and the menu animation switched off for
// this application while a menu is open.

#include "ui/menus/KorPopupMenu.h"

#include <QMenuBar>
#include <QSet>

#include <optional>

namespace sorv {

// A menu item as forms declare it; MenuContextuel is kept for the windows.
class TKorMenuItem : public QAction {
public:
    using QAction::QAction;
    bool MenuContextuel = false;
};

using TNotifyEnterLoop = std::function<void(QObject* ASender, bool AEntree)>;

class TKorMainMenu;

// A pop-up of the menu bar.
class TKorMenuPrincipalPopup : public TKorMenuDessine {
public:
    explicit TKorMenuPrincipalPopup(QWidget* AParent = nullptr) : TKorMenuDessine(AParent) {}

protected:
    bool GradientFenetre() const override { return true; }
    int MargeLargeur() const override { return 40; }
    TKorMenuDessine* NouveauSousMenu() override { return new TKorMenuPrincipalPopup(this); }
};

class TKorMainMenu : public QMenuBar {
public:
    // A window owning the bar does not take it as its menu by itself.
    explicit TKorMainMenu(QWidget* AOwner = nullptr);
    ~TKorMainMenu() override;

    TStyleMenu& Style() { return FStyle; }
    const TStyleMenu& Style() const { return FStyle; }

    // A pop-up of the bar, drawn like it.
    TKorMenuPrincipalPopup* AjouterMenu(const QString& ATitre);
    // The pop-ups' own look where it differs from the bar's (a bar in a
    // title band's colour over pop-ups in the skin's light colours); until
    // it is given, the pop-ups take the bar's.
    void SetStylePopups(const TStyleMenu& AStyle);
    const TStyleMenu& StylePopups() const { return FStylePopups ? *FStylePopups : FStyle; }
    // The pop-ups in the light colours of a colour set (those of the lock's
    // delay menu), black text, the bar's other settings.
    void AppliquerJeuPopups(const TJeuxCouleurs& AJeu);
    // Gives the look to every pop-up, recursively.
    void TransmettreStyle();

    // Called when a menu loop starts (True) or ends; when empty, the bar
    // switches the menu animation off for the loop.
    TNotifyEnterLoop NotifyEnterLoop;
    void DesactiverAnimationMenus(bool AEntree);

    // The width a bar item takes.
    int LargeurItemBarre(QAction* AItem) const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void actionEvent(QActionEvent* AEvent) override;

private:
    void EntreeBoucle(bool AEntree);

    TStyleMenu FStyle;
    std::optional<TStyleMenu> FStylePopups;
    class TStyleBarre;
    QPointer<QStyle> FStyleBarre;
    bool FAnimationAvant = false;
    int FMenusOuverts = 0;
    QSet<QMenu*> FMenusSuivis;
};

} // namespace sorv
