#pragma once
// A small users base for the test peers: the relay's manager registered in
// the extension registry, the base's initial content (a profile, two groups, the three
// users of the main server, their assignments), and the replication a main
// server sends when it changes a record.

#include "net/link/OrdresModificationBaseUtilisateurs.h"
#include "net/orders/Interlocuteurs.h"
#include "store/base/ResultatBase.h"
#include "store/netbase/CommandeModification.h"
#include "store/users/GestionBaseUtilisateurs.h"

#include "core/services/DictionnaireExtensions.h"

#include <memory>

namespace sorv::essai {

// Registers the relay's users-base manager, its base instantiated, for
// the process while it lives.
struct TBaseEnregistree {
    IPtr<IGestionNetBaseUtilisateurs> Gestion;

    TBaseEnregistree()
    {
        static const bool types = [] {
            RegisterStoreTypes();
            RegisterNetBaseTypes();
            return true;
        }();
        (void)types;
        RetirerGestionBaseUtilisateurs();
        Gestion = EnregistrerGestionBaseUtilisateursRelais(nullptr);
    }
    ~TBaseEnregistree() { RetirerGestionBaseUtilisateurs(); }
    TBaseXiUtilisateurs& Base() const { return *Gestion->GetBaseXi(); }
};

inline Cardinal CreerUtilisateur(TBaseXiUtilisateurs& B, Cardinal AIdent, const QString& ALogin,
                                 const QString& AMotDePasse, const QString& ANom)
{
    TypeUtilisateur u;
    B.Utilisateurs()->InitialiserEnregistrement(u);
    u.Nom = ANom;
    u.LoginUtilisateur.SetEnClair(ALogin);
    u.MotDePasse.SetEnClair(AMotDePasse);
    u.GenreUtilisateur = TypeGenreUtilisateur::GU_Standard;
    return B.Utilisateurs()->CreerAvecIdent(u, AIdent);
}

// Profile 1 "Principal"; groups 1 "Administration" and 2 "Professeurs";
// users 1 SPR (the supervisor), 2 INV (the guest), 3 DUPONT; DUPONT in the
// teachers for the profile.
inline void RemplirBaseInitiale(TBaseXiUtilisateurs& B)
{
    TypeProfilServeur p;
    B.Profils()->InitialiserEnregistrement(p);
    p.Nom = QStringLiteral("Principal");
    p.PortTcpEcoute = QStringLiteral("2100");
    const Cardinal profil = B.Profils()->CreerAvecIdent(p, 1);
    TypeGroupeUtilisateurs g;
    B.Groupes()->InitialiserEnregistrement(g);
    g.Nom = QStringLiteral("Administration");
    g.Autorisations = TypeGenreAutorisation::GA_Admin;
    B.Groupes()->CreerAvecIdent(g, 1);
    g.Nom = QStringLiteral("Professeurs");
    g.Autorisations = TypeGenreAutorisation::GA_Modif;
    g.Droits = {1, 2, 3};
    const Cardinal profs = B.Groupes()->CreerAvecIdent(g, 2);
    const Cardinal spr =
        CreerUtilisateur(B, 1, QStringLiteral("SPR"), QStringLiteral("secret-spr"), QStringLiteral("Superviseur"));
    const Cardinal inv = CreerUtilisateur(B, 2, QStringLiteral("INV"), QString(), QStringLiteral("Invité"));
    // The supervisor may stand behind a guest login (a relay's); the guest is
    // the guest kind.
    TypeUtilisateur u;
    B.Utilisateurs()->Lire(spr, u);
    u.GenreUtilisateur = TypeGenreUtilisateur::GU_SuperUtilisateur;
    u.AdminPotentiel = true;
    B.Utilisateurs()->Modifier(spr, u);
    B.Utilisateurs()->Lire(inv, u);
    u.GenreUtilisateur = TypeGenreUtilisateur::GU_Invite;
    B.Utilisateurs()->Modifier(inv, u);
    B.Utilisateurs()->NumeroSuperviseur = spr;
    B.Utilisateurs()->NumeroInvite = inv;
    const Cardinal dupont = CreerUtilisateur(B, 3, QStringLiteral("DUPONT"), QStringLiteral("prof"),
                                             QStringLiteral("Dupont"));
    TypeAffectationUtilisateur a;
    B.Affectations()->InitialiserEnregistrement(a);
    a.NumeroProfilServeur = profil;
    a.NumeroGroupeUtilisateurs = profs;
    a.NumeroUtilisateur = dupont;
    B.Affectations()->CreerAvecIdent(a, 1);
}

// Sends one replication order to a connection, without waiting, the way a
// main server does.
inline void EnvoyerReplication(ICommuniquantReseau* ARole, int32_t AIdentConnexion, TOrdreReseau* AOrdre,
                               int32_t AAutorisations)
{
    IPtr<IInterlocuteur> i;
    CreerInterlocuteurClientUnique(IdentifiantInterlocuteurBaseUtilisateurs, ARole, 1, i, AIdentConnexion);
    AOrdre->FInterlocuteur = i;
    IPtr<IResultat> r;
    AOrdre->Executer(TComportementAsynchrone::Comportement(), AAutorisations, r);
}

} // namespace sorv::essai
