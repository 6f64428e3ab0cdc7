/*
 * Keeps the tree of display objects in which a group holds tabs and a tab holds displays, each
 * level in a collection that remembers its current object. An object finds its parent through the
 * owner of its collection, so colours, root and activation all depend on that link. Activation
 * asks the whole chain for permission first and then changes the current objects from the top
 * down. A separate update pass refreshes labels and visibility from handlers and reports what
 * changed, without running activation handlers. Collections own their objects and release them
 * when destroyed.
 */
#include "ui/display/ObjetAffichage.h"

#include "ui/colour/CouleursSysteme.h"

#include <QPainter>

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TObjetAffichage, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGroupeDeTravail, TObjetAffichage, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TOnglet, TObjetAffichage, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAffichage, TObjetAffichage, nullptr, nullptr)

// ---- TObjetAffichage

TObjetAffichage::TObjetAffichage(const QString& AID) : TObjetInterfacable(false), FID(AID) {}

TObjetAffichage::TObjetAffichage(TCollectionAffichage* ACollection, const QString& AID) : TObjetAffichage(AID)
{
    // Ajouter may refuse, for instance on a duplicate ID, and the result is not passed on;
    // Collection() is then still null and the object stays with its creator.
    if (ACollection)
        ACollection->Ajouter(this);
}

TObjetAffichage::~TObjetAffichage() = default;

void TObjetAffichage::SetEnfants(std::unique_ptr<TCollectionAffichage> AEnfants)
{
    // Any earlier collection is destroyed here, and its objects are released with it.
    FEnfants = std::move(AEnfants);
}

// A null argument keeps the earlier reference, so one label can be changed without repeating the
// others.
void TObjetAffichage::SetLibelles(TRefLibelle ALibelle, TRefLibelle ALibelleCourt, TRefLibelle AAide)
{
    if (ALibelle)
        FRefLibelle = ALibelle;
    if (ALibelleCourt)
        FRefLibelleCourt = ALibelleCourt;
    if (AAide)
        FRefAide = AAide;
    RechargerLibelles();
}

// Copies the texts out of the references again. Needed after the referenced strings change, since
// the object keeps its own copies; a label without a reference keeps its text.
void TObjetAffichage::RechargerLibelles()
{
    if (FRefLibelle)
        FLibelle = *FRefLibelle;
    if (FRefLibelleCourt)
        FLibelleCourt = *FRefLibelleCourt;
    if (FRefAide)
        FAide = *FRefAide;
}

TColor TObjetAffichage::CouleurDegrade() const { return clBtnFace; }
TColor TObjetAffichage::CouleurSelection() const { return clHighlight; }
TColor TObjetAffichage::CouleurMenu() const { return 0; }

int TObjetAffichage::RangDansCollection() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

int TObjetAffichage::RangVisible() const
{
    if (!FCollection)
        return -1;
    // Index minus the hidden objects before it: with the second of three hidden, the third has
    // index 2 and visible rank 1. A hidden object also gets a number, the one a visible object in
    // its place would have.
    const int rang = RangDansCollection();
    int invisibles = 0;
    for (int i = 0; i < rang; ++i)
        if (!FCollection->GetItemFromIndex(i)->Visible())
            ++invisibles;
    return rang - invisibles;
}

bool TObjetAffichage::EstCourant() const
{
    return FCollection && FCollection->ObjetAffichageCourant() == this;
}

TObjetAffichage* TObjetAffichage::Parent() const
{
    return FCollection ? FCollection->ObjetProprietaire() : nullptr;
}

TObjetAffichage* TObjetAffichage::Racine()
{
    TObjetAffichage* o = this;
    // Climbs until an object has no collection or its collection has no owner. The ownership chain
    // must not form a loop, or this would not end.
    while (TObjetAffichage* p = o->Parent())
        o = p;
    return o;
}

namespace {

// The current descendants of AObjet, the nearest first.
std::vector<TObjetAffichage*> DescendantsCourants(TObjetAffichage* AObjet)
{
    std::vector<TObjetAffichage*> r;
    for (TObjetAffichage* o = AObjet; o && o->Enfants();) {
        o = o->Enfants()->ObjetAffichageCourant();
        // Ends at a level without a current object; the search for a repeat stops the walk if the
        // tree ever leads back to itself.
        if (!o || std::find(r.begin(), r.end(), o) != r.end())
            break;
        r.push_back(o);
    }
    return r;
}

} // namespace

