/*
 * Keeps typed values in a tree whose entries are reached by dotted paths such as "Net.Port",
 * ignoring case. Each level is an array sorted by name; a read or write cuts off the first
 * segment, finds it by binary search and hands the rest to the sub-tree stored there. Values carry
 * a type tag, and the As accessors throw on a mismatch instead of converting. Copies are deep,
 * while lookups and the enumerator give pointers into the tree, which last until the entry is
 * replaced or removed. The Lier methods move one variable in either direction, chosen by their
 * mode argument.
 */
#include "app/options/Proprietes.h"

#include <cmath>
#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(EExceptionPropriete, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionProprieteTypeMismatch, EExceptionPropriete, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionProprieteInexistante, EExceptionPropriete, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionProprietePathInvalide, EExceptionPropriete, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionSauvegardeur, EExceptionPropriete, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionSauvegardeurXML, EExceptionSauvegardeur, nullptr, nullptr)

namespace {

constexpr QChar kSeparateur = u'.';
// Reported as the expected type when a path tries to pass through a plain value.
constexpr int32_t kTagProprietes = int32_t(TypeTypeProp::tvProprietes);

// Head and rest of a dotted path; false when the path names an entry here.
bool Couper(const QString& APath, QString& ATete, QString& AReste)
{
    // "A.B.C" gives head "A", rest "B.C" and true; "A" gives head "A" and false. A leading
    // separator has no head and throws.
    const qsizetype p = APath.indexOf(kSeparateur);
    if (p == 0)
        throw EExceptionProprietePathInvalide(Format(SSeparateurMalPlace, {QString(kSeparateur), APath}));
    if (p < 0) {
        ATete = APath;
        AReste.clear();
        return false;
    }
    ATete = APath.left(p);
    AReste = APath.mid(p + 1);
    // A trailing separator leaves an empty rest, so "A." is handled exactly like "A".
    return !AReste.isEmpty();
}

// The class library's tolerant comparison of extended values.
bool MemeExtended(long double A, long double B)
{
    // The resolution is 1e-16. The tolerance is that fraction of the smaller magnitude, but never
    // below 1e-16 itself. For values near 1000 it is 1e-13, so a difference of 5e-14 still counts
    // as equal and one of 2e-13 does not.
    constexpr long double kResolution = 1e-19L * 1000;
    const long double epsilon = std::fmax(std::fmin(std::fabs(A), std::fabs(B)) * kResolution, kResolution);
    return A > B ? (A - B) <= epsilon : (B - A) <= epsilon;
}

} // namespace

// ------------------------------------------------------------------ sets

bool TEncodageSetOf::EncoderSetOfEnCHaine(QString& AChaine, const TypeSetOf& ASetOf)
{
    // Member v is bit v % 8 of byte v / 8, the layout the decoder below writes.
    auto membre = [&](int v) { return (ASetOf[size_t(v / 8)] >> (v % 8)) & 1; };
    QString r;
    int v = 0;
    // Walks the members and joins each run of neighbours: 1, 2, 3 and 7 give "[1..3,7]", 4 and 5
    // give "[4..5]", and no member gives "[]".
    while (v < 256) {
        if (!membre(v)) {
            ++v;
            continue;
        }
        const int debut = v;
        // The v + 1 < 256 test comes first, so a run ending at 255 never reads past the last byte.
        while (v + 1 < 256 && membre(v + 1))
            ++v;
        if (!r.isEmpty())
            r += u',';
        r += QString::number(debut);
        if (v > debut)
            r += QStringLiteral("..") + QString::number(v);
        ++v;
    }
    AChaine = u'[' + r + u']';
    return true;
}

