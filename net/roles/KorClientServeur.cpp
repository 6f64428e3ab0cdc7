/*
 * Wires one UDP and one TCP transport to an order exchange and to the role's own handlers and
 * multicast events. The constructor hooks the exchange and joins four users-base registries; the
 * transports come afterwards and are hooked as they are attached. An incoming order goes from a
 * transport hook to a subclass's routing, which can hand it to the general path and so to the
 * exchange; outgoing orders are readdressed, then passed to the exchange. Transport events reach
 * the single handler and then, with a few exceptions, the multicast listeners. Since a handler may
 * free the role, a life witness taken beforehand decides whether members may still be touched.
 */
#include "net/roles/KorClientServeur.h"

#include "net/orders/Interlocuteurs.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TKorClientServeur, TObjetInterfacable, nullptr, nullptr)

TKorClientServeur::TKorClientServeur(bool AAvecOrdresEnAttente)
    : TObjetInterfacable(false), FEchange(std::make_unique<TEchangeOrdresReseau>(AAvecOrdresEnAttente))
{
    // The handler is looked up when the error occurs, so one installed long after construction is
    // still used, and with none the message is dropped.
    FEchange->SetSurErreur([this](const QString& m) {
        if (FSurErreur)
            FSurErreur(m);
    });
    // The exchange receives a null window when the role is ending or AvecFenetreAttente says no,
    // so null is an ordinary answer here. Both calls are virtual and happen after construction,
    // which lets a subclass supply its own window.
    FEchange->SetCreerFenetreAttente([this] {
        IPtr<IFichePatienceVcl> f;
        if (FVie.Vivant() && AvecFenetreAttente())
            CreerFenetreAttente(f);
        return f;
    });
    // Skipped once destruction has begun: by the time the base destructor runs, the subclass part
    // that overrides AvantEnvoiSynchrone is already gone.
    FEchange->SetAvantEnvoiSynchrone([this] {
        if (FVie.Vivant())
            AvantEnvoiSynchrone();
    });
    FEchange->SetApresEnvoiSynchrone([this] {
        if (FVie.Vivant())
            ApresEnvoiSynchrone();
    });
    // An order that asks is told which role received it and from where.
    FEchange->SetInformerOrdre([this](TOrdreReseau* o) {
        // The cast looks at the object's real type, so an order that does not implement the
        // interface gives null and is left untouched.
        if (auto* infos = dynamic_cast<IInfosEmetteurOrdre*>(o)) {
            infos->SetCommuniquant(this);
            // The address is the one TraiterOrdreReseauTcp or TraiterOrdreReseauUdp stored just
            // before handing the order on. An order that reaches TraiterOrdreReseau directly would
            // be told the previous sender.
            infos->SetAdresseEmetteur(FAdresseEmetteur);
        }
    });
    FEchange->SetAvantTraitementRole([this](TOrdreReseau* o) { AvantTraitementOrdre(o); });
    FEchange->SetApresTraitementRole([this](TOrdreReseau* o) { ApresTraitementOrdre(o); });
    // Each registration is an object and method pair. The destructor builds the same four pairs
    // again to withdraw them, so a registration added here needs its counterpart there, otherwise
    // the registry would keep calling a destroyed role.
    AjouterNotifierChangementUtilisateurs(
        TypeNotifierChangementUtilisateurs(this, &TKorClientServeur::SurChangementUtilisateurs));
    AjouterNotifierChangementGroupesUtilisateurs(
        TypeNotifierChangementGroupesUtilisateurs(this, &TKorClientServeur::SurChangementGroupesUtilisateurs));
    AjouterNotifierChangementProfilsServeurs(
        TypeNotifierChangementProfilsServeurs(this, &TKorClientServeur::SurChangementProfilsServeurs));
    AjouterNotifierChangementAffectationsUtilisateurs(TypeNotifierChangementAffectationsUtilisateurs(
        this, &TKorClientServeur::SurChangementAffectationsUtilisateurs));
}

