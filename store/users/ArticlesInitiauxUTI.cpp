/*
 * Looks up the articles a users base is expected to start with and asks a remote service for those
 * it does not find. Each manager first searches the local tables through an index; only a number
 * of 0, outside search-only mode, leads to a request. Requests go through Service, which finds the
 * remote interface, and Demander, which turns a failure into 0. Assignments link a profile, a
 * group and a user by number, so the profile and user managers have to run before the assignment
 * manager for it to find anything to link.
 */
#include "store/users/ArticlesInitiauxUTI.h"

#include "core/services/BaseDistanteIntf.h"

namespace sorv {

namespace {

// Resolves a service in two steps: the remote base is asked by identifier over the proxy list of
// ABase, then the answer is queried for the typed interface. A nil at either step comes back as
// nil, so callers test only the final pointer.
template <class I>
IPtr<I> Service(TBaseXi* ABase)
{
    if (!ABase)
        return {};
    IPtr<IBaseDistante> distante = GetBaseDistante();
    if (!distante)
        return {};
    IPtr<IInterface> s = distante->GetService(ABase->ListeProxies(), I::IID);
    return s ? Query<I>(s.get()) : IPtr<I>();
}

// A creation asked of the main server never stops the others.
template <class F>
Cardinal Demander(F ADemande) noexcept
{
    try {
        return ADemande();
    } catch (...) {
        // Callers get the same 0 for an exception as for a nil service, so 0 means "no number"
        // whatever the reason.
        return 0;
    }
}

} // namespace

IPtr<IServiceCreationProfil> GetServiceCreationProfil(TBaseXi* ABase)
{
    return Service<IServiceCreationProfil>(ABase);
}

IPtr<IServiceCreationUtilisateur> GetServiceCreationUtilisateur(TBaseXi* ABase)
{
    return Service<IServiceCreationUtilisateur>(ABase);
}

IPtr<IServiceCreationAffectation> GetServiceCreationAffectation(TBaseXi* ABase)
{
    return Service<IServiceCreationAffectation>(ABase);
}

IPtr<IServiceProfilServeurDistant> GetServiceProfilServeurDistant(TBaseXi* ABase)
{
    return Service<IServiceProfilServeurDistant>(ABase);
}

TGestionnaireArticlesInitiauxUTI::TGestionnaireArticlesInitiauxUTI(TBaseXi* ABase)
    : FBase(dynamic_cast<TBaseXiUtilisateurs*>(ABase))
{
    // The cast also gives null for a null ABase, so that is refused too. Derived managers rely on
    // this and use FBase without testing it.
    if (!FBase)
        throw EInvalidCast(QStringLiteral("Base utilisateurs attendue"));
}

Cardinal TGestionnaireProfilsServeursInitiauxMonoProfil::TrouverOuCreerProfil(const QString& ANom,
                                                                             const QString& APort,
                                                                             bool ARechercheSeule)
{
    // Only the name is put in the key. A profile found under that name is accepted even if its
    // port differs from APort, which serves for creation alone.
    TypeProfilServeur cle;
    cle.Nom = ANom;
    const Cardinal n = FBase->Profils()->IndexNom()->NumeroPourCle(cle);
    if (n != 0 || ARechercheSeule)
        return n;
    return Demander([&] {
        IPtr<IServiceCreationProfil> s = GetServiceCreationProfil(FBase);
        return s ? s->CreerProfil(ANom, APort) : Cardinal(0);
    });
}

void TGestionnaireProfilsServeursInitiauxMonoProfil::GererArticlesInitiaux(bool ARechercheSeule)
{
    // The number is replaced on each call, so a search that finds nothing sets it to 0.
    FBase->Profils()->NumeroMonoProfil = TrouverOuCreerProfil(SNomMonoProfil, SPortMonoProfil, ARechercheSeule);
}

Cardinal TGestionnaireUtilisateursInitiaux::TrouverOuCreerUtilisateur(const QString& ALogin, const QString& ANom,
                                                                     TypeGenreUtilisateur AGenre,
                                                                     bool ARechercheSeule)
{
    TypeUtilisateur cle;
    cle.GenreUtilisateur = AGenre;
    const Cardinal n = FBase->Utilisateurs()->IndexGenre()->NumeroPourCle(cle, 1);
    if (n != 0 || ARechercheSeule)
        return n;
    return Demander([&] {
        IPtr<IServiceCreationUtilisateur> s = GetServiceCreationUtilisateur(FBase);
        if (!s)
            return Cardinal(0);
        // The login crosses to the service as a TypeLoginChiffre, not as plain text.
        TypeLoginChiffre login;
        login.SetEnClair(ALogin);
        return s->CreerUtilisateur(QString(), ANom, QString(), login, AGenre);
    });
}

void TGestionnaireUtilisateursInitiaux::GererArticlesInitiaux(bool ARechercheSeule)
{
    TXiUtilisateur* u = FBase->Utilisateurs();
    u->NumeroSuperviseur = TrouverOuCreerUtilisateur(QStringLiteral("SPR"), SNomSuperviseur,
                                                     TypeGenreUtilisateur::GU_SuperUtilisateur, ARechercheSeule);
    u->Proteger(u->NumeroSuperviseur);
    u->NumeroInvite =
        TrouverOuCreerUtilisateur(QStringLiteral("INV"), SNomInvite, TypeGenreUtilisateur::GU_Invite, ARechercheSeule);
    u->Proteger(u->NumeroInvite);
}

void TGestionnaireAffectationsUtilisateursInitiauxMonoProfil::GererArticlesInitiaux(bool ARechercheSeule)
{
    for (const QString& nom : {SNomSuperviseur, SNomInvite}) {
        // The name looked up below must be the one GererArticlesInitiaux gave at creation, where
        // the first name was left empty as it is in this key.
        const Cardinal profil = FBase->Profils()->GetNumeroMonoProfil();
        TypeGroupeUtilisateurs cleGroupe;
        cleGroupe.Nom = SGroupeAdministration;
        const Cardinal groupe = FBase->Groupes()->IndexNom()->NumeroPourCle(cleGroupe);
        TypeUtilisateur cleUtilisateur;
        cleUtilisateur.Nom = nom;
        const Cardinal utilisateur = FBase->Utilisateurs()->IndexNomPrenom()->NumeroPourCle(cleUtilisateur);
        // One absent link skips this user only; the loop still tries the next one.
        if (profil == 0 || groupe == 0 || utilisateur == 0)
            continue;
        TypeAffectationUtilisateur a;
        // An assignment of this user to this profile is enough, whatever its group: the group in a
        // is not compared.
        if (FBase->Affectations()->TrouverAffectation(utilisateur, profil, a) != 0 || ARechercheSeule)
            continue;
        Demander([&] {
            IPtr<IServiceCreationAffectation> s = GetServiceCreationAffectation(FBase);
            return s ? s->CreerAffectation(profil, utilisateur, groupe) : Cardinal(0);
        });
    }
}

SORV_DEFINIR_CLASSE(TGestionnaireArticlesInitiauxUTI, TGestionnaireArticlesInitiaux, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionnaireProfilsServeursInitiaux, TGestionnaireArticlesInitiauxUTI, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionnaireProfilsServeursInitiauxMonoProfil, TGestionnaireProfilsServeursInitiaux, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionnaireUtilisateursInitiaux, TGestionnaireArticlesInitiauxUTI, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionnaireAffectationsUtilisateursInitiaux, TGestionnaireArticlesInitiauxUTI, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionnaireAffectationsUtilisateursInitiauxMonoProfil,
                    TGestionnaireAffectationsUtilisateursInitiaux, nullptr, nullptr)

} // namespace sorv
