/*
 * Implements the operations behind named parameters: clearing, null tests, comparison, tracing and
 * streaming of a value, plus the registration that lets a parameter be created from its class
 * entry. A parameter hands work on its value to the static methods class of its type, while name,
 * ownership flag and info are handled once in TCustomParametre. Registration joins the entry of a
 * parameter class to that of its value type and attaches instantiators that go through the class
 * factory. Tracing runs from Tracer through TracerContenu to the value's own trace, and the nested
 * steps share one tracer whose indentation is raised and put back.
 */
#include "core/params/Parametre.h"

#include "core/services/DictionnaireExtensions.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace sorv {

// The third argument is the factory and the fourth a hook run on the class entry. TCustomParametre
// is abstract and has no factory, so an instantiator built on it yields nothing; the concrete
// classes below get FabriqueParametre.
SORV_DEFINIR_CLASSE(TCustomComparable, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCustomParametre, TObjetSerialisable, nullptr, &TCustomParametre::DeclarerInstanciateurParametre)
SORV_DEFINIR_CLASSE(TInstanciateurParametre, TCustomInstanciateur, nullptr, nullptr)

#define SORV_DEFINIR_PARAMETRE(Nom)                                            \
    SORV_DEFINIR_CLASSE(Nom, TCustomParametre, &FabriqueParametre<Nom>, nullptr)
SORV_DEFINIR_PARAMETRE(TParametreBooleen)
SORV_DEFINIR_PARAMETRE(TParametreCardinal)
SORV_DEFINIR_PARAMETRE(TParametreInteger)
SORV_DEFINIR_PARAMETRE(TParametreInt64)
SORV_DEFINIR_PARAMETRE(TParametreReal)
SORV_DEFINIR_PARAMETRE(TParametreSingle)
SORV_DEFINIR_PARAMETRE(TParametreDateTime)
SORV_DEFINIR_PARAMETRE(TParametreString)
SORV_DEFINIR_PARAMETRE(TParametreDomaine)
SORV_DEFINIR_PARAMETRE(TParametreDuree)
SORV_DEFINIR_PARAMETRE(TParametreInterface)
SORV_DEFINIR_PARAMETRE(TParametreObject)
#undef SORV_DEFINIR_PARAMETRE

// ------------------------------------------------------------------ helpers

int32_t ComparerSinglesTolerant(float a, float b)
{
    // Two equal infinities differ by NaN, which fails both tests below and would give 1 in either
    // order; a NaN operand would do the same.
    if (std::isnan(a) || std::isnan(b) || (std::isinf(a) && std::isinf(b)))
        return 0;
    // Widening to double keeps the difference of two large singles of opposite sign from
    // overflowing.
    const double da = a, db = b;
    // For 20000 and 20001 the tolerance is 2, so they are equal; 20000 and 20003 differ by 3 and
    // give -1. Near zero the floor of 1E-4 takes over: 0 and 0.00005 are equal. Equality is
    // therefore not transitive, which matters when sorting or grouping.
    const double tolerance = std::max(std::min(std::fabs(da), std::fabs(db)) * 1E-4, 1E-4);
    if (std::fabs(da - db) <= tolerance)
        return 0;
    return da < db ? -1 : 1;
}

// The width of 8 is a minimum, so longer addresses are not cut. Address 0x1A2B gives $00001A2B.
QString TexteAdresse(const void* p)
{
    return QStringLiteral("$") + QStringLiteral("%1").arg(quintptr(p), 8, 16, QLatin1Char('0')).toUpper();
}

QString TracerDonnee(const QString& ANomTrace, const QString& AValeur, TCustomTraceur* ATraceur)
{
    // A null tracer means the default one. It is resolved once so that the opening, the attribute
    // and the closing go to the same tracer.
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    QString r = t->TracerDebutParagraphe(QStringLiteral("Donnee"), ANomTrace);
    t->SetIndentation(t->Indentation() + 1);
    r += t->TracerAttribut(QStringLiteral("Valeur"), AValeur);
    // The indentation is put back before the closing line, which then lines up with the opening
    // one.
    t->SetIndentation(t->Indentation() - 1);
    r += t->TracerFinParagraphe(QStringLiteral("Donnee"));
    return r;
}

