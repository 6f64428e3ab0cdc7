#include "net/transport/CommunicationTcp.h"

#include "core/services/JournauxEvenementsIntf.h"
#include "core/services/LecturesDirectesIntf.h"
#include "net/transport/PoolCodec.h"
#include "net/wire/IPAddress.h"
#include "net/wire/TraceSimple.h"
#include "net/wire/UtilitairesReseau.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

#include <malloc.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace sorv {

namespace {

const char* const ProprieteLecturePlanifiee = "sorvLecturePlanifiee";

qint64 MaintenantMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr qsizetype CapaciteLotGardee = 256 * 1024;
constexpr size_t LotsGardesMax = 8;

// A large queue freed: glibc keeps freed memory in its arenas (and threads'
// arenas) until told; the relay's resident size would stay at its peak.
// malloc_trim walks every arena (1.4 s with 64 MiB half freed on a loaded
// machine): it runs on a thread of its own, never on the event loop, one at
// a time, at most once a second; a request while one runs makes it go once
// more. Nothing here is destroyed by exit().
std::atomic<int> EtatRestitution{0}; // 0: idle, 1: running, 2: running and asked again

void RendreMemoireLibre()
{
    int etat = 0;
    if (EtatRestitution.compare_exchange_strong(etat, 1)) {
        try {
            std::thread([] {
                for (;;) {
                    ::malloc_trim(0);
                    int encore = 1;
                    if (EtatRestitution.compare_exchange_strong(encore, 0))
                        return;
                    EtatRestitution.store(1);
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                }
            }).detach();
        } catch (const std::exception&) {
            // No thread now: the next release tries again.
            EtatRestitution.store(0);
        }
        return;
    }
    if (etat == 1)
        EtatRestitution.compare_exchange_strong(etat, 2);
}

} // namespace

QByteArray TCommunicationTcp::PrendreLotLibre()
{
    if (FLotsLibres.empty())
        return {};
    QByteArray lot = std::move(FLotsLibres.back());
    FLotsLibres.pop_back();
    return lot;
}

void TCommunicationTcp::RendreLotLibre(QByteArray&& ALot)
{
    // Shared, a resize would copy it; large, it would hold too much.
    if (ALot.capacity() == 0 || ALot.capacity() > CapaciteLotGardee || !ALot.isDetached()
        || FLotsLibres.size() >= LotsGardesMax)
        return;
    // Empty, its capacity kept.
    ALot.resize(0);
    FLotsLibres.push_back(std::move(ALot));
}

std::shared_ptr<TConnexionTcp> TCommunicationTcp::RefConnexion(const QTcpSocket* ASocket) const
{
    if (!ASocket)
        return nullptr;
    const auto it = FConnexions.find(ASocket);
    if (it == FConnexions.end() || it->second->Socket != ASocket)
        return nullptr;
    return it->second;
}

TConnexionTcp* TCommunicationTcp::Connexion(const QTcpSocket* ASocket) const
{
    if (!ASocket)
        return nullptr;
    const auto it = FConnexions.find(ASocket);
    // An entry left by a freed socket at the same address is none.
    if (it == FConnexions.end() || it->second->Socket != ASocket)
        return nullptr;
    return it->second.get();
}

TConnexionTcp& TCommunicationTcp::NouvelleConnexion(QTcpSocket* ASocket)
{
    auto& ref = FConnexions[ASocket];
    if (ref && ref->Socket == ASocket)
        return *ref;
    if (ref)
        ReinitialiserConnexion(*ref);
    ref = std::make_shared<TConnexionTcp>(ASocket);
    ref->Ident = ++FIdentSuivant;
    FParIdent[ref->Ident] = ref.get();
    if (FPolitique)
        FPolitique->Ouvrir(ref->Ident, MaintenantMs());
    // Freed, its socket gives its room back at once: reads waiting for it
    // would not come back otherwise.
    QObject::connect(ASocket, &QObject::destroyed, FGardeConnexions.get(),
                     [this, ASocket] { OublierConnexion(ASocket); });
    return *ref;
}

void TCommunicationTcp::ReinitialiserConnexion(TConnexionTcp& AConnexion)
{
    LibererAdmission(AConnexion);
    CompterFileConnexion(AConnexion, 0);
    if (const int64_t lu = std::exchange(AConnexion.LuCompte, 0); lu != 0 && PoolCodec())
        PoolCodec()->CompterReception(-lu);
    AConnexion.Bloquee = false;
    AConnexion.Retenue = false;
    AConnexion.SortantCompte = 0;
    AConnexion.LectureEnAttente = false;
    AConnexion.Tour = 0;
    AConnexion.RondeServie = ~uint64_t(0);
    // Gone: what it held and the answers it awaited count against nobody.
    FParIdent.erase(AConnexion.Ident);
    if (FPolitique) {
        FPolitique->Fermer(AConnexion.Ident, MaintenantMs());
        AppliquerPolitique();
    }
}

void TCommunicationTcp::OublierConnexion(const QTcpSocket* ASocket)
{
    const auto it = FConnexions.find(ASocket);
    if (it == FConnexions.end())
        return;
    // Its jobs may still hold its frames: they leave the budget with them.
    const std::shared_ptr<TConnexionTcp> c = std::move(it->second);
    FConnexions.erase(it);
    ReinitialiserConnexion(*c);
}

sockaddr_in AdresseDuPair(const QAbstractSocket* ASocket)
{
    bool ok = false;
    const uint32_t ip = ASocket->peerAddress().toIPv4Address(&ok);
    return TIPEndPoint(ok ? TIPAddress(TypeAddressIPV4InBytes{uint8_t(ip >> 24), uint8_t(ip >> 16),
                                                              uint8_t(ip >> 8), uint8_t(ip)})
                          : TIPAddress(),
                       ASocket->peerPort())
        .AdresseSocket();
}

// What the codec queues ask of the transport.
class TCommunicationTcp::THoteCodec final : public IHoteFilesCodec {
public:
    explicit THoteCodec(TCommunicationTcp& ATransport) : FTransport(ATransport) {}

    TPoolCodec* Pool() override { return FTransport.PoolCodec(); }
    TEtatFilesCodec* Etat(QTcpSocket* ASocket) override
    {
        TConnexionTcp* c = FTransport.Connexion(ASocket);
        return c ? &c->Codec : nullptr;
    }
    TCodecTrame& CodecLocal() override { return FTransport.Codec(); }
    void Planifier(std::function<void()> AAction) override { FTransport.PlanifierTraitement(std::move(AAction)); }
    void Ecrire(QTcpSocket* ASocket, const QByteArray& AOctets) override { FTransport.EcrireDonnees(ASocket, AOctets); }
    void EcrireAvantFermeture(QTcpSocket* ASocket, const QByteArray& AOctets) override
    {
        if (ASocket->state() == QAbstractSocket::UnconnectedState)
            return;
        ASocket->write(AOctets);
        // At a stop the loop may not turn again: what the system takes now goes.
        if (!FTransport.FActif)
            ASocket->flush();
    }
    void Fermer(QTcpSocket* ASocket) override { ASocket->disconnectFromHost(); }
    void CouperEmission(QTcpSocket* ASocket) override { FTransport.CouperEmission(ASocket, nullptr); }
    void EchecConnexion(QTcpSocket* ASocket, const std::exception& AErreur) override
    {
        FTransport.GestionExceptionErreurCommunication(ASocket, AErreur);
    }
    bool ConnexionCourante(QTcpSocket* ASocket, int32_t AIdentConnexion, const TBufferDynamique* ABuffer,
                           TypeFormatFluxDonnees& AReception) override
    {
        TInfosConnexion infos;
        if (!FTransport.FActif || !FTransport.GetInfosConnexion(ASocket, FluxReception, infos)
            || infos.IdentConnexion != AIdentConnexion || infos.Buffer.get() != ABuffer)
            return false;
        AReception = infos.Flux;
        return true;
    }
    bool TraiterMessage(const sockaddr_in& AAdresse, const QString& AHost, TMessageRecu& AMessage) override
    {
        return FTransport.TraiterOrdreReseau(AAdresse, AHost, AMessage);
    }
    void SignalerMauvaisFormat(const sockaddr_in& AAdresse, const QString& AHost, const QString& ARaison) override
    {
        FTransport.SignalerMauvaisFormat(AAdresse, AHost, ARaison);
    }
    bool Retenue(QTcpSocket* ASocket, int64_t AOctets, const TMessageRecu* AMessage) override
    {
        TConnexionTcp* c = FTransport.Connexion(ASocket);
        if (!c || !FTransport.FActif || FTransport.FVidange)
            return false;
        if (FTransport.RetenueFlux(*c) || FTransport.PolitiqueRetient(*c))
            return true;
        // Its turn in the rounds before the policy's: let up there and then
        // held here, it would lose its place among those waiting for the
        // link, and a newcomer's slot.
        if (!FTransport.PrendreTour(*c, false))
            return true;
        // Orders go up only while the link has room for this one (its kind
        // known from its message).
        uint64_t classe = 0;
        const bool monte =
            !AMessage || !FTransport.FClasseMessage || FTransport.FClasseMessage(*AMessage, classe);
        c->ClasseVoulue = false;
        if (monte && !FTransport.PeutMonter(*c, AOctets, classe, 0))
            return true;
        return !FTransport.PrendreTour(*c, true, AOctets);
    }
    void Relire(QTcpSocket* ASocket) override
    {
        if (FTransport.FActif)
            FTransport.PlanifierLecture(ASocket);
    }
    void LireAvantFermeture(QTcpSocket* ASocket) override
    {
        if (FTransport.FActif)
            FTransport.TraiterLecture(QPointer<QTcpSocket>(ASocket));
    }

private:
    TCommunicationTcp& FTransport;
};

SORV_DEFINIR_CLASSE(TCommunicationTcp, TCommunicationIp, nullptr, nullptr)

