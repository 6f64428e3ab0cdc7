/*
 * Runs the relay's connection to the main server as a state number, FEtat, moved on from two
 * sides. AvancerConnexion takes one step per idle call and clears ADone when it changes state,
 * while link and dialog events enter through SetEtat, ValiderIdentifiants or
 * AnnulerIdentification. States with no case of their own just wait for such an event. Failures
 * reported through ChangerEtat feed a counter that delays the next try when there is no display.
 * The derived class at the end compares relay and server versions and may start an update.
 */
#include "relay/sequence/PersonnalisationRelais.h"

#include "net/wire/HorlogeReseau.h"
#include "app/frame/ApplicationKorvane.h"
#include "app/frame/CmdLine.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/update/MajAuto.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "core/services/MessageSimple.h"
#include "net/link/ModuleClientRelais.h"
#include "net/link/InfosBasePublieeServeur.h"
#include "net/roles/KorRelais.h"
#include "store/users/AccesBaseUtilisateurs.h"
#include "store/users/TablesUtilisateurs.h"
#include "relay/connection/InformationsConnexion.h"
#include "ui/dialogs/Messages.h"


#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TPersonnalisationRelais, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPersonnalisationRelaisSorv, TPersonnalisationRelais, nullptr, nullptr)

namespace {

// Milliseconds, the same unit as Maintenant(), since PauseAvantTentative adds to it directly.
constexpr int32_t PauseInitiale = 1000;
constexpr int32_t PauseMaximale = 60000;

// Why the sequence starts again, by the state it leaves when the link goes.
QString CauseRetour(uint8_t AEtat)
{
    // The argument is the state being left, not the new one. States 0 and 1 fall to the default:
    // no connection was under way, and the empty text makes JournaliserRetour write nothing.
    switch (AEtat) {
    case 2:
    case 3:
        return QStringLiteral("connexion au serveur principal impossible");
    case 4:
        return QStringLiteral("lien perdu avant la fiche du serveur principal");
    case 5:
    case 6:
    case 7:
    case 8:
        return QStringLiteral("lien perdu pendant l'identification du relais");
    case 9:
    case 10:
    case 11:
        return QStringLiteral("lien vers le serveur principal perdu");
    default:
        return {};
    }
}

TContexteDesactivation ContexteSilencieux()
{
    TContexteDesactivation c;
    c.FMotif = TypeModeDeconnexionApplicatif::MDA_Silencieux;
    c.FVerifierClients = true;
    return c;
}

} // namespace

TPersonnalisationRelais::TPersonnalisationRelais() : TObjetInterfacable(true) {}

TPersonnalisationRelais::~TPersonnalisationRelais() = default;

bool TPersonnalisationRelais::SansAffichage() const
{
    return FSansAffichage ? FSansAffichage() : ModeSansAffichage();
}

// A monotonic clock keeps a change of the system's date from stretching or cutting a running
// pause. A replacement must be monotonic too, as FProchaineTentative holds one of its values.
int64_t TPersonnalisationRelais::Maintenant() const
{
    return FHorloge ? FHorloge() : HorlogeSysteme()->MonotoneMs();
}

int32_t TPersonnalisationRelais::PauseAvantTentative() const
{
    if (FEchecs <= 0)
        return 0;
    // One failure gives 1000 ms, two 2000, three 4000, six 32000; the seventh would give 64000 and
    // is cut to 60000. The exponent stops at 6, so the shift cannot overflow however long the
    // server stays away.
    const int32_t n = std::min(FEchecs - 1, 6);
    return std::min(PauseInitiale << n, PauseMaximale);
}

// Tested by states 2 and 5 before they change anything, so a false answer leaves the state and
// ADone as they were and the same step is tried again on a later idle call.
bool TPersonnalisationRelais::PauseEcoulee()
{
    // With a display a person paces the attempts, so the failure count never delays them.
    if (!SansAffichage() || FEchecs == 0)
        return true;
    const int64_t reste = FProchaineTentative - Maintenant();
    if (reste <= 0)
        return true;
    // The loop sleeps while nothing happens: a timer wakes it for the next try.
    if (!FReveil) {
        FReveil = std::make_unique<QTimer>();
        FReveil->setSingleShot(true);
        // The slot is empty on purpose: the timeout event alone wakes the loop, and the idle step
        // that follows does the work.
        QObject::connect(FReveil.get(), &QTimer::timeout, [] {});
    }
    // A timer already running is left alone; restarting it on each idle call would push the
    // wake-up back again and again.
    if (!FReveil->isActive())
        FReveil->start(int(std::min<int64_t>(reste, PauseMaximale)));
    return false;
}

