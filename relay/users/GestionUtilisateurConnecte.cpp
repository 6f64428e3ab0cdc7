/*
 * Holds the current user as a context and a login, and answers questions about that user by
 * looking up the user base at the time of the call. The context carries an ident, not a table
 * position, so GetNumeroUtilisateur translates it whenever the article is needed. A base that is
 * missing or throws on access gives 0 or false to the queries that need it. Authentifier stands
 * apart: it checks a login and password without touching the held context, so selecting the user
 * takes a separate DefinirContexte.
 */
#include "relay/users/GestionUtilisateurConnecte.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionUtilisateurConnecte, TObjetInterfacable, nullptr, nullptr)

TGestionUtilisateurConnecte::TGestionUtilisateurConnecte(IGestionBaseUtilisateurs* AGestionBase)
    : TObjetInterfacable(true), GestionBase(AGestionBase)
{
}

TXiUtilisateur* TGestionUtilisateurConnecte::Utilisateurs() const
{
    if (!GestionBase)
        return nullptr;
    try {
        TBaseXiUtilisateurs* base = GestionBase->GetBaseXi();
        return base ? base->Utilisateurs() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

Cardinal TGestionUtilisateurConnecte::GetNumeroUtilisateur() const
{
    TXiUtilisateur* u = Utilisateurs();
    // Ident 0 stands for no user and is not searched.
    return u && FContexte.IdentUtilisateur != 0 ? u->NumeroParIdent(FContexte.IdentUtilisateur) : 0;
}

uint32_t TGestionUtilisateurConnecte::GetIdentEffectif() const
{
    // The genre comes from the held context here, whereas EstSuperUtilisateur reads it from the
    // base.
    return FContexte.GenreUtilisateur == uint8_t(TypeGenreUtilisateur::GU_SuperUtilisateur) ? FContexte.IdentUtilisateur
                                                                                              : FContexte.IdentEtendu;
}

void TGestionUtilisateurConnecte::DefinirContexte(const TypeContexteUtilisateur& AContexte)
{
    // Set first because GetNumeroUtilisateur reads it. The login is blanked next, so a user who is
    // not found keeps the context but not the previous user's login.
    FContexte = AContexte;
    FLogin = TypeLoginChiffre();
    TXiUtilisateur* u = Utilisateurs();
    const Cardinal n = GetNumeroUtilisateur();
    TypeUtilisateur utilisateur;
    if (u && n != 0 && u->Lire(n, utilisateur))
        FLogin = utilisateur.LoginUtilisateur;
}

void TGestionUtilisateurConnecte::SelectionnerSuperUtilisateur()
{
    FContexte = TypeContexteUtilisateur();
    FContexte.Statut = 0;
    FLogin = TypeLoginChiffre();
    TXiUtilisateur* u = Utilisateurs();
    TypeUtilisateur superviseur;
    // Without a superviseur record, the context stays at its defaults with a blank login.
    if (u && u->NumeroSuperviseur != 0 && u->Lire(u->NumeroSuperviseur, superviseur)) {
        FContexte.IdentUtilisateur = superviseur.Ident;
        FLogin = superviseur.LoginUtilisateur;
    }
}

void TGestionUtilisateurConnecte::Effacer()
{
    FContexte = TypeContexteUtilisateur();
    FLogin = TypeLoginChiffre();
}

bool TGestionUtilisateurConnecte::EstSuperUtilisateur() const
{
    TXiUtilisateur* u = Utilisateurs();
    const Cardinal n = GetNumeroUtilisateur();
    TypeUtilisateur utilisateur;
    return u && n != 0 && u->Lire(n, utilisateur) &&
           utilisateur.GenreUtilisateur == TypeGenreUtilisateur::GU_SuperUtilisateur;
}

bool TGestionUtilisateurConnecte::EstAdministrateur(Cardinal ANumeroProfilServeur) const
{
    const Cardinal n = GetNumeroUtilisateur();
    if (n == 0)
        return false;
    TBaseXiUtilisateurs* base = nullptr;
    try {
        // The base itself is needed, since Utilisateurs() gives only the user table and not the
        // assignments.
        base = GestionBase ? GestionBase->GetBaseXi() : nullptr;
    } catch (const std::exception&) {
        return false;
    }
    return base && base->Affectations()->EstAdministrateur(n, ANumeroProfilServeur);
}

bool TGestionUtilisateurConnecte::Authentifier(const TypeLoginChiffre& ALogin,
                                               const TypeMotDePasseChiffre& AMotDePasse,
                                               Cardinal& ANumeroUtilisateur, int32_t& ACode) const
{
    ANumeroUtilisateur = 0;
    TXiUtilisateur* u = Utilisateurs();
    const Cardinal n = u ? u->NumeroParLogin(ALogin) : 0;
    TypeUtilisateur utilisateur;
    // n is 0 when there is no table, so u is not dereferenced then; a missing base therefore
    // answers like an unknown login.
    if (n == 0 || !u->Lire(n, utilisateur)) {
        ACode = AuthentificationLoginInconnu;
        return false;
    }
    // Set before the password is compared, so a wrong password still returns the user's number:
    // only the result or ACode tells success.
    ANumeroUtilisateur = n;
    if (!utilisateur.MotDePasse.MemeValeurQue(AMotDePasse)) {
        ACode = AuthentificationMotDePasseErrone;
        return false;
    }
    ACode = AuthentificationReussie;
    return true;
}

} // namespace sorv
