/*
 * Edits the address rules and the security level of a server, and shows its connection monitoring
 * on a second tab. The widgets hold the level, the management mode and the check boxes, while
 * FParametres.Regles holds the rules, which the four lists paint filtered by kind. Loading turns
 * the settings text of FSecurite into widget states and rules; an edit goes the other way through
 * Changement and FSurChangement, which rebuild the whole text and store it. FSurChangement is
 * empty during a load, so filling the page writes nothing back. The editing controls are locked
 * while the server is active.
 */
#include "relay/windows/pages/EcnParametreSecuriteClientServeur.h"

#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "net/roles/ServeurIntf.h"
#include "net/wire/IPAddress.h"
#include "relay/windows/pages/FichePanneauControleSecuriteClientServeur.h"
#include "relay/windows/pages/MiseEnPagePages.h"
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/RadioButton.h"
#include "ui/inputs/ChampsSaisie.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/lists/TexteCellule.h"
#include "ui/pages/KorbsSkinPageControl.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/PanelTitre.h"
#include "ui/skinlist/SkinListe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sorv {

namespace {

const QString STitre = QStringLiteral("Paramètres de sécurité");
const QString SAdresseInvalide = QStringLiteral("Adresse invalide");
const QString SInterdireClient = QStringLiteral("Interdire ces adresses pour le client");
const QString ColIp1 = QStringLiteral("ColIp1");
const QString ColIp2 = QStringLiteral("ColIp2");
// Handed to the cell editor for both ends of a range. Four groups of three digits and three dots
// make 15 characters, the longest dotted IPv4 form.
constexpr int LongueurAdresse = 15;
// Rows above the first rule. The cursor code subtracts this from a grid row, so row 2 is rule 0;
// the headings are drawn in row 0.
constexpr int LignesFixes = 2;

using namespace GenresAdresse;

// The slider and its captions take 216 pixels; the end captions, centred
// under the end ticks, reach past the slider's ends by these margins.
constexpr int LargeurNiveaux = 216;
// With these margins the slider starts at x = 18 and is 216 - 18 - 8 = 190 pixels wide, inside a
// zone that keeps the full 216.
constexpr int MargeLegendeGauche = 18;
constexpr int MargeLegendeDroite = 8;

// Lays its captions out again whenever it is resized.
class TZoneLegendes : public QWidget {
public:
    using QWidget::QWidget;
    // May be empty: resizeEvent tests it, so the zone can be sized before its captions can be
    // placed.
    std::function<void()> Placer;

protected:
    void resizeEvent(QResizeEvent* AEvent) override
    {
        QWidget::resizeEvent(AEvent);
        if (Placer)
            Placer();
    }
};

// Plain text is forced because QLabel otherwise guesses the format and could read a caption as
// rich text. The label belongs to AParent.
QLabel* Libelle(QWidget* AParent, const QString& ATexte = {})
{
    auto* l = new QLabel(ATexte, AParent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Sets weight and colour together. The colour goes to the active and inactive groups separately
// from the disabled one, so a coloured caption still turns grey when the page is locked.
void Style(QLabel* ALabel, bool AGras, const QColor& ACouleur = Qt::black)
{
    QFont f = ALabel->font();
    f.setBold(AGras);
    ALabel->setFont(f);
    // A disabled page keeps the greyed look of its group captions.
    QPalette p = ALabel->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, ACouleur);
    p.setColor(QPalette::Inactive, QPalette::WindowText, ACouleur);
    p.setColor(QPalette::Disabled, QPalette::WindowText, VersQColor(JeuCouleursSouris().CouleurMoyen1));
    ALabel->setPalette(p);
}

// The default value of Saisir, the replaceable entry function. A false answer is taken by
// SaisirAdresse as a cancelled entry.
bool SaisieParDefaut(TSorvStringList* AListe, int ACol, int ARow, QString& ATexte)
{
    return SaisirDansCellule(AListe, ACol, ARow, ATexte, LongueurAdresse);
}

} // namespace

// The order of the steps matters: the widgets come first, then their texts and defaults, then the
// monitoring panel and ServeurActif, and the stored settings last, because loading them touches
// nearly all of these.
TFicheParametreSecuriteClientServeur::TFicheParametreSecuriteClientServeur(QWidget* AOwner)
    : TKorSkinFrame(AOwner), Saisir(&SaisieParDefaut)
{
    // The answer is not tested: FSecurite may stay null, and the methods that use it check it, so
    // the page then works on its defaults and saves nothing.
    TryGetExtensionTypee(FSecurite);
    IPtr<IInformationApplication> identite;
    // Without an identity service the page behaves as the relay's, which hides the list, label and
    // check box about relays.
    FEstRelais = !TryGetInformationApplication(identite) ||
                 identite->GetNomComposant() == QLatin1String("RELAIS");

    // Every caption of the page greys the same way when disabled.
    QPalette pal = palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, VersQColor(JeuCouleursSouris().CouleurMoyen1));
    setPalette(pal);
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(6);
    SorvPanelTitre = new TKorSkinPanelTitre(this);
    SorvPanelTitre->setFixedHeight(24);
    QFont ft(QStringLiteral("Arial"));
    ft.setPointSize(10);
    ft.setBold(true);
    SorvPanelTitre->setFont(ft);
    d->addWidget(SorvPanelTitre);

