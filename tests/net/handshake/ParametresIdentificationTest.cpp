// The handshake payloads byte for byte, and their readers' bounds.
#include "tests/support/Octets.h"

#include "net/handshake/IdentificationClient.h"
#include "net/handshake/IdentificationServeur.h"
#include "net/wire/ChiffreurClientServeur.h"
#include "net/wire/OrdresReseau.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace sorv;

namespace {

// Fixed credentials for the payload tests, with the two keys of the exchange derived from them so
// that a test can open a block independently of the client and server classes.
struct TIdentifiants {
    TypeLoginChiffre Login;
    TypeMotDePasseChiffre MotDePasse;
    TypeLoginChiffre LoginEtendu;
    TypeMotDePasseChiffre MotDePasseEtendu;

    TIdentifiants()
    {
        Login.SetEnClair(QStringLiteral("dupont"));
        MotDePasse.SetEnClair(QStringLiteral("Secret-42"));
        LoginEtendu.SetEnClair(QStringLiteral("lycee"));
        LoginEtendu.FModeComparaison = ModeComparaisonSansCasseNiAccents;
        MotDePasseEtendu.SetEnClair(QStringLiteral("etab"));
    }
    // Key of the first message, made from the two logins alone: at that point the server has not
    // yet sent the comparison modes or a challenge.
    TChiffreurClientServeur K1() const { return TChiffreurClientServeur(Login, LoginEtendu); }
    // Key of the later messages. It adds both passwords, so opening a block with it proves
    // knowledge of them.
    TChiffreurClientServeur K2() const { return TChiffreurClientServeur(Login, MotDePasse, LoginEtendu, MotDePasseEtendu); }
};

// Size T and plain size P of a channel block, as its header carries them.
QByteArray TaillesBloc(int32_t t, int32_t p)
{
    // Written in the order of the block header, total size first. For 16 plain bytes the total is
    // 72: 32 for vector and digest, 8 for these two sizes and 32 enciphered.
    return Entier(t) + Entier(p);
}

// The cipher object is taken by value, so the temporaries returned by K1() and K2() can be passed
// directly.
QByteArray Dechiffrer(TChiffreurClientServeur c, const QByteArray& bloc)
{
    return c.Dechiffrer(bloc);
}

TEST(ParametresIdentification, DemandeIdentificationDuClient)
{
    const TIdentifiants id;
    TIdentificationClient client;
    const QByteArray p = client.DemanderIdentification(TypeModeDeLogin::ML_VieScolaire, id.Login, id.LoginEtendu);
    // One byte for the login mode and a 72-byte block.
    ASSERT_EQ(p.size(), 73);
    EXPECT_EQ(p.left(1), Hex("02")); // ModeDeLogin
    // 1..72: block of 72 bytes (vector, digest, T = 72, P = 16, 32 enciphered).
    EXPECT_EQ(p.mid(1 + 32, 8), TaillesBloc(72, 16));
    // The client keeps the mask it sent; the deciphered block must give back the same 16 bytes, or
    // later answers would be checked at other positions.
    EXPECT_EQ(Dechiffrer(id.K1(), p.mid(1)), Octets(client.FMasqueCryptage.data(), 16));
}

TEST(ParametresIdentification, ReponseIdentificationDuServeur)
{
    const TIdentifiants id;
    TypeClientIP ligne;
    // The identifiers have four different bytes each, so a wrong byte order or two swapped fields
    // would show in the comparison below.
    const QByteArray p = TIdentificationServeur::RepondreIdentification(
        ligne, TypeGenreUtilisateur::GU_Standard, 0x01020304, 0x0A0B0C0D, TypeResultatReponseLogin::LoginInconnu,
        id.Login, id.MotDePasse, id.LoginEtendu, id.MotDePasseEtendu);
    // A fixed part of 30 bytes and a 72-byte block. The block is there even though the result is
    // LoginInconnu, so the size does not depend on the result.
    ASSERT_EQ(p.size(), 102);
    EXPECT_EQ(p.left(30), Hex("04 000000"           // GenreUtilisateur, zero
                              "04030201 0D0C0B0A"   // IdUtilisateur, IdEtendu
                              "01000000 00000000"   // modes: login, password
                              "03000000 00000000"   // extended login, extended password
                              "04 00"));            // Resultat, zero
    EXPECT_EQ(p.mid(30 + 32, 8), TaillesBloc(72, 16));
    // The server stores the challenge it sent in the row, where the check of the client's answer
    // will look for it.
    EXPECT_EQ(Dechiffrer(id.K2(), p.mid(30)), Octets(ligne.Challenge.data(), 16));
}

TEST(ParametresIdentification, DemandeAuthentificationDuClient)
{
    const TIdentifiants id;
    TIdentificationClient client;
    TypeReponseChallenge reponse;
    // Rising values from 0xC0 to 0xDF make a shifted or reordered answer visible.
    for (int i = 0; i < 32; ++i)
        reponse[i] = uint8_t(0xC0 + i);
    const QByteArray p =
        client.DemanderAuthentification(reponse, id.Login, id.MotDePasse, id.LoginEtendu, id.MotDePasseEtendu);
    ASSERT_EQ(p.size(), 104);
    // 48 plain bytes take 64 once enciphered, and with the 40-byte header the block is 104 bytes.
    // The payload has no field outside it.
    EXPECT_EQ(p.mid(32, 8), TaillesBloc(104, 48));
    // The answer to the server comes first, then the client's own challenge, which is kept in
    // FChallenge to check the server's reply.
    EXPECT_EQ(Dechiffrer(id.K2(), p), Hex("C0C1C2C3C4C5C6C7 C8C9CACBCCCDCECF D0D1D2D3D4D5D6D7 D8D9DADBDCDDDEDF")
                                          + Octets(client.FChallenge.data(), 16));
}

// Expected bytes of a full 60-character string: the length 0x3C, a zero, then two bytes per
// character, low byte first. The length is written as a constant and the high byte as zero, so s
// must have exactly 60 characters with codes below 256, as session keys do.
QByteArray ChaineCourte60(const QString& s)
{
    QByteArray r = Hex("3C00");
    for (const QChar c : s)
        r += char(c.unicode()) + QByteArray(1, '\0');
    return r;
}

TEST(ParametresIdentification, ReponseAuthentificationDuServeur)
{
    // The function takes the credentials and the user's identity from the row, so these must be
    // set before the call.
    const TIdentifiants id;
    TypeClientIP ligne;
    ligne.Login = id.Login;
    ligne.MotDePasse = id.MotDePasse;
    ligne.LoginEtendu = id.LoginEtendu;
    ligne.MotDePasseEtendu = id.MotDePasseEtendu;
    ligne.GenreUtilisateur = 2;
    ligne.IdentUtilisateur = 0x11223344;
    ligne.IdentEtendu = 7;
    TypeReponseChallenge reponse;
    for (int i = 0; i < 32; ++i)
        reponse[i] = uint8_t(i);
    // The layout has to be identical with the real key and with a decoy in the clear field, so the
    // same checks run for both.
    for (const bool enClair : {true, false}) {
        QString cle;
        const QByteArray p = TIdentificationServeur::RepondreAuthentification(ligne, TypeResultatReponseLogin::LoginOk,
                                                                              reponse, cle, enClair);
        ASSERT_EQ(p.size(), 342);
        ASSERT_EQ(cle.size(), 60);
        // 1 + 1 + 2 bytes, two 4-byte identifiers and the 32-byte answer make 44. The answer is
        // copied as given, without encipherment.
        EXPECT_EQ(p.left(44), Hex("00 02 0000"            // Resultat, GenreUtilisateur, zero
                                  "44332211 07000000"     // IdentUtilisateur, IdentEtendu
                                  "0001020304050607 08090A0B0C0D0E0F 1011121314151617 18191A1B1C1D1E1F"));
        // 2 bytes of length and zero plus 60 times 2 make the 122 bytes of the field.
        const QByteArray clair = p.mid(44, 122);
        if (enClair)
            EXPECT_EQ(clair, ChaineCourte60(cle));
        else
            EXPECT_NE(clair, ChaineCourte60(cle)); // a decoy of the same form
        EXPECT_EQ(clair.left(2), Hex("3C00"));
        EXPECT_EQ(p.mid(166, 6), Hex("0000 A8000000")); // zero, TailleCryptee = 168
        // The 122 plain bytes take 128 once enciphered, and 128 + 40 gives the 168 announced in
        // TailleCryptee.
        EXPECT_EQ(p.mid(172 + 32, 8), TaillesBloc(168, 122));
        // The enciphered block holds the real key whatever enClair is, so a client can rely on it
        // in both cases.
        EXPECT_EQ(Dechiffrer(id.K2(), p.mid(172, 168)), ChaineCourte60(cle));
        // The block ends at 172 + 168 = 340; two zero bytes close the payload.
        EXPECT_EQ(p.mid(340), Hex("0000"));
    }
}

TEST(ParametresIdentification, LoginEtReponseLogin)
{
    EXPECT_EQ(TIdentificationClient::DemanderLogin(0x2A, TypeStatutConnection::DemandeConsult),
              Hex("2A000000 05 000000"));
    // Cancelling a login sends the order without parameters.
    EXPECT_TRUE(TIdentificationClient::AnnulerLogin().isEmpty());
    TypeReponseLogin r;
    r.Statut = TypeStatutConnection::AutoriseConsult;
    r.Resultat = TypeResultatReponseLogin::ConnexionRefusee;
    EXPECT_EQ(TIdentificationServeur::RepondreLogin(r), Hex("02 08"));

    QString raison;
    TypeParametresDemandeLogin d;
    const QByteArray demande = Hex("FEFFFFFF 09 000000");
    ASSERT_TRUE(LireDemandeLogin(demande.constData(), 8, d, raison));
    // FE FF FF FF read as a little-endian unsigned integer is 0xFFFFFFFE, so the value must not
    // pass through a signed comparison.
    EXPECT_EQ(d.IdentProfilServeur, 0xFFFFFFFEu);
    EXPECT_EQ(d.Statut, TypeStatutConnection::DemandeAutomatique);
    TypeReponseLogin lue;
    // Two bytes and nothing else: the status, then the result.
    ASSERT_TRUE(LireReponseLogin("\x01\x03", 2, lue, raison));
    EXPECT_EQ(lue.Statut, TypeStatutConnection::AutoriseModifRestreinte);
    EXPECT_EQ(lue.Resultat, TypeResultatReponseLogin::MotDePasseIncorrect);
}

TEST(ParametresIdentification, LectureReponseIdentificationEcriteALaMain)
{
    // Arbitrary bytes will do, since the reader copies the block without deciphering it.
    const QByteArray bloc(72, '\x5A');
    // Neighbouring modes have different values (1, 0, 3, 1), so reading them one place off would
    // fail a check below.
    const QByteArray p = Hex("03 000000 0A000000 0B000000 01000000 00000000 03000000 01000000 00 00") + bloc;
    TypeParametresReponseIdentification r;
    QByteArray challengeCrypte;
    QString raison;
    ASSERT_TRUE(LireReponseIdentification(p.constData(), uint32_t(p.size()), r, challengeCrypte, raison));
    EXPECT_EQ(r.GenreUtilisateur, TypeGenreUtilisateur::GU_SSO);
    EXPECT_EQ(r.IdUtilisateur, 10u);
    EXPECT_EQ(r.IdEtendu, 11u);
    EXPECT_EQ(r.ModeComparaisonLogin, 1u);
    EXPECT_EQ(r.ModeComparaisonMotDePasse, 0u);
    EXPECT_EQ(r.ModeComparaisonLoginEtendu, 3u);
    EXPECT_EQ(r.ModeComparaisonMotDePasseEtendu, 1u);
    EXPECT_EQ(r.Resultat, TypeResultatReponseLogin::LoginOk);
    EXPECT_EQ(challengeCrypte, bloc);
}

// Every reader at the edges of its order's bounds: in, and one byte out.
TEST(ParametresIdentification, BornesDesLecteurs)
{
    using TLecteur = bool (*)(const QByteArray&, QString&);
    // The readers have different parameter types. These lambdas capture nothing, so they convert
    // to one function pointer type and can share the table below; the parsed values are thrown
    // away.
    const TLecteur demandeIdentification = [](const QByteArray& b, QString& r) {
        TypeParametresDemandeIdentification d;
        QByteArray m;
        return LireDemandeIdentification(b.constData(), uint32_t(b.size()), d, m, r);
    };
    const TLecteur reponseIdentification = [](const QByteArray& b, QString& r) {
        TypeParametresReponseIdentification d;
        QByteArray m;
        return LireReponseIdentification(b.constData(), uint32_t(b.size()), d, m, r);
    };
    const TLecteur demandeAuthentification = [](const QByteArray& b, QString& r) {
        QByteArray m;
        return LireDemandeAuthentification(b.constData(), uint32_t(b.size()), m, r);
    };
    const TLecteur reponseAuthentification = [](const QByteArray& b, QString& r) {
        TypeParametresReponseAuthentification d;
        QByteArray m;
        return LireReponseAuthentification(b.constData(), uint32_t(b.size()), d, m, r);
    };
    const TLecteur demandeLogin = [](const QByteArray& b, QString& r) {
        TypeParametresDemandeLogin d;
        return LireDemandeLogin(b.constData(), uint32_t(b.size()), d, r);
    };
    const TLecteur reponseLogin = [](const QByteArray& b, QString& r) {
        TypeReponseLogin d;
        return LireReponseLogin(b.constData(), uint32_t(b.size()), d, r);
    };
    // The smallest and largest size for each order. The two login orders have a fixed size, so
    // both bounds are equal.
    const QList<std::tuple<const char*, TLecteur, int, int>> cas = {
        {"CM_DEMANDER_IDENTIFICATION (0x40101)", demandeIdentification, 1, 501},
        {"CM_REPONDRE_IDENTIFICATION (0x40102)", reponseIdentification, 30, 530},
        {"CM_DEMANDER_AUTHENTIFICATION (0x40103)", demandeAuthentification, 0, 800},
        {"CM_REPONDRE_AUTHENTIFICATION (0x40104)", reponseAuthentification, 174, 674},
        {"CM_DEMANDER_LOGIN (0x40001)", demandeLogin, 8, 8},
        {"CM_REPONDRE_LOGIN (0x40003)", reponseLogin, 2, 2},
    };
    for (const auto& [ordre, lire, min, max] : cas) {
        QString raison;
        // A zero TailleCryptee: nothing follows the fixed part.
        EXPECT_TRUE(lire(QByteArray(min, '\0'), raison)) << ordre << " " << min;
        // Zero bytes up to the maximum are accepted: the readers check sizes and leave the unused
        // rest alone.
        EXPECT_TRUE(lire(QByteArray(max, '\0'), raison)) << ordre << " " << max;
        // CM_DEMANDER_AUTHENTIFICATION has a minimum of 0, which would give a size of -1 here;
        // that one is skipped.
        for (const int n : {min - 1, max + 1}) {
            if (n < 0)
                continue;
            // The accepted calls used the same string, so it is emptied to make sure the text
            // below comes from this refusal.
            raison.clear();
            EXPECT_FALSE(lire(QByteArray(n, '\0'), raison)) << ordre << " " << n;
            EXPECT_EQ(raison, QStringLiteral("Taille erronée (%1 hors de [%2,%3])pour ordre %4")
                                  .arg(n)
                                  .arg(min)
                                  .arg(max)
                                  .arg(QString::fromLatin1(ordre)));
        }
    }
    // No bytes behind a null pointer, whatever the size said.
    TypeParametresDemandeLogin d;
    QString raison;
    // A null pointer counts as 0 bytes in the message, even though 8 were announced and 8 would be
    // a valid size.
    EXPECT_FALSE(LireDemandeLogin(nullptr, 8, d, raison));
    EXPECT_EQ(raison, QStringLiteral("Taille erronée (0 hors de [8,8])pour ordre CM_DEMANDER_LOGIN (0x40001)"));
}

TEST(ParametresIdentification, ReponseAuthentificationAuxTaillesInternesErronees)
{
    // Fixed part: result, kind, zero, idents, answer; then the clear key,
    // zero, TailleCryptee; then the enciphered key.
    const auto reponse = [](const QByteArray& longueurEnClair, int32_t tailleCryptee, int reste) {
        // The fixed part is 172 bytes: 12 for result, kind and identifiers, 32 for the answer, 122
        // for the clear key, 2 of zero and 4 for TailleCryptee. With 170 more the total is 342,
        // within the bounds, so a refusal can only come from the inner sizes.
        return Hex("00 04 0000 01000000 02000000") + QByteArray(32, '\x11') + longueurEnClair + QByteArray(120, 'a')
            + Hex("0000") + Entier(tailleCryptee) + QByteArray(reste, '\x22');
    };
    // TailleCryptee may be smaller than the 170 bytes left or equal to them, but not larger. It is
    // compared as unsigned, so -1 becomes 4294967295 and is refused as too large. A clear key
    // length of 0x3D is 61, one over the 60 characters the field can hold.
    const QList<std::tuple<QByteArray, bool, QString>> cas = {
        {reponse(Hex("3C00"), 168, 170), true, {}},
        {reponse(Hex("3C00"), 170, 170), true, {}},
        {reponse(Hex("3C00"), 171, 170), false,
         QStringLiteral("Taille cryptée erronée (171 pour 170 octets) pour ordre CM_REPONDRE_AUTHENTIFICATION (0x40104)")},
        {reponse(Hex("3C00"), -1, 170), false,
         QStringLiteral("Taille cryptée erronée (4294967295 pour 170 octets) pour ordre CM_REPONDRE_AUTHENTIFICATION "
                        "(0x40104)")},
        {reponse(Hex("3D00"), 168, 170), false,
         QStringLiteral("Clé de session en clair trop longue (61) pour ordre CM_REPONDRE_AUTHENTIFICATION (0x40104)")},
    };
    for (const auto& [p, accepte, texte] : cas) {
        TypeParametresReponseAuthentification r;
        QByteArray cleCryptee;
        QString raison;
        EXPECT_EQ(LireReponseAuthentification(p.constData(), uint32_t(p.size()), r, cleCryptee, raison), accepte)
            << raison.toStdString();
        // An accepted payload leaves the reason empty, so the text is compared in every case.
        EXPECT_EQ(raison, texte);
        if (accepte) {
            // The block is cut to TailleCryptee: with 168 the last two bytes of the payload are
            // left out, with 170 they belong to it.
            EXPECT_EQ(cleCryptee, p.mid(172, r.TailleCryptee));
            EXPECT_EQ(r.IdentUtilisateur, 1u);
            EXPECT_EQ(r.IdentEtendu, 2u);
        } else {
            // A refused payload gives out no part of the key block.
            EXPECT_TRUE(cleCryptee.isEmpty());
        }
    }
}

} // namespace
