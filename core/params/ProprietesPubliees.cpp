/*
 * Keeps a process-wide table of the properties declared for a class and turns it into lists of
 * property objects. DeclarerProprietesPubliees fills the table, ProprietesPubliees joins a class's
 * entries to its ancestors', and TListeProprietesPubliees builds an object for each entry, with
 * empty ones where declared numbers leave gaps. Declarations must come before the lists that need
 * them, since a list reads the table once, in its constructor. For tracing, a property and the
 * delegate it creates on demand point at each other, and the delegate holds the trace flag.
 */
#include "core/params/ProprietesPubliees.h"

#include <QHash>
#include <QLocale>

namespace sorv {

namespace {
TObject* FabriquePropriete(bool) { return New<TProprietePubliee>(); }

// Serves ITracable for a property: the flag is its own, the trace
// operations are the property's.
class TTracablePropriete : public TCustomTracable {
    SORV_CLASSE(TTracablePropriete, TCustomTracable)

    explicit TTracablePropriete(TProprietePubliee* APropriete) : FPropriete(APropriete) {}
    // The property is going; a reference kept past it traces nothing.
    void Detacher() { FPropriete = nullptr; }

    QString TracerEntete(TCustomTraceur* t) override { return FPropriete ? FPropriete->TracerEntete(t) : QString(); }
    QString TracerContenu(bool d, TCustomTraceur* t) override
    {
        return FPropriete ? FPropriete->TracerContenu(d, t) : QString();
    }
    QString Tracer(bool d, TCustomTraceur* t) override { return FPropriete ? FPropriete->Tracer(d, t) : QString(); }
    QString TracerResume() override { return FPropriete ? FPropriete->TracerResume() : QString(); }

private:
    TProprietePubliee* FPropriete;
};

// Never destroyed: settings are still saved through them at exit.
QHash<const TClasse*, std::vector<TDeclarationPropriete>>& Declarations()
{
    // The key is the address of the class token, so lookups must use the very token that was
    // declared, not one with an equal name.
    static auto* d = new QHash<const TClasse*, std::vector<TDeclarationPropriete>>;
    return *d;
}
} // namespace

SORV_DEFINIR_CLASSE(TProprietePubliee, TObjetInterfacable, &FabriquePropriete, nullptr)
SORV_DEFINIR_CLASSE(TListeProprietesPubliees, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TTracablePropriete, TCustomTracable, nullptr, nullptr)

void DeclarerProprietesPubliees(const TClasse& AClasse, std::vector<TDeclarationPropriete> AProprietes)
{
    // A second declaration for the same class replaces the first instead of adding to it.
    Declarations()[&AClasse] = std::move(AProprietes);
}

std::vector<TDeclarationPropriete> ProprietesPubliees(const TClasse& AClasse)
{
    std::vector<TDeclarationPropriete> r;
    // The recursion puts the root's properties first: with two on the parent and one here, this
    // class's own lands at index 2. A class that declared nothing adds nothing.
    if (AClasse.Parent)
        r = ProprietesPubliees(*AClasse.Parent);
    const auto it = Declarations().constFind(&AClasse);
    if (it != Declarations().constEnd())
        r.insert(r.end(), it->begin(), it->end());
    return r;
}

void TProprietePubliee::CreerDepuisValeurs(const TClasse* AClasseParente, const QString& ALibelle,
                                           const QString& ANomDuType, TTypeKind AType, const TClasse* AClasse,
                                           bool AEstStockee)
{
    ClasseParente = AClasseParente;
    Libelle = ALibelle;
    // Upper-cased by the rules of the default locale, while Libelle keeps its case.
    NomDuType = QLocale().toUpper(ANomDuType);
    Type = AType;
    ClassePropriete = AClasse;
    EstStockee = AEstStockee;
}

void TProprietePubliee::CreerDepuisPropriete(const TClasse* AClasseParente, const TDeclarationPropriete& P)
{
    // P.Classe counts only if Type is null or itself of the class kind. With a Type of another
    // kind it is ignored and TObject's token is stored instead; with neither, the kind is
    // tkUnknown and the type name empty.
    const bool classe = P.Classe && (!P.Type || P.Type->Kind == TTypeKind::tkClass);
    const TTypeKind kind = classe ? TTypeKind::tkClass : (P.Type ? P.Type->Kind : TTypeKind::tkUnknown);
    const QString nom = classe ? P.Classe->NomQ() : (P.Type ? P.Type->Nom : QString());
    CreerDepuisValeurs(AClasseParente, P.Nom, nom, kind, classe ? P.Classe : &TObject::Classe(), P.Stockee);
}

TProprietePubliee::~TProprietePubliee()
{
    if (FTracable) {
        // Detached before the release: a delegate still referenced elsewhere would otherwise call
        // into a destroyed property.
        static_cast<TTracablePropriete*>(FTracable)->Detacher();
        FTracable->Free();
    }
}

TCustomTracable* TProprietePubliee::Tracable()
{
    // GetAvecTrace and SetAvecTrace come through here, so even reading the flag creates the
    // delegate.
    if (!FTracable)
        FTracable = New<TTracablePropriete>(this);
    return FTracable;
}

bool TProprietePubliee::GetInterfaceEx(const TGUID& iid, void** obj)
{
    if (iid == ITracable::IID)
        return Tracable()->GetInterfaceEx(iid, obj);
    return inherited::GetInterfaceEx(iid, obj);
}

bool TProprietePubliee::GetAvecTrace() { return Tracable()->GetAvecTrace(); }
void TProprietePubliee::SetAvecTrace(bool AValeur) { Tracable()->SetAvecTrace(AValeur); }

QString TProprietePubliee::TracerEntete(TCustomTraceur* ATraceur)
{
    if (!GetAvecTrace())
        return {};
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    QString r = t->TracerAttribut(QStringLiteral("Libelle"), Libelle);
    r += t->TracerAttribut(QStringLiteral("NomDuType"), NomDuType);
    r += t->TracerAttribut(QStringLiteral("Type"), NomGenreType(Type));
    // For other kinds ClassePropriete is only the TObject token put there by CreerDepuisPropriete,
    // so it is left out of the trace.
    if (Type == TTypeKind::tkClass && ClassePropriete)
        r += t->TracerAttribut(QStringLiteral("Classe"), ClassePropriete->NomQ());
    return r;
}

QString TProprietePubliee::TracerContenu(bool, TCustomTraceur*) { return {}; }

QString TProprietePubliee::Tracer(bool ADetaille, TCustomTraceur* ATraceur)
{
    // The delegate stands in as the traced object because the property does not implement
    // ITracable itself.
    return TracerParagrapheClasse(*Tracable(), ClassName(), ADetaille, ATraceur);
}

QString TProprietePubliee::TracerResume()
{
    if (!GetAvecTrace())
        return {};
    return Tracer(false, nullptr);
}

TListeProprietesPubliees::TListeProprietesPubliees(const TClasse* AClasseParente, const TClasse* AClasseElements)
    : FClasseParente(AClasseParente), FClasseElements(AClasseElements ? AClasseElements : &TProprietePubliee::Classe())
{
    // CreerElement calls the factory and casts its result without a check, so both the descent and
    // the factory are required here.
    if (!FClasseElements->HeriteDe(TProprietePubliee::Classe()) || !FClasseElements->Fabrique)
        throw Exception(QStringLiteral("Classe d'élément invalide : %1").arg(FClasseElements->NomQ()));
    if (!AClasseParente)
        return;
    try {
        int32_t position = 0;
        for (const TDeclarationPropriete& p : ProprietesPubliees(*AClasseParente)) {
            // Pads so that a numbered property lands at the index equal to its number: with
            // numbers 0 and 3, empty entries take 1 and 2. INT_MIN, or a number already passed,
            // adds no padding and the property simply comes next.
            while (position < p.Numero) {
                AjouterProprieteVide();
                ++position;
            }
            TProprietePubliee* e = CreerElement();
            // Stored before it is filled, so the handler below frees it if filling throws.
            FElements.push_back(e);
            e->CreerDepuisPropriete(AClasseParente, p);
            ++position;
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the elements made so far are
        // freed here.
        for (TProprietePubliee* e : FElements)
            e->Free();
        throw;
    }
}

TListeProprietesPubliees::~TListeProprietesPubliees()
{
    for (TProprietePubliee* e : FElements)
        e->Free();
}

TProprietePubliee* TListeProprietesPubliees::CreerElement() const
{
    return static_cast<TProprietePubliee*>(FClasseElements->Fabrique(false));
}

int32_t TListeProprietesPubliees::AjouterProprieteVide()
{
    TProprietePubliee* e = CreerElement();
    FElements.push_back(e);
    e->CreerDepuisValeurs(FClasseParente, QString(), QString(), TTypeKind::tkUnknown, &TObject::Classe(), false);
    return int32_t(FElements.size()) - 1;
}

} // namespace sorv
