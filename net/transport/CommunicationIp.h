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

using TFonctionTraitementOrdre = bool (*)(void* AObjet, const sockaddr_in& AAdresseDistant,
                                          const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                                          const uint8_t* AParametre, uint32_t ATaille);

// An object method: the object and a function calling the method on it.
struct TypeTraitementOrdre {
    void* Objet = nullptr;
    TFonctionTraitementOrdre Code = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    bool operator()(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                    const uint8_t* AParametre, uint32_t ATaille) const
    {
        return Code(Objet, AAdresseDistant, AInfosEchange, AOrdreId, AParametre, ATaille);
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
    explicit TCommunicationIp(IBlackListageEvenements* ABlackList = nullptr);
    ~TCommunicationIp() override;
    TCommunicationIp(const TCommunicationIp&) = delete;
    TCommunicationIp& operator=(const TCommunicationIp&) = delete;

    // A bound above the frame maximum is stored as the maximum.
    void DefinirOrdreReseau(uint32_t AOrdreID, const QString& ANom, uint32_t ATailleMin, uint32_t ATailleMax,
                            TypeTraitementOrdre ATraitement);
    // With the catalogue's name and bounds.
    void DefinirOrdreReseau(uint32_t AOrdreID, TypeTraitementOrdre ATraitement);
    // The order's name, or its identifier in lower-case hexadecimal.
    QString StrOrdreReseau(uint32_t AOrdreId);
    TXiOrdreReseau* TableOrdreReseau() const { return FTableOrdreReseau.get(); }

    void SetNomsApplicationsCompatibles(const QStringList& ANoms) { FNomsApplicationsCompatibles = ANoms; }
    const QStringList& NomsApplicationsCompatibles() const { return FNomsApplicationsCompatibles; }
    bool EstApplicationCompatible(const QString& ANom) const;

    bool Activer(bool AForcer = false);
    bool Desactiver(TypeModeDeconnexionApplicatif AMode = TypeModeDeconnexionApplicatif::MDA_Aucun,
                    bool AForcer = false);
    bool Actif() const { return FActif; }
    // An answer may still come over it: a synchronous send waits for one
    // only then (not over a link lost, nor during a stop's drain).
    virtual bool AttenteReponsePossible() const { return FActif; }

    void EnvoyerOrdre(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID, uint8_t AVersion = 0);
    // The parameters are the arrays taken from the last to the first.
    void EnvoyerOrdre(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID, const QList<QByteArray>& ABuffer,
                      uint8_t AVersion = 0);
    void EnvoyerOrdreRecord(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID, const void* ABuffer,
                            uint32_t ATaille, uint8_t AVersion = 0);
    // AParametre is consumed.
    void EnvoyerOrdreReseau(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre, QByteArray& AParametre,
                            uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur);
    void RepondreOrdreReseau(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre, const void* ABuffer,
                             uint32_t ATailleBuffer);
    // Sends the notice only: whoever closes afterwards waits
    // DelaiAvantFermeture through ApresDelaiArret, never by sleeping.
    void SignalerArretImminent(const TypeInfosEchange& AInfosEchange, TypeModeDeconnexionApplicatif AMode,
                               double AParam = 0);
    void DemanderHost(const TypeInfosEchange& AInfosEchange);
    void EnvoyerHostClient(const TypeInfosEchange& AInfosEchange);
    void EnvoyerHostClient(const TypeInfosEchange& AInfosEchange, const TypeEnvoiHostClient& AHost);
    void EnvoyerHostServeur(const TypeInfosEchange& AInfosEchange);
    void EnvoyerHostServeur(const TypeInfosEchange& AInfosEchange, const TypeEnvoiHostServeur& AHost);

    // The bytes to send to one connection under its emission entry.
    QByteArray PreparerTrameEmission(const QByteArray& ATrame, const TypeInfosFluxDonnees& AInfosFlux);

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
    void TraiterDonneesRecues(TBufferDynamique& ABuffer, const sockaddr_in& AAdresse, const QString& AIdentMachine,
                              const TLectureFluxReception& ALireFlux, const TConfierTrame& AConfier = {});
    // The same with an entry that outlives the call.
    void TraiterDonneesRecues(TBufferDynamique& ABuffer, const sockaddr_in& AAdresse, const QString& AIdentMachine,
                              const TypeInfosFluxDonnees& AInfosFlux);
    // Runs AAction later from the event loop; dropped if the transport is
    // destroyed first.
    void PlanifierTraitement(std::function<void()> AAction);
    // Runs AFermeture after DelaiAvantFermeture from a single-shot timer.
    void ApresDelaiArret(std::function<void()> AFermeture);
    // Dispatch of one message; its handler's result.
    bool TraiterOrdreReseau(const sockaddr_in& AAdresse, const QString& AIdentMachine, TMessageRecu& AMessage);

    QString NomProtocole() const;

    // A carried order arrived: one owner, the role that holds the transport
    // (ECrochetOccupe over a live handler; an empty one removes it).
    using TExecuterOrdreReseau =
        std::function<void(TCommunicationIp* ASender, const sockaddr_in& AAdresseEmetteur,
                           const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                           uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                           const QByteArray& AParametre)>;
    void SetExecuterOrdreReseau(TExecuterOrdreReseau AHandler) { FExecuterOrdreReseau.Installer(std::move(AHandler)); }

    // One owner each, the role that holds the transport (ECrochetOccupe over
    // a live handler; an empty one removes it). A request handler may refuse
    // the change; without one it goes ahead.
    using TSurRequeteActivation = std::function<bool(TCommunicationIp* ASender)>;
    using TSurActivation = std::function<void(TCommunicationIp* ASender)>;
    void SetSurRequeteActivation(TSurRequeteActivation AHandler)
    {
        FSurRequeteActivation.Installer(std::move(AHandler));
    }
    void SetSurRequeteDesactivation(TSurRequeteActivation AHandler)
    {
        FSurRequeteDesactivation.Installer(std::move(AHandler));
    }
    void SetSurActivation(TSurActivation AHandler) { FSurActivation.Installer(std::move(AHandler)); }
    void SetSurDesactivation(TSurActivation AHandler) { FSurDesactivation.Installer(std::move(AHandler)); }
    // A peer not yet known asks for a row: False refuses it.
    using TSurDemandeCreationInfosDistant = std::function<bool(const sockaddr_in& AAdresse)>;
    void SetSurDemandeCreationInfosDistant(TSurDemandeCreationInfosDistant AHandler)
    {
        FSurDemandeCreationInfosDistant.Installer(std::move(AHandler));
    }
    using TSurSuppressionInfosDistant = std::function<void(int32_t AIdentConnexion, int32_t AIdentConnexionServeur)>;
    void SetSurSuppressionInfosDistant(TSurSuppressionInfosDistant AHandler)
    {
        FSurSuppressionInfosDistant.Installer(std::move(AHandler));
    }
    // Malformed data from a peer, after the blacklisting has seen it.
    using TSurMauvaisFormatEchangeDonnees =
        std::function<void(const QString& AAdresseIp, const QString& AIdentMachine, const QString& ARaison)>;
    void SetSurMauvaisFormatEchangeDonnees(TSurMauvaisFormatEchangeDonnees AHandler)
    {
        FSurMauvaisFormatEchangeDonnees.Installer(std::move(AHandler));
    }
    // The host records: filled before they leave, handed over when they come.
    using TOnRemplirInfosHostClient =
        std::function<void(TCommunicationIp* ASender, int32_t AIdentConnexion, TypeEnvoiHostClient& AHost)>;
    using TOnRemplirInfosHostServeur =
        std::function<void(TCommunicationIp* ASender, int32_t AIdentConnexion, TypeEnvoiHostServeur& AHost)>;
    using TOnReceptionHostClient = std::function<void(TCommunicationIp* ASender, int32_t AIdentConnexion,
                                                      const TypeEnvoiHostClient& AHostClient)>;
    // False refuses the server that sent it.
    using TOnReceptionHostServeur = std::function<bool(TCommunicationIp* ASender, int32_t AIdentConnexion,
                                                       const sockaddr_in& AAdresse,
                                                       const TypeEnvoiHostServeur& AHostServeur)>;
    void SetOnRemplirInfosHostClient(TOnRemplirInfosHostClient AHandler)
    {
        FOnRemplirInfosHostClient.Installer(std::move(AHandler));
    }
    // The relay's link describes the clients it carries and leaves its own
    // record to the handler it wraps: the one it gets back from here.
    TOnRemplirInfosHostClient RemplacerOnRemplirInfosHostClient(TOnRemplirInfosHostClient AHandler)
    {
        return FOnRemplirInfosHostClient.Remplacer(std::move(AHandler));
    }
    void SetOnRemplirInfosHostServeur(TOnRemplirInfosHostServeur AHandler)
    {
        FOnRemplirInfosHostServeur.Installer(std::move(AHandler));
    }
    void SetOnReceptionHostClient(TOnReceptionHostClient AHandler)
    {
        FOnReceptionHostClient.Installer(std::move(AHandler));
    }
    void SetOnReceptionHostServeur(TOnReceptionHostServeur AHandler)
    {
        FOnReceptionHostServeur.Installer(std::move(AHandler));
    }
    // The answer to a carried order.
    using TOnReceptionReponseOrdre = std::function<void(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                                        const uint8_t* AParametre, uint32_t ATailleParametre)>;
    void SetOnReceptionReponseOrdre(TOnReceptionReponseOrdre AHandler)
    {
        FOnReceptionReponseOrdre.Installer(std::move(AHandler));
    }
    // For a test that watches the answers on their way to the role: it takes
    // the role's handler back, calls it from its own, and is the one owner.
    TOnReceptionReponseOrdre RemplacerOnReceptionReponseOrdre(TOnReceptionReponseOrdre AHandler)
    {
        return FOnReceptionReponseOrdre.Remplacer(std::move(AHandler));
    }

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

protected:
    // Parent of the transport's timers and queued calls; gone with it.
    QObject* Contexte() const { return FContexte.get(); }
    // The event loop's codec.
    TCodecTrame& Codec() { return FCodec; }
    // A carried order and a carried answer (the transports that accept
    // them register these): read, checked, and handed to the owner.
    bool TraiterEnvoiOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                 uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    bool TraiterReponseOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                   uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    // A new peer's row may be created: the owner's verdict, True without one.
    bool SignalerDemandeCreationInfosDistant(const sockaddr_in& AAdresse) const
    {
        return FSurDemandeCreationInfosDistant.AppelerSinon(true, AAdresse);
    }
    void SignalerSuppressionInfosDistant(int32_t AIdentConnexion, int32_t AIdentConnexionServeur) const
    {
        if (FSurSuppressionInfosDistant)
            FSurSuppressionInfosDistant(AIdentConnexion, AIdentConnexionServeur);
    }
    // The host record hooks, for the transports that send or read them.
    void SignalerRemplirInfosHostServeur(int32_t AIdentConnexion, TypeEnvoiHostServeur& AHost)
    {
        if (FOnRemplirInfosHostServeur)
            FOnRemplirInfosHostServeur(this, AIdentConnexion, AHost);
    }
    void SignalerReceptionHostClient(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost)
    {
        if (FOnReceptionHostClient)
            FOnReceptionHostClient(this, AIdentConnexion, AHost);
    }
    // The owner's verdict on a server's record, True without one.
    bool SignalerReceptionHostServeur(int32_t AIdentConnexion, const sockaddr_in& AAdresse,
                                      const TypeEnvoiHostServeur& AHost)
    {
        return FOnReceptionHostServeur.AppelerSinon(true, this, AIdentConnexion, AAdresse, AHost);
    }
    void SignalerReceptionReponseOrdre(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                       const uint8_t* AParametre, uint32_t ATaille)
    {
        if (FOnReceptionReponseOrdre)
            FOnReceptionReponseOrdre(AInfosEchange, ANomOrdre, AParametre, ATaille);
    }
    // Hands a carried order to its owner, if any.
    void SignalerOrdreReseau(const sockaddr_in& AAdresseEmetteur, const TypeInfosEchange& AInfosEchange,
                             const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                             int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre);
    virtual QString PortDuServeur() = 0;
    virtual void SignalerMauvaisFormat(const sockaddr_in& AAdresse, const QString& AIdentMachine,
                                       const QString& ARaison);
    virtual void AvantTraitementOrdre(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                      uint32_t AOrdreId);
    // May the connection whose bytes are read speak for the ident its
    // message names; a refusal is reported as malformed data.
    virtual bool AccepterExpediteur(const TypeInfosEchange& AInfosEchange);
    virtual void EmettreTrame(const QByteArray& ATrame, const TypeInfosEchange& AInfosEchange);
    // A message for the pool: compressed and prepared off the event loop,
    // its bytes sent in the order of the calls. False leaves it to the
    // event loop.
    virtual bool EmettreMessageParallele(const TypeInfosEchange& AInfosEchange, const QByteArray& AMessage);
    virtual bool TraiterEnvoyerHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                    uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    virtual bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                    uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    virtual bool TraiterDemanderHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                     uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    virtual bool ActiverCommunication();
    virtual bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode);
    virtual TypeInfosEchange AToutLeMondeConnecte();

