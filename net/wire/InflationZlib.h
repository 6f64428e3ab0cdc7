#pragma once
// A whole zlib stream inflated into a buffer, taken or refused exactly as
// zlib takes or refuses it. libdeflate inflates a few streams that zlib
// refuses (a dynamic block declaring more than 286 literal/length or 30
// distance codes, code lengths repeated past their count, a fixed block's
// codes 286, 287 and distances 30, 31, the empty half of a one-bit code),
// so a message's answer would hang on which library read it; a peer that
// inflates with zlib refuses them too.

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

// True when the stream's deflate data is one last dynamic block whose
// header zlib takes, and whose codes have no half libdeflate reads and zlib
// does not: libdeflate then answers as zlib would, and checks the rest.
// Cheap: the header is read, not the data.
bool UnBlocDynamiqueSelonZlib(const uint8_t* AEntree, size_t ATaille);

} // namespace sorv