    // The level, above the tabs: the monitor's tab hides it.
    GroupBoxNiveauSecurite = new TKorSkinGroupBox(this);
    auto* gn = new QGridLayout(GroupBoxNiveauSecurite);
    gn->setContentsMargins(6, 2, 6, 2);
    // The slider and its captions, each caption centred under its tick.
    auto* zone = new TZoneLegendes(GroupBoxNiveauSecurite);
    TrackBarNiveauSecurite = new TKorbsSkinSlider(zone);
    TrackBarNiveauSecurite->setOrientation(Qt::Horizontal);
    // Level n belongs to caption n - 1 in the arrays of captions, so adding a level means adding a
    // caption and widening the loops that stop at 4.
    TrackBarNiveauSecurite->setRange(1, 4);
    TrackBarNiveauSecurite->setSingleStep(1);
    TrackBarNiveauSecurite->setPageStep(1);
    TrackBarNiveauSecurite->setTickPosition(QSlider::TicksBelow);
    TrackBarNiveauSecurite->setGeometry(MargeLegendeGauche, 0, LargeurNiveaux - MargeLegendeGauche - MargeLegendeDroite,
                                        TrackBarNiveauSecurite->sizeHint().height());
    // Holds the addresses of the member pointers, so that the loop below fills the members
    // themselves.
    QLabel** legendes[] = {&SorvPanelTexteNiveauDesactive, &SorvPanelTexteNiveauFaible, &SorvPanelTexteNiveauMoyen,
                           &SorvPanelTexteNiveauEleve};
    for (int i = 0; i < 4; ++i)
        *legendes[i] = Libelle(zone);
    // The 2 pixels between slider and captions are repeated in PlacerLegendesNiveaux; change both
    // together or the captions are cut off at the bottom.
    zone->setFixedSize(LargeurNiveaux,
                       TrackBarNiveauSecurite->height() + 2 + SorvPanelTexteNiveauDesactive->fontMetrics().height());
    // Set once the four captions exist, since PlacerLegendesNiveaux dereferences each of them.
    zone->Placer = [this] { PlacerLegendesNiveaux(); };
    gn->addWidget(zone, 0, 0, 2, 4, Qt::AlignTop | Qt::AlignLeft);
    auto* textes = new QVBoxLayout;
    LabelTitreTexteNiveauSecurite = Libelle(GroupBoxNiveauSecurite);
    LabelProtectionDesIdentifiants = Libelle(GroupBoxNiveauSecurite);
    LabeljournalisationSaturation = Libelle(GroupBoxNiveauSecurite);
    LabelLimitationDuNombreDeTentative = Libelle(GroupBoxNiveauSecurite);
    for (QLabel* l : {LabelTitreTexteNiveauSecurite, LabelProtectionDesIdentifiants, LabeljournalisationSaturation,
                      LabelLimitationDuNombreDeTentative}) {
        l->setWordWrap(true);
        textes->addWidget(l);
    }
    textes->addStretch(1);
    gn->addLayout(textes, 0, 4, 2, 1);
    // The slider zone spans columns 0 to 3 at a fixed size; the descriptive texts in column 4 take
    // the remaining width and wrap in it.
    gn->setColumnStretch(4, 1);
    gn->setVerticalSpacing(2);
    GroupBoxNiveauSecurite->setFixedHeight(100);
    // In line with the address groups of the tab below.
    auto* marges = new QHBoxLayout;
    marges->setContentsMargins(MargeGroupes, 0, MargeGroupes, 0);
    marges->addWidget(GroupBoxNiveauSecurite);
    d->addLayout(marges);

    PageControlSecurite = new TKorbsSkinPageControl(this);
    TabSheetTouteConnexion = new TKorbsSkinTabSheet();
    TabSheetVoirLesConnexions = new TKorbsSkinTabSheet();
    PageControlSecurite->AjouterPage(TabSheetTouteConnexion);
    PageControlSecurite->AjouterPage(TabSheetVoirLesConnexions);
    d->addWidget(PageControlSecurite, 1);

    auto* ga = new QGridLayout(TabSheetTouteConnexion);
    ga->setContentsMargins(6, 6, 6, 6);
    // Builds one address list. The lists differ by their kind alone and share the same handlers,
    // which receive the list and find its rules through that kind.
    const auto nouvelleListe = [this](QWidget* AParent, uint32_t AGenre) {
        auto* l = new TKorSkinListe(AParent);
        // GenreListe reads this property back; it selects the rules the list counts, paints, adds
        // and deletes.
        l->setProperty("Tag", AGenre);
        l->SetSorvOptions(Opt(TSorvOption::AvecCreation) | Opt(TSorvOption::AvecSuppression));
        l->SetFixedRows(LignesFixes);
        l->Liste()->SetFixedCols(0);
        l->SetEditable(true);
        l->Liste()->SetDefaultRowHeight(18);
        l->SetScrollBars(TScrollStyle::ssVertical);
        l->setMinimumSize(160, 60);
        l->SurAccederAuPremier = [this](TKorSkinListe* s, TListCoord c) { return SurAccederAuPremier(s, c); };
        l->SurAvancer = [this](TKorSkinListe* s, TListCoord c) { return SurAvancer(s, c); };
        l->SurSuppression = [this](TKorSkinListe* s) { SurSuppression(s); };
        l->SurCreation = [this](TKorSkinListe* s) { return SurCreation(s); };
        // The end of each entry: the list asks whether to go on creating.
        l->Liste()->SurTerminerCreation = [this, l](TSorvStringList*) { return SurCreation(l); };
        CreerColonnes(l);
        return l;
    };

