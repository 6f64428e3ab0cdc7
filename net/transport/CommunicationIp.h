#pragma once
// The base of every transport: its table of network orders, building and
// sending messages, parsing received bytes and dispatching each message to
// its order's handler, and the three orders every transport answers (host
// record request, host record, applicative disconnection).

#include "core/invoke/Crochets.h"
#include "net/wire/ExceptionsReseau.h"
#include "net/admission/ListeNoireIntf.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"
#include "store/xi/XiType.h"

#include <QObject>
#include <QStringList>

#include <netinet/in.h>

#include <functional>
#include <memory>

namespace sorv {

class TPoolCodec;

using TFonctionTraitementOrdre = bool (*)(void* AObjet, const sockaddr_in& aAdresseDistant,
                                          const TypeInfosEchange& aInfosEchange, uint32_t aOrdreId,
                                          const uint8_t* aParametre, uint32_t aTaille);

// An object method: the object and a function calling the method on it.
struct TypeTraitementOrdre {
    void* Objet = nullptr;
    TFonctionTraitementOrdre Code = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    bool operator()(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange, uint32_t aOrdreId,
                    const uint8_t* aParametre, uint32_t aTaille) const
    {
        return Code(Objet, aAdresseDistant, aInfosEchange, aOrdreId, aParametre, aTaille);
    }

    //   TypeTraitementOrdre::Methode<&TMonTransport::TraiterX>(this)
    template <auto M, class C>
    static TypeTraitementOrdre Methode(C* AObjet)
    {
        return {AObjet, [](void* o, const sockaddr_in& a, const TypeInfosEchange& i, uint32_t id, const uint8_t* p,
                           uint32_t n) -> bool { return (static_cast<C*>(o)->*M)(a, i, id, p, n); }};
    }
};

struct TypeOrdreReseau {
    uint32_t OrdreID = 0;
    QString Nom;
    uint32_t TailleMin = 0;
    uint32_t TailleMax = 0;
    TypeTraitementOrdre TraitementOrdre;
};
SORV_TYPEINFO_RECORD(TypeOrdreReseau, 56, SORV_CHAMP(OrdreID, 0), SORV_CHAMP(Nom, 8), SORV_CHAMP(TailleMin, 32),
                     SORV_CHAMP(TailleMax, 36), SORV_CHAMP_TYPE("TraitementOrdre", TraitementOrdre, 40, nullptr))

// The orders a transport understands, unique on OrdreID.
class TXiOrdreReseau : public TXi<TypeOrdreReseau> {
public:
    void AfterConstruction() override;
    // False when the identifier is not registered.
    bool Trouver(uint32_t AOrdreID, TypeOrdreReseau& AOrdre);

private:
    TIndexComparaison<TypeOrdreReseau>* FIndexOrdreID = nullptr;
};

class TCommunicationIp : public TObject {
    SORV_CLASSE(TCommunicationIp, TObject)

    // The pause between a disconnection notice and the close.
    static constexpr int DelaiAvantFermeture = 100;

    // The blacklist is not owned and may be absent.
    explicit TCommunicationIp(IBlackListageEvenements* aBlackList = nullptr);
    ~TCommunicationIp() override;
    TCommunicationIp(const TCommunicationIp&) = delete;
    TCommunicationIp& operator=(const TCommunicationIp&) = delete;

    // A bound above the frame maximum is stored as the maximum.
    void DefinirOrdreReseau(uint32_t aOrdreID, const QString& aNom, uint32_t aTailleMin, uint32_t aTailleMax,
                            TypeTraitementOrdre aTraitement);
    // With the catalogue's name and bounds.
    void DefinirOrdreReseau(uint32_t aOrdreID, TypeTraitementOrdre aTraitement);
    // The order's name, or its identifier in lower-case hexadecimal.
    QString StrOrdreReseau(uint32_t aOrdreId);
    TXiOrdreReseau* TableOrdreReseau() const { return FTableOrdreReseau.get(); }

    void SetNomsApplicationsCompatibles(const QStringList& aNoms) { FNomsApplicationsCompatibles = aNoms; }
    const QStringList& NomsApplicationsCompatibles() const { return FNomsApplicationsCompatibles; }
    bool EstApplicationCompatible(const QString& aNom) const;

    bool Activer(bool aForcer = false);
    bool Desactiver(TypeModeDeconnexionApplicatif aMode = TypeModeDeconnexionApplicatif::MDA_Aucun,
                    bool aForcer = false);
    bool Actif() const { return FActif; }

