#pragma once
// A byte stream over a file (the class library's file stream).

#include "core/object/Flux.h"

#include <QFile>

namespace sorv {

enum class TModeFichier : uint8_t {
    Lecture,         // must exist
    Creation,        // created or emptied
    LectureEcriture, // created when missing, kept otherwise
};

class TFluxFichierSimple : public TStream {
    SORV_CLASSE(TFluxFichierSimple, TStream)

    // Raises EFOpenError when the file cannot be opened. Without buffer,
    // each Write reaches the file at once and says what it wrote.
    TFluxFichierSimple(const QString& ANomFichier, TModeFichier AMode, bool ASansTampon = false);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() const override { return FFichier.size(); }
    void SetSize(int64_t size) override;

    QString NomFichier() const { return FFichier.fileName(); }
    bool Flush() { return FFichier.flush(); }

protected:
    // For streams that open their file themselves.
    TFluxFichierSimple() = default;
    QFile FFichier;
};

} // namespace sorv
