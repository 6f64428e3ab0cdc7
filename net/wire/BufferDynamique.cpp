#include "net/wire/BufferDynamique.h"

#include <QAbstractSocket>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace sorv {

namespace {

// What a chunk costs beside its bytes: the allocator's headers of its two
// blocks and the array's own header.
constexpr int64_t SurcoutChunk = 64;
// A chunk smaller than this takes the next small reads; a larger one is
// left as it is, so that appending never moves many bytes.
constexpr qsizetype TailleFusionMax = 64 * 1024;
// Arrays from this size on are handed over whole rather than copied, and
// freed off the thread that drops them.
constexpr qsizetype TailleRemiseMin = 64 * 1024;
constexpr qsizetype TailleLiberationLointaine = 1 << 20;

// The arrays waiting to be freed, and the thread that frees them. Never
// destroyed: exit() does not wait for the thread.
struct TLiberations {
    std::mutex Verrou;
    std::condition_variable Reveil;
    std::vector<QByteArray> File;
    bool Lance = false;
};

TLiberations& Liberations()
{
    static auto* l = new TLiberations;
    return *l;
}

} // namespace

void LibererAuLoin(QByteArray&& A)
{
    QByteArray a = std::move(A);
    if (a.capacity() < TailleLiberationLointaine || !a.isDetached())
        return;
    TLiberations& l = Liberations();
    std::unique_lock verrou(l.Verrou);
    if (!l.Lance) {
        try {
            std::thread([&l] {
                for (;;) {
                    std::vector<QByteArray> lot;
                    {
                        std::unique_lock v(l.Verrou);
                        l.Reveil.wait(v, [&l] { return !l.File.empty(); });
                        lot.swap(l.File);
                    }
                    lot.clear();
                }
            }).detach();
        } catch (const std::exception&) {
            // No thread: freed here.
            return;
        }
        l.Lance = true;
    }
    l.File.push_back(std::move(a));
    verrou.unlock();
    l.Reveil.notify_one();
}

TBufferDynamique::TBufferDynamique(int32_t) {}

int64_t TBufferDynamique::Cout(const TChunk* AChunk)
{
    return int64_t(sizeof(TChunk)) + SurcoutChunk + AChunk->Donnees.capacity();
}

void TBufferDynamique::Liberer(TChunk* AChunk)
{
    FMemoire -= Cout(AChunk);
    LibererAuLoin(std::move(AChunk->Donnees));
    delete AChunk;
}

TBufferDynamique::~TBufferDynamique()
{
    Clear();
}

void TBufferDynamique::ReleaseRef()
{
    if (--FRefCount == 0)
        delete this;
}

void TBufferDynamique::Ajouter(QByteArray&& ADonnees)
{
    auto* c = new TChunk;
    c->Donnees = std::move(ADonnees);
    if (FDernier)
        FDernier->Suivant = c;
    else
        FSauvePremier = c;
    FDernier = c;
    if (!FPremier) {
        FPremier = c;
        FSrc = 0;
    }
    FTaille += c->Donnees.size();
    FMemoire += Cout(c);
}

int64_t TBufferDynamique::PlaceOuverte()
{
    if (!FOuvert)
        return 0;
    const int64_t place = FDernier ? FDernier->Donnees.data_ptr().freeSpaceAtEnd() : 0;
    if (place <= 0)
        FOuvert = false;
    return std::max<int64_t>(place, 0);
}

void TBufferDynamique::AjouterCopie(const char* ADonnees, int64_t ATaille)
{
    if (ATaille <= 0)
        return;
    // The frame under way's chunk takes its bytes first, within its room.
    if (const int64_t place = PlaceOuverte(); place > 0) {
        const int64_t n = std::min(place, ATaille);
        FDernier->Donnees.append(ADonnees, qsizetype(n));
        FTaille += n;
        ADonnees += n;
        ATaille -= n;
        if (ATaille == 0)
            return;
        FOuvert = false;
    }
    // Positions in a chunk are offsets: growing it moves nothing they point to.
    if (FDernier && FDernier->Donnees.size() < TailleFusionMax && FDernier->Donnees.isDetached()) {
        FMemoire -= Cout(FDernier);
        FDernier->Donnees.append(ADonnees, qsizetype(ATaille));
        FMemoire += Cout(FDernier);
        FTaille += ATaille;
        return;
    }
    Ajouter(QByteArray(ADonnees, qsizetype(ATaille)));
}

