/*
 * Builds the page that shows and changes the relay's two ports, and ties it to the listener and
 * its administration object. Construire creates the widgets with empty texts, InitialiserTextes
 * fills them, and Actualiser loads the ports and locks the fields while the listener runs. Mouse
 * events on the port fields arrive through eventFilter and lead to PanelSaisiePortClick, which
 * hands an accepted port to the administration object at once. The settings store is written
 * later, by the destructor. InitialiserTextes and Actualiser use the widgets without null checks,
 * so Construire must have created them first.
 */
#include "relay/windows/pages/FicheParametresConnexion.h"

#include "net/roles/KorServeur.h"
#include "net/wire/UtilitairesReseau.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/listener/StockageParametresConnexionServeur.h"
#include "relay/windows/pages/MiseEnPagePages.h"
#include "relay/windows/pages/VclSaisiePort.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/inputs/Saisies.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/PanelTitre.h"
#include "ui/panels/SkinPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace sorv {

namespace {

const QString STitre = QStringLiteral("Paramètres de connexion");
const QString SMessageArret =
    QStringLiteral("La modification des paramètres de connexion nécessite l'arrêt du relais.");
const QString SPortUDP = QStringLiteral("Port d'écoute UDP du relais :");
const QString SCommentaireUDP =
    QStringLiteral("A saisir dans le client pour une recherche automatique des relais accessibles.");
const QString SPortEcouteTCP = QStringLiteral("Port d'écoute TCP du relais :");
const QString SAdresseIP = QStringLiteral("Adresse IP :");
const QString SAdressesIP = QStringLiteral("Adresses IP :");
const QString SPortTCP = QStringLiteral("Port TCP :");
const QString SCommentaireTCP = QStringLiteral("A saisir dans le client pour une connexion directe au relais "
                                               "(réseau EOLE ou connexion à l'extérieur de l'établissement).");
const QString SReinitialiser = QStringLiteral("Réinitialiser les paramètres");
const QString SOptions = QStringLiteral("Options");

// Peer-independent, but shown through plain-text labels like every text here.
QLabel* Libelle(const QString& ATexte, QWidget* AParent)
{
    // Plain text keeps a "<" or "&" in a text visible as typed; QLabel would otherwise guess
    // whether the text is markup.
    auto* l = new QLabel(ATexte, AParent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The field is a panel with a label inside. The label comes back through ATexte, and Actualiser
// writes the port number into it.
TKorbsSkinPanelEdit* ChampPort(QWidget* AParent, int ATag, QLabel*& ATexte)
{
    auto* c = new TKorbsSkinPanelEdit(AParent);
    // eventFilter reads this property back to learn which port was clicked: 0 for UDP, 1 for TCP.
    c->setProperty("Tag", ATag);
    c->setFixedSize(63, 21);
    ATexte = Libelle(QString(), c);
    QFont f = ATexte->font();
    f.setBold(true);
    ATexte->setFont(f);
    ATexte->setGeometry(4, 2, 55, 17);
    // Mouse events go past the label to the panel, which is the object the page's event filter
    // watches.
    ATexte->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The field's own black text would stay black when disabled.
    QPalette pal = ATexte->palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    ATexte->setPalette(pal);
    c->setFrameShape(QFrame::Box);
    return c;
}

} // namespace

TFicheParametresConnexion::TFicheParametresConnexion(QWidget* AOwner, std::function<QStringList()> AAdresses)
    : TKorSkinFrame(AOwner), FServeur(GetServeur()), FAdmin(nullptr), FAdresses(std::move(AAdresses))
{
    // FGardeAdmin keeps the reference while FAdmin is a plain pointer into the same object, so the
    // two must stay together. FAdmin is null when the extension found is of another class; the
    // page then opens with empty port fields, and clicks on them do nothing.
    TryGetExtensionTypee(FGardeAdmin);
    FAdmin = dynamic_cast<TAdminRelaisPublication*>(FGardeAdmin.get());
    Construire();
}

TFicheParametresConnexion::TFicheParametresConnexion(TKorServeur* AServeur, TAdminRelaisPublication* AAdmin,
                                                     QWidget* AOwner, std::function<QStringList()> AAdresses)
    : TKorSkinFrame(AOwner), FServeur(AServeur), FAdmin(AAdmin), FAdresses(std::move(AAdresses))
{
    Construire();
}

// Runs once, from either constructor. From top to bottom it stacks the title band, then a band
// with the message and the reset button, then the UDP and TCP groups.
void TFicheParametresConnexion::Construire()
{
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    PanelParametresConnexion = new QWidget(this);
    racine->addWidget(PanelParametresConnexion);
    auto* d = new QVBoxLayout(PanelParametresConnexion);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(0);
    PanelTitreConnections = new TKorSkinPanelTitre(PanelParametresConnexion);
    PanelTitreConnections->setFixedHeight(24);
    QFont ft(QStringLiteral("Arial"));
    ft.setPointSize(10);
    ft.setBold(true);
    PanelTitreConnections->setFont(ft);
    d->addWidget(PanelTitreConnections);
    SorvPanelListeOmbre = new TKorSkinPanel(PanelParametresConnexion);
    d->addWidget(SorvPanelListeOmbre, 1);
    auto* corps = new QVBoxLayout(SorvPanelListeOmbre);
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(6);

    PanelHaut = new QWidget(SorvPanelListeOmbre);
    PanelHaut->setFixedHeight(44);
    // The message and the reset button sit in no layout, so this filter is needed to move the
    // button when the band changes width.
    PanelHaut->installEventFilter(this);
    LabelMessage = Libelle(QString(), PanelHaut);
    LabelMessage->setStyleSheet(QStringLiteral("color: red"));
    LabelMessage->move(MargeGroupes, 14);
    BtnDefaut = new TKorbsSkinButton(PanelHaut);
    BtnDefaut->OnClick = [this](QObject*) { BtnDefautClick(); };
    corps->addWidget(PanelHaut);

    PanelCentre = new QWidget(SorvPanelListeOmbre);
    auto* dc = new QVBoxLayout(PanelCentre);
    // The groups stand as far from the window's sides as on the security page.
    dc->setContentsMargins(MargeGroupes, 0, MargeGroupes, 8);
    GroupBoxPortUDP = new TKorSkinGroupBox(PanelCentre);
    GroupBoxPortUDP->SetCaption(QStringLiteral("UDP"));
    auto* gu = new QGridLayout(GroupBoxPortUDP);
    gu->setContentsMargins(10, 6, 10, 8);
    LabelPortDEcouteUDP = Libelle(QString(), GroupBoxPortUDP);
    gu->addWidget(LabelPortDEcouteUDP, 0, 0);
    PanelSaisiePortDEcouteUDP = ChampPort(GroupBoxPortUDP, 0, TextePortUDP);
    gu->addWidget(PanelSaisiePortDEcouteUDP, 0, 1, Qt::AlignLeft);
    LabelCommentaireUDP = Libelle(QString(), GroupBoxPortUDP);
    LabelCommentaireUDP->setWordWrap(true);
    gu->addWidget(LabelCommentaireUDP, 1, 0, 1, 2);
    gu->setColumnStretch(1, 1);
    dc->addWidget(GroupBoxPortUDP);

    GroupBoxPortTCP = new TKorSkinGroupBox(PanelCentre);
    GroupBoxPortTCP->SetCaption(QStringLiteral("TCP"));
    auto* gt = new QGridLayout(GroupBoxPortTCP);
    gt->setContentsMargins(10, 6, 10, 8);
    LabelPortDEcouteTCP = Libelle(QString(), GroupBoxPortTCP);
    gt->addWidget(LabelPortDEcouteTCP, 0, 0);
    PanelSaisiePortDEcouteTCP = ChampPort(GroupBoxPortTCP, 1, TextePortTCP);
    gt->addWidget(PanelSaisiePortDEcouteTCP, 0, 1, Qt::AlignLeft);
    LabelCommentaireTCP = Libelle(QString(), GroupBoxPortTCP);
    LabelCommentaireTCP->setWordWrap(true);
    gt->addWidget(LabelCommentaireTCP, 1, 0, 1, 2);
    LabelAdresseIP = Libelle(QString(), GroupBoxPortTCP);
    gt->addWidget(LabelAdresseIP, 2, 0, Qt::AlignTop);
    ListAdressesIp = new TKorbsSkinListBox(GroupBoxPortTCP);
    ListAdressesIp->setFixedSize(140, 60);
    QObject::connect(ListAdressesIp, &QListWidget::itemClicked, this, [this] { ListAdressesIpListBoxClick(); });
    gt->addWidget(ListAdressesIp, 2, 1, Qt::AlignLeft);
    LabelPortTCP = Libelle(QString(), GroupBoxPortTCP);
    gt->addWidget(LabelPortTCP, 3, 0);
    LabelValeurPortTCP = Libelle(QString(), GroupBoxPortTCP);
    gt->addWidget(LabelValeurPortTCP, 3, 1);
    gt->setColumnStretch(1, 1);
    dc->addWidget(GroupBoxPortTCP);

    // Both port fields in one column: the captions' column as wide in both groups.
    const int colonne = std::max(LabelPortDEcouteUDP->fontMetrics().horizontalAdvance(SPortUDP),
                                 LabelPortDEcouteTCP->fontMetrics().horizontalAdvance(SPortEcouteTCP)) +
                        gu->horizontalSpacing();
    // The captions were measured from the constants because the labels are still empty at this
    // point. With captions of 170 and 165 pixels and a spacing of 6, both columns are at least 176
    // wide.
    gu->setColumnMinimumWidth(0, colonne);
    gt->setColumnMinimumWidth(0, colonne);
    GroupBoxOptions = new TKorSkinGroupBox(PanelCentre);
    GroupBoxOptions->hide();
    // The stretch takes the spare height, so the groups stay together at the top.
    dc->addStretch(1);
    corps->addWidget(PanelCentre, 1);

    PanelSaisiePortDEcouteUDP->installEventFilter(this);
    PanelSaisiePortDEcouteTCP->installEventFilter(this);
    // Texts first, then ports and enabled states; both calls need the widgets created above.
    InitialiserTextes();
    Actualiser();
}

void TFicheParametresConnexion::InitialiserTextes()
{
    PanelTitreConnections->SetCaption(QStringLiteral(" ") + STitre);
    LabelMessage->setText(SMessageArret);
    LabelMessage->adjustSize();
    LabelPortDEcouteUDP->setText(SPortUDP);
    LabelCommentaireUDP->setText(SCommentaireUDP);
    LabelPortDEcouteTCP->setText(SPortEcouteTCP);
    // A function given to the constructor replaces the lookup of the local host's addresses.
    const QStringList adresses = FAdresses ? FAdresses() : GetAdressesIPLocales();
    ListAdressesIp->clear();
    ListAdressesIp->addItems(adresses);
    // No address or a single one gets the singular caption; two or more get the plural.
    LabelAdresseIP->setText(adresses.size() < 2 ? SAdresseIP : SAdressesIP);
    LabelPortTCP->setText(SPortTCP);
    LabelCommentaireTCP->setText(SCommentaireTCP);
    BtnDefaut->SetCaption(SReinitialiser);
    // The width follows the caption: 150 pixels of text give a button 174 wide. It must be set
    // before PanelHautPreResize, which uses it to find the left edge.
    BtnDefaut->resize(BtnDefaut->fontMetrics().horizontalAdvance(SReinitialiser) + 24, 24);
    GroupBoxOptions->SetCaption(SOptions);
    GroupBoxOptions->hide();
    // The button changed size but the band did not, so no resize event would put it back in place.
    PanelHautPreResize();
}

TFicheParametresConnexion::~TFicheParametresConnexion()
{
    // Every accepted change reaches the settings when the page is left.
    IPtr<IStockageParametresConnexionServeur> stockage;
    // Ecrire takes the concrete TKorServeur. Nothing is written when the page has no server, when
    // it is of another class, or when no settings extension is found.
    auto* serveur = dynamic_cast<TKorServeur*>(FServeur.get());
    if (serveur && TryGetExtensionTypee(stockage)) {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        try {
            stockage->Ecrire(*serveur);
        } catch (const std::exception&) {
            // A destructor raises nothing; the listener keeps its values.
        }
    }
}

// Without an administration object or its server the port texts stay as they were. The TCP port is
// written twice: in the field, and beside the addresses as the value to enter in the client.
void TFicheParametresConnexion::Actualiser()
{
    if (FAdmin && FAdmin->Serveur) {
        TextePortUDP->setText(FAdmin->GetPortUDP());
        TextePortTCP->setText(FAdmin->GetPortTCP());
        LabelValeurPortTCP->setText(FAdmin->GetPortTCP());
    }
    // A missing server counts as stopped. The enabled state set below is what eventFilter and
    // PanelSaisiePortClick test before they open an entry, so it carries the rule that ports
    // change only while the listener is stopped.
    const bool actif = FServeur && FServeur->EstActif();
    PanelSaisiePortDEcouteUDP->setEnabled(!actif);
    PanelSaisiePortDEcouteTCP->setEnabled(!actif);
    BtnDefaut->setEnabled(!actif);
    LabelMessage->setVisible(actif);
}

// Opens an entry over the field, starting from the current port, and passes the text on only if
// the entry is accepted. Any ATag other than 0 is treated as TCP.
void TFicheParametresConnexion::PanelSaisiePortClick(int ATag)
{
    if (!FAdmin || !FAdmin->Serveur)
        return;
    QWidget* champ = ATag == 0 ? PanelSaisiePortDEcouteUDP : PanelSaisiePortDEcouteTCP;
    // Tested here as well as in eventFilter, because this public method can be called without a
    // click.
    if (!champ->isEnabled())
        return;
    QString texte = ATag == 0 ? FAdmin->GetPortUDP() : FAdmin->GetPortTCP();
    bool annule = false;
    if (SaisirPortSurRect(texte, uint8_t(ATag == 0 ? 0 : 1), champ, champ->contentsRect(), annule)) {
        if (ATag == 0)
            FAdmin->SetPortUDP(texte);
        else
            FAdmin->SetPortTCP(texte);
    }
    // Reading back after every entry, accepted or not, makes the field show the port that the
    // administration object holds, not the text typed.
    Actualiser();
}

void TFicheParametresConnexion::BtnDefautClick()
{
    // Actualiser stands after the try block, so the page is read again whether the reset succeeded
    // or threw.
    try {
        if (FAdmin)
            FAdmin->ReinitialiserParametres();
    } catch (const std::exception&) {
        // The page shows what the listener kept.
    }
    Actualiser();
}

// Copies the clicked address to the clipboard. The current item is checked because a list can hold
// rows while none is current.
void TFicheParametresConnexion::ListAdressesIpListBoxClick()
{
    if (ListAdressesIp->count() > 0 && ListAdressesIp->currentItem())
        QApplication::clipboard()->setText(ListAdressesIp->currentItem()->text());
}

// RequeteSaisieEnCours returns a callable, hence the second pair of parentheses. The cancel flag
// is added with OR, which leaves the other bits of the entry state untouched.
void TFicheParametresConnexion::SortieSiEnSaisie()
{
    if (RequeteSaisieEnCours()())
        EtatSaisie() |= ES_Annuler;
}

void TFicheParametresConnexion::PanelHautPreResize()
{
    // In a band 600 wide, a button of 170 goes to x = 422, which leaves 8 pixels on its right.
    BtnDefaut->move(PanelHaut->width() - BtnDefaut->width() - 8, 10);
}

// Resizes and mouse presses are acted on and then passed to the base class; a left release on an
// enabled port field is consumed.
bool TFicheParametresConnexion::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    if (AObjet == PanelHaut && AEvent->type() == QEvent::Resize)
        PanelHautPreResize();
    // The cancel comes with the press, before the release that may open a new entry.
    if (AEvent->type() == QEvent::MouseButtonPress &&
        (AObjet == PanelSaisiePortDEcouteUDP || AObjet == PanelSaisiePortDEcouteTCP))
        SortieSiEnSaisie();
    if (AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        auto* w = qobject_cast<QWidget*>(AObjet);
        // A filter sees mouse events before a disabled widget drops them, so the enabled state has
        // to be tested here.
        if (w && w->isEnabled()) {
            if (w == PanelSaisiePortDEcouteUDP || w == PanelSaisiePortDEcouteTCP) {
                PanelSaisiePortClick(w->property("Tag").toInt());
                return true;
            }
        }
    }
    return TKorSkinFrame::eventFilter(AObjet, AEvent);
}

} // namespace sorv
