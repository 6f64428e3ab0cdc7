/*
 * Adds the windowed services to the application's life cycle. Initialiser registers the
 * message-handler stack, the wait-window factory and the update dialog before handing over to the
 * base class, and Finaliser takes them back before the base class closes. FServicesFenetres links
 * the two, so that only what was registered is removed. The other overrides check the data
 * folder's rights before launch, run the Windows configuration through a replaceable hook, and
 * show texts in a trace window.
 */
#include "ui/frame/ApplicationCommuneGraphique.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "core/services/ProgressionIntf.h"
#include "ui/configuration/ConfigAdminWindows.h"
#include "ui/dialogs/GestionMessageSimpleSkin.h"
#include "ui/frame/FicheSkinMAJAuto.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/patience/FabriquePatienceSkin.h"
#include "ui/patience/Patience.h"
#include "ui/patience/FichePatience.h"

#include <QApplication>
#include <QPointer>

namespace sorv {

SORV_DEFINIR_CLASSE(TApplicationCommuneGraphique, TApplicationCommuneKorvane, nullptr, nullptr)

namespace {

// The hook lives in a function-local static, built at the first call, so static initialisers
// elsewhere can set or read it whatever their order.
TExecuterConfigAdminWindows& HookConfigAdminWindows()
{
    static TExecuterConfigAdminWindows f;
    return f;
}

} // namespace

void DefinirExecuterConfigAdminWindows(TExecuterConfigAdminWindows AExecuter)
{
    HookConfigAdminWindows() = std::move(AExecuter);
}

void TApplicationCommuneGraphique::Initialiser()
{
    // Only the outermost call registers (nested pairs only count), and only
    // with a display: a service's boxes would wait for no one.
    if (NiveauInitialisation() == 0 && QCoreApplication::instance() && !ModeSansAffichage()) {
        IPtr<IGestionMessageSimple> skin(New<TGestionMessageSimpleSkin>(true));
        IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>(skin.get()));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
        IPtr<IFabriquePatience> fabrique(New<TFabriquePatienceSkin>());
        TSingletonDictionnaireExtensions::AjouterExtension(IFabriquePatience::IID, fabrique.get());
        InstallerFicheMajAuto();
        FServicesFenetres = true;
    }
    TApplicationCommuneKorvane::Initialiser();
}

void TApplicationCommuneGraphique::LancerApplication()
{
    VerifierDroitsDossierDonnees();
    TApplicationCommuneKorvane::LancerApplication();
}

void TApplicationCommuneGraphique::Finaliser()
{
    // The level is read before the base call: 1 here means that this call closes the outermost
    // pair, so inner pairs leave the services in place.
    if (NiveauInitialisation() == 1 && FServicesFenetres) {
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        TSingletonDictionnaireExtensions::SupprimerExtension(IFabriquePatience::IID);
        RetirerFicheMajAuto();
        FServicesFenetres = false;
    }
    TApplicationCommuneKorvane::Finaliser();
}

void TApplicationCommuneGraphique::CorrigerDroitsDossier(const TypeDemandeDroitsDossier& ADemande)
{
    if (HookConfigAdminWindows()) {
        HookConfigAdminWindows()(QApplication::activeWindow(), ADemande);
        return;
    }
    TypeParamConfigAdminWindows param;
    param.Titre = ADemande.Titre;
    param.DossierConfig = ADemande.Dossier;
    ExecuterConfigAdminWindows(QApplication::activeWindow(), param);
}

void TApplicationCommuneGraphique::AfficherTexte(const QString& ATitre, const QString& ATexte)
{
    // No one could close the window in service mode.
    if (ModeSansAffichage() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        TApplicationCommuneKorvane::AfficherTexte(ATitre, ATexte);
        return;
    }
    // Neither the skin manager nor the application's information is required: without them the
    // window gets a null skin and an empty name.
    IPtr<IGestionSkin> skins = GestionSkin();
    IPtr<IInformationApplication> info;
    const QString nom = TryGetInformationApplication(info) ? info->GetNomComplet() : QString();
    QPointer<TFichePatience> fiche(
        CreerFichePatience(skins ? skins->GetSkinApplication() : nullptr, nom, ATitre, false, false, true, false));
    fiche->show();
    fiche->repaint();
    fiche->AjouterTrace(ATexte + QStringLiteral("\r\n"));
    fiche->TerminerTraitement();
    // The QPointer turns null if the window is deleted during TerminerTraitement; hiding and
    // deleting are then skipped, so it is not deleted twice.
    if (fiche) {
        fiche->hide();
        delete fiche.data();
    }
}

} // namespace sorv
