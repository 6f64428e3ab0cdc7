/*
 * Exercises services that are registered by kind and priority and run in rounds by Invoquer, then
 * services that hold a list of interfaces, and last a storage with one list per thread. The
 * fixture's services append their name to a shared trace, so the order of the runs can be compared
 * as a list. Registration is static and outlives a test, so the fixture has to remove its services
 * before it frees them. The storage tests count freed lists in a global that each of them resets
 * first.
 */
#include "core/services/ServiceKorvane.h"

#include <thread>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

class TServiceTrace : public TServiceKorvane {
    SORV_CLASSE(TServiceTrace, TServiceKorvane)
    TServiceTrace(const QString& nom, QStringList* trace) : TServiceKorvane(nom, nullptr), FTrace(trace) {}
    // Optional body of the service, which lets a test choose the work, or change it between
    // rounds, without another class.
    std::function<void(IPtr<IErreur>&)> travail;

protected:
    void ExecuterService(IPtr<IErreur>& AErreur) override
    {
        // Recorded before the work starts, so a run that fails still leaves its name.
        FTrace->append(GetNom());
        if (travail)
            travail(AErreur);
    }
    QStringList* FTrace;
};
SORV_DEFINIR_CLASSE(TServiceTrace, TServiceKorvane, nullptr, nullptr)

using SA = TServicesApplication;
using G = TypeGenreService;
using P = TypePriorite;

class Services : public ::testing::Test {
protected:
    // Keeps the service for TearDown, so a test must not free what it gets from here.
    TServiceTrace* Creer(const char* nom)
    {
        auto* s = New<TServiceTrace>(QString::fromLatin1(nom), &trace);
        services.append(s);
        return s;
    }
    void TearDown() override
    {
        for (TServiceTrace* s : services) {
            // Has to come before Free, or the static lists would keep a pointer to a freed
            // service. For a service the test already removed, it just returns false.
            SA::Enlever(s);
            s->Free();
        }
    }
    QStringList trace;
    QList<TServiceTrace*> services;
};

TEST_F(Services, ParGenreEtPriorite)
{
    // The priorities arrive as 3, 1, 2, 1 and run from PS_1 upwards. Equal priorities keep the
    // order of adding, so a1 runs before a1bis; inactif also has PS_1 but is skipped.
    SA::Ajouter(Creer("c3"), G::S_Defaut, P::PS_3, true);
    SA::Ajouter(Creer("a1"), G::S_Defaut, P::PS_1, true);
    SA::Ajouter(Creer("b2"), G::S_Defaut, P::PS_2, true);
    SA::Ajouter(Creer("a1bis"), G::S_Defaut, P::PS_1, true);
    SA::Ajouter(Creer("idle"), G::S_OnIdle, P::PS_1, true);
    SA::Ajouter(Creer("inactif"), G::S_Defaut, P::PS_1, false);
    EXPECT_TRUE(SA::Invoquer(G::S_Defaut));
    EXPECT_EQ(trace, (QStringList{"a1", "a1bis", "b2", "c3"}));
    trace.clear();
    EXPECT_TRUE(SA::Invoquer(G::S_OnIdle));
    EXPECT_EQ(trace, QStringList{"idle"});
}

TEST_F(Services, AjoutDeuxFoisDeplace)
{
    TServiceTrace* s = Creer("s");
    EXPECT_TRUE(SA::Ajouter(s, G::S_Defaut, P::PS_1, true));
    // False means the service was already registered, yet the call still moves it to S_OnIdle. It
    // also stays active in spite of the false passed here, since the S_OnIdle round below runs it.
    EXPECT_FALSE(SA::Ajouter(s, G::S_OnIdle, P::PS_2, false));
    SA::Invoquer(G::S_Defaut);
    EXPECT_TRUE(trace.isEmpty());
    SA::Invoquer(G::S_OnIdle);
    EXPECT_EQ(trace, QStringList{"s"});
    EXPECT_TRUE(SA::Enlever(s));
    EXPECT_FALSE(SA::Enlever(s));
}

TEST_F(Services, UneSeuleFoisParActivation)
{
    TServiceTrace* s = Creer("unique");
    s->SetInvoquerUneSeuleFois(true);
    SA::Ajouter(s, G::S_Defaut, P::PS_1, true);
    SA::Invoquer(G::S_Defaut);
    SA::Invoquer(G::S_Defaut);
    EXPECT_EQ(trace, QStringList{"unique"});
    // The single run works by clearing the active flag and not by unregistering, so setting the
    // flag again allows one more run.
    EXPECT_FALSE(s->GetServiceActif());
    s->SetServiceActif(true);
    SA::Invoquer(G::S_Defaut);
    EXPECT_EQ(trace.size(), 2);
}

