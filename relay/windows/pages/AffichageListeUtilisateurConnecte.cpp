/*
 * Builds the connected-users table from the server role and turns its rows into cell texts, menu
 * captions and questions. RemplirAffichageUtilisateurs copies the role's connected and present
 * clients into rows, adding exclusive-mode flags when that service is available. The table keeps
 * rows in arrival order and a separate sorted index of the visible ones, so an article number
 * stays valid until the table is emptied. The text functions work from a row and their arguments
 * alone, and share the same status limits to decide what is shown and who may be disconnected.
 */
#include "relay/windows/pages/AffichageListeUtilisateurConnecte.h"

#include "core/services/ConsultationEtatModeExclusifIntf.h"
#include "net/roles/ServeurIntf.h"
#include "store/xi/Xi.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace sorv {

const QString SQuestionDeconnexionPlusieurs =
    QStringLiteral("Voulez-vous vraiment déconnecter les utilisateurs sélectionnés ?");
const QString SMenuDeconnexionPlusieurs = QStringLiteral("Déconnecter les utilisateurs sélectionnés");

namespace {

const QString SNonDisponible = QStringLiteral("Non disponible");

// The limit is excluded: with 3, statuses 0 to 2 pass and 3 does not.
bool EstAutorise(TypeStatutConnection AStatut, uint8_t ALimite) { return uint8_t(AStatut) < ALimite; }

} // namespace

void TAffichageListeUtilisateurConnecte::Vider()
{
    FLignes.clear();
    FAffichees.clear();
    EnConsultationTemporaire = false;
}

// A new row starts visible and expanded, whatever the caller set. The result is its article
// number, counted from 1, and not its display position, which the sort may place elsewhere.
Cardinal TAffichageListeUtilisateurConnecte::AjouterUtilisateur(TypeAffUtilisateurConnecte ALigne)
{
    ALigne.Affiche = true;
    ALigne.Deploye = true;
    FLignes.push_back(std::move(ALigne));
    Trier();
    return Cardinal(FLignes.size());
}

// Rebuilds the display index from scratch; FLignes itself is never reordered, so article numbers
// held by callers survive. It must run after any change to visibility or to the rows.
void TAffichageListeUtilisateurConnecte::Trier()
{
    FAffichees.clear();
    for (Cardinal n = 1; n <= FLignes.size(); ++n)
        if (FLignes[n - 1].Affiche)
            FAffichees.push_back(n);
    // TCP rows first, each relay followed by what it carries.
    std::stable_sort(FAffichees.begin(), FAffichees.end(), [this](Cardinal a, Cardinal b) {
        const auto& x = FLignes[a - 1];
        const auto& y = FLignes[b - 1];
        // Sorting on the parent before the row's own identifier keeps a group together: relay 7
        // (parent 7) with clients 9 and 12 gives 7, 9, 12, and a direct connection 8 comes after
        // them. The identity text only separates rows whose four keys are equal.
        const auto cle = [](const TypeAffUtilisateurConnecte& l) {
            return std::make_tuple(-int(l.Protocole), l.IdentConnexionParent, l.IdentConnexion, l.GenreUtilisateur);
        };
        if (cle(x) != cle(y))
            return cle(x) < cle(y);
        return x.StrIdentite < y.StrIdentite;
    });
}

// APosition counts from 0 among visible rows, while AArticle counts from 1 among all rows. With
// rows 1 and 3 visible in that order, position 1 yields article 3. The row is copied out, so
// editing it leaves the table unchanged.
void TAffichageListeUtilisateurConnecte::LireLigneAffichee(int APosition, Cardinal& AArticle,
                                                          TypeAffUtilisateurConnecte& ALigne) const
{
    if (APosition < 0 || APosition >= int(FAffichees.size()))
        throw EExceptionArticleInexistant(nullptr, Cardinal(APosition + 1));
    AArticle = FAffichees[size_t(APosition)];
    ALigne = FLignes[AArticle - 1];
}

const TypeAffUtilisateurConnecte& TAffichageListeUtilisateurConnecte::Ligne(Cardinal AArticle) const
{
    if (AArticle == 0 || AArticle > FLignes.size())
        throw EExceptionArticleInexistant(nullptr, AArticle);
    return FLignes[AArticle - 1];
}

void TAffichageListeUtilisateurConnecte::SetDeploye(Cardinal AArticle, bool AValeur)
{
    // Called only for its range check, which throws before the index below is used. No sort
    // follows because expansion does not affect the display index.
    Ligne(AArticle);
    FLignes[AArticle - 1].Deploye = AValeur;
}