bool TPersonnalisationRelais::MessageAffiche() const
{
    return sorv::MessageAffiche();
}

void TPersonnalisationRelais::SetFenetres(std::unique_ptr<TFenetresSequence> AFenetres)
{
    // A null argument becomes the base class with its empty methods, so FFenetres is never null
    // and Fenetres() can dereference it without a test.
    FFenetres = AFenetres ? std::move(AFenetres) : std::make_unique<TFenetresSequence>();
}

void TPersonnalisationRelais::LibererDialogueMotDePasse()
{
    FFenetres->LibererDialogueMotDePasse();
}

void TPersonnalisationRelais::SetGestionClientDonnees(IGestionClientDonnees* AGestion)
{
    GestionClientDonnees = AGestion;
}

// Null until a module is set and again once it is let go, so callers test the result before using
// it.
TKorClientRelais* TPersonnalisationRelais::Lien() const
{
    return GestionClientDonnees ? GestionClientDonnees->GetClientRelais() : nullptr;
}

void TPersonnalisationRelais::SetEtat(uint8_t AEtat)
{
    // The cause is worked out from FEtat before ChangerEtat overwrites it, and only for a return
    // to 0.
    ChangerEtat(AEtat, AEtat == 0 ? CauseRetour(FEtat) : QString());
}

namespace {

// Adds the server's address and port when connection information exists. A journal that is absent
// or raises a standard exception is passed over, so that logging cannot stop the sequence.
void Journaliser(const QString& APriorite, QString ATexte)
{
    if (const IPtr<TInformationsConnexion> info = InformationsConnexionRelais())
        ATexte += QStringLiteral(" (%1:%2)").arg(info->GetAdresse(), info->GetPort());
    IPtr<IJournauxEvenements> journaux;
    try {
        if (TryGetJournauxEvenements(journaux))
            journaux->Ecrire(QStringLiteral("Base"), APriorite, ATexte, QString(), 1);
    } catch (const std::exception&) {
    }
}

} // namespace

void TPersonnalisationRelais::JournaliserRetour(const QString& ACause)
{
    // Once per cause: a link that keeps failing the same way is said once.
    // A stop asked for ends the link on purpose: said as the stop.
    if (FArret || ACause.isEmpty() || ACause == FDerniereCause)
        return;
    // Only the last cause is remembered: A, A, B, A is written as A, B, A. ChangerEtat clears it
    // at state 9, so the same loss after a successful login is written again.
    FDerniereCause = ACause;
    Journaliser(SJournalAvertissement, SRetourSequence + ACause);
}

void TPersonnalisationRelais::SignalerArret(const QString& ACauseEchec)
{
    if (FArret)
        return;
    // Set before anything is written and not cleared in this class: a second call returns at once,
    // and JournaliserRetour stays silent about the link closing afterwards.
    FArret = true;
    const QString arret =
        ACauseEchec.isEmpty() ? SArretDemande : QStringLiteral("%1 (%2)").arg(SArretEchecEcoute, ACauseEchec);
    // From state 3 on the link is connected or on its way.
    Journaliser(ACauseEchec.isEmpty() ? SJournalInformations : SJournalAnomalie,
                FEtat >= 3 ? arret + SLienFermeALArret : arret);
}

// The tests below compare the state being left with the new one, so FEtat must be assigned last.
// Code that writes FEtat directly bypasses both the failure count and the journal.
void TPersonnalisationRelais::ChangerEtat(uint8_t AEtat, const QString& ACause)
{
    if (AEtat == 0 && FEtat != 0)
        JournaliserRetour(ACause);
    else if (AEtat == 9)
        FDerniereCause.clear();
    // A lost or refused link before the login, or a refused login: the next
    // automatic attempt waits longer each time.
    const bool refus = (AEtat == 0 && FEtat >= 2 && FEtat <= 8) || (AEtat == 5 && FEtat == 8);
    if (refus) {
        // Counted before the pause is computed, because PauseAvantTentative reads FEchecs: the
        // first failure must give 1000 ms, not 0.
        ++FEchecs;
        FProchaineTentative = Maintenant() + PauseAvantTentative();
    } else if (AEtat == 9) {
        // Reaching state 9 is the only thing that resets the count; a link that connects but is
        // refused at login keeps lengthening the pause.
        FEchecs = 0;
    }
    FEtat = AEtat;
}

