/*
 * Exercises the in-memory tables of client connections: the connected clients, the clients already
 * present and the clients still to contact. A row is added with Creer, which returns its row
 * number, or 0 when a unique key is already taken. The lookups return that number with a copy of
 * the row, and a failed lookup sets the number to 0. Rows form chains through
 * IdentConnexionParent: a row that names itself is primary, and the others are carried by the row
 * they name. The tests also check that copies of a row share its timer through reference counting.
 */
#include "net/admission/XiClientConnecte.h"

#include "net/wire/IPAddress.h"

#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

struct ClientsConnectes : ::testing::Test {
    std::unique_ptr<TXiClientConnecte> t{New<TXiClientConnecte>()};
    QTcpSocket socket1, socket2;

    Cardinal Ajouter(int32_t AIdent, int32_t AParent, QTcpSocket* ASocket = nullptr, uint16_t APort = 0)
    {
        TypeClientIP c;
        c.IdentConnexion = AIdent;
        c.IdentConnexionParent = AParent;
        c.SocketClient = ASocket;
        c.Adresse = TIPEndPoint(TIPAddress(TypeAddressIPV4InBytes{10, 0, 0, 1}), APort ? APort : uint16_t(1000 + AIdent))
                        .AdresseSocket();
        return t->Creer(c);
    }
};

