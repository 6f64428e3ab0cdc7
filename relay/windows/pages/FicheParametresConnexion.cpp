#include "relay/windows/pages/FicheParametresConnexion.h"

#include "net/roles/KorServeur.h"
#include "net/wire/UtilitairesReseau.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/listener/StockageParametresConnexionServeur.h"
#include "relay/windows/pages/SaisiePort.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/PanelTitre.h"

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
    auto* l = new QLabel(ATexte, AParent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

TKorbsSkinPanelEdit* ChampPort(QWidget* AParent, int ATag, QLabel*& ATexte)
{
    auto* c = new TKorbsSkinPanelEdit(AParent);
    c->setProperty("Tag", ATag);
    c->setFixedSize(63, 21);
    ATexte = Libelle(QString(), c);
    QFont f = ATexte->font();
    f.setBold(true);
    ATexte->setFont(f);
    ATexte->setGeometry(4, 2, 55, 17);
    ATexte->setAttribute(Qt::WA_TransparentForMouseEvents);
    return c;
}

} // namespace

TFicheParametresConnexion::TFicheParametresConnexion(TKorServeur* AServeur, TAdminRelaisPublication* AAdmin,
                                                     QWidget* AOwner, std::function<QStringList()> AAdresses)
    : TKorSkinFrame(AOwner), FServeur(AServeur), FAdmin(AAdmin)
{
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(6);
    FTitre = new TKorSkinPanelTitre(this);
    FTitre->setFixedHeight(24);
    QFont ft(QStringLiteral("Arial"));
    ft.setPointSize(10);
    ft.setBold(true);
    FTitre->setFont(ft);
    FTitre->SetCaption(QStringLiteral(" ") + STitre);
    d->addWidget(FTitre);

    FPanelHaut = new QWidget(this);
    FPanelHaut->setFixedHeight(44);
    LabelMessage = Libelle(SMessageArret, FPanelHaut);
    LabelMessage->setStyleSheet(QStringLiteral("color: red"));
    LabelMessage->move(8, 14);
    BtnDefaut = new TKorbsSkinButton(FPanelHaut);
    BtnDefaut->SetCaption(SReinitialiser);
    BtnDefaut->resize(BtnDefaut->fontMetrics().horizontalAdvance(SReinitialiser) + 24, 24);
    BtnDefaut->OnClick = [this](QObject*) { BtnDefautClick(); };
    d->addWidget(FPanelHaut);

    auto* centre = new QWidget(this);
    auto* dc = new QVBoxLayout(centre);
    dc->setContentsMargins(8, 0, 8, 8);
    auto* groupeUDP = new TKorSkinGroupBox(centre);
    groupeUDP->SetCaption(QStringLiteral("UDP"));
    auto* gu = new QGridLayout(groupeUDP);
    gu->setContentsMargins(10, 22, 10, 10);
    gu->addWidget(Libelle(SPortUDP, groupeUDP), 0, 0);
    PanelSaisiePortDEcouteUDP = ChampPort(groupeUDP, 0, TextePortUDP);
    gu->addWidget(PanelSaisiePortDEcouteUDP, 0, 1, Qt::AlignLeft);
    auto* commentaireUDP = Libelle(SCommentaireUDP, groupeUDP);
    commentaireUDP->setWordWrap(true);
    gu->addWidget(commentaireUDP, 1, 0, 1, 2);
    gu->setColumnStretch(1, 1);
    dc->addWidget(groupeUDP);

    auto* groupeTCP = new TKorSkinGroupBox(centre);
    groupeTCP->SetCaption(QStringLiteral("TCP"));
    auto* gt = new QGridLayout(groupeTCP);
    gt->setContentsMargins(10, 22, 10, 10);
    gt->addWidget(Libelle(SPortEcouteTCP, groupeTCP), 0, 0);
    PanelSaisiePortDEcouteTCP = ChampPort(groupeTCP, 1, TextePortTCP);
    gt->addWidget(PanelSaisiePortDEcouteTCP, 0, 1, Qt::AlignLeft);
    auto* commentaireTCP = Libelle(SCommentaireTCP, groupeTCP);
    commentaireTCP->setWordWrap(true);
    gt->addWidget(commentaireTCP, 1, 0, 1, 2);
    const QStringList adresses = AAdresses ? AAdresses() : GetAdressesIPLocales();
    LabelAdresseIP = Libelle(adresses.size() < 2 ? SAdresseIP : SAdressesIP, groupeTCP);
    gt->addWidget(LabelAdresseIP, 2, 0, Qt::AlignTop);
    ListAdressesIp = new TKorbsSkinListBox(groupeTCP);
    ListAdressesIp->addItems(adresses);
    ListAdressesIp->setFixedSize(140, 60);
    QObject::connect(ListAdressesIp, &QListWidget::itemClicked, this, [this] { ListAdressesIpListBoxClick(); });
    gt->addWidget(ListAdressesIp, 2, 1, Qt::AlignLeft);
    gt->addWidget(Libelle(SPortTCP, groupeTCP), 3, 0);
    LabelValeurPortTCP = Libelle(QString(), groupeTCP);
    gt->addWidget(LabelValeurPortTCP, 3, 1);
    gt->setColumnStretch(1, 1);
    dc->addWidget(groupeTCP);

    GroupBoxOptions = new TKorSkinGroupBox(centre);
    GroupBoxOptions->SetCaption(SOptions);
    GroupBoxOptions->hide();
    dc->addStretch(1);
    d->addWidget(centre, 1);

    PanelSaisiePortDEcouteUDP->installEventFilter(this);
    PanelSaisiePortDEcouteTCP->installEventFilter(this);
    Actualiser();
}

