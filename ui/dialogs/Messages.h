/*
 * The content frame stacks named choices under four texts, and INCheckBoxable forwards calls to it
 * so that the dialogs need not repeat its interface. Each N-check-box dialog inherits a box type
 * for the window and INCheckBoxable for the content, joined by CadreNCheckBox, which looks up the
 * frame the dialog holds. Queueing and the answer belong to TKorCustomMessage, while the general
 * skinned box has another base and takes no part in them. TAvecDelai can be laid over these
 * dialogs and adds a timer without changing them.
 */
#pragma once
// Message boxes: information (queued, so that two never stand together),
// confirmation and mascot boxes, plain or with the N-check-box content
// frame (heading, message, question, choices, bottom check box), and their
// timed forms that close themselves with answer 1.

#include "ui/buttons/LogiqueBoutons.h"
#include "ui/dialogs/BoiteDeDialogue.h"

#include <QPointer>
#include <QTimer>

class QLabel;
class QScrollBar;

namespace sorv {

class TKorSkinCheckBox;
class TKorCustomCBRB;

// ---- The N-check-box content frame

class TFrameNCheckBox : public TKorFrame {
public:
    explicit TFrameNCheckBox(QWidget* AOwner = nullptr);

    // FTextes is indexed by role: 0 is the message heading, 1 the message, 2 the question heading
    // and 3 the question. The setters below pass the same numbers to SetTexte, so a new order must
    // be applied to both sides.
    QString GetTexteMessage() const { return FTextes[1]; }
    QString GetTexteQuestion() const { return FTextes[3]; }
    QString GetTitreMessage() const { return FTextes[0]; }
    QString GetTitreQuestion() const { return FTextes[2]; }
    QString GetTexteCheckBoxBas() const { return FTexteCaseBas; }
    void SetTexteMessage(const QString& A) { SetTexte(1, A); }
    void SetTexteQuestion(const QString& A) { SetTexte(3, A); }
    void SetTitreMessage(const QString& A) { SetTexte(0, A); }
    void SetTitreQuestion(const QString& A) { SetTexte(2, A); }
    void SetTexteCheckBoxBas(const QString& A);
    bool GetCheckBoxBasChecked() const;
    void SetCheckBoxBasChecked(bool A);

    int GetLargeur() const { return FLargeur; }
    void SetLargeur(int A);
    int GetHauteurMin() const { return FHauteurMin; }
    void SetHauteurMin(int A);
    int GetHauteurMax() const { return FHauteurMax; }
    void SetHauteurMax(int A);

    // ANom is the key by which the accessors below find the choice again, so a caller needs a
    // distinct name for each choice it wants to address later.
    void AjouterUneCheckBox(const QString& ATexte, int ANiveau, const QString& ANom, int APosition, bool AChecked,
                            TNotifyDialogue AOnClick);
    void AjouterUnRadioButton(const QString& ATexte, int ANiveau, const QString& ANom, int APosition,
                              bool AChecked, TNotifyDialogue AOnClick);
    void AjouterUnBouton(const QString& ATitre, const QString& ANom, int APosition, TNotifyDialogue AOnClick);
    void SupprimerUneCkeckBox(const QString& ANom);
    // Removal goes by name alone and is the same for both kinds, so this call also removes a check
    // box that bears the given name.
    void SupprimerUnRadioButton(const QString& ANom) { SupprimerUneCkeckBox(ANom); }

