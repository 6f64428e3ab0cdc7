#include "net/transport/FilesCodec.h"

#include "core/services/JournauxEvenementsIntf.h"
#include "net/transport/PoolCodec.h"
#include "net/wire/TraceSimple.h"

#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

namespace sorv {

// A job in the pool done by a worker, or by the loop at a stop, whichever
// takes it first. 0: waiting, 1: taken, 2: done (written by whoever took it).
struct TPrisePool {
    std::atomic<int> Etat{0};
    bool Prendre()
    {
        int attendu = 0;
        return Etat.compare_exchange_strong(attendu, 1, std::memory_order_acq_rel);
    }
    void Finir()
    {
        Etat.store(2, std::memory_order_release);
        Etat.notify_all();
    }
    void AttendreFin()
    {
        int etat = Etat.load(std::memory_order_acquire);
        while (etat != 2) {
            Etat.wait(etat, std::memory_order_acquire);
            etat = Etat.load(std::memory_order_acquire);
        }
    }
};

// A send asked while a message of its socket is in the pool; ready once its
// bytes are known.
struct TFilesCodec::TCaseEmission {
    bool Prete = false;
    // Counted in its queue's Octets until it leaves.
    int64_t Taille = 0;
    QByteArray Octets;
    std::exception_ptr Erreur;
    // The message's work, while it is in the pool (its job holds it).
    std::weak_ptr<TTacheEmission> Tache;
};

// A frame's body deciphered and inflated by a worker, and where it came from.
struct TFilesCodec::TReception : TPrisePool {
    uint8_t Format = 0;
    QByteArray Corps;
    // The entry at the cut, which the worker decodes with.
    TypeFormatFluxDonnees Reception;
    sockaddr_in Adresse{};
    QString Host;
    // Written by the worker, read once Prete.
    TypeExtraction Resultat = TypeExtraction::Attente;
    TMessageRecu Message;
    QString Raison;
    bool ManqueMemoire = false;
    // What the worker's job raised outside the decoding.
    std::exception_ptr Echec;
    bool Prete = false;
    // Counted in the pool's budget (main thread): the body and the room of
    // the message, then the message once decoded; 0 once released.
    int64_t Compte = 0;
    // The largest message the worker may inflate: one that goes past it is
    // decoded again at its turn.
    int64_t PlafondMessage = TailleMaxMessage;
    bool Refaire = false;
    // Dropped with its connection before its end ran: the end gives its
    // room back, and nothing more.
    bool Retiree = false;
    // Its decoding done: ready at its turn, counted at what it holds.
    void Preparer(std::exception_ptr AErreur, TPoolCodec* APool)
    {
        // A work that failed leaves no message: the connection is closed at
        // the frame's turn.
        if (AErreur)
            Echec = AErreur;
        // Past the room it had, or malformed: which one, the whole decoding
        // at its turn tells.
        if (Resultat == TypeExtraction::MauvaisFormat && PlafondMessage < TailleMaxMessage) {
            Refaire = true;
            Message = TMessageRecu{};
        }
        Prete = true;
        // Counted from now on at what it holds.
        if (APool && Compte > 0) {
            const int64_t tient = Corps.size() + Message.Parametres.capacity();
            APool->CompterReception(tient - std::exchange(Compte, tient));
        }
    }
};

size_t TFilesCodec::TFileReception::Liberer(bool AElaguer)
{
    const size_t n = Trames.size();
    bool retirees = false;
    for (const std::shared_ptr<TReception>& t : std::exchange(Trames, {})) {
        if (!t->Prete) {
            // Not decoded yet: a worker that has not started it leaves it
            // undone. Its job still holds its body until its end has run,
            // and so does the budget.
            t->Retiree = true;
            retirees = t->Prendre() || retirees;
            continue;
        }
        if (Pool && t->Compte > 0)
            Pool->CompterReception(-std::exchange(t->Compte, 0));
    }
    // The large ones waiting for their turn leave it now.
    if (retirees && AElaguer && Pool)
        Pool->Elaguer();
    return n;
}

int64_t TFilesCodec::PlafondDecodage(int64_t ATailleCorps)
{
    // Ordinary messages inflate a few times their frame; a bomb far more.
    constexpr int64_t PlafondMin = 256 << 10;
    constexpr int64_t Facteur = 16;
    return std::min(TailleMaxMessage, std::max(PlafondMin, ATailleCorps * Facteur));
}

namespace {

// What a worker makes of a message for several sockets: the frame is
// compressed once, then prepared under each socket's emission entry.
struct TEmissionParallele {
    QByteArray Message;
    std::vector<TypeFormatFluxDonnees> Emissions;
    std::vector<QByteArray> Octets;
    std::vector<std::exception_ptr> Erreurs;