TKorClientServeur::~TKorClientServeur()
{
    // Must come first: from here on the hooks that test FVie return without calling into the role,
    // even though the steps below close transports and can still trigger events.
    FVie.Terminer();
    RetirerNotifierChangementUtilisateurs(
        TypeNotifierChangementUtilisateurs(this, &TKorClientServeur::SurChangementUtilisateurs));
    RetirerNotifierChangementGroupesUtilisateurs(
        TypeNotifierChangementGroupesUtilisateurs(this, &TKorClientServeur::SurChangementGroupesUtilisateurs));
    RetirerNotifierChangementProfilsServeurs(
        TypeNotifierChangementProfilsServeurs(this, &TKorClientServeur::SurChangementProfilsServeurs));
    RetirerNotifierChangementAffectationsUtilisateurs(TypeNotifierChangementAffectationsUtilisateurs(
        this, &TKorClientServeur::SurChangementAffectationsUtilisateurs));
    // The exchange goes first: a synchronous wait still running ends there.
    FEchange->Interrompre();
    if (FCommunicationUdp)
        FCommunicationUdp->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, false);
    if (FCommunicationTcp) {
        // The deactivation hook calls SurDesactivationTcp without testing FVie, so it is removed
        // before the close. Otherwise closing would run the owner's handler and publish an event
        // from a role being destroyed.
        FCommunicationTcp->SetSurDesactivation(nullptr);
        FCommunicationTcp->SetSurDeconnexion(nullptr);
        FCommunicationTcp->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, false);
    }
    // The exchange holds raw pointers to both transports and is therefore released before them.
    // The explicit resets also matter because members die in reverse order of declaration: left to
    // that, the handlers and the event manager would disappear before the transports whose hooks
    // refer to them.
    FEchange.reset();
    FCommunicationUdp.reset();
    FCommunicationTcp.reset();
}

// Takes ownership; the argument must not be null, since the hooks are set on it straight away.
void TKorClientServeur::SetCommunicationUdp(std::unique_ptr<TCommunicationUdp> ACommunication)
{
    FCommunicationUdp = std::move(ACommunication);
    // Slot 0 is UDP and slot 1 is TCP, the same numbers that the receiving path passes as
    // AProtocole. The exchange only borrows the pointer.
    FEchange->SetTransport(0, FCommunicationUdp.get());
    BrancherEvenementsUdp();
}

// Identity, ports and connection mode set before this call are not replayed on the new transport,
// so attach the transport first and configure it afterwards.
void TKorClientServeur::SetCommunicationTcp(std::unique_ptr<TCommunicationTcp> ACommunication)
{
    FCommunicationTcp = std::move(ACommunication);
    FEchange->SetTransport(1, FCommunicationTcp.get());
    BrancherEvenementsTcp();
}

// Every handler below may run after a handler freed the role: each checks
// the flag once the single handler has run.
void TKorClientServeur::BrancherEvenementsUdp()
{
    TCommunicationUdp* udp = FCommunicationUdp.get();
    udp->SetSurActivation([this](TCommunicationIp* s) {
        // The witness is a local of the lambda, so it can still be read after the handler has
        // destroyed the role, when reading FVie itself would be invalid.
        const auto vivant = FVie.Temoin();
        if (FSurActivationUdp)
            FSurActivationUdp(s);
        if (vivant)
            Publier<TEvenementChangementActivationUdp>(true);
    });
    udp->SetSurDesactivation([this](TCommunicationIp* s) {
        const auto vivant = FVie.Temoin();
        if (FSurDesactivationUdp)
            FSurDesactivationUdp(s);
        if (vivant)
            Publier<TEvenementChangementActivationUdp>(false);
    });
    // An order that arrives while the role is ending is dropped. The call goes to the subclass,
    // which decides by the addressing whether to process or route it.
    udp->SetExecuterOrdreReseau([this](TCommunicationIp*, const sockaddr_in& a, const TypeInfosEchange& i,
                                       const QString& n, uint32_t aut, int32_t id, const QByteArray& p) {
        if (FVie.Vivant())
            ExecuterOrdreReseauUdp(a, i, n, aut, id, p);
    });
    udp->SetOnReceptionReponseOrdre([this](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                           uint32_t t) {
        if (FVie.Vivant())
            ReceptionReponseOrdreUdp(i, n, p, t);
    });
}

