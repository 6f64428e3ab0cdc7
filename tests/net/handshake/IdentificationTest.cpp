// The exchange between a client and a server, payload by payload: the
// server reads the mask and checks the answer, the client deciphers the
// challenge and the session key; wrong credentials fail on both sides.
#include "tests/support/Octets.h"

#include "net/handshake/CustomCodage.h"
#include "net/handshake/IdentificationClient.h"
#include "net/handshake/IdentificationServeur.h"
#include "net/wire/ChiffreurClientServeur.h"
#include "net/wire/TrameReseau.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Credentials of one side of the exchange. Both sides build their own copy, and in this
// constructor the password alone can differ, so a test can give the client a wrong password while
// the two logins still agree.
struct TCompte {
    TypeLoginChiffre Login;
    TypeMotDePasseChiffre MotDePasse;
    TypeLoginChiffre LoginEtendu;
    TypeMotDePasseChiffre MotDePasseEtendu;

    explicit TCompte(const QString& AMotDePasse)
    {
        Login.SetEnClair(QStringLiteral("Martin"));
        MotDePasse.SetEnClair(AMotDePasse);
        LoginEtendu.SetEnClair(QStringLiteral("college"));
        MotDePasseEtendu.SetEnClair(QStringLiteral("cle-etab"));
    }
};

// Holds the state that both sides keep between messages. The server's mask and challenge live in
// Ligne, the client's in Client, so the steps must run on these same objects and in protocol
// order: identification first, then authentication.
class Identification : public ::testing::Test {
protected:
    // The server's row of the connection, with the user's stored credentials.
    TypeClientIP Ligne;
    TIdentificationClient Client;
    TCompte Serveur{QStringLiteral("motdepasse")};

    void SetUp() override
    {
        Ligne.Login = Serveur.Login;
        Ligne.MotDePasse = Serveur.MotDePasse;
        Ligne.LoginEtendu = Serveur.LoginEtendu;
        // TCompte does not set this mode, so the client's copy starts out different and a test can
        // see it being replaced by the one the server sends.
        Ligne.LoginEtendu.FModeComparaison = ModeComparaisonSansCasseNiAccents;
        Ligne.MotDePasseEtendu = Serveur.MotDePasseEtendu;
        Ligne.GenreUtilisateur = uint8_t(TypeGenreUtilisateur::GU_Standard);
        Ligne.IdentUtilisateur = 12;
        Ligne.IdentEtendu = 3;
    }

    // Identification up to the client's authentication request.
    TypeIssueEchange JusquALAuthentification(TCompte& ACompte, QByteArray& ADemande)
    {
        // ACompte is not const because reading the server's answer writes the comparison modes
        // into it. The request carries the mask enciphered under a key made from the two logins.
        const QByteArray demande =
            Client.DemanderIdentification(TypeModeDeLogin::ML_ModeEnseignant, ACompte.Login, ACompte.LoginEtendu);
        TypeParametresDemandeIdentification lue;
        QString raison;
        // The password plays no part in this step, so it must succeed even when ACompte holds a
        // wrong one. The mask read here is stored in the row, where the later check of the
        // client's answer needs it.
        EXPECT_EQ(TIdentificationServeur::LireDemandeIdentification(demande.constData(), uint32_t(demande.size()),
                                                                    Ligne.Login, Ligne.LoginEtendu, lue, Ligne.Masque,
                                                                    raison),
                  TypeIssueEchange::Acceptee);
        EXPECT_EQ(lue.ModeDeLogin, TypeModeDeLogin::ML_ModeEnseignant);
        // Both sides must hold the same mask, as it decides where the challenge bytes are placed
        // in the answers.
        EXPECT_EQ(Ligne.Masque, Client.FMasqueCryptage);
        // Besides building the payload, this call leaves the challenge it enciphered in Ligne;
        // VerifierDemandeAuthentification later compares the client's answer with it.
        const QByteArray reponse = TIdentificationServeur::RepondreIdentification(
            Ligne, TypeGenreUtilisateur::GU_Standard, 12, 3, TypeResultatReponseLogin::LoginOk, Ligne.Login,
            Ligne.MotDePasse, Ligne.LoginEtendu, Ligne.MotDePasseEtendu);
        TypeParametresReponseIdentification r;
        // ADemande is filled both when the challenge deciphers and when it does not, so the caller
        // has to look at the returned outcome and not at whether a request exists.
        return Client.TraiterReponseIdentification(reponse.constData(), uint32_t(reponse.size()), ACompte.Login,
                                                   ACompte.MotDePasse, ACompte.LoginEtendu, ACompte.MotDePasseEtendu, r,
                                                   ADemande, raison);
    }
};

