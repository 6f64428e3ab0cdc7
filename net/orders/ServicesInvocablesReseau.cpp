/*
 * Carries calls on service interfaces to a peer and replays them there. On the calling side the
 * proxy's TConcentrateurServiceInvocable turns the call frame into bytes, and
 * TNetInvocateurService sends them in a TOrdreInvocationService. At the receiver, Traiter finds
 * the proxy list, and the proxy decodes the arguments, calls its implementation and encodes the
 * outputs. Both ends must walk the parameters alike: inputs from first to last, outputs from last
 * to first. ChargerProxies fills a list with the proxies a peer offers, and
 * TGestionnaireInvocateursMultiplesCS ties proxies to multicast invokers.
 */
#include "net/orders/ServicesInvocablesReseau.h"

#include "core/services/DictionnaireExtensions.h"

#include <algorithm>
#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(TProxyServiceInvocable, TObjetSerialisable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TConcentrateurServiceInvocable, TConcentrateurDInterface, nullptr, nullptr)
SORV_DEFINIR_CLASSE_SERIALISABLE(TProxyGeneriqueServiceInvocable, TProxyServiceInvocable)
SORV_DEFINIR_CLASSE(TListeProxiesServicesInvocables, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetInvocateurService, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRequeteReseau, TOrdreReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreInvocationService, TRequeteReseau)

SORV_DEFINIR_CLASSE(TGestionnaireInvocateursMultiplesCS, TGestionnaireInvocateursMultiples, nullptr, nullptr)

namespace {
const QString SServiceNonRecense = QStringLiteral("Service non recensé %s");

// A null format counts as an ordinary one, not as a trace.
bool EstTrace(TClasseFormat AFormat)
{
    return AFormat && AFormat->InheritsFrom(TFSTraceInfoInvocation::Classe());
}

void BlocTexte(IFormatter* f, const QString& nom, const QString& v)
{
    f->BeginWriteBlock(nom);
    f->WriteString(v);
    f->EndWriteBlock();
}

// Where a parameter's value lies in a frame; a result returned in
// registers lies where the frame keeps them.
void* AdresseDansTrame(const TInfoMethodeServiceInvocable* M, int32_t AIndice, TTrameAppel& F)
{
    const TInfoParametreServiceInvocable* p = M->FInfoParametres[AIndice];
    // Parameter 0 stands for the register result when the method is marked so and the parameter's
    // offset is 0; in other cases the address comes from the stack part of the frame.
    if (AIndice == 0 && M->FResultatDansEax && p->FOffset == 0)
        return F.ZoneResultat(p->TailleMemoireEx());
    void* a = p->GetAdresseValeurSurPile(F);
    if (!a)
        throw EInfoServiceInvocable(
            Format(QStringLiteral("Le paramètre %s ne peut pas être placé dans la trame d'appel"), {p->FNom}));
    return a;
}

// One container per parameter, destroyed on every path.
class TConteneurs {
public:
    // ALibererValeurs tells whether the values go with their containers: false on the calling
    // side, where the caller owns them, true where they were decoded from a peer's bytes.
    TConteneurs(const TInfoMethodeServiceInvocable* M, bool ALibererValeurs) : FM(M), FLiberer(ALibererValeurs)
    {
        FConteneurs.assign(std::size_t(M->GetNombreParametres()), nullptr);
        for (int32_t i = 0; i < M->GetNombreParametres(); ++i)
            FConteneurs[std::size_t(i)] = M->FInfoParametres[i]->CreerConteneurEx();
    }
    ~TConteneurs()
    {
        // Empty slots are skipped; each container is destroyed by the parameter description that
        // created it.
        for (int32_t i = 0; i < int32_t(FConteneurs.size()); ++i)
            if (FConteneurs[std::size_t(i)])
                FM->FInfoParametres[i]->DetruireConteneurEx(FConteneurs[std::size_t(i)], FLiberer);
    }
    TConteneurParametre* operator[](int32_t i) const { return FConteneurs[std::size_t(i)]; }

private:
    const TInfoMethodeServiceInvocable* FM;
    bool FLiberer;
    std::vector<TConteneurParametre*> FConteneurs;
};

// The length goes first, then the bytes; an empty array is just a length of 0, which LireOctets
// reads back as empty.
void EcrireOctets(IFormatter* f, const QByteArray& b)
{
    f->WriteInteger(int32_t(b.size()));
    if (!b.isEmpty())
        f->WriteBuffer(b.constData(), int32_t(b.size()));
}

QByteArray LireOctets(IFormatter* f)
{
    int32_t n = 0;
    f->ReadInteger(n);
    // The length comes from the stream, so it is checked before memory is reserved for it. A
    // length of 500 with 20 bytes left raises EReadError, as does a negative one or one above
    // TailleMaximale.
    if (n < 0 || n > TBinaryFormatter::TailleMaximale || (f->GetFlux() && n > f->GetFlux()->Restant()))
        throw EReadError(SReadError);
    // Left uninitialised because ReadBuffer fills the whole array or raises.
    QByteArray b(n, Qt::Uninitialized);
    if (n > 0)
        f->ReadBuffer(b.data(), n);
    return b;
}
} // namespace

