/*
 * Carries out the server's half of the identification exchange, as static functions whose state
 * lives in the connection row passed in. A request's mask is deciphered with the logins, a
 * challenge is drawn into the row and sent enciphered, and the client's answer is then checked
 * against the row's mask and challenge. The authentication answer carries a fresh session key
 * under the row's credentials. The row must therefore already hold the mask, the challenge and the
 * same credentials when the check is made.
 */
#include "net/handshake/IdentificationServeur.h"

#include "net/handshake/CustomCodage.h"
#include "net/wire/ChiffreurClientServeur.h"

#include <openssl/crypto.h>

#include <cstring>

namespace sorv {

namespace {

// Wipes a plain secret whatever way its scope is left.
template <class T>
struct TEffaceur {
    // A reference, so the object itself is wiped and not a copy. Declare the guard after the
    // object: locals are destroyed in reverse order, so the wipe runs while the storage still
    // exists.
    T& Valeur;
    // sizeof applied to a reference gives the size of the object referred to; for an array type T,
    // that is the whole array.
    ~TEffaceur() { OPENSSL_cleanse(static_cast<void*>(&Valeur), sizeof Valeur); }
};

} // namespace

QString TIdentificationServeur::NouvelleCleSession()
{
    // Repetition has to be allowed: 60 characters are drawn from 22 + 7 + 22 = 51.
    return TCustomCodage::GetRandomString(LongueurCleSession, false, true, true);
}

QByteArray TIdentificationServeur::RepondreIdentification(
    TypeClientIP& AClient, TypeGenreUtilisateur AGenreUtilisateur, uint32_t AIdUtilisateur, uint32_t AIdEtendu,
    TypeResultatReponseLogin AResultat, const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse,
    const TypeLoginChiffre& ALoginEtendu, const TypeMotDePasseChiffre& AMotDePasseEtendu)
{
    TypeChallenge challenge{};
    TEffaceur<TypeChallenge> effacer{challenge};
    TSourceAleatoire source;
    source.Octets(challenge.data(), challenge.size());
    TypeParametresReponseIdentification p;
    p.GenreUtilisateur = AGenreUtilisateur;
    p.IdUtilisateur = AIdUtilisateur;
    p.IdEtendu = AIdEtendu;
    // The client copies these modes into its own credentials before deciphering the challenge, so
    // they must come from the same four credentials as the cipher below.
    p.ModeComparaisonLogin = ALogin.FModeComparaison;
    p.ModeComparaisonMotDePasse = AMotDePasse.FModeComparaison;
    p.ModeComparaisonLoginEtendu = ALoginEtendu.FModeComparaison;
    p.ModeComparaisonMotDePasseEtendu = AMotDePasseEtendu.FModeComparaison;
    p.Resultat = AResultat;
    TChiffreurClientServeur(ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu)
        .Chiffrer(challenge.data(), int64_t(challenge.size()), p.ChallengeCrypte, sizeof p.ChallengeCrypte);
    // Stored only after enciphering has succeeded; if a credential raises, the row keeps its
    // former challenge.
    AClient.Challenge = challenge;
    return OctetsDe(p);
}

QByteArray TIdentificationServeur::RepondreAuthentification(const TypeClientIP& AClient,
                                                            TypeResultatReponseLogin AResultat,
                                                            const TypeReponseChallenge& AReponseChallenge,
                                                            QString& ACleSession, bool ACleEnClair)
{
    const QString cle = NouvelleCleSession();
    TypeChaineCourte60 cleCourte(cle);
    TEffaceur<TypeChaineCourte60> effacer{cleCourte};
    TypeParametresReponseAuthentification p;
    p.Resultat = AResultat;
    p.GenreUtilisateur = TypeGenreUtilisateur(AClient.GenreUtilisateur);
    p.IdentUtilisateur = AClient.IdentUtilisateur;
    p.IdentEtendu = AClient.IdentEtendu;
    p.ReponseChallenge = AReponseChallenge;
    // The decoy is a separate draw, so the clear field tells nothing about the enciphered key
    // while looking just like one.
    p.CleSessionEnClair = ACleEnClair ? cleCourte : TypeChaineCourte60(NouvelleCleSession());
    p.TailleCryptee = TailleCleSessionCryptee;
    // The whole short string is enciphered, length included, because the client deciphers straight
    // into the same type and then checks that length.
    TChiffreurClientServeur(AClient.Login, AClient.MotDePasse, AClient.LoginEtendu, AClient.MotDePasseEtendu)
        .Chiffrer(&cleCourte, sizeof cleCourte, p.CleSessionCryptee, sizeof p.CleSessionCryptee);
    // Set last, so the caller's key is unchanged when the cipher raises. AResultat is not
    // consulted: a refusal carries a key too.
    ACleSession = cle;
    return OctetsDe(p);
}

bool TIdentificationServeur::RepondreAuthentification(QByteArray& AParametre, bool ACleEnClair, QString& ARaison)
{
    // The size check also protects the copy below, which writes at a fixed offset. With
    // ACleEnClair it is the only thing done.
    if (!VerifierTailleParametres(CM_REPONDRE_AUTHENTIFICATION, uint32_t(AParametre.size()), ARaison))
        return false;
    if (!ACleEnClair) {
        const TChampNonAligne<TypeChaineCourte60> leurre = [] {
            TChampNonAligne<TypeChaineCourte60> c;
            c = TypeChaineCourte60(NouvelleCleSession());
            return c;
        }();
        // Copied as bytes, since the field may be unaligned in the buffer. The non-const data()
        // detaches a shared QByteArray, so other copies keep the received bytes.
        std::memcpy(AParametre.data() + offsetof(TypeParametresReponseAuthentification, CleSessionEnClair),
                    leurre.Octets, sizeof leurre.Octets);
    }
    return true;
}

QByteArray TIdentificationServeur::RepondreLogin(const TypeReponseLogin& AReponseLogin)
{
    return OctetsDe(AReponseLogin);
}

TypeIssueEchange TIdentificationServeur::LireDemandeIdentification(const void* AParametre, uint32_t ATaille,
                                                                   const TypeLoginChiffre& ALogin,
                                                                   const TypeLoginChiffre& ALoginEtendu,
                                                                   TypeParametresDemandeIdentification& ADemande,
                                                                   TypeMasque& AMasque, QString& ARaison)
{
    // Cleared first, so a malformed request cannot leave the mask of an earlier one in place.
    AMasque.fill(0);
    QByteArray masqueCrypte;
    if (!sorv::LireDemandeIdentification(AParametre, ATaille, ADemande, masqueCrypte, ARaison))
        return TypeIssueEchange::Malformee;
    try {
        TChiffreurClientServeur chiffreur(ALogin, ALoginEtendu);
        if (DechiffrerSecret(chiffreur, masqueCrypte, AMasque.data(), uint32_t(AMasque.size())))
            return TypeIssueEchange::Acceptee;
    } catch (const Exception&) {
    }
    return TypeIssueEchange::Illisible;
}

TypeIssueEchange TIdentificationServeur::VerifierDemandeAuthentification(const void* AParametre, uint32_t ATaille,
                                                                         const TypeClientIP& AClient,
                                                                         TypeChallenge& AChallengeClient,
                                                                         QString& ARaison)
{
    AChallengeClient.fill(0);
    QByteArray bloc;
    if (!LireDemandeAuthentification(AParametre, ATaille, bloc, ARaison))
        return TypeIssueEchange::Malformee;
    uint8_t clair[TailleClairDemandeAuthentification];
    // Covers every return below, including those taken after the plain text has been deciphered.
    TEffaceur<decltype(clair)> effacer{clair};
    bool lisible = false;
    try {
        TChiffreurClientServeur chiffreur(AClient.Login, AClient.MotDePasse, AClient.LoginEtendu,
                                          AClient.MotDePasseEtendu);
        lisible = DechiffrerSecret(chiffreur, bloc, clair, sizeof clair);
    } catch (const Exception&) {
        lisible = false;
    }
    if (!lisible)
        return TypeIssueEchange::Illisible;
    TypeReponseChallenge reponse{};
    std::memcpy(reponse.data(), clair, reponse.size());
    // A wrong answer gives the same outcome as an unreadable block, so the caller cannot tell them
    // apart.
    if (!VerifierReponseChallenge(AClient.Masque, AClient.Challenge, reponse))
        return TypeIssueEchange::Illisible;
    // Handed over only after the check; on any other outcome AChallengeClient stays zero. It
    // follows the answer, at byte 32 of 48.
    std::memcpy(AChallengeClient.data(), clair + reponse.size(), AChallengeClient.size());
    return TypeIssueEchange::Acceptee;
}

} // namespace sorv
