#pragma once
// The formatter interface, serialisation formats and serialisable objects.

#include "core/text/Encodage.h"
#include "core/object/Flux.h"
#include "core/object/MetaInfo.h"
#include "core/types/TypeInfo.h"

#include <optional>

namespace sorv {

using TDateTime = double;
using Extended = long double;

struct IFormatter;
class TCustomFormatSerialisation;
class GardeProfondeurLecture;
// A format class: the format's one instance stands for its class.
using TClasseFormat = const TCustomFormatSerialisation*;

struct IFormatterTypesSimples : virtual IInterface {
    SORV_IID(IInterface, "{19CEF9EA-8FAD-4D17-AABF-FB3AC0893777}")
    virtual int32_t WriteBoolean(bool v) = 0;
    virtual int32_t ReadBoolean(bool& v) = 0;
    virtual int32_t WriteChar(char16_t v) = 0;
    virtual int32_t ReadChar(char16_t& v) = 0;
    virtual int32_t WriteShortInt(int8_t v) = 0;
    virtual int32_t ReadShortInt(int8_t& v) = 0;
    virtual int32_t WriteSmallInt(int16_t v) = 0;
    virtual int32_t ReadSmallInt(int16_t& v) = 0;
    virtual int32_t WriteInteger(int32_t v) = 0;
    virtual int32_t ReadInteger(int32_t& v) = 0;
    virtual int32_t WriteInt64(int64_t v) = 0;
    virtual int32_t ReadInt64(int64_t& v) = 0;
    virtual int32_t WriteLongInt(int32_t v) = 0;
    virtual int32_t ReadLongInt(int32_t& v) = 0;
    virtual int32_t WriteByte(uint8_t v) = 0;
    virtual int32_t ReadByte(uint8_t& v) = 0;
    virtual int32_t WriteWord(uint16_t v) = 0;
    virtual int32_t ReadWord(uint16_t& v) = 0;
    virtual int32_t WriteCardinal(uint32_t v) = 0;
    virtual int32_t ReadCardinal(uint32_t& v) = 0;
    virtual int32_t WriteLongWord(uint32_t v) = 0;
    virtual int32_t ReadLongWord(uint32_t& v) = 0;
    virtual int32_t WriteSingle(float v) = 0;
    virtual int32_t ReadSingle(float& v) = 0;
    virtual int32_t WriteDouble(double v) = 0;
    virtual int32_t ReadDouble(double& v) = 0;
    virtual int32_t WriteExtended(Extended v) = 0;
    virtual int32_t ReadExtended(Extended& v) = 0;
    virtual int32_t WriteReal(double v) = 0;
    virtual int32_t ReadReal(double& v) = 0;
    virtual int32_t WriteDateTime(TDateTime v) = 0;
    virtual int32_t ReadDateTime(TDateTime& v) = 0;
    virtual int32_t WriteString(const QString& v) = 0;
    virtual int32_t ReadString(QString& v) = 0;
    virtual int32_t WriteClasse(const TClasse* v) = 0;
    virtual int32_t ReadClasse(const TClasse*& v) = 0;
    virtual int32_t WriteGUID(const TGUID& v) = 0;
    virtual int32_t ReadGUID(TGUID& v) = 0;
    virtual int32_t WriteBuffer(const void* buffer, int32_t count) = 0;
    virtual int32_t ReadBuffer(void* buffer, int32_t count) = 0;
    virtual int32_t WriteTypeInfo(const void* value, const TTypeInfo* typeInfo) = 0;
    virtual int32_t ReadTypeInfo(void* value, const TTypeInfo* typeInfo) = 0;
    virtual int32_t BeginWriteBlock(const QString& nom) = 0;
    virtual int32_t BeginReadBlock(const QString& nom) = 0;
    virtual int32_t EndWriteBlock() = 0;
    virtual int32_t EndReadBlock() = 0;
    virtual TStream* GetFlux() = 0;
    virtual const TEncodage* GetEncodage() = 0;
    virtual void SetEncodage(const TEncodage* e) = 0;
    virtual uint8_t GetModeErreur() = 0;
    virtual void SetModeErreur(uint8_t mode) = 0;
};

// Shared state that objects being read can reach (the base being read).
struct IContexteSerialisation : virtual IInterface {
    SORV_IID(IInterface, "{5B0C3C52-3A43-4E55-9D1E-2C7A8D8F4B61}")
};

struct IFormatter : virtual IFormatterTypesSimples {
    SORV_IID(IFormatterTypesSimples, "{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}")
    virtual IPtr<IContexteSerialisation> GetContexte() = 0;
    virtual void SetContexte(IContexteSerialisation* c) = 0;
    virtual void WriteObjet(IInterface* AObjet, TClasseFormat AFormat) = 0;
    virtual void ReadObjet(TClasseFormat AFormat, IPtr<IInterface>& AObjet) = 0;
    virtual void WriteObject(TObject* AObject, TClasseFormat AFormat) = 0;
    virtual TObject* ReadObject(TClasseFormat AFormat) = 0;
};

// ------------------------------------------------------------------ formats

struct IFSComplet : virtual IInterface {
    SORV_IID(IInterface, "{F6766612-2D48-4121-A057-46E58AF0585A}")
    virtual void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
    virtual void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
};

struct IFSElements : virtual IInterface {
    SORV_IID(IInterface, "{AAFF827C-3801-422D-9B48-C8EE525F3E50}")
    virtual void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
    virtual void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
};

struct IFSTraceInfoInvocation : virtual IInterface {
    SORV_IID(IInterface, "{D4A6F564-CD4E-408B-98B6-96CCB6025934}")
    virtual void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
};

class TCustomFormatSerialisation : public TObject {
    SORV_CLASSE(TCustomFormatSerialisation, TObject)
    virtual void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const = 0;
    virtual void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const = 0;
};

// Drops an object that ReadObjet gave and its reader does not keep: the last
// reference frees an object that frees itself, the others are freed here.
void AbandonnerObjetLu(IPtr<IInterface>& AObjet);

// The usual fall-back: IFSComplet when the object answers it.
void SerialiserComplet(IInterface* AObjet, IFormatter* AFormatter, TClasseFormat AFormat, bool lire);

#define SORV_FORMAT(T, P)                                                      \
    SORV_CLASSE(T, P)                                                          \
    static TClasseFormat Format()                                              \
    {                                                                          \
        static const T instance;                                               \
        return &instance;                                                      \
    }

class TFSComplet : public TCustomFormatSerialisation {
    SORV_FORMAT(TFSComplet, TCustomFormatSerialisation)
    void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
    void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
};

class TFSElements : public TCustomFormatSerialisation {
    SORV_FORMAT(TFSElements, TCustomFormatSerialisation)
    void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
    void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
};

class TFSTraceInfoInvocation : public TCustomFormatSerialisation {
    SORV_FORMAT(TFSTraceInfoInvocation, TCustomFormatSerialisation)
    void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
    void Deserialiser(IInterface*, IFormatter*) const override {}
};

// --------------------------------------------------------------- formatter

class TCustomFormatter : public TObjetInterfacable, public virtual IFormatter {
    SORV_CLASSE(TCustomFormatter, TObjetInterfacable)
    SORV_INTERFACES(IFormatter)

