/*
 * Defines plain records that mirror the tables of the users base, each followed by a macro listing
 * its fields, and declares the conversions between them and the table records. On reading, the
 * type of the stored record selects a VersArticle overload, so old and current layouts end in the
 * same table record. On writing, DepuisArticle goes the other way. Both directions share one
 * TContexteConversionUtilisateurs, and exchange table numbers and idents through NumeroDepuisIdent
 * and IdentDepuisNumero. The run-time state of the profiles passes through its own pair of
 * functions, whose writer and reader must agree on marker, count and order.
 */
#pragma once
// The stored forms of the users-base records: references held as idents,
// the profiles' run-time state left out (it travels in a volatile block),
// and the older forms of users and groups that earlier files hold.

#include "core/object/Resultat.h"
#include "core/object/Serialisation.h"
#include "store/users/TablesUtilisateurs.h"

namespace sorv {

struct TypeNetTavorin {
    Cardinal Ident = 0;
    QString Email;
    TypeMotDePasseChiffre MotDePasse;
    QString Guid;
    TypeEtatTavorin Etat = TypeEtatTavorin::ETM_DemandeCreation;
    QString Details;
};
// The macro names the same fields as the struct, in the same order. A field added to the struct
// alone would stay unknown to this type information, so the two lists must be changed together;
// the same holds for each record below.
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetTavorin, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(Email),
                             SORV_CHAMP_MEMOIRE(MotDePasse), SORV_CHAMP_MEMOIRE(Guid), SORV_CHAMP_MEMOIRE(Etat),
                             SORV_CHAMP_MEMOIRE(Details))

struct TypeNetProfilServeur {
    Cardinal Ident = 0;
    QString Nom;
    // Held as text, like its counterpart in the table record, where FusionnerBaseUtilisateurs puts
    // a placeholder that is not a number while it frees the unique keys.
    QString PortTcpEcoute;
    QString BaseAssociee;
    QString PosteHote;
    uint32_t AdresseHote = 0;
    bool Iconifier = false;
    bool DemarrerEnService = false;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetProfilServeur, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(Nom),
                             SORV_CHAMP_MEMOIRE(PortTcpEcoute), SORV_CHAMP_MEMOIRE(BaseAssociee),
                             SORV_CHAMP_MEMOIRE(PosteHote), SORV_CHAMP_MEMOIRE(AdresseHote),
                             SORV_CHAMP_MEMOIRE(Iconifier), SORV_CHAMP_MEMOIRE(DemarrerEnService))

struct TypeNetUtilisateur {
    Cardinal Ident = 0;
    // Typed as the enumeration here, whereas the three older user forms hold the kind as a plain
    // uint32_t that their conversion has to turn into this type.
    TypeGenreUtilisateur GenreUtilisateur = TypeGenreUtilisateur::GU_SuperUtilisateur;
    QString Civilite;
    QString Nom;
    QString Prenom;
    // Login and password have their own enciphered types in this form. The older forms carry both
    // as QString fields, so their conversions cannot be written as plain copies of like types.
    TypeLoginChiffre LoginUtilisateur;
    TypeMotDePasseChiffre MotDePasse;
    bool MDPModifiable = false;
    bool AdminPotentiel = false;
    QString Email;
    QString NumTelephoneFixe;
    QString NumTelephonePortable;
    QString IdentifiantLDAP;
    QString IdentifiantCAS;
    // An ident and not a table number: the merge of two bases matches articles by ident, since the
    // same article may have different numbers in each. It is 0 until filled.
    Cardinal IdentTavorin = 0;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetUtilisateur, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(GenreUtilisateur),
                             SORV_CHAMP_MEMOIRE(Civilite), SORV_CHAMP_MEMOIRE(Nom), SORV_CHAMP_MEMOIRE(Prenom),
                             SORV_CHAMP_MEMOIRE(LoginUtilisateur), SORV_CHAMP_MEMOIRE(MotDePasse),
                             SORV_CHAMP_MEMOIRE(MDPModifiable), SORV_CHAMP_MEMOIRE(AdminPotentiel),
                             SORV_CHAMP_MEMOIRE(Email), SORV_CHAMP_MEMOIRE(NumTelephoneFixe),
                             SORV_CHAMP_MEMOIRE(NumTelephonePortable), SORV_CHAMP_MEMOIRE(IdentifiantLDAP),
                             SORV_CHAMP_MEMOIRE(IdentifiantCAS), SORV_CHAMP_MEMOIRE(IdentTavorin))

