/*
 * Answers at compile time whether AddressSanitizer is built in, and forwards deliberate leaks to
 * its leak checker.
 */
#include "platform/Platform.h"

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature, GCC through the macro tested below.
#    define SORV_ASAN 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define SORV_ASAN 1
#endif

#ifdef SORV_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace sorv::platform {

bool FuitesSurveillees()
{
#ifdef SORV_ASAN
    return true;
#else
    return false;
#endif
}

void IgnorerFuite(const void* bloc)
{
#ifdef SORV_ASAN
    if (bloc)
        __lsan_ignore_object(bloc);
#else
    (void)bloc;
#endif
}

} // namespace sorv::platform
