/*
 * Replicates changes to the users base from a main server to the bases that copy it, and carries a
 * client's request for a base to its server. The sender builds an order from a record, noting
 * references to other tables as idents, because article numbers are local to each base. The
 * receiver's Traiter accepts the order only from a server, finds the networked table, turns idents
 * back into local numbers, writes the record and tells the table's registry. One class template
 * serves the four record kinds and leaves their differences to TGenreEnregistrement. A change that
 * should have applied but did not goes through SignalerEchecBaseUtilisateurs to the trace, the
 * journal and an optional hook.
 */
#include "net/link/OrdresModificationBaseUtilisateurs.h"

#include "core/invoke/Crochets.h"
#include "core/object/BinaryFormatter.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "net/orders/Serializable.h"
#include "net/roles/KorServeur.h"
#include "net/wire/TraceSimple.h"
#include "store/users/GestionBaseUtilisateurs.h"
#include "store/users/NetBaseUtilisateurs.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TOrdreModificationBaseUtilisateurs, TCommandeReseau, nullptr, nullptr)
template <>
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreModificationProfilServeur, TOrdreModificationBaseUtilisateurs)
template <>
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreModificationUtilisateur, TOrdreModificationBaseUtilisateurs)
template <>
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreModificationGroupeUtilisateurs, TOrdreModificationBaseUtilisateurs)
template <>
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreModificationAffectationUtilisateur, TOrdreModificationBaseUtilisateurs)
SORV_DEFINIR_CLASSE_SERIALISABLE(TCommandeModificationChargementBase, TCommandeReseau)
SORV_DEFINIR_CLASSE_SERIALISABLE(TCommandeSignalerDechargementBase, TCommandeReseau)

namespace {

// The hook lives in a function so that it is built on first use, whatever the order in which other
// units initialise their statics. Installing and running it both go through this one object.
TCrochet<void(const QString&)>& SurEchecReplication()
{
    static TCrochet<void(const QString&)> c;
    return c;
}

// The word goes into the failure message for the operator, so it stays in the language of that
// message. Deletion is the default branch, as in AppliquerA.
QString NomGenre(TypeGenreModifBU AGenre)
{
    switch (AGenre) {
    case TypeGenreModifBU::GM_Creation:
        return QStringLiteral("création");
    case TypeGenreModifBU::GM_Modification:
        return QStringLiteral("modification");
    default:
        return QStringLiteral("suppression");
    }
}

// The number of the table's article with that ident; 0 for none or ident 0.
template <class X>
Cardinal Numero(X* ATable, Cardinal AIdent)
{
    return ATable && AIdent != 0 ? ATable->NumeroParIdent(AIdent) : 0;
}

// The reverse of Numero, used on the sending side. Idents mean the same record in both bases,
// since a creation keeps the server's ident, while the number of an article may differ from one
// base to the other.
template <class X>
Cardinal Ident(X* ATable, Cardinal ANumero)
{
    return ATable && ANumero != 0 ? ATable->IdentParNumero(ANumero) : 0;
}

// The change applied to table T: creation keeps the server's ident.
template <class T, class X>
bool AppliquerA(X* ATable, TypeGenreModifBU AGenre, Cardinal AIdent, T AEnregistrement, Cardinal& ANumero)
{
    // ANumero is an output as well: the caller passes it on to ApresModification. It starts at 0
    // for a creation and becomes the new article's number below.
    ANumero = AGenre == TypeGenreModifBU::GM_Creation ? 0 : Numero(ATable, AIdent);
    switch (AGenre) {
    case TypeGenreModifBU::GM_Creation:
        // The order's ident prevails over the one inside the record, so that later changes and
        // deletions, which look the record up by the order's ident, find it.
        AEnregistrement.Ident = AIdent;
        AEnregistrement.Synchronise = false;
        ANumero = ATable->CreerAvecIdent(AEnregistrement, AIdent);
        return ANumero != 0;
    // The table receives a whole record, not a set of changed fields. A field that is not sent
    // must therefore be restored by Resoudre beforehand, or it is written with its default value.
    case TypeGenreModifBU::GM_Modification:
        if (ANumero == 0)
            return false;
        AEnregistrement.Ident = AIdent;
        return ATable->Modifier(ANumero, AEnregistrement);
    default:
        // Deleting needs only the local number; the record held by the order is not used, and none
        // was sent.
        return ANumero != 0 && ATable->Supprimer(ANumero);
    }
}

} // namespace

