/*
 * Builds the descriptors that tell generic code the kind, size, bounds and parts of a type. The
 * Creer functions and TypeInfoFlottant allocate a new descriptor on each call, so the Get
 * functions keep theirs in a local static, which C++ initialises once even with several threads.
 * TypeInfoOrdinal instead looks its descriptors up by name under a lock. Nothing here frees a
 * descriptor, so pointers between descriptors, such as a set's element type, stay valid.
 */
#include "core/types/TypeInfo.h"

#include <map>
#include <mutex>

namespace sorv {

QString NomGenreType(TTypeKind k)
{
    // Indexed by the enumerator's value: the order must stay that of TTypeKind, and a kind added
    // there needs its name at the same place.
    static const char* const noms[] = {
        "tkUnknown", "tkInteger", "tkChar", "tkEnumeration", "tkFloat", "tkString", "tkSet",
        "tkClass", "tkMethod", "tkWChar", "tkLString", "tkWString", "tkVariant", "tkArray",
        "tkRecord", "tkInterface", "tkInt64", "tkDynArray", "tkUString", "tkClassRef",
        "tkPointer", "tkProcedure"};
    const auto i = std::size_t(k);
    return i < std::size(noms) ? QString::fromLatin1(noms[i]) : QStringLiteral("tkUnknown");
}

std::size_t TTypeInfo::TailleEnsemble() const
{
    if (!TypeElement)
        return 0;
    // Both bounds are rounded down to a multiple of 8, as in TEnsembleOrdinal, whose size must
    // agree. Elements 10..20 give 8 and 16, so (16 - 8) / 8 + 1 = 2 bytes.
    const int64_t lo = TypeElement->MinValue & ~int64_t(7);
    const int64_t hi = TypeElement->MaxValue & ~int64_t(7);
    return std::size_t((hi - lo) / 8 + 1);
}

QString TTypeInfo::NomEnum(int64_t ordinal) const
{
    // An ordinal without a name is shown as a number: with two names, 5 gives "5".
    if (ordinal >= 0 && ordinal < NomsEnum.size())
        return NomsEnum[ordinal];
    return QString::number(ordinal);
}

namespace detail {

const TTypeInfo* TypeInfoOrdinal(const char* nom, TOrdType ot, int64_t min, int64_t max, std::size_t taille)
{
    // One descriptor per name, made on first use and kept for the process.
    static std::mutex m;
    // Held by a pointer that is not deleted, so the map is not destroyed at exit while other
    // static objects may still ask for a descriptor.
    static auto* cache = new std::map<QString, const TTypeInfo*>;
    std::lock_guard g(m);
    const QString n = QString::fromLatin1(nom);
    auto it = cache->find(n);
    // Only the name is compared: a second call with the same name but other bounds or size gets
    // the first descriptor.
    if (it != cache->end())
        return it->second;
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkInteger;
    t->Nom = n;
    t->OrdType = ot;
    t->MinValue = min;
    t->MaxValue = max;
    t->Taille = taille;
    cache->emplace(n, t);
    return t;
}

const TTypeInfo* TypeInfoFlottant(const char* nom, TFloatType ft, std::size_t taille)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkFloat;
    t->Nom = QString::fromLatin1(nom);
    t->FloatType = ft;
    t->Taille = taille;
    return t;
}

} // namespace detail

const TTypeInfo* TypeInfoDe<bool>::Get()
{
    static const TTypeInfo* t = CreerTypeInfoEnum("Boolean", 1, {QStringLiteral("False"), QStringLiteral("True")});
    return t;
}

const TTypeInfo* TypeInfoDe<char16_t>::Get()
{
    static const TTypeInfo* t = [] {
        auto* r = new TTypeInfo;
        r->Kind = TTypeKind::tkWChar;
        r->Nom = QStringLiteral("Char");
        r->OrdType = TOrdType::otUWord;
        r->MinValue = 0;
        r->MaxValue = 0xFFFF;
        r->Taille = 2;
        return r;
    }();
    return t;
}

const TTypeInfo* TypeInfoDe<int64_t>::Get()
{
    // OrdType keeps its default because TOrdType has no 64-bit value; readers must go by Kind and
    // Taille.
    static const TTypeInfo* t = [] {
        auto* r = new TTypeInfo;
        r->Kind = TTypeKind::tkInt64;
        r->Nom = QStringLiteral("Int64");
        r->MinValue = std::numeric_limits<int64_t>::min();
        r->MaxValue = std::numeric_limits<int64_t>::max();
        r->Taille = 8;
        return r;
    }();
    return t;
}

const TTypeInfo* TypeInfoDe<float>::Get()
{
    static const TTypeInfo* t = detail::TypeInfoFlottant("Single", TFloatType::ftSingle, 4);
    return t;
}

const TTypeInfo* TypeInfoDe<double>::Get()
{
    static const TTypeInfo* t = detail::TypeInfoFlottant("Double", TFloatType::ftDouble, 8);
    return t;
}

const TTypeInfo* TypeInfoDe<long double>::Get()
{
    // The size of long double depends on the platform, hence sizeof where the two other floats
    // have a fixed number.
    static const TTypeInfo* t = detail::TypeInfoFlottant("Extended", TFloatType::ftExtended, sizeof(long double));
    return t;
}