TCommunicationTcp::TCommunicationTcp(IBlackListageEvenements* ABlackList)
    : TCommunicationIp(ABlackList),
      FHoteCodec(std::make_unique<THoteCodec>(*this)),
      FFilesCodec(std::make_unique<TFilesCodec>(*FHoteCodec)), FGardeConnexions(std::make_unique<QObject>()),
      FTimerAdmissions(std::make_unique<QTimer>()), FTimerKeepAlive(std::make_unique<QTimer>())
{
    QObject::connect(FTimerAdmissions.get(), &QTimer::timeout, Contexte(), [this] { SurveillerAdmissions(); });
    FTimerSurveillance = std::make_unique<QTimer>();
    QObject::connect(FTimerSurveillance.get(), &QTimer::timeout, Contexte(), [this] { Surveiller(); });
    FTimerSaturation = std::make_unique<QTimer>();
    QObject::connect(FTimerSaturation.get(), &QTimer::timeout, Contexte(), [this] {
        if (FSocketSuivi && FActif)
            SuivreEmission(FSocketSuivi);
        else
            SuivreFileEmission(0);
    });
    FProtocole = TypeDefinitionProtocole::TCP;
    FTimerKeepAlive->setInterval(IntervalleKeepAliveDefaut);
    QObject::connect(FTimerKeepAlive.get(), &QTimer::timeout, Contexte(), [this] {
        const qint64 reste =
            FDerniereEmission.isValid() ? FIntervalleKeepAlive - FDerniereEmission.elapsed() : 0;
        if (reste > 0) {
            FTimerKeepAlive->start(int(reste));
            return;
        }
        if (FTimerKeepAlive->interval() != FIntervalleKeepAlive)
            FTimerKeepAlive->setInterval(FIntervalleKeepAlive);
        try {
            SendHeartBeat();
        } catch (const std::exception&) {
            // A heartbeat that cannot leave is followed by the socket's error.
        }
    });
    // Carried orders go to the transport's owner, which decides on them.
    DefinirOrdreReseau(CM_ENVOYER_OrdreReseau,
                       TypeTraitementOrdre::Methode<&TCommunicationTcp::TraiterEnvoiOrdreReseau>(this));
    DefinirOrdreReseau(CM_REPONDRE_OrdreReseau,
                       TypeTraitementOrdre::Methode<&TCommunicationTcp::TraiterReponseOrdreReseau>(this));
}

// Subclasses deactivate in their own destructors, while their tables exist.
TCommunicationTcp::~TCommunicationTcp()
{
    // The pool may outlive the transport: what its connections held leaves it.
    while (!FConnexions.empty())
        OublierConnexion(FConnexions.begin()->first);
}

void TCommunicationTcp::SetKeepAlive(bool AValeur)
{
    FKeepAlive = AValeur;
    if (!AValeur)
        FTimerKeepAlive->stop();
}

void TCommunicationTcp::SetIntervalleKeepAlive(int AMs)
{
    FIntervalleKeepAlive = AMs;
    FTimerKeepAlive->setInterval(AMs);
}

bool TCommunicationTcp::KeepAliveActif() const
{
    return FTimerKeepAlive->isActive();
}

void TCommunicationTcp::DemarrerKeepAlive()
{
    if (FKeepAlive && FActif) {
        FDerniereEmission.start();
        FTimerKeepAlive->start(FIntervalleKeepAlive);
    } else {
        FTimerKeepAlive->stop();
    }
}

void TCommunicationTcp::NoterEmission()
{
    if (!FKeepAlive || !FActif) {
        if (FTimerKeepAlive->isActive())
            FTimerKeepAlive->stop();
        return;
    }
    FDerniereEmission.start();
    if (!FTimerKeepAlive->isActive())
        FTimerKeepAlive->start(FIntervalleKeepAlive);
}

void TCommunicationTcp::EnvoyerOrdreNul(int32_t AIdentConnexion)
{
    EnvoyerOrdre(DuClientOuAuClient(AIdentConnexion), CM_HEART_BIT);
}

bool TCommunicationTcp::SetTraitementLongEnCours(bool AValeur, TypeGenreProcess AGenre, int32_t AIdentConnexion)
{
    bool resultat = false;
    TypeInfosEchange destinataires;
    switch (AGenre) {
    case TypeGenreProcess::GP_Serveur:
        resultat = ChangerTraitementLongServeur(AValeur);
        destinataires = DuClientOuATousLesClientsLogues(AIdentConnexion);
        break;
    case TypeGenreProcess::GP_Client:
        resultat = ChangerTraitementLongClient(AValeur, AIdentConnexion);
        destinataires = AIdentConnexion == 0 ? AToutLeMondeConnecte() : DuClientOuAuClient(AIdentConnexion);
        break;
    default:
        return false;
    }
    if (resultat) {
        SignalerChangementTraitementLong(AValeur, AGenre, destinataires.IdentConnexion);
        DiffuserChangementTraitementLong(destinataires, AValeur, AGenre);
    }
    return resultat;
}

void TCommunicationTcp::SignalerChangementTraitementLong(bool AValeur, TypeGenreProcess AGenre,
                                                         int32_t AIdentConnexion)
{
    if (FOnChangementTraitementLongEnCours)
        FOnChangementTraitementLongEnCours(this, AValeur, AGenre, AIdentConnexion);
}

void TCommunicationTcp::SignalerConnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur)
{
    if (FSurConnexion)
        FSurConnexion(this, AIdentConnexion, AIdentConnexionServeur);
}

void TCommunicationTcp::SignalerDeconnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur)
{
    if (FSurDeconnexion)
        FSurDeconnexion(this, AIdentConnexion, AIdentConnexionServeur);
}

void TCommunicationTcp::SignalerCommunicationPrete(int32_t AIdentLocal, int32_t AIdentDirect) const
{
    if (FSurCommunicationPrete)
        FSurCommunicationPrete(AIdentLocal, AIdentDirect);
}

void TCommunicationTcp::SignalerErreurSocket(QAbstractSocket* ASocket, TypeErreurEvenement AErreurEvenement,
                                             int32_t& ACodeErreur)
{
    if (FSurErreurSocket)
        FSurErreurSocket(this, ASocket, AErreurEvenement, ACodeErreur);
}

void TCommunicationTcp::DiffuserChangementTraitementLong(const TypeInfosEchange&, bool, TypeGenreProcess) {}

bool TCommunicationTcp::GetInfosConnexion(QTcpSocket*, int, TInfosConnexion&)
{
    return false;
}

void TCommunicationTcp::ConnexionSocket(QTcpSocket*) {}

void TCommunicationTcp::DeconnexionSocket(QTcpSocket*) {}

void TCommunicationTcp::SocketNonConnecte() {}

void TCommunicationTcp::GestionExceptionErreurCommunication(QTcpSocket* ASocket, const std::exception&)
{
    FermerSocket(ASocket, TypeModeDeconnexionApplicatif::MDA_Aucun);
}

void TCommunicationTcp::FermerSocket(QTcpSocket*, TypeModeDeconnexionApplicatif) {}

void TCommunicationTcp::SendHeartBeat() {}

void TCommunicationTcp::CreerSocket()
{
    FSocketValide = true;
}

void TCommunicationTcp::LibererSocket()
{
    FSocketValide = false;
}

void TCommunicationTcp::ChoisirDestinataires(const TypeInfosEchange&, std::vector<TDestinataire>&) {}

TypeInfosFluxDonnees TCommunicationTcp::GetInfosFlux(QTcpSocket*)
{
    TypeInfosFluxDonnees f;
    InitialiserInfosFlux(f);
    return f;
}

void TCommunicationTcp::SetInfosFlux(QTcpSocket*, const TypeInfosFluxDonnees&) {}

void TCommunicationTcp::VerrouillerMaJBase() {}

void TCommunicationTcp::DeverrouillerMaJBase(bool) {}

bool TCommunicationTcp::ActiverCommunication()
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(
        NomTraceReseau,
        QStringLiteral("TCommunicationTcp(%x).ActiverCommunication (port local = \"%s\", adresse locale = \"%s\") --->"),
        {objet, FPortLocal, FAdresseLocal}, 1);
    TTraceSimple::Indenter(NomTraceReseau);
    ReinitialiserEtatActivation();
    const bool r = TCommunicationIp::ActiverCommunication();
    TTraceSimple::Desindenter(NomTraceReseau);
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationTcp(%x).ActiverCommunication () <---"),
                                    {objet}, 1);
    return r;
}

bool TCommunicationTcp::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcp(%x).DesactiverCommunication (mode = %d) --->"),
                                    {objet, int(AMode)}, 1);
    // What was received is handed over first, the pool's frames included.
    AcheverReceptions();
    const QPointer<QObject> vivant(Contexte());
    FVidange = true;
    const bool r = TCommunicationIp::DesactiverCommunication(AMode);
    if (!vivant)
        return r;
    // What waited for the queue is free to go on (or to find it closed).
    SuivreFileEmission(0);
    for (const auto& [s, c] : FConnexions) {
        LibererAdmission(*c);
        CompterFileConnexion(*c, 0);
        if (const int64_t lu = std::exchange(c->LuCompte, 0); lu != 0 && PoolCodec())
            PoolCodec()->CompterReception(-lu);
    }
    FTimerAdmissions->stop();
    FTimerSurveillance->stop();
    FTimerKeepAlive->stop();
    FTraitementLongEnCours = false;
    FTraceDebugME.reset();
    // The drain is over with the deactivation: the next activation holds,
    // takes turns and hands over as the first did.
    ReinitialiserEtatActivation();
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcp(%x).DesactiverCommunication () <---"), {objet}, 1);
    return r;
}

void TCommunicationTcp::ReinitialiserEtatActivation()
{
    FVidange = false;
    // The rounds waited on the connections of before; a full link of
    // before says so now that it is empty (its owner reads again).
    FTours.clear();
    FToursNouveaux.clear();
    for (const auto& [s, c] : FConnexions) {
        c->EnTour = false;
        c->Tour = 0;
        c->RondeServie = ~uint64_t(0);
    }
    // The flow state of before goes with the activation; the connections
    // still here start afresh in it.
    FPolitique = std::make_unique<TPolitiqueFlux>();
    for (const auto& [s, c] : FConnexions) {
        FPolitique->Ouvrir(c->Ident, MaintenantMs());
        c->Retenue = false;
    }
    FLienSature = false;
    FEnVolPlein = false;
    FDebitEmission = {};
    FSocketSuivi.clear();
    SuivreFileEmission(0);
}

namespace {
int64_t TrameInachevee(TBufferDynamique& ABuffer);

// The deadline of the stop under way (main thread only); invalid when none.
QDeadlineTimer EcheanceArretEnCours{QDeadlineTimer::Forever};
bool ArretEnCours = false;
} // namespace

TCommunicationTcp::TEcheanceArret::TEcheanceArret(int ADelaiMs)
{
    if (ArretEnCours)
        return;
    FPremiere = true;
    ArretEnCours = true;
    EcheanceArretEnCours.setRemainingTime(ADelaiMs);
}

TCommunicationTcp::TEcheanceArret::~TEcheanceArret()
{
    if (FPremiere)
        ArretEnCours = false;
}

