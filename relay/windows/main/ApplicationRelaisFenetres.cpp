/*
 * Gives the relay its windows and skins, and takes them away again in a fixed order. Initialiser
 * registers the skins before the base class runs, because the lock and the windows take their
 * colours from them. CreerFichePrincipale then builds the main window, the client-connection
 * window and the password dialog, and hands the connection sequence a TFenetresRelais through
 * which it shows and hides them. The windows stay with the application while the sequence owns
 * that driver object, so both sides hold guarded pointers that turn null when a window is deleted.
 * DetruireFichePrincipale cuts the callbacks first, then deletes each window before the object it
 * was built on.
 */
#include "relay/windows/main/ApplicationRelaisFenetres.h"

#include "core/services/DictionnaireExtensions.h"
#include "core/services/InformationApplicationIntf.h"
#include "net/link/GestionMessageEvenementsReseaux.h"
#include "net/link/ModuleClientRelais.h"
#include "net/roles/KorRelais.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/settings/StockageParametresConnexionClient.h"
#include "relay/windows/about/AboutBox.h"
#include "relay/windows/connection/EcranClient.h"
#include "relay/windows/connection/LienEcranClientRelais.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "relay/windows/main/AdministrationEcranPrincipalRelais.h"
#include "relay/windows/main/EcranPrincipalRelais.h"
#include "relay/windows/pages/EcnParametreSecuriteClientServeur.h"
#include "relay/windows/pages/FicheParametresConnexion.h"
#include "relay/windows/pages/FrameUtilisateursConnectesServeur.h"
#include "ui/inputs/Saisies.h"
#include "ui/skin/JeuxCouleurs.h"

#include <QAction>
#include <QApplication>

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionSkinRelaisFenetres, TGestionSkinRelais, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TApplicationRelaisFenetres, TApplicationRelaisSorv, nullptr, nullptr)

namespace {

// The password dialog's network verifier: the connection sequence.
class TVerificationReseauRelais : public TObjetInterfacable, public virtual IGestionVerificationMDPReseau {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IGestionVerificationMDPReseau)

    explicit TVerificationReseauRelais(TPersonnalisationRelais* ASequence)
        : TObjetInterfacable(true), FSequence(ASequence)
    {
    }
    void GetUtilisateurPropose(QString& ACaption, QString& AUtilisateur, bool& AModifiable) override
    {
        // Passes straight to the sequence, which fills the three references; the dialog thus needs
        // no knowledge of the connection itself.
        FSequence->GetUtilisateurPropose(ACaption, AUtilisateur, AModifiable);
    }
    void ValiderIdentifiants(const QString& AUtilisateur, const QString& AMotDePasse) override
    {
        FSequence->ValiderIdentifiants(AUtilisateur, AMotDePasse);
    }
    void AnnulerIdentification() override { FSequence->AnnulerIdentification(); }

private:
    IPtr<TPersonnalisationRelais> FSequence;
};

} // namespace

// ------------------------------------------------------------------ skins

void TGestionSkinRelaisFenetres::ConstruireSkins()
{
    // The inherited construction runs first, then indices 0 and 1 receive their colour sets.
    // InitialiserSkins reads set 0 for the selection highlight, and CreerFichePrincipale gives
    // skin 1 to the password dialog.
    TGestionSkinRelais::ConstruireSkins();
    SetJeuxCouleurs(0, JeuCouleursViolette());
    SetJeuxCouleurs(1, JeuCouleursSouris());
}

// ------------------------------------------------------------------ windows of the sequence

void TFenetresRelais::AfficherChoixServeur()
{
    // The members are QPointers, so a window that has already been deleted reads as null and its
    // step is skipped.
    if (FichePrincipale)
        FichePrincipale->hide();
    if (FicheClient) {
        FicheClient->show();
        FicheClient->raise();
    }
    if (DialogueMotDePasse)
        DialogueMotDePasse->hide();
}

void TFenetresRelais::AfficherFichePrincipale(bool AActive)
{
    // With AActive false the main window is visible but takes no input until a later call enables
    // it.
    if (FichePrincipale) {
        FichePrincipale->setEnabled(AActive);
        FichePrincipale->show();
    }
    if (FicheClient)
        FicheClient->hide();
}

void TFenetresRelais::AfficherDialogueMotDePasse(bool ASaisie)
{
    if (!DialogueMotDePasse)
        return;
    // Input allowed means a cleared field; input refused keeps what was typed and just blocks
    // editing. Both paths show the dialog and then bring it to the front.
    if (ASaisie) {
        // A new try starts from an empty field.
        DialogueMotDePasse->ViderMotDePasse();
        DialogueMotDePasse->show();
        DialogueMotDePasse->AutoriserSaisie();
    } else {
        DialogueMotDePasse->show();
        DialogueMotDePasse->InterdireSaisie();
    }
    DialogueMotDePasse->raise();
    DialogueMotDePasse->activateWindow();
}