namespace {
// Needs nothing from T but operator<, and avoids a subtraction that could overflow or wrap.
template <class T>
TypeResultatComparaison ComparerOrdinal(const T& a, const T& b, int32_t AMode)
{
    return AppliquerMode(a < b ? -1 : (b < a ? 1 : 0), AMode);
}

QString TexteDateHeure(TDateTime v)
{
    // NaN and infinities have no calendar day, so they are shown as plain numbers before any date
    // conversion.
    if (std::isnan(v) || std::isinf(v))
        return QLocale().toString(v, 'g', 15);
    const QDate d = TMethodesCalendrier::EnQDate(v);
    // The time of day is the magnitude of the fractional part, also for negative dates: 2.75 gives
    // 18:00 and -1.25 gives 06:00.
    const double fraction = std::fabs(v - std::trunc(v));
    // Rounding can reach 86400000 ms, which QTime cannot represent; the modulo keeps the count in
    // range.
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(std::llround(fraction * 86400000.0)) % 86400000);
    return QLocale().toString(QDateTime(d, t), QLocale::ShortFormat);
}

// The trace of an interface or object value: its address, then its own
// trace when it has one.
QString TracerReference(const QString& ANomTrace, const void* AAdresse, IInterface* AInterface,
                        const QString& ANonTracable, TCustomTraceur* ATraceur)
{
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    // A null reference is traced as a plain value, so nothing below has to query or print a null
    // address.
    if (!AAdresse)
        return TracerDonnee(ANomTrace, QStringLiteral("NIL"), t);
    QString r = t->TracerDebutParagraphe(QStringLiteral("Donnee"), ANomTrace);
    t->SetIndentation(t->Indentation() + 1);
    r += t->TracerAttribut(QStringLiteral("Valeur"), TexteAdresse(AAdresse));
    // The nested trace uses the same tracer at the raised indentation, so it appears inside this
    // paragraph. A value without ITracable gets the caller's fixed text instead.
    if (IPtr<ITracable> tr = Query<ITracable>(AInterface))
        r += tr->Tracer(true, t);
    else
        r += t->TracerChaine(ANonTracable);
    t->SetIndentation(t->Indentation() - 1);
    r += t->TracerFinParagraphe(QStringLiteral("Donnee"));
    return r;
}
} // namespace

// ------------------------------------------------------------ methods classes

#define SORV_NOM_TRACE(M, nom) const QString M::NomTrace = QStringLiteral(nom);
// Titles of the trace paragraphs. They match the first name given to SORV_META below, except
// TOBJECT, whose entry is the class entry of TObject.
SORV_NOM_TRACE(TMethodesBoolean, "BOOLEAN")
SORV_NOM_TRACE(TMethodesCardinal, "CARDINAL")
SORV_NOM_TRACE(TMethodesInteger, "INTEGER")
SORV_NOM_TRACE(TMethodesInt64, "INT64")
SORV_NOM_TRACE(TMethodesReal, "REAL")
SORV_NOM_TRACE(TMethodesSingle, "SINGLE")
SORV_NOM_TRACE(TMethodesDateTime, "TDateTime")
SORV_NOM_TRACE(TMethodesString, "STRING")
SORV_NOM_TRACE(TMethodesTypeDomaine, "TypeDomaine")
SORV_NOM_TRACE(TMethodesTypeDuree, "TypeDuree")
SORV_NOM_TRACE(TMethodesInterface, "IINTERFACE")
SORV_NOM_TRACE(TMethodesObject, "TOBJECT")
#undef SORV_NOM_TRACE

#define SORV_META(M, guid, nom, ...)                                           \
    IPtr<IMetaInfo> M::DeclarerMetaInfo()                                      \
    {                                                                          \
        VerrouMetaInfo verrou;                                                 \
        return TSingletonMetaInfo::GetMetaInfo(TGUID::Parse(guid), QStringLiteral(nom), {__VA_ARGS__}); \
    }
SORV_META(TMethodesBoolean, "{D5381AE6-CC50-4DE4-A078-91796D74706F}", "BOOLEAN")
SORV_META(TMethodesCardinal, "{D4B4E294-DF27-413D-9616-D75D69765B60}", "CARDINAL", QStringLiteral("LONGWORD"),
          QStringLiteral("LONGCARD"), QStringLiteral("UINT32"))
