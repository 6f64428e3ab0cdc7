/*
 * Builds, sends, receives and dispatches numbered orders for an IP transport. Going out, the
 * sending methods build a message and end in EnvoyerMessage, which offers it to a codec pool or
 * compresses it and passes the frame to EmettreTrame. Coming in, TraiterDonneesRecues takes
 * messages out of a buffer one at a time, and TraiterOrdreReseau checks each against the table of
 * orders before calling its handler, whose result says whether reading goes on. An order must
 * therefore be put in the table by DefinirOrdreReseau before it can be received. Handlers may
 * answer, wait in a nested event loop or destroy the transport, so the receive side keeps
 * thread-local state to survive it.
 */
#include "net/transport/CommunicationIp.h"

#include "net/transport/PoolCodec.h"

#include "core/services/InformationApplicationIntf.h"
#include "net/wire/IPAddress.h"
#include "net/wire/TraceSimple.h"
#include "net/wire/UtilitairesReseau.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace sorv {

void TXiOrdreReseau::AfterConstruction()
{
    TXi<TypeOrdreReseau>::AfterConstruction();
    FIndexOrdreID = DeclarerIndex(true, {QStringLiteral("OrdreID")});
}

// AOrdre is both the search key and the result. Its OrdreID is overwritten even when nothing is
// found, so its other fields mean something only after a true return.
bool TXiOrdreReseau::Trouver(uint32_t AOrdreID, TypeOrdreReseau& AOrdre)
{
    AOrdre.OrdreID = AOrdreID;
    return FIndexOrdreID->ChercherEtLire(AOrdre, 1) != 0;
}

QString AdresseIpTexte(const sockaddr_in& AAdresse)
{
    return TIPAddress(AAdresse.sin_addr.s_addr).ToString();
}

// A number is tried first, then a service name. " 8080 " gives 8080; "http" is not a number and is
// looked up for the protocol given; "-1" does not parse as unsigned and is looked up as a name
// too.
uint16_t ConvertirPort(const QString& APort, const QString& AProtocole)
{
    bool ok = false;
    const uint port = APort.trimmed().toUInt(&ok);
    if (ok && port <= 0xFFFF)
        return uint16_t(port);
    // Only text that is not a number is looked up. "70000" parses, so ok stays true, but it
    // exceeds 65535 and goes straight to the exception.
    if (!ok) {
        if (const auto p = GetServiceParNom(APort.trimmed(), AProtocole))
            return *p;
    }
    throw EConversionPortImpossible(APort);
}

int32_t CodeErreurSocket(int ASocketError)
{
    // Qt keeps the system's number to itself: its kinds map back to errno.
    switch (QAbstractSocket::SocketError(ASocketError)) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    // This one is a getaddrinfo code from netdb.h, not an errno: its text comes from gai_strerror,
    // not strerror.
    case QAbstractSocket::HostNotFoundError:
        return EAI_NONAME;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return ENOBUFS;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::DatagramTooLargeError:
        return EMSGSIZE;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return EOPNOTSUPP;
    case QAbstractSocket::TemporaryError:
        return EAGAIN;
    // Kinds without a counterpart above all become EIO, so a caller gets a code for whatever it
    // passes.
    default:
        return EIO;
    }
}

SORV_DEFINIR_CLASSE(TCommunicationIp, TObject, nullptr, nullptr)

TCommunicationIp::TCommunicationIp(IBlackListageEvenements* ABlackList)
    : FBlackListageClientServeur(ABlackList),
      FTableOrdreReseau(New<TXiOrdreReseau>()),
      FContexte(std::make_unique<QObject>())
{
    // Names and size bounds come from DefinitionOrdre, and a number it does not know makes the
    // constructor throw. The handlers of carried orders and of their answers are not set here:
    // they need a DefinirOrdreReseau of their own before the table leads to them.
    DefinirOrdreReseau(CM_DEMANDER_HOST, TypeTraitementOrdre::Methode<&TCommunicationIp::TraiterDemanderHost>(this));
    DefinirOrdreReseau(CM_ENVOYER_HOST, TypeTraitementOrdre::Methode<&TCommunicationIp::TraiterEnvoyerHost>(this));
    DefinirOrdreReseau(CM_DECONNEXION, TypeTraitementOrdre::Methode<&TCommunicationIp::TraiterDeconnexion>(this));
}

TCommunicationIp::~TCommunicationIp() = default;

