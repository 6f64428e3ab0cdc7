/*
 * Builds the relay's main window entirely in code and keeps its labels, commands and page in step
 * with the relay, whose state it reads through TAdministrationEcranPrincipal. One page is open at
 * a time: ChoisirPage checks the administrator, records the button and lets AfficherPage build the
 * page from its factory. Start and stop requests go through BasculerActivation, and a stop vetoed
 * by connected clients becomes a question in ArreterServeurAvecConfirmation. The constructor sets
 * callbacks and registers a lock listener that FormDestroy removes, so the administration must
 * outlive the window.
 */
#include "relay/windows/main/EcranPrincipalRelais.h"

#include "app/frame/ApplicationKorvane.h"
#include "app/httpconfig/ParamConfigAdminWindows.h"
#include "app/options/OptionsDeveloppeur.h"
#include "core/services/MessageSimple.h"
#include "core/services/OptionsCommunProduits.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "relay/windows/main/AdministrationEcranPrincipal.h"
#include "relay/windows/main/BoutonActivation.h"
#include "ui/buttons/FlatBoutonImage.h"
#include "ui/configuration/ConfigAdminWindows.h"
#include "ui/draw/Placement.h"
#include "ui/menus/KorMainMenu.h"
#include "ui/options/FicheParametrageKorvane.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/panels/SkinPanel.h"
#include "ui/skin/KorbsSkinData.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorv {

namespace {

// The colour set of skin 0, "Violette" without a skin manager.
TJeuxCouleurs JeuSkin0()
{
    // A manager that throws for skin 0 is treated like no manager at all: the window still opens,
    // in the default set.
    if (IPtr<IGestionSkin> g = GestionSkin())
        try {
            return g->GetJeuxCouleursSkin(0);
        } catch (const std::exception&) {
        }
    return JeuCouleursViolette();
}

TKorbsSkinData* Skin0()
{
    // Null when there is no manager or it has no skin 0 to give; the constructor then leaves the
    // panel's own skin untouched.
    if (IPtr<IGestionSkin> g = GestionSkin())
        try {
            return g->GetSkinData(0);
        } catch (const std::exception&) {
        }
    return nullptr;
}
const QString SEnService = QStringLiteral("Relais en service");
const QString SArrete = QStringLiteral("Relais arrêté");
const QString SCrLf = QStringLiteral("\r\n");
// The page buttons' pictures, left to right.
const char* const SImagesBoutonsPages[3] = {"BandeauRelaisConnectes", "BandeauRelaisConnexion",
                                            "BandeauRelaisSecurite"};

void Colorer(QWidget* AWidget, const QColor& AFond)
{
    AWidget->setAutoFillBackground(true);
    QPalette p = AWidget->palette();
    p.setColor(QPalette::Window, AFond);
    AWidget->setPalette(p);
}

// A pixel size of 0 keeps the size of the font passed in and changes its weight alone.
QFont Gras(QFont AFont, int APixels = 0)
{
    AFont.setBold(true);
    if (APixels)
        AFont.setPixelSize(APixels);
    return AFont;
}

// Indexed by the state DesinstallerService returns, so the order matters: 0 gives the "supprimé"
// text, 1 the "arrêté" text, 7 the "suspendu" text. The %s is replaced by the service's title.
const QString STextesEtatService[8] = {
    QStringLiteral("Le service %s a été supprimé, il n'est plus enregistré comme service Windows."),
    QStringLiteral("Le service %s est arrêté, vous devez fermer le gestionnaire des services Windows et recommencer "
                   "l'opération ou redémarrer Windows."),
    QStringLiteral("Le service %s est en cours de démarrage ..."),
    QStringLiteral("Le service %s est en cours d'arrêt ..."),
    QStringLiteral("Le service %s est lancé ..."),
    QStringLiteral("Le service %s est en cours de redémarrage ..."),
    QStringLiteral("Le service %s va être suspendu ..."),
    QStringLiteral("Le service %s est suspendu ..."),
};

// The application's event manager: the one the relay gives, else the
// current application's.
TGestionnaireInvocateursMultiples* GestionnaireApplication(TAdministrationEcranPrincipal* AAdministration)
{
    // The constructor and FormDestroy both look the manager up here, so they must find the same
    // one for the listener to be removed where it was added. Null when neither source has a
    // manager, and both callers then skip the step.
    if (TGestionnaireInvocateursMultiples* g = AAdministration ? AAdministration->GestionnaireEvenements() : nullptr)
        return g;
    return TInstanceApplicationKorvane::Existe() ? &GetApplicationKorvane()->GestionnaireInvocateurs() : nullptr;
}

} // namespace