IPtr<IProxyServiceInvocable> ProxyDe(const IPtr<IInterface>& AEntree)
{
    return Query<IProxyServiceInvocable>(AEntree.get());
}

// ------------------------------------------------------------------ proxies

// Proxies always free themselves, also those an instantiator makes from a
// stream.
TProxyServiceInvocable::TProxyServiceInvocable(bool) : TObjetSerialisable(true) {}

void TProxyServiceInvocable::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // A trace format gets named blocks in place of the bare GUID and flag. Deserialiser expects
    // the bare form, so a trace is not meant to be read back.
    if (EstTrace(AFormat)) {
        TracerInfoInvocation(AFormatter);
        return;
    }
    AFormatter->WriteGUID(FGuidService);
    AFormatter->WriteBoolean(FAsynchronePossible);
}

void TProxyServiceInvocable::Deserialiser(IFormatter* AFormatter, TClasseFormat)
{
    AFormatter->ReadGUID(FGuidService);
    AFormatter->ReadBoolean(FAsynchronePossible);
}

void TProxyServiceInvocable::TracerInfoInvocation(IFormatter* AFormatter)
{
    BlocTexte(AFormatter, QStringLiteral("Classe"), ClassName());
    AFormatter->BeginWriteBlock(QStringLiteral("Service"));
    AFormatter->WriteGUID(FGuidService);
    AFormatter->EndWriteBlock();
    AFormatter->BeginWriteBlock(QStringLiteral("AsynchronePossible"));
    AFormatter->WriteBoolean(FAsynchronePossible);
    AFormatter->EndWriteBlock();
}

TProxyGeneriqueServiceInvocable::TProxyGeneriqueServiceInvocable(bool)
    : TProxyServiceInvocable(true)
{
    // Created before a description is known, because SetDescription calls Construire on it.
    FConcentrateur = New<TConcentrateurServiceInvocable>(this);
    FConcentrateur->SetConteneur(static_cast<IProxyServiceInvocable*>(this), true);
}

// The delegated constructor runs first, so FConcentrateur exists when SetDescription needs it. If
// SetDescription raises, the destructor still runs, since the delegated constructor has completed,
// and frees FConcentrateur.
TProxyGeneriqueServiceInvocable::TProxyGeneriqueServiceInvocable(IInfoServiceInvocable* ADescription,
                                                                 bool AAsynchronePossible, uint32_t ATypeDeClient)
    : TProxyGeneriqueServiceInvocable(true)
{
    FAsynchronePossible = AAsynchronePossible;
    FTypeDeClient = ATypeDeClient;
    SetDescription(ADescription);
}

TProxyGeneriqueServiceInvocable::~TProxyGeneriqueServiceInvocable()
{
    if (FConcentrateur)
        FConcentrateur->Free();
}

bool TProxyGeneriqueServiceInvocable::GetInterfaceEx(const TGUID& iid, void** obj)
{
    // Looked up on the proxy itself first, then in the base class, and last as the service's own
    // interface.
    if (ChercherInterfaces<IAvecInfoServiceInvocable>(this, iid, obj)) {
        _AddRef();
        return true;
    }
    if (TProxyServiceInvocable::GetInterfaceEx(iid, obj))
        return true;
    // The GUID alone is not enough: the base Deserialiser fills FGuidService before the
    // description has been read, when the concentrator has no methods built yet.
    if (FDescription && iid == FGuidService)
        return FConcentrateur->GetInterfaceEx(iid, obj);
    return false;
}

void TProxyGeneriqueServiceInvocable::SetDescription(IInfoServiceInvocable* ADescription)
{
    // What Accepter returns is used from here on, not the description passed in. Its GUID replaces
    // the one a stream may have given. FDescription is assigned last, so it keeps its former value
    // if Construire raises.
    IPtr<IInfoServiceInvocable> locale = TRegistreServicesInvocables::Accepter(ADescription);
    locale->GetGuidService(FGuidService);
    FConcentrateur->Construire(locale.get());
    FDescription = locale;
}

