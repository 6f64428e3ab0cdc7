/*
 * Shows two server lists, those found by discovery and those stored in the settings, and connects
 * to, or makes a shortcut for, the one row chosen across both. The link supplies ports, discovered
 * servers and transports, and the settings table supplies stored servers. The lists are rebuilt
 * from these sources, and AppliquerEtats then recomputes the buttons and tells the owner through
 * SurConnexionPossible. Cell entries go through the Editer methods, which store through
 * CreerServeurDirect or ModifierServeurDirect. Neither the link nor the settings belong to the
 * frame, and the link must still exist when the frame is destroyed.
 */
#include "relay/windows/connection/FrameParamConnexionDansEtab.h"

#include "core/services/MessageSimple.h"
#include "relay/settings/Raccourci.h"
#include "relay/settings/StockageParametresConnexionClient.h"
#include "relay/windows/connection/LienEcranClient.h"
#include "relay/windows/pages/VclSaisiePort.h"
#include "ui/buttons/SkinButton.h"
#include "ui/dialogs/LogiqueDialogues.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/Saisies.h"

#include "ui/lists/TexteCellule.h"
#include "ui/skinlist/SkinListe.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace sorv {

namespace {

constexpr uint8_t GenreErreur = 3;
constexpr uint8_t BoutonOk = 8;
// Applied twice: as the limit given to the in-place entry, and again by left() before storing, so
// text that reaches CreerServeurDirect by another way is cut as well.
constexpr int LongueurAdresseMax = 122;
constexpr int LongueurDesignationMax = 50;
// The discovery list's columns, then the direct list's.
const QString ColPoste = QStringLiteral("Poste");
const QString ColBase = QStringLiteral("NomBase");
// Disposer finds this column by name to stretch it, so the constant must stay the name passed to
// AjouterColonne. The same holds for ColDesignation, and for ColPort in SaisirPortServeurDirect.
const QString ColVersion = QStringLiteral("Version");
const QString ColAdresse = QStringLiteral("Adresse");
const QString ColPort = QStringLiteral("PortTCP");
const QString ColDesignation = QStringLiteral("Designation");
const QString SNouveau = QStringLiteral("Nouveau");
const QString SNouveauLong = QStringLiteral("Saisie d'un nouveau serveur Sorv");

const QString SAucunServeur = QStringLiteral("Aucun serveur sélectionné!");
const QString SAucunServeurRaccourci = QStringLiteral("Aucun serveur sélectionné !");
// One text for two causes: ModifierServeurDirect shows it both for an invalid value and for a
// record the table refuses.
const QString SModificationRefusee =
    QStringLiteral("L'adresse IP saisie est soit invalide, soit déjà dans la liste pour un même port TCP !");
const QString SDoublon = QStringLiteral("Cette adresse IP et ce port TCP sont déjà présents dans la liste ! ");
const QString STitreSuspendu = QStringLiteral("Accès à la base suspendu !");
const QString STexteSuspendu =
    QStringLiteral("Vous avez dépassé le nombre de mauvaises identifications autorisées. Votre accès à la base "
                   "est momentanément suspendu.") +
    QStringLiteral("\r\n") + QStringLiteral("Veuillez patienter avant de vous reconnecter.");

void Message(const QString& ATexte)
{
    AfficherMessageSimple(true, ATexte, QString(), GenreErreur, BoutonOk);
}

// A port the port entry accepts (number in range or service name).
bool PortCorrect(const QString& APort)
{
    int64_t port = 0;
    // The number ClasserPort puts in port is dropped; only the class counts here. Empty text is
    // refused before it is classified.
    return !APort.isEmpty() && ClasseAcceptee(ClasserPort(APort, 1, port));
}

TKorbsSkinButton* Bouton(const QString& ACaption, QWidget* AParent)
{
    auto* b = new TKorbsSkinButton(AParent);
    b->SetCaption(ACaption);
    // The width follows the caption: a text 100 pixels wide gives a button of 124. The size is
    // fixed, so the layout cannot stretch or squeeze it.
    b->setFixedSize(b->fontMetrics().horizontalAdvance(ACaption) + 24, 25);
    return b;
}

// Initial value of Saisir, through which EditerAdresse and EditerDesignation open their entry.
// Another function put there must also return false for a cancelled entry and leave the typed text
// in ATexte.
bool SaisieParDefaut(TSorvStringList* AListe, int ACol, int ARow, QString& ATexte, int ALongueurMax)
{
    return SaisirDansCellule(AListe, ACol, ARow, ATexte, ALongueurMax);
}

// Settings common to both lists. No columns are laid here: CreerListes lays those of the discovery
// list and ColonnesDirectes those of the direct one.
TKorSkinListe* NouvelleListe(QWidget* AParent)
{
    auto* l = new TKorSkinListe(AParent);
    TSorvStringList* i = l->Liste();
    i->SetFixedCols(0);
    i->SetDefaultRowHeight(18);
    l->SetScrollBars(TScrollStyle::ssVertical);
    l->setMinimumHeight(80);
    return l;
}

} // namespace

