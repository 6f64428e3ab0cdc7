// What a peer answers about its services and to a synchronous order: the
// proxy list it offers (read by ChargerProxies: each travelling proxy, its
// description compared with the local one, the annex-data manager, the
// notification proxies), and an order's answer read back into the order
// that waits for it (or the exception order that came in its place).
//
// The first byte chooses: 0 the proxy list; 1 an answer, byte 1 naming the
// waiting order's class (from OrdresAttente); the rest is the peer's bytes.
#include "core/object/MetaInfo.h"
#include "core/object/Serialisation.h"
#include "fuzz/FuzzCommun.h"
#include "net/link/OrdresModificationBaseUtilisateurs.h"
#include "net/orders/EchangeOrdresReseau.h"
#include "net/orders/ServicesInvocablesReseau.h"
#include "net/wire/IPAddress.h"

using namespace sorv;

namespace {

// Answers every call with the bytes of the run.
class TInvocateurFuzz : public TObjetInterfacable, public virtual IInvocateurService {
    SORV_CLASSE(TInvocateurFuzz, TObjetInterfacable)
    SORV_INTERFACES(IInvocateurService)
    TInvocateurFuzz() : TObjetInterfacable(true) {}
    void Invoquer(const TGUID&, int32_t, QByteArray& AReponse, bool, int32_t, const QByteArray&) override
    {
        AReponse = Reponse;
    }
    uint32_t GetTypeDeClient() override { return 0x7FFFFFFF; }
    int32_t Reserve() override { return 0; }
    int32_t GetAutorisationsAjoutees() override { return 0; }
    void SetAutorisationsAjoutees(int32_t) override {}
    void GetContexte(IPtr<IContexteSerialisation>& AContexte) override { AContexte = nullptr; }
    void GetGestionDonneesAnnexes(IPtr<IGestionDonneesAnnexes>& AGestion) override { AGestion = Gestion; }
    void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) override { Gestion = AGestion; }
    QByteArray Reponse;
    IPtr<IGestionDonneesAnnexes> Gestion;
};

} // namespace

SORV_DEFINIR_CLASSE(TInvocateurFuzz, TObjetInterfacable, nullptr, nullptr)

namespace {

// The orders whose answer is awaited; the seed maker writes their answers
// in this order.
const char* const OrdresAttente[] = {
    "TOrdreInvocationService",
    "TOrdreModificationProfilServeur",
    "TOrdreModificationUtilisateur",
    "TOrdreModificationGroupeUtilisateurs",
    "TOrdreModificationAffectationUtilisateur",
    "TNotificationsReseau",
    "TOrdreDeclencherException",
};

TOrdreReseau* CreerOrdre(const QString& ANom)
{
    TObject* o = nullptr;
    {
        VerrouMetaInfo verrou;
        IPtr<IInstanciateurObjetSerialisable> inst =
            Query<IInstanciateurObjetSerialisable>(TSingletonMetaInfo::GetMetaInfoParNom(ANom));
        o = inst ? inst->CreerObjet(false) : nullptr;
    }
    auto* ordre = dynamic_cast<TOrdreReseau*>(o);
    if (!ordre)
        abort();
    return ordre;
}

bool Initialiser()
{
    RegisterCoreTypes();
    RegisterNetTypes();
    RegisterOrdresReseauTypes();
    RegisterOrdresBaseUtilisateursTypes();
    // The local descriptions a travelling proxy is compared with.
    (void)InfoService<IServiceGestionProxies>();
    (void)InfoService<fuzz::IServiceFuzz>();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool pret = Initialiser();
    (void)pret;
    if (size < 2)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    try {
        if (data[0] % 2 == 0) {
            IPtr<TInvocateurFuzz> invocateur(New<TInvocateurFuzz>());
            invocateur->Reponse = octets;
            TListeProxiesServicesInvocables liste;
            TGestionnaireInvocateursMultiplesCS gestionnaire;
            ChargerProxies(&liste, invocateur.get(), &gestionnaire);
            for (const IPtr<IInterface>& p : liste.TableauProxies(0xFFFFFFFF))
                (void)ProxyDe(p);
            gestionnaire.ViderListeProxies();
        } else {
            const QString nom = QString::fromLatin1(OrdresAttente[data[1] % std::size(OrdresAttente)]);
            OrdrePossede ordre(CreerOrdre(nom));
            IPtr<IResultat> resultat;
            TEchangeOrdresReseau::LireReponse(ordre.get(), octets, resultat);
            if (resultat)
                (void)resultat->GetMessage();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