void TCommunicationIp::DefinirOrdreReseau(uint32_t AOrdreID, const QString& ANom, uint32_t ATailleMin,
                                          uint32_t ATailleMax, TypeTraitementOrdre ATraitement)
{
    TypeOrdreReseau o;
    o.OrdreID = AOrdreID;
    o.Nom = ANom;
    // Both bounds are cut at TailleParametreMax, so a definition with a higher maximum still
    // admits no more than that, and a minimum not above its maximum stays so.
    o.TailleMin = std::min(ATailleMin, TailleParametreMax);
    o.TailleMax = std::min(ATailleMax, TailleParametreMax);
    o.TraitementOrdre = ATraitement;
    FTableOrdreReseau->Creer(o);
}

void TCommunicationIp::DefinirOrdreReseau(uint32_t AOrdreID, TypeTraitementOrdre ATraitement)
{
    const TypeDefinitionOrdre* d = DefinitionOrdre(AOrdreID);
    if (!d)
        throw EExceptionReseau(QStringLiteral("Ordre réseau (0x%1) non trouvé").arg(AOrdreID, 0, 16));
    DefinirOrdreReseau(AOrdreID, QString::fromLatin1(d->Nom), d->TailleMin, d->TailleMax, ATraitement);
}

QString TCommunicationIp::StrOrdreReseau(uint32_t AOrdreId)
{
    TypeOrdreReseau o;
    if (FTableOrdreReseau->Trouver(AOrdreId, o))
        return o.Nom;
    // An unknown order gives its number in hexadecimal without a prefix (255 gives "ff"), so
    // traces have something to show for it.
    return QString::number(AOrdreId, 16);
}

bool TCommunicationIp::EstApplicationCompatible(const QString& ANom) const
{
    // A peer that gives no name is accepted. Otherwise the name is compared with this object's
    // own, then the application's, then the list of compatible ones.
    if (ANom.isEmpty() || ANom == QString(FNomApplication))
        return true;
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info) && ANom == QString(info->GetVersion().NomApplication))
        return true;
    return FNomsApplicationsCompatibles.contains(ANom);
}

QString TCommunicationIp::NomProtocole() const
{
    switch (FProtocole) {
    case TypeDefinitionProtocole::UDP:
        return QStringLiteral("UDP");
    case TypeDefinitionProtocole::TCP:
        return QStringLiteral("TCP");
    }
    return QStringLiteral("???");
}

// Returns true only when this call did the activation: a transport already active gives false, as
// a refused or failed activation does.
bool TCommunicationIp::Activer(bool AForcer)
{
    if (FActif)
        return false;
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).Activer () --->"),
                                    {objet, NomProtocole()}, 1);
    TTraceSimple::Indenter(NomTraceReseau);
    // With AForcer the request callback is not called at all, so it can neither refuse nor prepare
    // anything.
    if (AForcer || FSurRequeteActivation.AppelerSinon(true, this)) {
        FActif = ActiverCommunication();
        if (FActif && FSurActivation)
            FSurActivation(this);
    }
    TTraceSimple::Desindenter(NomTraceReseau);
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).Activer () <---"),
                                    {objet, NomProtocole()}, 1);
    // FActif is read again after the callback: one that deactivates the transport at once makes
    // this return false.
    return FActif;
}

// As in Activer, the result tells what this call did: false for a transport that was not active,
// as for one that refused to stop.
bool TCommunicationIp::Desactiver(TypeModeDeconnexionApplicatif AMode, bool AForcer)
{
    if (!FActif)
        return false;
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).Desactiver () --->"),
                                    {objet, NomProtocole()}, 1);
    TTraceSimple::Indenter(NomTraceReseau);
    if (AForcer || FSurRequeteDesactivation.AppelerSinon(true, this)) {
        // The result is inverted: DesactiverCommunication returns true when it has stopped. If it
        // returns false, the transport stays active and FSurDesactivation is not called.
        FActif = !DesactiverCommunication(AMode);
        if (!FActif && FSurDesactivation)
            FSurDesactivation(this);
    }
    TTraceSimple::Desindenter(NomTraceReseau);
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).Desactiver () <---"),
                                    {objet, NomProtocole()}, 1);
    return !FActif;
}

bool TCommunicationIp::ActiverCommunication()
{
    FActif = true;
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).ActiverCommunication () !"),
                                    {quint64(quintptr(this)), NomProtocole()}, 1);
    return true;
}

