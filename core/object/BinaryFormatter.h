/*
 * Declares a formatter that writes values bare and a derived one that puts a byte count before
 * each buffer and gathers blocks in memory. The scalar methods are thin calls to WriteBuffer and
 * ReadBuffer, which is where the derived class steps in. Both classes find their target through
 * FluxCourant, so nested blocks need no change in the scalar code. Methods return the bytes
 * transferred or -1, unless the error mode makes them throw.
 */
#pragma once
// The binary formatter: fixed-width little-endian values without tags,
// strings and streams behind a 32-bit byte count, objects by registered name.

#include "core/object/Serialisation.h"

#include <vector>

namespace sorv {

// Adds whole-stream transfer to the general formatter interface. Virtual inheritance lets a class
// that reaches IFormatter by several virtual paths hold a single copy of it.
struct IBinaryFormatter : virtual IFormatter {
    SORV_IID(IFormatter, "{8108BB82-8C3D-43F2-9B13-B5E18CE1B96A}")
    virtual int32_t WriteStream(TStream& AStream) = 0;
    // Copies into AStream at its current position without clearing or rewinding it; the result
    // includes the 4 bytes of the count.
    virtual int32_t ReadStream(TStream& AStream) = 0;
};

// The plain layout: a reader must request the same types in the same order as they were written,
// since nothing in the stream identifies a scalar.
class TBinaryFormatter : public TCustomFormatter, public virtual IBinaryFormatter {
    SORV_CLASSE(TBinaryFormatter, TCustomFormatter)
    SORV_INTERFACES(IFormatterTypesSimples, IBinaryFormatter)

    // The system's default: UTF-8, raising mode, own memory stream.
    explicit TBinaryFormatter(TStream* AFlux = nullptr, bool ALibererFlux = false,
                              uint8_t AModeErreur = 1, const TEncodage* AEncodage = nullptr)
        : TCustomFormatter(AEncodage, AModeErreur, AFlux, ALibererFlux) {}

    // Largest count or length read from a stream before anything is allocated.
    static constexpr int64_t TailleMaximale = 0x0C800000;

    int32_t WriteBoolean(bool v) override;
    int32_t ReadBoolean(bool& v) override;
    // The literal sizes here and below are the stream format: each must equal the width of its
    // parameter type, and the write and read of a pair must agree.
    int32_t WriteChar(char16_t v) override { return WriteBuffer(&v, 2); }
    int32_t ReadChar(char16_t& v) override { return ReadBuffer(&v, 2); }
    int32_t WriteShortInt(int8_t v) override { return WriteBuffer(&v, 1); }
    int32_t ReadShortInt(int8_t& v) override { return ReadBuffer(&v, 1); }
    int32_t WriteSmallInt(int16_t v) override { return WriteBuffer(&v, 2); }
    int32_t ReadSmallInt(int16_t& v) override { return ReadBuffer(&v, 2); }
    int32_t WriteInteger(int32_t v) override { return WriteBuffer(&v, 4); }
    int32_t ReadInteger(int32_t& v) override { return ReadBuffer(&v, 4); }
    int32_t WriteInt64(int64_t v) override { return WriteBuffer(&v, 8); }
    int32_t ReadInt64(int64_t& v) override { return ReadBuffer(&v, 8); }
    int32_t WriteByte(uint8_t v) override { return WriteBuffer(&v, 1); }
    int32_t ReadByte(uint8_t& v) override { return ReadBuffer(&v, 1); }
    int32_t WriteWord(uint16_t v) override { return WriteBuffer(&v, 2); }
    int32_t ReadWord(uint16_t& v) override { return ReadBuffer(&v, 2); }
    int32_t WriteCardinal(uint32_t v) override { return WriteBuffer(&v, 4); }
    int32_t ReadCardinal(uint32_t& v) override { return ReadBuffer(&v, 4); }
    int32_t WriteSingle(float v) override { return WriteBuffer(&v, 4); }
    int32_t ReadSingle(float& v) override { return ReadBuffer(&v, 4); }
    int32_t WriteDouble(double v) override { return WriteBuffer(&v, 8); }
    int32_t ReadDouble(double& v) override { return ReadBuffer(&v, 8); }
    int32_t WriteExtended(Extended v) override;
    int32_t ReadExtended(Extended& v) override;
    // Dates share the 8-byte form of a double; ReadDouble can bind v only because TDateTime is the
    // same type as double.
    int32_t WriteDateTime(TDateTime v) override { return WriteDouble(v); }
    int32_t ReadDateTime(TDateTime& v) override { return ReadDouble(v); }
    int32_t WriteString(const QString& v) override;
    int32_t ReadString(QString& v) override;
    int32_t WriteGUID(const TGUID& v) override;
    int32_t ReadGUID(TGUID& v) override;
    // Override these two to change how fixed-size values are framed; counts and stream contents
    // bypass them.
    int32_t WriteBuffer(const void* buffer, int32_t count) override { return EcrireBrut(buffer, count); }
    int32_t ReadBuffer(void* buffer, int32_t count) override { return LireBrut(buffer, count); }
    int32_t WriteTypeInfo(const void* value, const TTypeInfo* typeInfo) override;
    int32_t ReadTypeInfo(void* value, const TTypeInfo* typeInfo) override;
    // Blocks leave no trace in this layout, so the four calls report 0 bytes and nesting is not
    // checked.
    int32_t BeginWriteBlock(const QString&) override { return 0; }
    int32_t BeginReadBlock(const QString&) override { return 0; }
    int32_t EndWriteBlock() override { return 0; }
    int32_t EndReadBlock() override { return 0; }