bool TBufferDynamique::Put(const void* ABuf, int64_t ACount)
{
    AjouterCopie(static_cast<const char*>(ABuf), ACount);
    return true;
}

void TBufferDynamique::Deposer(const QByteArray& A, int64_t ADebut)
{
    const int64_t n = A.size() - std::max<int64_t>(ADebut, 0);
    if (n <= 0)
        return;
    // Skipped in a chunk of its own only when it comes first: the chunks
    // behind the first one are read from their start.
    const bool premier = FTaille == 0 && FSauveSrc < 0;
    if (n < TailleRemiseMin || FOuvert || (ADebut > 0 && !premier)) {
        AjouterCopie(A.constData() + A.size() - n, n);
        return;
    }
    if (premier)
        Clear();
    Ajouter(QByteArray(A));
    if (ADebut > 0)
        Get(nullptr, ADebut);
}

bool TBufferDynamique::Get(void* ABuf, int64_t ACount)
{
    if (ACount < 0 || ACount > FTaille)
        return false;
    auto* d = static_cast<char*>(ABuf);
    int64_t reste = ACount;
    while (reste > 0) {
        const int64_t dispo = FPremier->Donnees.size() - FSrc;
        const int64_t n = std::min(dispo, reste);
        if (d) {
            std::memcpy(d, FPremier->Donnees.constData() + FSrc, size_t(n));
            d += n;
        }
        reste -= n;
        FSrc += n;
        // Stay on the last chunk so that appends continue from it.
        if (FSrc == FPremier->Donnees.size() && FPremier->Suivant) {
            FPremier = FPremier->Suivant;
            FSrc = 0;
        }
    }
    FTaille -= ACount;
    return true;
}

char* TBufferDynamique::Contigus(int64_t ACount)
{
    if (!FPremier || ACount < 0 || ACount > FPremier->Donnees.size() - FSrc)
        return nullptr;
    // Chunks are never shared: this does not copy.
    return FPremier->Donnees.data() + FSrc;
}

bool TBufferDynamique::Prendre(int64_t ACount, QByteArray& AOut)
{
    if (ACount < 0 || ACount > FTaille)
        return false;
    if (FPremier && FSrc == FPremier->Donnees.size() && FPremier->Suivant) {
        FPremier = FPremier->Suivant;
        FSrc = 0;
    }
    TChunk* c = FPremier;
    if (c && ACount >= TailleRemiseMin && c->Donnees.size() - FSrc == ACount && c->Donnees.isDetached()) {
        FMemoire -= Cout(c);
        QByteArray d = std::move(c->Donnees);
        c->Donnees = QByteArray();
        FMemoire += Cout(c);
        // Dropping the front of an unshared array moves its start only.
        if (FSrc > 0)
            d.remove(0, qsizetype(FSrc));
        FSrc = 0;
        FTaille -= ACount;
        if (c == FDernier)
            FOuvert = false;
        if (c->Suivant)
            FPremier = c->Suivant;
        AOut = std::move(d);
        return true;
    }
    QByteArray d(qsizetype(ACount), Qt::Uninitialized);
    Get(d.data(), ACount);
    AOut = std::move(d);
    return true;
}