bool TEncodageSetOf::DecoderChaineEnSetOf(const QString& AChaine, TypeSetOf& ASetOf)
{
    // The target is emptied at once and filled piece by piece. After a false result it may hold
    // part of the set: "[1,x]" fails with member 1 already present, so the caller must look at the
    // result before using it.
    ASetOf.fill(0);
    const QString t = AChaine.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    const QString dedans = t.mid(1, t.size() - 2);
    // "[]" is the valid empty set. Without this return, split would give one empty piece, which
    // valeur refuses.
    if (dedans.isEmpty())
        return true;
    // A decimal byte value, nothing around it.
    auto valeur = [](const QString& S, int& AValeur) {
        // Three digits at most keep toInt far from overflow; values from 256 to 999 fall to the
        // last test. A sign or an inner space is refused.
        if (S.isEmpty() || S.size() > 3)
            return false;
        for (QChar c : S)
            if (c < u'0' || c > u'9')
                return false;
        AValeur = S.toInt();
        return AValeur <= 255;
    };
    for (QString morceau : dedans.split(u',')) {
        qsizetype i = 0;
        // Only spaces before a piece are skipped: "[1, 3]" decodes, "[1 ,3]" does not.
        while (i < morceau.size() && morceau.at(i).isSpace())
            ++i;
        morceau = morceau.mid(i);
        // "1..3" splits into two bounds, a lone number into one part; "1..2..3" makes three and is
        // refused.
        const QStringList parts = morceau.split(QStringLiteral(".."));
        int premier = 0, dernier = 0;
        if (parts.size() == 1) {
            if (!valeur(parts[0], premier))
                return false;
            dernier = premier;
        } else if (parts.size() == 2) {
            if (!valeur(parts[0], premier) || !valeur(parts[1], dernier))
                return false;
        } else
            return false;
        // Both bounds are included. A reversed range such as "5..3" passes the checks and adds no
        // member.
        for (int v = premier; v <= dernier; ++v)
            ASetOf[size_t(v / 8)] |= uint8_t(1u << (v % 8));
    }
    return true;
}

// ------------------------------------------------------------------ values

TypeValeurProp::TypeValeurProp(const TypeValeurProp& A)
    : TypeProp(A.TypeProp), SeraFinalise(true), VString(A.VString), VInteger(A.VInteger), VCardinal(A.VCardinal),
      VInt64(A.VInt64), VExtended(A.VExtended), VTDateTime(A.VTDateTime), VBoolean(A.VBoolean), VSet(A.VSet),
      VProprietes(A.VProprietes ? A.VProprietes->CreerCopie() : nullptr), VBuffer(A.VBuffer)
{
}

TypeValeurProp& TypeValeurProp::operator=(const TypeValeurProp& A)
{
    // The copy is complete before anything here changes, so an exception while copying leaves this
    // value intact. It also allows assigning from a value held inside this one's own sub-tree,
    // which the move then frees.
    if (this != &A) {
        TypeValeurProp copie(A);
        *this = std::move(copie);
    }
    return *this;
}

// A moved-from sub-tree value keeps its tag but loses its tree, so it may only be destroyed or
// assigned again.
TypeValeurProp::TypeValeurProp(TypeValeurProp&&) noexcept = default;
TypeValeurProp& TypeValeurProp::operator=(TypeValeurProp&&) noexcept = default;
TypeValeurProp::~TypeValeurProp() = default;

// Each De factory sets the tag together with the field that the matching As accessor reads; a new
// kind needs both, plus a case in operator==.
TypeValeurProp TypeValeurProp::DeInteger(int32_t A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvInteger;
    v.VInteger = A;
    return v;
}

TypeValeurProp TypeValeurProp::DeCardinal(uint32_t A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvCardinal;
    v.VCardinal = A;
    return v;
}

TypeValeurProp TypeValeurProp::DeInt64(int64_t A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvInt64;
    v.VInt64 = A;
    return v;
}

TypeValeurProp TypeValeurProp::DeExtended(long double A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvExtended;
    v.VExtended = A;
    return v;
}

TypeValeurProp TypeValeurProp::DeTDateTime(TDateTime A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvTDateTime;
    v.VTDateTime = A;
    return v;
}

TypeValeurProp TypeValeurProp::DeString(const QString& A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvString;
    // Held as UTF-8 bytes, which AsString decodes; equality therefore compares bytes and respects
    // case.
    v.VString = A.toUtf8();
    return v;
}

TypeValeurProp TypeValeurProp::DeBoolean(bool A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvBoolean;
    v.VBoolean = A;
    return v;
}

