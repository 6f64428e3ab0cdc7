#include "net/transport/ProgresSocket.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sorv {
namespace {

// As the transport judges a queue: noted every 62 ms while watched, slow
// when it moved fewer than 8 KiB/s over its window and nothing for 250 ms.
constexpr qint64 Periode = 62;
constexpr int64_t DebitMin = 8 * 1024;
constexpr qint64 Base = 2500;
constexpr qint64 Max = 8000;

struct TCas {
    std::string Nom;
    // The bytes moved by then; a negative value: not watched then.
    std::function<int64_t(qint64)> Valeur;
    qint64 Duree;
    // Judged slow from this moment on at the latest (-1: never, once its
    // first pause is past), and never before JamaisLentAvant (ms).
    qint64 LentAuPlusTard;
    qint64 JamaisLentAvant;
};

// The latest a connection that stopped is judged slow, AFenetre after: its
// marks are a quarter of a window apart, its notes a period.
constexpr qint64 Marge(qint64 AFenetre) { return AFenetre + AFenetre / 4 + 2 * Periode; }

// Its first pause, over a window of its segments alone, may be judged slow:
// nothing is known of it yet. The cases are looked at from then on.
constexpr qint64 Debut = 6100;

// A reader at 32 KiB/s whose window opens 96 KiB at a time, 3 s apart.
int64_t Rafales(qint64 t) { return (t / 3000 + 1) * 96 * 1024; }

TEST(Progres, UnLecteurLentMaisRegulierNEstPasPrisPourUnQuiSArrete)
{
    const std::vector<TCas> cas = {
        // Watched from its first burst; its first pause (3 s, over a 2.5 s
        // window) may be judged slow, never the next ones.
        {"lecteur à 32 Kio/s par rafales", Rafales, 60000, -1, 0},
        // One that read at once all along, then stops at 30 s: slow once
        // the base window has passed.
        {"lecteur qui s'arrête", [](qint64 t) -> int64_t { return std::min<qint64>(t, 30000) * 64; }, 40000, 30000 + Marge(Base),
         30000},
        // The slow reader's last burst at 27 s: slow once twice its pauses
        // have passed without one, not at its next one.
        {"lecteur à rafales qui s'arrête", [](qint64 t) -> int64_t { return Rafales(std::min<qint64>(t, 29999)); }, 45000,
         27000 + Marge(2 * 3000), 30000},
        // Its queue empty for 5 s (not watched), then read at once and
        // stopped: the gap was no pause of its.
        {"file vide un temps",
         [](qint64 t) -> int64_t {
             if (t >= 5000 && t < 10000)
                 return -1;
             return std::min<qint64>(t, 20000) * 64;
         },
         30000, 20000 + Marge(Base), 20000},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TProgres p;
        qint64 premierLent = -1;
        qint64 dernierNonLent = -1;
        int lentsFixe = 0;
        for (qint64 t = 0; t <= c.Duree; t += Periode) {
            const int64_t v = c.Valeur(t);
            if (v < 0)
                continue;
            const qint64 fenetre = p.Fenetre(Base, Max);
            p.Noter(t, v, fenetre);
            const bool lent = p.Immobile(t) >= 250 && p.Lent(t, p.Fenetre(Base, Max), DebitMin);
            if (t < Debut)
                continue;
            if (lent && premierLent < 0)
                premierLent = t;
            if (!lent)
                dernierNonLent = t;
            lentsFixe += p.Immobile(t) >= 250 && p.Lent(t, Base, DebitMin) ? 1 : 0;
        }
        if (c.LentAuPlusTard < 0) {
            // Never slow after its first pause; a window of its segments
            // alone took it for one now and then.
            EXPECT_EQ(premierLent, -1);
            EXPECT_EQ(dernierNonLent, c.Duree / Periode * Periode);
            EXPECT_GT(lentsFixe, 10);
        } else {
            EXPECT_GE(premierLent, c.JamaisLentAvant);
            EXPECT_LE(premierLent, c.LentAuPlusTard);
            EXPECT_LT(dernierNonLent, c.LentAuPlusTard);
        }
    }
}

// A long pause widens the window only while the queue it was made in lasts:
// forgotten with it, or after a gap in the notes, the next queue is judged
// over the base window again.
TEST(Progres, UnePauseEstOublieeAvecSaFile)
{
    const auto apresPause = [] {
        TProgres p;
        qint64 t = 0;
        int64_t v = 0;
        for (; t <= 2000; t += Periode)
            p.Noter(t, v += 4096, Base);
        // Still 4 s, then moving again.
        for (; t <= 6000; t += Periode)
            p.Noter(t, v, Base);
        for (; t <= 7000; t += Periode)
            p.Noter(t, v += 4096, Base);
        EXPECT_GE(p.Fenetre(Base, Max), Max);
        return std::make_pair(p, t);
    };
    {
        SCOPED_TRACE("its queue emptied");
        auto [p, t] = apresPause();
        p.Oublier();
        p.Noter(t + 100, 0, Base);
        EXPECT_EQ(p.Fenetre(Base, Max), Base);
    }
    {
        SCOPED_TRACE("unwatched for longer than two windows");
        auto [p, t] = apresPause();
        p.Noter(t + 3 * Base, 1 << 20, Base);
        EXPECT_EQ(p.Fenetre(Base, Max), Base);
    }
}

} // namespace
} // namespace sorv