    void EnvoyerOrdre(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID, uint8_t aVersion = 0);
    // The parameters are the arrays taken from the last to the first.
    void EnvoyerOrdre(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID, const QList<QByteArray>& aBuffer,
                      uint8_t aVersion = 0);
    void EnvoyerOrdreRecord(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID, const void* ABuffer,
                            uint32_t ATaille, uint8_t AVersion = 0);
    // aParametre is consumed.
    void EnvoyerOrdreReseau(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre, QByteArray& aParametre,
                            uint32_t aAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur);
    void RepondreOrdreReseau(const TypeInfosEchange& aInfosEchange, const QString& ANomOrdre, const void* aBuffer,
                             uint32_t aTailleBuffer);
    // Sends the notice only: whoever closes afterwards waits
    // DelaiAvantFermeture through ApresDelaiArret, never by sleeping.
    void SignalerArretImminent(const TypeInfosEchange& aInfosEchange, TypeModeDeconnexionApplicatif aMode,
                               double aParam = 0);
    void DemanderHost(const TypeInfosEchange& aInfosEchange);
    void EnvoyerHostClient(const TypeInfosEchange& aInfosEchange);
    void EnvoyerHostClient(const TypeInfosEchange& aInfosEchange, const TypeEnvoiHostClient& aHost);
    void EnvoyerHostServeur(const TypeInfosEchange& aInfosEchange);
    void EnvoyerHostServeur(const TypeInfosEchange& aInfosEchange, const TypeEnvoiHostServeur& aHost);

    // The bytes to send to one connection under its emission entry.
    QByteArray PreparerTrameEmission(const QByteArray& aTrame, const TypeInfosFluxDonnees& aInfosFlux);

    // Codec work of messages and frames of at least ATailleMin bytes goes to
    // the pool (shared between transports), and that of messages of at
    // least ATailleMinEnCharge bytes (ATailleMin when negative) while the
    // pool is busy; a null pool keeps all of it on the event loop, as by
    // default. Each connection's order is kept. Set before connections
    // open: frames left in a pool that goes are lost.
    void DefinirCodecParallele(std::shared_ptr<TPoolCodec> APool, int64_t ATailleMin,
                               int64_t ATailleMinEnCharge = -1);
    TPoolCodec* PoolCodec() const { return FPoolCodec.get(); }
    int64_t TailleMinCodecParallele() const { return FTailleMinCodecParallele; }
    int64_t TailleMinCodecParalleleEnCharge() const { return FTailleMinCodecParalleleEnCharge; }

    // Gives the connection's reception entry as it is now; False when the
    // connection is gone.
    using TLectureFluxReception = std::function<bool(TypeFormatFluxDonnees& AReception)>;
    // Called before each frame with the entry just read: True when the
    // frame was handed over (or the connection waits for one handed over
    // earlier), which ends the loop.
    using TConfierTrame = std::function<bool(TBufferDynamique& ABuffer, const TypeFormatFluxDonnees& AReception)>;
    // Runs the receive loop over bytes the transport appended to the
    // connection's buffer; the reception entry is read before each frame,
    // so a key installed by a handler applies to the next one. The buffer
    // and the transport are held across handlers: the loop stops when a
    // handler left the buffer (Abandonner), dropped the connection or
    // destroyed the transport. Transports call it from a queued call
    // (PlanifierTraitement), never from the socket's ready-read handler.
    void TraiterDonneesRecues(TBufferDynamique& aBuffer, const sockaddr_in& aAdresse, const QString& aIdentMachine,
                              const TLectureFluxReception& aLireFlux, const TConfierTrame& aConfier = {});
    // The same with an entry that outlives the call.
    void TraiterDonneesRecues(TBufferDynamique& aBuffer, const sockaddr_in& aAdresse, const QString& aIdentMachine,
                              const TypeInfosFluxDonnees& aInfosFlux);
    // Runs AAction later from the event loop; dropped if the transport is
    // destroyed first.
    void PlanifierTraitement(std::function<void()> AAction);
    // Runs AFermeture after DelaiAvantFermeture from a single-shot timer.
    void ApresDelaiArret(std::function<void()> AFermeture);
    // Dispatch of one message; its handler's result.
    bool TraiterOrdreReseau(const sockaddr_in& aAdresse, const QString& aIdentMachine, TMessageRecu& aMessage);

    QString NomProtocole() const;

    // A carried order arrived: one owner, the role that holds the transport
    // (ECrochetOccupe over a live handler; an empty one removes it).
    using TExecuterOrdreReseau =
        std::function<void(TCommunicationIp* aSender, const sockaddr_in& aAdresseEmetteur,
                           const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                           uint32_t aAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                           const QByteArray& aParametre)>;
    void SetExecuterOrdreReseau(TExecuterOrdreReseau AHandler) { FExecuterOrdreReseau.Installer(std::move(AHandler)); }

    // Settings and identity, read and set by the transports and roles.
    QString FAdresseLocal = QStringLiteral("0.0.0.0");
    QString FAdresseDistant = QStringLiteral("127.0.0.1");
    QString FPortLocal = QStringLiteral("0");
    QString FPortDistant = QStringLiteral("0");
    TypeGenreProcess FGenreApplication = TypeGenreProcess::GP_Client;
    TypeProduitKorvane FGenreProduit = TypeProduitKorvane::RVK_NONASSIGNE;
    TypeNomApplication FNomApplication;
    TypeDefinitionProtocole FProtocole = TypeDefinitionProtocole::UDP;
    IBlackListageEvenements* FBlackListageClientServeur = nullptr;

