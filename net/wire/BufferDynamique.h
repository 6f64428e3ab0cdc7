#pragma once
// Reception buffer and emission queue of a connection: a chain of chunks
// read with a save mark, so that a frame that has not fully arrived is read
// again from its start when more bytes come, without being copied meanwhile.

#include <QByteArray>

#include <cstdint>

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
    // False, nothing consumed, when fewer than ACount bytes remain.
    bool Get(void* ABuf, int64_t ACount);

    void Sauver();
    void Restaurer();
    // Frees the chunks read since the mark and drops the mark.
    void ReInitSauvegarde();
    void Clear();

    int64_t GetSize() const { return FTaille; }
    bool EstVide() const { return FTaille == 0; }
    bool Check() const;

    bool LireSocket(QAbstractSocket* ASocket);
    void EcrireSocket(QAbstractSocket* ASocket);

private:
    struct TChunk {
        TChunk* Suivant = nullptr;
        QByteArray Donnees;
    };

    ~TBufferDynamique();
    void Ajouter(QByteArray&& ADonnees);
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
};

} // namespace sorv
