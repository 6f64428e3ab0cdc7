/*
 * Edits a value in place as a blocking call: a line edit is laid over a host widget, a nested
 * event loop runs, and the caller learns whether the input was accepted. The edit and the loop
 * communicate through one shared byte, EtatSaisie(): keys, focus loss and TerminerSaisie set bits
 * in it, and any nonzero value ends the loop. Events run freely meanwhile and may destroy the
 * edit, so a QPointer watches it and is tested once the loop returns. Results are copied out
 * before the edit is deleted.
 */
#include "ui/inputs/ChampsSaisie.h"

#include "core/services/MessageSimple.h"
#include "core/services/FinApplicationIntf.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>

namespace sorv {

// A key handler returns true when the key ends the input and reports which key it was through
// AToucheFinale; false leaves the key to the edit.
bool GestionToucheParDefaut(int AKey, Qt::KeyboardModifiers, bool, bool, TypeToucheDeValidation& AToucheFinale)
{
    if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
        AToucheFinale = TypeToucheDeValidation::tvRetour;
        return true;
    }
    return false;
}

bool GestionToucheTabulation(int AKey, Qt::KeyboardModifiers m, bool d, bool f, TypeToucheDeValidation& AToucheFinale)
{
    if (AKey == Qt::Key_Tab) {
        AToucheFinale = TypeToucheDeValidation::tvTabulationAvant;
        return true;
    }
    return GestionToucheParDefaut(AKey, m, d, f, AToucheFinale);
}

QString MessageHorsBornes(int32_t AMin, int32_t AMax)
{
    return QStringLiteral("Le nombre saisi doit être compris entre %1 et %2.").arg(AMin).arg(AMax);
}

// ------------------------------------------------------------ shared behaviour

bool TChampsSaisieCommun::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    if (iid == IControleDynamiqueSaisie::IID || iid == IInterface::IID) {
        *obj = static_cast<IControleDynamiqueSaisie*>(this);
        return true;
    }
    return false;
}

void TChampsSaisieCommun::TerminerSaisie(bool AValider)
{
    // Validation takes the same path as losing the focus, so an empty text that is refused cancels
    // here too.
    if (!AValider)
        EtatSaisie() |= ES_Annuler;
    else
        PerteFocus();
}

bool TChampsSaisieCommun::SaisieEnCours()
{
    return FEdit->isVisible();
}

void TChampsSaisieCommun::PerteFocus()
{
    // The first decision stands. Hiding the edit or opening a message after Enter or Escape also
    // takes the focus away, and that must not alter the outcome.
    if (EtatSaisie() != 0)
        return;
    EtatSaisie() |= VideRefuse() ? ES_Annuler : (ES_Valider | ES_FinExterieure1 | ES_FinExterieure2);
}

// Returns true when the key is used up. Escape is tested first, so no handler can override it;
// then comes the handler, and plain Enter last. A refused empty text uses up the key but leaves
// the byte at 0, so the input goes on.
bool TChampsSaisieCommun::Touche(QKeyEvent* AEvent, bool AAvecCaret)
{
    const int k = AEvent->key();
    if (k == Qt::Key_Escape) {
        EtatSaisie() |= ES_Annuler;
        return true;
    }
    try {
        bool debut = false, fin = false;
        // The handler learns whether the caret is at the start or end of the text; both are true
        // in an empty edit. With a selection, or in the integer edit, both stay false.
        if (AAvecCaret && !FEdit->hasSelectedText()) {
            debut = FEdit->cursorPosition() == 0;
            fin = FEdit->cursorPosition() == FEdit->text().size();
        }
        // Worked on as a copy, so a key that does not end the input leaves ToucheFinale unchanged.
        TypeToucheDeValidation t = ToucheFinale;
        if (GestionTouche && GestionTouche(k, AEvent->modifiers(), debut, fin, t)) {
            if (!VideRefuse()) {
                ToucheFinale = t;
                EtatSaisie() |= ES_Valider | ES_FinExterieure1;
            }
            return true;
        }
    } catch (const std::exception& e) {
        // Set before the message opens: with the byte still 0, the focus lost to the message would
        // count as a validation.
        EtatSaisie() |= ES_Exception;
        AfficherMessageSimple(true, QString::fromUtf8(e.what()), QString(), GMS_Erreur, BMS_OK);
        return true;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (!VideRefuse())
            EtatSaisie() |= ES_Valider;
        return true;
    }
    return false;
}

