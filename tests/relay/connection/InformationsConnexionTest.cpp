/*
 * Exercises a session record against a hand-driven clock, so that each limit can be checked to the
 * millisecond. The tests open a session, advance the clock, record a contact with Toucher and ask
 * SessionValide for a verdict. The age since the opening is held against a maximum, and the time
 * since the last contact against a waiting time. Asking is not neutral: a session found too old is
 * closed by the question itself.
 */
#include "relay/connection/InformationsConnexion.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Avancer counts in milliseconds, so Avancer(1) is the smallest step beyond a limit.
constexpr int64_t Minute = 60000;

// The clock is declared first: it exists before the object that receives its address and is
// destroyed after it. garde keeps the object alive, info is only a plain pointer to it.
struct Session {
    THorlogeManuelle horloge{QDateTime(QDate(2026, 3, 1), QTime(8, 0))};
    IPtr<IInformationsConnexion> garde;
    TInformationsConnexion* info;
    Session() : info(New<TInformationsConnexion>(&horloge)) { garde = info; }
    // Asks as an automatic reconnection would, with a minimal delay of 0.2 minute and a maximum
    // age of 30 minutes.
    bool Reprise() { return info->SessionValide(true, 0.2, 30.0); }
};

TEST(InformationsConnexion, FreshObjectHasNoSessionAndWantsTheListener)
{
    Session s;
    // With no session opened the answer is no, even for the durations that elsewhere mean "no
    // maximum" (0 and below).
    for (const bool reconnexion : {false, true})
        for (const double duree : {-1.0, 0.0, 30.0})
            EXPECT_FALSE(s.info->SessionValide(reconnexion, 0.2, duree));
    EXPECT_TRUE(s.info->GetActiverServeurApresConnexion());
    EXPECT_TRUE(s.info->GetAdresse().isEmpty());
    EXPECT_TRUE(s.info->GetVersion().Numeros.isEmpty());
    EXPECT_TRUE(s.info->GetLogin().EstVide());
}

TEST(InformationsConnexion, UntouchedSessionIsValidForThirtyMinutes)
{
    Session s;
    s.info->OuvrirSession(true);
    // The maximum is inclusive: exactly 30 minutes still passes, one millisecond more does not.
    s.horloge.Avancer(30 * Minute);
    EXPECT_TRUE(s.Reprise());
    s.horloge.Avancer(1);
    EXPECT_FALSE(s.Reprise());
    // Past its age the session is closed for good.
    EXPECT_FALSE(s.info->SessionOuverte());
}

// Each automatic attempt touches the session: the next one waits at least as
// long as the opening-to-contact span.
TEST(InformationsConnexion, RetriesAreSpacedFurtherApart)
{
    Session s;
    s.info->OuvrirSession(true);
    s.horloge.Avancer(2 * Minute);
    // Contact at minute 2, two minutes after the opening, so the next attempt has to wait until
    // minute 4.
    s.info->Toucher();
    s.horloge.Avancer(2 * Minute - 1);
    EXPECT_FALSE(s.Reprise());
    s.horloge.Avancer(1); // minute 4
    EXPECT_TRUE(s.Reprise());
    s.info->Toucher(); // opening-to-contact is now 4 minutes
    // Minute 7: only 3 of the 4 minutes required have passed since the contact, so the attempt is
    // allowed at minute 8.
    s.horloge.Avancer(3 * Minute);
    EXPECT_FALSE(s.Reprise());
    s.horloge.Avancer(1 * Minute);
    EXPECT_TRUE(s.Reprise());
}

TEST(InformationsConnexion, MinimalDelayAppliesOnlyOutsideReconnection)
{
    Session s;
    s.info->OuvrirSession(true);
    s.horloge.Avancer(Minute);
    s.info->Toucher();
    // 0.1 minute is below the 0.2 asked for, yet enough when the minimal delay is 0. The
    // one-minute span from opening to contact plays no part here, as the first argument is false.
    s.horloge.Avancer(6000); // 0.1 minute
    EXPECT_FALSE(s.info->SessionValide(false, 0.2, 30.0));
    EXPECT_TRUE(s.info->SessionValide(false, 0.0, 30.0));
    // 12000 ms in all, exactly 0.2 minute: this limit is inclusive too.
    s.horloge.Avancer(6000);
    EXPECT_TRUE(s.info->SessionValide(false, 0.2, 30.0));
}

TEST(InformationsConnexion, NoMaximumMeansAgeDoesNotCount)
{
    for (const double duree : {0.0, -5.0}) {
        Session s;
        s.info->OuvrirSession(true);
        // A whole day, 48 times the usual 30 minutes, and the question must not close the session
        // either.
        s.horloge.Avancer(24 * 60 * Minute);
        EXPECT_TRUE(s.info->SessionValide(true, 0.2, duree)) << duree;
        EXPECT_TRUE(s.info->SessionOuverte());
    }
}

// A change of the local time (daylight saving, a manual change) neither
// expires nor renews a session.
TEST(InformationsConnexion, LocalTimeChangesDoNotCount)
{
    Session s;
    s.info->OuvrirSession(true);
    s.horloge.Avancer(10 * Minute);
    // Read from the local time, the age would be 70 minutes and the session lost; the elapsed time
    // is still 10.
    s.horloge.ReglerHeureLocale(s.horloge.Maintenant().addSecs(3600));
    EXPECT_TRUE(s.Reprise());
    s.horloge.ReglerHeureLocale(s.horloge.Maintenant().addSecs(-7200));
    // 10 + 21 = 31 minutes really elapsed, although the local time now stands before the opening.
    s.horloge.Avancer(21 * Minute);
    EXPECT_FALSE(s.Reprise());
}

TEST(InformationsConnexion, OpeningArmsTheListenerClosingKeepsIt)
{
    Session s;
    // Cleared beforehand, so that the true read below can only come from the opening.
    s.info->SetActiverServeurApresConnexion(false);
    s.info->OuvrirSession(true);
    EXPECT_TRUE(s.info->GetActiverServeurApresConnexion());
    EXPECT_EQ(s.info->DebutSession(), s.info->DernierContact());
    s.info->SetActiverServeurApresConnexion(false);
    s.info->OuvrirSession(false);
    EXPECT_FALSE(s.info->GetActiverServeurApresConnexion());
    EXPECT_FALSE(s.info->SessionOuverte());
    // A closed session is not touched.
    const TDateTime contact = s.info->DernierContact();
    // Without this step a wrongly recorded contact would carry the same time and go unnoticed.
    s.horloge.Avancer(Minute);
    s.info->Toucher();
    EXPECT_EQ(s.info->DernierContact(), contact);
}

TEST(InformationsConnexion, FoundThroughTheRegistry)
{
    Session s;
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationsConnexion::IID,
                                                       static_cast<IInformationsConnexion*>(s.info));
    EXPECT_EQ(InformationsConnexionRelais(), s.info);
    // The registry is not tied to this test's objects, so the entry is taken out before s is
    // destroyed.
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationsConnexion::IID);
    EXPECT_EQ(InformationsConnexionRelais(), nullptr);
}

} // namespace
} // namespace sorv
