#include "net/orders/NotificationsReseau.h"

#include "net/orders/Interlocuteurs.h"

namespace sorv {

SORV_DEFINIR_CLASSE_SERIALISABLE(TNotificationsReseau, TCommandeReseau)

TNotificationsReseau::TNotificationsReseau(IInterlocuteur* AInterlocuteur, std::vector<TypeCommandeDiffusee> ACommandes)
    : TCommandeReseau(false), FCommandes(std::move(ACommandes))
{
    FInterlocuteur = AInterlocuteur;
}

void TNotificationsReseau::Traiter(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!FOctetsRecus.isEmpty() && FLectureEcriture)
        FLectureEcriture->LireCommandes(FOctetsRecus);
}

void TNotificationsReseau::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::SerialiserRequete(AFormatter, AFormat);
    QByteArray octets;
    for (const TypeCommandeDiffusee& c : FCommandes)
        if (c.DiffusionClient)
            octets += c.Flux;
    AFormatter->WriteCardinal(uint32_t(octets.size()));
    if (!octets.isEmpty())
        AFormatter->WriteBuffer(octets.constData(), int32_t(octets.size()));
    FCommandes.clear();
}

void TNotificationsReseau::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::DeserialiserRequete(AFormatter, AFormat);
    IPtr<IContexteSerialisation> contexte = AFormatter->GetContexte();
    if (!contexte)
        return;
    FLectureEcriture = Query<ILectureCommandesModifications>(contexte);
    if (!FLectureEcriture)
        throw EExceptionOrdreReseau(QStringLiteral("Aucune base pour appliquer les notifications"));
    uint32_t n = 0;
    AFormatter->ReadCardinal(n);
    TStream* flux = AFormatter->GetFlux();
    if (n > uint32_t(TBinaryFormatter::TailleMaximale) || (flux && int64_t(n) > flux->Restant()))
        throw EReadError(SReadError);
    FOctetsRecus = QByteArray(qsizetype(n), Qt::Uninitialized);
    if (n > 0)
        AFormatter->ReadBuffer(FOctetsRecus.data(), int32_t(n));
}

void DiffuserNotificationsReseau(int32_t AAutorisationsSpeciales, std::vector<TypeCommandeDiffusee> ACommandes)
{
    IPtr<IInterlocuteur> interlocuteur;
    if (IPtr<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs())
        g->Trouver(1, interlocuteur);
    OrdrePossede ordre(New<TNotificationsReseau>(interlocuteur.get(), std::move(ACommandes)));
    IPtr<IResultat> r;
    ordre->Executer(TComportementAsynchrone::Comportement(), AAutorisationsSpeciales, r);
}

} // namespace sorv