void TFenetresRelais::MasquerDialogueMotDePasse()
{
    if (DialogueMotDePasse)
        DialogueMotDePasse->hide();
}

void TFenetresRelais::LibererDialogueMotDePasse()
{
    // Deleting through the guarded pointer also nulls the application's own FDialogue, so the
    // later delete in DetruireFichePrincipale does nothing. A second call here is harmless for the
    // same reason.
    delete DialogueMotDePasse.data();
}

// ------------------------------------------------------------------ application

TApplicationRelaisFenetres::TApplicationRelaisFenetres() = default;

TApplicationRelaisFenetres::~TApplicationRelaisFenetres() = default;

TGestionMessageEvenementsReseaux* TApplicationRelaisFenetres::MessagesReseau() const
{
    // Null when no message service is registered or when the registered one is of another class,
    // so callers test the result. The raw pointer owns nothing and relies on the registration to
    // keep the object alive.
    return dynamic_cast<TGestionMessageEvenementsReseaux*>(
        GetExtensionTypee<IGestionMessageEvenementsReseaux>().get());
}

TEcranPrincipalRelais* TApplicationRelaisFenetres::FichePrincipale() const
{
    return FFichePrincipale;
}

TEcranClient* TApplicationRelaisFenetres::EcranClient() const
{
    return FEcranClient;
}

TDlgVerificationMDP* TApplicationRelaisFenetres::DialogueMotDePasse() const
{
    return FDialogue;
}

void TApplicationRelaisFenetres::InitialiserSkins()
{
    FGestionSkin = NewGestionSkin<TGestionSkinRelaisFenetres>();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, FGestionSkin.get());
    // Selections in the relay's colours: the highlight of this application
    // is skin 0's dark colour.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Saved before the change so that Finaliser can put it back. Without a QApplication the
        // optional stays empty and no palette is touched at either end.
        FPaletteAvant = QApplication::palette();
        QPalette p = *FPaletteAvant;
        p.setColor(QPalette::Highlight, VersQColor(FGestionSkin->GetJeuxCouleursSkin(0).CouleurFoncee));
        p.setColor(QPalette::HighlightedText, Qt::white);
        QApplication::setPalette(p);
    }
}

// The skins are built when the initialisation level is still 0, so a nested call goes straight to
// the base class. Finaliser mirrors this by testing the level after its base call.
void TApplicationRelaisFenetres::Initialiser()
{
    // The lock takes its colours from skin 0: the skins come first.
    if (NiveauInitialisation() == 0)
        InitialiserSkins();
    TApplicationRelaisSorv::Initialiser();
}

void TApplicationRelaisFenetres::LancerApplication()
{
    // The windows are made during the launch, so the base call must come before the connection
    // below, which uses the main window as its context object. The connection then ends with that
    // window.
    TApplicationRelaisSorv::LancerApplication();
    // The application's title: "Sorv" and the version's year label. Kept
    // here, not given to Qt as the displayed name: the platform would add
    // it to every window caption, which already names the product.
    IPtr<IInformationApplication> identite;
    if (TryGetInformationApplication(identite))
        FTitreApplication = identite->TitreVersion(identite->GetVersion(), 1, 0);
    // The last window closed by the operator ends the program.
    if (auto* qt = qobject_cast<QApplication*>(QCoreApplication::instance()))
        QObject::connect(qt, &QGuiApplication::lastWindowClosed, FFichePrincipale, [this] { Terminer(); });
}

void TApplicationRelaisFenetres::Finaliser()
{
    // The base class finishes first, while the skins are still registered. They are withdrawn once
    // the level has come back to 0.
    TApplicationRelaisSorv::Finaliser();
    if (NiveauInitialisation() == 0 && FGestionSkin) {
        TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
        FGestionSkin = nullptr;
        if (FPaletteAvant)
            QApplication::setPalette(*FPaletteAvant);
        // Emptied so that a later initialisation saves the palette in force at that moment.
        FPaletteAvant.reset();
    }
}

