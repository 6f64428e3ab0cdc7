#pragma once
// The users-base replication: a server sends one order per changed record
// (server profile, user, group, assignment) to the peers that hold a copy;
// the receiver applies it to its own base and tells the change registries.
// Also the two commands that tell which base a connection asked for, and
// the exclusive-mode accessors.

#include "net/admission/XiClientConnecte.h"
#include "core/services/ConsultationEtatModeExclusifIntf.h"
#include "net/orders/EvenementsClientServeur.h"
#include "net/orders/OrdreReseau.h"
#include "store/users/TypesUtilisateurs.h"

#include <functional>

namespace sorv {

class TXiClientServeur_;

// Interlocutor of the users base, and the special authorisations its
// replication orders carry.
constexpr int32_t IdentifiantInterlocuteurBaseUtilisateurs = 8;
constexpr int32_t AutorisationsModificationProfilsServeur = 32;
constexpr int32_t AutorisationsModificationUtilisateurs = 64;

class TOrdreModificationBaseUtilisateurs : public TCommandeReseau {
    SORV_CLASSE(TOrdreModificationBaseUtilisateurs, TCommandeReseau)

public:
    explicit TOrdreModificationBaseUtilisateurs(bool AAutoLiberation = false) : TCommandeReseau(AAutoLiberation) {}
    TOrdreModificationBaseUtilisateurs(IInterlocuteur* AInterlocuteur, Cardinal AIdent, TypeGenreModifBU AGenre);

    void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Traiter(IPtr<IResultat>& AResultat) override;

    TypeGenreModifBU GetGenre() const { return FGenre; }
    Cardinal GetIdent() const { return FIdent; }

protected:
    virtual void EcrireEnregistrement(IFormatter* AFormatter) = 0;
    virtual void LireEnregistrement(IFormatter* AFormatter) = 0;
    // The receiver's table of the record kind; nil without a base.
    virtual TXiClientServeur_* TableCible() = 0;
    virtual void* Enregistrement() = 0;
    // Applies the change to the receiver's base (ANumero: the article
    // changed); False when the table refused it or the ident is unknown
    // there.
    virtual bool Appliquer(Cardinal& ANumero) = 0;
    // True when the received record is not taken here without the copy
    // being behind (nothing is applied, nothing is reported).
    virtual bool Ignore() { return false; }
    // Whether the order came through a link of this program to a server.
    bool VientDUnServeur() const;

