/*
 * Checks the wait window itself: which controls each option shows, how the texts size it, when
 * progress redraws it, and how it disables other windows while displayed. Progress calls update
 * the value at once but redraw only when the throttle allows or the maximum is reached. Afficher
 * and Masquer work as a pair around the gauge animation and the other windows.
 */
#include "ui/buttons/SkinButton.h"
#include "ui/patience/JaugeInfinie.h"
#include "ui/patience/Patience.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace sorv;

TEST(Patience, TailleEtOptions)
{
    TKorSkinPatience p(nullptr, QStringLiteral("Connexion en cours ..."), PatienceInfinie);
    EXPECT_GE(p.width() - 16, 400);
    EXPECT_GE(p.height() - 16, 80);
    // The window isn't shown yet, so isVisible would be false for every child; isHidden tells
    // which ones the options turned off.
    EXPECT_FALSE(p.JaugeInfinie()->isHidden());
    EXPECT_TRUE(p.Jauge()->isHidden());
    EXPECT_TRUE(p.BoutonInterrompre()->isHidden());
    EXPECT_EQ(p.Color(), QStringLiteral("Inutilisé"));
    const QSize avant = p.size();
    // Options can change on a live window: the endless gauge gives way to the measured one.
    p.SetOptions(PatienceInterruptible | PatienceTexteInfo | PatiencePourcentage);
    EXPECT_TRUE(p.JaugeInfinie()->isHidden());
    EXPECT_FALSE(p.Jauge()->isHidden());
    EXPECT_FALSE(p.BoutonInterrompre()->isHidden());
    p.SetTexteInfoProgression(QStringLiteral("Une ligne\nDeux lignes\nTrois lignes\nQuatre lignes"));
    EXPECT_GT(p.height(), avant.height());
    // The secondary text sits below the main text, the gauge below it.
    EXPECT_GT(p.LabelInfo()->y(), p.LabelTexte()->y());
    EXPECT_GT(p.Jauge()->y(), p.LabelInfo()->geometry().bottom());
    p.SetValeur(30);
    p.SetValeurMax(100);
    p.SetValeur(100);
    EXPECT_EQ(p.Jauge()->TexteAffiche(), QStringLiteral("100%"));
}

TEST(Patience, LimitationEtTexteDeProgression)
{
    TKorSkinPatience p(nullptr, QStringLiteral("Copie"), PatienceTexteProgression | PatienceReste);
    uint32_t maintenant = 1000;
    // The clock is replaced by a captured variable, so time moves only when the test changes it.
    p.Horloge = [&] { return maintenant; };
    const int depart = p.NombreRafraichissements();
    p.Avancer(10); // > 250 ms after tick 0: refreshed
    EXPECT_EQ(p.NombreRafraichissements(), depart + 1);
    p.Avancer(10);
    p.Avancer(10);
    EXPECT_EQ(p.NombreRafraichissements(), depart + 1); // throttled
    maintenant += 251;
    // A step of 0 leaves the value at 30 and only gives the throttle a chance to redraw: 100 - 30
    // = 70 is displayed, including the steps that were not drawn.
    p.Avancer(0);
    EXPECT_EQ(p.NombreRafraichissements(), depart + 2);
    EXPECT_EQ(p.Jauge()->TexteAffiche(), QStringLiteral("70"));
    // The clock hasn't moved since the last redraw, yet reaching the maximum bypasses the throttle
    // so that the final state is displayed.
    p.Avancer(1000); // the maximum: at once
    EXPECT_EQ(p.NombreRafraichissements(), depart + 3);
    EXPECT_EQ(p.Valeur(), 100u);
    EXPECT_EQ(p.Jauge()->TexteAffiche(), QStringLiteral("0"));
}

TEST(Patience, InterruptionEtFenetresDesactivees)
{
    QWidget autre;
    autre.show();
    TKorSkinPatience p(nullptr, QStringLiteral("Envoi"), PatienceInfinie);
    // Asks to stay usable only when interruptible.
    IRequeteFenetreDesactivable* r = nullptr;
    ASSERT_TRUE(p.QueryInterface(IRequeteFenetreDesactivable::IID, reinterpret_cast<void**>(&r)) == S_OK);
    EXPECT_FALSE(r->ResterActive());
    p.SetOptions(PatienceInfinie | PatienceInterruptible);
    // The answer follows the current options, through the interface pointer obtained before the
    // change.
    EXPECT_TRUE(r->ResterActive());

    p.Afficher();
    EXPECT_FALSE(autre.isEnabled());
    EXPECT_TRUE(p.JaugeInfinie()->EnMarche());
    EXPECT_FALSE(p.EstInterrompu());
    p.BoutonInterrompre()->Click();
    EXPECT_TRUE(p.EstInterrompu());
    // Hiding undoes what Afficher did, even after an interruption.
    p.Masquer();
    EXPECT_TRUE(autre.isEnabled());
    EXPECT_FALSE(p.JaugeInfinie()->EnMarche());
}