    bool FActif = false;

private:
    void EnvoyerMessage(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID, const QByteArray& AMessage);
    void TracerEnvoi(const char* AOperation, const char* ALibelle, const TypeInfosEchange& AInfosEchange,
                     const QString& ANom);

    TCrochet<void(TCommunicationIp*, const sockaddr_in&, const TypeInfosEchange&, const QString&, uint32_t, int32_t,
                  const QByteArray&)>
        FExecuterOrdreReseau;
    TCrochet<bool(TCommunicationIp*)> FSurRequeteActivation;
    TCrochet<bool(TCommunicationIp*)> FSurRequeteDesactivation;
    TCrochet<void(TCommunicationIp*)> FSurActivation;
    TCrochet<void(TCommunicationIp*)> FSurDesactivation;
    TCrochet<bool(const sockaddr_in&)> FSurDemandeCreationInfosDistant;
    TCrochet<void(int32_t, int32_t)> FSurSuppressionInfosDistant;
    TCrochet<void(const QString&, const QString&, const QString&)> FSurMauvaisFormatEchangeDonnees;
    TCrochet<void(TCommunicationIp*, int32_t, TypeEnvoiHostClient&)> FOnRemplirInfosHostClient;
    TCrochet<void(TCommunicationIp*, int32_t, TypeEnvoiHostServeur&)> FOnRemplirInfosHostServeur;
    TCrochet<void(TCommunicationIp*, int32_t, const TypeEnvoiHostClient&)> FOnReceptionHostClient;
    TCrochet<bool(TCommunicationIp*, int32_t, const sockaddr_in&, const TypeEnvoiHostServeur&)>
        FOnReceptionHostServeur;
    TCrochet<void(const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t)> FOnReceptionReponseOrdre;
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
