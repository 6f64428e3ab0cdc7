#include "net/admission/IndexPlagesIP.h"

#include "net/admission/BlackListageClientServeur.h"

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TIndexPlagesIP, THookXi, nullptr, nullptr)

TIndexPlagesIP::TIndexPlagesIP(TXi_* ATable) : THookXi(ATable)
{
    ATable->AjouterHook(this);
}

void TIndexPlagesIP::Reconstruire() const
{
    FIntervalles.assign(std::size_t(NombreParametresSecuriteClientServeur), {});
    std::vector<Cardinal> numeros;
    FTable->GetNumerosArticles(numeros);
    for (Cardinal n : numeros) {
        const auto* r = static_cast<const TypeBlackListageCSPrivilegeIP*>(FTable->EnregistrementArticle(n));
        // The rows the walk in rule order reads: single addresses and range starts.
        if (!r || !r->Debut || r->Interdiction != 1 || r->Privilege >= Cardinal(NombreParametresSecuriteClientServeur))
            continue;
        const TAdresse debut{r->IP_1, r->IP_2, r->IP_3, r->IP_4};
        TAdresse fin = debut;
        // A range whose end row is gone, or lies below its start, holds its start alone.
        if (r->NumeroFinIntervalle != 0)
            if (const auto* f = static_cast<const TypeBlackListageCSPrivilegeIP*>(
                    FTable->EnregistrementArticle(r->NumeroFinIntervalle)))
                fin = std::max(debut, TAdresse{f->IP_1, f->IP_2, f->IP_3, f->IP_4});
        FIntervalles[std::size_t(r->Privilege)].push_back({debut, fin});
    }
    for (auto& liste : FIntervalles) {
        std::sort(liste.begin(), liste.end(),
                  [](const TIntervalle& A, const TIntervalle& B) { return A.Debut < B.Debut; });
        // Overlapping intervals become one: the starts then strictly increase.
        std::size_t m = 0;
        for (std::size_t i = 0; i < liste.size(); ++i) {
            if (m > 0 && liste[i].Debut <= liste[m - 1].Fin)
                liste[m - 1].Fin = std::max(liste[m - 1].Fin, liste[i].Fin);
            else
                liste[m++] = liste[i];
        }
        liste.resize(m);
        liste.shrink_to_fit();
    }
    FAJour = true;
    ++FNombreReconstructions;
}

bool TIndexPlagesIP::Contient(Cardinal AGenre, const TAdresse& AAdresse) const
{
    if (!FAJour)
        Reconstruire();
    if (AGenre >= FIntervalles.size())
        return false;
    const auto& liste = FIntervalles[AGenre];
    // The last interval starting at or below the address.
    auto it = std::upper_bound(liste.begin(), liste.end(), AAdresse,
                               [](const TAdresse& A, const TIntervalle& I) { return A < I.Debut; });
    if (it == liste.begin())
        return false;
    --it;
    return AAdresse <= it->Fin;
}

} // namespace sorv
