/*
 * Checks the interlocutors, the manager that finds them by number, and the order that carries
 * database changes to clients. An interlocutor passes its orders to a role, here a fake one that
 * logs each send as text. A notification order is written with only the commands meant for
 * clients, read back with a context that names the receiving base, then applied by
 * TraiterLocalement. Broadcasting finds its target through the manager in the global extension
 * registry, so a test that registers a manager must remove it.
 */
#include "tests/net/orders/OrdresEssai.h"
#include "tests/peers/BaseUtilisateursEssai.h"
#include "tests/support/Octets.h"

#include "core/services/DictionnaireExtensions.h"
#include "net/orders/NotificationsReseau.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/netbase/LectureEcritureCommandes.h"

#include <gtest/gtest.h>


namespace sorv::essai {
namespace {

// For tests where only the identity of the object counts; it gets no default behaviour.
IPtr<IInterlocuteur> Simple(int32_t AIdentifiant)
{
    return IPtr<IInterlocuteur>(New<TInterlocuteur>(AIdentifiant, nullptr));
}

TEST(GestionnaireInterlocuteurs, RegistersLooksUpRefusesDuplicatesAndEmpties)
{
    IPtr<IGestionnaireInterlocuteurs> g(New<TGestionnaireInterlocuteurs>());
    IPtr<IInterlocuteur> a = Simple(2), b = Simple(3);
    g->Ajouter({2}, a.get());
    // Number 2 is taken, so the call raises there and never reaches 3.
    EXPECT_THROW(g->Ajouter({2, 3}, b.get()), EDoublonExtension);
    IPtr<IInterlocuteur> trouve;
    g->Trouver(2, trouve);
    EXPECT_EQ(trouve, a);
    // The variable still holds a from the previous lookup: a failed lookup must reset it to null,
    // not leave it alone.
    g->Trouver(3, trouve);
    EXPECT_FALSE(trouve); // nothing after the duplicate

    // One interlocutor may answer to several numbers, given in any order.
    g->Ajouter({8, 4, 16}, b.get());
    g->Trouver(16, trouve);
    EXPECT_EQ(trouve, b);
    g->Vider();
    for (int32_t id : {2, 8, 4, 16}) {
        g->Trouver(id, trouve);
        EXPECT_FALSE(trouve) << id;
    }
}

TEST(GestionnaireInterlocuteurs, FoundThroughTheExtensionRegistryOnceRegistered)
{
    // Holds only if no earlier test left a manager in the global registry, hence the removal at
    // the end of this one.
    EXPECT_FALSE(GetGestionnaireInterlocuteurs());
    IPtr<IGestionnaireInterlocuteurs> g(New<TGestionnaireInterlocuteurs>());
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, g.get());
    EXPECT_EQ(GetGestionnaireInterlocuteurs(), g);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    EXPECT_FALSE(GetGestionnaireInterlocuteurs());
}

TEST(Interlocuteur, ProxyListsByNetworkIdentifier)
{
    IPtr<TInterlocuteur> i(New<TInterlocuteur>(5, TComportementLocal::Comportement()));
    EXPECT_EQ(i->GetIdentifiant(), 5);
    EXPECT_EQ(i->GetComportementParDefaut(), TComportementLocal::Comportement());
    // The own list as it stands: none yet, nothing is loaded.
    EXPECT_EQ(i->GetListeProxiesParIdentifiant(TGUID{}), nullptr);

    const TGUID id = TGUID::Parse("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    // A local object registered by its address, so it has to be withdrawn before it goes out of
    // scope.
    TListeProxiesServicesInvocables liste(id);
    i->AjouterListeProxies(&liste);
    EXPECT_EQ(i->GetListeProxiesParIdentifiant(id), &liste);
    i->SupprimerListeProxies(&liste);
    try {
        // Once the list is withdrawn, asking for its identifier raises, with the identifier in the
        // message, instead of returning null.
        i->GetListeProxiesParIdentifiant(id);
        FAIL() << "found";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Liste proxies non recensée {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    }
    // Null is accepted by both calls and changes nothing visible.
    i->AjouterListeProxies(nullptr);
    i->SupprimerListeProxies(nullptr);
}

TEST(Interlocuteur, ConnectionStateFollowsTheModeAndTheRole)
{
    IPtr<TRoleFaux> role(New<TRoleFaux>());
    struct Cas {
        uint8_t mode;
        bool udp, tcp, attendu;
    };
    // Mode 0 follows UDP alone and mode 1 TCP alone: {1, true, false} is not connected although
    // UDP is active. Mode 2 is never connected, even with both active.
    const Cas cas[] = {
        {0, true, false, true}, {0, false, true, false}, {1, false, true, true},
        {1, true, false, false}, {2, true, true, false},
    };
    for (const Cas& c : cas) {
        role->UdpActif = c.udp;
        role->TcpActif = c.tcp;
        IPtr<TInterlocuteurClientUnique> i(New<TInterlocuteurClientUnique>(16, 42, c.mode, role.get()));
        EXPECT_EQ(i->EstConnecte(), c.attendu) << int(c.mode) << c.udp << c.tcp;
    }
    // Without a role there is no transport to ask, and the answer is simply no.
    IPtr<TInterlocuteurClientUnique> sansRole(New<TInterlocuteurClientUnique>(16, 42, 1, nullptr));
    EXPECT_FALSE(sansRole->EstConnecte());
}

TEST(Interlocuteur, ServerUsesTheFirstRoleWithAnActiveTransport)
{
    IPtr<TRoleFaux> premier(New<TRoleFaux>()), second(New<TRoleFaux>());
    // Makes the first role in the list unusable, so the order must pass to the second.
    premier->TcpActif = false;
    IPtr<TInterlocuteurServeur> s(New<TInterlocuteurServeur>(
        8, 0, QList<IPtr<ICommuniquantReseau>>{premier.get(), second.get()}));
    EXPECT_EQ(s->GetComportementParDefaut(), TComportementSynchrone::Comportement());
    s->SetIdentConnexion(31);
    OrdrePossede o(New<TOrdreEssai>(false));
    o->FInterlocuteur = s;
    IPtr<IResultat> r;
    // No behaviour is given, so the default checked above applies. The log shows it as "sync" with
    // an answer expected, the 31 set as connection and the 3 passed here.
    o->Executer(nullptr, 3, r);
    EXPECT_TRUE(premier->Envois.isEmpty());
    EXPECT_EQ(second->Envois, QStringList{QStringLiteral("sync 1 ident=31 genre=2 TOrdreEssai attendue=1 aut=3")});

    // Its handlers leave the roles with it.
    s = nullptr;
    TEvenementDeconnexionServeur d;
    second->Gestionnaire.Invocateur<TEvenementDeconnexionServeur>()->GetInvocateur(d);
    d(false, 0, 0);
}

// ------------------------------------------------------------ notifications

// A context that names nothing.
class TContexteAnonyme : public TObjetInterfacable, public virtual IContexteSerialisation {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IContexteSerialisation)
    TContexteAnonyme() : TObjetInterfacable(true) {}
};

// The receiver's users base, registered for the test; a notification is
// read with its serialisation context, as its interlocutor's orders are.
class NotificationsReseau : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }
    // The initial content includes the user of identifier 3, whom a test renames.
    void SetUp() override { RemplirBaseInitiale(base.Base()); }
    TNetBaseUtilisateurs* NetBase() const { return base.Gestion->GetNetBase(); }
    TXiUtilisateur* Utilisateurs() const { return base.Base().Utilisateurs(); }
    // One "MA" command for the clients, on the users table.
    QByteArray Commande(TypeNetCommande AOperation, Cardinal ANumero)
    {
        // Only describes a change to the record; it does not make it. The record must already be
        // in the wanted state, since its content is taken when the command is serialised.
        Possede<TCommandeModification> c(New<TCommandeModificationArticle>(NetBase()->NetUtilisateurs(), AOperation,
                                                                           ANumero));
        // Marks the command as meant for the clients.
        c->FActions = {TypeActionCommandeSerialisee::ACS_DiffusionClient};
        TypeCommandeSerialisee s;
        NetBase()->LectureEcritureCommandes()->SerialiserCommande(c.get(), s);
        return s.Flux;
    }
    // An identifier is not a record number: the first is looked up to get the second, and 0 means
    // there is no such user. The empty name then lets tests check for absence.
    QString Nom(Cardinal AIdent)
    {
        const Cardinal n = Utilisateurs()->NumeroParIdent(AIdent);
        if (n == 0)
            return {};
        TypeUtilisateur u;
        Utilisateurs()->Lire(n, u);
        return u.Nom;
    }

