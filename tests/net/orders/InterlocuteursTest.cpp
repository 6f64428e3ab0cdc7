#include "tests/net/orders/OrdresEssai.h"
#include "tests/support/Octets.h"

#include "core/services/DictionnaireExtensions.h"
#include "net/orders/NotificationsReseau.h"

#include <gtest/gtest.h>


namespace sorv::essai {
namespace {

IPtr<IInterlocuteur> Simple(int32_t AIdentifiant)
{
    return IPtr<IInterlocuteur>(New<TInterlocuteur>(AIdentifiant, nullptr));
}

TEST(GestionnaireInterlocuteurs, RegistersLooksUpRefusesDuplicatesAndEmpties)
{
    IPtr<IGestionnaireInterlocuteurs> g(New<TGestionnaireInterlocuteurs>());
    IPtr<IInterlocuteur> a = Simple(2), b = Simple(3);
    g->Ajouter({2}, a.get());
    EXPECT_THROW(g->Ajouter({2, 3}, b.get()), EDoublonExtension);
    IPtr<IInterlocuteur> trouve;
    g->Trouver(2, trouve);
    EXPECT_EQ(trouve, a);
    g->Trouver(3, trouve);
    EXPECT_FALSE(trouve); // nothing after the duplicate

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
    TListeProxiesServicesInvocables liste(id);
    i->AjouterListeProxies(&liste);
    EXPECT_EQ(i->GetListeProxiesParIdentifiant(id), &liste);
    i->SupprimerListeProxies(&liste);
    try {
        i->GetListeProxiesParIdentifiant(id);
        FAIL() << "found";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Liste proxies non recensée {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    }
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
    IPtr<TInterlocuteurClientUnique> sansRole(New<TInterlocuteurClientUnique>(16, 42, 1, nullptr));
    EXPECT_FALSE(sansRole->EstConnecte());
}

TEST(Interlocuteur, ServerUsesTheFirstRoleWithAnActiveTransport)
{
    IPtr<TRoleFaux> premier(New<TRoleFaux>()), second(New<TRoleFaux>());
    premier->TcpActif = false;
    IPtr<TInterlocuteurServeur> s(New<TInterlocuteurServeur>(
        8, 0, QList<IPtr<ICommuniquantReseau>>{premier.get(), second.get()}));
    EXPECT_EQ(s->GetComportementParDefaut(), TComportementSynchrone::Comportement());
    s->SetIdentConnexion(31);
    OrdrePossede o(New<TOrdreEssai>(false));
    o->FInterlocuteur = s;
    IPtr<IResultat> r;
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

class TLecteurEssai : public TObjetInterfacable,
                      public virtual IContexteSerialisation,
                      public virtual ILectureCommandesModifications {
    SORV_CLASSE(TLecteurEssai, TObjetInterfacable)
    SORV_INTERFACES(IContexteSerialisation, ILectureCommandesModifications)
    TLecteurEssai() : TObjetInterfacable(true) {}
    void LireCommandes(const QByteArray& AOctets) override { Lus << AOctets; }
    QList<QByteArray> Lus;
};

} // namespace
SORV_DEFINIR_CLASSE(TLecteurEssai, TObjetInterfacable, nullptr, nullptr)
namespace {

class NotificationsReseau : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }
};

QByteArray EcrireRequete(TOrdreReseau* o)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteObjet(static_cast<IComportementLocal*>(o), TFSModeRequete::Format());
    return static_cast<TMemoryStream*>(f->GetFlux())->Data();
}

TEST_F(NotificationsReseau, OnlyCommandsForTheClientsTravelAndAreAppliedAtTheReceiver)
{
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
    EXPECT_TRUE(static_cast<TNotificationsReseau*>(o.get())->FCommandes.empty());

    IPtr<TLecteurEssai> lecteur(New<TLecteurEssai>());
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(octets), true));
    f->SetContexte(lecteur.get());
    OrdrePossede recu(LireOrdreReseau(f.get(), TFSModeRequete::Format()));
    IPtr<IResultat> r;
    recu->TraiterLocalement(r);
    EXPECT_FALSE(r);
    EXPECT_EQ(lecteur->Lus, QList<QByteArray>{QByteArray("ABEF")});

    // Without a context, nothing past the flag is read.
    Possede<TBinaryFormatter> sans(New<TBinaryFormatter>(new TMemoryStream(octets), true));
    OrdrePossede nonLu(LireOrdreReseau(sans.get(), TFSModeRequete::Format()));
    EXPECT_TRUE(static_cast<TNotificationsReseau*>(nonLu.get())->FOctetsRecus.isEmpty());
}

TEST_F(NotificationsReseau, NothingForTheClientsSendsAZeroCountAndAppliesNothing)
{
    OrdrePossede o(New<TNotificationsReseau>(nullptr, std::vector<TypeCommandeDiffusee>{{QByteArray("CD"), false}}));
    const QByteArray octets = EcrireRequete(o.get());
    EXPECT_EQ(octets.toHex(), (Chaine("TNOTIFICATIONSRESEAU") + Hex("00") + Entier(0)).toHex());
    IPtr<TLecteurEssai> lecteur(New<TLecteurEssai>());
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(octets), true));
    f->SetContexte(lecteur.get());
    OrdrePossede recu(LireOrdreReseau(f.get(), TFSModeRequete::Format()));
    IPtr<IResultat> r;
    recu->TraiterLocalement(r);
    EXPECT_TRUE(lecteur->Lus.isEmpty());

    // A count beyond the bytes present.
    Possede<TBinaryFormatter> g(New<TBinaryFormatter>(
        new TMemoryStream(Chaine("TNOTIFICATIONSRESEAU") + Hex("00") + Hex("FFFFFF00") + QByteArray("AB")), true));
    g->SetContexte(lecteur.get());
    EXPECT_THROW(OrdrePossede(LireOrdreReseau(g.get(), TFSModeRequete::Format())), EReadError);
}

TEST_F(NotificationsReseau, BroadcastGoesToInterlocutorOneWithoutWaiting)
{
    std::vector<TypeCommandeDiffusee> commandes{{QByteArray("AB"), true}};
    DiffuserNotificationsReseau(7, commandes); // no manager: nothing, nothing raised

    IPtr<IGestionnaireInterlocuteurs> g(New<TGestionnaireInterlocuteurs>());
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, g.get());
    DiffuserNotificationsReseau(7, commandes); // nothing under 1

    IPtr<TRoleFaux> role(New<TRoleFaux>());
    IPtr<TInterlocuteurClientUnique> unique(New<TInterlocuteurClientUnique>(1, 12, 1, role.get()));
    g->Ajouter({1}, unique.get());
    DiffuserNotificationsReseau(7, commandes);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    EXPECT_EQ(role->Envois, QStringList{QStringLiteral("async 1 ident=12 genre=2 TNotificationsReseau attendue=0 aut=7")});
}

} // namespace
} // namespace sorv::essai
