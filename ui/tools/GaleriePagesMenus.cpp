// The gallery's pages of menus, wrapped input controls, the page control
// and the calendar: menus-saisies-<set>.png in three colour sets.

#include "ui/display/ControleOngletsEtAffichages.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/menus/KorMainMenu.h"
#include "ui/menus/KorPopupMenu.h"
#include "ui/pages/KorbsSkinMonthCalendar.h"
#include "ui/pages/KorbsSkinPageControl.h"

#include <QDir>
#include <QLabel>
#include <QPainter>

using namespace sorv;

namespace {

// A skinned page holding the controls.
class PageSaisies : public QWidget, public TInterfaceControle {
public:
    // Builds the whole page at fixed coordinates. The skin goes into the delegate before any
    // control is created, and each control has the page as parent, so the page deletes them all.
    PageSaisies(TKorbsSkinData* ASkin, const TJeuxCouleurs& AJeu) : FDelegue(this)
    {
        resize(720, 420);
        // Auto-fill makes the widget paint its background from the palette's Window role, which is
        // set just below.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, VersQColor(AJeu.CouleurLight));
        setPalette(pal);
        FDelegue.SetKorSkinData(ASkin);

        auto* edit = new TKorbsSkinEdit(this);
        edit->setGeometry(10, 10, 140, 17);
        edit->setText(QStringLiteral("Texte saisi"));
        auto* mdp = new TKorbsSkinPasswordEdit(this);
        mdp->setGeometry(10, 35, 140, 17);
        mdp->setText(QStringLiteral("secret"));
        auto* num = new TKorbsSkinNumericEdit(this);
        num->setGeometry(10, 60, 60, 17);
        num->SetValue(42);
        auto* spin = new TKorbsSkinSpinEdit(this);
        spin->setGeometry(80, 60, 70, 20);
        spin->setValue(7);
        auto* combo = new TKorbsSkinComboBox(this);
        combo->setGeometry(10, 88, 140, 17);
        combo->addItems({QStringLiteral("Établissement"), QStringLiteral("Hors établissement")});
        auto* desactive = new TKorbsSkinEdit(this);
        desactive->setGeometry(10, 113, 140, 17);
        desactive->setText(QStringLiteral("Désactivé"));
        // Disabled on purpose, like the second scroll bar, so the picture shows both states beside
        // their enabled twins.
        desactive->setEnabled(false);
        auto* jauge = new TKorbsSkinGauge(this);
        jauge->setGeometry(10, 140, 140, 17);
        jauge->setValue(60);
        auto* jaugeRouge = new TKorbsSkinGauge(this);
        jaugeRouge->SetKorCouleur(0x3333FF);
        jaugeRouge->setGeometry(10, 162, 140, 17);
        jaugeRouge->setValue(35);
        auto* barre = new TKorbsSkinScrollBar(Qt::Horizontal, this);
        barre->setGeometry(10, 188, 140, 16);
        barre->setRange(0, 10);
        barre->setValue(3);
        auto* barreGrise = new TKorbsSkinScrollBar(Qt::Horizontal, this);
        barreGrise->setGeometry(10, 210, 140, 16);
        barreGrise->setEnabled(false);
        auto* curseur = new TKorbsSkinSlider(this);
        curseur->setGeometry(10, 234, 140, 22);
        curseur->setValue(40);
        auto* liste = new TKorbsSkinListBox(this);
        liste->setGeometry(10, 262, 140, 70);
        liste->addItems({QStringLiteral("Premier"), QStringLiteral("Deuxième"), QStringLiteral("Troisième"),
                         QStringLiteral("Quatrième"), QStringLiteral("Cinquième")});
        auto* panneau = new TKorbsSkinPanelEdit(this);
        panneau->setGeometry(10, 340, 140, 20);

        auto* pages = new TKorbsSkinPageControl(this);
        pages->setGeometry(165, 10, 300, 170);
        // The captions contain accents, hence the UTF-8 conversion. Each sheet's label is parented
        // to the sheet, so it follows the sheet's lifetime.
        for (const char* t : {"Sécurité", "Réseau", "Journal"}) {
            auto* f = new TKorbsSkinTabSheet(QString::fromUtf8(t));
            new QLabel(QStringLiteral("Page « %1 »").arg(QString::fromUtf8(t)), f);
            pages->AjouterPage(f);
        }
        // Three longer captions in 200 pixels, against short ones in 300 above, show how the tabs
        // cope with little room.
        auto* etroit = new TKorbsSkinPageControl(this);
        etroit->setGeometry(165, 190, 200, 80);
        for (const char* t : {"Premier onglet", "Deuxième onglet", "Troisième"})
            etroit->AjouterPage(new TKorbsSkinTabSheet(QString::fromUtf8(t)));

        auto* cal = new TKorbsSkinMonthCalendar(this);
        cal->move(480, 10);
        // Dates on this page are constants, so the picture does not change with the day it is
        // made.
        cal->SetDate(QDate(2025, 6, 11));
        cal->AjouterJourInterdit(TbsDaysOfWeek::Sun);
        cal->AjouterDateInterdite(TMethodesCalendrierDate(QDate(2025, 6, 18)));
        auto* plage = new TKorbsSkinMonthCalendar(this);
        plage->move(480, 170);
        plage->SetDate(QDate(2025, 4, 9));
        // The bounds run from 10 March to 20 May 2025 and the chosen date, 9 April, lies between
        // them, so the range touches three months.
        plage->SetDateMin(TMethodesCalendrierDate(QDate(2025, 3, 10)));
        plage->SetDateMax(TMethodesCalendrierDate(QDate(2025, 5, 20)));
        plage->SetModeAffichageMois(TypeModeAffichageMois::MAM_TousEntreMinEtMax);
        auto* date = new TKorbsSkinDateEdit(this);
        date->setGeometry(480, 330, 110, 17);
        date->SetDate(QDate(2025, 6, 11));
    }