bool TCommunicationIp::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
    // The announcement goes out while FActif is still true, so the order of these two steps
    // matters. With MDA_Aucun the peers are told nothing.
    if (AMode != TypeModeDeconnexionApplicatif::MDA_Aucun)
        SignalerArretImminent(AToutLeMondeConnecte(), AMode);
    FActif = false;
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationIp(%x %s).DesactiverCommunication () !"),
                                    {quint64(quintptr(this)), NomProtocole()}, 1);
    return true;
}

TypeInfosEchange TCommunicationIp::AToutLeMondeConnecte()
{
    return TypeInfosEchange{0, TypeGenreEchange::GE_TousConnectes};
}

void TCommunicationIp::TracerEnvoi(const char* AOperation, const char* ALibelle,
                                   const TypeInfosEchange& AInfosEchange, const QString& ANom)
{
    // AOperation and ALibelle become part of the format itself, so they must hold no % of their
    // own; ANom is an argument and may hold anything. "EnvoyerOrdre" and "Ordre" give
    // "TCommunicationIp(%x, %s/#%d).EnvoyerOrdre (Ordre : %s)".
    TTraceSimple::FormatterEtTracer(
        NomTraceReseau,
        QStringLiteral("TCommunicationIp(%x, %s/#%d).") + QLatin1StringView(AOperation) + QStringLiteral(" (")
            + QLatin1StringView(ALibelle) + QStringLiteral(" : %s)"),
        {quint64(quintptr(this)), NomProtocole(), AInfosEchange.IdentConnexion, ANom}, 9);
}

void TCommunicationIp::EnvoyerMessage(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID,
                                      const QByteArray& AMessage)
{
    // Two thresholds choose the pool. With 1000 and 100, a message of 1000 bytes is offered to it
    // at any time, one of 500 only while the pool is busy, one of 99 not at all. When
    // EmettreMessageParallele returns false, the message goes on below and is compressed on this
    // thread.
    if (FPoolCodec
        && (AMessage.size() >= FTailleMinCodecParallele
            || (AMessage.size() >= FTailleMinCodecParalleleEnCharge && FPoolCodec->Occupe()))
        && EmettreMessageParallele(AInfosEchange, AMessage))
        return;
    QByteArray trame;
    try {
        trame = FCodec.CompresserMessage(AMessage);
    } catch (const Exception&) {
        // A message that cannot be compressed is not sent.
        return;
    }
    (void)AOrdreID;
    EmettreTrame(trame, AInfosEchange);
}

void TCommunicationIp::EnvoyerOrdre(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID, uint8_t AVersion)
{
    EnvoyerOrdre(AInfosEchange, AOrdreID, QList<QByteArray>{}, AVersion);
}

void TCommunicationIp::EnvoyerOrdre(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID,
                                    const QList<QByteArray>& ABuffer, uint8_t AVersion)
{
    TracerEnvoi("EnvoyerOrdre", "Ordre", AInfosEchange, StrOrdreReseau(AOrdreID));
    EnvoyerMessage(AInfosEchange, AOrdreID, TCodecTrame::ConstruireMessage(AVersion, AOrdreID, AInfosEchange, ABuffer));
}

// The record's bytes are sent as they lie in memory, so its type must have a fixed layout and hold
// no pointers: changing such a structure changes what the peer reads.
void TCommunicationIp::EnvoyerOrdreRecord(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID,
                                          const void* ABuffer, uint32_t ATaille, uint8_t AVersion)
{
    TracerEnvoi("EnvoyerOrdre", "Ordre", AInfosEchange, StrOrdreReseau(AOrdreID));
    EnvoyerMessage(AInfosEchange, AOrdreID,
                   TCodecTrame::ConstruireMessage(AVersion, AOrdreID, AInfosEchange, ABuffer, ATaille));
}

void TCommunicationIp::EnvoyerOrdreReseau(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                          QByteArray& AParametre, uint32_t AAutorisationsSpeciales,
                                          int32_t AIdentifiantInterlocuteur)
{
    TracerEnvoi("EnvoyerOrdreReseau", "OrdreReseau", AInfosEchange, ANomOrdre);
    TypeEnteteEnvoiOrdreReseau e;
    e.InfosEchange = AInfosEchange;
    e.NomOrdre = ANomOrdre;
    e.AutorisationsSpeciales = AAutorisationsSpeciales;
    e.IdentifiantInterlocuteur = AIdentifiantInterlocuteur;
    // The size must be read before the exchange below, which empties AParametre; after it this
    // would be 0.
    e.Taille = uint32_t(AParametre.size());
    const QByteArray entete(reinterpret_cast<const char*>(&e), sizeof e);
    // The parameter is consumed: the caller's array is empty on return, whether or not the message
    // leaves.
    const QByteArray parametre = std::exchange(AParametre, QByteArray());
    EnvoyerMessage(AInfosEchange, CM_ENVOYER_OrdreReseau,
                   TCodecTrame::ConstruireMessage(0, CM_ENVOYER_OrdreReseau, AInfosEchange, {parametre, entete}));
}

