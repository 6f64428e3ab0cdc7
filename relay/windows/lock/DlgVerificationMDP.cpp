/*
 * Asks for a password in a skinned form, then either compares it here or hands it to
 * GestionReseau. Locally, VerifierMotDePasse drives the form: each round enables input, runs
 * ShowModal and compares what was typed with the stored password. With GestionReseau set,
 * showEvent asks it for the user name, ClicOK passes it the credentials, and hideEvent tells it of
 * a cancel. InterdireSaisie closes input when OK is clicked, and AutoriserSaisie must run before
 * the form can be used again.
 */
#include "relay/windows/lock/DlgVerificationMDP.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/services/MessageSimple.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "ui/buttons/LabelVerrMaj.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/Saisies.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <memory>

namespace sorv {

namespace {

// A function-local static is built on first use, so the factory can be set even during static
// initialisation. It stays empty until then, and VerifierMotDePasse builds the dialog itself.
TFabriqueDlgVerificationMDP& Fabrique()
{
    static TFabriqueDlgVerificationMDP f;
    return f;
}

QLabel* Etiquette(QWidget* AParent, const QString& ATexte, int X, int Y, int ALargeur)
{
    auto* l = new QLabel(ATexte, AParent);
    // Keeps Qt from reading the text as markup if it happens to look like HTML.
    l->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    l->setFont(f);
    l->setGeometry(X, Y, ALargeur, 18);
    return l;
}

} // namespace

TDlgVerificationMDP::TDlgVerificationMDP(QWidget* AOwner, TKorbsSkinData* ASkin)
    : TKorSkinFormArrondieModale(AOwner, ASkin)
{
    setObjectName(QStringLiteral("DlgVerificationMDP"));
    SetCaption(QStringLiteral("Connexion"));
    // Over the main window, which it guards.
    HotePlacement = [] { return FichePrincipale(); };
    QWidget* c = Client();
    LUserName = Etiquette(c, QStringLiteral("Identifiant"), 8, 8, 200);
    PUserName = new TKorbsSkinEdit(c);
    PUserName->setGeometry(8, 26, 200, 21);
    Label1 = Etiquette(c, QStringLiteral("Mot de passe :"), 8, 52, 200);
    EditMotDePasse = new TKorbsSkinPasswordEdit(c);
    EditMotDePasse->setGeometry(8, 70, 200, 21);
    // The field and both buttons send their events through eventFilter, which handles Return and
    // mouse presses.
    EditMotDePasse->installEventFilter(this);
    KorLabelVerrMaj1 = new TKorLabelVerrMaj(c);
    KorLabelVerrMaj1->setGeometry(8, 93, 130, 14);
    PanelBouton = new QWidget(c);
    PanelBouton->setGeometry(0, 104, 216, 28);
    BtnCancel = new TKorbsSkinButton(PanelBouton);
    BtnCancel->SetCaption(QStringLiteral("Annuler"));
    BtnCancel->SetCancel(true);
    BtnCancel->SetModalResult(mrCancelMDP);
    BtnCancel->setGeometry(34, 2, 85, 24);
    BtnCancel->installEventFilter(this);
    BtnCancel->OnClick = [this](QObject*) { ClicAnnuler(); };
    BtnOK = new TKorbsSkinButton(PanelBouton);
    BtnOK->SetCaption(QStringLiteral("OK"));
    BtnOK->SetDefault(true);
    BtnOK->SetModalResult(mrOkMDP);
    BtnOK->setGeometry(123, 2, 85, 24);
    BtnOK->installEventFilter(this);
    BtnOK->OnClick = [this](QObject*) { ClicOK(); };
    OnBoutonFermerTitreClick = [this](QObject*) { SetModalResult(mrCancelMDP); };
    // The size follows from the geometry above: 8 + 200 + 8 across, and the button panel's top 104
    // plus its height 28 down.
    SetClientWidth(216);
    SetClientHeight(132);
}

TDlgVerificationMDP::~TDlgVerificationMDP()
{
    // What was typed goes with the dialog.
    EditMotDePasse->clear();
}

// Clears the mark left by hideEvent, so a cancel in the coming run is reported again.
void TDlgVerificationMDP::AvantModal()
{
    FAnnulationSignalee = false;
}

// The form and the field are enabled before setFocus, since Qt gives no focus to a disabled
// widget.
void TDlgVerificationMDP::AutoriserSaisie()
{
    setEnabled(true);
    BtnOK->setEnabled(true);
    BtnCancel->setEnabled(true);
    EditMotDePasse->setEnabled(true);
    EditMotDePasse->setFocus();
}

void TDlgVerificationMDP::ViderMotDePasse()
{
    EditMotDePasse->clear();
}

bool TDlgVerificationMDP::MotDePasseVide() const
{
    return EditMotDePasse->text().isEmpty();
}

QWidget* TDlgVerificationMDP::ChampMotDePasse() const
{
    return EditMotDePasse;
}

QWidget* TDlgVerificationMDP::BoutonOK() const
{
    return BtnOK;
}

QWidget* TDlgVerificationMDP::BoutonAnnuler() const
{
    return BtnCancel;
}

QString TDlgVerificationMDP::UtilisateurAffiche() const
{
    return PUserName->text();
}

QString TDlgVerificationMDP::LibelleBoutonOK() const
{
    return BtnOK->Caption();
}

// Keeps a second click from submitting again while the first is being handled. AutoriserSaisie
// undoes it.
void TDlgVerificationMDP::InterdireSaisie()
{
    BtnOK->setEnabled(false);
    BtnCancel->setEnabled(false);
    EditMotDePasse->setEnabled(false);
    setEnabled(false);
}

// Replaces the constructor's texts at each showing, so the OK button reads "Valider". Input is
// enabled after the fields are filled, and SurAffichage comes last so that it finds the form
// ready.
void TDlgVerificationMDP::showEvent(QShowEvent* AEvent)
{
    TKorSkinFormArrondieModale::showEvent(AEvent);
    // Shown again without a modal loop (network mode): a new cancel is told.
    FAnnulationSignalee = false;
    Label1->setText(QStringLiteral("Mot de passe :"));
    BtnOK->SetCaption(QStringLiteral("Valider"));
    BtnCancel->SetCaption(QStringLiteral("Annuler"));
    LUserName->setText(QStringLiteral("Identifiant de connexion :"));
    if (GestionReseau) {
        QString caption, utilisateur;
        bool modifiable = false;
        GestionReseau->GetUtilisateurPropose(caption, utilisateur, modifiable);
        // An empty caption from GestionReseau keeps the current title.
        if (!caption.isEmpty())
            SetCaption(caption);
        PUserName->setText(utilisateur);
        EditMotDePasse->clear();
        PUserName->setEnabled(modifiable);
    }
    AutoriserSaisie();
    if (SurAffichage)
        SurAffichage(this);
}

void TDlgVerificationMDP::hideEvent(QHideEvent* AEvent)
{
    // Any result but OK counts as a cancel, however the form came to be hidden.
    if (ModalResult() != mrOkMDP && GestionReseau && !FAnnulationSignalee) {
        // Set before the call, so that a second hide during AnnulerIdentification does not report
        // the cancel twice.
        FAnnulationSignalee = true;
        try {
            GestionReseau->AnnulerIdentification();
        } catch (...) {
            // Closing the dialog cannot fail.
            SignalerExceptionIgnoree("cancelling the identification");
        }
    }
    // Ends a running ShowModal.
    TKorSkinFormArrondieModale::hideEvent(AEvent);
}

void TDlgVerificationMDP::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        ClicAnnuler();
        return;
    }
    TKorSkinFormArrondieModale::keyPressEvent(AEvent);
}