TEST_F(Identification, EchangeCompletJusquALaCleDeSession)
{
    TCompte compte(QStringLiteral("motdepasse"));
    QByteArray demande;
    ASSERT_EQ(JusquALAuthentification(compte, demande), TypeIssueEchange::Acceptee);
    // The client took the server's comparison modes.
    EXPECT_EQ(compte.LoginEtendu.FModeComparaison, ModeComparaisonSansCasseNiAccents);
    // The plain text is 48 bytes, a 32-byte answer and the client's 16-byte challenge. Enciphered
    // it takes 64 bytes, and the 40-byte block header (32 for vector and digest, 8 for the two
    // sizes) brings it to 104.
    ASSERT_EQ(demande.size(), 104);

    TypeChallenge challengeClient;
    QString raison;
    // Two results come from one call: the verdict on the client's answer, and the client's own
    // challenge, which the server must answer in turn.
    ASSERT_EQ(TIdentificationServeur::VerifierDemandeAuthentification(demande.constData(), uint32_t(demande.size()),
                                                                      Ligne, challengeClient, raison),
              TypeIssueEchange::Acceptee);
    EXPECT_EQ(challengeClient, Client.FChallenge);

    QString cleServeur;
    // The server proves itself by placing the client's challenge under the same mask. With false
    // as last argument the clear key field holds a decoy, so the real key has to come from the
    // enciphered block.
    const QByteArray reponse = TIdentificationServeur::RepondreAuthentification(
        Ligne, TypeResultatReponseLogin::LoginOk, AppliquerMasque(Ligne.Masque, challengeClient), cleServeur, false);
    TypeParametresReponseAuthentification r;
    TypeChaineCourte60 cle;
    ASSERT_EQ(TIdentificationClient::TraiterReponseAuthentification(reponse.constData(), uint32_t(reponse.size()),
                                                                    compte.Login, compte.MotDePasse,
                                                                    compte.LoginEtendu, compte.MotDePasseEtendu, r, cle,
                                                                    raison),
              TypeIssueEchange::Acceptee);
    // cle was deciphered by the client and cleServeur was returned by the server; the link works
    // only if they are equal.
    EXPECT_EQ(QString(cle), cleServeur);
    EXPECT_EQ(r.GenreUtilisateur, TypeGenreUtilisateur::GU_Standard);
    EXPECT_EQ(r.IdentUtilisateur, 12u);
    EXPECT_EQ(r.IdentEtendu, 3u);
    // TraiterReponseAuthentification is static and cannot check this answer, since the mask and
    // the challenge are members of Client. The caller has to make this second call before it
    // relies on the server's identity.
    EXPECT_TRUE(Client.VerifierReponseServeur(r.ReponseChallenge));

    TypeInfosFluxDonnees flux;
    InitialiserInfosFlux(flux);
    ASSERT_TRUE(InstallerCleSession(flux, cle));
    // One key serves both directions, so the emission and the reception entries must both switch
    // to the enciphered format.
    for (const TypeFormatFluxDonnees& f : flux.Format) {
        EXPECT_EQ(f.Format, FormatTrameChiffre);
        EXPECT_EQ(QString(f.Cle.Get()), cleServeur);
    }
}

