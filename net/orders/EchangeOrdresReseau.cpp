/*
 * Carries serialised orders between this side and a peer, in both directions. A send writes the
 * order with the request format and hands the bytes to its protocol's transport. When answers are
 * queued, each is matched by arrival order alone with the oldest entry of the pending list, then
 * either ends the synchronous wait or is run as an asynchronous answer. A received order is
 * rebuilt, run between hooks, and sent back in the response format, or replaced by an exception
 * order if it fails. Hooks and the nested event loop may destroy the exchange, so a life witness
 * is tested before members are touched again.
 */
#include "net/orders/EchangeOrdresReseau.h"

#include "core/object/ExceptionNet.h"
#include "core/services/FinApplicationIntf.h"
#include "net/orders/Interlocuteurs.h"
#include "net/wire/TraceSimple.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TEchangeOrdresReseau, TObject, nullptr, nullptr)

namespace {
const QString SPerteConnexion = QStringLiteral("Erreur réseau : probablement dûe à une perte de connexion");
const QString SReentrance = QStringLiteral("EnvoyerOrdreReseauSynchrone : réentrance");
const QString SReponseInattendue = QStringLiteral("Réponse inattendue du serveur \"%0:s\" au lieu de \"%1:s\"");
const QString SReponseForcee = QStringLiteral(" Réponse forcée sur requete non autorisée");

// Also true when there is no application object: the synchronous wait connects to that object's
// aboutToQuit signal.
bool ApplicationSeTermine()
{
    return !QCoreApplication::instance() || QCoreApplication::closingDown() || FinApplicationDemandee();
}

IPtr<IContexteSerialisation> ContexteDe(IInterlocuteur* AInterlocuteur)
{
    IPtr<IContexteSerialisation> c;
    if (AInterlocuteur)
        AInterlocuteur->GetContexte(c);
    return c;
}

// The cast is unchecked, so the formatter must write to a TMemoryStream; both callers build theirs
// without passing a stream.
QByteArray OctetsDe(TBinaryFormatter* AFormatter)
{
    return static_cast<TMemoryStream*>(AFormatter->GetFlux())->Data();
}
} // namespace

// What a synchronous send waits on; shared with the loop so that the
// exchange may go while it waits.
struct TEchangeOrdresReseau::TAttente {
    // Means the wait is over, not that an answer came: the destructor and Interrompre set it too,
    // leaving Reponse empty.
    bool ReponseArrivee = false;
    QByteArray Reponse;
    // Null until the send starts its loop, since an answer may arrive while the order is still
    // being sent.
    QPointer<QEventLoop> Boucle;

    void Terminer()
    {
        ReponseArrivee = true;
        if (Boucle)
            Boucle->quit();
    }
};

TEchangeOrdresReseau::TEchangeOrdresReseau(bool AAvecOrdresEnAttente)
    : FAvecOrdresEnAttente(AAvecOrdresEnAttente)
{
}

// A synchronous send may still be waiting further up the stack. Its loop is told to quit; once
// back, it finds its witness dead and an empty answer, and raises the connection loss without
// using this object.
TEchangeOrdresReseau::~TEchangeOrdresReseau()
{
    if (FAttente)
        FAttente->Terminer();
}

// Protocols 0 and 1 are the ones with a slot. A higher number is ignored here and gives null in
// Transport, just like a slot left unset.
void TEchangeOrdresReseau::SetTransport(uint8_t AProtocole, TCommunicationIp* ATransport)
{
    if (AProtocole <= 1)
        FTransports[AProtocole] = ATransport;
}

TCommunicationIp* TEchangeOrdresReseau::Transport(uint8_t AProtocole) const
{
    return AProtocole <= 1 ? FTransports[AProtocole] : nullptr;
}

void TEchangeOrdresReseau::Signaler(const QString& AMessage)
{
    if (FSurErreur)
        FSurErreur(AMessage);
}

// ---------------------------------------------------------------- sending

QByteArray TEchangeOrdresReseau::EcrireRequete(TOrdreReseau* AOrdre)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    // The context comes from the order's own interlocutor, the same one LireReponse uses to read
    // the answer.
    f->SetContexte(ContexteDe(AOrdre->FInterlocuteur.get()).get());
    f->WriteObjet(static_cast<IComportementLocal*>(AOrdre), TFSModeRequete::Format());
    return OctetsDe(f.get());
}

