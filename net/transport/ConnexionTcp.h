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
    // Left unread for want of room (the budget, or the reads suspended):
    // read again once there is.
    bool LectureEnAttente = false;

    // Its queue's bytes (and its socket's unsent ones) counted in the budget.
    int64_t FileComptee = 0;

    // The answers it awaits from elsewhere, oldest first: their counted
    // size and when the order went.
    std::deque<std::pair<int64_t, qint64>> Reponses;
    int64_t OctetsReponses = 0;
    void AttendreReponse(int64_t AOctets, qint64 AMaintenant)
    {
        Reponses.emplace_back(AOctets, AMaintenant);
        OctetsReponses += AOctets;
    }
    // The oldest came; false when none was awaited.
    bool ReponseArrivee()
    {
        if (Reponses.empty())
            return false;
        OctetsReponses -= Reponses.front().first;
        Reponses.pop_front();
        return true;
    }
    // Those awaited since before ALimite no longer count; true when any went.
    bool OublierReponsesAvant(qint64 ALimite)
    {
        const size_t avant = Reponses.size();
        while (!Reponses.empty() && Reponses.front().second <= ALimite)
            ReponseArrivee();
        return Reponses.size() != avant;
    }

    // Bytes gathered while the pool is busy, sent in one call at the loop's
    // next turn.
    bool LotOuvert = false;
    QByteArray Lot;

    // Nothing more goes to the socket (a peer that does not read, a
    // message that could not be encoded).
    bool EmissionCoupee = false;

    // Its slots and its frames in the codec queues.
    TEtatFilesCodec Codec;
};

} // namespace sorv
