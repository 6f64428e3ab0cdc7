/*
 * Joins the two halves of a relay, a listener that serves clients and a link up to the main
 * server, so that idents, logins, orders and answers pass between them. A client has a local ident
 * and one given by the main server, both held in its row of the listener's table: what goes up is
 * translated from the first to the second, and what comes down the other way. A newcomer's
 * main-server ident is asked for on connection, and its messages go up only once that ident is
 * stored. Orders and login exchanges carried up are noted with the listener's flow policy, and
 * their answers close them. The halves point at each other without owning each other, so either
 * may find its partner gone.
 */
#include "net/roles/KorRelais.h"

#include "net/handshake/IdentificationServeur.h"
#include "net/orders/EchangeOrdresReseau.h"

#include <functional>

namespace sorv {

namespace {

// The kind of an order for the flow policy, which learns its answers' size
// by it: a carried order by its name, an exchange of the relay by its number.
uint64_t ClasseOrdre(const QString& ANomOrdre)
{
    // The view borrows the string's own UTF-16 units without copying them; it must not outlive
    // ANomOrdre, and here it is hashed at once.
    const std::u16string_view nom(reinterpret_cast<const char16_t*>(ANomOrdre.utf16()), size_t(ANomOrdre.size()));
    // The top bit keeps kinds made from names apart from kinds made from numbers: a name gives at
    // least 2^63, while a number gives at most 2^32.
    return std::hash<std::u16string_view>{}(nom) | (uint64_t(1) << 63);
}

uint64_t ClasseOrdre(uint32_t AOrdreId)
{
    // Widened before the addition, so the largest number, 0xFFFFFFFF, gives 0x100000000 instead of
    // wrapping to 0. Order 0 gives 1, so no kind is ever 0.
    return uint64_t(AOrdreId) + 1;
}

// A client's message that goes up to the main server, and its kind, as
// RetransmettreOrdre and Monter will tell it once it is carried.
bool ClasseMessage(const TMessageRecu& AMessage, uint64_t& AClasse)
{
    // The kind found here must equal the one noted when the message is carried, or the size learnt
    // from the answers would be filed under another kind. CM_DEMANDER_IDENT_CONNEXION has no case
    // because the relay sends it itself, in SurConnexion. On False, AClasse is left as it was.
    switch (AMessage.OrdreId) {
    case CM_ENVOYER_OrdreReseau: {
        TypeEnteteEnvoiOrdreReseau entete;
        const uint8_t* ordre = nullptr;
        // The emptiness test comes before the bytes are read; an envelope that is empty or cannot
        // be read has no kind.
        if (AMessage.Parametres.isEmpty()
            || !LireEnvoiOrdreReseau(AMessage.Parametres.constData(), uint32_t(AMessage.Parametres.size()), entete,
                                     ordre))
            return false;
        // The name is hashed exactly as it is written, with no folding of case, as
        // RetransmettreOrdre does with the name it is given.
        AClasse = ClasseOrdre(QString(entete.NomOrdre.Get()));
        return true;
    }
    case CM_DEMANDER_IDENTIFICATION:
    case CM_DEMANDER_AUTHENTIFICATION:
    case CM_DEMANDER_LOGIN:
        AClasse = ClasseOrdre(AMessage.OrdreId);
        return true;
    default:
        return false;
    }
}

} // namespace

SORV_DEFINIR_CLASSE(TKorServeurRelais, TKorServeur, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TKorClientRelais, TKorClient, nullptr, nullptr)

void LierRelais(TKorServeurRelais& AServeur, TKorClientRelais& AClient)
{
    // Neither side owns the other. Each destructor clears the pointer held by the survivor, which
    // is why the methods below test FPartenaire before going across.
    AServeur.FPartenaire = &AClient;
    AClient.FPartenaire = &AServeur;
    // A main server that reads slowly slows the clients that feed the link
    // (Envoy's flow control): past the link queue's high mark the clients
    // are read no more, and again once it has drained to half. The queue
    // still takes a message of the largest size on top of the mark.
    TCommunicationTcpClient* lien = AClient.GetCommunicationTcpClient();
    lien->FSeuilHautEmission = TKorClientRelais::SeuilHautEmissionLien;
    // With the queue exactly at its high mark, one frame of the largest size and three more marks
    // still fit under this limit.
    lien->FTailleMaxFileEmission = TailleMaxTrame + 4 * TKorClientRelais::SeuilHautEmissionLien;
    AServeur.GetCommunicationTcpServeur()->SetClasseMessage(ClasseMessage);
    lien->SetSurSaturationEmission(nullptr);
    // The listener is looked up at each call instead of being captured, because it may be
    // destroyed before the link. AClient can be captured by reference, since its destructor
    // removes this callback.
    lien->SetSurSaturationEmission([&AClient](TCommunicationTcp*, bool ASaturee) {
        if (TKorServeurRelais* serveur = AClient.Partenaire())
            serveur->GetCommunicationTcpServeur()->SuspendreLectures(ASaturee);
    });
}

// ---------------------------------------------------------------- server leg

TKorServeurRelais::TKorServeurRelais(TClassBlackListageClientServeur* ABlackList,
                                     TClassLimitationDemandeDePresence* ALimitation)
    : TKorServeur(ABlackList, ALimitation)
{
    FModeRelais = 2;
}

TKorServeurRelais::~TKorServeurRelais()
{
    // Done before the base destructor runs, so nothing that the rest of the teardown sets off in
    // the link can reach a listener already half destroyed.
    if (FPartenaire)
        FPartenaire->FPartenaire = nullptr;
}

// AIdent is the main server's ident for the client, so it is translated to the local one. An ident
// that matches no row is ignored.
void TKorServeurRelais::SurChangementBaseDemandee(int32_t AIdent, TypeGenreBaseDemandee AGenre,
                                                 const QString& ANomBase)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteAuRelais(AIdent, n, c))
        GetCommunicationTcpServeur()->GestionGenreBaseDemandee(c.IdentConnexion, AGenre, ANomBase);
}