void TEchangeOrdresReseau::Envoyer(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, TOrdreReseau* AOrdre,
                                   int32_t AAutorisationsSpeciales, QByteArray& AOctets)
{
    TCommunicationIp* t = Transport(AProtocole);
    if (!t)
        return;
    const int32_t identifiant = AOrdre->FInterlocuteur ? AOrdre->FInterlocuteur->GetIdentifiant() : 0;
    t->EnvoyerOrdreReseau(AInfosEchange, AOrdre->ClassName(), AOctets, uint32_t(AAutorisationsSpeciales),
                          identifiant);
}

// Ends in one of four ways: a silent return with a null result when no answer is expected or the
// application is ending, an error result on re-entrance, the treated answer, or an exception when
// the connection is lost or the wait runs out.
void TEchangeOrdresReseau::EnvoyerOrdreReseauSynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                                       TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                                       IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!AOrdre || !AOrdre->FReponseAttendue || ApplicationSeTermine())
        return;
    // An abandoned entry doesn't block a new send. If A timed out and B follows, the list is A
    // (abandoned), B: A's late answer removes A and is dropped, and the next one ends B's wait.
    bool synchroneEnAttente = false;
    for (const TInfosOrdreEnAttente& e : std::as_const(FEnAttente))
        synchroneEnAttente |= e.FMode == TypeModeEnvoiOrdre::MEO_Synchrone && !e.FAbandonnee;
    if (FEnvoiEnCours || synchroneEnAttente) {
        AResultat = NouvelleErreur(SReentrance);
        return;
    }

    // Everything the wait may destroy is reached through these.
    const auto vivant = FVie.Temoin();
    const auto attente = std::make_shared<TAttente>();
    // Not read again below; this reference keeps the interlocutor alive while the nested loop
    // runs.
    IPtr<IInterlocuteur> interlocuteur = AOrdre->FInterlocuteur;
    // Set before the first hook, so that a synchronous send made from a hook is refused as
    // re-entrance.
    FEnvoiEnCours = true;
    FAttente = attente;
    // Runs on every way out, exceptions included, so the after-send hook follows even a failed
    // send. The state is reset after that hook, which therefore still counts as inside the send.
    struct TFin {
        TEchangeOrdresReseau* E;
        TVie::TTemoin Vivant;
        ~TFin()
        {
            if (!Vivant)
                return;
            if (E->FApresEnvoiSynchrone) {
                try {
                    E->FApresEnvoiSynchrone();
                } catch (const std::exception& e) {
                    // Raised from a destructor: traced, never carried on.
                    TTraceSimple::Tracer(NomTraceReseau,
                                         QStringLiteral("Après envoi synchrone : %1").arg(QString::fromUtf8(e.what())), 1);
                } catch (...) {
                    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("Après envoi synchrone : exception inconnue"), 1);
                }
            }
            // Tested a second time because the hook just called may have destroyed the exchange.
            if (Vivant) {
                E->FEnvoiEnCours = false;
                E->FAttente.reset();
            }
        }
    } fin{this, vivant};
    if (FAvantEnvoiSynchrone)
        FAvantEnvoiSynchrone();

    if (!Transport(AProtocole))
        throw Exception(SPerteConnexion); // nothing could carry it
    // Queued before the bytes leave, so that an answer received during Envoyer already finds its
    // entry.
    if (FAvecOrdresEnAttente)
        FEnAttente.append({TypeModeEnvoiOrdre::MEO_Synchrone, AOrdre->ClassName()});
    QByteArray octets = EcrireRequete(AOrdre);
    Envoyer(AProtocole, AInfosEchange, AOrdre, AAutorisationsSpeciales, octets);

    // Over a link lost, or during a stop's drain, no answer comes: the
    // frames received before are handed over without this wait.
    const TCommunicationIp* transport = Transport(AProtocole);
    // The answer may have come during Envoyer, when there was no loop to quit; waiting now would
    // last until the time-out.
    if (!attente->ReponseArrivee && transport && transport->AttenteReponsePossible()) {
        QEventLoop boucle;
        attente->Boucle = &boucle;
        QTimer minuteur;
        minuteur.setSingleShot(true);
        QObject::connect(&minuteur, &QTimer::timeout, &boucle, &QEventLoop::quit);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &boucle, &QEventLoop::quit);
        TFinSurDemande fin(boucle);
        // The time-out merely quits the loop. ReponseArrivee stays false, which is how the code
        // below tells it from an answer.
        minuteur.start(FDelaiMaximal);
        // A wait that lasts shows the role's wait window, closed at the end
        // whatever the outcome.
        IPtr<IFichePatienceVcl> fenetre;
        QTimer minuteurFenetre;
        if (FCreerFenetreAttente) {
            minuteurFenetre.setSingleShot(true);
            // The window is captured by reference; its timer is declared after it and so destroyed
            // first. An answer that comes before the delay leaves it null, and nothing is shown.
            QObject::connect(&minuteurFenetre, &QTimer::timeout, &boucle, [this, vivant, &fenetre] {
                try {
                    if (vivant && FCreerFenetreAttente)
                        fenetre = FCreerFenetreAttente();
                    if (fenetre)
                        fenetre->Afficher();
                } catch (const std::exception& e) {
                    if (vivant)
                        Signaler(QString::fromUtf8(e.what()));
                }
            });
            minuteurFenetre.start(FDelaiFenetreAttente);
        }
        boucle.exec();
        attente->Boucle = nullptr;
        if (fenetre) {
            try {
                fenetre->Fermer();
            } catch (...) {
                // The wait is over whatever the window does; its failure changes no outcome.
            }
            fenetre = nullptr;
        }
    }

    // The witness is tested before FAvecOrdresEnAttente, which goes with the object. Marking every
    // synchronous entry is right: the re-entrance test allowed only abandoned ones to be there
    // already.
    if (!attente->ReponseArrivee && vivant && FAvecOrdresEnAttente) {
        // Stopped waiting (time-out, application ending): the entry stays so
        // that a late answer is matched to it and dropped.
        for (TInfosOrdreEnAttente& e : FEnAttente)
            if (e.FMode == TypeModeEnvoiOrdre::MEO_Synchrone)
                e.FAbandonnee = true;
    }
    if (attente->ReponseArrivee && !attente->Reponse.isEmpty()) {
        LireReponse(AOrdre, attente->Reponse, AResultat);
        return;
    }
    // Reached with no answer or an empty one. The flag was true on entry; if it was cleared during
    // the wait, the send returns with a null result instead.
    if (AOrdre->FReponseAttendue)
        throw Exception(SPerteConnexion);
}