    bool GetCheckBoxChecked(const QString& ANom) const;
    void SetCheckBoxChecked(const QString& ANom, bool A);
    bool GetCheckBoxEnabled(const QString& ANom) const;
    void SetCheckBoxEnabled(const QString& ANom, bool A);
    uint32_t GetCheckBoxGroupe(const QString& ANom) const;
    void SetCheckBoxGroupe(const QString& ANom, uint32_t A);
    TNotifyDialogue GetCheckBoxOnClick(const QString& ANom) const;
    void SetCheckBoxOnClick(const QString& ANom, TNotifyDialogue A);
    bool GetCheckBoxAllowGrayed(const QString& ANom) const;
    void SetCheckBoxAllowGrayed(const QString& ANom, bool A);
    TCheckBoxState GetCheckBoxState(const QString& ANom) const;
    void SetCheckBoxState(const QString& ANom, TCheckBoxState A);
    // Hiding a choice stacks the others again and fits the dialog.
    bool GetCheckBoxVisible(const QString& ANom) const;
    void SetCheckBoxVisible(const QString& ANom, bool A);
    int GetNbCheckBox() const;
    QString GetNomIemeCheckBoxVisible(int AIeme) const;
    // The result is a plain QWidget because check boxes, radio buttons and push buttons can be
    // added to the same frame; a caller that needs the real type must cast.
    QWidget* Choix(const QString& ANom) const;

    QScrollBar* ScrollBar() const { return FScrollBar; }
    QWidget* PanelMessages() const { return FPanelMessages; }
    QWidget* PanelCheckBox() const { return FPanelCheckBox; }
    TKorSkinCheckBox* CheckBoxBas() const { return FCheckBoxBas; }
    // AIndice is not checked: it must lie between 0 and 3, the size of FLabels.
    QLabel* Label(int AIndice) const { return FLabels[AIndice]; }

    // The content changed: the dialog fits itself to the frame.
    std::function<void()> SurChangement;

    void Disposer();

private:
    void SetTexte(int AIndice, const QString& A);
    void Ajouter(QWidget* AControle, const QString& ANom, int APosition);
    void AjusterLargeurs();
    void Empiler();