// Called by the link's SurDebutRequete once the listener's own event has run; that event may have
// stopped the listener, hence the test.
void TKorServeurRelais::SignalerDebutRequete(int32_t AIdentEmetteur)
{
    if (GetTcpActif())
        GetCommunicationTcpServeur()->SignalerDebutRequete(AIdentEmetteur);
}

void TKorServeurRelais::SignalerFinRequete(int32_t AIdentEmetteur)
{
    if (GetTcpActif())
        GetCommunicationTcpServeur()->SignalerFinRequete(AIdentEmetteur);
}

// A result of 0 covers two cases, a client with no row and a client whose main-server ident has
// not been assigned yet. Callers treat both as a client for whom nothing can go up.
int32_t TKorServeurRelais::IdentConnexionCorrespondante(int32_t AIdentLocal) const
{
    Cardinal n = 0;
    TypeClientIP c;
    return TrouverClientConnecteDIdent(AIdentLocal, n, c) ? c.IdentConnexionServeur : 0;
}

bool TKorServeurRelais::TrouverClientConnecteAuRelais(int32_t AIdentServeur, Cardinal& ANumero,
                                                      TypeClientIP& AClient) const
{
    // At a stop the link's last answers come down once the listener's table
    // has gone: they have no client left.
    auto* table = GetCommunicationTcpServeur()->GetTableClientConnecte();
    // 0 means that no ident has been assigned, so it is refused before the search: it could
    // otherwise match a newcomer that is still waiting for its own.
    return AIdentServeur != 0 && table && table->TrouverDIdentServeur(AIdentServeur, ANumero, AClient);
}

void TKorServeurRelais::SurConnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                     int32_t AIdentConnexionServeur)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteDIdent(AIdentConnexion, n, c)) {
        c.IdentProfilServeur = GetIdentProfilServeur();
        // The row stays not ready until SurAffectationIdentConnexion brings the main server's
        // ident. It is stored in that state before the ident is asked for.
        c.ConnexionPrete = false;
        GetCommunicationTcpServeur()->ModifierClientConnecteAvecNotifications(n, c);
        if (FPartenaire && FPartenaire->GetTcpActif()) {
            // The local ident goes with the request because SurAffectationIdentConnexion finds the
            // row by it when the answer comes.
            FPartenaire->GetCommunicationTcpClient()->DemanderIdentConnexion(AIdentConnexion, c.Adresse);
            // The first step of a newcomer's arrival, asked by the relay.
            GetCommunicationTcpServeur()->NoterOrdrePorte(AIdentConnexion, 20, true,
                                                          ClasseOrdre(CM_DEMANDER_IDENT_CONNEXION), true);
        }
    }
    TKorServeur::SurConnexion(ASender, AIdentConnexion, AIdentConnexionServeur);
}