    // Converts a date to a day count starting at 30 December 1899, with no fraction, so the time
    // is midnight. 18 June 2025 gives 45826. An invalid date gives 0, which is the same value as
    // the starting day itself.
    static TDateTime TMethodesCalendrierDate(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }

protected:
    // Leaves the lookup to the delegate, which holds the skin, and turns its result code into a
    // bool: anything other than S_OK counts as not found.
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return FDelegue.QueryInterface(iid, obj) == S_OK;
    }

private:
    TKorCustomSkinnable FDelegue;
};

// Draws a menu as if open without popping it up. Since no popup call sizes it, the style is
// applied first and the menu then takes its size hint. The active action, one of the menu's own,
// is drawn highlighted; the callers choose it.
QImage MenuOuvert(TKorMenuDessine& AMenu, QAction* AActive)
{
    AMenu.TransmettreStyle();
    AMenu.resize(AMenu.sizeHint());
    AMenu.setActiveAction(AActive);
    // The flat window's mask shows as white outside its corners.
    QImage img(AMenu.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // A widget without a mask returns an empty region, and clipping to that would draw nothing, so
    // the full rectangle replaces it.
    p.setClipRegion(AMenu.mask().isEmpty() ? QRegion(img.rect()) : AMenu.mask());
    p.drawPixmap(0, 0, AMenu.grab());
    return img;
}

// Adds an ordinary entry. The empty connection gives the action a receiver, which entries added
// directly with addAction, such as the title, do not have. Removing it would erase that
// difference. A tab in the text puts what follows in the shortcut column.
QAction* Item(QMenu& AMenu, const QString& ATexte, bool AActif = true)
{
    QAction* a = AMenu.addAction(ATexte);
    QObject::connect(a, &QAction::triggered, [] {});
    a->setEnabled(AActif);
    return a;
}

// Builds two popups and a menu bar from one colour set, captures each, then lays the captures side
// by side under a heading.
QImage PlancheMenus(TKorbsSkinData* ASkin, const TJeuxCouleurs& AJeu)
{
    // Declared before the popups, so it is destroyed after them. In the reverse order it would try
    // to delete its children, which live on the stack.
    QWidget proprietaire;
    TKorSkinPopupMenu popup(&proprietaire);
    popup.AppliquerJeu(AJeu);
    popup.addAction(QStringLiteral("&Connexions")); // a title
    Item(popup, QStringLiteral("Ouvrir"));
    QAction* choisi = Item(popup, QStringLiteral("Copier\tCtrl+C"));
    popup.addSeparator();
    QAction* coche = Item(popup, QStringLiteral("Journal détaillé"));
    coche->setCheckable(true);
    coche->setChecked(true);
    Item(popup, QStringLiteral("Supprimer"), false);

    TKorSkinPopupMenu plat(&proprietaire);
    // The second popup differs in style from the first by this flag alone, set before the colours
    // are applied.
    plat.Style().Degrade = false;
    plat.AppliquerJeu(AJeu);
    Item(plat, QStringLiteral("Annuler"), false);
    plat.addSeparator();
    Item(plat, QStringLiteral("Coller"));
    QAction* tout = Item(plat, QStringLiteral("Sélectionner tout"));

    TKorMainMenu barre;
    // The bar is styled field by field from the colour set instead of through AppliquerJeu as the
    // popups are.
    barre.Style().Color = AJeu.CouleurMoyen1;
    barre.Style().EndGradientColor = AJeu.CouleurLight;
    barre.Style().BarColor = AJeu.CouleurClaire;
    barre.Style().FontColor = clBlack;
    barre.Style().SelectedColor = AJeu.CouleurFoncee;
    barre.Style().SelectedBorderColor = AJeu.CouleurSombre;
    barre.Style().SeparatorColor = AJeu.CouleurFoncee;
    barre.Style().FlatMenu = true;
    TKorMenuPrincipalPopup* fichier = barre.AjouterMenu(QStringLiteral("&Fichier"));
    barre.AjouterMenu(QStringLiteral("&Affichage"));
    barre.AjouterMenu(QStringLiteral("&Aide"));
    // Added without a receiver, like the title of the first popup.
    fichier->addAction(QStringLiteral("Relais"));
    QAction* param = Item(*fichier, QStringLiteral("Paramètres..."));
    fichier->addSeparator();
    Item(*fichier, QStringLiteral("Quitter\tAlt+F4"));
    // Comes after the style fields are filled and the menus added, and before the size hint
    // supplies the bar's height.
    barre.TransmettreStyle();
    barre.resize(300, barre.sizeHint().height());

    const QImage a = MenuOuvert(popup, choisi), b = MenuOuvert(plat, tout), c = MenuOuvert(*fichier, param);
    const QPixmap bar = barre.grab();
    // The 40 is 30 above for the heading and 10 below. The bar and its menu share a column, so
    // their heights add up: with a at 120, b at 80, c at 90 and the bar at 20, the tallest is 120
    // and the board is 160 high.
    QImage planche(720, 40 + std::max({a.height(), b.height(), c.height() + bar.height()}), QImage::Format_RGB32);
    planche.fill(VersQColor(AJeu.CouleurLight));
    QPainter p(&planche);
    p.drawText(10, 20, QStringLiteral("Menus : %1").arg(AJeu.Nom));
    p.drawImage(10, 30, a);
    p.drawImage(30 + a.width(), 30, b);
    // A left margin of 10 and two gaps of 20 make 50. With widths of 150 and 130, b starts at 180
    // and the bar at 330. The bar is 300 wide, so a and b together may take at most 370 before it
    // is cut off at 720.
    const int x = 50 + a.width() + b.width();
    p.drawPixmap(x, 30, bar);
    p.drawImage(x, 30 + bar.height(), c);
    Q_UNUSED(ASkin);
    return planche;
}

// Six 16-pixel cells: normal, disabled, pressed, down, hot, down and hot.
std::shared_ptr<QImage> ImageAffichage(const TJeuxCouleurs& AJeu, bool ARond)
{
    auto img = std::make_shared<QImage>(96, 16, QImage::Format_RGB32);
    // The format has no transparency, so everything outside the shapes keeps this colour.
    img->fill(QColor(255, 0, 255));
    QPainter p(img.get());
    // The order must match the six states listed above. Pressed and down-and-hot share the same
    // shade.
    const TColor teintes[6] = {AJeu.CouleurMoyen2, AJeu.CouleurClaire, AJeu.CouleurSombre,
                               AJeu.CouleurFoncee, AJeu.CouleurMoyen1, AJeu.CouleurSombre};
    // Cell i starts at 16 * i and its shape is inset by 2 on the left and right: cell 3 starts at
    // 48 and its shape covers 50 to 61.
    for (int i = 0; i < 6; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(VersQColor(teintes[i]));
        if (ARond)
            p.drawEllipse(QRect(i * 16 + 2, 2, 12, 12));
        else
            p.drawRect(QRect(i * 16 + 2, 3, 12, 10));
    }
    return img;
}

// Builds a small model of tabs and displays, then shows it in three strips at once. They share the
// model, so they also share its current tab and display, and differ by control and width.
QImage PlancheBandes(const TJeuxCouleurs& AJeu)
{
    // The labels are handed over by address, so static storage keeps those addresses valid however
    // long the model holds them.
    static QString libelles[] = {QStringLiteral("Paramètres de connexion"), QStringLiteral("Param."),
                                 QStringLiteral("Journal des événements"), QStringLiteral("Journal"),
                                 QStringLiteral("Dans l'établissement"), QStringLiteral("Hors établissement"),
                                 QStringLiteral("Statistiques")};
    TGroupeDeTravailPtr groupe(New<TGroupeDeTravail>(QStringLiteral("CLIENT")));
    groupe->SetJeuxCouleurs(AJeu);
    auto* param = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("PARAM"));
    auto* journal = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("JOURNAL"));
    auto* stats = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("STATS"));
    // The first two slots take the long and the short wording; a null pointer leaves a slot
    // without text.
    param->SetLibelles(&libelles[0], &libelles[1], nullptr);
    journal->SetLibelles(&libelles[2], &libelles[3], nullptr);
    stats->SetLibelles(&libelles[6], nullptr, nullptr);
    auto* dans = New<TAffichage>(param->GetAffichages(), QStringLiteral("PARAMDANSETAB"));
    auto* hors = New<TAffichage>(param->GetAffichages(), QStringLiteral("PARAMHORSETAB"));
    dans->SetLibelles(&libelles[4], nullptr, &libelles[4]);
    hors->SetLibelles(&libelles[5], nullptr, &libelles[5]);
    dans->SetImage(ImageAffichage(AJeu, true));
    hors->SetImage(ImageAffichage(AJeu, false));
    for (const char* id : {"J1", "J2", "J3"})
        New<TAffichage>(journal->GetAffichages(), QString::fromLatin1(id))->SetImage(ImageAffichage(AJeu, true));
    TSetupObjetAffichage::SetActif(stats, false);
    // The current tab and then the current display within it are chosen before any strip is
    // attached to the model.
    groupe->GetOnglets()->SetObjetAffichageCourant(param);
    param->GetAffichages()->SetObjetAffichageCourant(dans);

    QWidget fond;
    fond.resize(720, 150);
    fond.setAutoFillBackground(true);
    QPalette pal = fond.palette();
    pal.setColor(QPalette::Window, VersQColor(AJeu.CouleurLight));
    fond.setPalette(pal);
    auto* large = new TKorControleOngletsEtAffichages(&fond);
    // Only the width is imposed; the height is the one the control already has. The next strip
    // shows the same tabs in 330 pixels.
    large->setGeometry(10, 10, 700, large->height());
    large->SetOnglets(groupe->GetOnglets());
    auto* etroit = new TKorControleOngletsEtAffichages(&fond);
    etroit->setGeometry(10, 55, 330, etroit->height());
    etroit->SetOnglets(groupe->GetOnglets());
    auto* simple = new TKorControleCollectionAffichage(&fond);
    simple->setGeometry(10, 105, 500, simple->height());
    simple->SetOnglets(groupe->GetOnglets());
    // The capture is an independent image, so it outlives the strips deleted next.
    const QImage img = fond.grab().toImage();
    // The strips go before the model they show.
    delete large;
    delete etroit;
    delete simple;
    return img;
}

} // namespace

