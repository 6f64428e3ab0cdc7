/*
 * Drives the presence-request limiter with a hand-moved clock, so that its per-second count and
 * its lock-out can be checked to the millisecond. The tests set its public limits, call
 * AutoriserSignalerPresence at chosen instants, then read the answer, the flag, the counters and
 * the event table. A call that exceeds the maximum for the current second still passes but starts
 * the lock-out; later calls are refused until enough whole seconds have gone by. Saturations are
 * stored as events, which the two text renderings list.
 */
#include "net/admission/LimitationDemandeDePresence.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

struct LimitationTest : ::testing::Test {
    // 12:00:00.000 on 5 March 2024.
    THorlogeManuelle horloge{QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0))};
    // Keeps the address of horloge, which must therefore be declared first: members are built in
    // order and destroyed in reverse.
    TClassLimitationDemandeDePresence limitation{&horloge};

    // A new second, so that the next datagram is the first of it.
    void SecondeSuivante() { horloge.Avancer(1000 - horloge.Maintenant().time().msec()); }
};

TEST_F(LimitationTest, DefaultsAcceptSixThenSaturateAndLockOutForElevenSeconds)
{
    // Lands on 12:00:01.000. Even from an exact second the helper moves a full 1000 ms, so the
    // calls below share one clock second.
    SecondeSuivante();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(limitation.AutoriserSignalerPresence()) << i;
    EXPECT_FALSE(limitation.FSignalerPresenceEnLimitation);
    EXPECT_TRUE(limitation.AutoriserSignalerPresence()); // the 7th saturates but passes
    EXPECT_TRUE(limitation.FSignalerPresenceEnLimitation);
    EXPECT_EQ(limitation.FTableEvenementLimitationDemandeDePresence->GetNombreArticles(), 1);

    EXPECT_FALSE(limitation.AutoriserSignalerPresence());
    // Elapsed time is cut to whole seconds: 10999 ms counts as 10 and is refused, one more
    // millisecond makes 11. Refused calls do not restart the delay, which runs from the saturating
    // call.
    horloge.Avancer(10999);
    EXPECT_FALSE(limitation.AutoriserSignalerPresence()); // 10 whole seconds
    horloge.Avancer(1);
    EXPECT_TRUE(limitation.AutoriserSignalerPresence()); // 11 whole seconds
    EXPECT_FALSE(limitation.FSignalerPresenceEnLimitation);
    EXPECT_EQ(limitation.FNombreSignalerPresenceDansSecondeCourante, 0u);
}

TEST_F(LimitationTest, ZeroDelayRefusesOnlyWithinTheFirstSecond)
{
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    limitation.FDelaiLimitationPourLesDemandesDePresenceEnSecondes = 0;
    SecondeSuivante();
    // With a maximum of 0, the first call of a second passes uncounted and the next one exceeds
    // the limit.
    EXPECT_TRUE(limitation.AutoriserSignalerPresence());
    EXPECT_TRUE(limitation.AutoriserSignalerPresence()); // saturates
    horloge.Avancer(999);
    EXPECT_FALSE(limitation.AutoriserSignalerPresence());
    horloge.Avancer(1);
    EXPECT_TRUE(limitation.AutoriserSignalerPresence());
}

TEST_F(LimitationTest, EachClockSecondResetsTheCount)
{
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    // Seeded with a second other than the clock's 0, so that the first call sees a change and
    // resets the count. The two calls are 200 ms apart but fall in seconds 0 and 1, so neither
    // saturates: the window follows the clock second, not a sliding 1000 ms.
    limitation.FSecondeCourantePourSignalerPresence = 59;
    horloge.Avancer(900); // 12:00:00.9
    EXPECT_TRUE(limitation.AutoriserSignalerPresence());
    EXPECT_EQ(limitation.FSecondeCourantePourSignalerPresence, 0);
    horloge.Avancer(200); // 12:00:01.1
    EXPECT_TRUE(limitation.AutoriserSignalerPresence());
    EXPECT_EQ(limitation.FSecondeCourantePourSignalerPresence, 1);
    EXPECT_EQ(limitation.FNombreSignalerPresenceDansSecondeCourante, 0u);
    EXPECT_FALSE(limitation.FSignalerPresenceEnLimitation);
}

TEST_F(LimitationTest, LockOutUsesTheMonotonicClockNotLocalTime)
{
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    SecondeSuivante();
    limitation.AutoriserSignalerPresence();
    limitation.AutoriserSignalerPresence();
    ASSERT_TRUE(limitation.FSignalerPresenceEnLimitation);
    // The local time moves back one hour (end of summer time): the lock-out still ends on time.
    horloge.ReglerHeureLocale(horloge.Maintenant().addSecs(-3600));
    // Local time now reads 11:00:12, well before the saturation at 12:00:01; a delay measured on
    // it would keep refusing for about an hour.
    horloge.Avancer(11000);
    EXPECT_TRUE(limitation.AutoriserSignalerPresence());
}

TEST_F(LimitationTest, KeepsTheLatestTwentySaturationsNewestFirst)
{
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    limitation.FDelaiLimitationPourLesDemandesDePresenceEnSecondes = 0;
    for (int i = 0; i < 25; ++i) {
        SecondeSuivante();
        ASSERT_TRUE(limitation.AutoriserSignalerPresence());
        ASSERT_TRUE(limitation.AutoriserSignalerPresence()); // saturation i, at 12:00:01 + 2i s
        ASSERT_TRUE(limitation.FSignalerPresenceEnLimitation);
        horloge.Avancer(1000);
        ASSERT_TRUE(limitation.AutoriserSignalerPresence()); // ends the lock-out
    }
    // Of the 25 saturations, i = 0 to 4 have been dropped and i = 5 to 24 remain.
    EXPECT_EQ(limitation.FTableEvenementLimitationDemandeDePresence->GetNombreArticles(), 20);
    const QStringList lignes =
        limitation.ProduireChainePourAffichageEvenementLimitationDemandeDePresence().split(u';', Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 20);
    EXPECT_EQ(lignes.first(), QStringLiteral("05/03/2024 12:00:49")); // the 25th
    EXPECT_EQ(lignes.last(), QStringLiteral("05/03/2024 12:00:11"));  // the 6th
}

TEST_F(LimitationTest, RenderingsOfNoEventAreEmpty)
{
    EXPECT_EQ(limitation.ProduireChainePourAffichageEvenementLimitationDemandeDePresence(), QString());
    EXPECT_EQ(limitation.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence(), QString());
}

TEST_F(LimitationTest, HtmlRenderingOfOneSaturation)
{
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    SecondeSuivante(); // 12:00:01
    limitation.AutoriserSignalerPresence();
    limitation.AutoriserSignalerPresence();
    EXPECT_EQ(limitation.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence(),
              QStringLiteral("<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px>"
                             "<TR><TD COLSPAN=2 class=titreborddroit>Saturation du serveur sur le réseau local</TD></TR>"
                             "<TR><TD class=contenubordgauche >05/03/2024</TD>"
                             "<TD class=contenuborddroit>12:00:01</TD></TR></TABLE><BR>"));
}

} // namespace
