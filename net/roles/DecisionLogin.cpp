#include "net/roles/DecisionLogin.h"

namespace sorv {

namespace {

using S = TypeStatutConnection;
using R = TypeResultatReponseLogin;
using G = TypeGenreProcess;
using A = TypeGenreAutorisation;

// The guest handler for that kind of program; none for the others.
const TAccordLogin* AccordInvite(const TypeEntreesLogin& AEntrees, G AGenre)
{
    switch (AGenre) {
    case G::GP_Serveur:
        return &AEntrees.InviteServeur;
    case G::GP_Client:
        return &AEntrees.InviteClient;
    case G::GP_ServeurHttp:
    case G::GP_ServiceWeb:
        return &AEntrees.InviteHttp;
    case G::GP_Relais:
        return &AEntrees.InviteRelais;
    default:
        return nullptr;
    }
}

TypeDecisionLogin DeciderSelonLaDemande(const TypeEntreesLogin& AEntrees)
{
    const TypeParametresDemandeLogin& demande = AEntrees.Demande;
    TypeDecisionLogin d;
    d.Ligne = AEntrees.Ligne;
    TypeClientIP& ligne = d.Ligne;
    S& s = d.Statut;
    R& r = d.Resultat;
    const auto enregistrer = [&] { d.Enregistrements.push_back(ligne); };
    const auto refuser = [&](R AResultat) {
        s = S::NonAutorise;
        r = AResultat;
    };

    r = R::LoginOk;
    s = StatutDemande(demande.Statut);
    if (EstStatutAccorde(s)) {
        refuser(R::UtilisateurDejaLogue);
        return d;
    }
    // A row already granted shows the pending request.
    if (EstStatutAccorde(ligne.Statut)) {
        ligne.Statut = s;
        enregistrer();
    }
    if (AEntrees.LoginInvite && !StatutPermisAuLoginInvite(s)) {
        refuser(R::MotDePasseIncorrect);
        d.EchecIdentificationInvite = ligne.IdentConnexion == ligne.IdentConnexionParent;
        return d;
    }

    if (!AEntrees.DroitsParGroupes) {
        const std::optional<TypeUtilisateurLogin> u =
            AEntrees.TrouverUtilisateur ? AEntrees.TrouverUtilisateur(ligne, s, false) : std::nullopt;
        if (!u) {
            refuser(R::LoginInconnu);
            return d;
        }
        // Group rights need the users base; without it a known user gets
        // modification.
        ligne.IdentUtilisateur = u->Ident;
        ligne.GenreUtilisateur = u->Genre;
        s = S::AutoriseModif;
        return d;
    }

    const bool parEtendu = s == S::DemandeInvite && ligne.GenreClient != G::GP_Client;
    const std::optional<TypeUtilisateurLogin> u =
        AEntrees.TrouverUtilisateur ? AEntrees.TrouverUtilisateur(ligne, s, parEtendu) : std::nullopt;
    if (!u) {
        refuser(R::LoginInconnu);
        return d;
    }
    if (!parEtendu) {
        ligne.IdentUtilisateur = u->Ident;
        ligne.GenreUtilisateur = u->Genre;
    }

    if (s == S::DemandeInvite) {
        const G p = ligne.GenreClient;
        if (EstGenreServeur(p) && !u->AdminPotentiel) {
            refuser(R::GroupeInconnu);
            return d;
        }
        if (!AEntrees.LoginInvite)
            return d;
        const TAccordLogin* accord = AccordInvite(AEntrees, p);
        if (!accord || !*accord || (*accord)(r)) {
            s = S::AutoriseModif;
            ligne.Statut = s;
            enregistrer();
        } else {
            s = S::NonAutorise;
        }
        return d;
    }

    std::optional<A> groupe;
    if (demande.IdentProfilServeur == SansProfilServeur) {
        // Without a profile there is no group to check. The guest login's
        // request for restricted modification still goes to its check:
        // modification granted here would take the guest past the refusals
        // of its handlers.
        if (!(AEntrees.LoginInvite && s == S::DemandeModifRestreinte))
            s = S::AutoriseModif;
    } else {
        if (AEntrees.AutorisationsGroupe)
            groupe = AEntrees.AutorisationsGroupe(*u, demande.IdentProfilServeur);
        if (!groupe) {
            refuser(R::GroupeInconnu);
            return d;
        }
        if (*groupe == A::GA_ModifRestreinte)
            s = S::DemandeModifRestreinte;
        else if (*groupe == A::GA_Consult && demande.Statut == S::DemandeAutomatique)
            s = S::DemandeConsult;
        if (s == S::DemandeModif) {
            if (*groupe == A::GA_Consult)
                refuser(R::MotDePasseIncorrect);
            // A web service works for its users whatever its own group.
            if (ligne.GenreClient == G::GP_ServiceWeb) {
                s = S::AutoriseModif;
                r = R::LoginOk;
            } else if (s == S::DemandeModif) {
                s = S::AutoriseModif;
            }
        }
    }
    ligne.Statut = s;
    ligne.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_Nul;
    ligne.StrBaseDemandee.clear();
    enregistrer();
    if (s == S::DemandeModifRestreinte) {
        if (u->Genre == uint8_t(TypeGenreUtilisateur::GU_Invite) && AEntrees.ModifRestreinte
            && AEntrees.ModifRestreinte(r)) {
            s = S::AutoriseModifRestreinte;
        } else {
            s = S::NonAutorise;
            if (r == R::LoginOk)
                r = R::ConnexionRefusee;
        }
    } else if (s == S::DemandeConsult) {
        if (groupe == A::GA_ModifRestreinte)
            refuser(R::ConnexionRefusee);
        else
            s = S::AutoriseConsult;
    } else {
        return d;
    }
    ligne.Statut = s;
    enregistrer();
    return d;
}

} // namespace

TypeDecisionLogin DeciderLogin(const TypeEntreesLogin& AEntrees)
{
    TypeDecisionLogin d = DeciderSelonLaDemande(AEntrees);
    // A client takes the success result as logged in: a status not granted
    // is answered as the refusal it is.
    if (!EstStatutAccorde(d.Statut) && d.Resultat == R::LoginOk) {
        d.Statut = S::NonAutorise;
        d.Resultat = R::ConnexionRefusee;
    }
    return d;
}

} // namespace sorv
