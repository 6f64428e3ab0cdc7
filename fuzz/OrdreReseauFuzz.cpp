// Orders as a peer sends them: requests and answers read back into order
// objects, received orders processed through the exchange (an invocation
// order replayed on a local service), and remote-invocation argument bytes
// replayed directly. Every failure must be a clean exception.
//
// The first byte chooses: 0 a request, 1 an answer, 2 a received order
// (byte 1 its header's class: 0 the invocation order, 1 the exception order,
// 2 the notifications), 3 argument bytes for method byte 1 of the service.
#include "core/invoke/ServiceInvocable.h"
#include "net/link/OrdresModificationBaseUtilisateurs.h"
#include "net/orders/EchangeOrdresReseau.h"
#include "net/orders/Interlocuteurs.h"
#include "net/orders/NotificationsReseau.h"
#include "store/netbase/CommandeModification.h"
#include "store/users/GestionBaseUtilisateurs.h"

using namespace sorv;

namespace {
using TEntiersFuzz = std::vector<int32_t>;

#define IServiceFuzz_METHODES(M)                                                                  \
    M(int32_t, Calculer, (int32_t, A), (const QString&, B))                                       \
    M(void, Echanger, (Sortie<int32_t>, AEtat), (QString&, ATexte), (IPtr<IResultat>&, AResultat)) \
    M(int32_t, Somme, (const TEntiersFuzz&, AValeurs))                                            \
    M(double, Reel, (double, A), (int64_t, B))
SORV_SERVICE_INVOCABLE(IServiceFuzz, "{5E3A1C7B-2D4F-4B69-8E10-9C7D6B5A4F32}", IServiceFuzz_METHODES)

class TServiceFuzz : public TObjetInterfacable, public virtual IServiceFuzz {
    SORV_CLASSE(TServiceFuzz, TObjetInterfacable)
    SORV_INTERFACES(IServiceFuzz)
    TServiceFuzz() : TObjetInterfacable(true) {}
    int32_t Calculer(int32_t A, const QString& B) override { return A ^ int32_t(B.size()); }
    void Echanger(Sortie<int32_t> AEtat, QString& ATexte, IPtr<IResultat>& AResultat) override
    {
        AEtat = int32_t(ATexte.size());
        ATexte = ATexte.left(8);
        if (AResultat)
            AResultat->GetMessage();
    }
    int32_t Somme(const TEntiersFuzz& AValeurs) override
    {
        uint32_t s = 0;
        for (int32_t v : AValeurs)
            s += uint32_t(v);
        return int32_t(s);
    }
    double Reel(double A, int64_t B) override { return A + double(B); }
};

} // namespace

SORV_DEFINIR_CLASSE(TServiceFuzz, TObjetInterfacable, nullptr, nullptr)

namespace {
struct TBanc {
    TBanc()
    {
        RegisterCoreTypes();
        RegisterOrdresReseauTypes();
        // The users-base replication orders are read by name like any other.
        RegisterOrdresBaseUtilisateursTypes();
        // Notifications are applied to the relay's users base, whose
        // context the interlocutor carries.
        RegisterStoreTypes();
        RegisterNetBaseTypes();
        Gestion = EnregistrerGestionBaseUtilisateursRelais(nullptr);
        Contexte = Gestion->GetNetBase()->ContexteSerialisation();
        Proxy = New<TProxyGeneriqueServiceInvocable>(InfoService<IServiceFuzz>().get(), false, 0xFFFFFFFFu);
        Proxy->SetImplementation(static_cast<IServiceFuzz*>(New<TServiceFuzz>()));
        auto liste = std::make_unique<TListeProxiesServicesInvocables>(TGUID{});
        liste->AjouterProxy(Proxy.get());
        auto* i = New<TInterlocuteurClientUnique>(16, 1, 1, nullptr);
        i->SetListeProxies(std::move(liste));
        i->SetContexte(Contexte);
        Interlocuteur = i;
        Echange.SetTrouverInterlocuteur([this](int32_t id) {
            return id == 16 ? Interlocuteur : IPtr<IInterlocuteur>();
        });
    }
    IPtr<TProxyGeneriqueServiceInvocable> Proxy;
    IPtr<IGestionNetBaseUtilisateurs> Gestion;
    IContexteSerialisation* Contexte = nullptr;
    IPtr<IInterlocuteur> Interlocuteur;
    TEchangeOrdresReseau Echange{false};
};

TBanc& Banc()
{
    static TBanc* b = new TBanc;
    return *b;
}

void LireEtTraiter(const QByteArray& octets, TClasseFormat format, bool reponse)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(octets), true));
    f->SetContexte(Banc().Contexte);
    OrdrePossede o(LireOrdreReseau(f.get(), format));
    o->FInterlocuteur = Banc().Interlocuteur;
    IPtr<IResultat> r;
    if (reponse)
        o->TraiterReponse(r);
    else
        o->TraiterLocalement(r);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBanc& banc = Banc();
    if (size < 2)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    try {
        switch (data[0] % 4) {
        case 0:
            LireEtTraiter(octets, TFSModeRequete::Format(), false);
            break;
        case 1:
            LireEtTraiter(octets, TFSModeReponse::Format(), true);
            break;
        case 2: {
            static const char* const noms[] = {"TOrdreInvocationService", "TOrdreDeclencherException",
                                               "TNotificationsReseau", "TErreur"};
            banc.Echange.ExecuterOrdreReseau(1, {1, TypeGenreEchange::GE_Unique},
                                             QString::fromLatin1(noms[data[1] % 4]), 0, 16, octets);
            break;
        }
        default: {
            QByteArray reponse;
            banc.Proxy->ExecuterLocalement(int32_t(int8_t(data[1])), banc.Contexte, reponse, octets);
            break;
        }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
