#pragma once
// One TCP connection of a transport, as one object (muduo's TcpConnection,
// Envoy's connection with its buffer watermarks): its socket, the frame
// under way and its admission, its share of the budget (the queue counted,
// the answers it awaits), its held state, the bytes gathered for its next
// send, its cut, and its state in the codec queues (its slots and its
// frames in the pool). The transport keeps one table of them, by socket;
// an entry goes when its socket is freed. Its buffers stay in the row of
// the connection (the connected-clients table, or the TCP client), where
// the roles read them. Main thread only.

#include "net/transport/FilesCodec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

namespace sorv {

class TPoolCodec;

class TConnexionTcp {
public:
    explicit TConnexionTcp(QTcpSocket* ASocket) : Socket(ASocket) {}
    TConnexionTcp(const TConnexionTcp&) = delete;
    TConnexionTcp& operator=(const TConnexionTcp&) = delete;

    QPointer<QTcpSocket> Socket;

    // The frame under way admitted against the budget at its header (0:
    // none): its whole size, the bytes of it received when it last moved,
    // and since when.
    int64_t Admis = 0;
    int64_t AdmisRecus = 0;
    QElapsedTimer AdmisDepuis;
    bool Admise() const { return Admis > 0; }

    // Past its own high mark: nothing more of it is read or processed until
    // its queue has drained to half.
    bool Retenue = false;
    // Left unread for want of room in the budget: read again once there is.
    bool LectureEnAttente = false;
    qint64 AttenteDepuis = 0;
    // While the link is full or others wait for it, frames go in turns: it
    // waits in the round (EnTour), and may process frames while Tour bytes
    // of its turn are left (the first frame whatever its size).
    bool EnTour = false;
    int64_t Tour = 0;
    // The round in which it was last given a turn (none: it sent all it
    // had since), and since which fill of the link that turn holds.
    uint64_t RondeServie = ~uint64_t(0);
    // All it sent was processed, nothing left unread: its next frame starts
    // a new flow (the policy's link turns take it so).
    bool Vide = false;
    uint64_t GenerationTour = 0;
    // Its next frame does not fit at the main server as its client is
    // foreseen: decoded in the pool, where its order's kind is known before
    // the link is asked again.
    bool ClasseVoulue = false;

    // Its queue's bytes (and its socket's unsent ones) counted in the budget.
    int64_t FileComptee = 0;

    // Bytes gathered while the pool is busy, sent in one call at the loop's
    // next turn.
    bool LotOuvert = false;
    QByteArray Lot;
    // Its answers on their way to its queue, as last told to the policy.
    int64_t SortantCompte = 0;

    // Nothing more goes to the socket (a peer that does not read, a
    // message that could not be encoded).
    bool EmissionCoupee = false;

    // Bytes read and not processed yet (its buffer's memory, beyond the
    // frame admitted), counted in the budget.
    int64_t LuCompte = 0;
    // The frame at the front of its buffer has not ended.
    bool TrameEnCours = false;

    // Not read by the relay now (its mark, room in the budget, the link
    // full): its stalls do not count meanwhile.
    bool Bloquee = false;
    // Its name in the flow policy, and the bytes read from it so far (its
    // frame's progress is seen on its reads).
    uint64_t Ident = 0;
    int64_t RecusTotal = 0;
    // Bytes handed to the system so far: without its counts, what was
    // acknowledged is taken as this less what the socket still holds.
    int64_t Ecrits = 0;
    // Cut for the budget or its write time-out, once.
    bool Coupee = false;

    // What it holds that the budget counts: its queue, its read-ahead, its
    // frame admitted (its frames in the pool count in the pool).
    int64_t Tenu() const { return FileComptee + LuCompte + Admis; }
    // The relay stops reading it (ABloquee), or reads it again: a frame's
    // stall time counts only while it is read.
    void Bloquer(bool ABloquee)
    {
        if (Bloquee == ABloquee)
            return;
        Bloquee = ABloquee;
        if (!ABloquee && Admise())
            AdmisDepuis.start();
    }

    // Its slots and its frames in the codec queues.
    TEtatFilesCodec Codec;
};

} // namespace sorv