void TAffichageListeUtilisateurConnecte::SetAffiche(Cardinal AArticle, bool AValeur)
{
    Ligne(AArticle);
    FLignes[AArticle - 1].Affiche = AValeur;
    Trier();
}

// Walks all rows, so hidden connections are counted too. Matching is on the parent identifier:
// given a relayed row instead of the relay, it returns that row and its siblings. A row that is
// not TCP gives an empty list.
std::vector<Cardinal> TAffichageListeUtilisateurConnecte::ListerConnexionsRelayees(Cardinal AArticle) const
{
    std::vector<Cardinal> r;
    const auto& l = Ligne(AArticle);
    if (l.Protocole != TypeDefinitionProtocole::TCP)
        return r;
    for (Cardinal n = 1; n <= FLignes.size(); ++n) {
        const auto& c = FLignes[n - 1];
        if (c.Protocole == l.Protocole && c.IdentConnexionParent == l.IdentConnexionParent && !c.EstDirecte())
            r.push_back(n);
    }
    return r;
}

QString TexteAdresseClient(const TypeClientIP& AClient)
{
    // The port is stored in network byte order.
    const uint16_t port = ntohs(AClient.Adresse.sin_port);
    QString texte;
    if (!AClient.Host.isEmpty()) {
        texte = AClient.Host + QStringLiteral(" : ") + QString::number(port);
    } else {
        char adresse[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &AClient.Adresse.sin_addr, adresse, sizeof adresse);
        texte = QString::fromLatin1(adresse) + QLatin1Char(':') + QString::number(port);
    }
    // A parent other than itself means the client came through another connection; its text is cut
    // at the first colon, dropping the port.
    if (AClient.IdentConnexion != AClient.IdentConnexionParent) {
        const int i = texte.indexOf(QLatin1Char(':'));
        if (i >= 0)
            texte.truncate(i);
    }
    return texte;
}

// The server role's tables; none when it has none.
TXiClientConnecte* GetTableClientsConnectes(IServeur* AServeur)
{
    return AServeur ? AServeur->GetTableClientConnecte() : nullptr;
}

TXiClientPresent* GetTableClientsPresents(IServeur* AServeur)
{
    return AServeur ? AServeur->GetTableClientPresent() : nullptr;
}

// Emptying comes first, so a null server leaves a blank table rather than stale rows. A missing
// client table simply contributes no rows.
void RemplirAffichageUtilisateurs(IServeur* AServeur, bool ASansPresences, TAffichageListeUtilisateurConnecte& ATable)
{
    ATable.Vider();
    if (!AServeur)
        return;
    IPtr<IConsultationEtatModeExclusif> exclusif;
    const bool avecExclusif = TryGetConsultationEtatModeExclusif(exclusif);
    TXiClientConnecte* connectes = GetTableClientsConnectes(AServeur);
    if (connectes) {
        for (const TypeClientIP& c : connectes->Articles()) {
            TypeAffUtilisateurConnecte l;
            l.IdentConnexion = uint32_t(c.IdentConnexion);
            l.IdentConnexionParent = uint32_t(c.IdentConnexionParent);
            // The service pointer is used only behind this flag, as it may not have been obtained.
            if (avecExclusif) {
                l.ModeExclusifVerrouille = exclusif->ModeExclusifVerrouille(l.IdentConnexion);
                l.ModeExclusif = exclusif->ConnexionEnModeExclusif(l.IdentConnexion);
            }
            l.TailleTotale = int32_t(c.InfosEmissionFichier.Taille);
            l.TailleRecu = int32_t(c.InfosEmissionFichier.NbRecu);
            l.HeureConnexion = c.HeureConnexion;
            l.GenreUtilisateur = c.GenreUtilisateur;
            l.GenreBaseDemandee = c.GenreBaseDemandee;
            l.StrBase = c.StrBaseDemandee;
            l.StrIdentite = c.StrIdentiteClient;
            l.Poste = TexteAdresseClient(c);
            l.Statut = c.Statut;
            l.GenreClient = c.GenreClient;
            l.Protocole = c.Proto;
            ATable.AjouterUtilisateur(std::move(l));
        }
    }
    TXiClientPresent* presents = GetTableClientsPresents(AServeur);
    // Present clients have no identity or base to show here, so both columns get a dash, which
    // also keeps them from reading as unavailable.
    if (!ASansPresences && presents) {
        for (const TypeClientIP& c : presents->Articles()) {
            TypeAffUtilisateurConnecte l;
            l.IdentConnexion = uint32_t(c.IdentConnexion);
            l.IdentConnexionParent = uint32_t(c.IdentConnexionParent);
            l.Statut = c.Statut;
            l.GenreClient = c.GenreClient;
            l.Protocole = c.Proto;
            l.Poste = TexteAdresseClient(c);
            l.StrBase = QStringLiteral("-");
            l.StrIdentite = QStringLiteral("-");
            ATable.AjouterUtilisateur(std::move(l));
        }
    }
    // Set last because Vider resets it; it stays false when the exclusive-mode service is
    // unavailable.
    ATable.EnConsultationTemporaire = avecExclusif && exclusif->ModeExclusifActif();
}

