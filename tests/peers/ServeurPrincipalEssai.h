#pragma once
// A main server built from the server role: a small users list (the
// supervisor "SPR", the guest "INV" with an empty password, one teacher),
// identification by trying the request's mask under each user's key, the
// challenge check, the session key (in clear for a carried connection), the
// connection idents when a connection is ready, and carried rows forgotten
// when their intermediary says they are gone. Used in process by the role
// tests and in its own process by the peer executable.

#include "net/handshake/IdentificationClient.h"
#include "net/handshake/IdentificationServeur.h"
#include "net/handshake/MasqueChallenge.h"
#include "net/orders/Interlocuteurs.h"
#include "net/roles/KorServeur.h"

#include <QHash>

#include <memory>

namespace sorv::essai {

struct TUtilisateur {
    QString Login;
    QString MotDePasse;
    uint32_t Ident;
};

// What a main server decides by itself: who the request names (the mask is
// tried under each user's key), the challenge, the session key.
struct TServeurPrincipal {
    std::unique_ptr<TKorServeur> Role;
    QList<TUtilisateur> Utilisateurs{{QStringLiteral("SPR"), QStringLiteral("secret-spr"), 1},
                                     {QStringLiteral("INV"), QString(), 2},
                                     {QStringLiteral("DUPONT"), QStringLiteral("prof"), 3}};
    QHash<int32_t, IPtr<IInterlocuteur>> Interlocuteurs;
    bool Actif = false;
    // How the authentication is answered.
    enum class TAuthentification { Normale, CleIllisible, Refusee } Authentification = TAuthentification::Normale;

    // Loopback unless told otherwise: its users' passwords are published.
    // APort: the port to listen on, one the system picks by default. ARole:
    // a server role of the caller's (one that overrides how orders are
    // received), a plain one by default.
    explicit TServeurPrincipal(const QString& AAdresseEcoute = QStringLiteral("127.0.0.1"),
                               const QString& APort = QStringLiteral("0"),
                               std::unique_ptr<TKorServeur> ARole = nullptr)
        : Role(ARole ? std::move(ARole) : std::make_unique<TKorServeur>(nullptr, nullptr))
    {
        Role->FActivationUdp = false;
        Role->SetPortTcp(APort);
        Tcp()->FAdresseLocal = AAdresseEcoute;
        Role->Echange().SetDelaiMaximal(5000);
        Role->Echange().SetTrouverInterlocuteur([this](int32_t i) { return Interlocuteurs.value(i); });
        Role->SetSurCommunicationPrete([this](int32_t ident) {
            const TypeClientIP c = Ligne(ident);
            if (c.IdentConnexion == c.IdentConnexionParent)
                Role->GetCommunicationTcpServeur()->EnvoyerIdentConnexion(ident, 0, ident, ident);
        });
        // A carried connection told gone is forgotten.
        Role->SetSurDeconnexionApplicatif([this](TCommunicationTcp*, int32_t ident, TypeModeDeconnexionApplicatif,
                                                 double) {
            Cardinal n = 0;
            TypeClientIP c;
            if (Role->TrouverClientConnecteDIdent(ident, n, c) && c.IdentConnexion != c.IdentConnexionParent)
                Tcp()->ClientNumeroDeconnecte(n, true);
        });
        // The record of a carried connection is answered here: the listener
        // answers primary connections only.
        Role->SetSurReceptionHostClient([this](int32_t ident, const TypeEnvoiHostClient&) {
            const TypeClientIP c = Ligne(ident);
            if (c.IdentConnexion != c.IdentConnexionParent)
                Tcp()->EnvoyerHostServeur(TCommunicationTcpServeur::AuClient(ident));
        });
        Role->SetSurConnexionPortee([this](int32_t local, int32_t ident) {
            Role->GetCommunicationTcpServeur()->EnvoyerIdentConnexion(ident, local, ident, ident);
        });
        Role->SetSurDemandeIdentification([this](int32_t i, const uint8_t* p, uint32_t n) { Identifier(i, p, n); });
        Role->SetSurDemandeAuthentification([this](int32_t i, const uint8_t* p, uint32_t n) {
            Authentifier(i, p, n);
        });
        Role->SetTrouverUtilisateur([this](const TypeClientIP& c, TypeStatutConnection, uint32_t& id, uint8_t& g) {
            for (const TUtilisateur& u : Utilisateurs)
                if (c.Login.MemeValeurQue(u.Login)) {
                    id = u.Ident;
                    g = uint8_t(TypeGenreUtilisateur::GU_Standard);
                    return true;
                }
            return false;
        });
        Actif = Role->Activer();
    }
    ~TServeurPrincipal()
    {
        Interlocuteurs.clear();
        Role->Desactiver(TContexteDesactivation(), true);
        Role.reset();
    }