    TBaseEnregistree base;
};

// Gives the bytes as they would travel. A formatter created without a stream supplies its own in
// memory, which is what the cast relies on.
QByteArray EcrireRequete(TOrdreReseau* o)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteObjet(static_cast<IComportementLocal*>(o), TFSModeRequete::Format());
    return static_cast<TMemoryStream*>(f->GetFlux())->Data();
}

// The caller owns the order returned. The context may be null; it tells the order which base the
// commands are for.
TOrdreReseau* LireRequete(const QByteArray& AOctets, IContexteSerialisation* AContexte)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(AOctets), true));
    f->SetContexte(AContexte);
    return LireOrdreReseau(f.get(), TFSModeRequete::Format());
}

TEST_F(NotificationsReseau, OnlyCommandsForTheClientsTravel)
{
    // "CD" is not for the clients and must vanish. The remaining "AB" and "EF" make 2 + 2 = 4
    // bytes, written as a little-endian 04000000 before them.
    OrdrePossede o(New<TNotificationsReseau>(nullptr, std::vector<TypeCommandeDiffusee>{
                                                          {QByteArray("AB"), true},
                                                          {QByteArray("CD"), false},
                                                          {QByteArray("EF"), true}}));
    const QByteArray octets = EcrireRequete(o.get());
    const QByteArray attendu = Chaine("TNOTIFICATIONSRESEAU")
                               + Hex("00")           // no answer expected
                               + Hex("04000000")     // bytes of the commands for the clients
                               + QByteArray("ABEF");
    EXPECT_EQ(octets.toHex(), attendu.toHex());
    // Writing empties the order, so the bytes kept above are what can be used again.
    EXPECT_TRUE(static_cast<TNotificationsReseau*>(o.get())->FCommandes.empty());

    // Without a context, nothing past the flag is read.
    OrdrePossede nonLu(LireRequete(octets, nullptr));
    EXPECT_TRUE(static_cast<TNotificationsReseau*>(nonLu.get())->FOctetsRecus.isEmpty());
}

