// The relay's rounded windows on a real X server: the about box and the
// "Connexion" dialog are shaped, so the window below shows through their
// corners. Pictures are kept when SORV_DOSSIER_IMAGES names a folder.

#include "relay/windows/about/AboutBox.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "ui/inputs/ChampsSkin.h"
#include "tests/support/ImagesEssai.h"
#include "tests/ui/support/EcranX11.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace sorv {
namespace {

struct Fond : QWidget {
    Fond() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::green);
        setPalette(pal);
        setAutoFillBackground(true);
        // The whole screen: the window manager may place a form anywhere.
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        show();
    }
};

void Photo(const QRect& AZone, const char* ANom)
{
    if (!ImagesGardees())
        return;
    GarderImage(QGuiApplication::primaryScreen()
                    ->grabWindow(0, AZone.x(), AZone.y(), AZone.width(), AZone.height())
                    .toImage(),
                QStringLiteral("%1.png").arg(QLatin1String(ANom)));
}

// Shows the form near APosition (it may centre or fit itself into the
// screen) and checks its corners are cut.
void VerifierDecoupe(TKorSkinFormArrondie& AForme, QPoint APosition, const char* ANom)
{
    AForme.move(APosition);
    AForme.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AForme));
    // Read where it is at each poll: the window manager may still move it.
    const auto coin = [&](QPoint ADecalage) {
        return QTest::qWaitFor([&] { return PixelEcran(AForme.pos() + ADecalage) == QColor(Qt::green); }, 5000);
    };
    EXPECT_TRUE(coin(QPoint(AForme.width() - 1, AForme.height() - 1))) << ANom << ": bottom-right corner not cut";
    EXPECT_TRUE(coin(QPoint(0, AForme.height() - 1))) << ANom << ": bottom-left corner not cut";
    // Inside, the form itself.
    EXPECT_NE(PixelEcran(AForme.pos() + QPoint(AForme.width() / 2, AForme.height() / 2)), QColor(Qt::green))
        << ANom;
    Photo(QRect(AForme.pos() - QPoint(10, 10), AForme.size() + QSize(20, 20)), ANom);
}

TEST(FenetresArrondiesRelaisX11, TheAboutBoxAndThePasswordDialogAreShaped)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    Fond fond;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));

    TAboutBox apropos;
    VerifierDecoupe(apropos, QPoint(40, 30), "x11-a-propos");
    apropos.Fermer(mrCancelModal);

    TDlgVerificationMDP dlg;
    dlg.PUserName->setText(QStringLiteral("SPR"));
    VerifierDecoupe(dlg, QPoint(200, 150), "x11-connexion");
    dlg.Fermer(mrCancelMDP);
}

} // namespace
} // namespace sorv
