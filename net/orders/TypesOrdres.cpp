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
    // A neutral result is an answer like any other: a peer must be able to
    // write it and read it back, not only the error results.
    DeclarerMetaInfoClasse(TResultat::Classe());
    TSerializable::DeclarerMetaInfoClasseSerializable(TOrdreDeclencherException::Classe());
    TSerializable::DeclarerMetaInfoClasseSerializable(TNotificationsReseau::Classe());
    TSerializable::DeclarerMetaInfoClasseSerializable(TOrdreInvocationService::Classe());
    DeclarerMetaInfoClasse(TProxyGeneriqueServiceInvocable::Classe());
    InfoService<IServiceGestionProxies>();
}

} // namespace sorv