    // A null stream makes the formatter use (and free) a memory stream of its own.
    TCustomFormatter(const TEncodage* AEncodage, uint8_t AModeErreur, TStream* AFlux, bool ALibererFlux);

    // IFormatter
    IPtr<IContexteSerialisation> GetContexte() override { return FContexte; }
    void SetContexte(IContexteSerialisation* c) override { FContexte = c; }
    void WriteObjet(IInterface* AObjet, TClasseFormat AFormat) override;
    void ReadObjet(TClasseFormat AFormat, IPtr<IInterface>& AObjet) override;
    void WriteObject(TObject* AObject, TClasseFormat AFormat) override;
    TObject* ReadObject(TClasseFormat AFormat) override;

    TStream* GetFlux() override { return FFlux; }
    const TEncodage* GetEncodage() override { return FEncodage; }
    void SetEncodage(const TEncodage* e) override { FEncodage = e; }
    uint8_t GetModeErreur() override { return FModeErreur; }
    void SetModeErreur(uint8_t mode) override { FModeErreur = mode; }

    // Objects read one inside another (on one thread, whatever the
    // formatter): the level past it raises EReadError before anything is
    // created, so that deep input cannot exhaust the stack.
    static constexpr int32_t ProfondeurMaximale = 256;

    virtual int32_t WriteMetaInfo(IMetaInfo* AMetaInfo);
    virtual int32_t ReadMetaInfo(IPtr<IMetaInfo>& AMetaInfo);
    // Bytes put before each raw value.
    virtual int32_t TailleEnteteValeur() { return 0; }
    virtual int32_t TailleSupplementaire() { return 0; }