TChampsSaisieSimple::TChampsSaisieSimple(QWidget* AParent) : QLineEdit(AParent), TChampsSaisieCommun(this)
{
    // Stays hidden until Placer has given it a position.
    hide();
    setFrame(false);
}

namespace {
// Tab and Shift+Tab reach the key handler instead of moving the focus.
bool Tabulation(QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(AEvent)->key();
    return k == Qt::Key_Tab || k == Qt::Key_Backtab;
}
} // namespace

bool TChampsSaisieSimple::event(QEvent* AEvent)
{
    if (Tabulation(AEvent)) {
        keyPressEvent(static_cast<QKeyEvent*>(AEvent));
        return true;
    }
    return QLineEdit::event(AEvent);
}

bool TChampsSaisieEntier::event(QEvent* AEvent)
{
    if (Tabulation(AEvent)) {
        keyPressEvent(static_cast<QKeyEvent*>(AEvent));
        return true;
    }
    return TKorEditEntier::event(AEvent);
}

void TChampsSaisieSimple::keyPressEvent(QKeyEvent* AEvent)
{
    if (!Touche(AEvent, true))
        QLineEdit::keyPressEvent(AEvent);
}

void TChampsSaisieSimple::focusOutEvent(QFocusEvent* AEvent)
{
    QLineEdit::focusOutEvent(AEvent);
    // The edit's own context menu takes the focus as a popup, which must not end the input.
    if (AEvent->reason() != Qt::PopupFocusReason)
        PerteFocus();
}

TChampsSaisieEntier::TChampsSaisieEntier(QWidget* AParent) : TKorEditEntier(AParent), TChampsSaisieCommun(this)
{
    hide();
    setFrame(false);
}

void TChampsSaisieEntier::keyPressEvent(QKeyEvent* AEvent)
{
    if (!Touche(AEvent, false))
        TKorEditEntier::keyPressEvent(AEvent);
}

void TChampsSaisieEntier::focusOutEvent(QFocusEvent* AEvent)
{
    TKorEditEntier::focusOutEvent(AEvent);
    if (AEvent->reason() != Qt::PopupFocusReason)
        PerteFocus();
}

// ------------------------------------------------------------ the nested loop