namespace {

// The parameters of the message whose handler runs now on this thread (the
// innermost one): an answer carried on from them takes their array.
thread_local QByteArray* ParametresEnCours = nullptr;

// Below this an answer is copied: a copy costs less than the checks.
constexpr int64_t TailleReponseReprise = 64 * 1024;

// The message of an answer whose bytes lie at the end of the parameters of
// the message being handled, behind room for its head: that array becomes
// the message, its start moved back over the room, its bytes where they
// are; the handler's pointers into it stay good, as the dispatch keeps a
// reference until it returns. Empty when the bytes are not there.
QByteArray ReprendreReponse(const TypeInfosEchange& AInfosEchange, const TypeEnteteReponseOrdreReseau& AEntete,
                            const char* AReponse, uint32_t ATaille)
{
    QByteArray* p = ParametresEnCours;
    constexpr qsizetype Tete = TailleEnteteMessage + qsizetype(sizeof AEntete);
    // The array is reused only when no one else holds it, as the edits below are made in place,
    // and when the whole answer lies inside it with at least a reply header's length before it.
    // While a first answer's message is still held by its sender, the array is shared and a second
    // answer is copied.
    if (!p || ATaille < TailleReponseReprise || !p->isDetached() || AReponse < p->constData() + sizeof AEntete
        || AReponse + ATaille > p->constData() + p->size())
        return {};
    // Room for the message's head before the answer, inside the array.
    const qsizetype avant = (AReponse - p->constData()) + p->data_ptr().freeSpaceAtBegin();
    // The room is what precedes the answer in the array plus the free space before the array's
    // start. If the message head took 20 bytes and the reply header 100, an answer at offset 150
    // would have enough, and one at offset 100 would need 20 free bytes before the start.
    if (avant < Tete)
        return {};
    // Moving rather than copying leaves m the only holder, so the steps below work in the same
    // memory and AReponse stays valid throughout.
    QByteArray m = std::move(*p);
    m.truncate((AReponse - m.constData()) + qsizetype(ATaille));
    // Just the reply header's length is kept before the answer. With the sizes above and an answer
    // at offset 150, 50 bytes are dropped, then 20 are prepended, and the answer ends up at offset
    // 120, right behind head and header.
    const qsizetype reste = (AReponse - m.constData()) - qsizetype(sizeof AEntete);
    if (reste > 0)
        m.remove(0, reste);
    // Grows into the room at its start: nothing moves.
    m.prepend(TailleEnteteMessage, '\0');
    // Built for the reply header alone, without the answer, so the parameter size it carries is
    // too small and is rewritten below.
    const QByteArray tete = TCodecTrame::ConstruireMessage(0, CM_REPONDRE_OrdreReseau, AInfosEchange, &AEntete,
                                                           qsizetype(sizeof AEntete));
    char* d = m.data();
    // This overwrites the bytes just before the answer, which were part of the received
    // parameters: a handler must not read them again once it has answered.
    std::memcpy(d, tete.constData(), size_t(Tete));
    // The size of the parameters ends the head.
    qToLittleEndian<uint32_t>(uint32_t(sizeof AEntete) + ATaille, d + TailleEnteteMessage - 4);
    // The dispatch holds the bytes until the handler returns.
    *p = m;
    return m;
}

} // namespace

void TCommunicationIp::RepondreOrdreReseau(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                           const void* ABuffer, uint32_t ATailleBuffer)
{
    TracerEnvoi("RepondreOrdreReseau", "OrdreReseau", AInfosEchange, ANomOrdre);
    TypeEnteteReponseOrdreReseau e;
    e.NomOrdre = ANomOrdre;
    e.Taille = ATailleBuffer;
    const auto* reponse = static_cast<const char*>(ABuffer);
    // An answer carried on from the message being handled keeps its bytes;
    // another one is copied once, into its message.
    QByteArray message = ReprendreReponse(AInfosEchange, e, reponse, ATailleBuffer);
    // Both ways must give the same layout (message head, reply header, answer), since the peer
    // cannot tell which was used. A change to one belongs in the other.
    if (message.isEmpty())
        message = TCodecTrame::ConstruireMessage(
            0, CM_REPONDRE_OrdreReseau, AInfosEchange,
            {QByteArray::fromRawData(reponse, qsizetype(ATailleBuffer)),
             QByteArray::fromRawData(reinterpret_cast<const char*>(&e), sizeof e)});
    EnvoyerMessage(AInfosEchange, CM_REPONDRE_OrdreReseau, message);
}