TFicheParametresConnexion::~TFicheParametresConnexion()
{
    // Every accepted change reaches the settings when the page is left.
    IPtr<IStockageParametresConnexionServeur> stockage;
    if (FServeur && TryGetExtensionTypee(stockage)) {
        try {
            stockage->Ecrire(*FServeur);
        } catch (const std::exception&) {
            // A destructor raises nothing; the listener keeps its values.
        }
    }
}

void TFicheParametresConnexion::Actualiser()
{
    if (FAdmin && FAdmin->Serveur) {
        TextePortUDP->setText(FAdmin->GetPortUDP());
        TextePortTCP->setText(FAdmin->GetPortTCP());
        LabelValeurPortTCP->setText(FAdmin->GetPortTCP());
    }
    const bool actif = FServeur && FServeur->EstActif();
    PanelSaisiePortDEcouteUDP->setEnabled(!actif);
    PanelSaisiePortDEcouteTCP->setEnabled(!actif);
    BtnDefaut->setEnabled(!actif);
    LabelMessage->setVisible(actif);
}

void TFicheParametresConnexion::PanelSaisiePortClick(int ATag)
{
    if (!FAdmin || !FAdmin->Serveur)
        return;
    QWidget* champ = ATag == 0 ? PanelSaisiePortDEcouteUDP : PanelSaisiePortDEcouteTCP;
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
    Actualiser();
}

void TFicheParametresConnexion::BtnDefautClick()
{
    try {
        if (FAdmin)
            FAdmin->ReinitialiserParametres();
    } catch (const std::exception&) {
        // The page shows what the listener kept.
    }
    Actualiser();
}

void TFicheParametresConnexion::ListAdressesIpListBoxClick()
{
    if (ListAdressesIp->count() > 0 && ListAdressesIp->currentItem())
        QApplication::clipboard()->setText(ListAdressesIp->currentItem()->text());
}

bool TFicheParametresConnexion::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        auto* w = qobject_cast<QWidget*>(AObjet);
        if (w && w->isEnabled()) {
            if (w == PanelSaisiePortDEcouteUDP || w == PanelSaisiePortDEcouteTCP) {
                PanelSaisiePortClick(w->property("Tag").toInt());
                return true;
            }
        }
    }
    return TKorSkinFrame::eventFilter(AObjet, AEvent);
}

void TFicheParametresConnexion::resizeEvent(QResizeEvent* AEvent)
{
    TKorSkinFrame::resizeEvent(AEvent);
    BtnDefaut->move(FPanelHaut->width() - BtnDefaut->width() - 8, 10);
}

} // namespace sorv
