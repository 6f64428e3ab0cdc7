/*
 * Every typed setter wraps its argument in a tagged value and passes it to one private insertion
 * routine, with a flag that says whether an existing name may be replaced. Values and trees
 * contain each other: a node holds tagged values on the heap, and a value tagged as a sub-tree
 * owns a further node. Readers walk a dotted path and hand back either a copy, a caller's default
 * or a pointer lent by the tree. The link methods let one call serve for loading and for saving,
 * and the enumerator flattens the tree into full paths.
 */
#pragma once
// A tree of named, typed values addressed by dotted paths
// ("reseau.TaillePaquetsFlux"), and the text form of 256-value sets
// ("[1,3..5,9]"). Names are case-insensitive and kept in sorted order; a
// stored value always owns its payload (a sub-tree or blob bytes).

#include "core/object/SysUtils.h"
#include "core/object/Serialisation.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace sorv {

// The second argument names a type declared earlier, so the order of these lines matters.
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionPropriete, Exception)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionProprieteTypeMismatch, EExceptionPropriete)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionProprieteInexistante, EExceptionPropriete)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionProprietePathInvalide, EExceptionPropriete)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionSauvegardeur, EExceptionPropriete)
SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionSauvegardeurXML, EExceptionSauvegardeur)

inline const QString STypeMismatch = QStringLiteral("Type mismatch : %d attendu %d trouvé");
// The placeholders are printf style (%s, %d), which QString::arg does not replace; the text has to
// go through a formatter that knows them.
inline const QString SProprieteNonTrouvee = QStringLiteral("Propriété non trouvée : %s");
inline const QString SIndexProprieteHorsLimites = QStringLiteral("Index propriété hors limites (%d)");
inline const QString SSeparateurMalPlace = QStringLiteral("Séparateur \"%s\" mal placé dans \"%s\"");
inline const QString SPathInvalideEcriture =
    QStringLiteral("Path invalide : sous-propriete de type %d et non %d (tvProprietes)");
inline const QString SPathInvalideLecture =
    QStringLiteral("Path invalide : sous-propriété de type %d et non %d (tvProprietes)");
inline const QString SProprieteExistante = QStringLiteral("Propriété déjà existante : %s");

// 256 values, one bit each (bit v mod 8 of byte v div 8).
using TypeSetOf = std::array<uint8_t, 32>;

// Values own trees and trees hold values; this declaration breaks the cycle, since a unique_ptr
// member accepts an incomplete type.
class TProprietes;

// The set {0, 1, 2, 5, 255} has byte 0 = 0x27 and byte 31 = 0x80, and its text is "[0..2,5,255]".
// As a failed decoding can leave the set partly filled, decode into a temporary when the old
// content must survive.
class TEncodageSetOf : public TClasseNonInstanciable {
public:
    // "[0..2,5,255]"; always true.
    static bool EncoderSetOfEnCHaine(QString& AChaine, const TypeSetOf& ASetOf);
    // False for a text that is not of that form (values set so far stay).
    static bool DecoderChaineEnSetOf(const QString& AChaine, TypeSetOf& ASetOf);
};

// The ordinals run from 0 (tvInteger) to 9 (tvTDateTime). Mismatch messages show types as %d, so
// inserting a tag in the middle changes the numbers they print.
enum class TypeTypeProp : uint8_t {
    tvInteger, tvCardinal, tvInt64, tvExtended, tvString, tvBoolean, tvProprietes, tvSet, tvBlob, tvTDateTime
};

// A tagged value. Copies are deep: a sub-tree is copied with the value.
struct TypeValeurProp {
    // Tells which field below carries the value. The fields lie side by side and not in a union,
    // so the others simply keep their defaults; a default-constructed value reads as the integer
    // 0.
    TypeTypeProp TypeProp = TypeTypeProp::tvInteger;
    bool SeraFinalise = true;
    // Its size counts bytes, not characters: "é" takes two.
    QByteArray VString; // UTF-8
    int32_t VInteger = 0;
    uint32_t VCardinal = 0;
    int64_t VInt64 = 0;
    long double VExtended = 0; // the 80-bit extended type
    // Has its own tag, so a date asked for through AsExtended is a type mismatch although both are
    // floating point.
    double VTDateTime = 0;
    bool VBoolean = false;
    TypeSetOf VSet{};
    std::unique_ptr<TProprietes> VProprietes;
    QByteArray VBuffer;
    // The size is narrowed to 32 bits, so the count holds only for blobs under 2 GiB.
    int32_t VTaille() const { return int32_t(VBuffer.size()); }