void TKorServeurRelais::SurDeconnexionApplicatif(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                                 TypeModeDeconnexionApplicatif ACause, double AParam)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteDIdent(AIdentConnexion, n, c)) {
        // A row that is its own parent is disconnected as a connection. A row under another parent
        // only loses its place in the table, so that the parent's connection is not closed on its
        // account.
        if (c.IdentConnexion == c.IdentConnexionParent)
            DeconnecterClient(AIdentConnexion, TypeModeDeconnexionApplicatif::MDA_Aucun);
        else
            GetCommunicationTcpServeur()->ClientNumeroDeconnecte(n, true);
    }
    TKorServeur::SurDeconnexionApplicatif(ASender, AIdentConnexion, ACause, AParam);
}

// An ident of 0 means the main server has nothing to forget for this client. The ident comes as a
// parameter, so the row itself is not needed here.
void TKorServeurRelais::SurSuppressionInfosDistant(int32_t AIdentConnexion, int32_t AIdentConnexionServeur)
{
    // The main server forgets the carried row too, silently.
    if (FPartenaire && AIdentConnexionServeur != 0 && FPartenaire->GetTcpActif())
        FPartenaire->SignalerArretImminent({AIdentConnexionServeur, TypeGenreEchange::GE_Unique},
                                           TypeModeDeconnexionApplicatif::MDA_Silencieux);
    TKorServeur::SurSuppressionInfosDistant(AIdentConnexion, AIdentConnexionServeur);
}

void TKorServeurRelais::Desactiver(const TContexteDesactivation& AContexte, bool AForcer)
{
    if (FPartenaire && FPartenaire->GetTcpActif() && GetTcpActif()
        && AContexte.ConcerneProtocole(TypeDefinitionProtocole::TCP)) {
        // Finishing the link's receptions first lets answers that have already arrived reach
        // clients while the listener still runs. The handlers this triggers may destroy this
        // object, hence the witness taken beforehand: once it is false, no member may be touched,
        // and the base stop is skipped.
        const auto vivant = FVie.Temoin();
        FPartenaire->CommunicationTcp()->AcheverReceptions();
        if (!vivant)
            return;
    }
    TKorServeur::Desactiver(AContexte, AForcer);
}

bool TKorServeurRelais::LienServeurPrincipalActif() const
{
    return FPartenaire && FPartenaire->GetTcpActif();
}

// Admitted by AdmettreOrdre (only a logged-in client speaks to the main
// server); False when the link or the sender's row went meanwhile.
bool TKorServeurRelais::RetransmettreOrdre(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                           uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                                           const QByteArray& AParametre)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (!LienServeurPrincipalActif() || !TrouverClientConnecteDIdent(AInfosEchange.IdentConnexion, n, c)
        || c.IdentConnexionServeur == 0)
        return false;
    // The send works on its own copy, so the size and the content noted afterwards are those of
    // the order as the client sent it.
    QByteArray octets = AParametre;
    FPartenaire->CommunicationTcp()->EnvoyerOrdreReseau({c.IdentConnexionServeur, TypeGenreEchange::GE_Unique},
                                                        ANomOrdre, octets, AAutorisationsSpeciales,
                                                        AIdentifiantInterlocuteur);
    // Its answer is on its way to the client from now: a client that does
    // not read its answers is held before they arrive; and the order waits
    // at the main server until it is known read.
    GetCommunicationTcpServeur()->NoterOrdrePorte(AInfosEchange.IdentConnexion, AParametre.size(),
                                                  RequeteAttendReponse(AParametre), ClasseOrdre(ANomOrdre));
    return true;
}

// The host information goes up under the client's main-server ident and is then handled locally in
// any case. With no ident or no link, only the local part takes place.
void TKorServeurRelais::SurReceptionHostClient(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost)
{
    const int32_t identServeur = IdentConnexionCorrespondante(AIdentConnexion);
    if (FPartenaire && identServeur != 0 && FPartenaire->GetTcpActif())
        FPartenaire->CommunicationTcp()->EnvoyerHostClient({identServeur, TypeGenreEchange::GE_Unique}, AHost);
    TKorServeur::SurReceptionHostClient(AIdentConnexion, AHost);
}