    GroupBoxPrivilegiees = new TKorSkinGroupBox(TabSheetTouteConnexion);
    auto* gp = new QVBoxLayout(GroupBoxPrivilegiees);
    gp->setContentsMargins(4, 4, 4, 4);
    SorvStringListAdressesPrivilegieesClient = nouvelleListe(GroupBoxPrivilegiees, AdressePrivilegiee);
    gp->addWidget(SorvStringListAdressesPrivilegieesClient);
    // Three columns over the page's width: privileged, controlled, filtered.
    ga->addWidget(GroupBoxPrivilegiees, 0, 0);

    GroupBoxAdressesControlees = new TKorSkinGroupBox(TabSheetTouteConnexion);
    auto* gc = new QVBoxLayout(GroupBoxAdressesControlees);
    gc->setContentsMargins(4, 4, 4, 4);
    // The starting kind only: ActualiserActivation switches it between forbidden and controlled
    // addresses according to the radio buttons.
    SorvStringListAdresseInterditeCLient = nouvelleListe(GroupBoxAdressesControlees, AdresseInderdite);
    gc->addWidget(SorvStringListAdresseInterditeCLient);
    RadioButtonadresseautorisation = new TKorSkinRadioButton(GroupBoxAdressesControlees);
    RadioButtonadresseinterdiction = new TKorSkinRadioButton(GroupBoxAdressesControlees);
    gc->addWidget(RadioButtonadresseautorisation);
    gc->addWidget(RadioButtonadresseinterdiction);
    ga->addWidget(GroupBoxAdressesControlees, 0, 1);

    GroupBoxadresseostranenet = new TKorSkinCheckBoxGroupBox(TabSheetTouteConnexion);
    auto* gf = new QVBoxLayout(GroupBoxadresseostranenet);
    gf->setContentsMargins(4, 4, 4, 4);
    LabelautoriserOstranenet = Libelle(GroupBoxadresseostranenet);
    gf->addWidget(LabelautoriserOstranenet);
    SorvStringListSaisissezIPPosteNet = nouvelleListe(GroupBoxadresseostranenet, AdresseServeurHttp);
    gf->addWidget(SorvStringListSaisissezIPPosteNet);
    CheckBoxOstraneNetInterdireClient = new TKorSkinCheckBox(GroupBoxadresseostranenet);
    gf->addWidget(CheckBoxOstraneNetInterdireClient);
    LabelautoriserRelais = Libelle(GroupBoxadresseostranenet);
    gf->addWidget(LabelautoriserRelais);
    SorvStringListSaisissezIPPosteRelais = nouvelleListe(GroupBoxadresseostranenet, AdresseRelais);
    gf->addWidget(SorvStringListSaisissezIPPosteRelais);
    CheckBoxRelaisInterdireClient = new TKorSkinCheckBox(GroupBoxadresseostranenet);
    gf->addWidget(CheckBoxRelaisInterdireClient);
    ga->addWidget(GroupBoxadresseostranenet, 0, 2);
    for (int c = 0; c < 3; ++c)
        ga->setColumnStretch(c, 1);

    PanelVoirLesConnexions = new QWidget(TabSheetVoirLesConnexions);
    auto* gv = new QVBoxLayout(TabSheetVoirLesConnexions);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->addWidget(PanelVoirLesConnexions);

    // valueChanged fires for changes made by code too, not just by the user. While FSurChangement
    // is empty, such a change restyles the captions without saving.
    QObject::connect(TrackBarNiveauSecurite, &QSlider::valueChanged, this, [this] { ChangerLeNiveauDeSecurite(); });
    GroupBoxadresseostranenet->OnCBClick = [this](QObject*) { SurCheckBoxClick(); };
    for (TKorCustomCBRB* c : std::initializer_list<TKorCustomCBRB*>{CheckBoxOstraneNetInterdireClient, CheckBoxRelaisInterdireClient,
                                                                   RadioButtonadresseinterdiction, RadioButtonadresseautorisation})
        c->OnClick = [this](QObject*) { SurModificationCheckBox(); };
    PageControlSecurite->OnChange = [this](int) { PageControlSecuriteChange(); };

    // Needs the widgets built above, and must come before the heights are frozen below, because it
    // sets the captions and the minimum sizes of the boxes.
    InitialiserTextesSecurite();
    // The boxes keep the height they size themselves to; the lists take
    // what is left.
    for (TKorCustomCBRB* c : std::initializer_list<TKorCustomCBRB*>{CheckBoxOstraneNetInterdireClient, CheckBoxRelaisInterdireClient,
                                                                   RadioButtonadresseinterdiction, RadioButtonadresseautorisation})
        c->setFixedHeight(c->height());
    for (QLabel* l : {LabelautoriserOstranenet, LabelautoriserRelais})
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    FSurveillance = new TFichePanneauControleSecuriteClientServeur(PanelVoirLesConnexions);
    auto* ds = new QVBoxLayout(PanelVoirLesConnexions);
    ds->setContentsMargins(0, 0, 0, 0);
    ds->addWidget(FSurveillance);
    // Lets the monitoring panel ask for fresh text without knowing where the page gets it.
    FSurveillance->RequeteRafraichissement = [this] { RafraichirSurveillance(); };

