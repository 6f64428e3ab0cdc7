#include "ui/configuration/ConfigAdminWindows.h"

#include "app/http/ClientHttp.h"
#include "core/system/Processus.h"
#include "core/services/FinApplicationIntf.h"
#include "ui/configuration/FicheConfigAdminWindows.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace sorv {

namespace {

// The elevated run: true when it ran (whatever it did), false when the
// elevation was refused (126, 127) or could not start.
bool LancerEleve(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParam)
{
    QProcess p;
    p.setProgram(CommandeElevation());
    // The parameters travel as one argument: nothing in them is parsed by a
    // shell or split again.
    p.setArguments({QCoreApplication::applicationFilePath(), SArgumentConfigAdminWindows,
                    ParamConfigAdminWindowsEnTexte(AParam)});
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QPointer<QWidget> proprietaire(AProprietaire);
    if (proprietaire)
        proprietaire->setEnabled(false);
    QEventLoop boucle;
    QObject::connect(&p, &QProcess::finished, &boucle, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &boucle, [&boucle](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            boucle.quit();
    });
    // Asked to end: the elevated run is not waited for (it ends with its
    // QProcess).
    TFinSurDemande fin(boucle);
    p.start();
    if (p.state() != QProcess::NotRunning)
        boucle.exec();
    if (proprietaire)
        proprietaire->setEnabled(true);
    if (p.error() == QProcess::FailedToStart)
        return false;
    if (p.state() != QProcess::NotRunning && !FinApplicationDemandee())
        p.waitForFinished(-1);
    return !(p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 126 || p.exitCode() == 127));
}

} // namespace

void ExecuterConfigAdminWindows(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParam)
{
    if (EstAdministrateurWindows() || !LancerEleve(AProprietaire, AParam)) {
        TFicheConfigAdminWindowsSkinnee* fiche = nullptr;
        if (IPtr<IGestionSkin> g = GestionSkin())
            fiche = CreerEtSkinner<TFicheConfigAdminWindowsSkinnee>(*g, AProprietaire, 0);
        else
            fiche = new TFicheConfigAdminWindowsSkinnee(AProprietaire);
        std::unique_ptr<TFicheConfigAdminWindowsSkinnee> garde(fiche);
        fiche->SetParametres(AParam);
        fiche->ShowModal();
    }
    TSingletonSessionWinHttp::Reinitialiser();
}

} // namespace sorv