void TEchangeOrdresReseau::EnvoyerOrdreReseauAsynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                                        TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                                        IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!AOrdre)
        return;
    // An order that expects no answer must not be queued: its entry would take the next answer and
    // shift all later matches by one.
    if (FAvecOrdresEnAttente && AOrdre->FReponseAttendue)
        FEnAttente.append({TypeModeEnvoiOrdre::MEO_Asynchrone, AOrdre->ClassName()});
    QByteArray octets = EcrireRequete(AOrdre);
    Envoyer(AProtocole, AInfosEchange, AOrdre, AAutorisationsSpeciales, octets);
}

// An answer of the sent order's class, compared without case, is read into that same order, whose
// ResultatTraiter gives the result. Any other class is rebuilt as a separate order and run.
void TEchangeOrdresReseau::LireReponse(TOrdreReseau* AOrdre, const QByteArray& AReponse, IPtr<IResultat>& AResultat)
{
    IPtr<IContexteSerialisation> contexte = ContexteDe(AOrdre->FInterlocuteur.get());
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(AReponse), true));
    f->SetContexte(contexte.get());
    QString nom;
    f->ReadString(nom);
    if (nom.compare(AOrdre->ClassName(), Qt::CaseInsensitive) == 0) {
        TFSModeReponse::Format()->Deserialiser(static_cast<IComportementLocal*>(AOrdre), f.get());
        AResultat = AOrdre->ResultatTraiter();
        return;
    }
    OrdrePossede autre;
    try {
        // The class name has already been consumed above, so the stream goes back to its start for
        // a full read.
        f->GetFlux()->SetPosition(0);
        autre.reset(LireOrdreReseau(f.get(), TFSModeReponse::Format()));
    } catch (const std::exception&) {
        throw Exception(Format(SReponseInattendue, {nom, AOrdre->ClassName()}));
    }
    autre->FInterlocuteur = AOrdre->FInterlocuteur;
    // An exception order raises what the peer raised.
    IPtr<IResultat> r;
    // The result r is dropped: if this order raises nothing, AResultat stays null.
    autre->TraiterLocalement(r);
}

// ---------------------------------------------------------------- answers

