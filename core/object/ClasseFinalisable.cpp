#include "core/object/ClasseFinalisable.h"
#include "core/object/ExceptionIgnoree.h"

#include <cstdlib>
#include <vector>

namespace sorv {

namespace {
std::vector<TClasseFinalisable::Finaliseur>& Liste()
{
    // Leaked on purpose: finalisers may run from atexit after statics die.
    static auto* l = new std::vector<TClasseFinalisable::Finaliseur>;
    return *l;
}
} // namespace

void TClasseFinalisable::Enregistrer(Finaliseur f)
{
    InscrireALaSortie();
    Liste().push_back(f);
}

void TClasseFinalisable::InscrireALaSortie()
{
    // Every installation runs; once the list is empty the later ones do
    // nothing.
    std::atexit(&TClasseFinalisable::FinaliserTout);
}

std::size_t TClasseFinalisable::NombreEnregistres()
{
    return Liste().size();
}

void TClasseFinalisable::FinaliserTout()
{
    auto& liste = Liste();
    int croissances = 0;
    while (!liste.empty()) {
        Finaliseur f = liste.back();
        liste.pop_back();
        const std::size_t apres = liste.size();
        try {
            f();
        } catch (...) {
            // One finaliser's failure does not stop the others at exit.
            SignalerExceptionIgnoree("finaliser at exit");
        }
        if (liste.size() > apres && ++croissances > 100)
            break;
    }
    liste.clear();
}

} // namespace sorv