struct TypeNetUtilisateurAvant_3_0_1 {
    Cardinal Ident = 0;
    uint32_t GenreUtilisateur = 0;
    // The two oldest forms have this single name field, with no counterpart for the title, the
    // first name, the telephone numbers or the CAS identifier of the current form.
    QString NomUtilisateur;
    QString LoginUtilisateurHexa;
    QString MotDePasseHexa;
    bool MDPModifiable = false;
    bool AdminPotentiel = false;
    QString Email;
    QString IdentifiantLDAP;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetUtilisateurAvant_3_0_1, SORV_CHAMP_MEMOIRE(Ident),
                             SORV_CHAMP_MEMOIRE(GenreUtilisateur), SORV_CHAMP_MEMOIRE(NomUtilisateur),
                             SORV_CHAMP_MEMOIRE(LoginUtilisateurHexa), SORV_CHAMP_MEMOIRE(MotDePasseHexa),
                             SORV_CHAMP_MEMOIRE(MDPModifiable), SORV_CHAMP_MEMOIRE(AdminPotentiel),
                             SORV_CHAMP_MEMOIRE(Email), SORV_CHAMP_MEMOIRE(IdentifiantLDAP))

struct TypeNetUtilisateurAvant_3_0_2 {
    Cardinal Ident = 0;
    uint32_t GenreUtilisateur = 0;
    QString NomUtilisateur;
    QString LoginUtilisateurHexa;
    QString MotDePasseHexa;
    bool MDPModifiable = false;
    bool AdminPotentiel = false;
    QString Email;
    QString IdentifiantLDAP;
    // The one field that sets this form apart from TypeNetUtilisateurAvant_3_0_1; the nine before
    // it have the same names, types and order.
    Cardinal IdentTavorin = 0;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetUtilisateurAvant_3_0_2, SORV_CHAMP_MEMOIRE(Ident),
                             SORV_CHAMP_MEMOIRE(GenreUtilisateur), SORV_CHAMP_MEMOIRE(NomUtilisateur),
                             SORV_CHAMP_MEMOIRE(LoginUtilisateurHexa), SORV_CHAMP_MEMOIRE(MotDePasseHexa),
                             SORV_CHAMP_MEMOIRE(MDPModifiable), SORV_CHAMP_MEMOIRE(AdminPotentiel),
                             SORV_CHAMP_MEMOIRE(Email), SORV_CHAMP_MEMOIRE(IdentifiantLDAP),
                             SORV_CHAMP_MEMOIRE(IdentTavorin))

struct TypeNetUtilisateurAvant_3_0_3 {
    Cardinal Ident = 0;
    uint32_t GenreUtilisateur = 0;
    QString Civilite;
    // From this form on the name is split. The fields follow the order of TypeNetUtilisateur, and
    // only the kind, the login and the password differ in type.
    QString Nom;
    QString Prenom;
    QString LoginUtilisateurHexa;
    QString MotDePasseHexa;
    bool MDPModifiable = false;
    bool AdminPotentiel = false;
    QString Email;
    QString NumTelephoneFixe;
    QString NumTelephonePortable;
    QString IdentifiantLDAP;
    QString IdentifiantCAS;
    Cardinal IdentTavorin = 0;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetUtilisateurAvant_3_0_3, SORV_CHAMP_MEMOIRE(Ident),
                             SORV_CHAMP_MEMOIRE(GenreUtilisateur), SORV_CHAMP_MEMOIRE(Civilite),
                             SORV_CHAMP_MEMOIRE(Nom), SORV_CHAMP_MEMOIRE(Prenom),
                             SORV_CHAMP_MEMOIRE(LoginUtilisateurHexa), SORV_CHAMP_MEMOIRE(MotDePasseHexa),
                             SORV_CHAMP_MEMOIRE(MDPModifiable), SORV_CHAMP_MEMOIRE(AdminPotentiel),
                             SORV_CHAMP_MEMOIRE(Email), SORV_CHAMP_MEMOIRE(NumTelephoneFixe),
                             SORV_CHAMP_MEMOIRE(NumTelephonePortable), SORV_CHAMP_MEMOIRE(IdentifiantLDAP),
                             SORV_CHAMP_MEMOIRE(IdentifiantCAS), SORV_CHAMP_MEMOIRE(IdentTavorin))

