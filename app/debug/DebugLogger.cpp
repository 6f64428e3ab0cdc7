/*
 * Builds debug text piece by piece and delivers it to memory, a stream, the debug output, a box or
 * a memo. A logger writes its prefixes at the start of a line, then passes each piece to its
 * storage, and adln ends the line, which is when the line-buffered storages flush. The debug
 * loggers keep everything in a memory buffer beside a second output that can be swapped, and Dump
 * saves that buffer. On top of this, the indenter ties each block to a reference-counted object,
 * and the tag logger lets through only the keys it was given.
 */
#include "app/debug/DebugLogger.h"

#include "app/debug/Assertions.h"
#include "app/debug/SortieDebug.h"
#include "app/files/FichierAtomique.h"

#include <QFileDevice>

namespace sorv {

SORV_DEFINIR_CLASSE(TIndentObject, TObjetInterfacable, nullptr, nullptr)

namespace {

// The class library's float text: 15 significant digits, "1E20".
QString TexteFlottant(double AValeur)
{
    QString s = QString::number(AValeur, 'g', 15);
    // Only the exponent form needs rewriting: "1e+20" becomes "1E20" and "1.5e-07" becomes
    // "1.5E-7". The sign is cut off first so that the leading zeros can be removed, keeping at
    // least one digit.
    const qsizetype e = s.indexOf(u'e');
    if (e < 0)
        return s;
    QString exposant = s.mid(e + 1);
    const bool negatif = exposant.startsWith(u'-');
    exposant.remove(0, 1);
    while (exposant.size() > 1 && exposant.startsWith(u'0'))
        exposant.remove(0, 1);
    return s.left(e) + u'E' + (negatif ? QStringLiteral("-") : QString()) + exposant;
}

} // namespace

// ------------------------------------------------------------------ storages

void TStringBuffer::adln()
{
    const QString ligne = fBuffer;
    // Emptied before flush, so that text added during the flush starts a new line rather than
    // being lost or sent twice.
    fBuffer.clear();
    flush(ligne);
}

void TStringBuffer::FlushPending()
{
    // Once a derived destructor has emptied the buffer, the base destructors that follow find
    // nothing left to send.
    if (fBuffer.isEmpty())
        return;
    const QString ligne = fBuffer;
    fBuffer.clear();
    flush(ligne);
}

void TDebugStorage::flush(const QString& aStr)
{
    EnvoyerSortieDebug(aStr);
}

void TDialogStorage::flush(const QString& aStr)
{
    AfficherBoiteSysteme(QStringLiteral("Debug log"), aStr, MB_OK | MB_ICONINFORMATION, TypeNomsBoutons());
}

void TMemoStorage::flush(const QString& aStr)
{
    if (!FMemo)
        return;
    FMemo->AjouterLigne(aStr);
    FMemo->DefilerEnBas();
}

void TUTF8StreamStorage::clear()
{
    // Emptying the content does not move the write position, hence the seek back to 0. A device
    // that is neither a buffer nor a file keeps its content.
    if (auto* b = qobject_cast<QBuffer*>(FStream)) {
        b->buffer().clear();
        b->seek(0);
    } else if (auto* f = qobject_cast<QFileDevice*>(FStream)) {
        f->resize(0);
        f->seek(0);
    }
}

void TUTF8StreamStorage::ad(const QString& aStr)
{
    if (!aStr.isEmpty())
        FStream->write(aStr.toUtf8());
}

void TUTF8StreamStorage::ad_()
{
    FStream->write(" ", 1);
}

void TUTF8StreamStorage::adln()
{
    FStream->write("\r\n", 2);
}

TDualStorage::TDualStorage(std::unique_ptr<TTextStorage> AStorage1, std::unique_ptr<TTextStorage> AStorage2)
    : FStorage1(std::move(AStorage1)), FStorage2(std::move(AStorage2))
{
}

void TDualStorage::clear()
{
    FStorage1->clear();
    FStorage2->clear();
}

void TDualStorage::ad(const QString& aStr)
{
    FStorage1->ad(aStr);
    FStorage2->ad(aStr);
}

void TDualStorage::ad_()
{
    FStorage1->ad_();
    FStorage2->ad_();
}

void TDualStorage::adln()
{
    FStorage1->adln();
    FStorage2->adln();
}

// The base is built before FMemStream exists, so the first output starts as null and is set in the
// body, once the buffer is open.
TDbgStorage::TDbgStorage()
    : TDualStorage(nullptr, std::make_unique<TNilStorage>()), FMemStream(std::make_unique<QBuffer>())
{
    FMemStream->open(QIODevice::ReadWrite);
    FStorage1 = std::make_unique<TMemStreamStorage>(FMemStream.get());
}

TDbgStorage::~TDbgStorage()
{
    // The outputs go before the stream the first one writes to.
    FStorage2.reset();
    FStorage1.reset();
}

void TDbgStorage::adln()
{
    // The suffix goes to both outputs while the line is still open, and is cleared so that it
    // closes one line only.
    if (!FLineEnd.isEmpty()) {
        TDualStorage::ad(FLineEnd);
        FLineEnd.clear();
    }
    TDualStorage::adln();
}

void TDbgStorage::RemplacerSortie(std::unique_ptr<TTextStorage> AStorage)
{
    // A null becomes a nil storage because TDualStorage calls both outputs without a test. The
    // replaced output is destroyed here, and a line-buffered one then flushes its partial line;
    // the memory log is untouched.
    FStorage2 = AStorage ? std::move(AStorage) : std::make_unique<TNilStorage>();
}

// ------------------------------------------------------------------ loggers

TLogger::TLogger(std::unique_ptr<TTextStorage> AStorage)
    : FStorage(AStorage ? std::move(AStorage) : std::make_unique<TNilStorage>())
{
}

TLogger::~TLogger() = default;

void TLogger::Clear()
{
    FStorage->clear();
    // The prefixes themselves are kept and appear again with the next text.
    FPrefixWritten = false;
}

void TLogger::EcrirePrefixes()
{
    // Written at most once per line; adln and Clear reset the flag.
    if (FPrefixWritten)
        return;
    for (const QString& p : FPrefixes)
        FStorage->ad(p);
    FPrefixWritten = true;
}

TLogger& TLogger::ad(const QString& aText)
{
    EcrirePrefixes();
    FStorage->ad(aText);
    return *this;
}

TLogger& TLogger::ad(double aValue) { return ad(TexteFlottant(aValue)); }
TLogger& TLogger::ad(uint16_t aValue) { return ad(QString::number(aValue)); }
// The cast makes values from 2147483648 up print as negative: 4294967295 gives "-1".
TLogger& TLogger::ad(uint32_t aValue) { return ad(QString::number(int32_t(aValue))); }
TLogger& TLogger::ad(int32_t aValue) { return ad(QString::number(aValue)); }
TLogger& TLogger::ad(bool aValue) { return ad(aValue ? QStringLiteral("true") : QStringLiteral("false")); }

TLogger& TLogger::ad_()
{
    EcrirePrefixes();
    FStorage->ad_();
    return *this;
}

TLogger& TLogger::adln()
{
    // Even a line with no text gets its prefixes.
    EcrirePrefixes();
    FStorage->adln();
    FPrefixWritten = false;
    return *this;
}

TLogger& TLogger::adfln(const QString& aFormat, std::initializer_list<QVariant> aArguments)
{
    ad(Format(aFormat, aArguments));
    return adln();
}

TLogger& TLogger::PushPrefixe(const QString& APrefixe)
{
    FPrefixes.append(APrefixe);
    // Takes effect at once only at the start of a line. Pushing "A" and then "B" there writes "A"
    // on this line, and "AB" begins the next.
    EcrirePrefixes();
    return *this;
}

TLogger& TLogger::PopPrefixe()
{
    // Removing from an empty stack does nothing. The remaining prefixes are then written if the
    // line has none yet.
    if (!FPrefixes.isEmpty())
        FPrefixes.removeLast();
    EcrirePrefixes();
    return *this;
}

TNilLogger::TNilLogger() : TLogger(std::make_unique<TNilStorage>()) {}

TNilLogger& TNilLogger::Instance()
{
    static TNilLogger instance;
    return instance;
}

TBaseDbgLogger::TBaseDbgLogger() : TLogger(std::make_unique<TDbgStorage>())
{
    // The cast holds because this constructor made the storage itself. FStorage owns it and must
    // not be replaced, or this pointer would dangle.
    FDbgStorage = static_cast<TDbgStorage*>(FStorage.get());
}

void TBaseDbgLogger::Dump(const QString& aFileName)
{
    if (!EcrireFichierAtomique(aFileName, FDbgStorage->Contenu()))
        EnvoyerSortieDebug(QStringLiteral("Debug Logger : save to file failed"));
}

void TBaseDbgLogger::Silent() { FDbgStorage->RemplacerSortie(std::make_unique<TNilStorage>()); }
void TBaseDbgLogger::ToDebugString() { FDbgStorage->RemplacerSortie(std::make_unique<TDebugStorage>()); }
void TBaseDbgLogger::ToDialog() { FDbgStorage->RemplacerSortie(std::make_unique<TDialogStorage>()); }
void TBaseDbgLogger::ToMemo(IMemoDebug* aMemo) { FDbgStorage->RemplacerSortie(std::make_unique<TMemoStorage>(aMemo)); }

// ------------------------------------------------------------------ indenter

TIndentObject::TIndentObject(TDbgIndenter* ALogger) : TObjetInterfacable(true), fLogger(ALogger) {}

void TIndentObject::BeforeDestruction()
{
    // The logger is held by plain pointer, so it must outlive the block objects that push returns.
    if (fLogger)
        fLogger->FermerBloc();
}

void TDbgIndenter::OuvrirBloc(const QString& ANom)
{
    switch (FIndentStyle) {
    case TypeIndentStyle::indArrow: ad(FIndentStr + QStringLiteral("--> ") + ANom); break;
    case TypeIndentStyle::indXML: ad(FIndentStr + QStringLiteral("<node name=\"") + ANom + QStringLiteral("\">")); break;
    case TypeIndentStyle::indYAML: ad(FIndentStr + ANom); break;
    }
    adln();
    // Deepened after the opening line, so the content sits two spaces further in: in arrow style
    // "--> a" is followed by "  *** x" and later "<-- a".
    FIndentStr += QStringLiteral("  ");
    FBlockNames.append(ANom);
}

void TDbgIndenter::FermerBloc()
{
    if (FBlockNames.isEmpty())
        return;
    // Shortened before writing, so the closing line aligns with the opening one. The name comes
    // from the top of the stack, so blocks must be released in reverse order for names to match.
    // YAML closes without a line.
    FIndentStr.chop(2);
    const QString nom = FBlockNames.takeLast();
    switch (FIndentStyle) {
    case TypeIndentStyle::indArrow: adln(FIndentStr + QStringLiteral("<-- ") + nom); break;
    case TypeIndentStyle::indXML: adln(FIndentStr + QStringLiteral("</node> <!-- ") + nom + QStringLiteral(" -->")); break;
    case TypeIndentStyle::indYAML: break;
    }
}

IPtr<IIndentInterface> TDbgIndenter::push(const QString& aStr)
{
    OuvrirBloc(aStr);
    // The caller must keep the returned reference for as long as the block lasts; dropping it
    // closes the block at once.
    return New<TIndentObject>(this);
}

TLogger& TDbgIndenter::log(const QString& aStr)
{
    switch (FIndentStyle) {
    case TypeIndentStyle::indArrow: return ad(FIndentStr + QStringLiteral("*** ") + aStr);
    case TypeIndentStyle::indXML:
        ad(FIndentStr + QStringLiteral("<log val=\"") + aStr);
        // The attribute stays open until adln, so text chained after log lands inside it:
        // log("x").ad("y").adln() gives <log val="xy"/>.
        FDbgStorage->FLineEnd = QStringLiteral("\"/>");
        return *this;
    case TypeIndentStyle::indYAML: return ad(FIndentStr + QStringLiteral("log : ") + aStr);
    }
    return *this;
}

TLogger& TDbgIndenter::logln(const QString& aStr)
{
    log(aStr);
    return adln();
}

TLogger& TDbgIndenter::log_(const QString& aStr)
{
    log(aStr);
    return ad_();
}

IPtr<IIndentInterface> TDbgTagLogger::push(const void* AKey, const QString& aStr)
{
    return isTagged(AKey) ? push(aStr) : IPtr<IIndentInterface>();
}

TLogger& TDbgTagLogger::log(const void* AKey, const QString& aStr)
{
    // For an untagged key the nil logger absorbs the chained calls too, so a trailing adln does
    // not end a line in this log.
    return isTagged(AKey) ? log(aStr) : TNilLogger::Instance();
}

TLogger& TDbgTagLogger::log_(const void* AKey, const QString& aStr)
{
    return isTagged(AKey) ? log_(aStr) : TNilLogger::Instance();
}

TLogger& TDbgTagLogger::logln(const void* AKey, const QString& aStr)
{
    return isTagged(AKey) ? logln(aStr) : TNilLogger::Instance();
}

TDebugLogger& DebugLogger()
{
    static TDebugLogger logger;
    // Runs once, on the first call, so a style chosen later is not reset by further calls.
    static const bool style = (logger.IndentYAML(), true);
    (void)style;
    return logger;
}

} // namespace sorv