    std::function<void(const QString& aAdresseIp, const QString& aIdentMachine, const QString& aRaison)>
        FSurMauvaisFormatEchangeDonnees;
    std::function<bool(TCommunicationIp* aSender)> FSurRequeteActivation;
    std::function<bool(TCommunicationIp* aSender)> FSurRequeteDesactivation;
    std::function<void(TCommunicationIp* aSender)> FSurActivation;
    std::function<void(TCommunicationIp* aSender)> FSurDesactivation;
    std::function<bool(const sockaddr_in& aAdresse)> FSurDemandeCreationInfosDistant;
    std::function<void(int32_t aIdentConnexion, int32_t aIdentConnexionServeur)> FSurSuppressionInfosDistant;
    std::function<void(TCommunicationIp* aSender, int32_t aIdentConnexion, TypeEnvoiHostClient& aHost)>
        FOnRemplirInfosHostClient;
    std::function<void(TCommunicationIp* aSender, int32_t aIdentConnexion, TypeEnvoiHostServeur& aHost)>
        FOnRemplirInfosHostServeur;
    std::function<void(TCommunicationIp* aSender, int32_t aIdentConnexion, const TypeEnvoiHostClient& aHostClient)>
        FOnReceptionHostClient;
    std::function<bool(TCommunicationIp* aSender, int32_t aIdentConnexion, const sockaddr_in& aAdresse,
                       const TypeEnvoiHostServeur& aHostServeur)>
        FOnReceptionHostServeur;
    std::function<void(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre, const uint8_t* aParametre,
                       uint32_t aTailleParametre)>
        FOnReceptionReponseOrdre;

protected:
    // Parent of the transport's timers and queued calls; gone with it.
    QObject* Contexte() const { return FContexte.get(); }
    // The event loop's codec.
    TCodecTrame& Codec() { return FCodec; }
    // A carried order and a carried answer (the transports that accept
    // them register these): read, checked, and handed to the owner.
    bool TraiterEnvoiOrdreReseau(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                 uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    bool TraiterReponseOrdreReseau(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                   uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    // Hands a carried order to its owner, if any.
    void SignalerOrdreReseau(const sockaddr_in& aAdresseEmetteur, const TypeInfosEchange& aInfosEchange,
                             const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                             int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre);
    virtual QString PortDuServeur() = 0;
    virtual void SignalerMauvaisFormat(const sockaddr_in& aAdresse, const QString& aIdentMachine,
                                       const QString& aRaison);
    virtual void AvantTraitementOrdre(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                      uint32_t aOrdreId);
    // May the connection whose bytes are read speak for the ident its
    // message names; a refusal is reported as malformed data.
    virtual bool AccepterExpediteur(const TypeInfosEchange& aInfosEchange);
    virtual void EmettreTrame(const QByteArray& aTrame, const TypeInfosEchange& aInfosEchange);
    // A message for the pool: compressed and prepared off the event loop,
    // its bytes sent in the order of the calls. False leaves it to the
    // event loop.
    virtual bool EmettreMessageParallele(const TypeInfosEchange& aInfosEchange, const QByteArray& aMessage);
    virtual bool TraiterEnvoyerHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                    uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    virtual bool TraiterDeconnexion(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                    uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    virtual bool TraiterDemanderHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                     uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    virtual bool ActiverCommunication();
    virtual bool DesactiverCommunication(TypeModeDeconnexionApplicatif aMode);
    virtual TypeInfosEchange AToutLeMondeConnecte();

    bool FActif = false;

private:
    void EnvoyerMessage(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID, const QByteArray& aMessage);
    void TracerEnvoi(const char* AOperation, const char* ALibelle, const TypeInfosEchange& aInfosEchange,
                     const QString& ANom);

    TCrochet<void(TCommunicationIp*, const sockaddr_in&, const TypeInfosEchange&, const QString&, uint32_t, int32_t,
                  const QByteArray&)>
        FExecuterOrdreReseau;
    std::unique_ptr<TXiOrdreReseau> FTableOrdreReseau;
    QStringList FNomsApplicationsCompatibles;
    TCodecTrame FCodec;
    std::shared_ptr<TPoolCodec> FPoolCodec;
    int64_t FTailleMinCodecParallele = 0;
    int64_t FTailleMinCodecParalleleEnCharge = 0;
    // Context of the queued calls and timers; gone with the transport.
    std::unique_ptr<QObject> FContexte;
};

// The dotted text of a socket address.
QString AdresseIpTexte(const sockaddr_in& AAdresse);
// This system's code of a socket error, so that an operator can look it up:
// errno (ECONNREFUSED, ECONNRESET, ETIMEDOUT, EADDRINUSE, ...), or the
// resolver's EAI_NONAME for an unknown host (DescriptionCodeErreur).
int32_t CodeErreurSocket(int ASocketError);
// A port text: a number, else a service name for AProtocole ("tcp", "udp");
// EConversionPortImpossible(APort) when neither.
uint16_t ConvertirPort(const QString& APort, const QString& AProtocole);

} // namespace sorv