void TKorClientServeur::BrancherEvenementsTcp()
{
    TCommunicationTcp* tcp = FCommunicationTcp.get();
    tcp->SetSurActivation([this](TCommunicationIp* s) {
        const auto vivant = FVie.Temoin();
        if (FSurActivationTcp)
            FSurActivationTcp(s);
        if (vivant)
            Publier<TEvenementChangementActivationTcp>(true);
    });
    // The work is in a virtual method so that a subclass can extend it, and that method takes its
    // own witness.
    tcp->SetSurDesactivation([this](TCommunicationIp* s) { SurDesactivationTcp(s); });
    tcp->SetSurConnexion([this](TCommunicationTcp* s, int32_t a, int32_t b) {
        if (FVie.Vivant())
            SurConnexion(s, a, b);
    });
    tcp->SetSurDeconnexion([this](TCommunicationTcp* s, int32_t a, int32_t b) {
        if (FVie.Vivant())
            SurDeconnexion(s, a, b);
    });
    tcp->SetSurCommunicationPrete([this](int32_t a, int32_t b) {
        if (FVie.Vivant())
            SurCommunicationPrete(a, b);
    });
    tcp->SetOnDeconnexionApplicatif([this](TCommunicationTcp* s, int32_t a, TypeModeDeconnexionApplicatif c,
                                           double p) {
        if (FVie.Vivant())
            SurDeconnexionApplicatif(s, a, c, p);
    });
    tcp->SetSurSuppressionInfosDistant([this](int32_t a, int32_t b) {
        if (FVie.Vivant())
            SurSuppressionInfosDistant(a, b);
    });
    tcp->SetSurErreurSocket([this](TCommunicationTcp* s, QAbstractSocket* so, TypeErreurEvenement e, int32_t& c) {
        // The host is the peer name, or the peer address when the name is empty, or an empty text
        // without a socket. It is worked out before the handler runs, because the handler may free
        // the role and the socket with it.
        const QString hote = so ? so->peerName().isEmpty() ? so->peerAddress().toString() : so->peerName()
                                : QString();
        const auto vivant = FVie.Temoin();
        // The code is passed by reference: if the handler changes it, say from 10054 to 0, the
        // event published next carries 0.
        if (FSurErreurSocket)
            FSurErreurSocket(s, so, e, c);
        if (vivant)
            Publier<TEvenementErreurSocketTCP>(e, c, hote);
    });
    tcp->SetExecuterOrdreReseau([this](TCommunicationIp*, const sockaddr_in& a, const TypeInfosEchange& i,
                                       const QString& n, uint32_t aut, int32_t id, const QByteArray& p) {
        if (FVie.Vivant())
            ExecuterOrdreReseauTcp(a, i, n, aut, id, p);
    });
    tcp->SetOnReceptionReponseOrdre([this](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                           uint32_t t) {
        if (FVie.Vivant())
            ReceptionReponseOrdreTcp(i, n, p, t);
    });
    // A synchronous send that waits on a link lost ends then, not at the
    // close, which waits behind the frame whose handler sent it.
    tcp->SetSurPerteLien([this](TCommunicationTcp*) {
        // Only a send that is waiting is cut short here. Orders pending without a wait are left
        // for SurDeconnexion, which also checks their number.
        if (FVie.Vivant() && FEchange->EnvoiEnCours())
            FEchange->Interrompre();
    });
}

