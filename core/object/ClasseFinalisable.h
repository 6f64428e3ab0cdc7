#pragma once
// Static classes and the process-wide singletons finalised in reverse order
// of their first use.

#include <cstddef>

namespace sorv {

// Root of the classes used only through class-level operations.
class TClasseNonInstanciable {};

// A singleton holder registers its finaliser right after it creates its
// instance; FinaliserTout runs them in reverse order at shut-down.
class TClasseFinalisable : public TClasseNonInstanciable {
public:
    using Finaliseur = void (*)();

    static void Enregistrer(Finaliseur f);
    // Runs the finalisers, last registered first; stops after the 101st
    // growth of the list during the loop. Also installed with atexit.
    static void FinaliserTout();
    // Installs FinaliserTout among the exit handlers once more. A handler
    // runs before the destructors of the statics made before it was
    // installed (Qt's own included): at exit() the finalisers then find
    // them whole. Enregistrer does it; a run loop does it as it starts.
    static void InscrireALaSortie();
    static std::size_t NombreEnregistres();
};

} // namespace sorv