TEcranPrincipalRelais::TEcranPrincipalRelais(TAdministrationEcranPrincipal* AAdministration, QWidget* AParent)
    : QMainWindow(AParent), FAdministration(AAdministration),
      FSurChangementVerrouillage(this, &TEcranPrincipalRelais::SurChangementVerrouillage)
{
    setObjectName(QStringLiteral("EcranPrincipalRelais"));
    const TJeuxCouleurs jeu = JeuSkin0();
    FJeu = jeu;
    // Skin 0 for the whole window: the pages' controls take it from here.
    auto* panelServeur = new TKorSkinPanel(this);
    if (TKorbsSkinData* skin = Skin0())
        panelServeur->KorSkinInformations().SetKorSkinData(skin);
    FPanelServeur = panelServeur;
    FPanelServeur->setObjectName(QStringLiteral("PanelServeur"));
    Colorer(FPanelServeur, VersQColor(jeu.CouleurLight));
    setCentralWidget(FPanelServeur);
    auto* coucheServeur = new QVBoxLayout(FPanelServeur);
    coucheServeur->setContentsMargins(0, 0, 0, 0);
    coucheServeur->setSpacing(0);
    // The bands and the page host above the state panel.
    FPanelFond = new QWidget(FPanelServeur);
    FPanelFond->setObjectName(QStringLiteral("PanelFond"));
    coucheServeur->addWidget(FPanelFond, 1);
    QWidget* fond = FPanelFond;
    auto* couche = new QVBoxLayout(fond);
    couche->setContentsMargins(0, 0, 0, 0);
    couche->setSpacing(0);

    // Title band with the page buttons at its right.
    auto* titre = FSorvPanelTitre = new QWidget(fond);
    titre->setObjectName(QStringLiteral("SorvPanelTitre"));
    titre->setFixedHeight(46);
    Colorer(titre, VersQColor(jeu.CouleurFoncee));
    auto* coucheTitre = new QHBoxLayout(titre);
    FLabelTitreRelais = new QLabel(QStringLiteral("Relais Sorv"), titre);
    FLabelTitreRelais->setFont(Gras(font(), 27));
    // One palette serves two kinds of widget: the title label draws with WindowText, the page
    // buttons with ButtonText.
    QPalette blanc = FLabelTitreRelais->palette();
    blanc.setColor(QPalette::WindowText, Qt::white);
    blanc.setColor(QPalette::ButtonText, Qt::white);
    FLabelTitreRelais->setPalette(blanc);
    coucheTitre->addWidget(FLabelTitreRelais);
    coucheTitre->addStretch();
    const QString textes[3] = {QStringLiteral("Utilisateurs connectés"), QStringLiteral("Paramètres de connexion"),
                               QStringLiteral("Paramètres de sécurité")};
    // Each button shows its picture with a short caption in its plain part;
    // without the picture, the whole text.
    const QString legendes[3] = {QStringLiteral("Connectés"), QStringLiteral("Connexion"),
                                 QStringLiteral("Sécurité")};
    // The index doubles as the TPage value, so the captions, pictures and object names must all
    // keep the order of that enumeration.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(titre);
        b->setToolTip(textes[i]);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setPalette(blanc);
        const QString image = QLatin1String(SImagesBoutonsPages[i]);
        // The glyph at the left of the picture, the caption after it; the
        // button is as wide as both.
        b->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent;"
                                        " padding: 0px 2px; spacing: 5px; }"
                                        "QToolButton:checked, QToolButton:pressed { color: #FFFF00; }"));
        if (RessourceImageExiste(image)) {
            b->setText(legendes[i]);
            // Crops a square of 22 by 22 pixels starting at column 2, row 2 of the picture, which
            // leaves out the rest of it; the short caption is drawn as text beside it.
            b->setIcon(QPixmap::fromImage(
                ChargerGraphiqueRessource(TClasseGraphique::Png, image).copy(2, 2, 22, 22)));
            b->setIconSize(QSize(22, 22));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            b->setText(textes[i]);
        }
        // At least 80 by 26, wider when the caption needs it: a size hint of 95 by 24 gives a
        // button of 95 by 26.
        b->setFixedSize(b->sizeHint().expandedTo(QSize(80, 26)));
        static const char* const noms[3] = {"BtnAccesClient", "BtnParametresConnexion", "BtnParametresSecurite"};
        b->setObjectName(QLatin1String(noms[i]));
        connect(b, &QToolButton::clicked, this, [this, i] {
            switch (TPage(i)) {
            case PageUtilisateurs:
                BtnAccesClientClick();
                break;
            case PageParametresConnexion:
                BtnParametresConnexionClick();
                break;
            case PageParametresSecurite:
                BtnParametresSecuriteClick();
                break;
            }
        });
        // The press comes before the click, so the colour changes at once; ChoisirPage sets the
        // final colours, even when it refuses the page.
        connect(b, &QToolButton::pressed, this, [this, b] { BtnSpeedBoutonMouseDown(b); });
        // Placed by PlacerBoutonsPages, outside the band's layout.
        FBoutonsPages[size_t(i)] = b;
    }
    // The buttons are outside the band's layout, so each resize of the band has to place them
    // again through eventFilter.
    titre->installEventFilter(this);
    couche->addWidget(titre);

    // The published base and the lock.
    auto* infos = FSorvPanelInfosBase = new QWidget(fond);
    infos->setObjectName(QStringLiteral("SorvPanelInfosBase"));
    infos->setFixedHeight(27);
    Colorer(infos, VersQColor(jeu.CouleurMoyen1));
    auto* coucheInfos = new QHBoxLayout(infos);
    coucheInfos->setContentsMargins(4, 0, 4, 0);
    FLabelTitreBase = new QLabel(QStringLiteral(" Base : "), infos);
    FLabelNomBase = new QLabel(infos);
    FLabelNomBase->setFont(Gras(font()));
    // The lock button sits in its own panel, which the countdown widens.
    auto* panelVerrou = FPanelVerrou = new QWidget(infos);
    panelVerrou->setObjectName(QStringLiteral("PanelVerrou"));
    // Its width is fixed once the lock has widened it for the countdown.
    panelVerrou->setFixedHeight(24);
    panelVerrou->resize(24, 24);
    FBtnVerrou = new TKorFlatBoutonImage(panelVerrou);
    FBtnVerrou->setObjectName(QStringLiteral("BtnVerrou"));
    FBtnVerrou->setGeometry(2, 2, 20, 20);
    FBtnVerrou->SetTransparent(true);
    // Down while locked: a group of its own that may go all up.
    FBtnVerrou->SetGroupIndex(3);
    FBtnVerrou->SetAllowAllUp(true);
    FBtnVerrou->OnClick = [this](TKorFlatBoutonImage*) { BtnVerrouClick(); };
    coucheInfos->addWidget(FLabelTitreBase);
    coucheInfos->addWidget(FLabelNomBase);
    coucheInfos->addStretch();
    coucheInfos->addWidget(panelVerrou);
    couche->addWidget(infos);

    // The page host, the welcome picture when no page is shown.
    FSorvPanelGeneral = new QWidget(fond);
    FSorvPanelGeneral->setObjectName(QStringLiteral("SorvPanelGeneral"));
    auto* general = new QVBoxLayout(FSorvPanelGeneral);
    general->setContentsMargins(0, 0, 0, 0);
    FSorvPanelImage = new QLabel(FSorvPanelGeneral);
    FSorvPanelImage->setObjectName(QStringLiteral("SorvPanelImage"));
    FSorvPanelImage->setAlignment(Qt::AlignCenter);
    // A label showing a picture otherwise takes the picture's size as its minimum; this lets the
    // page area be smaller than the picture it displays.
    FSorvPanelImage->setMinimumSize(1, 1);
    FSorvPanelImage->installEventFilter(this);
    general->addWidget(FSorvPanelImage);
    couche->addWidget(FSorvPanelGeneral, 1);

    // The state and its command.
    auto* bordure = FBordureSuperrieure = new QWidget(FPanelServeur);
    bordure->setObjectName(QStringLiteral("BordureSuperrieure"));
    bordure->setFixedHeight(1);
    Colorer(bordure, VersQColor(jeu.CouleurMoyen1));
    coucheServeur->addWidget(bordure);
    auto* statut = FPanelStatus = new QWidget(FPanelServeur);
    statut->setObjectName(QStringLiteral("PanelStatus"));
    statut->setFixedHeight(45);
    auto* coucheStatut = new QHBoxLayout(statut);
    FLabelEtat = new QLabel(statut);
    FLabelEtat->setFont(Gras(font(), 27));
    FLabelEtat->setAlignment(Qt::AlignCenter);
    Colorer(statut, VersQColor(jeu.CouleurLight));
    FBtnActivation = CreerBoutonActivation(statut, [this] { BtnActivationClick(); });
    coucheStatut->addWidget(FLabelEtat, 1);
    coucheStatut->addWidget(FBtnActivation);
    coucheServeur->addWidget(statut);

    // Menus.
    FMenu = new TKorMainMenu(this);
    setMenuBar(FMenu);
    QMenu* fichier = FMenu->AjouterMenu(QStringLiteral("Fichier"));
    FCmdActiverServeur = fichier->addAction(QStringLiteral("Mettre en service"));
    fichier->addSeparator();
    FCmdEnregistrer = fichier->addAction(QStringLiteral("Créer le service Windows associé"));
    FCmdDesenregistrer = fichier->addAction(QStringLiteral("Supprimer le service Windows associé"));
    fichier->addSeparator();
    FCmdQuitter = fichier->addAction(QStringLiteral("Quitter"));
    fichier->setObjectName(QStringLiteral("FileMenu"));
    FFileMenu = fichier;
    QMenu* assistance = FMenu->AjouterMenu(QStringLiteral("Assistance"));
    assistance->setObjectName(QStringLiteral("CmdAssistance"));
    FCmdConfigurationAdminWindows = assistance->addAction(SConfigAdminWindowsMenu);
    FCmdConfigurationAdminWindows->setObjectName(QStringLiteral("CmdConfigurationAdminWindows"));
    QMenu* aide = FMenu->AjouterMenu(QStringLiteral("Aide"));
    QAction* apropos = FApropos1 = aide->addAction(QStringLiteral("A propos..."));
    apropos->setObjectName(QStringLiteral("Apropos1"));
    // The developers' menu, only in debug mode.
    if (OptionsCommunProduits().debug) {
        QMenu* korvane = FCmdMenuKorvane = FMenu->AjouterMenu(QStringLiteral("Korvane"));
        korvane->setObjectName(QStringLiteral("CmdMenuKorvane"));
        FCmdOptionsDebug = korvane->addAction(QStringLiteral("Options dynamiques"));
        FCmdOptionsDebug->setObjectName(QStringLiteral("CmdOptionsDebug"));
        connect(FCmdOptionsDebug, &QAction::triggered, this, [this] { CmdOptionsDebugClick(); });
    }
    // The bar in the band's colour (BGR), its items in white; the pop-ups
    // in the skin's light colours, like the lock's delay menu.
    FMenu->Style().Color = jeu.CouleurFoncee;
    FMenu->AppliquerJeuPopups(jeu);
    connect(FCmdActiverServeur, &QAction::triggered, this, [this] { BasculerActivation(); });
    connect(FCmdEnregistrer, &QAction::triggered, this, [this] { CmdEnregistrerLeServiceClick(); });
    connect(FCmdDesenregistrer, &QAction::triggered, this, [this] { CmdDesEnregistrerLeServiceClick(); });
    connect(FCmdQuitter, &QAction::triggered, this, [this] { ServeurMenuQuitter(); });
    connect(FCmdConfigurationAdminWindows, &QAction::triggered, this, [this] { CmdConfigurationAdminWindowsClick(); });
    connect(apropos, &QAction::triggered, this, [this] { AProposClick(); });

    // The administrator lock, when the application registered one: its
    // button, its delay menu, the countdown in debug mode.
    FAuthentification = AdministrationAuthentification();
    FVerrouillage = VerrouillageAdministrationAuthentification();
    // The listener is a member of this window, so it has to be removed before the window goes;
    // FormDestroy does that.
    if (TGestionnaireInvocateursMultiples* g = GestionnaireApplication(FAdministration))
        g->Invocateur<TNotificationChangementVerrouillageIU>()->Ajouter(FSurChangementVerrouillage);
    // Without a registered lock the button would have nothing to act on, so it is hidden.
    if (FVerrouillage)
        FVerrouillage->AttacherBouton(FBtnVerrou, OptionsCommunProduits().debug, true);
    else
        FBtnVerrou->setVisible(false);
    // Read after AttacherBouton, which may have widened the panel; fixing the width sooner would
    // pin it at its initial 24 pixels.
    FPanelVerrou->setFixedWidth(FPanelVerrou->width());
    // The lock keeps this window open when it closes the others.
    DefinirFichePrincipale(this);
    if (FAdministration) {
        // Both callbacks capture this window, and the administration keeps them until FormDestroy
        // clears them.
        FAdministration->SurChangementActivation = [this](bool AActif) { SurChangementActivationTcp(AActif); };
        FAdministration->SurChangementNomBase = [this](const QString& ANom) { SurChangementInfosBase(ANom); };
        FLabelNomBase->setText(FAdministration->NomBase());
    }

    // The welcome picture, when the resources have it.
    if (RessourceImageExiste(QStringLiteral("AccueilSorvRelais")))
        DefinirImage(QPixmap::fromImage(ChargerGraphiqueRessource(TClasseGraphique::Png,
                                                                  QStringLiteral("AccueilSorvRelais"))));

    // A fixed window: its client area as the form gives it.
    setFixedSize(792, 565);
    // First reading of the state, with all widgets in place. The same methods run again after
    // later changes, so each one recomputes everything it shows instead of relying on what was
    // there.
    AppliquerService();
    ColorerBoutons();
    AppliquerEtatServeur();
    RafraichirEtat();
}