// The HTTP server is tested first and named after the product code, so code "ABC" gives "ABC.net".
// Other kinds use the identity, which may be empty; callers handle that.
QString NomConnexion(const TypeAffUtilisateurConnecte& ALigne, const QString& ACodeProduit)
{
    if (ALigne.GenreClient == TypeGenreProcess::GP_ServeurHttp)
        return ACodeProduit + QStringLiteral(".net");
    if (ALigne.EstRelais())
        return QStringLiteral("Relais");
    return ALigne.StrIdentite;
}

// Two leading spaces set a relayed row visually under its relay.
static QString Prefixe(const TypeAffUtilisateurConnecte& ALigne)
{
    return ALigne.EstDirecte() ? QString() : QStringLiteral("  ");
}

QString TexteCellulePoste(const TypeAffUtilisateurConnecte& ALigne) { return Prefixe(ALigne) + ALigne.Poste; }

// A relay shows its connection count, supplied by the caller, with separate wording for 0 and 1.
// For other rows an empty name becomes the unavailable text, without indentation.
QString TexteCelluleUtilisateur(const TypeAffUtilisateurConnecte& ALigne, int ANbRelayees, const QString& ACodeProduit)
{
    if (ALigne.EstRelais()) {
        if (ANbRelayees == 0)
            return QStringLiteral("Relais (aucune connexion)");
        if (ANbRelayees == 1)
            return QStringLiteral("Relais (1 connexion)");
        return QStringLiteral("Relais (%1 connexions)").arg(ANbRelayees);
    }
    const QString nom = NomConnexion(ALigne, ACodeProduit);
    return nom.isEmpty() ? SNonDisponible : Prefixe(ALigne) + nom;
}

// A dash means the column does not apply; the unavailable text means a base was expected but its
// name is empty. The base kind then only changes the wording around the name.
QString TexteCelluleBase(const TypeAffUtilisateurConnecte& ALigne)
{
    if (ALigne.Protocole != TypeDefinitionProtocole::TCP || ALigne.EstRelais())
        return QStringLiteral("-");
    if (ALigne.StrBase.isEmpty())
        return SNonDisponible;
    switch (ALigne.GenreBaseDemandee) {
    case TypeGenreBaseDemandee::GBD_BaseAnneePrecedente:
        return QStringLiteral("Année %1").arg(ALigne.StrBase);
    case TypeGenreBaseDemandee::GBD_BaseArchive:
        return QStringLiteral("Archive du %1").arg(ALigne.StrBase);
    case TypeGenreBaseDemandee::GBD_BaseSauvegarde:
        return QStringLiteral("Sauvegarde du %1").arg(ALigne.StrBase);
    default:
        return ALigne.StrBase;
    }
}

QString TexteCelluleMode(const TypeAffUtilisateurConnecte& ALigne)
{
    if (ALigne.Protocole != TypeDefinitionProtocole::TCP || ALigne.EstRelais() ||
        ALigne.GenreClient == TypeGenreProcess::GP_ServeurHttp)
        return QStringLiteral("-");
    switch (ALigne.GenreUtilisateur) {
    case 0:
        return QStringLiteral("Administratif");
    case 1:
        return QStringLiteral("Enseignant");
    case 2:
        return QStringLiteral("Vie scolaire");
    default:
        return {};
    }
}

// The order of the tests sets the priority: a client still loading its base shows the loading text
// even if it is also in exclusive mode. AChargement is true for that branch alone, and is reset
// first so a caller's old value never lingers.
QString TexteCelluleEtat(const TypeAffUtilisateurConnecte& ALigne, bool AEnConsultationTemporaire, bool& AChargement)
{
    AChargement = false;
    QString etat;
    if (ALigne.Protocole == TypeDefinitionProtocole::UDP) {
        etat = QStringLiteral("Choix d'une base");
    } else if (ALigne.GenreClient == TypeGenreProcess::GP_ServeurHttp || ALigne.EstRelais()) {
        etat = QStringLiteral("Connecté");
    } else if (EstAutorise(ALigne.Statut, 3) && ALigne.TailleRecu < ALigne.TailleTotale) {
        AChargement = true;
        etat = QStringLiteral("Chargement base en cours ...");
    } else if (ALigne.ModeExclusif) {
        etat = QStringLiteral("Connecté en mode exclusif");
    } else if (AEnConsultationTemporaire && EstAutorise(ALigne.Statut, 2)) {
        etat = QStringLiteral("En consultation temporaire");
    } else {
        etat = StrStatutConnection(uint8_t(ALigne.Statut));
    }
    return Prefixe(ALigne) + etat;
}

