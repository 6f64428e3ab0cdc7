#pragma once
// Replay of a notification received from the main server inside a base's
// command stream: the remote-invocation layer (net) implements it over the
// base's client/server invokers and registers it; the record store only asks
// for it when a "NO" command is applied.

#include "core/services/DictionnaireExtensions.h"
#include "core/object/Serialisation.h"

#include <QByteArray>

namespace sorv {

class TGestionnaireInvocateursMultiples;

struct IInvocationNotification : virtual IInterface {
    SORV_IID(IInterface, "{7A23FBC7-B542-43FB-B0FA-EFF787AE1F26}")
    // Calls method AMethode of the service AService on the local subscribers
    // of AGestionnaire with the serialised arguments; the answer bytes are
    // dropped by the caller. Raises when the service or method is unknown.
    virtual void InvoquerNotification(TGestionnaireInvocateursMultiples* AGestionnaire, const TGUID& AService,
                                      int32_t AMethode, const QByteArray& AParametres,
                                      IContexteSerialisation* AContexte, QByteArray& AReponse) = 0;
};

inline IPtr<IInvocationNotification> GetInvocationNotification()
{
    return GetExtensionTypee<IInvocationNotification>();
}

} // namespace sorv