void TCommunicationIp::SignalerArretImminent(const TypeInfosEchange& AInfosEchange,
                                             TypeModeDeconnexionApplicatif AMode, double AParam)
{
    TypeParametresDeconnexion p;
    p.Motif = AMode;
    p.Param = AParam;
    EnvoyerOrdreRecord(AInfosEchange, CM_DECONNEXION, &p, sizeof p);
}

void TCommunicationIp::DemanderHost(const TypeInfosEchange& AInfosEchange)
{
    EnvoyerOrdre(AInfosEchange, CM_DEMANDER_HOST);
}

void TCommunicationIp::EnvoyerHostClient(const TypeInfosEchange& AInfosEchange)
{
    // Zeroed first, so fields the callback leaves alone, or all of them when there is no callback,
    // go out as zeros and not as stack contents.
    TypeEnvoiHostClient h{};
    if (FOnRemplirInfosHostClient)
        FOnRemplirInfosHostClient(this, AInfosEchange.IdentConnexion, h);
    EnvoyerHostClient(AInfosEchange, h);
}

void TCommunicationIp::EnvoyerHostClient(const TypeInfosEchange& AInfosEchange, const TypeEnvoiHostClient& AHost)
{
    EnvoyerOrdreRecord(AInfosEchange, CM_ENVOYER_HOST, &AHost, sizeof AHost);
}

void TCommunicationIp::EnvoyerHostServeur(const TypeInfosEchange& AInfosEchange)
{
    TypeEnvoiHostServeur h{};
    if (FOnRemplirInfosHostServeur)
        FOnRemplirInfosHostServeur(this, AInfosEchange.IdentConnexion, h);
    // Set after the callback, so a host name that callback put there is replaced.
    h.Host = NomHoteLocal();
    EnvoyerHostServeur(AInfosEchange, h);
}

void TCommunicationIp::EnvoyerHostServeur(const TypeInfosEchange& AInfosEchange, const TypeEnvoiHostServeur& AHost)
{
    // The client's record and the server's travel under the same order number, so the size bounds
    // set for CM_ENVOYER_HOST must admit both.
    EnvoyerOrdreRecord(AInfosEchange, CM_ENVOYER_HOST, &AHost, sizeof AHost);
}

QByteArray TCommunicationIp::PreparerTrameEmission(const QByteArray& ATrame, const TypeInfosFluxDonnees& AInfosFlux)
{
    return FCodec.PreparerTrameEmission(ATrame, AInfosFlux.Format[FluxEmission]);
}

void TCommunicationIp::PlanifierTraitement(std::function<void()> AAction)
{
    // The action runs later, from the event loop of FContexte's thread. If the transport is
    // destroyed first, FContexte goes with it and Qt drops the call, which is why actions may
    // capture this.
    QMetaObject::invokeMethod(FContexte.get(), std::move(AAction), Qt::QueuedConnection);
}

void TCommunicationIp::ApresDelaiArret(std::function<void()> AFermeture)
{
    // FContexte is the timer's context too: a transport destroyed before the delay ends never runs
    // the closure.
    QTimer::singleShot(DelaiAvantFermeture, FContexte.get(), std::move(AFermeture));
}

// Only records and reports; it closes nothing. Whether reading goes on is decided by what the
// calling method returns afterwards.
void TCommunicationIp::SignalerMauvaisFormat(const sockaddr_in& AAdresse, const QString& AIdentMachine,
                                             const QString& ARaison)
{
    const QString ip = AdresseIpTexte(AAdresse);
    if (FBlackListageClientServeur)
        FBlackListageClientServeur->EnregistrerResultatEvenement(EvenementEchangeDonnees, ip, AIdentMachine, true,
                                                                 ARaison);
    if (FSurMauvaisFormatEchangeDonnees)
        FSurMauvaisFormatEchangeDonnees(ip, AIdentMachine, ARaison);
}

void TCommunicationIp::AvantTraitementOrdre(const sockaddr_in&, const TypeInfosEchange&, uint32_t) {}

