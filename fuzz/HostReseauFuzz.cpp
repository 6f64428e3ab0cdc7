// Reads arbitrary bytes as a client and as a server host record, in every
// size the conversion knows: a record (or a refusal) whose texts read back
// or raise Exception, never a crash; a server record kept through the
// 109-byte layout keeps its port, versions and profile ident.
#include "net/wire/OrdresReseau.h"

#include <cstdlib>

using namespace sorv;

namespace {

template <class TChaine>
void LireTexte(const TChaine& AChaine)
{
    try {
        (void)QString(AChaine);
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > TailleHostMax)
        return 0;
    const auto n = uint32_t(size);
    TypeEnvoiHostClient client;
    const TypeProduitKorvane produit = size ? TypeProduitKorvane(data[0] % 5) : TypeProduitKorvane::RVK_SORV;
    if (ConvertirHostClient(data, n, produit, client)) {
        LireTexte(client.Host);
        LireTexte(client.Version.Get().NomApplication);
    }
    const TypeEnvoiHostServeur serveur = ConvertirHostServeur(data, n);
    LireTexte(serveur.NomFichier);
    LireTexte(serveur.Host);
    LireTexte(serveur.IdentifiantBase);
    LireTexte(serveur.VersionBase.Get().NomApplication);

    const QByteArray ancien = HostServeurAncienFormat(serveur);
    const TypeEnvoiHostServeur relu = ConvertirHostServeur(ancien.constData(), uint32_t(ancien.size()));
    const TypeNetVersion v = serveur.VersionBase.Get();
    const TypeNetVersion w = relu.VersionBase.Get();
    if (relu.PortTCP != serveur.PortTCP || relu.IdentProfilServeur != serveur.IdentProfilServeur
        || w.NoVersion != v.NoVersion || w.NoSousVersion != v.NoSousVersion || w.NoRelease != v.NoRelease
        || w.NoSousRelease != v.NoSousRelease)
        std::abort();
    return 0;
}