// Carries a login exchange up unchanged under the client's main-server ident. Without a link or an
// ident the message is dropped and not noted, so the flow policy does not wait for an answer that
// cannot come.
void TKorServeurRelais::Monter(uint32_t AOrdreId, int32_t AIdentLocal, const uint8_t* AParametre, uint32_t ATaille)
{
    const int32_t identServeur = IdentConnexionCorrespondante(AIdentLocal);
    if (!FPartenaire || identServeur == 0 || !FPartenaire->GetTcpActif())
        return;
    FPartenaire->CommunicationTcp()->EnvoyerOrdreRecord({identServeur, TypeGenreEchange::GE_Unique}, AOrdreId,
                                                        AParametre, ATaille);
    // A newcomer's exchange goes through the flow policy like any order.
    GetCommunicationTcpServeur()->NoterOrdrePorte(AIdentLocal, ATaille, true, ClasseOrdre(AOrdreId), true);
}

// Called by the link both when it is made and when it is lost, so that orders counted as being at
// the main server are not kept across two links.
void TKorServeurRelais::NoterLienPerdu()
{
    if (GetTcpActif())
        GetCommunicationTcpServeur()->LienPerdu();
}

// Nothing is decided here: the main server judges the request, and its answer comes back through
// RetransmettreReponse. The result is true even when Monter had to drop the message.
bool TKorServeurRelais::TraiterDemandeIdentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange,
                                                     uint32_t, const uint8_t* AParametre, uint32_t ATaille)
{
    Monter(CM_DEMANDER_IDENTIFICATION, AInfosEchange.IdentConnexion, AParametre, ATaille);
    return true;
}

// Takes the same path as the identification. The answer also brings the session key, which
// RetransmettreReponse installs on the client's leg.
bool TKorServeurRelais::TraiterDemandeAuthentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange,
                                                       uint32_t, const uint8_t* AParametre, uint32_t ATaille)
{
    Monter(CM_DEMANDER_AUTHENTIFICATION, AInfosEchange.IdentConnexion, AParametre, ATaille);
    return true;
}

// Unlike the two exchanges above, the request is not carried as it came: it is read, and the link
// makes a new one from the requested status.
bool TKorServeurRelais::TraiterDemandeLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                            const uint8_t* AParametre, uint32_t ATaille)
{
    TypeParametresDemandeLogin demande;
    QString raison;
    // A request that cannot be read goes no further: nothing is sent up and nothing is noted.
    if (!LireDemandeLogin(AParametre, ATaille, demande, raison))
        return true;
    const int32_t identServeur = IdentConnexionCorrespondante(AInfosEchange.IdentConnexion);
    if (FPartenaire && identServeur != 0 && FPartenaire->GetTcpActif()) {
        // The main server sees the relay's own profile, not the client's.
        FPartenaire->SetIdentProfilServeur(GetIdentProfilServeur());
        FPartenaire->DemanderLogin(identServeur, demande.Statut);
        // The size noted is that of the client's own request, ATaille, not that of the request the
        // link made from it.
        GetCommunicationTcpServeur()->NoterOrdrePorte(AInfosEchange.IdentConnexion, ATaille, true,
                                                      ClasseOrdre(uint32_t(CM_DEMANDER_LOGIN)), true);
    }
    return true;
}

bool TKorServeurRelais::TraiterAnnulerLogin(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille)
{
    // A cancellation carries no parameters; one that has some is ignored on both legs.
    if (ATaille != 0)
        return true;
    // Read before the base method runs, because that call may change or remove the row, and a
    // later search would then give 0 and leave the main server uninformed.
    const int32_t identServeur = IdentConnexionCorrespondante(AInfosEchange.IdentConnexion);
    TKorServeur::TraiterAnnulerLogin(AAdresse, AInfosEchange, AOrdreId, AParametre, ATaille);
    if (FPartenaire && identServeur != 0 && FPartenaire->GetTcpActif())
        FPartenaire->AnnulerLogin(identServeur);
    return true;
}

// ---------------------------------------------------------------- client leg

TKorClientRelais::TKorClientRelais()
{
    FModeRelais = 2;
}

TKorClientRelais::~TKorClientRelais()
{
    // Its link goes with it, and says nothing more to the listener.
    GetCommunicationTcpClient()->SetSurSaturationEmission(nullptr);
    if (FPartenaire)
        FPartenaire->FPartenaire = nullptr;
}

// Three steps in order: the link's own event, the listener's event, then the signal to the
// listener's communication. Handlers run in the first two and may destroy this object or stop the
// listener, so both are tested again after each. The witness is tested first, because EcouteActive
// may only be called on a living object.
void TKorClientRelais::SurDebutRequete(int32_t AIdentEmetteur)
{
    const auto vivant = FVie.Temoin();
    TKorClient::SurDebutRequete(AIdentEmetteur);
    if (!vivant || !EcouteActive())
        return;
    FPartenaire->SurDebutRequete(AIdentEmetteur);
    if (vivant && EcouteActive())
        FPartenaire->SignalerDebutRequete(AIdentEmetteur);
}

