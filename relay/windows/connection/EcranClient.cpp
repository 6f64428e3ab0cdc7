/*
 * Runs the main window of the relay or client program: a strip with two displays, a menu, and a
 * single frame at a time for the current display. The strip, the menu and showEvent all lead to
 * ActiverAffichage, which replaces the frame, brings the strip into line and tells the frame it is
 * active. PasserEnModeDecouverte and PasserEnModeRappel switch the link's transports, and
 * ActualiserItemClient passes the change on to the menu and the frame. The link may be null, so it
 * is tested before each use; the work group must exist before the colours are applied and must
 * outlive the strip that shows it.
 */
#include "relay/windows/connection/EcranClient.h"

#include "app/frame/PaysDistribution.h"
#include "app/update/MajAuto.h"
#include "core/services/InformationApplicationIntf.h"
#include "relay/windows/about/AboutBox.h"
#include "relay/windows/connection/ActualisableClient.h"
#include "relay/windows/connection/FrameParamConnexionDansEtab.h"
#include "relay/windows/connection/FrameParamConnexionHorsEtab.h"
#include "relay/windows/connection/LienEcranClient.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/skin/KorbsSkinData.h"
#include "ui/display/ControleOngletsEtAffichages.h"
#include "ui/draw/Placement.h"
#include "ui/inputs/Saisies.h"
#include "ui/manager/CacheImages.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/menus/KorMainMenu.h"
#include "ui/panels/PuceTitre.h"
#include "ui/panels/SkinPanel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace sorv {

SORV_DEFINIR_CLASSE(TOngletParamConnexion, TOnglet, nullptr, nullptr)

namespace {

const QString STitreOnglet = QStringLiteral("Paramètres de connexion");
const QString STitreDansEtab = QStringLiteral("Dans l'établissement");
const QString STitreHorsEtab = QStringLiteral("Hors établissement");
const QString SDesactiverClient = QStringLiteral("Désactiver le client");
const QString SActiverClient = QStringLiteral("Activer le client");
const QString SDesactiverMaj = QStringLiteral("Désactiver la mise à jour automatique");
const QString SActiverMaj = QStringLiteral("Activer la mise à jour automatique");

// The title label covers y = 6 to 40, so the strip placed at 46 clears it.
constexpr int HauteurTitre = 46;
constexpr int MargePanel = 8;

// The display's picture from the image cache; drawn here when no cache
// holds it (six 16-pixel states, magenta as the key).
std::shared_ptr<const QImage> ImageAffichage(const QString& ANom, bool ADansEtab)
{
    // A null image or EResNotFound leads to the drawing below; another exception goes to the
    // caller.
    if (IPtr<IGestionCacheImages> cache = GestionCacheImages()) {
        try {
            const QImage img = cache->ChargerImage(TClasseGraphique::Png, ANom, false);
            if (!img.isNull())
                return std::make_shared<const QImage>(img);
        } catch (const EResNotFound&) {
            // The relay's cache raises for a picture it has no file of.
        }
    }
    const TJeuxCouleurs& jeu = JeuCouleursViolette();
    auto img = std::make_shared<QImage>(96, 16, QImage::Format_RGB32);
    img->fill(QColor(255, 0, 255));
    QPainter p(img.get());
    // Smoothing would blend the edges with the magenta ground, and those mixed pixels would no
    // longer match the key colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    const TColor teintes[6] = {jeu.CouleurMoyen2, jeu.CouleurClaire, jeu.CouleurSombre,
                               jeu.CouleurFoncee, jeu.CouleurMoyen1, jeu.CouleurSombre};
    for (int i = 0; i < 6; ++i) {
        const QColor c = VersQColor(teintes[i]);
        p.setPen(c);
        p.setBrush(c);
        // Each state has its own cell of 16 pixels. For i = 2 the cell starts at 32 and the roof
        // runs from 34 to 46, inside the cell's last column, 47, so no state spills into its
        // neighbour.
        const int x = i * 16;
        if (ADansEtab) {
            // A building: a roof and a body.
            const QPoint toit[3] = {{x + 2, 7}, {x + 8, 2}, {x + 14, 7}};
            p.drawPolygon(toit, 3);
            p.drawRect(x + 3, 7, 10, 7);
        } else {
            // A building far off, reached by a line.
            p.drawRect(x + 9, 6, 5, 8);
            p.drawLine(x + 1, 13, x + 8, 13);
            p.drawLine(x + 1, 10, x + 8, 10);
        }
    }
    return img;
}

} // namespace

