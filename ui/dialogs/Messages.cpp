/*
 * Builds the message boxes and the frame of texts and choices they can hold, and decides when each
 * box appears. In the frame, a change of text, size or choices runs Disposer, which measures and
 * stacks everything, then calls SurChangement so that the form can follow. The boxes share a list
 * of open boxes and a queue: information boxes go through the queue, the other kinds show at once,
 * and a flag lets only one Afficher call at a time work the queue off. A timer helper closes a
 * form after a delay.
 */
#include "ui/dialogs/Messages.h"

#include "core/services/FinApplicationIntf.h"
#include "core/services/InformationApplicationIntf.h"
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/RadioButton.h"
#include "ui/buttons/SkinButton.h"
#include "ui/colour/UtilitairesCouleur.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/panels/PanelTitre.h"
#include "ui/skin/JeuxCouleurs.h"
#include "ui/skin/KorbsSkinData.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>

namespace sorv {

// ==== The N-check-box frame

TKorCustomFrame* CreerCadreNCheckBox(QWidget* AOwner)
{
    return new TFrameNCheckBox(AOwner);
}

TFrameNCheckBox::TFrameNCheckBox(QWidget* AOwner) : TKorFrame(AOwner)
{
    FPanelMessages = new QWidget(this);
    FPanelMessages->move(0, 0);
    // Even indexes are the bold headings, odd ones the texts under them. Plain text format shows
    // any markup in a message literally.
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(FPanelMessages);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(9);
        f.setBold(i == 0 || i == 2);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        l->move(15, 0);
        l->hide();
        FLabels[i] = l;
    }
    FLabels[0]->setObjectName(QStringLiteral("FLabelTitreMessage"));
    FLabels[1]->setObjectName(QStringLiteral("FLabelMessage"));
    FLabels[2]->setObjectName(QStringLiteral("FLabelTitreQuestion"));
    FLabels[3]->setObjectName(QStringLiteral("FLabelMessageQuestion"));
    FPanelCheckBox = new QWidget(FPanelMessages);
    FPanelCheckBox->move(30, 0);
    FPanelCheckBox->hide();
    FCheckBoxBas = new TKorSkinCheckBox(FPanelMessages);
    FCheckBoxBas->SetWordWrap(true);
    FCheckBoxBas->move(7, 0);
    FCheckBoxBas->hide();
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->hide();
    // Scrolling slides the whole content panel upwards behind the frame: a value of 40 puts its
    // top at -40.
    QObject::connect(FScrollBar, &QScrollBar::valueChanged, FPanelMessages,
                     [this](int v) { FPanelMessages->move(FPanelMessages->x(), -v); });
    // Comes last because the layout touches every child created above.
    Disposer();
}

void TFrameNCheckBox::SetTexte(int AIndice, const QString& A)
{
    // An unchanged text skips the layout, and with it the call of SurChangement.
    if (FTextes[AIndice] == A)
        return;
    FTextes[AIndice] = A;
    Disposer();
}

void TFrameNCheckBox::SetTexteCheckBoxBas(const QString& A)
{
    if (FTexteCaseBas == A)
        return;
    FTexteCaseBas = A;
    QFont f = FCheckBoxBas->font();
    f.setPointSize(9);
    FCheckBoxBas->setFont(f);
    Disposer();
}

bool TFrameNCheckBox::GetCheckBoxBasChecked() const
{
    return FCheckBoxBas->Checked();
}

void TFrameNCheckBox::SetCheckBoxBasChecked(bool A)
{
    FCheckBoxBas->SetChecked(A);
}

void TFrameNCheckBox::SetLargeur(int A)
{
    if (A != FLargeur) {
        // Narrower requests are raised to 60, which keeps the widths derived from it usable.
        FLargeur = std::max(60, A);
        Disposer();
    }
}

void TFrameNCheckBox::SetHauteurMin(int A)
{
    if (A != FHauteurMin) {
        FHauteurMin = std::max(0, A);
        Disposer();
    }
}

void TFrameNCheckBox::SetHauteurMax(int A)
{
    if (A != FHauteurMax) {
        FHauteurMax = std::max(0, A);
        Disposer();
    }
}

