// Reads arbitrary bytes as each identification, authentication and login
// payload, on the client's and on the server's side: a result or a refusal
// with its reason, never a crash, and nothing read beyond the bytes given.
// The credentials, mask and challenge are fixed so that seeds built under
// them reach the deciphered paths.
#include "net/handshake/IdentificationClient.h"
#include "net/handshake/IdentificationServeur.h"

#include <cstdlib>

using namespace sorv;

namespace {

struct TContexte {
    TypeLoginChiffre Login;
    TypeMotDePasseChiffre MotDePasse;
    TypeLoginChiffre LoginEtendu;
    TypeMotDePasseChiffre MotDePasseEtendu;
    TypeClientIP Ligne;
    TIdentificationClient Client;

    TContexte()
    {
        Login.SetEnClair(QStringLiteral("fuzz"));
        MotDePasse.SetEnClair(QStringLiteral("fuzz-mdp"));
        LoginEtendu.SetEnClair(QStringLiteral("etab"));
        MotDePasseEtendu.SetEnClair(QStringLiteral("etab-mdp"));
        Ligne.Login = Login;
        Ligne.MotDePasse = MotDePasse;
        Ligne.LoginEtendu = LoginEtendu;
        Ligne.MotDePasseEtendu = MotDePasseEtendu;
        for (uint8_t k = 0; k < 16; ++k) {
            Ligne.Masque[k] = uint8_t(2 * k);
            Ligne.Challenge[k] = uint8_t(0xA0 + k);
        }
        Client.FMasqueCryptage = Ligne.Masque;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TContexte c;
    if (size > 4096)
        return 0;
    const auto n = uint32_t(size);
    QString raison;

    TypeParametresDemandeIdentification demande;
    QByteArray bloc;
    LireDemandeIdentification(data, n, demande, bloc, raison);
    TypeParametresReponseIdentification reponseIdentification;
    LireReponseIdentification(data, n, reponseIdentification, bloc, raison);
    LireDemandeAuthentification(data, n, bloc, raison);
    TypeParametresReponseAuthentification reponseAuthentification;
    if (LireReponseAuthentification(data, n, reponseAuthentification, bloc, raison)) {
        // A clear key that passed the reader converts.
        (void)QString(reponseAuthentification.CleSessionEnClair.Get());
        if (uint32_t(bloc.size()) != reponseAuthentification.TailleCryptee)
            std::abort();
    }
    TypeParametresDemandeLogin login;
    LireDemandeLogin(data, n, login, raison);
    TypeReponseLogin reponseLogin;
    LireReponseLogin(data, n, reponseLogin, raison);

    // The server's side.
    TypeMasque masque;
    TIdentificationServeur::LireDemandeIdentification(data, n, c.Login, c.LoginEtendu, demande, masque, raison);
    TypeChallenge challengeClient;
    TIdentificationServeur::VerifierDemandeAuthentification(data, n, c.Ligne, challengeClient, raison);
    QByteArray relayee(reinterpret_cast<const char*>(data), qsizetype(size));
    TIdentificationServeur::RepondreAuthentification(relayee, false, raison);
    if (relayee.size() != qsizetype(size))
        std::abort();

    // The client's side, on copies of its credentials (the answer sets their modes).
    TypeLoginChiffre l = c.Login, le = c.LoginEtendu;
    TypeMotDePasseChiffre m = c.MotDePasse, me = c.MotDePasseEtendu;
    QByteArray demandeAuthentification;
    const TypeIssueEchange issue = c.Client.TraiterReponseIdentification(
        data, n, l, m, le, me, reponseIdentification, demandeAuthentification, raison);
    if ((issue == TypeIssueEchange::Acceptee || issue == TypeIssueEchange::Illisible)
        != (demandeAuthentification.size() == int(TailleDemandeAuthentification)))
        std::abort();
    TypeChaineCourte60 cle;
    if (TIdentificationClient::TraiterReponseAuthentification(data, n, c.Login, c.MotDePasse, c.LoginEtendu,
                                                              c.MotDePasseEtendu, reponseAuthentification, cle, raison)
        == TypeIssueEchange::Acceptee) {
        TypeInfosFluxDonnees flux;
        InitialiserInfosFlux(flux);
        if (!InstallerCleSession(flux, cle))
            std::abort();
        (void)QString(cle);
    }
    return 0;
}