TOngletParamConnexion::TOngletParamConnexion(TOnglets* ACollection) : TOnglet(ACollection, OngletParamConnexion)
{
    SetLibelles(&STitreOnglet, nullptr, &STitreOnglet);
    auto* dans = New<TAffichage>(GetAffichages(), AffichageDansEtab);
    dans->SetLibelles(&STitreDansEtab, nullptr, &STitreDansEtab);
    dans->SetImage(ImageAffichage(QStringLiteral("AffichageDansLEtablissement"), true));
    auto* hors = New<TAffichage>(GetAffichages(), AffichageHorsEtab);
    hors->SetLibelles(&STitreHorsEtab, nullptr, &STitreHorsEtab);
    hors->SetImage(ImageAffichage(QStringLiteral("AffichageHorsEtablissement"), false));
    // The same display the window opens first, so the strip and the frame agree from the start.
    GetAffichages()->SetObjetAffichageCourant(dans);
}

// Returns a reference, so the window can write itself in at construction and take itself out at
// destruction. It is null before the first window, and a second window would replace the first.
TEcranClient*& EcranClient()
{
    static TEcranClient* ecran = nullptr;
    return ecran;
}

// AGenre 3 stands for the client program and changes the title and the colours. The steps depend
// on each other: the work group comes before AppliquerCouleurs, the menu actions before the mode
// is set, and the strip gets its tabs before the first display is activated.
TEcranClient::TEcranClient(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage, uint8_t AGenre,
                           QWidget* AParent)
    : QMainWindow(AParent), FGestionClientDonnees(ALien), FStockage(AStockage), FGenre(AGenre)
{
    EcranClient() = this;
    // Set before ActualiserItemMiseAJourAuto runs below, which hides the update item when this
    // function is empty.
    ExecutableLocal = [] { return ExecutableSurVolumeLocal(); };

    PanelClient = new TKorSkinPanel(this);
    PanelClient->setAutoFillBackground(true);
    setCentralWidget(PanelClient);
    LabelTitre = new QLabel(PanelClient);
    LabelTitre->setTextFormat(Qt::PlainText);
    QFont f = LabelTitre->font();
    f.setBold(true);
    f.setPixelSize(27);
    LabelTitre->setFont(f);
    LabelTitre->setGeometry(MargePanel, 6, 400, 34);
    ControleOnglets = new TKorControleOngletsEtAffichages(PanelClient);
    ControleOnglets->move(MargePanel, HauteurTitre);
    PanelContainer = new TKorPanelArrondi(PanelClient);
    SkinPanelArrondi = new TKorSkinPanelArrondi(PanelContainer);
    // The display's frame fills the whole of it.
    auto* hote = new QVBoxLayout(SkinPanelArrondi);
    hote->setContentsMargins(0, 0, 0, 0);
    PanelClient->OnPostResize = [this](QObject*) { PanelClientResize(); };
    PanelContainer->installEventFilter(this);

    // The work group with its one tab.
    FGroupeDeTravail.reset(New<TGroupeDeTravail>(GroupePrincipal));
    auto* onglet = New<TOngletParamConnexion>(FGroupeDeTravail->GetOnglets());
    FGroupeDeTravail->GetOnglets()->SetObjetAffichageCourant(onglet);
    // This first call comes before the menu is made and before the strip has its tabs, which is
    // why AppliquerCouleurs tests for both.
    AppliquerCouleurs();
    ControleOnglets->OnAffichageActivate = [this](QObject*, TObjetAffichage* AObjet) {
        if (!AObjet)
            return;
        // A running in-place edit is validated before its frame goes.
        TerminerSaisieEnCours(false);
        // The change is queued because ActiverAffichage deletes the frame and may refresh the
        // strip, which is still inside its own handler here. The ID is copied so that the later
        // call does not depend on AObjet, and Qt drops the call if the window is gone by then.
        const QString id = AObjet->ID();
        QMetaObject::invokeMethod(this, [this, id] { ActiverAffichage(id); }, Qt::QueuedConnection);
    };

    MainMenu = new TKorMainMenu(this);
    setMenuBar(MainMenu);
    MenuConnexion = MainMenu->AjouterMenu(QStringLiteral("&Connexion"));
    CmdActiverClient = MenuConnexion->addAction(SActiverClient);
    CmdActiverClient->setVisible(false);
    CmdActiverClient->setEnabled(false);
    cmdConnexion = MenuConnexion->addAction(QStringLiteral("Se connecter"));
    // Stays disabled until the in-establishment frame reports through SurConnexionPossible that a
    // connection can be made.
    cmdConnexion->setEnabled(false);
    CmdActivationMiseAJourAutoAvantConnexion = MenuConnexion->addAction(SDesactiverMaj);
    CmdModifierLesParametresDeConnexion = MenuConnexion->addAction(STitreOnglet);
    CmdModifierLesParametresDeConnexion->setVisible(false);
    MenuConnexion->addSeparator();
    CmdQuitter = MenuConnexion->addAction(QStringLiteral("Quitter"));
    CmdAssistance = MainMenu->AjouterMenu(QStringLiteral("Assistance"));
    CmdConfigurationAdminWindows = CmdAssistance->addAction(QStringLiteral("Configuration administrateur Windows ..."));
    MenuAide = MainMenu->AjouterMenu(QStringLiteral("Aide"));
    cmdApropos = MenuAide->addAction(QStringLiteral("A propos"));

    connect(CmdActiverClient, &QAction::triggered, this, [this] { CmdActiverClientClick(); });
    connect(cmdConnexion, &QAction::triggered, this, [this] {
        // The frame is asked again at the click; with the other display current, FrameDansEtab
        // gives null and nothing happens.
        if (auto* f = FrameDansEtab(); f && f->ConnexionPossible())
            f->Connecter();
    });
    connect(CmdActivationMiseAJourAutoAvantConnexion, &QAction::triggered, this,
            [this] { CmdActivationMiseAJourAutoAvantConnexionClick(); });
    connect(CmdModifierLesParametresDeConnexion, &QAction::triggered, this,
            [this] { ActiverAffichage(AffichageDansEtab); });
    connect(CmdQuitter, &QAction::triggered, this, [this] { close(); });
    connect(CmdConfigurationAdminWindows, &QAction::triggered, this, [this] { CmdConfigurationAdminWindowsClick(); });
    connect(cmdApropos, &QAction::triggered, this, [this] {
        if (SurAPropos)
            SurAPropos();
        else
            AfficherAPropos();
    });

    ActualiserItemMiseAJourAuto();
    LabelTitre->setText(FGenre == 3 ? QStringLiteral("Client Sorv") : QStringLiteral("Relais Sorv"));
    // The flag records the mode last applied, and showEvent compares the link's mode with it. No
    // frame exists yet, so this call sets the transports and the menu text alone.
    FModeDecouverte = true;
    PasserEnModeDecouverte();
    ControleOnglets->SetOnglets(FGroupeDeTravail->GetOnglets());
    resize(800, 585);
    ActiverAffichage(AffichageDansEtab);
}

