/*
 * Builds the typed parameters of a serialisable object from the published properties of its class,
 * then reads, writes and traces them. AfterConstruction calls CreerParametres, which asks
 * DeclarerMetaInfoClasseSerializable for the class's entry; the first request attaches a list of
 * instantiators to that entry, and later objects of the class reuse it. List and parameters both
 * follow the order of the published properties, so a parameter's number is also its place in the
 * stream. Tracing goes through a companion made on first use and detached when the object is
 * destroyed.
 */
#include "net/orders/Serializable.h"

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TInstanciateurParametres, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TSerializable, TObjetSerialisable, nullptr, nullptr)

namespace {
const QString SMetaInfoIncomplete =
    QStringLiteral("Les méta-informations de nom \"%s\" sont incomplètes ou manquantes.");

class TTracableSerializable : public TCustomTracable {
    SORV_CLASSE(TTracableSerializable, TCustomTracable)

    explicit TTracableSerializable(TSerializable* AObjet) : FObjet(AObjet) {}
    // The object is going; a reference kept past it traces nothing.
    void Detacher() { FObjet = nullptr; }

    QString TracerEntete(TCustomTraceur* t) override { return FObjet ? FObjet->TracerEntete(t) : QString(); }
    QString TracerContenu(bool d, TCustomTraceur* t) override
    {
        return FObjet ? FObjet->TracerContenu(d, t) : QString();
    }
    QString Tracer(bool d, TCustomTraceur* t) override { return FObjet ? FObjet->Tracer(d, t) : QString(); }
    QString TracerResume() override { return FObjet ? FObjet->TracerResume() : QString(); }

private:
    // A plain pointer back to the owner, cleared by the owner's destructor; hence the null test in
    // the methods above, which then return an empty string.
    TSerializable* FObjet;
};

// The entry that leads to a property's parameter class.
IPtr<IMetaInfo> MetaInfoTypePropriete(const TDeclarationPropriete& P, QString& ANomType)
{
    // Without type information, P.Classe alone is enough to treat the property as an object; with
    // it, the kind must be tkClass too.
    const bool classe = P.Classe && (!P.Type || P.Type->Kind == TTypeKind::tkClass);
    if (classe) {
        ANomType = P.Classe->NomQ();
        // Climbs from the declared class to its ancestors and stops at the first entry that has a
        // parameter class, so a derived class can use the one of its nearest ancestor. Descendants
        // of TObjetSerialisable have their entry declared on the way; others are merely looked up.
        for (const TClasse* c = P.Classe; c; c = c->Parent) {
            IPtr<IMetaInfoClasse> m = c->HeriteDe(TObjetSerialisable::Classe())
                                          ? DeclarerMetaInfoClasse(*c)
                                          : TSingletonMetaInfo::GetMetaInfoClasse(c);
            if (Supports<IAvecClasseParametre>(m.get()))
                return IPtr<IMetaInfo>(m);
        }
        return {};
    }
    // With no type to name, the property's own name goes into the error raised by
    // DeclarerParametres.
    if (!P.Type) {
        ANomType = P.Nom;
        return {};
    }
    ANomType = P.Type->Nom;
    // Interface properties share one entry, whatever interface they declare.
    if (P.Type->Kind == TTypeKind::tkInterface)
        return TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("IINTERFACE"));
    return TSingletonMetaInfo::GetMetaInfoParNom(P.Type->Nom);
}
} // namespace

SORV_DEFINIR_CLASSE(TTracableSerializable, TCustomTracable, nullptr, nullptr)

// ------------------------------------------------------------ instantiators

void TInstanciateurParametres::Ajouter(const QString& ANom, IInstanciateurParametre* AInstanciateur)
{
    FPaires.push_back({ANom, IPtr<IInstanciateurParametre>(AInstanciateur)});
}

