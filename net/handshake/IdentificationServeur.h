#pragma once
// What a TCP server builds for the identification of a connection: the
// answers with their challenge and session key, the forwarded answer with a
// new decoy, and the reading and checking of the client's requests by the
// server that holds the users.

#include "net/handshake/ParametresIdentification.h"

namespace sorv {

// The answers raise the exception of a stored credential that does not
// decipher; the readers never raise.
class TIdentificationServeur {
public:
    // A new session key: 60 characters of the 51-character alphabet.
    static QString NouvelleCleSession();

    // Draws the 16-byte challenge into AClient.Challenge (the caller writes
    // the row back) and gives the 102-byte answer: the given kind, idents
    // and result, the four credentials' comparison modes, the challenge
    // enciphered under the key of the four credentials.
    static QByteArray RepondreIdentification(TypeClientIP& AClient, TypeGenreUtilisateur AGenreUtilisateur,
                                             uint32_t AIdUtilisateur, uint32_t AIdEtendu,
                                             TypeResultatReponseLogin AResultat, const TypeLoginChiffre& ALogin,
                                             const TypeMotDePasseChiffre& AMotDePasse,
                                             const TypeLoginChiffre& ALoginEtendu,
                                             const TypeMotDePasseChiffre& AMotDePasseEtendu);
    // The 342-byte answer: a new session key (given back in ACleSession)
    // enciphered under the key of the row's credentials; the clear field
    // holds the same key when ACleEnClair (a connection carried by an
    // intermediary, which must encipher its own leg with it), otherwise an
    // independent decoy of the same form; kind and idents from the row.
    static QByteArray RepondreAuthentification(const TypeClientIP& AClient, TypeResultatReponseLogin AResultat,
                                               const TypeReponseChallenge& AReponseChallenge, QString& ACleSession,
                                               bool ACleEnClair);
    // A received answer passed on: unless ACleEnClair, its clear field gets
    // a new decoy. False (ARaison), bytes untouched, outside the answer's
    // bounds.
    static bool RepondreAuthentification(QByteArray& AParametre, bool ACleEnClair, QString& ARaison);
    // 2 bytes: the granted status and the result.
    static QByteArray RepondreLogin(const TypeReponseLogin& AReponseLogin);

    // An identification request read with the key of (login, extended
    // login): Malformee (ARaison) outside its bounds, Illisible when the mask
    // does not decipher to 16 bytes under that key, otherwise Acceptee.
    static TypeIssueEchange LireDemandeIdentification(const void* AParametre, uint32_t ATaille,
                                                      const TypeLoginChiffre& ALogin,
                                                      const TypeLoginChiffre& ALoginEtendu,
                                                      TypeParametresDemandeIdentification& ADemande,
                                                      TypeMasque& AMasque, QString& ARaison);
    // An authentication request checked against the row's challenge and
    // mask, with the key of the row's credentials: Malformee (ARaison)
    // outside its bounds; Illisible when it does not decipher to 48 bytes or
    // the answer does not hold the challenge at the mask's positions;
    // otherwise Acceptee with the client's challenge in AChallengeClient.
    static TypeIssueEchange VerifierDemandeAuthentification(const void* AParametre, uint32_t ATaille,
                                                            const TypeClientIP& AClient,
                                                            TypeChallenge& AChallengeClient, QString& ARaison);
};

} // namespace sorv
