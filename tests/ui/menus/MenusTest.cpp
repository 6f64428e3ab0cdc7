/*
 * Checks menus that draw their own items: first the measuring and placing helpers with plain
 * numbers, then whole pop-up and main menus. Drawing is tested without showing a window: the menu
 * is sized from its hint, grabbed into an image, and pixels are read at places taken from the item
 * geometry. Style colours are integers with red in the lowest byte, while the image gives QColor
 * values. Menu animation is an application-wide Qt setting, so the tests concerned set it
 * themselves before checking that it is switched off and put back.
 */
#include "ui/manager/ImplGestionSkin.h"
#include "ui/menus/KorMainMenu.h"
#include "ui/menus/KorPopupMenu.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace sorv;

namespace {

QColor Pixel(const QImage& AImage, int x, int y)
{
    return AImage.pixelColor(x, y);
}

// A pop-up menu whose tracking is replaced: it records the animation
// setting during the tracking, or fails.
class MenuSansBoucle : public TKorPopupMenu {
public:
    using TKorPopupMenu::TKorPopupMenu;
    bool Echouer = false;
    // Starts true, so finding it false afterwards proves both that Suivre ran and that the
    // animation was off by then.
    bool AnimationPendant = true;
    QPoint Point;

protected:
    // Returns at once instead of waiting for the user. The setting and the point are noted before
    // the throw, so the failing case can be checked as well.
    void Suivre(const QPoint& APoint) override
    {
        AnimationPendant = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
        Point = APoint;
        if (Echouer)
            throw std::runtime_error("échec");
    }
};

// Colours far apart, to tell every part of an item.
void StyleContraste(TStyleMenu& s)
{
    s.Color = 0x00FF00;            // green
    s.EndGradientColor = 0x00FF00; // flat gradient
    s.BarColor = 0x808080;
    // The bytes run blue, green, red from the highest: 0xFF0000 is blue here and 0x0000FF red, the
    // reverse of the usual web notation.
    s.SelectedColor = 0xFF0000;       // blue
    s.SelectedBorderColor = 0x0000FF; // red
    s.FontColor = 0;
    s.Degrade = false;
}

} // namespace

TEST(MenuUtilitaires, MesuresDesItems)
{
    TStyleMenu popup;
    EXPECT_EQ(TMenuUtilitaires::HauteurItem(popup, false, false), 21);
    // The last flag marks a title, which takes 4 pixels more than an ordinary item: 21 + 4 = 25.
    EXPECT_EQ(TMenuUtilitaires::HauteurItem(popup, false, true), 25);
    popup.SeparatorHeight = 10;
    EXPECT_EQ(TMenuUtilitaires::HauteurItem(popup, true, false), 10);
    // Caption + shortcut + bar + 20 (pop-up) or + 40 (main menu).
    EXPECT_EQ(TMenuUtilitaires::LargeurItem(50, 30, 20, 20), 120);
    EXPECT_EQ(TMenuUtilitaires::LargeurItem(50, 0, 26, 40), 116);
    // The bar grows to hold the second width plus 2: 16 + 2 = 18 replaces 10, while 26 is already
    // enough. With a width of 0 nothing is added and 20 stays.
    EXPECT_EQ(TMenuUtilitaires::LargeurBarre(10, 16), 18);
    EXPECT_EQ(TMenuUtilitaires::LargeurBarre(26, 16), 26);
    EXPECT_EQ(TMenuUtilitaires::LargeurBarre(20, 0), 20);
}