struct TypeNetGroupeUtilisateurs {
    Cardinal Ident = 0;
    QString Nom;
    uint32_t Autorisations = 0;
    TypeOctets Droits;
    bool DeconnexionAuto = false;
    uint32_t DelaiDeconnexion = 0;
    Cardinal IdentTavorin = 0;
    // The last field, which neither older group form has. Those carry Droits alone, so a
    // conversion from them has no separate source for this value.
    TypeOctets DroitsSorv;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetGroupeUtilisateurs, SORV_CHAMP_MEMOIRE(Ident), SORV_CHAMP_MEMOIRE(Nom),
                             SORV_CHAMP_MEMOIRE(Autorisations), SORV_CHAMP_MEMOIRE(Droits),
                             SORV_CHAMP_MEMOIRE(DeconnexionAuto), SORV_CHAMP_MEMOIRE(DelaiDeconnexion),
                             SORV_CHAMP_MEMOIRE(IdentTavorin), SORV_CHAMP_MEMOIRE(DroitsSorv))

struct TypeNetGroupeUtilisateursAvant_3_0_1 {
    // These six fields are also the first six of the two later group forms, which only add to the
    // end: IdentTavorin first, then DroitsSorv.
    Cardinal Ident = 0;
    QString Nom;
    uint32_t Autorisations = 0;
    TypeOctets Droits;
    bool DeconnexionAuto = false;
    uint32_t DelaiDeconnexion = 0;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetGroupeUtilisateursAvant_3_0_1, SORV_CHAMP_MEMOIRE(Ident),
                             SORV_CHAMP_MEMOIRE(Nom), SORV_CHAMP_MEMOIRE(Autorisations), SORV_CHAMP_MEMOIRE(Droits),
                             SORV_CHAMP_MEMOIRE(DeconnexionAuto), SORV_CHAMP_MEMOIRE(DelaiDeconnexion))

struct TypeNetGroupeUtilisateursAvant_3_0_2 {
    Cardinal Ident = 0;
    QString Nom;
    uint32_t Autorisations = 0;
    TypeOctets Droits;
    bool DeconnexionAuto = false;
    uint32_t DelaiDeconnexion = 0;
    // Added after the six fields of the form before it, so a group read from that earlier form has
    // no Tavorin reference to resolve.
    Cardinal IdentTavorin = 0;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetGroupeUtilisateursAvant_3_0_2, SORV_CHAMP_MEMOIRE(Ident),
                             SORV_CHAMP_MEMOIRE(Nom), SORV_CHAMP_MEMOIRE(Autorisations), SORV_CHAMP_MEMOIRE(Droits),
                             SORV_CHAMP_MEMOIRE(DeconnexionAuto), SORV_CHAMP_MEMOIRE(DelaiDeconnexion),
                             SORV_CHAMP_MEMOIRE(IdentTavorin))

// Note the order: user before group.
struct TypeNetAffectationUtilisateur {
    Cardinal Ident = 0;
    // All four fields are Cardinal, so an initialiser that swaps the user and the group still
    // compiles; assign them by name.
    Cardinal IdentProfilServeur = 0;
    Cardinal IdentUtilisateur = 0;
    Cardinal IdentGroupeUtilisateurs = 0;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeNetAffectationUtilisateur, SORV_CHAMP_MEMOIRE(Ident),
                             SORV_CHAMP_MEMOIRE(IdentProfilServeur), SORV_CHAMP_MEMOIRE(IdentUtilisateur),
                             SORV_CHAMP_MEMOIRE(IdentGroupeUtilisateurs))

// The product whose older group forms held its own rights in Droits.
inline const QString CodeProduitSorv = QStringLiteral("Sorv");

// What one conversion needs: the base, the converting table's class name
// (empty for an item whose table is gone), the application name of the
// version read, and the errors gathered on the way (a conversion goes on).
struct TContexteConversionUtilisateurs {
    // A plain pointer that this struct neither creates nor frees: the caller sets it and keeps the
    // base alive while conversions use the context.
    TBaseXiUtilisateurs* Base = nullptr;
    QString NomTable;
    QString NomApplicationLue;
    // The conversions return void, so this is where a caller finds a problem that did not raise an
    // exception. It starts null, and one context can serve many articles, so look at it after the
    // last one.
    IPtr<IErreur> Erreur;
};