    // Must be set before ChargerSecurite, which asks it whether to lock the page. An empty
    // function counts as an inactive server and would leave the page editable. It is a member, so
    // another test of the server's state can replace it.
    ServeurActif = [] {
        const IPtr<IServeur> serveur = GetServeur();
        return serveur && serveur->EstActif();
    };
    try {
        ChargerSecurite();
    } catch (const std::exception&) {
        // A damaged stored level: the page shows what it could read.
    }
    SorvPanelTitre->SetIdentifiantAide(FEstRelais ? QStringLiteral("MFicheParametreSecuriteRelais")
                                                  : QStringLiteral("MFicheParametresSecurite"));
    SorvPanelTitre->SetBoutonAide(true);
}

// The callback keeps a pointer to the page. It is dropped before the child widgets are destroyed,
// so that a late change notification cannot save from a page half torn down.
TFicheParametreSecuriteClientServeur::~TFicheParametreSecuriteClientServeur() { FSurChangement = nullptr; }

// Puts the page in its default state: no rules, level 3, management by interdiction. Run it only
// while FSurChangement is empty, as in the constructor; otherwise ChangerLeNiveauDeSecurite would
// end in a save of the emptied rules.
void TFicheParametreSecuriteClientServeur::InitialiserTextesSecurite()
{
    FParametres.Regles.Vider();
    SorvPanelTitre->SetCaption(QStringLiteral(" ") + STitre);
    GroupBoxNiveauSecurite->SetCaption(QStringLiteral("Contrôle des adresses IP non privilégiées"));
    SorvPanelTexteNiveauDesactive->setText(QStringLiteral("Désactivé"));
    SorvPanelTexteNiveauFaible->setText(QStringLiteral("Faible"));
    SorvPanelTexteNiveauMoyen->setText(QStringLiteral("Moyen"));
    SorvPanelTexteNiveauEleve->setText(QStringLiteral("Élevé"));
    TabSheetTouteConnexion->SetCaption(QStringLiteral("Gestion des adresses"));
    CheckBoxOstraneNetInterdireClient->SetCaption(SInterdireClient);
    CheckBoxRelaisInterdireClient->SetCaption(SInterdireClient);
    TabSheetVoirLesConnexions->SetCaption(QStringLiteral("Voir les connexions"));
    GroupBoxPrivilegiees->SetCaption(QStringLiteral("Privilégier des adresses"));
    GroupBoxadresseostranenet->SetCaption(QStringLiteral("Filtrage des applications"));
    LabelautoriserOstranenet->setText(QStringLiteral("Connecter Ostrane.net uniquement depuis :"));
    LabelautoriserRelais->setText(QStringLiteral("Connecter le relais Ostrane uniquement :"));
    RadioButtonadresseautorisation->SetCaption(QStringLiteral("Gérer les adresses par autorisation"));
    RadioButtonadresseinterdiction->SetCaption(QStringLiteral("Gérer les adresses par interdiction"));
    GroupBoxAdressesControlees->SetCaption(QStringLiteral("Adresses contrôlées"));
    // Laid out by their caption's width (the layouts ask no size of them).
    for (TKorCustomCBRB* c : std::initializer_list<TKorCustomCBRB*>{CheckBoxOstraneNetInterdireClient, CheckBoxRelaisInterdireClient,
                                                                   RadioButtonadresseinterdiction, RadioButtonadresseautorisation})
        c->setMinimumSize(c->fontMetrics().horizontalAdvance(c->Caption()) + 24, 18);
    // The relay's own page has no use for these three; they stay built, so the code that reads or
    // fills them needs no special case.
    LabelautoriserRelais->setVisible(!FEstRelais);
    SorvStringListSaisissezIPPosteRelais->setVisible(!FEstRelais);
    CheckBoxRelaisInterdireClient->setVisible(!FEstRelais);
    {
        // With the signal blocked, the explicit call below is the one update of the captions,
        // whether or not the slider already stood at 3.
        const QSignalBlocker bloque(TrackBarNiveauSecurite);
        TrackBarNiveauSecurite->setValue(3);
    }
    ChangerLeNiveauDeSecurite();
    RadioButtonadresseinterdiction->SetChecked(true);
    // Comes before ConstruireListes, because it sets the kind by which the middle list counts its
    // rows.
    ActualiserActivation();
    ConstruireListes();
}

