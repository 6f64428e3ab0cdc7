#pragma once
// The catalogue of the network orders, the payloads of the orders every
// transport handles itself, the carried-order headers and the host records
// peers exchange after connecting, with their older sizes.

#include "core/types/TypeNetVersion.h"
#include "core/types/TypeVersion.h"
#include "net/wire/TrameReseau.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sorv {

// Families: 0 discovery and host records, 4 identification and login,
// 7 carried orders, 0xA disconnection, 0xC long processing, 0x11 idents.
constexpr uint32_t CM_HEART_BIT = 0x00000000;
constexpr uint32_t CM_DEMANDER_PRESENCE = 0x00000001;
constexpr uint32_t CM_SIGNALER_PRESENCE = 0x00000002;
constexpr uint32_t CM_DEMANDER_HOST = 0x00000003;
constexpr uint32_t CM_ENVOYER_HOST = 0x00000006;
constexpr uint32_t CM_DEMANDER_LOGIN = 0x00040001;
constexpr uint32_t CM_ANNULER_LOGIN = 0x00040002;
constexpr uint32_t CM_REPONDRE_LOGIN = 0x00040003;
constexpr uint32_t CM_DEMANDER_IDENTIFICATION = 0x00040101;
constexpr uint32_t CM_REPONDRE_IDENTIFICATION = 0x00040102;
constexpr uint32_t CM_DEMANDER_AUTHENTIFICATION = 0x00040103;
constexpr uint32_t CM_REPONDRE_AUTHENTIFICATION = 0x00040104;
constexpr uint32_t CM_ENVOYER_OrdreReseau = 0x00070003;
constexpr uint32_t CM_REPONDRE_OrdreReseau = 0x00070004;
constexpr uint32_t CM_DEBUT_REQUETE = 0x00070010;
constexpr uint32_t CM_FIN_REQUETE = 0x00070011;
constexpr uint32_t CM_DECONNEXION = 0x000A0001;
constexpr uint32_t CM_RECONNEXION = 0x000A0002;
constexpr uint32_t CM_ENVOYER_TRAITEMENT_LONG = 0x000C0001;
constexpr uint32_t CM_REPONDRE_TRAITEMENT_LONG = 0x000C0002;
constexpr uint32_t CM_TRAITEMENT_LONG_MODIFIE = 0x000C0003;
constexpr uint32_t CM_DEMANDER_IDENT_CONNEXION = 0x00110001;
constexpr uint32_t CM_ENVOYER_IDENT_CONNEXION = 0x00110002;

// A bound without limit, as stored.
constexpr uint32_t TailleParametreMax = uint32_t(TailleMaxTrame);

// The name and accepted parameter sizes of an order of the catalogue.
struct TypeDefinitionOrdre {
    uint32_t OrdreID;
    const char* Nom;
    uint32_t TailleMin;
    uint32_t TailleMax;
};

// Every order of the catalogue, in identifier order; each transport or role
// registers those it handles with these bounds.
const QList<TypeDefinitionOrdre>& CatalogueOrdresReseau();
// Null when the identifier is not in the catalogue.
const TypeDefinitionOrdre* DefinitionOrdre(uint32_t AOrdreID);

enum class TypeGenreProcess : uint8_t {
    GP_Inconnu,
    GP_Controleur,
    GP_Serveur,
    GP_Client,
    GP_ServeurHttp,
    GP_Relais,
    GP_ServiceWeb,
};
SORV_TYPEINFO_ENUM(TypeGenreProcess, "GP_Inconnu", "GP_Controleur", "GP_Serveur", "GP_Client", "GP_ServeurHttp",
                   "GP_Relais", "GP_ServiceWeb")

enum class TypeModeDeconnexionApplicatif : uint8_t {
    MDA_Aucun = 0,
    MDA_Silencieux = 1,
    MDA_DeconnexionParAdministrateur = 2,
    MDA_ArretFonctionServeur = 4,
    MDA_VersionsIncompatibles = 5,
    MDA_AdresseIpInterdite = 6,
    MDA_AdresseIpInterditeACeTypeDeClient = 7,
    MDA_AdresseIpBlacklistee = 8,
    MDA_DeconnexionParAdministrateurAvantRedemarrage = 9,
};

// At most 10 one-byte characters.
using TypeNomApplication = TypeChaineCourteNAnsi<10>;
static_assert(sizeof(TypeNomApplication) == 11);

#pragma pack(push, 1)
struct TypeEnvoiHostClient {
    TypeGenreProcess GenreProcess = TypeGenreProcess::GP_Inconnu;
    TypeProduitKorvane GenreProduit = TypeProduitKorvane::RVK_NONASSIGNE;
    TypeChaineCourte31Ansi Host;
    TChampNonAligne<TypeNetVersion> Version;
};

struct TypeEnvoiHostServeur {
    TypeChaineCourte50Ansi NomFichier;
    TypeChaineCourte31Ansi Host;
    uint16_t PortTCP = 0;
    TChampNonAligne<TypeNetVersion> VersionBase;
    uint32_t IdentProfilServeur = 0;
    TypeChaineCourte40Ansi IdentifiantBase;
};

