#pragma once
// The users base's initial articles: the single server profile, the
// supervisor and the guest, and their assignments to the group
// "Administration". The relay looks them up in what the main server sent;
// a missing one is asked of the main server's creation services, never made
// locally.

#include "core/invoke/ServiceInvocable.h"
#include "store/users/TablesUtilisateurs.h"

namespace sorv {

inline const QString SNomMonoProfil = QStringLiteral("MonoProfil");
inline const QString SPortMonoProfil = QStringLiteral("49500");
inline const QString SNomSuperviseur = QStringLiteral("Superviseur");
inline const QString SNomInvite = QStringLiteral("Invité");
inline const QString SGroupeAdministration = QStringLiteral("Administration");

// The main server's creation services; each answers the new article's number.
#define IServiceCreationProfil_METHODES(M)                                      \
    M(Cardinal, CreerProfil, (const QString&, ANom), (const QString&, APortTcpEcoute))
SORV_SERVICE_INVOCABLE(IServiceCreationProfil, "{3EFE287E-A0DB-49B0-AC54-F5AD6AF3D4C0}",
                       IServiceCreationProfil_METHODES)

#define IServiceCreationUtilisateur_METHODES(M)                                 \
    M(Cardinal, CreerUtilisateur, (const QString&, ACivilite), (const QString&, ANom), (const QString&, APrenom), \
      (const TypeLoginChiffre&, ALogin), (TypeGenreUtilisateur, AGenre))
SORV_SERVICE_INVOCABLE(IServiceCreationUtilisateur, "{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}",
                       IServiceCreationUtilisateur_METHODES)

#define IServiceCreationAffectation_METHODES(M)                                 \
    M(Cardinal, CreerAffectation, (Cardinal, ANumeroProfil), (Cardinal, ANumeroUtilisateur), \
      (Cardinal, ANumeroGroupe))
SORV_SERVICE_INVOCABLE(IServiceCreationAffectation, "{C6BA8A4C-97B3-4F82-9057-4BC9C5B9449B}",
                       IServiceCreationAffectation_METHODES)

// The main server's server-profile service; what its operations do is the
// main server's business. The TCP server calls the second one, by its
// number, when a server-kind client whose profile is loaded leaves: (the
// profile's article number, 0x7FFFFFFF, 0, 0). The first one is never
// called here; it holds its place in the description.
#define IServiceProfilServeurDistant_METHODES(M)                                \
    M(void, Operation1)                                                         \
    M(void, Operation2, (Cardinal, ANumeroProfil), (int32_t, AArgument2), (int32_t, AArgument3), \
      (int32_t, AArgument4))
SORV_SERVICE_INVOCABLE(IServiceProfilServeurDistant, "{AA820998-673C-4D16-BA8B-F68655C0ADF6}",
                       IServiceProfilServeurDistant_METHODES)

// Nil when the base has no proxy list or the service is not there.
IPtr<IServiceCreationProfil> GetServiceCreationProfil(TBaseXi* ABase);
IPtr<IServiceCreationUtilisateur> GetServiceCreationUtilisateur(TBaseXi* ABase);
IPtr<IServiceCreationAffectation> GetServiceCreationAffectation(TBaseXi* ABase);
IPtr<IServiceProfilServeurDistant> GetServiceProfilServeurDistant(TBaseXi* ABase);

class TGestionnaireArticlesInitiauxUTI : public TGestionnaireArticlesInitiaux {
    SORV_CLASSE(TGestionnaireArticlesInitiauxUTI, TGestionnaireArticlesInitiaux)
    // Raises EInvalidCast unless ABase is a users base.
    explicit TGestionnaireArticlesInitiauxUTI(TBaseXi* ABase);

protected:
    TBaseXiUtilisateurs* FBase;
};

class TGestionnaireProfilsServeursInitiaux : public TGestionnaireArticlesInitiauxUTI {
    SORV_CLASSE(TGestionnaireProfilsServeursInitiaux, TGestionnaireArticlesInitiauxUTI)
    using TGestionnaireArticlesInitiauxUTI::TGestionnaireArticlesInitiauxUTI;
};

class TGestionnaireProfilsServeursInitiauxMonoProfil : public TGestionnaireProfilsServeursInitiaux {
    SORV_CLASSE(TGestionnaireProfilsServeursInitiauxMonoProfil, TGestionnaireProfilsServeursInitiaux)
    using TGestionnaireProfilsServeursInitiaux::TGestionnaireProfilsServeursInitiaux;
    void GererArticlesInitiaux(bool ARechercheSeule) override;
    Cardinal TrouverOuCreerProfil(const QString& ANom, const QString& APort, bool ARechercheSeule);
};

class TGestionnaireUtilisateursInitiaux : public TGestionnaireArticlesInitiauxUTI {
    SORV_CLASSE(TGestionnaireUtilisateursInitiaux, TGestionnaireArticlesInitiauxUTI)
    using TGestionnaireArticlesInitiauxUTI::TGestionnaireArticlesInitiauxUTI;
    void GererArticlesInitiaux(bool ARechercheSeule) override;
    // Looked up by kind: a guest with another login is still the guest.
    Cardinal TrouverOuCreerUtilisateur(const QString& ALogin, const QString& ANom, TypeGenreUtilisateur AGenre,
                                       bool ARechercheSeule);
};

class TGestionnaireAffectationsUtilisateursInitiaux : public TGestionnaireArticlesInitiauxUTI {
    SORV_CLASSE(TGestionnaireAffectationsUtilisateursInitiaux, TGestionnaireArticlesInitiauxUTI)
    using TGestionnaireArticlesInitiauxUTI::TGestionnaireArticlesInitiauxUTI;
};

class TGestionnaireAffectationsUtilisateursInitiauxMonoProfil : public TGestionnaireAffectationsUtilisateursInitiaux {
    SORV_CLASSE(TGestionnaireAffectationsUtilisateursInitiauxMonoProfil, TGestionnaireAffectationsUtilisateursInitiaux)
    using TGestionnaireAffectationsUtilisateursInitiaux::TGestionnaireAffectationsUtilisateursInitiaux;
    void GererArticlesInitiaux(bool ARechercheSeule) override;
};

} // namespace sorv