TEST_F(NotificationsReseau, TheCommandsAreAppliedToTheBaseTheContextNames)
{
    // What the sender's base did: a user created, another renamed.
    const Cardinal martin = CreerUtilisateur(base.Base(), 7, QStringLiteral("MARTIN"), QStringLiteral("mdp"),
                                             QStringLiteral("Martin"));
    // Serialised now, while the record exists. The deletion further down does not touch bytes
    // already taken.
    const QByteArray creation = Commande(TypeNetCommande::C, martin);
    TypeUtilisateur dupont;
    const Cardinal n = Utilisateurs()->NumeroParIdent(3);
    Utilisateurs()->Lire(n, dupont);
    const QString ancien = dupont.Nom;
    dupont.Nom = QStringLiteral("Dupont-Durand");
    Utilisateurs()->Modifier(n, dupont);
    const QByteArray modification = Commande(TypeNetCommande::M, n);
    // The receiver has neither change yet.
    Utilisateurs()->Supprimer(martin);
    dupont.Nom = ancien;
    Utilisateurs()->Modifier(n, dupont);
    ASSERT_TRUE(Nom(7).isEmpty());

    OrdrePossede o(New<TNotificationsReseau>(
        nullptr, std::vector<TypeCommandeDiffusee>{{creation, true}, {modification, true}}));
    OrdrePossede recu(LireRequete(EcrireRequete(o.get()), NetBase()->ContexteSerialisation()));
    IPtr<IResultat> r;
    // The creation must come back and then the renaming, and a notification gives no result.
    recu->TraiterLocalement(r);
    EXPECT_FALSE(r);
    EXPECT_EQ(Nom(7), QStringLiteral("Martin"));
    EXPECT_EQ(Nom(3), QStringLiteral("Dupont-Durand"));

    // Nothing for the clients applies nothing.
    OrdrePossede vide(New<TNotificationsReseau>(nullptr, std::vector<TypeCommandeDiffusee>{{creation, false}}));
    const QByteArray octetsVides = EcrireRequete(vide.get());
    EXPECT_EQ(octetsVides.toHex(), (Chaine("TNOTIFICATIONSRESEAU") + Hex("00") + Entier(0)).toHex());
    // The user is removed first so that a creation wrongly carried by the empty order would show.
    Utilisateurs()->Supprimer(Utilisateurs()->NumeroParIdent(7));
    OrdrePossede rien(LireRequete(octetsVides, NetBase()->ContexteSerialisation()));
    rien->TraiterLocalement(r);
    EXPECT_TRUE(Nom(7).isEmpty());
}

