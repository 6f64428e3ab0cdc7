/*
 * Two top-level windows around the same configuration page. Each constructor fits its client area
 * to the page and lets the page ask for closing; SetParametres then hands over the title and the
 * parameters, which also queues the page's start-up work. Keys reach the page before the base
 * form. They differ in how they end: one stops the application, the other leaves the local event
 * loop of ShowModal.
 */
#include "ui/configuration/FicheConfigAdminWindows.h"

#include "app/frame/ApplicationKorvane.h"
#include "core/services/FinApplicationIntf.h"
#include "ui/configuration/FrameConfigAdminWindows.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace sorv {

namespace {

TKorbsSkinData* Skin0()
{
    // Without a skin manager the result is null, and the base form receives that null.
    if (IPtr<IGestionSkin> g = GestionSkin())
        return g->GetSkinData(0);
    return nullptr;
}

} // namespace

TFicheConfigAdminWindows::TFicheConfigAdminWindows(QWidget* AOwner) : TKorSkinFormArrondie(AOwner, Skin0())
{
    setWindowFlag(Qt::Window);
    FFrame = new TFrameConfigAdminWindows(Client());
    auto* d = new QVBoxLayout(Client());
    d->setContentsMargins(0, 0, 0, 0);
    d->addWidget(FFrame);
    // The page sets its own size while it is built, so its width and height are read after its
    // construction.
    SetClientWidth(FFrame->width());
    SetClientHeight(FFrame->height());
    // The zero timer lets the page's callback return to the event loop before the form starts
    // closing.
    FFrame->SurFermeture = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
}

void TFicheConfigAdminWindows::SetParametres(const TypeParamConfigAdminWindows& AParametres)
{
    SetCaption(AParametres.Titre);
    setWindowTitle(AParametres.Titre);
    FFrame->SetParametres(AParametres);
}

void TFicheConfigAdminWindows::keyPressEvent(QKeyEvent* AEvent)
{
    FFrame->TraiterTouche(AEvent->key());
    TKorSkinFormArrondie::keyPressEvent(AEvent);
}

void TFicheConfigAdminWindows::closeEvent(QCloseEvent* AEvent)
{
    TKorSkinFormArrondie::closeEvent(AEvent);
    // The run ends with its form.
    if (TInstanceApplicationKorvane::Existe())
        GetApplicationKorvane()->Terminer();
}

TFicheConfigAdminWindowsSkinnee::TFicheConfigAdminWindowsSkinnee(QWidget* AOwner, TKorbsSkinData* ASkin)
    : TKorSkinFormArrondie(AOwner, ASkin)
{
    setWindowFlag(Qt::Window);
    FFrame = new TFrameConfigAdminWindows(Client());
    auto* d = new QVBoxLayout(Client());
    d->setContentsMargins(0, 0, 0, 0);
    d->addWidget(FFrame);
    SetClientWidth(FFrame->width());
    SetClientHeight(FFrame->height());
    FFrame->SurFermeture = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
}

void TFicheConfigAdminWindowsSkinnee::SetParametres(const TypeParamConfigAdminWindows& AParametres)
{
    SetCaption(AParametres.Titre);
    FFrame->SetParametres(AParametres);
}

void TFicheConfigAdminWindowsSkinnee::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop boucle;
    // FBoucle points to a local loop, so it is set just for the time of exec; closeEvent ends the
    // wait through it.
    FBoucle = &boucle;
    TFinSurDemande fin(this, [this] { close(); });
    boucle.exec();
    FBoucle = nullptr;
}

void TFicheConfigAdminWindowsSkinnee::keyPressEvent(QKeyEvent* AEvent)
{
    FFrame->TraiterTouche(AEvent->key());
    TKorSkinFormArrondie::keyPressEvent(AEvent);
}

void TFicheConfigAdminWindowsSkinnee::closeEvent(QCloseEvent* AEvent)
{
    TKorSkinFormArrondie::closeEvent(AEvent);
    // Null when the form was shown without ShowModal: there is then no loop to leave.
    if (FBoucle)
        FBoucle->quit();
}

} // namespace sorv