TEST_F(Services, ArreterLaisseInscrit)
{
    TServiceTrace* s = Creer("s");
    SA::Ajouter(s, G::S_Defaut, P::PS_2, true);
    SA::Arreter();
    // Arreter acts on the same flag that a round looks at, which is why the next one leaves the
    // trace empty.
    EXPECT_FALSE(s->GetServiceActif());
    SA::Invoquer(G::S_Defaut);
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_TRUE(SA::Enlever(s)); // still registered
}

TEST_F(Services, ReentranceRefuseeEtErreursSignalees)
{
    TServiceTrace* s = Creer("s");
    SA::Ajouter(s, G::S_OnIdle, P::PS_1, true);
    // Starts as true so that the check fails if the nested call is never made.
    bool reentrant = true;
    QStringList erreurs;
    s->SurErreurService().Ajouter(this, [&](IErreur* e) { erreurs.append(e->GetMessage()); });
    s->travail = [&](IPtr<IErreur>& e) {
        // The service is already running here, so the nested call must be refused; otherwise it
        // would enter this function again without end.
        reentrant = s->Invoquer();
        // An error handed back this way reaches the SurErreurService handlers, and the round still
        // returns true.
        e = Query<IErreur>(NouvelleErreur("échec du travail"));
    };
    EXPECT_TRUE(SA::Invoquer(G::S_OnIdle));
    EXPECT_FALSE(reentrant);
    EXPECT_EQ(erreurs, QStringList{QStringLiteral("échec du travail")});

    // An exception leaves the service ready to run again.
    s->travail = [](IPtr<IErreur>&) { throw EAbort("arrêt"); };
    // A thrown exception passes through Invoquer to the caller. The running flag must be cleared
    // on the way, or later calls would be refused as re-entrant.
    EXPECT_THROW(SA::Invoquer(G::S_OnIdle), EAbort);
    EXPECT_FALSE(s->EnCours());
}

TEST(ServicesSansListes, EnleverAvantToutAjout)
{
    // Runs in its own process under CTest: the lists do not exist yet.
    class TSvc : public TServiceKorvane {
    public:
        TSvc() : TServiceKorvane("x", nullptr) {}
        void ExecuterService(IPtr<IErreur>&) override {}
    };
    TSvc* s = New<TSvc>();
    EXPECT_FALSE(TServicesApplication::Enlever(s));
    s->Free();
}

// ------------------------------------------------------ interface services

class TObjetCompte : public TObjetInterfacable {
    SORV_CLASSE(TObjetCompte, TObjetInterfacable)
    TObjetCompte() : TObjetInterfacable(true) {}
};
SORV_DEFINIR_CLASSE(TObjetCompte, TObjetInterfacable, nullptr, nullptr)

TEST(ServiceInterfaces, AjouterEnlever)
{
    TServiceInterfaces* s = New<TServiceInterfaces>("liste");
    IPtr<IInterface> x(static_cast<IAvecConteneur*>(New<TObjetCompte>()));
    EXPECT_TRUE(s->Ajouter(x.get()));
    // An interface is held once: the second call is refused and the count stays at 1.
    EXPECT_FALSE(s->Ajouter(x.get()));
    EXPECT_EQ(s->GetListeInterfaces().Count(), 1);
    EXPECT_TRUE(s->Enlever(x.get()));
    EXPECT_FALSE(s->Enlever(x.get()));
    // Added again so that the list holds a reference at the moment the service is freed.
    s->Ajouter(x.get());
    s->Free(); // frees its own storage and the list's reference
    // _AddRef returns the new count: 1 for x and 1 for this probe make 2, so the list has given up
    // its reference. The _Release takes the probe back.
    EXPECT_EQ(x->_AddRef(), 2);
    x->_Release();
}

struct SingletonTest : TSingletonServiceInterfaces<SingletonTest> {
    static inline TServiceInterfaces* service = nullptr;
    // With ACreer false and no service yet, the result is an empty reference, and the base's
    // static calls have to cope with that.
    static IPtr<IServiceKorvane> GetService(bool ACreer)
    {
        if (!service && ACreer)
            service = New<TServiceInterfaces>("TSingletonTest");
        return IPtr<IServiceKorvane>(service);
    }
    static void Liberer()
    {
        if (service)
            service->Free();
        // Lets a later request create a new service instead of handing out the freed one.
        service = nullptr;
    }
};