// The base is required even when the order announces zero bytes. In the last case the count
// FFFFFF00 is little-endian for 16,777,215 while only two bytes follow, so reading must raise.
TEST_F(NotificationsReseau, WithoutABaseOrWithATruncatedCountNothingIsRead)
{
    const QByteArray octets = Chaine("TNOTIFICATIONSRESEAU") + Hex("00") + Entier(0);
    IPtr<IContexteSerialisation> anonyme(New<TContexteAnonyme>());
    IPtr<TContexteSerialisation> sansBase(New<TContexteSerialisation>());
    IPtr<TContexteSerialisation> autreObjet(New<TContexteSerialisation>());
    // The expected name exists here but designates something that is not a base; that must be
    // refused like a missing name.
    autreObjet->SetObjetNomme(QStringLiteral("NetBase"), autreObjet.get());
    for (IContexteSerialisation* c : {anonyme.get(), static_cast<IContexteSerialisation*>(sansBase.get()),
                                      static_cast<IContexteSerialisation*>(autreObjet.get())}) {
        try {
            OrdrePossede o(LireRequete(octets, c));
            // Records the failure without leaving the test, so the remaining contexts are still
            // tried.
            ADD_FAILURE();
        } catch (const EExceptionOrdreReseau& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Aucune base pour appliquer les notifications"));
        }
    }
    // A count beyond the bytes present.
    EXPECT_THROW(OrdrePossede(LireRequete(Chaine("TNOTIFICATIONSRESEAU") + Hex("00") + Hex("FFFFFF00") +
                                              QByteArray("AB"),
                                          NetBase()->ContexteSerialisation())),
                 EReadError);
}

TEST_F(NotificationsReseau, BroadcastGoesToInterlocutorOneWithoutWaiting)
{
    std::vector<TypeCommandeDiffusee> commandes{{QByteArray("AB"), true}};
    DiffuserNotificationsReseau(7, commandes); // no manager: nothing, nothing raised

    IPtr<IGestionnaireInterlocuteurs> g(New<TGestionnaireInterlocuteurs>());
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, g.get());
    DiffuserNotificationsReseau(7, commandes); // nothing under 1

    IPtr<TRoleFaux> role(New<TRoleFaux>());
    // Number 1, connection 12 and mode 1, which follows TCP.
    IPtr<TInterlocuteurClientUnique> unique(New<TInterlocuteurClientUnique>(1, 12, 1, role.get()));
    g->Ajouter({1}, unique.get());
    DiffuserNotificationsReseau(7, commandes);
    // The manager belongs to this test, and later tests expect to find none.
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    // Sent without waiting and with no answer expected; 12 is the connection of the interlocutor
    // and 7 the number given to the broadcast. The single line shows that the two earlier calls
    // sent nothing.
    EXPECT_EQ(role->Envois, QStringList{QStringLiteral("async 1 ident=12 genre=2 TNotificationsReseau attendue=0 aut=7")});
}

} // namespace
} // namespace sorv::essai