// Used in the reading direction, with IdentDepuisNumero as its inverse for writing. If a group has
// ident 17 and table number 3, the stored assignment holds 17 and the table record holds 3; mixing
// the two up would still compile, as both are Cardinal.
Cardinal NumeroDepuisIdent(TXiClientServeur_* ATable, Cardinal AIdent, bool AZeroErreur,
                           TContexteConversionUtilisateurs& AContexte);
Cardinal IdentDepuisNumero(TXiClientServeur_* ATable, Cardinal ANumero, bool AZeroErreur,
                           TContexteConversionUtilisateurs& AContexte);

// Stored record to table record (the record already initialised by its table).
// The copies of a Tavorin account between its stored and table forms; they
// never fail.
class TGestionNetTableTavorin {
public:
    // The source comes first and the target second in both methods. The two record types differ,
    // so swapped arguments do not compile.
    static void DeserialiserArticle(const TypeNetTavorin& ANetArticle, TypeTavorin& AXiArticle,
                                    IPtr<IResultat>& AResultat, int32_t ACommande = 0);
    static void SerialiserArticle(const TypeTavorin& AXiArticle, TypeNetTavorin& ANetArticle,
                                  IPtr<IResultat>& AResultat, Cardinal ANumero = 0, int32_t ACommande = 0);
};

// A field that the stored form lacks has no source in AStocke, which is why AArticle must arrive
// initialised. IdentTavorin is such a field when the source is a TypeNetUtilisateurAvant_3_0_1.
void VersArticle(const TypeNetTavorin& AStocke, TypeTavorin& AArticle, TContexteConversionUtilisateurs& AContexte);
void VersArticle(const TypeNetProfilServeur& AStocke, TypeProfilServeur& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
void VersArticle(const TypeNetUtilisateur& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
void VersArticle(const TypeNetUtilisateurAvant_3_0_1& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
void VersArticle(const TypeNetUtilisateurAvant_3_0_2& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
void VersArticle(const TypeNetUtilisateurAvant_3_0_3& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
void VersArticle(const TypeNetGroupeUtilisateurs& AStocke, TypeGroupeUtilisateurs& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
// Of the group conversions this one has the least to draw on: its source has neither IdentTavorin
// nor DroitsSorv.
void VersArticle(const TypeNetGroupeUtilisateursAvant_3_0_1& AStocke, TypeGroupeUtilisateurs& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
void VersArticle(const TypeNetGroupeUtilisateursAvant_3_0_2& AStocke, TypeGroupeUtilisateurs& AArticle,
                 TContexteConversionUtilisateurs& AContexte);
// The stored assignment has three references, to a profile, a user and a group, so the tables they
// name have to be filled before their idents can be turned into numbers.
void VersArticle(const TypeNetAffectationUtilisateur& AStocke, TypeAffectationUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte);

// Table record to stored record: the current forms only.
void DepuisArticle(const TypeTavorin& AArticle, TypeNetTavorin& AStocke, TContexteConversionUtilisateurs& AContexte);
// There is no overload for an older form, so an article read from an old layout can only go back
// through these functions in the current one.
void DepuisArticle(const TypeProfilServeur& AArticle, TypeNetProfilServeur& AStocke,
                   TContexteConversionUtilisateurs& AContexte);
void DepuisArticle(const TypeUtilisateur& AArticle, TypeNetUtilisateur& AStocke,
                   TContexteConversionUtilisateurs& AContexte);
void DepuisArticle(const TypeGroupeUtilisateurs& AArticle, TypeNetGroupeUtilisateurs& AStocke,
                   TContexteConversionUtilisateurs& AContexte);
void DepuisArticle(const TypeAffectationUtilisateur& AArticle, TypeNetAffectationUtilisateur& AStocke,
                   TContexteConversionUtilisateurs& AContexte);

// The profiles' run-time state after the base in the users-base stream:
// marker 0x01020304, the number of profiles, then per profile in number
// order its ident, Charge, EnService and HeureActivation.
constexpr int32_t MarqueurEtatProfils = 0x01020304;
// The marker and the count come first so that the reader can refuse a misplaced stream. The four
// bytes of the marker all differ, so a read that is one byte off cannot match it, nor can one in
// the opposite byte order, which gives 0x04030201.
void EcrireEtatProfils(TXiProfilServeur& ATable, IFormatter* AFormatter);
// Raises "décalage" on a wrong marker and "décalage entre nombre
// d'articles" on a count that differs from the table's, before any change.
void LireEtatProfils(TXiProfilServeur& ATable, IFormatter* AFormatter);

} // namespace sorv
