// An open pop-up menu on a real X server: its flat, rounded window over
// what lies below, and the picture of it (sorv-menu-ouvert.png in the
// temporary folder). Skipped without a display.

#include "ui/display/ControleCollectionAffichage.h"
#include "ui/menus/KorPopupMenu.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/ui/support/EcranX11.h"
#include "tests/support/ImagesEssai.h"

using namespace sorv;

namespace {

// Opens menus on the X server and checks them while they are up. An open menu runs its own event
// loop, so both tests arm a timer beforehand and do their looking, and if need be their closing,
// from its callback; results come back through captured locals that are checked afterwards. The
// first test samples the frame, fill and corners of a flat menu, the second moves the real cursor
// onto a tab and away again to see its child menu open and close.
bool SurX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

} // namespace

TEST(MenusX11, MenuPlatArrondiOuvert)
{
    if (!SurX11())
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    QWidget fond(nullptr, Qt::FramelessWindowHint);
    QPalette pal = fond.palette();
    pal.setColor(QPalette::Window, Qt::green);
    fond.setPalette(pal);
    fond.setAutoFillBackground(true);
    fond.setGeometry(0, 0, 400, 300);
    fond.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));

    TKorSkinPopupMenu menu(&fond);
    menu.Style().Degrade = false;
    menu.AppliquerJeu(JeuCouleursOlive());
    menu.Style().RayonCourbure = 12;
    menu.addAction(QStringLiteral("&Connexion"));
    for (const char* t : {"Ouvrir", "Fermer", "Quitter"})
        QObject::connect(menu.addAction(QString::fromLatin1(t)), &QAction::triggered, [] {});
    // These start false, so the checks after Popup also fail if the callback never ran.
    bool vu = false, coinArrondi = false, coinCarre = false;
    QColor couleurCoinCarre;
    // Has to be armed before Popup, which holds control until the menu closes; the zero delay
    // makes it fire once an event loop runs.
    QTimer::singleShot(0, &menu, [&] {
        vu = QTest::qWaitForWindowExposed(&menu);
        const QRect g = menu.geometry();
        // Expected colours are read from the style, so the check follows whatever the colour set
        // put there.
        const QColor couleur = VersQColor(menu.Style().Color);
        const QColor cadre = VersQColor(menu.Style().BorderColor);
        // The server draws asynchronously: poll the corners. The square one
        // carries the frame on its edge and the menu's colour inside it.
        coinCarre = QTest::qWaitFor(
            [&] {
                // Two rows below the top-left corner, column 0 must be the frame and column 1 the
                // fill. A rounded corner would leave column 0 green at that height.
                return PixelEcran(g.topLeft() + QPoint(0, 2)) == cadre &&
                       PixelEcran(g.topLeft() + QPoint(1, 2)) == couleur;
            },
            5000);
        couleurCoinCarre = PixelEcran(g.topLeft() + QPoint(0, 2));
        coinArrondi = QTest::qWaitFor([&] { return PixelEcran(g.topRight()) == QColor(Qt::green); }, 5000);
        const QPixmap image = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 400, 300);
        GarderImage(image.toImage(), QStringLiteral("sorv-menu-ouvert.png"));
        // Closing the menu ends its loop and lets Popup return to the test.
        menu.close();
    });
    // Switched on here so that the check after Popup can tell whether the call left the setting as
    // it found it.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    menu.Popup(60, 50);
    EXPECT_TRUE(vu);
    EXPECT_TRUE(coinCarre) << couleurCoinCarre.name().toStdString();
    EXPECT_TRUE(coinArrondi);
    // Qt reports every single effect as off while UI_General is off, so the second half accepts a
    // desktop where effects are disabled altogether.
    EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu) ||
                !QApplication::isEffectEnabled(Qt::UI_General));
}

TEST(MenusX11, SurvolOuvrePuisFermeLeMenuDesEnfants)
{
    if (!SurX11())
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    TGroupeDeTravailPtr groupe(New<TGroupeDeTravail>(QStringLiteral("G")));
    groupe->SetJeuxCouleurs(JeuCouleursOlive());
    auto* onglet = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("A"));
    New<TOnglet>(groupe->GetOnglets(), QStringLiteral("B"));
    New<TAffichage>(onglet->GetAffichages(), QStringLiteral("A1"));
    New<TAffichage>(onglet->GetAffichages(), QStringLiteral("A2"));
    QString libelle = QStringLiteral("Onglet A");
    onglet->SetLibelles(&libelle, nullptr, nullptr);
    // B is made current, so the tab the cursor will hover, A, is not the selected one.
    groupe->GetOnglets()->SetObjetAffichageCourant(groupe->GetOnglets()->GetItemFromID(QStringLiteral("B")));

    TKorControleCollectionAffichage strip;
    strip.setWindowFlags(Qt::FramelessWindowHint);
    strip.setGeometry(0, 0, 500, strip.height());
    strip.SetOnglets(groupe->GetOnglets());
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    TGraphicTab* tab = strip.GetGraphicsObjetAffichage(onglet);
    ASSERT_NE(tab, nullptr);
    // This pace is static and outlives the test, so the last line sets another one. Only EXPECT
    // checks follow, which do not return early, so that line is reached.
    TUTabTimer::SetRythme(20, 200);

    // Watches from inside the menu's own loop: once it is open, the cursor
    // leaves both the tab and the menu.
    bool ouvert = false, ferme = true;
    QRect geometrieMenu;
    QElapsedTimer depuis;
    QTimer guet;
    guet.setInterval(20);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        // Taken once, at the first tick that sees a popup: the geometry is noted while the menu is
        // still up, and the clock starts here, which is why the timeout below tests ouvert before
        // reading it.
        if (menu && !ouvert) {
            ouvert = true;
            depuis.start();
            geometrieMenu = menu->geometry();
            // Far below the strip and clear of the tab, so from here on the menu has to close by
            // itself.
            QCursor::setPos(450, 400);
        }
        // Never left open: the test fails instead of waiting for ever.
        if (menu && ouvert && depuis.elapsed() > 3000) {
            // The only place that clears ferme: it separates a menu that closed by itself from one
            // that had to be closed after 3000 ms.
            ferme = false;
            menu->close();
        }
    });
    guet.start();
    QCursor::setPos(tab->mapToGlobal(QPoint(10, tab->height() / 2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ouvert; }, 5000));
    // Without ouvert in the condition, the moment before the menu opens would already count as
    // closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ouvert && !QApplication::activePopupWidget(); }, 5000));
    EXPECT_TRUE(ferme) << "the menu stayed open with the cursor away";
    // Below the tab, 0 pixels from its left.
    EXPECT_EQ(geometrieMenu.topLeft(), tab->mapToGlobal(QPoint(0, tab->height())));
    // With the cursor gone, the tab must have dropped its hover state as well.
    EXPECT_FALSE(tab->Survole());
    guet.stop();
    TUTabTimer::SetRythme(100, 1500);
}