void TProxyGeneriqueServiceInvocable::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TProxyServiceInvocable::Serialiser(AFormatter, AFormat);
    // The base class has already written its trace blocks at this point; the description adds its
    // own. A proxy without one can still be traced, but not sent, because the reader expects a
    // description after the flag.
    if (EstTrace(AFormat)) {
        if (FDescription)
            FDescription->TracerInfoInvocation(AFormatter, AFormat);
        return;
    }
    if (!FDescription)
        throw EInfoServiceInvocable(QStringLiteral("Proxy sans description"));
    FDescription->Serialiser(AFormatter, AFormat);
}

void TProxyGeneriqueServiceInvocable::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TProxyServiceInvocable::Deserialiser(AFormatter, AFormat);
    // Read into a new object, then passed through SetDescription, so a description from a peer
    // goes through Accepter like a local one.
    IPtr<IInfoServiceInvocable> recue = NouvelleInfoServiceInvocable();
    recue->Deserialiser(AFormatter, AFormat);
    SetDescription(recue.get());
}

void TProxyGeneriqueServiceInvocable::TracerInfoInvocation(IFormatter* AFormatter)
{
    TProxyServiceInvocable::TracerInfoInvocation(AFormatter);
}

bool TProxyGeneriqueServiceInvocable::EstAsynchronePossible()
{
    // An asynchronous call brings no bytes back, so it suits a service whose methods return
    // nothing.
    return FDescription && FDescription->SansSortie(true);
}

IPtr<IInterface> TProxyGeneriqueServiceInvocable::InterfaceService()
{
    // Stays null as long as the proxy has no description.
    IPtr<IInterface> r;
    if (FDescription)
        FConcentrateur->GetInterface(r);
    return r;
}

void TConcentrateurServiceInvocable::Invoquer(int32_t AMethode, TTrameAppel& ATrame)
{
    // Methods 0 to 2 are those of IInterface (query and reference counting); the base class
    // answers them here and they do not travel.
    if (AMethode >= 0 && AMethode <= 2) {
        TConcentrateurDInterface::Invoquer(AMethode, ATrame);
        return;
    }
    TInfoMethodeServiceInvocable* M = InfoMethode(AMethode);
    IPtr<IInvocateurService> invocateur;
    FProxy->GetInvocateur(invocateur);
    if (!invocateur)
        throw EInfoServiceInvocable(Format(QStringLiteral("Aucun invocateur pour la méthode %s"), {M->FNom}));
    // The same context serves the writer and the reader, so arguments and answer are encoded under
    // the same conditions.
    IPtr<IContexteSerialisation> contexte;
    invocateur->GetContexte(contexte);

    // The values belong to the caller: never freed here.
    TConteneurs conteneurs(M, false);
    Possede<TBinaryFormatter> ecriture(New<TBinaryFormatter>());
    ecriture->SetContexte(contexte.get());
    for (int32_t i = 0; i < M->GetNombreParametres(); ++i) {
        TInfoParametreServiceInvocable* p = M->FInfoParametres[i];
        // Parameters that are output only are not sent, but their container already exists and
        // will take the answer.
        if (!p->FModes.Contient(TypeModeParametre::mpEntrant))
            continue;
        p->LireAutresParametresSurPileEx(ATrame, conteneurs[i]);
        // Source first, destination second: frame to container here, container to frame in the
        // loop that reads the answer.
        p->CopierMemoireEx(AdresseDansTrame(M, i, ATrame), conteneurs[i]->FAdresseValeur, false);
        p->ConteneurVersFormateurEx(conteneurs[i], ecriture.get(), false);
    }
    const QByteArray arguments = static_cast<TMemoryStream*>(ecriture->GetFlux())->Data();

    QByteArray reponse;
    TGUID guid;
    FProxy->GetGuidService(guid);
    // In asynchronous mode TNetInvocateurService gives back an empty answer. The loop below then
    // has nothing to decode, provided the method has no output parameter.
    invocateur->Invoquer(guid, AMethode, reponse, FProxy->GetAsynchronePossible(), M->FAutorisationsSpeciales,
                         arguments);

    Possede<TBinaryFormatter> lecture(New<TBinaryFormatter>(new TMemoryStream(reponse), true));
    lecture->SetContexte(contexte.get());
    // Last to first, the order in which ExecuterLocalement wrote them. With outputs 0, 1 and 2 the
    // stream holds 2, 1, 0; reading it the other way would decode one value as another.
    for (int32_t i = M->GetNombreParametres() - 1; i >= 0; --i) {
        TInfoParametreServiceInvocable* p = M->FInfoParametres[i];
        if (!p->FModes.Contient(TypeModeParametre::mpSortant))
            continue;
        // A parameter that goes both ways reuses the container filled for the request.
        // RetourSurPlace is also passed when the peer writes the value, so both ends must get the
        // same reply from it.
        p->FormateurVersConteneurEx(conteneurs[i], lecture.get(), p->RetourSurPlace());
        p->CopierMemoireEx(conteneurs[i]->FAdresseValeur, AdresseDansTrame(M, i, ATrame), false);
        p->EcrireAutresParametresSurPileEx(ATrame, conteneurs[i]);
    }
}

