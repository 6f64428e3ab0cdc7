#pragma once
// Byte streams: the stream objects that formatters, files and the network
// work on (size, position, read, write, seek).

#include "core/object/SysUtils.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>

namespace sorv {

enum class TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
    SORV_CLASSE(TStream, TObject)

    virtual int64_t Read(void* buffer, int64_t count) = 0;   // bytes read
    virtual int64_t Write(const void* buffer, int64_t count) = 0; // bytes written
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize() const = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t p) { Seek(p, TSeekOrigin::soBeginning); }
    int64_t Restant() { int64_t r = GetSize() - GetPosition(); return r > 0 ? r : 0; }

    // Raise EReadError / EWriteError when the count is not met.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source (the whole source from 0 when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
    SORV_CLASSE(TMemoryStream, TStream)

    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray& data) : FData(data) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() const override { return FData.size(); }
    void SetSize(int64_t size) override;

    void Clear() { FData.clear(); FPosition = 0; }
    const QByteArray& Data() const { return FData; }
    QByteArray& Data() { return FData; }

private:
    QByteArray FData;
    int64_t FPosition = 0;
};

// A stream over a file someone else opened and keeps; with AVider, every
// write is flushed at once (traces must survive a crash).
class TFluxQFile : public TStream {
public:
    explicit TFluxQFile(QFile& AFichier, bool AVider = false) : FFichier(AFichier), FVider(AVider) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() const override;
    void SetSize(int64_t size) override;

private:
    QFile& FFichier;
    bool FVider;
};

} // namespace sorv
