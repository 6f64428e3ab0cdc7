/*
 * Carries orders from an interlocutor to the connection role that can transport them, and keeps
 * the table that finds interlocutors by identifier. The network base class does the sending; its
 * subclasses supply the role and the target connection, which are asked for again at each send.
 * The server interlocutor follows its roles' events to keep its connection identifier current, and
 * caches a proxy list that a disconnection discards. It must unsubscribe before it goes, since the
 * roles' events point back to it.
 */
#include "net/orders/Interlocuteurs.h"

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TInterlocuteur, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInterlocuteurReseau, TInterlocuteur, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInterlocuteurClient, TInterlocuteurReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInterlocuteurClientUnique, TInterlocuteurClient, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInterlocuteurServeur, TInterlocuteurReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionnaireInterlocuteurs, TObjetInterfacable, nullptr, nullptr)

// ------------------------------------------------------------ interlocutor

TInterlocuteur::TInterlocuteur(int32_t AIdentifiant, TClasseComportementCS AComportementParDefaut)
    : TObjetInterfacable(true), FIdentifiant(AIdentifiant), FComportementParDefaut(AComportementParDefaut)
{
}

// A null identifier gives the interlocutor's own list as it stands, possibly null, without the
// loading that the server's GetListeProxies does. Another identifier must have been added first,
// or the call raises.
TListeProxiesServicesInvocables* TInterlocuteur::GetListeProxiesParIdentifiant(const TGUID& AIdentifiant)
{
    if (AIdentifiant.IsNull())
        return FListeProxies.get();
    TListeProxiesServicesInvocables* l = FListesParIdentifiant.value(AIdentifiant, nullptr);
    if (!l)
        throw Exception(Format(QStringLiteral("Liste proxies non recensée %s"), {AIdentifiant.ToString()}));
    return l;
}

void TInterlocuteur::AjouterListeProxies(TListeProxiesServicesInvocables* AListe)
{
    // A list added under an identifier already present replaces the earlier one.
    if (AListe)
        FListesParIdentifiant.insert(AListe->FIdentifiantReseau, AListe);
}

void TInterlocuteur::SupprimerListeProxies(TListeProxiesServicesInvocables* AListe)
{
    // The entry is found by identifier, not by pointer, so the list must still carry the
    // identifier it was added under.
    if (AListe)
        FListesParIdentifiant.remove(AListe->FIdentifiantReseau);
}

// ----------------------------------------------------- network interlocutor

TInterlocuteurReseau::TInterlocuteurReseau(int32_t AIdentifiant, uint8_t AMode,
                                           TClasseComportementCS AComportementParDefaut)
    : TInterlocuteur(AIdentifiant, AComportementParDefaut), FMode(AMode)
{
}

namespace {
const QString SEnvoiSurConnexionClose = QStringLiteral("Tentative d'envoi sur connexion close");
} // namespace

void TInterlocuteurReseau::EnvoyerSynchrone(TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                            IPtr<IResultat>& AResultat)
{
    // Cleared first, so that an earlier error left by the caller is not taken for this send's
    // outcome.
    AResultat = nullptr;
    // Held for the whole call, so the role stays alive through the nested wait even if its other
    // holders let go.
    IPtr<ICommuniquantReseau> role = Communiquant();
    // The test is on TCP whatever FMode holds; EstConnecte is the one that looks at the mode. A
    // refusal comes back in AResultat and is not raised.
    if (!role || !role->GetTcpActif()) {
        AResultat = NouvelleErreur(SEnvoiSurConnexionClose);
        return;
    }
    // The role's nested wait may release everything else: keep ourselves.
    IPtr<IInterface> garde(static_cast<IInterlocuteur*>(this));
    role->EnvoyerOrdreReseauSynchrone(FMode, GetInfosEchange(AAutorisationsSpeciales), AOrdre,
                                      AAutorisationsSpeciales, AResultat);
}

void TInterlocuteurReseau::EnvoyerAsynchrone(TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                             IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    IPtr<ICommuniquantReseau> role = Communiquant();
    if (!role || !role->GetTcpActif()) {
        AResultat = NouvelleErreur(SEnvoiSurConnexionClose);
        return;
    }
    // The reference to itself that the synchronous send takes is for its nested wait; this path
    // does not wait for the answer.
    role->EnvoyerOrdreReseauAsynchrone(FMode, GetInfosEchange(AAutorisationsSpeciales), AOrdre,
                                       AAutorisationsSpeciales, AResultat);
}