TEST(MenuUtilitaires, GenresEtItemsVisibles)
{
    QMenu menu;
    QAction* titre = menu.addAction(QStringLiteral("&Fichier"));
    // A caption of a single dash is enough to make a separator, even when added as an ordinary
    // action.
    QAction* sep = menu.addAction(QStringLiteral("-"));
    QAction* clic = menu.addAction(QStringLiteral("Ouvrir"));
    // The empty handler matters: an action with neither a handler nor a sub-menu counts as a
    // title, as "&Fichier" does above. The same trick is used in the drawing tests below.
    QObject::connect(clic, &QAction::triggered, [] {});
    QAction* sous = menu.addMenu(QStringLiteral("Récents"))->menuAction();
    QAction* cache = menu.addAction(QStringLiteral("Caché"));
    cache->setVisible(false);
    EXPECT_EQ(TMenuUtilitaires::Genre(titre), TGenreItemMenu::Titre);
    EXPECT_EQ(TMenuUtilitaires::Genre(sep), TGenreItemMenu::Separateur);
    EXPECT_EQ(TMenuUtilitaires::Genre(clic), TGenreItemMenu::Normal);
    EXPECT_EQ(TMenuUtilitaires::Genre(sous), TGenreItemMenu::Normal);
    EXPECT_EQ(TMenuUtilitaires::GetFirstVisibleMenuIndex(&menu), 0);
    // Indexes count hidden items too: the five actions run from 0 to 4, and as number 4 is hidden
    // the last visible one is 3.
    EXPECT_EQ(TMenuUtilitaires::GetLastVisibleMenuIndex(&menu), 3);
    EXPECT_TRUE(TMenuUtilitaires::IsLastMenuVisible(&menu, sous));
    EXPECT_FALSE(TMenuUtilitaires::IsLastMenuVisible(&menu, clic));
    EXPECT_FALSE(TMenuUtilitaires::IsLastMenuVisible(&menu, cache));
    QMenu vide;
    // An empty or null menu also gives 0, so that result alone does not prove that an item exists.
    EXPECT_EQ(TMenuUtilitaires::GetLastVisibleMenuIndex(&vide), 0);
    EXPECT_EQ(TMenuUtilitaires::GetFirstVisibleMenuIndex(nullptr), 0);
}

TEST(MenuUtilitaires, FenetrePlateArrondieSaufEnHautAGauche)
{
    // A radius of 0 gives an empty region, not the full rectangle.
    EXPECT_TRUE(TMenuUtilitaires::RegionMenuPlat(QSize(100, 80), 0).isEmpty());
    const QRegion r = TMenuUtilitaires::RegionMenuPlat(QSize(100, 80), 8);
    EXPECT_TRUE(r.contains(QPoint(0, 0)));    // square corner
    EXPECT_FALSE(r.contains(QPoint(99, 0)));  // rounded corners
    EXPECT_FALSE(r.contains(QPoint(0, 79)));
    EXPECT_FALSE(r.contains(QPoint(99, 79)));
    EXPECT_TRUE(r.contains(QPoint(50, 40)));
    // Halfway down, the right edge is intact: rounding removes pixels at the corners only, and the
    // bounding box keeps the full size.
    EXPECT_TRUE(r.contains(QPoint(99, 40)));
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 100, 80));
}