namespace {
// The panel's width less the choice's left; as tall as its wrapped caption.
void AjusterChoix(TKorCustomCBRB* ACase, int ALargeurPanneau)
{
    ACase->SetAutoSize(false);
    // The left must already be set, since an indented choice has less width for its caption. In a
    // panel of 355, a choice at 16 gets 339 and wraps its text at 319.
    const int l = std::max(30, ALargeurPanneau - ACase->x());
    // The ampersand only marks the shortcut letter and would distort the measure. The height of
    // 10000 merely leaves the wrapped text room to grow.
    const QRect r = ACase->fontMetrics().boundingRect(QRect(0, 0, l - 20, 10000), Qt::TextWordWrap,
                                                       QString(ACase->Caption()).remove(QLatin1Char('&')));
    ACase->resize(l, std::max(17, r.height() + 2));
}
} // namespace

void TFrameNCheckBox::AjusterLargeurs()
{
    // isVisibleTo tells whether the bar is meant to show even while the frame itself is not on
    // screen, where isVisible would say no.
    const int panel = FLargeur - (FScrollBar->isVisibleTo(this) ? FScrollBar->sizeHint().width() + 2 : 0);
    const int l = std::max(10, panel - 30);
    FPanelMessages->resize(panel, FPanelMessages->height());
    for (QLabel* x : FLabels)
        x->setFixedWidth(l);
    FCheckBoxBas->resize(l, FCheckBoxBas->height());
    // A width of 400 without the bar gives texts of 370 at left 15 and a choices panel of 355 at
    // left 30, so both end at 385.
    FPanelCheckBox->resize(std::max(10, l - 15), FPanelCheckBox->height());
    for (auto& [nom, c] : FChoix)
        if (auto* cb = dynamic_cast<TKorCustomCBRB*>(c.data()))
            AjusterChoix(cb, FPanelCheckBox->width());
}

// Stacks the choices in list order and skips hidden or destroyed ones, which therefore leave no
// hole. Lefts are kept, as they carry the indentation.
void TFrameNCheckBox::Empiler()
{
    int y = 0;
    for (auto& [nom, c] : FChoix) {
        if (!c || !c->isVisibleTo(FPanelCheckBox))
            continue;
        c->move(c->x(), y);
        y += c->height() + 4;
    }
    // Two choices of 17 bring y to 42 and the panel to 40: the last gap of 4 is cut to 2.
    FPanelCheckBox->resize(FPanelCheckBox->width(), y > 0 ? y - 2 : 0);
    // Depends on the list and not on what is visible: choices that are all hidden leave a shown
    // panel of height 0.
    FPanelCheckBox->setVisible(!FChoix.isEmpty());
}

// Lays out the whole frame: widths first, then the text heights those widths imply, the stacked
// choices, and finally the positions worked out by DisposerMessage. The scroll bar takes width
// from the texts, which can change their heights, hence a possible second pass.
void TFrameNCheckBox::Disposer()
{
    // A call made while a layout is running is dropped; otherwise resizing or showing children
    // could start the layout again from inside.
    if (FEnDisposition)
        return;
    FEnDisposition = true;
    // Lifts earlier limits so that the resize at the end is not held to an old size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // At most one toggle of the scroll bar.
    for (int passe = 0; passe < 2; ++passe) {
        AjusterLargeurs();
        int hauteurs[4];
        for (int i = 0; i < 4; ++i) {
            QLabel* l = FLabels[i];
            l->setText(FTextes[i]);
            l->setVisible(!FTextes[i].isEmpty());
            // A fixed height would bound the measure.
            l->setMinimumHeight(0);
            l->setMaximumHeight(QWIDGETSIZE_MAX);
            // The wrapped height depends on the width just set by AjusterLargeurs, so the order of
            // the two matters.
            const int h = l->heightForWidth(l->width());
            l->setFixedHeight(std::max(0, h));
            // -1 marks a hidden text for DisposerMessage, as it does below for missing choices and
            // a missing bottom box.
            hauteurs[i] = FTextes[i].isEmpty() ? -1 : l->height();
        }
        FCheckBoxBas->SetCaption(FTexteCaseBas);
        FCheckBoxBas->setVisible(!FTexteCaseBas.isEmpty());
        Empiler();
        const TDispositionMessage d =
            DisposerMessage(hauteurs, FChoix.isEmpty() ? -1 : FPanelCheckBox->height(),
                            FTexteCaseBas.isEmpty() ? -1 : FCheckBoxBas->height(), FHauteurMin, FHauteurMax);
        // Toggling the bar changes the available width, so the first pass is thrown away and
        // measured again. The second pass accepts what it finds, which prevents endless switching
        // when the text fits only without the bar.
        if (d.Defilement != FScrollBar->isVisibleTo(this) && passe == 0) {
            FScrollBar->setVisible(d.Defilement);
            continue;
        }
        for (int i = 0; i < 4; ++i)
            if (d.Hauts[i] >= 0)
                FLabels[i]->move(15, d.Hauts[i]);
        if (d.HautChoix >= 0)
            FPanelCheckBox->move(30, d.HautChoix);
        if (d.HautCaseBas >= 0)
            FCheckBoxBas->move(7, d.HautCaseBas);
        FPanelMessages->resize(FPanelMessages->width(), d.Contenu);
        resize(FLargeur, d.Hauteur);
        if (FScrollBar->isVisibleTo(this)) {
            FScrollBar->setGeometry(FLargeur - 18, 0, 18, FHauteurMax);
            // Content of 500 in a maximum height of 300 leaves 200 to scroll.
            FScrollBar->setRange(0, std::max(0, d.Contenu - FHauteurMax));
            // Each layout with the bar shown returns to the top of the content.
            FScrollBar->setValue(0);
        }
        FPanelMessages->move(0, FScrollBar->isVisibleTo(this) ? -FScrollBar->value() : 0);
        break;
    }
    FEnDisposition = false;
    // Called after the guard is released, so a listener that changes the frame's width gets a real
    // layout.
    if (SurChangement)
        SurChangement();
}