// Gives the list its two columns, start and end of a range. The drawing callbacks take their text
// from FParametres.Regles at paint time, so the list stores no addresses. Called once for each
// list, since rebuilding the columns would disturb an entry in progress.
void TFicheParametreSecuriteClientServeur::CreerColonnes(TKorSkinListe* AListe)
{
    AListe->ViderColonnes(false);
    for (const QString& nom : {ColIp1, ColIp2}) {
        // Stays empty for the second column: only the start of the range needs showing while its
        // end is being typed.
        TSorvDrawCellProcObj creation;
        if (nom == ColIp1)
            creation = [this, AListe](TSorvStringList*, int, int, QRect& r, TListSorvDrawState) {
                DessinerCreationAdresse(AListe, r);
            };
        AListe->AjouterColonne(
            nom, 100,
            TSorvDrawCellProcObj([this, AListe, nom](TSorvStringList*, int, int row, QRect& r, TListSorvDrawState) {
                DessinerTitreAdresse(AListe, nom, row, r);
            }),
            creation,
            TSorvDrawCellProcObj([this, AListe, nom](TSorvStringList*, int, int, QRect& r, TListSorvDrawState) {
                DessinerAdresse(AListe, nom, r);
            }),
            TSorvEditCellProcObj(
                [this, AListe](TSorvStringList*, int c, int row, TypeToucheDeValidation& t, bool& suite) {
                    SaisirAdresse(AListe, c, row, t, suite);
                }));
    }
}

std::vector<TKorSkinListe*> TFicheParametreSecuriteClientServeur::Listes() const
{
    return {SorvStringListAdressesPrivilegieesClient, SorvStringListAdresseInterditeCLient,
            SorvStringListSaisissezIPPosteNet, SorvStringListSaisissezIPPosteRelais};
}

// A null list, or one without the property, gives 0.
uint32_t TFicheParametreSecuriteClientServeur::GenreListe(const TKorSkinListe* AListe) const
{
    return AListe ? AListe->property("Tag").toUInt() : 0;
}

// Blue for privileged, red for forbidden, green for controlled. The two application lists fall to
// the default case: green while the filtering is ticked, grey when it is not and their rules are
// shown but inactive.
QColor TFicheParametreSecuriteClientServeur::CouleurListe(const TKorSkinListe* AListe) const
{
    switch (GenreListe(AListe)) {
    case AdressePrivilegiee: return QColor(0, 0, 255);
    case AdresseInderdite: return QColor(255, 0, 0);
    case AdresseControlee: return QColor(0, 128, 0);
    default: return GroupBoxadresseostranenet->CBChecked() ? QColor(0, 128, 0) : QColor(128, 128, 128);
    }
}

// The single way to a save. It does nothing while FSurChangement is empty, which is how loading
// and construction can call the same methods as the user's edits.
void TFicheParametreSecuriteClientServeur::Changement()
{
    if (FSurChangement)
        FSurChangement();
}

// Reloads the stored settings, dropping an address entry half done. On a failure the page has
// already shown what was read and has its save callback back by the time the message appears.
void TFicheParametreSecuriteClientServeur::Actualiser()
{
    try {
        ChargerSecurite();
    } catch (const Exception& e) {
        AfficherMessageSimple(true, e.Message(), QString(), GMS_Erreur, BMS_OK);
    }
}

void TFicheParametreSecuriteClientServeur::ChargerSecurite()
{
    // Filling the widgets triggers their change handlers; with the callback still set, a partly
    // loaded page would overwrite the stored settings.
    FSurChangement = nullptr;
    // Runs on a normal return and on an exception alike, so a failed load cannot leave the page
    // without its save callback or with a stale lock. AppliquerTexte has finished showing its
    // values by then, so they are not saved back.
    struct Fin {
        TFicheParametreSecuriteClientServeur* Page;
        ~Fin()
        {
            Page->FSurChangement = [p = Page] { p->EnregistrerTexte(); };
            // An active server locks the page; a missing ServeurActif counts as inactive.
            Page->AutoriserModification(!(Page->ServeurActif && Page->ServeurActif()));
            // On a locked page this does not reopen the filter lists: their group box is disabled,
            // and Qt keeps a child disabled as long as its parent is.
            Page->ActualiserActivation();
        }
    } fin{this};
    // Without FSecurite an empty text is applied.
    AppliquerTexte(FSecurite ? FSecurite->GetTousParametres() : QString());
}

void TFicheParametreSecuriteClientServeur::AppliquerTexte(const QString& ATexte)
{
    // Level, mode and filtering start from what the page shows, so a value the parsing does not
    // set stays as it was. The rules and the two client interdictions start from the structure's
    // defaults instead.
    TypeParametresSecuritePage lus;
    lus.Niveau = TrackBarNiveauSecurite->value();
    lus.GererParInterdiction = RadioButtonadresseinterdiction->Checked();
    lus.FiltrageDesApplications = GroupBoxadresseostranenet->CBChecked();
    // Shows the values from a destructor so that a parse which throws midway still leaves the page
    // displaying what it had read, with widgets and rules in agreement.
    struct Montrer {
        TFicheParametreSecuriteClientServeur* Page;
        TypeParametresSecuritePage& Lus;
        ~Montrer()
        {
            // The rules go first because ConstruireListes counts them at the end.
            Page->FParametres.Regles = Lus.Regles;
            Page->CheckBoxOstraneNetInterdireClient->SetChecked(Lus.InterdireClientServeurHttp);
            Page->CheckBoxRelaisInterdireClient->SetChecked(Lus.InterdireClientRelais);
            Page->GroupBoxadresseostranenet->SetCBChecked(Lus.FiltrageDesApplications);
            (Lus.GererParInterdiction ? Page->RadioButtonadresseinterdiction : Page->RadioButtonadresseautorisation)
                ->SetChecked(true);
            // This emits valueChanged only if the level differs from the slider's; the direct call
            // that follows also covers an unchanged level.
            Page->TrackBarNiveauSecurite->setValue(Lus.Niveau);
            Page->ChangerLeNiveauDeSecurite();
            // The radio buttons are set by now, so the middle list gets its kind before its rows
            // are counted.
            Page->ActualiserActivation();
            Page->ConstruireListes();
        }
    } montrer{this, lus};
    // The qualifier is required: inside the class the plain name finds this member, which hides
    // the free function. ConstruireTexte below needs it for the same reason.
    sorv::AppliquerTexte(ATexte, lus);
}

