#pragma once
// Arithmetic of the whole system: saturating sums and products (the extreme
// values stand for the infinities), rounding modes, checksums, bit counts and
// divisions rounded towards minus infinity.

#include "core/object/ClasseFinalisable.h"
#include "core/object/SysUtils.h"

#include <QString>
#include <cstdint>

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(EMathError, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EOverflow, EMathError)
SORV_DECLARER_EXCEPTION_SIMPLE(EZeroDivide, EMathError)
SORV_DECLARER_EXCEPTION_SIMPLE(EInvalidOp, EMathError)
SORV_DECLARER_EXCEPTION_SIMPLE(EIntError, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EDivByZero, EIntError)

inline const QString SDivByZero = QStringLiteral("Division par zéro");
inline const QString SZeroDivide = QStringLiteral("Division de virgule flottante par zéro");
inline const QString SOverflow = QStringLiteral("Débordement de virgule flottante");
inline const QString SInvalidOp = QStringLiteral("Opération de virgule flottante incorrecte");

enum class TypeArrondi : uint8_t {
    ArrondiParDefaut = 0,    // towards minus infinity
    ArrondiAuPlusProche = 1, // to the nearest, halves upwards
    ArrondiParExces = 2,     // towards plus infinity
};

class TMethodesMathematique : public TClasseNonInstanciable {
public:
    static constexpr int32_t PlusInfini32 = 2147483647;
    static constexpr int32_t MoinsInfini32 = -2147483647;
    static constexpr int16_t PlusInfini16 = 32767;
    static constexpr int16_t MoinsInfini16 = -32767;

    // True when the value is minus infinity or has just run out at the bottom.
    static bool IncrementerSansDebordement(int16_t& AResultat, int16_t AIncrement);
    static bool IncrementerSansDebordement(int32_t& AResultat, int32_t AIncrement);
    // As above, but an infinite increment always wins.
    static bool DebordeSurAjout(int16_t& AResultat, int16_t AIncrement);
    static int32_t ProduitSansDebordement(int32_t AVal1, int32_t AVal2);
    static int32_t PourcentageValeur(int32_t AValeur, int32_t AMultiplicateur, int32_t AValeur100);
    static bool EstNombrePremier(uint32_t ANombre);
    static int32_t PartieEntiere(double AReel);
    static int32_t ReelEnEntier(double AReel, TypeArrondi AArrondi);
    static double EntierEnReel(int32_t AEntier);
    static uint16_t Crc16(const void* ABuffer, uint32_t ATaille);
    static uint32_t Crc32(const void* ABuffer, uint32_t ATaille);
    static uint32_t Crc32(const QString& AChaine);
    static uint32_t CompterElements(const void* AEnsemble, uint32_t ATaille);
    static void Permuter(uint32_t& AVal1, uint32_t& AVal2);
    static void Permuter(int32_t& AVal1, int32_t& AVal2);
    // Truncated, then lowered by one when ANum is negative and does not
    // divide evenly (for any divisor's sign); the remainder gets ADenom added.
    static int32_t DivExact(int32_t ANum, int32_t ADenom);
    static void DivModExact(int32_t ANum, int32_t ADenom, int32_t& ADiv, int32_t& AMod);

    // The built-in checksum tables (reflected polynomials 0xA001, 0xEDB88320).
    static uint16_t EntreeTableCrc16(uint8_t i);
    static uint32_t EntreeTableCrc32(uint8_t i);
};

// Narrowing of extended reals: a finite value out of the target's range
// raises EOverflow instead of becoming an infinity.
float ConvertirEnSingle(long double AValeur);
double ConvertirEnDouble(long double AValeur);

// False once more than ATimeOut ms have passed since ADebut (0: no time-out);
// safe across the wrap-around of a 32-bit millisecond tick counter.
bool DelaiNonEcoule(uint32_t ACourant, uint32_t ADebut, uint32_t ATimeOut);

} // namespace sorv