int TCommunicationTcp::TEcheanceArret::Restant(int ADelaiMs)
{
    if (!ArretEnCours)
        return ADelaiMs;
    return int(std::clamp<qint64>(EcheanceArretEnCours.remainingTime(), 0, ADelaiMs));
}

void TCommunicationTcp::AcheverReceptions(int ADelaiMs)
{
    if (!FActif || FVidange || FEnDestruction)
        return;
    const QPointer<QObject> vivant(Contexte());
    QElapsedTimer chrono;
    chrono.start();
    // What is here already is handed over whatever is left of the stop's
    // time; only the waits for peers are bounded by it.
    ADelaiMs = TEcheanceArret::Restant(ADelaiMs);
    FVidange = true;
    // Peers whose stream has ended: nothing more to wait for.
    std::vector<int> finis;
    // Until a round hands nothing more over, or the time is up: a round may
    // read frames behind those it processed, and put them in the pool. A
    // frame under way counts as received: its end is waited for, its
    // sender is sending it.
    for (int tour = 0; tour < 100000 && vivant && FActif && (tour == 0 || chrono.elapsed() < ADelaiMs); ++tour) {
        std::vector<QPointer<QTcpSocket>> sockets;
        for (const auto& [s, c] : FConnexions)
            if (c->Socket)
                sockets.emplace_back(c->Socket);
        bool avance = false;
        std::vector<pollfd> attente;
        for (const QPointer<QTcpSocket>& s : sockets) {
            if (!vivant || !FActif || (tour > 0 && chrono.elapsed() >= ADelaiMs))
                break;
            TConnexionTcp* c = Connexion(s);
            if (!c)
                continue;
            const bool enVol = c->Codec.Reception && !c->Codec.Reception->Trames.empty();
            TInfosConnexion infos;
            if (!GetInfosConnexion(s, FluxReception, infos))
                continue;
            const int64_t avant = infos.Buffer->GetSize();
            const bool entiere = TCodecTrame::TailleCorpsTrame(*infos.Buffer) >= 0;
            const bool entamee = TrameInachevee(*infos.Buffer) > 0;
            const int fd = int(s->socketDescriptor());
            int systeme = 0;
            if (fd < 0 || ::ioctl(fd, FIONREAD, &systeme) != 0)
                systeme = 0;
            const bool tampon = s->bytesAvailable() > 0;
            if (!enVol && !entiere && systeme <= 0 && !tampon) {
                if (entamee && fd >= 0 && std::find(finis.begin(), finis.end(), fd) == finis.end())
                    attente.push_back({fd, short(POLLIN | POLLRDHUP), 0});
                continue;
            }
            if (enVol)
                FFilesCodec->AcheverReception(s);
            // The loop does not turn again: the bytes the system holds are
            // read here, through the descriptor, once the socket's own buffer
            // is empty (whichever loop runs).
            if (vivant && s && FActif)
                TraiterLecture(s, !tampon && s->bytesAvailable() == 0 ? fd : -1);
            if (!vivant)
                break;
            TInfosConnexion apres;
            const TConnexionTcp* ca = Connexion(s);
            // Frames read and handed to the pool are progress too.
            const bool confiees = ca && ca->Codec.Reception && !ca->Codec.Reception->Trames.empty();
            avance = avance || enVol || entiere || confiees || !s || !GetInfosConnexion(s, FluxReception, apres)
                     || apres.Buffer->GetSize() != avant;
        }
        if (avance)
            continue;
        const qint64 temps = ADelaiMs - chrono.elapsed();
        if (attente.empty() || temps <= 0)
            break;
        ::poll(attente.data(), nfds_t(attente.size()), int(std::min<qint64>(temps, 50)));
        for (const pollfd& p : attente)
            if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
                finis.push_back(p.fd);
    }
    if (vivant)
        FVidange = false;
}

bool TCommunicationTcp::TraiterDeconnexion(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                           const uint8_t* AParametre, uint32_t ATaille)
{
    if (ATaille == sizeof(TypeParametresDeconnexion) && FOnDeconnexionApplicatif) {
        TypeParametresDeconnexion p;
        std::memcpy(static_cast<void*>(&p), AParametre, sizeof p);
        FOnDeconnexionApplicatif(this, AInfosEchange.IdentConnexion, p.Motif, p.Param);
    }
    return false;
}

void TCommunicationTcp::BrancherSocket(QTcpSocket* ASocket)
{
    NouvelleConnexion(ASocket);
    // Every send is a whole frame: Nagle would hold its tail back until the
    // peer's delayed acknowledgement.
    const auto sansDelai = [ASocket] { ASocket->setSocketOption(QAbstractSocket::LowDelayOption, 1); };
    if (ASocket->state() == QAbstractSocket::ConnectedState) {
        sansDelai();
        InscrireLectureDirecte(ASocket);
    }
    QObject::connect(ASocket, &QTcpSocket::connected, Contexte(), sansDelai);
    QObject::connect(ASocket, &QTcpSocket::connected, Contexte(), [this, ASocket] { InscrireLectureDirecte(ASocket); });
    QObject::connect(ASocket, &QTcpSocket::readyRead, Contexte(), [this, ASocket] { PlanifierLecture(ASocket); });
    QObject::connect(ASocket, &QTcpSocket::bytesWritten, Contexte(), [this, ASocket] {
        try {
            EvenementEcriture(ASocket);
        } catch (const std::exception& e) {
            GestionExceptionErreurCommunication(ASocket, e);
        }
    });
    QObject::connect(ASocket, &QAbstractSocket::errorOccurred, Contexte(),
                     [this, ASocket](QAbstractSocket::SocketError e) { EvenementErreur(ASocket, e); });
    // Emitted before the close, whatever the order its listeners were wired in.
    QObject::connect(ASocket, &QTcpSocket::readChannelFinished, Contexte(),
                     [this, ASocket] { TraiterReceptionAvantFermeture(ASocket); });
}

void TCommunicationTcp::TraiterReceptionAvantFermeture(QTcpSocket* ASocket)
{
    // The frames read before a close or an error keep their place: a notice
    // waiting behind a handler would otherwise go with the connection.
    if (FActif && ASocket)
        TraiterLecture(QPointer<QTcpSocket>(ASocket));
}

void TCommunicationTcp::RemettreReceptions(QTcpSocket* ASocket)
{
    if (!FActif || !ASocket)
        return;
    const QPointer<QTcpSocket> s(ASocket);
    TraiterReceptionAvantFermeture(s);
    if (s && FActif)
        FFilesCodec->AcheverReception(s);
}

void TCommunicationTcp::ApresReception(QTcpSocket* ASocket, std::function<void()> AAction)
{
    // A frame it had not ended gives its room back as the close completes.
    auto fin = [this, s = QPointer<QTcpSocket>(ASocket), vivant = QPointer<QObject>(Contexte()), AAction] {
        if (vivant)
            if (TConnexionTcp* c = Connexion(s))
                LibererAdmission(*c);
        AAction();
    };
    if (!ASocket || !FFilesCodec->DiffererFermeture(ASocket, fin))
        fin();
}

void TCommunicationTcp::InscrireLectureDirecte(QTcpSocket* ASocket)
{
    ILecturesDirectes* lectures = LecturesDirectes();
    const auto fd = int(ASocket->socketDescriptor());
    if (!lectures || fd < 0)
        return;
    lectures->InscrireLectureDirecte(fd, ASocket, [this, fd, s = QPointer<QTcpSocket>(ASocket),
                                                   vivant = QPointer<QObject>(Contexte())] {
        // The socket may outlive the transport, and the descriptor may have
        // gone to another socket meanwhile.
        if (!vivant || !s || s->socketDescriptor() != fd || s->state() != QAbstractSocket::ConnectedState)
            return false;
        return TraiterLecture(s, fd);
    });
    const auto desinscrire = [fd, ASocket] {
        if (ILecturesDirectes* l = LecturesDirectes())
            l->DesinscrireLectureDirecte(fd, ASocket);
    };
    QObject::connect(ASocket, &QTcpSocket::disconnected, ASocket, desinscrire);
    QObject::connect(ASocket, &QObject::destroyed, desinscrire);
}

void TCommunicationTcp::PlanifierLecture(QTcpSocket* ASocket)
{
    // One queued read per socket at a time; it reads all that is there.
    if (ASocket->property(ProprieteLecturePlanifiee).toBool())
        return;
    ASocket->setProperty(ProprieteLecturePlanifiee, true);
    PlanifierTraitement([this, s = QPointer<QTcpSocket>(ASocket)] { TraiterLecture(s); });
}

