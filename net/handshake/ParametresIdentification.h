#pragma once
// The payloads of the identification, authentication and login orders:
// their records at the sizes a client and a server build, and readers that
// check every size before a field is used. A reader refuses what the order
// table refuses with the same text, so that a caller reports it as
// malformed data.

#include "net/admission/XiClientConnecte.h"
#include "net/handshake/MasqueChallenge.h"
#include "net/wire/TypeInfosFluxDonnees.h"
#include "store/users/TypesUtilisateurs.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace sorv {

// Other values may come from a server: they pass through for the roles to
// decide.
enum class TypeResultatReponseLogin : uint8_t {
    LoginOk = 0,
    UtilisateurDejaLogue = 1,
    LoginDejaConnecte = 2,
    MotDePasseIncorrect = 3,
    LoginInconnu = 4,
    GroupeInconnu = 5,
    ConnexionInternetInterdite = 7,
    ConnexionRefusee = 8,
};

// A 16-byte secret in a channel block: (16 OR 15) + 1 + 40.
constexpr uint32_t TailleMasqueCrypte = 72;
constexpr uint32_t TailleChallengeCrypte = 72;
// The 32-byte answer and the 16-byte challenge of the client, in one block.
constexpr uint32_t TailleClairDemandeAuthentification = 48;
constexpr uint32_t TailleDemandeAuthentification = 104;
// A TypeChaineCourte60 (122 bytes) in a channel block.
constexpr uint32_t TailleCleSessionCryptee = 168;
constexpr int LongueurCleSession = 60;
// A client ignores an identification answer of this size or less.
constexpr uint32_t TailleReponseIdentificationIgnoree = 32;

#pragma pack(push, 1)
struct TypeParametresDemandeIdentification {
    TypeModeDeLogin ModeDeLogin = TypeModeDeLogin::ML_ModeAdministratif;
    uint8_t MasqueCrypte[TailleMasqueCrypte] = {};
};

struct TypeParametresReponseIdentification {
    TypeGenreUtilisateur GenreUtilisateur = TypeGenreUtilisateur::GU_SuperUtilisateur;
    uint8_t Zero1[3] = {};
    uint32_t IdUtilisateur = 0;
    uint32_t IdEtendu = 0;
    uint32_t ModeComparaisonLogin = 0;
    uint32_t ModeComparaisonMotDePasse = 0;
    uint32_t ModeComparaisonLoginEtendu = 0;
    uint32_t ModeComparaisonMotDePasseEtendu = 0;
    TypeResultatReponseLogin Resultat = TypeResultatReponseLogin::LoginOk;
    uint8_t Zero2 = 0;
    uint8_t ChallengeCrypte[TailleChallengeCrypte] = {};
};

struct TypeParametresReponseAuthentification {
    TypeResultatReponseLogin Resultat = TypeResultatReponseLogin::LoginOk;
    TypeGenreUtilisateur GenreUtilisateur = TypeGenreUtilisateur::GU_SuperUtilisateur;
    uint8_t Zero1[2] = {};
    uint32_t IdentUtilisateur = 0;
    uint32_t IdentEtendu = 0;
    TypeReponseChallenge ReponseChallenge{};
    TChampNonAligne<TypeChaineCourte60> CleSessionEnClair;
    uint8_t Zero2[2] = {};
    uint32_t TailleCryptee = 0;
    uint8_t CleSessionCryptee[TailleCleSessionCryptee] = {};
    uint8_t Zero3[2] = {};
};

struct TypeParametresDemandeLogin {
    uint32_t IdentProfilServeur = 0;
    TypeStatutConnection Statut = TypeStatutConnection::NonAutorise;
    uint8_t Zero[3] = {};
};

struct TypeReponseLogin {
    TypeStatutConnection Statut = TypeStatutConnection::NonAutorise;
    TypeResultatReponseLogin Resultat = TypeResultatReponseLogin::LoginOk;
};
#pragma pack(pop)

SORV_TYPEINFO_RECORD(TypeParametresDemandeIdentification, 73,
                     SORV_CHAMP_TYPE("ModeDeLogin", ModeDeLogin, 0, TypeInfo<uint8_t>()),
                     SORV_CHAMP_TYPE("MasqueCrypte", MasqueCrypte, 1, TypeInfo<uint8_t[TailleMasqueCrypte]>()))
SORV_TYPEINFO_RECORD(TypeParametresReponseIdentification, 102,
                     SORV_CHAMP(GenreUtilisateur, 0), SORV_CHAMP(IdUtilisateur, 4), SORV_CHAMP(IdEtendu, 8),
                     SORV_CHAMP(ModeComparaisonLogin, 12), SORV_CHAMP(ModeComparaisonMotDePasse, 16),
                     SORV_CHAMP(ModeComparaisonLoginEtendu, 20), SORV_CHAMP(ModeComparaisonMotDePasseEtendu, 24),
                     SORV_CHAMP_TYPE("Resultat", Resultat, 28, TypeInfo<uint8_t>()),
                     SORV_CHAMP_TYPE("ChallengeCrypte", ChallengeCrypte, 30,
                                     TypeInfo<uint8_t[TailleChallengeCrypte]>()))
