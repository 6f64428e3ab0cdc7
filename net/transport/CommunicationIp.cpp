#include "net/transport/CommunicationIp.h"

#include "net/transport/PoolCodec.h"

#include "core/services/InformationApplicationIntf.h"
#include "net/wire/IPAddress.h"
#include "net/wire/TraceSimple.h"
#include "net/wire/UtilitairesReseau.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QTimer>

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

bool TXiOrdreReseau::Trouver(uint32_t AOrdreID, TypeOrdreReseau& AOrdre)
{
    AOrdre.OrdreID = AOrdreID;
    return FIndexOrdreID->ChercherEtLire(AOrdre, 1) != 0;
}

QString AdresseIpTexte(const sockaddr_in& AAdresse)
{
    return TIPAddress(AAdresse.sin_addr.s_addr).ToString();
}

uint16_t ConvertirPort(const QString& APort, const QString& AProtocole)
{
    bool ok = false;
    const uint port = APort.trimmed().toUInt(&ok);
    if (ok && port <= 0xFFFF)
        return uint16_t(port);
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
    default:
        return EIO;
    }
}

SORV_DEFINIR_CLASSE(TCommunicationIp, TObject, nullptr, nullptr)

TCommunicationIp::TCommunicationIp(IBlackListageEvenements* aBlackList)
    : FBlackListageClientServeur(aBlackList),
      FTableOrdreReseau(New<TXiOrdreReseau>()),
      FContexte(std::make_unique<QObject>())
{
    DefinirOrdreReseau(CM_DEMANDER_HOST, TypeTraitementOrdre::Methode<&TCommunicationIp::TraiterDemanderHost>(this));
    DefinirOrdreReseau(CM_ENVOYER_HOST, TypeTraitementOrdre::Methode<&TCommunicationIp::TraiterEnvoyerHost>(this));
    DefinirOrdreReseau(CM_DECONNEXION, TypeTraitementOrdre::Methode<&TCommunicationIp::TraiterDeconnexion>(this));
}

TCommunicationIp::~TCommunicationIp() = default;

void TCommunicationIp::DefinirOrdreReseau(uint32_t aOrdreID, const QString& aNom, uint32_t aTailleMin,
                                          uint32_t aTailleMax, TypeTraitementOrdre aTraitement)
{
    TypeOrdreReseau o;
    o.OrdreID = aOrdreID;
    o.Nom = aNom;
    o.TailleMin = std::min(aTailleMin, TailleParametreMax);
    o.TailleMax = std::min(aTailleMax, TailleParametreMax);
    o.TraitementOrdre = aTraitement;
    FTableOrdreReseau->Creer(o);
}

void TCommunicationIp::DefinirOrdreReseau(uint32_t aOrdreID, TypeTraitementOrdre aTraitement)
{
    const TypeDefinitionOrdre* d = DefinitionOrdre(aOrdreID);
    if (!d)
        throw EExceptionReseau(QStringLiteral("Ordre réseau (0x%1) non trouvé").arg(aOrdreID, 0, 16));
    DefinirOrdreReseau(aOrdreID, QString::fromLatin1(d->Nom), d->TailleMin, d->TailleMax, aTraitement);
}

QString TCommunicationIp::StrOrdreReseau(uint32_t aOrdreId)
{
    TypeOrdreReseau o;
    if (FTableOrdreReseau->Trouver(aOrdreId, o))
        return o.Nom;
    return QString::number(aOrdreId, 16);
}

bool TCommunicationIp::EstApplicationCompatible(const QString& aNom) const
{
    if (aNom.isEmpty() || aNom == QString(FNomApplication))
        return true;
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info) && aNom == QString(info->GetVersion().NomApplication))
        return true;
    return FNomsApplicationsCompatibles.contains(aNom);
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

bool TCommunicationIp::Activer(bool aForcer)
{
    if (FActif)
        return false;
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).Activer () --->"),
                                    {objet, NomProtocole()}, 1);
    TTraceSimple::Indenter(NomTraceReseau);
    if (aForcer || !FSurRequeteActivation || FSurRequeteActivation(this)) {
        FActif = ActiverCommunication();
        if (FActif && FSurActivation)
            FSurActivation(this);
    }
    TTraceSimple::Desindenter(NomTraceReseau);
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).Activer () <---"),
                                    {objet, NomProtocole()}, 1);
    return FActif;
}