bool TCommunicationIp::TraiterEnvoiOrdreReseau(const sockaddr_in& AAdresseDistant,
                                               const TypeInfosEchange& AInfosEchange, uint32_t,
                                               const uint8_t* AParametre, uint32_t ATaille)
{
    // The size is tested first because the dispatch passes a null pointer when there are no
    // parameters. Parameters not starting with 1 are ignored without a report, and reading goes
    // on. An accepted order's own parameters are handed on as a copy, so they outlive the message.
    if (ATaille < 1 || AParametre[0] != 1)
        return true;
    TypeEnteteEnvoiOrdreReseau e;
    const uint8_t* ordre = nullptr;
    if (!LireEnvoiOrdreReseau(AParametre, ATaille, e, ordre)) {
        SignalerMauvaisFormat(AAdresseDistant, QString(),
                              QStringLiteral("Ordre réseau porté de taille erronée (%1 octets)").arg(ATaille));
        return true;
    }
    // Whether it is processed, sent on or refused is its owner's decision.
    SignalerOrdreReseau(AAdresseDistant, AInfosEchange, e.NomOrdre.Get(), e.AutorisationsSpeciales,
                        e.IdentifiantInterlocuteur,
                        QByteArray(reinterpret_cast<const char*>(ordre), qsizetype(e.Taille)));
    return true;
}

bool TCommunicationIp::TraiterReponseOrdreReseau(const sockaddr_in& AAdresseDistant,
                                                 const TypeInfosEchange& AInfosEchange, uint32_t,
                                                 const uint8_t* AParametre, uint32_t ATaille)
{
    TypeEnteteReponseOrdreReseau e;
    const uint8_t* reponse = nullptr;
    if (!LireReponseOrdreReseau(AParametre, ATaille, e, reponse)) {
        SignalerMauvaisFormat(AAdresseDistant, QString(),
                              QStringLiteral("Réponse d'ordre réseau de taille erronée (%1 octets)").arg(ATaille));
        return true;
    }
    // Unlike a carried order, the answer is passed as a pointer into the message's parameters,
    // good only until the callback returns. That is what lets a RepondreOrdreReseau called from
    // within it take over the array instead of copying.
    if (FOnReceptionReponseOrdre)
        FOnReceptionReponseOrdre(AInfosEchange, e.NomOrdre.Get(), reponse, e.Taille);
    return true;
}

void TCommunicationIp::SignalerOrdreReseau(const sockaddr_in& AAdresseEmetteur, const TypeInfosEchange& AInfosEchange,
                                           const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                           int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    if (FExecuterOrdreReseau)
        FExecuterOrdreReseau(this, AAdresseEmetteur, AInfosEchange, ANomOrdre, AAutorisationsSpeciales,
                             AIdentifiantInterlocuteur, AParametre);
}

bool TCommunicationIp::AccepterExpediteur(const TypeInfosEchange&)
{
    // Everyone is accepted here. A false would make TraiterOrdreReseau report the message and skip
    // it, without ending the pass.
    return true;
}

void TCommunicationIp::EmettreTrame(const QByteArray&, const TypeInfosEchange&) {}

bool TCommunicationIp::EmettreMessageParallele(const TypeInfosEchange&, const QByteArray&)
{
    // False means the message was not taken, and EnvoyerMessage then compresses and emits it
    // itself. Returning true takes over the sending entirely.
    return false;
}

void TCommunicationIp::DefinirCodecParallele(std::shared_ptr<TPoolCodec> APool, int64_t ATailleMin,
                                             int64_t ATailleMinEnCharge)
{
    FPoolCodec = std::move(APool);
    FTailleMinCodecParallele = std::max<int64_t>(ATailleMin, 0);
    // The threshold under load never exceeds the normal one, and a negative value means the same
    // as it: (1000, -1) and (1000, 5000) both give 1000 and 1000, (1000, 100) keeps 100. It relies
    // on the normal threshold being set just above.
    FTailleMinCodecParalleleEnCharge =
        ATailleMinEnCharge < 0 ? FTailleMinCodecParallele : std::min(ATailleMinEnCharge, FTailleMinCodecParallele);
}

bool TCommunicationIp::TraiterEnvoyerHost(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                                          uint32_t)
{
    return true;
}

bool TCommunicationIp::TraiterDeconnexion(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                                          uint32_t)
{
    // False ends the receive pass: frames behind a disconnection are not handled by it.
    return false;
}

