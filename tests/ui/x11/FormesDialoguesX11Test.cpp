// Shaped dialog windows on a real X server: the rounded corners let the
// window below show; the picture is kept for a look.

#include "ui/dialogs/FormeArrondie.h"
#include "ui/dialogs/Messages.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/ui/support/EcranX11.h"
#include "tests/support/ImagesEssai.h"

using namespace sorv;

namespace {

// Each test lays a plain green window down first, opens a shaped dialog over it, then polls screen
// pixels: green at a cut corner means the window below shows through, while the dialog's own
// colour must appear away from the corners. Fond shows itself in its constructor, so the tests
// only have to wait for its exposure. Both tests also save a grab of the dialog with a margin
// around it.
struct Fond : QWidget {
    Fond() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::green);
        setPalette(pal);
        setAutoFillBackground(true);
        setGeometry(0, 0, 600, 400);
        show();
    }
};

} // namespace

TEST(FormesDialoguesX11, FormeArrondieDecoupee)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    Fond fond;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));
    TKorSkinFormArrondie f;
    f.SetCaption(QStringLiteral("Forme arrondie"));
    f.setGeometry(100, 80, 300, 200);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Exposure can come before the window manager has settled the position, and the grab below
    // uses fixed screen coordinates that count on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.pos() == QPoint(100, 80); }, 5000));
    const QPoint o = f.pos();
    EXPECT_TRUE(AttendrePixel(o + QPoint(150, 150), f.Couleur()));
    // (299, 199) is the last pixel of the 300 by 200 form.
    EXPECT_TRUE(AttendrePixel(o + QPoint(299, 199), Qt::green)) << "bottom-right corner not cut";
    // Ten pixels of margin on each side: the origin is (100 - 10, 80 - 10) and the size is 300 +
    // 20 by 200 + 20.
    const QImage vue = QGuiApplication::primaryScreen()->grabWindow(0, 90, 70, 320, 220).toImage();
    GarderImage(vue, QStringLiteral("sorv-forme-arrondie-x11.png"));
}

TEST(FormesDialoguesX11, BoiteDeMessageDecoupee)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    Fond fond;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));
    TKorConfirmationNCheckBox b(nullptr);
    b.SetTitreMessage(QStringLiteral("Quitter"));
    b.SetTexteMessage(QStringLiteral("Voulez-vous quitter ?"));
    b.move(60, 40);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.pos() == QPoint(60, 40); }, 5000));
    const QPoint o = b.pos();
    EXPECT_TRUE(AttendrePixel(o + QPoint(b.width() - 1, b.height() - 1), Qt::green));
    // One row above the bottom edge and halfway across, so the border is sampled well away from
    // the cut corners.
    EXPECT_TRUE(AttendrePixel(o + QPoint(b.width() / 2, b.height() - 2), b.CouleurBordure()));
    const QImage vue = QGuiApplication::primaryScreen()->grabWindow(0, 50, 30, b.width() + 20, b.height() + 20).toImage();
    GarderImage(vue, QStringLiteral("sorv-message-x11.png"));
    b.done(0);
}
