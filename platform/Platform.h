#pragma once
// Our own small layer in place of the Windows services the system expects.
// It grows as the layers above need its stand-ins.

namespace sorv::platform {

// True when the process was built with AddressSanitizer's leak checker.
bool FuitesSurveillees();

// Tells the leak checker that a block kept on purpose for the life of the
// process is not a leak (no effect without the checker).
void IgnorerFuite(const void* bloc);

} // namespace sorv::platform