    TypeGenreModifBU FGenre = TypeGenreModifBU::GM_Creation;
    Cardinal FIdent = 0;
};

// What an order of one record kind carries besides the record: the idents
// of the articles the record refers to, as they travel (numbers are local to
// each base).
template <class T>
struct TReferencesEnregistrement {};

template <>
struct TReferencesEnregistrement<TypeUtilisateur> {
    // The online-service account.
    Cardinal FIdentTavorin = 0;
};

template <>
struct TReferencesEnregistrement<TypeAffectationUtilisateur> {
    Cardinal FIdentProfil = 0, FIdentGroupe = 0, FIdentUtilisateur = 0;
};

// The order of one record kind T (server profile, user, group, assignment):
// its wire form, its table and how the receiver resolves its references are
// the kind's own; the rest is common.
template <class T>
class TOrdreModificationEnregistrement : public TOrdreModificationBaseUtilisateurs,
                                         public TReferencesEnregistrement<T> {
    SORV_CLASSE(TOrdreModificationEnregistrement, TOrdreModificationBaseUtilisateurs)

public:
    using TOrdreModificationBaseUtilisateurs::TOrdreModificationBaseUtilisateurs;
    TOrdreModificationEnregistrement(IInterlocuteur* AInterlocuteur, const T& AEnregistrement, Cardinal AIdent,
                                     TypeGenreModifBU AGenre);
    T FEnregistrement;

protected:
    void EcrireEnregistrement(IFormatter* AFormatter) override;
    void LireEnregistrement(IFormatter* AFormatter) override;
    TXiClientServeur_* TableCible() override;
    void* Enregistrement() override { return &FEnregistrement; }
    bool Appliquer(Cardinal& ANumero) override;
    // An assignment to a profile this base lacks is not for this relay.
    bool Ignore() override;
};

// The four orders keep their names, which travel.
using TOrdreModificationProfilServeur = TOrdreModificationEnregistrement<TypeProfilServeur>;
using TOrdreModificationUtilisateur = TOrdreModificationEnregistrement<TypeUtilisateur>;
using TOrdreModificationGroupeUtilisateurs = TOrdreModificationEnregistrement<TypeGroupeUtilisateurs>;
using TOrdreModificationAffectationUtilisateur = TOrdreModificationEnregistrement<TypeAffectationUtilisateur>;

template <>
const TClasse& TOrdreModificationProfilServeur::Classe();
template <>
const TClasse& TOrdreModificationUtilisateur::Classe();
template <>
const TClasse& TOrdreModificationGroupeUtilisateurs::Classe();
template <>
const TClasse& TOrdreModificationAffectationUtilisateur::Classe();

extern template class TOrdreModificationEnregistrement<TypeProfilServeur>;
extern template class TOrdreModificationEnregistrement<TypeUtilisateur>;
extern template class TOrdreModificationEnregistrement<TypeGroupeUtilisateurs>;
extern template class TOrdreModificationEnregistrement<TypeAffectationUtilisateur>;

// Received by a server role: the connection named (the sender itself or a
// connection the sender carries) asked for a base; the role's TCP server
// records it.
class TCommandeModificationChargementBase : public TCommandeReseau {
    SORV_CLASSE(TCommandeModificationChargementBase, TCommandeReseau)

public:
    using TCommandeReseau::TCommandeReseau;
    void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Traiter(IPtr<IResultat>& AResultat) override;

    int32_t FIdentConnexion = 0;
    QString FNomBase;
    TypeGenreBaseDemandee FGenreBase = TypeGenreBaseDemandee::GBD_Nul;
};

// The sender released its base.
class TCommandeSignalerDechargementBase : public TCommandeReseau {
    SORV_CLASSE(TCommandeSignalerDechargementBase, TCommandeReseau)

public:
    using TCommandeReseau::TCommandeReseau;
    void Traiter(IPtr<IResultat>& AResultat) override;
};

class TKorClientServeur;

// Whether the order named is a replication order.
bool EstOrdreReplication(const QString& ANomOrdre);
// A role facing clients (the relay's listener) never processes replication
// orders: a client could otherwise rewrite the relay's users base. The
// role's admission decision refuses them whatever its other rules say.
void RefuserReplicationDesClients(TKorClientServeur& ARole);

// A replication order that could not be applied, or a users base received
// from the server that could not be read: the receiver's base now differs
// from the server's. Reported (trace, journal), then the handler (the link
// module's: ask for the whole base again) runs. An unknown ident on a
// modification or a deletion, or an assignment to a profile the receiver
// lacks, changes nothing and is no failure. The handler has one owner:
// installing over a live one raises ECrochetOccupe; an empty one removes it.
using TSurEchecReplication = std::function<void(const QString& ARaison)>;
void DefinirSurEchecReplication(TSurEchecReplication AGestionnaire);
void SignalerEchecBaseUtilisateurs(const QString& ARaison);

// The exclusive-mode actions; the state service is in
// core/services/ConsultationEtatModeExclusifIntf.h.
enum class TypeActionExclusive : uint8_t { AE_ChangementManuelMode, AE_ChangementConnexion };
SORV_TYPEINFO_ENUM(TypeActionExclusive, "AE_ChangementManuelMode", "AE_ChangementConnexion")
QString NomActionExclusive(TypeActionExclusive AAction);

// Declares the order classes so that a receiver can make them by name
// (after RegisterOrdresReseauTypes).
void RegisterOrdresBaseUtilisateursTypes();

// Declares the two base-request commands alone, so that a listener can
// receive them; declaring again does nothing.
void RecenserCommandeModificationChargementBase();

} // namespace sorv