    void Executer(TCodecTrame& ACodec)
    {
        Octets.resize(Emissions.size());
        Erreurs.resize(Emissions.size());
        QByteArray trame;
        try {
            trame = ACodec.CompresserMessage(Message);
        } catch (const Exception&) {
            // A message that cannot be compressed is not sent.
            return;
        } catch (...) {
            std::fill(Erreurs.begin(), Erreurs.end(), std::current_exception());
            return;
        }
        // Released here, not through the library, so the release is seen as one.
        Message = QByteArray();
        for (size_t i = 0; i < Emissions.size(); ++i) {
            try {
                Octets[i] = ACodec.PreparerTrameEmission(trame, Emissions[i]);
            } catch (...) {
                Erreurs[i] = std::current_exception();
            }
        }
    }
};

bool MemeFlux(const TypeFormatFluxDonnees& A, const TypeFormatFluxDonnees& B)
{
    return A.Format == B.Format && std::memcmp(A.Cle.Octets, B.Cle.Octets, sizeof A.Cle.Octets) == 0;
}

} // namespace

// A message in the pool: done by a worker, or by the loop at a stop, whichever
// takes it first.
struct TFilesCodec::TTacheEmission : TPrisePool {
    TEmissionParallele Travail;
    std::vector<QPointer<QTcpSocket>> Sockets;
    std::vector<std::shared_ptr<TCaseEmission>> Cases;
    // Its slots are filled (main thread).
    bool Rendue = false;
};

TFilesCodec::TFileEmission* TFilesCodec::FileEmission(QTcpSocket* ASocket)
{
    TEtatFilesCodec* e = ASocket ? FHote.Etat(ASocket) : nullptr;
    if (!e || !e->Emission)
        return nullptr;
    if (e->Emission->Socket != ASocket) {
        e->Emission.reset();
        return nullptr;
    }
    return e->Emission.get();
}

TFilesCodec::TFileEmission& TFilesCodec::NouvelleEmission(QTcpSocket* ASocket)
{
    TEtatFilesCodec* e = FHote.Etat(ASocket);
    e->Emission = std::make_unique<TFileEmission>();
    e->Emission->Socket = ASocket;
    return *e->Emission;
}

void TFilesCodec::OublierEmission(TEtatFilesCodec& AEtat)
{
    AEtat.Emission.reset();
}

TFilesCodec::TFileReception* TFilesCodec::FileReception(QTcpSocket* ASocket)
{
    return RefReception(ASocket).get();
}

TFilesCodec::TRefReception TFilesCodec::RefReception(QTcpSocket* ASocket)
{
    TEtatFilesCodec* e = ASocket ? FHote.Etat(ASocket) : nullptr;
    if (!e || !e->Reception)
        return nullptr;
    // An entry left by a freed socket at the same address.
    if (e->Reception->Socket != ASocket) {
        const TRefReception f = e->Reception;
        Retirer(f, "socket libéré");
        return nullptr;
    }
    return e->Reception;
}

void TFilesCodec::Emettre(const std::vector<TDestinationCodec>& ADestinations, const QByteArray& AMessage)
{
    auto tache = std::make_shared<TTacheEmission>();
    for (const TDestinationCodec& d : ADestinations) {
        if (!d.Socket)
            continue;
        TFileEmission* f = FileEmission(d.Socket);
        if (!f) {
            // A socket that is no connection of the host takes nothing.
            if (!FHote.Etat(d.Socket))
                continue;
            f = &NouvelleEmission(d.Socket.data());
        }
        // A socket closing takes nothing new, as its row is gone.
        if (f->Fermeture)
            continue;
        tache->Cases.push_back(std::make_shared<TCaseEmission>());
        tache->Cases.back()->Tache = tache;
        tache->Cases.back()->Taille = AMessage.size();
        f->Octets += AMessage.size();
        f->Cases.push_back(tache->Cases.back());
        tache->Sockets.push_back(d.Socket);
        tache->Travail.Emissions.push_back(d.Emission);
    }
    if (tache->Cases.empty())
        return;
    tache->Travail.Message = AMessage;
    // Compressed once, enciphered for each connection that asks for it.
    int64_t octets = AMessage.size();
    for (const TypeFormatFluxDonnees& e : tache->Travail.Emissions)
        if (e.Format == FormatTrameChiffre)
            octets += AMessage.size();
    const auto fin = [this, vie = FVie.Temoin(), tache](std::exception_ptr AErreur) {
        if (vie && !tache->Rendue)
            Rendre(*tache, AErreur);
    };
    try {
        FHote.Pool()->Soumettre(
            [tache](TCodecTrame& ACodec) {
                if (!tache->Prendre())
                    return;
                try {
                    tache->Travail.Executer(ACodec);
                } catch (...) {
                    tache->Finir();
                    throw;
                }
                tache->Finir();
            },
            fin, octets, tache->Sockets.front().data());
    } catch (...) {
        // Not taken: the slots fail from the loop, as the job's end would.
        const std::exception_ptr erreur = std::current_exception();
        FHote.Planifier([fin, erreur] { fin(erreur); });
    }
}

void TFilesCodec::Rendre(TTacheEmission& ATache, std::exception_ptr AErreur)
{
    ATache.Rendue = true;
    const TEmissionParallele& t = ATache.Travail;
    const std::vector<std::shared_ptr<TCaseEmission>> cases = std::move(ATache.Cases);
    const std::vector<QPointer<QTcpSocket>> sockets = std::move(ATache.Sockets);
    // A work that failed, before or while its results were sized, fails
    // every slot.
    const bool complet = !AErreur && t.Octets.size() == cases.size() && t.Erreurs.size() == cases.size();
    if (!complet && !AErreur)
        AErreur = std::make_exception_ptr(std::runtime_error("frame encoding failed"));
    for (size_t i = 0; i < cases.size(); ++i) {
        if (complet) {
            cases[i]->Octets = std::move(ATache.Travail.Octets[i]);
            cases[i]->Erreur = t.Erreurs[i];
        } else {
            cases[i]->Erreur = AErreur;
        }
        cases[i]->Tache.reset();
        cases[i]->Prete = true;
    }
    const auto vie = FVie.Temoin();
    for (const QPointer<QTcpSocket>& s : sockets)
        if (vie && s)
            ViderEmission(s);
}

void TFilesCodec::AcheverEmission(QTcpSocket* ASocket)
{
    const QPointer<QTcpSocket> socket(ASocket);
    const auto vie = FVie.Temoin();
    for (;;) {
        TFileEmission* f = socket ? FileEmission(socket) : nullptr;
        if (!vie || !f)
            return;
        const auto it = std::find_if(f->Cases.begin(), f->Cases.end(),
                                     [](const std::shared_ptr<TCaseEmission>& c) { return !c->Prete; });
        if (it == f->Cases.end())
            return;
        const std::shared_ptr<TTacheEmission> tache = (*it)->Tache.lock();
        if (!tache || tache->Rendue) {
            // Its job was dropped with the pool: the message is missing.
            (*it)->Erreur = std::make_exception_ptr(std::runtime_error("frame encoding dropped"));
            (*it)->Prete = true;
            ViderEmission(socket);
            continue;
        }
        std::exception_ptr erreur;
        if (tache->Prendre()) {
            try {
                tache->Travail.Executer(FHote.CodecLocal());
            } catch (...) {
                erreur = std::current_exception();
            }
            tache->Finir();
        } else {
            // A worker has it: a frame's encoding, not more.
            tache->AttendreFin();
        }
        Rendre(*tache, erreur);
    }
}

bool TFilesCodec::MettreEnFile(QTcpSocket* ASocket, const QByteArray& AOctets)
{
    TFileEmission* f = ASocket ? FileEmission(ASocket) : nullptr;
    if (!f)
        return false;
    if (f->Fermeture)
        return true;
    auto c = std::make_shared<TCaseEmission>();
    c->Prete = true;
    c->Octets = AOctets;
    c->Taille = AOctets.size();
    f->Octets += c->Taille;
    f->Cases.push_back(std::move(c));
    return true;
}

bool TFilesCodec::FermerApres(QTcpSocket* ASocket)
{
    TFileEmission* f = FileEmission(ASocket);
    if (!f)
        return false;
    if (!f->Cases.empty()) {
        f->Fermeture = true;
        return true;
    }
    OublierEmission(*FHote.Etat(ASocket));
    return false;
}

void TFilesCodec::AbandonnerEmission(QTcpSocket* ASocket)
{
    if (TFileEmission* f = FileEmission(ASocket)) {
        f->Cases.clear();
        f->Octets = 0;
    }
}

void TFilesCodec::OublierEmission(QTcpSocket* ASocket)
{
    if (TEtatFilesCodec* e = ASocket ? FHote.Etat(ASocket) : nullptr)
        OublierEmission(*e);
}

bool TFilesCodec::EmissionEnFile(QTcpSocket* ASocket)
{
    const TFileEmission* f = FileEmission(ASocket);
    return f && !f->Cases.empty();
}

int64_t TFilesCodec::OctetsEmissionEnFile(QTcpSocket* ASocket)
{
    const TFileEmission* f = ASocket ? FileEmission(ASocket) : nullptr;
    return f ? f->Octets : 0;
}

void TFilesCodec::ViderEmission(QTcpSocket* ASocket)
{
    const QPointer<QTcpSocket> socket(ASocket);
    const auto vie = FVie.Temoin();
    while (vie && socket) {
        TFileEmission* f = FileEmission(socket);
        if (!f)
            return;
        if (f->Cases.empty()) {
            const bool fermer = f->Fermeture;
            OublierEmission(*FHote.Etat(socket));
            if (fermer)
                FHote.Fermer(socket);
            return;
        }
        if (!f->Cases.front()->Prete)
            return;
        const std::shared_ptr<TCaseEmission> c = std::move(f->Cases.front());
        f->Cases.pop_front();
        f->Octets -= c->Taille;
        const bool fermeture = f->Fermeture;
        if (c->Erreur) {
            // A message missing: what was asked after it never goes.
            FHote.CouperEmission(socket);
            if (fermeture)
                continue;
            try {
                std::rethrow_exception(c->Erreur);
            } catch (const std::exception& e) {
                FHote.EchecConnexion(socket, e);
            } catch (...) {
                FHote.EchecConnexion(socket, std::runtime_error("codec"));
            }
            continue;
        }
        if (c->Octets.isEmpty())
            continue;
        if (fermeture)
            FHote.EcrireAvantFermeture(socket, c->Octets);
        else
            FHote.Ecrire(socket, c->Octets);
    }
}

bool TFilesCodec::Confier(QTcpSocket* ASocket, int32_t AIdentConnexion, const sockaddr_in& AAdresse,
                          const QString& AHost, TBufferDynamique& ABuffer, const TypeFormatFluxDonnees& AReception,
                          int64_t ATailleMin, int64_t ALimite, size_t ATramesMax, bool ALien)
{
    TRefReception f = RefReception(ASocket);
    // Frames under a cap (before login) are small: they stay on the loop.
    if (!f && ABuffer.PlafondTrame() >= 0)
        return false;
    TEtatFilesCodec* const etat = FHote.Etat(ASocket);
    if (!etat)
        return false;
    TPoolCodec* pool = FHote.Pool();
    // Frames of an earlier connection on the socket are not this one's.
    if (f && (f->IdentConnexion != AIdentConnexion || f->Buffer.get() != &ABuffer)) {
        Retirer(f, "connexion remplacée");
        f = nullptr;
    }
    // The frames of one read go to the workers together.
    const TPoolCodec::TLotSoumission lot(pool);
    // Once a frame is in the pool, the ones behind it follow it there
    // whatever their size, so that they are processed after it.
    for (;;) {
        const bool enFile = f && !f->Trames.empty();
        if (enFile && f->Trames.size() >= std::min(ATramesMax, TramesEnVolMax))
            break;
        const int64_t l = TCodecTrame::TailleCorpsTrame(ABuffer);
        if (l < 0 || (!enFile && l < ATailleMin))
            break;
        // Decoding ahead waits for room: in the pool's budget, and in the
        // connection's bound. A frame with none of its connection's ahead of
        // it is decoded on the loop instead, now, without room held ahead.
        // The link's frames are not held by the budget the clients' work
        // spends (counted all the same): on the loop, a large one would hold
        // every connection back, and every client waits for it.
        const int64_t plafond = PlafondDecodage(l);
        const int64_t cout = l + plafond;
        if (!(ALien || pool->PlaceReception(cout)) || (enFile && OctetsEnVol(*f) + cout > ALimite)) {
            if (!enFile)
                return false;
            break;
        }
        uint8_t format = 0;
        QByteArray corps;
        if (!TCodecTrame::CouperTrame(ABuffer, 0, format, corps))
            break;
        if (!f) {
            f = std::make_shared<TFileReception>();
            f->Socket = ASocket;
            f->IdentConnexion = AIdentConnexion;
            f->Buffer = TRefBufferDynamique(&ABuffer);
            f->Pool = pool;
            etat->Reception = f;
        }
        auto tache = std::make_shared<TReception>();
        tache->Format = format;
        tache->Corps = std::move(corps);
        tache->Reception = AReception;
        tache->Adresse = AAdresse;
        tache->Host = AHost;
        tache->PlafondMessage = plafond;
        tache->Compte = cout;
        f->Trames.push_back(tache);
        pool->CompterReception(cout);
        // The worker decodes ahead under the entry of now; the entry at the
        // frame's turn is checked before its message is used.
        pool->Soumettre(
            [tache, corps = tache->Corps, format, reception = AReception, plafond](TCodecTrame& ACodec) mutable {
                // Taken by the loop at a stop: done there.
                if (!tache->Prendre())
                    return;
                try {
                    tache->Resultat = ACodec.DecoderCorpsTrame(format, std::move(corps), reception, tache->Message,
                                                               tache->Raison, plafond);
                } catch (const std::bad_alloc&) {
                    tache->ManqueMemoire = true;
                } catch (...) {
                    tache->Finir();
                    throw;
                }
                tache->Finir();
            },
            // The job holds its connection's state until its end has run.
            [this, vie = FVie.Temoin(), f, tache, pool](std::exception_ptr AErreur) {
                // Dropped with its connection: its body goes with the job.
                if (tache->Retiree) {
                    if (tache->Compte > 0)
                        pool->CompterReception(-std::exchange(tache->Compte, 0));
                    return;
                }
                // Made ready by the loop at a stop already.
                if (tache->Prete)
                    return;
                tache->Preparer(AErreur, vie ? pool : nullptr);
                if (vie)
                    Avancer(f);
            },
            l, ASocket, ALien, &tache->Etat);
    }
    return f && !f->Trames.empty();
}

int64_t TFilesCodec::OctetsEnVol(QTcpSocket* ASocket, int32_t AIdentConnexion, const TBufferDynamique* ABuffer)
{
    const TFileReception* f = FileReception(ASocket);
    return f && f->IdentConnexion == AIdentConnexion && f->Buffer.get() == ABuffer ? OctetsEnVol(*f) : 0;
}

int64_t TFilesCodec::OctetsEnVol(const TEtatFilesCodec& AEtat)
{
    return AEtat.Reception ? OctetsEnVol(*AEtat.Reception) : 0;
}

int64_t TFilesCodec::OctetsEnVol(const TFileReception& AFile)
{
    int64_t n = 0;
    for (const std::shared_ptr<TReception>& t : AFile.Trames)
        n += t->Compte;
    return n;
}

bool TFilesCodec::ReceptionEnFile(QTcpSocket* ASocket)
{
    const TRefReception f = RefReception(ASocket);
    if (!f)
        return false;
    if (!f->Trames.empty() && f->Trames.front()->Prete)
        Avancer(f);
    return true;
}

void TFilesCodec::Avancer(QTcpSocket* ASocket)
{
    if (const TRefReception f = RefReception(ASocket))
        Avancer(f);
}

void TFilesCodec::AcheverReception(QTcpSocket* ASocket)
{
    const TRefReception f = RefReception(ASocket);
    if (!f)
        return;
    for (const std::shared_ptr<TReception>& t : f->Trames) {
        if (t->Prete)
            continue;
        if (t->Prendre()) {
            // Not started: decoded here, as a worker would.
            try {
                t->Resultat = FHote.CodecLocal().DecoderCorpsTrame(t->Format, QByteArray(t->Corps), t->Reception,
                                                                   t->Message, t->Raison, t->PlafondMessage);
            } catch (const std::bad_alloc&) {
                t->ManqueMemoire = true;
            } catch (...) {
                t->Echec = std::current_exception();
            }
            t->Finir();
        } else {
            // A worker has it: a frame's decoding, not more.
            t->AttendreFin();
        }
        t->Preparer(nullptr, f->Pool);
    }
    Avancer(f);
}

bool TFilesCodec::DiffererFermeture(QTcpSocket* ASocket, std::function<void()> AAction)
{
    const TRefReception f = RefReception(ASocket);
    if (!f)
        return false;
    f->EnFermeture = true;
    f->Fermeture.push_back(std::move(AAction));
    // Frames a handler left for the next read: there is none now.
    if (f->Fermeture.size() == 1 && (f->Trames.empty() || f->Trames.front()->Prete))
        FHote.Planifier([this, vie = FVie.Temoin(), f] {
            if (vie)
                Avancer(f);
        });
    return true;
}

void TFilesCodec::AbandonnerReception(QTcpSocket* ASocket)
{
    if (const TRefReception f = RefReception(ASocket))
        Retirer(f, "connexion fermée de ce côté");
}

void TFilesCodec::Retirer(const TRefReception& AFile, const char* ARaison)
{
    if (TEtatFilesCodec* e = AFile->Socket ? FHote.Etat(AFile->Socket) : nullptr; e && e->Reception == AFile)
        e->Reception.reset();
    if (const size_t perdues = AFile->Liberer()) {
        TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                        QStringLiteral("TFilesCodec : %d trame(s) de la connexion #%d abandonnée(s) (%s)"),
                                        {qulonglong(perdues), AFile->IdentConnexion, QString::fromUtf8(ARaison)}, 1);
        // Received and never processed: the journal says so too.
        IPtr<IJournauxEvenements> journaux;
        if (TryGetJournauxEvenements(journaux))
            journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie,
                             QStringLiteral("TFilesCodec : %1 trame(s) de la connexion #%2 abandonnée(s) (%3)")
                                 .arg(perdues)
                                 .arg(AFile->IdentConnexion)
                                 .arg(QString::fromUtf8(ARaison)),
                             QStringLiteral("Retirer"), 1);
    }
    // The close waited for the frames: it goes on, in order.
    const auto vie = FVie.Temoin();
    for (const std::function<void()>& action : std::exchange(AFile->Fermeture, {}))
        if (vie && action)
            action();
}