TypeValeurProp TypeValeurProp::DeProprietes(const TProprietes& A)
{
    // Takes a deep copy, so later changes to the caller's tree do not show here.
    return DeProprietes(A.CreerCopie());
}

TypeValeurProp TypeValeurProp::DeProprietes(std::unique_ptr<TProprietes> A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvProprietes;
    // Null becomes an empty tree, so that AsProprietes can dereference VProprietes without a test.
    // SetValeur relies on this to create missing levels.
    v.VProprietes = A ? std::move(A) : std::make_unique<TProprietes>();
    return v;
}

TypeValeurProp TypeValeurProp::DeSet(const void* ASet, int32_t ATaille)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvSet;
    // Clamped to the storage: a size of 4 copies members 0 to 31, an oversized set is cut, and a
    // negative size copies nothing.
    const int32_t n = qBound(0, ATaille, int32_t(v.VSet.size()));
    if (ASet && n > 0)
        std::memcpy(v.VSet.data(), ASet, size_t(n));
    return v;
}

TypeValeurProp TypeValeurProp::DeBlob(const QByteArray& A)
{
    TypeValeurProp v;
    v.TypeProp = TypeTypeProp::tvBlob;
    v.VBuffer = A;
    return v;
}

// An array is a sub-tree whose entries are named by their index.
TypeValeurProp TypeValeurProp::DeIntegers(const QList<int32_t>& A)
{
    auto t = std::make_unique<TProprietes>();
    for (qsizetype i = 0; i < A.size(); ++i)
        t->Ajouter(QString::number(i), A[i]);
    return DeProprietes(std::move(t));
}

TypeValeurProp TypeValeurProp::DeStrings(const QStringList& A)
{
    auto t = std::make_unique<TProprietes>();
    for (qsizetype i = 0; i < A.size(); ++i)
        t->Ajouter(QString::number(i), A[i]);
    return DeProprietes(std::move(t));
}

void TypeValeurProp::Verifier(TypeTypeProp AAttendu) const
{
    // No conversion takes place, even between integer kinds: a Cardinal 5 read through AsInteger
    // throws. The message carries the expected and the actual tag as numbers.
    if (TypeProp != AAttendu)
        throw EExceptionProprieteTypeMismatch(Format(STypeMismatch, {int(AAttendu), int(TypeProp)}));
}

int32_t TypeValeurProp::AsInteger() const { Verifier(TypeTypeProp::tvInteger); return VInteger; }
// Small integers have no tag of their own. They are read from an Integer and keep its low 16 bits,
// so 70000 comes back as 4464.
int16_t TypeValeurProp::AsSmallInt() const { Verifier(TypeTypeProp::tvInteger); return int16_t(VInteger); }
// Keeps the low 8 bits, so 200 comes back as -56.
int8_t TypeValeurProp::AsShortInt() const { Verifier(TypeTypeProp::tvInteger); return int8_t(VInteger); }
uint32_t TypeValeurProp::AsCardinal() const { Verifier(TypeTypeProp::tvCardinal); return VCardinal; }
int64_t TypeValeurProp::AsInt64() const { Verifier(TypeTypeProp::tvInt64); return VInt64; }
long double TypeValeurProp::AsExtended() const { Verifier(TypeTypeProp::tvExtended); return VExtended; }
TDateTime TypeValeurProp::AsTDateTime() const { Verifier(TypeTypeProp::tvTDateTime); return VTDateTime; }
QString TypeValeurProp::AsString() const { Verifier(TypeTypeProp::tvString); return QString::fromUtf8(VString); }
bool TypeValeurProp::AsBoolean() const { Verifier(TypeTypeProp::tvBoolean); return VBoolean; }
// A reference into this value, not a copy; it ends with the value.
const TProprietes& TypeValeurProp::AsProprietes() const { Verifier(TypeTypeProp::tvProprietes); return *VProprietes; }
const TypeSetOf& TypeValeurProp::AsSet() const { Verifier(TypeTypeProp::tvSet); return VSet; }
const QByteArray& TypeValeurProp::AsBlob() const { Verifier(TypeTypeProp::tvBlob); return VBuffer; }

