#include "net/transport/FilesCodec.h"

#include "net/transport/PoolCodec.h"

#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace sorv {

// A send asked while a message of its socket is in the pool; ready once its
// bytes are known.
struct TFilesCodec::TCaseEmission {
    bool Prete = false;
    QByteArray Octets;
    std::exception_ptr Erreur;
};

// A frame's body deciphered and inflated by a worker, and where it came from.
struct TFilesCodec::TReception {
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
};

TFilesCodec::TFileReception::~TFileReception()
{
    for (const std::shared_ptr<TReception>& t : Trames)
        if (Pool && t->Compte > 0) {
            const int64_t n = std::exchange(t->Compte, 0);
            Pool->CompterReception(-n);
        }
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

TFilesCodec::TFileEmission* TFilesCodec::FileEmission(QTcpSocket* ASocket)
{
    return EntreeDeSocket(FEmissions, ASocket);
}

TFilesCodec::TFileReception* TFilesCodec::FileReception(QTcpSocket* ASocket)
{
    return EntreeDeSocket(FReceptions, ASocket);
}

void TFilesCodec::Emettre(const std::vector<TDestinationCodec>& ADestinations, const QByteArray& AMessage)
{
    auto tache = std::make_shared<TEmissionParallele>();
    std::vector<QPointer<QTcpSocket>> sockets;
    std::vector<std::shared_ptr<TCaseEmission>> cases;
    for (const TDestinationCodec& d : ADestinations) {
        if (!d.Socket)
            continue;
        TFileEmission* f = FileEmission(d.Socket);
        if (!f)
            f = &NouvelleEntree(FEmissions, d.Socket.data());
        // A socket closing takes nothing new, as its row is gone.
        if (f->Fermeture)
            continue;
        cases.push_back(std::make_shared<TCaseEmission>());
        f->Cases.push_back(cases.back());
        sockets.push_back(d.Socket);
        tache->Emissions.push_back(d.Emission);
    }
    if (cases.empty())
        return;
    tache->Message = AMessage;
    const auto fin = [this, vie = FVie.Temoin(), tache, sockets, cases](std::exception_ptr AErreur) {
        if (!vie)
            return;
        // A work that failed, before or while its results were sized, fails
        // every slot.
        const bool complet = !AErreur && tache->Octets.size() == cases.size() && tache->Erreurs.size() == cases.size();
        if (!complet && !AErreur)
            AErreur = std::make_exception_ptr(std::runtime_error("frame encoding failed"));
        for (size_t i = 0; i < cases.size(); ++i) {
            if (complet) {
                cases[i]->Octets = std::move(tache->Octets[i]);
                cases[i]->Erreur = tache->Erreurs[i];
            } else {
                cases[i]->Erreur = AErreur;
            }
            cases[i]->Prete = true;
        }
        for (const QPointer<QTcpSocket>& s : sockets)
            if (vie && s)
                ViderEmission(s);
    };
    try {
        FHote.Pool()->Soumettre([tache](TCodecTrame& ACodec) { tache->Executer(ACodec); }, fin);
    } catch (...) {
        // Not taken: the slots fail from the loop, as the job's end would.
        const std::exception_ptr erreur = std::current_exception();
        FHote.Planifier([fin, erreur] { fin(erreur); });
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
    FEmissions.erase(ASocket);
    return false;
}

void TFilesCodec::AbandonnerEmission(QTcpSocket* ASocket)
{
    if (TFileEmission* f = FileEmission(ASocket))
        f->Cases.clear();
}

void TFilesCodec::OublierEmission(QTcpSocket* ASocket)
{
    FEmissions.erase(ASocket);
}

bool TFilesCodec::EmissionEnFile(QTcpSocket* ASocket)
{
    const TFileEmission* f = FileEmission(ASocket);
    return f && !f->Cases.empty();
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
            FEmissions.erase(socket.data());
            if (fermer)
                FHote.Fermer(socket);
            return;
        }
        if (!f->Cases.front()->Prete)
            return;
        const std::shared_ptr<TCaseEmission> c = std::move(f->Cases.front());
        f->Cases.pop_front();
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
                          int64_t ATailleMin, int64_t ALimite)
{
    TFileReception* f = FileReception(ASocket);
    // Frames under a cap (before login) are small: they stay on the loop.
    if (!f && ABuffer.PlafondTrame() >= 0)
        return false;
    TPoolCodec* pool = FHote.Pool();
    // Frames of an earlier connection on the socket are not this one's.
    if (f && (f->IdentConnexion != AIdentConnexion || f->Buffer.get() != &ABuffer)) {
        FReceptions.erase(ASocket);
        f = nullptr;
    }
    // The frames of one read go to the workers together.
    const TPoolCodec::TLotSoumission lot(pool);
    // Once a frame is in the pool, the ones behind it follow it there
    // whatever their size, so that they are processed after it.
    for (;;) {
        const bool enFile = f && !f->Trames.empty();
        if (enFile && f->Trames.size() >= TramesEnVolMax)
            break;
        const int64_t l = TCodecTrame::TailleCorpsTrame(ABuffer);
        if (l < 0 || (!enFile && l < ATailleMin))
            break;
        // Decoding ahead waits for room: in the pool's budget, and in the
        // connection's bound. A frame with none of its connection's ahead of
        // it is decoded on the loop instead, now, without room held ahead.
        const int64_t plafond = PlafondDecodage(l);
        const int64_t cout = l + plafond;
        if (!pool->PlaceReception(cout) || (enFile && OctetsEnVol(*f) + cout > ALimite)) {
            if (!enFile)
                return false;
            break;
        }
        uint8_t format = 0;
        QByteArray corps;
        if (!TCodecTrame::CouperTrame(ABuffer, 0, format, corps))
            break;
        if (!f) {
            f = &NouvelleEntree(FReceptions, ASocket);
            f->IdentConnexion = AIdentConnexion;
            f->Buffer = TRefBufferDynamique(&ABuffer);
            f->Pool = pool;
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
                try {
                    tache->Resultat = ACodec.DecoderCorpsTrame(format, std::move(corps), reception, tache->Message,
                                                               tache->Raison, plafond);
                } catch (const std::bad_alloc&) {
                    tache->ManqueMemoire = true;
                }
            },
            [this, vie = FVie.Temoin(), socket = QPointer<QTcpSocket>(ASocket), tache, pool](std::exception_ptr AErreur) {
                // A work that failed leaves no message: the connection is
                // closed at the frame's turn.
                if (AErreur)
                    tache->Echec = AErreur;
                // Past the room it had, or malformed: which one, the whole
                // decoding at its turn tells.
                if (tache->Resultat == TypeExtraction::MauvaisFormat && tache->PlafondMessage < TailleMaxMessage) {
                    tache->Refaire = true;
                    tache->Message = TMessageRecu{};
                }
                tache->Prete = true;
                // Counted from now on at what it holds.
                if (vie && tache->Compte > 0) {
                    const int64_t tient = tache->Corps.size() + tache->Message.Parametres.capacity();
                    pool->CompterReception(tient - std::exchange(tache->Compte, tient));
                }
                if (vie && socket)
                    Avancer(socket);
            });
    }
    return f && !f->Trames.empty();
}