void TKorClientServeur::SurDesactivationTcp(TCommunicationIp* ASender)
{
    // A synchronous send that waits ends at once, finding no answer.
    FEchange->Interrompre();
    const auto vivant = FVie.Temoin();
    if (FSurDesactivationTcp)
        FSurDesactivationTcp(ASender);
    if (vivant)
        Publier<TEvenementChangementActivationTcp>(false);
}

void TKorClientServeur::SurConnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                     int32_t AIdentConnexionServeur)
{
    // The handler runs before the listeners, so whatever the owner sets up for the connection is
    // in place when they are told.
    const auto vivant = FVie.Temoin();
    if (FSurConnexion)
        FSurConnexion(ASender, AIdentConnexion, AIdentConnexionServeur);
    if (vivant)
        Publier<TEvenementConnexionServeur>(true, AIdentConnexion, AIdentConnexionServeur);
}

void TKorClientServeur::SurDeconnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                       int32_t AIdentConnexionServeur)
{
    // Answers still expected can no longer come over the closed connection, so the exchange is
    // interrupted before anyone is told. With nothing pending and no send under way it is left
    // alone.
    if (FEchange->NombreOrdresEnAttente() > 0 || FEchange->EnvoiEnCours())
        FEchange->Interrompre();
    const auto vivant = FVie.Temoin();
    if (FSurDeconnexion)
        FSurDeconnexion(ASender, AIdentConnexion, AIdentConnexionServeur);
    if (vivant)
        Publier<TEvenementDeconnexionServeur>(false, AIdentConnexion, AIdentConnexionServeur);
}

void TKorClientServeur::SurDeconnexionApplicatif(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                                 TypeModeDeconnexionApplicatif ACause, double AParam)
{
    const auto vivant = FVie.Temoin();
    if (FSurDeconnexionApplicatif)
        FSurDeconnexionApplicatif(ASender, AIdentConnexion, ACause, AParam);
    if (vivant)
        Publier<TEvenementDeconnexionApplicatif>(AIdentConnexion, ACause, AParam);
}

// Three steps in a fixed order: listeners learn the identifiers, the owner's handler runs, then
// listeners learn that the link is ready. The handler gets only the direct identifier, while both
// events carry the two.
void TKorClientServeur::SurCommunicationPrete(int32_t AIdentLocal, int32_t AIdentDirect)
{
    const auto vivant = FVie.Temoin();
    Publier<TEvenementIdentConnexionAttribue>(AIdentLocal, AIdentDirect);
    // Listeners of the first event may also free the role, hence the test before the handler is
    // even looked at, and again before the last event.
    if (vivant && FSurCommunicationPrete)
        FSurCommunicationPrete(AIdentDirect);
    if (vivant)
        Publier<TEvenementCommunicationTcpPrete>(AIdentLocal, AIdentDirect);
}

void TKorClientServeur::SignalerChangementActivation(TypeEvenementChangementActivation AGenre, bool AActive)
{
    Publier<TEvenementChangementActivation>(AGenre, AActive);
}

// The four users-base notifications work alike: the handler gets the command and the identifier,
// then one shared event type is published with the table kind added, so a listener to all four
// tables needs a single subscription. The row pointer is not passed on to either.
void TKorClientServeur::SurChangementProfilsServeurs(TypeGenreModifBU ACommande, uint32_t AIdent, TXiProfilServeur*)
{
    if (FSurChangementProfilsServeurs)
        FSurChangementProfilsServeurs(ACommande, AIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_ProfilServeur, ACommande, AIdent);
}

void TKorClientServeur::SurChangementUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent, TXiUtilisateur*)
{
    if (FSurChangementUtilisateurs)
        FSurChangementUtilisateurs(ACommande, AIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_Utilisateur, ACommande, AIdent);
}

void TKorClientServeur::SurChangementGroupesUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent,
                                                         TXiGroupeUtilisateurs*)
{
    if (FSurChangementGroupesUtilisateurs)
        FSurChangementGroupesUtilisateurs(ACommande, AIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_GroupeUtilisateurs, ACommande, AIdent);
}