void TEchangeOrdresReseau::ReceptionReponseOrdre(const TypeInfosEchange&, const QString&, const uint8_t* AParametre,
                                                 uint32_t ATaille)
{
    // A deep copy, as the bytes must outlive this call until the waiting send reads them. A null
    // pointer gives an empty answer whatever ATaille says.
    const QByteArray reponse(reinterpret_cast<const char*>(AParametre), qsizetype(AParametre ? ATaille : 0));
    // Without a pending list, only a running synchronous send can take an answer; one that finds
    // no wait is dropped silently.
    if (!FAvecOrdresEnAttente) {
        if (FAttente && !FAttente->ReponseArrivee) {
            FAttente->Reponse = reponse;
            FAttente->Terminer();
        }
        return;
    }
    if (FEnAttente.isEmpty()) {
        Signaler(QStringLiteral("Réponse reçue sans ordre en attente"));
        return;
    }
    // The oldest entry owns this answer; neither the class name nor an identifier is compared, so
    // answers must arrive in the order of the sends. The entry is taken out before any handling,
    // which may itself queue orders.
    const TInfosOrdreEnAttente entree = FEnAttente.takeFirst();
    if (entree.FAbandonnee)
        return;
    if (entree.FMode == TypeModeEnvoiOrdre::MEO_Synchrone) {
        if (FAttente && !FAttente->ReponseArrivee) {
            FAttente->Reponse = reponse;
            FAttente->Terminer();
        }
        return;
    }
    TraiterReponseAsynchrone(reponse);
}

// The order sent was not kept, so a new one is built from the answer alone. No caller is waiting,
// hence failures go to Signaler.
void TEchangeOrdresReseau::TraiterReponseAsynchrone(const QByteArray& AReponse)
{
    try {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(AReponse), true));
        OrdrePossede ordre(LireOrdreReseau(f.get(), TFSModeReponse::Format()));
        IPtr<IResultat> r;
        ordre->TraiterReponse(r);
    } catch (const std::exception& e) {
        Signaler(QString::fromUtf8(e.what()));
    }
}

// Asynchronous orders are forgotten without notice. A waiting synchronous send wakes with an empty
// answer and raises the connection loss.
void TEchangeOrdresReseau::Interrompre()
{
    FEnAttente.clear();
    if (FAttente)
        FAttente->Terminer();
}

// --------------------------------------------------------- received orders

bool RequeteAttendReponse(const QByteArray& AOctets)
{
    // Read in place, as the binary formatter lays it out: the class name's
    // length (32 bits, little-endian; none when not positive), its bytes,
    // then the flag's byte. The order is never copied, nor its name made
    // text: a carried order may be of the largest size. What cannot be read
    // counts as awaited.
    const qsizetype taille = AOctets.size();
    if (taille < 4)
        return true;
    const int64_t longueur = qFromLittleEndian<int32_t>(AOctets.constData());
    // With a 5-byte name the flag is at offset 9, so at least 10 bytes are needed. A zero or
    // negative length puts it at 4. The sum is in 64 bits because a length near the 32-bit maximum
    // would overflow.
    const int64_t drapeau = 4 + std::max<int64_t>(longueur, 0);
    if (drapeau >= taille)
        return true;
    return AOctets.constData()[drapeau] != 0;
}

// When the hook is set its answer is final: the manager is not asked, even if the hook finds
// nothing.
IPtr<IInterlocuteur> TEchangeOrdresReseau::TrouverInterlocuteur(int32_t AIdentifiant) const
{
    IPtr<IInterlocuteur> i;
    if (FTrouverInterlocuteur)
        i = FTrouverInterlocuteur(AIdentifiant);
    else if (IPtr<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs())
        g->Trouver(AIdentifiant, i);
    return i;
}