bool TCommunicationTcp::TraiterLecture(const QPointer<QTcpSocket>& ASocket, int ADescripteur)
{
    if (!ASocket)
        return false;
    const bool direct = ADescripteur >= 0;
    // Bytes already in the socket's buffer come first: they are read from
    // there, after its notification.
    if (direct && ASocket->bytesAvailable() > 0)
        return false;
    if (!direct)
        ASocket->setProperty(ProprieteLecturePlanifiee, false);
    if (!FActif)
        return false;
    const QPointer<QObject> vivant(Contexte());
    try {
        TInfosConnexion infos;
        if (!GetInfosConnexion(ASocket, FluxReception, infos))
            return false;
        if (!AutoriserLecture(infos.Adresse, infos.Host, infos.IdentConnexion))
            return false;
        TBufferDynamique& buffer = *infos.Buffer;
        const int32_t ident = infos.IdentConnexion;
        const std::shared_ptr<TConnexionTcp> ref = RefConnexion(ASocket);
        if (!ref)
            return false;
        TConnexionTcp* const connexion = ref.get();
        // Frames in the pool count against the connection's reception bound,
        // and the buffer at what it holds in memory.
        const int64_t enVol = FFilesCodec->OctetsEnVol(ASocket, ident, &buffer);
        const int64_t avant = buffer.GetSize();
        int64_t place = FTailleMaxReception - buffer.Memoire() - enVol;
        // Bytes read and room to grow count too: a frame that waits for its
        // end keeps only its own bytes then.
        if (place <= 0) {
            buffer.Compacter();
            place = FTailleMaxReception - buffer.Memoire() - enVol;
        }
        // Read ahead of what is processed: a connection that sends faster
        // than its frames go on holds no more of them than this, or than the
        // whole of the frame under way; the rest waits in the system.
        if (place > 0)
            place = std::min(place, std::max(LectureAvanceMax, TrameInachevee(buffer)) - buffer.GetSize());
        // A large frame under way has its room, or waits for it unread.
        if (place > 0 && PoolCodec() && buffer.PlafondTrame() < 0 && !AdmettreTrame(*connexion, buffer)) {
            place = 0;
            AttendreBudgetReception(*connexion);
        }
        // The flow rules (PolitiqueFlux.h): its mark, a first answer awaited,
        // the budget spent, the cap on the answers awaited, one newcomer at a
        // time once they are full; a frame admitted goes on. The link (whose
        // queues are not counted) is always read: what it brings goes to the
        // clients it is for, and those that do not drain it are the ones cut.
        bool tenue = false;
        if (place > 0 && FluxCompte() && !FVidange && !connexion->Admise()) {
            TPolitiqueFlux& politique = Politique();
            const TPolitiqueFlux::TAttente attente = politique.Lire(connexion->Ident, MaintenantMs());
            if (politique.BudgetDepasse())
                PlanifierDelestage();
            if (attente != TPolitiqueFlux::TAttente::Aucune) {
                place = 0;
                tenue = true;
                DemarrerSurveillance();
            }
        }
        // What it would feed (the link) is full, or others wait for it
        // before this one: its frames already read wait too, and it is read
        // at its turn. One the policy holds waits outside the round (a
        // crowd's first orders are not ahead of those already served).
        if (!FVidange && !tenue && !PrendreTour(*connexion, false))
            place = 0;
        // Its next order does not fit at the main server yet: its frame
        // waits in the buffer, the rest in the system, until it is given back.
        if (!FVidange && FPolitique && FluxCompte() && FPolitique->AttendLien(connexion->Ident))
            place = 0;
        // A peer that does not read its answers: read again once they drain.
        if (RetenueFlux(*connexion) && !FVidange)
            place = 0;
        // The time the relay does not read it is not the sender's stall.
        connexion->Bloquer(place <= 0);
        if (FPolitique && FluxCompte())
            FPolitique->Bloquer(connexion->Ident, place <= 0, MaintenantMs());
        const int64_t avantLecture = buffer.GetSize();
        if (direct) {
            // A full buffer, the end of the stream and errors are the
            // socket's to handle, as without direct reads.
            if (place <= 0)
                return false;
            const int lu = buffer.LireDescripteur(ADescripteur, place);
            if (lu < 0)
                return false;
            if (lu == 0)
                return true;
        } else if (place > 0) {
            buffer.LireSocket(ASocket, place);
        }
        // A frame's progress is seen on its reads.
        if (const int64_t lu = buffer.GetSize() - avantLecture; lu > 0 && FPolitique && FluxCompte()) {
            connexion->RecusTotal += lu;
            FPolitique->Recus(connexion->Ident, connexion->RecusTotal, MaintenantMs());
        }
        // A frame that has ended gives its room back before it is processed.
        if (PoolCodec() && buffer.PlafondTrame() < 0)
            AdmettreTrame(*connexion, buffer);
        // A large frame under way, its room counted whole, or one of the
        // link's (the answers it carries): the rest of it is read into one
        // chunk of its size, whose body goes on uncopied.
        if (connexion->Admise() || FSeuilHautEmission > 0) {
            const int64_t entamee = TrameInachevee(buffer);
            const bool lien = FSeuilHautEmission > 0 && entamee >= TailleTrameNonGroupee;
            if (entamee > 0 && (connexion->Admis == entamee || lien))
                buffer.PreparerTrame(entamee);
        }
        TConfierTrame confier;
        if (PoolCodec())
            confier = [this, ASocket, ident, adresse = infos.Adresse, host = infos.Host](
                          TBufferDynamique& b, const TypeFormatFluxDonnees& r) {
                // In turns, a frame is decoded ahead for its turn only: the
                // others' would hold the budget the link reads its answers in.
                // The link's frames (a mark set on its queue) wait for no
                // client's work in the pool: every client waits for them.
                const TConnexionTcp* c = ASocket ? Connexion(ASocket) : nullptr;
                return c
                    && FFilesCodec->Confier(ASocket, ident, adresse, host, b, r,
                                            c->ClasseVoulue ? 0 : TailleMinCodecParallele(),
                                            FTailleMaxReception - b.Memoire(),
                                            ToursEnCours() && !FVidange ? 1 : TFilesCodec::TramesEnVolMax,
                                            FSeuilHautEmission > 0);
            };
        TraiterDonneesRecues(
            buffer, infos.Adresse, infos.Host,
            [this, ASocket, ident, ref](TypeFormatFluxDonnees& r) {
                TInfosConnexion courant;
                if (!ASocket || !GetInfosConnexion(ASocket, FluxReception, courant) || courant.IdentConnexion != ident
                    || (!FVidange && (RetenueFlux(*ref) || PolitiqueRetient(*ref))))
                    return false;
                TBufferDynamique& b = *courant.Buffer;
                const bool enVol = ref->Codec.Reception && !ref->Codec.Reception->Trames.empty();
                // Nothing left to process: no turn to wait for. All it had is
                // sent, with or without turns: it leaves the round, and waits
                // afresh as a new one when it has more (a client that sends
                // one order now and then is not behind the backlogs of a
                // round that the full link keeps from ending).
                if (b.EstVide() && !enVol) {
                    if ((ref->RondeServie != ~uint64_t(0) || !ref->Vide) && !ResteALire(ASocket)) {
                        ref->RondeServie = ~uint64_t(0);
                        ref->Vide = true;
                    }
                    return false;
                }
                // Its first frame since it sent all it had, rounds or not.
                if (std::exchange(ref->Vide, false) && FPolitique)
                    FPolitique->FluxNouveau(ref->Ident);
                // In turns: a whole frame processed here takes its turn; one
                // for the pool takes it when its message comes. So with the
                // link's bound: a frame processed here is asked for now.
                if (!FVidange) {
                    const int64_t l = TCodecTrame::TailleCorpsTrame(b);
                    bool ici = l >= 0 && !enVol
                        && (!PoolCodec() || b.PlafondTrame() >= 0 || l < TailleMinCodecParallele());
                    // Its kind is not known before it is decoded: as its
                    // client is foreseen it fits, or it is decoded in the
                    // pool and asked for there by its kind (a frame before
                    // login stays here, and its client is small); so is a
                    // client's whose kinds count more than its answers,
                    // while the link is busy.
                    ref->ClasseVoulue = false;
                    // Its turn in the rounds first (see Retenue).
                    if (ToursEnCours() && !PrendreTour(*ref, false))
                        return false;
                    if (ici && FPolitique && FluxCompte()) {
                        const qint64 maintenant = MaintenantMs();
                        const bool parClasse = Politique().ParClasse(ref->Ident, maintenant);
                        if (parClasse || !Politique().Tiendrait(ref->Ident, l, 0, maintenant)) {
                            if (b.PlafondTrame() >= 0 || !PoolCodec()) {
                                if (!PeutMonter(*ref, l, 0, l + TailleEnteteTrame))
                                    return false;
                            } else {
                                ref->ClasseVoulue = true;
                                ici = false;
                            }
                        }
                    }
                    if (ici && ToursEnCours())
                        PrendreTour(*ref, true, l);
                }
                r = courant.Flux;
                return true;
            },
            confier);
        if (!vivant || !ASocket)
            return true;
        // What it still holds unprocessed counts in the budget.
        if (PoolCodec() && Connexion(ASocket) == connexion)
            CompterLu(*connexion, buffer);
        // Frames in the pool read on as their messages are processed; one
        // left ready by a handler that stopped the loop goes now.
        if (FFilesCodec->ReceptionEnFile(ASocket))
            return true;
        // Bytes left in the socket because the buffer was full are read once
        // frames have made room; a stalled pass waits for the next bytes.
        if (FActif && ASocket->bytesAvailable() > 0 && !buffer.EstAbandonne()
            && buffer.GetSize() < FTailleMaxReception && (place > 0 || buffer.GetSize() < avant))
            PlanifierLecture(ASocket);
    } catch (const std::exception& e) {
        if (vivant && ASocket)
            GestionExceptionErreurCommunication(ASocket, e);
    }
    return true;
}

namespace {

// The whole size of the frame at the front of the buffer when its header is
// there and its end is not; -1 otherwise.
int64_t TrameInachevee(TBufferDynamique& ABuffer)
{
    if (ABuffer.GetSize() < TailleEnteteTrame)
        return -1;
    ABuffer.Sauver();
    uint8_t entete[TailleEnteteTrame];
    ABuffer.Get(entete, TailleEnteteTrame);
    ABuffer.Restaurer();
    const int64_t l = qFromLittleEndian<int32_t>(entete + 2);
    if (l < 0 || l > TailleMaxTrame)
        return -1;
    const int64_t total = l + TailleEnteteTrame;
    return ABuffer.GetSize() < total ? total : -1;
}

} // namespace

bool TCommunicationTcp::AdmettreTrame(TConnexionTcp& AConnexion, TBufferDynamique& ABuffer)
{
    const int64_t total = TrameInachevee(ABuffer);
    if (AConnexion.Admise() && AConnexion.Admis == total) {
        // The time-out counts from the last bytes that came.
        if (ABuffer.GetSize() != AConnexion.AdmisRecus) {
            AConnexion.AdmisRecus = ABuffer.GetSize();
            AConnexion.AdmisDepuis.start();
        }
        return true;
    }
    // Ended (or another frame): its room goes back.
    LibererAdmission(AConnexion);
    if (total < SeuilAdmissionTrame)
        return true;
    // A frame larger than the whole budget is admitted alone. The link's are
    // admitted whatever the budget holds: it is always read.
    TPoolCodec* pool = PoolCodec();
    if (FSeuilHautEmissionConnexion > 0 && !PlaceBudget(total) && pool->OctetsReception() > 0) {
        // Room may come from those that hold it and do not drain.
        PlanifierDelestage();
        return false;
    }
    AConnexion.Admis = total;
    AConnexion.AdmisRecus = ABuffer.GetSize();
    AConnexion.AdmisDepuis.start();
    pool->CompterReception(total);
    TenirPolitique(AConnexion);
    if (!FTimerAdmissions->isActive())
        FTimerAdmissions->start(std::max(FDelaiTrameInachevee / 4, 1));
    return true;
}

void TCommunicationTcp::LibererAdmission(TConnexionTcp& AConnexion)
{
    if (!AConnexion.Admise())
        return;
    const int64_t n = std::exchange(AConnexion.Admis, 0);
    if (PoolCodec())
        PoolCodec()->CompterReception(-n);
    TenirPolitique(AConnexion);
}

int64_t TCommunicationTcp::OctetsAdmis() const
{
    int64_t n = 0;
    for (const auto& [s, c] : FConnexions)
        n += c->Admis;
    return n;
}