bool TBufferDynamique::PreparerTrame(int64_t ATotal)
{
    if (FOuvert || FSauveSrc >= 0 || FTaille <= 0 || ATotal <= FTaille
        || ATotal > std::numeric_limits<qsizetype>::max() / 2)
        return false;
    // Read already into one chunk that holds only it, with room for the rest.
    if (FPremier == FDernier && FPremier->Donnees.size() - FSrc == FTaille
        && FPremier->Donnees.data_ptr().freeSpaceAtEnd() >= ATotal - FTaille && FPremier->Donnees.isDetached()) {
        FOuvert = true;
        return false;
    }
    QByteArray trame;
    trame.reserve(qsizetype(ATotal));
    trame.resize(qsizetype(FTaille));
    Get(trame.data(), FTaille);
    Clear();
    Ajouter(std::move(trame));
    FOuvert = true;
    return true;
}

void TBufferDynamique::Sauver()
{
    FSauveSrc = FSrc;
    FSauveTaille = FTaille;
    // Everything before the read chunk is spent: the mark starts here.
    LibererAvant(FPremier);
}

void TBufferDynamique::Restaurer()
{
    if (FSauveSrc < 0)
        return;
    FPremier = FSauvePremier;
    FSrc = FSauveSrc;
    FTaille = FSauveTaille;
    FSauveSrc = -1;
}

void TBufferDynamique::ReInitSauvegarde()
{
    // All read: the last chunk goes too, an idle connection holds nothing.
    if (FTaille == 0) {
        Clear();
        return;
    }
    LibererAvant(FPremier);
    FSauveSrc = -1;
}

void TBufferDynamique::LibererAvant(TChunk* AChunk)
{
    while (FSauvePremier && FSauvePremier != AChunk) {
        TChunk* c = FSauvePremier;
        FSauvePremier = c->Suivant;
        Liberer(c);
    }
}

void TBufferDynamique::Clear()
{
    while (FSauvePremier) {
        TChunk* c = FSauvePremier;
        FSauvePremier = c->Suivant;
        Liberer(c);
    }
    FPremier = FDernier = nullptr;
    FSrc = 0;
    FSauveSrc = -1;
    FTaille = FSauveTaille = 0;
    FOuvert = false;
}

void TBufferDynamique::Compacter()
{
    // The frame under way's chunk is already what its bytes need.
    if (FOuvert || FSauveSrc >= 0 || FTaille == 0 || FMemoire <= FTaille + int64_t(sizeof(TChunk)) + SurcoutChunk)
        return;
    QByteArray reste(qsizetype(FTaille), Qt::Uninitialized);
    Get(reste.data(), FTaille);
    Clear();
    Ajouter(std::move(reste));
}

bool TBufferDynamique::Check() const
{
    int64_t total = 0;
    bool vuPremier = FPremier == nullptr;
    const TChunk* dernier = nullptr;
    for (const TChunk* c = FSauvePremier; c; c = c->Suivant) {
        if (c == FPremier) {
            vuPremier = true;
            if (FSrc < 0 || FSrc > c->Donnees.size())
                return false;
            total -= FSrc;
        }
        if (vuPremier)
            total += c->Donnees.size();
        dernier = c;
    }
    return vuPremier && dernier == FDernier && total == FTaille && (FSauveSrc < 0 || FSauveTaille >= FTaille);
}

void TBufferDynamique::Abandonner()
{
    Clear();
    FAbandonne = true;
}

bool TBufferDynamique::LireSocket(QAbstractSocket* ASocket, int64_t AMax)
{
    qint64 dispo = ASocket->bytesAvailable();
    if (AMax >= 0)
        dispo = std::min<qint64>(dispo, AMax);
    if (dispo <= 0)
        return false;
    // Asked for a byte more than its buffer holds, the socket reads from
    // the system again: it stopped when its buffer was full.
    const qint64 demande = AMax < 0 || dispo < AMax ? dispo + 1 : dispo;
    // The frame under way's bytes go straight into its chunk.
    if (const int64_t place = PlaceOuverte(); place > 0) {
        QByteArray& d = FDernier->Donnees;
        const qsizetype avant = d.size();
        d.resize(avant + qsizetype(std::min<int64_t>(demande, place)));
        const qint64 n = ASocket->read(d.data() + avant, d.size() - avant);
        d.resize(avant + qsizetype(std::max<qint64>(n, 0)));
        if (n <= 0)
            return false;
        FTaille += n;
        return true;
    }
    // A small read goes into the open chunk, through the thread's scratch.
    constexpr qint64 TailleCopie = 4096;
    if (demande <= TailleCopie) {
        thread_local char tampon[TailleCopie];
        const qint64 n = ASocket->read(tampon, demande);
        if (n <= 0)
            return false;
        AjouterCopie(tampon, n);
        return true;
    }
    QByteArray lu(demande, Qt::Uninitialized);
    const qint64 n = ASocket->read(lu.data(), demande);
    if (n <= 0)
        return false;
    lu.truncate(n);
    Ajouter(std::move(lu));
    return true;
}

