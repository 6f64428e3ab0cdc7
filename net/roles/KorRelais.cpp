#include "net/roles/KorRelais.h"

#include "net/handshake/IdentificationServeur.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TKorServeurRelais, TKorServeur, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TKorClientRelais, TKorClient, nullptr, nullptr)

void LierRelais(TKorServeurRelais& AServeur, TKorClientRelais& AClient)
{
    AServeur.FPartenaire = &AClient;
    AClient.FPartenaire = &AServeur;
}

// ---------------------------------------------------------------- server leg

TKorServeurRelais::TKorServeurRelais(TClassBlackListageClientServeur* aBlackList,
                                     TClassLimitationDemandeDePresence* aLimitation)
    : TKorServeur(aBlackList, aLimitation)
{
    FModeRelais = 2;
}

void TKorServeurRelais::SurChangementBaseDemandee(int32_t aIdent, TypeGenreBaseDemandee aGenre,
                                                 const QString& aNomBase)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteAuRelais(aIdent, n, c))
        GetCommunicationTcpServeur()->GestionGenreBaseDemandee(c.IdentConnexion, aGenre, aNomBase);
}

void TKorServeurRelais::SignalerDebutRequete(int32_t aIdentEmetteur)
{
    if (GetTcpActif())
        GetCommunicationTcpServeur()->SignalerDebutRequete(aIdentEmetteur);
}

void TKorServeurRelais::SignalerFinRequete(int32_t aIdentEmetteur)
{
    if (GetTcpActif())
        GetCommunicationTcpServeur()->SignalerFinRequete(aIdentEmetteur);
}

int32_t TKorServeurRelais::IdentConnexionCorrespondante(int32_t aIdentLocal) const
{
    Cardinal n = 0;
    TypeClientIP c;
    return TrouverClientConnecteDIdent(aIdentLocal, n, c) ? c.IdentConnexionServeur : 0;
}

bool TKorServeurRelais::TrouverClientConnecteAuRelais(int32_t aIdentServeur, Cardinal& aNumero,
                                                      TypeClientIP& aClient) const
{
    return aIdentServeur != 0
           && GetCommunicationTcpServeur()->GetTableClientConnecte()->TrouverDIdentServeur(aIdentServeur, aNumero,
                                                                                         aClient);
}

void TKorServeurRelais::SurConnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                     int32_t aIdentConnexionServeur)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteDIdent(aIdentConnexion, n, c)) {
        c.IdentProfilServeur = GetIdentProfilServeur();
        c.ConnexionPrete = false;
        GetCommunicationTcpServeur()->ModifierClientConnecteAvecNotifications(n, c);
        if (FPartenaire && FPartenaire->GetTcpActif())
            FPartenaire->GetCommunicationTcpClient()->DemanderIdentConnexion(aIdentConnexion, c.Adresse);
    }
    TKorServeur::SurConnexion(aSender, aIdentConnexion, aIdentConnexionServeur);
}

void TKorServeurRelais::SurDeconnexionApplicatif(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                                 TypeModeDeconnexionApplicatif aCause, double aParam)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteDIdent(aIdentConnexion, n, c)) {
        if (c.IdentConnexion == c.IdentConnexionParent)
            DeconnecterClient(aIdentConnexion, TypeModeDeconnexionApplicatif::MDA_Aucun);
        else
            GetCommunicationTcpServeur()->ClientNumeroDeconnecte(n, true);
    }
    TKorServeur::SurDeconnexionApplicatif(aSender, aIdentConnexion, aCause, aParam);
}

void TKorServeurRelais::SurSuppressionInfosDistant(int32_t aIdentConnexion, int32_t aIdentConnexionServeur)
{
    // The main server forgets the carried row too, silently.
    if (FPartenaire && aIdentConnexionServeur != 0 && FPartenaire->GetTcpActif())
        FPartenaire->SignalerArretImminent({aIdentConnexionServeur, TypeGenreEchange::GE_Unique},
                                           TypeModeDeconnexionApplicatif::MDA_Silencieux);
    TKorServeur::SurSuppressionInfosDistant(aIdentConnexion, aIdentConnexionServeur);
}