// Takes the rules from FParametres and the rest from the widgets, which are the reference for
// those values. A new setting must be added here and in AppliquerTexte, or it is lost at the next
// save.
QString TFicheParametreSecuriteClientServeur::ConstruireTexte() const
{
    TypeParametresSecuritePage p;
    p.Niveau = TrackBarNiveauSecurite->value();
    p.GererParInterdiction = RadioButtonadresseinterdiction->Checked();
    p.FiltrageDesApplications = GroupBoxadresseostranenet->CBChecked();
    p.InterdireClientServeurHttp = CheckBoxOstraneNetInterdireClient->Checked();
    p.InterdireClientRelais = CheckBoxRelaisInterdireClient->Checked();
    p.Regles = FParametres.Regles;
    return sorv::ConstruireTexte(p);
}

// Stores the complete text at each change, not just the setting that moved. Without FSecurite the
// edit stays in the page.
void TFicheParametreSecuriteClientServeur::EnregistrerTexte()
{
    if (FSecurite)
        FSecurite->SetTousParametres(ConstruireTexte());
}

// Centres each caption under its tick. With the slider at x = 18, a tick centred at 50 inside it
// and a caption 40 wide, the centre is 68 and the caption starts at 48.
void TFicheParametreSecuriteClientServeur::PlacerLegendesNiveaux()
{
    QLabel* legendes[] = {SorvPanelTexteNiveauDesactive, SorvPanelTexteNiveauFaible, SorvPanelTexteNiveauMoyen,
                          SorvPanelTexteNiveauEleve};
    for (int i = 0; i < 4; ++i) {
        QLabel* l = legendes[i];
        // The width must match the current text and weight before it is halved below.
        l->adjustSize();
        const int centre = TrackBarNiveauSecurite->x() + TrackBarNiveauSecurite->CentreGraduation(i + 1);
        l->move(centre - l->width() / 2, TrackBarNiveauSecurite->height() + 2);
    }
}

// Brings the captions and descriptive texts in line with the slider, then reports the change. Code
// that moves the slider may call it again directly: apart from a possible save, the result is the
// same.
void TFicheParametreSecuriteClientServeur::ChangerLeNiveauDeSecurite()
{
    const int niveau = TrackBarNiveauSecurite->value();
    QLabel* legendes[] = {SorvPanelTexteNiveauDesactive, SorvPanelTexteNiveauFaible, SorvPanelTexteNiveauMoyen,
                          SorvPanelTexteNiveauEleve};
    for (int i = 0; i < 4; ++i) {
        // Red marks the first caption only when protection is off. At level 1 it is bold red; at
        // level 3 the third caption is bold black and the other three are plain black.
        const QColor couleur = (i == 0 && niveau == 1) ? QColor(255, 0, 0) : QColor(Qt::black);
        Style(legendes[i], i + 1 == niveau, couleur);
    }
    // The current level's caption is bold, so wider.
    PlacerLegendesNiveaux();
    const TypeTextesNiveau t = TextesNiveau(niveau);
    LabelTitreTexteNiveauSecurite->setText(t.Titre);
    Style(LabelTitreTexteNiveauSecurite, true);
    LabelProtectionDesIdentifiants->setText(QStringLiteral("- ") + t.Identifiants);
    LabeljournalisationSaturation->setText(QStringLiteral("- ") + t.Journal);
    LabelLimitationDuNombreDeTentative->setText(QStringLiteral("- ") + t.Limitation);
    Changement();
}

// Saving first is harmless: the text is built from the widgets and the rules, neither of which the
// two refreshes below alter.
void TFicheParametreSecuriteClientServeur::SurChangement()
{
    Changement();
    ActualiserActivation();
    ConstruireListes();
}

// Applies what the filtering box and the radio buttons imply. It neither saves nor repaints the
// lists; after a change of mode ConstruireListes must follow so that the row counts match the new
// kind.
void TFicheParametreSecuriteClientServeur::ActualiserActivation()
{
    const bool filtrage = GroupBoxadresseostranenet->CBChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{SorvStringListSaisissezIPPosteNet, SorvStringListSaisissezIPPosteRelais,
                                                       CheckBoxOstraneNetInterdireClient, CheckBoxRelaisInterdireClient,
                                                       LabelautoriserOstranenet, LabelautoriserRelais})
        w->setEnabled(filtrage);
    // Changing the mode converts no rule. Forbidden and controlled addresses stay side by side in
    // FParametres.Regles, and the middle list shows one kind or the other.
    SorvStringListAdresseInterditeCLient->setProperty(
        "Tag", RadioButtonadresseinterdiction->Checked() ? AdresseInderdite
                                                         : AdresseControlee);
}

