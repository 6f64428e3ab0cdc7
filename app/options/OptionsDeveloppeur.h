#pragma once
// The option sets of the program: the framework's "Options Librairies", the
// product line's "Options CommunProduits" and the demonstration set "Test";
// the start-up load of their override files; the internal-use menu's rule.

#include "app/options/OptionsWrapper.h"
#include "core/services/OptionsCommunProduits.h"
#include "core/services/OptionsLibrairies.h"

namespace sorv {

SORV_TYPEINFO_ENUM(TypeOptionAssert, "cAssertStd", "cAssertAsmInt3", "cAssertDialogue")

template <>
struct DeclOptions<TypeOptionsLibrairies> {
    static QString DeclNomOptions() { return QStringLiteral("Options Librairies"); }
    static QList<TypeInfoOpt> Options();
};

template <>
struct DeclOptions<TypeOptionsCommunProduits> {
    static QString DeclNomOptions() { return QStringLiteral("Options CommunProduits"); }
    static QList<TypeInfoOpt> Options();
};

class TOptionsWrapperLibrairies : public TOptionsWrapperRTTI<TypeOptionsLibrairies> {
    SORV_CLASSE(TOptionsWrapperLibrairies, TOptionsWrapper)
    TOptionsWrapperLibrairies();
};

class TOptionsWrapperCommunProduits : public TOptionsWrapperRTTI<TypeOptionsCommunProduits> {
    SORV_CLASSE(TOptionsWrapperCommunProduits, TOptionsWrapper)
    TOptionsWrapperCommunProduits();
};

// The demonstration set behind the editor's example button.
enum class TypeEnumTest : uint8_t { etPremier, etSecond, etTroisieme };
SORV_TYPEINFO_ENUM(TypeEnumTest, "etPremier", "etSecond", "etTroisieme")

struct TypeOptionsTest {
    bool NotreBool = false;
    int32_t NotreInt = 0;
    struct {
        QString MaChaine;
        TypeEnumTest MonEnum = TypeEnumTest::etPremier;
        TEnsembleOrdinal<0, 55> MesSemaines; // 7 bytes, no element type
        uint32_t UnCardinal = 0;
        int64_t UnInt64 = 0;
        long double UnExtended = 0;
    } MesOptions;
    struct {
        TEnsemble<TypeEnumTest> TonSetOfType; // 1 byte
        TEnsembleOrdinal<0, 31> TonSetOfNonType; // 4 bytes
        TDateTime UneDate = 0;
    } TesOptions;
};

const TypeOptionsTest& OptionsTestParDefaut();
TypeOptionsTest& OptionsTest();

class TOptionsWrapperTest : public TOptionsWrapper {
    SORV_CLASSE(TOptionsWrapperTest, TOptionsWrapper)
    TOptionsWrapperTest();
    void BindOptions(TypeModeLiaison AMode) override;
};

// Reads the override files of the framework and product-line sets; the
// program calls it once, before it creates its application object.
void ChargerOptionsDeveloppeur();

class TMenuKorvane : public TClasseNonInstanciable {
public:
    // Shown when the option VerifRegistreMenuKorvane is off, or when the
    // machine's value "MenuKorvane" under Software\Korvane\UsageInterne is "1".
    static bool EstVisible();
    static void ShowDebugLogger() {}
    static void AjouterIdentiteControleActif(QObject*, QObject*, int, int) {}
};

} // namespace sorv