TEST_F(Identification, MauvaisMotDePasseEchoueDesDeuxCotes)
{
    // The logins agree, so the mask still gets through; the key of the later messages also depends
    // on the passwords and differs between the two sides.
    TCompte compte(QStringLiteral("autre"));
    QByteArray demande;
    // The challenge does not decipher: the request is built on zero bytes.
    ASSERT_EQ(JusquALAuthentification(compte, demande), TypeIssueEchange::Illisible);
    // The failed client still produces a request of the normal size, so the length does not show
    // the failure.
    ASSERT_EQ(demande.size(), 104);
    TypeChallenge challengeClient;
    QString raison;
    // The request is enciphered under the client's key, which the server cannot reproduce from its
    // stored password.
    EXPECT_EQ(TIdentificationServeur::VerifierDemandeAuthentification(demande.constData(), uint32_t(demande.size()),
                                                                      Ligne, challengeClient, raison),
              TypeIssueEchange::Illisible);
    // The output is all zero after a failure, so a caller finds no partly deciphered challenge in
    // it.
    EXPECT_EQ(challengeClient, TypeChallenge{});

    // An answer under the server's credentials gives the client no key.
    QString cleServeur;
    // The content of the challenge answer does not matter here, as the test is about the session
    // key; zero bytes are enough.
    const QByteArray reponse = TIdentificationServeur::RepondreAuthentification(
        Ligne, TypeResultatReponseLogin::LoginOk, TypeReponseChallenge{}, cleServeur, false);
    TypeParametresReponseAuthentification r;
    // Filled beforehand so that the length check below proves the call empties the key on failure,
    // rather than finding it empty from the start.
    TypeChaineCourte60 cle(QStringLiteral("reste"));
    EXPECT_EQ(TIdentificationClient::TraiterReponseAuthentification(reponse.constData(), uint32_t(reponse.size()),
                                                                    compte.Login, compte.MotDePasse,
                                                                    compte.LoginEtendu, compte.MotDePasseEtendu, r, cle,
                                                                    raison),
              TypeIssueEchange::Illisible);
    EXPECT_EQ(cle.FLongueur, 0);
    // Never a link on an empty key.
    TypeInfosFluxDonnees flux;
    InitialiserInfosFlux(flux);
    // An empty key is refused and both directions stay at format 1, the value InitialiserInfosFlux
    // gave them.
    EXPECT_FALSE(InstallerCleSession(flux, cle));
    EXPECT_EQ(flux.Format[FluxEmission].Format, 1);
    EXPECT_EQ(flux.Format[FluxReception].Format, 1);
}

TEST_F(Identification, ReponseFausseeRefuseeParLeServeur)
{
    TCompte compte(QStringLiteral("motdepasse"));
    QByteArray demande;
    ASSERT_EQ(JusquALAuthentification(compte, demande), TypeIssueEchange::Acceptee);
    TypeChallenge challengeClient;
    QString raison;
    // Another challenge in the row: the answer no longer holds it.
    Ligne.Challenge[5] ^= 0x80;
    // The credentials match, so the request still deciphers. The refusal comes from the
    // comparison, where the byte at the mask's sixth position no longer equals Challenge[5], and
    // it is reported with the same outcome as a decipherment failure.
    EXPECT_EQ(TIdentificationServeur::VerifierDemandeAuthentification(demande.constData(), uint32_t(demande.size()),
                                                                      Ligne, challengeClient, raison),
              TypeIssueEchange::Illisible);
    // An empty request (the order allows 0 bytes) and an oversized one.
    EXPECT_EQ(TIdentificationServeur::VerifierDemandeAuthentification(nullptr, 0, Ligne, challengeClient, raison),
              TypeIssueEchange::Illisible);
    // The order allows at most 800 bytes. One more is a size error, Malformee, which is told apart
    // from content that does not decipher.
    const QByteArray tropLongue(801, 'x');
    EXPECT_EQ(TIdentificationServeur::VerifierDemandeAuthentification(tropLongue.constData(), 801, Ligne,
                                                                      challengeClient, raison),
              TypeIssueEchange::Malformee);
}

TEST_F(Identification, MasqueSousUnAutreLoginIllisible)
{
    TCompte compte(QStringLiteral("motdepasse"));
    // The row holds "Martin", so the key made from the logins differs and the mask cannot be read.
    compte.Login.SetEnClair(QStringLiteral("durand"));
    const QByteArray demande =
        Client.DemanderIdentification(TypeModeDeLogin::ML_ModeAdministratif, compte.Login, compte.LoginEtendu);
    TypeParametresDemandeIdentification lue;
    TypeMasque masque;
    QString raison;
    EXPECT_EQ(TIdentificationServeur::LireDemandeIdentification(demande.constData(), uint32_t(demande.size()),
                                                                Ligne.Login, Ligne.LoginEtendu, lue, masque, raison),
              TypeIssueEchange::Illisible);
    // masque was declared without a value, so the call itself has to zero it when it fails.
    EXPECT_EQ(masque, TypeMasque{});
    // Case and accents do not matter to the identification key.
    compte.Login.SetEnClair(QStringLiteral("MARTÍN"));
    // Both sides change here: the client has capitals and an accent, the server neither. The two
    // spellings must give the same key, or a user typing the login differently could not start the
    // exchange.
    Ligne.Login.SetEnClair(QStringLiteral("martin"));
    const QByteArray autre =
        Client.DemanderIdentification(TypeModeDeLogin::ML_ModeAdministratif, compte.Login, compte.LoginEtendu);
    EXPECT_EQ(TIdentificationServeur::LireDemandeIdentification(autre.constData(), uint32_t(autre.size()),
                                                                Ligne.Login, Ligne.LoginEtendu, lue, masque, raison),
              TypeIssueEchange::Acceptee);
    // Equal masks show that the payload was really deciphered, beyond the outcome being Acceptee.
    EXPECT_EQ(masque, Client.FMasqueCryptage);
}