TEST(MenuUtilitaires, PlacementCommeMenuBarre)
{
    const QRect moniteur(0, 0, 1024, 768);
    struct Cas {
        QRect menu;
        QPoint point;
        bool droite;
        QPoint attendu;
    };
    // In the first case 900 + 200 = 1100 passes the monitor's 1024, so x becomes 1024 - 200 = 824.
    // When droite is true the point is the menu's right edge: 150 - 200 = -50, brought back to 0,
    // while 210 - 200 = 10 fits. The height is unchanged throughout.
    const Cas cas[] = {
        {{900, 100, 200, 50}, {900, 100}, false, {824, 100}}, // past the right edge
        {{100, 100, 200, 50}, {100, 100}, false, {100, 100}}, // fits
        {{-50, 100, 200, 50}, {150, 100}, true, {0, 100}},    // right-aligned, past the left edge
        {{10, 100, 200, 50}, {210, 100}, true, {10, 100}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TMenuUtilitaires::PlacerCommeMenuBarre(c.menu, c.point, moniteur, c.droite), c.attendu);
}

TEST(KorPopupMenu, ValeursInitialesEtAnimation)
{
    TKorPopupMenu menu;
    const TStyleMenu& s = menu.Style();
    EXPECT_EQ(s.MenuItemHeight, 21);
    EXPECT_EQ(s.BarWidth, 20);
    EXPECT_EQ(s.Color, 0x008000);
    EXPECT_EQ(s.SelectedBorderColor, 0xFF00FF);
    EXPECT_TRUE(s.FlatMenu);
    EXPECT_EQ(s.RayonCourbure, 8);
    EXPECT_TRUE(s.Degrade);
    EXPECT_TRUE(s.FontMenuTitre.bold());
    EXPECT_TRUE(menu.OwnerDraw());
    // The request is accepted without an error but has no effect: the property still reads maNone.
    menu.SetMenuAnimation(TMenuAnimation::maTopToBottom);
    EXPECT_EQ(menu.MenuAnimation(), TMenuAnimation::maNone);
}

TEST(KorPopupMenu, AnimationCouplePourLApplicationEtRestauree)
{
    // Qt reports each separate effect as off while UI_General is off, so without this line the
    // checks for a restored animation could not pass.
    QApplication::setEffectEnabled(Qt::UI_General, true);
    for (bool echec : {false, true}) {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
        MenuSansBoucle menu;
        menu.Echouer = echec;
        QStringList journal;
        menu.OnInitBeforePopup = [&](QObject*) { journal << QStringLiteral("init"); };
        menu.OnPopupClosed = [&](QObject*) { journal << QStringLiteral("fermé"); };
        if (echec)
            EXPECT_THROW(menu.Popup(10, 20), std::runtime_error);
        else
            menu.Popup(10, 20);
        EXPECT_FALSE(menu.AnimationPendant);
        // Holds in the failing pass as well, so the setting is put back even when an exception
        // leaves Popup. The journal below shows that the closing event fires then too.
        EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu)) << echec;
        EXPECT_EQ(journal, QStringList({"init", "fermé"}));
        EXPECT_EQ(menu.Point, QPoint(10, 20));
    }
    // Off before: stays off.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    MenuSansBoucle menu;
    menu.Popup(0, 0);
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
}

TEST(KorPopupMenu, DessinDesItems)
{
    TKorPopupMenu menu;
    StyleContraste(menu.Style());
    menu.Style().FlatMenu = false;
    QAction* titre = menu.addAction(QStringLiteral("&Fichier"));
    QAction* ouvrir = menu.addAction(QStringLiteral("Ouvrir"));
    QObject::connect(ouvrir, &QAction::triggered, [] {});
    menu.addSeparator();
    QAction* fermer = menu.addAction(QStringLiteral("Fermer"));
    QObject::connect(fermer, &QAction::triggered, [] {});
    // The menu is never shown, so it gets its size by hand before its geometry is read and its
    // picture taken.
    menu.resize(menu.sizeHint());
    // This action has no handler, so it is measured as a title.
    EXPECT_EQ(menu.HauteurMesuree(titre), 25);
    EXPECT_EQ(menu.HauteurMesuree(ouvrir), 21);
    // The window: 4 above the first item, 7 below the last.
    const QRect rFermer = menu.actionGeometry(fermer);
    EXPECT_EQ(menu.actionGeometry(titre).top(), 4);
    // QRect's bottom() is the last row inside the item, hence the 1 added before the margin of 7.
    EXPECT_EQ(menu.height(), rFermer.bottom() + 1 + 7);

    menu.setActiveAction(ouvrir);
    const QImage img = menu.grab().toImage();
    const QRect rOuvrir = menu.actionGeometry(ouvrir);
    // Selected: blue inside a red frame.
    EXPECT_EQ(Pixel(img, rOuvrir.left(), rOuvrir.center().y()), QColor(Qt::red));
    // Two pixels in from the corner is already past the frame.
    EXPECT_EQ(Pixel(img, rOuvrir.left() + 2, rOuvrir.top() + 2), QColor(Qt::blue));
    // Others: the bar, then the background.
    EXPECT_EQ(Pixel(img, 2, rFermer.top() + 2), QColor(0x80, 0x80, 0x80));
    // The default bar is 20 wide, so x = 2 falls inside it and x = 25 beyond it.
    EXPECT_EQ(Pixel(img, 25, rFermer.top() + 2), QColor(Qt::green));
    // The title's caption is centred beside the bar, never highlighted.
    menu.setActiveAction(titre);
    const QImage img2 = menu.grab().toImage();
    const QRect rTitre = menu.actionGeometry(titre);
    // Finds the first and last columns holding caption pixels. The text is black, while pure green
    // has a lightness of about 127, so the limit of 100 separates them. The scan starts at 20,
    // just past the bar.
    int gauche = -1, droite = -1;
    for (int x = 20; x < rTitre.right(); ++x)
        for (int y = rTitre.top(); y <= rTitre.bottom(); ++y)
            if (img2.pixelColor(x, y).lightness() < 100) {
                if (gauche < 0)
                    gauche = x;
                droite = x;
            }
    // Still -1 if no dark pixel was found; the midpoint below would then mean nothing.
    ASSERT_GT(gauche, 0);
    // The middle of the space to the right of the bar, not of the whole item; the 3 pixels of
    // tolerance allow for the shape of the letters.
    const int milieu = 20 + (rTitre.right() - 20) / 2;
    EXPECT_NEAR((gauche + droite) / 2, milieu, 3);
    // Still the background colour although the title is the active action.
    EXPECT_EQ(Pixel(img2, 25, rTitre.top() + 1), QColor(Qt::green));
}