    TypeValeurProp() = default;
    // The unique_ptr member rules out an implicit copy, hence the explicit pair. Bodies that copy
    // or destroy the sub-tree need the full TProprietes, which is defined further down, so they
    // cannot be written inline here.
    TypeValeurProp(const TypeValeurProp& A);
    TypeValeurProp& operator=(const TypeValeurProp& A);
    // Being noexcept, it lets a growing std::vector move values where it would otherwise deep-copy
    // whole sub-trees.
    TypeValeurProp(TypeValeurProp&&) noexcept;
    TypeValeurProp& operator=(TypeValeurProp&&) noexcept;
    ~TypeValeurProp();

    // Named factories fix the tag at the call. With plain constructors, the implicit conversions
    // between integers, booleans and floating point could pick another one.
    static TypeValeurProp DeInteger(int32_t A);
    static TypeValeurProp DeCardinal(uint32_t A);
    static TypeValeurProp DeInt64(int64_t A);
    static TypeValeurProp DeExtended(long double A);
    static TypeValeurProp DeTDateTime(TDateTime A);
    static TypeValeurProp DeString(const QString& A);
    static TypeValeurProp DeBoolean(bool A);
    static TypeValeurProp DeProprietes(const TProprietes& A);
    // Takes ownership from the caller, which avoids duplicating a large tree.
    static TypeValeurProp DeProprietes(std::unique_ptr<TProprietes> A);
    // ATaille bytes of ASet (at most 32), the rest empty.
    static TypeValeurProp DeSet(const void* ASet, int32_t ATaille);
    static TypeValeurProp DeBlob(const QByteArray& A);
    // No tag exists for lists: a list is held as a sub-tree, the form AsIntegers and AsStrings
    // read back.
    static TypeValeurProp DeIntegers(const QList<int32_t>& A);
    static TypeValeurProp DeStrings(const QStringList& A);

    // Each checks the tag and raises EExceptionProprieteTypeMismatch.
    int32_t AsInteger() const;
    // No tag is this narrow. The stored number should lie in -32768..32767 here, and in -128..127
    // for AsShortInt.
    int16_t AsSmallInt() const;
    int8_t AsShortInt() const;
    uint32_t AsCardinal() const;
    int64_t AsInt64() const;
    long double AsExtended() const;
    TDateTime AsTDateTime() const;
    QString AsString() const;
    bool AsBoolean() const;
    // This accessor and the next two return references into the value itself; they dangle once it
    // is destroyed, so copy what must last longer.
    const TProprietes& AsProprietes() const;
    const TypeSetOf& AsSet() const;
    const QByteArray& AsBlob() const;
    // From a sub-tree whose entries are all integers (or all strings).
    QList<int32_t> AsIntegers() const;
    QStringList AsStrings() const;

    bool operator==(const TypeValeurProp& A) const;
    bool operator!=(const TypeValeurProp& A) const { return !(*this == A); }

private:
    // Returns nothing, so a wrong tag can be reported only by the exception.
    void Verifier(TypeTypeProp AAttendu) const;
};

// The tree keeps each holder behind a unique_ptr, so a stored value keeps its address when other
// entries are inserted or removed around it.
class TValeurProp {
public:
    // Taken by value and then moved: a temporary costs no deep copy, a named value costs one.
    explicit TValeurProp(TypeValeurProp AValeur) : FValeur(std::move(AValeur)) {}
    TypeValeurProp FValeur;
};

// Seen from the tree: sLire takes data out of it, sEcrire puts data into it.
enum class TypeSensLiaison : uint8_t { sLire, sEcrire };