bool TInterlocuteurReseau::EstConnecte()
{
    IPtr<ICommuniquantReseau> role = Communiquant();
    if (!role)
        return false;
    // A mode other than 0 or 1 counts as not connected, even with an active role.
    switch (FMode) {
    case 0: return role->GetUdpActif();
    case 1: return role->GetTcpActif();
    default: return false;
    }
}

TInterlocuteurClient::TInterlocuteurClient(int32_t AIdentifiant, ICommuniquantReseau* ARole, uint8_t AMode)
    : TInterlocuteurReseau(AIdentifiant, AMode, TComportementAsynchrone::Comportement()), FRole(ARole)
{
}

TInterlocuteurClientUnique::TInterlocuteurClientUnique(int32_t AIdentifiant, int32_t AIdentConnexion, uint8_t AMode,
                                                       ICommuniquantReseau* ARole)
    : TInterlocuteurClient(AIdentifiant, ARole, AMode), FIdentConnexion(AIdentConnexion)
{
}

// The special authorisations do not influence the target; the senders pass them to the role
// separately.
TypeInfosEchange TInterlocuteurClientUnique::GetInfosEchange(int32_t)
{
    return {FIdentConnexion, TypeGenreEchange::GE_Unique};
}

// ------------------------------------------------------ server interlocutor

TInterlocuteurServeur::TInterlocuteurServeur(int32_t AIdentifiant, int32_t AAutorisationsAjoutees,
                                             const QList<IPtr<ICommuniquantReseau>>& ARoles)
    : TInterlocuteurReseau(AIdentifiant, 1, TComportementSynchrone::Comportement()),
      FRoles(ARoles),
      FAutorisationsAjoutees(AAutorisationsAjoutees)
{
    // Subscribes to each role and not just the active one, because Communiquant may pick another
    // role later. A role without an invoker manager is skipped, here and when unsubscribing.
    for (const IPtr<ICommuniquantReseau>& r : std::as_const(FRoles)) {
        if (!r || !r->GetGestionnaireInvocateurs())
            continue;
        TGestionnaireInvocateursMultiples* g = r->GetGestionnaireInvocateurs();
        g->Invocateur<TEvenementDeconnexionServeur>()->Ajouter(
            TEvenementDeconnexionServeur(this, &TInterlocuteurServeur::SurDeconnexionServeur));
        g->Invocateur<TEvenementIdentConnexionAttribue>()->Ajouter(
            TEvenementIdentConnexionAttribue(this, &TInterlocuteurServeur::SurIdentConnexionAttribue));
    }
}

// Mirrors the constructor's subscriptions, pair for pair: an event added there must be removed
// here, or a role would call a destroyed object.
void TInterlocuteurServeur::BeforeDestruction()
{
    for (const IPtr<ICommuniquantReseau>& r : std::as_const(FRoles)) {
        if (!r || !r->GetGestionnaireInvocateurs())
            continue;
        TGestionnaireInvocateursMultiples* g = r->GetGestionnaireInvocateurs();
        g->Invocateur<TEvenementDeconnexionServeur>()->Supprimer(
            TEvenementDeconnexionServeur(this, &TInterlocuteurServeur::SurDeconnexionServeur));
        g->Invocateur<TEvenementIdentConnexionAttribue>()->Supprimer(
            TEvenementIdentConnexionAttribue(this, &TInterlocuteurServeur::SurIdentConnexionAttribue));
    }
    // Emptied after the loop, which needs the roles to unsubscribe; from here on Communiquant
    // finds none.
    FRoles.clear();
    TInterlocuteurReseau::BeforeDestruction();
}

void TInterlocuteurServeur::SurDeconnexionServeur(bool, int32_t, int32_t)
{
    // The event's arguments are ignored: a disconnection reported by one of the roles drops the
    // cached proxies and the identifier, and the next GetListeProxies loads afresh.
    FListeProxies.reset();
    FIdentConnexion = 0;
}

void TInterlocuteurServeur::SurIdentConnexionAttribue(int32_t AIdentLocal, int32_t AIdentDirect)
{
    // Local identifier 0 is the one followed here: (0, 57) sets FIdentConnexion to 57, while (3,
    // 57) leaves it unchanged.
    if (AIdentLocal == 0)
        FIdentConnexion = AIdentDirect;
}

