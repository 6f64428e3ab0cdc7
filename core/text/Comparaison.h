#pragma once
// Three-way comparison helpers of the sort orders and record comparers:
// AResultat receives -1, 0 or 1 (-1 when the first is the smaller); the
// answer is true when the values differ.

#include <QString>
#include <cstdint>

namespace sorv {

bool ComparerBooleen(bool A, bool B, int32_t& AResultat);
bool ComparerOctet(uint8_t A, uint8_t B, int32_t& AResultat);
bool ComparerCardinal(uint32_t A, uint32_t B, int32_t& AResultat);
bool ComparerDouble(double A, double B, int32_t& AResultat);
// Byte by byte as unsigned values; a length of 0 is equal.
bool ComparerMemoire(const void* A, const void* B, uint32_t ALongueur, int32_t& AResultat);
// Locale comparison, case-sensitive, then ignoring case.
bool ComparerTexte(const QString& A, const QString& B, int32_t& AResultat);
bool ComparerTexteSansCasse(const QString& A, const QString& B, int32_t& AResultat);

} // namespace sorv