    // Final: every formatter goes through the Integer, Cardinal and Double
    // operations, and a failed read leaves the variable as it was.
    int32_t WriteLongInt(int32_t v) final { return WriteInteger(v); }
    int32_t ReadLongInt(int32_t& v) final;
    int32_t WriteLongWord(uint32_t v) final { return WriteCardinal(v); }
    int32_t ReadLongWord(uint32_t& v) final;
    int32_t WriteReal(double v) final { return WriteDouble(v); }
    int32_t ReadReal(double& v) final;

    int32_t WriteClasse(const TClasse* v) override;
    int32_t ReadClasse(const TClasse*& v) override;
    int32_t WriteTypeInfo(const void* value, const TTypeInfo* typeInfo) override;
    int32_t ReadTypeInfo(void* value, const TTypeInfo* typeInfo) override;
    // One byte at a time through WriteByte / ReadByte.
    int32_t WriteBuffer(const void* buffer, int32_t count) override;
    int32_t ReadBuffer(void* buffer, int32_t count) override;

protected:
    ~TCustomFormatter() override;
    // Reads a class name and creates its object, one level deeper.
    TObject* LireEtCreer(std::optional<GardeProfondeurLecture>& AProfondeur);
    bool ModeLeve() const { return FModeErreur != 0; }
    // Adds a part's count to a running total; -1 sticks.
    static int32_t Cumuler(int32_t total, int32_t part)
    {
        return (total < 0 || part < 0) ? -1 : total + part;
    }

    bool FLibererFlux;
    uint8_t FModeErreur;
    TStream* FFlux;
    const TEncodage* FEncodage;
    IPtr<IContexteSerialisation> FContexte;
};

// -------------------------------------------------------- serialisable objects

class TObjetSerialisable : public TObjetInterfacable,
                           public virtual IFSComplet,
                           public virtual IAvecMetaInfoClasse {
    SORV_CLASSE(TObjetSerialisable, TObjetInterfacable)
    SORV_INTERFACES(IFSComplet, IAvecMetaInfoClasse)

    explicit TObjetSerialisable(bool AAutoLiberation) : TObjetInterfacable(AAutoLiberation) {}

    void Serialiser(IFormatter*, TClasseFormat) override {}
    void Deserialiser(IFormatter*, TClasseFormat) override {}
    void GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta) override;

    // Class-level DeclarerInstanciateur of serialisable objects.
    static void DeclarerInstanciateurSerialisable(const TClasse& classe, IMetaInfoClasse* meta);

    // Fields kept only for the layout of older data.
    static void IgnorerBooleen(IFormatter* f);
    static void EcrireBooleenFaux(IFormatter* f);
};

// Factory for serialisable classes constructed from the auto-free flag.
template <class T>
TObject* FabriqueSerialisable(bool autoLiberation)
{
    return New<T>(autoLiberation);
}

#define SORV_DEFINIR_CLASSE_SERIALISABLE(T, P)                                 \
    SORV_DEFINIR_CLASSE(T, P, &::sorv::FabriqueSerialisable<T>, nullptr)

// Declares the formats and the core's travelling classes; call once at start.
void RegisterCoreTypes();

} // namespace sorv