SORV_META(TMethodesInteger, "{E1964C5D-A1DE-4C43-B074-B4E5071FCDA2}", "INTEGER", QStringLiteral("LONGINT"))
SORV_META(TMethodesInt64, "{D15B85B0-D6DE-4430-BC7C-300B6B69116C}", "INT64")
SORV_META(TMethodesReal, "{D7216D02-09B3-4B38-9C83-F7435A77B025}", "REAL", QStringLiteral("DOUBLE"))
SORV_META(TMethodesSingle, "{0201C41D-0A02-4722-A7D9-EC276EA5E949}", "SINGLE")
SORV_META(TMethodesDateTime, "{C975B4F3-007D-4FC7-BC86-0EF14028FD5D}", "TDateTime")
SORV_META(TMethodesString, "{D1A6AC12-502B-45F7-ACB9-66CBE41680B7}", "STRING")
SORV_META(TMethodesTypeDomaine, "{B4FD8BFA-4CC8-44D2-94F4-409DEE7B6160}", "TypeDomaine")
SORV_META(TMethodesTypeDuree, "{A826BDB1-A2DC-4F9F-8691-1B72E32AE392}", "TypeDuree")
SORV_META(TMethodesInterface, "{00000000-0000-0000-C000-000000000046}", "IINTERFACE")
#undef SORV_META

IPtr<IMetaInfo> TMethodesObject::DeclarerMetaInfo()
{
    VerrouMetaInfo verrou;
    // Object values get no entry of their own: the class entry of TObject serves as their value
    // type, so parameter classes holding objects link to that one.
    return IPtr<IMetaInfo>(TSingletonMetaInfo::GetMetaInfoClasse(TObject::Classe()));
}

// Boolean
void TMethodesBoolean::Vider(bool& v, bool) { v = false; }
// A boolean has no null state; the False left by Vider is an ordinary value.
bool TMethodesBoolean::EstValeurNulle(const bool&) { return false; }
TypeResultatComparaison TMethodesBoolean::Comparer(const bool& a, const bool& b, int32_t m, TObject*)
{
    // False sorts before True in the ascending mode.
    return ComparerOrdinal(a, b, m);
}
QString TMethodesBoolean::Tracer(const bool& v, bool, TCustomTraceur* t)
{
    return TracerDonnee(NomTrace, v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), t);
}
void TMethodesBoolean::Serialiser(const bool& v, IFormatter* f, TClasseFormat) { f->WriteBoolean(v); }
bool TMethodesBoolean::Deserialiser(IFormatter* f, TClasseFormat)
{
    bool v = false;
    f->ReadBoolean(v);
    return v;
}

// Integers
#define SORV_METHODES_ENTIER(M, T, ecrire, lire)                               \
    void M::Vider(T& v, bool) { v = 0; }                                       \
    bool M::EstValeurNulle(const T&) { return false; }                         \
    TypeResultatComparaison M::Comparer(const T& a, const T& b, int32_t m, TObject*) \
    {                                                                          \
        return ComparerOrdinal(a, b, m);                                       \
    }                                                                          \
    QString M::Tracer(const T& v, bool, TCustomTraceur* t)                     \
    {                                                                          \
        return TracerDonnee(NomTrace, QString::number(v), t);                 \
    }                                                                          \
    void M::Serialiser(const T& v, IFormatter* f, TClasseFormat) { f->ecrire(v); } \
    T M::Deserialiser(IFormatter* f, TClasseFormat)                            \
    {                                                                          \
        T v = 0;                                                               \
        f->lire(v);                                                            \
        return v;                                                              \
    }
// As with booleans, no integer counts as null, not even the 0 left by Vider. Comparison goes
// through operator<, so cardinals 0 and 4294967295 give -1, where a wrapped difference would
// mislead.
SORV_METHODES_ENTIER(TMethodesCardinal, uint32_t, WriteCardinal, ReadCardinal)
SORV_METHODES_ENTIER(TMethodesInteger, int32_t, WriteInteger, ReadInteger)
SORV_METHODES_ENTIER(TMethodesInt64, int64_t, WriteInt64, ReadInt64)
#undef SORV_METHODES_ENTIER