TEcranClient::~TEcranClient()
{
    // The window calls the link here, so a non-null link must outlive it or be replaced first
    // through DefinirGestionClientDonnees.
    if (FGestionClientDonnees)
        FGestionClientDonnees->DesactiverTransport(TransportLienUdp);
    // PanelContainer is a child widget and goes later, in the base destructor; without its filter,
    // a late resize no longer reaches this window's members.
    PanelContainer->removeEventFilter(this);
    LibererFrame();
    // The strip goes before the model it shows.
    delete ControleOnglets;
    // PanelClientResize tests this pointer, so a resize that comes during destruction does
    // nothing.
    ControleOnglets = nullptr;
    FGroupeDeTravail.reset();
    // A window created later may have taken the place; its entry is left alone.
    if (EcranClient() == this)
        EcranClient() = nullptr;
}

void TEcranClient::DefinirGestionClientDonnees(TLienEcranClient* ALien)
{
    if (ALien == FGestionClientDonnees)
        return;
    // The frames keep the link they were made with: they are made again.
    const QString affichage = FAffichageCourant;
    // With the frame gone, ActiverAffichage cannot take its shortcut for an unchanged display and
    // so builds a frame on the new link. The new link's mode is not applied here: showEvent reads
    // it.
    LibererFrame();
    FGestionClientDonnees = ALien;
    if (!affichage.isEmpty())
        ActiverAffichage(affichage);
}