QList<int32_t> TypeValeurProp::AsIntegers() const
{
    QList<int32_t> r;
    for (const TypeCoupleEnumere& c : AsProprietes().Feuilles())
        r.append(c.ValeurProp->AsInteger());
    return r;
}

QStringList TypeValeurProp::AsStrings() const
{
    QStringList r;
    for (const TypeCoupleEnumere& c : AsProprietes().Feuilles())
        r.append(c.ValeurProp->AsString());
    return r;
}

bool TypeValeurProp::operator==(const TypeValeurProp& A) const
{
    // The kind is part of the value: Integer 1 and Cardinal 1 differ.
    if (TypeProp != A.TypeProp)
        return false;
    switch (TypeProp) {
    case TypeTypeProp::tvInteger: return VInteger == A.VInteger;
    case TypeTypeProp::tvCardinal: return VCardinal == A.VCardinal;
    case TypeTypeProp::tvInt64: return VInt64 == A.VInt64;
    // Tolerant, so a number that lost its last digits on the way through text can still equal its
    // default.
    case TypeTypeProp::tvExtended: return MemeExtended(VExtended, A.VExtended);
    case TypeTypeProp::tvString: return VString == A.VString;
    case TypeTypeProp::tvBoolean: return VBoolean == A.VBoolean;
    case TypeTypeProp::tvProprietes:
        // The null tests cover a moved-from value, which has the tag but no tree; such a value
        // equals nothing.
        return VProprietes && A.VProprietes && *VProprietes == *A.VProprietes;
    case TypeTypeProp::tvSet: return VSet == A.VSet;
    case TypeTypeProp::tvBlob: return VBuffer == A.VBuffer;
    case TypeTypeProp::tvTDateTime: return VTDateTime == A.VTDateTime;
    }
    return false;
}

// ------------------------------------------------------------------ tree

TProprietes::TProprietes() = default;
TProprietes::~TProprietes() = default;

void TProprietes::Vider()
{
    FProps.clear();
}