QString TInstanciateurParametres::Nom(int32_t AIndice)
{
    // Tested before the conversion to size_t, which would turn -1 into a huge index. With three
    // pairs, 0 to 2 pass.
    if (AIndice < 0 || AIndice >= Nombre())
        throw ERangeError(Format(QStringLiteral("Paramètre %d hors limites"), {AIndice}));
    return FPaires[std::size_t(AIndice)].Nom;
}

IPtr<ICustomParametre> TInstanciateurParametres::CreerParametre(int32_t AIndice)
{
    // Nom raises for an index out of range, so the access that follows needs no test of its own.
    const QString nom = Nom(AIndice);
    return FPaires[std::size_t(AIndice)].Instanciateur->CreerParametre(nom);
}

// ------------------------------------------------------------ serialisable

TSerializable::TSerializable(bool AAutoLiberation) : TObjetSerialisable(AAutoLiberation) {}

TSerializable::~TSerializable()
{
    // Detached before Free: a companion still held through ITracable must no longer reach this
    // object.
    if (FTracable) {
        static_cast<TTracableSerializable*>(FTracable)->Detacher();
        FTracable->Free();
    }
}

void TSerializable::AfterConstruction()
{
    // The base step runs on both paths. On failure it comes before Free, and the exception then
    // goes on, so the creator is not handed an object without its parameters.
    try {
        CreerParametres();
    } catch (...) {
        TObjetSerialisable::AfterConstruction();
        Free();
        throw;
    }
    TObjetSerialisable::AfterConstruction();
}

void TSerializable::CreerParametres()
{
    // Held while the parameters are made and taken again inside the next call, so the lock has to
    // allow nesting in one thread.
    VerrouMetaInfo verrou;
    IPtr<IMetaInfoClasse> meta = DeclarerMetaInfoClasseSerializable(ClassType());
    IPtr<IInstanciateurParametres> inst = Query<IInstanciateurParametres>(meta);
    // Emptied first, so a repeated call replaces the parameters instead of doubling them.
    FParametres.clear();
    if (!inst)
        return;
    for (int32_t i = 0; i < inst->Nombre(); ++i)
        FParametres.push_back(inst->CreerParametre(i));
}

IPtr<IMetaInfoClasse> TSerializable::DeclarerMetaInfoClasseSerializable(const TClasse& AClasse)
{
    VerrouMetaInfo verrou;
    IPtr<IMetaInfoClasse> meta = DeclarerMetaInfoClasse(AClasse);
    // Once the list is attached the entry is returned as it is, and the properties are not walked
    // again.
    if (Supports<IInstanciateurParametres>(meta.get()))
        return meta;
    // The list is attached only once complete: a class with a property that
    // has no parameter class raises at every construction.
    IPtr<TInstanciateurParametres> liste(New<TInstanciateurParametres>());
    DeclarerClassesParametres();
    DeclarerParametres(AClasse, liste.get());
    meta->AjouterInterface(IInstanciateurParametres::IID, liste.get());
    return meta;
}

void TSerializable::DeclarerClassesParametres()
{
    static bool fait = false;
    if (fait)
        return;
    DeclarerMetaInfoParametres();
    // Set after the declaration returns: if that raises, the next call tries again.
    fait = true;
}

void TSerializable::DeclarerParametres(const TClasse& AClasse, TInstanciateurParametres* AListe)
{
    // Goes from the property's type to its entry, from there to its parameter class, and from that
    // to the instantiator. The test on inst is where a missing link is reported, with the type's
    // name.
    for (const TDeclarationPropriete& p : ProprietesPubliees(AClasse)) {
        QString nomType;
        IPtr<IMetaInfo> type = MetaInfoTypePropriete(p, nomType);
        IPtr<IAvecClasseParametre> avec = Query<IAvecClasseParametre>(type);
        IMetaInfoClasse* classe = avec ? avec->GetClasseParametre() : nullptr;
        IPtr<IInstanciateurParametre> inst = Query<IInstanciateurParametre>(classe);
        if (!inst)
            throw Exception(Format(SMetaInfoIncomplete, {nomType}));
        AListe->Ajouter(p.Nom, inst.get());
    }
}

