/*
 * Implements what the arrays share whatever their element type: settings, ownership of the
 * comparison parameter, streaming, tracing and type metadata. Serialiser and Deserialiser walk the
 * same sequence of fields and leave each element to virtual methods of the concrete array. The
 * comparison parameter is owned only when it was read from a stream or copied from an owned one,
 * and every replacement goes through SetParamComparaison. GetMetaInfoClasse links the entry of an
 * array class with that of its element type, in both directions where the latter allows it.
 */
#include "core/params/TableauSerialisable.h"

#include "core/object/BinaryFormatter.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TCustomArray, TObjetSerialisable, nullptr, &TCustomArray::DeclarerInstanciateurArray)

namespace {
TObject* FabriqueArrayOfString(bool)
{
    // Starts without storage; the first insertion allocates 100 slots.
    return New<TArrayOfString>(0, 100);
}
} // namespace

SORV_DEFINIR_CLASSE(TArrayOfString, TCustomArray, &FabriqueArrayOfString, nullptr)

TCustomArray::TCustomArray(int32_t ATaille, int32_t AIncrement)
    : TObjetSerialisable(false), IncrementTaille(AIncrement)
{
    (void)ATaille;
}

TCustomArray::~TCustomArray()
{
    // Frees the parameter if this array owns it and leaves a caller's parameter alone.
    SetParamComparaison(nullptr);
}

void TCustomArray::SetParamComparaison(TObject* AParam)
{
    // Passing the pointer already held does not free it, but ownership still ends below. Code that
    // wants the array to own the object must therefore set FParamComparaisonPossede after this
    // call, as Assign and Deserialiser do.
    if (FParamComparaisonPossede && FParamComparaison != AParam)
        LibererObjet(FParamComparaison);
    FParamComparaison = AParam;
    FParamComparaisonPossede = false;
}

TObject* TCustomArray::CopierParametre(TObject* AParam)
{
    // An owned parameter was read from a stream: writing it and reading it
    // back gives an object of the same class and content.
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteObject(AParam, TFSComplet::Format());
    // Writing left the stream at its end, so it is rewound before reading back.
    f->GetFlux()->SetPosition(0);
    return f->ReadObject(TFSComplet::Format());
}

void TCustomArray::Assign(TCustomArray* ASource)
{
    // Copies settings only; elements are the business of the descendant's override.
    if (!ASource || ASource == this)
        return;
    IncrementTaille = ASource->IncrementTaille;
    LibererElements = ASource->LibererElements;
    Trie = ASource->Trie;
    ModeComparaison = ASource->ModeComparaison;
    if (ASource->FParamComparaisonPossede && ASource->FParamComparaison) {
        // The source frees the parameter it owns: the copy owns a copy.
        TObject* copie = CopierParametre(ASource->FParamComparaison);
        // The copy is complete before the old parameter is released, so a failure while copying
        // leaves the old one in place.
        SetParamComparaison(copie);
        FParamComparaisonPossede = copie != nullptr;
    } else {
        SetParamComparaison(ASource->FParamComparaison);
    }
    ToujoursTrie = ASource->ToujoursTrie;
    DoublonsAutorises = ASource->DoublonsAutorises;
    FAvecTrace = ASource->FAvecTrace;
}

void TCustomArray::Serialiser(IFormatter* AFormateur, TClasseFormat AFormat)
{
    // The order of these writes is the stream format: Deserialiser reads the same fields in the
    // same order, so a change here needs its twin there.
    AFormateur->WriteLongInt(GetTaille());
    AFormateur->WriteLongInt(IncrementTaille);
    AFormateur->WriteBoolean(LibererElements);
    AFormateur->WriteBoolean(Trie);
    AFormateur->WriteLongInt(ModeComparaison);
    AFormateur->WriteObject(FParamComparaison, AFormat);
    AFormateur->WriteBoolean(ToujoursTrie);
    AFormateur->WriteBoolean(DoublonsAutorises);
    AFormateur->WriteBoolean(FAvecTrace);
    const int32_t n = GetNombre();
    AFormateur->WriteLongInt(n);
    for (int32_t i = 0; i < n; ++i)
        SerialiserElement(i, AFormateur, AFormat);
}