void TProxyGeneriqueServiceInvocable::ExecuterLocalement(int32_t AMethode, IContexteSerialisation* AContexte,
                                                         QByteArray& AReponse, const QByteArray& AArguments)
{
    // Emptied at once and filled by the last statement, so a call that raises leaves no partial
    // answer.
    AReponse.clear();
    if (!FDescription)
        throw EInfoServiceInvocable(QStringLiteral("Proxy sans description"));
    // A peer calls the service's own methods only, never those of IInterface.
    if (AMethode < 3 || AMethode >= FDescription->GetNombreMethodes())
        throw ERangeError(Format(QStringLiteral("Méthode %d hors limites"), {AMethode}));
    if (!FImplementation)
        throw EInfoServiceInvocable(Format(QStringLiteral("Service %s sans implémentation locale"),
                                           {FGuidService.ToString()}));
    {
        // Checks that the implementation really offers the service before a frame is built for it.
        // The reference obtained is given back straight away, since FImplementation keeps the
        // object alive.
        void* p = nullptr;
        if (FImplementation->QueryInterface(FGuidService, &p) != S_OK || !p)
            throw EIntfCastError(QStringLiteral("Transtypage d'interface non supporté"));
        FImplementation->_Release();
    }
    TInfoMethodeServiceInvocable* M = FConcentrateur->InfoMethode(AMethode);
    TTrameAppel trame(M->FTaillePile + 8);
    // Values received from the peer belong to this side: freed at the end.
    TConteneurs conteneurs(M, true);

    Possede<TBinaryFormatter> lecture(New<TBinaryFormatter>(new TMemoryStream(AArguments), true));
    lecture->SetContexte(AContexte);
    for (int32_t i = 0; i < M->GetNombreParametres(); ++i) {
        TInfoParametreServiceInvocable* p = M->FInfoParametres[i];
        // Inputs are decoded from first to last, as Invoquer wrote them. An output-only parameter
        // reads nothing, yet still needs its place in the frame below.
        if (p->FModes.Contient(TypeModeParametre::mpEntrant))
            p->FormateurVersConteneurEx(conteneurs[i], lecture.get(), false);
        // A register result has no place on the stack; it is collected after the replay.
        if (i == 0 && M->FResultatDansEax && p->FOffset == 0)
            continue;
        // A parameter without a serialiser counts as not held in line, so it is passed by address.
        const bool enLigne = p->FSerialisateur && p->FSerialisateur->ValeurEnLigne();
        if (p->FModes.Contient(TypeModeParametre::mpParReference) || !enLigne) {
            // The frame receives the address of the container's value, so what the implementation
            // writes there is already in place when the outputs are encoded.
            p->SetAdresseValeurSurPile(trame, conteneurs[i]->FAdresseValeur);
        } else {
            const int32_t n = p->TailleMemoireEx();
            // Passed by value: the bytes themselves are copied, for example 4 bytes at FOffset for
            // a 4-byte integer.
            std::memcpy(trame.Zone(p->FOffset, n), conteneurs[i]->FAdresseValeur, std::size_t(n));
        }
    }

    // A result of 4 bytes or less comes back as the replay's answer, a wider
    // one in the frame's register area.
    int32_t cellule = FConcentrateur->Rejouer(FImplementation.get(), AMethode, trame);
    if (M->FResultatDansEax && M->GetNombreParametres() > 0) {
        TInfoParametreServiceInvocable* r = M->FInfoParametres[0];
        const int32_t n = r->TailleMemoireEx();
        // A 4-byte result is taken from cellule, an 8-byte one from ZoneResultat(8). The max keeps
        // a negative size from becoming a huge unsigned count.
        if (n <= 4)
            std::memcpy(conteneurs[0]->FAdresseValeur, &cellule, std::size_t(std::max(n, 0)));
        else
            std::memcpy(conteneurs[0]->FAdresseValeur, trame.ZoneResultat(n), std::size_t(n));
    }

    Possede<TBinaryFormatter> ecriture(New<TBinaryFormatter>());
    ecriture->SetContexte(AContexte);
    // Must stay in step with the reading loop of Invoquer. The containers are still alive here;
    // they are destroyed with their values on return, once the answer has been copied into bytes.
    for (int32_t i = M->GetNombreParametres() - 1; i >= 0; --i) {
        TInfoParametreServiceInvocable* p = M->FInfoParametres[i];
        if (p->FModes.Contient(TypeModeParametre::mpSortant))
            p->ConteneurVersFormateurEx(conteneurs[i], ecriture.get(), p->RetourSurPlace());
    }
    AReponse = static_cast<TMemoryStream*>(ecriture->GetFlux())->Data();
}

