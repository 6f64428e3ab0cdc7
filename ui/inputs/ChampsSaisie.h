#pragma once
// In-place input fields: temporary editors opened over a rectangle (often a
// list cell: SaisirDansCellule) to edit one text or integer. Each registers
// itself as the edit in progress and runs a nested loop until the shared
// edit-state byte says the edit is over.

#include "ui/contracts/InterfaceControle.h"
#include "ui/inputs/EditEntier.h"
#include "ui/inputs/Saisies.h"

#include <QLineEdit>

#include <functional>

namespace sorv {

// The host's key handler: answers True to claim the key and names the key
// that ends the edit. ACaretDebut/ACaretFin: the caret at the start or end
// of the text without selection (text editor only).
using TGestionToucheSaisie = std::function<bool(int AKey, Qt::KeyboardModifiers AShift, bool ACaretDebut,
                                                bool ACaretFin, TypeToucheDeValidation& AToucheFinale)>;
// Claims Enter only.
bool GestionToucheParDefaut(int AKey, Qt::KeyboardModifiers, bool, bool, TypeToucheDeValidation& AToucheFinale);
// Claims Tab and Enter.
bool GestionToucheTabulation(int AKey, Qt::KeyboardModifiers, bool, bool, TypeToucheDeValidation& AToucheFinale);

inline const QString STitreSaisieIncorrecte = QStringLiteral("Saisie incorrecte");
QString MessageHorsBornes(int32_t AMin, int32_t AMax);

// What the two editors share: key handling, focus loss, TerminerSaisie.
class TChampsSaisieCommun : public TInterfaceControle, public virtual IControleDynamiqueSaisie {
public:
    bool RefuserVide = false;
    TGestionToucheSaisie GestionTouche = GestionToucheParDefaut;
    TypeToucheDeValidation ToucheFinale = TypeToucheDeValidation::tvAucune;

    void TerminerSaisie(bool AValider) override;
    bool SaisieEnCours() override;

protected:
    explicit TChampsSaisieCommun(QLineEdit* AEdit) : FEdit(AEdit) {}
    ~TChampsSaisieCommun() = default;
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    // True when the key was consumed.
    bool Touche(QKeyEvent* AEvent, bool AAvecCaret);
    void PerteFocus();
    bool VideRefuse() const { return RefuserVide && FEdit->text().isEmpty(); }

private:
    QLineEdit* FEdit;
};

class TChampsSaisieSimple : public QLineEdit, public TChampsSaisieCommun {
public:
    explicit TChampsSaisieSimple(QWidget* AParent);

protected:
    bool event(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
};

class TChampsSaisieEntier : public TKorEditEntier, public TChampsSaisieCommun {
public:
    explicit TChampsSaisieEntier(QWidget* AParent);

protected:
    bool event(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
};

struct TOptionsSaisie {
    bool AutoSelection = true;
    bool RefuserVide = false;
    TGestionToucheSaisie GestionTouche = GestionToucheParDefaut;
    // Filled with the key that ended the edit.
    TypeToucheDeValidation* ToucheFinale = nullptr;
};

// Text edit over ARect of AHote; True with the new text when validated.
bool SaisirSurPlace(QWidget* AHote, const QRect& ARect, QString& ATexte, int ALongueurMax = 0,
                    const TOptionsSaisie& AOptions = {});

struct TOptionsSaisieEntier : TOptionsSaisie {
    int32_t Min = 0;
    int32_t Max = 0;
    bool Negatifs = false;
    bool Indefini = false;
    QString TexteIndefini;
    bool VideAccepte = false;
    // Shown when the value is out of bounds; by default the range message.
    QString MessageHorsBornes;
};

// Integer edit over ARect; True with the value (and whether the text is
// empty) when validated.
bool SaisirEntierDansCellule(QWidget* AHote, const QRect& ARect, int32_t& AValeur, bool& AVide,
                             const TOptionsSaisieEntier& AOptions);
// The same with the defaults (no bounds, no undefined state).
bool SaisirEntierSurPlace(QWidget* AHote, const QRect& ARect, int32_t& AValeur);

} // namespace sorv