IPtr<ICommuniquantReseau> TInterlocuteurServeur::Communiquant()
{
    // The order of the roles is their priority: with the first one down and the next two up, the
    // second is returned. The choice is made anew at each call.
    for (const IPtr<ICommuniquantReseau>& r : std::as_const(FRoles))
        if (r && r->GetTcpActif())
            return r;
    return {};
}

TypeInfosEchange TInterlocuteurServeur::GetInfosEchange(int32_t)
{
    return {FIdentConnexion, TypeGenreEchange::GE_Unique};
}

TListeProxiesServicesInvocables* TInterlocuteurServeur::GetListeProxies()
{
    // Loaded on first demand, then served from the cache until a disconnection resets it.
    if (FListeProxies)
        return FListeProxies.get();
    if (!Communiquant())
        return nullptr;
    // Events can arrive during the load, so a reference is held until the return.
    IPtr<IInterface> garde(static_cast<IInterlocuteur*>(this));
    // Filled as a local and stored once complete, so a failed load leaves the cache empty.
    auto liste = std::make_unique<TListeProxiesServicesInvocables>();
    IPtr<TNetInvocateurService> invocateur(
        New<TNetInvocateurService>(static_cast<IInterlocuteur*>(this), TGUID{}, 0x7FFFFFFFu, true));
    invocateur->SetAutorisationsAjoutees(FAutorisationsAjoutees);
    try {
        ChargerProxies(liste.get(), invocateur.get());
    } catch (...) {
        // A failed load gives the same null as having no active role; the next call tries again.
        return nullptr;
    }
    // A disconnection during the load left nothing to replace.
    FListeProxies = std::move(liste);
    // Still owned by FListeProxies: the pointer dies at the next disconnection, so callers should
    // ask again instead of keeping it.
    return FListeProxies.get();
}

void CreerInterlocuteurClientUnique(int32_t AIdentifiant, ICommuniquantReseau* ARole, uint8_t AMode,
                                    IPtr<IInterlocuteur>& AInterlocuteur, int32_t AIdentConnexion)
{
    // The connection identifier moves from last parameter to second argument; both identifiers are
    // int32_t, so a swap would compile unnoticed.
    AInterlocuteur = IPtr<IInterlocuteur>(New<TInterlocuteurClientUnique>(AIdentifiant, AIdentConnexion, AMode, ARole));
}

void CreerInterlocuteurServeur(int32_t AIdentifiant, const QList<IPtr<ICommuniquantReseau>>& ARoles,
                               int32_t AAutorisationsAjoutees, IPtr<IInterlocuteur>& AInterlocuteur)
{
    AInterlocuteur = IPtr<IInterlocuteur>(New<TInterlocuteurServeur>(AIdentifiant, AAutorisationsAjoutees, ARoles));
}

// ----------------------------------------------------------------- manager

void TGestionnaireInterlocuteurs::Ajouter(const QList<int32_t>& AIdentifiants, IInterlocuteur* AInterlocuteur)
{
    for (int32_t id : AIdentifiants) {
        // Checked one identifier at a time: adding 4, 5, 6 when 5 is taken registers 4, then
        // raises before reaching 6. An identifier repeated within the list raises too.
        if (FInterlocuteurs.contains(id))
            throw EDoublonExtension(SDoublonExtension);
        FInterlocuteurs.insert(id, IPtr<IInterlocuteur>(AInterlocuteur));
    }
}

void TGestionnaireInterlocuteurs::Trouver(int32_t AIdentifiant, IPtr<IInterlocuteur>& AInterlocuteur)
{
    // An unknown identifier gives a null interlocutor, not an exception.
    AInterlocuteur = FInterlocuteurs.value(AIdentifiant);
}

void TGestionnaireInterlocuteurs::Vider()
{
    // Released outside the table: an interlocutor's destruction may reach
    // the manager again.
    QHash<int32_t, IPtr<IInterlocuteur>> anciens;
    // The swap leaves the table empty before the first release, so a call coming back during the
    // clearing finds no old entry, and what it adds is kept.
    anciens.swap(FInterlocuteurs);
    anciens.clear();
}

IPtr<IGestionnaireInterlocuteurs> GetGestionnaireInterlocuteurs()
{
    return GetExtensionTypee<IGestionnaireInterlocuteurs>();
}

} // namespace sorv