QString TEcranClient::GetPortUDPClient() const
{
    return FGestionClientDonnees ? FGestionClientDonnees->PortUdp() : QString();
}

void TEcranClient::AppliquerCouleurs()
{
    // A client program's colours belong to the product's client; the relay
    // is violet.
    const TJeuxCouleurs jeu = FGenre == 3 ? JeuCouleursOlive() : JeuCouleursViolette();
    TKorbsSkinData* skin = nullptr;
    if (IPtr<IGestionSkin> g = GestionSkin()) {
        skin = g->GetSkinData(0);
        // The light colour alone stands for the whole set in this test, which spares a rewrite on
        // each show. A set that differs elsewhere but shares this colour would not be passed on.
        if (skin && skin->SkinJeuxCouleurs().CouleurLight != jeu.CouleurLight)
            skin->SetSkinJeuxCouleurs(jeu);
    }
    if (skin) {
        PanelClient->KorSkinInformations().SetKorSkinData(skin);
        SkinPanelArrondi->KorSkinInformations().SetKorSkinData(skin);
        TransmettreSkinAuxFils(this, skin);
    }
    // The group gets the set before the tab's and the band's colours are read from it further
    // down.
    FGroupeDeTravail->SetJeuxCouleurs(jeu);
    QPalette p = PanelClient->palette();
    p.setColor(QPalette::Window, VersQColor(jeu.CouleurLight));
    PanelClient->setPalette(p);
    QPalette pt = LabelTitre->palette();
    pt.setColor(QPalette::WindowText, VersQColor(jeu.CouleurSombre));
    LabelTitre->setPalette(pt);
    // The container continues the current tab; the frame's host is light.
    PanelContainer->SetColor(VersQColor(FGroupeDeTravail->GetOnglets()->Items(0)->CouleurCourant()));
    SkinPanelArrondi->SetColor(VersQColor(jeu.CouleurLight));
    // Both states get the same colour, so the border looks the same whether active or not.
    SkinPanelArrondi->Arrondi().GetCouleurBordure().SetCouleurActive(jeu.CouleurFoncee);
    SkinPanelArrondi->Arrondi().GetCouleurBordure().SetCouleurInactive(jeu.CouleurFoncee);
    // The bar in the band's colour, its items in white; the pop-ups in the
    // set's light colours.
    if (MainMenu) {
        MainMenu->Style().Color = FGroupeDeTravail->CouleurCourant();
        MainMenu->AppliquerJeuPopups(jeu);
    }
    if (ControleOnglets->Groupe())
        ControleOnglets->Rafraichir(true);
}

void TEcranClient::showEvent(QShowEvent* AEvenement)
{
    QMainWindow::showEvent(AEvenement);
    // Centred on the screen, whole, when it first shows.
    if (!FPlace && !AEvenement->spontaneous()) {
        FPlace = true;
        CentrerFenetre(this, false);
    }
    AppliquerCouleurs();
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info))
        setWindowTitle(info->GetTitreApplication(4, 14) + (FGenre == 3 ? QStringLiteral(" ") : QString()));
    LabelTitre->setText(FGenre == 3 ? QStringLiteral("Client Sorv") : QStringLiteral("Relais Sorv"));
    if (menuBar() != MainMenu)
        setMenuBar(MainMenu);
    ActualiserItemMiseAJourAuto();
    // No link counts as discovery. The transports are switched when the mode differs from the one
    // last applied: if the link went to recall after construction, the flag is still true,
    // PasserEnModeRappel runs once, and the next show in recall switches nothing.
    const bool decouverte = !FGestionClientDonnees || FGestionClientDonnees->ModeDecouverte();
    if (!decouverte) {
        if (FModeDecouverte)
            PasserEnModeRappel();
        FModeDecouverte = false;
    } else {
        if (!FModeDecouverte)
            PasserEnModeDecouverte();
        FModeDecouverte = true;
    }
    ControleOnglets->SetOnglets(FGroupeDeTravail->GetOnglets());
    // If this display already has its frame, the frame is kept and just refreshed.
    ActiverAffichage(AffichageDansEtab);
    ControleOnglets->Rafraichir(false);
    update();
}