void TKorClientServeur::SurChangementAffectationsUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent,
                                                              TXiAffectationUtilisateur*)
{
    if (FSurChangementAffectationsUtilisateurs)
        FSurChangementAffectationsUtilisateurs(ACommande, AIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_AffectationUtilisateur, ACommande, AIdent);
}

// The transport hook is wired for all roles, but the base has nothing to do; a subclass that keeps
// data per connection can override this to drop it.
void TKorClientServeur::SurSuppressionInfosDistant(int32_t, int32_t) {}

void TKorClientServeur::ReceptionReponseOrdreTcp(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                                 const uint8_t* AParametre, uint32_t ATaille)
{
    // TCP and UDP answers go to the same exchange without naming their transport, so matching an
    // answer can rely only on its addressing, name and content.
    FEchange->ReceptionReponseOrdre(AInfosEchange, ANomOrdre, AParametre, ATaille);
}

void TKorClientServeur::ReceptionReponseOrdreUdp(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                                 const uint8_t* AParametre, uint32_t ATaille)
{
    FEchange->ReceptionReponseOrdre(AInfosEchange, ANomOrdre, AParametre, ATaille);
}

IPtr<IInterlocuteur> TKorClientServeur::TrouverInterlocuteur(int32_t AIdentifiant) const
{
    return FEchange->TrouverInterlocuteur(AIdentifiant);
}

bool TKorClientServeur::ClasseOrdreConnue(const QString& ANomOrdre)
{
    return ClasseOrdreRecu(ANomOrdre) != nullptr;
}

// Tries the subclass first, then the interlocutor. True means the order was taken in charge here,
// not that it succeeded; false means nothing was executed and the caller may still forward it.
bool TKorClientServeur::TraiterOrdreReseau(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                           const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                           int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    // The class is null when the name is not a registered order, so an override of
    // TraiterOrdreSpecifique must accept null.
    if (TraiterOrdreSpecifique(ClasseOrdreRecu(ANomOrdre), AProtocole, AParametre, AAutorisationsSpeciales,
                               AIdentifiantInterlocuteur, ANomOrdre, AInfosEchange))
        return true;
    // This check precedes any execution: an order for an interlocutor unknown here has to stay
    // untouched so that it can be sent on.
    if (!TrouverInterlocuteur(AIdentifiantInterlocuteur))
        return false;
    FEchange->ExecuterOrdreReseau(AProtocole, AInfosEchange, ANomOrdre, AAutorisationsSpeciales,
                                  AIdentifiantInterlocuteur, AParametre);
    return true;
}

bool TKorClientServeur::TraiterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                              const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                              int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    // Stored before processing because the exchange's inform hook reads it. One field serves both
    // transports and holds the latest sender.
    FAdresseEmetteur = AAdresse;
    return TraiterOrdreReseau(1, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              AParametre);
}

bool TKorClientServeur::TraiterOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                              const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                              int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    FAdresseEmetteur = AAdresse;
    return TraiterOrdreReseau(0, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              AParametre);
}

void TKorClientServeur::EnvoyerOrdreReseauSynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                                    TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                                    IPtr<IResultat>& AResultat)
{
    // AdresserEnvoi lets a role rewrite the destination by protocol; the base returns the
    // addressing unchanged. The caller's own AInfosEchange is never modified.
    FEchange->EnvoyerOrdreReseauSynchrone(AProtocole, AdresserEnvoi(AProtocole, AInfosEchange), AOrdre, AAutorisationsSpeciales, AResultat);
}

void TKorClientServeur::EnvoyerOrdreReseauAsynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                                     TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                                     IPtr<IResultat>& AResultat)
{
    FEchange->EnvoyerOrdreReseauAsynchrone(AProtocole, AdresserEnvoi(AProtocole, AInfosEchange), AOrdre, AAutorisationsSpeciales, AResultat);
}