// Builds the widgets first, then the lists' handlers and columns, and only then hooks onto the
// link, because the link's handler rebuilds a list that must already exist. Both pointers may be
// null: the frame then shows empty lists and allows no connection.
TFrameParamConnexionDansEtab::TFrameParamConnexionDansEtab(TLienEcranClient* ALien,
                                                           IStockageParametresConnexionClient* AStockage,
                                                           QWidget* AParent)
    : QWidget(AParent), Saisir(&SaisieParDefaut), FLien(ALien), FStockage(AStockage)
{
    auto* couche = new QVBoxLayout(this);
    couche->setContentsMargins(0, 5, 0, 0);
    FPanelPrincipal = new QWidget(this);
    couche->addWidget(FPanelPrincipal);
    auto* principal = new QVBoxLayout(FPanelPrincipal);
    principal->setContentsMargins(0, 0, 0, 0);

    auto* ligneTitre = new QHBoxLayout;
    FTitreDecouverte = new QLabel(QStringLiteral("Serveurs du réseau accessibles au n° de port"), FPanelPrincipal);
    QFont gras = FTitreDecouverte->font();
    gras.setBold(true);
    FTitreDecouverte->setFont(gras);
    FPanelSaisiePortDEnvoiUDP = new TKorbsSkinPanelEdit(FPanelPrincipal);
    FPanelSaisiePortDEnvoiUDP->setFixedSize(63, 21);
    FTextePortUdp = new QLabel(FPanelSaisiePortDEnvoiUDP);
    FTextePortUdp->setTextFormat(Qt::PlainText);
    FTextePortUdp->setFont(gras);
    FTextePortUdp->setGeometry(4, 2, 55, 17);
    // The label covers most of the panel. Without this attribute it would take the clicks itself
    // and the event filter on the panel would miss them.
    FTextePortUdp->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = FTextePortUdp->palette();
    // Seen when the settings may not be changed, or when callback mode disables the whole main
    // panel.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    FTextePortUdp->setPalette(pal);
    FPanelSaisiePortDEnvoiUDP->setFrameShape(QFrame::Box);
    FPanelSaisiePortDEnvoiUDP->installEventFilter(this);
    FBtnDefaut = Bouton(QStringLiteral("Réinitialiser le port UDP"), FPanelPrincipal);
    FBtnDefaut->OnClick = [this](QObject*) { BtnDefautClick(); };
    ligneTitre->addWidget(FTitreDecouverte);
    ligneTitre->addWidget(FPanelSaisiePortDEnvoiUDP);
    ligneTitre->addStretch();
    ligneTitre->addWidget(FBtnDefaut);
    ligneTitre->addSpacing(20);
    principal->addLayout(ligneTitre);
    FListeConnexions = NouvelleListe(FPanelPrincipal);
    FListeConnexions->setObjectName(QStringLiteral("ListeConnexions"));
    principal->addWidget(FListeConnexions, 1);

    FTitreDirecte =
        new QLabel(QStringLiteral("Serveurs accessibles par adresse IP ou nom de domaine"), FPanelPrincipal);
    FTitreDirecte->setFont(gras);
    principal->addWidget(FTitreDirecte);
    FListeConnexionsDirectes = NouvelleListe(FPanelPrincipal);
    FListeConnexionsDirectes->setObjectName(QStringLiteral("ListeConnexionsDirectes"));
    principal->addWidget(FListeConnexionsDirectes, 1);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(EcartBoutonsSkin);
    boutons->addStretch();
    FBtnCreerRaccourci = Bouton(QStringLiteral("Créer un raccourci"), FPanelPrincipal);
    FBtnConnexion = Bouton(QStringLiteral("Se connecter"), FPanelPrincipal);
    boutons->addWidget(FBtnCreerRaccourci);
    boutons->addWidget(FBtnConnexion);
    principal->addLayout(boutons);
    FBtnConnexion->OnClick = [this](QObject*) { Connecter(); };
    FBtnCreerRaccourci->OnClick = [this](QObject*) { BtnCreerRaccourciClick(); };

    CreerListes();
    // The handler captures this, so the destructor has to clear it. It applies the button states
    // after the rebuild because the chosen server may have gone from the list.
    if (FLien)
        FLien->SurChangementServeurs = [this] { ConstruireListeDecouverte(); AppliquerEtats(); };
    ActualiserSurChangementActivation();
    Actualiser();
}

TFrameParamConnexionDansEtab::~TFrameParamConnexionDansEtab()
{
    // The handler points into this frame; left in place, the next change of servers would call a
    // destroyed object.
    if (FLien)
        FLien->SurChangementServeurs = nullptr;
    // With the frame gone no row is chosen any more, so whoever mirrors the connection state is
    // told to switch it off.
    if (SurConnexionPossible)
        SurConnexionPossible(false);
}