bool TKorServeurRelais::LienServeurPrincipalActif() const
{
    return FPartenaire && FPartenaire->GetTcpActif();
}

// Admitted by AdmettreOrdre (only a logged-in client speaks to the main
// server); False when the link or the sender's row went meanwhile.
bool TKorServeurRelais::RetransmettreOrdre(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                                           uint32_t aAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                                           const QByteArray& aParametre)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (!LienServeurPrincipalActif() || !TrouverClientConnecteDIdent(aInfosEchange.IdentConnexion, n, c)
        || c.IdentConnexionServeur == 0)
        return false;
    QByteArray octets = aParametre;
    FPartenaire->CommunicationTcp()->EnvoyerOrdreReseau({c.IdentConnexionServeur, TypeGenreEchange::GE_Unique},
                                                        aNomOrdre, octets, aAutorisationsSpeciales,
                                                        AIdentifiantInterlocuteur);
    return true;
}

void TKorServeurRelais::SurReceptionHostClient(int32_t aIdentConnexion, const TypeEnvoiHostClient& aHost)
{
    const int32_t identServeur = IdentConnexionCorrespondante(aIdentConnexion);
    if (FPartenaire && identServeur != 0 && FPartenaire->GetTcpActif())
        FPartenaire->CommunicationTcp()->EnvoyerHostClient({identServeur, TypeGenreEchange::GE_Unique}, aHost);
    TKorServeur::SurReceptionHostClient(aIdentConnexion, aHost);
}

void TKorServeurRelais::Monter(uint32_t aOrdreId, int32_t aIdentLocal, const uint8_t* aParametre, uint32_t aTaille)
{
    const int32_t identServeur = IdentConnexionCorrespondante(aIdentLocal);
    if (!FPartenaire || identServeur == 0 || !FPartenaire->GetTcpActif())
        return;
    FPartenaire->CommunicationTcp()->EnvoyerOrdreRecord({identServeur, TypeGenreEchange::GE_Unique}, aOrdreId,
                                                        aParametre, aTaille);
}

bool TKorServeurRelais::TraiterDemandeIdentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange,
                                                     uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
    Monter(CM_DEMANDER_IDENTIFICATION, aInfosEchange.IdentConnexion, aParametre, aTaille);
    return true;
}

bool TKorServeurRelais::TraiterDemandeAuthentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange,
                                                       uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
    Monter(CM_DEMANDER_AUTHENTIFICATION, aInfosEchange.IdentConnexion, aParametre, aTaille);
    return true;
}

bool TKorServeurRelais::TraiterDemandeLogin(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                            const uint8_t* aParametre, uint32_t aTaille)
{
    TypeParametresDemandeLogin demande;
    QString raison;
    if (!LireDemandeLogin(aParametre, aTaille, demande, raison))
        return true;
    const int32_t identServeur = IdentConnexionCorrespondante(aInfosEchange.IdentConnexion);
    if (FPartenaire && identServeur != 0 && FPartenaire->GetTcpActif()) {
        // The main server sees the relay's own profile, not the client's.
        FPartenaire->SetIdentProfilServeur(GetIdentProfilServeur());
        FPartenaire->DemanderLogin(identServeur, demande.Statut);
    }
    return true;
}

bool TKorServeurRelais::TraiterAnnulerLogin(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                            uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille)
{
    if (aTaille != 0)
        return true;
    const int32_t identServeur = IdentConnexionCorrespondante(aInfosEchange.IdentConnexion);
    TKorServeur::TraiterAnnulerLogin(aAdresse, aInfosEchange, aOrdreId, aParametre, aTaille);
    if (FPartenaire && identServeur != 0 && FPartenaire->GetTcpActif())
        FPartenaire->AnnulerLogin(identServeur);
    return true;
}

// ---------------------------------------------------------------- client leg

TKorClientRelais::TKorClientRelais()
{
    FModeRelais = 2;
}