TEST_F(Identification, ReponseIdentificationCourteOuRefusee)
{
    TCompte compte(QStringLiteral("motdepasse"));
    // Seven 4-byte groups, 28 bytes: kind with padding, two identifiers, four comparison modes.
    // The third mode, for the extended login, is 1 and is the one checked below. The result byte
    // and a zero complete the 30-byte fixed part.
    const QByteArray entete = Hex("04 000000 0C000000 03000000 01000000 00000000 01000000 00000000");
    struct TCas {
        QByteArray Parametre;
        TypeIssueEchange Issue;
    };
    // The size is judged first, then the result, then the block. The last case stays at 28 bytes,
    // since left(29) cannot return more than the header has; that is under the minimum of 30.
    const QList<TCas> cas = {
        // 30, 31 and 32 bytes, result LoginOk: ignored.
        {entete + Hex("00 00"), TypeIssueEchange::Ignoree},
        {entete + Hex("00 00 AA"), TypeIssueEchange::Ignoree},
        {entete + Hex("00 00 AAAA"), TypeIssueEchange::Ignoree},
        // 33 bytes: not a block, answered on zero bytes.
        {entete + Hex("00 00 AAAAAA"), TypeIssueEchange::Illisible},
        // A result other than LoginOk is for the roles.
        {entete + Hex("04 00") + QByteArray(72, 'b'), TypeIssueEchange::Refusee},
        {entete.left(29), TypeIssueEchange::Malformee},
    };
    for (const TCas& c : cas) {
        TypeParametresReponseIdentification r;
        QByteArray demande;
        QString raison;
        // compte is shared by the cases, so the mode goes back to 0 before each one; otherwise the
        // 1 written by the answered case would show up in those after it.
        compte.LoginEtendu.FModeComparaison = 0;
        EXPECT_EQ(Client.TraiterReponseIdentification(c.Parametre.constData(), uint32_t(c.Parametre.size()),
                                                      compte.Login, compte.MotDePasse, compte.LoginEtendu,
                                                      compte.MotDePasseEtendu, r, demande, raison),
                  c.Issue)
            << c.Parametre.size();
        // Illisible is the one outcome in this table that still sends a request; Ignoree, Refusee
        // and Malformee must leave it empty.
        const bool repond = c.Issue == TypeIssueEchange::Illisible;
        EXPECT_EQ(demande.size(), repond ? 104 : 0);
        // Only an answer acted on gives the credentials its modes.
        EXPECT_EQ(compte.LoginEtendu.FModeComparaison, repond ? 1u : 0u);
    }
}

TEST_F(Identification, ClefEnClairOuLeurre)
{
    // Key and decoy are drawn at random, so several rounds are run for both settings.
    for (int i = 0; i < 20; ++i) {
        for (const bool enClair : {true, false}) {
            QString cle;
            const QByteArray p = TIdentificationServeur::RepondreAuthentification(
                Ligne, TypeResultatReponseLogin::LoginOk, TypeReponseChallenge{}, cle, enClair);
            TypeParametresReponseAuthentification r;
            QByteArray cleCryptee;
            QString raison;
            // This reader takes no credentials: it splits the payload into fields and returns the
            // key block still enciphered, which is enough to inspect the clear field.
            ASSERT_TRUE(LireReponseAuthentification(p.constData(), uint32_t(p.size()), r, cleCryptee, raison));
            const QString clair = r.CleSessionEnClair.Get();
            // Key and decoy have the same length and the same alphabet, so the field's form does
            // not reveal which one it holds.
            ASSERT_EQ(clair.size(), 60);
            for (const QChar c : clair)
                EXPECT_TRUE((TCustomCodage::Majuscules() + TCustomCodage::Chiffres() + TCustomCodage::Minuscules())
                                .contains(c));
            // With 60 random characters out of 51 possible ones, a decoy equal to the key by
            // chance can be ruled out in practice.
            if (enClair)
                EXPECT_EQ(clair, cle);
            else
                EXPECT_NE(clair, cle);
        }
    }
}

