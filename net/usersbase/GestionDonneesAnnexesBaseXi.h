#pragma once
// Carries a remote call's simulation mode: "SIMULATION" when the caller's
// base is in simulation; the callee runs the call in a transaction of its
// own base, always rolled back for a simulation, committed on success
// otherwise.

#include "net/orders/InterfacesOrdres.h"

#include "core/object/Serialisation.h"

#include <map>

namespace sorv {

class TBaseXi;
struct ITransactionBase;

inline const QString SDonneesFormatInconnu = QStringLiteral("Le serveur a reçu des données dans un format inconnu");
inline const QByteArray DonneesAnnexesSimulation = QByteArrayLiteral("SIMULATION");

class TGestionDonneesAnnexesBaseXi : public TObjetSerialisable, public virtual IGestionDonneesAnnexes {
    SORV_CLASSE(TGestionDonneesAnnexesBaseXi, TObjetSerialisable)
    SORV_INTERFACES(IGestionDonneesAnnexes)
    explicit TGestionDonneesAnnexesBaseXi(bool AAutoLiberation = true);
    ~TGestionDonneesAnnexesBaseXi() override;

    void LireDonneesAnnexes(QByteArray& ADonnees) override;
    // Anything but nothing or exactly "SIMULATION" is refused (SDonneesFormatInconnu).
    void DebuterDonneesAnnexes(const QByteArray& ADonnees, int64_t& APoignee) override;
    void TerminerDonneesAnnexes(int64_t APoignee, bool ASucces) override;

    // Nothing travels; reading binds to the base of the formatter's context.
    void Serialiser(IFormatter*, TClasseFormat) override {}
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

    TBaseXi* FBaseXi = nullptr;

private:
    std::map<int64_t, IPtr<ITransactionBase>> FTransactions;
    int64_t FDernierePoignee = 0;
};

} // namespace sorv