bool TSerializable::GetInterfaceEx(const TGUID& iid, void** obj)
{
    // Handed to the companion, which is created at this point if the object has not been traced
    // yet.
    if (iid == ITracable::IID)
        return Tracable()->GetInterfaceEx(iid, obj);
    return inherited::GetInterfaceEx(iid, obj);
}

void TSerializable::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The base part comes first, then the parameters by number. The loop writes neither count nor
    // names, so the reading side must have the same properties in the same order.
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    for (const IPtr<ICustomParametre>& p : FParametres)
        AFormat->Serialiser(p.get(), AFormatter);
}

void TSerializable::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    for (const IPtr<ICustomParametre>& p : FParametres)
        AFormat->Deserialiser(p.get(), AFormatter);
}

TCustomParametre* TSerializable::Parametre(int32_t ANumero) const
{
    if (ANumero < 0 || ANumero >= NombreParametres())
        throw ERangeError(Format(QStringLiteral("Paramètre %d hors limites"), {ANumero}));
    return FParametres[std::size_t(ANumero)]->GetObjetParametre();
}

namespace {
template <class P>
P* ParametreDe(TCustomParametre* p)
{
    // A null parameter and one of another type both end in EInvalidCast.
    auto* r = dynamic_cast<P*>(p);
    if (!r)
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    return r;
}
} // namespace

QString TSerializable::GetParametreString(int32_t ANumero) const
{
    // Two checks apply to these accessors: Parametre raises ERangeError for a wrong number,
    // ParametreDe raises EInvalidCast for a wrong type.
    return ParametreDe<TParametreString>(Parametre(ANumero))->GetValeur();
}

void TSerializable::SetParametreString(int32_t ANumero, const QString& AValeur)
{
    ParametreDe<TParametreString>(Parametre(ANumero))->SetValeur(AValeur);
}

IPtr<IInterface> TSerializable::GetParametreInterface(int32_t ANumero) const
{
    return ParametreDe<TParametreInterface>(Parametre(ANumero))->GetValeur();
}

void TSerializable::SetParametreInterface(int32_t ANumero, IInterface* AValeur)
{
    ParametreDe<TParametreInterface>(Parametre(ANumero))->SetValeur(IPtr<IInterface>(AValeur));
}

// ------------------------------------------------------------------ trace

TCustomTracable* TSerializable::Tracable()
{
    if (!FTracable)
        FTracable = New<TTracableSerializable>(this);
    return FTracable;
}

bool TSerializable::GetAvecTrace() { return Tracable()->GetAvecTrace(); }
void TSerializable::SetAvecTrace(bool AValeur) { Tracable()->SetAvecTrace(AValeur); }

QString TSerializable::TracerEntete(TCustomTraceur*) { return {}; }

QString TSerializable::TracerContenu(bool, TCustomTraceur* ATraceur)
{
    if (!GetAvecTrace())
        return {};
    QString r;
    // Parameters that do not answer ITracable are skipped; the others are traced in detail
    // whatever the first argument says.
    for (const IPtr<ICustomParametre>& p : FParametres)
        if (IPtr<ITracable> t = Query<ITracable>(p))
            r += t->Tracer(true, ATraceur);
    return r;
}

QString TSerializable::Tracer(bool ADetaille, TCustomTraceur* ATraceur)
{
    if (!GetAvecTrace())
        return {};
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    QString r = t->TracerDebutParagraphe(QStringLiteral("classe"), ClassName());
    // Header and content sit one level deeper than the paragraph marks: from 2 the indentation
    // goes to 3, then back to 2 before the closing mark.
    t->SetIndentation(t->Indentation() + 1);
    r += TracerEntete(t);
    r += TracerContenu(ADetaille, t);
    t->SetIndentation(t->Indentation() - 1);
    r += t->TracerFinParagraphe(QStringLiteral("classe"));
    return r;
}

QString TSerializable::TracerResume()
{
    if (!GetAvecTrace())
        return {};
    return Tracer(false, nullptr);
}

} // namespace sorv
