#pragma once
// Flood guard of the discovery server: counts the datagrams accepted within
// the current clock second and, past the allowed number, refuses everything
// for a lock-out delay. The latest saturations are kept for the statistics.

#include "net/wire/HorlogeReseau.h"
#include "store/xi/XiType.h"

#include <memory>

namespace sorv {

struct TypeEvenementLimitationDemandeDePresence {
    TDateTime HeureEvenement;
};
SORV_TYPEINFO_RECORD(TypeEvenementLimitationDemandeDePresence, 8,
                     SORV_CHAMP_TYPE("HeureEvenement", HeureEvenement, 0, TypeInfoDateTime()))

// Saturation events, newest first.
class TXiEvenementLimitationDemandeDePresence : public TXi<TypeEvenementLimitationDemandeDePresence> {
public:
    void AfterConstruction() override;
    TIndexComparaison<TypeEvenementLimitationDemandeDePresence>* FIndexHeure = nullptr;
};

class TClassLimitationDemandeDePresence : public TObject {
public:
    static constexpr int32_t NombreMaximumEvenements = 20;

    explicit TClassLimitationDemandeDePresence(THorlogeReseau* AHorloge = nullptr);
    ~TClassLimitationDemandeDePresence() override;
    TClassLimitationDemandeDePresence(const TClassLimitationDemandeDePresence&) = delete;
    TClassLimitationDemandeDePresence& operator=(const TClassLimitationDemandeDePresence&) = delete;

    // May this datagram be processed.
    bool AutoriserSignalerPresence();
    QString ProduireChainePourAffichageEvenementLimitationDemandeDePresence();
    QString ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence();

    Cardinal FNombreSignalerPresenceParSecondeMaximum = 5;
    Cardinal FDelaiLimitationPourLesDemandesDePresenceEnSecondes = 10;
    Cardinal FNombreSignalerPresenceDansSecondeCourante = 0;
    int16_t FSecondeCourantePourSignalerPresence = 0;
    bool FSignalerPresenceEnLimitation = false;
    TDateTime FDateSortieLimitationSignalerPresence = 0;
    std::unique_ptr<TXiEvenementLimitationDemandeDePresence> FTableEvenementLimitationDemandeDePresence;

    THorlogeReseau* Horloge() const { return FHorloge; }

private:
    THorlogeReseau* FHorloge;
    // Monotonic start of the running lock-out.
    int64_t FInstantDebutLimitation = 0;
};

} // namespace sorv
