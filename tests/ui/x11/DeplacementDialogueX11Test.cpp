// A frameless dialog dragged by its title band with the real pointer
// (XTest, loaded at run time): the window manager moves it.

#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/panels/PanelTitre.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <X11/Xlib.h>

using namespace sorv;

namespace {

using Mouvement_t = int (*)(Display*, int, int, int, unsigned long);
using Bouton_t = int (*)(Display*, unsigned int, int, unsigned long);

// Drags a dialog by injecting pointer events through XTest. The two entry points are looked up
// with dlopen and dlsym and stay null when the library or symbol is missing, and Affichage
// supplies Qt's own X connection; the test skips unless all three are there. It then presses on
// the title band, moves in steps, releases, and waits for the dialog to land where the pointer's
// travel puts it.
struct XTestPointeur {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    Mouvement_t mouvement = lib ? reinterpret_cast<Mouvement_t>(dlsym(lib, "XTestFakeMotionEvent")) : nullptr;
    Bouton_t bouton = lib ? reinterpret_cast<Bouton_t>(dlsym(lib, "XTestFakeButtonEvent")) : nullptr;
};

Display* Affichage()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

TEST(DeplacementDialogueX11, GlisserLeBandeau)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    XTestPointeur xt;
    Display* d = Affichage();
    if (!xt.mouvement || !xt.bouton || !d)
        GTEST_SKIP() << "XTest is not available";
    TKorSkinBoiteDeDialogue b(nullptr, {KorBFermer}, QStringLiteral("À déplacer"), {}, nullptr);
    b.move(100, 100);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.pos() == QPoint(100, 100); }, 5000));
    const QPoint depart = b.PanelTitre()->mapToGlobal(QPoint(40, b.PanelTitre()->height() / 2));
    auto aller = [&](QPoint p) {
        // Screen -1 means the one the pointer is already on; the last 0 asks for no delay.
        xt.mouvement(d, -1, p.x(), p.y(), 0);
        XSync(d, False);
        // Runs the event loop, so the dialog can handle this step before the next one is sent.
        QTest::qWait(50);
    };
    aller(depart);
    xt.bouton(d, 1, True, 0);
    XSync(d, False);
    QTest::qWait(100);
    // Ten steps of (12, 8) add up to (120, 80), so a dialog starting at (100, 100) must end at
    // (220, 180).
    for (int i = 1; i <= 10; ++i)
        aller(depart + QPoint(12 * i, 8 * i));
    xt.bouton(d, 1, False, 0);
    XSync(d, False);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.pos() == QPoint(220, 180); }, 5000))
        << b.pos().x() << "," << b.pos().y();
}