TEST(KorPopupMenu, DernierItemPlusHautAvecDegrade)
{
    TKorPopupMenu menu;
    StyleContraste(menu.Style());
    menu.Style().Degrade = true;
    menu.Style().Color = 0x0000FF;           // red at the left
    menu.Style().EndGradientColor = 0xFF0000; // blue at the right: the window's background
    menu.Style().FlatMenu = false;
    QAction* a = menu.addAction(QStringLiteral("Unique"));
    QObject::connect(a, &QAction::triggered, [] {});
    menu.resize(menu.sizeHint());
    const QImage img = menu.grab().toImage();
    // Column 1 lies at the red end of the gradient. Margins left in the window's own background
    // would read blue there, with almost no red.
    const QRect r = menu.actionGeometry(a);
    // The gradient reaches into the 7 pixels below the item and the 4 above.
    EXPECT_GT(img.pixelColor(1, r.bottom() + 6).red(), 200);
    EXPECT_GT(img.pixelColor(1, 0).red(), 200);
}

TEST(KorSkinPopupMenu, CouleursDuJeu)
{
    const TJeuxCouleurs& olive = JeuCouleursOlive();
    IPtr<TGestionSkinOutils> gestion = NewGestionSkin<TGestionSkinOutils>();
    TKorCouleursMenu attendu;
    // The manager's own result for skin 1 is the reference, so the menu and the manager are held
    // to the same gradient colours.
    gestion->RemplirCouleursMenuDegrade(attendu, 1);
    TKorSkinPopupMenu degrade;
    degrade.AppliquerJeu(gestion->GetSkinData(1)->SkinJeuxCouleurs());
    EXPECT_EQ(degrade.Style().Color, attendu.Color);
    // Compared with Color, not BarColor: the menu gives its bar the gradient's start colour,
    // whereas the manager fills BarColor with CouleurMoyen1.
    EXPECT_EQ(degrade.Style().BarColor, attendu.Color);
    EXPECT_EQ(degrade.Style().EndGradientColor, attendu.EndGradientColor);
    EXPECT_EQ(degrade.Style().BarWidth, 10);

    TKorSkinPopupMenu plat;
    // Has to be set before AppliquerJeu, which chooses between gradient and flat colours from this
    // flag; it is on by default.
    plat.Style().Degrade = false;
    plat.AppliquerJeu(olive);
    EXPECT_EQ(plat.Style().Color, olive.CouleurMoyen1);
    EXPECT_EQ(plat.Style().BarColor, olive.CouleurMoyen1);
    EXPECT_EQ(plat.Style().SelectedColor, olive.CouleurFoncee);
    EXPECT_EQ(plat.Style().SelectedBorderColor, olive.CouleurMoyen1);
    EXPECT_EQ(plat.Style().SeparatorColor, olive.CouleurFoncee);
}