void TFilesCodec::Avancer(const TRefReception& AFile)
{
    const TRefReception& f = AFile;
    const auto vie = FVie.Temoin();
    // Re-entered from a handler's nested loop, it goes on with the frames
    // behind, as the receive loop does.
    while (vie) {
        const QPointer<QTcpSocket> socket = f->Socket;
        TEtatFilesCodec* etat = socket ? FHote.Etat(socket) : nullptr;
        if (!etat || etat->Reception != f) {
            // Dropped already, or its socket freed.
            if (!socket)
                Retirer(f, "socket libéré");
            return;
        }
        if (f->Trames.empty()) {
            if (!f->EnFermeture) {
                etat->Reception.reset();
                // The frames left in the buffer and the bytes left in the socket.
                FHote.Relire(socket);
                return;
            }
            // Closing: what is left in the buffer comes before the rest of the
            // close; it may put frames in the pool again.
            FHote.LireAvantFermeture(socket);
            if (!vie)
                return;
            if (f->Trames.empty())
                Retirer(f, "fermeture");
            else if (f->Trames.front()->Prete)
                continue;
            return;
        }
        if (!f->Trames.front()->Prete)
            return;
        // Held: its next read goes on with them. A close goes on.
        if (const TReception& r = *f->Trames.front();
            !f->EnFermeture
            && FHote.Retenue(socket, int64_t(r.Corps.size()),
                             r.Resultat == TypeExtraction::Message && !r.Refaire ? &r.Message : nullptr))
            return;
        const std::shared_ptr<TReception> t = std::move(f->Trames.front());
        f->Trames.pop_front();
        // Its room is free again; its message is held below until processed.
        if (t->Compte > 0 && f->Pool)
            f->Pool->CompterReception(-std::exchange(t->Compte, 0));
        const TRefBufferDynamique buffer = f->Buffer;
        const int32_t ident = f->IdentConnexion;
        // A connection that this side closed or replaced meanwhile drops its
        // frames, as its buffer was dropped.
        TypeFormatFluxDonnees flux;
        if (buffer->EstAbandonne() || !FHote.ConnexionCourante(socket, ident, buffer.get(), flux)) {
            f->Trames.push_front(t);
            Retirer(f, "connexion fermée de ce côté");
            return;
        }
        try {
            // A message before it changed the entry: decoded again under
            // the entry of its turn, as the receive loop would have.
            if (!MemeFlux(t->Reception, flux) || t->Refaire) {
                t->ManqueMemoire = false;
                t->Echec = nullptr;
                t->Resultat =
                    FHote.CodecLocal().DecoderCorpsTrame(t->Format, QByteArray(t->Corps), flux, t->Message, t->Raison);
            }
            if (t->ManqueMemoire)
                throw std::bad_alloc();
            if (t->Echec) {
                // Its message is lost: nothing behind it is processed.
                buffer->Clear();
                std::rethrow_exception(t->Echec);
            }
            if (t->Resultat == TypeExtraction::MauvaisFormat) {
                buffer->Clear();
                FHote.SignalerMauvaisFormat(t->Adresse, t->Host, t->Raison);
                if (vie)
                    Retirer(f, "données mal formées");
                return;
            }
            // A handler that stops the loop leaves the rest for the next
            // read; a connection closing has no next read: it goes on. The
            // frames left leave the budget now: they must not keep the
            // others from being read.
            if (!FHote.TraiterMessage(t->Adresse, t->Host, t->Message) && !(vie && f->EnFermeture)) {
                if (vie)
                    for (const std::shared_ptr<TReception>& r : f->Trames)
                        if (r->Prete && r->Compte > 0 && f->Pool)
                            f->Pool->CompterReception(-std::exchange(r->Compte, 0));
                return;
            }
        } catch (const std::exception& e) {
            buffer->Clear();
            if (vie && socket)
                FHote.EchecConnexion(socket, e);
            if (vie)
                Retirer(f, "échec du décodage");
            return;
        } catch (...) {
            buffer->Clear();
            if (vie && socket)
                FHote.EchecConnexion(socket, std::runtime_error("frame decoding failed"));
            if (vie)
                Retirer(f, "échec du décodage");
            return;
        }
        // Room was made: more frames may be read and cut meanwhile.
        if (vie && socket && !f->EnFermeture && socket->bytesAvailable() > 0)
            FHote.Relire(socket);
    }
}

} // namespace sorv