TEST_F(Identification, ReponseRelayeeAvecUnNouveauLeurre)
{
    QString cle;
    // Built with true, so the received answer carries the real key in its clear field and there is
    // something to replace.
    const QByteArray recue = TIdentificationServeur::RepondreAuthentification(
        Ligne, TypeResultatReponseLogin::LoginOk, TypeReponseChallenge{}, cle, true);
    QString raison;

    QByteArray gardee = recue;
    // This overload edits a finished payload in place and needs no credentials. With true it must
    // leave the bytes as they are.
    ASSERT_TRUE(TIdentificationServeur::RepondreAuthentification(gardee, true, raison));
    EXPECT_EQ(gardee, recue);

    QByteArray relayee = recue;
    // With false the clear key is overwritten by a fresh decoy, while the size and the enciphered
    // key stay the same, so the final receiver can still decipher it.
    ASSERT_TRUE(TIdentificationServeur::RepondreAuthentification(relayee, false, raison));
    ASSERT_EQ(relayee.size(), 342);
    // Only the clear field (44..165) changes.
    EXPECT_EQ(relayee.left(44), recue.left(44));
    // The clear field takes 2 bytes for the length and 60 characters of 2 bytes, 122 in all, so 44
    // + 122 = 166 is the first byte after it.
    EXPECT_EQ(relayee.mid(166), recue.mid(166));
    TypeParametresReponseAuthentification r;
    QByteArray cleCryptee;
    ASSERT_TRUE(LireReponseAuthentification(relayee.constData(), 342, r, cleCryptee, raison));
    EXPECT_EQ(QString(r.CleSessionEnClair.Get()).size(), 60);
    EXPECT_NE(QString(r.CleSessionEnClair.Get()), cle);

    // One byte under the minimum of 174. The call must report the size and leave the buffer
    // untouched, which the comparison after it checks.
    QByteArray courte = recue.left(173);
    EXPECT_FALSE(TIdentificationServeur::RepondreAuthentification(courte, false, raison));
    EXPECT_EQ(courte, recue.left(173));
    EXPECT_EQ(raison, QStringLiteral("Taille erronée (173 hors de [174,674])pour ordre CM_REPONDRE_AUTHENTIFICATION "
                                     "(0x40104)"));
}

TEST_F(Identification, ReponseAuthentificationRefuseeOuSansCle)
{
    TCompte compte(QStringLiteral("motdepasse"));
    QString cleServeur;
    // The server builds a complete payload even for a refusal, so the same bytes can be turned
    // into an accepted answer further down by changing the first one.
    QByteArray p = TIdentificationServeur::RepondreAuthentification(
        Ligne, TypeResultatReponseLogin::MotDePasseIncorrect, TypeReponseChallenge{}, cleServeur, false);
    TypeParametresReponseAuthentification r;
    TypeChaineCourte60 cle;
    QString raison;
    EXPECT_EQ(TIdentificationClient::TraiterReponseAuthentification(p.constData(), uint32_t(p.size()), compte.Login,
                                                                    compte.MotDePasse, compte.LoginEtendu,
                                                                    compte.MotDePasseEtendu, r, cle, raison),
              TypeIssueEchange::Refusee);
    // r is filled although the answer is refused, which lets the caller tell the user why.
    EXPECT_EQ(r.Resultat, TypeResultatReponseLogin::MotDePasseIncorrect);

    // A well enciphered but empty key is refused like an unreadable one.
    p[0] = 0;
    // Byte 0 is now LoginOk, so the client goes on to the key block. The key is made from the
    // client's credentials, which equal the server's here, so the replaced block deciphers and its
    // empty content is what gets refused.
    TChiffreurClientServeur k2(compte.Login, compte.MotDePasse, compte.LoginEtendu, compte.MotDePasseEtendu);
    const TypeChaineCourte60 vide;
    const QByteArray bloc = k2.Chiffrer(Octets(&vide, sizeof vide));
    // The key block starts at 172: 44 bytes of fixed fields, 122 of clear key, 2 of zero and 4 of
    // TailleCryptee. The new block has the same 168 bytes, so the payload keeps its size.
    p.replace(172, 168, bloc);
    EXPECT_EQ(TIdentificationClient::TraiterReponseAuthentification(p.constData(), uint32_t(p.size()), compte.Login,
                                                                    compte.MotDePasse, compte.LoginEtendu,
                                                                    compte.MotDePasseEtendu, r, cle, raison),
              TypeIssueEchange::Illisible);
    // A key block shortened by TailleCryptee no longer deciphers.
    p.replace(172, 168, k2.Chiffrer(Octets(&vide, sizeof vide)));
    // Byte 168 is the low byte of TailleCryptee. Going from 168 to 160 hands the decipherer 8
    // bytes fewer than the size written in the block's own header.
    p[168] = char(160);
    EXPECT_EQ(TIdentificationClient::TraiterReponseAuthentification(p.constData(), uint32_t(p.size()), compte.Login,
                                                                    compte.MotDePasse, compte.LoginEtendu,
                                                                    compte.MotDePasseEtendu, r, cle, raison),
              TypeIssueEchange::Illisible);
}