// Reals
void TMethodesReal::Vider(double& v, bool) { v = 0; }
// Null means NaN, whereas Vider stores 0: a cleared real is a value, not a null.
bool TMethodesReal::EstValeurNulle(const double& v) { return std::isnan(v); }
TypeResultatComparaison TMethodesReal::Comparer(const double& a, const double& b, int32_t m, TObject*)
{
    return AppliquerMode(ComparerDoublesTolerant(a, b), m);
}
QString TMethodesReal::Tracer(const double& v, bool, TCustomTraceur* t)
{
    // The text follows the current locale and stops at 15 significant digits. It is meant for
    // reading; the exact value goes through WriteDouble.
    return TracerDonnee(NomTrace, QLocale().toString(v, 'g', 15), t);
}
void TMethodesReal::Serialiser(const double& v, IFormatter* f, TClasseFormat) { f->WriteDouble(v); }
double TMethodesReal::Deserialiser(IFormatter* f, TClasseFormat)
{
    double v = 0;
    f->ReadDouble(v);
    return v;
}

void TMethodesSingle::Vider(float& v, bool) { v = 0; }
bool TMethodesSingle::EstValeurNulle(const float& v) { return std::isnan(v); }
TypeResultatComparaison TMethodesSingle::Comparer(const float& a, const float& b, int32_t m, TObject*)
{
    return AppliquerMode(ComparerSinglesTolerant(a, b), m);
}
QString TMethodesSingle::Tracer(const float& v, bool, TCustomTraceur* t)
{
    return TracerDonnee(NomTrace, QLocale().toString(double(v), 'g', 7), t);
}
// Singles are streamed as doubles, so Deserialiser has to call ReadDouble. Widening is exact, and
// a finite value comes back unchanged when narrowed.
void TMethodesSingle::Serialiser(const float& v, IFormatter* f, TClasseFormat) { f->WriteDouble(double(v)); }
float TMethodesSingle::Deserialiser(IFormatter* f, TClasseFormat)
{
    double v = 0;
    f->ReadDouble(v);
    return float(v);
}

void TMethodesDateTime::Vider(TDateTime& v, bool) { v = 0; }
// As for reals, NaN is the null and the 0 left by Vider is an ordinary date.
bool TMethodesDateTime::EstValeurNulle(const TDateTime& v) { return std::isnan(v); }
TypeResultatComparaison TMethodesDateTime::Comparer(const TDateTime& a, const TDateTime& b, int32_t m, TObject*)
{
    return AppliquerMode(ComparerDoublesTolerant(a, b), m);
}
QString TMethodesDateTime::Tracer(const TDateTime& v, bool, TCustomTraceur* t)
{
    return TracerDonnee(NomTrace, TexteDateHeure(v), t);
}
void TMethodesDateTime::Serialiser(const TDateTime& v, IFormatter* f, TClasseFormat) { f->WriteDateTime(v); }
TDateTime TMethodesDateTime::Deserialiser(IFormatter* f, TClasseFormat)
{
    TDateTime v = 0;
    f->ReadDateTime(v);
    return v;
}

// String
void TMethodesString::Vider(QString& v, bool) { v.clear(); }
// Unlike the numeric types, a cleared string does test as null, and an empty string cannot be told
// from a missing one.
bool TMethodesString::EstValeurNulle(const QString& v) { return v.isEmpty(); }
TypeResultatComparaison TMethodesString::Comparer(const QString& a, const QString& b, int32_t m, TObject*)
{
    // Case is ignored, so "ABC" and "abc" compare equal, and the order depends on the locale. Qt
    // promises just the sign of the result; AppliquerMode reduces it to -1, 0 or 1 before
    // narrowing to 8 bits.
    return AppliquerMode(QString::localeAwareCompare(a.toLower(), b.toLower()), m);
}
QString TMethodesString::Tracer(const QString& v, bool, TCustomTraceur* t) { return TracerDonnee(NomTrace, v, t); }
void TMethodesString::Serialiser(const QString& v, IFormatter* f, TClasseFormat) { f->WriteString(v); }
QString TMethodesString::Deserialiser(IFormatter* f, TClasseFormat)
{
    QString v;
    f->ReadString(v);
    return v;
}

