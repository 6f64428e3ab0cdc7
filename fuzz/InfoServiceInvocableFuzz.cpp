// Reads what a peer sends about a service: its description, checked against
// the local descriptions (first byte 0), or the arguments of a call to one
// of a local service's methods (first byte n: method n - 1), each read into
// its container and written back. Every failure must be a clean exception.
#include "core/invoke/InfoServiceInvocable.h"
#include "core/object/Resultat.h"
#include "fuzz/FuzzCommun.h"

using namespace sorv;

namespace {

void LireDescription(IFormatter* f)
{
    IPtr<IInfoServiceInvocable> i = NouvelleInfoServiceInvocable();
    i->Deserialiser(f, TFSComplet::Format());
    i->SansSortie(true);
    TRegistreServicesInvocables::Accepter(i.get());
}

void LireArguments(TInfoMethodeServiceInvocable* AMethode, IFormatter* f, bool ASurPlace)
{
    auto* sortie = new TMemoryStream;
    Possede<TBinaryFormatter> ecriture(New<TBinaryFormatter>(sortie, true));
    for (int32_t n = 0; n < AMethode->GetNombreParametres(); ++n) {
        TInfoParametreServiceInvocable* p = AMethode->GetIEmeInfoParametre(n);
        TConteneurParametre* c = p->CreerConteneurEx();
        try {
            p->FormateurVersConteneurEx(c, f, ASurPlace);
            p->ConteneurVersFormateurEx(c, ecriture.get(), ASurPlace);
        } catch (...) {
            p->DetruireConteneurEx(c, true);
            throw;
        }
        p->DetruireConteneurEx(c, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<TInfoMethodeServiceInvocable*> methodes = [] {
        RegisterCoreTypes();
        return fuzz::MethodesAppel();
    }();
    if (size == 0)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (int surPlace = 0; surPlace < 2; ++surPlace) {
        TMemoryStream flux(octets);
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux, false, uint8_t(1)));
        try {
            if (data[0] == fuzz::LecteurDescription) {
                LireDescription(f.get());
                break;
            }
            LireArguments(methodes[(data[0] - 1u) % methodes.size()], f.get(), surPlace != 0);
        } catch (const Exception&) {
        }
    }
    return 0;
}