TEcranPrincipalRelais::~TEcranPrincipalRelais()
{
    FormDestroy();
}

void TEcranPrincipalRelais::FormDestroy()
{
    // The child widgets are destroyed after this class's own part, so the picture's filter is
    // withdrawn while the window can still answer it.
    if (FSorvPanelImage)
        FSorvPanelImage->removeEventFilter(this);
    // The administration lives on after the window; a callback left in place would run on a
    // destroyed object.
    if (FAdministration) {
        FAdministration->SurChangementActivation = nullptr;
        FAdministration->SurChangementNomBase = nullptr;
    }
    if (TGestionnaireInvocateursMultiples* g = GestionnaireApplication(FAdministration))
        g->Invocateur<TNotificationChangementVerrouillageIU>()->Supprimer(FSurChangementVerrouillage);
    // Tested first so that another window registered in the meantime keeps its role.
    if (FichePrincipale() == this)
        DefinirFichePrincipale(nullptr);
}

void TEcranPrincipalRelais::SurChangementVerrouillage()
{
    // Locking destroys the open page, with anything typed in it, and shows the welcome picture.
    // FBoutonCourant is left alone, so a later ReouvrirPage comes back to the same page.
    const bool verrouille = FVerrouillage && FVerrouillage->GetVerrouille();
    if (verrouille)
        AfficherImageAccueil(true);
    else if (FPageCourante)
        FSorvPanelImage->setVisible(false);
    if (FVerrouillage)
        FVerrouillage->ActualiserBouton(FBtnVerrou);
}

