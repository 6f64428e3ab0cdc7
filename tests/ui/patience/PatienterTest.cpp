/*
 * Checks the helpers that keep the user waiting during a procedure or an asynchronous result.
 * ExecuterAvecPatience shows a form, disables the other windows, runs the procedure and undoes
 * both, whether it returns or throws. The asynchronous wait is a loop around Attendre, woken by
 * Reveiller and broken by Interrompre, between a SetAttente(true) and a SetAttente(false).
 */
#include "ui/patience/Patienter.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

namespace {
int FormesPatienter()
{
    int n = 0;
    // Hidden top-level widgets are listed too, so a count of 0 means the form is destroyed and not
    // merely hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        n += dynamic_cast<TPatienter*>(w) != nullptr;
    return n;
}
} // namespace

TEST(Patienter, FormeRetireeMemeSurException)
{
    QWidget autre;
    autre.show();
    // Both start at the opposite of what is expected, so a procedure that never runs fails the
    // checks.
    bool visiblePendant = false, autreActive = true;
    ExecuterAvecPatience(QStringLiteral("Chargement en cours ..."), [&] {
        visiblePendant = FormesPatienter() == 1;
        autreActive = autre.isEnabled();
    });
    EXPECT_TRUE(visiblePendant);
    EXPECT_FALSE(autreActive);
    EXPECT_EQ(FormesPatienter(), 0);
    EXPECT_TRUE(autre.isEnabled());

    EXPECT_THROW(ExecuterAvecPatience(QStringLiteral("x"), [] { throw EConvertError(QStringLiteral("mauvais")); }),
                 EConvertError);
    EXPECT_EQ(FormesPatienter(), 0);
    EXPECT_TRUE(autre.isEnabled());

    // A replaced hook is used; an empty one brings back the default.
    QString vu;
    SetExecuterAvecPatience([&](const QString& t, const TProcedurePatience& p) {
        vu = t;
        // The hook has to run the procedure itself; otherwise appels stays at 0.
        p();
    });
    int appels = 0;
    ExecuterAvecPatience(QStringLiteral("crochet"), [&] { ++appels; });
    EXPECT_EQ(vu, QStringLiteral("crochet"));
    EXPECT_EQ(appels, 1);
    // The hook captures the local vu by reference, so it must be gone before this test returns.
    SetExecuterAvecPatience({});
}

TEST(Patienter, LargeurSelonLeTexte)
{
    TPatienter court(nullptr, QStringLiteral("Un"));
    EXPECT_EQ(court.size(), QSize(172, 203));
    TPatienter large(nullptr, QString(40, QLatin1Char('W')));
    EXPECT_GT(large.width(), 172);
    EXPECT_EQ(large.Texte()->text(), QString(40, QLatin1Char('W')));
}

TEST(AttenteRetourAsynchrone, ReveilEtInterruption)
{
    QWidget autre;
    autre.show();
    IPtr<IAttenteRetourAsynchrone> a = CreerAttenteRetourAsynchrone();
    a->SetAttente(true);
    EXPECT_FALSE(autre.isEnabled());
    // The result comes from a timer; each wake-up lets the loop go round.
    bool fini = false;
    QTimer::singleShot(20, [&] {
        fini = true;
        a->Reveiller();
    });
    int tours = 0;
    // Attendre can return before the result is there, hence the test of fini on each round. The
    // cap ends the loop if wake-ups keep coming without a result.
    while (!fini && tours < 10000) {
        a->Attendre();
        ++tours;
    }
    EXPECT_TRUE(fini);
    // Interruption reaches the waiting code as an EAbort thrown by Attendre, not as a return
    // value.
    QTimer::singleShot(10, [&] { a->Interrompre(); });
    try {
        for (int i = 0; i < 10000; ++i)
            a->Attendre();
        FAIL() << "not interrupted";
    } catch (const EAbort& e) {
        EXPECT_EQ(e.Message(), STraitementInterrompu);
    }
    a->SetAttente(false);
    EXPECT_TRUE(autre.isEnabled());
}
