#include "net/orders/Interlocuteurs.h"
#include "net/orders/NotificationsReseau.h"

namespace sorv {

void RegisterOrdresReseauTypes()
{
    VerrouMetaInfo verrou;
    TSingletonMetaInfo::GetMetaInfoClasse(TFSModeRequete::Classe());
    TSingletonMetaInfo::GetMetaInfoClasse(TFSModeReponse::Classe());
    TSerializable::DeclarerClassesParametres();
    DeclarerProprietesPubliees(TOrdreReseau::Classe(), {{QStringLiteral("ResultatTraiter"), TypeInfo<IPtr<IResultat>>()}});
    TSerializable::DeclarerMetaInfoClasseSerializable(TOrdreDeclencherException::Classe());
    TSerializable::DeclarerMetaInfoClasseSerializable(TNotificationsReseau::Classe());
    TSerializable::DeclarerMetaInfoClasseSerializable(TOrdreInvocationService::Classe());
    DeclarerMetaInfoClasse(TProxyGeneriqueServiceInvocable::Classe());
    InfoService<IServiceGestionProxies>();
}

} // namespace sorv
