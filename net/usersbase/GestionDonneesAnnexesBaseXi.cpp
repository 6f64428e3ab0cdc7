/*
 * Ties each remote call to one transaction on the bound base. Deserialiser binds that base from
 * the formatter's context and must run before DebuterDonneesAnnexes, which throws without one. The
 * transaction then waits in a map under its handle until TerminerDonneesAnnexes takes it out and
 * ends it.
 */
#include "net/usersbase/GestionDonneesAnnexesBaseXi.h"

#include "core/services/DictionnaireExtensions.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/netbase/NetBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE_SERIALISABLE(TGestionDonneesAnnexesBaseXi, TObjetSerialisable)

TGestionDonneesAnnexesBaseXi::TGestionDonneesAnnexesBaseXi(bool AAutoLiberation)
    : TObjetSerialisable(AAutoLiberation)
{
}

TGestionDonneesAnnexesBaseXi::~TGestionDonneesAnnexesBaseXi() = default;

void TGestionDonneesAnnexesBaseXi::LireDonneesAnnexes(QByteArray& ADonnees)
{
    // With no base bound the result is empty too, which DebuterDonneesAnnexes takes as a real
    // call.
    ADonnees = FBaseXi && FBaseXi->EstEnModeSimulation() ? DonneesAnnexesSimulation : QByteArray();
}

void TGestionDonneesAnnexesBaseXi::DebuterDonneesAnnexes(const QByteArray& ADonnees, int64_t& APoignee)
{
    APoignee = 0;
    bool simulation = false;
    if (ADonnees == DonneesAnnexesSimulation)
        simulation = true;
    else if (!ADonnees.isEmpty())
        throw Exception(SDonneesFormatInconnu);
    if (!FBaseXi)
        throw Exception(QStringLiteral("Aucune base pour la transaction"));
    IPtr<ITransactionBase> t;
    FBaseXi->CreerTransaction(simulation, t);
    // Incremented first, so handles start at 1 and 0 stays the value left when an exception cuts
    // the opening short.
    APoignee = ++FDernierePoignee;
    FTransactions[APoignee] = t;
}

void TGestionDonneesAnnexesBaseXi::TerminerDonneesAnnexes(int64_t APoignee, bool ASucces)
{
    auto it = FTransactions.find(APoignee);
    // Handle 0, or one already ended, does nothing.
    if (it == FTransactions.end())
        return;
    IPtr<ITransactionBase> t = it->second;
    // Removed before the commit, so a throw there leaves no stale entry; t keeps the transaction
    // alive.
    FTransactions.erase(it);
    if (!t)
        return;
    if (ASucces && !t->EstSimulation())
        t->Valider();
    else
        t->Annuler();
}

void TGestionDonneesAnnexesBaseXi::Deserialiser(IFormatter* AFormatter, TClasseFormat)
{
    // The base being read is the one the calls will run against.
    IPtr<IContexteSerialisationNomme> contexte = Query<IContexteSerialisationNomme>(AFormatter->GetContexte().get());
    if (!contexte)
        throw EInvalidCast(QStringLiteral("Contexte de base attendu"));
    auto* base = dynamic_cast<TNetBase*>(contexte->GetObjetNomme(QStringLiteral("NetBase")));
    if (!base || !base->BaseXi())
        throw EInvalidCast(QStringLiteral("Base attendue"));
    // A plain pointer, not owned: the base must outlive its use here.
    FBaseXi = base->BaseXi();
}

} // namespace sorv