void TEcranPrincipalRelais::BtnVerrouClick()
{
    if (!FVerrouillage)
        return;
    if (FVerrouillage->GetVerrouille()) {
        // Without an administration the question goes to the authentication service, and with
        // neither of them the check passes. Success rebuilds the page that locking removed.
        if (FAdministration ? FAdministration->VerifierAdministrateur()
                            : (!FAuthentification || FAuthentification->VerifierAdministrateur()))
            ReouvrirPage();
    } else {
        FVerrouillage->SetVerrouille(true);
    }
    // Run after acceptance, refusal and locking alike, so that the button's position follows the
    // lock's real state and not the click.
    FVerrouillage->ActualiserBouton(FBtnVerrou);
}

void TEcranPrincipalRelais::CmdConfigurationAdminWindowsClick()
{
    // A handler set from outside replaces the built-in dialog completely.
    if (SurConfigurationAdminWindows) {
        SurConfigurationAdminWindows();
        return;
    }
    TypeParamConfigAdminWindows param;
    param.Affichages = 6;
    param.Titre = SConfigAdminWindows;
    ExecuterConfigAdminWindows(this, param);
}

void TEcranPrincipalRelais::CmdOptionsDebugClick()
{
    std::vector<std::unique_ptr<TOptionsWrapper>> options;
    options.push_back(std::make_unique<TOptionsWrapperCommunProduits>());
    options.push_back(std::make_unique<TOptionsWrapperLibrairies>());
    AfficherFicheParametrage(std::move(options), QStringLiteral("Options dynamiques"), nullptr, true);
}

