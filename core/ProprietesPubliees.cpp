/*
 * Keeps the property declarations of classes in one registry and builds lists of property
 * descriptions from it. DeclarerProprietesPubliees fills the registry; a TListeProprietesPubliees
 * then turns the declarations of a class and its ancestors into elements made by the element
 * class's factory. A class must be declared before its list is built, as the list is not updated
 * afterwards.
 */
#include "core/ProprietesPubliees.h"

#include <QHash>
#include <QLocale>

namespace sorv {

namespace {
TObject* FabriquePropriete(bool) { return New<TProprietePubliee>(); }

QHash<const TClasse*, std::vector<TDeclarationPropriete>>& Declarations()
{
    // A local static is ready at its first use, even when a declaration runs during the
    // initialisation of another file's globals.
    static QHash<const TClasse*, std::vector<TDeclarationPropriete>> d;
    return d;
}
} // namespace

SORV_DEFINIR_CLASSE(TProprietePubliee, TObjetInterfacable, &FabriquePropriete, nullptr)
SORV_DEFINIR_CLASSE(TListeProprietesPubliees, TObject, nullptr, nullptr)

void DeclarerProprietesPubliees(const TClasse& AClasse, std::vector<TDeclarationPropriete> AProprietes)
{
    Declarations()[&AClasse] = std::move(AProprietes);
}

std::vector<TDeclarationPropriete> ProprietesPubliees(const TClasse& AClasse)
{
    std::vector<TDeclarationPropriete> r;
    // Ancestors come first, so a derived class's properties follow the inherited ones.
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
    NomDuType = QLocale().toUpper(ANomDuType);
    Type = AType;
    ClassePropriete = AClasse;
    EstStockee = AEstStockee;
}

void TProprietePubliee::CreerDepuisPropriete(const TClasse* AClasseParente, const TDeclarationPropriete& P)
{
    // A class counts when no type is given or the type is itself tkClass; with a tkInteger type,
    // P.Classe is ignored and the type's kind and name are used.
    const bool classe = P.Classe && (!P.Type || P.Type->Kind == TTypeKind::tkClass);
    const TTypeKind kind = classe ? TTypeKind::tkClass : (P.Type ? P.Type->Kind : TTypeKind::tkUnknown);
    const QString nom = classe ? P.Classe->NomQ() : (P.Type ? P.Type->Nom : QString());
    CreerDepuisValeurs(AClasseParente, P.Nom, nom, kind, classe ? P.Classe : &TObject::Classe(), P.Stockee);
}

TListeProprietesPubliees::TListeProprietesPubliees(const TClasse* AClasseParente, const TClasse* AClasseElements)
    : FClasseParente(AClasseParente), FClasseElements(AClasseElements ? AClasseElements : &TProprietePubliee::Classe())
{
    // CreerElement calls this factory and casts its result without a check, so both conditions
    // must hold before the first element is made.
    if (!FClasseElements->HeriteDe(TProprietePubliee::Classe()) || !FClasseElements->Fabrique)
        throw Exception(QStringLiteral("Classe d'élément invalide : %1").arg(FClasseElements->NomQ()));
    if (!AClasseParente)
        return;
    try {
        int32_t position = 0;
        for (const TDeclarationPropriete& p : ProprietesPubliees(*AClasseParente)) {
            // Blank elements fill gaps in the numbering: with Numero 0 then 3, positions 1 and 2
            // are blank. A number below the current position is appended without a gap.
            while (position < p.Numero) {
                AjouterProprieteVide();
                ++position;
            }
            TProprietePubliee* e = CreerElement();
            FElements.push_back(e);
            e->CreerDepuisPropriete(AClasseParente, p);
            ++position;
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the elements are freed here.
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