void DefinirSurEchecReplication(TSurEchecReplication AGestionnaire)
{
    SurEchecReplication().Installer(std::move(AGestionnaire));
}

// The trace comes first because it is the record that remains if the journal fails. A journal
// exception is swallowed so that the hook below still runs.
void SignalerEchecBaseUtilisateurs(const QString& ARaison)
{
    TTraceSimple::Tracer(NomTraceReseau, ARaison, 1);
    IPtr<IJournauxEvenements> j;
    try {
        // The relay's journal category of the users base.
        if (TryGetJournauxEvenements(j))
            j->Ecrire(QStringLiteral("Base"), SJournalAvertissement, ARaison, QString(), 1);
    } catch (const std::exception&) {
        // The journal itself failed: the trace above holds the reason.
    }
    // The hook is optional: with none installed the failure is only traced and journaled. It runs
    // last, once the reason has been recorded.
    if (SurEchecReplication())
        SurEchecReplication()(ARaison);
}

// ------------------------------------------------------------ the base class

TOrdreModificationBaseUtilisateurs::TOrdreModificationBaseUtilisateurs(IInterlocuteur* AInterlocuteur, Cardinal AIdent,
                                                                       TypeGenreModifBU AGenre)
    : TCommandeReseau(AInterlocuteur)
{
    FIdent = AIdent;
    FGenre = AGenre;
}

// The layout is the command's own part, the kind, the ident, then the record. A deletion stops
// after the ident, since the receiver needs nothing more to find the article.
void TOrdreModificationBaseUtilisateurs::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::SerialiserRequete(AFormatter, AFormat);
    AFormatter->WriteLongInt(int32_t(FGenre));
    AFormatter->WriteLongWord(FIdent);
    if (FGenre != TypeGenreModifBU::GM_Suppression)
        EcrireEnregistrement(AFormatter);
}

// Reads in exactly the order SerialiserRequete writes. The kind has to be checked before anything
// else is read, because it decides whether a record follows the ident.
void TOrdreModificationBaseUtilisateurs::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::DeserialiserRequete(AFormatter, AFormat);
    int32_t genre = 0;
    AFormatter->ReadLongInt(genre);
    // A kind outside the three is a malformed order, not a fourth kind.
    if (genre < 0 || genre > int32_t(TypeGenreModifBU::GM_Suppression))
        throw EReadError(QStringLiteral("Genre de modification de la base utilisateurs inconnu (%1)").arg(genre));
    FGenre = TypeGenreModifBU(genre);
    AFormatter->ReadLongWord(FIdent);
    if (FGenre != TypeGenreModifBU::GM_Suppression)
        LireEnregistrement(AFormatter);
}

bool TOrdreModificationBaseUtilisateurs::VientDUnServeur() const
{
    // Only the interlocutor of a server (as a client role, the relay's link
    // among them, sees it) carries replication; a server role's
    // interlocutors are its clients.
    return bool(Query<IInterlocuteurServeur>(FInterlocuteur.get()));
}

