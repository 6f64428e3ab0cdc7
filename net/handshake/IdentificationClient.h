#pragma once
// What a TCP client keeps and builds for its identification: the mask of
// the last request, its own challenge, the request payloads, and the
// reading of the server's answers under its credentials.

#include "net/handshake/ParametresIdentification.h"

namespace sorv {

// What builds a payload (TraiterReponseIdentification included) raises the
// exception of a stored credential that does not decipher; the rest never
// raises.
class TIdentificationClient {
public:
    TIdentificationClient() = default;
    ~TIdentificationClient();
    TIdentificationClient(const TIdentificationClient&) = delete;
    TIdentificationClient& operator=(const TIdentificationClient&) = delete;

    // Draws a new mask, keeps it, and gives the 73-byte request: the login
    // mode, then the mask enciphered under the key of (login, extended login).
    QByteArray DemanderIdentification(TypeModeDeLogin AModeLogin, const TypeLoginChiffre& ALogin,
                                      const TypeLoginChiffre& ALoginEtendu);
    // The answer to a server's challenge with the kept mask.
    TypeReponseChallenge AppliquerMasque(const TypeChallenge& AChallenge) const;
    // Draws the client's own challenge, keeps it, and gives the 104-byte
    // request: the answer and that challenge enciphered under the key of the
    // four credentials.
    QByteArray DemanderAuthentification(const TypeReponseChallenge& AReponseChallenge, const TypeLoginChiffre& ALogin,
                                        const TypeMotDePasseChiffre& AMotDePasse, const TypeLoginChiffre& ALoginEtendu,
                                        const TypeMotDePasseChiffre& AMotDePasseEtendu);
    // 8 bytes: the profile ident, the requested status, three zero bytes.
    static QByteArray DemanderLogin(uint32_t AIdentProfilServeur, TypeStatutConnection AStatut);
    // No parameters.
    static QByteArray AnnulerLogin() { return {}; }

    // An identification answer: Malformee (ARaison) outside its bounds;
    // Ignoree at 32 bytes or less; Refusee when the result is not LoginOk;
    // otherwise the four credentials take the received comparison modes and
    // ADemande is the authentication request (Acceptee), or Illisible when
    // the challenge did not decipher: the request is then built on 16 zero
    // bytes, so that the server's check fails.
    TypeIssueEchange TraiterReponseIdentification(const void* AParametre, uint32_t ATaille, TypeLoginChiffre& ALogin,
                                                  TypeMotDePasseChiffre& AMotDePasse, TypeLoginChiffre& ALoginEtendu,
                                                  TypeMotDePasseChiffre& AMotDePasseEtendu,
                                                  TypeParametresReponseIdentification& AReponse, QByteArray& ADemande,
                                                  QString& ARaison);
    // The server's challenge; 16 zero bytes when it does not decipher.
    static TypeChallenge DechiffrerChallenge(const QByteArray& AChallengeCrypte, const TypeLoginChiffre& ALogin,
                                             const TypeMotDePasseChiffre& AMotDePasse,
                                             const TypeLoginChiffre& ALoginEtendu,
                                             const TypeMotDePasseChiffre& AMotDePasseEtendu);

    // An authentication answer: Malformee (ARaison) outside its bounds;
    // Refusee when the result is not LoginOk; Illisible, ACle empty, when
    // the session key does not decipher to a key of at most 60 characters
    // (the link must then be given up, never run on an empty key);
    // otherwise Acceptee with the key in ACle.
    static TypeIssueEchange TraiterReponseAuthentification(const void* AParametre, uint32_t ATaille,
                                                           const TypeLoginChiffre& ALogin,
                                                           const TypeMotDePasseChiffre& AMotDePasse,
                                                           const TypeLoginChiffre& ALoginEtendu,
                                                           const TypeMotDePasseChiffre& AMotDePasseEtendu,
                                                           TypeParametresReponseAuthentification& AReponse,
                                                           TypeChaineCourte60& ACle, QString& ARaison);
    // The server's answer to the kept challenge holds it at the kept mask's
    // positions.
    bool VerifierReponseServeur(const TypeReponseChallenge& AReponseChallenge) const;

    TypeMasque FMasqueCryptage{};
    TypeChallenge FChallenge{};
};

// Both entries of a connection's stream settings at format 2 with the
// session key, so that every later frame is enciphered; False, settings
// untouched, for an empty key.
bool InstallerCleSession(TypeInfosFluxDonnees& AInfos, const TypeChaineCourte60& ACle);

} // namespace sorv
