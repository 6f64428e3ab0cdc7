/*
 * Defines the five linked tables of a users base: their indexes, default records, protected rows,
 * the lookup of a user's rights and the copying of one base into another. Article numbers are
 * local to a base while idents are shared, so every link copied between bases goes from number to
 * ident and back to a number. TablesDansLOrdre puts referenced tables ahead of those that refer to
 * them, and copying depends on that order. After a purge, assignments with a missing link are
 * deleted and dead Tavorin links are reset to 0. Rights come from the assignment of a user to a
 * profile, which names a group, with the supervisor handled apart.
 */
#include "store/users/TablesUtilisateurs.h"

#include <cstddef>

namespace sorv {

// The position in the array selects the label, so entries must not be inserted or reordered.
// Positions 3 to 6 hold empty text, which a caller has to be ready to display. The array is built
// on the first call and the reference stays valid until the program ends.
const std::array<QString, 7>& LibellesEtatTavorin()
{
    static const std::array<QString, 7> libelles{QStringLiteral("Tavorin non activé"),
                                                 QStringLiteral("Erreur d'activation de Tavorin"),
                                                 QStringLiteral("Tavorin actif"),
                                                 QString(),
                                                 QString(),
                                                 QString(),
                                                 QString()};
    return libelles;
}

namespace {

// Adapts the typed comparison to the untyped signature that type information expects. This is the
// default order of the login type; the login index uses ComparerLoginsIndex instead.
int ComparerLogins(const void* A, const void* B)
{
    return TypeLoginChiffre::Comparer(*static_cast<const TypeLoginChiffre*>(A),
                                      *static_cast<const TypeLoginChiffre*>(B));
}

// Used only for the LoginUtilisateur field of the users table, where it replaces the type's
// default comparison.
int ComparerLoginsIndex(const void* A, const void* B)
{
    return ComparateurLogin(*static_cast<const TypeLoginChiffre*>(A), *static_cast<const TypeLoginChiffre*>(B));
}

int ComparerMotsDePasse(const void* A, const void* B)
{
    return TypeMotDePasseChiffre::Comparer(*static_cast<const TypeMotDePasseChiffre*>(A),
                                           *static_cast<const TypeMotDePasseChiffre*>(B));
}

// The enciphered bytes travel as a dynamic array of bytes.
const TTypeInfo* TypeInfoOctetsChiffres()
{
    // Built once by the lambda and kept for the life of the program, so the pointer can be stored
    // in other type descriptions. The callbacks let generic code handle a QByteArray as an array
    // of bytes without knowing its class.
    static const TTypeInfo* t = [] {
        auto* r = new TTypeInfo;
        r->Kind = TTypeKind::tkDynArray;
        r->Nom = QStringLiteral("TBytes");
        // This is the size of the QByteArray object inside the record, not of the bytes it refers
        // to, whose number comes from LongueurTableau.
        r->Taille = sizeof(QByteArray);
        r->TypeElement = TypeInfo<uint8_t>();
        r->TailleElement = 1;
        r->LongueurTableau = [](const void* a) { return std::size_t(static_cast<const QByteArray*>(a)->size()); };
        // Bytes added by resize are not initialised, so whoever enlarges the array must fill them.
        r->RedimensionnerTableau = [](void* a, std::size_t n) { static_cast<QByteArray*>(a)->resize(qsizetype(n)); };
        // The non-const data() detaches a shared QByteArray, so writing through the pointer does
        // not alter other copies. The pointer must be fetched again after a resize, which may move
        // the bytes.
        r->DonneesTableau = [](void* a) -> void* { return static_cast<QByteArray*>(a)->data(); };
        // Placement new builds the array in memory the caller supplies. DetruireTableau therefore
        // runs the destructor alone and leaves that memory to the caller.
        r->ConstruireTableau = [](void* m) { new (m) QByteArray(); };
        r->DetruireTableau = [](void* a) { static_cast<QByteArray*>(a)->~QByteArray(); };
        return r;
    }();
    return t;
}

// Describes an enciphered value as a record of two fields, the bytes and the comparison mode. The
// offsets are taken in TCustomValeurChiffree, so they hold for a derived type only while that base
// sits at its very start. A field added to the class stays out of this description until it is
// listed here.
const TTypeInfo* TypeInfoSecret(const char* ANom, std::size_t ATaille, TComparateur_ AComparateur)
{
    TTypeInfo* t = CreerTypeInfoRecord(
        ANom, ATaille,
        {TChampRecord{QStringLiteral("FValeurChiffree"), offsetof(TCustomValeurChiffree, FValeurChiffree),
                      TypeInfoOctetsChiffres()},
         TChampRecord{QStringLiteral("FModeComparaison"), offsetof(TCustomValeurChiffree, FModeComparaison),
                      TypeInfo<uint32_t>()}});
    // Both properties are set before the pointer is returned, so no caller sees the description
    // without its Secret mark or its comparison.
    t->Secret = true;
    t->DefaultComparer = AComparateur;
    return t;
}

} // namespace

const TTypeInfo* TypeInfoDe<TypeLoginChiffre>::Get()
{
    // A local static is initialised once even if several threads arrive together, so each type has
    // a single description.
    static const TTypeInfo* t = TypeInfoSecret("TypeLoginChiffre", sizeof(TypeLoginChiffre), &ComparerLogins);
    return t;
}

const TTypeInfo* TypeInfoDe<TypeMotDePasseChiffre>::Get()
{
    static const TTypeInfo* t =
        TypeInfoSecret("TypeMotDePasseChiffre", sizeof(TypeMotDePasseChiffre), &ComparerMotsDePasse);
    return t;
}

// Numbers mean nothing outside their own base, so the link goes through the ident: source number 5
// with ident 812 becomes 9 if 812 is number 9 in the destination. The result is 0, meaning no
// link, when the number is 0, a table is null, or either lookup finds nothing.
Cardinal TraduireNumero(Cardinal ANumero, const TXiClientServeur_* ASource, TXiClientServeur_* ADest)
{
    if (ANumero == 0 || !ASource || !ADest)
        return 0;
    const Cardinal ident = ASource->IdentParNumero(ANumero);
    return ident ? ADest->NumeroParIdent(ident) : 0;
}

// ------------------------------------------------------------------ Tavorin

void TXiTavorin_Base::AfterConstruction()
{
    TXiTableUtilisateurs<TypeTavorin>::AfterConstruction();
    // Not unique, since many records can share one state.
    FIndexEtat = DeclarerIndex(false, {QStringLiteral("Etat")});
}

void TXiTavorin_Base::InitialiserEnregistrement(TypeTavorin& AEnregistrement)
{
    // Resetting the whole record comes first; done later it would wipe the defaults set after it.
    // The other tables follow the same order.
    AEnregistrement = TypeTavorin{};
    AEnregistrement.Synchronise = true;
}

// -------------------------------------------------------------------- users

void TXiUtilisateur::AfterConstruction()
{
    TXiTableUtilisateurs<TypeUtilisateur>::AfterConstruction();
    // Logins are unique whatever case and accents, whatever the modes stored.
    GetInfosChamps()->GetInfoChamp(QStringLiteral("LoginUtilisateur"))->FComparateur = &ComparerLoginsIndex;
    // The first argument asks for a unique index: two users may share neither a login nor the pair
    // of Nom and Prenom. The remaining indexes accept duplicates, as many users can have the same
    // kind or the same Tavorin.
    FIndexLogin = DeclarerIndex(true, {QStringLiteral("LoginUtilisateur")});
    FIndexNomPrenom = DeclarerIndex(true, {QStringLiteral("Nom"), QStringLiteral("Prenom")});
    FIndexGenre = DeclarerIndex(false, {QStringLiteral("GenreUtilisateur")});
    FIndexTavorin = DeclarerIndex(false, {QStringLiteral("NumeroTavorin")});
    FIndexCAS = DeclarerIndex(false, {QStringLiteral("IdentifiantCAS")});
}

void TXiUtilisateur::DeclarerReferences()
{
    // The last argument is true for this link, which can be 0 when a user has no Tavorin. The
    // three links of an assignment pass false.
    ReferencerChamp(QStringLiteral("NumeroTavorin"), FTavorin, true);
}

void TXiUtilisateur::InitialiserEnregistrement(TypeUtilisateur& AEnregistrement)
{
    AEnregistrement = TypeUtilisateur{};
    AEnregistrement.LoginUtilisateur.SetEnClair(QString());
    AEnregistrement.MotDePasse.SetEnClair(QString());
    AEnregistrement.AdminPotentiel = true;
    AEnregistrement.GenreUtilisateur = TypeGenreUtilisateur::GU_Standard;
    AEnregistrement.Synchronise = true;
}

// Builds the state object that CopierEtat later reads. TEtatXiUtilisateur is shared by several
// tables and its number slots have no fixed meaning: here FNumeroA is the supervisor and FNumeroB
// the guest, while the groups table keeps its administration group in FNumeroA. Both methods of a
// table must agree on the slots.
std::unique_ptr<TEtatXi> TXiUtilisateur::CreerCoquille() const
{
    auto e = std::make_unique<TEtatXiUtilisateur>();
    SauverEtat(*e);
    e->FDernierIdent = FDernierIdent;
    e->FProteges = FProteges;
    e->FNumeroA = NumeroSuperviseur;
    e->FNumeroB = NumeroInvite;
    return e;
}

void TXiUtilisateur::CopierEtat(const TEtatXi& ASource)
{
    TXiTableUtilisateurs<TypeUtilisateur>::CopierEtat(ASource);
    // A state of another type restores only what the base class handles, and the protected set and
    // the two special numbers keep their current values.
    if (const auto* e = dynamic_cast<const TEtatXiUtilisateur*>(&ASource)) {
        FProteges = e->FProteges;
        NumeroSuperviseur = e->FNumeroA;
        NumeroInvite = e->FNumeroB;
    }
}

void TXiUtilisateur::Vider()
{
    TXiTableUtilisateurs<TypeUtilisateur>::Vider();
    // The protected set and the special numbers refer to rows that have just gone, and a later row
    // given the same number would inherit their privileges. Zero matches nobody, because the
    // rights methods rule out user 0 when they compare with the supervisor.
    FProteges.Clear();
    NumeroSuperviseur = 0;
    NumeroInvite = 0;
}

// Membership of FProteges refuses the change at once; the base class rules are consulted only for
// the other rows. PeutSupprimer works the same way.
bool TXiUtilisateur::PeutModifier(Cardinal ANumero)
{
    return !FProteges.Contains(ANumero) && TXiTableUtilisateurs<TypeUtilisateur>::PeutModifier(ANumero);
}

bool TXiUtilisateur::PeutSupprimer(Cardinal ANumero)
{
    return !FProteges.Contains(ANumero) && TXiTableUtilisateurs<TypeUtilisateur>::PeutSupprimer(ANumero);
}

// The index ignores case and accents, so it yields at most one candidate, and that is the answer
// when the login asks for the same tolerance. For any other mode the row is read again and
// MemeValeurQue decides: the index may return "Dupont" for "dupont", and this second comparison
// can still reject it. Returns 0 when nothing matches.
Cardinal TXiUtilisateur::NumeroParLogin(const TypeLoginChiffre& ALogin)
{
    TypeUtilisateur cle;
    cle.LoginUtilisateur = ALogin;
    const Cardinal n = FIndexLogin->NumeroPourCle(cle);
    if (n == 0 || ALogin.FModeComparaison == ModeComparaisonSansCasseNiAccents)
        return n;
    TypeUtilisateur trouve;
    if (!Lire(n, trouve))
        return 0;
    try {
        return trouve.LoginUtilisateur.MemeValeurQue(ALogin) ? n : 0;
    } catch (const Exception&) {
        // A login that does not decipher matches nothing.
        return 0;
    }
}

void TXiUtilisateur::Traduire(const TXiTableUtilisateurs<TypeUtilisateur>& ASource, TypeUtilisateur& AEnregistrement)
{
    // The cast relies on ASource being the users table of the other base, which
    // TBaseXiUtilisateurs::CopierDepuis ensures by pairing tables position by position.
    const auto& source = static_cast<const TXiUtilisateur&>(ASource);
    AEnregistrement.NumeroTavorin = TraduireNumero(AEnregistrement.NumeroTavorin, source.FTavorin, FTavorin);
}

// ------------------------------------------------------------------- groups

void TXiGroupeUtilisateurs::AfterConstruction()
{
    TXiTableUtilisateurs<TypeGroupeUtilisateurs>::AfterConstruction();
    // Only the name index is kept in a member. The two others are declared without keeping the
    // result, as nothing here searches through them directly.
    FIndexNom = DeclarerIndex(true, {QStringLiteral("Nom")});
    DeclarerIndex(false, {QStringLiteral("Autorisations")});
    DeclarerIndex(false, {QStringLiteral("NumeroTavorin")});
}

void TXiGroupeUtilisateurs::DeclarerReferences()
{
    ReferencerChamp(QStringLiteral("NumeroTavorin"), FTavorin, true);
}

void TXiGroupeUtilisateurs::InitialiserEnregistrement(TypeGroupeUtilisateurs& AEnregistrement)
{
    AEnregistrement = TypeGroupeUtilisateurs{};
    // A new group may modify but does not administer: EstAdministrateur accepts only GA_Admin.
    AEnregistrement.Autorisations = TypeGenreAutorisation::GA_Modif;
    AEnregistrement.DelaiDeconnexion = 900;
    AEnregistrement.Synchronise = true;
}

std::unique_ptr<TEtatXi> TXiGroupeUtilisateurs::CreerCoquille() const
{
    auto e = std::make_unique<TEtatXiUtilisateur>();
    SauverEtat(*e);
    e->FDernierIdent = FDernierIdent;
    e->FProteges = FProteges;
    // FNumeroA carries the administration group, the one NumeroGroupeDe returns for the
    // supervisor. FNumeroB is not used by this table.
    e->FNumeroA = NumeroGroupeAdministration;
    return e;
}

void TXiGroupeUtilisateurs::CopierEtat(const TEtatXi& ASource)
{
    TXiTableUtilisateurs<TypeGroupeUtilisateurs>::CopierEtat(ASource);
    if (const auto* e = dynamic_cast<const TEtatXiUtilisateur*>(&ASource)) {
        FProteges = e->FProteges;
        NumeroGroupeAdministration = e->FNumeroA;
    }
}

void TXiGroupeUtilisateurs::Vider()
{
    TXiTableUtilisateurs<TypeGroupeUtilisateurs>::Vider();
    FProteges.Clear();
    // With the rows gone the old number would designate nothing, or later an unrelated group that
    // the supervisor would then be given.
    NumeroGroupeAdministration = 0;
}

bool TXiGroupeUtilisateurs::PeutModifier(Cardinal ANumero)
{
    return !FProteges.Contains(ANumero) && TXiTableUtilisateurs<TypeGroupeUtilisateurs>::PeutModifier(ANumero);
}

bool TXiGroupeUtilisateurs::PeutSupprimer(Cardinal ANumero)
{
    return !FProteges.Contains(ANumero) && TXiTableUtilisateurs<TypeGroupeUtilisateurs>::PeutSupprimer(ANumero);
}

void TXiGroupeUtilisateurs::Traduire(const TXiTableUtilisateurs<TypeGroupeUtilisateurs>& ASource,
                                     TypeGroupeUtilisateurs& AEnregistrement)
{
    // Translated like the users' link: the source number would designate
    // another account here.
    const auto& source = static_cast<const TXiGroupeUtilisateurs&>(ASource);
    AEnregistrement.NumeroTavorin = TraduireNumero(AEnregistrement.NumeroTavorin, source.FTavorin, FTavorin);
}

// ----------------------------------------------------------------- profiles

void TXiProfilServeur::AfterConstruction()
{
    TXiTableUtilisateurs<TypeProfilServeur>::AfterConstruction();
    FIndexNom = DeclarerIndex(true, {QStringLiteral("Nom")});
    // The unique index on the listening port keeps two profiles from declaring the same one, as
    // the index on Nom does for names.
    FIndexPort = DeclarerIndex(true, {QStringLiteral("PortTcpEcoute")});
    DeclarerIndex(false, {QStringLiteral("EnService"), QStringLiteral("Charge")});
}

void TXiProfilServeur::InitialiserEnregistrement(TypeProfilServeur& AEnregistrement)
{
    AEnregistrement = TypeProfilServeur{};
    AEnregistrement.Synchronise = true;
}

std::unique_ptr<TEtatXi> TXiProfilServeur::CreerCoquille() const
{
    auto e = std::make_unique<TEtatXiUtilisateur>();
    SauverEtat(*e);
    e->FDernierIdent = FDernierIdent;
    e->FNumeroA = NumeroMonoProfil;
    e->FMode = ModeMonoProfil;
    return e;
}

void TXiProfilServeur::CopierEtat(const TEtatXi& ASource)
{
    TXiTableUtilisateurs<TypeProfilServeur>::CopierEtat(ASource);
    // NumeroMonoProfil is taken from the state only if this table is itself in ModeMonoProfil;
    // otherwise the current number stays.
    if (const auto* e = dynamic_cast<const TEtatXiUtilisateur*>(&ASource))
        if (ModeMonoProfil)
            NumeroMonoProfil = e->FNumeroA;
}

void TXiProfilServeur::Vider()
{
    TXiTableUtilisateurs<TypeProfilServeur>::Vider();
    NumeroMonoProfil = 0;
}

// -------------------------------------------------------------- assignments

void TXiAffectationUtilisateur::AfterConstruction()
{
    TXiTableUtilisateurs<TypeAffectationUtilisateur>::AfterConstruction();
    // Unique on the pair, so a user has at most one assignment, and thus one group, in each
    // profile. The pair begins with the profile, which is why users also have an index of their
    // own below.
    FIndexProfilUtilisateur =
        DeclarerIndex(true, {QStringLiteral("NumeroProfilServeur"), QStringLiteral("NumeroUtilisateur")});
    DeclarerIndex(false, {QStringLiteral("NumeroGroupeUtilisateurs")});
    DeclarerIndex(false, {QStringLiteral("NumeroUtilisateur")});
}

void TXiAffectationUtilisateur::DeclarerReferences()
{
    ReferencerChamp(QStringLiteral("NumeroProfilServeur"), FProfils, false);
    ReferencerChamp(QStringLiteral("NumeroUtilisateur"), FUtilisateurs, false);
    ReferencerChamp(QStringLiteral("NumeroGroupeUtilisateurs"), FGroupes, false);
}

void TXiAffectationUtilisateur::InitialiserEnregistrement(TypeAffectationUtilisateur& AEnregistrement)
{
    AEnregistrement = TypeAffectationUtilisateur{};
    AEnregistrement.Synchronise = true;
}

// Only the two fields of the unique index have to be filled in the key. AAffectation is meaningful
// only when the result is not 0, since 0 covers both a missing assignment and a row that could not
// be read.
Cardinal TXiAffectationUtilisateur::TrouverAffectation(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil,
                                                       TypeAffectationUtilisateur& AAffectation)
{
    TypeAffectationUtilisateur cle;
    cle.NumeroProfilServeur = ANumeroProfil;
    cle.NumeroUtilisateur = ANumeroUtilisateur;
    const Cardinal n = FIndexProfilUtilisateur->NumeroPourCle(cle);
    if (n == 0 || !Lire(n, AAffectation))
        return 0;
    return n;
}

Cardinal TXiAffectationUtilisateur::NumeroGroupeDe(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil)
{
    // The supervisor belongs to the administration group without needing an assignment. The test
    // against 0 matters after Vider, when NumeroSuperviseur is 0 and user 0 would otherwise pass
    // for the supervisor.
    if (ANumeroUtilisateur != 0 && ANumeroUtilisateur == FUtilisateurs->NumeroSuperviseur)
        return FGroupes->NumeroGroupeAdministration;
    TypeAffectationUtilisateur a;
    return TrouverAffectation(ANumeroUtilisateur, ANumeroProfil, a) ? a.NumeroGroupeUtilisateurs : 0;
}

Cardinal TXiAffectationUtilisateur::LireGroupeUtilisateur(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil,
                                                          TypeGroupeUtilisateurs& AGroupe)
{
    const Cardinal n = NumeroGroupeDe(ANumeroUtilisateur, ANumeroProfil);
    // The result tells which group is designated, not that AGroupe was filled, so a caller has to
    // check that the group exists, as AutorisationsDe does.
    if (n != 0)
        FGroupes->Lire(n, AGroupe);
    return n;
}

// Every doubtful case falls back on GA_Consult: user 0, a user that no longer exists, no
// assignment, or a group that is gone. For example, user 12 without an assignment in profile 3
// gets group 0 and so GA_Consult.
TypeGenreAutorisation TXiAffectationUtilisateur::AutorisationsDe(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil)
{
    if (ANumeroUtilisateur == 0 || !FUtilisateurs->Existe(ANumeroUtilisateur))
        return TypeGenreAutorisation::GA_Consult;
    // The supervisor administers whatever group is (or is not) set for it,
    // as EstAdministrateur says.
    if (ANumeroUtilisateur == FUtilisateurs->NumeroSuperviseur)
        return TypeGenreAutorisation::GA_Admin;
    TypeGroupeUtilisateurs g;
    const Cardinal n = LireGroupeUtilisateur(ANumeroUtilisateur, ANumeroProfil, g);
    // Tested before g is used, because g still holds its default content when no group was read.
    if (n == 0 || !FGroupes->Existe(n))
        return TypeGenreAutorisation::GA_Consult;
    return g.Autorisations;
}

bool TXiAffectationUtilisateur::EstAdministrateur(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil)
{
    if (ANumeroUtilisateur == 0)
        return false;
    // The guest is ruled out before any group is looked at, so placing it in an administration
    // group does not make it an administrator.
    if (ANumeroUtilisateur == FUtilisateurs->NumeroInvite)
        return false;
    if (ANumeroUtilisateur == FUtilisateurs->NumeroSuperviseur)
        return true;
    TypeAffectationUtilisateur a;
    if (!TrouverAffectation(ANumeroUtilisateur, ANumeroProfil, a))
        return false;
    TypeGroupeUtilisateurs g;
    // Lire must succeed before Autorisations is compared; an assignment whose group has
    // disappeared gives no rights.
    return FGroupes->Lire(a.NumeroGroupeUtilisateurs, g) && g.Autorisations == TypeGenreAutorisation::GA_Admin;
}

void TXiAffectationUtilisateur::SupprimerOrphelines()
{
    // The numbers are collected first so that deleting a row cannot disturb the traversal. One
    // missing link among user, group and profile is enough to remove the assignment.
    std::vector<Cardinal> numeros;
    GetNumerosArticles(numeros);
    TypeAffectationUtilisateur a;
    for (Cardinal n : numeros) {
        LireStrict(n, a);
        if (!FUtilisateurs->Existe(a.NumeroUtilisateur) || !FGroupes->Existe(a.NumeroGroupeUtilisateurs) ||
            !FProfils->Existe(a.NumeroProfilServeur))
            Supprimer(n);
    }
}

void TXiAffectationUtilisateur::Traduire(const TXiTableUtilisateurs<TypeAffectationUtilisateur>& ASource,
                                         TypeAffectationUtilisateur& AEnregistrement)
{
    const auto& source = static_cast<const TXiAffectationUtilisateur&>(ASource);
    // Each link is translated through its own pair of tables, and one without a counterpart here
    // becomes 0. The three tables must already have been copied, or idents still to come would be
    // missed.
    AEnregistrement.NumeroProfilServeur =
        TraduireNumero(AEnregistrement.NumeroProfilServeur, source.FProfils, FProfils);
    AEnregistrement.NumeroUtilisateur = TraduireNumero(AEnregistrement.NumeroUtilisateur, source.FUtilisateurs,
                                                       FUtilisateurs);
    AEnregistrement.NumeroGroupeUtilisateurs =
        TraduireNumero(AEnregistrement.NumeroGroupeUtilisateurs, source.FGroupes, FGroupes);
}

// --------------------------------------------------------------------- base

void TBaseXiUtilisateurs::CreerTables()
{
    // Creation follows the dependencies: the constructors of users and groups receive the Tavorin
    // table, and that of assignments receives groups, users and profiles, so those pointers must
    // be set by then.
    FTavorin = New<TXiTavorin>();
    AjouterTable(FTavorin);
    FUtilisateurs = New<TXiUtilisateur>(FTavorin);
    AjouterTable(FUtilisateurs);
    FGroupes = New<TXiGroupeUtilisateurs>(FTavorin);
    AjouterTable(FGroupes);
    FProfils = New<TXiProfilServeur>();
    AjouterTable(FProfils);
    FAffectations = New<TXiAffectationUtilisateur>(FGroupes, FUtilisateurs, FProfils);
    AjouterTable(FAffectations);
}

// The single place that fixes the order of the tables. A new table must be added here after those
// it refers to, or it will be left out of marking, purging and copying.
std::vector<TXiTableUtilisateurs_*> TBaseXiUtilisateurs::TablesDansLOrdre() const
{
    return {FTavorin, FUtilisateurs, FGroupes, FProfils, FAffectations};
}

void TBaseXiUtilisateurs::MarquerNonSynchronises()
{
    for (TXiTableUtilisateurs_* t : TablesDansLOrdre())
        t->MarquerNonSynchronises();
}

namespace {

// Works for any record type with a NumeroTavorin field, here users and groups. A link to a Tavorin
// that no longer exists is set to 0 and the row is kept, unlike assignments, which are deleted.
// Rows whose link is 0 or still valid are not rewritten.
template <class T>
void OublierTavorinSupprimes(TXiTableUtilisateurs<T>& ATable, TXiTavorin& ATavorin)
{
    std::vector<Cardinal> numeros;
    ATable.GetNumerosArticles(numeros);
    T r;
    for (Cardinal n : numeros) {
        ATable.LireStrict(n, r);
        if (r.NumeroTavorin != 0 && !ATavorin.Existe(r.NumeroTavorin)) {
            r.NumeroTavorin = 0;
            ATable.Modifier(n, r);
        }
    }
}

} // namespace

// The purge runs over all tables before any link is repaired, because the repairs test whether the
// target still exists; done earlier they would miss targets about to disappear. Tavorin rows go
// before the users and groups that refer to them, so links can dangle until the last two calls.
void TBaseXiUtilisateurs::SupprimerNonSynchronises()
{
    for (TXiTableUtilisateurs_* t : TablesDansLOrdre())
        t->SupprimerNonSynchronises();
    FAffectations->SupprimerOrphelines();
    OublierTavorinSupprimes(*FUtilisateurs, *FTavorin);
    OublierTavorinSupprimes(*FGroupes, *FTavorin);
}

// Both lists come from TablesDansLOrdre, so position i holds the same kind of table on each side.
// Going in that order lets Traduire find its targets: had users been copied before Tavorin, a link
// to a Tavorin not yet present would become 0. The result adds up what each table returns, so 0,
// 2, 0, 0 and 1 give 3.
int32_t TBaseXiUtilisateurs::CopierDepuis(TBaseXiUtilisateurs& ASource)
{
    const auto ici = TablesDansLOrdre();
    const auto la = ASource.TablesDansLOrdre();
    int32_t refuses = 0;
    for (std::size_t i = 0; i < ici.size(); ++i)
        refuses += ici[i]->CopierDepuis(*la[i]);
    return refuses;
}

// The second argument repeats the direct parent; TXiTavorin therefore names TXiTavorin_Base and
// not the table template.
SORV_DEFINIR_CLASSE(TXiTableUtilisateurs_, TXiClientServeur_, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TXiTavorin_Base, TXiTableUtilisateurs<TypeTavorin>, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TXiTavorin, TXiTavorin_Base, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TXiUtilisateur, TXiTableUtilisateurs<TypeUtilisateur>, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TXiGroupeUtilisateurs, TXiTableUtilisateurs<TypeGroupeUtilisateurs>, nullptr,
                    nullptr)
SORV_DEFINIR_CLASSE(TXiProfilServeur, TXiTableUtilisateurs<TypeProfilServeur>, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TXiAffectationUtilisateur, TXiTableUtilisateurs<TypeAffectationUtilisateur>,
                    nullptr, nullptr)

} // namespace sorv