// Week domain
void TMethodesTypeDomaine::Vider(TypeDomaine& v, bool) { v = TypeDomaine(); }
// A domain whose mask is 0 counts as null, whatever else it holds.
bool TMethodesTypeDomaine::EstValeurNulle(const TypeDomaine& v) { return v.Masque() == 0; }
TypeResultatComparaison TMethodesTypeDomaine::Comparer(const TypeDomaine& a, const TypeDomaine& b, int32_t m,
                                                       TObject*)
{
    // A greater 64-bit form comes first in the ascending mode.
    const int64_t x = a.EnInt64(), y = b.EnInt64();
    // With 64-bit forms 5 and 9, mode 0 gives 1 and mode 1 gives -1.
    return AppliquerMode(x < y ? 1 : (x > y ? -1 : 0), m);
}
QString TMethodesTypeDomaine::Tracer(const TypeDomaine& v, bool, TCustomTraceur* t)
{
    return TracerDonnee(NomTrace, v.ToString(), t);
}
// The stream holds the same 64-bit form that Comparer orders by, and DepuisInt64 rebuilds the
// domain from it.
void TMethodesTypeDomaine::Serialiser(const TypeDomaine& v, IFormatter* f, TClasseFormat) { f->WriteInt64(v.EnInt64()); }
TypeDomaine TMethodesTypeDomaine::Deserialiser(IFormatter* f, TClasseFormat)
{
    int64_t v = 0;
    f->ReadInt64(v);
    return TypeDomaine::DepuisInt64(v);
}

// Duration
void TMethodesTypeDuree::Vider(TypeDuree& v, bool) { v = TypeDuree(); }
bool TMethodesTypeDuree::EstValeurNulle(const TypeDuree& v) { return v.EstNAN(); }
TypeResultatComparaison TMethodesTypeDuree::Comparer(const TypeDuree& a, const TypeDuree& b, int32_t, TObject*)
{
    return AppliquerMode(a.ComparerAvec(b), 0);
}
QString TMethodesTypeDuree::Tracer(const TypeDuree& v, bool, TCustomTraceur* t)
{
    TFormateurDureePourDebogage f;
    return TracerDonnee(NomTrace, f.DureeEnChaine(v), t);
}
// The raw double is written, not the formatted text, and the constructor takes it back on reading.
void TMethodesTypeDuree::Serialiser(const TypeDuree& v, IFormatter* f, TClasseFormat) { f->WriteDouble(v.FValeur); }
TypeDuree TMethodesTypeDuree::Deserialiser(IFormatter* f, TClasseFormat)
{
    double v = 0;
    f->ReadDouble(v);
    return TypeDuree(v);
}

// Interface
void TMethodesInterface::Vider(IPtr<IInterface>& v, bool) { v = nullptr; }
bool TMethodesInterface::EstValeurNulle(const IPtr<IInterface>& v) { return !v; }
TypeResultatComparaison TMethodesInterface::Comparer(const IPtr<IInterface>& a, const IPtr<IInterface>& b,
                                                     int32_t m, TObject*)
{
    // Orders by address: 0 means the same pointer, and the order of different ones has no meaning
    // beyond the running process.
    return ComparerOrdinal(quintptr(a.get()), quintptr(b.get()), m);
}
QString TMethodesInterface::Tracer(const IPtr<IInterface>& v, bool, TCustomTraceur* t)
{
    return TracerReference(NomTrace, v.get(), v.get(), QStringLiteral("Interface non traçable"), t);
}
void TMethodesInterface::Serialiser(const IPtr<IInterface>& v, IFormatter* f, TClasseFormat fmt)
{
    f->WriteObjet(v.get(), fmt);
}
IPtr<IInterface> TMethodesInterface::Deserialiser(IFormatter* f, TClasseFormat fmt)
{
    IPtr<IInterface> v;
    f->ReadObjet(fmt, v);
    return v;
}