// The special authorisations were the role's to decide on.
void TEchangeOrdresReseau::ExecuterOrdreReseau(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                               const QString& ANomOrdre, uint32_t /*AAutorisationsSpeciales*/,
                                               int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    const auto vivant = FVie.Temoin();
    const int32_t emetteur = AInfosEchange.IdentConnexion;
    IPtr<IInterlocuteur> interlocuteur = TrouverInterlocuteur(AIdentifiantInterlocuteur);
    if (!interlocuteur)
        return;

    // Used until the order's own flag is known: a failure before that point is answered only by an
    // exchange without a pending list.
    bool reponseAttendue = !FAvecOrdresEnAttente;
    OrdrePossede ordre;
    try {
        const TClasse* classe = ClasseOrdreRecu(ANomOrdre);
        if (!classe)
            throw EExceptionOrdreReseau(
                Format(QStringLiteral("Classe d'ordre réseau inattendue \"%s\""), {ANomOrdre}));
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(AParametre), true));
        f->SetContexte(ContexteDe(interlocuteur.get()).get());
        ordre.reset(LireOrdreReseau(f.get(), TFSModeRequete::Format(), classe));
        ordre->FInterlocuteur = interlocuteur;
        ordre->FConnexionEmetteur = emetteur;
        if (FInformerOrdre)
            FInformerOrdre(ordre.get());
        // Read before the role's hooks and the treatment, so a change they make to the flag has no
        // effect on whether an answer is sent.
        reponseAttendue = ordre->FReponseAttendue;
        if (FAvantTraitementRole)
            FAvantTraitementRole(ordre.get());
        if (vivant && FAvantTraitementOrdre)
            FAvantTraitementOrdre(ordre.get());
        if (!vivant)
            return;
        const auto apres = [&] {
            if (vivant && FApresTraitementRole)
                FApresTraitementRole(ordre.get());
            if (vivant && FApresTraitementOrdre)
                FApresTraitementOrdre(ordre.get());
        };
        // Not sent to the peer: the answer is the order itself, written again with the response
        // format after its treatment.
        IPtr<IResultat> r;
        try {
            ordre->TraiterLocalement(r);
        } catch (...) {
            // The after hooks run on failure too, so that what the before hooks began is closed
            // before the exception goes on.
            apres();
            throw;
        }
        apres();
        if (!vivant)
            return;
        if (reponseAttendue)
            EnvoyerReponse(AProtocole, emetteur, ordre.get(), interlocuteur.get());
    } catch (const std::exception& e) {
        ordre.reset();
        if (vivant && reponseAttendue)
            EnvoyerException(AProtocole, emetteur, e, interlocuteur.get());
        // Such an exception continues to the caller, after the peer has had its answer if one was
        // awaited; other standard exceptions stop here.
        if (dynamic_cast<const IArretServeurNecessaire*>(&e))
            throw;
    } catch (...) {
        ordre.reset();
        if (vivant && reponseAttendue)
            EnvoyerException(AProtocole, emetteur, Exception(QStringLiteral("Exception inconnue")),
                             interlocuteur.get());
    }
}

// The order is never rebuilt; only its flag is read from the raw bytes. The refusal travels as an
// exception order, and without an interlocutor, so it has no serialisation context.
void TEchangeOrdresReseau::RefuserOrdreReseau(uint8_t AProtocole, int32_t AIdentConnexion,
                                              const QByteArray& AParametre)
{
    if (RequeteAttendReponse(AParametre))
        EnvoyerException(AProtocole, AIdentConnexion, Exception(SReponseForcee), nullptr);
}

void TEchangeOrdresReseau::EnvoyerReponse(uint8_t AProtocole, int32_t AIdentConnexion, TOrdreReseau* AOrdre,
                                          IInterlocuteur* AInterlocuteur)
{
    TCommunicationIp* t = Transport(AProtocole);
    if (!t)
        return;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->SetContexte(ContexteDe(AInterlocuteur).get());
    QString nom = AOrdre->ClassName();
    try {
        f->WriteObjet(static_cast<IComportementLocal*>(AOrdre), TFSModeReponse::Format());
    } catch (const std::exception& e) {
        // The failed write may have left part of the order in the stream. It is cleared so that
        // the exception order starts at the first byte, and the name sent changes with it.
        static_cast<TMemoryStream*>(f->GetFlux())->Clear();
        OrdrePossede exception(New<TOrdreDeclencherException>(e, AInterlocuteur));
        f->WriteObjet(static_cast<IComportementLocal*>(exception.get()), TFSModeReponse::Format());
        nom = exception->ClassName();
    }
    const QByteArray octets = OctetsDe(f.get());
    const TypeInfosEchange infos{AIdentConnexion, TypeGenreEchange::GE_Unique};
    t->RepondreOrdreReseau(infos, nom, octets.constData(), uint32_t(octets.size()));
}

// Called from catch blocks, so a standard exception raised while sending is reported through
// Signaler and not thrown over the one being handled.
void TEchangeOrdresReseau::EnvoyerException(uint8_t AProtocole, int32_t AIdentConnexion,
                                            const std::exception& AException, IInterlocuteur* AInterlocuteur)
{
    try {
        OrdrePossede exception(New<TOrdreDeclencherException>(AException, AInterlocuteur));
        EnvoyerReponse(AProtocole, AIdentConnexion, exception.get(), AInterlocuteur);
    } catch (const std::exception& e) {
        Signaler(QString::fromUtf8(e.what()));
    }
}

} // namespace sorv
