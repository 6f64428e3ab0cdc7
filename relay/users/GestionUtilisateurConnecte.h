#pragma once
// The identity of the user on whose behalf the relay works at this moment,
// and the questions asked about that user of the users base.

#include "core/object/ObjetInterfacable.h"
#include "core/services/ServicesRelaisIntf.h"
#include "store/users/AccesBaseUtilisateurs.h"

namespace sorv {

// Results of Authentifier.
constexpr int32_t AuthentificationReussie = 0;
constexpr int32_t AuthentificationMotDePasseErrone = 3;
constexpr int32_t AuthentificationLoginInconnu = 4;

// What may be told to a peer of an authentication result: an unknown login
// and a wrong password look the same from outside.
inline int32_t CodeAuthentificationPourReseau(int32_t ACode)
{
    return ACode == AuthentificationReussie ? AuthentificationReussie : AuthentificationMotDePasseErrone;
}

class TGestionUtilisateurConnecte : public TObjetInterfacable, public virtual IGestionUtilisateurConnecte {
    SORV_CLASSE(TGestionUtilisateurConnecte, TObjetInterfacable)
    SORV_INTERFACES(IGestionUtilisateurConnecte)

public:
    explicit TGestionUtilisateurConnecte(IGestionBaseUtilisateurs* AGestionBase);

    uint32_t GetIdentConnexion() const { return FContexte.IdentConnexion; }
    uint32_t GetIdentConnexionServeur() const { return FContexte.IdentConnexionServeur; }
    uint32_t GetIdentConnexionAnnexe() const { return FContexte.IdentConnexionAnnexe; }
    uint8_t GetGenreUtilisateur() const { return FContexte.GenreUtilisateur; }
    TypeLoginChiffre GetLogin() const { return FLogin; }
    uint32_t GetIdentUtilisateur() const { return FContexte.IdentUtilisateur; }
    // 0 when the user has no article.
    Cardinal GetNumeroUtilisateur() const;
    uint32_t GetIdentEtendu() const { return FContexte.IdentEtendu; }
    // The user's own ident for the super-user, the extended ident otherwise.
    uint32_t GetIdentEffectif() const;
    uint8_t GetStatut() const { return FContexte.Statut; }

    void SelectionnerSuperUtilisateur();
    // Back to the state of creation (not authorised).
    void Effacer();
    bool EstSuperUtilisateur() const;
    bool EstAdministrateur(Cardinal ANumeroProfilServeur) const;
    // ACode: 0, 3 (wrong password) or 4 (no such login). Local use only:
    // see CodeAuthentificationPourReseau.
    bool Authentifier(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse,
                      Cardinal& ANumeroUtilisateur, int32_t& ACode) const;

    // IGestionUtilisateurConnecte
    TypeContexteUtilisateur LireContexte() override { return FContexte; }
    void DefinirContexte(const TypeContexteUtilisateur& AContexte) override;

private:
    TXiUtilisateur* Utilisateurs() const;

    IPtr<IGestionBaseUtilisateurs> GestionBase;
    TypeContexteUtilisateur FContexte;
    TypeLoginChiffre FLogin;
};

} // namespace sorv