// The path is an owned string but the value pointer is borrowed, so a couple must not outlive the
// tree or the removal of its entry.
struct TypeCoupleEnumere {
    QString PathProp;
    const TypeValeurProp* ValeurProp = nullptr;
};

class TProprietes {
public:
    TProprietes();
    ~TProprietes();
    // Duplicating a tree is expensive, so it has to be asked for through CreerCopie.
    TProprietes(const TProprietes&) = delete;
    TProprietes& operator=(const TProprietes&) = delete;

    void Vider();

    // Adding refuses an existing name; Affecter replaces it.
    void Ajouter(const QString& APathProp, int32_t AVal) { Poser(APathProp, TypeValeurProp::DeInteger(AVal), false); }
    // The static type of the argument chooses the tag: 5 is stored as tvInteger, 5u as tvCardinal.
    void Ajouter(const QString& APathProp, uint32_t AVal) { Poser(APathProp, TypeValeurProp::DeCardinal(AVal), false); }
    void Ajouter(const QString& APathProp, int64_t AVal) { Poser(APathProp, TypeValeurProp::DeInt64(AVal), false); }
    // A plain double is ambiguous between the numeric and boolean overloads; cast it to long
    // double.
    void Ajouter(const QString& APathProp, long double AVal) { Poser(APathProp, TypeValeurProp::DeExtended(AVal), false); }
    void AjouterTDateTime(const QString& APathProp, TDateTime AVal) { Poser(APathProp, TypeValeurProp::DeTDateTime(AVal), false); }
    void Ajouter(const QString& APathProp, const QString& AVal) { Poser(APathProp, TypeValeurProp::DeString(AVal), false); }
    // Without this overload a string literal would convert to bool before QString, and "non" would
    // be stored as the boolean true.
    void Ajouter(const QString& APathProp, const char* AVal) { Ajouter(APathProp, QString::fromUtf8(AVal)); }
    void Ajouter(const QString& APathProp, bool AVal) { Poser(APathProp, TypeValeurProp::DeBoolean(AVal), false); }
    void Ajouter(const QString& APathProp, const TProprietes& AVal) { Poser(APathProp, TypeValeurProp::DeProprietes(AVal), false); }
    void Ajouter(const QString& APathProp, const TypeValeurProp& AVal) { Poser(APathProp, AVal, false); }
    void AjouterIntegers(const QString& APathProp, const QList<int32_t>& AVal) { Poser(APathProp, TypeValeurProp::DeIntegers(AVal), false); }
    void AjouterStrings(const QString& APathProp, const QStringList& AVal) { Poser(APathProp, TypeValeurProp::DeStrings(AVal), false); }
    // ATaille counts bytes, not values: 4 bytes cover the values 0 to 31. If byte 1 is 0x05, the
    // set holds 8 and 10.
    void AjouterSet(const QString& APathProp, const void* ASet, int32_t ATaille) { Poser(APathProp, TypeValeurProp::DeSet(ASet, ATaille), false); }
    void AjouterBlob(const QString& APathProp, const QByteArray& ABuffer) { Poser(APathProp, TypeValeurProp::DeBlob(ABuffer), false); }
    void AjouterBlob(const QString& APathProp, QIODevice& AStream);

