/*
 * Defines the plain structs that the tables of the users base are instantiated on, each followed
 * by a type information declaration that makes its fields known by name, as when an index is
 * declared on "Ident". The table records share two fields that the generic table code reads
 * directly: Ident, which matches articles between two bases, and Synchronise, which drives the
 * deletion of stale articles. Links between records are article numbers, which hold good inside
 * one base and are translated when records are copied to another.
 */
#pragma once
// Records of the users base: server profiles, users with their enciphered
// credentials, user groups and their rights, assignments of a user to a
// group for one profile, and accounts of the online service Tavorin.
// Records live in memory only; their stored forms are in FormesStockees.h.

#include "core/types/TypeInfo.h"
#include "store/credentials/LoginChiffre.h"
#include "store/xi/XiType.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace sorv {

enum class TypeGenreUtilisateur : uint8_t { GU_SuperUtilisateur, GU_Invite, GU_ENT, GU_SSO, GU_Standard };
// The strings repeat the enumerators in declaration order, so a new value must be inserted at the
// same place in both lists.
SORV_TYPEINFO_ENUM(TypeGenreUtilisateur, "GU_SuperUtilisateur", "GU_Invite", "GU_ENT", "GU_SSO", "GU_Standard")

enum class TypeGenreAutorisation : uint8_t { GA_Admin, GA_Modif, GA_ModifRestreinte, GA_Consult };
SORV_TYPEINFO_ENUM(TypeGenreAutorisation, "GA_Admin", "GA_Modif", "GA_ModifRestreinte", "GA_Consult")

enum class TypeEtatTavorin : uint8_t {
    // Adding a state touches three places: this enum, the name list below and the array of seven
    // texts returned by LibellesEtatTavorin.
    ETM_DemandeCreation,
    ETM_EchecCreation,
    ETM_Normal,
    ETM_DemandeModification,
    ETM_EchecModification,
    ETM_Fantome,
    ETM_DemandeSuppression
};
SORV_TYPEINFO_ENUM(TypeEtatTavorin, "ETM_DemandeCreation", "ETM_EchecCreation", "ETM_Normal",
                   "ETM_DemandeModification", "ETM_EchecModification", "ETM_Fantome", "ETM_DemandeSuppression")

// Display texts of the Tavorin states.
const std::array<QString, 7>& LibellesEtatTavorin();

// The credentials as record fields: secret, compared under their own rules.
template <>
struct TypeInfoDe<TypeLoginChiffre> {
    // This specialisation has to be declared before the record declarations below, which need the
    // type information of their credential fields.
    static const TTypeInfo* Get();
};
template <>
struct TypeInfoDe<TypeMotDePasseChiffre> {
    static const TTypeInfo* Get();
};

// An IPv4 socket address in the platform's layout.
struct TypeAdresseIPv4 {
    uint16_t Famille = 0;
    uint16_t Port = 0;
    uint32_t Adresse = 0;
    uint8_t Zero[8] = {};
};
// Size and offsets are written out because the layout is fixed: 2 + 2 + 4 + 8 = 16 bytes without
// padding. Changing a member means changing these numbers too.
SORV_TYPEINFO_RECORD(TypeAdresseIPv4, 16, SORV_CHAMP(Famille, 0), SORV_CHAMP(Port, 2), SORV_CHAMP(Adresse, 4),
                     SORV_CHAMP(Zero, 8))

using TypeOctets = std::vector<uint8_t>;

struct TypeTavorin {
    Cardinal Ident = 0;
    QString Email;
    TypeMotDePasseChiffre MotDePasse;
    QString Guid;
    TypeEtatTavorin Etat = TypeEtatTavorin::ETM_DemandeCreation;
    QString Details;
    // MarquerNonSynchronises sets this to false, and SupprimerNonSynchronises deletes the articles
    // where it is still false. CopierDepuis writes the whole source record, so the copy takes the
    // source's value.
    bool Synchronise = false;
};
// Unlike the socket address, this record states no size or offsets, since those of QString and of
// the credential types depend on the build. A field left out of this list stays unknown to code
// that works through type information.
SORV_TYPEINFO_RECORD_MEMOIRE(TypeTavorin, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(Email),
                             SORV_CHAMP_MEMOIRE(MotDePasse), SORV_CHAMP_MEMOIRE(Guid), SORV_CHAMP_MEMOIRE(Etat),
                             SORV_CHAMP_MEMOIRE(Details), SORV_CHAMP_MEMOIRE(Synchronise))