bool TProprietes::Chercher(const QString& ANom, int32_t& APos) const
{
    // On a miss, lo ends at the place where the name would keep the order. Looking for D in A, C,
    // E tries C, then E, and leaves APos at 2, just before E. An empty level gives 0.
    int32_t lo = 0, hi = int32_t(FProps.size()) - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        // Both the order and the identity of names come from this comparison, so "Port" and "PORT"
        // are one entry. Any other code that orders or matches names must compare the same way.
        const int c = QString::compare(FProps[size_t(mid)].Nom, ANom, Qt::CaseInsensitive);
        if (c == 0) {
            APos = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    APos = lo;
    return false;
}

TValeurProp* TProprietes::Local(const QString& ANom) const
{
    int32_t p;
    // Looks at this level only; ANom must be a single segment, not a path.
    return Chercher(ANom, p) ? FProps[size_t(p)].Valeur.get() : nullptr;
}

bool TProprietes::SupprimerLocal(const QString& ANom)
{
    int32_t p;
    if (!Chercher(ANom, p))
        return false;
    FProps.erase(FProps.begin() + p);
    return true;
}

void TProprietes::Poser(const QString& APathProp, const TypeValeurProp& AValeur, bool AModifiable)
{
    // Stores a copy of AValeur, so the caller keeps its own.
    SetValeur(APathProp, std::make_unique<TValeurProp>(AValeur), AModifiable);
}

void TProprietes::SetValeur(const QString& APathProp, std::unique_ptr<TValeurProp> AValeur, bool AModifiable)
{
    QString tete, reste;
    if (Couper(APathProp, tete, reste)) {
        TValeurProp* sous = Local(tete);
        if (sous) {
            // A plain value in the middle of a path is an error, not something to overwrite with a
            // sub-tree.
            if (sous->FValeur.TypeProp != TypeTypeProp::tvProprietes)
                throw EExceptionProprietePathInvalide(
                    Format(SPathInvalideEcriture, {int(sous->FValeur.TypeProp), kTagProprietes}));
        } else {
            int32_t p;
            // Local has already shown that the name is absent; the call is made for the insertion
            // position alone.
            Chercher(tete, p);
            FProps.insert(FProps.begin() + p,
                          TEntree{tete, std::make_unique<TValeurProp>(TypeValeurProp::DeProprietes(nullptr))});
            // Taken from the array after the insertion, since the new node now belongs to it.
            sous = FProps[size_t(p)].Valeur.get();
        }
        // Ownership of the value goes down one level at a time until the last segment stores it.
        sous->FValeur.VProprietes->SetValeur(reste, std::move(AValeur), AModifiable);
        return;
    }
    int32_t p;
    if (Chercher(tete, p)) {
        // Without AModifiable the call may only add, and an existing name throws.
        if (!AModifiable)
            throw EExceptionPropriete(Format(SProprieteExistante, {tete}));
        // Frees the old value, so pointers obtained earlier from Trouver or Feuilles for this
        // entry are dead. The entry keeps the spelling of its first insertion.
        FProps[size_t(p)].Valeur = std::move(AValeur);
        return;
    }
    // The position left by the failed search keeps the array sorted, which Chercher and operator==
    // depend on.
    FProps.insert(FProps.begin() + p, TEntree{tete, std::move(AValeur)});
}

const TypeValeurProp* TProprietes::Trouver(const QString& APathProp) const
{
    QString tete, reste;
    const bool sous = Couper(APathProp, tete, reste);
    const TValeurProp* v = Local(tete);
    // Absence gives null, whereas a path through a plain value or with a misplaced separator
    // throws. For "A.B", a missing A is null but an integer A is an error.
    if (!v)
        return nullptr;
    if (!sous)
        return &v->FValeur;
    if (v->FValeur.TypeProp != TypeTypeProp::tvProprietes)
        throw EExceptionProprietePathInvalide(Format(SPathInvalideLecture, {int(v->FValeur.TypeProp), kTagProprietes}));
    return v->FValeur.VProprietes->Trouver(reste);
}

bool TProprietes::ProprieteExiste(const QString& APathProp) const
{
    try {
        // Turns an invalid path into plain absence, which lets callers test here before a Trouver
        // that could throw.
        return Trouver(APathProp) != nullptr;
    } catch (const EExceptionProprietePathInvalide&) {
        return false;
    }
}

const TypeValeurProp& TProprietes::GetAvecException(const QString& APathProp) const
{
    // For callers that cannot go on without the value: the reference always stands for an existing
    // entry.
    const TypeValeurProp* v = Trouver(APathProp);
    if (!v)
        throw EExceptionProprieteInexistante(Format(SProprieteNonTrouvee, {APathProp}));
    return *v;
}

bool TProprietes::Supprimer(const QString& APathProp, bool ASupprimerPropsVide)
{
    QString tete, reste;
    bool sous;
    try {
        // A malformed path names nothing that could be removed, so it yields false instead of an
        // exception.
        sous = Couper(APathProp, tete, reste);
    } catch (const EExceptionProprietePathInvalide&) {
        return false;
    }
    if (!sous)
        return SupprimerLocal(tete);
    TValeurProp* v = Local(tete);
    if (!v || v->FValeur.TypeProp != TypeTypeProp::tvProprietes)
        return false;
    const bool fait = v->FValeur.VProprietes->Supprimer(reste, ASupprimerPropsVide);
    // Runs on the way back up, after the deeper level has finished. If C is the only leaf of
    // "A.B.C", removing it empties B, which goes, then A, which goes too. Without the flag the
    // empty levels stay.
    if (fait && ASupprimerPropsVide && v->FValeur.VProprietes->NbProprietes() == 0)
        SupprimerLocal(tete);
    return fait;
}

std::unique_ptr<TValeurProp> TProprietes::DetacherSousPropriete(const QString& APathProp)
{
    QString tete, reste;
    const bool sous = Couper(APathProp, tete, reste);
    int32_t p;
    if (!Chercher(tete, p))
        return nullptr;
    TValeurProp* v = FProps[size_t(p)].Valeur.get();
    if (!sous) {
        // The caller becomes the owner. The entry must be erased right after, since other methods
        // dereference Valeur without testing it for null.
        std::unique_ptr<TValeurProp> r = std::move(FProps[size_t(p)].Valeur);
        FProps.erase(FProps.begin() + p);
        return r;
    }
    if (v->FValeur.TypeProp != TypeTypeProp::tvProprietes)
        return nullptr;
    // Levels above the detached entry stay in place even when this empties them.
    return v->FValeur.VProprietes->DetacherSousPropriete(reste);
}

void TProprietes::GetPropNumero(int32_t ANumero, QString& ANom, const TypeValeurProp*& AValeur) const
{
    // Numbers the direct entries of this level, sub-trees included, unlike the leaf numbers used
    // by the options wrapper.
    if (ANumero < 0 || ANumero >= NbProprietes())
        throw EExceptionProprieteInexistante(Format(SIndexProprieteHorsLimites, {ANumero}));
    ANom = FProps[size_t(ANumero)].Nom;
    AValeur = &FProps[size_t(ANumero)].Valeur->FValeur;
}

std::unique_ptr<TProprietes> TProprietes::CreerCopie() const
{
    auto r = std::make_unique<TProprietes>();
    r->FProps.reserve(FProps.size());
    // The TypeValeurProp copy constructor calls CreerCopie again for a sub-tree, which makes the
    // copy deep. Entries are taken in order, so the result is sorted without searching.
    for (const TEntree& e : FProps)
        r->FProps.push_back(TEntree{e.Nom, std::make_unique<TValeurProp>(e.Valeur->FValeur)});
    return r;
}

void TProprietes::Update(TProprietes& ASource, bool APurgerSource)
{
    // Goes through the leaves of this tree: entries that exist only in ASource are ignored.
    // Feuilles is a snapshot, and just its paths are used, because assigning may free the values
    // it points to.
    for (const TypeCoupleEnumere& c : Feuilles()) {
        const TypeValeurProp* v = ASource.ProprieteExiste(c.PathProp) ? ASource.Trouver(c.PathProp) : nullptr;
        if (!v)
            continue;
        // Must come before the purge, as v points into ASource and Supprimer frees it.
        Affecter(c.PathProp, *v);
        if (APurgerSource)
            ASource.Supprimer(c.PathProp, true);
    }
}

QList<TypeCoupleEnumere> TProprietes::Feuilles() const
{
    QList<TypeCoupleEnumere> r;
    // The items point at values inside this tree, so the list must not outlive them.
    TEnumerateurProprietes e = GetEnumerator();
    while (e.MoveNext())
        r.append(e.Current());
    return r;
}

bool TProprietes::operator==(const TProprietes& A) const
{
    if (FProps.size() != A.FProps.size())
        return false;
    // Both arrays are sorted by the same comparison, so equal trees match position by position.
    // Case differences in names do not count.
    for (size_t i = 0; i < FProps.size(); ++i)
        if (QString::compare(FProps[i].Nom, A.FProps[i].Nom, Qt::CaseInsensitive) != 0 ||
            FProps[i].Valeur->FValeur != A.FProps[i].Valeur->FValeur)
            return false;
    return true;
}

// ------------------------------------------------------------------ enumerator

TProprietes::TEnumerateurProprietes::TEnumerateurProprietes(const TProprietes* AProps, const QString& APrefixe)
    : Props(AProps), Prefixe(APrefixe)
{
}

bool TProprietes::TEnumerateurProprietes::MoveNext()
{
    // Depth-first walk. With A holding X and Y, B empty and C plain, the calls stop on A.X, A.Y
    // and C. The loop is what steps over B: its child enumerator ends at once and the next entry
    // is tried.
    for (;;) {
        if (Fils) {
            if (Fils->MoveNext())
                return true;
            // The finished child must go before Indice moves on, otherwise Current would still ask
            // it.
            Fils.reset();
        }
        ++Indice;
        if (Indice >= Props->NbProprietes())
            return false;
        // Read through the tree at each step, so the tree must not change during a walk.
        const TEntree& e = Props->FProps[size_t(Indice)];
        if (e.Valeur->FValeur.TypeProp != TypeTypeProp::tvProprietes)
            return true;
        // The prefix grows by one segment per level, which is how Current returns full paths
        // usable with Trouver.
        Fils = std::make_unique<TEnumerateurProprietes>(e.Valeur->FValeur.VProprietes.get(),
                                                        Prefixe + e.Nom + kSeparateur);
    }
}

TypeCoupleEnumere TProprietes::TEnumerateurProprietes::Current() const
{
    // While a child is active the position lies inside it, and Indice only marks the sub-tree it
    // came from.
    if (Fils)
        return Fils->Current();
    // Before the first MoveNext or after the last one there is no item, and an empty one is
    // returned.
    if (Indice < 0 || Indice >= Props->NbProprietes())
        return {};
    const TEntree& e = Props->FProps[size_t(Indice)];
    return TypeCoupleEnumere{Prefixe + e.Nom, &e.Valeur->FValeur};
}

// ------------------------------------------------------------------ binding and reading

void TProprietes::AjouterBlob(const QString& APathProp, QIODevice& AStream)
{
    // Takes the stream from its current position to the end.
    AjouterBlob(APathProp, AStream.readAll());
}

// sEcrire moves the variable into the tree, the other mode moves the tree's value into the
// variable. A missing path then leaves AVal alone, so its earlier content serves as default.
#define SORV_LIER(TYPE, AJOUT, LECTURE)                                                   \
    void TProprietes::Lier(const QString& APathProp, TYPE& AVal, TypeSensLiaison AMode) \
    {                                                                                     \
        if (AMode == TypeSensLiaison::sEcrire) {                                          \
            AJOUT;                                                                        \
            return;                                                                       \
        }                                                                                 \
        if (const TypeValeurProp* v = Trouver(APathProp))                                 \
            AVal = v->LECTURE();                                                          \
    }

SORV_LIER(int32_t, Ajouter(APathProp, AVal), AsInteger)
SORV_LIER(uint32_t, Ajouter(APathProp, AVal), AsCardinal)
SORV_LIER(int64_t, Ajouter(APathProp, AVal), AsInt64)
SORV_LIER(long double, Ajouter(APathProp, AVal), AsExtended)
SORV_LIER(QString, Ajouter(APathProp, AVal), AsString)
SORV_LIER(bool, Ajouter(APathProp, AVal), AsBoolean)
SORV_LIER(QList<int32_t>, AjouterIntegers(APathProp, AVal), AsIntegers)
SORV_LIER(QStringList, AjouterStrings(APathProp, AVal), AsStrings)
#undef SORV_LIER

void TProprietes::LierTDateTime(const QString& APathProp, TDateTime& AVal, TypeSensLiaison AMode)
{
    if (AMode == TypeSensLiaison::sEcrire)
        AjouterTDateTime(APathProp, AVal);
    else if (const TypeValeurProp* v = Trouver(APathProp))
        AVal = v->AsTDateTime();
}

void TProprietes::Lier(const QString& APathProp, TProprietes& AVal, TypeSensLiaison AMode)
{
    if (AMode == TypeSensLiaison::sEcrire) {
        Ajouter(APathProp, AVal);
        return;
    }
    if (const TypeValeurProp* v = Trouver(APathProp)) {
        // The copy is made before AVal is touched: a wrong type throws with AVal intact, and AVal
        // may even belong to the tree being read. Its content is replaced, not merged.
        std::unique_ptr<TProprietes> copie = v->AsProprietes().CreerCopie();
        AVal.FProps = std::move(copie->FProps);
    }
}

void TProprietes::LierEnum(const QString& APathProp, void* AVal, int32_t ATaille, TypeSensLiaison AMode)
{
    // The ordinal travels through an int32_t, so no more than 4 bytes are ever copied.
    const int32_t n = qBound(1, ATaille, 4);
    if (AMode == TypeSensLiaison::sEcrire) {
        // Zeroed first because a narrow enumeration fills only the low bytes: a one-byte value 2
        // becomes 2, and 255 stays 255. This depends on a little-endian machine.
        int32_t ordinal = 0;
        std::memcpy(&ordinal, AVal, size_t(n));
        Ajouter(APathProp, ordinal);
        return;
    }
    if (const TypeValeurProp* v = Trouver(APathProp)) {
        const int32_t ordinal = v->AsInteger();
        // Only the low n bytes are written, so 258 would land in a one-byte field as 2. BindEnum
        // checks the range beforehand when it knows the names.
        std::memcpy(AVal, &ordinal, size_t(n));
    }
}

void TProprietes::LierSet(const QString& APathProp, void* ASet, int32_t ATaille, TypeSensLiaison AMode)
{
    if (AMode == TypeSensLiaison::sEcrire)
        AjouterSet(APathProp, ASet, ATaille);
    else
        GetSet(APathProp, ASet, ATaille);
}

void TProprietes::LierBlob(const QString& APathProp, QIODevice& AStream, TypeSensLiaison AMode)
{
    // The stream is read when storing into the tree and written when reading from it.
    if (AMode == TypeSensLiaison::sEcrire)
        AffecterBlob(APathProp, AStream.readAll());
    else
        BlobToStream(APathProp, AStream);
}

// ADefault stands in for a missing path only; a value of another type throws rather than falling
// back on it.
#define SORV_GET(TYPE, NOM, LECTURE)                                              \
    TYPE TProprietes::NOM(const QString& APathProp, TYPE ADefault) const          \
    {                                                                             \
        const TypeValeurProp* v = Trouver(APathProp);                             \
        return v ? v->LECTURE() : ADefault;                                       \
    }

SORV_GET(int32_t, Get, AsInteger)
SORV_GET(uint32_t, Get, AsCardinal)
SORV_GET(int64_t, Get, AsInt64)
SORV_GET(long double, Get, AsExtended)
SORV_GET(TDateTime, GetTDateTime, AsTDateTime)
SORV_GET(bool, Get, AsBoolean)
#undef SORV_GET

QString TProprietes::Get(const QString& APathProp, const QString& ADefault) const
{
    const TypeValeurProp* v = Trouver(APathProp);
    return v ? v->AsString() : ADefault;
}

const TProprietes* TProprietes::GetProprietes(const QString& APathProp) const
{
    const TypeValeurProp* v = Trouver(APathProp);
    // The sub-tree stays owned by this tree. Null means the path is absent; a value that is no
    // sub-tree throws.
    return v ? &v->AsProprietes() : nullptr;
}

QList<int32_t> TProprietes::GetIntegers(const QString& APathProp, const QList<int32_t>& ADefault) const
{
    const TypeValeurProp* v = Trouver(APathProp);
    return v ? v->AsIntegers() : ADefault;
}

QStringList TProprietes::GetStrings(const QString& APathProp, const QStringList& ADefault) const
{
    const TypeValeurProp* v = Trouver(APathProp);
    return v ? v->AsStrings() : ADefault;
}

bool TProprietes::GetSet(const QString& APathProp, void* ASet, int32_t ATaille) const
{
    const TypeValeurProp* v = Trouver(APathProp);
    if (!v)
        return false;
    const TypeSetOf& s = v->AsSet();
    // Copies at most the stored size. With ATaille 2 the caller gets members 0 to 15, and in a
    // larger buffer the bytes beyond the stored set are not written.
    std::memcpy(ASet, s.data(), size_t(qBound(0, ATaille, int32_t(s.size()))));
    return true;
}

QByteArray TProprietes::GetBlob(const QString& APathProp, const QByteArray& ADefault) const
{
    const TypeValeurProp* v = Trouver(APathProp);
    return v ? v->AsBlob() : ADefault;
}

bool TProprietes::BlobToStream(const QString& APathProp, QIODevice& AStream) const
{
    const TypeValeurProp* v = Trouver(APathProp);
    if (!v)
        return false;
    const QByteArray& b = v->AsBlob();
    // A short or failed write gives false, the same answer as a missing path. An empty blob writes
    // 0 bytes and counts as success.
    return AStream.write(b) == b.size();
}

} // namespace sorv