    // Differs from Ajouter only in the last argument, which permits replacing an existing value.
    void Affecter(const QString& APathProp, int32_t AVal) { Poser(APathProp, TypeValeurProp::DeInteger(AVal), true); }
    void Affecter(const QString& APathProp, uint32_t AVal) { Poser(APathProp, TypeValeurProp::DeCardinal(AVal), true); }
    void Affecter(const QString& APathProp, int64_t AVal) { Poser(APathProp, TypeValeurProp::DeInt64(AVal), true); }
    void Affecter(const QString& APathProp, long double AVal) { Poser(APathProp, TypeValeurProp::DeExtended(AVal), true); }
    void AffecterTDateTime(const QString& APathProp, TDateTime AVal) { Poser(APathProp, TypeValeurProp::DeTDateTime(AVal), true); }
    void Affecter(const QString& APathProp, const QString& AVal) { Poser(APathProp, TypeValeurProp::DeString(AVal), true); }
    void Affecter(const QString& APathProp, const char* AVal) { Affecter(APathProp, QString::fromUtf8(AVal)); }
    void Affecter(const QString& APathProp, bool AVal) { Poser(APathProp, TypeValeurProp::DeBoolean(AVal), true); }
    void Affecter(const QString& APathProp, const TProprietes& AVal) { Poser(APathProp, TypeValeurProp::DeProprietes(AVal), true); }
    void Affecter(const QString& APathProp, const TypeValeurProp& AVal) { Poser(APathProp, AVal, true); }
    void AffecterIntegers(const QString& APathProp, const QList<int32_t>& AVal) { Poser(APathProp, TypeValeurProp::DeIntegers(AVal), true); }
    void AffecterStrings(const QString& APathProp, const QStringList& AVal) { Poser(APathProp, TypeValeurProp::DeStrings(AVal), true); }
    void AffecterSet(const QString& APathProp, const void* ASet, int32_t ATaille) { Poser(APathProp, TypeValeurProp::DeSet(ASet, ATaille), true); }
    void AffecterBlob(const QString& APathProp, const QByteArray& ABuffer) { Poser(APathProp, TypeValeurProp::DeBlob(ABuffer), true); }

    // The common insertion: a missing sub-tree on the path is created.
    void SetValeur(const QString& APathProp, std::unique_ptr<TValeurProp> AValeur, bool AModifiable);

    // sLire copies the stored value into AVal when the path exists;
    // sEcrire adds AVal.
    void Lier(const QString& APathProp, int32_t& AVal, TypeSensLiaison AMode);
    // On sLire a missing path leaves AVal as it was, so give it its default beforehand. On sEcrire
    // the name must be new, as with Ajouter.
    void Lier(const QString& APathProp, uint32_t& AVal, TypeSensLiaison AMode);
    void Lier(const QString& APathProp, int64_t& AVal, TypeSensLiaison AMode);
    void Lier(const QString& APathProp, long double& AVal, TypeSensLiaison AMode);
    void LierTDateTime(const QString& APathProp, TDateTime& AVal, TypeSensLiaison AMode);
    void Lier(const QString& APathProp, QString& AVal, TypeSensLiaison AMode);
    void Lier(const QString& APathProp, bool& AVal, TypeSensLiaison AMode);
    void Lier(const QString& APathProp, TProprietes& AVal, TypeSensLiaison AMode);
    void Lier(const QString& APathProp, QList<int32_t>& AVal, TypeSensLiaison AMode);
    void Lier(const QString& APathProp, QStringList& AVal, TypeSensLiaison AMode);
    // An enumeration kept as its ordinal in ATaille bytes.
    void LierEnum(const QString& APathProp, void* AVal, int32_t ATaille, TypeSensLiaison AMode);
    // The pointer is untyped, so the compiler cannot check ATaille; it must match the real size of
    // the variable, which sLire writes through.
    void LierSet(const QString& APathProp, void* ASet, int32_t ATaille, TypeSensLiaison AMode);
    // The stream must be writable for sLire, which fills it from the tree, and readable for
    // sEcrire.
    void LierBlob(const QString& APathProp, QIODevice& AStream, TypeSensLiaison AMode);