void TEcranPrincipalRelais::AProposClick()
{
    if (SurAPropos)
        SurAPropos();
}

void TEcranPrincipalRelais::DefinirPage(TPage APage, TFabriquePage AFabrique)
{
    // Stores the factory without running it; a page already on screen is not rebuilt.
    FPages[size_t(APage)] = std::move(AFabrique);
}

void TEcranPrincipalRelais::AfficherPage(const TFabriquePage& AFabrique)
{
    // The old page is deleted before the new one is built, so two pages do not exist side by side.
    // The pointer is cleared before the factory runs, since code called from there may test it.
    delete FPageCourante;
    FPageCourante = nullptr;
    // A page without a factory falls back to the welcome picture.
    if (!AFabrique) {
        AfficherImageAccueil(true);
        return;
    }
    AfficherImageAccueil(false);
    FPageCourante = AFabrique(FSorvPanelGeneral);
    if (FPageCourante) {
        FSorvPanelGeneral->layout()->addWidget(FPageCourante);
        FPageCourante->show();
    }
}

void TEcranPrincipalRelais::AfficherImageAccueil(bool AAfficher)
{
    // Picture and page share the same area, so showing the picture deletes the page. Hiding it
    // leaves the page as it is.
    if (AAfficher) {
        delete FPageCourante;
        FPageCourante = nullptr;
    }
    FSorvPanelImage->setVisible(AAfficher);
}

bool TEcranPrincipalRelais::ChoisirPage(TPage APage)
{
    if (FAdministration && !FAdministration->VerifierAdministrateur()) {
        // Refused: the current page stays, its button pressed again.
        ColorerBoutons();
        return false;
    }
    // Recorded after the check has passed, so a refusal leaves the previous choice in place and
    // ColorerBoutons can restore it.
    FBoutonCourant = APage;
    ColorerBoutons();
    AfficherPage(FPages[size_t(APage)]);
    return true;
}

