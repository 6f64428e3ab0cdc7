/*
 * Compares durations held as doubles, and turns them into debugging text and back. Duration
 * comparisons share one tolerant routine in which NaN equals everything, so code that must tell
 * NaN apart tests for it first. The text puts the full number ahead of a breakdown into units, and
 * reading uses that number alone. A failed reading gives an error object, which two wrappers turn
 * into a default or an exception.
 */
#include "core/params/Duree.h"

#include "core/text/MethodesMathematique.h"

#include <QRegularExpression>

#include <bit>
#include <cmath>
#include <limits>

namespace sorv {

SORV_DEFINIR_CLASSE_RESULTAT(TErreurChaineEnDuree, TErreur)
SORV_DEFINIR_CLASSE(TCustomFormateurDuree, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFormateurDureePourDebogage, TCustomFormateurDuree, nullptr, nullptr)

int32_t ComparerDoublesTolerant(double a, double b)
{
    // The table comparison of reals, but a NaN is no value and equals anything.
    if (std::isnan(a) || std::isnan(b))
        return 0;
    return TBaseComparer::ComparerReal(&a, &b);
}

TypeDuree TypeDuree::NaN() { return TypeDuree(std::bit_cast<double>(uint64_t(0xFFF8000000000000ull))); }
TypeDuree TypeDuree::PlusInfini() { return TypeDuree(std::numeric_limits<double>::infinity()); }
TypeDuree TypeDuree::MoinsInfini() { return TypeDuree(-std::numeric_limits<double>::infinity()); }
bool TypeDuree::EstInfinie() const { return std::isinf(FValeur); }
bool TypeDuree::EstNAN() const { return std::isnan(FValeur); }

int32_t TypeDuree::Div(TypeDuree a, TypeDuree b)
{
    // The test is exact, not tolerant: a tiny non-zero divisor still divides.
    if (b.FValeur == 0 || std::isnan(b.FValeur))
        return 2147483647;
    return TMethodesMathematique::PartieEntiere(a.FValeur / b.FValeur);
}

int32_t ComparerDurees(const void* A, const void* B)
{
    // Identical bytes give 0 first: the table comparison of reals checks them.
    return ComparerDoublesTolerant(static_cast<const TypeDuree*>(A)->FValeur, static_cast<const TypeDuree*>(B)->FValeur);
}

TErreurChaineEnDuree::TErreurChaineEnDuree(const QString& AChaine, const QString& AComplement)
    : TErreur(QStringLiteral("Impossible de convertir en durée la chaîne \"%1\".").arg(AChaine))
{
    if (!AComplement.isEmpty())
        FMessage += QLatin1Char(' ') + AComplement;
}

TypeDuree TCustomFormateurDuree::ChaineEnDureeDef(const QString& AChaine, TypeDuree ADefaut)
{
    TypeDuree d;
    // A non-null result means failure. The result decides, not the value: the debugging formatter
    // sets NaN on failure, but also for the valid text "NAN", which must not give the default.
    return TryChaineEnDuree(AChaine, d) ? ADefaut : d;
}

TypeDuree TCustomFormateurDuree::ChaineEnDuree(const QString& AChaine)
{
    TypeDuree d;
    if (IPtr<IResultat> e = TryChaineEnDuree(AChaine, d))
        throw Exception(e->GetMessage());
    return d;
}

QString FormatGeneral15(double v)
{
    // Zero has no logarithm. NaN and infinities must be handled by the caller, as DureeEnChaine
    // does.
    if (v == 0)
        return QStringLiteral("0");
    const double a = std::fabs(v);
    const int exposant = int(std::floor(std::log10(a)));
    QString s;
    if (a >= 1e-5 && exposant < 15) {
        // 14 minus the exponent leaves 15 significant digits: 1234.5 has exponent 3, gets 11
        // decimals, then loses its trailing zeros. At exponent 14 there is no point and the zeros
        // belong to the number, hence the test below.
        s = QString::number(v, 'f', std::max(0, 14 - exposant));
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s;
    }
    // Scientific: mantissa without trailing zeros, "E", exponent bare.
    s = QString::number(v, 'e', 14);
    const int e = s.indexOf(QLatin1Char('e'));
    QString mantisse = s.left(e);
    // toInt drops a plus sign and leading zeros, so 1e-07 ends as 1E-7.
    const int exp = s.mid(e + 1).toInt();
    if (mantisse.contains(QLatin1Char('.'))) {
        while (mantisse.endsWith(QLatin1Char('0')))
            mantisse.chop(1);
        if (mantisse.endsWith(QLatin1Char('.')))
            mantisse.chop(1);
    }
    return mantisse + QLatin1Char('E') + QString::number(exp);
}

QString TFormateurDureePourDebogage::DureeEnChaine(TypeDuree ADuree)
{
    // NaN must be tested before the comparison with 0.0, which it would satisfy and come out as
    // "0".
    if (ADuree.EstNAN())
        return QStringLiteral("NAN");
    if (ADuree.EstInfinie())
        return ADuree > 0.0 ? QStringLiteral("+ infini") : QStringLiteral("- infini");
    if (ADuree == 0.0)
        return QStringLiteral("0");
    double reste = ADuree.FValeur;
    QString s = FormatGeneral15(reste) + QStringLiteral(" soit");
    if (reste < 0) {
        s += QStringLiteral("- ");
        reste = -reste;
    }
    struct Etape { double mult; const char* un; const char* plusieurs; };
    static const Etape etapes[] = {{1, "jour", "jours"},
                                   {24, "heure", "heures"},
                                   {60, "minute", "minutes"},
                                   {60, "seconde", "secondes"},
                                   {1000, "milli-seconde", "milli-secondes"}};
    for (const Etape& e : etapes) {
        // Turns what is left of the previous unit into this one. For 1.5, 1 jour leaves 0.5, times
        // 24 gives 12 heures, and the zero counts after it are left out. Anything under a
        // millisecond is dropped.
        reste *= e.mult;
        const double t = std::trunc(reste);
        // Beyond the 32-bit range the count is written as the whole number.
        const qint64 n = t >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(t);
        if (n == 1)
            s += QStringLiteral(" 1 ") + QLatin1String(e.un);
        else if (n != 0)
            s += QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + QLatin1String(e.plusieurs);
        reste -= t;
    }
    return s;
}

IPtr<IResultat> TFormateurDureePourDebogage::TryChaineEnDuree(const QString& AChaine, TypeDuree& ADuree)
{
    // The special texts are matched whole before the cut at the first blank, which would reduce "+
    // infini" to "+".
    if (AChaine == QLatin1String("NAN")) {
        ADuree = TypeDuree::NaN();
        return {};
    }
    if (AChaine == QLatin1String("+ infini")) {
        ADuree = TypeDuree::PlusInfini();
        return {};
    }
    if (AChaine == QLatin1String("- infini")) {
        ADuree = TypeDuree::MoinsInfini();
        return {};
    }
    const int blanc = AChaine.indexOf(QLatin1Char(' '));
    const QString nombre = blanc < 0 ? AChaine : AChaine.left(blanc);
    static const QRegularExpression syntaxe(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    bool ok = false;
    double v = 0;
    if (syntaxe.match(nombre).hasMatch()) {
        v = nombre.toLatin1().toDouble(&ok);
        ok = ok && std::isfinite(v);
    }
    if (!ok) {
        ADuree = TypeDuree::NaN();
        return IPtr<IResultat>(New<TErreurChaineEnDuree>(AChaine));
    }
    ADuree = TypeDuree(v);
    return {};
}

} // namespace sorv