// Times are in days, so the fraction times 86400 gives seconds: 0.25 day is 21600 seconds, shown
// as 06:00:00. Statuses from 3 upward give an empty text, and a zero connection time gives a dash.
QString TexteCelluleDuree(const TypeAffUtilisateurConnecte& ALigne, TDateTime AMaintenant)
{
    if (ALigne.HeureConnexion == 0)
        return QStringLiteral("-");
    if (!EstAutorise(ALigne.Statut, 3))
        return {};
    // A connection time ahead of the clock counts as just connected.
    const double ecoule = std::max(0.0, AMaintenant - ALigne.HeureConnexion);
    const double jours = std::floor(ecoule);
    QString texte;
    if (jours >= 2)
        texte = QStringLiteral("%1 jours").arg(qint64(jours));
    else if (jours >= 1)
        texte = QStringLiteral("1 jour");
    // Rounding can reach a full day: a fraction of 0.999999 gives 86399.9, rounded to 86400. The
    // cap shows 23:59:59 instead of 24:00:00.
    const qint64 secondes = std::min<qint64>(qint64(std::llround((ecoule - jours) * 86400.0)), 86399);
    texte += QStringLiteral("%1:%2:%3")
                 .arg(secondes / 3600, 2, 10, QLatin1Char('0'))
                 .arg((secondes / 60) % 60, 2, 10, QLatin1Char('0'))
                 .arg(secondes % 60, 2, 10, QLatin1Char('0'));
    return texte;
}

// Scales the received part to the cell width: 300000000 of 600000000 in 200 pixels gives 100. Zero
// or negative sizes give no bar, which also rules out dividing by zero, and receiving more than
// the total stops at the full width.
int LargeurBarreChargement(int32_t ARecu, int32_t ATotal, int ALargeur)
{
    if (ARecu <= 0 || ATotal <= 0)
        return 0;
    // In 64 bits: a base of some hundred megabytes times a cell width
    // overflows 32.
    const int64_t l = int64_t(ARecu) * ALargeur / ATotal;
    return int(std::clamp<int64_t>(l, 0, ALargeur));
}

// Refuses the caller's own connection, UDP rows, and statuses from 3 upward, whatever the general
// permission says.
bool PeutDeconnecter(const TypeAffUtilisateurConnecte& ALigne, uint32_t AIdentPropre, bool ADeconnexionAutorisee)
{
    return ADeconnexionAutorisee && ALigne.IdentConnexion != AIdentPropre &&
           ALigne.Protocole == TypeDefinitionProtocole::TCP && EstAutorise(ALigne.Statut, 3);
}

// Only an ordinary client is named in the question. A kind not listed gives an empty string, so
// callers must be ready for no text.
QString QuestionDeconnexion(const TypeAffUtilisateurConnecte& ALigne, const QString& ACodeProduit)
{
    switch (ALigne.GenreClient) {
    case TypeGenreProcess::GP_Client:
        return QStringLiteral("Voulez-vous vraiment déconnecter l'utilisateur") + QStringLiteral(" '") +
               NomConnexion(ALigne, ACodeProduit) + QStringLiteral("' ?");
    case TypeGenreProcess::GP_ServeurHttp:
        return QStringLiteral("Voulez-vous vraiment déconnecter le Serveur HTTP ?");
    case TypeGenreProcess::GP_Relais:
        return QStringLiteral("Voulez-vous vraiment déconnecter le Relais ?");
    case TypeGenreProcess::GP_ServiceWeb:
        return QStringLiteral("Voulez-vous vraiment déconnecter le Service Web ?");
    default:
        return {};
    }
}

// The article follows the name that comes after it: "le Relais", "l'utilisateur" before an
// identity, and nothing before the HTTP server's product name.
QString TexteMenuDeconnexion(const TypeAffUtilisateurConnecte& ALigne, const QString& ACodeProduit)
{
    QString t = QStringLiteral("Déconnecter ");
    if (ALigne.EstRelais())
        t += QStringLiteral("le ");
    else if (ALigne.GenreClient != TypeGenreProcess::GP_ServeurHttp)
        t += QStringLiteral("l'utilisateur ");
    return t + NomConnexion(ALigne, ACodeProduit);
}

} // namespace sorv
