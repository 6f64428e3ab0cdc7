// The stop by signal: SIGTERM always stops; SIGINT stops unless it was
// ignored when the stop was set up, as it is for a background job of a
// script, where it stays ignored.
#include "platform/ArretParSignal.h"
#include "tests/support/AttenteBoucle.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>

namespace sorv::essai {
namespace {

bool Ignore(int ASignal)
{
    struct sigaction sa {};
    return ::sigaction(ASignal, nullptr, &sa) == 0 && !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN;
}

TEST(ArretParSignal, UnSigintIgnoreAuDepartLeResteEtSigtermArreteToujours)
{
    const struct {
        const char* Nom;
        bool SigintIgnore;
    } cas[] = {{"SIGINT par défaut", false}, {"SIGINT ignoré", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        // The process is given back its dispositions as they were.
        struct sigaction avantInt {};
        struct sigaction avantTerm {};
        struct sigaction depart {};
        depart.sa_handler = c.SigintIgnore ? SIG_IGN : SIG_DFL;
        ASSERT_EQ(::sigaction(SIGINT, &depart, &avantInt), 0);
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &avantTerm), 0);
        int arrets = 0;
        {
            platform::TArretParSignal arret([&] { ++arrets; });
            EXPECT_EQ(Ignore(SIGINT), c.SigintIgnore);
            ASSERT_EQ(::raise(SIGINT), 0);
            if (c.SigintIgnore) {
                // A handler writes its byte before raise returns: an
                // iteration of the loop that sees none sees no stop.
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                EXPECT_EQ(arrets, 0);
                ASSERT_EQ(::raise(SIGTERM), 0);
            }
            EXPECT_TRUE(Attendre([&] { return arrets > 0; }));
            EXPECT_EQ(arrets, 1);
        }
        ::sigaction(SIGINT, &avantInt, nullptr);
        ::sigaction(SIGTERM, &avantTerm, nullptr);
    }
}

} // namespace
} // namespace sorv::essai
