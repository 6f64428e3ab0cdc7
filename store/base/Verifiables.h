#pragma once
// Self-checks registered per thread and run when the message queue is empty;
// their failures are gathered and reported through the service's error event.

#include "core/services/ServiceKorvane.h"

namespace sorv {

struct IVerifiable : virtual IInterface {
    SORV_IID(IInterface, "{8DA79C1D-901D-4D7B-A53C-B7C615F57A0A}")
    // Always called with a null context.
    virtual void Verifier(IInterface* AContexte, IPtr<IResultat>& AResultat) = 0;
};

// The per-thread lists, the calling thread's one cached in a thread-local slot.
class TStockageVerifiablesParThread : public TStockageInterfacesParThread {
    SORV_CLASSE(TStockageVerifiablesParThread, TStockageInterfacesParThread)

    using TStockageInterfacesParThread::TStockageInterfacesParThread;
    ~TStockageVerifiablesParThread() override;

    TObject* GetDonnees() override;
    // Set once any storage of this kind has been destroyed: the thread-local
    // caches may then point into freed lists and are no longer used.
    static bool StockageDetruit();
};

class TServiceVerifiables : public TServiceInterfaces {
    SORV_CLASSE(TServiceVerifiables, TServiceInterfaces)

    using TServiceInterfaces::TServiceInterfaces;

    // Only interfaces that support IVerifiable are accepted.
    bool Ajouter(IInterface* AInterface) override;
    bool Enlever(IInterface* AInterface) override;

protected:
    void ExecuterService(IPtr<IErreur>& AErreur) override;
};

class TSingletonVerifiables : public TSingletonServiceInterfaces<TSingletonVerifiables> {
public:
    // Creates the service on request, registers it among the application
    // services (first priority, run when the queue is empty) and its finaliser.
    static IPtr<IServiceKorvane> GetService(bool ACreer);
    static TInvocateurSurErreurService& GetSurErreurService();
    // Removes the service from the application services and frees it.
    static void Finaliser();

private:
    static TServiceVerifiables* FService;
};

} // namespace sorv
