#include "net/roles/KorClientServeur.h"

#include "net/orders/Interlocuteurs.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TKorClientServeur, TObjetInterfacable, nullptr, nullptr)

TKorClientServeur::TKorClientServeur(bool AAvecOrdresEnAttente)
    : TObjetInterfacable(false), FEchange(std::make_unique<TEchangeOrdresReseau>(AAvecOrdresEnAttente))
{
    FEchange->FSurErreur = [this](const QString& m) {
        if (FSurErreur)
            FSurErreur(m);
    };
    FEchange->FCreerFenetreAttente = [this] {
        IPtr<IFichePatienceVcl> f;
        if (*FVivant && AvecFenetreAttente())
            CreerFenetreAttente(f);
        return f;
    };
    FEchange->FAvantEnvoiSynchrone = [this] {
        if (*FVivant)
            AvantEnvoiSynchrone();
    };
    FEchange->FApresEnvoiSynchrone = [this] {
        if (*FVivant)
            ApresEnvoiSynchrone();
    };
    // An order that asks is told which role received it and from where.
    FEchange->FInformerOrdre = [this](TOrdreReseau* o) {
        if (auto* infos = dynamic_cast<IInfosEmetteurOrdre*>(o)) {
            infos->SetCommuniquant(this);
            infos->SetAdresseEmetteur(FAdresseEmetteur);
        }
    };
    FEchange->FAvantTraitementRole = [this](TOrdreReseau* o) { AvantTraitementOrdre(o); };
    FEchange->FApresTraitementRole = [this](TOrdreReseau* o) { ApresTraitementOrdre(o); };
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
    *FVivant = false;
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
        FCommunicationTcp->FSurDesactivation = nullptr;
        FCommunicationTcp->FSurDeconnexion = nullptr;
        FCommunicationTcp->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, false);
    }
    FEchange.reset();
    FCommunicationUdp.reset();
    FCommunicationTcp.reset();
}

void TKorClientServeur::SetCommunicationUdp(std::unique_ptr<TCommunicationUdp> ACommunication)
{
    FCommunicationUdp = std::move(ACommunication);
    FEchange->SetTransport(0, FCommunicationUdp.get());
    BrancherEvenementsUdp();
}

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
    udp->FSurActivation = [this](TCommunicationIp* s) {
        const std::shared_ptr<bool> vivant = FVivant;
        if (FSurActivationUdp)
            FSurActivationUdp(s);
        if (*vivant)
            Publier<TEvenementChangementActivationUdp>(true);
    };
    udp->FSurDesactivation = [this](TCommunicationIp* s) {
        const std::shared_ptr<bool> vivant = FVivant;
        if (FSurDesactivationUdp)
            FSurDesactivationUdp(s);
        if (*vivant)
            Publier<TEvenementChangementActivationUdp>(false);
    };
    udp->FExecuterOrdreReseau = [this](TCommunicationIp*, const sockaddr_in& a, const TypeInfosEchange& i,
                                       const QString& n, uint32_t aut, int32_t id, const QByteArray& p) {
        if (*FVivant)
            ExecuterOrdreReseauUdp(a, i, n, aut, id, p);
    };
    udp->FOnReceptionReponseOrdre = [this](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                           uint32_t t) {
        if (*FVivant)
            ReceptionReponseOrdreUdp(i, n, p, t);
    };
}