void TPersonnalisationRelais::VerifierReconnexionAutomatique()
{
    // Acts only while a server is being chosen, so a call arriving at another time cannot pull a
    // running connection back to state 2.
    if (FEtat != 1)
        return;
    const IPtr<TInformationsConnexion> info = InformationsConnexionRelais();
    if (info && info->SessionValide(true, 0.2, 30.0))
        FEtat = 2;
}

void TPersonnalisationRelais::GetUtilisateurPropose(QString& APremier, QString& ASecond, bool& AIndicateur)
{
    APremier.clear();
    // The same extended login that the run without a display uses in state 5.
    ASecond = QStringLiteral("SPR");
    AIndicateur = false;
}

void TPersonnalisationRelais::ValiderIdentifiants(const QString& ALogin, const QString& AMotDePasse)
{
    if (const IPtr<TInformationsConnexion> info = InformationsConnexionRelais()) {
        TypeLoginChiffre invite, login;
        TypeMotDePasseChiffre vide, mdp;
        invite.SetEnClair(QStringLiteral("INV"));
        vide.SetEnClair(QString());
        login.SetEnClair(ALogin);
        mdp.SetEnClair(AMotDePasse);
        // The ordinary login stays the guest with an empty password; what the operator typed goes
        // into the extended pair, which Identifier sends along with it.
        info->SetLogin(invite);
        info->SetMotDePasse(vide);
        info->SetLoginEtendu(login);
        info->SetMotDePasseEtendu(mdp);
    }
    FEtat = 7;
}

void TPersonnalisationRelais::AnnulerIdentification()
{
    // Journalled directly rather than through ChangerEtat, so a cancelled dialog does not count as
    // a failed attempt.
    JournaliserRetour(QStringLiteral("identification annulée"));
    FEtat = 0;
}

void TPersonnalisationRelais::Connecter()
{
    const IPtr<TInformationsConnexion> info = InformationsConnexionRelais();
    TKorClientRelais* lien = Lien();
    if (!info || !lien)
        return;
    if (info->SessionOuverte())
        info->Toucher();
    lien->Connecter(info->GetAdresse(), info->GetPort(), info->GetVersion());
}

// Called with FEtat already at 6, which serves as the marker: any other value after the request
// means an event moved the sequence during the wait.
bool TPersonnalisationRelais::DemanderProfilsServeurs()
{
    TKorClientRelais* lien = Lien();
    if (!lien)
        return false;
    // An error result still lets the login go on; only a failure to ask
    // (no answer in time, a lost link, an unreadable answer) starts again.
    try {
        lien->DemanderInfosProfilsServeurs();
    } catch (const std::exception& e) {
        // If an event has already moved the state, that move stands. Otherwise the return to 0
        // from state 6 counts as a failure and lengthens the pause.
        if (FEtat == 6)
            ChangerEtat(0, QStringLiteral("demande des profils serveurs en échec : ") + QString::fromUtf8(e.what()));
        return false;
    }
    // The answer is awaited in a nested loop: the link may have gone meanwhile.
    if (FEtat != 6)
        return false;
    if (TXiProfilServeur* profils = GetXiProfilsServeur())
        SetIdentProfilServeurBasePubliee(profils->GetNumeroMonoProfil());
    return true;
}

void TPersonnalisationRelais::ActiverSelonModeConnexion()
{
    TKorClientRelais* lien = Lien();
    if (!lien)
        return;
    // Only standard exceptions are absorbed here; state 0 has already moved to 1, so the sequence
    // goes on.
    try {
        switch (lien->GetModeConnexion()) {
        case TypeModeConnexion::MC_ClientServeur:
            lien->GetCommunicationUdpClient()->Activer(false);
            break;
        case TypeModeConnexion::MC_ServeurClient:
            lien->GetCommunicationTcpClient()->Activer(false);
            break;
        }
    } catch (const std::exception&) {
        // Without discovery the server is still reached by its address.
    }
}