// ------------------------------------------------------------- proxy lists

TListeProxiesServicesInvocables::TListeProxiesServicesInvocables()
    : TListeProxiesServicesInvocables(TGUID::Create())
{
}

TListeProxiesServicesInvocables::TListeProxiesServicesInvocables(const TGUID& AIdentifiant)
    : FIdentifiantReseau(AIdentifiant)
{
}

bool TListeProxiesServicesInvocables::ProxyRecense(const TGUID& AGuidService) const
{
    return FProxies.count(AGuidService) != 0;
}

IPtr<IProxyServiceInvocable> TListeProxiesServicesInvocables::GetProxy(const TGUID& AGuidService) const
{
    const auto it = FProxies.find(AGuidService);
    // ProxyRecense answers the same question without raising. SetProxy does not store null
    // proxies, so a proxy returned from an entry it made can be used directly.
    if (it == FProxies.end())
        throw Exception(Format(SServiceNonRecense, {AGuidService.ToString()}));
    return it->second;
}

void TListeProxiesServicesInvocables::SetProxy(const TGUID& AGuidService, IProxyServiceInvocable* AProxy)
{
    // A null proxy removes the entry; another one replaces whatever was recorded under the same
    // GUID.
    if (AProxy)
        FProxies[AGuidService] = AProxy;
    else
        FProxies.erase(AGuidService);
}

IPtr<IInterface> TListeProxiesServicesInvocables::GetService(const TGUID& AGuidService) const
{
    IPtr<IProxyServiceInvocable> p = GetProxy(AGuidService);
    IPtr<IInterface> implementation;
    p->GetImplementation(implementation);
    // A local implementation is preferred. Otherwise the caller gets the proxy, which can then be
    // queried for the service's interface.
    if (implementation)
        return implementation;
    return IPtr<IInterface>(static_cast<IInterface*>(p.get()));
}

void TListeProxiesServicesInvocables::AjouterProxy(IProxyServiceInvocable* AProxy)
{
    if (!AProxy)
        return;
    TGUID g;
    // The key is the proxy's own GUID, so a second proxy for the same service takes the place of
    // the first.
    AProxy->GetGuidService(g);
    SetProxy(g, AProxy);
}

void TListeProxiesServicesInvocables::Vider()
{
    FProxies.clear();
}

TypeTableauProxies TListeProxiesServicesInvocables::TableauProxies(uint32_t ATypeDeClient) const
{
    TypeTableauProxies r;
    // The client type is a set of bits, and one in common is enough: a proxy of type 5 is returned
    // for 4 but not for 2. A proxy of type 0 matches no mask, not even 0xFFFFFFFF.
    for (const auto& [guid, p] : FProxies)
        if (p->GetTypeDeClient() & ATypeDeClient)
            r.push_back(IPtr<IInterface>(static_cast<IInterface*>(p.get())));
    return r;
}