    int32_t WriteStream(TStream& AStream) override;
    int32_t ReadStream(TStream& AStream) override;

    // Moves bytes without any framing and applies the error mode; a short transfer counts as a
    // failure.
    virtual int32_t EcrireBrut(const void* buffer, int32_t count);
    virtual int32_t LireBrut(void* buffer, int32_t count);

    // Resolve the ambiguity between the formatter's and the interface's names.
    TStream* GetFlux() override { return FluxCourant(); }

protected:
    // GetFlux forwards here, so overriding this redirects the raw transfers as well as the stream
    // copies.
    virtual TStream* FluxCourant() { return FFlux; }
    // Refuses a count read from the stream that the stream cannot hold.
    void VerifierCompte(int64_t n, int64_t tailleElement);
};

// The sized layout lets a reader detect a value of the wrong width and, in the mode without
// exceptions, step over it. It is not interchangeable with the plain layout.
class TBinaryFormatterWithSize : public TBinaryFormatter {
    SORV_CLASSE(TBinaryFormatterWithSize, TBinaryFormatter)
    using TBinaryFormatter::TBinaryFormatter;

    // Must match the count that WriteBuffer puts before each value.
    int32_t TailleEnteteValeur() override { return 4; }
    int32_t WriteBuffer(const void* buffer, int32_t count) override;
    int32_t ReadBuffer(void* buffer, int32_t count) override;
    int32_t BeginWriteBlock(const QString& nom) override;
    int32_t BeginReadBlock(const QString& nom) override;
    int32_t EndWriteBlock() override;
    int32_t EndReadBlock() override;

    // 0 when no block is open; read and write blocks share this one counter.
    int32_t Profondeur() const { return FProfondeur; }

protected:
    // Protected, so outside code can neither delete through this class nor create an automatic
    // instance of it.
    ~TBinaryFormatterWithSize() override;
    TStream* FluxCourant() override;

private:
    TMemoryStream* FluxBloc();

    // Owned streams, one per depth reached so far. Closing a block keeps its stream for reuse, so
    // the size may exceed FProfondeur but is never below it.
    std::vector<TMemoryStream*> FFluxBlocs;
    int32_t FProfondeur = 0;
};

} // namespace sorv