void TEcranClient::hideEvent(QHideEvent* AEvenement)
{
    QMainWindow::hideEvent(AEvenement);
    // A spontaneous hide comes from the window system, as when the user minimises the window, and
    // leaves UDP running. A hide by the program stops it; TCP is not touched in either case.
    if (FGestionClientDonnees && !AEvenement->spontaneous())
        FGestionClientDonnees->DesactiverTransport(TransportLienUdp);
}

void TEcranClient::closeEvent(QCloseEvent* AEvenement)
{
    // Closing during an in-place edit only ends the edit.
    if (TerminerSaisieEnCours(true)) {
        AEvenement->ignore();
        return;
    }
    QMainWindow::closeEvent(AEvenement);
    // Reached when no edit held the close back, and after the base class has had the event.
    if (SurFermeture)
        SurFermeture();
}

bool TEcranClient::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
    // Watches the container's size from outside, as the panel inside it is placed by hand. The
    // event still goes on to the container.
    if (AObjet == PanelContainer && AEvenement->type() == QEvent::Resize)
        PanelContainerResize();
    return QMainWindow::eventFilter(AObjet, AEvenement);
}

void TEcranClient::PanelClientResize()
{
    if (!ControleOnglets)
        return;
    ControleOnglets->resize(PanelClient->width() - 2 * MargePanel, ControleOnglets->height());
    // The container starts 2 pixels above the strip's lower edge, so the two join without a gap.
    // With a strip 24 high, bottom() is 46 + 24 - 1 = 69 and the container starts at 68; in a
    // panel 800 by 560 it is then 784 wide and 484 high.
    const int haut = ControleOnglets->geometry().bottom() + 1 - 2;
    PanelContainer->setGeometry(MargePanel, haut, PanelClient->width() - 2 * MargePanel,
                                PanelClient->height() - MargePanel - haut);
}

void TEcranClient::PanelContainerResize()
{
    // The inner panel keeps clear of the rounded corners at the sides and the bottom and meets the
    // strip at the top. With a radius of 8 and a container 784 wide, it starts at x = 8 and is 768
    // wide.
    const int rayon = PanelContainer->Arrondi().GetRayonCourbure();
    SkinPanelArrondi->setGeometry(rayon, 0, PanelContainer->width() - 2 * rayon,
                                  PanelContainer->height() - rayon);
}

// Leaves UDP as the active transport of the link. FModeDecouverte is not set here; the callers do
// that, and a new caller must too, or the next show will compare with a stale mode.
void TEcranClient::PasserEnModeDecouverte()
{
    if (TLienEcranClient* l = FGestionClientDonnees) {
        l->DefinirModeDecouverte(true);
        l->DesactiverTransport(TransportLienTcp);
        l->ActiverTransport(TransportLienUdp);
    }
    ActualiserItemClient();
}

void TEcranClient::PasserEnModeRappel()
{
    if (TLienEcranClient* l = FGestionClientDonnees) {
        l->DefinirModeDecouverte(false);
        l->DesactiverTransport(TransportLienUdp);
        // A local port of "0" means there is no TCP port to open: UDP has just been stopped, so
        // the link then stays without either transport.
        if (l->PortTcpLocal() != QLatin1String("0"))
            l->ActiverTransport(TransportLienTcp);
    }
    ActualiserItemClient();
}

// The item names what a click would do, so it reads the opposite of the current state; without a
// link it offers to activate. The in-establishment frame calls this through SurChangementClient
// and is called back here, so its ActualiserSurChangementActivation must not report a change
// again, or the two would call each other without end.
void TEcranClient::ActualiserItemClient()
{
    const bool actif = FGestionClientDonnees && FGestionClientDonnees->UdpActif();
    CmdActiverClient->setText(actif ? SDesactiverClient : SActiverClient);
    if (IActualisableClient* a = Actualisable())
        a->ActualiserSurChangementActivation();
}

void TEcranClient::CmdActiverClientClick()
{
    if (!FGestionClientDonnees)
        return;
    // The link is asked for its state, since hiding the window or the frame may have changed it.
    // The discovery or recall mode stays as it is.
    if (FGestionClientDonnees->UdpActif())
        FGestionClientDonnees->DesactiverTransport(TransportLienUdp);
    else
        FGestionClientDonnees->ActiverTransport(TransportLienUdp);
    ActualiserItemClient();
}