int64_t TFilesCodec::OctetsEnVol(QTcpSocket* ASocket, int32_t AIdentConnexion, const TBufferDynamique* ABuffer)
{
    const TFileReception* f = FileReception(ASocket);
    return f && f->IdentConnexion == AIdentConnexion && f->Buffer.get() == ABuffer ? OctetsEnVol(*f) : 0;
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
    TFileReception* f = FileReception(ASocket);
    if (!f)
        return false;
    if (!f->Trames.empty() && f->Trames.front()->Prete)
        Avancer(ASocket);
    return true;
}

void TFilesCodec::Avancer(QTcpSocket* ASocket)
{
    const QPointer<QTcpSocket> socket(ASocket);
    const auto vie = FVie.Temoin();
    // Re-entered from a handler's nested loop, it goes on with the frames
    // behind, as the receive loop does.
    while (vie && socket) {
        TFileReception* f = FileReception(socket);
        if (!f)
            return;
        if (f->Trames.empty()) {
            FReceptions.erase(socket.data());
            // The frames left in the buffer and the bytes left in the socket.
            FHote.Relire(socket);
            return;
        }
        if (!f->Trames.front()->Prete)
            return;
        const std::shared_ptr<TReception> t = std::move(f->Trames.front());
        f->Trames.pop_front();
        // Its room is free again; its message is held below until processed.
        if (t->Compte > 0 && f->Pool)
            f->Pool->CompterReception(-std::exchange(t->Compte, 0));
        const TRefBufferDynamique buffer = f->Buffer;
        const int32_t ident = f->IdentConnexion;
        // A connection gone or replaced meanwhile drops its frames, as its
        // buffer would have been dropped.
        TypeFormatFluxDonnees flux;
        if (buffer->EstAbandonne() || !FHote.ConnexionCourante(socket, ident, buffer.get(), flux)) {
            FReceptions.erase(socket.data());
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
                FReceptions.erase(socket.data());
                std::rethrow_exception(t->Echec);
            }
            if (t->Resultat == TypeExtraction::MauvaisFormat) {
                buffer->Clear();
                FReceptions.erase(socket.data());
                FHote.SignalerMauvaisFormat(t->Adresse, t->Host, t->Raison);
                return;
            }
            // A handler that stops the loop leaves the rest for the next read.
            if (!FHote.TraiterMessage(t->Adresse, t->Host, t->Message))
                return;
        } catch (const std::bad_alloc& e) {
            buffer->Clear();
            if (vie)
                FReceptions.erase(socket.data());
            if (vie && socket)
                FHote.EchecConnexion(socket, e);
            return;
        } catch (const std::exception& e) {
            if (vie && socket)
                FHote.EchecConnexion(socket, e);
            return;
        } catch (...) {
            if (vie && socket)
                FHote.EchecConnexion(socket, std::runtime_error("frame decoding failed"));
            return;
        }
        // Room was made: more frames may be read and cut meanwhile.
        if (vie && socket && socket->bytesAvailable() > 0)
            FHote.Relire(socket);
    }
}

} // namespace sorv
