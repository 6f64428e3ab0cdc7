#pragma once
// Reception buffer and emission queue of a connection: a chain of chunks
// read with a save mark, so that a frame that has not fully arrived is read
// again from its start when more bytes come, without being copied meanwhile.
// Its life is its own count (AddRef/ReleaseRef): holders keep it through
// TRefBufferDynamique, never through another smart pointer.

#include <QByteArray>

#include <cstdint>
#include <utility>

class QAbstractSocket;

namespace sorv {

class TBufferDynamique {
public:
    // The size is ignored; the count starts at 1.
    explicit TBufferDynamique(int32_t ATailleBuffer = 0);
    TBufferDynamique(const TBufferDynamique&) = delete;
    TBufferDynamique& operator=(const TBufferDynamique&) = delete;

    void AddRef() { ++FRefCount; }
    // Frees the buffer when the last holder leaves.
    void ReleaseRef();

    bool Put(const void* ABuf, int64_t ACount);
    bool Put(const QByteArray& A) { return Put(A.constData(), A.size()); }
    // Appends A's bytes from ADebut on: a large array is kept as a chunk of
    // its own, shared, not copied (the queue only reads it); a small one is
    // copied into the last chunk.
    void Deposer(const QByteArray& A, int64_t ADebut = 0);
    // False, nothing consumed, when fewer than ACount bytes remain. A null
    // ABuf skips the bytes.
    bool Get(void* ABuf, int64_t ACount);
    // The next ACount bytes, writable, when they all lie in the chunk being
    // read; null otherwise. Nothing is consumed.
    char* Contigus(int64_t ACount);
    // The next ACount bytes as one array, consumed: the chunk itself when
    // they are all that is left of it (its start moved, nothing copied),
    // a copy otherwise. False, nothing consumed, when fewer remain. Not
    // under a mark that is restored afterwards.
    bool Prendre(int64_t ACount, QByteArray& AOut);
    // The frame at the front is ATotal bytes long and has not ended: what
    // is here of it goes into one chunk of its size, and the reads append
    // to it up to its end, so that its body is handed over whole
    // (Prendre). Its memory is held from now on: for a frame whose room
    // is counted already. False when nothing changed.
    bool PreparerTrame(int64_t ATotal);

    void Sauver();
    void Restaurer();
    // Frees the chunks read since the mark (all of them once everything is
    // read) and drops the mark.
    void ReInitSauvegarde();
    void Clear();
    // The bytes not yet read in one chunk of their size, when the chunks
    // hold more than that (bytes read, room to grow); not under a mark.
    void Compacter();

    int64_t GetSize() const { return FTaille; }
    bool EstVide() const { return FTaille == 0; }
    // The memory the chunks hold: their capacity and their overhead, read
    // or not. What a connection's bounds count.
    int64_t Memoire() const { return FMemoire; }
    bool Check() const;

    // The largest frame body, and message parameters, the connection may
    // send now (negative: the frame maximum); a larger one is malformed.
    void DefinirPlafondTrame(int64_t ATaille) { FPlafondTrame = ATaille; }
    int64_t PlafondTrame() const { return FPlafondTrame; }

    // Empties the buffer and marks it as left by its connection: a receive
    // loop running over it stops at its next frame.
    void Abandonner();
    bool EstAbandonne() const { return FAbandonne; }

    // Appends what the socket has, at most AMax bytes (all when negative).
    bool LireSocket(QAbstractSocket* ASocket, int64_t AMax = -1);
    // One read of the descriptor, at most AMax bytes: what was read, 0 when
    // nothing waits, -1 at the end of the stream or on an error.
    int LireDescripteur(int ADescripteur, int64_t AMax);
    // Writes chunk by chunk, AMax bytes in all (no limit when negative),
    // until the socket takes less than it is given; what it did not take
    // stays queued, in order.
    void EcrireSocket(QAbstractSocket* ASocket, int64_t AMax = -1);
    // Sends chunk by chunk straight to the descriptor, AMax bytes at most,
    // until the system takes less than it is given: what it took. An error
    // is the socket's to report; what was not taken stays queued, in order.
    int64_t EnvoyerDescripteur(int ADescripteur, int64_t AMax);

private:
    struct TChunk {
        TChunk* Suivant = nullptr;
        QByteArray Donnees;
    };

    ~TBufferDynamique();
    void Ajouter(QByteArray&& ADonnees);
    // Appends a copy: into the last chunk while it is small, so that small
    // reads do not cost a chunk each.
    void AjouterCopie(const char* ADonnees, int64_t ATaille);
    static int64_t Cout(const TChunk* AChunk);
    // Room left in the chunk the frame under way is read into (PreparerTrame).
    int64_t PlaceOuverte();
    void Liberer(TChunk* AChunk);
    void LibererAvant(TChunk* AChunk);

    TChunk* FPremier = nullptr;
    int64_t FSrc = 0;
    TChunk* FDernier = nullptr;
    TChunk* FSauvePremier = nullptr;
    int64_t FSauveSrc = -1;
    int32_t FRefCount = 1;
    // Bytes not yet read, and the same at the mark.
    int64_t FTaille = 0;
    int64_t FSauveTaille = 0;
    int64_t FMemoire = 0;
    bool FAbandonne = false;
    // The last chunk is the frame under way's, read into up to its end.
    bool FOuvert = false;
    int64_t FPlafondTrame = -1;
};

// Drops a large array off this thread when it holds the last reference:
// freeing megabytes (munmap) costs the event loop more than its work on
// them. A small or shared one is dropped here.
void LibererAuLoin(QByteArray&& A);

// A counted holder of a buffer; copies share it.
class TRefBufferDynamique {
public:
    TRefBufferDynamique() = default;
    // Takes over the count of a new buffer.
    static TRefBufferDynamique Creer() { return TRefBufferDynamique(new TBufferDynamique, false); }
    // Adds a count to a buffer held elsewhere.
    explicit TRefBufferDynamique(TBufferDynamique* ABuffer) : TRefBufferDynamique(ABuffer, true) {}
    TRefBufferDynamique(const TRefBufferDynamique& A) : TRefBufferDynamique(A.FBuffer, true) {}
    TRefBufferDynamique(TRefBufferDynamique&& A) noexcept : FBuffer(std::exchange(A.FBuffer, nullptr)) {}
    TRefBufferDynamique& operator=(TRefBufferDynamique A) noexcept
    {
        std::swap(FBuffer, A.FBuffer);
        return *this;
    }
    ~TRefBufferDynamique()
    {
        if (FBuffer)
            FBuffer->ReleaseRef();
    }
    void reset() { *this = TRefBufferDynamique(); }
    TBufferDynamique* get() const { return FBuffer; }
    TBufferDynamique* operator->() const { return FBuffer; }
    TBufferDynamique& operator*() const { return *FBuffer; }
    explicit operator bool() const { return FBuffer != nullptr; }

private:
    TRefBufferDynamique(TBufferDynamique* ABuffer, bool AAjouter) : FBuffer(ABuffer)
    {
        if (FBuffer && AAjouter)
            FBuffer->AddRef();
    }
    TBufferDynamique* FBuffer = nullptr;
};

} // namespace sorv
