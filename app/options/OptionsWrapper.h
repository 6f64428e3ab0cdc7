#pragma once
// Developer option sets. An option set is a record of plain fields whose
// options are declared once, next to it (path, description); a wrapper binds
// them to a property tree, reads and writes the set's override file
// ("<name>.xml" beside the program) and shows or edits single options.
//
// The override file is trusted only when it is a regular file owned by root
// or by the user the program runs as, and not writable by group or others:
// it can switch off checks (empty supervisor passwords) or change addresses.

#include "app/options/Proprietes.h"
#include "core/object/ObjetInterfacable.h"
#include "core/types/TypeInfo.h"

#include <QHash>

#include <cstddef>
#include <functional>
#include <type_traits>

class QObject;

namespace sorv {

enum class TypeModeLiaison : uint8_t { mlInitWrapper, mlValidWrapper };

// Per option: its description and, for an enumeration or a set of one, the
// type's name and its members' names in order.
struct TAutreInfo {
    QString Description;
    QString StrDuType;
    QStringList ListeEnum;
};

// Edits one value (the options editor's entry service).
struct IOptionSaisiesDiverses : virtual IInterface {
    SORV_IID(IInterface, "{6F0E5B0A-3C2D-4D7B-9C61-2B1E7A4D5F30}")
    // True when the user accepted; AValeur then holds the new value.
    virtual bool SaisirValeur(const QString& ATitre, QObject* AParent, const QStringList& AListeEnum,
                              TypeValeurProp& AValeur) = 0;
};

inline const QString SQuestionFichierOptions = QStringLiteral(
    "Voulez-vous lire le fichier xml (%s) d'options alors que le logiciel a été compilé en mode release\r\n"
    "et que le fichier xml ne contient pas forcément les options de production ?");
inline const QString SModificationOption = QStringLiteral("Modification de %s (%s)");
inline const QString STypeDeLOption = QStringLiteral("%s");

class TOptionsWrapper : public TObject {
    SORV_CLASSE(TOptionsWrapper, TObject)

    // Larger override files are refused.
    static constexpr qint64 TailleMaxFichier = 4 * 1024 * 1024;

    explicit TOptionsWrapper(const QString& ANomOptions);
    ~TOptionsWrapper() override;

    virtual void BindOptions(TypeModeLiaison AMode) = 0;

    // The trees from the live record.
    void Initialiser();
    // The current tree into the live record.
    void Valider();
    void Vider();

