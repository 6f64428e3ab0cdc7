/*
 * Builds result trees, turns them into exceptions and carries both through a formatter. Declencher
 * wraps a result in an EResultat, which copies its message and holds a reference to the tree;
 * AjouterResultatParent then puts context above it. Each Deserialiser reads back what its
 * Serialiser wrote, base class part first, so the two must change together. Exceptions are deleted
 * by their last reference only once their optional count has been switched on.
 */
#include "core/object/Resultat.h"
#include "core/invoke/InfoServiceInvocable.h"

namespace sorv {

SORV_DEFINIR_CLASSE_RESULTAT(TResultat, TObjetSerialisable)
SORV_DEFINIR_CLASSE_RESULTAT(TErreur_, TResultat)
SORV_DEFINIR_CLASSE_RESULTAT(TErreur, TErreur_)
SORV_DEFINIR_CLASSE_RESULTAT(TErreurAnnulation, TErreur)

SORV_DEFINIR_CLASSE(EExceptionSerialisable, Exception, &FabriqueException<EExceptionSerialisable>,
                    &EExceptionSerialisable::DeclarerInstanciateurException)
SORV_DEFINIR_CLASSE(EResultat, EExceptionSerialisable, &FabriqueException<EResultat>,
                    &EResultat::DeclarerInstanciateurEResultat)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EResultatAnnulation, EResultat)

// ------------------------------------------------------------------ results

TResultats TResultat::GetTousLesResultats()
{
    TResultats tous;
    // Depth first, without the node itself: for a root holding B and D, with C under B, the list
    // is B, C, D. The results must form a tree, since a cycle would recurse without end.
    for (const IPtr<IResultat>& r : std::as_const(FResultats)) {
        tous.append(r);
        tous.append(r->GetTousLesResultats());
    }
    return tous;
}

void TResultat::Declencher()
{
    IPtr<IResultat> moi(static_cast<IResultat*>(this));
    // EResultatAnnulation derives from EResultat, so a handler for EResultat receives both. The
    // exception takes its own reference to the result, which outlives moi during unwinding.
    if (EstAnnulation())
        throw EResultatAnnulation(moi.get());
    throw EResultat(moi.get());
}

void TResultat::AjouterResultat(IResultat* AResultat)
{
    // Null is ignored, but duplicates are not filtered: adding a result twice lists it twice.
    if (AResultat)
        FResultats.append(IPtr<IResultat>(AResultat));
}

void TResultat::AjouterA(IResultat* AResultat)
{
    if (AResultat)
        AResultat->AjouterResultat(this);
}

void TResultat::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The count goes first because Deserialiser needs it to know how many objects follow.
    AFormatter->WriteLongInt(int32_t(FResultats.size()));
    for (const IPtr<IResultat>& r : std::as_const(FResultats))
        AFormatter->WriteObjet(r.get(), AFormat);
}

void TResultat::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // Stays 0 if the formatter leaves it untouched on a failed read, so the loop then reads no
    // children. A negative count has the same effect.
    int32_t n = 0;
    AFormatter->ReadLongInt(n);
    for (int32_t i = 0; i < n; ++i) {
        IPtr<IInterface> o;
        AFormatter->ReadObjet(AFormat, o);
        if (IPtr<IResultat> r = Query<IResultat>(o))
            AjouterResultat(r.get());
        else
            AbandonnerObjetLu(o); // not a result: nothing keeps it
    }
}

void TErreur_::AjouterDansResultat(IPtr<IResultat>& AResultat, const QString& AMessage)
{
    // AMessage serves only when a root has to be created; an existing root keeps its own message.
    if (!AResultat)
        AResultat = IPtr<IResultat>(New<TErreur>(AMessage));
    AResultat->AjouterResultat(this);
}

void TErreur::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // Children come before the message, and Deserialiser relies on that order.
    TResultat::Serialiser(AFormatter, AFormat);
    AFormatter->WriteString(FMessage);
}

void TErreur::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TResultat::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadString(FMessage);
}

IPtr<IResultat> NouvelleErreur(const QString& message)
{
    return IPtr<IResultat>(New<TErreur>(message));
}

IPtr<IResultat> NouvelleAnnulation(const QString& message)
{
    return IPtr<IResultat>(New<TErreurAnnulation>(message));
}

// --------------------------------------------------------------- exceptions