void TCommunicationTcp::SurveillerAdmissions()
{
    std::vector<QPointer<QTcpSocket>> lents;
    bool admises = false;
    for (const auto& [s, c] : FConnexions) {
        if (!c->Admise())
            continue;
        admises = true;
        // Only the time it is read counts: the relay's own pauses (its
        // mark, room, the link full) are not the sender's stall.
        if (!c->Bloquee && c->AdmisDepuis.elapsed() >= FDelaiTrameInachevee)
            lents.push_back(c->Socket);
    }
    // A sender stalled in the middle of a frame: its room goes to the others.
    for (const QPointer<QTcpSocket>& s : lents) {
        TConnexionTcp* c = Connexion(s);
        if (!c)
            continue;
        TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                        QStringLiteral("TCommunicationTcp(%x) : trame inachevée depuis %d ms, "
                                                       "connexion fermée"),
                                        {quint64(quintptr(this)), FDelaiTrameInachevee}, 1);
        LibererAdmission(*c);
        FermerSocket(s, TypeModeDeconnexionApplicatif::MDA_Aucun);
    }
    if (!admises)
        FTimerAdmissions->stop();
}

void TCommunicationTcp::NoterLectureEnAttente(TConnexionTcp& AConnexion)
{
    if (!std::exchange(AConnexion.LectureEnAttente, true))
        AConnexion.AttenteDepuis = MaintenantMs();
    AConnexion.Bloquer(true);
    DemarrerSurveillance();
}

void TCommunicationTcp::ReprendreLectures()
{
    // Queued reads: the caller may be in the middle of a count or a send.
    // Those that waited for room for their frame try again; those the
    // policy held come in its order.
    std::vector<QPointer<QTcpSocket>> attente;
    for (const auto& [s, c] : FConnexions)
        if (std::exchange(c->LectureEnAttente, false) && c->Socket)
            attente.push_back(c->Socket);
    if (attente.size() > 1)
        std::rotate(attente.begin(), attente.begin() + std::ptrdiff_t(FRotationReprise++ % attente.size()),
                    attente.end());
    for (const QPointer<QTcpSocket>& s : attente)
        if (s && FActif)
            PlanifierLecture(s);
    AppliquerPolitique();
}

bool TCommunicationTcp::PrendreTour(TConnexionTcp& AConnexion, bool AConsommer, int64_t AOctets)
{
    if (!ToursEnCours())
        return true;
    // Nothing goes while the link is full; a turn given is kept for later.
    // A turn is worth QuantumTour bytes: one frame whatever its size, and
    // the small ones that follow it within that (a login's frames come in
    // twos and threes: one per turn would send the second behind a round).
    if (!FLecturesSuspendues && AConnexion.Tour > 0 && AConnexion.GenerationTour == FGenerationTours) {
        if (AConsommer)
            AConnexion.Tour -= std::max<int64_t>(AOctets, 1);
        return true;
    }
    AttendreTour(AConnexion);
    return false;
}

bool TCommunicationTcp::PeutMonter(TConnexionTcp& AConnexion, int64_t AOctets, uint64_t AClasse, int64_t AEnTampon)
{
    if (!FPolitique || !FluxCompte() || !FActif || FVidange)
        return true;
    // What is behind it: its frames after this one in the pool, or bytes
    // not processed beyond what of it is still in its buffer.
    const bool suite = (AConnexion.Codec.Reception && AConnexion.Codec.Reception->Trames.size() > 1)
        || (AConnexion.Socket && OctetsNonLus(AConnexion.Socket) > AEnTampon);
    // By its kind once decoded (0: none, or not known yet: as its client is
    // foreseen). Its client's small answers do not pass a kind known large.
    if (Politique().PeutMonter(AConnexion.Ident, AOctets, AClasse, MaintenantMs(), suite))
        return true;
    AConnexion.Bloquer(true);
    FPolitique->Bloquer(AConnexion.Ident, true, MaintenantMs());
    DemarrerSurveillance();
    return false;
}

void TCommunicationTcp::AttendreTour(TConnexionTcp& AConnexion)
{
    AConnexion.Bloquer(true);
    if (!AConnexion.EnTour) {
        AConnexion.EnTour = true;
        if (FPolitique)
            FPolitique->AttendreRonde(AConnexion.Ident, true);
        // One given a turn that still had more to send goes to the end of
        // the round; one that comes to wait afresh, having sent all it had,
        // goes before them (fq_codel's new flows): a client that sends one
        // order now and then is not behind every backlog of the others.
        if (AConnexion.RondeServie != ~uint64_t(0))
            FTours.push_back(RefConnexion(AConnexion.Socket));
        else
            FToursNouveaux.push_back(RefConnexion(AConnexion.Socket));
    }
    DemarrerSurveillance();
    if (!FLecturesSuspendues)
        PlanifierTours();
}

void TCommunicationTcp::PlanifierTours()
{
    if (!FActif || (FTours.empty() && FToursNouveaux.empty()) || std::exchange(FToursPlanifies, true))
        return;
    PlanifierTraitement([this, vivant = QPointer<QObject>(Contexte())] {
        if (!vivant)
            return;
        FToursPlanifies = false;
        Tourner();
    });
}

void TCommunicationTcp::Tourner()
{
    // One round at most: those that wait again go to its end, for the next.
    ++FRonde;
    for (size_t n = FTours.size() + FToursNouveaux.size(); n > 0 && !FLecturesSuspendues && FActif; --n) {
        std::deque<std::weak_ptr<TConnexionTcp>>& file = FToursNouveaux.empty() ? FTours : FToursNouveaux;
        if (file.empty())
            break;
        const std::shared_ptr<TConnexionTcp> c = file.front().lock();
        file.pop_front();
        if (!c)
            continue;
        c->EnTour = false;
        if (!c->Socket || c->Coupee || Connexion(c->Socket) != c.get())
            continue;
        if (FPolitique)
            FPolitique->AttendreRonde(c->Ident, false);
        c->Tour = QuantumTour;
        c->GenerationTour = FGenerationTours;
        c->RondeServie = FRonde;
        TraiterLecture(c->Socket);
    }
    if (!FLecturesSuspendues)
        PlanifierTours();
}

bool TCommunicationTcp::ResteALire(QTcpSocket* ASocket)
{
    return OctetsNonLus(ASocket) > 0;
}

int64_t TCommunicationTcp::OctetsNonLus(QTcpSocket* ASocket)
{
    TInfosConnexion infos;
    int64_t n = GetInfosConnexion(ASocket, FluxReception, infos) ? infos.Buffer->GetSize() : 0;
    n += ASocket->bytesAvailable();
    const int fd = int(ASocket->socketDescriptor());
    int systeme = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &systeme) == 0 && systeme > 0)
        n += systeme;
    return n;
}

void TCommunicationTcp::AttendreBudgetReception(TConnexionTcp& AConnexion)
{
    NoterLectureEnAttente(AConnexion);
    if (std::exchange(FAttenteBudget, true))
        return;
    PoolCodec()->AttendrePlaceReception(
        [this, vivant = QPointer<QObject>(Contexte())] {
            if (!vivant)
                return;
            FAttenteBudget = false;
            ReprendreLectures();
        },
        FSeuilHautEmissionConnexion <= 0);
}

bool TCommunicationTcp::PlaceBudget(int64_t AOctets) const
{
    return FSeuilHautEmissionConnexion > 0 ? PoolCodec()->PlaceReception(AOctets)
                                           : PoolCodec()->PlaceReceptionSeule(AOctets);
}

void TCommunicationTcp::CompterFileConnexion(TConnexionTcp& AConnexion, int64_t ATaille)
{
    const int64_t avant = std::exchange(AConnexion.FileComptee, ATaille);
    if (ATaille == avant)
        return;
    // A queue that starts to fill: whether it drains is watched from now.
    if (avant == 0 && ATaille > 0 && FSeuilHautEmissionConnexion > 0)
        DemarrerSurveillance();
    if (TPoolCodec* pool = PoolCodec()) {
        pool->CompterEmission(ATaille - avant);
        if (ATaille > avant && !pool->PlaceReception(0))
            PlanifierDelestage();
    }
    TenirPolitique(AConnexion);
}

void TCommunicationTcp::CompterLu(TConnexionTcp& AConnexion, TBufferDynamique& ABuffer)
{
    // The frame admitted is counted whole already; a buffer dropped holds
    // nothing of the connection's any more.
    // What its socket read ahead into its own buffer counts too.
    const int64_t lu = ABuffer.EstAbandonne()
        ? 0
        : std::max<int64_t>(ABuffer.Memoire() - AConnexion.Admis, 0)
            + (AConnexion.Socket ? AConnexion.Socket->bytesAvailable() : 0);
    const bool trame = std::exchange(AConnexion.TrameEnCours,
                                     lu > 0 && !ABuffer.EstVide() && TrameInachevee(ABuffer) > 0);
    const int64_t avant = std::exchange(AConnexion.LuCompte, lu);
    if (lu == avant) {
        // A frame begun or ended with the same bytes held: its progress is
        // watched from now, or no more.
        if (trame != AConnexion.TrameEnCours)
            TenirPolitique(AConnexion);
        return;
    }
    PoolCodec()->CompterReception(lu - avant);
    if (lu > avant && !PoolCodec()->PlaceReception(0))
        PlanifierDelestage();
    TenirPolitique(AConnexion);
}

bool TCommunicationTcp::ConnexionSeVide(const QTcpSocket* ASocket)
{
    TConnexionTcp* c = Connexion(ASocket);
    if (!c || !FPolitique || !FluxCompte())
        return true;
    const qint64 maintenant = MaintenantMs();
    TPolitiqueFlux& politique = Politique();
    NoterAcquittes(*c, maintenant);
    return politique.SeVide(c->Ident, maintenant);
}

void TCommunicationTcp::NoterAcquittes(TConnexionTcp& AConnexion, qint64 AMaintenant)
{
    if (!FPolitique || !AConnexion.Socket)
        return;
    TCompteursSocket compteurs;
    if (LireCompteursSocket(int(AConnexion.Socket->socketDescriptor()), compteurs))
        FPolitique->Acquittes(AConnexion.Ident, compteurs.Acquittes, compteurs.MssEmission, AMaintenant);
    else
        // Without the system's counts: what the socket handed it.
        FPolitique->Acquittes(AConnexion.Ident, AConnexion.Ecrits - AConnexion.Socket->bytesToWrite(), 0,
                              AMaintenant);
}