// The value is kept by the role but copied only to transports attached at this moment, so call it
// after they are set.
void TKorClientServeur::SetGenreApplication(TypeGenreProcess AGenre)
{
    FGenreProcess = AGenre;
    // The casts give both pointers the common base type that the braced list requires; a missing
    // transport stays null and is skipped.
    for (TCommunicationIp* t : {static_cast<TCommunicationIp*>(FCommunicationUdp.get()),
                                static_cast<TCommunicationIp*>(FCommunicationTcp.get())})
        if (t)
            t->FGenreApplication = AGenre;
}

void TKorClientServeur::SetGenreProduit(TypeProduitKorvane AGenre)
{
    FGenreProduit = AGenre;
    for (TCommunicationIp* t : {static_cast<TCommunicationIp*>(FCommunicationUdp.get()),
                                static_cast<TCommunicationIp*>(FCommunicationTcp.get())})
        if (t)
            t->FGenreProduit = AGenre;
}

void TKorClientServeur::SetNomApplication(const QString& ANom)
{
    // The role and its transports hold the same cut text: "ServeurPrincipal" becomes "ServeurPri".
    FNomApplication = ANom.left(10);
    for (TCommunicationIp* t : {static_cast<TCommunicationIp*>(FCommunicationUdp.get()),
                                static_cast<TCommunicationIp*>(FCommunicationTcp.get())})
        if (t)
            t->FNomApplication = FNomApplication;
}

void TKorClientServeur::SetKeepAlive(bool AValeur)
{
    // Without a TCP transport the request is lost, as the role keeps no copy to apply later.
    if (FCommunicationTcp)
        FCommunicationTcp->SetKeepAlive(AValeur);
}

TypeModeConnexion TKorClientServeur::GetModeConnexion() const
{
    // The mode lives only in the transport. Without one the answer is client-server, even after a
    // call to SetModeConnexion, which then has no effect.
    return FCommunicationTcp ? FCommunicationTcp->FModeConnexion : TypeModeConnexion::MC_ClientServeur;
}

void TKorClientServeur::SetModeConnexion(TypeModeConnexion AMode)
{
    if (FCommunicationTcp)
        FCommunicationTcp->FModeConnexion = AMode;
}

// These accessors work directly on one end of one transport and do not touch the default ports,
// unlike SetPortDuRole. Without the transport a read gives an empty text and a write does nothing.
QString TKorClientServeur::GetPortUdpLocal() const { return FCommunicationUdp ? FCommunicationUdp->FPortLocal : QString(); }
void TKorClientServeur::SetPortUdpLocal(const QString& APort)
{
    if (FCommunicationUdp)
        FCommunicationUdp->FPortLocal = APort;
}
void TKorClientServeur::SetPortUdpDistant(const QString& APort)
{
    if (FCommunicationUdp)
        FCommunicationUdp->FPortDistant = APort;
}
QString TKorClientServeur::GetPortTcpLocal() const { return FCommunicationTcp ? FCommunicationTcp->FPortLocal : QString(); }
void TKorClientServeur::SetPortTcpLocal(const QString& APort)
{
    if (FCommunicationTcp)
        FCommunicationTcp->FPortLocal = APort;
}
void TKorClientServeur::SetPortTcpDistant(const QString& APort)
{
    if (FCommunicationTcp)
        FCommunicationTcp->FPortDistant = APort;
}

void TKorClientServeur::SetIdentProfilServeur(uint32_t AIdent)
{
    // Stored before the virtual call, so an override that reads GetIdentProfilServeur sees the new
    // value. The call is made even when the identifier has not changed.
    FIdentProfilServeur = AIdent;
    SurChangementIdentProfilServeur(AIdent);
}

void TKorClientServeur::RetenirPortParDefaut(bool AUdp, const QString& APort)
{
    QString& d = AUdp ? FPortUdpDefaut : FPortTcpDefaut;
    // An empty port leaves the default empty, so the next non-empty one is still taken; after that
    // the default never changes.
    if (d.isEmpty())
        d = APort;
}