void TKorClientRelais::SurDebutRequete(int32_t aIdentEmetteur)
{
    const auto vivant = FVie.Temoin();
    TKorClient::SurDebutRequete(aIdentEmetteur);
    if (!vivant || !EcouteActive())
        return;
    FPartenaire->SurDebutRequete(aIdentEmetteur);
    if (vivant && EcouteActive())
        FPartenaire->SignalerDebutRequete(aIdentEmetteur);
}

void TKorClientRelais::SurFinRequete(int32_t aIdentEmetteur)
{
    const auto vivant = FVie.Temoin();
    TKorClient::SurFinRequete(aIdentEmetteur);
    if (!vivant || !EcouteActive())
        return;
    FPartenaire->SurFinRequete(aIdentEmetteur);
    if (vivant && EcouteActive())
        FPartenaire->SignalerFinRequete(aIdentEmetteur);
}

void TKorClientRelais::SurMaJBaseVerrouillee(TCommunicationTcpClient*)
{
    GetCommunicationTcpClient()->DeverrouillerMaJBase(true);
}

bool TKorClientRelais::ConfirmerChangementProfilsServeurs(TypeGenreModifBU aCommande, uint32_t, TXiProfilServeur*)
{
    if (aCommande == TypeGenreModifBU::GM_Creation)
        GetCommunicationTcpClient()->ValiderOrdreSynchrone();
    return true;
}

bool TKorClientRelais::ConfirmerChangementUtilisateurs(TypeGenreModifBU aCommande, uint32_t, TXiUtilisateur*)
{
    if (aCommande == TypeGenreModifBU::GM_Creation)
        GetCommunicationTcpClient()->ValiderOrdreSynchrone();
    return true;
}

int32_t TKorClientRelais::IdentConnexionCorrespondante(int32_t aIdentServeur) const
{
    Cardinal n = 0;
    TypeClientIP c;
    return FPartenaire && FPartenaire->TrouverClientConnecteAuRelais(aIdentServeur, n, c) ? c.IdentConnexion : 0;
}

void TKorClientRelais::SurAffectationIdentConnexion(int32_t aIdentLocal, int32_t aIdentConnexion)
{
    if (!FPartenaire || aIdentLocal == 0)
        return;
    TCommunicationTcpServeur* ecoute = FPartenaire->GetCommunicationTcpServeur();
    Cardinal n = 0;
    TypeClientIP c;
    if (!ecoute->TrouverClientConnecte(aIdentLocal, n, c)) {
        // The client is gone with its row: the main server forgets it now.
        if (aIdentConnexion != 0 && aIdentConnexion != GetIdentConnexionDirecte() && GetTcpActif())
            SignalerArretImminent({aIdentConnexion, TypeGenreEchange::GE_Unique},
                                  TypeModeDeconnexionApplicatif::MDA_Silencieux);
        return;
    }
    c.IdentConnexionServeur = aIdentConnexion;
    if (!c.SocketClient) {
        // Stored first: the removal tells the main server of that ident.
        ecoute->GetTableClientConnecte()->Modifier(n, c);
        ecoute->ClientNumeroDeconnecte(n, true);
        return;
    }
    c.ConnexionPrete = true;
    ecoute->ModifierClientConnecteAvecNotifications(n, c);
}

bool TKorClientRelais::SurReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const sockaddr_in& aAdresse,
                                               const TypeEnvoiHostServeur& aHost)
{
    const auto vivant = FVie.Temoin();
    if (aSender == CommunicationTcp() && !VerifierVersionServeur(TypeVersion(aHost.VersionBase.Get()))) {
        if (!vivant)
            return false;
        TContexteDesactivation c;
        c.FMotif = TypeModeDeconnexionApplicatif::MDA_VersionsIncompatibles;
        Desactiver(c, true);
        return false;
    }
    if (aIdent == 0 || aIdent == GetIdentConnexionDirecte()) {
        if (FPartenaire)
            FPartenaire->SetIdentProfilServeur(aHost.IdentProfilServeur);
    } else {
        const int32_t local = IdentConnexionCorrespondante(aIdent);
        if (local != 0 && GetTcpActif() && EcouteActive())
            FPartenaire->CommunicationTcp()->EnvoyerHostServeur(TCommunicationTcpServeur::AuClient(local), aHost);
    }
    SetIdentProfilServeur(aHost.IdentProfilServeur);
    return TKorClient::SurReceptionHostServeur(aSender, aIdent, aAdresse, aHost);
}