TEST(KorPopupMenu, SousMenuDessineCommeLeMenu)
{
    TKorPopupMenu menu;
    menu.Style().BarWidth = 33;
    TKorMenuDessine* sous = menu.AjouterSousMenu(QStringLiteral("Plus"));
    sous->addAction(QStringLiteral("x"));
    menu.Style().SelectedColor = 0x123456;
    // Style() gives direct access to the structure, so the assignment above notifies nobody. This
    // call passes the change down to the sub-menus.
    menu.TransmettreStyle();
    EXPECT_EQ(sous->Style().BarWidth, 33);
    EXPECT_EQ(sous->Style().SelectedColor, 0x123456);
    // A drawn sub-menu added later takes the look too.
    auto* tard = new TKorPopupMenu(&menu);
    // Adding the menu is enough here; TransmettreStyle is not called again.
    menu.addMenu(tard);
    EXPECT_EQ(tard->Style().BarWidth, 33);
}

TEST(KorMainMenu, ValeursEtFenetreProprietaire)
{
    QMainWindow fenetre;
    auto* barre = new TKorMainMenu(&fenetre);
    // Giving the bar a window as parent does not install it as that window's menu bar.
    EXPECT_EQ(fenetre.menuWidget(), nullptr);
    EXPECT_EQ(barre->Style().SeparatorHeight, 10);
    EXPECT_EQ(barre->Style().BarWidth, 26);
    EXPECT_EQ(barre->Style().Color, 0xFFFFFF);
    EXPECT_FALSE(barre->Style().FlatMenu);
    TKorMenuPrincipalPopup* fichier = barre->AjouterMenu(QStringLiteral("&Fichier"));
    EXPECT_EQ(fichier->Style().BarWidth, 26);
    QAction* item = fichier->addAction(QStringLiteral("Quitter"));
    QObject::connect(item, &QAction::triggered, [] {});
    // Caption + bar + 40 in the main menu's pop-ups.
    const int libelle = QFontMetrics(fichier->Style().PoliceItems()).horizontalAdvance(QStringLiteral("Quitter"));
    EXPECT_EQ(fichier->LargeurMesuree(item), libelle + 26 + 40);
}

TEST(KorMainMenu, BoucleDeMenuEtAnimation)
{
    TKorMainMenu barre;
    TKorMenuPrincipalPopup* menu = barre.AjouterMenu(QStringLiteral("Menu"));
    QApplication::setEffectEnabled(Qt::UI_General, true);
    // Both starting values are tried, to tell restoring the earlier setting from simply switching
    // the animation on.
    for (bool avant : {true, false}) {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, avant);
        // The signals are emitted by hand in place of opening and closing the menu, so no event
        // loop is needed. Showing has to come first, as hiding restores what was saved then.
        emit menu->aboutToShow();
        EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
        emit menu->aboutToHide();
        EXPECT_EQ(QApplication::isEffectEnabled(Qt::UI_AnimateMenu), avant);
    }
    // A host handler replaces the default one.
    QList<bool> appels;
    // The flag is true on entering the menu loop and false on leaving it.
    barre.NotifyEnterLoop = [&](QObject*, bool e) { appels << e; };
    emit menu->aboutToShow();
    emit menu->aboutToHide();
    EXPECT_EQ(appels, QList<bool>({true, false}));
}

TEST(KorMainMenu, PopupAvecGradientVertical)
{
    TKorMainMenu barre;
    barre.Style().Color = 0x0000FF;            // red at the top
    barre.Style().EndGradientColor = 0xFF0000; // blue at the bottom
    barre.Style().BarColor = 0x808080;
    // Added after the colours are set, because the pop-up takes the bar's style at this point.
    TKorMenuPrincipalPopup* menu = barre.AjouterMenu(QStringLiteral("Menu"));
    for (const char* t : {"Un", "Deux", "Trois"})
        QObject::connect(menu->addAction(QString::fromLatin1(t)), &QAction::triggered, [] {});
    menu->resize(menu->sizeHint());
    const QImage img = menu->grab().toImage();
    // Sampled near the right edge, away from the picture bar, one row in from the top and one from
    // the bottom.
    const QColor haut = img.pixelColor(img.width() - 2, 1), bas = img.pixelColor(img.width() - 2, img.height() - 2);
    // Only the stronger channel is compared, since so close to the ends the two colours may
    // already be slightly mixed.
    EXPECT_GT(haut.red(), haut.blue());
    EXPECT_GT(bas.blue(), bas.red());
    // The picture bar over the gradient.
    EXPECT_EQ(img.pixelColor(3, img.height() / 2), QColor(0x80, 0x80, 0x80));
}
