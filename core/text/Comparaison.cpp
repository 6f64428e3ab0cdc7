/*
 * Each function stores the order of two values in AResultat and answers whether they differ, so a
 * caller can chain fields and stop at the first true. Scalars share one template, memory is
 * scanned byte by byte and text goes through ComparerChainesWindows.
 */
#include "core/text/Comparaison.h"

#include "core/text/Chaine.h"

namespace sorv {

namespace {
template <class T>
bool Comparer3(const T& a, const T& b, int32_t& r)
{
    // Built on "<" alone, so a NaN passes neither test and counts as equal to any double.
    r = (a < b) ? -1 : (b < a ? 1 : 0);
    return r != 0;
}
} // namespace

bool ComparerBooleen(bool A, bool B, int32_t& AResultat) { return Comparer3(A, B, AResultat); }
bool ComparerOctet(uint8_t A, uint8_t B, int32_t& AResultat) { return Comparer3(A, B, AResultat); }
bool ComparerCardinal(uint32_t A, uint32_t B, int32_t& AResultat) { return Comparer3(A, B, AResultat); }
bool ComparerDouble(double A, double B, int32_t& AResultat) { return Comparer3(A, B, AResultat); }

bool ComparerMemoire(const void* A, const void* B, uint32_t ALongueur, int32_t& AResultat)
{
    const auto* a = static_cast<const uint8_t*>(A);
    const auto* b = static_cast<const uint8_t*>(B);
    AResultat = 0;
    for (uint32_t i = 0; i < ALongueur; ++i)
        if (a[i] != b[i]) {
            // The first differing byte decides: {1, 200} against {1, 3} gives 1.
            AResultat = a[i] < b[i] ? -1 : 1;
            break;
        }
    return AResultat != 0;
}

bool ComparerTexte(const QString& A, const QString& B, int32_t& AResultat)
{
    AResultat = ComparerChainesWindows(A, B, 0);
    return AResultat != 0;
}

bool ComparerTexteSansCasse(const QString& A, const QString& B, int32_t& AResultat)
{
    AResultat = ComparerChainesWindows(A, B, NORM_IGNORECASE);
    return AResultat != 0;
}

} // namespace sorv
