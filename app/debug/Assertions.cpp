/*
 * Hands each failed assertion to the process's current handler and, when GestionAssertion is that
 * handler, turns it into an exception, a debugger stop or a dialog. AssertionEchouee packs the
 * facts from the macro and calls the handler held in gCourant. The dialog path suspends the other
 * threads, shows its boxes through a replaceable callback and reduces the buttons to an answer of
 * 0, 1 or 2. One mutex guards the saved handler, the silenced assertions and the callback; the
 * current handler and the dialog level are atomics.
 */
#include "app/debug/Assertions.h"

#include "app/debug/SortieDebug.h"
#include "app/debug/ThreadsProcessus.h"
#include "app/frame/ServiceNTKorvane.h"
#include "core/services/OptionsLibrairies.h"
#include "platform/ServiceSystemd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(EAssertionFailed, Exception, nullptr, nullptr)

namespace {

// The mutex is not recursive: code that holds it must not call GestionnaireGarde or the box
// functions, which lock it again.
QMutex& Verrou()
{
    static QMutex m;
    return m;
}

// Never null: each store puts the standard handler in place of a null one, so AssertionEchouee
// calls it without a test.
std::atomic<TGestionnaireAssertion> gCourant{&GestionAssertionStandard};
// Kept while ours is installed.
TGestionnaireAssertion gAncien = nullptr;

// Never destroyed, so that an assertion in a destructor run at exit works.
QSet<quintptr>& Desactivees()
{
    static auto* s = new QSet<quintptr>;
    return *s;
}

TAfficheurBoiteDebug& Afficheur()
{
    static auto* a = new TAfficheurBoiteDebug;
    return *a;
}

// Above 0, it tells BoiteMessageDebug that the threads are already suspended and must not be
// suspended again.
std::atomic<int32_t> gNiveauDialogue{0};

TGestionnaireAssertion GestionnaireGarde()
{
    QMutexLocker l(&Verrou());
    return gAncien ? gAncien : &GestionAssertionStandard;
}

// Resumes what it suspended, whatever path leaves the box.
struct TSuspension {
    explicit TSuspension(bool ASuspendre)
    {
        if (ASuspendre)
            Threads = SuspendreAutresThreads();
    }
    ~TSuspension() { ReprendreThreads(Threads); }
    TListeThreads Threads;
};

} // namespace

void GestionAssertionStandard(const TypeInfosAssertion& AInfos)
{
    const QString message = AInfos.Message.isEmpty() ? SEchecAssertion : AInfos.Message;
    QString lieu = QStringLiteral("%1, ligne %2").arg(AInfos.Fichier).arg(AInfos.Ligne);
    if (!AInfos.Fonction.isEmpty())
        lieu += QStringLiteral(", ") + AInfos.Fonction;
    // The two-argument form replaces both markers in one pass, so a "%2" inside the message stays
    // plain text. With no message, the result reads like "Echec de l'assertion (a.cpp, ligne 12,
    // f)".
    throw EAssertionFailed(QStringLiteral("%1 (%2)").arg(message, lieu));
}

TGestionnaireAssertion GestionnaireAssertionCourant()
{
    return gCourant.load();
}

void DefinirGestionnaireAssertion(TGestionnaireAssertion AGestionnaire)
{
    gCourant = AGestionnaire ? AGestionnaire : &GestionAssertionStandard;
}

void InstallerGestionAssertions()
{
    QMutexLocker l(&Verrou());
    Desactivees().clear();
    // Without this test a second installation would save GestionAssertion as its own fallback, and
    // the standard path would call itself without end. The silenced assertions are forgotten in
    // either case.
    if (gCourant.load() != &GestionAssertion) {
        gAncien = gCourant.load();
        gCourant = &GestionAssertion;
    }
}

void RetirerGestionAssertions()
{
    QMutexLocker l(&Verrou());
    Desactivees().clear();
    // A handler set by someone else since the installation is left in place.
    if (gCourant.load() == &GestionAssertion) {
        gCourant = gAncien ? gAncien : &GestionAssertionStandard;
        gAncien = nullptr;
    }
}

bool GestionAssertionsInstallee()
{
    return gCourant.load() == &GestionAssertion;
}

void AssertionEchouee(const QString& AMessage, const char* AFichier, int32_t ALigne, const char* AFonction,
                      const void* AAdresse)
{
    TypeInfosAssertion infos;
    infos.Message = AMessage;
    infos.Fichier = QString::fromUtf8(AFichier);
    infos.Ligne = ALigne;
    infos.Fonction = QString::fromUtf8(AFonction);
    infos.Adresse = AAdresse;
    // If the handler returns, execution goes on after the failed check; the standard handler
    // leaves by its exception instead.
    GestionnaireAssertionCourant()(infos);
}