bool TCommunicationIp::TraiterDemanderHost(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                                           uint32_t)
{
    return true;
}

// True lets the receive loop go on to the next message, false stops it. A message refused by the
// checks returns true: it has already left the buffer, so the frames behind it can still be read.
bool TCommunicationIp::TraiterOrdreReseau(const sockaddr_in& AAdresse, const QString& AIdentMachine,
                                          TMessageRecu& AMessage)
{
    // Called for every message before any check, so also for heart bits and for messages refused
    // below.
    AvantTraitementOrdre(AAdresse, AMessage.InfosEchange, AMessage.OrdreId);
    const auto n = uint32_t(AMessage.Parametres.size());
    // Settled before the sender check and the table, so a heart bit needs no entry there.
    if (AMessage.OrdreId == CM_HEART_BIT) {
        if (n != 0)
            SignalerMauvaisFormat(AAdresse, AIdentMachine,
                                  QStringLiteral("Heart bit avec paramètres (taille paramètres = %1)").arg(n));
        return true;
    }
    if (!AccepterExpediteur(AMessage.InfosEchange)) {
        SignalerMauvaisFormat(AAdresse, AIdentMachine,
                              QStringLiteral("Ordre réseau (0x%1) au nom d'une autre connexion (#%2)")
                                  .arg(AMessage.OrdreId, 0, 16)
                                  .arg(AMessage.InfosEchange.IdentConnexion));
        return true;
    }
    TypeOrdreReseau o;
    if (!FTableOrdreReseau->Trouver(AMessage.OrdreId, o)) {
        SignalerMauvaisFormat(AAdresse, AIdentMachine,
                              QStringLiteral("Ordre réseau (0x%1) non trouvé").arg(AMessage.OrdreId, 0, 16));
        return true;
    }
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationIp(%x, %s/#%d).TraiterOrdreReseau (Ordre : %s(%x)) !"),
                                    {quint64(quintptr(this)), NomProtocole(), AMessage.InfosEchange.IdentConnexion,
                                     o.Nom, AMessage.OrdreId},
                                    9);
    // Both bounds are included: with [8,8], 7 or 9 bytes are reported and the handler is not
    // called. Handlers may rely on these limits for the size they get.
    if (n < o.TailleMin || n > o.TailleMax) {
        SignalerMauvaisFormat(AAdresse, AIdentMachine,
                              QStringLiteral("Taille erronée (%1 hors de [%2,%3])pour ordre %4 (0x%5)")
                                  .arg(n)
                                  .arg(o.TailleMin)
                                  .arg(o.TailleMax)
                                  .arg(o.Nom)
                                  .arg(AMessage.OrdreId, 0, 16));
        return true;
    }
    // Stays false for an order defined without a handler, which therefore ends the pass.
    bool resultat = false;
    if (o.TraitementOrdre) {
        // An answer carried on from these parameters may take their array.
        QByteArray* const englobants = std::exchange(ParametresEnCours, &AMessage.Parametres);
        // Puts back the outer message's parameters however the handler leaves, by return or
        // exception. A handler that waits in a nested loop can have another message dispatched on
        // this thread, and without this the outer one could no longer find its own array.
        const struct TFin {
            QByteArray* Englobants;
            ~TFin() { ParametresEnCours = Englobants; }
        } fin{englobants};
        try {
            // A handler gets a null pointer when the size is 0 and must test the size before
            // reading.
            resultat = o.TraitementOrdre(AAdresse, AMessage.InfosEchange, AMessage.OrdreId,
                                         n ? reinterpret_cast<const uint8_t*>(AMessage.Parametres.constData())
                                           : nullptr,
                                         n);
        } catch (const Exception&) {
            resultat = false;
        }
    }
    // Drops this reference only: an answer that took over the array keeps its bytes. From the
    // handler's return on, no member is touched, as the handler may have destroyed the transport;
    // AMessage belongs to the receive loop.
    AMessage.Parametres.clear();
    return resultat;
}

void TCommunicationIp::TraiterDonneesRecues(TBufferDynamique& ABuffer, const sockaddr_in& AAdresse,
                                            const QString& AIdentMachine, const TypeInfosFluxDonnees& AInfosFlux)
{
    // The format is read again from AInfosFlux at each turn, so a change made by one message
    // applies to the next; AInfosFlux must stay valid until the pass ends.
    TraiterDonneesRecues(ABuffer, AAdresse, AIdentMachine, [&AInfosFlux](TypeFormatFluxDonnees& AReception) {
        AReception = AInfosFlux.Format[FluxReception];
        return true;
    });
}

