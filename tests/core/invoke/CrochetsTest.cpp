/*
 * Checks three small tools for callbacks: a hook holding at most one handler, a witness that tells
 * whether its owner still lives, and a listener list whose subscriptions end with their tokens.
 * The tests concentrate on changes made while a call is under way, when a handler removes itself,
 * cancels a neighbour, adds a listener or destroys the list being notified.
 */
#include "core/invoke/Crochets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace sorv;

TEST(Crochet, ASecondInstallationOverALiveHookIsAnError)
{
    TCrochet<int(int)> crochet;
    EXPECT_FALSE(crochet);
    // The first argument is the answer when no handler is installed; 4 is what a handler would
    // have received.
    EXPECT_EQ(crochet.AppelerSinon(-1, 4), -1);
    crochet.Installer([](int x) { return x * 2; });
    EXPECT_EQ(crochet(4), 8);
    EXPECT_THROW(crochet.Installer([](int x) { return x; }), ECrochetOccupe);
    EXPECT_EQ(crochet(4), 8) << "the first owner keeps its hook";

    crochet.Installer(nullptr); // removing is always allowed
    EXPECT_FALSE(crochet);
    crochet.Installer([](int x) { return x + 1; });
    crochet.Remplacer([](int x) { return x + 2; });
    EXPECT_EQ(crochet(1), 3);
}

TEST(Crochet, ReplacingGivesBackThePreviousHandlerToWrapOrRestore)
{
    TCrochet<int(int)> crochet;
    EXPECT_FALSE(crochet.Remplacer([](int x) { return x * 2; })) << "nothing was there";
    // Taking the handler out leaves the hook free, so the Installer below does not throw.
    std::function<int(int)> precedent = crochet.Remplacer(nullptr);
    ASSERT_TRUE(precedent);
    EXPECT_FALSE(crochet);
    // A wrapper calls the handler it took over, then the owner's is put back.
    crochet.Installer([precedent](int x) { return precedent(x) + 1; });
    EXPECT_EQ(crochet(4), 9);
    // Installer would throw here, as the wrapper still occupies the hook.
    crochet.Remplacer(precedent);
    EXPECT_EQ(crochet(4), 8);
}

TEST(Crochet, AHandlerMayRemoveItselfWhileItRuns)
{
    TCrochet<void()> crochet;
    std::string trace = "vivant";
    // trace is captured by copy and lives inside the handler, so the handler must stay alive until
    // the call returns even though Retirer has dropped it from the hook.
    crochet.Installer([&crochet, trace]() mutable {
        crochet.Retirer();
        trace += "!"; // its own captures are still there
        EXPECT_EQ(trace, "vivant!");
    });
    crochet();
    EXPECT_FALSE(crochet);
}

TEST(Crochet, ACopyOutlivesTheHookItWasTakenFrom)
{
    TCrochet<int(int)> crochet;
    crochet.Installer([](int x) { return x * 2; });
    auto copie = crochet.Copie();
    crochet.Retirer();
    EXPECT_EQ(copie(5), 10);
    EXPECT_FALSE(crochet.Copie());
}

TEST(Vie, TheWitnessTellsWhetherItsOwnerWentAwayDuringTheCall)
{
    struct TProprietaire {
        TVie FVie;
    };
    // Held by pointer so that the owner can be destroyed while the witness is still in scope; the
    // witness does not keep it alive.
    auto proprietaire = std::make_unique<TProprietaire>();
    const auto temoin = proprietaire->FVie.Temoin();
    EXPECT_TRUE(temoin);
    proprietaire.reset();
    EXPECT_FALSE(temoin);
}

TEST(Vie, AnOwnerThatEndsEarlyIsGoneForWitnessesTakenBeforeAndAfter)
{
    TVie vie;
    const auto avant = vie.Temoin();
    vie.Terminer();
    EXPECT_FALSE(avant);
    EXPECT_FALSE(vie.Temoin());
    EXPECT_FALSE(vie.Vivant());
}

TEST(ListeEcouteurs, EachSubscriptionEndsWithItsToken)
{
    TListeEcouteurs<int> liste;
    std::vector<std::string> appels;
    auto a = liste.Ajouter([&](int x) { appels.push_back("a" + std::to_string(x)); });
    // The optional lets reset destroy this token early. The token in a must stay in a variable, or
    // its subscription would end at once.
    std::optional<TAbonnement> b = liste.Ajouter([&](int x) { appels.push_back("b" + std::to_string(x)); });
    liste.Notifier(1);
    b.reset();
    liste.Notifier(2);
    EXPECT_EQ(appels, (std::vector<std::string>{"a1", "b1", "a2"}));
    EXPECT_EQ(liste.Nombre(), 1u);
}

TEST(ListeEcouteurs, ChangesDuringANotification)
{
    struct TCas {
        const char* nom;
        bool retirerLeSuivant;
        bool ajouterUnAutre;
        std::vector<std::string> attendu;
    };
    const TCas cas[] = {
        {"the next one removed is not called", true, false, {"premier"}},
        {"one added waits for the next notification", false, true, {"premier", "second"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TListeEcouteurs<> liste;
        std::vector<std::string> appels;
        // Both tokens are declared before premier because its handler captures them by reference;
        // second is filled in only after premier is registered, which sets the calling order.
        TAbonnement second;
        TAbonnement ajoute;
        auto premier = liste.Ajouter([&] {
            appels.push_back("premier");
            if (c.retirerLeSuivant)
                second.Annuler();
            if (c.ajouterUnAutre && !ajoute.Actif())
                ajoute = liste.Ajouter([&] { appels.push_back("ajoute"); });
        });
        second = liste.Ajouter([&] { appels.push_back("second"); });
        liste.Notifier();
        EXPECT_EQ(appels, c.attendu);
    }
}

TEST(ListeEcouteurs, TheListMayGoAwayDuringItsNotificationAndTokensOutliveIt)
{
    auto liste = std::make_unique<TListeEcouteurs<>>();
    int appels = 0;
    auto premier = liste->Ajouter([&] {
        ++appels;
        liste.reset();
    });
    auto second = liste->Ajouter([&] { ++appels; });
    // The first listener destroys the list in mid-notification, so Notifier must not touch its own
    // members once that call returns.
    liste->Notifier();
    EXPECT_EQ(appels, 1) << "a listener of a destroyed list is not called";
    premier.Annuler(); // the list is gone: nothing to do, no fault
    EXPECT_FALSE(premier.Actif());
}
