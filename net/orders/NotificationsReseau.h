#pragma once
// The broadcast of committed modification commands: the bytes of the
// commands meant for the clients travel in one order, applied at the
// receiver by the reader-writer of the base being read.

#include "net/orders/OrdreReseau.h"

#include <vector>

namespace sorv {

// One serialised modification command: its bytes, and whether its actions
// include the broadcast to the clients.
struct TypeCommandeDiffusee {
    QByteArray Flux;
    bool DiffusionClient = false;
};

class TNetBase;

// Applies received command bytes to a base.
struct ILectureCommandesModifications : virtual IInterface {
    SORV_IID(IInterface, "{4E0F5D2A-7C1B-4A93-9E66-2B8D0C5F7A14}")
    virtual void LireCommandes(const QByteArray& AOctets) = 0;
};

// The command reader-writer of the networked base that the context of the
// formatter names "NetBase"; raises EExceptionOrdreReseau when the context
// names none or the base has no reader.
IPtr<ILectureCommandesModifications> LectureCommandesDuContexte(IContexteSerialisation* AContexte);

class TNotificationsReseau : public TCommandeReseau, public virtual ICommandeModification {
    SORV_CLASSE(TNotificationsReseau, TCommandeReseau)
    SORV_INTERFACES(ICommandeModification)

    explicit TNotificationsReseau(bool AAutoLiberation = false) : TCommandeReseau(AAutoLiberation) {}
    TNotificationsReseau(IInterlocuteur* AInterlocuteur, std::vector<TypeCommandeDiffusee> ACommandes);

    void Traiter(IPtr<IResultat>& AResultat) override;
    // The byte count of the commands for the clients, then their bytes; the
    // commands are emptied once written.
    void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void SerialiserReponse(IFormatter*, TClasseFormat) override {}
    void DeserialiserReponse(IFormatter*, TClasseFormat) override {}

    std::vector<TypeCommandeDiffusee> FCommandes;
    QByteArray FOctetsRecus;
    IPtr<ILectureCommandesModifications> FLectureEcriture;
};

// Sends the commands to the interlocutor registered under 1, without
// waiting; nothing when none is registered.
void DiffuserNotificationsReseau(int32_t AAutorisationsSpeciales, std::vector<TypeCommandeDiffusee> ACommandes);

} // namespace sorv
