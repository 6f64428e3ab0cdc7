#pragma once
// What a connection moved over time, judged by its bytes rather than by
// when an event last came: a socket whose peer reads slowly is written to
// in bursts seconds apart (the system wakes a writer once a third of its
// buffer is free, and a slow reader opens its window a segment or two at
// a time), yet its bytes move steadily.

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdint>

namespace sorv {

// The system's counts for a TCP socket: bytes its peer acknowledged, bytes
// received from it, and the segment size each way. False when the system
// does not give them (not a TCP socket, or closed).
struct TCompteursSocket {
    int64_t Acquittes = 0;
    int64_t Recus = 0;
    int MssEmission = 0;
    int MssReception = 0;
};
bool LireCompteursSocket(int ADescripteur, TCompteursSocket& ACompteurs);

// One direction of a connection: a count that only grows (bytes
// acknowledged, or received), noted now and then while something waits to
// move, and judged over a window of time.
class TProgres {
public:
    // A note of the count. Unwatched for longer than twice the window (its
    // queue was empty, it was not read), it starts again from this note.
    void Noter(qint64 AMaintenant, int64_t AValeur, qint64 AFenetre);
    // Forget what was noted, its pauses too: the next note starts afresh.
    void Oublier()
    {
        FDebut = -1;
        FPauseMax = 0;
    }
    bool Surveille() const { return FDebut >= 0; }
    // Watched for a whole window at least, it moved fewer than ADebit bytes
    // per second over its last one.
    bool Lent(qint64 AMaintenant, qint64 AFenetre, int64_t ADebit) const;
    // Since when nothing moved (ms), 0 when unwatched.
    qint64 Immobile(qint64 AMaintenant) const { return FDebut < 0 ? 0 : AMaintenant - FMouvement; }
    // Watched, and nothing moved since it began.
    bool JamaisBouge() const { return FDebut >= 0 && FMouvement == FDebut; }
    // The window to judge it over: ABase, or twice the longest pause it
    // made between two moves while watched all along, at most AMax. A
    // reader slower than its segments opens its window in bursts seconds
    // apart, always alike; one that stops makes a pause it never made
    // before, and is judged over ABase.
    qint64 Fenetre(qint64 ABase, qint64 AMax) const { return std::clamp(2 * FPauseMax, ABase, std::max(ABase, AMax)); }

private:
    // Marks a quarter of a window apart: the one a window old is the start
    // of the last window, whatever the moment of the judgement.
    static constexpr size_t Marques = 6;
    struct TMarque {
        qint64 T = 0;
        int64_t V = 0;
    };
    std::array<TMarque, Marques> FMarques{};
    size_t FNombre = 0;
    qint64 FDebut = -1;
    qint64 FMouvement = 0;
    int64_t FValeur = 0;
    // Pauses count only while notes come without a gap: a queue that was
    // empty meanwhile was not waiting on its reader.
    static constexpr qint64 EcartNotesMax = 500;
    qint64 FDerniereNote = 0;
    qint64 FPauseDepuis = 0;
    qint64 FPauseMax = 0;
};

} // namespace sorv
