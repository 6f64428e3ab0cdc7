/*
 * Passes the administration's requests on to the relay server and turns a failed activation into a
 * single exception. Serveur must be set first, as the calls that need it go through Requis, which
 * raises when it is null. Activer and Desactiver also keep the flag that tells an administrator's
 * stop from other causes.
 */
#include "relay/listener/AdminRelaisPublication.h"

#include "core/services/JournauxEvenementsIntf.h"
#include "net/wire/ExceptionsReseau.h"

namespace sorv {

SORV_DEFINIR_CLASSE(EExceptionGestionPublication, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAdminRelaisPublication, TObjetInterfacable, nullptr, nullptr)

TAdminRelaisPublication::TAdminRelaisPublication() : TObjetInterfacable(true) {}

IServeur& TAdminRelaisPublication::Requis() const
{
    if (!Serveur)
        throw EExceptionGestionPublication(SActivationRelaisImpossible);
    return *Serveur;
}

void TAdminRelaisPublication::Desactiver(const TContexteDesactivation& AContexte)
{
    Requis().Desactiver(AContexte, false);
    // Set only after the server has accepted, so a refusal that raises leaves the flag unchanged.
    ArreteParAdministrateur = true;
}

void TAdminRelaisPublication::Activer()
{
    IServeur& s = Requis();
    // A busy port or a refused activation: one message for the operator,
    // its cause for the journal.
    FCauseEchec.clear();
    try {
        s.Activer();
    } catch (const EActivationImpossible& e) {
        // Nothing is rethrown from these handlers: they only record the cause, and the server's
        // state below decides the outcome.
        FCauseEchec = QStringLiteral("port %1 %2, erreur n° %3")
                          .arg(e.FProtocole == TypeDefinitionProtocole::TCP ? QStringLiteral("TCP")
                                                                           : QStringLiteral("UDP"))
                          .arg(e.FPortNum)
                          .arg(DescriptionCodeErreur(e.FCodeErreur));
    } catch (const Exception& e) {
        FCauseEchec = e.Message();
    } catch (const std::exception& e) {
        FCauseEchec = QString::fromUtf8(e.what());
    }
    // Cleared even when the activation failed: asking for a start ends the administrator's stop.
    ArreteParAdministrateur = false;
    // A server that returns without raising yet stays inactive is a failure too, with an empty
    // cause. One that raised but is active counts as started.
    if (!s.EstActif()) {
        // The journal is optional; without it the exception is still raised and the cause stays
        // readable through CauseEchec.
        if (IPtr<IJournauxEvenements> journaux; TryGetJournauxEvenements(journaux))
            journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie, SActivationRelaisImpossible, FCauseEchec, 1);
        throw EExceptionGestionPublication(SActivationRelaisImpossible);
    }
}

void TAdminRelaisPublication::ReinitialiserParametres() { Requis().InitialiserPorts(); }

void TAdminRelaisPublication::DeconnecterClient(int32_t AIdentConnexion)
{
    Requis().DeconnecterClient(AIdentConnexion, TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur);
}

bool TAdminRelaisPublication::GetActivationUDP() const { return Requis().GetActivationUdp(); }
void TAdminRelaisPublication::SetActivationUDP(bool AValeur) { Requis().SetActivationUdp(AValeur); }
QString TAdminRelaisPublication::GetPortUDP() const { return Requis().GetPortUdp(); }
void TAdminRelaisPublication::SetPortUDP(const QString& AValeur) { Requis().SetPortUdp(AValeur); }
QString TAdminRelaisPublication::GetPortTCP() const { return Requis().GetPortTcp(); }
void TAdminRelaisPublication::SetPortTCP(const QString& AValeur) { Requis().SetPortTcp(AValeur); }

} // namespace sorv