bool TObjetAffichage::Activer(bool AAvecParents, uint8_t AParametre)
{
    // The chain: deepest current descendant first, then the object, then
    // (when asked) its parents up to the root.
    std::vector<TObjetAffichage*> chaine = DescendantsCourants(this);
    std::reverse(chaine.begin(), chaine.end());
    chaine.push_back(this);
    if (AAvecParents)
        for (TObjetAffichage* p = Parent(); p; p = p->Parent())
            chaine.push_back(p);

    // Read backwards, the chain runs from the highest parent down to the deepest descendant. All
    // permissions are asked before anything changes, so a refusal leaves every current object as
    // it was. The chain holds plain pointers, so handlers must not free its objects.
    for (auto it = chaine.rbegin(); it != chaine.rend(); ++it)
        if ((*it)->OnAvantActivation) {
            bool autorise = true;
            (*it)->OnAvantActivation(*it, AParametre, autorise);
            if (!autorise)
                return false;
        }

    for (auto it = chaine.rbegin(); it != chaine.rend(); ++it) {
        TObjetAffichage* o = *it;
        TCollectionAffichage* c = o->FCollection;
        // An object outside any collection, such as a root, has no current state to set and gets
        // no activation event.
        if (!c)
            continue;
        if (TObjetAffichage* courant = c->ObjetAffichageCourant()) {
            // The object being left and its current descendants are told, nearest first. This also
            // happens when it is the one being activated: an object already current gets
            // OnDesactivation and then OnActivation.
            std::vector<TObjetAffichage*> quittes{courant};
            for (TObjetAffichage* d : DescendantsCourants(courant))
                quittes.push_back(d);
            for (TObjetAffichage* q : quittes)
                if (q->OnDesactivation)
                    q->OnDesactivation(q, AParametre);
        }
        // Set before the handler runs, so OnActivation already sees the new current object. Its
        // last argument is true just for the object Activer was called on.
        c->SetObjetAffichageCourant(o);
        if (o->OnActivation)
            o->OnActivation(o, AParametre, o == this);
    }
    return true;
}

TObjetAffichage* TObjetAffichage::ChercherRemplacant(TObjetAffichage* AObjet, bool ASansParent)
{
    if (!AObjet)
        return nullptr;
    auto memeCollection = [AObjet]() -> TObjetAffichage* {
        TCollectionAffichage* c = AObjet->Collection();
        if (!c)
            return nullptr;
        // Takes the first usable sibling from the start of the collection, not the nearest: if
        // index 2 goes away and 0 is usable, 0 is chosen.
        for (int i = 0; i < c->Nombre(); ++i) {
            TObjetAffichage* o = c->GetItemFromIndex(i);
            if (o != AObjet && o->Actif() && o->Visible())
                return o;
        }
        return nullptr;
    };
    TObjetAffichage* parent = AObjet->Parent();
    if (!parent || ASansParent)
        return memeCollection();
    TObjetAffichage* r = nullptr;
    // Siblings under a hidden or inactive parent cannot be shown, so they are skipped and the
    // search moves up. The result may therefore belong to a higher level than AObjet.
    if (parent->Visible() && parent->Actif())
        r = memeCollection();
    return r ? r : ChercherRemplacant(parent, false);
}

// ---- TCollectionAffichage

TCollectionAffichage::~TCollectionAffichage()
{
    std::vector<TObjetAffichage*> liste;
    // The list is emptied and the current object cleared before anything is released, so code
    // reaching back during Free finds an empty collection. Each object is detached before it goes.
    liste.swap(FList);
    FObjetAffichageCourant = nullptr;
    for (TObjetAffichage* o : liste) {
        o->Detacher();
        o->Free();
    }
}

int TCollectionAffichage::Inserer(TObjetAffichage* AObjet, int AIndex)
{
    // Refuses null, an object that already has a collection, an invalid ID, one already present,
    // and an index outside 0 to Nombre(). The last is allowed and appends. A refusal changes
    // nothing, so moving an object means removing it from its old collection first.
    if (!AObjet || AObjet->Collection() || !IDValide(AObjet->ID()) || GetItemFromID(AObjet->ID()) ||
        AIndex < 0 || AIndex > Nombre())
        return -1;
    FList.insert(FList.begin() + AIndex, AObjet);
    AObjet->FCollection = this;
    return AIndex;
}

int TCollectionAffichage::Ajouter(TObjetAffichage* AObjet)
{
    return Inserer(AObjet, Nombre());
}