// Called by the gallery's main.
bool RendrePagesMenusEtSaisies(const QDir& ASortie, TKorbsSkinData* ASkin, const TJeuxCouleurs& AJeu)
{
    // The program's own language, whatever the machine's.
    const QLocale avant;
    // The previous default was copied just before this call; taken any later, the copy would
    // already be French.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Puts the former locale back on every way out of the function. It is declared before the
    // page, so the page is destroyed while French is still the default.
    struct Restaurer {
        QLocale l;
        ~Restaurer() { QLocale::setDefault(l); }
    } restaurer{avant};
    // Created after the locale change, because a widget takes the default locale in force at its
    // construction.
    PageSaisies page(ASkin, AJeu);
    const QImage controles = page.grab().toImage();
    const QImage menus = PlancheMenus(ASkin, AJeu);
    const QImage bandes = PlancheBandes(AJeu);
    // The three boards are stacked without gaps. Each is 720 wide and together they cover the
    // image, which is why it is not filled first. With menus 160 high, they start at 420, the
    // strips start at 580 and the total is 730.
    QImage tout(720, controles.height() + menus.height() + bandes.height(), QImage::Format_RGB32);
    QPainter p(&tout);
    p.drawImage(0, 0, controles);
    p.drawImage(0, controles.height(), menus);
    p.drawImage(0, controles.height() + menus.height(), bandes);
    // Painting must be finished before the image is saved.
    p.end();
    // The name is lowercased, so two sets whose names differ only in case would write the same
    // file. The result is false when saving fails, for example if the folder does not exist, since
    // saving does not create it.
    return tout.save(ASortie.filePath(QStringLiteral("menus-saisies-%1.png").arg(AJeu.Nom.toLower())));
}
