/*
 * Checks the layout of a processing form with a trace, and the two ways out of its final wait.
 * TerminerTraitement blocks in an event loop, so each test queues the action that ends it, a click
 * or a hide, before making the call.
 */
#include "ui/buttons/SkinButton.h"
#include "ui/patience/FichePatience.h"
#include "ui/dialogs/Memo.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

TEST(FichePatience, TailleEtTraceJusquALaFermeture)
{
    // No gauge, not interruptible, with the trace.
    std::unique_ptr<TFichePatience> f(
        CreerFichePatience(nullptr, QStringLiteral("Titre"), QStringLiteral("Un texte"), false, false, true, false));
    EXPECT_EQ(f->ClientHeight(), 51 + 300);
    EXPECT_GE(f->ClientWidth(), 590);
    EXPECT_TRUE(f->ModeFermeture());
    EXPECT_EQ(f->BtnInterrompre()->Caption(), QStringLiteral("&Fermer"));
    f->show();
    f->AjouterTrace(QStringLiteral("a\r\n"));
    f->AjouterTrace(QStringLiteral("b\r\n"));
    EXPECT_TRUE(f->Memo()->toPlainText().startsWith(QStringLiteral("a")));
    // Queued first because the next call returns only once the button is clicked. With the form as
    // context, the timer is dropped if the form dies before it fires.
    QTimer::singleShot(20, f.get(), [&] { f->BtnInterrompre()->Click(); });
    f->TerminerTraitement();
    EXPECT_TRUE(f->Stop());
    EXPECT_TRUE(f->Memo()->toPlainText().contains(QStringLiteral("Fin de traitement")));
    EXPECT_FALSE(f->isVisible());
}

TEST(FichePatience, InterruptionEtAjoutEnTete)
{
    std::unique_ptr<TFichePatience> f(
        CreerFichePatience(nullptr, {}, QStringLiteral("Copie"), true, true, true, true));
    // 440 in all, 89 more than the form above, which has neither gauge nor interruption.
    EXPECT_EQ(f->ClientHeight(), 51 + 45 + 44 + 300);
    EXPECT_EQ(f->BtnInterrompre()->Caption(), QStringLiteral("&Interrompre"));
    f->AjouterTrace(QStringLiteral("a"));
    f->AjouterTrace(QStringLiteral("b"));
    // With the last flag set, each trace goes in front of the earlier ones.
    EXPECT_EQ(f->Memo()->toPlainText(), QStringLiteral("ba"));
    f->BtnInterrompre()->Click();
    EXPECT_TRUE(f->Stop());
    // A hide also ends the final wait.
    f->show();
    QTimer::singleShot(20, f.get(), [&] { f->hide(); });
    f->TerminerTraitement();
    EXPECT_TRUE(f->Stop());
}