void TFrameNCheckBox::Ajouter(QWidget* AControle, const QString& ANom, int APosition)
{
    AControle->setObjectName(ANom);
    // A negative position, or one at or past the end, appends; 0 puts the choice first. Names are
    // not checked for duplicates, and lookups answer the first match.
    if (APosition < 0 || APosition >= FChoix.size())
        FChoix.append({ANom, AControle});
    else
        FChoix.insert(APosition, {ANom, AControle});
    // A new child counts as hidden until shown, and Empiler would leave it out.
    AControle->show();
    Disposer();
}

// The caption doubles as the name when ANom is empty, so that the accessors by name can still find
// the box.
void TFrameNCheckBox::AjouterUneCheckBox(const QString& ATexte, int ANiveau, const QString& ANom, int APosition,
                                         bool AChecked, TNotifyDialogue AOnClick)
{
    auto* c = new TKorSkinCheckBox(FPanelCheckBox);
    c->SetWordWrap(true);
    c->KorSkinInformations().SetUseSkinFont(false);
    c->setFont(FPanelCheckBox->font());
    // Each level indents by 8, so level 2 starts at 16; negative levels count as 0. This precedes
    // AjusterChoix, which subtracts the left from the width.
    c->move(std::max(0, ANiveau) * 8, 0);
    // Set before the handler is attached, so the initial state cannot call it.
    c->SetChecked(AChecked);
    if (AOnClick)
        c->OnClick = AOnClick;
    c->SetCaption(ATexte);
    AjusterChoix(c, FPanelCheckBox->width());
    Ajouter(c, ANom.isEmpty() ? ATexte : ANom, APosition);
}

// Same steps as for a check box. The group is not given here; SetCheckBoxGroupe sets it afterwards
// by name.
void TFrameNCheckBox::AjouterUnRadioButton(const QString& ATexte, int ANiveau, const QString& ANom,
                                           int APosition, bool AChecked, TNotifyDialogue AOnClick)
{
    auto* c = new TKorSkinRadioButton(FPanelCheckBox);
    c->SetWordWrap(true);
    c->KorSkinInformations().SetUseSkinFont(false);
    c->setFont(FPanelCheckBox->font());
    c->move(std::max(0, ANiveau) * 8, 0);
    c->SetChecked(AChecked);
    if (AOnClick)
        c->OnClick = AOnClick;
    c->SetCaption(ATexte);
    AjusterChoix(c, FPanelCheckBox->width());
    Ajouter(c, ANom.isEmpty() ? ATexte : ANom, APosition);
}

// Unlike check boxes and radio buttons, a button takes no level and is not fitted by AjusterChoix
// here.
void TFrameNCheckBox::AjouterUnBouton(const QString& ATitre, const QString& ANom, int APosition,
                                      TNotifyDialogue AOnClick)
{
    auto* c = new TKorbsSkinButton(FPanelCheckBox);
    c->SetGroupeAlignement(TGroupeAlignement::gaGauche);
    c->SetCaption(ATitre);
    if (AOnClick)
        c->OnClick = AOnClick;
    Ajouter(c, ANom.isEmpty() ? ATitre : ANom, APosition);
}

