/*
 * Makes ShowModal a blocking call: FFinModal holds the quit of its local loop, and hideEvent or
 * the destructor calls it. Fermer stores the result before hiding, so it is ready when the loop
 * ends.
 */
#include "ui/dialogs/FormeArrondieModale.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/services/FinApplicationIntf.h"

#include <QEventLoop>
#include <QPointer>

namespace sorv {

TKorSkinFormArrondieModale::TKorSkinFormArrondieModale(QWidget* AOwner, TKorbsSkinData* ASkin)
    : TKorSkinFormArrondie(AOwner, ASkin)
{
}

TKorSkinFormArrondieModale::~TKorSkinFormArrondieModale()
{
    // Freed while shown modally: the waiting loop must not wait for ever.
    if (FFinModal)
        FFinModal();
}

int32_t TKorSkinFormArrondieModale::ShowModal()
{
    FResultat = mrCancelModal;
    if (ModeSansAffichage())
        return FResultat;
    AvantModal();
    // Asked to end: closed as by Cancel.
    TFinSurDemande fin(this, [this] { Fermer(mrCancelModal); });
    setWindowModality(Qt::ApplicationModal);
    QEventLoop boucle;
    FFinModal = [&boucle] { boucle.quit(); };
    QPointer<TKorSkinFormArrondieModale> moi(this);
    show();
    // A quit before exec is lost, so a form already hidden again must not start the loop.
    if (moi && isVisible())
        boucle.exec();
    // The form was freed during the wait; its members can no longer be read.
    if (!moi)
        return mrCancelModal;
    FFinModal = nullptr;
    return FResultat;
}

void TKorSkinFormArrondieModale::Fermer(int32_t AResultat)
{
    FResultat = AResultat;
    hide();
}

void TKorSkinFormArrondieModale::hideEvent(QHideEvent* AEvent)
{
    TKorSkinFormArrondie::hideEvent(AEvent);
    if (FFinModal)
        FFinModal();
}

} // namespace sorv