    // The type of ADefault selects the overload: 0 asks for an int32_t, 0u for a uint32_t, 0.0L
    // for a long double.
    int32_t Get(const QString& APathProp, int32_t ADefault) const;
    uint32_t Get(const QString& APathProp, uint32_t ADefault) const;
    int64_t Get(const QString& APathProp, int64_t ADefault) const;
    long double Get(const QString& APathProp, long double ADefault) const;
    TDateTime GetTDateTime(const QString& APathProp, TDateTime ADefault) const;
    QString Get(const QString& APathProp, const QString& ADefault) const;
    // Keeps a literal default from selecting the bool overload.
    QString Get(const QString& APathProp, const char* ADefault) const { return Get(APathProp, QString::fromUtf8(ADefault)); }
    bool Get(const QString& APathProp, bool ADefault) const;
    // The sub-tree at the path, or null.
    const TProprietes* GetProprietes(const QString& APathProp) const;
    QList<int32_t> GetIntegers(const QString& APathProp, const QList<int32_t>& ADefault) const;
    QStringList GetStrings(const QString& APathProp, const QStringList& ADefault) const;
    // The first ATaille bytes; false (set untouched) when the path is missing.
    bool GetSet(const QString& APathProp, void* ASet, int32_t ATaille) const;
    // With the default argument, a missing path and an empty blob look alike; ProprieteExiste
    // tells them apart.
    QByteArray GetBlob(const QString& APathProp, const QByteArray& ADefault = {}) const;
    bool BlobToStream(const QString& APathProp, QIODevice& AStream) const;

    // Raises EExceptionProprieteInexistante.
    const TypeValeurProp& GetAvecException(const QString& APathProp) const;
    // The value at the path, or null.
    const TypeValeurProp* Trouver(const QString& APathProp) const;
    bool ProprieteExiste(const QString& APathProp) const;
    bool Supprimer(const QString& APathProp, bool ASupprimerPropsVide);
    // Takes the value at the path out of the tree (null when missing).
    std::unique_ptr<TValeurProp> DetacherSousPropriete(const QString& APathProp);

    // Counts this level only. With "a.b", "a.c" and "d" it gives 2, while Feuilles gives 3
    // couples.
    int32_t NbProprietes() const { return int32_t(FProps.size()); }
    // Positions follow the sorted order and shift when an entry is added or removed, so do not
    // keep one across a change.
    void GetPropNumero(int32_t ANumero, QString& ANom, const TypeValeurProp*& AValeur) const;

    std::unique_ptr<TProprietes> CreerCopie() const;
    // Takes from ASource the values of this tree's leaf paths.
    void Update(TProprietes& ASource, bool APurgerSource);

    // Leaves only, depth-first in sorted order, with their dotted paths.
    class TEnumerateurProprietes {
    public:
        // The tree is not owned and must stay alive and unchanged during the walk. MoveNext has to
        // succeed before Current is read. For "a.b", "a.c" and "d" the paths come out in that
        // order.
        explicit TEnumerateurProprietes(const TProprietes* AProps, const QString& APrefixe = {});
        bool MoveNext();
        TypeCoupleEnumere Current() const;

    private:
        const TProprietes* Props;
        // Stands before the first entry until MoveNext is called.
        int32_t Indice = -1;
        QString Prefixe;
        // Walks the sub-tree at the current entry. Owning it makes the enumerator movable but not
        // copyable.
        std::unique_ptr<TEnumerateurProprietes> Fils;
    };
    TEnumerateurProprietes GetEnumerator() const { return TEnumerateurProprietes(this); }
    // The couples point into this tree, so use the list before changing or destroying it.
    QList<TypeCoupleEnumere> Feuilles() const;

    bool operator==(const TProprietes& A) const;

private:
    struct TEntree {
        QString Nom;
        std::unique_ptr<TValeurProp> Valeur;
    };
    // AValeur is a const reference and cannot be moved from, so storing it takes a deep copy. For
    // a large sub-tree, SetValeur with a ready holder avoids that.
    void Poser(const QString& APathProp, const TypeValeurProp& AValeur, bool AModifiable);
    // Position of the name, or where it would go.
    bool Chercher(const QString& ANom, int32_t& APos) const;
    // Looks at this level only. It hands out a modifiable holder even from a const tree, so const
    // callers must not write through it.
    TValeurProp* Local(const QString& ANom) const;
    bool SupprimerLocal(const QString& ANom);

    // Must stay sorted without regard to case, with no name twice, because Chercher gives the
    // insertion point. Adding "Beta" to "Alpha", "gamma" puts it at index 1 and moves "gamma" to
    // 2; appending at the end would break the order.
    std::vector<TEntree> FProps;
};

} // namespace sorv
