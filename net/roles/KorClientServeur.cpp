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
}

TKorClientServeur::~TKorClientServeur()
{
    *FVivant = false;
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
        if (FSurActivationUdp)
            FSurActivationUdp(s);
    };
    udp->FSurDesactivation = [this](TCommunicationIp* s) {
        if (FSurDesactivationUdp)
            FSurDesactivationUdp(s);
    };
    udp->FExecuterOrdreReseau = [this](TCommunicationIp*, const sockaddr_in& a, const TypeInfosEchange& i,
                                       const QString& n, uint32_t aut, int32_t id, const QByteArray& p) {
        ExecuterOrdreReseauUdp(a, i, n, aut, id, p);
    };
    udp->FOnReceptionReponseOrdre = [this](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                           uint32_t t) { ReceptionReponseOrdreUdp(i, n, p, t); };
}

void TKorClientServeur::BrancherEvenementsTcp()
{
    TCommunicationTcp* tcp = FCommunicationTcp.get();
    tcp->FSurActivation = [this](TCommunicationIp* s) {
        if (FSurActivationTcp)
            FSurActivationTcp(s);
    };
    tcp->FSurDesactivation = [this](TCommunicationIp* s) { SurDesactivationTcp(s); };
    tcp->FSurConnexion = [this](TCommunicationTcp* s, int32_t a, int32_t b) { SurConnexion(s, a, b); };
    tcp->FSurDeconnexion = [this](TCommunicationTcp* s, int32_t a, int32_t b) { SurDeconnexion(s, a, b); };
    tcp->FSurCommunicationPrete = [this](int32_t a, int32_t b) { SurCommunicationPrete(a, b); };
    tcp->FOnDeconnexionApplicatif = [this](TCommunicationTcp* s, int32_t a, TypeModeDeconnexionApplicatif c,
                                           double p) { SurDeconnexionApplicatif(s, a, c, p); };
    tcp->FSurSuppressionInfosDistant = [this](int32_t a, int32_t b) { SurSuppressionInfosDistant(a, b); };
    tcp->FSurErreurSocket = [this](TCommunicationTcp* s, QAbstractSocket* so, TypeErreurEvenement e, int32_t& c) {
        if (FSurErreurSocket)
            FSurErreurSocket(s, so, e, c);
    };
    tcp->FExecuterOrdreReseau = [this](TCommunicationIp*, const sockaddr_in& a, const TypeInfosEchange& i,
                                       const QString& n, uint32_t aut, int32_t id, const QByteArray& p) {
        ExecuterOrdreReseauTcp(a, i, n, aut, id, p);
    };
    tcp->FOnReceptionReponseOrdre = [this](const TypeInfosEchange& i, const QString& n, const uint8_t* p,
                                           uint32_t t) { ReceptionReponseOrdreTcp(i, n, p, t); };
    FEchange->FSurTraitementOrdreReseauAutorise = [this](int32_t c, const QString& n, uint32_t a, int32_t i) {
        return AutoriserTraitementOrdre(c, n, a, i);
    };
}

void TKorClientServeur::SurDesactivationTcp(TCommunicationIp* aSender)
{
    // A synchronous send that waits ends at once, finding no answer.
    FEchange->Interrompre();
    if (FSurDesactivationTcp)
        FSurDesactivationTcp(aSender);
}

void TKorClientServeur::SurConnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                     int32_t aIdentConnexionServeur)
{
    if (FSurConnexion)
        FSurConnexion(aSender, aIdentConnexion, aIdentConnexionServeur);
}

void TKorClientServeur::SurDeconnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                       int32_t aIdentConnexionServeur)
{
    if (FEchange->NombreOrdresEnAttente() > 0 || FEchange->EnvoiEnCours())
        FEchange->Interrompre();
    if (FSurDeconnexion)
        FSurDeconnexion(aSender, aIdentConnexion, aIdentConnexionServeur);
}

void TKorClientServeur::SurDeconnexionApplicatif(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                                 TypeModeDeconnexionApplicatif aCause, double aParam)
{
    if (FSurDeconnexionApplicatif)
        FSurDeconnexionApplicatif(aSender, aIdentConnexion, aCause, aParam);
}

void TKorClientServeur::SurCommunicationPrete(int32_t, int32_t aIdentDirect)
{
    if (FSurCommunicationPrete)
        FSurCommunicationPrete(aIdentDirect);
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
    if (!TrouverInterlocuteur(AIdentifiantInterlocuteur))
        return false;
    FEchange->ExecuterOrdreReseau(aProtocole, aInfosEchange, aNomOrdre, aAutorisationsSpeciales,
                                  AIdentifiantInterlocuteur, aParametre);
    return true;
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
    return !FSurRequeteActivation || FSurRequeteActivation(this);
}

void TKorClientServeur::Desactiver(const TContexteDesactivation& aContexte, bool aForcer)
{
    const bool udp = aContexte.ConcerneProtocole(TypeDefinitionProtocole::UDP) && GetUdpActif();
    const bool tcp = aContexte.ConcerneProtocole(TypeDefinitionProtocole::TCP) && GetTcpActif();
    if (!udp && !tcp)
        return;
    // Nothing listens to the deactivation query yet: unforced stops go on.
    (void)aForcer;
    if (udp)
        FCommunicationUdp->Desactiver(aContexte.FMotif, true);
    if (tcp && *FVivant)
        FCommunicationTcp->Desactiver(aContexte.FMotif, true);
}

void TKorClientServeur::SignalerArretImminent(const TypeInfosEchange& aInfosEchange,
                                              TypeModeDeconnexionApplicatif aMode)
{
    if (FCommunicationTcp)
        FCommunicationTcp->SignalerArretImminent(aInfosEchange, aMode, 0);
}

} // namespace sorv