void TKorClientServeur::BrancherEvenementsTcp()
{
    TCommunicationTcp* tcp = FCommunicationTcp.get();
    tcp->FSurActivation = [this](TCommunicationIp* s) {
        const std::shared_ptr<bool> vivant = FVivant;
        if (FSurActivationTcp)
            FSurActivationTcp(s);
        if (*vivant)
            Publier<TEvenementChangementActivationTcp>(true);
    };
    tcp->FSurDesactivation = [this](TCommunicationIp* s) { SurDesactivationTcp(s); };
    tcp->FSurConnexion = [this](TCommunicationTcp* s, int32_t a, int32_t b) {
        if (*FVivant)
            SurConnexion(s, a, b);
    };
    tcp->FSurDeconnexion = [this](TCommunicationTcp* s, int32_t a, int32_t b) {
        if (*FVivant)
            SurDeconnexion(s, a, b);
    };
    tcp->FSurCommunicationPrete = [this](int32_t a, int32_t b) {
        if (*FVivant)
            SurCommunicationPrete(a, b);
    };
    tcp->FOnDeconnexionApplicatif = [this](TCommunicationTcp* s, int32_t a, TypeModeDeconnexionApplicatif c,
                                           double p) {
        if (*FVivant)
            SurDeconnexionApplicatif(s, a, c, p);
    };
    tcp->FSurSuppressionInfosDistant = [this](int32_t a, int32_t b) {
        if (*FVivant)
            SurSuppressionInfosDistant(a, b);
    };
    tcp->FSurErreurSocket = [this](TCommunicationTcp* s, QAbstractSocket* so, TypeErreurEvenement e, int32_t& c) {
        const QString hote = so ? so->peerName().isEmpty() ? so->peerAddress().toString() : so->peerName()
                                : QString();
        const std::shared_ptr<bool> vivant = FVivant;
        if (FSurErreurSocket)
            FSurErreurSocket(s, so, e, c);
        if (*vivant)
            Publier<TEvenementErreurSocketTCP>(e, c, hote);
    };
    tcp->FSurOrdreReseauRefuse = [this](TCommunicationTcp*, const TypeInfosEchange& i, const QString&,
                                        const QByteArray& o) { FEchange->RefuserOrdreReseau(1, i.IdentConnexion, o); };
    tcp->FExecuterOrdreReseau = [this](TCommunicationIp*, const sockaddr_in& a, const TypeInfosEchange& i,
                                       const QString& n, uint32_t aut, int32_t id, const QByteArray& p) {
        if (*FVivant)
            ExecuterOrdreReseauTcp(a, i, n, aut, id, p);
    };
    tcp->FOnReceptionReponseOrdre = [this](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                           uint32_t t) {
        if (*FVivant)
            ReceptionReponseOrdreTcp(i, n, p, t);
    };
    FEchange->FSurTraitementOrdreReseauAutorise = [this](int32_t c, const QString& n, uint32_t a, int32_t i) {
        return *FVivant && AutoriserOrdreRecu(c, n, a, i);
    };
}

void TKorClientServeur::SurDesactivationTcp(TCommunicationIp* aSender)
{
    // A synchronous send that waits ends at once, finding no answer.
    FEchange->Interrompre();
    const std::shared_ptr<bool> vivant = FVivant;
    if (FSurDesactivationTcp)
        FSurDesactivationTcp(aSender);
    if (*vivant)
        Publier<TEvenementChangementActivationTcp>(false);
}

void TKorClientServeur::SurConnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                     int32_t aIdentConnexionServeur)
{
    const std::shared_ptr<bool> vivant = FVivant;
    if (FSurConnexion)
        FSurConnexion(aSender, aIdentConnexion, aIdentConnexionServeur);
    if (*vivant)
        Publier<TEvenementConnexionServeur>(true, aIdentConnexion, aIdentConnexionServeur);
}

void TKorClientServeur::SurDeconnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                       int32_t aIdentConnexionServeur)
{
    if (FEchange->NombreOrdresEnAttente() > 0 || FEchange->EnvoiEnCours())
        FEchange->Interrompre();
    const std::shared_ptr<bool> vivant = FVivant;
    if (FSurDeconnexion)
        FSurDeconnexion(aSender, aIdentConnexion, aIdentConnexionServeur);
    if (*vivant)
        Publier<TEvenementDeconnexionServeur>(false, aIdentConnexion, aIdentConnexionServeur);
}

void TKorClientServeur::SurDeconnexionApplicatif(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                                 TypeModeDeconnexionApplicatif aCause, double aParam)
{
    const std::shared_ptr<bool> vivant = FVivant;
    if (FSurDeconnexionApplicatif)
        FSurDeconnexionApplicatif(aSender, aIdentConnexion, aCause, aParam);
    if (*vivant)
        Publier<TEvenementDeconnexionApplicatif>(aIdentConnexion, aCause, aParam);
}