    QScrollBar* FScrollBar = nullptr;
    QWidget* FPanelMessages = nullptr;
    QLabel* FLabels[4] = {};
    QWidget* FPanelCheckBox = nullptr;
    TKorSkinCheckBox* FCheckBoxBas = nullptr;
    QString FTextes[4];
    QString FTexteCaseBas;
    int FLargeur = 418;
    int FHauteurMin = 118;
    int FHauteurMax = 418;
    // Names are paired with guarded pointers. When a control is destroyed elsewhere its pointer
    // becomes null but the entry stays in the list, so test the pointer before using it.
    QList<QPair<QString, QPointer<QWidget>>> FChoix;
    bool FEnDisposition = false;
};

// The frame comes back under its base type, so message-specific calls need a cast down again, as
// CadreNCheckBox does with Cadre().
TKorCustomFrame* CreerCadreNCheckBox(QWidget* AOwner);

// What every N-check-box form answers: its content frame, and the dialog
// is fitted to it after each change.
class INCheckBoxable {
public:
    virtual ~INCheckBoxable() = default;
    // May return null. The frame is asked for again on each call and never cached here, so
    // replacing the dialog's frame leaves no stale pointer behind in this class.
    virtual TFrameNCheckBox* CadreNCheckBox() = 0;
    // The setters go through Agir, so without a frame the call is dropped silently and the value
    // is not kept for a frame that comes later.
    void SetTexteMessage(const QString& A) { Agir([&](TFrameNCheckBox* f) { f->SetTexteMessage(A); }); }
    void SetTitreMessage(const QString& A) { Agir([&](TFrameNCheckBox* f) { f->SetTitreMessage(A); }); }
    void SetTexteQuestion(const QString& A) { Agir([&](TFrameNCheckBox* f) { f->SetTexteQuestion(A); }); }
    void SetTitreQuestion(const QString& A) { Agir([&](TFrameNCheckBox* f) { f->SetTitreQuestion(A); }); }
    void SetTexteCheckBoxBas(const QString& A) { Agir([&](TFrameNCheckBox* f) { f->SetTexteCheckBoxBas(A); }); }
    void SetLargeur(int A) { Agir([&](TFrameNCheckBox* f) { f->SetLargeur(A); }); }
    // The getters answer with a neutral value when there is no frame: false, 0, an empty handler
    // or cbUnchecked. A false here can therefore mean either an unchecked box or no frame at all.
    bool GetCheckBoxChecked(const QString& ANom) { return CadreNCheckBox() && CadreNCheckBox()->GetCheckBoxChecked(ANom); }
    void SetCheckBoxChecked(const QString& ANom, bool A) { Agir([&](TFrameNCheckBox* f) { f->SetCheckBoxChecked(ANom, A); }); }
    bool GetCheckBoxEnabled(const QString& ANom) { return CadreNCheckBox() && CadreNCheckBox()->GetCheckBoxEnabled(ANom); }
    void SetCheckBoxEnabled(const QString& ANom, bool A) { Agir([&](TFrameNCheckBox* f) { f->SetCheckBoxEnabled(ANom, A); }); }
    uint32_t GetCheckBoxGroupe(const QString& ANom) { return CadreNCheckBox() ? CadreNCheckBox()->GetCheckBoxGroupe(ANom) : 0; }
    void SetCheckBoxGroupe(const QString& ANom, uint32_t A) { Agir([&](TFrameNCheckBox* f) { f->SetCheckBoxGroupe(ANom, A); }); }
    TNotifyDialogue GetCheckBoxOnClick(const QString& ANom)
    {
        return CadreNCheckBox() ? CadreNCheckBox()->GetCheckBoxOnClick(ANom) : TNotifyDialogue();
    }
    void SetCheckBoxOnClick(const QString& ANom, TNotifyDialogue A) { Agir([&](TFrameNCheckBox* f) { f->SetCheckBoxOnClick(ANom, A); }); }
    bool GetCheckBoxAllowGrayed(const QString& ANom) { return CadreNCheckBox() && CadreNCheckBox()->GetCheckBoxAllowGrayed(ANom); }
    void SetCheckBoxAllowGrayed(const QString& ANom, bool A) { Agir([&](TFrameNCheckBox* f) { f->SetCheckBoxAllowGrayed(ANom, A); }); }
    TCheckBoxState GetCheckBoxState(const QString& ANom)
    {
        return CadreNCheckBox() ? CadreNCheckBox()->GetCheckBoxState(ANom) : TCheckBoxState::cbUnchecked;
    }
    void SetCheckBoxState(const QString& ANom, TCheckBoxState A) { Agir([&](TFrameNCheckBox* f) { f->SetCheckBoxState(ANom, A); }); }
    bool GetCheckBoxVisible(const QString& ANom) { return CadreNCheckBox() && CadreNCheckBox()->GetCheckBoxVisible(ANom); }
    void SetCheckBoxVisible(const QString& ANom, bool A) { Agir([&](TFrameNCheckBox* f) { f->SetCheckBoxVisible(ANom, A); }); }
    // Without a frame this gives 0, not the 418 that a new frame starts with.
    int GetLargeur() { return CadreNCheckBox() ? CadreNCheckBox()->GetLargeur() : 0; }
    void AjouterUneCheckBox(const QString& ATexte, int ANiveau, const QString& ANom, int APosition,
                            bool AChecked, TNotifyDialogue AOnClick = {})
    {
        // AOnClick may be left out when calling through the dialog, whereas the frame's own method
        // requires it; the default is filled in by this layer.
        Agir([&](TFrameNCheckBox* f) { f->AjouterUneCheckBox(ATexte, ANiveau, ANom, APosition, AChecked, AOnClick); });
    }
    void AjouterUnRadioButton(const QString& ATexte, int ANiveau, const QString& ANom, int APosition,
                              bool AChecked, TNotifyDialogue AOnClick = {})
    {
        Agir([&](TFrameNCheckBox* f) {
            f->AjouterUnRadioButton(ATexte, ANiveau, ANom, APosition, AChecked, AOnClick);
        });
    }

private:
    // Runs the action at once and at most once, before returning. The callers' lambdas capture
    // their arguments by reference, which holds only because of this: storing or queueing AAction
    // would leave it with dangling references.
    template <class F>
    void Agir(F&& AAction)
    {
        if (TFrameNCheckBox* f = CadreNCheckBox())
            AAction(f);
    }
};

// ---- Message boxes

enum class TGenreMessage : uint8_t { Information, Confirmation, Mascotte };

class TKorCustomMessage : public TKorCustomBoiteDeDialogue {
public:
    // Information boxes go through the queue; AModal False returns at once
    // and the box frees itself once it was shown and closed.
    void Afficher(bool AModal);
    bool EnFile() const { return FEnFile; }
    TGenreMessage Genre() const { return FGenre; }
    // The answer of the button pressed (the form's own after a time-out).
    int Resultat() const;

protected:
    // Protected, so that boxes are created through the derived classes, which fix the kind and
    // whether the N-check-box frame is used. Buttons, caption, frame class and skin are not known
    // here; they arrive separately through InitialiserMessage.
    TKorCustomMessage(QWidget* AOwner, TGenreMessage AGenre, bool ANCheckBox);
    void InitialiserMessage(TKorBDBoutons ABoutons, const QString& ACaption, const TClasseCadre& AClasseCadre,
                            TKorbsSkinData* ASkin);
    void ApresInitialisation() override;
    void AppliquerSkin(TKorbsSkinData* ASkin) override;
    void showEvent(QShowEvent*) override;

private:
    void AfficherMaintenant();
    void DonnerFocusInitial();

