/*
 * Builds two identical groups of edits, one per outside server, and keeps them in step with the
 * settings storage. Actualiser copies storage into the edits, and Enregistrer copies the trimmed
 * edits back, then has the link write the settings. The connect buttons follow the address text,
 * and a click hands the edits' current text to the link. The storage and the link may both be
 * null: the fields then show default values or the actions do nothing.
 */
#include "relay/windows/connection/FrameParamConnexionHorsEtab.h"

#include "relay/settings/StockageParametresConnexionClient.h"
#include "relay/windows/connection/LienEcranClient.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/panels/GroupBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sorv {

namespace {

// These caps also apply to text set by Actualiser, since QLineEdit cuts what exceeds its maximum
// length.
constexpr int LongueurAdresseMax = 122;
constexpr int LongueurDesignationMax = 50;

QLabel* Libelle(const QString& ATexte, QWidget* AParent)
{
    auto* l = new QLabel(ATexte, AParent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

TFrameParamConnexionHorsEtab::TFrameParamConnexionHorsEtab(TLienEcranClient* ALien,
                                                           IStockageParametresConnexionClient* AStockage,
                                                           QWidget* AParent)
    : QWidget(AParent), FLien(ALien), FStockage(AStockage)
{
    auto* couche = new QVBoxLayout(this);
    couche->setContentsMargins(10, 10, 10, 10);
    couche->setSpacing(12);
    FCommentaire = Libelle(QString(), this);
    QFont gras = FCommentaire->font();
    gras.setBold(true);
    FCommentaire->setFont(gras);
    couche->addWidget(FCommentaire);
    const QString titres[2] = {QStringLiteral("Premier établissement"), QStringLiteral("Deuxième établissement")};
    // Addresses of the member pointers, so one loop body creates both groups and fills the
    // members. Index i serves establishment i + 1.
    TKorbsSkinEdit** adresses[2] = {&EditAdresseIP1, &EditAdresseIP2};
    TKorbsSkinEdit** ports[2] = {&EditPortTCP1, &EditPortTCP2};
    TKorbsSkinEdit** descriptions[2] = {&EditDescription1, &EditDescription2};
    TKorbsSkinButton** boutons[2] = {&ButtonConnecter1, &ButtonConnecter2};
    for (int i = 0; i < 2; ++i) {
        auto* boite = new TKorSkinGroupBox(this);
        boite->SetCaption(titres[i]);
        boite->setMinimumHeight(90);
        auto* grille = new QGridLayout(boite);
        grille->setContentsMargins(12, 6, 12, 10);
        grille->addWidget(Libelle(QStringLiteral("Adresse IP ou nom de domaine"), boite), 0, 0);
        grille->addWidget(Libelle(QStringLiteral("Port TCP"), boite), 0, 1);
        grille->addWidget(Libelle(QStringLiteral("Description"), boite), 0, 2);
        auto* adresse = *adresses[i] = new TKorbsSkinEdit(boite);
        adresse->setMaxLength(LongueurAdresseMax);
        auto* port = *ports[i] = new TKorbsSkinEdit(boite);
        port->setMaxLength(30);
        port->setFixedWidth(70);
        auto* description = *descriptions[i] = new TKorbsSkinEdit(boite);
        description->setMaxLength(LongueurDesignationMax);
        auto* bouton = *boutons[i] = new TKorbsSkinButton(boite);
        bouton->SetCaption(QStringLiteral("Se connecter"));
        bouton->setFixedSize(bouton->fontMetrics().horizontalAdvance(bouton->Caption()) + 24, 25);
        // ButtonConnecterClick reads this number back to know which edits to use: 1 for the first
        // group, 2 for the second.
        bouton->setProperty("Tag", i + 1);
        grille->addWidget(adresse, 1, 0);
        grille->addWidget(port, 1, 1);
        grille->addWidget(description, 1, 2);
        grille->addWidget(bouton, 1, 3);
        grille->setColumnStretch(0, 3);
        grille->setColumnStretch(2, 2);
        for (QLineEdit* e : {static_cast<QLineEdit*>(adresse), static_cast<QLineEdit*>(port),
                             static_cast<QLineEdit*>(description)}) {
            e->installEventFilter(this);
            // QLineEdit emits this on Return or focus loss, not on setText, so filling the edits
            // from storage does not write the settings again.
            connect(e, &QLineEdit::editingFinished, this, [this] { Enregistrer(); });
        }
        // Follows each keystroke, so the button reacts before the entry is finished and stored.
        connect(adresse, &QLineEdit::textChanged, this, [this] { AppliquerBoutons(); });
        bouton->OnClick = [this](QObject* ASender) { ButtonConnecterClick(ASender); };
        couche->addWidget(boite);
    }
    couche->addStretch();
    // Must stay after the loop: it dereferences the edits and buttons of both groups.
    Actualiser();
}

void TFrameParamConnexionHorsEtab::Actualiser()
{
    const bool modifiable = FStockage && FStockage->EstModifiable();
    FCommentaire->setText(modifiable
                              ? QStringLiteral("Coordonnées des serveurs auxquels vous souhaitez vous connecter")
                              : QStringLiteral("Serveurs de l'établissement auxquels vous pouvez vous connecter."));
    for (int n = 1; n <= 2; ++n) {
        // Declared inside the loop so that the second establishment starts from default values and
        // cannot inherit those of the first when nothing is found.
        TypeCoordonneesServeur s;
        if (FStockage)
            FStockage->GetServeurs()->TrouverHorsEtablissement(n, s);
        // Holds back textChanged until the end of this turn, so AppliquerBoutons does not run on
        // half-filled fields; it is called once after the loop instead.
        const QSignalBlocker b0(EditAdresseIP(n)), b1(EditPortTCP(n)), b2(EditDescription(n));
        EditAdresseIP(n)->setText(s.NomMachine);
        EditPortTCP(n)->setText(s.NomPort);
        EditDescription(n)->setText(s.Designation);
        // Read-only settings lock the edits but not the buttons: a stored server can still be
        // connected to.
        for (QLineEdit* e : {EditAdresseIP(n), EditPortTCP(n), EditDescription(n)})
            e->setEnabled(modifiable);
    }
    AppliquerBoutons();
}

// The trimmed address alone decides: "   " leaves the button disabled, while an empty port does
// not.
void TFrameParamConnexionHorsEtab::AppliquerBoutons()
{
    for (int n = 1; n <= 2; ++n)
        ButtonConnecter(n)->setEnabled(!EditAdresseIP(n)->text().trimmed().isEmpty());
}

void TFrameParamConnexionHorsEtab::Enregistrer()
{
    // The edits' signals can arrive whatever the settings allow, so the right to modify is checked
    // again here.
    if (!FStockage || !FStockage->EstModifiable())
        return;
    for (int n = 1; n <= 2; ++n)
        FStockage->GetServeurs()->DefinirHorsEtablissement(n, EditAdresseIP(n)->text().trimmed(),
                                                           EditPortTCP(n)->text().trimmed(),
                                                           EditDescription(n)->text().trimmed());
    // Comes after both definitions, so that the settings written include them. Without a link the
    // storage is updated but not written.
    if (FLien)
        FLien->EcrireParametres();
    AppliquerBoutons();
}

// The port offered is ordinary text in the edit and reaches the storage at the next Enregistrer.
// The event is still passed on, so the edit takes the focus normally.
bool TFrameParamConnexionHorsEtab::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
    // Entering an empty port edit offers the link's port.
    if (AEvenement->type() == QEvent::FocusIn && FLien)
        for (QLineEdit* port : {EditPortTCP1, EditPortTCP2})
            if (AObjet == port && port->text().isEmpty())
                port->setText(FLien->PortTcp());
    return QWidget::eventFilter(AObjet, AEvenement);
}

void TFrameParamConnexionHorsEtab::ButtonConnecterClick(QObject* ASender)
{
    // A null sender or a missing tag gives 0, which the range check rejects. Without that check
    // the accessors would take any number other than 1 for the second establishment.
    const int n = ASender ? ASender->property("Tag").toInt() : 0;
    if (!FLien || n < 1 || n > 2)
        return;
    // The index -1 says that the address was typed and not discovered. An empty address would mean
    // callback mode to the link, which is why AppliquerBoutons keeps the button disabled in that
    // case.
    FLien->Connecter(EditAdresseIP(n)->text().trimmed(), EditPortTCP(n)->text().trimmed(), -1);
}

} // namespace sorv
