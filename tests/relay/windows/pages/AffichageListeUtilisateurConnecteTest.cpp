// The rows of the connected-users list and the texts of their cells.
#include "relay/windows/pages/AffichageListeUtilisateurConnecte.h"

#include "store/xi/Xi.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using P = TypeGenreProcess;
using S = TypeStatutConnection;

// Builds one row of test data. Passing the same number for identity and parent makes a direct
// connection; a different parent, as in Ligne(12, 5, ...), makes a row carried by connection 5.
// The identity text follows the number, so row 12 reads "Client 12" in the expected strings.
// Fields not set here keep the defaults of the type.
TypeAffUtilisateurConnecte Ligne(uint32_t AIdent, uint32_t AParent, P AGenre, S AStatut = S::AutoriseModif,
                                 TypeDefinitionProtocole AProto = TypeDefinitionProtocole::TCP)
{
    TypeAffUtilisateurConnecte l;
    l.IdentConnexion = AIdent;
    l.IdentConnexionParent = AParent;
    l.GenreClient = AGenre;
    l.Statut = AStatut;
    l.Protocole = AProto;
    l.StrIdentite = QStringLiteral("Client %1").arg(AIdent);
    l.StrBase = QStringLiteral("Base 2026");
    l.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_BasePubliee;
    return l;
}

// Walks the displayed positions rather than the stored rows, so the result shows both the sort
// order and which rows are hidden. The table index returned through a is not needed here.
QList<uint32_t> IdentsAffiches(const TAffichageListeUtilisateurConnecte& ATable)
{
    QList<uint32_t> r;
    for (int i = 0; i < ATable.NombreLignesAffichees(); ++i) {
        Cardinal a = 0;
        TypeAffUtilisateurConnecte l;
        ATable.LireLigneAffichee(i, a, l);
        r << l.IdentConnexion;
    }
    return r;
}

// A relay (5) carrying three connections, a direct client (3) and a
// presence on the discovery port (9), added out of order.
class TableRelais : public ::testing::Test {
protected:
    // The order of insertion, 9, 12, 5, 3, 11, 10, differs from the order expected on screen, and
    // connection 12 arrives before the relay 5 that carries it. The table therefore has to do the
    // sorting and grouping itself.
    void SetUp() override
    {
        table.AjouterUtilisateur(Ligne(9, 9, P::GP_Client, S::NonAutorise, TypeDefinitionProtocole::UDP));
        table.AjouterUtilisateur(Ligne(12, 5, P::GP_Client));
        // Three more rows are added after this index is taken, and the tests go on using it, so an
        // index must stay valid when later rows are inserted.
        relais = table.AjouterUtilisateur(Ligne(5, 5, P::GP_Relais));
        table.AjouterUtilisateur(Ligne(3, 3, P::GP_Client));
        table.AjouterUtilisateur(Ligne(11, 5, P::GP_Client));
        table.AjouterUtilisateur(Ligne(10, 5, P::GP_ServeurHttp));
    }
    TAffichageListeUtilisateurConnecte table;
    // Table index of the relay as returned by AjouterUtilisateur, not its connection identity 5.
    Cardinal relais = 0;
};

TEST_F(TableRelais, TcpFirstEachRelayFollowedByWhatItCarries)
{
    // Direct TCP rows come by identity (3, 5), the rows carried by 5 are slotted in behind it (10,
    // 11, 12), and the UDP presence 9 closes the list.
    EXPECT_EQ(IdentsAffiches(table), (QList<uint32_t>{3, 5, 10, 11, 12, 9}));
    EXPECT_EQ(table.ListerConnexionsRelayees(relais).size(), 3u);
    // The count shown in the text is the one given by the caller; the cell function receives a
    // single row and has no table to count from.
    EXPECT_EQ(TexteCelluleUtilisateur(table.Ligne(relais), 3, QString()), QStringLiteral("Relais (3 connexions)"));
}