namespace {

// Registration and the edit-state byte for the life of one edit.
struct TSessionSaisie {
    explicit TSessionSaisie(IControleDynamiqueSaisie* AEditeur)
    {
        // The byte must return to 0, since a value left by the previous edit would end the loop at
        // once. The destructor removes the registration even when an exception leaves the scope.
        SetControleDynamiqueSaisie(AEditeur);
        EtatSaisie() = 0;
    }
    ~TSessionSaisie() { SetControleDynamiqueSaisie(nullptr); }
};

// Runs events until the byte is set, or the editor is gone (cancel).
void Boucler(const QPointer<QWidget>& AEditeur)
{
    while (EtatSaisie() == 0) {
        // Asked to end: cancelled, as when the editor goes.
        if (!AEditeur || FinApplicationDemandee()) {
            EtatSaisie() |= ES_Annuler;
            break;
        }
        QCoreApplication::sendPostedEvents();
        // Sleeps until events arrive instead of spinning; the conditions above are tested again
        // after each pass.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
}

void Placer(QLineEdit* AEdit, QWidget* AHote, const QRect& ARect, bool AAutoSelection)
{
    AEdit->setFont(AHote->font());
    // With an empty rectangle the edit stays hidden and gets no focus, but the loop still runs
    // until the byte is set.
    if (ARect.isEmpty()) {
        AEdit->hide();
        return;
    }
    AEdit->setGeometry(ARect);
    AEdit->show();
    AEdit->raise();
    AEdit->setFocus(Qt::OtherFocusReason);
    if (AAutoSelection)
        AEdit->selectAll();
    else
        AEdit->deselect();
}

} // namespace

// ATexte changes only when the input is accepted. The final key is reported after a cancel too,
// provided the edit still exists.
bool SaisirSurPlace(QWidget* AHote, const QRect& ARect, QString& ATexte, int ALongueurMax,
                    const TOptionsSaisie& AOptions)
{
    if (!AHote)
        return false;
    QPointer<QWidget> editeur = new TChampsSaisieSimple(AHote);
    // This plain pointer is usable only while editeur is not null.
    auto* e = static_cast<TChampsSaisieSimple*>(editeur.data());
    e->RefuserVide = AOptions.RefuserVide;
    e->GestionTouche = AOptions.GestionTouche;
    // Zero or less keeps QLineEdit's own limit.
    if (ALongueurMax > 0)
        e->setMaxLength(ALongueurMax);
    e->setText(ATexte);
    uint8_t etat = 0;
    {
        TSessionSaisie session(e);
        Placer(e, AHote, ARect, AOptions.AutoSelection);
        Boucler(editeur);
        // Copied before the session closes, because the byte is shared and the next edit resets
        // it.
        etat = EtatSaisie();
    }
    const bool valide = SaisieValidee(etat) && editeur;
    if (editeur) {
        if (valide)
            ATexte = e->text();
        if (AOptions.ToucheFinale)
            *AOptions.ToucheFinale = e->ToucheFinale;
        editeur->hide();
        delete editeur.data();
    }
    return valide;
}

bool SaisirEntierDansCellule(QWidget* AHote, const QRect& ARect, int32_t& AValeur, bool& AVide,
                             const TOptionsSaisieEntier& AOptions)
{
    if (!AHote)
        return false;
    QPointer<QWidget> editeur = new TChampsSaisieEntier(AHote);
    auto* e = static_cast<TChampsSaisieEntier*>(editeur.data());
    e->RefuserVide = AOptions.RefuserVide;
    e->GestionTouche = AOptions.GestionTouche;
    e->VideAccepte = AOptions.VideAccepte;
    e->SetBornes(AOptions.Min, AOptions.Max);
    e->SetNegatifs(AOptions.Negatifs);
    if (AOptions.Indefini)
        AOptions.TexteIndefini.isEmpty() ? e->SetIndefini() : e->SetIndefini(AOptions.TexteIndefini);
    else
        e->SetValeur(AValeur);
    uint8_t etat = 0;
    {
        TSessionSaisie session(e);
        Placer(e, AHote, ARect, AOptions.AutoSelection);
        // Each turn is one attempt. With bounds 1 to 10, typing 50 and Enter ends Boucler as
        // validated, but the bounds test fails and the message appears. If the edit has the focus
        // again afterwards, the byte returns to 0, the text is selected and a new attempt starts;
        // otherwise the input is cancelled.
        for (;;) {
            Boucler(editeur);
            if (!editeur || !SaisieValidee(EtatSaisie()))
                break;
            if (e->EstIndefini()) {
                // Cancel is added to a byte that already holds the validation bits, so
                // SaisieValidee has to let it prevail. AValeur then keeps its old value.
                EtatSaisie() |= ES_Annuler;
                break;
            }
            if (e->DansLesBornes() || (e->text().isEmpty() && e->VideAccepte))
                break;
            const QString message =
                AOptions.MessageHorsBornes.isEmpty() ? MessageHorsBornes(e->Min(), e->Max()) : AOptions.MessageHorsBornes;
            AfficherMessageSimple(true, message, STitreSaisieIncorrecte, GMS_Erreur, BMS_OK);
            // The message runs its own events, so the edit may be gone by now; the pointer is
            // tested before e is used.
            if (editeur && e->hasFocus()) {
                EtatSaisie() = 0;
                e->selectAll();
                continue;
            }
            EtatSaisie() |= ES_Annuler;
            break;
        }
        etat = EtatSaisie();
    }
    const bool valide = SaisieValidee(etat) && editeur;
    if (editeur) {
        if (valide) {
            // For an accepted empty text the number means nothing by itself, so callers that allow
            // it must look at AVide.
            AValeur = e->Valeur();
            AVide = e->text().isEmpty();
        }
        if (AOptions.ToucheFinale)
            *AOptions.ToucheFinale = e->ToucheFinale;
        editeur->hide();
        delete editeur.data();
    }
    return valide;
}

bool SaisirEntierSurPlace(QWidget* AHote, const QRect& ARect, int32_t& AValeur)
{
    // The empty flag is dropped here; a caller that must tell empty from a number uses
    // SaisirEntierDansCellule.
    bool vide = false;
    return SaisirEntierDansCellule(AHote, ARect, AValeur, vide, TOptionsSaisieEntier{});
}

} // namespace sorv