void TPersonnalisationRelais::Identifier()
{
    const IPtr<TInformationsConnexion> info = InformationsConnexionRelais();
    TKorClientRelais* lien = Lien();
    if (!info || !lien)
        return;
    // Set before the request goes out, so that it is in place whenever the answer is handled.
    lien->FStatutDemande = TypeStatutConnection::DemandeInvite;
    lien->DemanderIdentification(lien->GetIdentConnexionDirecte(),
                                          TypeModeDeLogin::ML_ModeAdministratif, info->GetLogin(),
                                          info->GetMotDePasse(), info->GetLoginEtendu(),
                                          info->GetMotDePasseEtendu());
}

// A failure is shown as a message and goes no further: the state is already 11, so the listener is
// not tried again until a new login.
void TPersonnalisationRelais::ActiverEcoute()
{
    try {
        if (FActivationEcoute)
            FActivationEcoute();
    } catch (const Exception& e) {
        AfficherMessageSimple(true, e.Message(), QString(), GMS_Erreur, BMS_OK);
    } catch (const std::exception& e) {
        AfficherMessageSimple(true, QString::fromUtf8(e.what()), QString(), GMS_Erreur, BMS_OK);
    }
}

void TPersonnalisationRelais::AvancerConnexion(TObject*, bool& ADone)
{
    // State 0 passes even with a message open, so a lost link is still cleaned up behind it; the
    // other states wait for the box to close.
    if (FEtat != 0 && MessageAffiche())
        return;
    const IPtr<TInformationsConnexion> info = InformationsConnexionRelais();
    if (!info)
        return;
    switch (FEtat) {
    case 0:
        Fenetres().AfficherChoixServeur();
        FEtat = 1;
        ADone = false;
        if (const IPtr<IGestionMessageEvenementsReseaux> m = GetGestionMessageEvenementsReseaux())
            m->AfficherMessageEnAttente(TypeGenreMessageReseau::GM_Deconnexion);
        if (TKorClientRelais* lien = Lien(); lien && lien->EstActif()) {
            try {
                lien->Desactiver(ContexteSilencieux(), false);
            } catch (const std::exception&) {
                // A listener kept it up: the connection below replaces it.
            }
        }
        ActiverSelonModeConnexion();
        break;
    case 1:
        // Without a display the command line supplies the server on every pass. With one, this
        // state waits until SetEtat or VerifierReconnexionAutomatique moves it.
        if (SansAffichage()) {
            info->SetAdresse(TCmdLine::ParamStr(1));
            info->SetPort(TCmdLine::ParamStr(2));
            FEtat = 2;
            ADone = false;
        }
        break;
    case 2:
        if (!PauseEcoulee())
            break;
        // The state moves before Connecter runs: an event raised during the call would otherwise
        // be overwritten by 3.
        FEtat = 3;
        ADone = false;
        Fenetres().AfficherChoixServeur();
        Connecter();
        break;
    case 5:
        // A refused login comes back here from state 8, so its pause is spent here, whereas a lost
        // link goes through 0 and 1 and waits in state 2.
        if (!PauseEcoulee())
            break;
        FEtat = 6;
        ADone = false;
        // A failure has started again already (after the pause, like a
        // refused connection).
        if (!DemanderProfilsServeurs())
            break;
        if (SansAffichage()) {
            TypeLoginChiffre invite, superviseur;
            TypeMotDePasseChiffre vide;
            invite.SetEnClair(SLoginInviteRelais);
            vide.SetEnClair(QString());
            superviseur.SetEnClair(SLoginSuperviseurRelais);
            info->SetLogin(invite);
            info->SetMotDePasse(vide);
            info->SetLoginEtendu(superviseur);
            info->SetMotDePasseEtendu(FMotDePasseService);
            if (TKorClientRelais* lien = Lien())
                lien->FStatutDemande = TypeStatutConnection::DemandeInvite;
            FEtat = 7;
        } else {
            Fenetres().AfficherFichePrincipale(false);
            if (info->SessionOuverte()) {
                // The stored credentials are used again.
                info->OuvrirSession(false);
                FEtat = 7;
            } else {
                // The dialog's answer moves on (ValiderIdentifiants or
                // AnnulerIdentification).
                Fenetres().AfficherDialogueMotDePasse(true);
            }
        }
        break;
    case 7:
        Fenetres().AfficherFichePrincipale(false);
        if (!SansAffichage())
            Fenetres().AfficherDialogueMotDePasse(false);
        // Runs once the credentials are in place, whether stored, typed or given by the service,
        // and before they are sent.
        if (FConfigurerServiceNT)
            FConfigurerServiceNT();
        // Must precede Identifier, so that an answer moving the state during the call is kept.
        FEtat = 8;
        ADone = false;
        Identifier();
        break;
    case 9:
        if (FSurConnexion)
            FSurConnexion();
        Fenetres().AfficherFichePrincipale(true);
        Fenetres().MasquerDialogueMotDePasse();
        // A false flag skips the listener for one login only: the sequence goes straight to 11 and
        // sets the flag again, so the next login passes through 10.
        if (info->GetActiverServeurApresConnexion())
            FEtat = 10;
        else {
            FEtat = 11;
            info->SetActiverServeurApresConnexion(true);
        }
        ADone = false;
        break;
    case 10:
        // Moved to 11 before the activation: if its error message runs the event loop, a
        // re-entered step finds nothing to do instead of activating twice.
        FEtat = 11;
        ADone = false;
        Fenetres().AfficherFichePrincipale(true);
        Fenetres().MasquerDialogueMotDePasse();
        ActiverEcoute();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ product

QString TPersonnalisationRelaisSorv::GetTitreFichePrincipale()
{
    // Without the application information service the title is empty.
    IPtr<IInformationApplication> info;
    return TryGetInformationApplication(info) ? info->GetTitreApplication(4, 14) : QString();
}

// True only for equal versions; even a successful update answers false, since this running relay
// still has the old version. AEnCours belongs to the caller and is held true during the update, so
// a nested call neither starts a second one nor shows a message.
bool TPersonnalisationRelaisSorv::VerifierVersionServeur(const TypeVersion& AVersion, bool& AEnCours)
{
    IPtr<IInformationApplication> identite;
    TryGetInformationApplication(identite);
    // The installed hook comes first, then the application's identity, then a default-constructed
    // version when neither exists.
    const TypeVersion relais = FVersionRelais ? FVersionRelais() : identite ? identite->GetVersion() : TypeVersion();
    if (relais == AVersion)
        return true;
    QString titre;
    if (relais < AVersion) {
        // Without a hook, the instance is tested for existence before it is asked; with no
        // instance the disk counts as local.
        const bool distant = FSurDisqueDistant ? FSurDisqueDistant()
                                               : TInstanceApplicationKorvane::Existe() &&
                                                     GetApplicationKorvane()->GetEstSurDisqueDistant();
        if (distant)
            titre = SVersionRelaisInferieureDistant;
        else if (!AEnCours) {
            if (SansAffichage()) {
                // Without a display nothing is downloaded or run; the
                // journal says which versions stay apart.
                JournaliserMajSansAffichage(relais, AVersion);
                titre = SVersionRelaisInferieure;
            } else {
                AEnCours = true;
                bool fait = false;
                try {
                    // No update hook gives false, the same as a failed update, and leads to the
                    // lower-version message.
                    fait = FMiseAJour && FMiseAJour(AVersion);
                } catch (...) {
                    // Catches everything, so that an update that raises still reaches the reset of
                    // AEnCours; left true, it would block later updates.
                    fait = false;
                }
                // The installer runs: the relay ends for it, and the link
                // it closes is the stop's, not a sequence to start again.
                if (fait)
                    SignalerArret();
                if (fait && FTerminer)
                    FTerminer();
                else if (fait && TInstanceApplicationKorvane::Existe())
                    GetApplicationKorvane()->Terminer();
                else if (!fait)
                    titre = SVersionRelaisInferieure;
                AEnCours = false;
            }
        }
    } else {
        titre = SVersionRelaisSuperieure;
    }
    // An empty title means there is nothing to tell: an update has started, or one is already in
    // progress.
    if (!titre.isEmpty()) {
        // Falls back to the version's own text when the application's identity is unavailable.
        auto texte = [&identite](const TypeVersion& V) {
            return identite ? identite->TitreVersion(V, 4, 0) : V.EnChaine();
        };
        const QString message = SVersionDuRelais + QLatin1Char(' ') + texte(relais) + QStringLiteral("\r\n") +
                                SVersionDuServeur + QLatin1Char(' ') + texte(AVersion);
        AfficherMessageSimpleAvecDelai(message, titre, 5000, GMS_Information, BMS_OK, true);
    }
    return false;
}

} // namespace sorv