// Object
void TMethodesObject::Vider(TObject*& v, bool ALiberer)
{
    // The holder's pointer is emptied before the object is freed, so code run by the destructor
    // does not find it there. Without ALiberer the object is left alive for its owner.
    TObject* o = std::exchange(v, nullptr);
    if (ALiberer)
        LibererObjet(o);
}
bool TMethodesObject::EstValeurNulle(TObject* const& v) { return v == nullptr; }
TypeResultatComparaison TMethodesObject::Comparer(TObject* const& a, TObject* const& b, int32_t m, TObject*)
{
    // Object values are held by plain pointers, possibly at count 0.
    const GardeSansCompte ga(a), gb(b);
    // The first object's own comparison has priority. The queried reference is released before the
    // guards end, since it is declared after them.
    if (IPtr<IComparable> c = Query<IComparable>(dynamic_cast<IInterface*>(a)))
        return c->Comparer(b, m);
    // Here the second object compares itself with the first, so the sign is turned round: an
    // answer of 1 becomes -1. The mode was already applied by that call and must not be applied
    // again.
    if (IPtr<IComparable> c = Query<IComparable>(dynamic_cast<IInterface*>(b)))
        return TypeResultatComparaison(-c->Comparer(a, m));
    // With no comparable object on either side, identity decides, as for interfaces.
    return ComparerOrdinal(quintptr(a), quintptr(b), m);
}
QString TMethodesObject::Tracer(TObject* const& v, bool, TCustomTraceur* t)
{
    // Tracing queries the object through counted interfaces while the parameter holds a plain
    // pointer, hence the guard for the whole call.
    const GardeSansCompte garde(v);
    return TracerReference(NomTrace, v, dynamic_cast<IInterface*>(v), QStringLiteral("Objet non traçable"), t);
}
void TMethodesObject::Serialiser(TObject* const& v, IFormatter* f, TClasseFormat fmt) { f->WriteObject(v, fmt); }
// The result is a plain pointer to an object made by the reader. TCustomParametre::Deserialiser
// then makes the parameter its owner.
TObject* TMethodesObject::Deserialiser(IFormatter* f, TClasseFormat fmt) { return f->ReadObject(fmt); }

// ------------------------------------------------------------- meta-information

namespace {
// Carries the way back from a value type's entry to its parameter class. It is attached as an
// extension by DeclarerMetaInfoClasseParametre.
class TAvecClasseParametre : public TObjetInterfacable, public virtual IAvecClasseParametre {
    SORV_CLASSE(TAvecClasseParametre, TObjetInterfacable)
    SORV_INTERFACES(IAvecClasseParametre)
    explicit TAvecClasseParametre(IMetaInfoClasse* c) : TObjetInterfacable(true), FClasse(c) {}
    IMetaInfoClasse* GetClasseParametre() override { return FClasse; }
    void SetClasseParametre(IMetaInfoClasse* c) override { FClasse = c; }

private:
    // Not counted: the class entry already leads to the value type's entry through a counted link,
    // and counting here would close a cycle. TAvecMetaInfoTypeDonnee resets it on destruction.
    IMetaInfoClasse* FClasse;
};

// Carries the link from a parameter class's entry to its value type's entry, and undoes the
// opposite link when it goes away. The reset is made only if that link still names this class, as
// a later declaration may have pointed it at another.
class TAvecMetaInfoTypeDonnee : public TObjetInterfacable, public virtual IAvecMetaInfoTypeDonnee {
    SORV_CLASSE(TAvecMetaInfoTypeDonnee, TObjetInterfacable)
    SORV_INTERFACES(IAvecMetaInfoTypeDonnee)
    TAvecMetaInfoTypeDonnee(IMetaInfo* type, IMetaInfoClasse* classe)
        : TObjetInterfacable(true), FType(type), FClasse(classe) {}
    IPtr<IMetaInfo> GetMetaInfoTypeDonnee() override { return FType; }

protected:
    void BeforeDestruction() override
    {
        // The value type no longer leads to this class.
        if (IPtr<IAvecClasseParametre> r = Query<IAvecClasseParametre>(FType))
            if (r->GetClasseParametre() == FClasse)
                r->SetClasseParametre(nullptr);
        // Released last, because the query above still needs the value type's entry.
        FType = nullptr;
    }

private:
    IPtr<IMetaInfo> FType;
    // Not counted, because the class entry carries this object as an extension. It is used for
    // comparing identity.
    IMetaInfoClasse* FClasse;
};
} // namespace

SORV_DEFINIR_CLASSE(TAvecClasseParametre, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAvecMetaInfoTypeDonnee, TObjetInterfacable, nullptr, nullptr)

