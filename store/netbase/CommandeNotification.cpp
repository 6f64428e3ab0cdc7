/*
 * Carries a recorded notification call through a command stream and invokes it again on arrival.
 * The command stores the interface, the method number and the parameters as an opaque block of
 * bytes. The data item accepts only this kind of command, passes its fields to the invocation
 * service, and reports failures as a result.
 */
#include "store/netbase/CommandeNotification.h"

#include "core/services/InvocationNotificationIntf.h"
#include "store/netbase/NetBase.h"

namespace sorv {

SORV_DEFINIR_COMMANDE(TCommandeNotification, TCommandeModification)
SORV_DEFINIR_CLASSE(TNetDonneeNotification, TCustomNetDonnee, nullptr, nullptr)

void TCommandeNotification::EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeModification::EcrireChamps(AFormatter, AFormat);
    AFormatter->WriteGUID(FGuidInterface);
    AFormatter->WriteLongInt(FNumeroMethode);
    AFormatter->WriteLongInt(int32_t(FParametres.size()));
    // An empty block is just the count 0, and LireChamps likewise skips its buffer read for 0.
    if (!FParametres.isEmpty())
        AFormatter->WriteBuffer(FParametres.constData(), int32_t(FParametres.size()));
}

void TCommandeNotification::LireChamps(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeModification::LireChamps(AFormatter, AFormat);
    int32_t n = -1;
    if (AFormatter->ReadGUID(FGuidInterface) < 0 || AFormatter->ReadLongInt(FNumeroMethode) < 0 ||
        AFormatter->ReadLongInt(n) < 0)
        throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("NO : entête illisible")).get());
    const int64_t restant = AFormatter->GetFlux() ? AFormatter->GetFlux()->Restant() : 0;
    // Tested before the resize, so a damaged count cannot ask for a huge buffer: with 10 bytes
    // left, 10 is accepted and 11 refused. Without a stream only 0 passes.
    if (n < 0 || n > restant)
        throw EExceptionLectureFichier(
            NouvelleErreur(Format(QStringLiteral("NO : taille des paramètres %d incorrecte"), {n})).get());
    FParametres.resize(n);
    if (n > 0 && AFormatter->ReadBuffer(FParametres.data(), n) < 0)
        throw EExceptionLectureFichier();
}

TNetDonneeNotification::TNetDonneeNotification(TNetBase* AOwner, TGestionnaireInvocateursMultiples* AGestionnaire)
    : TCustomNetDonnee(AOwner, QStringLiteral("NOTIFICATIONS")), FGestionnaire(AGestionnaire)
{
}

void TNetDonneeNotification::AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // The item can be named as target by any command, so the kind is checked before the fields are
    // used.
    auto* c = dynamic_cast<TCommandeNotification*>(ACommande);
    if (!c) {
        AResultat = NouvelleErreur(QStringLiteral("NOTIFICATIONS : commande de notification attendue"));
        return;
    }
    // Standard and library exceptions become the result, so a failing subscriber does not
    // interrupt the caller that way.
    try {
        IPtr<IInvocationNotification> service = GetInvocationNotification();
        if (!service) {
            AResultat = NouvelleErreur(Format(QStringLiteral("Notification %s.%d : aucun service d'invocation"),
                                              {c->FGuidInterface.ToString(), c->FNumeroMethode}));
            return;
        }
        QByteArray reponse;
        // The reply is received only because the call requires it; a notification returns nothing
        // to its sender.
        service->InvoquerNotification(FGestionnaire, c->FGuidInterface, c->FNumeroMethode, c->FParametres,
                                      FOwner ? FOwner->ContexteSerialisation() : nullptr, reponse);
    } catch (const Exception& e) {
        AResultat = NouvelleErreur(e.Message());
    } catch (const std::exception& e) {
        AResultat = NouvelleErreur(QString::fromUtf8(e.what()));
    }
}

} // namespace sorv