// Compares the name with the class names of the four replication orders, ignoring case. The two
// base-request commands are not in the list, since clients do send those. A new replication order
// must be added here too.
bool EstOrdreReplication(const QString& ANomOrdre)
{
    for (const TClasse* c :
         {&TOrdreModificationProfilServeur::Classe(), &TOrdreModificationUtilisateur::Classe(),
          &TOrdreModificationGroupeUtilisateurs::Classe(), &TOrdreModificationAffectationUtilisateur::Classe()})
        if (ANomOrdre.compare(QLatin1String(c->Nom), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Gives the role the name test above as its rule for forbidden orders. Traiter checks the origin
// again by itself, so an order that reaches it on a role without this rule is still refused.
void RefuserReplicationDesClients(TKorClientServeur& ARole)
{
    ARole.SetOrdreInterdit(EstOrdreReplication);
}

// Runs on the receiving side and has no result to return. It can end in four ways: refused,
// dropped for lack of a networked table, done or without effect in silence, or reported as a
// failure.
void TOrdreModificationBaseUtilisateurs::Traiter(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // A refusal is traced but not reported as a replication failure, so an order sent by a client
    // neither fills the journal nor runs the failure hook.
    if (!VientDUnServeur()) {
        TTraceSimple::Tracer(NomTraceReseau,
                             QStringLiteral("%1 refusé : il ne vient pas du serveur principal").arg(ClassName()), 1);
        return;
    }
    // The change goes through the networked base so that it is recorded
    // like a local one; without it the order is ignored.
    IPtr<IGestionNetBaseUtilisateurs> g = GetGestionNetBaseUtilisateurs();
    TNetBaseUtilisateurs* base = g ? g->GetNetBase() : nullptr;
    TXiClientServeur_* table = TableCible();
    TNetXi* donnee = nullptr;
    // The networked table is recognised by the table object it wraps, not by name. A missing base
    // or table leaves donnee null, and the order is then dropped without a report.
    for (int32_t i = 0; base && table && !donnee && i < base->NombreNetTables(); ++i)
        if (TNetXi* n = base->GetNetTableParNum(i); n && n->Table() == table)
            donnee = n;
    if (!donnee)
        return;
    // The conversion goes by numeric value, so both enumerations must keep the same numbers for
    // creation, modification and deletion.
    const auto operation = TypeNetCommande(int32_t(FGenre));
    Cardinal c = FGenre == TypeGenreModifBU::GM_Creation ? 0 : table->NumeroParIdent(FIdent);
    // A record this base does not have cannot be changed or deleted, and a
    // record naming what this base does not have is not taken: neither
    // means the copy is behind the server's.
    const bool sansEffet = (FGenre != TypeGenreModifBU::GM_Creation && c == 0) || Ignore();
    // Example: a deletion of ident 12 that this base does not hold gives c = 0, so sansEffet is
    // true, Appliquer is skipped and nothing is reported. A creation also starts with c = 0 but is
    // not concerned, because its kind is tested first.
    bool applique = false;
    QString erreur;
    try {
        // The two notifications frame the write even when the order has no effect. Appliquer takes
        // c by reference, so after a successful creation ApresModification receives the number of
        // the new article rather than 0.
        donnee->AvantModification(operation, c, Enregistrement());
        applique = !sansEffet && Appliquer(c);
        donnee->ApresModification(operation, c);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // An error text counts even when applique is true: if ApresModification throws after the
    // write, the change is in the table but the failure is still reported.
    if (erreur.isEmpty() && (applique || sansEffet))
        return;
    // The two-argument form fills the first two markers in one pass, then the ident takes the
    // remaining one. A failed change of user 42 reads "modification
    // (TOrdreModificationUtilisateur) de l'ident 42 non appliquée".
    QString raison = QStringLiteral("Réplication de la base utilisateurs : %1 (%2) de l'ident %3 non appliquée")
                         .arg(NomGenre(FGenre), ClassName())
                         .arg(FIdent);
    if (!erreur.isEmpty())
        raison += QStringLiteral(" : ") + erreur;
    SignalerEchecBaseUtilisateurs(raison);
}

// ------------------------------------------------------- the record kinds

namespace {

// What differs between the record kinds: the table, the wire form, the
// references (idents when sent, local numbers when applied) and the registry
// told of a change.
template <class T>
struct TGenreEnregistrement;

// A profile refers to no other table, so it has nothing to note, resolve or ignore. It shows the
// set of functions that each specialisation must supply.
template <>
struct TGenreEnregistrement<TypeProfilServeur> {
    using TOrdre = TOrdreModificationProfilServeur;
    static TXiProfilServeur* Table() { return GetXiProfilsServeur(); }
    static void NoterReferences(TOrdre&) {}

    // Ecrire and Lire must name the same fields in the same order, because nothing here marks a
    // field on the wire. Adding or moving one changes the format for both ends at once. The same
    // holds for each kind below.
    static void Ecrire(IFormatter* F, const TOrdre& O)
    {
        const TypeProfilServeur& e = O.FEnregistrement;
        F->WriteLongWord(e.Ident);
        F->WriteString(e.Nom);
        F->WriteString(e.PortTcpEcoute);
        F->WriteString(e.BaseAssociee);
        F->WriteString(e.PosteHote);
        F->WriteLongWord(e.AdresseHote.Adresse);
        F->WriteWord(e.AdresseHote.Port);
        F->WriteBoolean(e.Charge);
        F->WriteBoolean(e.EnService);
        F->WriteBoolean(e.Iconifier);
        F->WriteBoolean(e.DemarrerEnService);
        F->WriteDateTime(e.HeureActivation);
    }

    static void Lire(IFormatter* F, TOrdre& O)
    {
        TypeProfilServeur& e = O.FEnregistrement;
        F->ReadLongWord(e.Ident);
        F->ReadString(e.Nom);
        F->ReadString(e.PortTcpEcoute);
        F->ReadString(e.BaseAssociee);
        F->ReadString(e.PosteHote);
        F->ReadLongWord(e.AdresseHote.Adresse);
        F->ReadWord(e.AdresseHote.Port);
        F->ReadBoolean(e.Charge);
        F->ReadBoolean(e.EnService);
        F->ReadBoolean(e.Iconifier);
        F->ReadBoolean(e.DemarrerEnService);
        F->ReadDateTime(e.HeureActivation);
    }

    static bool Resoudre(const TOrdre&, TXiProfilServeur*, TypeProfilServeur&) { return true; }
    static bool Ignore(const TOrdre&) { return false; }
    static void Notifier(TypeGenreModifBU AGenre, Cardinal AIdent, TXiProfilServeur* ATable)
    {
        NotifierChangementProfilsServeurs(AGenre, AIdent, ATable);
    }
};

// A user holds one reference, NumeroTavorin. It travels as FIdentTavorin, and a reference that
// cannot be resolved does not prevent the user from being written.
template <>
struct TGenreEnregistrement<TypeUtilisateur> {
    using TOrdre = TOrdreModificationUtilisateur;
    static TXiUtilisateur* Table() { return GetXiUtilisateurs(); }
    static void NoterReferences(TOrdre& O)
    {
        // Done when the order is built, because only the sender's tables can translate its own
        // article number.
        O.FIdentTavorin = Ident(GetXiTavorin(), O.FEnregistrement.NumeroTavorin);
    }

    static void Ecrire(IFormatter* F, const TOrdre& O)
    {
        const TypeUtilisateur& e = O.FEnregistrement;
        F->WriteLongWord(e.Ident);
        F->WriteString(e.Civilite);
        F->WriteString(e.Nom);
        F->WriteString(e.Prenom);
        // The login and password travel as hexadecimal text, which Lire turns back with
        // DepuisChaineHexa. Both sides must keep this form.
        F->WriteString(e.LoginUtilisateur.VersChaineHexa());
        F->WriteString(e.MotDePasse.VersChaineHexa());
        F->WriteBoolean(e.MDPModifiable);
        F->WriteBoolean(e.AdminPotentiel);
        F->WriteLongInt(int32_t(e.GenreUtilisateur));
        F->WriteString(e.Email);
        F->WriteString(e.NumTelephoneFixe);
        F->WriteString(e.NumTelephonePortable);
        F->WriteString(e.IdentifiantLDAP);
        F->WriteString(e.IdentifiantCAS);
        F->WriteLongWord(O.FIdentTavorin);
    }

    static void Lire(IFormatter* F, TOrdre& O)
    {
        TypeUtilisateur& e = O.FEnregistrement;
        // These three values are read into locals to keep the wire order, then converted once all
        // the fields are in.
        QString login, motDePasse;
        int32_t genre = 0;
        F->ReadLongWord(e.Ident);
        F->ReadString(e.Civilite);
        F->ReadString(e.Nom);
        F->ReadString(e.Prenom);
        F->ReadString(login);
        F->ReadString(motDePasse);
        F->ReadBoolean(e.MDPModifiable);
        F->ReadBoolean(e.AdminPotentiel);
        F->ReadLongInt(genre);
        F->ReadString(e.Email);
        F->ReadString(e.NumTelephoneFixe);
        F->ReadString(e.NumTelephonePortable);
        F->ReadString(e.IdentifiantLDAP);
        F->ReadString(e.IdentifiantCAS);
        F->ReadLongWord(O.FIdentTavorin);
        e.LoginUtilisateur.DepuisChaineHexa(login);
        e.MotDePasse.DepuisChaineHexa(motDePasse);
        // A kind the base does not know reads as a standard user, as in files.
        e.GenreUtilisateur = genre >= 0 && genre <= int32_t(TypeInfo<TypeGenreUtilisateur>()->MaxValue)
                                 ? TypeGenreUtilisateur(genre)
                                 : TypeGenreUtilisateur::GU_Standard;
    }

    static bool Resoudre(const TOrdre& O, TXiUtilisateur*, TypeUtilisateur& AEnregistrement)
    {
        // Numero gives 0 when the ident is 0 or unknown here. For example, if ident 5 is absent
        // from this base, the user is stored with NumeroTavorin 0 and the order still succeeds.
        AEnregistrement.NumeroTavorin = Numero(GetXiTavorin(), O.FIdentTavorin);
        return true;
    }
    static bool Ignore(const TOrdre&) { return false; }
    static void Notifier(TypeGenreModifBU AGenre, Cardinal AIdent, TXiUtilisateur* ATable)
    {
        NotifierChangementUtilisateurs(AGenre, AIdent, ATable);
    }
};

// The group's NumeroTavorin is deliberately absent from the wire form, and Resoudre fills it from
// the local record instead.
template <>
struct TGenreEnregistrement<TypeGroupeUtilisateurs> {
    using TOrdre = TOrdreModificationGroupeUtilisateurs;
    static TXiGroupeUtilisateurs* Table() { return GetXiGroupesUtilisateurs(); }
    static void NoterReferences(TOrdre&) {}

    static void Ecrire(IFormatter* F, const TOrdre& O)
    {
        const TypeGroupeUtilisateurs& e = O.FEnregistrement;
        F->WriteLongWord(e.Ident);
        F->WriteString(e.Nom);
        F->WriteLongInt(int32_t(e.Autorisations));
        // Both sets of rights are written through the same type description, and Lire must use
        // that same one to read them back.
        F->WriteTypeInfo(&e.Droits, TypeInfo<TypeOctets>());
        F->WriteTypeInfo(&e.DroitsSorv, TypeInfo<TypeOctets>());
        F->WriteBoolean(e.DeconnexionAuto);
        F->WriteLongWord(e.DelaiDeconnexion);
    }

    static void Lire(IFormatter* F, TOrdre& O)
    {
        TypeGroupeUtilisateurs& e = O.FEnregistrement;
        int32_t autorisations = 0;
        F->ReadLongWord(e.Ident);
        F->ReadString(e.Nom);
        F->ReadLongInt(autorisations);
        F->ReadTypeInfo(&e.Droits, TypeInfo<TypeOctets>());
        F->ReadTypeInfo(&e.DroitsSorv, TypeInfo<TypeOctets>());
        F->ReadBoolean(e.DeconnexionAuto);
        F->ReadLongWord(e.DelaiDeconnexion);
        // An unknown level gives the least rights, as in files.
        e.Autorisations = autorisations >= 0 && autorisations <= int32_t(TypeInfo<TypeGenreAutorisation>()->MaxValue)
                              ? TypeGenreAutorisation(autorisations)
                              : TypeGenreAutorisation::GA_Consult;
    }

    static bool Resoudre(const TOrdre& O, TXiGroupeUtilisateurs* ATable, TypeGroupeUtilisateurs& AEnregistrement)
    {
        // Example: group 8 is stored here as article 3 with NumeroTavorin 2. The received record
        // holds only the default for that field, so the old article is read and 2 is copied back
        // before Modifier replaces the record.
        if (O.GetGenre() == TypeGenreModifBU::GM_Modification) {
            // Not sent: the local link to an online-service account stays.
            TypeGroupeUtilisateurs ancien;
            // When the group is not found or cannot be read, the default stays and the function
            // still answers true; AppliquerA then refuses a modification whose number is 0.
            if (const Cardinal c = Numero(ATable, O.GetIdent()); c != 0 && ATable->Lire(c, ancien))
                AEnregistrement.NumeroTavorin = ancien.NumeroTavorin;
        }
        return true;
    }
    static bool Ignore(const TOrdre&) { return false; }
    static void Notifier(TypeGenreModifBU AGenre, Cardinal AIdent, TXiGroupeUtilisateurs* ATable)
    {
        NotifierChangementGroupesUtilisateurs(AGenre, AIdent, ATable);
    }
};

// An assignment joins a profile, a group and a user, and consists of nothing but those references.
// The articles it names must already be in the receiver's base when it arrives.
template <>
struct TGenreEnregistrement<TypeAffectationUtilisateur> {
    using TOrdre = TOrdreModificationAffectationUtilisateur;
    static TXiAffectationUtilisateur* Table() { return GetXiAffectationsUtilisateurs(); }
    static void NoterReferences(TOrdre& O)
    {
        O.FIdentProfil = Ident(GetXiProfilsServeur(), O.FEnregistrement.NumeroProfilServeur);
        O.FIdentGroupe = Ident(GetXiGroupesUtilisateurs(), O.FEnregistrement.NumeroGroupeUtilisateurs);
        O.FIdentUtilisateur = Ident(GetXiUtilisateurs(), O.FEnregistrement.NumeroUtilisateur);
    }

    static void Ecrire(IFormatter* F, const TOrdre& O)
    {
        // Only the idents are sent. The three local numbers in the sender's record would point to
        // other articles, or to none, in the receiver's base.
        F->WriteLongWord(O.FEnregistrement.Ident);
        F->WriteLongWord(O.FIdentProfil);
        F->WriteLongWord(O.FIdentGroupe);
        F->WriteLongWord(O.FIdentUtilisateur);
    }

    static void Lire(IFormatter* F, TOrdre& O)
    {
        // The references go into the order, not into the record, whose three numbers stay at their
        // defaults until Resoudre sets them.
        F->ReadLongWord(O.FEnregistrement.Ident);
        F->ReadLongWord(O.FIdentProfil);
        F->ReadLongWord(O.FIdentGroupe);
        F->ReadLongWord(O.FIdentUtilisateur);
    }

    static bool Resoudre(const TOrdre& O, TXiAffectationUtilisateur*, TypeAffectationUtilisateur& AEnregistrement)
    {
        // Example: profile 4 and group 9 exist here but user 15 does not. NumeroUtilisateur
        // becomes 0, the answer is false and Traiter reports a failure. Had profile 4 been the
        // missing one, Ignore would have ended the matter before this point, without a report.
        AEnregistrement.NumeroProfilServeur = Numero(GetXiProfilsServeur(), O.FIdentProfil);
        AEnregistrement.NumeroGroupeUtilisateurs = Numero(GetXiGroupesUtilisateurs(), O.FIdentGroupe);
        AEnregistrement.NumeroUtilisateur = Numero(GetXiUtilisateurs(), O.FIdentUtilisateur);
        // Its three references allow no zero: an article the receiver lacks
        // makes the assignment invalid here.
        return O.GetGenre() == TypeGenreModifBU::GM_Suppression
               || (AEnregistrement.NumeroProfilServeur != 0 && AEnregistrement.NumeroGroupeUtilisateurs != 0
                   && AEnregistrement.NumeroUtilisateur != 0);
    }
    // A profile this base lacks: the assignment is not for this relay.
    static bool Ignore(const TOrdre& O)
    {
        // A deletion is left out because it carries no record, so FIdentProfil says nothing about
        // it; whether it has an effect depends only on its own ident.
        return O.GetGenre() != TypeGenreModifBU::GM_Suppression && Numero(GetXiProfilsServeur(), O.FIdentProfil) == 0;
    }
    static void Notifier(TypeGenreModifBU AGenre, Cardinal AIdent, TXiAffectationUtilisateur* ATable)
    {
        NotifierChangementAffectationsUtilisateurs(AGenre, AIdent, ATable);
    }
};

} // namespace

template <class T>
TOrdreModificationEnregistrement<T>::TOrdreModificationEnregistrement(IInterlocuteur* AInterlocuteur,
                                                                      const T& AEnregistrement, Cardinal AIdent,
                                                                      TypeGenreModifBU AGenre)
    : TOrdreModificationBaseUtilisateurs(AInterlocuteur, AIdent, AGenre), FEnregistrement(AEnregistrement)
{
    // FEnregistrement is already initialised at this point, which NoterReferences needs, as it
    // reads the local numbers from it.
    TGenreEnregistrement<T>::NoterReferences(*this);
}

template <class T>
void TOrdreModificationEnregistrement<T>::EcrireEnregistrement(IFormatter* AFormatter)
{
    TGenreEnregistrement<T>::Ecrire(AFormatter, *this);
}

template <class T>
void TOrdreModificationEnregistrement<T>::LireEnregistrement(IFormatter* AFormatter)
{
    // Starts from an empty record so that fields missing from the wire take their defaults and not
    // values left from earlier contents.
    FEnregistrement = T{};
    TGenreEnregistrement<T>::Lire(AFormatter, *this);
}

// Traiter compares this pointer with the tables of the networked base, so it must be the very
// object that the base wraps.
template <class T>
TXiClientServeur_* TOrdreModificationEnregistrement<T>::TableCible()
{
    return TGenreEnregistrement<T>::Table();
}

template <class T>
bool TOrdreModificationEnregistrement<T>::Ignore()
{
    return TGenreEnregistrement<T>::Ignore(*this);
}

// The order matters: references are resolved before anything is written, and the registry is told
// only after the table has accepted the change. A false answer means that nothing was announced.
template <class T>
bool TOrdreModificationEnregistrement<T>::Appliquer(Cardinal& ANumero)
{
    using TGenre = TGenreEnregistrement<T>;
    auto* t = TGenre::Table();
    if (!t)
        return false;
    // Resoudre and AppliquerA work on this copy, so the order keeps the record as it was received.
    T e = FEnregistrement;
    if (!TGenre::Resoudre(*this, t, e))
        return false;
    if (!AppliquerA(t, FGenre, FIdent, e, ANumero))
        return false;
    TGenre::Notifier(FGenre, FIdent, t);
    return true;
}

// The template's members are defined in this source file, so other units can link only to the
// kinds instantiated here. A new kind needs its own TGenreEnregistrement, a line here, and a place
// in the lists of classes.
template class TOrdreModificationEnregistrement<TypeProfilServeur>;
template class TOrdreModificationEnregistrement<TypeUtilisateur>;
template class TOrdreModificationEnregistrement<TypeGroupeUtilisateurs>;
template class TOrdreModificationEnregistrement<TypeAffectationUtilisateur>;

// ------------------------------------------------------ base-request commands

namespace {

// The server role that received the command, when it did.
// The registered listener; without one, the role the command came in by
// when it is a server.
IPtr<IServeur> ServeurRecepteur(IInterlocuteur* AInterlocuteur)
{
    if (IPtr<IServeur> s = GetServeur())
        return s;
    // Fallback path: from the interlocutor to the role it belongs to, then to that role's server
    // interface. The result is empty when the command came in by a role that is not a server.
    IPtr<IInterlocuteurReseau> i = Query<IInterlocuteurReseau>(AInterlocuteur);
    if (!i)
        return {};
    IPtr<ICommuniquantReseau> c;
    i->GetCommuniquant(c);
    return Query<IServeur>(c.get());
}

} // namespace

// The connection ident is signed but travels as an unsigned word. The reader converts it back, so
// -1 goes out as 4294967295 and comes in as -1.
void TCommandeModificationChargementBase::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::SerialiserRequete(AFormatter, AFormat);
    AFormatter->WriteLongWord(uint32_t(FIdentConnexion));
    AFormatter->WriteString(FNomBase);
    AFormatter->WriteLongWord(uint32_t(FGenreBase));
}

void TCommandeModificationChargementBase::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::DeserialiserRequete(AFormatter, AFormat);
    uint32_t ident = 0, genre = 0;
    AFormatter->ReadLongWord(ident);
    AFormatter->ReadString(FNomBase);
    AFormatter->ReadLongWord(genre);
    // The value is unsigned, so one upper bound is enough. The check comes before the conversion,
    // so FGenreBase never receives a number beyond the last known kind from here.
    if (genre > uint32_t(TypeGenreBaseDemandee::GBD_BaseSauvegarde))
        throw EReadError(QStringLiteral("Genre de base demandée inconnu (%1)").arg(genre));
    FIdentConnexion = int32_t(ident);
    FGenreBase = TypeGenreBaseDemandee(genre);
}

void TCommandeModificationChargementBase::Traiter(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    IPtr<IServeur> s = ServeurRecepteur(FInterlocuteur.get());
    if (!s)
        return;
    // A connection speaks for itself or for a connection it carries, never
    // for another client.
    TypeClientIP c;
    // Example for a sender on connection 12: a request for 12 passes, and so does one for 30 if
    // its parent is 12; a request for 31 whose parent is 14 is dropped, as is one for an unknown
    // connection. Only the direct parent is compared.
    if (!s->GetClientConnecte(FIdentConnexion, c)
        || (c.IdentConnexion != FConnexionEmetteur && c.IdentConnexionParent != FConnexionEmetteur))
        return;
    s->SurChangementBaseDemandee(FIdentConnexion, FGenreBase, FNomBase);
}

// Unlike the command above, this one uses the sender's own connection and needs no ownership test.
// Unloading is passed on as a request for the null kind of base.
void TCommandeSignalerDechargementBase::Traiter(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (IPtr<IServeur> s = ServeurRecepteur(FInterlocuteur.get()))
        s->SurChangementBaseDemandee(FConnexionEmetteur, TypeGenreBaseDemandee::GBD_Nul, QString());
}

// ------------------------------------------------------------ exclusive mode

QString NomActionExclusive(TypeActionExclusive AAction)
{
    // Any action other than the manual change takes the second label, so a new action needs its
    // own case here.
    return AAction == TypeActionExclusive::AE_ChangementManuelMode ? QStringLiteral("Changement manuel")
                                                                    : QStringLiteral("Changement de connexion");
}

// Declares the serialisable classes of this unit, so that the orders can be rebuilt when received.
// The flag makes repeated calls harmless: only the first one declares anything.
void RegisterOrdresBaseUtilisateursTypes()
{
    static bool fait = false;
    if (fait)
        return;
    fait = true;
    for (const TClasse* c :
         {&TOrdreModificationProfilServeur::Classe(), &TOrdreModificationUtilisateur::Classe(),
          &TOrdreModificationGroupeUtilisateurs::Classe(), &TOrdreModificationAffectationUtilisateur::Classe(),
          &TCommandeModificationChargementBase::Classe(), &TCommandeSignalerDechargementBase::Classe()})
        TSerializable::DeclarerMetaInfoClasseSerializable(*c);
}

// Declares the two base-request commands alone, leaving out the replication orders. It neither
// reads nor sets the flag above, so each call declares them again.
void RecenserCommandeModificationChargementBase()
{
    TSerializable::DeclarerMetaInfoClasseSerializable(TCommandeModificationChargementBase::Classe());
    TSerializable::DeclarerMetaInfoClasseSerializable(TCommandeSignalerDechargementBase::Classe());
}

} // namespace sorv