// Lays the discovery columns once for the frame's life. The direct list gets only its handlers
// here, since its columns are laid again by ColonnesDirectes each time the rights are refreshed.
void TFrameParamConnexionDansEtab::CreerListes()
{
    // Discovery: read-only; a double click on a row connects to it (the
    // columns' edit procedure).
    TSorvStringList* d = FListeConnexions->Liste();
    d->SetSorvOptions(Opt(TSorvOption::AvecModification));
    d->Editable = true;
    struct TTitre {
        const QString* Nom;
        const char* Texte;
        int Largeur;
    };
    const TTitre decouverte[] = {{&ColPoste, "Poste", 162}, {&ColBase, "Nom de la base", 425},
                                 {&ColVersion, "Version", 150}};
    // The drawing procedures outlive this loop and the local table, so they capture titre and c by
    // value.
    for (int c = 0; c < 3; ++c) {
        const QString titre = QString::fromUtf8(decouverte[c].Texte);
        d->AjouterColonne(
            *decouverte[c].Nom, decouverte[c].Largeur,
            TSorvDrawCellProcObj([this, titre](TSorvStringList* l, int, int, QRect& r, TListSorvDrawState) {
                DessinerTitre(l, titre, r);
            }),
            {},
            TSorvDrawCellProcObj([this, c](TSorvStringList* l, int, int row, QRect& r, TListSorvDrawState) {
                DessinerCellule(l, CelluleDecouverte(l->LigneDonnee(row) - 1, c), r);
            }),
            TSorvEditCellProcObj([this](TSorvStringList*, int, int, TypeToucheDeValidation&, bool& suite) {
                // A double click here starts a connection and enters nothing, so the list must not
                // go on to edit another cell.
                suite = false;
                Connecter();
            }));
    }
    FListeConnexions->SurSelection = [this](TKorSkinListe* l) { SurSelection(l); };
    FListeConnexions->OnMouseMove = [this](TKorSkinListe* l, QMouseEvent* e) {
        CurseurSurCellule(l, e->position().toPoint());
    };

    // Direct: the columns are laid by ColonnesDirectes (creation row or not).
    FListeConnexionsDirectes->SurSelection = [this](TKorSkinListe* l) { SurSelection(l); };
    FListeConnexionsDirectes->OnMouseMove = [this](TKorSkinListe* l, QMouseEvent* e) {
        CurseurSurCellule(l, e->position().toPoint());
    };
    FListeConnexionsDirectes->SurRequeteSuppression = [this](TKorSkinListe*, TListCoord c) {
        // Refuses the deletion without the right to change settings, and on a row that holds no
        // stored server, where NumeroDirect gives 0.
        return FDirecteModifiable && NumeroDirect(LigneDirecte(c.Y)) != 0;
    };
    FListeConnexionsDirectes->SurSuppression = [this](TKorSkinListe* l) {
        if (l->GetNombreLignesSelectionnees() == 1)
            SupprimerServeurDirect(int(l->GetLigneSelectionnee(1)) - 1);
    };
    FListeConnexionsDirectes->SurAccederHint = [this](QObject*, int, int ALigne, QString&, int&) {
        // The hint is the server's designation. SurAutoriserHint below asks the same method, so an
        // empty designation shows no hint at all.
        return HintServeurDirect(ALigne - 1);
    };
    FListeConnexionsDirectes->SurAutoriserHint = [this](TKorSkinListe*, int ALigne, const QString&) {
        return !HintServeurDirect(ALigne - 1).isEmpty();
    };
    // Nothing is left to store at this point: the entry of the last column, EditerDesignation, has
    // already called CreerServeurDirect.
    FListeConnexionsDirectes->SurTerminerCreation() = [](TSorvStringList*) { return false; };
    FListeConnexionsDirectes->SurContinuerEdition() = [this](TSorvStringList* l, TListCoord c,
                                                             TypeToucheDeValidation t, TListCoord& offset) {
        const bool creation = l->EstLigneCreation(c.Y);
        // The default move is computed first and replaced only after a refused creation, so
        // ordinary entries keep the list's usual order.
        offset = TSorvStringList::ContinuationParDefaut(creation, t);
        // Refused by the table: the creation starts again at the address.
        if (creation && FRetourAdresse) {
            // Cleared on use, so that one refusal causes one return and the next validation moves
            // on normally.
            FRetourAdresse = false;
            // Steps back from the last column of the creation order to the first: with three
            // columns, 1 - 3 = -2, from the designation to the address. The cast keeps the
            // subtraction signed; size() is unsigned and could not give -2.
            offset = {1 - int32_t(l->OrdreEditionCreation().size()), 0};
        }
    };
    ColonnesDirectes();
}

// Removes the direct list's columns and lays them again for the current right to change settings.
// Either the list has a creation row and cell entries, or it is read-only with its title row
// alone.
void TFrameParamConnexionDansEtab::ColonnesDirectes()
{
    TSorvStringList* l = FListeConnexionsDirectes->Liste();
    // Set before the early return below, so the deletion handler follows the current right even
    // while the columns stay as they are.
    FDirecteModifiable = FStockage && FStockage->EstModifiable();
    // Never while an entry runs in this list: it would lose its columns.
    if (l->SaisieCelluleEnCours() || l->Mode() != MODE_AUCUN)
        return;
    FListeConnexionsDirectes->ViderColonnes(false);
    // What was typed belongs to the creation row just removed. This comes after the early return,
    // so a running entry keeps its pending values.
    ViderEnAttente();
    if (FDirecteModifiable) {
        // The two fixed rows are the titles (row 0) and the creation row (row 1). Three rows at
        // least leave one ordinary row below them, even when no server is stored.
        if (l->RowCount() < 3)
            l->SetRowCount(3);
        l->SetFixedRows(2);
        l->SetSorvOptions(Opt(TSorvOption::AvecCreation) | Opt(TSorvOption::AvecSuppression) |
                          Opt(TSorvOption::AvecModification));
        l->Editable = true;
        l->LibelleCreationCourt = SNouveau;
        l->LibelleCreationLong = SNouveauLong;
    } else {
        l->SetSorvOptions(0);
        l->SetFixedRows(1);
        l->Editable = false;
        l->LibelleCreationCourt.clear();
        l->LibelleCreationLong.clear();
    }
    struct TColonne {
        const QString* Nom;
        const char* Titre;
        int Largeur;
        // Each column names its own entry method, so the loop can lay all three without a switch
        // on the column.
        void (TFrameParamConnexionDansEtab::*Edition)(int, int, bool&);
    };
    const TColonne colonnes[] = {
        {&ColAdresse, "Adresse IP ou domaine", 140, &TFrameParamConnexionDansEtab::EditerAdresse},
        {&ColPort, "Port TCP", 97, &TFrameParamConnexionDansEtab::EditerPort},
        {&ColDesignation, "Désignation du serveur", 297, &TFrameParamConnexionDansEtab::EditerDesignation}};
    for (int c = 0; c < 3; ++c) {
        const QString titre = QString::fromUtf8(colonnes[c].Titre);
        const auto edition = colonnes[c].Edition;
        // Stays empty without the right to change settings, and the column then has no entry
        // procedure.
        TSorvEditCellProcObj editer;
        if (FDirecteModifiable)
            editer = [this, edition](TSorvStringList*, int col, int row, TypeToucheDeValidation&, bool& suite) {
                (this->*edition)(col, row, suite);
            };
        l->AjouterColonne(
            *colonnes[c].Nom, colonnes[c].Largeur,
            TSorvDrawCellProcObj([this, titre](TSorvStringList* li, int, int row, QRect& r, TListSorvDrawState) {
                // Only row 0 carries titles. In the modifiable layout the second fixed row is the
                // creation row, drawn by the next procedure.
                if (row == 0)
                    DessinerTitre(li, titre, r);
            }),
            TSorvDrawCellProcObj([this, c](TSorvStringList* li, int, int, QRect& r, TListSorvDrawState) {
                // Line -1 makes CelluleDirecte return the pending address and port instead of a
                // stored server.
                DessinerCellule(li, CelluleDirecte(-1, c), r);
            }),
            TSorvDrawCellProcObj([this, c](TSorvStringList* li, int, int row, QRect& r, TListSorvDrawState) {
                DessinerCellule(li, CelluleDirecte(LigneDirecte(row), c), r);
            }),
            editer);
    }
    // The columns have just gone back to their initial widths, so the last one must be stretched
    // again.
    Disposer();
}

