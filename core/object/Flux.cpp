/*
 * Implements the stream operations over a byte array in memory and over a QFile. TStream builds
 * its exact-count calls and CopyFrom on the virtual Read, Write and Seek, which may move fewer
 * bytes than asked. The position lives in FPosition for memory and in the QFile itself for files.
 */
#include "core/object/Flux.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sorv {

SORV_DEFINIR_CLASSE(TStream, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TMemoryStream, TStream, nullptr, nullptr)

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A zero count succeeds even at the end of the stream. A short read raises, but the position
    // has already moved past the bytes obtained.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    char buf[65536];
    int64_t done = 0;
    while (done < count) {
        // For 150000 bytes the blocks are 65536, 65536 and 18928. If the source runs short,
        // ReadBuffer raises with the earlier blocks already written.
        const int64_t n = std::min<int64_t>(sizeof buf, count - done);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        done += n;
    }
    return done;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // Seek may leave the position beyond the end, where the remaining length would be negative.
    if (count <= 0 || FPosition >= FData.size())
        return 0;
    const int64_t n = std::min<int64_t>(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.constData() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const int64_t end = FPosition + count;
    // Refuses the whole write, so that WriteBuffer raises EWriteError.
    if (end > std::numeric_limits<int32_t>::max() - 64)
        return 0;
    // Grows only when needed: with 10 bytes and position 4, writing 3 ends at 7 and keeps the
    // tail, writing 8 resizes to 12.
    if (end > FData.size())
        FData.resize(end);
    std::memcpy(FData.data() + FPosition, buffer, size_t(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t p = offset;
    if (origin == TSeekOrigin::soCurrent) p += FPosition;
    else if (origin == TSeekOrigin::soEnd) p += FData.size();
    // Clamped below only: with 10 bytes, -3 from the end gives 7 and -20 gives 0.
    FPosition = std::max<int64_t>(0, p);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size)
{
    FData.resize(std::max<int64_t>(0, size));
    FPosition = std::min<int64_t>(FPosition, FData.size());
}

int64_t TFluxQFile::Read(void* buffer, int64_t count)
{
    // QFile returns -1 on error, which ReadBuffer also treats as a short read.
    return FFichier.read(static_cast<char*>(buffer), count);
}

int64_t TFluxQFile::Write(const void* buffer, int64_t count)
{
    const int64_t n = FFichier.write(static_cast<const char*>(buffer), count);
    if (FVider)
        FFichier.flush();
    return n;
}

int64_t TFluxQFile::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t p = offset;
    if (origin == TSeekOrigin::soCurrent)
        p += FFichier.pos();
    else if (origin == TSeekOrigin::soEnd)
        p += FFichier.size();
    FFichier.seek(std::max<int64_t>(p, 0));
    return FFichier.pos();
}

int64_t TFluxQFile::GetSize() const
{
    return FFichier.size();
}

void TFluxQFile::SetSize(int64_t size)
{
    FFichier.resize(size);
}

} // namespace sorv
