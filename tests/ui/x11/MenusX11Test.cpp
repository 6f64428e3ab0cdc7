// An open pop-up menu on a real X server: its flat, rounded window over
// what lies below, and the picture of it (menu-ouvert.png in the test
// folder). Skipped without a display.

#include "ui/menus/KorPopupMenu.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

bool SurX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

QColor PixelEcran(QPoint APoint)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, APoint.x(), APoint.y(), 1, 1).toImage().pixelColor(0, 0);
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
    bool vu = false, coinArrondi = false, coinCarre = false;
    QColor couleurCoinCarre;
    QTimer::singleShot(0, &menu, [&] {
        vu = QTest::qWaitForWindowExposed(&menu);
        const QRect g = menu.geometry();
        const QColor couleur = VersQColor(menu.Style().Color);
        // The server draws asynchronously: poll the corners.
        coinCarre = QTest::qWaitFor([&] { return PixelEcran(g.topLeft() + QPoint(0, 2)) == couleur; }, 5000);
        couleurCoinCarre = PixelEcran(g.topLeft() + QPoint(0, 2));
        coinArrondi = QTest::qWaitFor([&] { return PixelEcran(g.topRight()) == QColor(Qt::green); }, 5000);
        const QPixmap image = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 400, 300);
        image.save(QDir::current().filePath(QStringLiteral("menu-ouvert.png")));
        menu.close();
    });
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    menu.Popup(60, 50);
    EXPECT_TRUE(vu);
    EXPECT_TRUE(coinCarre) << couleurCoinCarre.name().toStdString();
    EXPECT_TRUE(coinArrondi);
    EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu) ||
                !QApplication::isEffectEnabled(Qt::UI_General));
}