void TEcranClient::ActualiserItemMiseAJourAuto()
{
    // The update item appears for a program run from a local volume. Its text, like that of the
    // client item, names the action and not the state.
    CmdActivationMiseAJourAutoAvantConnexion->setVisible(ExecutableLocal && ExecutableLocal());
    CmdActivationMiseAJourAutoAvantConnexion->setText(LireMAJAutomatique() ? SDesactiverMaj : SActiverMaj);
}

void TEcranClient::CmdActivationMiseAJourAutoAvantConnexionClick()
{
    // The setting is written first, as the item's text is read back from it; the frame is then
    // refreshed as if its display had just been activated.
    BasculerMAJAutomatique();
    ActualiserItemMiseAJourAuto();
    if (IActualisableClient* a = Actualisable())
        a->ActualiserSurActivation();
}

void TEcranClient::CmdConfigurationAdminWindowsClick()
{
    if (SurConfigurationAdminWindows)
        SurConfigurationAdminWindows();
}

IActualisableClient* TEcranClient::Actualisable() const
{
    // Null when there is no frame or when the frame does not implement the interface, so callers
    // test the answer.
    return dynamic_cast<IActualisableClient*>(FFrameCourante.data());
}

void TEcranClient::LibererFrame()
{
    // The connection item belongs to the in-establishment display, and the frame's type must be
    // read before the frame is deleted. FAffichageCourant is kept, and a second call does nothing.
    if (FrameDansEtab())
        cmdConnexion->setVisible(false);
    delete FFrameCourante;
    FFrameCourante = nullptr;
}

void TEcranClient::ActiverAffichage(const QString& AAffichage)
{
    // The same display with a live frame is just refreshed, which keeps what the user has entered
    // in it.
    if (FFrameCourante && AAffichage == FAffichageCourant) {
        if (IActualisableClient* a = Actualisable())
            a->ActualiserSurActivation();
        return;
    }
    LibererFrame();
    // The old frame's permission does not pass to the new one: the item waits for the new frame's
    // SurConnexionPossible.
    cmdConnexion->setEnabled(false);
    FAffichageCourant = AAffichage;
    if (AAffichage == AffichageDansEtab) {
        auto* f = new TFrameParamConnexionDansEtab(FGestionClientDonnees, FStockage, SkinPanelArrondi);
        f->SurConnexionPossible = [this](bool APossible) { cmdConnexion->setEnabled(APossible); };
        f->SurChangementClient = [this] { ActualiserItemClient(); };
        cmdConnexion->setVisible(true);
        FFrameCourante = f;
    } else {
        // Any ID other than AffichageDansEtab leads here.
        FFrameCourante = new TFrameParamConnexionHorsEtab(FGestionClientDonnees, FStockage, SkinPanelArrondi);
    }
    SkinPanelArrondi->layout()->addWidget(FFrameCourante);
    // AppliquerCouleurs gives the skin to the widgets that exist when it runs; a frame made since
    // then has to receive it here.
    if (TKorbsSkinData* skin = SkinPanelArrondi->KorSkinInformations().GetKorSkinData())
        TransmettreSkinAuxFils(FFrameCourante, skin);
    // Qt leaves a child added to a visible parent hidden until it is shown.
    FFrameCourante->show();
    if (TOnglet* o = FGroupeDeTravail->GetOnglets()->Items(0))
        if (TAffichage* a = o->GetAffichages()->GetItemFromID(AAffichage);
            a && o->GetAffichages()->AffichageCourant() != a) {
            // Needed when the change came from the menu or from showEvent and not from the strip.
            // If the display is already current, or the ID is unknown to the tab, the strip is
            // left alone.
            o->GetAffichages()->SetObjetAffichageCourant(a);
            ControleOnglets->Rafraichir(true);
        }
    // Comes last, when the frame has its place, its skin and its tab.
    if (IActualisableClient* a = Actualisable())
        a->ActualiserSurActivation();
}

TFrameParamConnexionDansEtab* TEcranClient::FrameDansEtab() const
{
    // The type of the current frame answers the question, so this gives null when the other
    // display is current or there is no frame; FrameHorsEtab works the same way.
    return dynamic_cast<TFrameParamConnexionDansEtab*>(FFrameCourante.data());
}

TFrameParamConnexionHorsEtab* TEcranClient::FrameHorsEtab() const
{
    return dynamic_cast<TFrameParamConnexionHorsEtab*>(FFrameCourante.data());
}

} // namespace sorv
