/*
 * Reads the kernel's byte counts for a TCP socket, and judges from successive notes of a growing
 * count whether one direction is too slow. Noter keeps a ring of timed marks and the longest pause
 * between moves; Lent compares the last noted value with a mark about a window old. Its answer is
 * therefore only as fresh as the last call of Noter.
 */
#include "net/transport/ProgresSocket.h"

#include <sys/socket.h>
#include <netinet/in.h>
// The kernel's own tcp_info: the C library's lacks the byte counts.
#include <linux/tcp.h>

#include <cstring>

namespace sorv {

bool LireCompteursSocket(int ADescripteur, TCompteursSocket& ACompteurs)
{
    if (ADescripteur < 0)
        return false;
    tcp_info info;
    std::memset(&info, 0, sizeof info);
    socklen_t taille = sizeof info;
    // The kernel writes back how many bytes it filled, so a structure that stops before the
    // received count is refused instead of being read as zero. ACompteurs stays untouched on
    // failure.
    if (::getsockopt(ADescripteur, IPPROTO_TCP, TCP_INFO, &info, &taille) != 0
        || taille < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return false;
    ACompteurs.Acquittes = int64_t(info.tcpi_bytes_acked);
    ACompteurs.Recus = int64_t(info.tcpi_bytes_received);
    ACompteurs.MssEmission = int(info.tcpi_snd_mss);
    ACompteurs.MssReception = int(info.tcpi_rcv_mss);
    return true;
}

void TProgres::Noter(qint64 AMaintenant, int64_t AValeur, qint64 AFenetre)
{
    const bool suivi = FDebut >= 0 && AMaintenant - FDerniereNote <= EcartNotesMax;
    FDerniereNote = AMaintenant;
    if (FDebut < 0 || FNombre == 0 || AMaintenant - FMarques[(FNombre - 1) % Marques].T > 2 * AFenetre) {
        FDebut = AMaintenant;
        FMouvement = AMaintenant;
        FPauseDepuis = AMaintenant;
        FPauseMax = 0;
        FValeur = AValeur;
        FMarques[0] = {AMaintenant, AValeur};
        FNombre = 1;
        return;
    }
    if (!suivi)
        FPauseDepuis = AMaintenant;
    if (AValeur != FValeur) {
        FValeur = AValeur;
        FMouvement = AMaintenant;
        if (suivi)
            FPauseMax = std::max(FPauseMax, AMaintenant - FPauseDepuis);
        FPauseDepuis = AMaintenant;
    }
    // With a window of 4000 ms the marks are at least 1000 ms apart, so six of them span 5000 ms
    // or more and one a whole window old outlives the overwriting.
    if (AMaintenant - FMarques[(FNombre - 1) % Marques].T >= AFenetre / 4) {
        FMarques[FNombre % Marques] = {AMaintenant, AValeur};
        ++FNombre;
    }
}

bool TProgres::Lent(qint64 AMaintenant, qint64 AFenetre, int64_t ADebit) const
{
    if (FDebut < 0 || AMaintenant - FDebut < AFenetre)
        return false;
    // The newest mark at least a window old (the oldest kept otherwise).
    const size_t gardees = std::min(FNombre, Marques);
    const TMarque* debut = nullptr;
    for (size_t i = 0; i < gardees; ++i) {
        const TMarque& m = FMarques[(FNombre - 1 - i) % Marques];
        debut = &m;
        if (AMaintenant - m.T >= AFenetre)
            break;
    }
    const qint64 duree = AMaintenant - debut->T;
    // Times are in ms, hence the 1000: 500 bytes moved in 2000 ms against 300 bytes per second
    // gives 500000 < 600000, which is slow.
    return duree > 0 && (FValeur - debut->V) * 1000 < ADebit * duree;
}

} // namespace sorv