int TBufferDynamique::LireDescripteur(int ADescripteur, int64_t AMax)
{
    // Read into the thread's scratch, then kept at its size: the size of
    // what waits is not asked first.
    constexpr int64_t TailleLecture = 64 << 10;
    thread_local std::unique_ptr<char[]> tampon;
    if (!tampon)
        tampon.reset(new char[TailleLecture]);
    const auto taille = size_t(std::min(AMax, TailleLecture));
    if (taille == 0)
        return 0;
    // The frame under way's bytes go straight into its chunk.
    if (const int64_t place = PlaceOuverte(); place > 0) {
        QByteArray& d = FDernier->Donnees;
        const qsizetype avant = d.size();
        d.resize(avant + qsizetype(std::min(AMax, place)));
        ssize_t n;
        do
            n = ::read(ADescripteur, d.data() + avant, size_t(d.size() - avant));
        while (n < 0 && errno == EINTR);
        const int erreur = errno;
        d.resize(avant + qsizetype(std::max<ssize_t>(n, 0)));
        if (n < 0 && (erreur == EAGAIN || erreur == EWOULDBLOCK))
            return 0;
        if (n <= 0)
            return -1;
        FTaille += n;
        return int(std::min<ssize_t>(n, std::numeric_limits<int>::max()));
    }
    ssize_t n;
    do
        n = ::read(ADescripteur, tampon.get(), taille);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    if (n <= 0)
        return -1;
    AjouterCopie(tampon.get(), n);
    return int(n);
}

int64_t TBufferDynamique::EnvoyerDescripteur(int ADescripteur, int64_t AMax)
{
    int64_t envoye = 0;
    int64_t reste = std::min(AMax, FTaille);
    while (reste > 0) {
        if (FSrc == FPremier->Donnees.size() && FPremier->Suivant) {
            FPremier = FPremier->Suivant;
            FSrc = 0;
        }
        const int64_t n = std::min<int64_t>(reste, FPremier->Donnees.size() - FSrc);
        ssize_t k;
        do
            k = ::send(ADescripteur, FPremier->Donnees.constData() + FSrc, size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (k < 0 && errno == EINTR);
        if (k <= 0)
            break;
        Sauver();
        Get(nullptr, k);
        ReInitSauvegarde();
        envoye += k;
        reste -= k;
        if (k < n)
            break;
    }
    return envoye;
}

void TBufferDynamique::EcrireSocket(QAbstractSocket* ASocket, int64_t AMax)
{
    // Straight from the chunks: one call per chunk, no copy of our own.
    int64_t reste = AMax < 0 ? FTaille : std::min(AMax, FTaille);
    while (reste > 0) {
        // A chunk read to its end stays first until more is appended.
        if (FSrc == FPremier->Donnees.size() && FPremier->Suivant) {
            FPremier = FPremier->Suivant;
            FSrc = 0;
        }
        const int64_t n = std::min<int64_t>(reste, FPremier->Donnees.size() - FSrc);
        const qint64 envoye = ASocket->write(FPremier->Donnees.constData() + FSrc, n);
        if (envoye > 0) {
            // Skipped, and the chunks sent freed.
            Sauver();
            Get(nullptr, envoye);
            ReInitSauvegarde();
            reste -= envoye;
        }
        if (envoye < n)
            return;
    }
}

} // namespace sorv
