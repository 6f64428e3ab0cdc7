/*
 * Exercises the progress arithmetic without a window: bounds, countdown, displayed text, refresh
 * throttling and client size. Each change of value returns how urgently to redraw, and
 * AccepterRafraichissement then decides whether a limited redraw may happen at a given tick.
 */
#include "ui/patience/LogiquePatience.h"

#include <gtest/gtest.h>

using namespace sorv;
using R = TRafraichissement;

TEST(LogiquePatience, ValeursBornees)
{
    TEtatProgression e;
    EXPECT_EQ(e.Avancer(30), R::Limite);
    EXPECT_EQ(e.Valeur, 30u);
    // Past the maximum: held there, shown at once.
    EXPECT_EQ(e.Avancer(500), R::Immediat);
    EXPECT_EQ(e.Valeur, 100u);
    // 100 + UINT32_MAX would wrap to 99 in 32 bits, so the bound has to hold without that
    // overflow.
    EXPECT_EQ(e.Avancer(UINT32_MAX), R::Immediat);
    EXPECT_EQ(e.Valeur, 100u);
    EXPECT_EQ(e.SetValeur(100), R::Aucun);
    EXPECT_EQ(e.SetValeur(150), R::Limite); // not bounded
    // Counting up, a new minimum restarts the value there: 150 becomes 10.
    EXPECT_EQ(e.SetValeurMin(10), R::Immediat);
    EXPECT_EQ(e.Valeur, 10u);
    EXPECT_EQ(e.SetValeurMax(100), R::Aucun);
}

TEST(LogiquePatience, Decompte)
{
    TEtatProgression e;
    e.Options = PatienceDecompte;
    // Counting down starts from the maximum, so setting it also sets the value.
    e.SetValeurMax(50);
    EXPECT_EQ(e.Valeur, 50u);
    e.SetValeurMin(5);
    EXPECT_EQ(e.Valeur, 50u); // the minimum leaves it alone
    e.Avancer(20);
    EXPECT_EQ(e.Valeur, 30u);
    e.Avancer(100);
    EXPECT_EQ(e.Valeur, 5u); // never below the minimum
    e.SetValeurMin(0);
    e.Avancer(100);
    EXPECT_EQ(e.Valeur, 0u); // nor below 0
}

TEST(LogiquePatience, TexteEtLimitation)
{
    TEtatProgression e;
    e.Valeur = 30;
    EXPECT_EQ(e.TexteProgression(), QStringLiteral("30"));
    e.Options = PatienceReste;
    EXPECT_EQ(e.TexteProgression(), QStringLiteral("70"));
    e.Options = PatienceReste | PatienceDecompte;
    // A countdown value is already what remains, so it isn't subtracted from 100 again.
    EXPECT_EQ(e.TexteProgression(), QStringLiteral("30"));

    EXPECT_FALSE(e.AccepterRafraichissement(250));
    EXPECT_TRUE(e.AccepterRafraichissement(251));
    // Measured from the last accepted tick: 400 - 251 = 149 is refused, 600 - 251 = 349 passes.
    EXPECT_FALSE(e.AccepterRafraichissement(400));
    EXPECT_TRUE(e.AccepterRafraichissement(600));
    // The tick count wraps.
    e.DernierRafraichissement = UINT32_MAX - 100;
    // Unsigned subtraction gives 201 ms across the wrap, then 301 ms for the next call.
    EXPECT_FALSE(e.AccepterRafraichissement(100));
    EXPECT_TRUE(e.AccepterRafraichissement(200));
}

TEST(LogiquePatience, TailleDeLaFenetre)
{
    TMesuresPatience m;
    m.HauteurTexte = 15;
    m.LargeurTexte = 120;
    m.HauteurJaugeInfinie = 16;
    m.HauteurPatientez = 15;
    m.LargeurPatientez = 110;
    EXPECT_EQ(TailleClientPatience(m), QSize(400, 80)); // small: the minimum
    m.LargeurTexte = 316;
    m.HauteurInfo = 45;
    m.LargeurInfo = 316;
    m.HauteurBouton = 25;
    m.LargeurBouton = 90;
    // H = 15 + 49 + 20 = 84, R = 25, C = 113.
    EXPECT_EQ(TailleClientPatience(m), QSize(316 + 113 + 4, 113));
}
