#pragma once
// The root object with its class token, the system's exception family and
// Delphi-style message formatting. Class tokens carry what the platform's
// run-time type information gave: name, parent, virtual constructor and the
// class-level hooks the meta-information relies on.

#include "core/object/Interfaces.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <exception>
#include <initializer_list>
#include <memory>

namespace sorv {

class TObject;
struct IMetaInfoClasse;

struct TClasse {
    const char* Nom;        // the class name as declared ("TErreur")
    const TClasse* Parent;  // null for TObject
    // Virtual constructor: serialisable objects get the auto-free flag,
    // exceptions ignore it (empty message, null result).
    TObject* (*Fabrique)(bool autoLiberation) = nullptr;
    // Class-level DeclarerInstanciateur; inherited when null.
    void (*DeclarerInstanciateur)(const TClasse& classe, IMetaInfoClasse* meta) = nullptr;

    QString NomQ() const { return QString::fromLatin1(Nom); }
    bool HeriteDe(const TClasse& autre) const;
    // The nearest DeclarerInstanciateur up the chain (null when none).
    auto DeclarerInstanciateurHerite() const -> decltype(DeclarerInstanciateur);
};

// Inside a class body: its token and the override that answers it.
#define SORV_CLASSE(T, P)                                                      \
public:                                                                        \
    using inherited = P;                                                       \
    static const ::sorv::TClasse& Classe();                                    \
    const ::sorv::TClasse& ClassType() const override { return Classe(); }

// In the source file: the token itself.
#define SORV_DEFINIR_CLASSE(T, P, fabrique, declarer)                          \
    const ::sorv::TClasse& T::Classe()                                         \
    {                                                                          \
        static const ::sorv::TClasse c{#T, &P::Classe(), fabrique, declarer}; \
        return c;                                                              \
    }

class TObject {
public:
    virtual ~TObject() = default;
    // Written out: the root has no parent for SORV_CLASSE and introduces ClassType.
    static const TClasse& Classe();
    virtual const TClasse& ClassType() const { return Classe(); }
    QString ClassName() const { return ClassType().NomQ(); }
    bool InheritsFrom(const TClasse& c) const { return ClassType().HeriteDe(c); }
};

// ---------------------------------------------------------------- exceptions

class Exception : public TObject, public std::exception {
    SORV_CLASSE(Exception, TObject)

    Exception() = default;
    explicit Exception(const QString& message) { SetMessage(message); }

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& m) { FMessage = m; FUtf8 = m.toUtf8(); }
    const char* what() const noexcept override { return FUtf8.constData(); }

    // Raises a copy of this exception as its own dynamic class.
    [[noreturn]] virtual void Raise() const { throw *this; }
    virtual Exception* Clone() const { return new Exception(*this); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Inside an exception class body.
#define SORV_EXCEPTION(T, P)                                                   \
    SORV_CLASSE(T, P)                                                          \
    [[noreturn]] void Raise() const override { throw *this; }                  \
    ::sorv::Exception* Clone() const override { return new T(*this); }

#define SORV_DECLARER_EXCEPTION_SIMPLE(T, P)                                   \
    class T : public P {                                                       \
        SORV_EXCEPTION(T, P)                                                   \
        using P::P;                                                            \
        T() = default;                                                         \
    };

SORV_DECLARER_EXCEPTION_SIMPLE(EAbort, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EConvertError, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(ERangeError, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EIntfCastError, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EOutOfMemory, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EOSError, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EStreamError, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EReadError, EStreamError)
SORV_DECLARER_EXCEPTION_SIMPLE(EWriteError, EStreamError)
SORV_DECLARER_EXCEPTION_SIMPLE(EFOpenError, EStreamError)

// The platform's stream texts.
inline const QString SReadError = QStringLiteral("Erreur de lecture du flux");
inline const QString SWriteError = QStringLiteral("Erreur d'écriture dans le flux");

// --------------------------------------------------------------- formatting

// Delphi's Format: %s %d %u %x %X %f %g %e %p %%, with an optional
// "index:" and "-width.precision". Missing or mismatched arguments raise
// EConvertError, never read past the list.
QString Format(const QString& format, std::initializer_list<QVariant> args);

} // namespace sorv
