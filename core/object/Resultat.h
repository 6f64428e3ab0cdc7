/*
 * Describes the outcome of an operation as a tree of results and gives exceptions a way to carry
 * that tree. TResultat holds the children, TErreur adds a message and TErreurAnnulation marks a
 * cancellation. Declencher goes from a result to an exception, and GetResultat goes back from the
 * exception to the result. Results are freed by their counted references, while exceptions start
 * with their count off, so that the C++ exception machinery or an owner can hold them.
 */
#pragma once
// Result trees (neutral nodes, errors, cancellations) and the exceptions
// that can cross the network and be raised again at the receiver.

#include "core/object/Serialisation.h"

#include <QList>

namespace sorv {

struct IResultat;
using TResultats = QList<IPtr<IResultat>>;

struct IResultat : virtual IInterface {
    SORV_IID(IInterface, "{AC15BF1D-9D54-4066-8558-52E28EF62EC8}")
    virtual QString GetMessage() = 0;
    virtual bool EstErreur() = 0;
    virtual bool EstAnnulation() = 0;
    virtual int32_t GetNombreResultats() = 0;
    virtual TResultats GetResultats() = 0;
    // Descendants at every depth, where GetResultats gives the direct children.
    virtual TResultats GetTousLesResultats() = 0;
    // An implementation must leave by throwing: returning from a noreturn function is undefined
    // behaviour.
    [[noreturn]] virtual void Declencher() = 0;
    virtual void AjouterResultat(IResultat* AResultat) = 0;
    virtual void AjouterA(IResultat* AResultat) = 0;
};

struct IErreur : virtual IResultat {
    // Adds this error under AResultat, which is taken by reference because a null one is replaced
    // by a new root.
    SORV_IID(IResultat, "{7EDE7C0D-59E9-48A2-9F86-DB5750D81117}")
    virtual void AjouterDansResultat(IPtr<IResultat>& AResultat, const QString& AMessage) = 0;
};

struct IExceptionAvecResultat : virtual IInterface {
    SORV_IID(IInterface, "{C275F90D-68F5-418E-82DF-A3280560C496}")
    virtual IPtr<IResultat> GetResultat() = 0;
};

class TResultat : public TObjetSerialisable, public virtual IResultat {
    SORV_CLASSE(TResultat, TObjetSerialisable)
    SORV_INTERFACES(IResultat)

    // Results always free themselves, whatever an instantiator asks.
    TResultat() : TObjetSerialisable(true) {}

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

    // An exception raised from a neutral node therefore has an empty message.
    QString GetMessage() override { return {}; }
    bool EstErreur() override { return false; }
    bool EstAnnulation() override { return false; }
    int32_t GetNombreResultats() override { return int32_t(FResultats.size()); }
    // Returns the list by value, so changing it leaves the node's own list alone; the results in
    // it are shared.
    TResultats GetResultats() override { return FResultats; }
    TResultats GetTousLesResultats() override;
    [[noreturn]] void Declencher() override;
    void AjouterResultat(IResultat* AResultat) override;
    void AjouterA(IResultat* AResultat) override;

protected:
    // Counted references: a child lives at least as long as its parent. A result placed under
    // itself, directly or through others, would keep its own count above zero.
    TResultats FResultats;
};

// An error with no text of its own: GetMessage still gives the empty string until a subclass
// overrides it.
class TErreur_ : public TResultat, public virtual IErreur {
    SORV_CLASSE(TErreur_, TResultat)
    SORV_INTERFACES(IErreur)
    using TResultat::TResultat;

    bool EstErreur() override { return true; }
    void AjouterDansResultat(IPtr<IResultat>& AResultat, const QString& AMessage) override;
};

class TErreur : public TErreur_ {
    SORV_CLASSE(TErreur, TErreur_)
    TErreur() = default;
    explicit TErreur(const QString& AMessage) : FMessage(AMessage) {}

    QString GetMessage() override { return FMessage; }
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

protected:
    QString FMessage;
};

// Still an error, since EstErreur stays true. Code that must tell cancellations from failures has
// to test EstAnnulation as well.
class TErreurAnnulation : public TErreur {
    SORV_CLASSE(TErreurAnnulation, TErreur)
    using TErreur::TErreur;
    bool EstAnnulation() override { return true; }
};

// Factory for result classes: they ignore the auto-free flag.
template <class T>
TObject* FabriqueResultat(bool)
{
    return New<T>();
}

// T needs a default constructor, because the factory calls New<T>() without arguments.
#define SORV_DEFINIR_CLASSE_RESULTAT(T, P)                                     \
    SORV_DEFINIR_CLASSE(T, P, &::sorv::FabriqueResultat<T>, nullptr)

// Shorthands for the usual leaves.
IPtr<IResultat> NouvelleErreur(const QString& message);
IPtr<IResultat> NouvelleAnnulation(const QString& message);

// ------------------------------------------------------------- exceptions

class EExceptionSerialisable : public Exception,
                               public TCompteOptionnel,
                               public virtual IFSComplet,
                               public virtual IAvecMetaInfoClasse {
    SORV_EXCEPTION(EExceptionSerialisable, Exception)

    EExceptionSerialisable() = default;
    explicit EExceptionSerialisable(const QString& AMessage) : Exception(AMessage) {}

    // Not reference counted while the exception machinery or an owner holds
    // it; one read into a reference (ReadObjet) is freed by its last one.
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    // While the count is off this returns 1 and counts nothing, so references taken before the
    // switch to counting are not remembered.
    int32_t _AddRef() override { return AjouterReference(); }
    int32_t _Release() override;

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta) override;

    // Class-level DeclarerInstanciateur of serialisable exceptions.
    static void DeclarerInstanciateurException(const TClasse& classe, IMetaInfoClasse* meta);
};

// Copying it, as a throw may do, shares the same tree through a new reference, while the copy's
// own count starts off again.
class EResultat : public EExceptionSerialisable, public virtual IExceptionAvecResultat {
    SORV_EXCEPTION(EResultat, EExceptionSerialisable)

    explicit EResultat(IResultat* AResultat = nullptr);

    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

    // The caller gets a counted reference and may keep the tree after the exception is gone.
    IPtr<IResultat> GetResultat() override { return FResultat; }
    // Puts AResultat above the carried tree (context added on the way up).
    void AjouterResultatParent(IResultat* AResultat);

    static void DeclarerInstanciateurEResultat(const TClasse& classe, IMetaInfoClasse* meta);

protected:
    // Null when built without a result, or when the stream held none.
    IPtr<IResultat> FResultat;
};

// A catch clause for this class must come before one for EResultat, which would otherwise take it
// first.
class EResultatAnnulation : public EResultat {
    SORV_EXCEPTION(EResultatAnnulation, EResultat)
    using EResultat::EResultat;
};

// Factory for exception classes (empty message, null result).
template <class T>
TObject* FabriqueException(bool)
{
    // The new exception is uncounted: whoever receives it deletes it, or calls PasserAuxReferences
    // before sharing it.
    return new T();
}

#define SORV_DEFINIR_EXCEPTION_SERIALISABLE(T, P)                              \
    SORV_DEFINIR_CLASSE(T, P, &::sorv::FabriqueException<T>, nullptr)

} // namespace sorv