TEST_F(TableRelais, CollapsedRelayHidesItsConnectionsAndARefillShowsThemAgain)
{
    // Folding takes two steps here: the relay is marked as folded, then each carried row is hidden
    // through its own table index.
    table.SetDeploye(relais, false);
    for (Cardinal c : table.ListerConnexionsRelayees(relais))
        table.SetAffiche(c, false);
    EXPECT_EQ(IdentsAffiches(table), (QList<uint32_t>{3, 5, 9}));
    // Hidden rows still count for the relay's text.
    EXPECT_EQ(table.ListerConnexionsRelayees(relais).size(), 3u);
    table.Vider();
    table.AjouterUtilisateur(Ligne(5, 5, P::GP_Relais));
    table.AjouterUtilisateur(Ligne(11, 5, P::GP_Client));
    // Connection 11 was hidden before Vider and is displayed again without any call to SetAffiche,
    // so a hidden state must not be remembered by identity across a refill.
    EXPECT_EQ(IdentsAffiches(table), (QList<uint32_t>{5, 11}));
}

TEST_F(TableRelais, MissingRowRaises)
{
    Cardinal a = 0;
    TypeAffUtilisateurConnecte l;
    // Six rows are displayed at positions 0 to 5, so 6 is the first position past the end and -1
    // the one before the start. SetAffiche takes a table index instead, and 99 is beyond the six
    // stored rows.
    EXPECT_THROW(table.LireLigneAffichee(6, a, l), EExceptionArticleInexistant);
    EXPECT_THROW(table.LireLigneAffichee(-1, a, l), EExceptionArticleInexistant);
    EXPECT_THROW(table.SetAffiche(99, false), EExceptionArticleInexistant);
    // A UDP presence carries nothing.
    table.LireLigneAffichee(5, a, l);
    // Position 5 is the presence 9, last in the display order. The read above left its table index
    // in a, which is the kind of number ListerConnexionsRelayees expects.
    EXPECT_TRUE(table.ListerConnexionsRelayees(a).empty());
}

TEST(CellulesUtilisateur, TextsByKindAndState)
{
    auto udp = Ligne(9, 9, P::GP_Client, S::NonAutorise, TypeDefinitionProtocole::UDP);
    auto prof = Ligne(3, 3, P::GP_Client);
    prof.GenreUtilisateur = 1;
    // Parent 5 differs from identity 12, which makes this the one carried row of the set; the
    // two-space prefix checked at the end depends on it. Its empty identity must read "Non
    // disponible".
    auto porte = Ligne(12, 5, P::GP_Client, S::DemandeModif);
    porte.GenreUtilisateur = 2;
    porte.StrIdentite.clear();
    porte.Poste = QStringLiteral("poste-12");
    auto http = Ligne(10, 10, P::GP_ServeurHttp);
    auto archive = Ligne(4, 4, P::GP_Client);
    archive.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_BaseArchive;
    // A user kind with no text of its own: the mode cell is expected to be empty, neither "-" nor
    // the "Administratif" that the client rows with an untouched kind get.
    archive.GenreUtilisateur = 7;
    // Has both consultation rights and exclusive mode. The exclusive text must win over "En
    // consultation temporaire", even though the base is reported as held exclusively.
    auto exclusif = Ligne(6, 6, P::GP_Client, S::AutoriseConsult);
    exclusif.ModeExclusif = true;
    auto consult = Ligne(7, 7, P::GP_Client, S::AutoriseModifRestreinte);
    auto sansBase = Ligne(8, 8, P::GP_Client);
    sansBase.StrBase.clear();

    struct Cas {
        const TypeAffUtilisateurConnecte* L;
        const char* Utilisateur;
        const char* Base;
        const char* Mode;
        const char* Etat; // with the base held in exclusive mode by someone
    };
    const Cas cas[] = {
        {&udp, "Client 9", "-", "-", "Choix d'une base"},
        {&prof, "Client 3", "Base 2026", "Enseignant", "En consultation temporaire"},
        {&porte, "Non disponible", "Base 2026", "Vie scolaire", nullptr},
        {&http, "PRN.net", "Base 2026", "-", "Connecté"},
        {&archive, "Client 4", "Archive du Base 2026", "", "En consultation temporaire"},
        {&exclusif, "Client 6", "Base 2026", "Administratif", "Connecté en mode exclusif"},
        {&consult, "Client 7", "Base 2026", "Administratif", "En consultation temporaire"},
        {&sansBase, "Client 8", "Non disponible", "Administratif", "En consultation temporaire"},
    };
    for (const Cas& c : cas) {
        const QString id = QString::number(c.L->IdentConnexion);
        EXPECT_EQ(TexteCelluleUtilisateur(*c.L, 0, QStringLiteral("PRN")), QString::fromUtf8(c.Utilisateur)) << id.toStdString();
        EXPECT_EQ(TexteCelluleBase(*c.L), QString::fromUtf8(c.Base)) << id.toStdString();
        EXPECT_EQ(TexteCelluleMode(*c.L), QString::fromUtf8(c.Mode)) << id.toStdString();
        // Starts at true so that the check below proves the call writes false, rather than leaving
        // the variable alone.
        bool chargement = true;
        const QString etat = TexteCelluleEtat(*c.L, true, chargement);
        EXPECT_FALSE(chargement);
        // A null text marks the carried row, whose state is compared after the loop with the text
        // of StrStatutConnection.
        if (c.Etat) {
            EXPECT_EQ(etat, QString::fromUtf8(c.Etat)) << id.toStdString();
        }
    }
    // A carried row: italics are the painter's, the two-space prefix the text's.
    bool chargement = false;
    EXPECT_EQ(TexteCelluleEtat(porte, false, chargement), QStringLiteral("  ") + StrStatutConnection(3));
    EXPECT_EQ(TexteCellulePoste(porte), QStringLiteral("  poste-12"));
    // Zero and one connection each have their own wording; the plural is checked with three in the
    // relay table test.
    EXPECT_EQ(TexteCelluleUtilisateur(Ligne(5, 5, P::GP_Relais), 0, {}), QStringLiteral("Relais (aucune connexion)"));
    EXPECT_EQ(TexteCelluleUtilisateur(Ligne(5, 5, P::GP_Relais), 1, {}), QStringLiteral("Relais (1 connexion)"));
}