void TKorClientServeur::InitialiserPorts()
{
    for (TCommunicationIp* t : {static_cast<TCommunicationIp*>(FCommunicationUdp.get()),
                                static_cast<TCommunicationIp*>(FCommunicationTcp.get())})
        if (t)
            t->FPortLocal = t->FPortDistant = QStringLiteral("0");
}

// Returns a reference into the transport, valid only as long as that transport lives. The
// transport must already be attached, since its pointer is not tested.
QString& TKorClientServeur::PortDuRole(bool AUdp, TypeCotePorts ACote)
{
    TCommunicationIp* t = AUdp ? static_cast<TCommunicationIp*>(FCommunicationUdp.get())
                               : static_cast<TCommunicationIp*>(FCommunicationTcp.get());
    return ACote == TypeCotePorts::Distant ? t->FPortDistant : t->FPortLocal;
}

void TKorClientServeur::SetPortDuRole(bool AUdp, TypeCotePorts ACote, const QString& APort)
{
    // With ports "5000" then "6000" set on the same end, the transport ends up with "6000" while
    // the default stays "5000", which is what InitialiserPortsDuRole restores.
    RetenirPortParDefaut(AUdp, APort);
    PortDuRole(AUdp, ACote) = APort;
}

void TKorClientServeur::InitialiserPortsDuRole(TypeCotePorts ACote)
{
    // The qualified name bypasses virtual dispatch: a subclass whose InitialiserPorts calls this
    // method would otherwise recurse without end.
    TKorClientServeur::InitialiserPorts();
    // For a remote end with a UDP default of "5000" and no TCP default, UDP gets remote "5000" and
    // local "0", and TCP keeps "0" at both ends.
    for (const bool udp : {true, false})
        if (!PortParDefaut(udp).isEmpty())
            PortDuRole(udp, ACote) = PortParDefaut(udp);
}

bool TKorClientServeur::RequeteActivation()
{
    // Without a handler the first test already accepts, so the handler is called only when there
    // is one.
    if (!FSurRequeteActivation || FSurRequeteActivation(this))
        return true;
    Publier<TEvenementRefusActivation>();
    return false;
}

void TKorClientServeur::Desactiver(const TContexteDesactivation& AContexte, bool AForcer)
{
    // Activity is sampled once for both protocols. If no concerned transport is active the method
    // returns before any query or event, so a repeated call is silent.
    const bool udp = AContexte.ConcerneProtocole(TypeDefinitionProtocole::UDP) && GetUdpActif();
    const bool tcp = AContexte.ConcerneProtocole(TypeDefinitionProtocole::TCP) && GetTcpActif();
    if (!udp && !tcp)
        return;
    // The query's listeners, the deactivation events and the handlers run by each close may all
    // free the role, so the witness is tested again before each later step.
    const auto vivant = FVie.Temoin();
    if (!AForcer) {
        bool autoriser = true;
        // Passed by reference, so a listener cancels by setting it to false; with no listener it
        // stays true. Nothing has been closed or announced yet at this point.
        Publier<TEvenementQueryDesactivation>(AContexte, autoriser);
        if (!autoriser || !vivant)
            return;
    }
    // The Pre event is sent only once the closing is decided, so a cancelled request produces
    // neither Pre nor Post. Post follows when the role has survived the closing.
    SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Pre, false);
    if (udp && vivant)
        FCommunicationUdp->Desactiver(AContexte.FMotif, true);
    if (tcp && vivant)
        FCommunicationTcp->Desactiver(AContexte.FMotif, true);
    if (vivant)
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Post, false);
}

void TKorClientServeur::SignalerArretImminent(const TypeInfosEchange& AInfosEchange,
                                              TypeModeDeconnexionApplicatif AMode)
{
    // Only TCP peers are warned; a role without a TCP transport does nothing here.
    if (FCommunicationTcp)
        FCommunicationTcp->SignalerArretImminent(AInfosEchange, AMode, 0);
}

} // namespace sorv