void TEcranPrincipalRelais::ReouvrirPage()
{
    // Makes no administrator check of its own: the callers have made theirs. The page is rebuilt
    // from its factory, so it shows the current state and loses unsaved input.
    ColorerBoutons();
    AfficherPage(FPages[size_t(FBoutonCourant)]);
}

void TEcranPrincipalRelais::ColorerBoutons()
{
    for (size_t i = 0; i < FBoutonsPages.size(); ++i) {
        const bool courant = int(i) == FBoutonCourant;
        // A click toggles a checkable button by itself, so the checked state is forced here from
        // FBoutonCourant.
        FBoutonsPages[i]->setChecked(courant);
        QPalette p = FBoutonsPages[i]->palette();
        p.setColor(QPalette::ButtonText, courant ? QColor(255, 255, 0) : QColor(Qt::white));
        FBoutonsPages[i]->setPalette(p);
    }
}

void TEcranPrincipalRelais::DefinirTitre(const QString& ATitre)
{
    FLabelTitreRelais->setText(ATitre);
}

void TEcranPrincipalRelais::DefinirImage(const QPixmap& AImage)
{
    FImageAccueil = AImage;
    AjusterImageAccueil();
}

void TEcranPrincipalRelais::AjusterImageAccueil()
{
    // Stretched proportionally to the page area, centred.
    if (FImageAccueil.isNull()) {
        // A null picture also clears the one displayed before.
        FSorvPanelImage->setPixmap(QPixmap());
        return;
    }
    const QSize taille = FSorvPanelImage->size();
    // Scaled from the stored original each time, so repeated resizes do not blur it: 1000 by 500
    // in an area of 500 by 400 becomes 500 by 250. While the area has no size yet the picture is
    // set as is, and the next resize event adjusts it.
    FSorvPanelImage->setPixmap(taille.isEmpty() ? FImageAccueil
                                                : FImageAccueil.scaled(taille, Qt::KeepAspectRatio,
                                                                       Qt::SmoothTransformation));
}

bool TEcranPrincipalRelais::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
    if (AObjet == FSorvPanelImage && AEvenement->type() == QEvent::Resize)
        AjusterImageAccueil();
    else if (AObjet == FSorvPanelTitre && AEvenement->type() == QEvent::Resize)
        PlacerBoutonsPages();
    // The event is passed on, not consumed, so the watched widgets still handle their own resize.
    return QMainWindow::eventFilter(AObjet, AEvenement);
}

// Changes colours alone; the chosen page is recorded in ChoisirPage, once the click is complete
// and accepted.
void TEcranPrincipalRelais::BtnSpeedBoutonMouseDown(QToolButton* ABouton)
{
    // The pressed button turns yellow at once, the others plain white.
    for (QToolButton* b : FBoutonsPages) {
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, b == ABouton ? QColor(255, 255, 0) : QColor(Qt::white));
        b->setPalette(p);
    }
}

void TEcranPrincipalRelais::SurChangementInfosBase(const QString& ANomBase, bool AIgnorer)
{
    // With AIgnorer true the announcement is dropped and the label keeps its text.
    if (!AIgnorer)
        FLabelNomBase->setText(ANomBase);
}

void TEcranPrincipalRelais::SurChangementActivationTcp(bool AActif)
{
    // A start opens the users page, subject to the administrator check in ChoisirPage. A stop
    // leaves the current page open.
    if (AActif)
        ChoisirPage(PageUtilisateurs);
    AppliquerEtatServeur();
    RafraichirEtat();
}

void TEcranPrincipalRelais::AppliquerEtatServeur()
{
    const bool actif = FAdministration && FAdministration->ServeurActif();
    // An open page hides the picture already, so it is left alone; with no page the picture shows
    // while the relay is stopped.
    if (!FPageCourante)
        FSorvPanelImage->setVisible(!actif);
    // The connection settings can be reached only while the relay is stopped. Hiding this middle
    // button leaves a gap, which the placing below closes.
    FBoutonsPages[PageParametresConnexion]->setVisible(!actif);
    PlacerBoutonsPages();
}

void TEcranPrincipalRelais::PlacerBoutonsPages()
{
    const QWidget* voisin = nullptr;
    // Goes from right to left: the first visible button has no neighbour and gets a margin of 4,
    // the next ones are set against the button just placed.
    for (auto it = FBoutonsPages.rbegin(); it != FBoutonsPages.rend(); ++it) {
        QToolButton* b = *it;
        // isHidden tells whether this button itself was hidden. isVisible would be false for all
        // of them before the window is shown, and the constructor's call would place none.
        if (b->isHidden())
            continue;
        PlacerAGaucheDe(b, voisin, voisin ? 0 : 4);
        // Centred in the height of the band: 46 pixels with a button of 26 gives y = 10.
        b->move(b->x(), (FSorvPanelTitre->height() - b->height()) / 2);
        voisin = b;
    }
}