int TCollectionAffichage::Supprimer(TObjetAffichage* AObjet)
{
    auto it = std::find(FList.begin(), FList.end(), AObjet);
    if (it != FList.end()) {
        // The object is not freed; after this the caller answers for it. If it was current, no
        // replacement is chosen and no handler runs. The return value is the remaining count,
        // whether or not the object was found.
        FList.erase(it);
        AObjet->FCollection = nullptr;
        if (FObjetAffichageCourant == AObjet)
            FObjetAffichageCourant = nullptr;
    }
    return Nombre();
}

int TCollectionAffichage::IndexOf(const TObjetAffichage* AObjet) const
{
    auto it = std::find(FList.begin(), FList.end(), AObjet);
    return it == FList.end() ? -1 : int(it - FList.begin());
}

int TCollectionAffichage::NombreVisibles() const
{
    return int(std::count_if(FList.begin(), FList.end(), [](TObjetAffichage* o) { return o->Visible(); }));
}

TObjetAffichage* TCollectionAffichage::GetItemFromIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < Nombre() ? FList[size_t(AIndex)] : nullptr;
}

TObjetAffichage* TCollectionAffichage::GetItemFromID(const QString& AID) const
{
    // IDs compare without regard to case, so Inserer treats "abc" and "ABC" as duplicates.
    const QString cle = AID.toUpper();
    for (TObjetAffichage* o : FList)
        if (o->ID().toUpper() == cle)
            return o;
    return nullptr;
}

void TCollectionAffichage::Update(TObject* AContexte, TypeChangementsUpdateCollectionAffichage& AChangements)
{
    using C = TypeChangementUpdateCollectionAffichage;
    AChangements = {};
    // Walks a copy of the list, because a handler may add or remove objects. It must not free
    // them, as the copy still points to them.
    for (TObjetAffichage* o : std::vector<TObjetAffichage*>(FList)) {
        const bool visible = o->Visible(), actif = o->Actif();
        const QString libelle = o->Libelle(), court = o->LibelleCourt(), aide = o->Aide();
        // Visibility starts as true, not as the present value: an object hidden earlier comes back
        // unless its handler hides it again. The active state carries over.
        TEtatObjetAffichage etat{true, actif, false};
        if (o->OnMiseAJour)
            o->OnMiseAJour(AContexte, o, etat);
        if (libelle != o->Libelle() || court != o->LibelleCourt() || aide != o->Aide())
            AChangements.Ajouter(C::CUCA_Libelles);
        TCollectionAffichage* enfants = o->Enfants();
        // Children are updated before their parent's visibility is decided. A tab whose displays
        // all end up hidden is hidden too, even if its own handler left it visible; an object with
        // no children keeps the handler's answer.
        if (enfants && enfants->Nombre() > 0 && etat.Visible && etat.Actif) {
            TypeChangementsUpdateCollectionAffichage ch;
            enfants->Update(AContexte, ch);
            etat.Visible = enfants->NombreVisibles() > 0;
            AChangements.Unir(ch);
        }
        // Forcer reports a structure change even when both states are the same as before.
        if (visible != etat.Visible || actif != etat.Actif || etat.Forcer) {
            AChangements.Ajouter(C::CUCA_Structure);
            TSetupObjetAffichage::SetActif(o, etat.Actif);
            TSetupObjetAffichage::SetVisible(o, etat.Visible);
        }
    }
    // Read after the loop, so a change made by a handler counts. The replacement is looked for in
    // this collection alone and set directly, without activation events; if none is usable, the
    // current object stays.
    TObjetAffichage* courant = FObjetAffichageCourant;
    if (AChangements.Contient(C::CUCA_Structure) && courant && !(courant->Visible() && courant->Actif()))
        if (TObjetAffichage* r = TObjetAffichage::ChercherRemplacant(courant, true))
            FObjetAffichageCourant = r;
}

QString TCollectionAffichage::FabriqueAdresse(const QString& AAdresse, const QString& AID)
{
    // One arg call fills all three places at once, so a "%1" inside an ID is not replaced in turn.
    // An empty address gives ".ID", whose leading dot SplitAdresse drops.
    return QStringLiteral("%1%2%3").arg(AAdresse, QStringLiteral("."), AID);
}

QStringList TCollectionAffichage::SplitAdresse(const QString& AAdresse)
{
    if (AAdresse.isEmpty())
        return {};
    QStringList r;
    int i = 0;
    const int n = int(AAdresse.size());
    // Leading separators are skipped and repeated ones in the middle count as one: ".A..B" gives A
    // and B. "A.B." also gives two parts, "A.B.." gives A, B and an empty part, and dots alone
    // give an empty list.
    while (i < n && AAdresse[i] == QLatin1Char('.'))
        ++i;
    while (i < n) {
        int j = i;
        while (j < n && AAdresse[j] != QLatin1Char('.'))
            ++j;
        r << AAdresse.mid(i, j - i);
        int k = j;
        while (k < n && AAdresse[k] == QLatin1Char('.'))
            ++k;
        // Two or more separators at the end leave a last, empty part.
        if (k == n && k - j >= 2)
            r << QString();
        i = k;
    }
    return r;
}

