/*
 * Carries serialised modification commands to a peer, which applies them to its own base. On the
 * sending side, DiffuserNotificationsReseau wraps the commands in an order and runs it
 * asynchronously, and SerialiserRequete joins the bytes meant for clients. On the receiving side,
 * DeserialiserRequete finds the base's reader through the formatter's context and stores the
 * bytes, and Traiter then hands them to that reader. Reading must therefore come before
 * processing.
 */
#include "net/orders/NotificationsReseau.h"

#include "net/orders/Interlocuteurs.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/netbase/LectureEcritureCommandes.h"
#include "store/netbase/NetBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE_SERIALISABLE(TNotificationsReseau, TCommandeReseau)

namespace {

// The base's own reader-writer, as the order remembers it.
class TLectureCommandesNetBase : public TObjetInterfacable, public virtual ILectureCommandesModifications {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(ILectureCommandesModifications)

    explicit TLectureCommandesNetBase(TLectureEcritureCommandesModifications* ALecture)
        : TObjetInterfacable(true), FLecture(ALecture)
    {
    }
    void LireCommandes(const QByteArray& AOctets) override
    {
        // Each command is applied even after a failed one; the failures are
        // the base's business, not the sender's.
        IPtr<IResultat> r;
        FLecture->LireCommandes(AOctets, r);
    }

private:
    // Borrowed from the base and not freed here, so the base must outlive this adapter.
    TLectureEcritureCommandesModifications* FLecture;
};

[[noreturn]] void AucuneBase()
{
    throw EExceptionOrdreReseau(QStringLiteral("Aucune base pour appliquer les notifications"));
}

} // namespace

IPtr<ILectureCommandesModifications> LectureCommandesDuContexte(IContexteSerialisation* AContexte)
{
    auto nomme = Query<IContexteSerialisationNomme>(AContexte);
    if (!nomme)
        AucuneBase();
    TObject* objet = nullptr;
    // An unknown name is signalled by EListError; it is turned into the order exception so that
    // callers see one kind of failure for a missing base.
    try {
        objet = nomme->GetObjetNomme(QStringLiteral("NetBase"));
    } catch (const EListError&) {
        AucuneBase();
    }
    // The cast gives null for a null object or one of another class, so both cases join that of a
    // base without a reader in the single test below.
    auto* base = dynamic_cast<TNetBase*>(objet);
    TLectureEcritureCommandesModifications* lecture = base ? base->LectureEcritureCommandes() : nullptr;
    if (!lecture)
        AucuneBase();
    return IPtr<ILectureCommandesModifications>(New<TLectureCommandesNetBase>(lecture));
}

TNotificationsReseau::TNotificationsReseau(IInterlocuteur* AInterlocuteur, std::vector<TypeCommandeDiffusee> ACommandes)
    : TCommandeReseau(false), FCommandes(std::move(ACommandes))
{
    FInterlocuteur = AInterlocuteur;
}

void TNotificationsReseau::Traiter(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // An order that was never deserialised has neither bytes nor reader, and a broadcast of zero
    // bytes has nothing to apply.
    if (!FOctetsRecus.isEmpty() && FLectureEcriture)
        FLectureEcriture->LireCommandes(FOctetsRecus);
}

void TNotificationsReseau::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::SerialiserRequete(AFormatter, AFormat);
    QByteArray octets;
    // No separator is written between commands. With fluxes of 10, 20 and 5 bytes, the second not
    // meant for clients, the count is 15 and the 10 and 5 bytes follow back to back.
    for (const TypeCommandeDiffusee& c : FCommandes)
        if (c.DiffusionClient)
            octets += c.Flux;
    AFormatter->WriteCardinal(uint32_t(octets.size()));
    if (!octets.isEmpty())
        AFormatter->WriteBuffer(octets.constData(), int32_t(octets.size()));
    // The order serves for one writing only: serialising it again would send a count of 0.
    FCommandes.clear();
}

void TNotificationsReseau::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::DeserialiserRequete(AFormatter, AFormat);
    IPtr<IContexteSerialisation> contexte = AFormatter->GetContexte();
    if (!contexte)
        return;
    FLectureEcriture = LectureCommandesDuContexte(contexte.get());
    uint32_t n = 0;
    AFormatter->ReadCardinal(n);
    TStream* flux = AFormatter->GetFlux();
    // The count comes from the peer, so it is checked before the buffer is allocated: a count of
    // 500 with 120 bytes left in the stream raises EReadError.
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
    // The order is built without self-release, so this guard is what frees it, even if Executer
    // throws.
    OrdrePossede ordre(New<TNotificationsReseau>(interlocuteur.get(), std::move(ACommandes)));
    IPtr<IResultat> r;
    ordre->Executer(TComportementAsynchrone::Comportement(), AAutorisationsSpeciales, r);
}

} // namespace sorv