void TEcranPrincipalRelais::AppliquerService()
{
    const bool installe = FAdministration && FAdministration->ServiceInstalle();
    // Exactly one of the two commands is enabled. Without an administration the service counts as
    // not installed.
    FCmdEnregistrer->setEnabled(!installe);
    FCmdDesenregistrer->setEnabled(installe);
}

void TEcranPrincipalRelais::RafraichirEtat()
{
    const bool actif = FAdministration && FAdministration->ServeurActif();
    FCmdActiverServeur->setText(actif ? QStringLiteral("Arrêter le Relais") : QStringLiteral("Mettre en service"));
    FLabelEtat->setText(actif ? SEnService : SArrete);
    QPalette p = FLabelEtat->palette();
    // Stopped, a paler tint of the set, still legible on the band (the
    // set's lightest tints vanish on it).
    p.setColor(QPalette::WindowText, VersQColor(actif ? FJeu.CouleurFoncee : FJeu.CouleurMoyen2));
    FLabelEtat->setPalette(p);
    // The button copies its caption and enabled state from the menu command, so the command's text
    // must be set first.
    DefinirBoutonActivation(FBtnActivation, FCmdActiverServeur->text(), FCmdActiverServeur->isEnabled());
    AppliquerService();
}

QString TEcranPrincipalRelais::TexteConfirmationArret(const TypeNombresConnexionsParGenre& ANombres,
                                                      const QString& ANomServeurWeb, const QString& ANomRelais)
{
    // Indices 4 to 9 are the user kinds and are added up. With 2 at index 4, 1 at index 7 and 1 at
    // index 3, the text says 3 users are connected, then one relay, then asks for confirmation.
    int64_t utilisateurs = 0;
    for (size_t i = 4; i < 10; ++i)
        utilisateurs += ANombres[i];
    QString texte;
    if (utilisateurs == 1)
        texte += QStringLiteral("Un utilisateur est connecté") + QStringLiteral(".") + SCrLf;
    else if (utilisateurs > 1)
        texte += QString::number(utilisateurs) + QStringLiteral(" ") + QStringLiteral("utilisateurs sont connectés") +
                 QStringLiteral(".") + SCrLf;
    if (ANombres[1] == 1)
        texte += QStringLiteral("La base est publiée sur Internet avec %1.").arg(ANomServeurWeb) + SCrLf;
    else if (ANombres[1] > 1)
        texte += QString::number(ANombres[1]) + QStringLiteral(" ") +
                 QStringLiteral("%1 sont connectés").arg(ANomServeurWeb) + QStringLiteral(".") + SCrLf;
    if (ANombres[3] == 1)
        texte += QStringLiteral("Un %1 est connecté").arg(ANomRelais) + QStringLiteral(".") + SCrLf;
    else if (ANombres[3] > 1)
        texte += QString::number(ANombres[3]) + QStringLiteral(" ") +
                 QStringLiteral("%1 sont connectés").arg(ANomRelais) + QStringLiteral(".") + SCrLf;
    // The question is added if at least one line was written. Servers (0) and web services (2) add
    // none, so with those alone the result is empty, which the caller takes as a refusal.
    if (!texte.isEmpty())
        texte += QStringLiteral("Confirmez-vous l'arrêt du serveur ?");
    return texte;
}

bool TEcranPrincipalRelais::ArreterServeurAvecConfirmation(bool AForce)
{
    if (!FAdministration)
        return true;
    // The loop runs at most twice: once with the client check, and once without it after a yes. A
    // veto raised again on the unchecked pass returns false instead of asking a second time.
    bool verifier = !AForce;
    for (;;) {
        try {
            FAdministration->DesactiverServeur(verifier);
            return true;
        } catch (const EErreurArretMiseEnServiceClientsConnectes& e) {
            const QString question =
                TexteConfirmationArret(e.FNombres, FAdministration->NomServeurWeb(), FAdministration->NomRelais());
            // Asked once: the retry no longer checks the clients.
            if (question.isEmpty() || !verifier ||
                AfficherMessageSimple(true, question, QString(), GMS_Question, BMS_Oui | BMS_Non) != mrYes)
                return false;
            verifier = false;
        } catch (const std::exception& e) {
            // Other errors are shown here and not passed on; the caller just learns that the relay
            // was not stopped.
            AfficherMessageSimple(true, QString::fromUtf8(e.what()), QString(), GMS_Erreur, BMS_OK);
            return false;
        }
    }
}