void TKorClientServeur::SurCommunicationPrete(int32_t aIdentLocal, int32_t aIdentDirect)
{
    const std::shared_ptr<bool> vivant = FVivant;
    Publier<TEvenementIdentConnexionAttribue>(aIdentLocal, aIdentDirect);
    if (*vivant && FSurCommunicationPrete)
        FSurCommunicationPrete(aIdentDirect);
    if (*vivant)
        Publier<TEvenementCommunicationTcpPrete>(aIdentLocal, aIdentDirect);
}

void TKorClientServeur::SignalerChangementActivation(TypeEvenementChangementActivation AGenre, bool AActive)
{
    Publier<TEvenementChangementActivation>(AGenre, AActive);
}

void TKorClientServeur::SurChangementProfilsServeurs(TypeGenreModifBU aCommande, uint32_t aIdent, TXiProfilServeur*)
{
    if (FSurChangementProfilsServeurs)
        FSurChangementProfilsServeurs(aCommande, aIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_ProfilServeur, aCommande, aIdent);
}

void TKorClientServeur::SurChangementUtilisateurs(TypeGenreModifBU aCommande, uint32_t aIdent, TXiUtilisateur*)
{
    if (FSurChangementUtilisateurs)
        FSurChangementUtilisateurs(aCommande, aIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_Utilisateur, aCommande, aIdent);
}

void TKorClientServeur::SurChangementGroupesUtilisateurs(TypeGenreModifBU aCommande, uint32_t aIdent,
                                                         TXiGroupeUtilisateurs*)
{
    if (FSurChangementGroupesUtilisateurs)
        FSurChangementGroupesUtilisateurs(aCommande, aIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_GroupeUtilisateurs, aCommande, aIdent);
}

void TKorClientServeur::SurChangementAffectationsUtilisateurs(TypeGenreModifBU aCommande, uint32_t aIdent,
                                                              TXiAffectationUtilisateur*)
{
    if (FSurChangementAffectationsUtilisateurs)
        FSurChangementAffectationsUtilisateurs(aCommande, aIdent);
    Publier<TEvenementChangementBaseUtilisateurs>(TypeGenreTableBU::GT_AffectationUtilisateur, aCommande, aIdent);
}

void TKorClientServeur::SurSuppressionInfosDistant(int32_t, int32_t) {}

void TKorClientServeur::ReceptionReponseOrdreTcp(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                                                 const uint8_t* aParametre, uint32_t aTaille)
{
    FEchange->ReceptionReponseOrdre(aInfosEchange, aNomOrdre, aParametre, aTaille);
}

void TKorClientServeur::ReceptionReponseOrdreUdp(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                                                 const uint8_t* aParametre, uint32_t aTaille)
{
    FEchange->ReceptionReponseOrdre(aInfosEchange, aNomOrdre, aParametre, aTaille);
}

IPtr<IInterlocuteur> TKorClientServeur::TrouverInterlocuteur(int32_t AIdentifiant) const
{
    IPtr<IInterlocuteur> i;
    if (FEchange->FTrouverInterlocuteur)
        i = FEchange->FTrouverInterlocuteur(AIdentifiant);
    else if (IPtr<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs())
        g->Trouver(AIdentifiant, i);
    return i;
}

bool TKorClientServeur::ClasseOrdreConnue(const QString& aNomOrdre)
{
    return ClasseOrdreRecu(aNomOrdre) != nullptr;
}

bool TKorClientServeur::TraiterOrdreReseau(uint8_t aProtocole, const TypeInfosEchange& aInfosEchange,
                                           const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                           int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    if (TraiterOrdreSpecifique(ClasseOrdreRecu(aNomOrdre), aProtocole, aParametre, aAutorisationsSpeciales,
                               AIdentifiantInterlocuteur, aNomOrdre, aInfosEchange))
        return true;
    if (!TrouverInterlocuteur(AIdentifiantInterlocuteur))
        return false;
    FEchange->ExecuterOrdreReseau(aProtocole, aInfosEchange, aNomOrdre, aAutorisationsSpeciales,
                                  AIdentifiantInterlocuteur, aParametre);
    return true;
}

