#pragma once
// A whole zlib stream inflated into a buffer, taken or refused exactly as
// zlib takes or refuses it. libdeflate inflates a few streams that zlib
// refuses, so a message's answer would hang on which library read it; a
// peer that inflates with zlib refuses them too.
//
// What each takes, code by code (a dynamic block's precode, literal/length
// code and distance code; overfilled codes and incomplete ones of two or
// more codewords both refuse):
//   precode: zlib only a complete one; libdeflate also an empty one or a
//     single one-bit codeword, whose lengths never make a block both read.
//   literal/length: both a complete code or the end of block alone in one
//     bit; zlib refuses a header without an end of block and a codeword
//     read in the one-bit code's empty half, which libdeflate reads as the
//     end of block.
//   distance: both a complete, an empty or a one-bit code; zlib refuses a
//     distance read where no codeword is, libdeflate reads the one-bit
//     code's empty half as that codeword and an empty code as distance 1.
//   counts: zlib refuses more than 286 literal/length or 30 distance codes,
//     and code lengths repeated past the count, which libdeflate drops.
//   fixed blocks: zlib refuses codes 286, 287 and distances 30, 31 when
//     read; libdeflate reads 286 and 287 as length 258, distances 30 and
//     31 as 29.
// The zlib header, stored blocks, distances past the output and the check
// they judge alike.

#include <cstddef>
#include <cstdint>

namespace sorv {

enum class TResultatInflation : uint8_t {
    Succes,
    // Refused: zlib would refuse it, or the input ends first. zlib words why.
    Invalide,
    // The output goes past the buffer (the stream may still be refused).
    PlaceInsuffisante,
};

// The stream (header, deflate data, Adler-32) from AEntree; bytes after its
// end are ignored. On success AProduit holds the inflated size.
TResultatInflation InflerCommeZlib(const uint8_t* AEntree, size_t ATaille, uint8_t* ASortie, size_t ACapacite,
                                   size_t& AProduit);

// For the fuzz targets and the tests alone: the stream read as
// InflerCommeZlib reads it, its Adler-32 neither needed nor checked, so
// that a reading zlib would refuse shows its bytes. On success AProduit
// holds the inflated size and ALus the bytes read up to the end of the last
// block, where the Adler-32 would start.
TResultatInflation InflerSansSomme(const uint8_t* AEntree, size_t ATaille, uint8_t* ASortie, size_t ACapacite,
                                   size_t& AProduit, size_t& ALus);

// True when libdeflate answers for the stream as zlib would: its deflate
// data is one last dynamic block whose header zlib takes (at most 286 and
// 30 codes, a complete precode, no repeat past the count, an end of block)
// and none of whose codes libdeflate completes on its own (a one-bit code,
// an empty distance code). Every other stream needs our inflater. Cheap:
// the header is read, not the data.
bool UnBlocDynamiqueSelonZlib(const uint8_t* AEntree, size_t ATaille);

} // namespace sorv
