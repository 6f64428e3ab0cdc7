#pragma once
// Durations in days (1.0 is 24 hours, the unit of a date-time), possibly
// no value (NaN) or unbounded (infinities), compared with a relative
// tolerance.

#include "core/types/AttributsRTTI.h"
#include "core/object/Resultat.h"

#include <cstdint>

namespace sorv {

// Tolerant comparison of doubles: equal within max(1E-12 x the smaller
// magnitude, 1E-12); a NaN, or two infinities, compare equal to anything.
int32_t ComparerDoublesTolerant(double a, double b);

class TComparerDuree;

struct TypeDuree {
    double FValeur = 0;

    // Table fields of this type find their comparer by type.
    using DefaultComparer = TComparerDuree;

    TypeDuree() = default;
    explicit TypeDuree(double v) : FValeur(v) {}
    explicit operator double() const { return FValeur; }

    // The NaN this type produces: quiet, sign bit set (FFF8000000000000).
    static TypeDuree NaN();
    static TypeDuree PlusInfini();
    static TypeDuree MoinsInfini();

    bool EstInfinie() const;
    bool EstNAN() const;
    int32_t ComparerAvec(const TypeDuree& ADuree) const { return ComparerDoublesTolerant(FValeur, ADuree.FValeur); }
    int32_t ComparerAvec(double ADuree) const { return ComparerDoublesTolerant(FValeur, ADuree); }
    void Inc(const TypeDuree& ADuree) { FValeur += ADuree.FValeur; }
    void Dec(const TypeDuree& ADuree) { FValeur -= ADuree.FValeur; }

    friend TypeDuree operator+(TypeDuree a, TypeDuree b) { return TypeDuree(a.FValeur + b.FValeur); }
    friend TypeDuree operator-(TypeDuree a, TypeDuree b) { return TypeDuree(a.FValeur - b.FValeur); }
    friend TypeDuree operator-(TypeDuree a) { return TypeDuree(-a.FValeur); }
    friend TypeDuree operator*(TypeDuree a, double b) { return TypeDuree(a.FValeur * b); }
    friend TypeDuree operator*(double a, TypeDuree b) { return TypeDuree(a * b.FValeur); }
    friend double operator/(TypeDuree a, TypeDuree b) { return a.FValeur / b.FValeur; }
    friend TypeDuree operator/(TypeDuree a, double b) { return TypeDuree(a.FValeur / b); }
    friend TypeDuree operator/(double a, TypeDuree b) { return TypeDuree(a / b.FValeur); }
    // The integer quotient: 2147483647 for a zero or NaN divisor.
    static int32_t Div(TypeDuree a, TypeDuree b);

#define SORV_DUREE_CMP(op, test)                                                                   \
    friend bool operator op(TypeDuree a, TypeDuree b) { int32_t c = a.ComparerAvec(b); return test; } \
    friend bool operator op(TypeDuree a, double b) { int32_t c = a.ComparerAvec(b); return test; }    \
    friend bool operator op(double a, TypeDuree b) { int32_t c = ComparerDoublesTolerant(a, b.FValeur); return test; }
    SORV_DUREE_CMP(==, c == 0)
    SORV_DUREE_CMP(!=, c != 0)
    SORV_DUREE_CMP(>, c == 1)
    SORV_DUREE_CMP(>=, c != -1)
    SORV_DUREE_CMP(<, c == -1)
    SORV_DUREE_CMP(<=, c != 1)
#undef SORV_DUREE_CMP
};
static_assert(sizeof(TypeDuree) == 8);

// date-time + duration
inline TDateTime operator+(TDateTime d, TypeDuree a) { return d + a.FValeur; }

// The comparer of the record tables, on the addresses of two durations:
// 0 when the 8 bytes are identical, else the tolerant comparison.
int32_t ComparerDurees(const void* A, const void* B);

class TComparerDuree : public TComparerDecl {
public:
    static TComparateur_ GetComparateur() { return &ComparerDurees; }
};

SORV_TYPEINFO_RECORD(TypeDuree, 8, SORV_CHAMP(FValeur, 0))

class TErreurChaineEnDuree : public TErreur {
    SORV_CLASSE(TErreurChaineEnDuree, TErreur)
    TErreurChaineEnDuree() = default;
    explicit TErreurChaineEnDuree(const QString& AChaine, const QString& AComplement = {});
};

class TCustomFormateurDuree : public TObject {
    SORV_CLASSE(TCustomFormateurDuree, TObject)

    virtual QString DureeEnChaine(TypeDuree ADuree) = 0;
    // Null when the text was read.
    virtual IPtr<IResultat> TryChaineEnDuree(const QString& AChaine, TypeDuree& ADuree) = 0;

    TypeDuree ChaineEnDureeDef(const QString& AChaine, TypeDuree ADefaut);
    TypeDuree ChaineEnDuree(const QString& AChaine);
};

// "1.5 soit 1 jour 12 heures", and back.
class TFormateurDureePourDebogage : public TCustomFormateurDuree {
    SORV_CLASSE(TFormateurDureePourDebogage, TCustomFormateurDuree)

    QString DureeEnChaine(TypeDuree ADuree) override;
    IPtr<IResultat> TryChaineEnDuree(const QString& AChaine, TypeDuree& ADuree) override;
};

// The platform's general number format, 15 significant digits, "." as
// decimal separator ("1.5", "2", "1E-7").
QString FormatGeneral15(double v);

} // namespace sorv