TEST(CellulesUtilisateur, LoadingAQuarterFillsAQuarterOfTheCell)
{
    auto l = Ligne(3, 3, P::GP_Client);
    l.TailleTotale = 400000000; // a quarter times 160 overflows 32 bits
    l.TailleRecu = 100000000;
    bool chargement = false;
    EXPECT_EQ(TexteCelluleEtat(l, false, chargement), QStringLiteral("Chargement base en cours ..."));
    EXPECT_TRUE(chargement);
    // 100000000 x 160 is 16000000000, beyond the 4294967295 an unsigned 32-bit integer can hold,
    // so the product needs a wider type. Divided by 400000000 it gives 40 of the 160 pixels.
    EXPECT_EQ(LargeurBarreChargement(l.TailleRecu, l.TailleTotale, 160), 40);
    EXPECT_EQ(LargeurBarreChargement(0, 100, 160), 0);
    // A total of zero must give an empty bar instead of a division by zero.
    EXPECT_EQ(LargeurBarreChargement(100, 0, 160), 0);
    // Not authorised: no loading even with a file under way.
    l.Statut = S::DemandeConsult;
    // Called for its output flag alone. The flag is still true from the earlier call, so the next
    // check proves that it gets cleared.
    TexteCelluleEtat(l, false, chargement);
    EXPECT_FALSE(chargement);
}

TEST(CellulesUtilisateur, DurationInDaysThenLongTime)
{
    auto l = Ligne(3, 3, P::GP_Client);
    // Times are counted in days, with the time of day as the fraction, so .5 is noon.
    const double maintenant = 46000.5;
    struct Cas {
        double Ecoule;
        S Statut;
        const char* Texte;
    };
    const double h = 1.0 / 24, mn = h / 60;
    // The day count is joined to the time without a space and left out below one day. Fractions
    // such as 1/24 are not exact in binary, so a difference can fall a hair short of a whole
    // second and must still print 02:03:00, not 02:02:59.
    const Cas cas[] = {
        {1 + 2 * h + 3 * mn, S::AutoriseModif, "1 jour02:03:00"},
        {3 + 5 * mn, S::AutoriseConsult, "3 jours00:05:00"},
        {2 * h, S::AutoriseModif, "02:00:00"},
        {-1, S::AutoriseModif, "00:00:00"}, // clock behind the connection
        {2 * h, S::DemandeModif, ""},
    };
    for (const Cas& c : cas) {
        // Works back from the wanted duration: -1 gives 46001.5, a connection one day in the
        // future, expected to show as zero.
        l.HeureConnexion = maintenant - c.Ecoule;
        l.Statut = c.Statut;
        EXPECT_EQ(TexteCelluleDuree(l, maintenant), QString::fromUtf8(c.Texte));
    }
    l.HeureConnexion = 0;
    // The status is still DemandeModif from the last case, which gave an empty text. A start time
    // of zero must therefore be tested before the status to give "-".
    EXPECT_EQ(TexteCelluleDuree(l, maintenant), QStringLiteral("-"));
}