struct TypeGroupeUtilisateurs {
    Cardinal Ident = 0;
    QString Nom;
    TypeGenreAutorisation Autorisations = TypeGenreAutorisation::GA_Admin;
    TypeOctets Droits;
    bool DeconnexionAuto = false;
    uint32_t DelaiDeconnexion = 0;
    bool Synchronise = false;
    // Article number in the Tavorin table of the same base, not an Ident; 0 means no account.
    Cardinal NumeroTavorin = 0;
    TypeOctets DroitsSorv;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeGroupeUtilisateurs, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(Nom),
                             SORV_CHAMP_MEMOIRE(Autorisations), SORV_CHAMP_MEMOIRE(Droits),
                             SORV_CHAMP_MEMOIRE(DeconnexionAuto), SORV_CHAMP_MEMOIRE(DelaiDeconnexion),
                             SORV_CHAMP_MEMOIRE(Synchronise), SORV_CHAMP_MEMOIRE(NumeroTavorin),
                             SORV_CHAMP_MEMOIRE(DroitsSorv))

struct TypeProfilServeur {
    Cardinal Ident = 0;
    QString Nom;
    QString PortTcpEcoute;
    QString BaseAssociee;
    QString PosteHote;
    TypeAdresseIPv4 AdresseHote;
    bool Charge = false;
    bool EnService = false;
    bool Iconifier = false;
    bool DemarrerEnService = false;
    double HeureActivation = 0;
    bool Synchronise = false;
};
// HeureActivation names its type information explicitly, because its C++ type, double, would not
// tell a date and time from an ordinary number.
SORV_TYPEINFO_RECORD_MEMOIRE(TypeProfilServeur, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(Nom),
                             SORV_CHAMP_MEMOIRE(PortTcpEcoute), SORV_CHAMP_MEMOIRE(BaseAssociee),
                             SORV_CHAMP_MEMOIRE(PosteHote), SORV_CHAMP_MEMOIRE(AdresseHote),
                             SORV_CHAMP_MEMOIRE(Charge), SORV_CHAMP_MEMOIRE(EnService),
                             SORV_CHAMP_MEMOIRE(Iconifier), SORV_CHAMP_MEMOIRE(DemarrerEnService),
                             SORV_CHAMP_MEMOIRE_TYPE("HeureActivation", HeureActivation, TypeInfoDateTime()),
                             SORV_CHAMP_MEMOIRE(Synchronise))

struct TypeUtilisateur {
    Cardinal Ident = 0;
    TypeGenreUtilisateur GenreUtilisateur = TypeGenreUtilisateur::GU_SuperUtilisateur;
    QString Civilite;
    QString Nom;
    QString Prenom;
    TypeLoginChiffre LoginUtilisateur;
    TypeMotDePasseChiffre MotDePasse;
    bool MDPModifiable = false;
    bool AdminPotentiel = false;
    QString Email;
    QString NumTelephoneFixe;
    QString NumTelephonePortable;
    QString IdentifiantLDAP;
    QString IdentifiantCAS;
    Cardinal NumeroTavorin = 0;
    bool Synchronise = false;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeUtilisateur, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(GenreUtilisateur),
                             SORV_CHAMP_MEMOIRE(Civilite), SORV_CHAMP_MEMOIRE(Nom), SORV_CHAMP_MEMOIRE(Prenom),
                             SORV_CHAMP_MEMOIRE(LoginUtilisateur), SORV_CHAMP_MEMOIRE(MotDePasse),
                             SORV_CHAMP_MEMOIRE(MDPModifiable), SORV_CHAMP_MEMOIRE(AdminPotentiel),
                             SORV_CHAMP_MEMOIRE(Email), SORV_CHAMP_MEMOIRE(NumTelephoneFixe),
                             SORV_CHAMP_MEMOIRE(NumTelephonePortable), SORV_CHAMP_MEMOIRE(IdentifiantLDAP),
                             SORV_CHAMP_MEMOIRE(IdentifiantCAS), SORV_CHAMP_MEMOIRE(NumeroTavorin),
                             SORV_CHAMP_MEMOIRE(Synchronise))

struct TypeAffectationUtilisateur {
    Cardinal Ident = 0;
    // The three links are article numbers local to the base. If the source's user 7 has Ident 40
    // and the destination holds Ident 40 under number 3, a copied assignment must change
    // NumeroUtilisateur from 7 to 3.
    Cardinal NumeroProfilServeur = 0;
    Cardinal NumeroGroupeUtilisateurs = 0;
    Cardinal NumeroUtilisateur = 0;
    bool Synchronise = false;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeAffectationUtilisateur, SORV_CHAMP_MEMOIRE(Ident),
                             SORV_CHAMP_MEMOIRE(NumeroProfilServeur), SORV_CHAMP_MEMOIRE(NumeroGroupeUtilisateurs),
                             SORV_CHAMP_MEMOIRE(NumeroUtilisateur), SORV_CHAMP_MEMOIRE(Synchronise))

} // namespace sorv
