// Reads arbitrary bytes as a command stream and replays it, in loading and
// in live mode: applied commands, reported failures or a clean exception.
#include "fuzz/NetBaseFuzzCommun.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TBaseFuzz* b = new TBaseFuzz;
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int chargement = 0; chargement < 2; ++chargement) {
        b->baseXi->GetTableFromIndex(0)->Vider();
        if (chargement)
            b->base->Inclure(EtatNetBase::Lecture);
        else
            b->base->Exclure(EtatNetBase::Lecture);
        IPtr<IResultat> r;
        try {
            b->base->LectureEcritureCommandes()->LireCommandes(octets, r);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
