#include "relay/windows/connection/EcranClient.h"

#include "relay/windows/connection/FrameParamConnexionDansEtab.h"
#include "relay/windows/connection/FrameParamConnexionHorsEtab.h"
#include "relay/windows/connection/LienEcranClient.h"
#include "ui/menus/KorMainMenu.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace sorv {

namespace {

// The colours of the colour set "Violette": dark band, light body.
const QColor VioletteFoncee(88, 44, 120);
const QColor VioletteLegere(236, 228, 244);

} // namespace

TEcranClient::TEcranClient(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage,
                           uint8_t AGenre, QWidget* AParent)
    : QMainWindow(AParent), FLien(ALien), FStockage(AStockage), FGenre(AGenre)
{
    auto* panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, VioletteLegere);
    panel->setPalette(p);
    setCentralWidget(panel);
    auto* couche = new QVBoxLayout(panel);
    couche->setContentsMargins(0, 0, 0, 0);
    couche->setSpacing(0);

    FLabelTitre = new QLabel(panel);
    FLabelTitre->setAutoFillBackground(true);
    QPalette pt = FLabelTitre->palette();
    pt.setColor(QPalette::Window, VioletteFoncee);
    pt.setColor(QPalette::WindowText, Qt::white);
    FLabelTitre->setPalette(pt);
    QFont f = FLabelTitre->font();
    f.setBold(true);
    f.setPixelSize(27);
    FLabelTitre->setFont(f);
    FLabelTitre->setContentsMargins(8, 4, 8, 4);
    couche->addWidget(FLabelTitre);

    auto* onglet = new QLabel(QStringLiteral("Paramètres de connexion"), panel);
    QFont fo = onglet->font();
    fo.setBold(true);
    onglet->setFont(fo);
    onglet->setContentsMargins(8, 6, 8, 2);
    couche->addWidget(onglet);
    FAffichages = new QTabBar(panel);
    FAffichages->addTab(QStringLiteral("Dans l'établissement"));
    FAffichages->addTab(QStringLiteral("Hors établissement"));
    FAffichages->setTabData(0, AffichageDansEtab);
    FAffichages->setTabData(1, AffichageHorsEtab);
    couche->addWidget(FAffichages);
    FHote = new QWidget(panel);
    auto* hote = new QVBoxLayout(FHote);
    hote->setContentsMargins(8, 0, 8, 8);
    couche->addWidget(FHote, 1);

    FMenu = new TKorMainMenu(this);
    setMenuBar(FMenu);
    QMenu* connexion = FMenu->AjouterMenu(QStringLiteral("&Connexion"));
    FCmdConnexion = connexion->addAction(QStringLiteral("Se connecter"));
    FCmdConnexion->setEnabled(false);
    connexion->addSeparator();
    FCmdQuitter = connexion->addAction(QStringLiteral("Quitter"));
    QMenu* assistance = FMenu->AjouterMenu(QStringLiteral("Assistance"));
    QAction* config = assistance->addAction(QStringLiteral("Configuration administrateur Windows ..."));
    QMenu* aide = FMenu->AjouterMenu(QStringLiteral("Aide"));
    QAction* apropos = aide->addAction(QStringLiteral("A propos"));
    // The bar in the band's colour (BGR), its items in white.
    FMenu->Style().Color = 0x782C58;
    FMenu->TransmettreStyle();

    connect(FCmdConnexion, &QAction::triggered, this, [this] {
        if (auto* f = FrameDansEtab(); f && f->ConnexionPossible())
            f->Connecter();
    });
    connect(FCmdQuitter, &QAction::triggered, this, [this] { close(); });
    connect(config, &QAction::triggered, this, [this] {
        if (SurConfigurationAdminWindows)
            SurConfigurationAdminWindows();
    });
    connect(apropos, &QAction::triggered, this, [this] {
        if (SurAPropos)
            SurAPropos();
    });
    // Switching displays after the tab bar's own handling, as the frame
    // being replaced may hold the focus.
    connect(FAffichages, &QTabBar::currentChanged, this, [this](int i) {
        const QString a = FAffichages->tabData(i).toString();
        QMetaObject::invokeMethod(this, [this, a] { ActiverAffichage(a); }, Qt::QueuedConnection);
    });

    FLabelTitre->setText(FGenre == 3 ? QStringLiteral("Client Sorv") : QStringLiteral("Relais Sorv"));
    resize(800, 585);
    ActiverAffichage(AffichageDansEtab);
}

TEcranClient::~TEcranClient()
{
    delete FFrameCourante;
}

void TEcranClient::showEvent(QShowEvent* AEvenement)
{
    QMainWindow::showEvent(AEvenement);
    ActiverAffichage(AffichageDansEtab);
}

void TEcranClient::ActiverAffichage(const QString& AAffichage)
{
    if (FFrameCourante && AAffichage == FAffichageCourant) {
        if (auto* d = FrameDansEtab())
            d->ActualiserSurActivation();
        else if (auto* h = FrameHorsEtab())
            h->ActualiserSurActivation();
        return;
    }
    delete FFrameCourante;
    FFrameCourante = nullptr;
    FCmdConnexion->setEnabled(false);
    FAffichageCourant = AAffichage;
    if (AAffichage == AffichageDansEtab) {
        auto* f = new TFrameParamConnexionDansEtab(FLien, FStockage, FHote);
        f->SurConnexionPossible = [this](bool APossible) { FCmdConnexion->setEnabled(APossible); };
        FFrameCourante = f;
    } else {
        FFrameCourante = new TFrameParamConnexionHorsEtab(FLien, FStockage, FHote);
    }
    FHote->layout()->addWidget(FFrameCourante);
    FFrameCourante->show();
    const QSignalBlocker b(FAffichages);
    FAffichages->setCurrentIndex(AAffichage == AffichageDansEtab ? 0 : 1);
}

TFrameParamConnexionDansEtab* TEcranClient::FrameDansEtab() const
{
    return dynamic_cast<TFrameParamConnexionDansEtab*>(FFrameCourante.data());
}

TFrameParamConnexionHorsEtab* TEcranClient::FrameHorsEtab() const
{
    return dynamic_cast<TFrameParamConnexionHorsEtab*>(FFrameCourante.data());
}

} // namespace sorv