// Reloads the content of both lists without touching their columns. The states come after the
// lists because they depend on which choices survived the rebuild.
void TFrameParamConnexionDansEtab::ActualiserSurActivation()
{
    ConstruireListeDecouverte();
    ConstruireListeDirecte();
    AppliquerEtats();
    Disposer();
}

void TFrameParamConnexionDansEtab::ActualiserSurChangementActivation()
{
    const bool modifiable = FStockage && FStockage->EstModifiable();
    FBtnDefaut->setVisible(modifiable);
    // Disabled on its own as well as through the main panel: Qt keeps a child that was disabled
    // explicitly disabled when its parent is enabled again, so leaving callback mode does not open
    // the port to a user without the right.
    FPanelSaisiePortDEnvoiUDP->setEnabled(modifiable);
    // In callback mode nothing here applies.
    FPanelPrincipal->setEnabled(!FLien || FLien->ModeDecouverte());
}

void TFrameParamConnexionDansEtab::Actualiser()
{
    // The creation row comes and goes with the right to change settings.
    ActualiserSurChangementActivation();
    // Comes before the lists are filled, since it resets fixed rows and columns on which the line
    // count is then set.
    ColonnesDirectes();
    ActualiserSurActivation();
}

void TFrameParamConnexionDansEtab::resizeEvent(QResizeEvent* AEvenement)
{
    QWidget::resizeEvent(AEvenement);
    Disposer();
}

void TFrameParamConnexionDansEtab::Disposer()
{
    // The third column of each list takes what its width leaves.
    for (TKorSkinListe* l : {FListeConnexions, FListeConnexionsDirectes}) {
        const QString nom = l == FListeConnexions ? ColVersion : ColDesignation;
        // Computed by the list itself. The width is applied only to a visible list and only above
        // 40, so a very narrow window leaves the column at its previous width rather than crushing
        // it.
        const int ideale = l->LargeurColIdealeParNom(nom);
        if (l->isVisible() && ideale > 40)
            l->SetLargeurColParNom(nom, ideale);
    }
}

void TFrameParamConnexionDansEtab::DessinerTitre(TSorvStringList* AListe, const QString& ATexte, QRect& ARect)
{
    QPainter* p = AListe->CanvasDessin();
    if (!p)
        return;
    QFont f = p->font();
    f.setBold(true);
    p->setFont(f);
    DessinerTexteCellule(p, ARect, 0, 2, ATexte, Qt::AlignHCenter | Qt::AlignTop);
}