    void Bind(const QString& APathProp, int32_t& AVal, const int32_t& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    void Bind(const QString& APathProp, uint32_t& AVal, const uint32_t& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    void Bind(const QString& APathProp, int64_t& AVal, const int64_t& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    void Bind(const QString& APathProp, long double& AVal, const long double& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    void BindTDateTime(const QString& APathProp, TDateTime& AVal, const TDateTime& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    void Bind(const QString& APathProp, QString& AVal, const QString& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    void Bind(const QString& APathProp, bool& AVal, const bool& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    void Bind(const QString& APathProp, TProprietes& AVal, const TProprietes& AValDef, const QString& ADescr, TypeModeLiaison AMode);
    // An enumeration of ATaille bytes, kept as its ordinal.
    void BindEnum(const QString& APathProp, void* AVal, const void* AValDef, int32_t ATaille, const QString& ADescr,
                  const TTypeInfo* ATypeInfoEnum, TypeModeLiaison AMode);
    // A set of ATaille bytes; with the element enumeration when it has one.
    void BindSet(const QString& APathProp, void* AVal, const void* AValDef, int32_t ATaille, const QString& ADescr,
                 const TTypeInfo* ATypeInfoSetof, TypeModeLiaison AMode);
    void BindSet(const QString& APathProp, void* AVal, const void* AValDef, int32_t ATaille, const QString& ADescr,
                 TypeModeLiaison AMode)
    {
        BindSet(APathProp, AVal, AValDef, ATaille, ADescr, nullptr, AMode);
    }
    void AddSubTree(const QString& ANomClef);

    QString NomOptions() const { return FNomOptions; }
    const TProprietes& ValeurOptions() const { return FValeurOptions; }
    TProprietes& ValeurOptions() { return FValeurOptions; }
    const TProprietes& ValeursParDefaut() const { return FValeursParDefaut; }

    // "<folder>/<name>.xml", the folder being the program's (or the one set).
    QString FichierSauvegarde() const;
    // After the question, reads the override file into the live record; a
    // bad file is deleted (values read before the fault stay).
    void FromFile();
    // Never reports a failure.
    void ToFile();
    void DeleteFile();

    template <class W, class... A>
    static void ChargerDepuisFichier(A&&... AArgs)
    {
        W w(std::forward<A>(AArgs)...);
        w.FromFile();
    }

    int32_t GetNbOptions() const;
    QString GetStrIdentifiant(int32_t ANumero) const;
    QString GetStrDescription(int32_t ANumero) const;
    QString GetStrType(int32_t ANumero) const;
    QString GetStrValeur(int32_t ANumero) const;
    bool GetEstValeurParDefaut(int32_t ANumero) const;
    bool EditerOptionNumero(int32_t ANumero, QObject* AParent);
    void AffecterValeurParDefautAOptionNumero(int32_t ANumero);

    void SetOptionSaisiesDiverses(IOptionSaisiesDiverses* AService) { FOptionSaisiesDiverses = AService; }

    // The folder of the override files (empty: the program's folder).
    static void DefinirRepertoireFichiers(const QString& ARepertoire);
    // The yes/no question asked before a file is read. By default: "Non"
    // when nothing may wait on a dialog (service mode), else the simple-
    // message service (error box, Yes and No).
    using TQuestionFichier = std::function<bool(const QString& ATexte)>;
    static void DefinirQuestionFichier(TQuestionFichier AQuestion);
    // Why the last FromFile read nothing ("" when it read the file).
    QString RaisonRefus() const { return FRaisonRefus; }

protected:
    QString FNomOptions;
    TProprietes FValeurOptions;
    TProprietes FValeursParDefaut;
    QHash<QString, TAutreInfo> FAutresInfos;
    IPtr<IOptionSaisiesDiverses> FOptionSaisiesDiverses;

private:
    void Decrire(const QString& APathProp, const QString& ADescr, const QString& AType = {},
                 const QStringList& ANoms = {});
    const TAutreInfo* Info(const QString& APathProp) const;
    TypeCoupleEnumere Option(int32_t ANumero) const;
    // The file's bytes when it may be trusted; else empty with the reason.
    bool LireFichierDeConfiance(const QString& AChemin, QByteArray& AContenu);

    QString FRaisonRefus;
};

// ------------------------------------------------------------------ generic wrapper

enum class TypeGenreOption : uint8_t { goBoolean, goInteger, goCardinal, goString, goEnum, goSet, goAutre };

struct TypeInfoOpt {
    QString Name;
    QString Descr;
    std::size_t Offset = 0;
    std::size_t Taille = 0;
    const TTypeInfo* TypeInf = nullptr;
    TypeGenreOption Genre = TypeGenreOption::goAutre;
};

namespace detail {
template <class C>
TypeInfoOpt DeclOption(const char* AChemin, const QString& ADescr, std::size_t AOffset)
{
    TypeInfoOpt o{QString::fromLatin1(AChemin), ADescr, AOffset, sizeof(C), nullptr, TypeGenreOption::goAutre};
    if constexpr (std::is_same_v<C, bool>)
        o.Genre = TypeGenreOption::goBoolean;
    else if constexpr (std::is_same_v<C, int32_t>)
        o.Genre = TypeGenreOption::goInteger;
    else if constexpr (std::is_same_v<C, uint32_t>)
        o.Genre = TypeGenreOption::goCardinal;
    else if constexpr (std::is_same_v<C, QString>)
        o.Genre = TypeGenreOption::goString;
    else if constexpr (std::is_enum_v<C>) {
        o.Genre = TypeGenreOption::goEnum;
        o.TypeInf = TypeInfo<C>();
    } else if constexpr (requires { TypeInfoDe<C>::Get(); }) {
        o.TypeInf = TypeInfo<C>();
        if (o.TypeInf && o.TypeInf->Kind == TTypeKind::tkSet)
            o.Genre = TypeGenreOption::goSet;
    }
    return o;
}
} // namespace detail

// Declares one option of record T: its field (a dotted member path, which is
// also the option's path) and its description.
#define SORV_DECL_OPTION(T, chemin, descr)                                                            \
    ::sorv::detail::DeclOption<std::remove_cvref_t<decltype(std::declval<T&>().chemin)>>(#chemin, descr, \
                                                                                       offsetof(T, chemin))

// The option declarations of a record type: specialise with
//   static QString DeclNomOptions();   the set's name
//   static QList<TypeInfoOpt> Options();
template <class T>
struct DeclOptions;

template <class T>
class TOptionsWrapperRTTI : public TOptionsWrapper {
public:
    // AGlobale: the live record; ADefaut: its constant defaults.
    TOptionsWrapperRTTI(T& AGlobale, const T& ADefaut)
        : TOptionsWrapper(DeclOptions<T>::DeclNomOptions()), FAddrGlobale(&AGlobale), FOptionsDef(ADefaut),
          FOpts(DeclOptions<T>::Options())
    {
    }

    void BindOptions(TypeModeLiaison AMode) override
    {
        auto* live = reinterpret_cast<char*>(FAddrGlobale);
        auto* def = reinterpret_cast<char*>(&FOptionsDef);
        for (const TypeInfoOpt& o : FOpts) {
            void* v = live + o.Offset;
            void* d = def + o.Offset;
            switch (o.Genre) {
            case TypeGenreOption::goBoolean: Bind(o.Name, *static_cast<bool*>(v), *static_cast<bool*>(d), o.Descr, AMode); break;
            case TypeGenreOption::goInteger: Bind(o.Name, *static_cast<int32_t*>(v), *static_cast<int32_t*>(d), o.Descr, AMode); break;
            case TypeGenreOption::goCardinal: Bind(o.Name, *static_cast<uint32_t*>(v), *static_cast<uint32_t*>(d), o.Descr, AMode); break;
            case TypeGenreOption::goString: Bind(o.Name, *static_cast<QString*>(v), *static_cast<QString*>(d), o.Descr, AMode); break;
            case TypeGenreOption::goEnum: BindEnum(o.Name, v, d, int32_t(o.Taille), o.Descr, o.TypeInf, AMode); break;
            case TypeGenreOption::goSet: BindSet(o.Name, v, d, int32_t(o.Taille), o.Descr, o.TypeInf, AMode); break;
            case TypeGenreOption::goAutre: break;
            }
        }
    }

    const QList<TypeInfoOpt>& Opts() const { return FOpts; }

private:
    T* FAddrGlobale;
    T FOptionsDef;
    QList<TypeInfoOpt> FOpts;
};

} // namespace sorv
