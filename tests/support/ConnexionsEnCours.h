#pragma once
// Many non-blocking connects at once: their ends, gathered as they come.

#include <set>
#include <vector>

#include <netinet/in.h>

#include <poll.h>
#include <sys/socket.h>

namespace sorv::essai {

// Waits at most AMs for connects in progress (each asked for POLLOUT) to
// end, takes those that did out of AEnCours, and gives how many of them
// connected.
inline int ReleverConnexions(std::vector<pollfd>& AEnCours, int AMs)
{
    if (AEnCours.empty())
        return 0;
    ::poll(AEnCours.data(), nfds_t(AEnCours.size()), AMs);
    int connectes = 0;
    for (size_t i = 0; i < AEnCours.size();) {
        if (AEnCours[i].revents == 0) {
            ++i;
            continue;
        }
        int erreur = 0;
        socklen_t l = sizeof erreur;
        ::getsockopt(AEnCours[i].fd, SOL_SOCKET, SO_ERROR, &erreur, &l);
        connectes += erreur == 0 ? 1 : 0;
        AEnCours[i] = AEnCours.back();
        AEnCours.pop_back();
    }
    return connectes;
}

// This process's connections to APort (on any address).
inline std::set<int> DescripteursVers(uint16_t APort)
{
    std::set<int> r;
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in a{};
        socklen_t l = sizeof a;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l) == 0 && a.sin_family == AF_INET
            && ntohs(a.sin_port) == APort)
            r.insert(fd);
    }
    return r;
}

} // namespace sorv::essai