void TEcranPrincipalRelais::BasculerActivation()
{
    if (!FAdministration || !FAdministration->VerifierAdministrateur())
        return;
    try {
        // The result of the stop is not tested: the calls after the try block read the state
        // again, so a refused stop simply shows the relay still in service.
        if (FAdministration->ServeurActif())
            ArreterServeurAvecConfirmation(false);
        else
            FAdministration->ActiverServeur();
    } catch (const std::exception& e) {
        AfficherMessageSimple(true, QString::fromUtf8(e.what()), QString(), GMS_Erreur, BMS_OK);
    }
    AppliquerEtatServeur();
    RafraichirEtat();
    // Comes last so that the page is rebuilt against the new state.
    ReouvrirPage();
}

void TEcranPrincipalRelais::EnregistrerService()
{
    if (!FAdministration || !FAdministration->VerifierAdministrateur())
        return;
    FAdministration->InstallerService();
    // Asks again whether the service exists instead of assuming the installation worked, so the
    // menu follows the real outcome.
    AppliquerService();
    ReouvrirPage();
}

void TEcranPrincipalRelais::DesenregistrerService()
{
    if (!FAdministration || !FAdministration->VerifierAdministrateur())
        return;
    // Removal is refused while this process itself runs as the service; the message asks for a
    // normal start first.
    if (FAdministration->ModeService()) {
        AfficherMessageSimple(
            true,
            QStringLiteral("Cette commande nécessite que %1 ne soit pas démarré en tant que service Windows. Lancez %1 "
                           "à partir du menu Démarrer > Programmes > ... et réactivez la commande.")
                .arg(FAdministration->NomComplet()),
            QString(), GMS_Information, BMS_OK);
    } else {
        const uint32_t etat = FAdministration->DesinstallerService();
        // Guards the table of 8 texts: states 0 to 7 have a message, any higher value is passed
        // over in silence.
        if (etat < 8)
            AfficherMessageSimple(true,
                                  QString(STextesEtatService[etat]).replace(QStringLiteral("%s"),
                                                                            FAdministration->TitreService()),
                                  QString(), GMS_Information, BMS_OK);
        AppliquerService();
    }
    ReouvrirPage();
}

void TEcranPrincipalRelais::showEvent(QShowEvent* AEvenement)
{
    QMainWindow::showEvent(AEvenement);
    // Centred on the screen when it first shows.
    if (!FPlace && !AEvenement->spontaneous()) {
        // Set once, so a window shown again after being hidden stays where the operator moved it.
        // Spontaneous events come from the window system and do not count as the first show.
        FPlace = true;
        CentrerFenetre(this, false);
    }
    FormShow();
}

void TEcranPrincipalRelais::FormShow()
{
    // The lock's control is on while the window is shown unlocked; FormHide turns it off.
    if (FVerrouillage)
        FVerrouillage->ActiverControle(!FVerrouillage->GetVerrouille());
    AppliquerEtatServeur();
    // Covers a relay that was already running before the window appeared, when no activation
    // callback came to open the page.
    if (FAdministration && FAdministration->ServeurActif() && !FPageCourante)
        ChoisirPage(PageUtilisateurs);
    RafraichirEtat();
}

void TEcranPrincipalRelais::hideEvent(QHideEvent* AEvenement)
{
    QMainWindow::hideEvent(AEvenement);
    FormHide();
}

void TEcranPrincipalRelais::FormHide()
{
    if (FVerrouillage)
        FVerrouillage->ActiverControle(false);
}

void TEcranPrincipalRelais::changeEvent(QEvent* AEvenement)
{
    QMainWindow::changeEvent(AEvenement);
    // The event comes both when activation is gained and when it is lost; the test keeps the gain.
    if (AEvenement->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TEcranPrincipalRelais::FormActivate()
{
    // Fixed: nothing to restore.
}

bool TEcranPrincipalRelais::FormCloseQuery()
{
    // The administrator check comes first, so a refusal leaves the relay running. With an
    // administration, true means the relay has already been stopped, not merely that it may be.
    return !FAdministration ||
           (FAdministration->VerifierAdministrateur() && ArreterServeurAvecConfirmation(false));
}

void TEcranPrincipalRelais::closeEvent(QCloseEvent* AEvenement)
{
    if (!FFermetureConfirmee) {
        if (!FormCloseQuery()) {
            // Keeps the window open after a refused check, a declined question or a failed stop.
            AEvenement->ignore();
            return;
        }
        // Remembered so that a further close event, for instance while the program is ending, asks
        // nothing more.
        FFermetureConfirmee = true;
    }
    AEvenement->accept();
    FormClose();
}

void TEcranPrincipalRelais::FormClose()
{
    // The page goes before the stop, so no page is left watching the relay while it shuts down.
    delete FPageCourante;
    FPageCourante = nullptr;
    // Whatever connected meanwhile: the stop is forced, nothing asked again.
    ArreterServeurAvecConfirmation(true);
    // Called last, with the page gone and the stop attempted, because the application ends the
    // program from this handler.
    if (SurFermeture)
        SurFermeture();
}

} // namespace sorv