TPolitiqueFlux& TCommunicationTcp::Politique()
{
    if (!FPolitique)
        FPolitique = std::make_unique<TPolitiqueFlux>();
    TPolitiqueFlux::TReglages& r = FPolitique->Reglages();
    const TPoolCodec* pool = PoolCodec();
    r.Budget = pool ? pool->BudgetReception() : std::numeric_limits<int64_t>::max() / 4;
    r.SeuilHaut = FSeuilHautEmissionConnexion;
    r.ReponseAttendueMin = ReponseAttendueMin;
    r.DebitDrainageMin = FDebitDrainageMin;
    r.DelaiDrainage = FDelaiDrainage;
    r.Fenetre = FFenetreProgres;
    r.FenetreMax = FenetreProgresMax;
    r.DelaiEcriture = FDelaiEcriture;
    r.DelaiReponseAttendue = FDelaiReponseAttendue;
    r.DelaiOubli = FDelaiOubli;
    FPolitique->DefinirTotal(pool ? pool->OctetsReception() + pool->OctetsEmission() : 0);
    return *FPolitique;
}

bool TCommunicationTcp::FluxCompte() const
{
    return FSeuilHautEmissionConnexion > 0;
}

bool TCommunicationTcp::RetenueFlux(const TConnexionTcp& AConnexion) const
{
    return FPolitique && FluxCompte() && FPolitique->Retenue(AConnexion.Ident);
}

bool TCommunicationTcp::PolitiqueRetient(TConnexionTcp& AConnexion)
{
    if (!FPolitique || !FluxCompte() || !FActif || AConnexion.Admise())
        return false;
    return Politique().Lire(AConnexion.Ident, MaintenantMs()) != TPolitiqueFlux::TAttente::Aucune;
}

void TCommunicationTcp::TenirPolitique(TConnexionTcp& AConnexion)
{
    if (!FPolitique || !FluxCompte())
        return;
    TPolitiqueFlux::TTenu tenu;
    tenu.File = AConnexion.FileComptee;
    tenu.Lu = AConnexion.LuCompte;
    tenu.Admis = AConnexion.Admis;
    tenu.EnVol = TFilesCodec::OctetsEnVol(AConnexion.Codec);
    AConnexion.SortantCompte = OctetsSortants(AConnexion);
    tenu.Sortant = AConnexion.SortantCompte;
    tenu.TrameEnCours = AConnexion.TrameEnCours;
    FPolitique->Tenir(AConnexion.Ident, tenu, MaintenantMs());
}

int64_t TCommunicationTcp::OctetsSortants(const TConnexionTcp& AConnexion) const
{
    if (!AConnexion.Socket)
        return 0;
    return FFilesCodec->OctetsEmissionEnFile(AConnexion.Socket) + (AConnexion.LotOuvert ? AConnexion.Lot.size() : 0);
}

void TCommunicationTcp::CompterSortant(QTcpSocket* ASocket)
{
    if (!FluxCompte() || !FPolitique || !ASocket)
        return;
    TConnexionTcp* c = Connexion(ASocket);
    // Nothing in the pool's slots nor gathered, before as now: the common
    // case of a small answer written at once.
    if (!c || (c->SortantCompte == 0 && !c->LotOuvert && !c->Codec.Emission)
        || OctetsSortants(*c) == c->SortantCompte)
        return;
    TenirPolitique(*c);
    // Past its mark or back under it: held, or read again.
    if (FPolitique->Retenue(c->Ident) != c->Retenue)
        ReevaluerFileConnexion(ASocket);
}

void TCommunicationTcp::AppliquerPolitique()
{
    if (!FPolitique || !FluxCompte() || !FActif)
        return;
    const qint64 maintenant = MaintenantMs();
    for (const uint64_t i : FPolitique->PrendreRelectures(maintenant)) {
        const auto it = FParIdent.find(i);
        // Read now, or put in the round if the link is full.
        if (it != FParIdent.end() && it->second->Socket)
            PlanifierLecture(it->second->Socket);
    }
    const bool plein = FPolitique->LienPlein(maintenant);
    if (plein != FEnVolPlein) {
        FEnVolPlein = plein;
        if (plein)
            DemarrerSurveillance();
        AppliquerSuspension();
    }
}

void TCommunicationTcp::DemarrerSurveillance()
{
    // Only the server's clients are cut or timed out; it turns while
    // something is queued, held or waits.
    if (FSeuilHautEmissionConnexion <= 0 || !FActif)
        return;
    const int periode = std::clamp(std::min(FDelaiDrainage, FDelaiEcriture > 0 ? FDelaiEcriture : FDelaiDrainage) / 4, 5, 1000);
    if (!FTimerSurveillance->isActive() || FTimerSurveillance->interval() != periode)
        FTimerSurveillance->start(periode);
}

void TCommunicationTcp::PlanifierDelestage()
{
    if (FSeuilHautEmissionConnexion <= 0 || !FActif || std::exchange(FDelestagePlanifie, true))
        return;
    DemarrerSurveillance();
    PlanifierTraitement([this, vivant = QPointer<QObject>(Contexte())] {
        if (!vivant)
            return;
        FDelestagePlanifie = false;
        Delester();
    });
}

void TCommunicationTcp::Delester()
{
    // The cuts are the watch's: it runs now.
    Surveiller();
}

void TCommunicationTcp::Surveiller()
{
    if (!FActif || FSeuilHautEmissionConnexion <= 0) {
        FTimerSurveillance->stop();
        return;
    }
    const qint64 maintenant = MaintenantMs();
    TPolitiqueFlux& politique = Politique();
    // What their peers acknowledged: only those that hold a queue.
    for (const uint64_t i : politique.FilesSuivies())
        if (const auto it = FParIdent.find(i); it != FParIdent.end())
            NoterAcquittes(*it->second, maintenant);
    for (const TPolitiqueFlux::TCoupe& coupe : politique.Surveiller(maintenant)) {
        const auto it = FParIdent.find(coupe.Ident);
        if (!FActif)
            return;
        if (it == FParIdent.end() || !it->second->Socket || it->second->Coupee)
            continue;
        Couper(*it->second, QString::fromStdString(coupe.Raison), coupe.Attendues);
    }
    if (!FActif)
        return;
    AppliquerPolitique();
    if (!politique.Actif())
        FTimerSurveillance->stop();
}

void TCommunicationTcp::Couper(TConnexionTcp& AConnexion, const QString& ARaison, int64_t AAttendues)
{
    const QPointer<QTcpSocket> socket = AConnexion.Socket;
    if (!socket)
        return;
    AConnexion.Coupee = true;
    ++FConnexionsDelestees;
    TInfosConnexion infos;
    const bool ligne = GetInfosConnexion(socket, FluxEmission, infos);
    const QString qui = ligne ? QStringLiteral("#%1 (%2)").arg(infos.IdentConnexion).arg(AdresseIpTexte(infos.Adresse))
                              : QStringLiteral("(%1)").arg(AdresseIpTexte(AdresseDuPair(socket)));
    const QString combien = QStringLiteral("%1 octets tenus (file %2, lus %3, trame admise %4, en décodage %5, "
                                           "réponses attendues %6)")
                                .arg(AConnexion.Tenu() + FFilesCodec->OctetsEnVol(AConnexion.Codec))
                                .arg(AConnexion.FileComptee)
                                .arg(AConnexion.LuCompte)
                                .arg(AConnexion.Admis)
                                .arg(FFilesCodec->OctetsEnVol(AConnexion.Codec))
                                .arg(AAttendues);
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationTcp(%x) : connexion %s coupée : %s ; %s"),
                                    {quint64(quintptr(this)), qui, combien, ARaison}, 1);
    IPtr<IJournauxEvenements> journaux;
    if (TryGetJournauxEvenements(journaux))
        journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie,
                         QStringLiteral("Connexion %1 coupée : %2 ; %3").arg(qui, combien, ARaison),
                         QStringLiteral("Delester"), 1);
    // Nothing more goes to it, not even the rest of a frame; its room comes
    // back as its close goes on.
    if (ligne)
        CouperEmission(socket, infos.Buffer.get());
    else
        CouperEmission(socket, nullptr);
    if (socket)
        FermerSocket(socket, TypeModeDeconnexionApplicatif::MDA_Aucun);
}

void TCommunicationTcp::SuspendreLectures(bool ASuspendre)
{
    FLienSature = ASuspendre;
    AppliquerSuspension();
}

void TCommunicationTcp::AppliquerSuspension()
{
    const bool suspendre = FLienSature || FEnVolPlein;
    // The turns given go: once the link has room, those that come to wait
    // afresh go first, not those that held a turn.
    if (suspendre && !FLecturesSuspendues)
        ++FGenerationTours;
    if (std::exchange(FLecturesSuspendues, suspendre) && !suspendre) {
        PlanifierTours();
        ReprendreLectures();
    }
}

bool TCommunicationTcp::LectureRetenue(const QTcpSocket* ASocket) const
{
    const TConnexionTcp* c = Connexion(ASocket);
    return c && RetenueFlux(*c);
}

void TCommunicationTcp::SuivreFileConnexion(QTcpSocket* ASocket, int64_t ATaille)
{
    if (FSeuilHautEmissionConnexion <= 0 || !ASocket)
        return;
    TConnexionTcp* c = Connexion(ASocket);
    if (!c)
        return;
    // What the socket holds unsent counts too.
    const int64_t file = ATaille + ASocket->bytesToWrite();
    // In the budget, where it holds the others' reads back while it is spent.
    Politique();
    CompterFileConnexion(*c, file);
    TenirPolitique(*c);
    // Past its mark (its queue and the answers on their way): the policy's.
    const bool retenue = FPolitique->Retenue(c->Ident);
    if (retenue != c->Retenue) {
        c->Retenue = retenue;
        if (retenue) {
            c->Bloquer(true);
            DemarrerSurveillance();
            TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                            QStringLiteral("TCommunicationTcp(%x) : %d octets en attente d'émission "
                                                           "et %d de réponses attendues, lecture de la connexion "
                                                           "suspendue"),
                                            {quint64(quintptr(this)), qlonglong(file),
                                             qlonglong(FPolitique->Attendues(c->Ident))},
                                            2);
        } else {
            // What the drained queue held goes back to the system.
            RendreMemoireLibre();
            if (FActif)
                PlanifierLecture(ASocket);
        }
    }
    AppliquerPolitique();
}