// Goes through the same three steps as SurDebutRequete, with the same tests between them, so that
// a start passed down is followed by its end.
void TKorClientRelais::SurFinRequete(int32_t AIdentEmetteur)
{
    const auto vivant = FVie.Temoin();
    TKorClient::SurFinRequete(AIdentEmetteur);
    if (!vivant || !EcouteActive())
        return;
    FPartenaire->SurFinRequete(AIdentEmetteur);
    if (vivant && EcouteActive())
        FPartenaire->SignalerFinRequete(AIdentEmetteur);
}

// The relay does nothing of its own under this lock, so it is released as soon as it is announced.
void TKorClientRelais::SurMaJBaseVerrouillee(TCommunicationTcpClient*)
{
    GetCommunicationTcpClient()->DeverrouillerMaJBase(true);
}

// The relay refuses no change of profile. For a creation it also validates the synchronous order
// itself before accepting.
bool TKorClientRelais::ConfirmerChangementProfilsServeurs(TypeGenreModifBU ACommande, uint32_t, TXiProfilServeur*)
{
    if (ACommande == TypeGenreModifBU::GM_Creation)
        GetCommunicationTcpClient()->ValiderOrdreSynchrone();
    return true;
}

// Follows the same rule as for the profiles: everything is accepted, and a creation is validated
// on the spot.
bool TKorClientRelais::ConfirmerChangementUtilisateurs(TypeGenreModifBU ACommande, uint32_t, TXiUtilisateur*)
{
    if (ACommande == TypeGenreModifBU::GM_Creation)
        GetCommunicationTcpClient()->ValiderOrdreSynchrone();
    return true;
}

// Gives the local ident for a main-server one: if a row holds local ident 7 and server ident 42,
// then 42 gives 7. The result is 0 when the listener is gone or no row matches.
int32_t TKorClientRelais::IdentConnexionCorrespondante(int32_t AIdentServeur) const
{
    Cardinal n = 0;
    TypeClientIP c;
    return FPartenaire && FPartenaire->TrouverClientConnecteAuRelais(AIdentServeur, n, c) ? c.IdentConnexion : 0;
}

void TKorClientRelais::SurAffectationIdentConnexion(int32_t AIdentLocal, int32_t AIdentConnexion)
{
    if (!FPartenaire || AIdentLocal == 0)
        return;
    TCommunicationTcpServeur* ecoute = FPartenaire->GetCommunicationTcpServeur();
    Cardinal n = 0;
    TypeClientIP c;
    // The link's own direct ident is left out of the notice below, since it stands for the relay's
    // connection and not for the client that left.
    if (!ecoute->TrouverClientConnecte(AIdentLocal, n, c)) {
        // The client is gone with its row: the main server forgets it now.
        if (AIdentConnexion != 0 && AIdentConnexion != GetIdentConnexionDirecte() && GetTcpActif())
            SignalerArretImminent({AIdentConnexion, TypeGenreEchange::GE_Unique},
                                  TypeModeDeconnexionApplicatif::MDA_Silencieux);
        return;
    }
    c.IdentConnexionServeur = AIdentConnexion;
    // The row is still there but its socket is gone, so the client left while its ident was being
    // assigned.
    if (!c.SocketClient) {
        // Stored first: the removal tells the main server of that ident.
        ecoute->GetTableClientConnecte()->Modifier(n, c);
        ecoute->ClientNumeroDeconnecte(n, true);
        return;
    }
    // From here the client's messages can go up, as its row now holds a main-server ident.
    c.ConnexionPrete = true;
    ecoute->ModifierClientConnecteAvecNotifications(n, c);
    // Closes the exchange noted in SurConnexion, which was declared as expecting an answer.
    ecoute->NoterReponseRecue(AIdentLocal, 4);
}