void GestionAssertion(const TypeInfosAssertion& AInfos)
{
    // The option is consulted at each failure. Only the dialog case goes on below, so silencing an
    // assertion has no effect on the other two modes, and an unknown value counts as standard.
    switch (OptionsLibrairies().assertions.asm_int_3) {
    case TypeOptionAssert::cAssertAsmInt3:
        PointArretDebugger();
        return;
    case TypeOptionAssert::cAssertDialogue:
        break;
    case TypeOptionAssert::cAssertStd:
    default:
        GestionnaireGarde()(AInfos);
        return;
    }
    const quintptr adresse = quintptr(AInfos.Adresse);
    {
        // The lock ends with this block, before any box: AfficherBoiteSysteme takes the same mutex
        // and would block on it.
        QMutexLocker l(&Verrou());
        if (!Desactivees().isEmpty() && Desactivees().contains(adresse))
            return;
    }
    const QString ligne = QString::number(AInfos.Ligne);
    if (DebuggerPresent())
        EnvoyerSortieDebug(QStringLiteral("Assertion non valide ") + AInfos.Fichier + u'(' + ligne + QStringLiteral(") :") +
                           AInfos.Message);
    // No one to answer a dialog: the standard form.
    if (ModeSansAffichage() || !AfficheurBoiteDebugInstalle()) {
        GestionnaireGarde()(AInfos);
        return;
    }
    const QString lieu = QFileInfo(AInfos.Fichier).fileName() + QStringLiteral(" (ligne ") + ligne + u')';
    QString texte, titre;
    if (AInfos.Message.trimmed().isEmpty()) {
        texte = QStringLiteral("(Aucun message)");
        titre = QStringLiteral("Assertion non valide : ") + lieu;
    } else if (AInfos.Message == SEchecAssertion) {
        texte = titre = AInfos.Message;
    } else {
        texte = AInfos.Message;
        titre = QStringLiteral("Assertion non valide : ") + lieu;
    }
    texte = lieu + QStringLiteral("\r\n\r\n") + texte;
    const QString confirmation = QStringLiteral("Etes vous certains de vouloir désactiver cette assertion ?\r\n\r\n") +
                                 AInfos.Fichier + QStringLiteral("\r\nLigne : ") + ligne;
    switch (DialogueAssertion(titre, texte, confirmation)) {
    case 2: {
        QMutexLocker l(&Verrou());
        // The key is the address of the static in the macro, so only this one check is silenced,
        // until the handling is installed or removed again.
        Desactivees().insert(adresse);
        break;
    }
    case 1:
        PointArretDebugger();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ boxes

void DefinirAfficheurBoiteDebug(TAfficheurBoiteDebug AAfficheur)
{
    QMutexLocker l(&Verrou());
    Afficheur() = std::move(AAfficheur);
}

bool AfficheurBoiteDebugInstalle()
{
    QMutexLocker l(&Verrou());
    return bool(Afficheur());
}

int32_t AfficherBoiteSysteme(const QString& ACaption, const QString& AText, uint32_t AType,
                             const TypeNomsBoutons& ANoms)
{
    TAfficheurBoiteDebug afficheur;
    {
        QMutexLocker l(&Verrou());
        // The callback is copied under the lock and called after its release, so a box that stays
        // open does not hold the mutex, and its code may replace the callback.
        afficheur = Afficheur();
    }
    return afficheur ? afficheur(ACaption, AText, AType, ANoms) : 0;
}

int32_t BoiteMessageDebug(const QString& ACaption, const QString& AText, uint32_t AType,
                          const TypeNomsBoutons& ANoms)
{
    // The assertion dialog has already frozen the others.
    TSuspension suspension(gNiveauDialogue.load() == 0);
    // The modal flag is added to whatever the caller chose: 0x24 (yes/no with a question mark)
    // becomes 0x2024.
    return AfficherBoiteSysteme(ACaption, AText, AType | MB_TASKMODAL, ANoms);
}

int32_t BoiteMessageDebugSimple(const QString& ACaption, const QString& AText, uint32_t AType)
{
    return BoiteMessageDebug(ACaption, AText, AType, TypeNomsBoutons());
}

int32_t NiveauDialogueAssertion()
{
    return gNiveauDialogue.load();
}

int32_t DialogueAssertion(const QString& ACaption, const QString& AText, const QString& AConfirmation)
{
    // Declared before niveau, thus destroyed after it: the level is back down before the other
    // threads resume.
    TSuspension suspension(true);
    struct TNiveau {
        TNiveau() { ++gNiveauDialogue; }
        ~TNiveau() { --gNiveauDialogue; }
    } niveau;
    TypeNomsBoutons noms;
    // The array is indexed by answer code, so these texts relabel the Yes, No and Cancel buttons
    // while the answers stay IDYES, IDNO and IDCANCEL.
    noms.Nom[IDYES] = QStringLiteral("Arrêter (INT3)");
    noms.Nom[IDNO] = QStringLiteral("Continuer");
    noms.Nom[IDCANCEL] = QStringLiteral("Tjs ignorer");
    // The main box returns after a refused confirmation or after the notice that no debugger is
    // attached; other paths leave the loop.
    for (;;) {
        const int32_t r = BoiteMessageDebug(ACaption, AText, MB_YESNOCANCEL | MB_ICONERROR, noms);
        if (r == IDCANCEL) {
            const int32_t c = BoiteMessageDebugSimple(
                QStringLiteral("Confirmation"),
                AConfirmation + QStringLiteral("\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)"),
                MB_YESNO | MB_ICONQUESTION);
            if (c == IDYES)
                return 2;
            if (c == IDNO)
                continue;
            return 0; // the box could not be shown
        }
        if (r == IDYES) {
            // Asked at each press, so a debugger attached while the box was open is found at the
            // next try.
            if (DebuggerPresent())
                return 1;
            const int32_t c = BoiteMessageDebugSimple(
                QStringLiteral("Opération impossible"),
                QStringLiteral("Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus "
                               "actuel.\r\n\r\n") +
                    QFileInfo(platform::CheminExecutable()).fileName() + QStringLiteral(" (") +
                    QString::number(::getpid()) + u')',
                MB_OK | MB_ICONERROR);
            // A 0 means no box could be shown; looping on it could spin forever with the threads
            // suspended.
            if (c == 0)
                return 0;
            continue;
        }
        // Reached for Continue and also for 0 from a main box that could not be shown; both let
        // the program go on.
        return 0;
    }
}

} // namespace sorv