// The linear search behind the accessors by name. The answer is null for an unknown name and also
// for a choice whose widget was destroyed elsewhere.
QWidget* TFrameNCheckBox::Choix(const QString& ANom) const
{
    for (const auto& [nom, c] : FChoix)
        if (nom == ANom)
            return c;
    return nullptr;
}

void TFrameNCheckBox::SupprimerUneCkeckBox(const QString& ANom)
{
    for (int i = 0; i < FChoix.size(); ++i)
        if (FChoix[i].first == ANom) {
            delete FChoix[i].second.data();
            // The entry goes before the layout runs, and the loop ends at once because removal
            // shifts the following indexes.
            FChoix.removeAt(i);
            Disposer();
            return;
        }
}

bool TFrameNCheckBox::GetCheckBoxChecked(const QString& ANom) const
{
    // The cast gives null for an unknown name as well as for a choice of another kind. The
    // accessors below share this rule: reads give a default, writes do nothing.
    auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom));
    return c && c->Checked();
}

void TFrameNCheckBox::SetCheckBoxChecked(const QString& ANom, bool A)
{
    if (auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom)))
        c->SetChecked(A);
}

bool TFrameNCheckBox::GetCheckBoxEnabled(const QString& ANom) const
{
    auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom));
    return c && c->isEnabled();
}

void TFrameNCheckBox::SetCheckBoxEnabled(const QString& ANom, bool A)
{
    if (auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom)))
        c->setEnabled(A);
}

uint32_t TFrameNCheckBox::GetCheckBoxGroupe(const QString& ANom) const
{
    auto* r = dynamic_cast<TKorCustomRadioButton*>(Choix(ANom));
    // 0 stands for anything that is not a radio button, so it does not tell a missing choice from
    // one in group 0.
    return r ? uint32_t(r->GroupeIndex()) : 0;
}

void TFrameNCheckBox::SetCheckBoxGroupe(const QString& ANom, uint32_t A)
{
    if (auto* r = dynamic_cast<TKorCustomRadioButton*>(Choix(ANom)))
        r->SetGroupeIndex(int32_t(A));
}

TNotifyDialogue TFrameNCheckBox::GetCheckBoxOnClick(const QString& ANom) const
{
    auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom));
    return c ? c->OnClick : TNotifyDialogue();
}

void TFrameNCheckBox::SetCheckBoxOnClick(const QString& ANom, TNotifyDialogue A)
{
    if (auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom)))
        c->OnClick = std::move(A);
}

bool TFrameNCheckBox::GetCheckBoxAllowGrayed(const QString& ANom) const
{
    auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom));
    return c && c->AllowGrayed();
}

void TFrameNCheckBox::SetCheckBoxAllowGrayed(const QString& ANom, bool A)
{
    if (auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom)))
        c->SetAllowGrayed(A);
}

TCheckBoxState TFrameNCheckBox::GetCheckBoxState(const QString& ANom) const
{
    auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom));
    return c ? c->State() : TCheckBoxState::cbUnchecked;
}

void TFrameNCheckBox::SetCheckBoxState(const QString& ANom, TCheckBoxState A)
{
    if (auto* c = dynamic_cast<TKorCustomCBRB*>(Choix(ANom)))
        c->SetState(A);
}

bool TFrameNCheckBox::GetCheckBoxVisible(const QString& ANom) const
{
    const QWidget* c = Choix(ANom);
    return c && c->isVisibleTo(FPanelCheckBox);
}

void TFrameNCheckBox::SetCheckBoxVisible(const QString& ANom, bool A)
{
    QWidget* c = Choix(ANom);
    // Only a real change leads to a new layout.
    if (!c || c->isVisibleTo(FPanelCheckBox) == A)
        return;
    c->setVisible(A);
    Empiler();
    Disposer();
}

int TFrameNCheckBox::GetNbCheckBox() const
{
    int n = 0;
    // Counts visible choices of every kind, buttons included.
    for (const auto& [nom, c] : FChoix)
        n += c && c->isVisibleTo(FPanelCheckBox);
    return n;
}

QString TFrameNCheckBox::GetNomIemeCheckBoxVisible(int AIeme) const
{
    int n = 0;
    for (const auto& [nom, c] : FChoix)
        if (c && c->isVisibleTo(FPanelCheckBox) && ++n == AIeme)
            return nom;
    return {};
}