// Locks or unlocks the editing controls. The page control and the monitoring panel are left out of
// the list, so the tabs can still be switched while the server runs.
void TFicheParametreSecuriteClientServeur::AutoriserModification(bool AValeur)
{
    ActualiserActivation();
    for (QWidget* w : std::initializer_list<QWidget*>{
             TrackBarNiveauSecurite, CheckBoxOstraneNetInterdireClient, CheckBoxRelaisInterdireClient,
             SorvStringListAdressesPrivilegieesClient, SorvStringListAdresseInterditeCLient,
             SorvStringListSaisissezIPPosteNet, SorvStringListSaisissezIPPosteRelais, RadioButtonadresseinterdiction,
             RadioButtonadresseautorisation, GroupBoxadresseostranenet, GroupBoxNiveauSecurite, GroupBoxPrivilegiees,
             GroupBoxAdressesControlees, SorvPanelTexteNiveauDesactive, SorvPanelTexteNiveauFaible,
             SorvPanelTexteNiveauMoyen, SorvPanelTexteNiveauEleve, LabelTitreTexteNiveauSecurite,
             LabelProtectionDesIdentifiants, LabeljournalisationSaturation, LabelLimitationDuNombreDeTentative})
        w->setEnabled(AValeur);
    // The server lists follow the filtering again inside an enabled page.
    if (AValeur)
        ActualiserActivation();
}

// Counts the rules of one kind, which is also the number of rule rows in the list of that kind.
int TFicheParametreSecuriteClientServeur::NombreAdresses(uint32_t AGenre) const
{
    return int(FParametres.Regles.ReglesAffichees(AGenre).size());
}

// Call it after a change to the rules or to a list's kind. It passes on the row counts and asks
// for a repaint; the drawing callbacks then read the rules again.
void TFicheParametreSecuriteClientServeur::ConstruireListes()
{
    // The start of a range waiting for its end is given up.
    FPremiereAdresse.clear();
    for (TKorSkinListe* l : Listes()) {
        // Columns are built once: an entry may be running in this list.
        l->setUpdatesEnabled(false);
        l->SetNombreLignes(NombreAdresses(GenreListe(l)));
        l->setUpdatesEnabled(true);
        l->Invalidate();
    }
    SorvStringListSaisissezIPPosteRelais->setVisible(!FEstRelais);
}

// Places the list's cursor on the rule of the first row to paint and tells whether that rule
// exists. With 3 rules, row 2 gives cursor 0 and true; row 5 gives cursor 3 and false. Each list
// has its own cursor, so their paints do not interfere.
bool TFicheParametreSecuriteClientServeur::SurAccederAuPremier(TKorSkinListe* AListe, TListCoord ACellule)
{
    FCurseurs[AListe] = ACellule.Y - LignesFixes;
    return FCurseurs[AListe] >= 0 && FCurseurs[AListe] < NombreAdresses(GenreListe(AListe));
}

bool TFicheParametreSecuriteClientServeur::SurAvancer(TKorSkinListe* AListe, TListCoord ACellule)
{
    // A list not seen before starts at 0 here. If the cursor is 0 and row 4 is painted, it steps
    // to 1 and is then corrected to 2, so skipped rows do no harm.
    int& c = FCurseurs[AListe];
    ++c;
    // The row painted keeps the cursor honest.
    if (c != ACellule.Y - LignesFixes)
        c = ACellule.Y - LignesFixes;
    return c >= 0 && c < NombreAdresses(GenreListe(AListe));
}

void TFicheParametreSecuriteClientServeur::DessinerTitreAdresse(TKorSkinListe* AListe, const QString& AColonne,
                                                                int ARow, QRect& ARect)
{
    QPainter* p = AListe->CanvasDessin();
    // Nothing is drawn without a canvas, and the second fixed row gets no heading.
    if (!p || ARow != 0)
        return;
    QFont f = p->font();
    f.setBold(true);
    p->setFont(f);
    DessinerTexteCentre(p, ARect, AColonne == ColIp1 ? QStringLiteral("De") : QStringLiteral("A"), true);
}

