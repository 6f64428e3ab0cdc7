#pragma once
// Owner-drawn pop-up menus: every context menu of the skinned windows. The
// items are measured and painted by us (side bar, gradient, selected
// colours, title items), the window can be flat with rounded corners and
// can be kept inside its monitor like a menu-bar menu. TKorSkinPopupMenu
// takes its colours from the skin of the control that shows it.

#include "ui/manager/CouleursMenu.h"
#include "ui/menus/MenuUtilitaires.h"
#include "ui/skin/JeuxCouleurs.h"

#include <QMenu>
#include <QPointer>

namespace sorv {

using TNotifyMenu = std::function<void(QObject* ASender)>;

enum class TMenuAnimation : uint8_t { maNone, maLeftToRight, maRightToLeft, maTopToBottom, maBottomToTop };

// A QMenu whose items we measure and paint; the base of both menus.
class TKorMenuDessine : public QMenu {
public:
    explicit TKorMenuDessine(QWidget* AParent = nullptr);
    ~TKorMenuDessine() override;

    TStyleMenu& Style() { return FStyle; }
    const TStyleMenu& Style() const { return FStyle; }
    // Items are always owner-drawn.
    bool OwnerDraw() const { return true; }
    void SetOwnerDraw(bool) {}

    TypeFunctionQueryText OnCustomText;
    TypeFunctionQueryColor OnCustomFontColorNonSelected;
    TypeFunctionQueryFontStyle OnCustomStyleColorNonSelected;

    // A sub-menu drawn like this one.
    TKorMenuDessine* AjouterSousMenu(const QString& ATitre);

    // Gives the look to the sub-menus, recursively.
    void TransmettreStyle();

    // The item's width and height as this menu measures them.
    int LargeurMesuree(QAction* AItem) const;
    int HauteurMesuree(QAction* AItem) const;

protected:
    // Main-menu pop-ups: one vertical gradient behind all items.
    virtual bool GradientFenetre() const { return false; }
    virtual int MargeLargeur() const { return 20; }
    virtual TKorMenuDessine* NouveauSousMenu() { return new TKorMenuDessine(this); }
    virtual void CopierVers(TKorMenuDessine* ASousMenu) const;

    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void actionEvent(QActionEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void AppliquerForme();

    TStyleMenu FStyle;
    // Where the frame goes, made again with the shape.
    QRegion FContour;
    class TStyleMesure;
    QPointer<QStyle> FStyleMesure;
};

// Writes the colours the skin manager fills into a menu's look.
void AppliquerCouleursMenu(TStyleMenu& AStyle, const TKorCouleursMenu& ACouleurs);

class TKorPopupMenu : public TKorMenuDessine {
public:
    explicit TKorPopupMenu(QWidget* AOwner = nullptr);

    TMenuAnimation MenuAnimation() const { return TMenuAnimation::maNone; }
    // Only "none" is taken: other values are ignored.
    void SetMenuAnimation(TMenuAnimation) {}
    bool PositionnementLikeBarMenu = false;

    TNotifyMenu OnInitBeforePopup;
    TNotifyMenu OnPopupClosed;

    // The colours the skin manager fills.
    void AppliquerCouleurs(const TKorCouleursMenu& ACouleurs);

    // Shows the menu at (X, Y) and tracks it until it closes. The menu
    // animation is switched off for this application meanwhile, never for
    // the whole desktop.
    virtual void Popup(int X, int Y);
    // True while the menu is shown by Popup.
    bool EnAffichage() const { return FEnAffichage; }

protected:
    TKorMenuDessine* NouveauSousMenu() override;
    // Shows the menu; tests replace the tracking.
    virtual void Suivre(const QPoint& APoint);

private:
    bool FEnAffichage = false;
};

class TKorSkinPopupMenu : public TKorPopupMenu {
public:
    explicit TKorSkinPopupMenu(QWidget* AOwner = nullptr) : TKorPopupMenu(AOwner) {}
    // The control that shows the menu (else the owner) gives the skin.
    QPointer<QWidget> PopupComponent;
    void Popup(int X, int Y) override;
    // The colours of colour set AJeu.
    void AppliquerJeu(const TJeuxCouleurs& AJeu);
};

} // namespace sorv