bool TCommunicationIp::Desactiver(TypeModeDeconnexionApplicatif aMode, bool aForcer)
{
    if (!FActif)
        return false;
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationIp(%x %s).Desactiver () --->"),
                                    {objet, NomProtocole()}, 1);
    TTraceSimple::Indenter(NomTraceReseau);
    if (aForcer || !FSurRequeteDesactivation || FSurRequeteDesactivation(this)) {
        FActif = !DesactiverCommunication(aMode);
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

bool TCommunicationIp::DesactiverCommunication(TypeModeDeconnexionApplicatif aMode)
{
    if (aMode != TypeModeDeconnexionApplicatif::MDA_Aucun)
        SignalerArretImminent(AToutLeMondeConnecte(), aMode);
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
                                   const TypeInfosEchange& aInfosEchange, const QString& ANom)
{
    TTraceSimple::FormatterEtTracer(
        NomTraceReseau,
        QStringLiteral("TCommunicationIp(%x, %s/#%d).") + QLatin1StringView(AOperation) + QStringLiteral(" (")
            + QLatin1StringView(ALibelle) + QStringLiteral(" : %s)"),
        {quint64(quintptr(this)), NomProtocole(), aInfosEchange.IdentConnexion, ANom}, 9);
}

void TCommunicationIp::EnvoyerMessage(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID,
                                      const QByteArray& aMessage)
{
    if (FPoolCodec
        && (aMessage.size() >= FTailleMinCodecParallele
            || (aMessage.size() >= FTailleMinCodecParalleleEnCharge && FPoolCodec->Occupe()))
        && EmettreMessageParallele(aInfosEchange, aMessage))
        return;
    QByteArray trame;
    try {
        trame = FCodec.CompresserMessage(aMessage);
    } catch (const Exception&) {
        // A message that cannot be compressed is not sent.
        return;
    }
    (void)aOrdreID;
    EmettreTrame(trame, aInfosEchange);
}

void TCommunicationIp::EnvoyerOrdre(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID, uint8_t aVersion)
{
    EnvoyerOrdre(aInfosEchange, aOrdreID, QList<QByteArray>{}, aVersion);
}

void TCommunicationIp::EnvoyerOrdre(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID,
                                    const QList<QByteArray>& aBuffer, uint8_t aVersion)
{
    TracerEnvoi("EnvoyerOrdre", "Ordre", aInfosEchange, StrOrdreReseau(aOrdreID));
    EnvoyerMessage(aInfosEchange, aOrdreID, TCodecTrame::ConstruireMessage(aVersion, aOrdreID, aInfosEchange, aBuffer));
}

void TCommunicationIp::EnvoyerOrdreRecord(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID,
                                          const void* ABuffer, uint32_t ATaille, uint8_t AVersion)
{
    TracerEnvoi("EnvoyerOrdre", "Ordre", AInfosEchange, StrOrdreReseau(AOrdreID));
    EnvoyerMessage(AInfosEchange, AOrdreID,
                   TCodecTrame::ConstruireMessage(AVersion, AOrdreID, AInfosEchange, ABuffer, ATaille));
}

void TCommunicationIp::EnvoyerOrdreReseau(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                                          QByteArray& aParametre, uint32_t aAutorisationsSpeciales,
                                          int32_t AIdentifiantInterlocuteur)
{
    TracerEnvoi("EnvoyerOrdreReseau", "OrdreReseau", aInfosEchange, aNomOrdre);
    TypeEnteteEnvoiOrdreReseau e;
    e.InfosEchange = aInfosEchange;
    e.NomOrdre = aNomOrdre;
    e.AutorisationsSpeciales = aAutorisationsSpeciales;
    e.IdentifiantInterlocuteur = AIdentifiantInterlocuteur;
    e.Taille = uint32_t(aParametre.size());
    const QByteArray entete(reinterpret_cast<const char*>(&e), sizeof e);
    const QByteArray parametre = std::exchange(aParametre, QByteArray());
    EnvoyerMessage(aInfosEchange, CM_ENVOYER_OrdreReseau,
                   TCodecTrame::ConstruireMessage(0, CM_ENVOYER_OrdreReseau, aInfosEchange, {parametre, entete}));
}

void TCommunicationIp::RepondreOrdreReseau(const TypeInfosEchange& aInfosEchange, const QString& ANomOrdre,
                                           const void* aBuffer, uint32_t aTailleBuffer)
{
    TracerEnvoi("RepondreOrdreReseau", "OrdreReseau", aInfosEchange, ANomOrdre);
    TypeEnteteReponseOrdreReseau e;
    e.NomOrdre = ANomOrdre;
    e.Taille = aTailleBuffer;
    const QByteArray entete(reinterpret_cast<const char*>(&e), sizeof e);
    const QByteArray reponse(static_cast<const char*>(aBuffer), aTailleBuffer);
    EnvoyerMessage(aInfosEchange, CM_REPONDRE_OrdreReseau,
                   TCodecTrame::ConstruireMessage(0, CM_REPONDRE_OrdreReseau, aInfosEchange, {reponse, entete}));
}

void TCommunicationIp::SignalerArretImminent(const TypeInfosEchange& aInfosEchange,
                                             TypeModeDeconnexionApplicatif aMode, double aParam)
{
    TypeParametresDeconnexion p;
    p.Motif = aMode;
    p.Param = aParam;
    EnvoyerOrdreRecord(aInfosEchange, CM_DECONNEXION, &p, sizeof p);
}

void TCommunicationIp::DemanderHost(const TypeInfosEchange& aInfosEchange)
{
    EnvoyerOrdre(aInfosEchange, CM_DEMANDER_HOST);
}

void TCommunicationIp::EnvoyerHostClient(const TypeInfosEchange& aInfosEchange)
{
    TypeEnvoiHostClient h{};
    if (FOnRemplirInfosHostClient)
        FOnRemplirInfosHostClient(this, aInfosEchange.IdentConnexion, h);
    EnvoyerHostClient(aInfosEchange, h);
}

void TCommunicationIp::EnvoyerHostClient(const TypeInfosEchange& aInfosEchange, const TypeEnvoiHostClient& aHost)
{
    EnvoyerOrdreRecord(aInfosEchange, CM_ENVOYER_HOST, &aHost, sizeof aHost);
}

void TCommunicationIp::EnvoyerHostServeur(const TypeInfosEchange& aInfosEchange)
{
    TypeEnvoiHostServeur h{};
    if (FOnRemplirInfosHostServeur)
        FOnRemplirInfosHostServeur(this, aInfosEchange.IdentConnexion, h);
    h.Host = NomHoteLocal();
    EnvoyerHostServeur(aInfosEchange, h);
}

void TCommunicationIp::EnvoyerHostServeur(const TypeInfosEchange& aInfosEchange, const TypeEnvoiHostServeur& aHost)
{
    EnvoyerOrdreRecord(aInfosEchange, CM_ENVOYER_HOST, &aHost, sizeof aHost);
}

QByteArray TCommunicationIp::PreparerTrameEmission(const QByteArray& aTrame, const TypeInfosFluxDonnees& aInfosFlux)
{
    return FCodec.PreparerTrameEmission(aTrame, aInfosFlux.Format[FluxEmission]);
}

void TCommunicationIp::PlanifierTraitement(std::function<void()> AAction)
{
    QMetaObject::invokeMethod(FContexte.get(), std::move(AAction), Qt::QueuedConnection);
}

void TCommunicationIp::ApresDelaiArret(std::function<void()> AFermeture)
{
    QTimer::singleShot(DelaiAvantFermeture, FContexte.get(), std::move(AFermeture));
}

void TCommunicationIp::SignalerMauvaisFormat(const sockaddr_in& aAdresse, const QString& aIdentMachine,
                                             const QString& aRaison)
{
    const QString ip = AdresseIpTexte(aAdresse);
    if (FBlackListageClientServeur)
        FBlackListageClientServeur->EnregistrerResultatEvenement(EvenementEchangeDonnees, ip, aIdentMachine, true,
                                                                 aRaison);
    if (FSurMauvaisFormatEchangeDonnees)
        FSurMauvaisFormatEchangeDonnees(ip, aIdentMachine, aRaison);
}

void TCommunicationIp::AvantTraitementOrdre(const sockaddr_in&, const TypeInfosEchange&, uint32_t) {}

bool TCommunicationIp::TraiterEnvoiOrdreReseau(const sockaddr_in& aAdresseDistant,
                                               const TypeInfosEchange& aInfosEchange, uint32_t,
                                               const uint8_t* aParametre, uint32_t aTaille)
{
    if (aTaille < 1 || aParametre[0] != 1)
        return true;
    TypeEnteteEnvoiOrdreReseau e;
    const uint8_t* ordre = nullptr;
    if (!LireEnvoiOrdreReseau(aParametre, aTaille, e, ordre)) {
        SignalerMauvaisFormat(aAdresseDistant, QString(),
                              QStringLiteral("Ordre réseau porté de taille erronée (%1 octets)").arg(aTaille));
        return true;
    }
    // Whether it is processed, sent on or refused is its owner's decision.
    SignalerOrdreReseau(aAdresseDistant, aInfosEchange, e.NomOrdre.Get(), e.AutorisationsSpeciales,
                        e.IdentifiantInterlocuteur,
                        QByteArray(reinterpret_cast<const char*>(ordre), qsizetype(e.Taille)));
    return true;
}

bool TCommunicationIp::TraiterReponseOrdreReseau(const sockaddr_in& aAdresseDistant,
                                                 const TypeInfosEchange& aInfosEchange, uint32_t,
                                                 const uint8_t* aParametre, uint32_t aTaille)
{
    TypeEnteteReponseOrdreReseau e;
    const uint8_t* reponse = nullptr;
    if (!LireReponseOrdreReseau(aParametre, aTaille, e, reponse)) {
        SignalerMauvaisFormat(aAdresseDistant, QString(),
                              QStringLiteral("Réponse d'ordre réseau de taille erronée (%1 octets)").arg(aTaille));
        return true;
    }
    if (FOnReceptionReponseOrdre)
        FOnReceptionReponseOrdre(aInfosEchange, e.NomOrdre.Get(), reponse, e.Taille);
    return true;
}

void TCommunicationIp::SignalerOrdreReseau(const sockaddr_in& aAdresseEmetteur, const TypeInfosEchange& aInfosEchange,
                                           const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                           int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    if (FExecuterOrdreReseau)
        FExecuterOrdreReseau(this, aAdresseEmetteur, aInfosEchange, aNomOrdre, aAutorisationsSpeciales,
                             AIdentifiantInterlocuteur, aParametre);
}

bool TCommunicationIp::AccepterExpediteur(const TypeInfosEchange&)
{
    return true;
}

void TCommunicationIp::EmettreTrame(const QByteArray&, const TypeInfosEchange&) {}

bool TCommunicationIp::EmettreMessageParallele(const TypeInfosEchange&, const QByteArray&)
{
    return false;
}

void TCommunicationIp::DefinirCodecParallele(std::shared_ptr<TPoolCodec> APool, int64_t ATailleMin,
                                             int64_t ATailleMinEnCharge)
{
    FPoolCodec = std::move(APool);
    FTailleMinCodecParallele = std::max<int64_t>(ATailleMin, 0);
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
    return false;
}

bool TCommunicationIp::TraiterDemanderHost(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                                           uint32_t)
{
    return true;
}

bool TCommunicationIp::TraiterOrdreReseau(const sockaddr_in& aAdresse, const QString& aIdentMachine,
                                          TMessageRecu& aMessage)
{
    AvantTraitementOrdre(aAdresse, aMessage.InfosEchange, aMessage.OrdreId);
    const auto n = uint32_t(aMessage.Parametres.size());
    if (aMessage.OrdreId == CM_HEART_BIT) {
        if (n != 0)
            SignalerMauvaisFormat(aAdresse, aIdentMachine,
                                  QStringLiteral("Heart bit avec paramètres (taille paramètres = %1)").arg(n));
        return true;
    }
    if (!AccepterExpediteur(aMessage.InfosEchange)) {
        SignalerMauvaisFormat(aAdresse, aIdentMachine,
                              QStringLiteral("Ordre réseau (0x%1) au nom d'une autre connexion (#%2)")
                                  .arg(aMessage.OrdreId, 0, 16)
                                  .arg(aMessage.InfosEchange.IdentConnexion));
        return true;
    }
    TypeOrdreReseau o;
    if (!FTableOrdreReseau->Trouver(aMessage.OrdreId, o)) {
        SignalerMauvaisFormat(aAdresse, aIdentMachine,
                              QStringLiteral("Ordre réseau (0x%1) non trouvé").arg(aMessage.OrdreId, 0, 16));
        return true;
    }
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationIp(%x, %s/#%d).TraiterOrdreReseau (Ordre : %s(%x)) !"),
                                    {quint64(quintptr(this)), NomProtocole(), aMessage.InfosEchange.IdentConnexion,
                                     o.Nom, aMessage.OrdreId},
                                    9);
    if (n < o.TailleMin || n > o.TailleMax) {
        SignalerMauvaisFormat(aAdresse, aIdentMachine,
                              QStringLiteral("Taille erronée (%1 hors de [%2,%3])pour ordre %4 (0x%5)")
                                  .arg(n)
                                  .arg(o.TailleMin)
                                  .arg(o.TailleMax)
                                  .arg(o.Nom)
                                  .arg(aMessage.OrdreId, 0, 16));
        return true;
    }
    bool resultat = false;
    if (o.TraitementOrdre) {
        try {
            resultat = o.TraitementOrdre(aAdresse, aMessage.InfosEchange, aMessage.OrdreId,
                                         n ? reinterpret_cast<const uint8_t*>(aMessage.Parametres.constData())
                                           : nullptr,
                                         n);
        } catch (const Exception&) {
            resultat = false;
        }
    }
    aMessage.Parametres.clear();
    return resultat;
}

void TCommunicationIp::TraiterDonneesRecues(TBufferDynamique& aBuffer, const sockaddr_in& aAdresse,
                                            const QString& aIdentMachine, const TypeInfosFluxDonnees& aInfosFlux)
{
    TraiterDonneesRecues(aBuffer, aAdresse, aIdentMachine, [&aInfosFlux](TypeFormatFluxDonnees& AReception) {
        AReception = aInfosFlux.Format[FluxReception];
        return true;
    });
}

void TCommunicationIp::TraiterDonneesRecues(TBufferDynamique& aBuffer, const sockaddr_in& aAdresse,
                                            const QString& aIdentMachine, const TLectureFluxReception& aLireFlux,
                                            const TConfierTrame& aConfier)
{
    // A handler may drop the connection's row or the transport itself: the
    // buffer, the sender and the transport's liveness are held by the loop.
    const TRefBufferDynamique buffer(&aBuffer);
    const QPointer<QObject> vivant(FContexte.get());
    const sockaddr_in adresse = aAdresse;
    const QString identMachine = aIdentMachine;
    TMessageRecu message;
    QString raison;
    TypeFormatFluxDonnees reception;
    for (;;) {
        if (!vivant || !FActif || buffer->EstAbandonne() || !aLireFlux(reception))
            return;
        if (aConfier && aConfier(*buffer, reception))
            return;
        switch (FCodec.ExtraireMessage(*buffer, reception, message, raison)) {
        case TypeExtraction::Attente:
            return;
        case TypeExtraction::MauvaisFormat:
            SignalerMauvaisFormat(adresse, identMachine, raison);
            return;
        case TypeExtraction::Message: {
            // More frames read behind this one: the loop is busy.
            const TPoolCodec::TRafale rafale(FPoolCodec && buffer->GetSize() > 0 ? FPoolCodec : nullptr);
            if (!TraiterOrdreReseau(adresse, identMachine, message))
                return;
            break;
        }
        }
    }
}

} // namespace sorv
