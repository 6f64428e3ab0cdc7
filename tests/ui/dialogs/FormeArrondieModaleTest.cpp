/*
 * Checks that ShowModal answers the code given to Fermer, and mrCancelModal when the form is
 * hidden, closed, deleted or cannot be shown. Actions are posted with a zero timer beforehand,
 * since ShowModal blocks until the wait ends.
 */
#include "ui/dialogs/FormeArrondieModale.h"

#include "app/frame/ServiceNTKorvane.h"

#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

class TFormeEssai : public TKorSkinFormArrondieModale {
public:
    int Preparations = 0;

protected:
    // Counts the preparations: one for a modal run, none without a display.
    void AvantModal() override { ++Preparations; }
};

} // namespace

TEST(FormeArrondieModale, AnswersTheResultItWasClosedWith)
{
    const struct {
        const char* nom;
        std::function<void(TFormeEssai*)> action;
        int32_t attendu;
    } cas[] = {
        {"ok", [](TFormeEssai* f) { f->Fermer(mrOkModal); }, mrOkModal},
        {"autre", [](TFormeEssai* f) { f->Fermer(7); }, 7},
        {"masquee", [](TFormeEssai* f) { f->hide(); }, mrCancelModal},
        {"fermee", [](TFormeEssai* f) { f->close(); }, mrCancelModal},
    };
    for (const auto& c : cas) {
        TFormeEssai f;
        bool enModal = false;
        QTimer::singleShot(0, &f, [&] {
            // Sampled before the action, which ends the modal state.
            enModal = f.EnModal() && f.isVisible();
            c.action(&f);
        });
        EXPECT_EQ(f.ShowModal(), c.attendu) << c.nom;
        EXPECT_TRUE(enModal) << c.nom;
        EXPECT_FALSE(f.isVisible()) << c.nom;
        EXPECT_FALSE(f.EnModal()) << c.nom;
        EXPECT_EQ(f.Preparations, 1) << c.nom;
    }
}

TEST(FormeArrondieModale, AFreshShowStartsFromCancel)
{
    TFormeEssai f;
    QTimer::singleShot(0, &f, [&] { f.Fermer(mrOkModal); });
    ASSERT_EQ(f.ShowModal(), mrOkModal);
    // Hiding supplies no code of its own, so an mrOkModal left from the first run would show up
    // here.
    QTimer::singleShot(0, &f, [&] { f.hide(); });
    EXPECT_EQ(f.ShowModal(), mrCancelModal);
}

TEST(FormeArrondieModale, FreedWhileWaitingEndsTheWait)
{
    QPointer<TFormeEssai> f = new TFormeEssai;
    // The form dies inside its own ShowModal, which must then return without touching its members.
    // The QPointer turns null by itself, which proves the deletion took place.
    QTimer::singleShot(0, [&] { delete f.data(); });
    EXPECT_EQ(f->ShowModal(), mrCancelModal);
    EXPECT_TRUE(f.isNull());
}

TEST(FormeArrondieModale, WithoutADisplayNothingShowsAndTheAnswerIsCancel)
{
    ForcerModeSansAffichage(1);
    TFormeEssai f;
    EXPECT_EQ(f.ShowModal(), mrCancelModal);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Preparations, 0);
    ForcerModeSansAffichage(-1);
}
