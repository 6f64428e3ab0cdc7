/*
 * Packs the user count, initialiser count and two flags into one atomic word, so that the first
 * thread to enter builds the mutex and the last to leave after finalisation destroys it.
 */
#include "core/object/SectionCritiqueGlobale.h"

#include <new>
#include <thread>

namespace sorv {

void TSectionCritiqueGlobale::Entrer()
{
    FEtat.fetch_add(1);
    while (!(FEtat.load() & Initialise)) {
        const uint32_t avant = FEtat.fetch_add(UnInitialisant);
        // The first initialiser builds; later ones yield and look again.
        if ((avant & MasqueInitialisants) == 0 && !(avant & Initialise)) {
            new (FSection) std::recursive_mutex;
            FInitialisations.fetch_add(1);
            FEtat.fetch_add(Initialise);
        } else {
            std::this_thread::yield();
        }
        FEtat.fetch_sub(UnInitialisant);
    }
    Section().lock();
}

void TSectionCritiqueGlobale::Sortir()
{
    Section().unlock();
    FEtat.fetch_sub(1);
    uint32_t attendu = Initialise | FinalisationDemandee;
    // Succeeds only at 0xC0000000: initialised, finalisation asked, nobody inside. The new value,
    // 0x80100000, counts as an initialiser, so newcomers wait until the destructor ends.
    if (FEtat.compare_exchange_strong(attendu, FinalisationDemandee | UnInitialisant)) {
        Section().~recursive_mutex();
        FEtat.fetch_sub(UnInitialisant);
    }
}

void TSectionCritiqueGlobale::Finaliser()
{
    bool attendu = false;
    if (FFinalise.compare_exchange_strong(attendu, true))
        FEtat.fetch_add(FinalisationDemandee);
}

TSectionCritiqueGlobale& SectionCritiqueGlobale()
{
    // Constant-initialised, so usable before and after every other static.
    static constinit TSectionCritiqueGlobale s;
    return s;
}

} // namespace sorv
