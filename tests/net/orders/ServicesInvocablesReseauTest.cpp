/*
 * Checks calls made on an interface whose real object may live at the other end of a connection. A
 * generic proxy packs the inputs into bytes and passes them to an invoker; at the far end
 * ExecuterLocalement replays the call on the implementation and packs the outputs for the way
 * back. The first tests take one half at a time, with a recorder or a local object.
 * InvocationDistante then joins both halves over a loopback bench, and the last test ties proxies
 * to multicast events.
 */
#include "tests/net/orders/BancOrdres.h"
#include "tests/net/orders/OrdresEssai.h"
#include "tests/support/Octets.h"

namespace sorv::essai {

// The order of the entries fixes the numbers used on the wire, which start at 3: Additionner is 3,
// Modifier 4, Resultat 5 and Lever 6. Moving an entry changes the expected bytes and numbers in
// the tests below.
#define IServiceEssai_METHODES(M)                                                                 \
    M(int32_t, Additionner, (int32_t, A), (int32_t, B))                                           \
    M(void, Modifier, (Sortie<int32_t>, AEtat), (QString&, ATexte))                               \
    M(IPtr<IResultat>, Resultat, (const QString&, AMessage))                                      \
    M(void, Lever, (const QString&, AMessage))
SORV_SERVICE_INVOCABLE(IServiceEssai, "{2B7E4C1A-9D3F-4E62-8A15-C0D4E7F81B29}", IServiceEssai_METHODES)

#define INotifEssai_METHODES(M) M(void, Signaler, (int32_t, ANumero))
SORV_SERVICE_INVOCABLE(INotifEssai, "{7C2D9E14-3B6A-4F81-9E05-1A2B3C4D5E6F}", INotifEssai_METHODES)

class TServiceEssai : public TObjetInterfacable, public virtual IServiceEssai {
    SORV_CLASSE(TServiceEssai, TObjetInterfacable)
    SORV_INTERFACES(IServiceEssai)
    TServiceEssai() : TObjetInterfacable(true) {}
    int32_t Additionner(int32_t A, int32_t B) override { return A + B; }
    void Modifier(Sortie<int32_t> AEtat, QString& ATexte) override
    {
        // Computed before the text grows, so "abc" gives 3 + 5 = 8 and not 9.
        AEtat = int32_t(ATexte.size()) + 5;
        ATexte += u'!';
    }
    IPtr<IResultat> Resultat(const QString& AMessage) override { return NouvelleErreur(AMessage); }
    // Raises so that the tests can follow an exception through a replay and across the connection.
    void Lever(const QString& AMessage) override { throw EConvertError(AMessage); }
};

class TNotifEssai : public TObjetInterfacable, public virtual INotifEssai {
    SORV_CLASSE(TNotifEssai, TObjetInterfacable)
    SORV_INTERFACES(INotifEssai)
    TNotifEssai() : TObjetInterfacable(true) {}
    // Keeps the numbers received, in order, for the test to compare.
    void Signaler(int32_t ANumero) override { Recus << ANumero; }
    QList<int32_t> Recus;
};

// Offers a proxy list to the peer, as the main server does.
class TGestionProxiesEssai : public TObjetInterfacable, public virtual IServiceGestionProxies {
    SORV_CLASSE(TGestionProxiesEssai, TObjetInterfacable)
    SORV_INTERFACES(IServiceGestionProxies)
    explicit TGestionProxiesEssai(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
    // Gives the client the proxies whose mask fits its type, and no annex data manager. Appels
    // lets the tests tell a fresh load from a list that was kept.
    void RecupererProxies(uint32_t ATypeDeClient, Sortie<TypeTableauProxies> ATableauProxies,
                          Sortie<IPtr<IGestionDonneesAnnexes>> AGestion,
                          Sortie<TypeTableauProxies> ATableauProxiesNotif) override
    {
        ++Appels;
        TypeDeClient = ATypeDeClient;
        *ATableauProxies = FListe->TableauProxies(ATypeDeClient);
        *AGestion = nullptr;
        *ATableauProxiesNotif = Notifications;
    }
    // Borrowed, not owned: the list must outlive the calls made on this object.
    TListeProxiesServicesInvocables* FListe;
    TypeTableauProxies Notifications;
    int Appels = 0;
    uint32_t TypeDeClient = 0;
};

// Records calls and answers with bytes given in advance.
class TInvocateurEnregistreur : public TObjetInterfacable, public virtual IInvocateurService {
    SORV_CLASSE(TInvocateurEnregistreur, TObjetInterfacable)
    SORV_INTERFACES(IInvocateurService)
    TInvocateurEnregistreur() : TObjetInterfacable(true) {}
    // Notes the call as service, method number, asynchronous flag, authorisations and arguments in
    // hexadecimal. The reply is whatever Reponse holds, so a test must set it before calling.
    void Invoquer(const TGUID& g, int32_t m, QByteArray& rep, bool async, int32_t aut, const QByteArray& args) override
    {
        Appels << QStringLiteral("%1 %2 %3 %4 %5").arg(g.ToString()).arg(m).arg(async).arg(aut).arg(
            QString::fromLatin1(args.toHex()));
        rep = Reponse;
    }
    uint32_t GetTypeDeClient() override { return 0x7FFFFFFF; }
    int32_t Reserve() override { return 0; }
    int32_t GetAutorisationsAjoutees() override { return 0; }
    void SetAutorisationsAjoutees(int32_t) override {}
    void GetContexte(IPtr<IContexteSerialisation>& c) override { c = nullptr; }
    void GetGestionDonneesAnnexes(IPtr<IGestionDonneesAnnexes>& g) override { g = nullptr; }
    void SetGestionDonneesAnnexes(IGestionDonneesAnnexes*) override {}
    QStringList Appels;
    QByteArray Reponse;
};

SORV_DEFINIR_CLASSE(TServiceEssai, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNotifEssai, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionProxiesEssai, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInvocateurEnregistreur, TObjetInterfacable, nullptr, nullptr)

namespace {

// The default mask has all 32 bits set, so the proxy suits any client type. The flag is false
// here; the outgoing notification proxy in the last test is built with true, and its call is noted
// as asynchronous.
IPtr<TProxyGeneriqueServiceInvocable> Proxy(IPtr<IInfoServiceInvocable> AInfo, uint32_t AMasque = 0xFFFFFFFF)
{
    return IPtr<TProxyGeneriqueServiceInvocable>(New<TProxyGeneriqueServiceInvocable>(AInfo.get(), false, AMasque));
}

template <class I>
IPtr<I> Service(TProxyGeneriqueServiceInvocable* p)
{
    // Gives a null pointer when the proxy doesn't offer the interface, which the tests check
    // before calling.
    return Query<I>(p->InterfaceService());
}

// Must stay equal to the identifier given to SORV_SERVICE_INVOCABLE for IServiceEssai, since the
// recorded calls are compared with it as text.
const QString GuidEssai = QStringLiteral("{2B7E4C1A-9D3F-4E62-8A15-C0D4E7F81B29}");

class ServicesInvocables : public ::testing::Test {
protected:
    // Does nothing more if the order tests have already run in the same process.
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }
};

TEST_F(ServicesInvocables, CallPacksInputsInOrderAndReadsOutputsLastFirstResultLast)
{
    auto proxy = Proxy(InfoService<IServiceEssai>());
    IPtr<TInvocateurEnregistreur> inv(New<TInvocateurEnregistreur>());
    proxy->SetInvocateur(inv.get());
    IPtr<IServiceEssai> s = Service<IServiceEssai>(proxy.get());
    ASSERT_TRUE(s);

    // The recorder doesn't add anything: the 5 below comes from these bytes, which shows that the
    // proxy reads the answer and doesn't compute.
    inv->Reponse = Entier(5); // the result only
    EXPECT_EQ(s->Additionner(2, 3), 5);
    // Method 3, waiting for the answer: A then B.
    EXPECT_EQ(inv->Appels.takeFirst(), GuidEssai + QStringLiteral(" 3 0 0 0200000003000000"));

    // out AEtat, var ATexte: the text goes out; the answer holds the text
    // first (the last parameter), then the integer.
    inv->Reponse = Chaine("abc") + Entier(9);
    int32_t etat = 0;
    QString texte = QStringLiteral("ab");
    s->Modifier(Sortie<int32_t>(etat), texte);
    // AEtat is output only, so its starting 0 is not sent; the arguments hold just the text.
    EXPECT_EQ(inv->Appels.takeFirst(), GuidEssai + QStringLiteral(" 4 0 0 ") + QString::fromLatin1(Chaine("ab").toHex()));
    EXPECT_EQ(etat, 9);
    EXPECT_EQ(texte, QStringLiteral("abc"));

    // An interface result is read as an object.
    inv->Reponse = Chaine("TERREUR") + Entier(0) + Chaine("lu");
    // The argument "x" and the reply "lu" differ on purpose: the returned object must be built
    // from the reply.
    IPtr<IResultat> r = s->Resultat(QStringLiteral("x"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("lu"));

    // Missing outputs: the reader's error, the caller's variables untouched.
    inv->Reponse.clear();
    // A marker value, so that a partial write by the failing call would show.
    texte = QStringLiteral("garde");
    EXPECT_THROW(s->Modifier(Sortie<int32_t>(etat), texte), Exception);
    EXPECT_EQ(texte, QStringLiteral("garde"));
}

TEST_F(ServicesInvocables, ReplayOnTheRealObjectWritesTheOutputsBack)
{
    auto proxy = Proxy(InfoService<IServiceEssai>());
    // The cast selects the service interface of the new object, the one on which the proxy replays
    // calls.
    proxy->SetImplementation(static_cast<IServiceEssai*>(New<TServiceEssai>()));
    QByteArray reponse;
    proxy->ExecuterLocalement(3, nullptr, reponse, Entier(40) + Entier(2));
    EXPECT_EQ(reponse.toHex(), Entier(42).toHex());
    // Outputs come back last parameter first: the changed text "abc!", then 8, from 3 characters
    // plus 5. This is the order in which the caller's proxy reads them.
    proxy->ExecuterLocalement(4, nullptr, reponse, Chaine("abc"));
    EXPECT_EQ(reponse.toHex(), (Chaine("abc!") + Entier(8)).toHex());
    proxy->ExecuterLocalement(5, nullptr, reponse, Chaine("non"));
    EXPECT_EQ(reponse.toHex(), (Chaine("TERREUR") + Entier(0) + Chaine("non")).toHex());
    // A local replay lets the exception through with its own class; nothing is packed into the
    // answer for it.
    EXPECT_THROW(proxy->ExecuterLocalement(6, nullptr, reponse, Chaine("levée")), EConvertError);
}

TEST_F(ServicesInvocables, MethodNumbersAndServicesFromAPeerAreChecked)
{
    auto proxy = Proxy(InfoService<IServiceEssai>());
    proxy->SetImplementation(static_cast<IServiceEssai*>(New<TServiceEssai>()));
    QByteArray reponse;
    // The valid numbers are 3 to 6, so 2 and 7 are the nearest wrong ones on either side. The
    // others cover negative and far values.
    for (int32_t m : {-1, 0, 1, 2, 7, 1000, INT32_MIN})
        EXPECT_THROW(proxy->ExecuterLocalement(m, nullptr, reponse, QByteArray()), ERangeError) << m;
    // Arguments shorter than the method needs.
    EXPECT_THROW(proxy->ExecuterLocalement(3, nullptr, reponse, Entier(1)), Exception);
    // The text announces 0x7FFFFFFF characters and nothing follows; the read must fail instead of
    // believing the length.
    EXPECT_THROW(proxy->ExecuterLocalement(4, nullptr, reponse, Hex("ffffff7f")), Exception);

    TListeProxiesServicesInvocables liste;
    liste.AjouterProxy(proxy.get());
    const TGUID inconnu = TGUID::Parse("{00000000-1111-2222-3333-444444444444}");
    try {
        // The method number and the arguments would suit Additionner, so the unknown identifier is
        // the one thing that can be refused.
        liste.InvoquerViaProxy(inconnu, 3, reponse, {}, Entier(1) + Entier(2), nullptr);
        FAIL() << "unknown service called";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Service non recensé {00000000-1111-2222-3333-444444444444}"));
    }

    auto sansImplementation = Proxy(InfoService<INotifEssai>());
    // Method 3 exists in INotifEssai and its argument is complete, which leaves the absent
    // implementation as the cause.
    EXPECT_THROW(sansImplementation->ExecuterLocalement(3, nullptr, reponse, Entier(1)), EInfoServiceInvocable);
}

TEST_F(ServicesInvocables, ProxyTravelsWithItsDescriptionWhichMustMatchTheLocalOne)
{
    // A mask other than the default, so that the reading side shows whether it travelled.
    auto proxy = Proxy(InfoService<IServiceEssai>(), 6);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteObjet(static_cast<IProxyServiceInvocable*>(proxy.get()), TFSComplet::Format());
    const QByteArray octets = static_cast<TMemoryStream*>(f->GetFlux())->Data();
    const QByteArray tete = Chaine("TPROXYGENERIQUESERVICEINVOCABLE");
    ASSERT_TRUE(octets.startsWith(tete));

    // Reads one object in the complete format and asks it for the proxy interface; errors in the
    // bytes come out as exceptions.
    auto lire = [](const QByteArray& b) {
        Possede<TBinaryFormatter> r(New<TBinaryFormatter>(new TMemoryStream(b), true));
        IPtr<IInterface> o;
        r->ReadObjet(TFSComplet::Format(), o);
        return Query<IProxyServiceInvocable>(o);
    };
    IPtr<IProxyServiceInvocable> lu = lire(octets);
    ASSERT_TRUE(lu);
    TGUID g;
    lu->GetGuidService(g);
    EXPECT_EQ(g, IServiceEssai::IID);
    EXPECT_EQ(lu->GetTypeDeClient(), 0xFFFFFFFFu); // the mask does not travel
    // The proxy read back offers the service interface although no implementation came with it:
    // what it needs is found from the service's identifier and description.
    EXPECT_TRUE(Query<IServiceEssai>(static_cast<IInterface*>(lu.get())));

    // Any other description (here: one byte changed near its end) is refused.
    QByteArray change = octets;
    // The exclusive or flips one bit, so the byte is sure to differ whatever it was.
    change[change.size() - 5] = char(change[change.size() - 5] ^ 0x01);
    EXPECT_THROW(lire(change), Exception);
}

TEST_F(ServicesInvocables, ListsAnswerByMaskGuidAndImplementation)
{
    auto a = Proxy(InfoService<IServiceEssai>(), 1);
    auto b = Proxy(InfoService<INotifEssai>(), 2);
    TListeProxiesServicesInvocables liste;
    liste.AjouterProxy(a.get());
    liste.AjouterProxy(b.get());
    // A proxy is listed when its mask shares a bit with the one asked for: 1 finds the first
    // alone, and 3, being 1 + 2, finds both.
    EXPECT_EQ(liste.TableauProxies(1).size(), 1u);
    EXPECT_EQ(ProxyDe(liste.TableauProxies(1)[0]).get(), static_cast<IProxyServiceInvocable*>(a.get()));
    EXPECT_EQ(liste.TableauProxies(3).size(), 2u);
    EXPECT_TRUE(liste.ProxyRecense(INotifEssai::IID));

    // Without an implementation the proxy itself is the service.
    EXPECT_TRUE(MemeObjet(liste.GetService(IServiceEssai::IID).get(), static_cast<IProxyServiceInvocable*>(a.get())));
    // Once an implementation is set, GetService must answer that object instead of the proxy;
    // MemeObjet compares identity, not the interface pointers.
    IPtr<IServiceEssai> impl(New<TServiceEssai>());
    a->SetImplementation(impl.get());
    EXPECT_TRUE(MemeObjet(liste.GetService(IServiceEssai::IID).get(), impl.get()));

    // IServiceEssai has results and output parameters, which need an answer to wait for.
    // INotifEssai has one method with an input and nothing to return, so it can be called without
    // waiting.
    EXPECT_FALSE(a->EstAsynchronePossible());
    EXPECT_TRUE(b->EstAsynchronePossible());
    // Setting a null proxy removes the service from the list.
    liste.SetProxy(INotifEssai::IID, nullptr);
    EXPECT_FALSE(liste.ProxyRecense(INotifEssai::IID));
}

// Both ends over loopback: the server registers its services in a list, the
// client calls them through proxies loaded from the server.
class InvocationDistante : public ServicesInvocables {
protected:
    void SetUp() override
    {
        // The server's own list: its services and the one that lists them.
        auto proxiesServeur = std::make_unique<TListeProxiesServicesInvocables>(TGUID{});
        // Mask 1 lies within the 0x7FFFFFFF that the client announces, so this service is among
        // those it receives.
        IPtr<TProxyGeneriqueServiceInvocable> essai = Proxy(InfoService<IServiceEssai>(), 1);
        essai->SetImplementation(static_cast<IServiceEssai*>(New<TServiceEssai>()));
        proxiesServeur->AjouterProxy(essai.get());
        // Keeps a plain pointer to the list. It stays valid when the list is handed to cote below,
        // because moving the unique_ptr doesn't move the object it points to.
        gestion = New<TGestionProxiesEssai>(proxiesServeur.get());
        // The one bit of 0x80000000 lies outside 0x7FFFFFFF. The client therefore doesn't find
        // this service in the table it loads, but the server's list can still reach it by its
        // identifier.
        IPtr<TProxyGeneriqueServiceInvocable> g = Proxy(InfoService<IServiceGestionProxies>(), 0x80000000u);
        g->SetImplementation(static_cast<IServiceGestionProxies*>(gestion.get()));
        proxiesServeur->AjouterProxy(g.get());

        cote = New<TInterlocuteurClientUnique>(16, 7, 1, banc.Service.get());
        cote->SetListeProxies(std::move(proxiesServeur));
        // The table takes the counted reference that keeps cote alive. Both ends use the same key,
        // 16, for the pair of interlocutors.
        banc.InterlocuteursServeur.insert(16, IPtr<IInterlocuteur>(cote));
        serveur = New<TInterlocuteurServeur>(16, 0x40, QList<IPtr<ICommuniquantReseau>>{banc.Client.get()});
        banc.InterlocuteursClient.insert(16, IPtr<IInterlocuteur>(serveur.get()));
    }
    // Releases the server-side interlocutor, and the proxy list it owns, while the bench and
    // gestion still exist. cote must not be used after this.
    void TearDown() override { banc.InterlocuteursServeur.clear(); }

    // Declared first, so destroyed last: serveur and gestion are released before the bench they
    // work with.
    TBancBoucle banc;
    IPtr<TGestionProxiesEssai> gestion;
    TInterlocuteurClientUnique* cote = nullptr; // held by the server's table
    IPtr<TInterlocuteurServeur> serveur;
};

TEST_F(InvocationDistante, ServerProxiesAreLoadedAndCalled)
{
    // The first request for the list makes the client fetch it from the server, which counts as
    // one call of RecupererProxies.
    TListeProxiesServicesInvocables* liste = serveur->GetListeProxies();
    ASSERT_TRUE(liste);
    EXPECT_EQ(gestion->Appels, 1);
    EXPECT_EQ(gestion->TypeDeClient, 0x7FFFFFFFu);
    ASSERT_TRUE(liste->ProxyRecense(IServiceEssai::IID));
    IPtr<IServiceEssai> s = Query<IServiceEssai>(liste->GetService(IServiceEssai::IID));
    ASSERT_TRUE(s);

    EXPECT_EQ(s->Additionner(20, 22), 42);
    int32_t etat = 0;
    QString texte = QStringLiteral("abc");
    // The values match the local replay, but here the text has gone to the server and come back
    // with its "!".
    s->Modifier(Sortie<int32_t>(etat), texte);
    EXPECT_EQ(texte, QStringLiteral("abc!"));
    EXPECT_EQ(etat, 8);
    IPtr<IResultat> r = s->Resultat(QStringLiteral("au loin"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("au loin"));
    try {
        // The server's exception must be raised again at the caller with its message; the catch
        // takes the base class, so the exact class is not checked.
        s->Lever(QStringLiteral("levée au serveur"));
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("levée au serveur"));
    }
    // Asking again returns the same list without another call to the server.
    EXPECT_EQ(serveur->GetListeProxies(), liste);
    EXPECT_EQ(gestion->Appels, 1);
}

TEST_F(InvocationDistante, DisconnectionDropsTheListAndItIsLoadedAgain)
{
    // Loads the list once, so the count of 2 at the end means one reload.
    ASSERT_TRUE(serveur->GetListeProxies());
    TEvenementIdentConnexionAttribue ident;
    banc.Client->Gestionnaire.Invocateur<TEvenementIdentConnexionAttribue>()->GetInvocateur(ident);
    // The test raises the event itself through the client's invoker. With 3 as first argument the
    // identifier stays 0; with 0 it is taken up and becomes 55.
    ident(3, 99);
    EXPECT_EQ(serveur->GetIdentConnexion(), 0);
    ident(0, 55);
    EXPECT_EQ(serveur->GetIdentConnexion(), 55);

    TEvenementDeconnexionServeur deconnexion;
    banc.Client->Gestionnaire.Invocateur<TEvenementDeconnexionServeur>()->GetInvocateur(deconnexion);
    deconnexion(false, 1, 2);
    EXPECT_EQ(serveur->GetIdentConnexion(), 0);
    // Looking a list up by identifier doesn't load it, so null here proves that the disconnection
    // dropped it. GetListeProxies on the next line does load.
    EXPECT_EQ(serveur->GetListeProxiesParIdentifiant(TGUID{}), nullptr);
    ASSERT_TRUE(serveur->GetListeProxies());
    EXPECT_EQ(gestion->Appels, 2);
}

TEST_F(InvocationDistante, NoListWhenTheServerCannotBeReachedOrRefuses)
{
    // The server-side interlocutor has no list: the load raises there, and
    // comes back as no list here.
    cote->SetListeProxies(nullptr);
    // The failure to load gives the caller null, not an exception.
    EXPECT_EQ(serveur->GetListeProxies(), nullptr);
    banc.Client->Transport.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    EXPECT_FALSE(serveur->EstConnecte());
    EXPECT_EQ(serveur->GetListeProxies(), nullptr);
}

TEST_F(InvocationDistante, CallOnAClosedConnectionIsAnError)
{
    ASSERT_TRUE(serveur->GetListeProxies());
    // The service is obtained while the connection is open, so what fails afterwards is the call
    // itself and not the lookup.
    IPtr<IServiceEssai> s = Query<IServiceEssai>(serveur->GetListeProxies()->GetService(IServiceEssai::IID));
    banc.Client->Transport.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    try {
        s->Additionner(1, 2);
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        // The same message as for an order on a closed connection, but thrown: Additionner returns
        // an integer and has no result object to carry an error.
        EXPECT_EQ(e.Message(), QStringLiteral("Tentative d'envoi sur connexion close"));
    }
}

TEST_F(ServicesInvocables, NotificationProxiesAreTiedToMulticastInvokers)
{
    // apiInvocateurDelencheProxy: a local event goes to the peer.
    IPtr<TInvocateurEnregistreur> versPair(New<TInvocateurEnregistreur>());
    IPtr<TProxyGeneriqueServiceInvocable> sortant(
        New<TProxyGeneriqueServiceInvocable>(InfoService<INotifEssai>().get(), true, 0xFFFFFFFFu));
    sortant->SetInvocateur(versPair.get());
    // apiProxyDelencheInvocateur: a call from the peer reaches local subscribers.
    auto entrant = Proxy(InfoService<INotifEssai>());
    {
        // The manager lives in this inner scope, so that its destruction comes before the last
        // check on entrant.
        TGestionnaireInvocateursMultiplesCS g;
        g.AjouterProxy(sortant.get(), TypeAssocProxyInvocateurMultiple::apiInvocateurDelencheProxy);
        IPtr<INotifEssai> evenement;
        g.Invocateur<INotifEssai>()->GetInvocateur(evenement);
        // Signaler is noted as method 3 with the asynchronous flag at 1, and the 4 as 04000000.
        evenement->Signaler(4);
        EXPECT_EQ(versPair->Appels, QStringList{QStringLiteral("{7C2D9E14-3B6A-4F81-9E05-1A2B3C4D5E6F} 3 1 0 04000000")});

        g.ViderListeProxies();
        // The event can still be raised once the proxies are gone, but it no longer reaches the
        // peer: the count stays at 1.
        evenement->Signaler(5);
        EXPECT_EQ(versPair->Appels.size(), 1);

        IPtr<TNotifEssai> abonne(New<TNotifEssai>());
        g.Invocateur<INotifEssai>()->Ajouter(IPtr<INotifEssai>(abonne.get()));
        g.AjouterProxy(entrant.get(), TypeAssocProxyInvocateurMultiple::apiProxyDelencheInvocateur);
        QByteArray reponse;
        // Plays the part of the peer: the call is found by service identifier, passes through
        // entrant and ends at the subscriber as 12. Signaler has no outputs, so the answer stays
        // empty.
        g.InvoquerViaProxy(INotifEssai::IID, 3, reponse, {}, Entier(12), nullptr);
        EXPECT_EQ(abonne->Recus, QList<int32_t>{12});
        EXPECT_TRUE(reponse.isEmpty());
    }
    // The manager's end unties the proxy.
    IPtr<IInterface> implementation;
    // AjouterProxy had made the manager's invoker the implementation of entrant. It must be gone
    // with the manager, or a later call would reach an object that no longer serves.
    entrant->GetImplementation(implementation);
    EXPECT_FALSE(implementation);
}

} // namespace
} // namespace sorv::essai