TEST_F(ClientsConnectes, ParentChainCarriedRowsAndSockets)
{
    // 1 primary on socket1 carries 2, which carries 3; 4 primary on socket2 carries 5.
    Ajouter(1, 1, &socket1);
    Ajouter(2, 1);
    // Two steps away from the primary row: 3 names 2, and 2 names 1.
    const Cardinal n3 = Ajouter(3, 2);
    Ajouter(4, 4, &socket2);
    Ajouter(5, 4);

    Cardinal n = 0;
    TypeClientIP c;
    // The walk goes 3, 2, 1 and stops at 1, because that row names itself as parent.
    ASSERT_TRUE(t->TrouverParent(3, n, c));
    EXPECT_EQ(c.IdentConnexion, 1);
    EXPECT_TRUE(t->TrouverDeSocket(&socket1, n, c));
    EXPECT_EQ(c.IdentConnexion, 1);
    EXPECT_FALSE(t->TrouverDeSocket(nullptr, n, c)); // carried rows have no socket
    // n still held the row found through socket1, so a failed lookup has to reset it.
    EXPECT_EQ(n, 0u);
    // In place: the same row and number, nothing for an unknown or no socket.
    Cardinal nPlace = 0;
    const TypeClientIP* enPlace = t->ArticleDeSocket(&socket2, nPlace);
    ASSERT_NE(enPlace, nullptr);
    EXPECT_EQ(enPlace->IdentConnexion, 4);
    ASSERT_TRUE(t->TrouverDeSocket(&socket2, n, c));
    EXPECT_EQ(nPlace, n);
    QTcpSocket inconnu;
    EXPECT_EQ(t->ArticleDeSocket(&inconnu, nPlace), nullptr);
    EXPECT_EQ(nPlace, 0u);
    EXPECT_EQ(t->ArticleDeSocket(nullptr, nPlace), nullptr);

    // One level deep: row 3 hangs under 2, so it is not listed for 1.
    std::vector<Cardinal> portees = t->NumerosConnexionsPortees(1);
    ASSERT_EQ(portees.size(), 1u);
    ASSERT_TRUE(t->Lire(portees[0], c));
    EXPECT_EQ(c.IdentConnexion, 2);
    EXPECT_EQ(t->NumerosConnexionsPortees(4).size(), 1u);
    EXPECT_TRUE(t->NumerosConnexionsPortees(3).empty());
    // Counted: a primary row is not its own carried row.
    const std::pair<int32_t, int64_t> nombres[] = {{1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {9, 0}};
    for (const auto& [parent, nombre] : nombres)
        EXPECT_EQ(t->NombreConnexionsPortees(parent), nombre) << parent;

    // A chain broken by a removed row.
    Cardinal n2 = 0;
    // Supprimer takes a row number and not an identifier, hence the lookup first. Row 3 keeps
    // naming parent 2 after the removal.
    ASSERT_TRUE(t->TrouverDIdent(2, n2, c));
    t->Supprimer(n2);
    EXPECT_FALSE(t->TrouverParent(3, n, c));
    (void)n3;
}

TEST_F(ClientsConnectes, ALoopOfParentsEndsWithoutAnswer)
{
    // Neither row names itself, so following parents goes 1, 2, 1 and on; the walk has to end by
    // itself and report failure.
    Ajouter(1, 2);
    Ajouter(2, 1);
    Cardinal n = 0;
    TypeClientIP c;
    EXPECT_FALSE(t->TrouverParent(1, n, c));
}

TEST_F(ClientsConnectes, LookupsByAddressServerIdentKindAndUser)
{
    TypeClientIP c;
    c.IdentConnexion = 7;
    c.IdentConnexionParent = 7;
    c.IdentConnexionServeur = 70;
    c.GenreClient = TypeGenreProcess::GP_Relais;
    c.IdentProfilServeur = 3;
    c.GenreUtilisateur = 2;
    c.IdentUtilisateur = 99;
    c.Statut = TypeStatutConnection::AutoriseConsult;
    c.Adresse = TIPEndPoint(TIPAddress(TypeAddressIPV4InBytes{192, 168, 0, 9}), 4242).AdresseSocket();
    t->Creer(c);
    EXPECT_EQ(t->Creer(c), 0u) << "IdentConnexion is unique";

    Cardinal n = 0;
    TypeClientIP r;
    EXPECT_TRUE(t->TrouverDIdentServeur(70, n, r));
    EXPECT_TRUE(t->TrouverDAdresse(c.Adresse, n, r));
    EXPECT_TRUE(t->TrouverDeGenreProcessEtProfilServeur(TypeGenreProcess::GP_Relais, 3, n, r));
    // The profile matches but the kind does not: both must fit the same row.
    EXPECT_FALSE(t->TrouverDeGenreProcessEtProfilServeur(TypeGenreProcess::GP_Client, 3, n, r));
    EXPECT_EQ(n, 0u);
    TypeStatutsConnexion connectes;
    connectes.Inclure(0);
    // AutoriseConsult has the value 2, so the row is found through the third Inclure and missed by
    // the set that holds just 3.
    connectes.Inclure(1);
    connectes.Inclure(2);
    TypeStatutsConnexion demandes;
    demandes.Inclure(3);
    EXPECT_TRUE(t->TrouverDUtilisateur(2, 99, connectes));
    EXPECT_FALSE(t->TrouverDUtilisateur(2, 99, demandes));
    EXPECT_FALSE(t->TrouverDUtilisateur(2, 98, connectes));
}

TEST_F(ClientsConnectes, CopiesShareTimersAndBuffersWithoutDuplicating)
{
    TypeClientIP c;
    c.IdentConnexion = 1;
    c.IdentConnexionParent = 1;
    c.TimerInactivite = std::make_shared<QTimer>();
    // A weak pointer observes the timer without keeping it alive, so expired() tells when the last
    // owner is gone.
    std::weak_ptr<QTimer> timer = c.TimerInactivite;
    const Cardinal n = t->Creer(c);
    // Drops the test's own reference and leaves the table as the sole owner.
    c = TypeClientIP{};
    TypeClientIP copie;
    ASSERT_TRUE(t->Lire(n, copie));
    EXPECT_EQ(copie.TimerInactivite.get(), timer.lock().get()); // the same timer, not a new one
    copie = TypeClientIP{};
    EXPECT_FALSE(timer.expired()); // the table's row still holds it
    t->Supprimer(n);
    EXPECT_TRUE(timer.expired()); // freed with the last row
}

TEST_F(ClientsConnectes, PresentAndToContactTables)
{
    std::unique_ptr<TXiClientPresent> p(New<TXiClientPresent>());
    TypeClientIP c;
    c.Proto = TypeDefinitionProtocole::UDP;
    c.IdentConnexion = 5;
    c.Adresse = TIPEndPoint(TIPAddress(TypeAddressIPV4InBytes{10, 1, 1, 1}), 53).AdresseSocket();
    const Cardinal n = p->Creer(c);
    EXPECT_EQ(p->NumeroDAdresse(c.Adresse), n);
    EXPECT_EQ(p->NumeroDIdent(5), n);
    EXPECT_EQ(p->NumeroDIdent(6), 0u);
    // A new identifier with the old address shows that the address is what makes Creer refuse.
    c.IdentConnexion = 6;
    EXPECT_EQ(p->Creer(c), 0u) << "one row per address";

    std::unique_ptr<TXiClientAContacter> a(New<TXiClientAContacter>());
    TypeClientAContacter k;
    k.Nom = QStringLiteral("Poste");
    k.Socket = std::make_shared<QTcpSocket>();
    // WinSocket is the raw pointer used as lookup key, while Socket owns the object.
    k.WinSocket = k.Socket.get();
    const Cardinal m = a->Creer(k);
    EXPECT_EQ(a->NumeroDeWinSocket(k.Socket.get()), m);
    EXPECT_EQ(a->NumeroDeWinSocket(nullptr), 0u);
}

TEST(StatutConnection, DisplayTexts)
{
    // 130 is 128 + 2 and must give the same text as 2.
    const struct {
        uint8_t statut;
        const char* texte;
    } cas[] = {{0, "Connecté en modification"}, {1, "Connecté en modification"}, {2, "Connecté en consultation"},
               {130, "Connecté en consultation"}, {6, "Connexion en cours"}, {8, "Connexion en cours"}};
    for (const auto& c : cas)
        EXPECT_EQ(StrStatutConnection(c.statut), QString::fromUtf8(c.texte)) << int(c.statut);
}

} // namespace