const TTypeInfo* TypeInfoDe<QString>::Get()
{
    static const TTypeInfo* t = [] {
        auto* r = new TTypeInfo;
        r->Kind = TTypeKind::tkUString;
        r->Nom = QStringLiteral("string");
        // The size of the QString object itself, not of its text, which lives elsewhere.
        r->Taille = sizeof(QString);
        return r;
    }();
    return t;
}

// The names must follow the ordinals from 0 without gaps, since NomEnum uses the ordinal as index.
// Any size other than 1 or 2 is taken as a 32-bit ordinal, and an empty list gives a MaxValue of
// -1.
const TTypeInfo* CreerTypeInfoEnum(const char* nom, std::size_t taille, const QStringList& noms)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkEnumeration;
    t->Nom = QString::fromLatin1(nom);
    t->Taille = taille;
    t->OrdType = taille == 1 ? TOrdType::otUByte : taille == 2 ? TOrdType::otUWord : TOrdType::otULong;
    t->MinValue = 0;
    t->MaxValue = noms.size() - 1;
    t->NomsEnum = noms;
    return t;
}

const TTypeInfo* CreerTypeInfoEnsemble(const char* nom, const TTypeInfo* element)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkSet;
    t->Nom = QString::fromLatin1(nom);
    t->TypeElement = element;
    // Computed from TypeElement, which must therefore be set first; a null element gives size 0.
    t->Taille = t->TailleEnsemble();
    return t;
}

const TTypeInfo* CreerTypeInfoIntervalle(int64_t min, int64_t max, std::size_t taille)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkInteger;
    t->Nom = QStringLiteral("%1..%2").arg(min).arg(max);
    // Unsigned whatever min is, which suits the 0..255 that TEnsembleOrdinal accepts.
    t->OrdType = taille == 1 ? TOrdType::otUByte : taille == 2 ? TOrdType::otUWord : TOrdType::otULong;
    t->MinValue = min;
    t->MaxValue = max;
    t->Taille = taille;
    return t;
}

const TTypeInfo* CreerTypeInfoTableauStatique(const TTypeInfo* element, std::size_t tailleElement,
                                              std::size_t n, const TTypeInfo* index)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkArray;
    // Three Integer elements without an index type give "array[0..2] of Integer"; with one, its
    // name replaces the range. The signed cast makes n = 0 read "0..-1" instead of wrapping round.
    t->Nom = QStringLiteral("array[%1] of %2")
                 .arg(index ? index->Nom : QStringLiteral("0..%1").arg(qint64(n) - 1),
                      element ? element->Nom : QStringLiteral("?"));
    t->TypeElement = element;
    t->TailleElement = tailleElement;
    t->NombreElements = n;
    t->TypeIndex = index;
    t->Taille = tailleElement * n;
    return t;
}

const TTypeInfo* CreerTypeInfoShortString(int maxLength)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkString;
    t->Nom = maxLength == 255 ? QStringLiteral("ShortString") : QStringLiteral("string[%1]").arg(maxLength);
    t->MaxLength = maxLength;
    // One more byte for the length that precedes the characters: string[255] takes 256 bytes.
    t->Taille = std::size_t(maxLength) + 1;
    return t;
}

const TTypeInfo* CreerTypeInfoClasse(const char* nom)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkClass;
    t->Nom = QString::fromLatin1(nom);
    // A value of this type is a reference, so its size is that of a pointer and not of the object.
    t->Taille = sizeof(void*);
    return t;
}

// Returned non-const so that the record macros can add the type's own services before they publish
// it. The field entries are copied, but the descriptors they point to are not.
TTypeInfo* CreerTypeInfoRecord(const char* nom, std::size_t taille, std::initializer_list<TChampRecord> champs)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkRecord;
    t->Nom = QString::fromLatin1(nom);
    t->Taille = taille;
    t->Champs.assign(champs.begin(), champs.end());
    return t;
}

const TTypeInfo* TypeInfoDateTime()
{
    // Same layout as Double, but a separate descriptor, so that the two can be told apart.
    static const TTypeInfo* t = detail::TypeInfoFlottant("TDateTime", TFloatType::ftDouble, 8);
    return t;
}

const TTypeInfo* TypeInfoDe<char>::Get()
{
    static const TTypeInfo* t = [] {
        auto* r = new TTypeInfo;
        r->Kind = TTypeKind::tkChar;
        r->Nom = QStringLiteral("AnsiChar");
        r->OrdType = TOrdType::otUByte;
        r->MinValue = 0;
        // The bounds are those of an unsigned byte even where char is signed, so a value must be
        // read as unsigned to fit them.
        r->MaxValue = 0xFF;
        r->Taille = 1;
        return r;
    }();
    return t;
}

const TTypeInfo* TypeInfoDe<TGUID>::Get()
{
    // Declared without fields: code that walks Champs finds nothing and has only the name and size
    // to go by.
    static const TTypeInfo* t = CreerTypeInfoRecord("TGUID", sizeof(TGUID), {});
    return t;
}

} // namespace sorv
