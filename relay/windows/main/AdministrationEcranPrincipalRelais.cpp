/*
 * Implements what the main window asks of the relay by passing each request to the application,
 * its relay server, the administrator lock or the Windows service. In the other direction it
 * subscribes to server and application events and forwards them through the two callbacks the
 * window sets. A stop that must check for clients travels as a context flag to
 * SurQueryDesactivation, which counts the connections and throws to refuse. The application may be
 * null; the methods then fall back to neutral answers or do nothing.
 */
#include "relay/windows/main/AdministrationEcranPrincipalRelais.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "net/link/ModuleClientRelais.h"
#include "net/roles/KorRelais.h"
#include "relay/application/ApplicationRelais.h"
#include "relay/connection/InformationsConnexion.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "relay/windows/main/ServiceRelaisFenetre.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace sorv {

TypeNombresConnexionsParGenre NombresConnexionsParGenre(IServeur* AServeur)
{
    TypeNombresConnexionsParGenre n{};
    // Without a server all counts are zero, which ConnexionsEmpechentArret reads as nothing to
    // hold back the stop.
    if (!AServeur)
        return n;
    TypeCompteClientsConnectes c;
    AServeur->CompterClientsConnectes(c);
    // The order matters: ConnexionsEmpechentArret picks its kinds by position, with HTTP servers
    // at 1, relays at 3 and the user kinds from 4 on. The assertion below catches a missing entry,
    // not a swapped one.
    const uint32_t comptes[] = {c.Serveurs,     c.ServeursHttp,   c.ServicesWeb,            c.Relais,
                                c.ClientsModif, c.ClientsConsult, c.ClientsModifRestreinte, c.Administrateurs,
                                c.Invites,      c.Superviseurs};
    static_assert(std::size(comptes) == std::tuple_size_v<TypeNombresConnexionsParGenre>);
    // The veto's record holds signed counts; a table never holds that many rows.
    for (size_t i = 0; i < n.size(); ++i)
        n[i] = int32_t(std::min<uint32_t>(comptes[i], uint32_t(INT32_MAX)));
    return n;
}

// Users of any kind, HTTP servers and relays hold back a stop; plain servers (0) and web services
// (2) do not. Two web services alone give false, a single guest at position 8 gives true. The sum
// is 64-bit because several clamped counts could overflow 32 bits.
bool ConnexionsEmpechentArret(const TypeNombresConnexionsParGenre& ANombres)
{
    int64_t utilisateurs = 0;
    for (size_t i = 4; i < ANombres.size(); ++i)
        utilisateurs += ANombres[i];
    return utilisateurs > 0 || ANombres[1] > 0 || ANombres[3] > 0;
}

TAdministrationEcranPrincipalRelais::TAdministrationEcranPrincipalRelais(TApplicationRelais* AApplication)
    : FApplication(AApplication), FServeur(AApplication ? AApplication->ServeurRelais() : nullptr),
      FSurQueryDesactivation(this, &TAdministrationEcranPrincipalRelais::SurQueryDesactivation),
      FSurChangementActivationTcp(this, &TAdministrationEcranPrincipalRelais::SurChangementActivationTcp),
      FSurChangementInfosBase(this, &TAdministrationEcranPrincipalRelais::SurChangementInfosBase)
{
    // The three handlers are members because the destructor must remove the same ones. Server and
    // application are tested separately, as an application may come without a relay server.
    if (FServeur) {
        FServeur->Evenement<TEvenementQueryDesactivation>()->Ajouter(FSurQueryDesactivation);
        FServeur->Evenement<TEvenementChangementActivationTcp>()->Ajouter(FSurChangementActivationTcp);
    }
    if (FApplication)
        FApplication->GestionnaireInvocateurs().Invocateur<TInfosBasePublieeServeurChangeEvent>()->Ajouter(
            FSurChangementInfosBase);
}

TAdministrationEcranPrincipalRelais::~TAdministrationEcranPrincipalRelais()
{
    // Undoes the subscriptions in reverse order, so that no event calls into a destroyed object.
    if (FApplication)
        FApplication->GestionnaireInvocateurs().Invocateur<TInfosBasePublieeServeurChangeEvent>()->Supprimer(
            FSurChangementInfosBase);
    if (FServeur) {
        FServeur->Evenement<TEvenementChangementActivationTcp>()->Supprimer(FSurChangementActivationTcp);
        FServeur->Evenement<TEvenementQueryDesactivation>()->Supprimer(FSurQueryDesactivation);
    }
}

void TAdministrationEcranPrincipalRelais::SurChangementInfosBase(IInfosBasePublieeServeur* AInfos,
                                                                 TypeEventInfosBasePublieeServeur AGenre)
{
    // Other kinds of change to the published base are ignored, as is a name change while the
    // window has set no callback.
    if (AInfos && AGenre == TypeEventInfosBasePublieeServeur::IBPS_NomBaseChange && SurChangementNomBase)
        SurChangementNomBase(AInfos->GetNomBase());
}