bool TKorClientServeur::TraiterOrdreReseauTcp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                              const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                              int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    FAdresseEmetteur = aAdresse;
    return TraiterOrdreReseau(1, aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              aParametre);
}

bool TKorClientServeur::TraiterOrdreReseauUdp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                              const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                              int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    FAdresseEmetteur = aAdresse;
    return TraiterOrdreReseau(0, aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              aParametre);
}

void TKorClientServeur::EnvoyerOrdreReseauSynchrone(uint8_t aProtocole, const TypeInfosEchange& aInfosEchange,
                                                    TOrdreReseau* aOrdre, int32_t aAutorisationsSpeciales,
                                                    IPtr<IResultat>& aResultat)
{
    FEchange->EnvoyerOrdreReseauSynchrone(aProtocole, AdresserEnvoi(aProtocole, aInfosEchange), aOrdre, aAutorisationsSpeciales, aResultat);
}

void TKorClientServeur::EnvoyerOrdreReseauAsynchrone(uint8_t aProtocole, const TypeInfosEchange& aInfosEchange,
                                                     TOrdreReseau* aOrdre, int32_t aAutorisationsSpeciales,
                                                     IPtr<IResultat>& aResultat)
{
    FEchange->EnvoyerOrdreReseauAsynchrone(aProtocole, AdresserEnvoi(aProtocole, aInfosEchange), aOrdre, aAutorisationsSpeciales, aResultat);
}

void TKorClientServeur::SetGenreApplication(TypeGenreProcess AGenre)
{
    FGenreProcess = AGenre;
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
    FNomApplication = ANom.left(10);
    for (TCommunicationIp* t : {static_cast<TCommunicationIp*>(FCommunicationUdp.get()),
                                static_cast<TCommunicationIp*>(FCommunicationTcp.get())})
        if (t)
            t->FNomApplication = FNomApplication;
}

void TKorClientServeur::SetKeepAlive(bool AValeur)
{
    if (FCommunicationTcp)
        FCommunicationTcp->SetKeepAlive(AValeur);
}

TypeModeConnexion TKorClientServeur::GetModeConnexion() const
{
    return FCommunicationTcp ? FCommunicationTcp->FModeConnexion : TypeModeConnexion::MC_ClientServeur;
}

void TKorClientServeur::SetModeConnexion(TypeModeConnexion AMode)
{
    if (FCommunicationTcp)
        FCommunicationTcp->FModeConnexion = AMode;
}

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
    FIdentProfilServeur = AIdent;
    SurChangementIdentProfilServeur(AIdent);
}

void TKorClientServeur::RetenirPortParDefaut(bool AUdp, const QString& APort)
{
    QString& d = AUdp ? FPortUdpDefaut : FPortTcpDefaut;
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

bool TKorClientServeur::RequeteActivation()
{
    if (!FSurRequeteActivation || FSurRequeteActivation(this))
        return true;
    Publier<TEvenementRefusActivation>();
    return false;
}

void TKorClientServeur::Desactiver(const TContexteDesactivation& aContexte, bool aForcer)
{
    const bool udp = aContexte.ConcerneProtocole(TypeDefinitionProtocole::UDP) && GetUdpActif();
    const bool tcp = aContexte.ConcerneProtocole(TypeDefinitionProtocole::TCP) && GetTcpActif();
    if (!udp && !tcp)
        return;
    const std::shared_ptr<bool> vivant = FVivant;
    if (!aForcer) {
        bool autoriser = true;
        Publier<TEvenementQueryDesactivation>(aContexte, autoriser);
        if (!autoriser || !*vivant)
            return;
    }
    SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Pre, false);
    if (udp && *vivant)
        FCommunicationUdp->Desactiver(aContexte.FMotif, true);
    if (tcp && *vivant)
        FCommunicationTcp->Desactiver(aContexte.FMotif, true);
    if (*vivant)
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Post, false);
}

void TKorClientServeur::SignalerArretImminent(const TypeInfosEchange& aInfosEchange,
                                              TypeModeDeconnexionApplicatif aMode)
{
    if (FCommunicationTcp)
        FCommunicationTcp->SignalerArretImminent(aInfosEchange, aMode, 0);
}

} // namespace sorv
