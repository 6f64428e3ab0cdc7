/*
 * Walks a widget tree and sets the enabled state on the child widgets themselves, then notifies
 * and repaints the container.
 */
#include "ui/panels/TransmetteurActivation.h"

namespace sorv {

void TKorTransmetteurActivation::MAJActivationDesDescandants(bool AActivation)
{
    if (!FParent)
        return;
    TransmettreActivation(FParent, AActivation);
    // Handlers hear of enabling only, once the descendants have their state.
    if (AActivation && FSurActivation)
        FSurActivation(FParent);
    // Tested again because the handler may have destroyed the container, which empties the
    // QPointer.
    if (FParent)
        FParent->update();
}

void TKorTransmetteurActivation::TransmettreActivation(QWidget* AControl, bool AActivation,
                                                       const QList<QWidget*>& AExclus)
{
    if (!AControl)
        return;
    const QObjectList enfants = AControl->children();
    for (QObject* o : enfants) {
        QWidget* fils = qobject_cast<QWidget*>(o);
        // Child windows, such as dialogs, keep their own state.
        if (!fils || fils->isWindow() || AExclus.contains(fils))
            continue;
        fils->setEnabled(AActivation);
        if (!SupportsControle<ITransmetteurActivable>(fils))
            TransmettreActivation(fils, AActivation);
    }
}

} // namespace sorv