QString TAdministrationEcranPrincipalRelais::NomBase()
{
    TModuleClientRelais* module = FApplication ? FApplication->ModuleClientRelais() : nullptr;
    // Empty as long as there is no application, no link module or no published base information.
    return module && module->GetInfosBasePubliee() ? module->GetInfosBasePubliee()->GetNomBase() : QString();
}

void TAdministrationEcranPrincipalRelais::SurChangementActivationTcp(bool AActif)
{
    if (SurChangementActivation)
        SurChangementActivation(AActif);
}

void TAdministrationEcranPrincipalRelais::SurQueryDesactivation(const TContexteDesactivation& AContexte, bool&)
{
    // A stop requested without the client check is let through without counting anything.
    if (!AContexte.FVerifierClients)
        return;
    // The relay server given at creation, else the registered one.
    IServeur* serveur = FServeur;
    IPtr<IServeur> enregistre;
    if (!serveur) {
        enregistre = GetServeur();
        serveur = enregistre.get();
    }
    const TypeNombresConnexionsParGenre n = NombresConnexionsParGenre(serveur);
    // Refuses by throwing, with the counts for the caller to show; the event's bool parameter is
    // left untouched.
    if (ConnexionsEmpechentArret(n))
        throw EErreurArretMiseEnServiceClientsConnectes(n);
}

bool TAdministrationEcranPrincipalRelais::ServeurActif()
{
    return FServeur && FServeur->GetTcpActif();
}

void TAdministrationEcranPrincipalRelais::ActiverServeur()
{
    if (FApplication)
        FApplication->ActiverEcoute();
}

void TAdministrationEcranPrincipalRelais::DesactiverServeur(bool AVerifierClients)
{
    TContexteDesactivation c;
    c.FMotif = TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur;
    c.FVerifierClients = AVerifierClients;
    const IPtr<IAdministrationGestionPublication> a = GetExtensionTypee<IAdministrationGestionPublication>();
    // The registered publication administration goes first when it is the relay's own. The cast
    // gives null for no registration or another implementation, and the server is then stopped
    // directly with the same context.
    if (auto* admin = dynamic_cast<TAdminRelaisPublication*>(a.get())) {
        admin->Desactiver(c);
        return;
    }
    if (FServeur)
        FServeur->Desactiver(c, false);
}

bool TAdministrationEcranPrincipalRelais::VerifierAdministrateur()
{
    const IPtr<IAdministrationAuthentification> a = AdministrationAuthentification();
    // With no lock registered there is nothing to ask, so the check passes.
    return !a || a->VerifierAdministrateur();
}

bool TAdministrationEcranPrincipalRelais::ServiceInstalle()
{
    return FApplication && FApplication->ServiceNTEstInstalle();
}

bool TAdministrationEcranPrincipalRelais::InstallerService()
{
    // The service reaches the main server the link is connected to, with the
    // password typed at the login; both from the connection information.
    TInformationsConnexion* info = InformationsConnexionRelais();
    // Without connection information the installation ends with false and no message; a message
    // appears only when the installation itself fails.
    if (!info)
        return false;
    QString erreur;
    const bool ok = InstallerServiceRelaisDepuisFenetre(TServiceNTKorvane::Instance(), info->GetAdresse(),
                                                        info->GetPort(), info->GetMotDePasseEtendu(), erreur);
    if (!ok)
        AfficherMessageSimple(true, erreur, QString(), GMS_Erreur, BMS_OK);
    return ok;
}

uint32_t TAdministrationEcranPrincipalRelais::DesinstallerService()
{
    if (!FApplication)
        return 0;
    TServiceControlManager::DesinstallerServiceNT(FApplication->GetIdentifiantServiceNT());
    // Read after the removal, so the answer is the service's real state: 0 when it is gone,
    // another value when it still exists. Without an application 0 is returned as well.
    return FApplication->EtatDuServiceNT();
}

bool TAdministrationEcranPrincipalRelais::ModeService()
{
    return FApplication && FApplication->EstLanceCommeService();
}

QString TAdministrationEcranPrincipalRelais::TitreService()
{
    return FApplication ? FApplication->GetTitreServiceNT() : QString();
}

TGestionnaireInvocateursMultiples* TAdministrationEcranPrincipalRelais::GestionnaireEvenements()
{
    return FApplication ? &FApplication->GestionnaireInvocateurs() : nullptr;
}

QString TAdministrationEcranPrincipalRelais::NomComplet()
{
    IPtr<IInformationApplication> identite;
    // Falls back to the base class's fixed name when no application information is registered.
    return TryGetInformationApplication(identite) ? identite->GetNomComplet() : TAdministrationEcranPrincipal::NomComplet();
}

} // namespace sorv