// After the exchange both ends run format 2 under the session key: a
// frame from one reads at the other; under the decoy it is dropped.
TEST_F(Identification, TramesChiffreesSousLaCleDeSession)
{
    QString cleServeur;
    const QByteArray p = TIdentificationServeur::RepondreAuthentification(
        Ligne, TypeResultatReponseLogin::LoginOk, TypeReponseChallenge{}, cleServeur, false);
    TypeParametresReponseAuthentification r;
    TypeChaineCourte60 cle;
    QString raison;
    // Both sides use the row's credentials here, as the test is about what happens once the key
    // has been exchanged.
    ASSERT_EQ(TIdentificationClient::TraiterReponseAuthentification(p.constData(), uint32_t(p.size()), Ligne.Login,
                                                                    Ligne.MotDePasse, Ligne.LoginEtendu,
                                                                    Ligne.MotDePasseEtendu, r, cle, raison),
              TypeIssueEchange::Acceptee);
    TypeInfosFluxDonnees client, serveur, leurre;
    InitialiserInfosFlux(client);
    ASSERT_TRUE(InstallerCleSession(client, cle));
    ASSERT_TRUE(InstallerCleSession(serveur, TypeChaineCourte60(cleServeur)));
    // The answer was built with false, so the clear field holds a decoy. This third link stands
    // for a reader who takes that field for the key.
    ASSERT_TRUE(InstallerCleSession(leurre, r.CleSessionEnClair.Get()));

    TCodecTrame codecClient, codecServeur;
    const QByteArray message = TCodecTrame::ConstruireMessage(
        1, CM_DEMANDER_LOGIN, TypeInfosEchange{9, TypeGenreEchange::GE_Unique},
        QList<QByteArray>{TIdentificationClient::DemanderLogin(4, TypeStatutConnection::DemandeModif)});
    // Compression comes before encipherment: the frame is prepared from the compressed message,
    // and the reader undoes the two steps in reverse order.
    const QByteArray trame =
        codecClient.PreparerTrameEmission(codecClient.CompresserMessage(message), client.Format[FluxEmission]);
    // The second byte of a frame carries its format.
    EXPECT_EQ(uint8_t(trame[1]), FormatTrameChiffre);

    // Reads the frame from a new buffer on each call, so the same bytes can be tried under two
    // keys. The buffer is reference counted and is given up through ReleaseRef, not delete; the
    // extraction result is saved before that.
    const auto lire = [&](const TypeInfosFluxDonnees& AFlux, TMessageRecu& AMessage) {
        auto* b = new TBufferDynamique;
        b->Put(trame);
        QString texte;
        const TypeExtraction e = codecServeur.ExtraireMessage(*b, AFlux.Format[FluxReception], AMessage, texte);
        b->ReleaseRef();
        return e;
    };
    TMessageRecu recu;
    ASSERT_EQ(lire(serveur, recu), TypeExtraction::Message);
    EXPECT_EQ(recu.OrdreId, CM_DEMANDER_LOGIN);
    // The login parameters are profile 4 as a little-endian integer, status 3 for DemandeModif,
    // and three zero bytes.
    EXPECT_EQ(recu.Parametres, Hex("04000000 03 000000"));
    TMessageRecu perdu;
    // A frame under the wrong key is not reported as an error. ExtraireMessage still returns
    // Message but puts a heartbeat without parameters in its place, so callers cannot detect the
    // loss from the return value.
    ASSERT_EQ(lire(leurre, perdu), TypeExtraction::Message);
    EXPECT_EQ(perdu.OrdreId, CM_HEART_BIT);
    EXPECT_TRUE(perdu.Parametres.isEmpty());
}

} // namespace