bool TKorClientRelais::SurReceptionHostServeur(TCommunicationIp* ASender, int32_t AIdent, const sockaddr_in& AAdresse,
                                               const TypeEnvoiHostServeur& AHost)
{
    const auto vivant = FVie.Temoin();
    // Only a host received on the TCP link has its version checked. A mismatch stops the whole
    // link with that reason, unless the check itself has already led to this object's destruction.
    if (ASender == CommunicationTcp() && !VerifierVersionServeur(TypeVersion(AHost.VersionBase.Get()))) {
        if (!vivant)
            return false;
        TContexteDesactivation c;
        c.FMotif = TypeModeDeconnexionApplicatif::MDA_VersionsIncompatibles;
        Desactiver(c, true);
        return false;
    }
    // Ident 0 or the link's own ident means the host information is for the relay, and the
    // listener takes its profile. With another ident it is meant for one client and is passed down
    // to it.
    if (AIdent == 0 || AIdent == GetIdentConnexionDirecte()) {
        if (FPartenaire)
            FPartenaire->SetIdentProfilServeur(AHost.IdentProfilServeur);
    } else {
        const int32_t local = IdentConnexionCorrespondante(AIdent);
        if (local != 0 && GetTcpActif() && EcouteActive())
            FPartenaire->CommunicationTcp()->EnvoyerHostServeur(TCommunicationTcpServeur::AuClient(local), AHost);
    }
    // Set in both cases, so information meant for a client also changes this leg's profile;
    // TraiterDemandeLogin puts the listener's profile back before a login goes up.
    SetIdentProfilServeur(AHost.IdentProfilServeur);
    return TKorClient::SurReceptionHostServeur(ASender, AIdent, AAdresse, AHost);
}

void TKorClientRelais::SurCommunicationPrete(int32_t AIdentLocal, int32_t AIdentDirect)
{
    // The link's own ident concerns no client and is left to the base method. For local ident 7
    // and server ident 42, the client is sent 7, 0, 7, 42, 42.
    if (AIdentDirect != GetIdentConnexionDirecte() && GetTcpActif() && FPartenaire
        && IdentConnexionCorrespondante(AIdentDirect) != 0)
        // The client's direct ident is its local one, its data server's
        // ident its main-server one.
        FPartenaire->GetCommunicationTcpServeur()->EnvoyerIdentConnexion(AIdentLocal, 0, AIdentLocal, AIdentDirect,
                                                                        AIdentDirect);
    TKorClient::SurCommunicationPrete(AIdentLocal, AIdentDirect);
}

void TKorClientRelais::SurConnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                    int32_t AIdentConnexionServeur)
{
    // A link made again: nothing of before is at the main server.
    if (FPartenaire)
        FPartenaire->NoterLienPerdu();
    TKorClient::SurConnexion(ASender, AIdentConnexion, AIdentConnexionServeur);
}

void TKorClientRelais::SurDeconnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                      int32_t AIdentConnexionServeur)
{
    // What was at the main server is gone with the link.
    if (FPartenaire)
        FPartenaire->NoterLienPerdu();
    // The loss is noted above before this stop, because NoterLienPerdu does nothing once the
    // listener is inactive. Without the main server the listener has nothing to serve, so it stops
    // too.
    if (EcouteActive()) {
        TContexteDesactivation c;
        c.FMotif = TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur;
        FPartenaire->Desactiver(c, true);
    }
    TKorClient::SurDeconnexion(ASender, AIdentConnexion, AIdentConnexionServeur);
}

void TKorClientRelais::SurDeconnexionApplicatif(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                                TypeModeDeconnexionApplicatif ACause, double AParam)
{
    const auto vivant = FVie.Temoin();
    TKorClient::SurDeconnexionApplicatif(ASender, AIdentConnexion, ACause, AParam);
    if (!vivant)
        return;
    // Here the main server is ending the relay's own connection, so the link is closed and then
    // the listener. Other idents concern a single client.
    if (AIdentConnexion == 0 || AIdentConnexion == GetIdentConnexionDirecte()) {
        if (FPartenaire)
            FPartenaire->NoterLienPerdu();
        CommunicationTcp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        // Closing the link may have destroyed this object or its partner, so both are tested again
        // before the listener is stopped.
        if (vivant && FPartenaire) {
            TContexteDesactivation c;
            c.FMotif = TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur;
            FPartenaire->Desactiver(c, true);
        }
        return;
    }
    // Only the client concerned is told, with the main server's cause unchanged; the link and the
    // other clients go on.
    const int32_t local = IdentConnexionCorrespondante(AIdentConnexion);
    if (local != 0 && EcouteActive())
        FPartenaire->CommunicationTcp()->SignalerArretImminent(TCommunicationTcpServeur::AuClient(local), ACause, 0);
}