    TGenreMessage FGenre;
    bool FEnFile;
    bool FNCheckBox;
    bool FLibererApres = false;
    int FResultat = 0;
};

// True while an information, confirmation or mascot box is modal.
bool MessageAffiche();
// Boxes waiting to be shown.
int NombreMessagesEnAttente();

// Gives information and mascot boxes a common type. An inherited constructor keeps the access it
// had in the base, so the one taking a kind stays protected and outside code cannot build this
// class directly.
class TKorMessagesInformations : public TKorCustomMessage {
protected:
    using TKorCustomMessage::TKorCustomMessage;
};

class TKorInformation : public TKorMessagesInformations {
public:
    explicit TKorInformation(QWidget* AOwner, const TClasseCadre& AClasseCadre = CreerCadreSimple,
                             TKorbsSkinData* ASkin = nullptr);

protected:
    using TKorMessagesInformations::TKorMessagesInformations;
};

// Derives straight from TKorCustomMessage, so a cast to TKorMessagesInformations tells information
// and mascot boxes apart from confirmations.
class TKorConfirmation : public TKorCustomMessage {
public:
    // Yes and No apply only when ABoutons is omitted; a list passed in replaces both rather than
    // adding to them.
    explicit TKorConfirmation(QWidget* AOwner, TKorBDBoutons ABoutons = {KorBYes, KorBNo},
                              const TClasseCadre& AClasseCadre = CreerCadreSimple, TKorbsSkinData* ASkin = nullptr);

protected:
    using TKorCustomMessage::TKorCustomMessage;
};

class TKorMrFiche : public TKorMessagesInformations {
public:
    TKorMrFiche(QWidget* AOwner, const QString& ACaption, const TClasseCadre& AClasseCadre = CreerCadreSimple,
                TKorbsSkinData* ASkin = nullptr);

protected:
    using TKorMessagesInformations::TKorMessagesInformations;
};

class TKorInformationNCheckBox : public TKorInformation, public INCheckBoxable {
public:
    explicit TKorInformationNCheckBox(QWidget* AOwner, TKorbsSkinData* ASkin = nullptr);
    // The cast gives null when the dialog has no frame or one of another class. The forwarding
    // methods test for that, and direct callers must do the same.
    TFrameNCheckBox* CadreNCheckBox() override { return dynamic_cast<TFrameNCheckBox*>(Cadre()); }
};

class TKorConfirmationNCheckBox : public TKorConfirmation, public INCheckBoxable {
public:
    explicit TKorConfirmationNCheckBox(QWidget* AOwner, TKorBDBoutons ABoutons = {KorBYes, KorBNo},
                                       TKorbsSkinData* ASkin = nullptr);
    TFrameNCheckBox* CadreNCheckBox() override { return dynamic_cast<TFrameNCheckBox*>(Cadre()); }
};

class TKorMrFicheNCheckBox : public TKorMrFiche, public INCheckBoxable {
public:
    TKorMrFicheNCheckBox(QWidget* AOwner, const QString& ACaption, TKorbsSkinData* ASkin = nullptr);
    TFrameNCheckBox* CadreNCheckBox() override { return dynamic_cast<TFrameNCheckBox*>(Cadre()); }
};

// The general skinned box with the message frame: plain modal show, not
// queued, not counted by MessageAffiche.
class TKorSkinBoiteDeDialogueNCheckBox : public TKorCustomSkinBoiteDeDialogue, public INCheckBoxable {
public:
    // TKorCustomMessage is not among its bases, so that class's Afficher(bool), Genre and Resultat
    // are not available here. Unlike the confirmation box, it has no default buttons or caption:
    // both must be given.
    TKorSkinBoiteDeDialogueNCheckBox(QWidget* AOwner, TKorBDBoutons ABoutons, const QString& ACaption,
                                     TKorbsSkinData* ASkin = nullptr);
    TFrameNCheckBox* CadreNCheckBox() override { return dynamic_cast<TFrameNCheckBox*>(Cadre()); }
};

// ---- Timed forms

class TKorCustomDelai {
public:
    explicit TKorCustomDelai(QDialog* AParent) : FParent(AParent) {}
    // The timer is deleted here, not left to a parent. Inside TAvecDelai this runs before the
    // dialog's own destructor, and a deleted QObject leaves its parent's child list, so a timer
    // parented to the dialog would not be freed twice.
    ~TKorCustomDelai() { delete FTimer; }
    // In milliseconds, the unit of QTimer. A 0 means that no timer exists, which matches
    // SetDelai(0) freeing it; after SetDelai(5000) this gives 5000.
    uint32_t GetDelai() const { return FTimer ? uint32_t(FTimer->interval()) : 0; }
    // 0 frees the timer; another value (re)starts it now.
    void SetDelai(uint32_t ADelai);
    // The form's answer becomes 1 and a modal form closes.
    void FermerSurDelai();

private:
    // Borrowed, not owned: the dialog must outlive this object, which holds in TAvecDelai because
    // the dialog contains it.
    QDialog* FParent;
    QTimer* FTimer = nullptr;
};

template <class TForme>
class TAvecDelai : public TForme {
public:
    // Arguments pass unchanged to the form's constructor, whose default values still apply to
    // those left out. A bare brace list cannot be deduced by a template, so buttons must be
    // written as TKorBDBoutons{KorBYes, KorBNo}, not just {KorBYes, KorBNo}. The form is fully
    // built before FDelai receives its pointer, and TForme must derive publicly from QDialog for
    // that conversion.
    template <class... A>
    explicit TAvecDelai(A&&... AArguments) : TForme(std::forward<A>(AArguments)...), FDelai(this)
    {
    }
    TKorCustomDelai& Delai() { return FDelai; }
    uint32_t GetDelai() const { return FDelai.GetDelai(); }
    void SetDelai(uint32_t A) { FDelai.SetDelai(A); }
    void FermerSurDelai() { FDelai.FermerSurDelai(); }

private:
    TKorCustomDelai FDelai;
};

using TKorInformationNCheckBoxAvecDelai = TAvecDelai<TKorInformationNCheckBox>;
using TKorConfirmationNCheckBoxAvecDelai = TAvecDelai<TKorConfirmationNCheckBox>;
using TKorMrFicheNCheckBoxAvecDelai = TAvecDelai<TKorMrFicheNCheckBox>;
using TKorSkinBoiteDeDialogueNCheckBoxAvecDelai = TAvecDelai<TKorSkinBoiteDeDialogueNCheckBox>;

} // namespace sorv