TEST(SingletonService, CreationALaDemandeSeulement)
{
    EXPECT_FALSE(SingletonTest::GetServiceActif());
    // Setting a flag to false on a missing service changes nothing, as the getter reports false
    // anyway, so there is no need to create one.
    SingletonTest::SetServiceActif(false);
    EXPECT_FALSE(SingletonTest::GetInvoquerUneSeuleFois());
    SingletonTest::SetInvoquerUneSeuleFois(false);
    IPtr<IInterface> x(static_cast<IAvecConteneur*>(New<TObjetCompte>()));
    EXPECT_FALSE(SingletonTest::Enlever(x.get()));
    EXPECT_EQ(SingletonTest::service, nullptr);

    // The first call here that has something to store, and so the first to create the service.
    EXPECT_TRUE(SingletonTest::Ajouter(x.get()));
    ASSERT_NE(SingletonTest::service, nullptr);
    EXPECT_EQ(SingletonTest::GetNom(), QStringLiteral("TSingletonTest"));
    SingletonTest::SetServiceActif(true);
    EXPECT_TRUE(SingletonTest::GetServiceActif());
    EXPECT_TRUE(SingletonTest::Enlever(x.get()));
    SingletonTest::Liberer();
}

// ------------------------------------------------------- per-thread storage

int gListesLiberees = 0;

class TStockageCompte : public TStockageInterfacesParThread {
public:
    // Frees the lists here because, once the base destructor runs, virtual calls no longer reach
    // this class and the lists would go uncounted.
    ~TStockageCompte() override { LibererTout(); }

protected:
    void LibererDonnees(TObject* ADonnees, bool AThreadCourant, bool AThreadTermine) override
    {
        ++gListesLiberees;
        TStockageInterfacesParThread::LibererDonnees(ADonnees, AThreadCourant, AThreadTermine);
    }
};

TEST(StockageParThread, UneListeParThreadLibereeALaFinDuThread)
{
    gListesLiberees = 0;
    auto* stockage = new TStockageCompte;
    TObject* principale = stockage->GetDonnees();
    // The first call creates the thread's list and later calls from that thread return the same
    // one.
    EXPECT_EQ(stockage->GetDonnees(), principale);
    EXPECT_NE(dynamic_cast<TInterfaceList*>(principale), nullptr);

    TObject* autre = nullptr;
    IPtr<IInterface> x(static_cast<IAvecConteneur*>(New<TObjetCompte>()));
    // join() returns once the thread is gone, its thread-local clean-up done.
    std::thread t([&] {
        autre = stockage->GetDonnees();
        static_cast<TInterfaceList*>(autre)->Add(x.get());
    });
    t.join();
    EXPECT_NE(autre, principale);
    // The ended thread still counts until a clean-up: the main thread and t make 2.
    EXPECT_EQ(stockage->NombreThreads(), 2);

    // The ended thread's list goes at the next clean-up, with its references.
    stockage->Nettoyer();
    EXPECT_EQ(stockage->NombreThreads(), 1);
    EXPECT_EQ(gListesLiberees, 1);
    EXPECT_EQ(x->_AddRef(), 2);
    x->_Release();
    EXPECT_EQ(stockage->GetDonnees(), principale);

    delete stockage;
    // One list went in the clean-up, and the main thread's goes with the storage.
    EXPECT_EQ(gListesLiberees, 2);
}

TEST(StockageParThread, ServiceNettoieAvantChaqueTour)
{
    gListesLiberees = 0;
    auto* stockage = new TStockageCompte;
    // With no owner, the storage is not freed along with the service. The test deletes it, after
    // the service that uses it.
    stockage->SetProprietaire(nullptr);
    TServiceInterfaces* s = New<TServiceInterfaces>("par thread", stockage);
    std::thread t([&] { stockage->GetDonnees(); });
    t.join();
    // The round cleans up by itself: the list left by the ended thread is freed without a call to
    // Nettoyer here.
    EXPECT_TRUE(s->Invoquer());
    EXPECT_EQ(gListesLiberees, 1);
    s->Free();
    delete stockage; // not owned by the service
}

} // namespace
