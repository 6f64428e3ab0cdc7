/*
 * Converts articles between their form in memory, which links to other articles by number, and
 * their stored form, which links by ident. VersArticle has one overload per stored layout, older
 * ones included, while DepuisArticle writes only the current layouts. Links are resolved in the
 * tables of the context's base, so a table must be filled before those that point to it: Tavorin
 * before users and groups, and profiles, users and groups before assignments. A link that cannot
 * be resolved becomes 0 and adds an error to the context, and the conversion goes on. The last two
 * functions save and restore the running state of the profiles, apart from the articles.
 */
#include "store/users/FormesStockees.h"

#include "core/text/Hexa.h"
#include "store/base/ResultatBase.h"

namespace sorv {

namespace {

void Signaler(const QString& ATexte, TContexteConversionUtilisateurs& AContexte, const QString& ATitre)
{
    // An empty table name gets a fixed text, so the title still says something in place of its %1.
    const QString table = AContexte.NomTable.isEmpty() ? QStringLiteral("Table obsolète et supprimée")
                                                       : AContexte.NomTable;
    // The error is chained onto AContexte.Erreur, so one conversion can report several bad links.
    // Callers must look there, since the conversions themselves return nothing.
    ChainerResultat(NouvelleErreur(ATexte).get(), AContexte.Erreur, ATitre.arg(table));
}

TypeGenreUtilisateur GenreBorne(uint32_t AValeur)
{
    // An unknown kind gets the plainest one, never a privileged one.
    return AValeur <= uint32_t(TypeGenreUtilisateur::GU_Standard) ? TypeGenreUtilisateur(AValeur)
                                                                  : TypeGenreUtilisateur::GU_Standard;
}

TypeGenreAutorisation AutorisationsBornees(uint32_t AValeur)
{
    // Same rule as GenreBorne: a value above GA_Consult is read as GA_Consult. In both functions,
    // an enumerator added after the limit would be lost on reading until the limit is moved.
    return AValeur <= uint32_t(TypeGenreAutorisation::GA_Consult) ? TypeGenreAutorisation(AValeur)
                                                                  : TypeGenreAutorisation::GA_Consult;
}

TypeLoginChiffre LoginDepuisHexa(const QString& AHexa)
{
    // The hex text is the byte image of a TypeLoginChiffreV1, decoded in place and then converted
    // by the constructor. The layout of that type must therefore not change, or older files would
    // decode into the wrong fields.
    TypeLoginChiffreV1 v1;
    HexaEnOctets(AHexa, &v1, int32_t(sizeof v1));
    return TypeLoginChiffre(v1);
}

TypeMotDePasseChiffre MotDePasseDepuisHexa(const QString& AHexa)
{
    // Works as LoginDepuisHexa does, with the same constraint on the layout of the V1 type.
    TypeMotDePasseChiffreV1 v1;
    HexaEnOctets(AHexa, &v1, int32_t(sizeof v1));
    return TypeMotDePasseChiffre(v1);
}

// Serves both older group layouts, which use the same field names. It leaves NumeroTavorin alone,
// because only one of the two layouts stores that link; the caller has to set it.
template <class G>
void GroupeAncien(const G& AStocke, TypeGroupeUtilisateurs& AArticle, TContexteConversionUtilisateurs& AContexte)
{
    AArticle.Ident = AStocke.Ident;
    AArticle.Nom = AStocke.Nom;
    AArticle.Autorisations = AutorisationsBornees(AStocke.Autorisations);
    AArticle.DeconnexionAuto = AStocke.DeconnexionAuto;
    AArticle.DelaiDeconnexion = AStocke.DelaiDeconnexion;
    AArticle.Synchronise = true;
    // The timetabling product's older files held its own rights in Droits.
    if (AContexte.NomApplicationLue == CodeProduitSorv) {
        AArticle.DroitsSorv = AStocke.Droits;
        // The set that is not filled is cleared, so rights already present in AArticle do not
        // survive the conversion.
        AArticle.Droits.clear();
    } else {
        AArticle.Droits = AStocke.Droits;
        AArticle.DroitsSorv.clear();
    }
}

} // namespace

namespace {

// One translation between idents and numbers: 0 answers 0 unless asked to
// report it; an unknown value is reported through the context.
template <class FTrouver>
Cardinal Traduire(TXiClientServeur_* ATable, Cardinal AValeur, bool AZeroErreur,
                  TContexteConversionUtilisateurs& AContexte, FTrouver ATrouver, const QString& ANomValeur,
                  const QString& ATitre)
{
    // A lookup that answers 0 counts as not found and falls through to the report, as does a null
    // table with a nonzero value.
    if (AValeur != 0 && ATable)
        if (const Cardinal r = ATrouver(ATable, AValeur))
            return r;
    if (AValeur == 0 && !AZeroErreur)
        return 0;
    // Reached for an unknown value, or for 0 when AZeroErreur is set. Ident 7 absent from the
    // table gives a text ending in "IDENT = 7", and the caller receives 0.
    Signaler(QStringLiteral("%1 - %2 = %3")
                 .arg(QStringLiteral("Article inexistant %1").arg(ATable ? ATable->ClassName() : QString()))
                 .arg(ANomValeur)
                 .arg(AValeur),
             AContexte, ATitre);
    return 0;
}

} // namespace

// Used on reading. A result of 0 means no link; whether an error goes with it depends on
// AZeroErreur when AIdent is 0.
Cardinal NumeroDepuisIdent(TXiClientServeur_* ATable, Cardinal AIdent, bool AZeroErreur,
                           TContexteConversionUtilisateurs& AContexte)
{
    return Traduire(
        ATable, AIdent, AZeroErreur, AContexte,
        [](TXiClientServeur_* t, Cardinal v) { return t->NumeroParIdent(v); }, QStringLiteral("IDENT"),
        QStringLiteral("Erreur conversion déserialisation %1"));
}

// The inverse of NumeroDepuisIdent, used on writing, with the same rules for 0 and for unknown
// values.
Cardinal IdentDepuisNumero(TXiClientServeur_* ATable, Cardinal ANumero, bool AZeroErreur,
                           TContexteConversionUtilisateurs& AContexte)
{
    return Traduire(
        ATable, ANumero, AZeroErreur, AContexte,
        [](TXiClientServeur_* t, Cardinal v) { return t->IdentParNumero(v); }, QStringLiteral("Numero"),
        QStringLiteral("Erreur conversion sérialisation %1"));
}

// ----------------------------------------------------------------- reading

void TGestionNetTableTavorin::DeserialiserArticle(const TypeNetTavorin& ANetArticle, TypeTavorin& AXiArticle,
                                                  IPtr<IResultat>& AResultat, int32_t)
{
    // Plain copy that cannot fail, hence the nil result. Synchronise is not set here, so a caller
    // that needs it sets it itself.
    AXiArticle.Ident = ANetArticle.Ident;
    AXiArticle.Email = ANetArticle.Email;
    AXiArticle.MotDePasse = ANetArticle.MotDePasse;
    AXiArticle.Guid = ANetArticle.Guid;
    AXiArticle.Etat = ANetArticle.Etat;
    AXiArticle.Details = ANetArticle.Details;
    AResultat = nullptr;
}

// Mirror of DeserialiserArticle. A field added to one must be added to the other, or it is lost
// between writing and reading.
void TGestionNetTableTavorin::SerialiserArticle(const TypeTavorin& AXiArticle, TypeNetTavorin& ANetArticle,
                                                IPtr<IResultat>& AResultat, Cardinal, int32_t)
{
    ANetArticle.Ident = AXiArticle.Ident;
    ANetArticle.Email = AXiArticle.Email;
    ANetArticle.MotDePasse = AXiArticle.MotDePasse;
    ANetArticle.Guid = AXiArticle.Guid;
    ANetArticle.Etat = AXiArticle.Etat;
    ANetArticle.Details = AXiArticle.Details;
    AResultat = nullptr;
}

void VersArticle(const TypeNetTavorin& AStocke, TypeTavorin& AArticle, TContexteConversionUtilisateurs&)
{
    IPtr<IResultat> r;
    // The result can be dropped because DeserialiserArticle only ever sets it to nil.
    TGestionNetTableTavorin::DeserialiserArticle(AStocke, AArticle, r);
    AArticle.Synchronise = true;
}

// Charge, EnService and HeureActivation are not touched: they are not taken from the stored
// article and come back through LireEtatProfils.
void VersArticle(const TypeNetProfilServeur& AStocke, TypeProfilServeur& AArticle, TContexteConversionUtilisateurs&)
{
    AArticle.Ident = AStocke.Ident;
    AArticle.Nom = AStocke.Nom;
    AArticle.PortTcpEcoute = AStocke.PortTcpEcoute;
    AArticle.BaseAssociee = AStocke.BaseAssociee;
    AArticle.PosteHote = AStocke.PosteHote;
    // The whole address is reset first, so nothing but the stored value remains in it.
    AArticle.AdresseHote = TypeAdresseIPv4{};
    AArticle.AdresseHote.Adresse = AStocke.AdresseHote;
    AArticle.Iconifier = AStocke.Iconifier;
    AArticle.DemarrerEnService = AStocke.DemarrerEnService;
    AArticle.Synchronise = true;
}

void VersArticle(const TypeNetUtilisateur& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte)
{
    AArticle.Ident = AStocke.Ident;
    AArticle.GenreUtilisateur = GenreBorne(uint32_t(AStocke.GenreUtilisateur));
    AArticle.Civilite = AStocke.Civilite;
    AArticle.Nom = AStocke.Nom;
    AArticle.Prenom = AStocke.Prenom;
    AArticle.LoginUtilisateur = AStocke.LoginUtilisateur;
    AArticle.MotDePasse = AStocke.MotDePasse;
    AArticle.MDPModifiable = AStocke.MDPModifiable;
    AArticle.AdminPotentiel = AStocke.AdminPotentiel;
    AArticle.Email = AStocke.Email;
    AArticle.NumTelephoneFixe = AStocke.NumTelephoneFixe;
    AArticle.NumTelephonePortable = AStocke.NumTelephonePortable;
    AArticle.IdentifiantLDAP = AStocke.IdentifiantLDAP;
    AArticle.IdentifiantCAS = AStocke.IdentifiantCAS;
    // The false makes this link optional: a stored 0 gives 0 without an error, while an unknown
    // ident gives 0 with one.
    AArticle.NumeroTavorin = NumeroDepuisIdent(AContexte.Base->Tavorin(), AStocke.IdentTavorin, false, AContexte);
    AArticle.Synchronise = true;
}

void VersArticle(const TypeNetUtilisateurAvant_3_0_1& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs&)
{
    AArticle.Ident = AStocke.Ident;
    AArticle.GenreUtilisateur = GenreBorne(AStocke.GenreUtilisateur);
    // The fields this layout does not hold are cleared one by one, so an article that is reused
    // keeps nothing from its former content.
    AArticle.Civilite.clear();
    // The stored name goes whole into Nom; no attempt is made to split off a first name.
    AArticle.Nom = AStocke.NomUtilisateur;
    AArticle.Prenom.clear();
    AArticle.LoginUtilisateur = LoginDepuisHexa(AStocke.LoginUtilisateurHexa);
    AArticle.MotDePasse = MotDePasseDepuisHexa(AStocke.MotDePasseHexa);
    AArticle.MDPModifiable = AStocke.MDPModifiable;
    AArticle.AdminPotentiel = AStocke.AdminPotentiel;
    AArticle.Email = AStocke.Email;
    AArticle.NumTelephoneFixe.clear();
    AArticle.NumTelephonePortable.clear();
    AArticle.IdentifiantLDAP = AStocke.IdentifiantLDAP;
    AArticle.IdentifiantCAS.clear();
    AArticle.NumeroTavorin = 0;
    AArticle.Synchronise = true;
}

void VersArticle(const TypeNetUtilisateurAvant_3_0_2& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte)
{
    // This layout is handled as the previous one plus a link. The initialisation goes by position,
    // so the values must follow the order in which TypeNetUtilisateurAvant_3_0_1 declares its
    // fields.
    const TypeNetUtilisateurAvant_3_0_1 ancien{AStocke.Ident,          AStocke.GenreUtilisateur,
                                               AStocke.NomUtilisateur, AStocke.LoginUtilisateurHexa,
                                               AStocke.MotDePasseHexa, AStocke.MDPModifiable,
                                               AStocke.AdminPotentiel, AStocke.Email,
                                               AStocke.IdentifiantLDAP};
    VersArticle(ancien, AArticle, AContexte);
    // Has to come after the call above, which sets NumeroTavorin to 0.
    AArticle.NumeroTavorin = NumeroDepuisIdent(AContexte.Base->Tavorin(), AStocke.IdentTavorin, false, AContexte);
}

// Halfway between the two other forms: the name, phone and CAS fields are separate as in the
// current layout, but login and password are still hex text and need decoding.
void VersArticle(const TypeNetUtilisateurAvant_3_0_3& AStocke, TypeUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte)
{
    AArticle.Ident = AStocke.Ident;
    AArticle.GenreUtilisateur = GenreBorne(AStocke.GenreUtilisateur);
    AArticle.Civilite = AStocke.Civilite;
    AArticle.Nom = AStocke.Nom;
    AArticle.Prenom = AStocke.Prenom;
    AArticle.LoginUtilisateur = LoginDepuisHexa(AStocke.LoginUtilisateurHexa);
    AArticle.MotDePasse = MotDePasseDepuisHexa(AStocke.MotDePasseHexa);
    AArticle.MDPModifiable = AStocke.MDPModifiable;
    AArticle.AdminPotentiel = AStocke.AdminPotentiel;
    AArticle.Email = AStocke.Email;
    AArticle.NumTelephoneFixe = AStocke.NumTelephoneFixe;
    AArticle.NumTelephonePortable = AStocke.NumTelephonePortable;
    AArticle.IdentifiantLDAP = AStocke.IdentifiantLDAP;
    AArticle.IdentifiantCAS = AStocke.IdentifiantCAS;
    AArticle.NumeroTavorin = NumeroDepuisIdent(AContexte.Base->Tavorin(), AStocke.IdentTavorin, false, AContexte);
    AArticle.Synchronise = true;
}

// Both sets of rights are stored separately here, so they are copied as they are, without the
// choice by product that GroupeAncien makes.
void VersArticle(const TypeNetGroupeUtilisateurs& AStocke, TypeGroupeUtilisateurs& AArticle,
                 TContexteConversionUtilisateurs& AContexte)
{
    AArticle.Ident = AStocke.Ident;
    AArticle.Nom = AStocke.Nom;
    AArticle.Autorisations = AutorisationsBornees(AStocke.Autorisations);
    AArticle.Droits = AStocke.Droits;
    AArticle.DeconnexionAuto = AStocke.DeconnexionAuto;
    AArticle.DelaiDeconnexion = AStocke.DelaiDeconnexion;
    AArticle.NumeroTavorin = NumeroDepuisIdent(AContexte.Base->Tavorin(), AStocke.IdentTavorin, false, AContexte);
    AArticle.DroitsSorv = AStocke.DroitsSorv;
    AArticle.Synchronise = true;
}

void VersArticle(const TypeNetGroupeUtilisateursAvant_3_0_1& AStocke, TypeGroupeUtilisateurs& AArticle,
                 TContexteConversionUtilisateurs& AContexte)
{
    GroupeAncien(AStocke, AArticle, AContexte);
    // This layout has no such link, and GroupeAncien does not set the field.
    AArticle.NumeroTavorin = 0;
}

void VersArticle(const TypeNetGroupeUtilisateursAvant_3_0_2& AStocke, TypeGroupeUtilisateurs& AArticle,
                 TContexteConversionUtilisateurs& AContexte)
{
    GroupeAncien(AStocke, AArticle, AContexte);
    // Completes GroupeAncien with the one link this layout adds; 0 is accepted as no link.
    AArticle.NumeroTavorin = NumeroDepuisIdent(AContexte.Base->Tavorin(), AStocke.IdentTavorin, false, AContexte);
}

void VersArticle(const TypeNetAffectationUtilisateur& AStocke, TypeAffectationUtilisateur& AArticle,
                 TContexteConversionUtilisateurs& AContexte)
{
    AArticle.Ident = AStocke.Ident;
    // The true on the three links makes them mandatory, so even a stored 0 is reported. Each is
    // resolved on its own: with an unknown user, NumeroUtilisateur is 0 and the profile and group
    // are still filled. The article is completed either way, and only the context tells that it is
    // faulty.
    AArticle.NumeroProfilServeur =
        NumeroDepuisIdent(AContexte.Base->Profils(), AStocke.IdentProfilServeur, true, AContexte);
    AArticle.NumeroUtilisateur =
        NumeroDepuisIdent(AContexte.Base->Utilisateurs(), AStocke.IdentUtilisateur, true, AContexte);
    AArticle.NumeroGroupeUtilisateurs =
        NumeroDepuisIdent(AContexte.Base->Groupes(), AStocke.IdentGroupeUtilisateurs, true, AContexte);
    AArticle.Synchronise = true;
}

// ----------------------------------------------------------------- writing

void DepuisArticle(const TypeTavorin& AArticle, TypeNetTavorin& AStocke, TContexteConversionUtilisateurs&)
{
    IPtr<IResultat> r;
    TGestionNetTableTavorin::SerialiserArticle(AArticle, AStocke, r);
}

// The running state of the profile is left out; EcrireEtatProfils writes it.
void DepuisArticle(const TypeProfilServeur& AArticle, TypeNetProfilServeur& AStocke,
                   TContexteConversionUtilisateurs&)
{
    AStocke.Ident = AArticle.Ident;
    AStocke.Nom = AArticle.Nom;
    AStocke.PortTcpEcoute = AArticle.PortTcpEcoute;
    AStocke.BaseAssociee = AArticle.BaseAssociee;
    AStocke.PosteHote = AArticle.PosteHote;
    AStocke.AdresseHote = AArticle.AdresseHote.Adresse;
    AStocke.Iconifier = AArticle.Iconifier;
    AStocke.DemarrerEnService = AArticle.DemarrerEnService;
}

// Only the current layout is written, so a user read from an older one is stored in the new form,
// with login and password no longer as hex text.
void DepuisArticle(const TypeUtilisateur& AArticle, TypeNetUtilisateur& AStocke,
                   TContexteConversionUtilisateurs& AContexte)
{
    AStocke.Ident = AArticle.Ident;
    AStocke.GenreUtilisateur = AArticle.GenreUtilisateur;
    AStocke.Civilite = AArticle.Civilite;
    AStocke.Nom = AArticle.Nom;
    AStocke.Prenom = AArticle.Prenom;
    AStocke.LoginUtilisateur = AArticle.LoginUtilisateur;
    AStocke.MotDePasse = AArticle.MotDePasse;
    AStocke.MDPModifiable = AArticle.MDPModifiable;
    AStocke.AdminPotentiel = AArticle.AdminPotentiel;
    AStocke.Email = AArticle.Email;
    AStocke.NumTelephoneFixe = AArticle.NumTelephoneFixe;
    AStocke.NumTelephonePortable = AArticle.NumTelephonePortable;
    AStocke.IdentifiantLDAP = AArticle.IdentifiantLDAP;
    AStocke.IdentifiantCAS = AArticle.IdentifiantCAS;
    // Back from number to ident, the only form of the link that VersArticle can resolve. A user
    // without a link stores 0 silently.
    AStocke.IdentTavorin = IdentDepuisNumero(AContexte.Base->Tavorin(), AArticle.NumeroTavorin, false, AContexte);
}

void DepuisArticle(const TypeGroupeUtilisateurs& AArticle, TypeNetGroupeUtilisateurs& AStocke,
                   TContexteConversionUtilisateurs& AContexte)
{
    AStocke.Ident = AArticle.Ident;
    AStocke.Nom = AArticle.Nom;
    // Stored as a plain integer, which AutorisationsBornees checks again on reading.
    AStocke.Autorisations = uint32_t(AArticle.Autorisations);
    AStocke.Droits = AArticle.Droits;
    AStocke.DeconnexionAuto = AArticle.DeconnexionAuto;
    AStocke.DelaiDeconnexion = AArticle.DelaiDeconnexion;
    AStocke.IdentTavorin = IdentDepuisNumero(AContexte.Base->Tavorin(), AArticle.NumeroTavorin, false, AContexte);
    AStocke.DroitsSorv = AArticle.DroitsSorv;
}

void DepuisArticle(const TypeAffectationUtilisateur& AArticle, TypeNetAffectationUtilisateur& AStocke,
                   TContexteConversionUtilisateurs& AContexte)
{
    AStocke.Ident = AArticle.Ident;
    // As on reading, the three links are mandatory: a number of 0 is reported and stored as 0.
    AStocke.IdentProfilServeur =
        IdentDepuisNumero(AContexte.Base->Profils(), AArticle.NumeroProfilServeur, true, AContexte);
    AStocke.IdentUtilisateur =
        IdentDepuisNumero(AContexte.Base->Utilisateurs(), AArticle.NumeroUtilisateur, true, AContexte);
    AStocke.IdentGroupeUtilisateurs =
        IdentDepuisNumero(AContexte.Base->Groupes(), AArticle.NumeroGroupeUtilisateurs, true, AContexte);
}

// ---------------------------------------------------------- volatile block

void EcrireEtatProfils(TXiProfilServeur& ATable, IFormatter* AFormatter)
{
    // The numbers are listed once, and both the count and the records come from that list, so they
    // agree. The block is a marker, a count, then an ident, two booleans and a date for each
    // profile; LireEtatProfils must read them in exactly that order.
    std::vector<Cardinal> numeros;
    ATable.GetNumerosArticles(numeros);
    AFormatter->WriteLongInt(MarqueurEtatProfils);
    AFormatter->WriteLongInt(int32_t(numeros.size()));
    TypeProfilServeur p;
    for (Cardinal n : numeros) {
        ATable.LireStrict(n, p);
        // The ident is written, not the number, because the reader finds its profile by ident.
        AFormatter->WriteLongWord(p.Ident);
        AFormatter->WriteBoolean(p.Charge);
        AFormatter->WriteBoolean(p.EnService);
        AFormatter->WriteDateTime(p.HeureActivation);
    }
}

// Restores what EcrireEtatProfils wrote. The profiles must already be in the table, since this
// only updates existing articles and creates none.
void LireEtatProfils(TXiProfilServeur& ATable, IFormatter* AFormatter)
{
    int32_t marqueur = 0;
    AFormatter->ReadLongInt(marqueur);
    // A different value means the stream is not at the start of this block, so reading stops
    // before the count is trusted.
    if (marqueur != MarqueurEtatProfils)
        throw Exception(QStringLiteral("décalage"));
    int32_t nombre = 0;
    AFormatter->ReadLongInt(nombre);
    // A table of 3 profiles refuses a block that announces 4. The test comes before the vector is
    // sized, so a wrong count cannot decide how much is allocated.
    if (nombre != ATable.GetNombreArticles())
        throw Exception(QStringLiteral("décalage entre nombre d'articles"));
    struct Etat {
        Cardinal Ident = 0;
        bool Charge = false;
        bool EnService = false;
        TDateTime Heure = 0;
    };
    // Read whole before anything changes: a cut block leaves the table as it was.
    std::vector<Etat> etats(static_cast<std::size_t>(nombre));
    for (Etat& e : etats) {
        AFormatter->ReadLongWord(e.Ident);
        AFormatter->ReadBoolean(e.Charge);
        AFormatter->ReadBoolean(e.EnService);
        AFormatter->ReadDateTime(e.Heure);
    }
    TypeProfilServeur p;
    for (const Etat& e : etats) {
        const Cardinal n = ATable.NumeroParIdent(e.Ident);
        // Equal counts do not prove equal idents. A profile that is not found is skipped without
        // an error, and the others are still updated.
        if (n == 0 || !ATable.Lire(n, p))
            continue;
        // Lire has filled p with the current article, so only these three fields change and
        // Modifier writes the rest back as it was.
        p.Charge = e.Charge;
        p.EnService = e.EnService;
        p.HeureActivation = e.Heure;
        ATable.Modifier(n, p);
    }
}

} // namespace sorv