void TListeProxiesServicesInvocables::InvoquerViaProxy(const TGUID& AGuidService, int32_t AMethode,
                                                       QByteArray& AReponse, const QByteArray& AAnnexes,
                                                       const QByteArray& AArguments,
                                                       IContexteSerialisation* AContexte)
{
    IPtr<IProxyServiceInvocable> proxy = GetProxy(AGuidService);
    // A local reference, so the object that opens the annexes is also the one that closes them,
    // even if the field changes during the call.
    IPtr<IGestionDonneesAnnexes> gestion = FGestionDonneesAnnexes;
    int64_t poignee = 0;
    // Opened outside the try: if opening raises, there is nothing to close.
    if (gestion)
        gestion->DebuterDonneesAnnexes(AAnnexes, poignee);
    try {
        proxy->ExecuterLocalement(AMethode, AContexte, AReponse, AArguments);
    } catch (...) {
        // The annexes are closed with false when the call fails, and the exception then goes on to
        // the caller unchanged.
        if (gestion)
            gestion->TerminerDonneesAnnexes(poignee, false);
        throw;
    }
    // Outside the try as well, so an error raised while closing does not lead to a second close.
    if (gestion)
        gestion->TerminerDonneesAnnexes(poignee, true);
}

// ------------------------------------------------------------------ invoker

TNetInvocateurService::TNetInvocateurService(IInterlocuteur* AInterlocuteur, const TGUID& AIdentifiantListeProxies,
                                             uint32_t ATypeDeClient, bool AReferenceFaible)
    : TObjetInterfacable(true),
      FIdentifiantListeProxies(AIdentifiantListeProxies),
      FTypeDeClient(ATypeDeClient)
{
    auto* objet = dynamic_cast<TObjetInterfacable*>(AInterlocuteur);
    // A weak link needs the witness of a TObjetInterfacable to know whether the object still
    // exists. For another kind of object a strong reference is kept, even when a weak one was
    // asked for.
    if (AReferenceFaible && objet) {
        FInterlocuteurFaible = AInterlocuteur;
        FTemoinInterlocuteur = objet->Temoin();
    } else {
        FInterlocuteur = AInterlocuteur;
    }
}

IPtr<IInterlocuteur> TNetInvocateurService::Interlocuteur() const
{
    if (FInterlocuteur)
        return FInterlocuteur;
    // The bare pointer is used only while the witness says the object is there; the IPtr returned
    // then holds it for the duration of the caller's work.
    if (FInterlocuteurFaible && FTemoinInterlocuteur && *FTemoinInterlocuteur)
        return IPtr<IInterlocuteur>(FInterlocuteurFaible);
    return {};
}

void TNetInvocateurService::GetContexte(IPtr<IContexteSerialisation>& AContexte)
{
    // Cleared first, so the caller gets null when the interlocutor has gone.
    AContexte = nullptr;
    if (IPtr<IInterlocuteur> i = Interlocuteur())
        i->GetContexte(AContexte);
}

void TNetInvocateurService::Invoquer(const TGUID& AGuidService, int32_t AMethode, QByteArray& AReponse,
                                     bool AAsynchrone, int32_t AAutorisationsSpeciales, const QByteArray& AArguments)
{
    // The order does not free itself: it must outlive Executer so that its answer can be read.
    // OrdrePossede frees it on return and also when something raises.
    OrdrePossede possede(New<TOrdreInvocationService>(false));
    auto* ordre = static_cast<TOrdreInvocationService*>(possede.get());
    ordre->FInterlocuteur = Interlocuteur();
    ordre->FIdentifiantListeProxies = FIdentifiantListeProxies;
    ordre->FGuidService = AGuidService;
    ordre->FMethode = AMethode;
    ordre->FArguments = AArguments;
    if (FGestionDonneesAnnexes)
        FGestionDonneesAnnexes->LireDonneesAnnexes(ordre->FAnnexes);
    // The method's rights and those added to this invoker are combined bit by bit: 1 and 4 give 5.
    const int32_t autorisations = AAutorisationsSpeciales | FAutorisationsAjoutees;
    IPtr<IResultat> resultat;
    // Nothing is waited for, so the answer is emptied rather than read from the order.
    if (AAsynchrone) {
        ordre->FSynchroneParDefaut = false;
        ordre->Executer(TComportementAsynchrone::Comportement(), autorisations, resultat);
        AReponse.clear();
        return;
    }
    ordre->FSynchroneParDefaut = true;
    ordre->Executer(TComportementSynchrone::Comportement(), autorisations, resultat);
    // A call that never left (connection closed, a send already waiting)
    // is an error, also for a method without outputs.
    if (resultat && resultat->EstErreur())
        throw EResultat(resultat.get());
    // Filled by DeserialiserReponse when a peer answered, or directly by Traiter when the order
    // was processed here.
    AReponse = ordre->FReponse;
}

// ---------------------------------------------------------------- requests

