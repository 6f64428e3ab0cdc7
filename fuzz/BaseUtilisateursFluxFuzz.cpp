// Reads arbitrary bytes as a users-base answer from the main server: the
// order's answer payload, then the stream as the relay's manager reads it
// (first byte: server profiles only, or the whole base merged into a local
// base that holds a user). A clean refusal or a read, never a crash.
#include "core/object/BinaryFormatter.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"
#include "store/netbase/CommandeModification.h"
#include "store/base/ResultatBase.h"
#include "store/users/GestionBaseUtilisateurs.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool pret = [] {
        RegisterCoreTypes();
        RegisterStoreTypes();
        RegisterNetBaseTypes();
        return true;
    }();
    (void)pret;
    if (size == 0)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 2) {
        OrdrePossede o(New<TCommandeRecupererBaseUtilisateurs>(true));
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(octets), true));
        try {
            o->DeserialiserReponse(f.get(), TFSModeReponse::Format());
        } catch (const std::exception&) {
        }
        return 0;
    }
    IPtr<IGestionNetBaseUtilisateurs> g(New<TGestionBaseUtilisateurs>(
        New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2), QString(), nullptr));
    g->Instancier();
    TypeUtilisateur u;
    g->GetBaseXi()->Utilisateurs()->InitialiserEnregistrement(u);
    u.Nom = QStringLiteral("Local");
    g->GetBaseXi()->Utilisateurs()->CreerAvecIdent(u, 9);
    TMemoryStream flux(octets);
    try {
        g->LireDepuisFlux(&flux, (data[0] & 1) != 0);
    } catch (const std::exception&) {
    }
    return 0;
}
