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

namespace sorv {

TypeNombresConnexionsParGenre NombresConnexionsParGenre(IServeur* AServeur)
{
    TypeNombresConnexionsParGenre n{};
    TXiClientConnecte* table = AServeur ? AServeur->GetTableClientConnecte() : nullptr;
    if (!table)
        return n;
    // Counted from the rows alone: the stop must be decided even when a
    // row's user cannot be read from the users base.
    for (const TypeClientIP& c : table->Articles()) {
        switch (c.GenreClient) {
        case TypeGenreProcess::GP_Serveur:
            ++n[0];
            break;
        case TypeGenreProcess::GP_ServeurHttp:
            ++n[1];
            break;
        case TypeGenreProcess::GP_ServiceWeb:
            ++n[2];
            break;
        case TypeGenreProcess::GP_Relais:
            ++n[3];
            break;
        default:
            switch (c.Statut) {
            case TypeStatutConnection::AutoriseModif:
                ++n[4];
                break;
            case TypeStatutConnection::AutoriseConsult:
                ++n[5];
                break;
            case TypeStatutConnection::AutoriseModifRestreinte:
                ++n[6];
                break;
            case TypeStatutConnection::DemandeAdmin:
                ++n[7];
                break;
            case TypeStatutConnection::DemandeInvite:
                ++n[8];
                break;
            default:
                ++n[9];
                break;
            }
        }
    }
    return n;
}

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
    if (AInfos && AGenre == TypeEventInfosBasePublieeServeur::IBPS_NomBaseChange && SurChangementNomBase)
        SurChangementNomBase(AInfos->GetNomBase());
}

QString TAdministrationEcranPrincipalRelais::NomBase()
{
    TModuleClientRelais* module = FApplication ? FApplication->ModuleClientRelais() : nullptr;
    return module && module->GetInfosBasePubliee() ? module->GetInfosBasePubliee()->GetNomBase() : QString();
}

void TAdministrationEcranPrincipalRelais::SurChangementActivationTcp(bool AActif)
{
    if (SurChangementActivation)
        SurChangementActivation(AActif);
}

void TAdministrationEcranPrincipalRelais::SurQueryDesactivation(const TContexteDesactivation& AContexte, bool&)
{
    if (!AContexte.FVerifierClients)
        return;
    const TypeNombresConnexionsParGenre n = NombresConnexionsParGenre(FServeur);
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
    return TryGetInformationApplication(identite) ? identite->GetNomComplet() : TAdministrationEcranPrincipal::NomComplet();
}

} // namespace sorv