TEST(DeconnexionUtilisateur, WhoMayBeDisconnectedAndTheQuestions)
{
    const auto client = Ligne(3, 3, P::GP_Client);
    EXPECT_TRUE(PeutDeconnecter(client, 0, true));
    // The second argument is the identity of the user's own connection, and 0 matches none of
    // these rows. The third is a permission flag that has to be true as well.
    EXPECT_FALSE(PeutDeconnecter(client, 3, true)) << "own connection";
    EXPECT_FALSE(PeutDeconnecter(client, 0, false));
    EXPECT_FALSE(PeutDeconnecter(Ligne(3, 3, P::GP_Client, S::DemandeModif), 0, true));
    // Authorised but on UDP: the protocol alone is enough to refuse.
    EXPECT_FALSE(PeutDeconnecter(Ligne(9, 9, P::GP_Client, S::AutoriseModif, TypeDefinitionProtocole::UDP), 0, true));

    EXPECT_EQ(QuestionDeconnexion(client, {}), QStringLiteral("Voulez-vous vraiment déconnecter l'utilisateur 'Client 3' ?"));
    EXPECT_EQ(QuestionDeconnexion(Ligne(5, 5, P::GP_Relais), {}),
              QStringLiteral("Voulez-vous vraiment déconnecter le Relais ?"));
    EXPECT_EQ(QuestionDeconnexion(Ligne(6, 6, P::GP_ServeurHttp), {}),
              QStringLiteral("Voulez-vous vraiment déconnecter le Serveur HTTP ?"));
    EXPECT_EQ(QuestionDeconnexion(Ligne(7, 7, P::GP_ServiceWeb), {}),
              QStringLiteral("Voulez-vous vraiment déconnecter le Service Web ?"));
    // A kind without a question yields an empty string, so a caller has to expect one.
    EXPECT_EQ(QuestionDeconnexion(Ligne(8, 8, P::GP_Controleur), {}), QString());

    EXPECT_EQ(TexteMenuDeconnexion(client, {}), QStringLiteral("Déconnecter l'utilisateur Client 3"));
    EXPECT_EQ(TexteMenuDeconnexion(Ligne(5, 5, P::GP_Relais), {}), QStringLiteral("Déconnecter le Relais"));
    EXPECT_EQ(TexteMenuDeconnexion(Ligne(6, 6, P::GP_ServeurHttp), QStringLiteral("PRN")),
              QStringLiteral("Déconnecter PRN.net"));
}

TEST(AdresseClient, HostNameOrEndPointAndCarriedConnectionsCut)
{
    TypeClientIP c;
    c.Adresse.sin_family = AF_INET;
    // Port and address are stored in network byte order, as sockaddr_in requires; 0x7F000001 is
    // 127.0.0.1.
    c.Adresse.sin_port = htons(50123);
    c.Adresse.sin_addr.s_addr = htonl(0x7F000001);
    c.IdentConnexion = c.IdentConnexionParent = 4;
    EXPECT_EQ(TexteAdresseClient(c), QStringLiteral("127.0.0.1:50123"));
    c.Host = QStringLiteral("<b>poste</b>");
    // A host name replaces the address and is followed by " : " rather than ":". Its markup
    // characters must come through unchanged.
    EXPECT_EQ(TexteAdresseClient(c), QStringLiteral("<b>poste</b> : 50123"));
    c.IdentConnexionParent = 2;
    // With parent 2 and identity 4 the connection is carried, and the text stops at the colon. The
    // space before the colon stays after a host name, while a bare address ends cleanly.
    EXPECT_EQ(TexteAdresseClient(c), QStringLiteral("<b>poste</b> "));
    c.Host.clear();
    EXPECT_EQ(TexteAdresseClient(c), QStringLiteral("127.0.0.1"));
}

} // namespace
} // namespace sorv