IPtr<IMetaInfoClasse> DeclarerMetaInfoClasseParametre(const TClasse& AClasse, IMetaInfo* ATypeDonnee)
{
    // Held over the test and the additions, so that two threads cannot both find the link missing
    // and add it twice.
    VerrouMetaInfo verrou;
    IPtr<IMetaInfoClasse> meta = DeclarerMetaInfoClasse(AClasse);
    // Makes repeated declarations harmless: an entry that already has its link is returned as it
    // is. Without a value type the class is registered but unlinked.
    if (Supports<IAvecMetaInfoTypeDonnee>(meta.get()) || !ATypeDonnee)
        return meta;
    IPtr<IAvecConteneur> lien(New<TAvecMetaInfoTypeDonnee>(ATypeDonnee, meta.get()));
    meta->AjouterInterface(IAvecMetaInfoTypeDonnee::IID, lien.get());
    // A value type has one way back. If it exists it is redirected, so the class linked last wins;
    // otherwise one is added when the entry accepts extensions. An entry offering neither
    // interface stays linked in one direction.
    if (IPtr<IAvecClasseParametre> r = Query<IAvecClasseParametre>(ATypeDonnee)) {
        r->SetClasseParametre(meta.get());
    } else if (IPtr<IInterfaceExtensible> ext = Query<IInterfaceExtensible>(ATypeDonnee)) {
        IPtr<IAvecConteneur> retour(New<TAvecClasseParametre>(meta.get()));
        ext->AjouterInterface(IAvecClasseParametre::IID, retour.get());
    }
    return meta;
}

void DeclarerMetaInfoParametres()
{
    // GetMetaInfoClasse is virtual and needs an instance, so a temporary parameter is built just
    // to trigger the registration. It is created without self-freeing, hence the explicit Free.
    auto declarer = [](TCustomParametre* p) {
        IPtr<IMetaInfoClasse> meta;
        p->GetMetaInfoClasse(meta);
        p->Free();
    };
    declarer(New<TParametreBooleen>());
    declarer(New<TParametreCardinal>());
    declarer(New<TParametreInteger>());
    declarer(New<TParametreInt64>());
    declarer(New<TParametreReal>());
    declarer(New<TParametreSingle>());
    declarer(New<TParametreDateTime>());
    declarer(New<TParametreString>());
    declarer(New<TParametreDomaine>());
    declarer(New<TParametreDuree>());
    declarer(New<TParametreInterface>());
    declarer(New<TParametreObject>());
}

void TCustomParametre::DeclarerInstanciateurParametre(const TClasse& classe, IMetaInfoClasse* meta)
{
    // Two separate instantiators for the same class, one for each interface identifier under which
    // the entry is asked: IInstanciateur for a plain object, IInstanciateurParametre for a named
    // parameter.
    IPtr<IAvecConteneur> a(New<TInstanciateurParametre>(classe));
    meta->AjouterInterface(IInstanciateur::IID, a.get());
    IPtr<IAvecConteneur> b(New<TInstanciateurParametre>(classe));
    meta->AjouterInterface(IInstanciateurParametre::IID, b.get());
}

TObject* TInstanciateurParametre::CreerObjet()
{
    // False turns self-freeing off, so the caller has to free the object. A class without a
    // factory gives null.
    return FClasse->Fabrique ? FClasse->Fabrique(false) : nullptr;
}

IPtr<ICustomParametre> TInstanciateurParametre::CreerParametre(const QString& ANom)
{
    if (!FClasse->Fabrique)
        return {};
    // True makes the parameter self-freeing: its life is then governed by the counted pointer
    // returned below, not by an explicit Free.
    auto* p = dynamic_cast<TCustomParametre*>(FClasse->Fabrique(true));
    if (!p)
        return {};
    // The factory passes an empty name, so the requested one is set afterwards.
    p->SetNom(ANom);
    return IPtr<ICustomParametre>(p);
}

// ------------------------------------------------------------------ parameter

TCustomParametre::TCustomParametre(const QString& ANom, bool AAutoLiberation)
    : TObjetSerialisable(AAutoLiberation), FNom(ANom)
{
}