    TCommunicationTcpServeur* Tcp() const { return Role->GetCommunicationTcpServeur(); }
    TypeClientIP Ligne(int32_t AIdent) const
    {
        Cardinal n = 0;
        TypeClientIP c;
        Role->TrouverClientConnecteDIdent(AIdent, n, c);
        return c;
    }
    void Enregistrer(const TypeClientIP& AClient) const
    {
        Cardinal n = 0;
        TypeClientIP c;
        if (Role->TrouverClientConnecteDIdent(AClient.IdentConnexion, n, c))
            Tcp()->ModifierClientConnecteAvecNotifications(n, AClient);
    }

    void Identifier(int32_t AIdent, const uint8_t* p, uint32_t n)
    {
        TypeClientIP ligne = Ligne(AIdent);
        // Each user, alone or extended by another (the relay's guest
        // extended by the supervisor).
        for (qsizetype i = 0; i < Utilisateurs.size() * (Utilisateurs.size() + 1); ++i) {
            const TUtilisateur& u = Utilisateurs[i % Utilisateurs.size()];
            const qsizetype etendu = i / Utilisateurs.size() - 1;
            TypeLoginChiffre login, loginEtendu;
            TypeMotDePasseChiffre mdp, mdpEtendu;
            login.SetEnClair(u.Login);
            mdp.SetEnClair(u.MotDePasse);
            if (etendu >= 0) {
                loginEtendu.SetEnClair(Utilisateurs[etendu].Login);
                mdpEtendu.SetEnClair(Utilisateurs[etendu].MotDePasse);
            }
            TypeParametresDemandeIdentification d;
            QString raison;
            if (TIdentificationServeur::LireDemandeIdentification(p, n, login, loginEtendu, d, ligne.Masque, raison)
                != TypeIssueEchange::Acceptee)
                continue;
            ligne.Login = login;
            ligne.MotDePasse = mdp;
            ligne.LoginEtendu = loginEtendu;
            ligne.MotDePasseEtendu = mdpEtendu;
            ligne.IdentUtilisateur = u.Ident;
            const QByteArray r = TIdentificationServeur::RepondreIdentification(
                ligne, TypeGenreUtilisateur::GU_Standard, u.Ident, 0, TypeResultatReponseLogin::LoginOk, login, mdp,
                loginEtendu, mdpEtendu);
            Enregistrer(ligne);
            Tcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(AIdent), CM_REPONDRE_IDENTIFICATION,
                                      r.constData(), uint32_t(r.size()));
            return;
        }
        TypeParametresReponseIdentification refus;
        refus.Resultat = TypeResultatReponseLogin::LoginInconnu;
        Tcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(AIdent), CM_REPONDRE_IDENTIFICATION, &refus,
                                  sizeof refus);
    }

    void Authentifier(int32_t AIdent, const uint8_t* p, uint32_t n)
    {
        TypeClientIP ligne = Ligne(AIdent);
        TypeChallenge challengeClient;
        QString raison, cle;
        bool ok = TIdentificationServeur::VerifierDemandeAuthentification(p, n, ligne, challengeClient, raison)
                  == TypeIssueEchange::Acceptee;
        TypeResultatReponseLogin resultat =
            ok ? TypeResultatReponseLogin::LoginOk : TypeResultatReponseLogin::MotDePasseIncorrect;
        if (ok && Authentification == TAuthentification::Refusee) {
            resultat = TypeResultatReponseLogin::ConnexionRefusee;
            ok = false;
        }
        TypeClientIP chiffrement = ligne;
        if (Authentification == TAuthentification::CleIllisible) {
            // The key leaves under credentials the client does not hold.
            chiffrement.MotDePasse.SetEnClair(QStringLiteral("une autre"));
            ok = false;
        }
        // A carried connection's key travels in clear to the intermediary,
        // which enciphers its own leg with it.
        const bool portee = ligne.IdentConnexion != ligne.IdentConnexionParent;
        const QByteArray r = TIdentificationServeur::RepondreAuthentification(
            chiffrement, resultat, AppliquerMasque(ligne.Masque, challengeClient), cle, portee);
        Tcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(AIdent), CM_REPONDRE_AUTHENTIFICATION,
                                  r.constData(), uint32_t(r.size()));
        if (!ok || portee)
            return;
        // The answer left in clear; what follows is enciphered.
        ligne = Ligne(AIdent);
        if (InstallerCleSession(ligne.InfosFluxDonnees, TypeChaineCourte60(cle)))
            Enregistrer(ligne);
    }
};

} // namespace sorv::essai
