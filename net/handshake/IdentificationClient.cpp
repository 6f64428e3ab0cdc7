/*
 * Carries out the client's half of a mutual challenge exchange under stored credentials. A mask is
 * drawn and sent enciphered; the server's challenge is then deciphered, answered through that mask
 * and returned together with a challenge of the client's own. The next answer yields the session
 * key, which can then be put into the stream settings, and the server's reply to the client's
 * challenge can be checked. The mask and that challenge are the state kept between steps, so one
 * object follows one exchange at a time.
 */
#include "net/handshake/IdentificationClient.h"

#include "net/wire/ChiffreurClientServeur.h"

#include <openssl/crypto.h>

#include <cstring>

namespace sorv {

TIdentificationClient::~TIdentificationClient()
{
    // OPENSSL_cleanse rather than memset, which may be optimised away on an object about to die.
    OPENSSL_cleanse(FMasqueCryptage.data(), FMasqueCryptage.size());
    OPENSSL_cleanse(FChallenge.data(), FChallenge.size());
}

QByteArray TIdentificationClient::DemanderIdentification(TypeModeDeLogin AModeLogin, const TypeLoginChiffre& ALogin,
                                                         const TypeLoginChiffre& ALoginEtendu)
{
    // The mask is replaced before the cipher can raise, so even a failed call makes answers to an
    // earlier request unusable.
    FMasqueCryptage = TirerMasque();
    TypeParametresDemandeIdentification p;
    p.ModeDeLogin = AModeLogin;
    // No password enters this key: LireDemandeIdentification on the server side builds its cipher
    // from the same two logins.
    TChiffreurClientServeur(ALogin, ALoginEtendu)
        .Chiffrer(FMasqueCryptage.data(), int64_t(FMasqueCryptage.size()), p.MasqueCrypte, sizeof p.MasqueCrypte);
    return OctetsDe(p);
}

TypeReponseChallenge TIdentificationClient::AppliquerMasque(const TypeChallenge& AChallenge) const
{
    // The qualifier is needed: inside the class the member's name hides the free function.
    return sorv::AppliquerMasque(FMasqueCryptage, AChallenge);
}

QByteArray TIdentificationClient::DemanderAuthentification(const TypeReponseChallenge& AReponseChallenge,
                                                           const TypeLoginChiffre& ALogin,
                                                           const TypeMotDePasseChiffre& AMotDePasse,
                                                           const TypeLoginChiffre& ALoginEtendu,
                                                           const TypeMotDePasseChiffre& AMotDePasseEtendu)
{
    TSourceAleatoire source;
    // Each request overwrites the kept challenge, so VerifierReponseServeur can only match the
    // reply to the latest one.
    source.Octets(FChallenge.data(), FChallenge.size());
    uint8_t clair[TailleClairDemandeAuthentification];
    // The layout the server splits again: the 32-byte answer first, then the 16-byte challenge, 48
    // bytes in all.
    std::memcpy(clair, AReponseChallenge.data(), AReponseChallenge.size());
    std::memcpy(clair + AReponseChallenge.size(), FChallenge.data(), FChallenge.size());
    QByteArray p(TailleDemandeAuthentification, Qt::Uninitialized);
    try {
        TChiffreurClientServeur(ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu)
            .Chiffrer(clair, sizeof clair, p.data(), p.size());
    } catch (...) {
        OPENSSL_cleanse(clair, sizeof clair);
        throw;
    }
    OPENSSL_cleanse(clair, sizeof clair);
    return p;
}

QByteArray TIdentificationClient::DemanderLogin(uint32_t AIdentProfilServeur, TypeStatutConnection AStatut)
{
    TypeParametresDemandeLogin p;
    p.IdentProfilServeur = AIdentProfilServeur;
    p.Statut = AStatut;
    return OctetsDe(p);
}

// Uses the comparison modes the credentials already carry, unlike TraiterReponseIdentification,
// which first takes them from the answer.
TypeChallenge TIdentificationClient::DechiffrerChallenge(const QByteArray& AChallengeCrypte,
                                                         const TypeLoginChiffre& ALogin,
                                                         const TypeMotDePasseChiffre& AMotDePasse,
                                                         const TypeLoginChiffre& ALoginEtendu,
                                                         const TypeMotDePasseChiffre& AMotDePasseEtendu)
{
    TypeChallenge c{};
    try {
        TChiffreurClientServeur chiffreur(ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu);
        if (!DechiffrerSecret(chiffreur, AChallengeCrypte, c.data(), uint32_t(c.size())))
            c.fill(0);
    } catch (const Exception&) {
        // Stored credentials that do not decipher: the server's check fails.
        c.fill(0);
    }
    return c;
}

TypeIssueEchange TIdentificationClient::TraiterReponseIdentification(
    const void* AParametre, uint32_t ATaille, TypeLoginChiffre& ALogin, TypeMotDePasseChiffre& AMotDePasse,
    TypeLoginChiffre& ALoginEtendu, TypeMotDePasseChiffre& AMotDePasseEtendu,
    TypeParametresReponseIdentification& AReponse, QByteArray& ADemande, QString& ARaison)
{
    ADemande.clear();
    QByteArray challengeCrypte;
    if (!LireReponseIdentification(AParametre, ATaille, AReponse, challengeCrypte, ARaison))
        return TypeIssueEchange::Malformee;
    if (ATaille <= TailleReponseIdentificationIgnoree)
        return TypeIssueEchange::Ignoree;
    if (AReponse.Resultat != TypeResultatReponseLogin::LoginOk)
        return TypeIssueEchange::Refusee;
    // Must come before any cipher is built: the challenge, the request below and the caller's
    // later reading of the session key then all use credentials with the server's modes. Earlier
    // returns leave the credentials unchanged.
    ALogin.FModeComparaison = AReponse.ModeComparaisonLogin;
    AMotDePasse.FModeComparaison = AReponse.ModeComparaisonMotDePasse;
    ALoginEtendu.FModeComparaison = AReponse.ModeComparaisonLoginEtendu;
    AMotDePasseEtendu.FModeComparaison = AReponse.ModeComparaisonMotDePasseEtendu;
    TypeChallenge challenge{};
    bool lisible = false;
    try {
        TChiffreurClientServeur chiffreur(ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu);
        lisible = DechiffrerSecret(chiffreur, challengeCrypte, challenge.data(), uint32_t(challenge.size()));
    } catch (const Exception&) {
        lisible = false;
    }
    // An unreadable challenge still gives a request, built on zeros. If the credentials themselves
    // do not decipher, building that request raises in turn and ADemande stays empty.
    if (!lisible)
        challenge.fill(0);
    const TypeReponseChallenge reponse = AppliquerMasque(challenge);
    OPENSSL_cleanse(challenge.data(), challenge.size());
    ADemande = DemanderAuthentification(reponse, ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu);
    return lisible ? TypeIssueEchange::Acceptee : TypeIssueEchange::Illisible;
}

TypeIssueEchange TIdentificationClient::TraiterReponseAuthentification(
    const void* AParametre, uint32_t ATaille, const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse,
    const TypeLoginChiffre& ALoginEtendu, const TypeMotDePasseChiffre& AMotDePasseEtendu,
    TypeParametresReponseAuthentification& AReponse, TypeChaineCourte60& ACle, QString& ARaison)
{
    // Emptied first, so that every outcome but Acceptee leaves no key from an earlier call.
    ACle = TypeChaineCourte60();
    QByteArray cleCryptee;
    if (!LireReponseAuthentification(AParametre, ATaille, AReponse, cleCryptee, ARaison))
        return TypeIssueEchange::Malformee;
    if (AReponse.Resultat != TypeResultatReponseLogin::LoginOk)
        return TypeIssueEchange::Refusee;
    TypeChaineCourte60 cle;
    bool lisible = false;
    try {
        TChiffreurClientServeur chiffreur(ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu);
        lisible = DechiffrerSecret(chiffreur, cleCryptee, &cle, sizeof cle);
    } catch (const Exception&) {
        lisible = false;
    }
    // The length comes from deciphered bytes, so it is checked before the key is used: 0 and
    // anything above LongueurCleSession are refused.
    if (!lisible || cle.FLongueur == 0 || cle.FLongueur > LongueurCleSession) {
        OPENSSL_cleanse(&cle, sizeof cle);
        return TypeIssueEchange::Illisible;
    }
    ACle = cle;
    OPENSSL_cleanse(&cle, sizeof cle);
    return TypeIssueEchange::Acceptee;
}

bool TIdentificationClient::VerifierReponseServeur(const TypeReponseChallenge& AReponseChallenge) const
{
    // Means something only once both requests have been built, since the mask and the challenge
    // start as zeros.
    return VerifierReponseChallenge(FMasqueCryptage, FChallenge, AReponseChallenge);
}

bool InstallerCleSession(TypeInfosFluxDonnees& AInfos, const TypeChaineCourte60& ACle)
{
    // Tested before the loop, so a refusal never leaves one entry changed and the other not; a
    // length above LongueurCleSession is refused as well.
    if (ACle.FLongueur == 0 || ACle.FLongueur > LongueurCleSession)
        return false;
    for (TypeFormatFluxDonnees& f : AInfos.Format) {
        f.Format = FormatTrameChiffre;
        f.Cle = ACle;
    }
    return true;
}

} // namespace sorv