void TKorClientRelais::SurCommunicationPrete(int32_t aIdentLocal, int32_t aIdentDirect)
{
    if (aIdentDirect != GetIdentConnexionDirecte() && GetTcpActif() && FPartenaire
        && IdentConnexionCorrespondante(aIdentDirect) != 0)
        // The client's direct ident is its local one, its data server's
        // ident its main-server one.
        FPartenaire->GetCommunicationTcpServeur()->EnvoyerIdentConnexion(aIdentLocal, 0, aIdentLocal, aIdentDirect,
                                                                        aIdentDirect);
    TKorClient::SurCommunicationPrete(aIdentLocal, aIdentDirect);
}

void TKorClientRelais::SurDeconnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                      int32_t aIdentConnexionServeur)
{
    if (EcouteActive()) {
        TContexteDesactivation c;
        c.FMotif = TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur;
        FPartenaire->Desactiver(c, true);
    }
    TKorClient::SurDeconnexion(aSender, aIdentConnexion, aIdentConnexionServeur);
}

void TKorClientRelais::SurDeconnexionApplicatif(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                                TypeModeDeconnexionApplicatif aCause, double aParam)
{
    const auto vivant = FVie.Temoin();
    TKorClient::SurDeconnexionApplicatif(aSender, aIdentConnexion, aCause, aParam);
    if (!vivant)
        return;
    if (aIdentConnexion == 0 || aIdentConnexion == GetIdentConnexionDirecte()) {
        CommunicationTcp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        if (vivant && FPartenaire) {
            TContexteDesactivation c;
            c.FMotif = TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur;
            FPartenaire->Desactiver(c, true);
        }
        return;
    }
    const int32_t local = IdentConnexionCorrespondante(aIdentConnexion);
    if (local != 0 && EcouteActive())
        FPartenaire->CommunicationTcp()->SignalerArretImminent(TCommunicationTcpServeur::AuClient(local), aCause, 0);
}

void TKorClientRelais::ReceptionReponseOrdreTcp(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                                                const uint8_t* aParametre, uint32_t aTaille)
{
    if (aInfosEchange.IdentConnexion == 0 || aInfosEchange.IdentConnexion == GetIdentConnexionDirecte()) {
        TKorClient::ReceptionReponseOrdreTcp(aInfosEchange, aNomOrdre, aParametre, aTaille);
        return;
    }
    const int32_t local = IdentConnexionCorrespondante(aInfosEchange.IdentConnexion);
    if (local != 0 && EcouteActive())
        FPartenaire->CommunicationTcp()->RepondreOrdreReseau(TCommunicationTcpServeur::AuClient(local), aNomOrdre,
                                                             aParametre, aTaille);
}

void TKorClientRelais::RetransmettreOrdre(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                                          uint32_t aAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                                          const QByteArray& aParametre)
{
    if (!EcouteActive())
        return;
    const int32_t local = IdentConnexionCorrespondante(aInfosEchange.IdentConnexion);
    TypeInfosEchange vers;
    switch (aInfosEchange.Genre) {
    case TypeGenreEchange::GE_Unique:
        if (local == 0)
            return;
        vers = TCommunicationTcpServeur::AuClient(local);
        break;
    case TypeGenreEchange::GE_TousConnectesSauf:
        vers = TCommunicationTcpServeur::ATousLesClientsConnectesSauf(local);
        break;
    case TypeGenreEchange::GE_TousLoguesSauf:
        vers = TCommunicationTcpServeur::ATousLesClientsLoguesSauf(local);
        break;
    case TypeGenreEchange::GE_TousConnectes:
    case TypeGenreEchange::GE_TousLogues:
    case TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee:
        vers = aInfosEchange;
        break;
    default:
        return;
    }
    QByteArray octets = aParametre;
    FPartenaire->CommunicationTcp()->EnvoyerOrdreReseau(vers, aNomOrdre, octets, aAutorisationsSpeciales,
                                                        AIdentifiantInterlocuteur);
}