SORV_TYPEINFO_RECORD(TypeParametresReponseAuthentification, 342,
                     SORV_CHAMP_TYPE("Resultat", Resultat, 0, TypeInfo<uint8_t>()), SORV_CHAMP(GenreUtilisateur, 1),
                     SORV_CHAMP(IdentUtilisateur, 4), SORV_CHAMP(IdentEtendu, 8),
                     SORV_CHAMP_TYPE("ReponseChallenge", ReponseChallenge, 12, TypeInfo<uint8_t[32]>()),
                     SORV_CHAMP_TYPE("CleSessionEnClair", CleSessionEnClair, 44, TypeInfo<TypeChaineCourte60>()),
                     SORV_CHAMP(TailleCryptee, 168),
                     SORV_CHAMP_TYPE("CleSessionCryptee", CleSessionCryptee, 172,
                                     TypeInfo<uint8_t[TailleCleSessionCryptee]>()))
SORV_TYPEINFO_RECORD(TypeParametresDemandeLogin, 8, SORV_CHAMP(IdentProfilServeur, 0),
                     SORV_CHAMP_TYPE("Statut", Statut, 4, TypeInfo<uint8_t>()))
SORV_TYPEINFO_RECORD(TypeReponseLogin, 2, SORV_CHAMP_TYPE("Statut", Statut, 0, TypeInfo<uint8_t>()),
                     SORV_CHAMP_TYPE("Resultat", Resultat, 1, TypeInfo<uint8_t>()))

// The fixed part before the enciphered field, of the answers.
constexpr uint32_t TailleEnteteReponseIdentification = offsetof(TypeParametresReponseIdentification, ChallengeCrypte);
constexpr uint32_t TailleEnteteReponseAuthentification =
    offsetof(TypeParametresReponseAuthentification, CleSessionCryptee);

// False, with the text a transport reports as malformed data, when ATaille
// is outside the order's bounds in the catalogue (or the order is not there).
bool VerifierTailleParametres(uint32_t AOrdreId, uint32_t ATaille, QString& ARaison);

// Each reader: False with ARaison when the size is outside the order's
// bounds or a size inside does not match the bytes present; the fixed
// fields go to the record and the enciphered field, whose size may vary,
// apart (the record's copy of it is left zero).
bool LireDemandeIdentification(const void* AParametre, uint32_t ATaille,
                               TypeParametresDemandeIdentification& ADemande, QByteArray& AMasqueCrypte,
                               QString& ARaison);
bool LireReponseIdentification(const void* AParametre, uint32_t ATaille,
                               TypeParametresReponseIdentification& AReponse, QByteArray& AChallengeCrypte,
                               QString& ARaison);
// The whole payload is a channel block.
bool LireDemandeAuthentification(const void* AParametre, uint32_t ATaille, QByteArray& ABloc, QString& ARaison);
// Also refuses a clear-key length above 60 and a TailleCryptee beyond the
// bytes that follow it.
bool LireReponseAuthentification(const void* AParametre, uint32_t ATaille,
                                 TypeParametresReponseAuthentification& AReponse, QByteArray& ACleSessionCryptee,
                                 QString& ARaison);
bool LireDemandeLogin(const void* AParametre, uint32_t ATaille, TypeParametresDemandeLogin& ADemande,
                      QString& ARaison);
bool LireReponseLogin(const void* AParametre, uint32_t ATaille, TypeReponseLogin& AReponse, QString& ARaison);

// The bytes of a record as they travel.
template <class T>
QByteArray OctetsDe(const T& ARecord)
{
    return QByteArray(reinterpret_cast<const char*>(&ARecord), qsizetype(sizeof ARecord));
}

class TChiffreurClientServeur;

// True when ABloc deciphers under AChiffreur to exactly ATaille bytes, then
// copied to ASecret; False otherwise, ASecret untouched. A malformed block
// is a failure, never an exception.
bool DechiffrerSecret(TChiffreurClientServeur& AChiffreur, const QByteArray& ABloc, void* ASecret,
                      uint32_t ATaille) noexcept;

// How a received handshake payload turned out.
enum class TypeIssueEchange : uint8_t {
    // Refused before use: report it as malformed data with the reason.
    Malformee,
    // Nothing to do (an identification answer of 32 bytes or less).
    Ignoree,
    // The server's result is not LoginOk: the roles act on it.
    Refusee,
    // A secret did not decipher under the credentials' key.
    Illisible,
    Acceptee,
};

} // namespace sorv