void TRequeteReseau::Executer(TClasseComportementCS AComportement, int32_t AAutorisationsSpeciales,
                              IPtr<IResultat>& AResultat)
{
    // A behaviour given by the caller has priority; TraiterSurPlace is consulted only when there
    // is none.
    if (!AComportement && TraiterSurPlace())
        AComportement = TComportementLocal::Comportement();
    TOrdreReseau::Executer(AComportement, AAutorisationsSpeciales, AResultat);
}

void TOrdreInvocationService::Traiter(IPtr<IResultat>& AResultat)
{
    // Stays null: the outputs of the call travel in FReponse, not in a result object.
    AResultat = nullptr;
    // A missing interlocutor and an unknown list are reported with the same message as an unknown
    // service.
    if (!FInterlocuteur)
        throw Exception(Format(SServiceNonRecense, {FGuidService.ToString()}));
    TListeProxiesServicesInvocables* liste = FInterlocuteur->GetListeProxiesParIdentifiant(FIdentifiantListeProxies);
    if (!liste)
        throw Exception(Format(SServiceNonRecense, {FGuidService.ToString()}));
    IPtr<IContexteSerialisation> contexte;
    FInterlocuteur->GetContexte(contexte);
    // Filled apart from the order, so FReponse changes only when the call has succeeded.
    QByteArray reponse;
    liste->InvoquerViaProxy(FGuidService, FMethode, reponse, FAnnexes, FArguments, contexte.get());
    FReponse = reponse;
}

void TOrdreInvocationService::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The base part first, then the two GUIDs, the method number, the arguments and the annexes.
    // DeserialiserRequete reads in exactly this order, so a change here has to be made there too.
    TRequeteReseau::SerialiserRequete(AFormatter, AFormat);
    AFormatter->WriteGUID(FIdentifiantListeProxies);
    AFormatter->WriteGUID(FGuidService);
    AFormatter->WriteLongInt(FMethode);
    EcrireOctets(AFormatter, FArguments);
    EcrireOctets(AFormatter, FAnnexes);
}

void TOrdreInvocationService::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TRequeteReseau::DeserialiserRequete(AFormatter, AFormat);
    AFormatter->ReadGUID(FIdentifiantListeProxies);
    AFormatter->ReadGUID(FGuidService);
    AFormatter->ReadLongInt(FMethode);
    // Both arrays carry their own length; one that does not fit the stream raises EReadError.
    FArguments = LireOctets(AFormatter);
    FAnnexes = LireOctets(AFormatter);
}

void TOrdreInvocationService::SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // Only the outputs are added to the base part; the arguments and annexes are not sent back.
    TRequeteReseau::SerialiserReponse(AFormatter, AFormat);
    EcrireOctets(AFormatter, FReponse);
}

void TOrdreInvocationService::DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TRequeteReseau::DeserialiserReponse(AFormatter, AFormat);
    FReponse = LireOctets(AFormatter);
}

// ------------------------------------------------ multicast invokers, peers

TGestionnaireInvocateursMultiplesCS::TGestionnaireInvocateursMultiplesCS()
    : FListeProxies(std::make_unique<TListeProxiesServicesInvocables>())
{
}

TGestionnaireInvocateursMultiplesCS::~TGestionnaireInvocateursMultiplesCS()
{
    // Done in the destructor's body, while the list and the base class with its invokers still
    // exist.
    ViderListeProxies();
}

IPtr<IInvocateurMultipleInterface> TGestionnaireInvocateursMultiplesCS::InvocateurDe(IProxyServiceInvocable* AProxy)
{
    IPtr<IAvecInfoServiceInvocable> avec = Query<IAvecInfoServiceInvocable>(AProxy);
    // Null when the proxy cannot describe its service or has no description yet; callers then
    // leave the proxy unconnected.
    if (!avec)
        return {};
    IPtr<IInfoServiceInvocable> info;
    avec->GetInfoServiceInvocable(info);
    if (!info)
        return {};
    return Query<IInvocateurMultipleInterface>(GetInvocateurParGuid(info.get()));
}

namespace {
IPtr<IInterface> InterfaceServiceDe(IProxyServiceInvocable* AProxy)
{
    // Other kinds of proxy give null here, so they are not added to an invoker as handlers.
    if (auto* generique = dynamic_cast<TProxyGeneriqueServiceInvocable*>(AProxy))
        return generique->InterfaceService();
    return {};
}
} // namespace