// ---- The three levels

TGroupeDeTravail::TGroupeDeTravail(const QString& AID) : TObjetAffichage(AID)
{
    SetEnfants(std::make_unique<TOnglets>(this, this));
}

// The cast is unchecked, so a group's children must remain the TOnglets made in its constructor;
// passing another kind to SetEnfants would break it. TOnglet relies on the same rule for its
// displays.
TOnglets* TGroupeDeTravail::GetOnglets() const { return static_cast<TOnglets*>(Enfants()); }

TOnglet::TOnglet(TOnglets* ACollection, const QString& AID) : TObjetAffichage(AID)
{
    // The display collection exists before the tab joins the group, so whoever finds the tab there
    // can already use it.
    SetEnfants(std::make_unique<TAffichages>(this, this));
    if (ACollection)
        ACollection->Ajouter(this);
}

TAffichages* TOnglet::GetAffichages() const { return static_cast<TAffichages*>(Enfants()); }

TGroupeDeTravail* TOnglet::GroupeDeTravail() const
{
    return dynamic_cast<TGroupeDeTravail*>(Parent());
}

// The tab's colours are read from its group at each call, so they follow a change of colour set. A
// tab outside a group falls back to fixed colours.
TColor TOnglet::CouleurCourant() const
{
    const TGroupeDeTravail* g = GroupeDeTravail();
    return g ? g->GetJeuxCouleurs().CouleurSombre : 0;
}
TColor TOnglet::CouleurDegrade() const
{
    const TGroupeDeTravail* g = GroupeDeTravail();
    return g ? g->GetJeuxCouleurs().CouleurMoyen1 : clBtnFace;
}
TColor TOnglet::CouleurSelection() const
{
    const TGroupeDeTravail* g = GroupeDeTravail();
    return g ? g->GetJeuxCouleurs().CouleurFoncee : clHighlight;
}
TColor TOnglet::CouleurMenu() const
{
    const TGroupeDeTravail* g = GroupeDeTravail();
    return g ? g->GetJeuxCouleurs().CouleurLight : clHighlight;
}

TAffichage::TAffichage(TAffichages* ACollection, const QString& AID) : TObjetAffichage(AID)
{
    PreparerImage();
    FPng = std::make_shared<QImage>();
    if (ACollection)
        ACollection->Ajouter(this);
}

TColor TAffichage::CouleurCourant() const
{
    // Racine is not const, hence the cast; it just follows parent links and changes nothing.
    auto* g = dynamic_cast<TGroupeDeTravail*>(const_cast<TAffichage*>(this)->Racine());
    return g ? g->CouleurCourant() : 0;
}

void TAffichage::SetImage(std::shared_ptr<const QImage> APng)
{
    // FPng is never left null, since Image() reads it without a check; a null argument becomes an
    // empty image. The cached icon is dropped so that it is cut again from the new picture.
    FPng = APng ? std::move(APng) : std::make_shared<QImage>();
    FIcone.reset();
}

const TBitmap* TAffichage::Image()
{
    if (!FIcone) {
        const int h = FPng->height();
        // The picture must hold at least four squares side by side, and the fourth becomes the
        // icon: at height 16 it must be 64 wide, and columns 48 to 63 are copied. An empty or
        // narrower picture gives null.
        if (h <= 0 || FPng->width() < 4 * h)
            return nullptr;
        QImage rendu(FPng->size(), QImage::Format_RGB32);
        // Filling with the transparent colour first makes the see-through pixels take exactly that
        // colour, which the bitmap then treats as transparent. The icon is kept, so later changes
        // to Transparent or CouleurTransparente show after the next SetImage.
        rendu.fill(VersQColor(CouleurTransparente));
        {
            QPainter p(&rendu);
            p.drawImage(0, 0, *FPng);
        }
        FIcone = std::make_unique<TBitmap>(rendu.copy(3 * h, 0, h, h));
        FIcone->Transparent = Transparent;
        FIcone->TransparentColor = CouleurTransparente;
    }
    // The bitmap still belongs to this object; the pointer is valid until SetImage or destruction.
    return FIcone.get();
}

} // namespace sorv