void TCustomArray::Deserialiser(IFormatter* AFormateur, TClasseFormat AFormat)
{
    // Old elements go first, while LibererElements still holds the value they were stored under;
    // the stream overwrites it a few lines below.
    SetNombre(0);
    // The growth step is read into a local and reaches IncrementTaille only once the checks have
    // passed.
    int32_t taille = 0, nombre = 0, increment = IncrementTaille;
    AFormateur->ReadLongInt(taille);
    AFormateur->ReadLongInt(increment);
    AFormateur->ReadBoolean(LibererElements);
    AFormateur->ReadBoolean(Trie);
    AFormateur->ReadLongInt(ModeComparaison);
    // What the reader creates belongs to this array.
    TObject* param = AFormateur->ReadObject(AFormat);
    SetParamComparaison(param);
    FParamComparaisonPossede = param != nullptr;
    AFormateur->ReadBoolean(ToujoursTrie);
    AFormateur->ReadBoolean(DoublonsAutorises);
    AFormateur->ReadBoolean(FAvecTrace);
    AFormateur->ReadLongInt(nombre);
    // Bounded before anything is allocated: every element takes at least
    // one byte of what is left.
    TStream* flux = AFormateur->GetFlux();
    // The growth step too: the next insertion would allocate that many.
    if (nombre < 0 || nombre > TBinaryFormatter::TailleMaximale || (flux && nombre > flux->Restant()) ||
        taille < 0 || (taille > nombre && taille > CapaciteMaximaleLue) || increment > CapaciteMaximaleLue)
        throw EReadError(SReadError);
    IncrementTaille = increment;
    // The stream may give a capacity below the count: 50 for 80 elements reserves 80.
    SetTaille(std::max(taille, nombre));
    // Counted before they are read, so elements loaded ahead of a read error are still released
    // with the array.
    SetNombre(nombre);
    for (int32_t i = 0; i < nombre; ++i)
        DeserialiserElement(i, AFormateur, AFormat);
}

