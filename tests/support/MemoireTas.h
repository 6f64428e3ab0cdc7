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

} // namespace sorv::essai