void TCommunicationTcp::OrdrePorte(QTcpSocket* ASocket, int64_t AOctets, bool AReponse, uint64_t AClasse,
                                   int64_t ALien, bool AAccueil)
{
    if (FSeuilHautEmissionConnexion <= 0 || !ASocket)
        return;
    TConnexionTcp* c = Connexion(ASocket);
    if (!c)
        return;
    Politique().OrdrePorte(c->Ident, AOctets, AReponse, MaintenantMs(), AClasse, ALien, AAccueil);
    DemarrerSurveillance();
    ReevaluerFileConnexion(ASocket);
}

void TCommunicationTcp::ReponseArrivee(QTcpSocket* ASocket, int64_t ATaille)
{
    TConnexionTcp* c = Connexion(ASocket);
    if (!c || FSeuilHautEmissionConnexion <= 0)
        return;
    Politique().ReponseRecue(c->Ident, ATaille, MaintenantMs());
    ReevaluerFileConnexion(ASocket);
}

void TCommunicationTcp::ReponseSansClient(int64_t ALien, int64_t ATaille)
{
    if (!FPolitique || FSeuilHautEmissionConnexion <= 0)
        return;
    Politique().ReponseSansClient(ALien, ATaille, MaintenantMs());
    AppliquerPolitique();
}

void TCommunicationTcp::Loguer(QTcpSocket* ASocket)
{
    const TConnexionTcp* c = Connexion(ASocket);
    if (c && FPolitique && FSeuilHautEmissionConnexion > 0)
        Politique().Loguer(c->Ident);
}

void TCommunicationTcp::LienPerdu()
{
    if (!FPolitique || FSeuilHautEmissionConnexion <= 0)
        return;
    Politique().LienPerdu(MaintenantMs());
    AppliquerPolitique();
}

int64_t TCommunicationTcp::OctetsReponsesAttendues(const QTcpSocket* ASocket) const
{
    const TConnexionTcp* c = Connexion(ASocket);
    return c && FPolitique ? FPolitique->Attendues(c->Ident) : 0;
}

void TCommunicationTcp::ReevaluerFileConnexion(QTcpSocket* ASocket)
{
    TInfosConnexion infos;
    if (GetInfosConnexion(ASocket, FluxEmission, infos))
        SuivreFileConnexion(ASocket, infos.Buffer->GetSize());
}

void TCommunicationTcp::SuivreEmission(QTcpSocket* ASocket)
{
    if (FSeuilHautEmission <= 0 || !ASocket)
        return;
    // What waits for the next turn or for a worker is on its way to the
    // queue: a turn that carries many orders up must see it, or the queue
    // takes it all at once past its last resort.
    TInfosConnexion infos;
    int64_t taille = FFilesCodec->OctetsEmissionEnFile(ASocket);
    if (GetInfosConnexion(ASocket, FluxEmission, infos))
        taille += infos.Buffer->GetSize();
    if (const TConnexionTcp* c = Connexion(ASocket); c && c->LotOuvert)
        taille += c->Lot.size();
    // What the socket and the system hold unsent is ahead of the next order
    // too.
    taille += ASocket->bytesToWrite();
    const int fd = int(ASocket->socketDescriptor());
    int systeme = 0;
    if (fd >= 0 && ::ioctl(fd, SIOCOUTQ, &systeme) == 0 && systeme > 0)
        taille += systeme;
    if (FSocketSuivi != ASocket) {
        FSocketSuivi = ASocket;
        FDebitEmission = {};
    }
    MesurerDebitEmission(ASocket, taille);
    SuivreFileEmission(taille);
}

void TCommunicationTcp::MesurerDebitEmission(QTcpSocket* ASocket, int64_t AAttente)
{
    const qint64 maintenant = MaintenantMs();
    TDebitEmission& d = FDebitEmission;
    if (d.T >= 0 && maintenant - d.T < 100)
        return;
    TCompteursSocket compteurs;
    if (!LireCompteursSocket(int(ASocket->socketDescriptor()), compteurs))
        return;
    if (d.T >= 0 && compteurs.Acquittes >= d.Acquittes && maintenant > d.T) {
        const int64_t echantillon = (compteurs.Acquittes - d.Acquittes) * 1000 / (maintenant - d.T);
        // Bytes waited for it all along: what it takes is all it can.
        if (d.Attente >= SeuilEmissionMin && AAttente > 0)
            d.Debit = d.Debit > 0 ? (d.Debit + echantillon) / 2 : echantillon;
        // It took all there was, and more than thought: it can take that.
        else if (echantillon > d.Debit && d.Debit > 0)
            d.Debit = echantillon;
    }
    d.T = maintenant;
    d.Acquittes = compteurs.Acquittes;
    d.Attente = AAttente;
}

int64_t TCommunicationTcp::SeuilEmission() const
{
    if (FDebitEmission.Debit <= 0)
        return FSeuilHautEmission;
    return std::clamp(FDebitEmission.Debit * FDelaiFileEmission / 1000, std::min(SeuilEmissionMin, FSeuilHautEmission),
                      FSeuilHautEmission);
}

void TCommunicationTcp::SuivreFileEmission(int64_t ATaille)
{
    if (FSeuilHautEmission <= 0)
        return;
    const int64_t seuil = SeuilEmission();
    const bool saturee = FEmissionSaturee ? ATaille > seuil / 2 : ATaille > seuil;
    if (saturee == FEmissionSaturee)
        return;
    FEmissionSaturee = saturee;
    if (saturee)
        FTimerSaturation->start(20);
    else
        FTimerSaturation->stop();
    if (FSurSaturationEmission)
        FSurSaturationEmission(this, saturee);
}

int64_t TCommunicationTcp::EcrireMorceau(QTcpSocket* ASocket, const char* ADonnees, int64_t ATaille)
{
    const int64_t enAttente = ASocket->bytesToWrite();
    const int64_t place = FFenetreEmission - enAttente;
    if (place <= 0)
        return 0;
    const int64_t morceau = std::min(ATaille, place);
    // Nothing waits in the socket's buffer: the bytes go to the system at
    // once. Through the buffer they would wait for the loop's next turn (one
    // more wake-up, and the write notifier armed then disarmed) at every hop.
    if (enAttente == 0 && ASocket->state() == QAbstractSocket::ConnectedState) {
        const qintptr descripteur = ASocket->socketDescriptor();
        if (descripteur >= 0) {
            ssize_t n;
            do
                n = ::send(int(descripteur), ADonnees, size_t(morceau), MSG_NOSIGNAL | MSG_DONTWAIT);
            while (n < 0 && errno == EINTR);
            if (n > 0) {
                if (TConnexionTcp* c = Connexion(ASocket))
                    c->Ecrits += n;
                return n;
            }
            // Full or failed: the socket's buffer takes the bytes, and its
            // notifier reports what the system says of them.
        }
    }
    const int64_t bloc = std::min(FFenetreEmission, BlocSocket) - enAttente;
    if (bloc <= 0)
        return 0;
    const qint64 n = ASocket->write(ADonnees, std::min(morceau, bloc));
    if (n > 0)
        if (TConnexionTcp* c = Connexion(ASocket))
            c->Ecrits += n;
    return std::max<qint64>(n, 0);
}

void TCommunicationTcp::ViderFile(QTcpSocket* ASocket, TBufferDynamique& AFile)
{
    if (ASocket->state() != QAbstractSocket::ConnectedState)
        return;
    // The socket hands the system one block of its buffer per write event:
    // on a busy loop that paces a fast peer at a block per turn. Once that
    // block is gone, a window goes to the system straight from the queue;
    // the socket is given one block, whose event says when there is room.
    if (ASocket->bytesToWrite() == 0 && !AFile.EstVide())
        if (const qintptr descripteur = ASocket->socketDescriptor(); descripteur >= 0)
            AFile.EnvoyerDescripteur(int(descripteur), FFenetreEmission);
    const int64_t place = std::min(FFenetreEmission, BlocSocket) - ASocket->bytesToWrite();
    if (place > 0)
        AFile.EcrireSocket(ASocket, place);
}

void TCommunicationTcp::EvenementEcriture(QTcpSocket* ASocket)
{
    TInfosConnexion infos;
    if (GetInfosConnexion(ASocket, FluxEmission, infos)) {
        ViderFile(ASocket, *infos.Buffer);
        SuivreEmission(ASocket);
        SuivreFileConnexion(ASocket, infos.Buffer->GetSize());
    }
    NoterEmission();
}

bool TCommunicationTcp::EmettreMessageParallele(const TypeInfosEchange& AInfosEchange, const QByteArray& AMessage)
{
    std::vector<TDestinataire> destinataires;
    ChoisirDestinataires(AInfosEchange, destinataires);
    std::erase_if(destinataires, [this](const TDestinataire& d) { return !d.Socket || EmissionCoupee(d.Socket); });
    FFilesCodec->Emettre(destinataires, AMessage);
    for (const TDestinataire& d : destinataires) {
        SuivreEmission(d.Socket);
        CompterSortant(d.Socket);
    }
    return true;
}

void TCommunicationTcp::EnvoyerDonnees(QTcpSocket* ASocket, const QByteArray& ADonnees)
{
    if (ASocket && EmissionCoupee(ASocket))
        return;
    // Behind a message still in the pool, the bytes wait their turn.
    if (FFilesCodec->MettreEnFile(ASocket, ADonnees)) {
        CompterSortant(ASocket);
        return;
    }
    EcrireDonnees(ASocket, ADonnees);
}

void TCommunicationTcp::EcrireDonnees(QTcpSocket* ASocket, const QByteArray& ADonnees)
{
    if (!ASocket)
        return EcrireDonneesMaintenant(ASocket, ADonnees);
    // Bytes already gathered keep the order: the new ones follow them.
    TConnexionTcp* c = Connexion(ASocket);
    // A large frame is not gathered, which would copy it: what was gathered
    // goes first, then it.
    const bool grande = ADonnees.size() >= TailleTrameNonGroupee;
    if (!c || !c->LotOuvert) {
        if (!c || grande || !PoolCodec() || !PoolCodec()->Occupe()
            || ASocket->state() != QAbstractSocket::ConnectedState)
            return EcrireDonneesMaintenant(ASocket, ADonnees);
        c->LotOuvert = true;
        c->Lot = PrendreLotLibre();
        PlanifierTraitement([this, s = QPointer<QTcpSocket>(ASocket)] {
            if (s)
                ViderLot(s);
        });
    } else if (grande) {
        const QPointer<QTcpSocket> s(ASocket);
        ViderLot(ASocket);
        if (s)
            EcrireDonneesMaintenant(ASocket, ADonnees);
        return;
    }
    c->Lot.append(ADonnees);
    SuivreEmission(ASocket);
    CompterSortant(ASocket);
    NoterEmission();
}

