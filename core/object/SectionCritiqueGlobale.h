#pragma once
// A lock that initialises itself on first use without any start-up step and
// deletes itself after finalisation when its last user leaves. A
// zero-filled instance is a valid, uninitialised lock.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace sorv {

class TSectionCritiqueGlobale {
public:
    static constexpr uint32_t MasqueUtilisateurs = 0x000FFFFF;
    static constexpr uint32_t UnInitialisant = 0x00100000;
    static constexpr uint32_t MasqueInitialisants = 0x3FF00000;
    static constexpr uint32_t Initialise = 0x40000000;
    static constexpr uint32_t FinalisationDemandee = 0x80000000;

    void Entrer();
    void Sortir();
    void Finaliser();

    uint32_t Etat() const { return FEtat.load(); }
    // How many times the underlying lock was created (for checks).
    uint32_t NombreInitialisations() const { return FInitialisations.load(); }

private:
    alignas(std::recursive_mutex) unsigned char FSection[sizeof(std::recursive_mutex)]{};
    std::atomic<uint32_t> FEtat{0};
    std::atomic<bool> FFinalise{false};
    std::atomic<uint32_t> FInitialisations{0};

    std::recursive_mutex& Section() { return *reinterpret_cast<std::recursive_mutex*>(FSection); }
};

// The one instance: the meta-information registry's lock.
TSectionCritiqueGlobale& SectionCritiqueGlobale();

} // namespace sorv
