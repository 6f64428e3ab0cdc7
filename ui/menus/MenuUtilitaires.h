#pragma once
// What the owner-drawn pop-up menus and the owner-drawn main menu share: the
// look of their items (TStyleMenu), the item kinds, measuring, placement,
// the flat window's shape and the drawing routines.

#include "ui/colour/CouleursSysteme.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QRegion>

#include <functional>

namespace sorv {

// The look of an owner-drawn menu; the defaults are the pop-up menu's.
struct TStyleMenu {
    int MenuItemHeight = 21;
    int SeparatorHeight = 21;
    int BarWidth = 20;
    TColor BarColor = clBtnFace;
    TColor Color = 0x008000;
    TColor EndGradientColor = 0;
    TColor SeparatorColor = 0xFF0000;
    TColor CheckedColor = 0;
    TColor SelectedBorderColor = 0xFF00FF;
    TColor SelectedColor = 0x0000FF;
    TColor SelectedFontColor = 0xFFFFFF;
    TColor FontColor = 0;
    TColor BorderColor = 0x00FFFF;
    // The window framed one pixel in BorderColor along its shape, so that
    // it stands out over light content as the system's shadow would.
    bool BordureFenetre = false;
    bool FlatMenu = true;
    int RayonCourbure = 8;
    QString FontName = QStringLiteral("Arial");
    int FontSize = 9;
    // Kept for the forms that set it; Qt picks the script from the text.
    int FontCharset = 1;
    bool UseSystemFont = true;
    bool Degrade = true;
    QFont FontMenuTitre = TitreParDefaut();

    static QFont TitreParDefaut();
    // The caption font of ordinary items.
    QFont PoliceItems() const;
};

class TKorMenuDessine;

// What drawing an item needs to know of it.
enum class TGenreItemMenu : uint8_t { Normal, Titre, Separateur, Barre };

using TypeFunctionQueryText = std::function<QString(QAction* ASender)>;
using TypeFunctionQueryColor = std::function<TColor(QAction* ASender)>;
struct TStylesPolice {
    bool Gras = false, Italique = false, Souligne = false, Barre = false;
};
using TypeFunctionQueryFontStyle = std::function<TStylesPolice(QAction* ASender)>;

class TMenuUtilitaires {
public:
    TMenuUtilitaires() = delete;

    // Gives a drawn menu and its drawn sub-menus, recursively, that look:
    // every item of theirs is then measured and painted by us.
    static void Menu_SetItemEvent(TKorMenuDessine* AMenu, const TStyleMenu& AStyle);

    static bool EstSeparateur(const QString& ACaption) { return ACaption == QStringLiteral("-"); }
    // Something reacts to the item's click.
    static bool AUnGestionnaire(const QAction* AItem);
    // No click handler, no sub-items, not a separator.
    static bool EstTitre(const QAction* AItem);
    static TGenreItemMenu Genre(const QAction* AItem);

    // An item's height: AFirst adds the 4 pixels above the first item.
    static int HauteurItem(const TStyleMenu& AStyle, bool ASeparateur, bool APremier);
    // Caption + shortcut + bar + AMarge (20 in pop-up menus, 40 in the main
    // menu's).
    static int LargeurItem(int ALargeurLibelle, int ALargeurRaccourci, int ABarWidth, int AMarge);
    // The bar beside the items: at least the picture and 2 pixels.
    static int LargeurBarre(int ABarWidth, int ALargeurImage) { return std::max(ABarWidth, ALargeurImage + 2); }

    // The flat window: rounded corners (ellipse 2r) except the top-left
    // one, which stays square; no region (empty) for a radius of 0.
    static QRegion RegionMenuPlat(const QSize& ATaille, int ARayonCourbure);
    // The pixels of the shape (the region, or the whole rectangle when it
    // is empty) that touch its outside: where the window's frame goes.
    static QRegion ContourForme(const QSize& ATaille, const QRegion& ARegion);
    // Keeps a menu inside its monitor like a menu-bar menu.
    static QPoint PlacerCommeMenuBarre(const QRect& AMenu, const QPoint& APoint, const QRect& AMoniteur,
                                       bool AAligneADroite);

    static void Menu_DrawBackGround(QPainter* ACanvas, const QRect& ARect, TColor AColor);
    static void Menu_DrawBorder(QPainter* ACanvas, const QRect& ARect, TColor AColor);
    static void Menu_DrawLineItem(QPainter* ACanvas, const QRect& ARect, TColor ALineColor, int ABarWidth,
                                  bool AL2R);
    // The system's menu font; AFont unchanged when there is none.
    static void Menu_GetSystemFont(QFont& AFont);
    // The frame of a menu window, on its own painter: ABorderColor around,
    // AFormColor inside.
    static void Menu_DrawWindowBorder(QPainter* ACanvas, const QRect& ARect, TColor ABorderColor, TColor AFormColor);

    static int GetFirstVisibleMenuIndex(const QMenu* AMenu);
    static int GetLastVisibleMenuIndex(const QMenu* AMenu);
    // No visible item follows it in its menu.
    static bool IsLastMenuVisible(const QMenu* AMenu, const QAction* AItem);
};

// One item to draw.
struct TItemADessiner {
    QAction* Action = nullptr;
    QRect Rect;          // the item's rectangle
    bool Selectionne = false;
    bool Premier = false; // first visible item of its menu
    bool Dernier = false; // last visible item of its menu
    int ExtensionBas = 0; // how far the last item's background goes below it
};

// The drawing of items shared by both menus. AGradientFenetre: the whole
// window's vertical gradient is already painted (main menu); else a
// horizontal gradient per item (pop-up menus).
struct TDessinItemMenu {
    const TStyleMenu* Style = nullptr;
    bool L2R = true;
    bool GradientFenetre = false;
    TypeFunctionQueryText OnCustomText;
    TypeFunctionQueryColor OnCustomFontColorNonSelected;
    TypeFunctionQueryFontStyle OnCustomStyleColorNonSelected;

    void Dessiner(QPainter* ACanvas, const TItemADessiner& AItem) const;
};

// The check mark of items without picture: 13 by 13.
QPixmap ImageCoche(bool AGrise);

} // namespace sorv