void TKorClientRelais::RetransmettreReponse(uint32_t aOrdreId, int32_t aIdentServeur, const uint8_t* aParametre,
                                            uint32_t aTaille)
{
    if (!FPartenaire)
        return;
    TCommunicationTcpServeur* ecoute = FPartenaire->GetCommunicationTcpServeur();
    Cardinal n = 0;
    TypeClientIP c;
    if (!FPartenaire->TrouverClientConnecteAuRelais(aIdentServeur, n, c))
        return;
    const TypeInfosEchange vers = TCommunicationTcpServeur::AuClient(c.IdentConnexion);
    IBlackListageEvenements* liste = ecoute->FBlackListageClientServeur;
    const QString ip = AdresseIpTexte(c.Adresse);
    QString raison;
    if (aOrdreId == CM_REPONDRE_IDENTIFICATION) {
        TypeParametresReponseIdentification r;
        QByteArray challenge;
        if (!LireReponseIdentification(aParametre, aTaille, r, challenge, raison))
            return;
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
        if (liste)
            liste->EnregistrerResultatEvenement(QStringLiteral("Identification"), ip, c.Host,
                                                r.Resultat != TypeResultatReponseLogin::LoginOk,
                                                QStringLiteral("Identification"));
        ecoute->EnvoyerOrdreRecord(vers, CM_REPONDRE_IDENTIFICATION, aParametre, aTaille);
    } else if (aOrdreId == CM_REPONDRE_AUTHENTIFICATION) {
        TypeParametresReponseAuthentification r;
        QByteArray cleCryptee;
        if (!LireReponseAuthentification(aParametre, aTaille, r, cleCryptee, raison))
            return;
        // The clear key is taken before the decoy replaces it in what the
        // client receives.
        const TypeChaineCourte60 cle = r.CleSessionEnClair.Get();
        QByteArray reponse(reinterpret_cast<const char*>(aParametre), qsizetype(aTaille));
        if (!TIdentificationServeur::RepondreAuthentification(reponse, false, raison))
            return;
        const bool accepte = r.Resultat == TypeResultatReponseLogin::LoginOk;
        if (liste && (!accepte || c.PointsBlackListageConnexionARecuperer))
            liste->EnregistrerResultatEvenement(QStringLiteral("Authentification"), ip, c.Host, !accepte,
                                                QStringLiteral("Authentification"));
        // Every refusal is passed down so that the client's wait ends.
        ecoute->EnvoyerOrdreRecord(vers, CM_REPONDRE_AUTHENTIFICATION, reponse.constData(),
                                   uint32_t(reponse.size()));
        if (!accepte)
            return;
        c.PointsBlackListageConnexionARecuperer = false;
        c.GenreUtilisateur = uint8_t(r.GenreUtilisateur);
        c.IdentUtilisateur = r.IdentUtilisateur;
        c.IdentEtendu = r.IdentEtendu;
        if (!InstallerCleSession(c.InfosFluxDonnees, cle)) {
            // No key to run the client's leg on: it is given up.
            ecoute->DeconnecterClient(c.IdentConnexion, TypeModeDeconnexionApplicatif::MDA_Aucun);
            return;
        }
        ecoute->GetTableClientConnecte()->Modifier(n, c);
    } else if (aOrdreId == CM_REPONDRE_LOGIN) {
        TypeReponseLogin r;
        if (!LireReponseLogin(aParametre, aTaille, r, raison))
            return;
        FPartenaire->RepondreLogin(c.IdentConnexion, r.Statut, r.Resultat);
        c.Statut = r.Statut;
        ecoute->ModifierClientConnecteAvecNotifications(n, c, uint8_t(r.Statut) < 3);
    }
}

} // namespace sorv