int32_t EExceptionSerialisable::QueryInterface(const TGUID& iid, void** obj)
{
    *obj = nullptr;
    // A counted reference, like any query's (a no-op while uncounted).
    if (ChercherInterfaces<IFSComplet, IAvecMetaInfoClasse>(this, iid, obj)) {
        _AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

int32_t EExceptionSerialisable::_Release()
{
    bool derniere = false;
    // The count is kept in a local because no member may be touched after the delete.
    const int32_t n = RetirerReference(derniere);
    if (derniere)
        delete this;
    return n;
}

void EExceptionSerialisable::Serialiser(IFormatter* AFormatter, TClasseFormat)
{
    // Only the message travels at this level; EResultat adds its tree after it.
    AFormatter->WriteString(Message());
}

void EExceptionSerialisable::Deserialiser(IFormatter* AFormatter, TClasseFormat)
{
    QString m;
    AFormatter->ReadString(m);
    SetMessage(m);
}

void EExceptionSerialisable::GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta)
{
    meta = DeclarerMetaInfoClasse(ClassType());
}

void EExceptionSerialisable::DeclarerInstanciateurException(const TClasse& classe, IMetaInfoClasse* meta)
{
    IPtr<IAvecConteneur> i(New<TInstanciateurExceptionSerialisable>(classe));
    meta->AjouterInterface(IInstanciateur::IID, i.get());
}

EResultat::EResultat(IResultat* AResultat) : FResultat(AResultat)
{
    // Without a result the message stays empty.
    if (FResultat)
        SetMessage(FResultat->GetMessage());
}

int32_t EResultat::QueryInterface(const TGUID& iid, void** obj)
{
    if (EExceptionSerialisable::QueryInterface(iid, obj) == S_OK)
        return S_OK;
    // Reached only after the base has failed to answer, which leaves *obj null for this second
    // search.
    if (ChercherInterfaces<IExceptionAvecResultat>(this, iid, obj)) {
        _AddRef();
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

void EResultat::AjouterResultatParent(IResultat* AResultat)
{
    if (!AResultat)
        return;
    // The carried tree must go under the new parent before FResultat is replaced; the other way
    // round the parent would become its own child. Carrying A and given B, the exception ends with
    // B holding A, and shows B's message.
    AResultat->AjouterResultat(FResultat.get());
    FResultat = AResultat;
    SetMessage(AResultat->GetMessage());
}

void EResultat::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    EExceptionSerialisable::Serialiser(AFormatter, AFormat);
    // A null result is passed on as well, so Deserialiser has one object entry to read in both
    // cases.
    AFormatter->WriteObjet(FResultat.get(), AFormat);
}

void EResultat::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    EExceptionSerialisable::Deserialiser(AFormatter, AFormat);
    IPtr<IInterface> o;
    AFormatter->ReadObjet(AFormat, o);
    FResultat = Query<IResultat>(o);
    // The message of the tree replaces the one just read; without a tree, the one just read stays.
    if (FResultat)
        SetMessage(FResultat->GetMessage());
    else
        AbandonnerObjetLu(o);
}

void EResultat::DeclarerInstanciateurEResultat(const TClasse& classe, IMetaInfoClasse* meta)
{
    IPtr<IAvecConteneur> i(New<TInstanciateurEResultat>(classe));
    meta->AjouterInterface(IInstanciateur::IID, i.get());
}

// -------------------------------------------------------------- registration

void RegisterCoreTypes()
{
    // Prepares the meta-information of the formats, results and exceptions ahead of their use.
    // ReadMetaInfo raises an error for a name it cannot find.
    TSingletonMetaInfo::GetMetaInfoClasse(TFSComplet::Classe());
    TSingletonMetaInfo::GetMetaInfoClasse(TFSTraceInfoInvocation::Classe());
    TSingletonMetaInfo::GetMetaInfoClasse(TFSElements::Classe());
    RegisterInvocationTypes();
    DeclarerMetaInfoClasse(EExceptionSerialisable::Classe());
    DeclarerMetaInfoClasse(EResultat::Classe());
    DeclarerMetaInfoClasse(EResultatAnnulation::Classe());
    DeclarerMetaInfoClasse(TErreur::Classe());
    DeclarerMetaInfoClasse(TErreurAnnulation::Classe());
}

} // namespace sorv
