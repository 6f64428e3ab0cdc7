/*
 * Runs the configuration window as an application of its own. Initialiser publishes the skin
 * manager and the message stack as extensions, works out the parameters and then shows the window;
 * Finaliser takes these down in the opposite order. ArgumentsConfigAdminWindows recognises the
 * command line that asks for this mode and extracts the text passed to the constructor.
 */
#include "ui/configuration/ApplicationConfigAdminWindows.h"

#include "app/httpconfig/ParamConfigAdminWindows.h"
#include "core/services/DictionnaireExtensions.h"
#include "ui/configuration/ConfigAdminWindows.h"
#include "ui/configuration/FicheConfigAdminWindows.h"
#include "ui/dialogs/GestionMessageSimpleSkin.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QApplication>
#include <QFileInfo>

namespace sorv {

TApplicationConfigAdminWindows::TApplicationConfigAdminWindows(const QString& AParametres)
    : FParametres(AParametres)
{
}

QCoreApplication* TApplicationConfigAdminWindows::CreerApplicationQt(int& AArgc, char** AArgv)
{
    // The tool shows widgets, which need a QApplication and not just a QCoreApplication.
    return new QApplication(AArgc, AArgv);
}

void TApplicationConfigAdminWindows::Initialiser()
{
    TApplicationKorvane::Initialiser();
    FGestionSkin = NewGestionSkin<TGestionSkinOutils>();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, FGestionSkin.get());
    FPile = New<TPileGestionMessageSimple>(New<TGestionMessageSimpleSkin>(true));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, FPile.get());

    TypeParamConfigAdminWindows p;
    if (!FParametres.isEmpty()) {
        p = TexteEnParamConfigAdminWindows(FParametres);
    } else {
        // Started without parameters, the tool offers all its displays and takes the executable's
        // file name as title.
        p.Affichages = TousAffichagesConfigAdminWindows;
        p.Titre = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }
    QObject* reference = nullptr;
    CreerFiche(
        [](QObject* AProprietaire) -> QObject* {
            // A window has no QObject parent: it goes with its owner.
            auto* f = new TFicheConfigAdminWindows();
            // The window f is also the context of the connection, so deleting it first, as
            // Finaliser does, drops the connection and the owner's destruction doesn't delete it
            // again.
            QObject::connect(AProprietaire, &QObject::destroyed, f, [f] { delete f; });
            return f;
        },
        reference);
    // The cast holds because the function given to CreerFiche creates exactly this type.
    FFiche = static_cast<TFicheConfigAdminWindows*>(reference);
    FFiche->SetParametres(p);
    FFiche->show();
}

void TApplicationConfigAdminWindows::Finaliser()
{
    // The window goes while the skin manager and message stack are still registered, and both are
    // unregistered before their pointers are released.
    delete FFiche;
    FFiche = nullptr;
    if (FPile)
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    if (FGestionSkin)
        TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
    FPile.reset();
    FGestionSkin.reset();
    TApplicationKorvane::Finaliser();
}

bool ArgumentsConfigAdminWindows(const QStringList& AArguments, QString& AParametres)
{
    if (AArguments.size() != 2 || AArguments[0] != SArgumentConfigAdminWindows)
        return false;
    // Written only on a match; otherwise the caller's text is left alone.
    AParametres = AArguments[1];
    return true;
}

SORV_DEFINIR_CLASSE(TApplicationConfigAdminWindows, TApplicationKorvane, nullptr, nullptr)

} // namespace sorv
