// The Caps Lock warning with a real key press on the X server (XTest, loaded
// at run time). Skipped without a display or without the XTest library.

#include "ui/buttons/LabelVerrMaj.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace sorv;

namespace {

using XTestFakeKeyEvent_t = int (*)(Display*, unsigned int, int, unsigned long);

// Never unloaded: the library leaves a hook on the display that runs when
// the display closes at exit.
struct XTest {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    XTestFakeKeyEvent_t fake = lib ? reinterpret_cast<XTestFakeKeyEvent_t>(dlsym(lib, "XTestFakeKeyEvent")) : nullptr;
};

Display* Affichage()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

void Touche(XTest& t, bool AEnfoncee)
{
    Display* d = Affichage();
    t.fake(d, XKeysymToKeycode(d, XK_Caps_Lock), AEnfoncee ? True : False, 0);
    XSync(d, False);
}

} // namespace

TEST(VerrMajX11, ToucheReelle)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    XTest xt;
    if (!xt.fake || !Affichage())
        GTEST_SKIP() << "XTest is not available";
    QWidget fenetre;
    fenetre.resize(300, 40);
    auto* l = new TKorLabelVerrMaj(&fenetre);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    // The lock starts off.
    if (EtatVerrMajSysteme() & 1) {
        Touche(xt, true);
        Touche(xt, false);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return (EtatVerrMajSysteme() & 1) == 0; }, 2000));
    QSignalSpy tic(&l->Minuterie(), &QTimer::timeout);
    ASSERT_TRUE(tic.wait(1000));
    EXPECT_FALSE(l->isVisible());
    // Held down: the lock is on but the label waits for the release.
    Touche(xt, true);
    ASSERT_TRUE(QTest::qWaitFor([] { return EtatVerrMajSysteme() < 0; }, 2000));
    ASSERT_TRUE(tic.wait(1000));
    EXPECT_FALSE(l->isVisible());
    Touche(xt, false);
    ASSERT_TRUE(tic.wait(1000)); // shown at the next tick, without any repaint request
    EXPECT_TRUE(l->isVisible());
    EXPECT_EQ(EtatVerrMajSysteme(), 1);
    // Off again.
    Touche(xt, true);
    Touche(xt, false);
    ASSERT_TRUE(tic.wait(1000));
    EXPECT_FALSE(l->isVisible());
}
