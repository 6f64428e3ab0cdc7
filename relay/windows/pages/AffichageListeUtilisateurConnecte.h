#pragma once
// The rows the connected-users page shows, rebuilt at each refresh from the
// server role's tables, and the texts of their cells. Text from peers (host
// names, identities, base names) stays plain text: the page never reads it
// as markup.

#include "net/admission/XiClientConnecte.h"
#include "net/wire/ExceptionsReseau.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TypeInfosFluxDonnees.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorv {

struct IServeur;

struct TypeAffUtilisateurConnecte {
    uint32_t IdentConnexion = 0;
    uint32_t IdentConnexionParent = 0;
    bool Affiche = true;
    bool Deploye = true;
    TypeDefinitionProtocole Protocole = TypeDefinitionProtocole::TCP;
    TypeGenreProcess GenreClient = TypeGenreProcess::GP_Inconnu;
    TypeStatutConnection Statut = TypeStatutConnection::NonAutorise;
    QString Poste;
    QString StrIdentite;
    QString StrBase;
    TypeGenreBaseDemandee GenreBaseDemandee = TypeGenreBaseDemandee::GBD_Nul;
    uint8_t GenreUtilisateur = 0;
    TDateTime HeureConnexion = 0;
    int32_t TailleRecu = 0;
    int32_t TailleTotale = 0;
    bool ModeExclusif = false;
    bool ModeExclusifVerrouille = false;

    bool EstRelais() const { return GenreClient == TypeGenreProcess::GP_Relais; }
    bool EstDirecte() const { return IdentConnexion == IdentConnexionParent; }
};

class TAffichageListeUtilisateurConnecte {
public:
    void Vider();
    // The row is shown and expanded; answers its article number (from 1).
    Cardinal AjouterUtilisateur(TypeAffUtilisateurConnecte ALigne);
    int NombreLignesAffichees() const { return int(FAffichees.size()); }
    // APosition from 0; raises EExceptionArticleInexistant past the end.
    void LireLigneAffichee(int APosition, Cardinal& AArticle, TypeAffUtilisateurConnecte& ALigne) const;
    const TypeAffUtilisateurConnecte& Ligne(Cardinal AArticle) const;
    void SetDeploye(Cardinal AArticle, bool AValeur);
    void SetAffiche(Cardinal AArticle, bool AValeur);
    // The connections a TCP row carries (never the row itself); none for UDP.
    std::vector<Cardinal> ListerConnexionsRelayees(Cardinal AArticle) const;

    bool EnConsultationTemporaire = false;

private:
    void Trier();
    std::vector<TypeAffUtilisateurConnecte> FLignes;
    std::vector<Cardinal> FAffichees;
};

// Fills the table from the server's connected clients then, unless left out,
// its presences on the discovery port. A missing table lists nothing.
void RemplirAffichageUtilisateurs(IServeur* AServeur, bool ASansPresences, TAffichageListeUtilisateurConnecte& ATable);

// "host : port" when the host name is known, else "address:port"; a carried
// connection keeps only what is before the first ":".
QString TexteAdresseClient(const TypeClientIP& AClient);

// The display texts of a row's cells. ACodeProduit names HTTP servers.
QString NomConnexion(const TypeAffUtilisateurConnecte& ALigne, const QString& ACodeProduit);
QString TexteCellulePoste(const TypeAffUtilisateurConnecte& ALigne);
QString TexteCelluleUtilisateur(const TypeAffUtilisateurConnecte& ALigne, int ANbRelayees, const QString& ACodeProduit);
QString TexteCelluleBase(const TypeAffUtilisateurConnecte& ALigne);
QString TexteCelluleMode(const TypeAffUtilisateurConnecte& ALigne);
// AChargement: the text is drawn over a progress bar.
QString TexteCelluleEtat(const TypeAffUtilisateurConnecte& ALigne, bool AEnConsultationTemporaire, bool& AChargement);
QString TexteCelluleDuree(const TypeAffUtilisateurConnecte& ALigne, TDateTime AMaintenant);
// Width of the filled part of a loading bar; 0 when nothing is received.
int LargeurBarreChargement(int32_t ARecu, int32_t ATotal, int ALargeur);

bool PeutDeconnecter(const TypeAffUtilisateurConnecte& ALigne, uint32_t AIdentPropre, bool ADeconnexionAutorisee);
// The confirmation asked before disconnecting one row; empty when the row's
// kind is not one the administrator disconnects.
QString QuestionDeconnexion(const TypeAffUtilisateurConnecte& ALigne, const QString& ACodeProduit);
QString TexteMenuDeconnexion(const TypeAffUtilisateurConnecte& ALigne, const QString& ACodeProduit);

extern const QString SQuestionDeconnexionPlusieurs;
extern const QString SMenuDeconnexionPlusieurs;

} // namespace sorv