void TFrameParamConnexionDansEtab::DessinerCellule(TSorvStringList* AListe, const TCelluleServeur& ACellule,
                                                   QRect& ARect)
{
    QPainter* p = AListe->CanvasDessin();
    if (!p)
        return;
    QFont f = p->font();
    // Set for both values, so italics left on the painter by an earlier cell do not carry over to
    // this one.
    f.setItalic(ACellule.Italique);
    p->setFont(f);
    if (ACellule.Couleur.isValid())
        p->setPen(ACellule.Couleur);
    // Names from peers and from the settings are drawn as they stand.
    DessinerTexteCellule(p, ARect, 5, 2, ACellule.Texte, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
}

void TFrameParamConnexionDansEtab::CurseurSurCellule(TKorSkinListe* AListe, QPoint APosition)
{
    TSorvStringList* l = AListe->Liste();
    // MouseToCell works from the corner of the client area, while the event counts from the
    // widget's corner. With the client area at (2, 2), a point at (10, 30) is looked up as (8,
    // 28).
    const TListCoord c = l->MouseToCell(APosition - l->ZoneClient().topLeft());
    // A hand over the data cells.
    l->SetNormalCursor(c.X >= 0 && c.Y >= l->FixedRows() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Takes a new copy of the link's servers and maps the visible ones to lines. Callers run
// AppliquerEtats afterwards, because a chosen server that no longer appears leaves nothing chosen.
void TFrameParamConnexionDansEtab::ConstruireListeDecouverte()
{
    FTextePortUdp->setText(FLien ? FLien->PortUdp() : QString());
    // The chosen server stays chosen while it still answers, wherever its
    // row goes.
    QString choisi;
    // Must run before the lists are cleared, since the chosen line only has a meaning with the old
    // indices. Address and port are copied into a string because the old vector is replaced just
    // below.
    if (const int ligne = LigneDecouverteChoisie(); ligne >= 0) {
        const TServeurPresent& s = FServeursDecouverts[size_t(FIndicesDecouverte[size_t(ligne)])];
        choisi = s.Adresse + u':' + QString::number(s.PortTcp);
    }
    FIndicesDecouverte.clear();
    FServeursDecouverts = FLien ? FLien->ServeursPresents() : std::vector<TServeurPresent>();
    // Selections are line numbers, and after the rebuild the same number may stand for another
    // server.
    FListeConnexions->ViderSelection();
    for (size_t i = 0; i < FServeursDecouverts.size(); ++i) {
        const TServeurPresent& s = FServeursDecouverts[i];
        if (!s.Visible)
            continue;
        // Maps a displayed line to the server's place in the full vector. If servers 0 and 2 are
        // visible and 1 is not, this holds {0, 2}, and the second line leads to server 2.
        FIndicesDecouverte.push_back(int(i));
        // After the push the size is the line's number counted from 1, which is what
        // SelectionnerLigne expects.
        if (!choisi.isEmpty() && s.Adresse + u':' + QString::number(s.PortTcp) == choisi)
            FListeConnexions->SelectionnerLigne(uint32_t(FIndicesDecouverte.size()));
    }
    FListeConnexions->SetNombreLignes(int(FIndicesDecouverte.size()));
    FListeConnexions->Invalidate();
}

TFrameParamConnexionDansEtab::TCelluleServeur TFrameParamConnexionDansEtab::CelluleDecouverte(int ALigne,
                                                                                              int AColonne) const
{
    TCelluleServeur c;
    // The list can ask for a row that has no server behind it; such a row gets an empty cell.
    if (ALigne < 0 || ALigne >= int(FIndicesDecouverte.size()))
        return c;
    const TServeurPresent& s = FServeursDecouverts[size_t(FIndicesDecouverte[size_t(ALigne)])];
    if (s.Fichier.isEmpty()) {
        // Answered discovery, base name not received yet.
        c.Italique = true;
        if (AColonne == 0)
            c.Texte = s.Adresse;
        else if (AColonne == 1)
            c.Texte = QStringLiteral("Serveur indéterminé ...");
        return c;
    }
    switch (AColonne) {
    case 0:
        c.Texte = QStringLiteral("%1 : %2").arg(s.NomHote).arg(s.PortTcp);
        break;
    case 1:
        c.Texte = s.Fichier;
        break;
    default:
        c.Texte = s.TitreVersion;
        // A positive comparison gives orange and a negative one red. Zero leaves the colour
        // invalid, and DessinerCellule then keeps the painter's own pen.
        if (s.ComparaisonVersion > 0)
            c.Couleur = QColor(255, 128, 0);
        else if (s.ComparaisonVersion < 0)
            c.Couleur = QColor(255, 0, 0);
        break;
    }
    return c;
}

int TFrameParamConnexionDansEtab::LigneDirecte(int ARow) const
{
    // Gives an index from 0 for a stored server. A negative result stands for no stored server,
    // and NumeroDirect answers 0 for it.
    return FListeConnexionsDirectes->Liste()->LigneDonnee(ARow) - 1;
}

uint32_t TFrameParamConnexionDansEtab::NumeroDirect(int ALigne) const
{
    return ALigne >= 0 && ALigne < int(FNumerosDirects.size()) ? FNumerosDirects[size_t(ALigne)] : 0;
}

// The pending address, the pending port and the return flag describe one creation and are cleared
// together; a leftover flag would send a later creation back to the address.
void TFrameParamConnexionDansEtab::ViderEnAttente()
{
    FAdresseEnAttente.clear();
    FPortEnAttente.clear();
    FRetourAdresse = false;
}

void TFrameParamConnexionDansEtab::ConstruireListeDirecte()
{
    // Only the table's numbers are kept. The cells read the records again when drawn, so an edit
    // shows without a second copy to maintain.
    FNumerosDirects.clear();
    if (FStockage) {
        TXiCoordonneesServeurs* table = FStockage->GetServeurs();
        for (uint32_t n : table->Numeros(false)) {
            TypeCoordonneesServeur s;
            // A number whose record cannot be read gets no line, so it can be neither chosen nor
            // edited.
            if (table->Lire(n, s))
                FNumerosDirects.push_back(n);
        }
    }
    TSorvStringList* l = FListeConnexionsDirectes->Liste();
    // Rows are numbers in the table: a choice beyond the end goes.
    if (l->GetNombreLignesSelectionnees() > 0 &&
        int(l->GetLigneSelectionnee(1)) > int(FNumerosDirects.size()))
        l->ViderSelection();
    FListeConnexionsDirectes->SetNombreLignes(int(FNumerosDirects.size()));
    FListeConnexionsDirectes->Invalidate();
}

TFrameParamConnexionDansEtab::TCelluleServeur TFrameParamConnexionDansEtab::CelluleDirecte(int ALigne,
                                                                                           int AColonne) const
{
    TCelluleServeur c;
    if (ALigne < 0) {
        // The creation row while an entry runs: what was typed so far.
        c.Texte = AColonne == 0 ? FAdresseEnAttente : AColonne == 1 ? FPortEnAttente : QString();
        return c;
    }
    TypeCoordonneesServeur s;
    const uint32_t n = NumeroDirect(ALigne);
    // A server gone from the table since the last rebuild gives an empty cell.
    if (n == 0 || !FStockage || !FStockage->GetServeurs()->Lire(n, s))
        return c;
    c.Texte = AColonne == 0 ? s.NomMachine : AColonne == 1 ? s.NomPort : s.Designation;
    return c;
}

QString TFrameParamConnexionDansEtab::HintServeurDirect(int ALigne) const
{
    return ALigne >= 0 ? CelluleDirecte(ALigne, 2).Texte : QString();
}

// Enters an address on the creation row or on a stored server. AContinuer tells the list whether
// to go on to another cell; it becomes false when the entry is cancelled or, in a creation, when
// the address is empty.
void TFrameParamConnexionDansEtab::EditerAdresse(int ACol, int ARow, bool& AContinuer)
{
    TSorvStringList* l = FListeConnexionsDirectes->Liste();
    const bool creation = l->EstLigneCreation(ARow);
    const int ligne = LigneDirecte(ARow);
    QString texte = creation ? FAdresseEnAttente : CelluleDirecte(ligne, 0).Texte;
    // The frame may be destroyed while the entry is open. The pointer then turns null, and no
    // member may be touched after that.
    QPointer<TFrameParamConnexionDansEtab> moi(this);
    for (;;) {
        if (!Saisir || !Saisir(l, ACol, ARow, texte, LongueurAdresseMax) || !moi) {
            if (moi && creation)
                ViderEnAttente();
            AContinuer = false;
            return;
        }
        texte = texte.trimmed().left(LongueurAdresseMax);
        // In a creation nothing is stored yet. Address and port wait in the frame until
        // EditerDesignation hands all three values to CreerServeurDirect.
        if (creation) {
            if (texte.isEmpty()) {
                ViderEnAttente();
                AContinuer = false;
                return;
            }
            // The port proposed is the link's.
            FAdresseEnAttente = texte;
            FPortEnAttente = FLien ? FLien->PortTcp() : QString();
            AContinuer = true;
            return;
        }
        // Refused: the message is shown and the entry stays open.
        if (ModifierServeurDirect(ligne, 0, texte)) {
            AContinuer = true;
            return;
        }
    }
}

void TFrameParamConnexionDansEtab::EditerPort(int ACol, int ARow, bool& AContinuer)
{
    TSorvStringList* l = FListeConnexionsDirectes->Liste();
    const bool creation = l->EstLigneCreation(ARow);
    const int ligne = LigneDirecte(ARow);
    // The port comes after the address: without a pending address no creation is under way, and
    // the entry ends before it opens.
    if (creation && FAdresseEnAttente.isEmpty()) {
        AContinuer = false;
        return;
    }
    QString texte = creation ? FPortEnAttente : CelluleDirecte(ligne, 1).Texte;
    QPointer<TFrameParamConnexionDansEtab> moi(this);
    for (;;) {
        bool annule = false;
        // CellRect counts from the client area, but the entry is placed on the whole list widget,
        // so the client area's corner is added. This is the reverse of the conversion in
        // CurseurSurCellule.
        const QRect r = l->CellRect(ACol, ARow).translated(l->ZoneClient().topLeft());
        const bool accepte = SaisirPortSurRect(texte, 1, l, r, annule);
        if (!moi)
            return;
        if (!accepte) {
            // A port the entry refuses has had its message; the entry ends.
            if (creation)
                ViderEnAttente();
            AContinuer = false;
            l->update();
            return;
        }
        if (creation) {
            // Kept as entered; CreerServeurDirect checks it again with the rest.
            FPortEnAttente = texte;
            AContinuer = true;
            return;
        }
        if (ModifierServeurDirect(ligne, 1, texte)) {
            AContinuer = true;
            return;
        }
    }
}

void TFrameParamConnexionDansEtab::EditerDesignation(int ACol, int ARow, bool& AContinuer)
{
    TSorvStringList* l = FListeConnexionsDirectes->Liste();
    const bool creation = l->EstLigneCreation(ARow);
    const int ligne = LigneDirecte(ARow);
    // The designation starts empty at each attempt of a creation, also after a refusal; only the
    // address and port are kept.
    QString texte = creation ? QString() : CelluleDirecte(ligne, 2).Texte;
    QPointer<TFrameParamConnexionDansEtab> moi(this);
    for (;;) {
        if (!Saisir || !Saisir(l, ACol, ARow, texte, LongueurDesignationMax) || !moi) {
            if (moi && creation)
                ViderEnAttente();
            AContinuer = false;
            return;
        }
        if (creation) {
            if (FAdresseEnAttente.isEmpty()) {
                AContinuer = false;
                return;
            }
            // On success the new server is already stored, listed and chosen, so the entry stops
            // here instead of moving to another cell.
            if (CreerServeurDirect(FAdresseEnAttente, FPortEnAttente, texte)) {
                AContinuer = false;
                return;
            }
            // Refused (the message is shown): the creation goes on at the
            // address, with what was typed.
            FRetourAdresse = true;
            AContinuer = true;
            return;
        }
        if (ModifierServeurDirect(ligne, 2, texte)) {
            AContinuer = true;
            return;
        }
    }
}

// Checks and stores a server, then writes the settings and chooses the new row. On refusal the
// pending values stay untouched, so the creation can go on from them.
bool TFrameParamConnexionDansEtab::CreerServeurDirect(const QString& AAdresse, const QString& APort,
                                                      const QString& ADesignation)
{
    if (!FStockage)
        return false;
    TypeCoordonneesServeur s;
    s.HorsEtablissement = false;
    s.NomMachine = AAdresse.trimmed().left(LongueurAdresseMax);
    // A blank port takes the link's TCP port. Without a link it stays empty, and PortCorrect
    // refuses it below.
    s.NomPort = APort.trimmed().isEmpty() && FLien ? FLien->PortTcp() : APort.trimmed();
    s.Designation = ADesignation.trimmed().left(LongueurDesignationMax);
    if (s.NomMachine.isEmpty() || !PortCorrect(s.NomPort)) {
        Message(SModificationRefusee);
        return false;
    }
    TXiCoordonneesServeurs* table = FStockage->GetServeurs();
    // A separate copy serves as the key, so the record to be stored stays as prepared whatever the
    // lookup does with its argument.
    TypeCoordonneesServeur cle = s;
    if (table->IndexCle()->NumeroPourCle(cle) != 0) {
        Message(SDoublon);
        return false;
    }
    const uint32_t n = table->Creer(s);
    // Zero means the table did not create the record, a second barrier after the lookup above.
    if (n == 0) {
        Message(SDoublon);
        return false;
    }
    if (FLien)
        FLien->EcrireParametres();
    ViderEnAttente();
    ConstruireListeDirecte();
    // The new server's place depends on the order in which the table lists its numbers, so its
    // line is found by number and not assumed to be the last.
    for (size_t i = 0; i < FNumerosDirects.size(); ++i)
        if (FNumerosDirects[i] == n)
            ChoisirServeurDirect(int(i));
    AppliquerEtats();
    return true;
}

// Reads the whole record, replaces one field and writes it back, so the other two columns keep
// their values. True means the change is stored; the entry methods reopen the entry on false.
bool TFrameParamConnexionDansEtab::ModifierServeurDirect(int ALigne, int AColonne, const QString& ATexte)
{
    const uint32_t n = NumeroDirect(ALigne);
    if (!FStockage || n == 0)
        return false;
    TXiCoordonneesServeurs* table = FStockage->GetServeurs();
    TypeCoordonneesServeur s;
    if (!table->Lire(n, s))
        return false;
    bool correct = true;
    switch (AColonne) {
    case 0:
        s.NomMachine = ATexte.trimmed().left(LongueurAdresseMax);
        correct = !s.NomMachine.isEmpty();
        break;
    case 1:
        s.NomPort = ATexte.trimmed();
        correct = PortCorrect(s.NomPort);
        break;
    default:
        // An empty designation is accepted, unlike an empty address or port.
        s.Designation = ATexte.trimmed().left(LongueurDesignationMax);
        break;
    }
    // An invalid value never reaches the table, because the test stops at the first failure. The
    // list is redrawn afterwards from the stored record.
    if (!correct || !table->Modifier(n, s)) {
        Message(SModificationRefusee);
        FListeConnexionsDirectes->Invalidate();
        return false;
    }
    if (FLien)
        FLien->EcrireParametres();
    ConstruireListeDirecte();
    return true;
}

void TFrameParamConnexionDansEtab::SupprimerServeurDirect(int ALigne)
{
    const uint32_t n = NumeroDirect(ALigne);
    if (!FStockage || n == 0)
        return;
    // The settings are written only if the table really deleted the record.
    if (FStockage->GetServeurs()->Supprimer(n) && FLien)
        FLien->EcrireParametres();
    FListeConnexionsDirectes->ViderSelection();
    ConstruireListeDirecte();
    AppliquerEtats();
}

// Opens the port entry from code instead of a click. A negative ALigne means the creation row,
// where EditerPort does nothing unless an address is already pending.
void TFrameParamConnexionDansEtab::SaisirPortServeurDirect(int ALigne)
{
    if (!FDirecteModifiable)
        return;
    TSorvStringList* l = FListeConnexionsDirectes->Liste();
    // The creation row is the last fixed row: with two fixed rows, row 1. RowDeLigne takes lines
    // counted from 1.
    const int row = ALigne < 0 ? l->FixedRows() - 1 : l->RowDeLigne(ALigne + 1);
    if (ALigne >= 0 && NumeroDirect(ALigne) == 0)
        return;
    bool suite = false;
    // The display rank counts from 1 and the cell column from 0, so rank 2 is column 1. The result
    // in suite is not used, as no list is waiting to move to another cell.
    EditerPort(std::max(0, l->RangAfficheColParNum(l->NumColParNom(ColPort)) - 1), row, suite);
}

bool TFrameParamConnexionDansEtab::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
    if (AObjet == FPanelSaisiePortDEnvoiUDP) {
        // A press while an in-place edit runs ends that edit, cancelled.
        if (AEvenement->type() == QEvent::MouseButtonPress && RequeteSaisieEnCours()())
            EtatSaisie() |= ES_Annuler;
        else if (AEvenement->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton &&
                 FPanelSaisiePortDEnvoiUDP->isEnabled()) {
            // The click acts on release, so the press before it can first end an entry still open
            // elsewhere. The enabled state is tested above because Qt passes mouse events to a
            // filter even when the widget is disabled.
            PanelSaisiePortDEnvoiUDPClick();
            return true;
        }
    }
    return QWidget::eventFilter(AObjet, AEvenement);
}

void TFrameParamConnexionDansEtab::PanelSaisiePortDEnvoiUDPClick()
{
    if (!FLien)
        return;
    QString texte = FLien->PortUdp();
    bool annule = false;
    // A cancelled or refused entry leaves the link, its transport and the settings as they were.
    if (!SaisirPortSurRect(texte, 0, FPanelSaisiePortDEnvoiUDP, FPanelSaisiePortDEnvoiUDP->contentsRect(), annule))
        return;
    FTextePortUdp->setText(texte);
    // Discovery starts again on the new port: the list is rebuilt from the
    // servers that answer there.
    FLien->DesactiverTransport(TransportLienUdp);
    // Set while the transport is off, so that the activation on the next line starts with the new
    // port.
    FLien->SetPortUdp(texte);
    FLien->ActiverTransport(TransportLienUdp);
    ConstruireListeDecouverte();
    if (SurChangementClient)
        SurChangementClient();
    FLien->EcrireParametres();
    AppliquerEtats();
}

void TFrameParamConnexionDansEtab::BtnDefautClick()
{
    if (!FLien)
        return;
    // The ports are reset before the UDP transport is stopped and started, so that it restarts on
    // the default one. Servers already stored in the direct list keep their own ports.
    FLien->ReprendrePortsParDefaut();
    FLien->DesactiverTransport(TransportLienUdp);
    FLien->ActiverTransport(TransportLienUdp);
    FLien->EcrireParametres();
    if (SurChangementClient)
        SurChangementClient();
    // Shows the restored port, since the discovery rebuild reads its text from the link again.
    Actualiser();
}

void TFrameParamConnexionDansEtab::SurSelection(TKorSkinListe* AListe)
{
    // One choice across both lists.
    TKorSkinListe* autre = AListe == FListeConnexions ? FListeConnexionsDirectes : FListeConnexions;
    // Clearing needs a choice on both sides. If ViderSelection calls back here for the other list,
    // that list has nothing selected any more, so the call goes straight on to AppliquerEtats.
    if (AListe->GetNombreLignesSelectionnees() > 0 && autre->GetNombreLignesSelectionnees() > 0) {
        autre->ViderSelection();
        autre->Invalidate();
    }
    AppliquerEtats();
}

namespace {

int LigneChoisie(const TKorSkinListe* AListe, int ANombre)
{
    if (AListe->GetNombreLignesSelectionnees() != 1)
        return -1;
    const int ligne = int(AListe->GetLigneSelectionnee(1)) - 1;
    return ligne >= 0 && ligne < ANombre ? ligne : -1;
}

void Choisir(TKorSkinListe* AListe, int ALigne)
{
    AListe->ViderSelection();
    // A negative line only clears the choice, so callers can pass -1 to choose nothing.
    if (ALigne >= 0)
        AListe->SelectionnerLigne(uint32_t(ALigne + 1));
    AListe->Invalidate();
}

} // namespace

int TFrameParamConnexionDansEtab::LigneDecouverteChoisie() const
{
    return LigneChoisie(FListeConnexions, NombreServeursDecouverts());
}

int TFrameParamConnexionDansEtab::LigneDirecteChoisie() const
{
    return LigneChoisie(FListeConnexionsDirectes, NombreServeursDirects());
}

void TFrameParamConnexionDansEtab::ChoisirServeurDecouvert(int ALigne)
{
    Choisir(FListeConnexions, ALigne);
    // Called directly so that the other list loses its choice and the buttons follow, whether or
    // not the list reports a selection made by code.
    SurSelection(FListeConnexions);
}

void TFrameParamConnexionDansEtab::ChoisirServeurDirect(int ALigne)
{
    Choisir(FListeConnexionsDirectes, ALigne);
    SurSelection(FListeConnexionsDirectes);
}

bool TFrameParamConnexionDansEtab::ConnexionPossible() const
{
    if (!FLien || !FLien->UdpActif())
        return false;
    const bool decouverte = FListeConnexions->GetNombreLignesSelectionnees() == 1 && LigneDecouverteChoisie() >= 0;
    const bool directe = FListeConnexionsDirectes->GetNombreLignesSelectionnees() == 1 && LigneDirecteChoisie() >= 0;
    // True when exactly one list has a valid choice; none, or one in each, allows no connection.
    return decouverte != directe;
}

// To be called after any change to the lists, the choice or the link's transport, because nothing
// else here updates the two buttons.
void TFrameParamConnexionDansEtab::AppliquerEtats()
{
    const bool possible = ConnexionPossible();
    FBtnConnexion->setEnabled(possible);
    FBtnCreerRaccourci->setEnabled(possible);
    if (SurConnexionPossible)
        SurConnexionPossible(possible);
}

// Reached from the button and from a double click in the discovery list. The double click does not
// pass through the button's enabled state, so the choice is checked again here.
void TFrameParamConnexionDansEtab::Connecter()
{
    if (!FLien)
        return;
    if (FLien->ModeDecouverte()) {
        const QDateTime fin = FLien->FinSuspension();
        // Both sides are in UTC. A suspension ending in five minutes blocks the attempt; an
        // invalid or past end lets it through. Callback mode does not look at it.
        if (fin.isValid() && fin > QDateTime::currentDateTimeUtc()) {
            AfficherMessageSimpleAvecDelai(STexteSuspendu, STitreSuspendu, 10000, GenreErreur, BoutonOk, true);
            return;
        }
        const int decouverte = LigneDecouverteChoisie();
        const int directe = LigneDirecteChoisie();
        if (decouverte >= 0) {
            // The link receives the server's place in the full vector, not the displayed line,
            // which differs as soon as a server is hidden. A direct server has no such place and
            // passes -1.
            const int indice = FIndicesDecouverte[size_t(decouverte)];
            const TServeurPresent& s = FServeursDecouverts[size_t(indice)];
            FLien->Connecter(s.Adresse, QString::number(s.PortTcp), indice);
        } else if (directe >= 0 && NumeroDirect(directe) != 0) {
            TypeCoordonneesServeur s;
            // FStockage cannot be null here: direct numbers are filled only from it, and
            // NumeroDirect has just given one.
            FStockage->GetServeurs()->Lire(NumeroDirect(directe), s);
            FLien->Connecter(s.NomMachine, s.NomPort, -1);
        } else {
            Message(SAucunServeur);
        }
        return;
    }
    // Callback mode: the main server calls in; the address stays as it is.
    FLien->Connecter(QString(), QString(), -1);
}

// Takes the chosen server by the same rule as Connecter, discovery first. The shortcut starts this
// program with the address and port as arguments, so both are fixed at the moment it is made.
void TFrameParamConnexionDansEtab::BtnCreerRaccourciClick()
{
    QString titre, adresse, port;
    const int decouverte = LigneDecouverteChoisie();
    const int directe = LigneDirecteChoisie();
    if (decouverte >= 0) {
        const TServeurPresent& s = FServeursDecouverts[size_t(FIndicesDecouverte[size_t(decouverte)])];
        titre = QStringLiteral("Connexion à la base %1").arg(s.Fichier);
        adresse = s.Adresse;
        port = QString::number(s.PortTcp);
    } else if (directe >= 0 && NumeroDirect(directe) != 0) {
        TypeCoordonneesServeur s;
        FStockage->GetServeurs()->Lire(NumeroDirect(directe), s);
        titre = QStringLiteral("Connexion au serveur %1").arg(s.Designation);
        adresse = s.NomMachine;
        port = s.NomPort;
    } else {
        Message(SAucunServeurRaccourci);
        return;
    }
    const QString description =
        QStringLiteral("Connexion à Sorv Serveur sur le poste") + QStringLiteral(" \"%1\"").arg(adresse);
    // The arguments are quoted by the shortcut's command line itself.
    const int32_t r = CreerRaccourci(titre, QCoreApplication::applicationFilePath(), {adresse, port}, QString(),
                                     description, QString(), 0, QString());
    switch (r) {
    case RaccourciCree:
        Message(QStringLiteral("Raccourci créé !"));
        break;
    case RaccourciExistant:
        Message(QStringLiteral("Le raccourci existe déjà !"));
        break;
    default:
        // A file that could not be written is a failure too.
        Message(QStringLiteral("Impossible de créer le raccourci!"));
        break;
    }
}

} // namespace sorv
