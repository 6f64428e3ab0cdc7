#pragma once
// The exchange of orders over a transport, as a connection role performs
// it: writing and sending a request, waiting for its answer in a nested
// event loop (bounded by a time-out, ended by a lost connection or the end of
// the application), matching answers to pending orders first in first out,
// and re-creating, processing and answering the orders a peer sends.

#include "core/services/ProgressionIntf.h"
#include "core/invoke/Crochets.h"
#include "net/orders/OrdreReseau.h"
#include "net/transport/CommunicationIp.h"

#include <QList>

#include <functional>
#include <memory>

namespace sorv {

enum class TypeModeEnvoiOrdre : uint8_t { MEO_Synchrone, MEO_Asynchrone };

// A sent order whose answer is awaited (answers are taken oldest first).
struct TInfosOrdreEnAttente {
    TypeModeEnvoiOrdre FMode = TypeModeEnvoiOrdre::MEO_Synchrone;
    QString FNomOrdre;
    bool FAbandonnee = false; // its synchronous sender stopped waiting
};

class TEchangeOrdresReseau : public TObject {
    SORV_CLASSE(TEchangeOrdresReseau, TObject)

    // With AAvecOrdresEnAttente (a client), every order that expects an
    // answer gets a pending entry and answers are matched to them in sending
    // order; without (a server), an answer goes to the synchronous send that
    // waits, if any.
    explicit TEchangeOrdresReseau(bool AAvecOrdresEnAttente);
    ~TEchangeOrdresReseau() override;
    TEchangeOrdresReseau(const TEchangeOrdresReseau&) = delete;
    TEchangeOrdresReseau& operator=(const TEchangeOrdresReseau&) = delete;

    // The transports of protocol 0 (UDP) and 1 (TCP), not owned, that carry
    // the orders and answers; the role that owns both hands received orders
    // here. A transport must outlive its use here.
    void SetTransport(uint8_t AProtocole, TCommunicationIp* ATransport);
    TCommunicationIp* Transport(uint8_t AProtocole) const;

    // How long a synchronous order waits before its wait window shows.
    static constexpr int DelaiFenetreAttenteDefaut = 1500;
    void SetDelaiFenetreAttente(int ADelai) { FDelaiFenetreAttente = ADelai; }
    // Each hook below has one owner, who installs it once (installing over
    // a live one raises ECrochetOccupe) and removes it with an empty one.
    using TCreerFenetreAttente = std::function<IPtr<IFichePatienceVcl>()>;
    using TSurOrdre = std::function<void(TOrdreReseau*)>;

    // Gives the wait window of a synchronous order that lasts, none when the
    // role shows none; it is shown after the delay, closed when the wait ends.
    void SetCreerFenetreAttente(TCreerFenetreAttente ACreer) { FCreerFenetreAttente.Installer(std::move(ACreer)); }
    // Swaps the provider and gives back the previous one, so that a watcher
    // can wrap the owner's provider and put it back.
    TCreerFenetreAttente RemplacerCreerFenetreAttente(TCreerFenetreAttente ACreer)
    {
        return FCreerFenetreAttente.Remplacer(std::move(ACreer));
    }

    // Longest wait for the answer of a synchronous order, in milliseconds.
    void SetDelaiMaximal(int ADelai) { FDelaiMaximal = ADelai; }
    int DelaiMaximal() const { return FDelaiMaximal; }

    void EnvoyerOrdreReseauSynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, TOrdreReseau* AOrdre,
                                     int32_t AAutorisationsSpeciales, IPtr<IResultat>& AResultat);
    void EnvoyerOrdreReseauAsynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, TOrdreReseau* AOrdre,
                                      int32_t AAutorisationsSpeciales, IPtr<IResultat>& AResultat);

    // A synchronous order's answer read into it (AResultat: its result), or
    // the exception order that came in its place processed (raising what the
    // peer raised).
    static void LireReponse(TOrdreReseau* AOrdre, const QByteArray& AReponse, IPtr<IResultat>& AResultat);

    // An answer received (the bytes after the answer header).
    void ReceptionReponseOrdre(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                               const uint8_t* AParametre, uint32_t ATaille);
    // An order received and admitted by the role; the answer, when one is
    // expected, goes back through the same protocol.
    void ExecuterOrdreReseau(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                             uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                             const QByteArray& AParametre);
    // An order the role refused before reading it: answered with the forced
    // exception when its sender waits for an answer.
    void RefuserOrdreReseau(uint8_t AProtocole, int32_t AIdentConnexion, const QByteArray& AParametre);
    // The connection is gone or the transport stopped: a waiting send ends
    // (with the network error), pending entries are dropped.
    void Interrompre();

    // An exception carried back to a connection as the answer of its order.
    void EnvoyerException(uint8_t AProtocole, int32_t AIdentConnexion, const std::exception& AException,
                          IInterlocuteur* AInterlocuteur);

    bool EnvoiEnCours() const { return FEnvoiEnCours; }
    bool AvecOrdresEnAttente() const { return FAvecOrdresEnAttente; }
    int NombreOrdresEnAttente() const { return int(FEnAttente.size()); }
    const QList<TInfosOrdreEnAttente>& OrdresEnAttente() const { return FEnAttente; }

    // Around a synchronous send that goes out (not a refused re-entrance):
    // the "after" one also when the send raises.
    void SetAvantEnvoiSynchrone(std::function<void()> AAvant) { FAvantEnvoiSynchrone.Installer(std::move(AAvant)); }
    void SetApresEnvoiSynchrone(std::function<void()> AApres) { FApresEnvoiSynchrone.Installer(std::move(AApres)); }
    // A received order once read, before it is processed.
    void SetInformerOrdre(TSurOrdre AInformer) { FInformerOrdre.Installer(std::move(AInformer)); }

    // Told of failures that no caller can receive (an answer that could not
    // be processed, an exception carried back for an order sent without
    // waiting).
    void SetSurErreur(std::function<void(const QString& AMessage)> ASurErreur)
    {
        FSurErreur.Installer(std::move(ASurErreur));
    }
    // The receiver's own interlocutor for an identifier; by default the
    // one the interlocutor manager holds.
    void SetTrouverInterlocuteur(std::function<IPtr<IInterlocuteur>(int32_t AIdentifiant)> ATrouver)
    {
        FTrouverInterlocuteur.Installer(std::move(ATrouver));
    }
    IPtr<IInterlocuteur> TrouverInterlocuteur(int32_t AIdentifiant) const;
    // Called around the processing of each received order: first the
    // role's pair (the role that owns the exchange), then the other pair;
    // the "after" ones also when the processing raised.
    void SetAvantTraitementRole(TSurOrdre AAvant) { FAvantTraitementRole.Installer(std::move(AAvant)); }
    void SetApresTraitementRole(TSurOrdre AApres) { FApresTraitementRole.Installer(std::move(AApres)); }
    void SetAvantTraitementOrdre(TSurOrdre AAvant) { FAvantTraitementOrdre.Installer(std::move(AAvant)); }
    void SetApresTraitementOrdre(TSurOrdre AApres) { FApresTraitementOrdre.Installer(std::move(AApres)); }

private:
    struct TAttente;

    QByteArray EcrireRequete(TOrdreReseau* AOrdre);
    void Envoyer(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, TOrdreReseau* AOrdre,
                 int32_t AAutorisationsSpeciales, QByteArray& AOctets);
    void TraiterReponseAsynchrone(const QByteArray& AReponse);
    void EnvoyerReponse(uint8_t AProtocole, int32_t AIdentConnexion, TOrdreReseau* AOrdre,
                        IInterlocuteur* AInterlocuteur);
    void Signaler(const QString& AMessage);

    bool FAvecOrdresEnAttente;
    TCommunicationIp* FTransports[2] = {nullptr, nullptr};
    int FDelaiMaximal = 300000;
    int FDelaiFenetreAttente = DelaiFenetreAttenteDefaut;
    bool FEnvoiEnCours = false;
    QList<TInfosOrdreEnAttente> FEnAttente;
    std::shared_ptr<TAttente> FAttente;    // the synchronous send that waits
    TCrochet<IPtr<IFichePatienceVcl>()> FCreerFenetreAttente;
    TCrochet<void()> FAvantEnvoiSynchrone;
    TCrochet<void()> FApresEnvoiSynchrone;
    TCrochet<void(TOrdreReseau*)> FInformerOrdre;
    TCrochet<void(const QString&)> FSurErreur;
    TCrochet<IPtr<IInterlocuteur>(int32_t)> FTrouverInterlocuteur;
    TCrochet<void(TOrdreReseau*)> FAvantTraitementRole;
    TCrochet<void(TOrdreReseau*)> FApresTraitementRole;
    TCrochet<void(TOrdreReseau*)> FAvantTraitementOrdre;
    TCrochet<void(TOrdreReseau*)> FApresTraitementOrdre;
    TVie FVie;
};

// Whether a request's bytes say it expects an answer, read without building
// it; true when they cannot be read (its refusal is answered then).
bool RequeteAttendReponse(const QByteArray& AOctets);

} // namespace sorv