void TKorClientRelais::ReceptionReponseOrdreTcp(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                                const uint8_t* AParametre, uint32_t ATaille)
{
    // These are answers to the relay's own orders, which no client is waiting for.
    if (AInfosEchange.IdentConnexion == 0 || AInfosEchange.IdentConnexion == GetIdentConnexionDirecte()) {
        TKorClient::ReceptionReponseOrdreTcp(AInfosEchange, ANomOrdre, AParametre, ATaille);
        return;
    }
    const int32_t local = IdentConnexionCorrespondante(AInfosEchange.IdentConnexion);
    if (local != 0 && EcouteActive()) {
        TCommunicationTcpServeur* ecoute = FPartenaire->GetCommunicationTcpServeur();
        ecoute->RepondreOrdreReseau(TCommunicationTcpServeur::AuClient(local), ANomOrdre, AParametre, ATaille);
        ecoute->NoterReponseRecue(local, ATaille);
    } else {
        // The client has no row any more, but the answer still counts: the order that was waiting
        // at the main server must not stay pending in the flow policy.
        NoterReponse(AInfosEchange.IdentConnexion, ATaille);
    }
}

void TKorClientRelais::NoterReponse(int32_t AIdentServeur, uint32_t ATaille)
{
    if (!EcouteActive())
        return;
    TCommunicationTcpServeur* ecoute = FPartenaire->GetCommunicationTcpServeur();
    // Answered, the orders before it were read; its client gone, the policy
    // is told by the ident the main server gave it.
    const int32_t local = IdentConnexionCorrespondante(AIdentServeur);
    if (local != 0)
        ecoute->NoterReponseRecue(local, ATaille);
    else
        ecoute->NoterReponseSansClient(AIdentServeur, ATaille);
}

void TKorClientRelais::RetransmettreOrdre(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                          uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                                          const QByteArray& AParametre)
{
    if (!EcouteActive())
        return;
    // The ident received is the main server's. It is translated once here, for the kinds of
    // exchange that name a client.
    const int32_t local = IdentConnexionCorrespondante(AInfosEchange.IdentConnexion);
    TypeInfosEchange vers;
    switch (AInfosEchange.Genre) {
    case TypeGenreEchange::GE_Unique:
        if (local == 0)
            return;
        vers = TCommunicationTcpServeur::AuClient(local);
        break;
    // The excepted client may not be behind this relay, in which case local is 0. The order still
    // goes down, unlike for GE_Unique, where 0 leaves nobody to send to.
    case TypeGenreEchange::GE_TousConnectesSauf:
        vers = TCommunicationTcpServeur::ATousLesClientsConnectesSauf(local);
        break;
    case TypeGenreEchange::GE_TousLoguesSauf:
        vers = TCommunicationTcpServeur::ATousLesClientsLoguesSauf(local);
        break;
    // These kinds name no client, so the addressing needs no translation.
    case TypeGenreEchange::GE_TousConnectes:
    case TypeGenreEchange::GE_TousLogues:
    case TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee:
        vers = AInfosEchange;
        break;
    default:
        return;
    }
    QByteArray octets = AParametre;
    FPartenaire->CommunicationTcp()->EnvoyerOrdreReseau(vers, ANomOrdre, octets, AAutorisationsSpeciales,
                                                        AIdentifiantInterlocuteur);
}