// Paints the rule under the list's cursor, which SurAccederAuPremier and SurAvancer must have
// placed beforehand; the method itself is not told the row.
void TFicheParametreSecuriteClientServeur::DessinerAdresse(TKorSkinListe* AListe, const QString& AColonne, QRect& ARect)
{
    QPainter* p = AListe->CanvasDessin();
    const auto affichees = FParametres.Regles.ReglesAffichees(GenreListe(AListe));
    const auto it = FCurseurs.find(AListe);
    // The cursor can outlive the rules it was placed for, for instance after a deletion, so it is
    // checked against the present count before it is used as an index.
    if (!p || it == FCurseurs.end() || it->second < 0 || it->second >= int(affichees.size()))
        return;
    // Two steps are needed: the cursor is a position among the rules of this kind, and the entry
    // found there identifies the rule in the whole table.
    const auto& regle = FParametres.Regles.Regle(affichees[size_t(it->second)]);
    QFont f = p->font();
    f.setBold(true);
    p->setFont(f);
    p->setPen(CouleurListe(AListe));
    DessinerTexteCellule(p, ARect, 2, 2, AColonne == ColIp1 ? regle.IP1 : regle.IP2,
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
}

void TFicheParametreSecuriteClientServeur::DessinerCreationAdresse(TKorSkinListe* AListe, QRect& ARect)
{
    QPainter* p = AListe->CanvasDessin();
    // Without the comparison of lists, the pending address would appear in all four, since they
    // share FPremiereAdresse.
    if (!p || AListe != FListeEnCreation || FPremiereAdresse.isEmpty())
        return;
    DessinerTexteCellule(p, ARect, 2, 2, FPremiereAdresse, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
}

// Handles the entry of a range in two calls. The first column's call keeps its address in
// FPremiereAdresse and asks to go on; the second column's call joins both addresses into a rule,
// saves and ends the creation. AContinuer carries that answer back to the list.
void TFicheParametreSecuriteClientServeur::SaisirAdresse(TKorSkinListe* AListe, int ACol, int ARow,
                                                         TypeToucheDeValidation&, bool& AContinuer)
{
    // The column is recognised by its name, not its index.
    const bool premiere = AListe->Liste()->NomColParRangAffiche(ACol + 1) == ColIp1;
    // Starting in another list drops the pending address, which would otherwise become the start
    // of a range of the wrong kind.
    if (FListeEnCreation != AListe) {
        FListeEnCreation = AListe;
        FPremiereAdresse.clear();
    }
    // The second field opens with the first address, so a single address is entered by confirming
    // it unchanged, which gives a rule whose two ends are equal.
    QString texte = premiere ? QString() : FPremiereAdresse;
    if (!Saisir || !Saisir(AListe->Liste(), ACol, ARow, texte)) {
        // A cancelled entry ends the creation.
        FPremiereAdresse.clear();
        AContinuer = false;
        return;
    }
    QString normale;
    if (TIPAddress::TryParse(texte, normale)) {
        FPremiereAdresse.clear();
        AContinuer = false;
        AfficherMessageSimple(true, SAdresseInvalide, QString(), GMS_Information, BMS_OK);
        return;
    }
    if (premiere) {
        FPremiereAdresse = normale;
    } else {
        TypeEnregistrementParametreSecuriteClientServeur r;
        r.IP1 = FPremiereAdresse;
        r.IP2 = normale;
        // The kind is read at this moment, so a rule typed in the middle list follows the mode
        // then selected.
        r.TypeAdresse = GenreListe(AListe);
        r.Interdiction = Aucune;
        FParametres.Regles.Ajouter(r);
        FPremiereAdresse.clear();
        // The rule is already in the table, so both the new row count and the saved text include
        // it.
        ConstruireListes();
        Changement();
    }
    // True only after the first column: the second one has just cleared the pending address.
    AContinuer = !FPremiereAdresse.isEmpty();
}

// The false answer stops the list from opening another creation row by itself.
bool TFicheParametreSecuriteClientServeur::SurCreation(TKorSkinListe*)
{
    // Rules are made only by the address entry.
    Changement();
    return false;
}

// Deletes one rule, the first of the selected rows, even if several are selected.
void TFicheParametreSecuriteClientServeur::SurSuppression(TKorSkinListe* AListe)
{
    if (AListe->GetNombreLignesSelectionnees() < 1)
        return;
    // Selected rows are numbered from 1 and displayed positions from 0: row 3 becomes position 2
    // among the rules of this kind.
    const int position = int(AListe->GetLigneSelectionnee(1)) - 1;
    // When nothing was removed, the selection stays and nothing is saved.
    if (!FParametres.Regles.SupprimerAffichee(GenreListe(AListe), position))
        return;
    // The rows below move up by one; a selection left in place would point at the next rule, and a
    // second deletion would remove it.
    AListe->ViderSelection();
    ConstruireListes();
    Changement();
}

// The level box lies above the tabs and does not disappear with the first one, so it is hidden and
// shown here, together with the help button.
void TFicheParametreSecuriteClientServeur::PageControlSecuriteChange()
{
    if (PageControlSecurite->ActivePage() == TabSheetVoirLesConnexions) {
        GroupBoxNiveauSecurite->hide();
        SorvPanelTitre->SetBoutonAide(false);
        AfficherSurveillance();
    } else {
        SorvPanelTitre->SetBoutonAide(true);
        GroupBoxNiveauSecurite->show();
    }
    // Recomputes the layout at once, so the tabs take or give back the level box's height without
    // waiting for a later event.
    layout()->activate();
}

// Gives the panel the level shown on the slider before the text. RafraichirSurveillance sends the
// text alone, so refreshes keep the level handed over when the tab was opened.
void TFicheParametreSecuriteClientServeur::AfficherSurveillance()
{
    FSurveillance->NiveauSecurite = TrackBarNiveauSecurite->value();
    FSurveillance->LireTexteSurveillance(GetTexteSurveillance());
}

void TFicheParametreSecuriteClientServeur::RafraichirSurveillance()
{
    FSurveillance->LireTexteSurveillance(GetTexteSurveillance());
}

// Without FSecurite the panel receives an empty text.
QString TFicheParametreSecuriteClientServeur::GetTexteSurveillance() const
{
    return FSecurite ? FSecurite->GetEtatSurveillance() : QString();
}

} // namespace sorv