// ==== Open boxes and the queue

namespace {

// Never destroyed: boxes destroyed at exit with the application leave them.
QList<QPointer<TKorCustomMessage>>& Ouvertes()
{
    static auto* l = new QList<QPointer<TKorCustomMessage>>;
    return *l;
}

QList<QPointer<TKorCustomMessage>>& EnAttente()
{
    static auto* l = new QList<QPointer<TKorCustomMessage>>;
    return *l;
}

bool GTraitementFile = false;

bool UneOuverteVisible()
{
    for (const auto& b : Ouvertes())
        if (b && b->isVisible())
            return true;
    return false;
}

// Until no open box is visible: a box that got its answer is hidden by its
// close even while a nested loop keeps its own from returning.
void AttendreBoitesFermees()
{
    // Asked to end, the open boxes close themselves; nothing waits on them.
    while (UneOuverteVisible() && !FinApplicationDemandee()) {
        // Each turn uses a fresh loop bound to the boxes open at that moment, and its connections
        // vanish with it. The condition is then tested again, as another box may still be visible
        // or have opened meanwhile.
        QEventLoop boucle;
        TFinSurDemande fin(boucle);
        for (const auto& b : Ouvertes())
            if (b) {
                QObject::connect(b, &QDialog::finished, &boucle, &QEventLoop::quit);
                // A box destroyed without finishing must also end the wait.
                QObject::connect(b, &QObject::destroyed, &boucle, &QEventLoop::quit);
            }
        boucle.exec();
    }
}

QString NomApplication(bool AAvecMillesime)
{
    // Without the information service, the variant with AAvecMillesime is empty and the caption
    // gets no suffix; the other falls back on the executable's name without its last extension.
    if (IPtr<IInformationApplication> i = GetInformationApplication())
        return AAvecMillesime ? i->GetNomEtMillesime() : i->GetNomComplet();
    if (AAvecMillesime)
        return {};
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

// Counts every open box still alive, even a hidden one whose modal loop has not returned, unlike
// the visibility test used for waiting.
bool MessageAffiche()
{
    for (const auto& b : Ouvertes())
        if (b)
            return true;
    return false;
}

int NombreMessagesEnAttente()
{
    return int(EnAttente().size());
}

// ==== Message boxes

TKorCustomMessage::TKorCustomMessage(QWidget* AOwner, TGenreMessage AGenre, bool ANCheckBox)
    : TKorCustomBoiteDeDialogue(AOwner, TSansInitialisation{}), FGenre(AGenre),
      FEnFile(AGenre == TGenreMessage::Information), FNCheckBox(ANCheckBox)
{
}

void TKorCustomMessage::InitialiserMessage(TKorBDBoutons ABoutons, const QString& ACaption,
                                           const TClasseCadre& AClasseCadre, TKorbsSkinData* ASkin)
{
    // FGenre and FNCheckBox are set by the constructor before this, since ApresInitialisation
    // chooses colours, buttons and caption from them.
    Initialiser(ABoutons, ACaption, AClasseCadre, {}, ASkin);
}

// Applies the look common to all boxes, then lets the kind override the title colour, the buttons,
// the image and, except for the mascot, the caption.
void TKorCustomMessage::ApresInitialisation()
{
    PanelTitre()->SetBoutonFermer(false);
    QFont f = PanelTitre()->font();
    f.setPointSize(9);
    f.setBold(true);
    PanelTitre()->setFont(f);
    QPalette p = PanelTitre()->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    PanelTitre()->setPalette(p);
    PanelInterieur()->SetColor(Qt::white);
    SetLargeurBordInterieur(6);
    SetLargeurBordureForme(3);
    const TJeuxCouleurs& j = KorSkinInformations().KorSkinData()
                                 ? KorSkinInformations().KorSkinData()->SkinJeuxCouleurs()
                                 : JeuCouleursSouris();
    SetCouleurForme(VersQColor(j.CouleurLight));
    SetCouleurBordure(VersQColor(j.CouleurFoncee));
    PanelTitre()->SetColor(VersQColor(j.CouleurClaire));

    const QString annexe = NomApplication(FNCheckBox);
    auto caption = [&](const QString& AMot) { return annexe.isEmpty() ? AMot : AMot + QStringLiteral(" - ") + annexe; };
    switch (FGenre) {
    case TGenreMessage::Information:
        // Replaces any set passed in: an information box has only Close.
        SetBoutons({KorBFermer});
        PanelTitre()->SetBoutonFermer(true);
        PanelTitre()->SetColor(VersQColor(0x99CC99));
        SetImage(ChargerGraphiqueRessource(TClasseGraphique::Png, QStringLiteral("MessageInformationIcone")));
        SetCaption(caption(QCoreApplication::translate("Message", "Information")));
        break;
    case TGenreMessage::Confirmation:
        // A set chosen by the caller is kept; an empty one becomes Yes and No.
        if (FBoutons.Vide())
            SetBoutons({KorBYes, KorBNo});
        PanelTitre()->SetColor(VersQColor(0x9999CC));
        SetImage(ChargerGraphiqueRessource(TClasseGraphique::Png, QStringLiteral("MessageConfirmationIcone")));
        SetCaption(caption(QCoreApplication::translate("Message", "Confirmation")));
        break;
    case TGenreMessage::Mascotte: {
        SetBoutons({KorBFermer});
        PanelTitre()->SetBoutonFermer(true);
        PanelTitre()->SetColor(VersQColor(0x77E4FC));
        const QImage bande = ChargerGraphiqueRessource(TClasseGraphique::Bitmap, QStringLiteral("MonsieurFiche"));
        // Takes the fourth 18-pixel tile, columns 54 to 71. A strip narrower than 72 is used
        // whole, since the copy would reach past its edge.
        SetImage(bande.width() >= 4 * 18 ? bande.copy(3 * 18, 0, 18, 18) : bande);
        break;
    }
    }
}

void TKorCustomMessage::AppliquerSkin(TKorbsSkinData* ASkin)
{
    SetCouleurForme(VersQColor(ASkin->SkinJeuxCouleurs().CouleurLight));
    SetCouleurBordure(VersQColor(JeuCouleursSouris().CouleurFoncee));
    TKorCustomBoiteDeDialogue::AppliquerSkin(ASkin);
}

void TKorCustomMessage::showEvent(QShowEvent* e)
{
    TKorCustomBoiteDeDialogue::showEvent(e);
    // Done at each showing, after the base class has handled the event.
    DonnerFocusInitial();
}

void TKorCustomMessage::DonnerFocusInitial()
{
    // KorBAucun leaves the focus where it is. Kinds other than confirmation pass true for
    // AToujoursFermer.
    const TKorBDBouton b = BoutonFocusInitial(FBoutons, FGenre != TGenreMessage::Confirmation);
    if (b != KorBAucun)
        DonnerFocusBouton(b);
}

int TKorCustomMessage::Resultat() const
{
    return FResultat;
}

void TKorCustomMessage::AfficherMaintenant()
{
    // Listed for as long as the modal loop runs, so that boxes asked for meanwhile can see it and
    // wait.
    Ouvertes().append(this);
    FResultat = ShowModal();
    Ouvertes().removeOne(this);
    // Boxes destroyed while open have left null pointers, which are dropped here.
    Ouvertes().removeAll(nullptr);
}

// Shows the box at once or through the queue, then works off what is waiting unless a call further
// down the stack is already doing so. Boxes in the queue appear in order of arrival, so a modal
// information box comes after those queued before it.
void TKorCustomMessage::Afficher(bool AModal)
{
    // The wait below runs an event loop in which this box may be destroyed; the guarded pointer
    // tells.
    QPointer<TKorCustomMessage> moi(this);
    if (FEnFile) {
        EnAttente().append(this);
        if (!AModal) {
            // The caller does not wait for this box, so the queue run deletes it once it has been
            // shown.
            FLibererApres = true;
            return;
        }
        AttendreBoitesFermees();
        // Working off the queue further down the stack: show this one now
        // rather than wait for a loop that waits for us.
        if (moi && GTraitementFile && EnAttente().removeOne(this))
            AfficherMaintenant();
    } else {
        AfficherMaintenant();
    }
    // One run at a time: the outer loop reads the queue again at each turn and will also find
    // boxes added during this call.
    if (GTraitementFile)
        return;
    GTraitementFile = true;
    while (!EnAttente().isEmpty()) {
        QPointer<TKorCustomMessage> b = EnAttente().takeFirst();
        if (!b)
            continue;
        b->AfficherMaintenant();
        // The pointer is tested again because the box may have been destroyed while it was shown.
        // deleteLater leaves events still under way a valid object.
        if (b && b->FLibererApres)
            b->deleteLater();
    }
    GTraitementFile = false;
}

TKorInformation::TKorInformation(QWidget* AOwner, const TClasseCadre& AClasseCadre, TKorbsSkinData* ASkin)
    : TKorMessagesInformations(AOwner, TGenreMessage::Information, false)
{
    InitialiserMessage({KorBFermer}, {}, AClasseCadre, ASkin);
}

TKorConfirmation::TKorConfirmation(QWidget* AOwner, TKorBDBoutons ABoutons, const TClasseCadre& AClasseCadre,
                                   TKorbsSkinData* ASkin)
    : TKorCustomMessage(AOwner, TGenreMessage::Confirmation, false)
{
    InitialiserMessage(ABoutons, {}, AClasseCadre, ASkin);
}

TKorMrFiche::TKorMrFiche(QWidget* AOwner, const QString& ACaption, const TClasseCadre& AClasseCadre,
                         TKorbsSkinData* ASkin)
    : TKorMessagesInformations(AOwner, TGenreMessage::Mascotte, false)
{
    InitialiserMessage({KorBFermer}, ACaption, AClasseCadre, ASkin);
}

namespace {
template <class TForme>
void RelierCadre(TForme* AForme)
{
    // A form whose content is not this kind of frame gives null and stays unlinked.
    if (TFrameNCheckBox* f = AForme->CadreNCheckBox()) {
        f->SurChangement = [AForme] { AForme->AjusterTailleAuCadre(); };
        // The frame laid itself out in its constructor, before SurChangement was set, so the first
        // fit has to be asked for.
        AForme->AjusterTailleAuCadre();
    }
}
} // namespace

TKorInformationNCheckBox::TKorInformationNCheckBox(QWidget* AOwner, TKorbsSkinData* ASkin)
    : TKorInformation(AOwner, TGenreMessage::Information, true)
{
    InitialiserMessage({KorBFermer}, {}, CreerCadreNCheckBox, ASkin);
    // Follows InitialiserMessage because the frame has to exist before it can be linked; the two
    // classes below keep the same order.
    RelierCadre(this);
}

TKorConfirmationNCheckBox::TKorConfirmationNCheckBox(QWidget* AOwner, TKorBDBoutons ABoutons,
                                                     TKorbsSkinData* ASkin)
    : TKorConfirmation(AOwner, TGenreMessage::Confirmation, true)
{
    InitialiserMessage(ABoutons, {}, CreerCadreNCheckBox, ASkin);
    RelierCadre(this);
}

TKorMrFicheNCheckBox::TKorMrFicheNCheckBox(QWidget* AOwner, const QString& ACaption, TKorbsSkinData* ASkin)
    : TKorMrFiche(AOwner, TGenreMessage::Mascotte, true)
{
    InitialiserMessage({KorBFermer}, ACaption, CreerCadreNCheckBox, ASkin);
    RelierCadre(this);
}

TKorSkinBoiteDeDialogueNCheckBox::TKorSkinBoiteDeDialogueNCheckBox(QWidget* AOwner, TKorBDBoutons ABoutons,
                                                                   const QString& ACaption, TKorbsSkinData* ASkin)
    : TKorCustomSkinBoiteDeDialogue(AOwner, ABoutons, ACaption, CreerCadreNCheckBox, ASkin)
{
    // The base constructor receives the frame's factory directly, so only the link remains to be
    // made.
    RelierCadre(this);
}

// ==== Timed forms

void TKorCustomDelai::SetDelai(uint32_t ADelai)
{
    // A delay of 0 cancels the countdown; deleting a null timer does nothing.
    if (ADelai == 0) {
        delete FTimer;
        FTimer = nullptr;
        return;
    }
    if (!FTimer) {
        FTimer = new QTimer(FParent);
        QObject::connect(FTimer, &QTimer::timeout, FParent, [this] { FermerSurDelai(); });
    }
    // Starting again replaces the remaining time. QTimer takes a signed int, so 3000000000 is
    // capped at 2147483647.
    FTimer->start(int(std::min<uint32_t>(ADelai, INT32_MAX)));
}

void TKorCustomDelai::FermerSurDelai()
{
    // Records 1, the result of OK and Close, even when the form is not closed here: done is kept
    // for a form that is both visible and modal.
    FParent->setResult(1);
    if (FParent->isVisible() && FParent->isModal())
        FParent->done(1);
}

} // namespace sorv
