#pragma once
// The bytes the process's heap holds now, as its allocator counts them
// (AddressSanitizer's when it runs): a measure independent of what the
// code under test believes it holds.

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORV_ESSAI_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SORV_ESSAI_ASAN 1
#endif

#ifdef SORV_ESSAI_ASAN
#include <sanitizer/allocator_interface.h>

#include <atomic>
#else
#include <malloc.h>
#endif

namespace sorv::essai {

inline int64_t OctetsAlloues()
{
#ifdef SORV_ESSAI_ASAN
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    return int64_t(mallinfo2().uordblks);
#endif
}

#ifdef SORV_ESSAI_ASAN
// The heap counted by the sanitizer's allocation hooks, in every thread, and
// its highest value since the last RemettrePicTas(): a peak no sampling can
// miss. Counting starts with the first call of any of these.
namespace detail {
inline std::atomic<int64_t> gTas{0};
inline std::atomic<int64_t> gPicTas{0};

inline void CompterAllocation(const volatile void*, size_t ATaille)
{
    const int64_t n = gTas += int64_t(ATaille);
    int64_t pic = gPicTas.load();
    while (n > pic && !gPicTas.compare_exchange_weak(pic, n)) {
    }
}

inline void CompterLiberation(const volatile void* ABloc)
{
    gTas -= int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(ABloc)));
}

inline void InstallerCompteurTas()
{
    static const bool installe = [] {
        __sanitizer_install_malloc_and_free_hooks(CompterAllocation, CompterLiberation);
        return true;
    }();
    (void)installe;
}
} // namespace detail

inline int64_t TasCompte()
{
    detail::InstallerCompteurTas();
    return detail::gTas.load();
}

// Restarts the peak from now; returns the heap counted now.
inline int64_t RemettrePicTas()
{
    detail::InstallerCompteurTas();
    detail::gPicTas = detail::gTas.load();
    return detail::gPicTas.load();
}

inline int64_t PicTas()
{
    return detail::gPicTas.load();
}
#endif

} // namespace sorv::essai