QString TCustomArray::Tracer(bool ADetaille, TCustomTraceur* ATraceur)
{
    if (!FAvecTrace)
        return {};
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    auto booleen = [](bool b) { return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    // The depth is kept in the tracer, not here, so each entrer needs its sortir or later output
    // stays shifted.
    auto entrer = [t] { t->SetIndentation(t->Indentation() + 1); };
    auto sortir = [t] { t->SetIndentation(t->Indentation() - 1); };
    QString r = t->TracerDebutParagraphe(QStringLiteral("Tableau"), ClassName());
    entrer();
    r += t->TracerAttribut(QStringLiteral("NombreElements"), QString::number(GetNombre()));
    r += t->TracerAttribut(QStringLiteral("Taille"), QString::number(GetTaille()));
    r += t->TracerAttribut(QStringLiteral("IncrementTaille"), QString::number(IncrementTaille));
    r += t->TracerAttribut(QStringLiteral("LibererElements"), booleen(LibererElements));
    r += t->TracerAttribut(QStringLiteral("Trie"), booleen(Trie));
    r += t->TracerAttribut(QStringLiteral("ModeComparaison"), QString::number(ModeComparaison));
    r += t->TracerAttribut(QStringLiteral("ToujoursTrie"), booleen(ToujoursTrie));
    r += t->TracerAttribut(QStringLiteral("DoublonsAutorises"), booleen(DoublonsAutorises));
    r += t->TracerDebutParagraphe(QStringLiteral("ParamComparaison"), QString());
    entrer();
    // The tracer resolved above is passed on, so nested text gets the current indentation.
    r += TMethodesObject::Tracer(FParamComparaison, ADetaille, t);
    sortir();
    r += t->TracerFinParagraphe(QStringLiteral("ParamComparaison"));
    r += t->TracerDebutParagraphe(QStringLiteral("Elements"), QString());
    entrer();
    for (int32_t i = 0; i < GetNombre(); ++i) {
        r += t->TracerDebutParagraphe(QStringLiteral("Element"), QString::number(i));
        entrer();
        QString e;
        TracerElement(i, ADetaille, e, t);
        r += e;
        sortir();
        r += t->TracerFinParagraphe(QStringLiteral("Element"));
    }
    sortir();
    r += t->TracerFinParagraphe(QStringLiteral("Elements"));
    sortir();
    r += t->TracerFinParagraphe(QStringLiteral("Tableau"));
    return r;
}

// --------------------------------------------------------- meta-information

namespace {
// Adds only the IInstanciateurArray identity to the inherited instantiator, so that a query can
// tell an array class apart.
class TInstanciateurArray : public TInstanciateurObjetSerialisable, public virtual IInstanciateurArray {
    SORV_CLASSE(TInstanciateurArray, TInstanciateurObjetSerialisable)
    SORV_INTERFACES(IInstanciateurArray)
    using TInstanciateurObjetSerialisable::TInstanciateurObjetSerialisable;
};

// Link from the array entry to its element entry; it holds a counted reference, dropped in
// BeforeDestruction.
class TAvecMetaInfoTypeElements : public TObjetInterfacable, public virtual IAvecMetaInfoTypeElements {
    SORV_CLASSE(TAvecMetaInfoTypeElements, TObjetInterfacable)
    SORV_INTERFACES(IAvecMetaInfoTypeElements)
    explicit TAvecMetaInfoTypeElements(IMetaInfo* m) : TObjetInterfacable(true), FMeta(m) {}
    IPtr<IMetaInfo> GetMetaInfoTypeElements() override { return FMeta; }

protected:
    void BeforeDestruction() override { FMeta = nullptr; }

private:
    IPtr<IMetaInfo> FMeta;
};

// Link back from the element entry to the array entry. The pointer is uncounted because the
// forward link already counts the element entry, and counting both ways would make a cycle that
// keeps the two alive.
class TAvecClasseArray : public TObjetInterfacable, public virtual IAvecClasseArray {
    SORV_CLASSE(TAvecClasseArray, TObjetInterfacable)
    SORV_INTERFACES(IAvecClasseArray)
    explicit TAvecClasseArray(IMetaInfoClasse* c) : TObjetInterfacable(true), FClasse(c) {}
    IMetaInfoClasse* GetClasseArray() override { return FClasse; }

private:
    IMetaInfoClasse* FClasse;
};
} // namespace

SORV_DEFINIR_CLASSE(TInstanciateurArray, TInstanciateurObjetSerialisable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAvecMetaInfoTypeElements, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAvecClasseArray, TObjetInterfacable, nullptr, nullptr)

void TCustomArray::DeclarerInstanciateurArray(const TClasse& classe, IMetaInfoClasse* meta)
{
    // Two separate instances are registered, one under each interface id.
    IPtr<IAvecConteneur> a(New<TInstanciateurArray>(classe));
    meta->AjouterInterface(IInstanciateur::IID, a.get());
    IPtr<IAvecConteneur> b(New<TInstanciateurArray>(classe));
    meta->AjouterInterface(IInstanciateurArray::IID, b.get());
}

void TCustomArray::GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta)
{
    VerrouMetaInfo verrou;
    meta = DeclarerMetaInfoClasse(ClassType());
    // The forward link marks the work as done, so later calls stop here. The guard above lives
    // until the return and so covers both this test and the additions.
    if (Supports<IAvecMetaInfoTypeElements>(meta.get()))
        return;
    IPtr<IMetaInfo> elements;
    MetaInfoTypeElements(elements);
    // Without an element entry no link is made, and the next call tries again.
    if (!elements)
        return;
    IPtr<IAvecConteneur> lien(New<TAvecMetaInfoTypeElements>(elements.get()));
    meta->AjouterInterface(IAvecMetaInfoTypeElements::IID, lien.get());
    // The first array class linked to an element type stays: a second array class over the same
    // type gets its forward link but does not replace this one. An entry that is not extensible
    // gets no link back.
    if (!Supports<IAvecClasseArray>(elements.get()))
        if (IPtr<IInterfaceExtensible> ext = Query<IInterfaceExtensible>(elements)) {
            IPtr<IAvecConteneur> retour(New<TAvecClasseArray>(meta.get()));
            ext->AjouterInterface(IAvecClasseArray::IID, retour.get());
        }
}

TCustomArray* TArrayOfString::Cloner()
{
    auto* c = New<TArrayOfString>(0, 100);
    c->TCustomArray::Assign(this);
    return c;
}

} // namespace sorv