void TApplicationRelaisFenetres::CreerFichePrincipale()
{
    // The sequence may be null: the main window then gets an empty title, the dialog no network
    // verifier, and no driver object is kept.
    TPersonnalisationRelaisSorv* sequence = Personnalisation();
    TKorServeurRelais* serveur = ServeurRelais();
    TKorbsSkinData* skin1 = FGestionSkin ? FGestionSkin->GetSkinData(1) : nullptr;

    // Made before the window, whose constructor takes the raw pointer and sets callbacks on it. It
    // must also outlive the window, which clears those callbacks when destroyed.
    FAdministration = std::make_unique<TAdministrationEcranPrincipalRelais>(this);
    FFichePrincipale = new TEcranPrincipalRelais(FAdministration.get());
    FFichePrincipale->setWindowTitle(sequence ? sequence->GetTitreFichePrincipale() : QString());
    FFichePrincipale->DefinirTitre(QStringLiteral("Relais Sorv"));
    FFichePrincipale->DefinirPage(TEcranPrincipalRelais::PageUtilisateurs, [serveur](QWidget* AParent) -> QWidget* {
        return new TFrameUtilisateursConnectesServeur(serveur, AParent);
    });
    FFichePrincipale->DefinirPage(TEcranPrincipalRelais::PageParametresConnexion,
                                  [serveur](QWidget* AParent) -> QWidget* {
                                      // Looked up when the page is opened, not when the factory is
                                      // registered, so the page receives the administration
                                      // present at that time.
                                      const IPtr<IAdministrationGestionPublication> a =
                                          GetExtensionTypee<IAdministrationGestionPublication>();
                                      return new TFicheParametresConnexion(
                                          serveur, dynamic_cast<TAdminRelaisPublication*>(a.get()), AParent);
                                  });
    FFichePrincipale->DefinirPage(TEcranPrincipalRelais::PageParametresSecurite, [](QWidget* AParent) -> QWidget* {
        return new TFicheParametreSecuriteClientServeur(AParent);
    });
    FFichePrincipale->SurAPropos = [] { AfficherAPropos(); };
    FFichePrincipale->SurFermeture = [this] { Terminer(); };

    FLien = std::make_unique<TLienEcranClientRelais>(ClientRelais());
    const IPtr<IStockageParametresConnexionClient> stockage = StockageParametresConnexionClient();
    FEcranClient = new TEcranClient(FLien.get(), stockage.get(), 5);
    FEcranClient->SurAPropos = [] { AfficherAPropos(); };
    QObject::connect(FEcranClient->CmdQuitter, &QAction::triggered, [this] { Terminer(); });

    // Without a parent no other window deletes the dialog, so DetruireFichePrincipale has to.
    FDialogue = new TDlgVerificationMDP(nullptr, skin1);
    if (sequence) {
        FVerificationReseau = IPtr<IGestionVerificationMDPReseau>(New<TVerificationReseauRelais>(sequence));
        FDialogue->GestionReseau = FVerificationReseau;
    }

    // The link's network messages over the windows: an in-place edit is
    // ended before a disconnection is told, and idle processing waits
    // while a message is shown.
    if (TModuleClientRelais* lien = ModuleClientRelais())
        lien->DefinirTerminerSaisieEnCours([] { TerminerSaisieEnCours(false); });
    if (auto* messages = MessagesReseau())
        messages->DefinirTraitementInactif([this] { InactiviteActive = false; }, [this] { InactiviteActive = true; });

    auto fenetres = std::make_unique<TFenetresRelais>();
    fenetres->FichePrincipale = FFichePrincipale;
    fenetres->FicheClient = FEcranClient;
    fenetres->DialogueMotDePasse = FDialogue;
    if (sequence) {
        // The raw pointer is taken before the move gives ownership to the sequence. Without a
        // sequence the local unique_ptr frees the driver on return and FFenetres stays as it was.
        FFenetres = fenetres.get();
        sequence->SetFenetres(std::move(fenetres));
    }
}

void TApplicationRelaisFenetres::DetruireFichePrincipale()
{
    // Callbacks go first: the link and the message service could otherwise call into the
    // application while its windows are being deleted.
    if (TModuleClientRelais* lien = ModuleClientRelais())
        lien->DefinirTerminerSaisieEnCours(nullptr);
    if (auto* messages = MessagesReseau())
        messages->DefinirTraitementInactif(nullptr, nullptr);
    if (TPersonnalisationRelaisSorv* sequence = Personnalisation())
        sequence->SetFenetres(nullptr);
    // The sequence owned this object and has just been told to drop it, so the pointer is no
    // longer usable.
    FFenetres = nullptr;
    // Each window is deleted before what it uses: the dialog before its verifier, the client
    // window before its link, the main window before its administration.
    delete FDialogue.data();
    FVerificationReseau = nullptr;
    delete FEcranClient.data();
    FLien.reset();
    delete FFichePrincipale.data();
    FAdministration.reset();
}

} // namespace sorv