bool TDlgVerificationMDP::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    if (AObjet == EditMotDePasse && AEvent->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(AEvent)->key();
        // Return is the main key and Enter the keypad one. Either moves the focus to BtnOK and is
        // consumed, so the field never receives it.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            BtnOK->setFocus();
            return true;
        }
    }
    if ((AObjet == BtnOK || AObjet == BtnCancel) && AEvent->type() == QEvent::MouseButtonPress)
        TerminerSaisieEnCours(false);
    return TKorSkinFormArrondieModale::eventFilter(AObjet, AEvent);
}

void TDlgVerificationMDP::ClicOK()
{
    InterdireSaisie();
    if (GestionReseau) {
        // Set before the credentials go out: if the form is hidden during the call, hideEvent must
        // find OK there, or it would report a cancel.
        SetModalResult(mrOkMDP);
        try {
            GestionReseau->ValiderIdentifiants(PUserName->text(), EditMotDePasse->text());
        } catch (...) {
            // A failed hand-over gives the form back for another try.
            AutoriserSaisie();
        }
        return;
    }
    // Locally nothing is compared here; VerifierMotDePasse does it once ShowModal has returned.
    Fermer(mrOkMDP);
}

void TDlgVerificationMDP::ClicAnnuler()
{
    Fermer(mrCancelMDP);
}

void DefinirFabriqueDlgVerificationMDP(TFabriqueDlgVerificationMDP AFabrique)
{
    Fabrique() = std::move(AFabrique);
}

bool VerifierMotDePasse(const QString& ATitre, const TypeMotDePasseChiffre& AMotDePasse,
                        const TypeLoginChiffre& ALogin)
{
    std::unique_ptr<TDlgVerificationMDP> dlg;
    if (Fabrique()) {
        // dlg takes ownership and is used without a null test, so the factory must return a new
        // dialog that nothing else deletes.
        dlg.reset(Fabrique()());
    } else {
        TKorbsSkinData* skin = nullptr;
        if (IPtr<IGestionSkin> g = GestionSkin()) {
            try {
                skin = g->GetSkinData(1);
            } catch (...) {
                // A skin that cannot be had does not prevent the check; the dialog is built
                // without one.
                skin = nullptr;
            }
        }
        dlg = std::make_unique<TDlgVerificationMDP>(nullptr, skin);
    }
    dlg->SetCaption(ATitre.isEmpty() ? QStringLiteral("Identification") : ATitre);
    dlg->PUserName->setText(ALogin.EnClair());
    dlg->PUserName->setEnabled(false);
    dlg->EditMotDePasse->clear();
    // A pending mouse capture would keep the dialog from getting the mouse.
    if (QWidget* capture = QWidget::mouseGrabber())
        capture->releaseMouse();

    bool trouve = false;
    // Wrong, wrong, right ends with true on essai 2. A third wrong entry still shows the message,
    // then the loop ends with false. A cancel leaves at once, whatever tries remain.
    for (int essai = 0; essai < NombreEssaisMotDePasse && !trouve; ++essai) {
        // ClicOK left the form disabled in the previous round.
        dlg->AutoriserSaisie();
        if (dlg->ShowModal() != mrOkMDP)
            break;
        TypeMotDePasseChiffre saisi;
        saisi.SetEnClair(dlg->EditMotDePasse->text());
        // Emptied as soon as saisi holds the value, so the plain text does not stay in the field
        // during the comparison and the message.
        dlg->EditMotDePasse->clear();
        trouve = AMotDePasse.MemeValeurQue(saisi);
        if (!trouve)
            AfficherMessageSimpleAvecDelai(SMotDePasseIncorrect, QString(), DelaiMessageMotDePasseIncorrect,
                                           GMS_Information, BMS_OK);
    }
    return trouve;
}

} // namespace sorv
