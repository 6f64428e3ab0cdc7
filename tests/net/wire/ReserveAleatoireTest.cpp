// The reserve of random bytes behind the initialisation vectors.
#include "net/wire/ChiffreurClientServeur.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <set>
#include <thread>

using namespace sorv;

namespace {

using TVecteur = std::array<uint8_t, 16>;

// Returns one vector by value so tests can compare it and keep it in a set; each call takes 16
// bytes off the level that OctetsAleatoiresEnReserve reports.
TVecteur Tirer()
{
    TVecteur v{};
    TChiffreurAES128::TirerVecteurInitialisation(v.data());
    return v;
}

constexpr int VecteursParReserve = TChiffreurAES128::ReserveAleatoire / 16;

TEST(ReserveAleatoire, AucunVecteurRepeteSurDenombreusesRecharges)
{
    std::set<TVecteur> vus;
    // Twenty full batches plus 7, so the run crosses many refills and does not span a whole number
    // of batches.
    const int n = 20 * VecteursParReserve + 7;
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(vus.insert(Tirer()).second) << "vector " << i << " repeated";
    EXPECT_EQ(int(vus.size()), n);
}

TEST(ReserveAleatoire, AucunVecteurRepeteDansLesBlocs)
{
    // The vector travels as the first 16 bytes of every block.
    TChiffreurClientServeur c(QStringLiteral("cle"));
    std::set<QByteArray> vus;
    const int n = 3 * VecteursParReserve;
    for (int i = 0; i < n; ++i) {
        const QByteArray bloc = c.Chiffrer(QByteArray("meme texte"));
        EXPECT_TRUE(vus.insert(bloc.left(16)).second) << "block " << i;
        ASSERT_EQ(c.Dechiffrer(bloc), QByteArray("meme texte"));
    }
}

TEST(ReserveAleatoire, RechargeQuandVide)
{
    // Drain down to an empty reserve, whatever earlier tests left.
    Tirer();
    while (TChiffreurAES128::OctetsAleatoiresEnReserve() > 0)
        Tirer();
    // The level is exactly 0 here, so this draw has to refill first: up to ReserveAleatoire, then
    // down by 16.
    const TVecteur dernier = Tirer();
    // One fresh batch, less the vector just handed out.
    EXPECT_EQ(TChiffreurAES128::OctetsAleatoiresEnReserve(), TChiffreurAES128::ReserveAleatoire - 16);
    EXPECT_NE(Tirer(), dernier);
    EXPECT_EQ(TChiffreurAES128::OctetsAleatoiresEnReserve(), TChiffreurAES128::ReserveAleatoire - 32);
}

TEST(ReserveAleatoire, ChaqueFilADesOctetsDistincts)
{
    std::set<TVecteur> principal;
    for (int i = 0; i < 64; ++i)
        principal.insert(Tirer());
    std::set<TVecteur> autre;
    std::thread t([&] {
        for (int i = 0; i < 64; ++i)
            autre.insert(Tirer());
    });
    // The thread fills autre by reference, so it may be read only after the join.
    t.join();
    ASSERT_EQ(autre.size(), 64u);
    for (const TVecteur& v : autre)
        EXPECT_EQ(principal.count(v), 0u);
}

TEST(ReserveAleatoire, UnEnfantNeReprendPasLaReserveDuParent)
{
    // A reserve with bytes left at the fork: the child must not hand them
    // out again, which the parent would also do.
    Tirer();
    // Without bytes left over, the child would start empty in any case and the test would prove
    // nothing.
    ASSERT_GT(TChiffreurAES128::OctetsAleatoiresEnReserve(), 16);
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports through the pipe, as a failed expectation would be recorded only in its
    // own copy of the process.
    if (pid == 0) {
        close(tube[0]);
        // Read before Tirer, whose refill would hide whether the fork emptied the reserve.
        const bool vide = TChiffreurAES128::OctetsAleatoiresEnReserve() == 0;
        const TVecteur v = Tirer();
        uint8_t message[17];
        message[0] = vide ? 1 : 0;
        std::memcpy(message + 1, v.data(), 16);
        const bool ecrit = write(tube[1], message, sizeof message) == ssize_t(sizeof message);
        // _exit skips the exit handlers and the flushing of stdio buffers inherited from the
        // parent.
        _exit(ecrit ? 0 : 1);
    }
    // With this end still open, read would block forever if the child died without writing;
    // closed, it returns 0.
    close(tube[1]);
    uint8_t message[17] = {};
    const ssize_t lu = read(tube[0], message, sizeof message);
    close(tube[0]);
    int statut = 0;
    ASSERT_EQ(waitpid(pid, &statut, 0), pid);
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    ASSERT_EQ(lu, ssize_t(sizeof message));
    EXPECT_EQ(message[0], 1) << "the child's reserve was not emptied";
    TVecteur enfant{};
    std::memcpy(enfant.data(), message + 1, 16);
    // The parent goes on with the bytes it held at the fork, the very ones a child using its copy
    // would have sent.
    EXPECT_NE(Tirer(), enfant);
}

} // namespace