void TGestionnaireInvocateursMultiplesCS::AjouterProxy(IProxyServiceInvocable* AProxy,
                                                       TypeAssocProxyInvocateurMultiple AAssoc)
{
    if (!AProxy)
        return;
    // Listed before the invoker is looked up, so the proxy can be found even when no invoker
    // exists for its service.
    FListeProxies->AjouterProxy(AProxy);
    IPtr<IInvocateurMultipleInterface> invocateur = InvocateurDe(AProxy);
    if (!invocateur)
        return;
    // The association sets the direction. Here a call that arrives for the proxy fires the
    // multicast invoker, which becomes its implementation; in the other case the proxy's interface
    // joins the invoker's handlers, so firing the invoker sends the call through the proxy.
    if (AAssoc == TypeAssocProxyInvocateurMultiple::apiProxyDelencheInvocateur) {
        IPtr<IInterface> appelable;
        invocateur->GetInvocateurInterface(appelable);
        AProxy->SetImplementation(appelable.get());
    } else if (IPtr<IInterface> service = InterfaceServiceDe(AProxy)) {
        invocateur->AjouterGestionnaire(service.get());
    }
}

void TGestionnaireInvocateursMultiplesCS::ViderListeProxies()
{
    // Works on a copy of the entries and undoes what AjouterProxy did before the list is emptied.
    for (const IPtr<IInterface>& e : FListeProxies->TableauProxies(0xFFFFFFFF)) {
        IPtr<IProxyServiceInvocable> proxy = ProxyDe(e);
        if (!proxy)
            continue;
        IPtr<IInterface> implementation;
        proxy->GetImplementation(implementation);
        // An implementation marks a proxy that fires an invoker, so clearing it cuts the link.
        // Without one, the proxy may be a handler and is taken off the invoker.
        if (implementation) {
            proxy->SetImplementation(nullptr);
        } else if (IPtr<IInvocateurMultipleInterface> invocateur = InvocateurDe(proxy.get())) {
            if (IPtr<IInterface> service = InterfaceServiceDe(proxy.get()))
                invocateur->SupprimerGestionnaire(service.get());
        }
    }
    FListeProxies->Vider();
}

void ChargerProxies(TListeProxiesServicesInvocables* AListe, IInvocateurService* AInvocateur,
                    TGestionnaireInvocateursMultiplesCS* AGestionnaire)
{
    if (!AListe || !AInvocateur)
        return;
    // The peer's proxies are not known yet, so the first one is built from the local description
    // of IServiceGestionProxies. It is not asynchronous, because the call below needs its outputs.
    IPtr<TProxyGeneriqueServiceInvocable> proxy(
        New<TProxyGeneriqueServiceInvocable>(InfoService<IServiceGestionProxies>().get(), false, 0x80000000u));
    // Needed before the first remote call: Invoquer raises when the proxy has no invoker.
    proxy->SetInvocateur(AInvocateur);
    IPtr<IServiceGestionProxies> service = Query<IServiceGestionProxies>(proxy->InterfaceService());
    if (!service)
        throw EIntfCastError(QStringLiteral("Transtypage d'interface non supporté"));
    TypeTableauProxies proxies;
    TypeTableauProxies notifications;
    IPtr<IGestionDonneesAnnexes> gestion;
    // This goes through the proxy to the peer, which returns the proxies for this client type, the
    // notification proxies and the annex handler.
    service->RecupererProxies(AInvocateur->GetTypeDeClient(), Sortie<TypeTableauProxies>(proxies),
                              Sortie<IPtr<IGestionDonneesAnnexes>>(gestion),
                              Sortie<TypeTableauProxies>(notifications));
    for (const IPtr<IInterface>& e : proxies)
        if (IPtr<IProxyServiceInvocable> p = ProxyDe(e)) {
            // Serialiser does not send an invoker, so a received proxy is given this one before it
            // is listed; its calls then go back to the same peer.
            p->SetInvocateur(AInvocateur);
            AListe->AjouterProxy(p.get());
        }
    // These work the other way round: a call from the peer fires a local multicast invoker.
    // Without a manager they are left aside.
    if (AGestionnaire)
        for (const IPtr<IInterface>& e : notifications)
            if (IPtr<IProxyServiceInvocable> p = ProxyDe(e))
                AGestionnaire->AjouterProxy(p.get(), TypeAssocProxyInvocateurMultiple::apiProxyDelencheInvocateur);
    // Set once the fetch is over, because the handler arrives with it; later calls made through
    // this invoker can then carry annexes.
    AInvocateur->SetGestionDonneesAnnexes(gestion.get());
}

} // namespace sorv
