#pragma once
// Chainable debug-text loggers for developers: a logger writes into a text
// storage (memory, a stream, the debug output, a box, a memo), with a stack
// of line prefixes; the indenter writes nested blocks in arrow, XML or YAML
// style; the tag logger writes only for objects tagged beforehand. Loggers
// are not locked: one thread at a time.

#include "core/object/ObjetInterfacable.h"

#include <QBuffer>
#include <QHash>
#include <QStringList>

#include <initializer_list>
#include <memory>

namespace sorv {

class TTextStorage {
public:
    virtual ~TTextStorage() = default;
    virtual void clear() = 0;
    virtual void ad(const QString& aStr) = 0;
    // One space.
    virtual void ad_() = 0;
    // Ends the line.
    virtual void adln() = 0;
};

class TNilStorage : public TTextStorage {
public:
    void clear() override {}
    void ad(const QString&) override {}
    void ad_() override {}
    void adln() override {}
};

class TStringStorage : public TTextStorage {
public:
    void clear() override { fBuffer.clear(); }
    void ad(const QString& aStr) override { fBuffer += aStr; }
    void ad_() override { fBuffer += u' '; }
    void adln() override { fBuffer += QStringLiteral("\r\n"); }
    QString GetAsString() const { return fBuffer; }

protected:
    QString fBuffer;
};

// Hands each ended line, without its end, to flush.
class TStringBuffer : public TStringStorage {
public:
    ~TStringBuffer() override { FlushPending(); }
    void adln() override;
    virtual void flush(const QString&) {}

protected:
    // The most derived class calls it from its destructor: a partial line
    // is flushed once, by the class that knows where it goes.
    void FlushPending();
};

// The debug output (stderr, or the system log in service mode).
class TDebugStorage : public TStringBuffer {
public:
    ~TDebugStorage() override { FlushPending(); }
    void flush(const QString& aStr) override;
};

// A box captioned "Debug log" per line.
class TDialogStorage : public TStringBuffer {
public:
    ~TDialogStorage() override { FlushPending(); }
    void flush(const QString& aStr) override;
};

// A multi-line text control, as the user-interface layer provides it.
class IMemoDebug {
public:
    virtual ~IMemoDebug() = default;
    virtual void AjouterLigne(const QString& ALigne) = 0;
    virtual void DefilerEnBas() = 0;
};

class TMemoStorage : public TStringBuffer {
public:
    explicit TMemoStorage(IMemoDebug* AMemo) : FMemo(AMemo) {}
    ~TMemoStorage() override { FlushPending(); }
    void flush(const QString& aStr) override;
    // Only the buffer: the memo keeps its lines.
    void clear() override { TStringBuffer::clear(); }

private:
    IMemoDebug* FMemo;
};

// UTF-8 bytes on a stream it does not own; CR LF ends lines.
class TUTF8StreamStorage : public TTextStorage {
public:
    explicit TUTF8StreamStorage(QIODevice* AStream) : FStream(AStream) {}
    void clear() override;
    void ad(const QString& aStr) override;
    void ad_() override;
    void adln() override;

protected:
    QIODevice* FStream;
};

class TMemStreamStorage : public TUTF8StreamStorage {
public:
    explicit TMemStreamStorage(QBuffer* AStream) : TUTF8StreamStorage(AStream) {}
};

// Each operation to the first storage, then to the second (both owned).
class TDualStorage : public TTextStorage {
public:
    TDualStorage(std::unique_ptr<TTextStorage> AStorage1, std::unique_ptr<TTextStorage> AStorage2);
    void clear() override;
    void ad(const QString& aStr) override;
    void ad_() override;
    void adln() override;

protected:
    std::unique_ptr<TTextStorage> FStorage1;
    std::unique_ptr<TTextStorage> FStorage2;
};

// Memory first, then a replaceable second output (nothing at first).
class TDbgStorage : public TDualStorage {
public:
    TDbgStorage();
    ~TDbgStorage() override;
    void adln() override;
    void RemplacerSortie(std::unique_ptr<TTextStorage> AStorage);
    QByteArray Contenu() const { return FMemStream->data(); }
    // Written before the line ends, then forgotten.
    QString FLineEnd;

private:
    std::unique_ptr<QBuffer> FMemStream;
};

class TLogger {
public:
    explicit TLogger(std::unique_ptr<TTextStorage> AStorage);
    virtual ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    virtual void Clear();

