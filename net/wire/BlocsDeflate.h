#pragma once
// A deflate stream's blocks read as zlib judges them, without inflating:
// libdeflate inflates a few streams that zlib refuses, and a peer that
// inflates with zlib would refuse them too.

#include <cstddef>
#include <cstdint>

namespace sorv {

// True when the raw deflate data (a zlib stream past its two header bytes)
// holds none of what libdeflate takes and zlib refuses: a dynamic block
// that declares more than 286 literal/length or 30 distance codes, or whose
// code lengths repeat past their count; a fixed block that uses the
// literal/length codes 286, 287 or the distance codes 30, 31; a code of a
// single one-bit codeword whose other half is used. Meant for a stream
// libdeflate has inflated whole; false too on whatever it cannot read, for
// zlib to word.
bool FluxDeflateSelonZlib(const uint8_t* ADonnees, size_t ATaille);

} // namespace sorv