void TKorClientRelais::RetransmettreReponse(uint32_t AOrdreId, int32_t AIdentServeur, const uint8_t* AParametre,
                                            uint32_t ATaille)
{
    if (!FPartenaire)
        return;
    // Noted before anything can return, so an answer that cannot be read, or whose client is gone,
    // still closes its order in the flow policy.
    NoterReponse(AIdentServeur, ATaille);
    TCommunicationTcpServeur* ecoute = FPartenaire->GetCommunicationTcpServeur();
    Cardinal n = 0;
    TypeClientIP c;
    if (!FPartenaire->TrouverClientConnecteAuRelais(AIdentServeur, n, c))
        return;
    const TypeInfosEchange vers = TCommunicationTcpServeur::AuClient(c.IdentConnexion);
    IBlackListageEvenements* liste = ecoute->FBlackListageClientServeur;
    const QString ip = AdresseIpTexte(c.Adresse);
    QString raison;
    if (AOrdreId == CM_REPONDRE_IDENTIFICATION) {
        TypeParametresReponseIdentification r;
        QByteArray challenge;
        if (!LireReponseIdentification(AParametre, ATaille, r, challenge, raison))
            return;
        // The row changes only on success. c is a copy of it, and the new values count only once
        // Modifier writes them back.
        if (r.Resultat == TypeResultatReponseLogin::LoginOk) {
            c.GenreUtilisateur = uint8_t(r.GenreUtilisateur);
            c.IdentUtilisateur = r.IdUtilisateur;
            c.IdentEtendu = r.IdEtendu;
            c.Login.FModeComparaison = r.ModeComparaisonLogin;
            c.MotDePasse.FModeComparaison = r.ModeComparaisonMotDePasse;
            c.LoginEtendu.FModeComparaison = r.ModeComparaisonLoginEtendu;
            c.MotDePasseEtendu.FModeComparaison = r.ModeComparaisonMotDePasseEtendu;
            ecoute->GetTableClientConnecte()->Modifier(n, c);
        }
        // There may be no list. When there is one, success and refusal are both recorded, the flag
        // telling them apart.
        if (liste)
            liste->EnregistrerResultatEvenement(QStringLiteral("Identification"), ip, c.Host,
                                                r.Resultat != TypeResultatReponseLogin::LoginOk,
                                                QStringLiteral("Identification"));
        // The identification answer goes down byte for byte, a refusal included.
        ecoute->EnvoyerOrdreRecord(vers, CM_REPONDRE_IDENTIFICATION, AParametre, ATaille);
    } else if (AOrdreId == CM_REPONDRE_AUTHENTIFICATION) {
        TypeParametresReponseAuthentification r;
        QByteArray cleCryptee;
        if (!LireReponseAuthentification(AParametre, ATaille, r, cleCryptee, raison))
            return;
        // The clear key is taken before the decoy replaces it in what the
        // client receives.
        const TypeChaineCourte60 cle = r.CleSessionEnClair.Get();
        // A copy is needed because RepondreAuthentification rewrites the answer in place, while
        // AParametre is read-only and still holds the received form.
        QByteArray reponse(reinterpret_cast<const char*>(AParametre), qsizetype(ATaille));
        if (!TIdentificationServeur::RepondreAuthentification(reponse, false, raison))
            return;
        const bool accepte = r.Resultat == TypeResultatReponseLogin::LoginOk;
        // A refusal is always recorded, a success only while the row is marked as having points to
        // recover. The mark is cleared below on success, so the next success is not recorded
        // again.
        if (liste && (!accepte || c.PointsBlackListageConnexionARecuperer))
            liste->EnregistrerResultatEvenement(QStringLiteral("Authentification"), ip, c.Host, !accepte,
                                                QStringLiteral("Authentification"));
        // Every refusal is passed down so that the client's wait ends.
        ecoute->EnvoyerOrdreRecord(vers, CM_REPONDRE_AUTHENTIFICATION, reponse.constData(),
                                   uint32_t(reponse.size()));
        // After a refusal the row stays as it was, with its mark, and no key is installed.
        if (!accepte)
            return;
        c.PointsBlackListageConnexionARecuperer = false;
        c.GenreUtilisateur = uint8_t(r.GenreUtilisateur);
        c.IdentUtilisateur = r.IdentUtilisateur;
        c.IdentEtendu = r.IdentEtendu;
        // The user fields set above exist only in the copy until Modifier, so if the key cannot be
        // installed the stored row never receives them.
        if (!InstallerCleSession(c.InfosFluxDonnees, cle)) {
            // No key to run the client's leg on: it is given up.
            ecoute->DeconnecterClient(c.IdentConnexion, TypeModeDeconnexionApplicatif::MDA_Aucun);
            return;
        }
        ecoute->GetTableClientConnecte()->Modifier(n, c);
    } else if (AOrdreId == CM_REPONDRE_LOGIN) {
        TypeReponseLogin r;
        if (!LireReponseLogin(AParametre, ATaille, r, raison))
            return;
        // The login answer is made anew for the client under its local ident, from the status and
        // the result, instead of being passed down as bytes.
        FPartenaire->RepondreLogin(c.IdentConnexion, r.Statut, r.Resultat);
        // The status is stored even when the login is refused; only a granted one also marks the
        // client as logged in with NoterLogue.
        c.Statut = r.Statut;
        ecoute->ModifierClientConnecteAvecNotifications(n, c, EstStatutAccorde(r.Statut));
        if (EstStatutAccorde(r.Statut))
            ecoute->NoterLogue(c.IdentConnexion);
    }
}

} // namespace sorv