bool TCustomParametre::GetInterfaceEx(const TGUID& iid, void** obj)
{
    // The elements format is answered by the member FElements, which streams the value alone,
    // without name, flag or info. It is tested first, before the base class gets a chance to
    // answer.
    if (iid == IFSElements::IID) {
        *obj = static_cast<IFSElements*>(&FElements);
        // FElements has no count of its own and forwards to the parameter, so the reference is
        // taken here and keeps the whole parameter alive.
        _AddRef();
        return true;
    }
    if (ChercherInterfaces<ICustomParametre, ITracable>(this, iid, obj)) {
        _AddRef();
        return true;
    }
    return TObjetSerialisable::GetInterfaceEx(iid, obj);
}

void TCustomParametre::Serialiser(IFormatter* AFormateur, TClasseFormat AFormat)
{
    // The order of these writes is the stream format. Deserialiser repeats it step by step, and a
    // change on one side has to be made on the other.
    EcrireBooleenFaux(AFormateur);
    AFormateur->WriteString(FNom);
    AFormateur->WriteBoolean(FLibererValeur);
    AFormateur->WriteLongInt(FInfo);
    EcrireValeur(AFormateur, AFormat);
}

void TCustomParametre::Deserialiser(IFormatter* AFormateur, TClasseFormat AFormat)
{
    IgnorerBooleen(AFormateur);
    AFormateur->ReadString(FNom);
    // Read into a local because the member still describes the value held at this point. For
    // example, an owned object must be freed even when the stream says False.
    bool liberer = FLibererValeur;
    AFormateur->ReadBoolean(liberer);
    AFormateur->ReadLongInt(FInfo);
    // The value held so far goes with the ownership it had, never with
    // the one the stream claims.
    ViderValeur();
    // The old value is gone by now, so the new flag cannot act on it when LireValeur stores
    // through SetValeur.
    FLibererValeur = liberer;
    LireValeur(AFormateur, AFormat);
    // An object parameter ends up as owner even if the stream said False; otherwise nobody would
    // free the object just created.
    if (ValeurLueAppartientAuLecteur())
        FLibererValeur = true;
}

void TCustomParametre::Assigner(TCustomParametre* ASource)
{
    // Reached with null only by a direct call: TParametre::Assigner rejects a null source with
    // EInvalidCast first.
    if (!ASource)
        return;
    FNom = ASource->FNom;
    // This overwrites the target's ownership, so TParametre::Assigner clears the old value before
    // calling here and copies the new one after. Info and the trace switch keep the target's
    // settings.
    FLibererValeur = ASource->FLibererValeur;
}

QString TCustomParametre::Tracer(bool, TCustomTraceur* ATraceur)
{
    // A parameter with its trace switched off yields an empty string and leaves the tracer
    // untouched.
    if (!FAvecTrace)
        return {};
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    QString r = t->TracerDebutParagraphe(QStringLiteral("classe"), ClassName());
    t->SetIndentation(t->Indentation() + 1);
    r += TracerContenu(true, t);
    t->SetIndentation(t->Indentation() - 1);
    r += t->TracerFinParagraphe(QStringLiteral("classe"));
    return r;
}

QString TCustomParametre::TracerSiActif(TCustomTraceur* ATraceur)
{
    TCustomTraceur* t = ATraceur ? ATraceur : TTraceurParDefaut::Traceur();
    // Two switches must be on for any text: the tracer's activity, tested here before the text is
    // built, and the parameter's own FAvecTrace, tested in Tracer.
    return t->Actif() ? Tracer(true, t) : QString();
}

void VerifierMemeClasse(TCustomParametre* ACible, TCustomParametre* ASource)
{
    // Compares the class descriptors by address, so a derived class does not match.
    // TParametre::Assigner relies on this for its static_cast of the source.
    if (!ASource || &ASource->ClassType() != &ACible->ClassType())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
}

void TParametreObject::Assigner(TCustomParametre* ASource)
{
    TParametre<TMethodesObject>::Assigner(ASource);
    // Has to follow the inherited call, which copies the source's flag. Both parameters now hold
    // the same pointer, and with two owners the object would be freed twice. The copy stays valid
    // as long as the object's owner keeps it alive.
    FLibererValeur = false;
}

} // namespace sorv