QByteArray TCommunicationTcp::PrendreLot(QTcpSocket* ASocket)
{
    TConnexionTcp* c = Connexion(ASocket);
    if (!c || !std::exchange(c->LotOuvert, false))
        return {};
    return std::move(c->Lot);
}

void TCommunicationTcp::ViderLot(QTcpSocket* ASocket)
{
    QByteArray octets = PrendreLot(ASocket);
    // What the socket does not take now is copied to the queue: the buffer
    // is free again after the call.
    if (!octets.isEmpty())
        EcrireDonneesMaintenant(ASocket, octets, true);
    RendreLotLibre(std::move(octets));
}

void TCommunicationTcp::EcrireDonneesMaintenant(QTcpSocket* ASocket, const QByteArray& ADonnees, bool ACopier)
{
    TInfosConnexion infos;
    if (!ASocket || !GetInfosConnexion(ASocket, FluxEmission, infos)) {
        NoterEmission();
        return;
    }
    TBufferDynamique& file = *infos.Buffer;
    const int64_t total = ADonnees.size();
    int64_t envoye = 0;
    if (file.EstVide()) {
        // The frame in one piece, as far as the window allows.
        if (ASocket->state() == QAbstractSocket::ConnectedState)
            envoye = EcrireMorceau(ASocket, ADonnees.constData(), total);
        else
            SocketNonConnecte();
    } else {
        ViderFile(ASocket, file);
    }
    if (envoye < total && ASocket->state() == QAbstractSocket::ConnectedState) {
        // A large frame's array becomes a chunk of the queue, shared, not
        // copied; a batch's is copied, its array kept for the next batch.
        if (ACopier)
            file.Put(ADonnees.constData() + envoye, total - envoye);
        else
            file.Deposer(ADonnees, envoye);
        // Whatever the window took since goes out now; order is kept.
        ViderFile(ASocket, file);
        SuivreFileConnexion(ASocket, file.GetSize());
        if (file.GetSize() > FTailleMaxFileEmission) {
            TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                            QStringLiteral("TCommunicationTcp(%x).EnvoyerDonnees () : file de %d "
                                                           "octets, connexion fermée"),
                                            {quint64(quintptr(this)), qlonglong(file.GetSize())}, 1);
            // The last resort: who, and why, in the journal.
            IPtr<IJournauxEvenements> journaux;
            if (TryGetJournauxEvenements(journaux))
                journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie,
                                 QStringLiteral("Connexion #%1 (%2) fermée : %3 octets en attente d'émission, "
                                                "au-delà de %4 (le pair ne lit plus)")
                                     .arg(infos.IdentConnexion)
                                     .arg(AdresseIpTexte(infos.Adresse))
                                     .arg(file.GetSize())
                                     .arg(FTailleMaxFileEmission),
                                 QStringLiteral("EnvoyerDonnees"), 1);
            // A peer that does not read gets nothing more, not even the
            // rest of the frame it stopped in.
            CouperEmission(ASocket, &file);
            FermerSocket(ASocket, TypeModeDeconnexionApplicatif::MDA_Aucun);
        }
    }
    // Also when the socket took it all: what was on its way has arrived.
    SuivreEmission(ASocket);
    CompterSortant(ASocket);
    NoterEmission();
}

void TCommunicationTcp::EvenementErreur(QAbstractSocket* ASocket, QAbstractSocket::SocketError AErreur)
{
    // A component being torn down reports nothing.
    if (!FSocketValide) {
        FCodeErreur = 0;
        return;
    }
    if (auto* tcp = qobject_cast<QTcpSocket*>(ASocket)) {
        const QPointer<QObject> vivant(Contexte());
        TraiterReceptionAvantFermeture(tcp);
        if (!vivant || !FSocketValide)
            return;
        // Acted on once the frames it received in the pool are handed over.
        if (FFilesCodec->DiffererFermeture(
                tcp, [this, s = QPointer<QTcpSocket>(tcp), vivant, AErreur] {
                    if (vivant && s && FSocketValide)
                        SignalerErreur(s, AErreur);
                }))
            return;
    }
    SignalerErreur(ASocket, AErreur);
}

void TCommunicationTcp::SignalerErreur(QAbstractSocket* ASocket, QAbstractSocket::SocketError AErreur)
{
    FCodeErreur = CodeErreurSocket(AErreur);
    switch (AErreur) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
        FErreurEvenement = TypeErreurEvenement::eeConnect;
        break;
    case QAbstractSocket::RemoteHostClosedError:
        FErreurEvenement = TypeErreurEvenement::eeDisconnect;
        break;
    default:
        FErreurEvenement = TypeErreurEvenement::eeGeneral;
        break;
    }
    // A failed connect has forgotten its peer: the transport's target is it.
    const QString description = ASocket->peerPort() != 0
        ? ASocket->peerAddress().toString() + u':' + QString::number(ASocket->peerPort())
        : FAdresseDistant + u':' + PortDuServeur();
    FMessageErreur = EErreurReseau(FCodeErreur, description).Message();
    int32_t code = FCodeErreur;
    try {
        SignalerErreurSocket(ASocket, FErreurEvenement, code);
    } catch (const std::exception&) {
        // The handler's failure changes nothing to the socket's.
    }
    FCodeErreur = code;
}

void TCommunicationTcp::FermerEnDouceur(QTcpSocket* ASocket)
{
    if (!ASocket)
        return;
    ASocket->disconnect(Contexte());
    if (ILecturesDirectes* l = LecturesDirectes())
        l->DesinscrireLectureDirecte(int(ASocket->socketDescriptor()), ASocket);
    // Whatever the loop has not freed when the transport goes, goes with it.
    ASocket->setParent(Contexte());
    // Its frames in the pool are no one's now: their room goes back at once.
    FFilesCodec->AbandonnerReception(ASocket);
    if (TConnexionTcp* c = Connexion(ASocket)) {
        ReinitialiserConnexion(*c);
        c->EmissionCoupee = false;
    }
    if (ASocket->state() == QAbstractSocket::UnconnectedState) {
        FFilesCodec->OublierEmission(ASocket);
        RendreLotLibre(PrendreLot(ASocket));
        ASocket->deleteLater();
        return;
    }
    // Bytes gathered for the socket leave before it closes, behind its queue.
    if (QByteArray lot = PrendreLot(ASocket); !lot.isEmpty()) {
        ASocket->write(lot);
        RendreLotLibre(std::move(lot));
    }
    QObject::connect(ASocket, &QTcpSocket::disconnected, ASocket, &QObject::deleteLater);
    // A peer that does not read is cut after a while.
    QTimer::singleShot(FDelaiFermetureMax, ASocket, [ASocket] {
        ASocket->abort();
        ASocket->deleteLater();
    });
    // At a stop what it holds goes within the drain (ViderFermeturesArret).
    if (!FActif)
        FFermeturesArret.emplace_back(ASocket);
    // Messages still in the pool go out first. At a stop the loop may not
    // turn again: they are encoded now.
    if (FFilesCodec->FermerApres(ASocket)) {
        if (!FActif)
            FFilesCodec->AcheverEmission(ASocket);
        return;
    }
    if (!FActif)
        ASocket->flush();
    ASocket->disconnectFromHost();
}

void TCommunicationTcp::ViderFermeturesArret()
{
    // The loop may not turn again: the sockets' unsent bytes are written
    // here, as the system takes them, each waited for with poll(), for the
    // drain's time at most. A peer that reads nothing keeps the rest.
    QElapsedTimer chrono;
    chrono.start();
    std::vector<QPointer<QTcpSocket>> sockets = std::exchange(FFermeturesArret, {});
    if (FEnDestruction)
        return;
    const int delai = TEcheanceArret::Restant(DelaiVidangeArret);
    int64_t reste = 0;
    for (;;) {
        std::vector<pollfd> attente;
        reste = 0;
        for (const QPointer<QTcpSocket>& s : sockets) {
            if (!s || s->state() == QAbstractSocket::UnconnectedState || s->bytesToWrite() == 0)
                continue;
            s->flush();
            if (s && s->state() != QAbstractSocket::UnconnectedState && s->bytesToWrite() > 0
                && s->socketDescriptor() >= 0) {
                reste += s->bytesToWrite();
                attente.push_back({int(s->socketDescriptor()), POLLOUT, 0});
            }
        }
        const qint64 temps = delai - chrono.elapsed();
        if (attente.empty() || temps <= 0)
            break;
        ::poll(attente.data(), nfds_t(attente.size()), int(std::min<qint64>(temps, 50)));
    }
    if (reste > 0) {
        IPtr<IJournauxEvenements> journaux;
        if (TryGetJournauxEvenements(journaux))
            journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie,
                             QStringLiteral("Arrêt : %1 octets non envoyés au terme du délai de l'arrêt (%2 ms, "
                                            "le pair ne lit plus)")
                                 .arg(reste)
                                 .arg(DelaiVidangeArret),
                             QStringLiteral("ViderFermeturesArret"), 1);
    }
}

void TCommunicationTcp::RendreFileAuSocket(QTcpSocket* ASocket, TBufferDynamique& AFile)
{
    // The socket's own buffer takes it all: the close waits for it there. A
    // cut emptied the queue already; what it kept is older than the cut.
    if (ASocket && ASocket->state() == QAbstractSocket::ConnectedState)
        AFile.EcrireSocket(ASocket);
    AFile.Clear();
}

void TCommunicationTcp::CouperEmission(QTcpSocket* ASocket, TBufferDynamique* AFile)
{
    if (!ASocket)
        return;
    if (AFile) {
        const bool grande = AFile->GetSize() > FSeuilHautEmissionConnexion && FSeuilHautEmissionConnexion > 0;
        AFile->Clear();
        if (grande)
            RendreMemoireLibre();
        RendreLotLibre(PrendreLot(ASocket));
        SuivreFileEmission(0);
        if (TConnexionTcp* c = Connexion(ASocket)) {
            c->Retenue = false;
            CompterFileConnexion(*c, 0);
        }
    }
    FFilesCodec->AbandonnerEmission(ASocket);
    if (TConnexionTcp* c = Connexion(ASocket))
        c->EmissionCoupee = true;
    CompterSortant(ASocket);
}

bool TCommunicationTcp::EmissionCoupee(const QTcpSocket* ASocket)
{
    const TConnexionTcp* c = Connexion(ASocket);
    return c && c->EmissionCoupee;
}

void TCommunicationTcp::FermerEtLiberer(QTcpSocket* ASocket)
{
    if (!ASocket)
        return;
    ASocket->abort();
    ASocket->deleteLater();
}

} // namespace sorv
