#pragma once
// A folder whose sync fails (EIO) while every other write and sync works:
// the step that comes after a rename. A seccomp filter on one thread traps
// its fsync calls; the SIGSYS handler answers EIO for that folder and does
// the sync itself (fdatasync, which the filter lets through) for the rest.

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace sorv::essai {

namespace detail {

#if defined(__x86_64__)
constexpr uint32_t ArchitectureAudit = AUDIT_ARCH_X86_64;
inline greg_t& Argument(ucontext_t& AContexte) { return AContexte.uc_mcontext.gregs[REG_RDI]; }
inline greg_t& Resultat(ucontext_t& AContexte) { return AContexte.uc_mcontext.gregs[REG_RAX]; }
#elif defined(__aarch64__)
constexpr uint32_t ArchitectureAudit = AUDIT_ARCH_AARCH64;
inline unsigned long long& Argument(ucontext_t& AContexte) { return AContexte.uc_mcontext.regs[0]; }
inline unsigned long long& Resultat(ucontext_t& AContexte) { return AContexte.uc_mcontext.regs[0]; }
#else
#error "SyncDossierEnEchec.h: this processor's registers are not known"
#endif

inline char gDossierEnEchec[4096];

extern "C" inline void SurSyncPiegee(int, siginfo_t* AInfo, void* AContexte)
{
    auto& contexte = *static_cast<ucontext_t*>(AContexte);
    if (AInfo->si_syscall != __NR_fsync)
        return;
    const int fd = int(Argument(contexte));
    // "/proc/self/fd/N" by hand: nothing else is safe in a handler.
    char lienFd[32] = "/proc/self/fd/";
    char chiffres[12];
    int n = 0;
    for (unsigned v = unsigned(fd); n == 0 || v != 0; v /= 10)
        chiffres[n++] = char('0' + v % 10);
    std::size_t l = std::strlen(lienFd);
    while (n > 0)
        lienFd[l++] = chiffres[--n];
    lienFd[l] = '\0';
    char cible[sizeof gDossierEnEchec];
    const ssize_t t = ::readlink(lienFd, cible, sizeof cible - 1);
    long resultat;
    if (t > 0 && std::size_t(t) == std::strlen(gDossierEnEchec) && std::memcmp(cible, gDossierEnEchec, t) == 0)
        resultat = -EIO;
    else
        resultat = ::syscall(__NR_fdatasync, fd) == 0 ? 0 : -errno;
    Resultat(contexte) = resultat;
}

} // namespace detail

// Runs AFaire on a thread of its own, where a sync of ADossier fails; the
// filter ends with that thread.
template <class F>
auto SurSyncDossierEnEchec(const QString& ADossier, F AFaire)
{
    const QByteArray dossier = QFileInfo(ADossier).canonicalFilePath().toLocal8Bit();
    EXPECT_FALSE(dossier.isEmpty());
    EXPECT_LT(std::size_t(dossier.size()), sizeof detail::gDossierEnEchec);
    std::memcpy(detail::gDossierEnEchec, dossier.constData(), std::size_t(dossier.size()) + 1);
    struct sigaction piege {}, ancienne {};
    piege.sa_sigaction = &detail::SurSyncPiegee;
    piege.sa_flags = SA_SIGINFO;
    ::sigaction(SIGSYS, &piege, &ancienne);
    std::optional<decltype(AFaire())> resultat;
    bool filtre = false;
    int erreur = 0;
    std::thread([&] {
        sock_filter instructions[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, detail::ArchitectureAudit, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog programme{static_cast<unsigned short>(std::size(instructions)), instructions};
        // Both hold for this thread alone (no TSYNC).
        filtre = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                 ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programme) == 0;
        if (filtre)
            resultat.emplace(AFaire());
        else
            erreur = errno;
    }).join();
    ::sigaction(SIGSYS, &ancienne, nullptr);
    EXPECT_TRUE(filtre) << "seccomp: " << std::strerror(erreur);
    return resultat.value_or(decltype(AFaire())());
}

} // namespace sorv::essai