    TLogger& ad(const QString& aText);
    TLogger& ad(const char* aText) { return ad(QString::fromUtf8(aText)); }
    TLogger& ad(double aValue);
    TLogger& ad(uint16_t aValue);
    // Written as the same 32 bits read as a signed integer.
    TLogger& ad(uint32_t aValue);
    TLogger& ad(int32_t aValue);
    TLogger& ad(bool aValue);
    TLogger& ad_();
    template <class V>
    TLogger& ad_(const V& aValue)
    {
        ad(aValue);
        return ad_();
    }
    TLogger& adln();
    template <class V>
    TLogger& adln(const V& aValue)
    {
        ad(aValue);
        return adln();
    }
    TLogger& adfln(const QString& aFormat, std::initializer_list<QVariant> aArguments);
    TLogger& PushPrefixe(const QString& APrefixe);
    TLogger& PopPrefixe();

protected:
    void EcrirePrefixes();
    TTextStorage* Storage() const { return FStorage.get(); }

    bool FPrefixWritten = false;
    std::unique_ptr<TTextStorage> FStorage;
    QStringList FPrefixes;
};

// Writes nowhere; one shared instance.
class TNilLogger : public TLogger {
public:
    static TNilLogger& Instance();

private:
    TNilLogger();
};

class TBaseDbgLogger : public TLogger {
public:
    TBaseDbgLogger();
    // The whole memory log; a failure goes to the debug output.
    void Dump(const QString& aFileName);
    QByteArray Contenu() const { return FDbgStorage->Contenu(); }
    void Silent();
    void ToDebugString();
    void ToDialog();
    void ToMemo(IMemoDebug* aMemo);

protected:
    TDbgStorage* FDbgStorage;
};

enum class TypeIndentStyle : uint8_t { indArrow, indXML, indYAML };

// Closes its block when the last reference goes.
struct IIndentInterface : virtual IInterface {
    SORV_IID(IInterface, "{3E1F2A6B-7C54-4D0E-8B19-5A6C7D8E9F01}")
};

class TDbgIndenter;

class TIndentObject : public TObjetInterfacable, public virtual IIndentInterface {
    SORV_CLASSE(TIndentObject, TObjetInterfacable)
    SORV_INTERFACES(IIndentInterface)
    explicit TIndentObject(TDbgIndenter* ALogger);

protected:
    void BeforeDestruction() override;

private:
    TDbgIndenter* fLogger;
};

class TDbgIndenter : public TBaseDbgLogger {
public:
    TDbgIndenter() = default;
    void IndentArrow() { FIndentStyle = TypeIndentStyle::indArrow; }
    void IndentXML() { FIndentStyle = TypeIndentStyle::indXML; }
    void IndentYAML() { FIndentStyle = TypeIndentStyle::indYAML; }
    IPtr<IIndentInterface> push(const QString& aStr);
    TLogger& log(const QString& aStr);
    TLogger& logln(const QString& aStr);
    TLogger& log_(const QString& aStr);

protected:
    friend class TIndentObject;
    void OuvrirBloc(const QString& ANom);
    // Nothing when no block is open.
    void FermerBloc();

private:

    QString FIndentStr;
    QStringList FBlockNames;
    TypeIndentStyle FIndentStyle = TypeIndentStyle::indArrow;
};

class TDbgTagLogger : public TDbgIndenter {
public:
    void Tag(const void* AKey) { FTaggedObjects.insert(AKey, true); }
    void Untag(const void* AKey) { FTaggedObjects.remove(AKey); }
    void ClearTags() { FTaggedObjects.clear(); }
    bool isTagged(const void* AKey) const { return FTaggedObjects.value(AKey, false); }
    bool isNotTagged(const void* AKey) const { return !isTagged(AKey); }

    using TDbgIndenter::log;
    using TDbgIndenter::log_;
    using TDbgIndenter::logln;
    using TDbgIndenter::push;
    // Only for a tagged key; otherwise no block, and the shared nil logger
    // for the rest of the chain.
    IPtr<IIndentInterface> push(const void* AKey, const QString& aStr);
    TLogger& log(const void* AKey, const QString& aStr);
    TLogger& log_(const void* AKey, const QString& aStr);
    TLogger& logln(const void* AKey, const QString& aStr);

private:
    QHash<const void*, bool> FTaggedObjects;
};

class TDebugLogger : public TDbgTagLogger {
};

// The process's debug logger, in YAML style; for developers only.
TDebugLogger& DebugLogger();

} // namespace sorv