// CM_DECONNEXION: the motif, seven zero bytes, then a date-time (days since
// 30 December 1899; 0 when unused).
struct TypeParametresDeconnexion {
    TypeModeDeconnexionApplicatif Motif = TypeModeDeconnexionApplicatif::MDA_Aucun;
    uint8_t Reserve[7] = {};
    double Param = 0;
};

struct TypeEtatTraitementLong {
    // The peer's byte as it came: any value but 0 means active (a bool
    // would take values other than 0 and 1 that it cannot hold).
    uint8_t OctetActive = 0;
    TChampNonAligne<TypeChaineCourte200> InfosDemandeur;

    bool Active() const { return OctetActive != 0; }
    void SetActive(bool AActive) { OctetActive = AActive ? 1 : 0; }
};

// Head of CM_ENVOYER_OrdreReseau; the serialised order follows.
struct TypeEnteteEnvoiOrdreReseau {
    uint8_t Version = 1;
    uint8_t Zero = 0;
    TypeInfosEchange InfosEchange;
    TChampNonAligne<TypeChaineCourte128> NomOrdre;
    uint32_t AutorisationsSpeciales = 0;
    int32_t IdentifiantInterlocuteur = 0;
    uint32_t Taille = 0;
};

// Head of CM_REPONDRE_OrdreReseau; the answer bytes follow.
struct TypeEnteteReponseOrdreReseau {
    TChampNonAligne<TypeChaineCourte128> NomOrdre;
    uint32_t Taille = 0;
};
#pragma pack(pop)

SORV_TYPEINFO_RECORD(TypeEnvoiHostClient, 306, SORV_CHAMP(GenreProcess, 0), SORV_CHAMP_TYPE("GenreProduit", GenreProduit, 1, TypeInfo<uint8_t>()),
                     SORV_CHAMP(Host, 2), SORV_CHAMP_TYPE("Version", Version, 34, TypeInfo<TypeNetVersion>()))
SORV_TYPEINFO_RECORD(TypeEnvoiHostServeur, 402, SORV_CHAMP(NomFichier, 0), SORV_CHAMP(Host, 51),
                     SORV_CHAMP(PortTCP, 83), SORV_CHAMP_TYPE("VersionBase", VersionBase, 85, TypeInfo<TypeNetVersion>()), SORV_CHAMP(IdentProfilServeur, 357),
                     SORV_CHAMP(IdentifiantBase, 361))
SORV_TYPEINFO_RECORD(TypeParametresDeconnexion, 16, SORV_CHAMP_TYPE("Motif", Motif, 0, TypeInfo<uint8_t>()), SORV_CHAMP_TYPE("Param", Param, 8,
                                                                                        TypeInfoDateTime()))
SORV_TYPEINFO_RECORD(TypeEtatTraitementLong, 403, SORV_CHAMP_TYPE("Active", OctetActive, 0, TypeInfo<uint8_t>()),
                     SORV_CHAMP_TYPE("InfosDemandeur", InfosDemandeur, 1, TypeInfo<TypeChaineCourte200>()))
static_assert(sizeof(TypeEnteteEnvoiOrdreReseau) == 277);
static_assert(offsetof(TypeEnteteEnvoiOrdreReseau, NomOrdre) == 7);
static_assert(offsetof(TypeEnteteEnvoiOrdreReseau, AutorisationsSpeciales) == 265);
static_assert(sizeof(TypeEnteteReponseOrdreReseau) == 262);

constexpr uint32_t TailleHostClientMin = 53;
constexpr uint32_t TailleHostMax = 10240;
// The layout a TCP server answers to a 53-byte client record with.
constexpr uint32_t TailleHostServeurAncien = 109;

// A received client record of 306, 305 or 53 bytes; the older sizes take
// the product kind from AGenreProduit. False for any other size.
bool ConvertirHostClient(const void* AParametre, uint32_t ATaille, TypeProduitKorvane AGenreProduit,
                         TypeEnvoiHostClient& AHost);
// A received server record of 402, 361, 360, 109 or 108 bytes; any other
// size gives an all-zero record.
TypeEnvoiHostServeur ConvertirHostServeur(const void* AParametre, uint32_t ATaille);
// The 109-byte layout of a server record.
QByteArray HostServeurAncienFormat(const TypeEnvoiHostServeur& AHost);

// Payload checks of the carried orders: False when the size inside exceeds
// the bytes present; bytes after it are ignored.
bool LireEnvoiOrdreReseau(const void* AParametre, uint32_t ATaille, TypeEnteteEnvoiOrdreReseau& AEntete,
                          const uint8_t*& AOrdre);
bool LireReponseOrdreReseau(const void* AParametre, uint32_t ATaille, TypeEnteteReponseOrdreReseau& AEntete,
                            const uint8_t*& AReponse);

} // namespace sorv