namespace {

// The receive passes running on this thread, the innermost first.
struct TPasseReception {
    TPasseReception* Englobante;
    // Numbers grow and are not reused on a thread. A queued call looks its pass up by number
    // because a later pass could occupy the same stack address.
    uint64_t Numero;
    // A call is queued to go on with its frames from a nested loop.
    bool ReprisePlanifiee = false;
};
thread_local TPasseReception* PassesEnCours = nullptr;
thread_local uint64_t DernierePasse = 0;

TPasseReception* PasseEnCours(uint64_t ANumero)
{
    for (TPasseReception* p = PassesEnCours; p; p = p->Englobante)
        if (p->Numero == ANumero)
            return p;
    // Null means that pass has returned, and whatever a queued call captured from it by reference
    // is gone.
    return nullptr;
}

} // namespace

void TCommunicationIp::TraiterDonneesRecues(TBufferDynamique& ABuffer, const sockaddr_in& AAdresse,
                                            const QString& AIdentMachine, const TLectureFluxReception& ALireFlux,
                                            const TConfierTrame& AConfier)
{
    // A handler may drop the connection's row or the transport itself: the
    // buffer, the sender and the transport's liveness are held by the loop.
    const TRefBufferDynamique buffer(&ABuffer);
    const QPointer<QObject> vivant(FContexte.get());
    // Copied because the references received may point into the connection's row, which a handler
    // can remove.
    const sockaddr_in adresse = AAdresse;
    const QString identMachine = AIdentMachine;
    TMessageRecu message;
    QString raison;
    TypeFormatFluxDonnees reception;
    TPasseReception passe{PassesEnCours, ++DernierePasse};
    PassesEnCours = &passe;
    // Passes on one thread end in the reverse order of their start, so putting back the enclosing
    // one on each way out keeps the chain exact.
    const struct TFinPasse {
        TPasseReception& P;
        ~TFinPasse() { PassesEnCours = P.Englobante; }
    } finPasse{passe};
    for (;;) {
        // The order of the tests matters: vivant comes first since FActif is a member of an object
        // that may be gone, and ALireFlux is called only once the transport and buffer are known
        // to be still in use.
        if (!vivant || !FActif || buffer->EstAbandonne() || !ALireFlux(reception))
            return;
        // When AConfier takes the frame, this pass stops without extracting anything itself.
        if (AConfier && AConfier(*buffer, reception))
            return;
        switch (FCodec.ExtraireMessage(*buffer, reception, message, raison)) {
        // An incomplete frame stays in the buffer until a later call brings the rest.
        case TypeExtraction::Attente:
            return;
        case TypeExtraction::MauvaisFormat:
            SignalerMauvaisFormat(adresse, identMachine, raison);
            return;
        case TypeExtraction::Message: {
            // A handler that waits in a nested loop does not hold back the
            // frames read behind its message: that loop handles them, in
            // order, as it would new bytes. The pass is still on the stack
            // when the call finds it there, and so is what it refers to.
            if (!passe.ReprisePlanifiee && buffer->GetSize() > 0) {
                // At most one call is queued per pass at a time. With frames A, B and C, if A's
                // handler waits, the queued call handles B and C in a nested pass; if it does not
                // wait, this loop handles them, and the call later finds the pass ended and does
                // nothing.
                passe.ReprisePlanifiee = true;
                // All but this and the number are captured by reference to this pass's locals and
                // arguments, so nothing else may be used before PasseEnCours has found the pass.
                PlanifierTraitement([this, numero = passe.Numero, &buffer, &adresse, &identMachine, &ALireFlux,
                                     &AConfier] {
                    if (TPasseReception* p = PasseEnCours(numero)) {
                        // Cleared before going on, so the outer pass can queue another call should
                        // a later handler wait as well.
                        p->ReprisePlanifiee = false;
                        TraiterDonneesRecues(*buffer, adresse, identMachine, ALireFlux, AConfier);
                    }
                });
            }
            // More frames read behind this one: the loop is busy.
            const TPoolCodec::TRafale rafale(FPoolCodec && buffer->GetSize() > 0 ? FPoolCodec : nullptr);
            // On false, what remains in the buffer is left unread by this pass. On true the loop
            // starts again with its tests, as the handler may have closed or destroyed anything.
            if (!TraiterOrdreReseau(adresse, identMachine, message))
                return;
            break;
        }
        }
    }
}

} // namespace sorv
