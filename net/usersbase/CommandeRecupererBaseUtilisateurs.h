#pragma once
// The order that retrieves the users base from the main server: its server
// profiles only (request byte 1) or the whole base (0). The answer is what
// the server's users-base manager writes into a stream.

#include "net/orders/OrdreReseau.h"

#include "core/object/Flux.h"

#include <functional>
#include <memory>

namespace sorv {

inline const QString SRecuperationBaseRefusee = QStringLiteral("Récupération de la base utilisateurs refusée");
inline const QString SBaseRecueIllisible = QStringLiteral("Base utilisateurs reçue du serveur illisible : %s");

// Orders of the users base, addressed to the main server (interlocutor 8).
class TCommandeReseauBaseUtilisateurs : public TCommandeReseau {
    SORV_CLASSE(TCommandeReseauBaseUtilisateurs, TCommandeReseau)
    TCommandeReseauBaseUtilisateurs();
};

class TCommandeRecupererBaseUtilisateurs : public TCommandeReseauBaseUtilisateurs {
    SORV_CLASSE(TCommandeRecupererBaseUtilisateurs, TCommandeReseauBaseUtilisateurs)
    // The class's factory passes False: a received request reads its byte.
    explicit TCommandeRecupererBaseUtilisateurs(bool AProfilsServeursSeulement = false);

    // At the main server: the registered manager writes its base.
    void Traiter(IPtr<IResultat>& AResultat) override;
    void TraiterReponse(IPtr<IResultat>& AResultat) override;
    // At the sender, once the answer is in: the registered manager reads it;
    // a failure raises (and for the whole base goes to SurBaseIllisible
    // first).
    void ChargerBaseRecue();

    void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;

    bool ProfilsServeursSeulement() const { return FProfilsServeursSeulement; }
    TMemoryStream* FluxReponse() const { return FFluxReponse.get(); }

    // Each rule below has one owner, who installs it once (installing over a
    // live one raises ECrochetOccupe) and removes it with an empty one.
    // Whether the peer behind a connection may receive the whole base (its
    // credentials). Unset: nobody may.
    static void DefinirEmetteurAutorise(std::function<bool(const TOrdreReseau& AOrdre)> ARegle);
    // Told, with the reason, when a whole base received cannot be read
    // (the relay's link module journals it and asks again).
    static void DefinirSurBaseIllisible(std::function<void(const QString& ARaison)> AGestionnaire);

private:
    bool FProfilsServeursSeulement = false;
    std::unique_ptr<TMemoryStream> FFluxReponse;
};

// Sends the order to the main server, waits for the answer and loads it.
void RecupererBaseUtilisateurs(bool AProfilsServeursSeulement);
// Sends the whole-base request without waiting: the answer, when the link's
// exchange receives it, is merged into the registered manager's base.
void DemanderBaseUtilisateurs();

// The classes the main server's users-base streams and answers name, so that
// they are read by name (the order, serialisers, annex data, proxies).
void RegisterUsersBaseNetTypes();

} // namespace sorv
