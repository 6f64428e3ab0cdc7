#include "relay/windows/main/AdministrationEcranPrincipalRelais.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "net/roles/KorRelais.h"
#include "relay/application/ApplicationRelais.h"
#include "relay/connection/InformationsConnexion.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "relay/windows/main/ServiceRelaisFenetre.h"

namespace sorv {

TypeNombresConnexionsParGenre NombresConnexionsParGenre(TKorServeur* AServeur)
{
    TypeNombresConnexionsParGenre n{};
    TCommunicationTcpServeur* tcp = AServeur ? AServeur->GetCommunicationTcpServeur() : nullptr;
    if (!tcp || !tcp->GetTableClientConnecte())
        return n;
    for (const TypeClientIP& c : tcp->GetTableClientConnecte()->Articles()) {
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

TAdministrationEcranPrincipalRelais::TAdministrationEcranPrincipalRelais(TApplicationRelais* AApplication)
    : FApplication(AApplication), FServeur(AApplication ? AApplication->ServeurRelais() : nullptr),
      FSurQueryDesactivation(this, &TAdministrationEcranPrincipalRelais::SurQueryDesactivation)
{
    if (FServeur)
        FServeur->Evenement<TEvenementQueryDesactivation>()->Ajouter(FSurQueryDesactivation);
}

TAdministrationEcranPrincipalRelais::~TAdministrationEcranPrincipalRelais()
{
    if (FServeur)
        FServeur->Evenement<TEvenementQueryDesactivation>()->Supprimer(FSurQueryDesactivation);
}

void TAdministrationEcranPrincipalRelais::SurQueryDesactivation(const TContexteDesactivation& AContexte, bool&)
{
    if (!AContexte.FVerifierClients)
        return;
    const TypeNombresConnexionsParGenre n = NombresConnexionsParGenre(FServeur);
    int64_t utilisateurs = 0;
    for (size_t i = 4; i < n.size(); ++i)
        utilisateurs += n[i];
    if (utilisateurs > 0 || n[1] > 0 || n[3] > 0)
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

QString TAdministrationEcranPrincipalRelais::NomComplet()
{
    IPtr<IInformationApplication> identite;
    return TryGetInformationApplication(identite) ? identite->GetNomComplet() : TAdministrationEcranPrincipal::NomComplet();
}

} // namespace sorv
