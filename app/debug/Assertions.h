#pragma once
// Failed assertions, handled as the framework option assertions.asm_int_3
// says: the standard form (EAssertionFailed), a stop in an attached
// debugger, or a dialog that freezes the other threads and lets the
// developer continue, stop in the debugger or ignore that assertion for the
// rest of the run. Where no one can answer a dialog (service mode, or no
// box installed), the dialog falls back to the standard form.
//
// SORV_ASSERT(condition) and SORV_ASSERT_MSG(condition, message) record the
// file, line and function of the failed check.

#include "core/object/SysUtils.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(EAssertionFailed, Exception)

// The class library's default text of a failed assertion.
inline const QString SEchecAssertion = QStringLiteral("Echec de l'assertion");

// Message-box types, flags and answers.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr int32_t IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
                  IDCLOSE = 8, IDHELP = 9, IDTRYAGAIN = 10, IDCONTINUE = 11;

// Texts for the buttons 1 to 11 (Nom[1] is OK ... Nom[11] Continue); an
// empty text leaves that button's own.
struct TypeNomsBoutons {
    std::array<QString, 12> Nom;
    void Clear()
    {
        for (QString& n : Nom)
            n.clear();
    }
};

// Where an assertion failed.
struct TypeInfosAssertion {
    QString Message;
    QString Fichier;
    int32_t Ligne = 0;
    QString Fonction;
    // Identifies the assertion (one per SORV_ASSERT written in the code).
    const void* Adresse = nullptr;
};

using TGestionnaireAssertion = void (*)(const TypeInfosAssertion& AInfos);

// The standard handler: raises EAssertionFailed "<message> (<file>, ligne <n>)".
void GestionAssertionStandard(const TypeInfosAssertion& AInfos);
// The process's handler now (the standard one until another is installed).
TGestionnaireAssertion GestionnaireAssertionCourant();
void DefinirGestionnaireAssertion(TGestionnaireAssertion AGestionnaire);

void InstallerGestionAssertions();
void RetirerGestionAssertions();
bool GestionAssertionsInstallee();
// Ours: by the option assertions.asm_int_3.
void GestionAssertion(const TypeInfosAssertion& AInfos);
// Called by the macros: hands the failure to the current handler.
void AssertionEchouee(const QString& AMessage, const char* AFichier, int32_t ALigne, const char* AFonction,
                      const void* AAdresse);

// Shows a system message box and answers the button pressed (0 when none
// could be shown). Nothing is shown until the user-interface layer installs
// its box.
using TAfficheurBoiteDebug = std::function<int32_t(const QString& ACaption, const QString& AText, uint32_t AType,
                                                   const TypeNomsBoutons& ANoms)>;
void DefinirAfficheurBoiteDebug(TAfficheurBoiteDebug AAfficheur);
bool AfficheurBoiteDebugInstalle();
int32_t AfficherBoiteSysteme(const QString& ACaption, const QString& AText, uint32_t AType,
                             const TypeNomsBoutons& ANoms);

// A box that freezes the other threads while it is shown.
int32_t BoiteMessageDebug(const QString& ACaption, const QString& AText, uint32_t AType,
                          const TypeNomsBoutons& ANoms);
int32_t BoiteMessageDebugSimple(const QString& ACaption, const QString& AText, uint32_t AType);
// 0 continue, 1 stop in the debugger, 2 ignore this assertion from now on.
int32_t DialogueAssertion(const QString& ACaption, const QString& AText, const QString& AConfirmation);
// Above 0 while the assertion dialog is shown.
int32_t NiveauDialogueAssertion();

} // namespace sorv

#define SORV_ASSERT_MSG(condition, message)                                                            \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            static const char sorvSiteAssertion = 0;                                                   \
            ::sorv::AssertionEchouee((message), __FILE__, __LINE__, __func__, &sorvSiteAssertion);     \
        }                                                                                              \
    } while (false)

#define SORV_ASSERT(condition) SORV_ASSERT_MSG(condition, QString())
