/*
 * Builds, prints and orders lists of version numbers, and turns a product name into its
 * enumeration value. Comparer passes just the number lists to ComparerNumeros, so the type's
 * operators all rest on that one walk. The name lookup uses nothing of the version record.
 */
#include "core/types/TypeVersion.h"

#include "core/text/Chaine.h"

namespace sorv {

TypeVersion TypeVersion::Create(std::initializer_list<uint8_t> ANumeros, const QString& ANomApplication)
{
    return TypeVersion{QList<uint8_t>(ANumeros), ANomApplication};
}

TypeVersion TypeVersion::Create(const QList<uint8_t>& ANumeros, const QString& ANomApplication)
{
    return TypeVersion{ANumeros, ANomApplication};
}

TypeVersion TypeVersion::Create(const TypeVersion& AVersion, int32_t ANombreNumeros)
{
    TypeVersion v = AVersion;
    // A negative count is taken as 0 and leaves no numbers; the name is kept. With 4, 1.2 becomes
    // 1.2.0.0.
    const qsizetype n = qMax<int32_t>(ANombreNumeros, 0);
    v.Numeros.resize(n, 0);
    return v;
}

QString TypeVersion::EnChaine(const QString& ASeparateur, int32_t ACommencerA) const
{
    QString r;
    for (qsizetype i = qMax<int32_t>(ACommencerA, 0); i < Numeros.size(); ++i) {
        // Empty means nothing written yet, as each number adds at least one digit: 1.2.3 from
        // index 1 gives 2.3.
        if (!r.isEmpty())
            r += ASeparateur;
        r += QString::number(Numeros[i]);
    }
    return r;
}

int32_t TypeVersion::ComparerNumeros(const QList<uint8_t>& A, const QList<uint8_t>& B)
{
    // The loop needs no bound: an end test returns at the latest where the shorter list stops.
    // 1.10 is above 1.9, settled at index 1 by 10 against 9.
    for (qsizetype i = 0;; ++i) {
        const bool finA = i >= A.size(), finB = i >= B.size();
        if (finA && finB)
            return 0;
        if (finA)
            return -1;
        if (finB)
            return 1;
        if (A[i] != B[i])
            return A[i] < B[i] ? -1 : 1;
    }
}

int32_t TypeVersion::Comparer(const TypeVersion& AGauche, const TypeVersion& ADroite)
{
    return ComparerNumeros(AGauche.Numeros, ADroite.Numeros);
}

TypeProduitKorvane ProduitKorvaneDepuisNom(const QString& ANom)
{
    static const struct {
        const char* nom;
        TypeProduitKorvane produit;
    } produits[] = {
        {"SORV", TypeProduitKorvane::RVK_SORV},
        {"OSTRANE", TypeProduitKorvane::RVK_OSTRANE},
        {"PELVARO", TypeProduitKorvane::RVK_PELVARO},
        {"TRIMBAL", TypeProduitKorvane::RVK_TR},
    };
    for (const auto& p : produits)
        if (ComparerChainesWindows(ANom, QLatin1String(p.nom), NORM_IGNORECASE) == 0)
            return p.produit;
    return TypeProduitKorvane::RVK_NONASSIGNE;
}

} // namespace sorv
