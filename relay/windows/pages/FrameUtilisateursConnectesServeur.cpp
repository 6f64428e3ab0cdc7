/*
 * Shows the server's connections in a skinned list, where relays unfold and clients can be
 * disconnected, and wraps that list in a page with a title band. The action given to SetAction
 * fills FTable, and the list receives only a number of rows. Each cell is painted by reading its
 * row from FTable again. The list counts data rows from 1 and FTable from 0, so the callbacks
 * subtract one. Frame and action refer to each other, so SetAction(nullptr) must break the link
 * before either is destroyed.
 */
#include "relay/windows/pages/FrameUtilisateursConnectesServeur.h"

#include "core/services/MessageSimple.h"
#include "net/roles/ServeurIntf.h"
#include "ui/colour/UtilitairesCouleur.h"
#include "ui/lists/TexteCellule.h"
#include "ui/manager/CacheImages.h"
#include "ui/menus/KorPopupMenu.h"
#include "ui/panels/PanelTitre.h"
#include "ui/skinlist/SkinListe.h"

#include <QDateTime>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace sorv {

namespace {

const QString SListeUtilisateursConnectes = QStringLiteral("Liste des utilisateurs connectés");
const QString SHintVerrou = QStringLiteral("L'état de la connexion de ce client empêche le passage en mode exclusif");
constexpr int NbLignesTitre = 2;

// Nom is the key that the drawing and hint methods compare, so a renamed column must be renamed
// there too. Titre is only displayed.
struct TColonne {
    const char* Nom;
    int Largeur;
    const char* Titre;
};
const QString SHintIcone = QStringLiteral("Type d'application connectée");

// The columns are created in this order. Nom is read as Latin-1 and Titre as UTF-8, so accents
// belong in Titre alone.
const TColonne Colonnes[] = {
    {"Poste", 130, "Poste"},      {"EtatCnx", 160, "État"},     {"Base", 171, "Base"},
    {"Mode", 80, "Mode"},         {"NomUtil", 155, "Utilisateur"}, {"DureeCnx", 55, "Durée"},
};

// Days since 30 December 1899, as the connection times are stored.
TDateTime MaintenantParDefaut()
{
    const QDateTime origine(QDate(1899, 12, 30), QTime(0, 0));
    // The whole part counts days and the fraction is the time of day: 36 hours after the origin is
    // 129600000 ms, which gives 1.5.
    return double(origine.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
}

} // namespace

// The columns are first built without pictures, so the Icone column is absent until
// SetImagesGenreProcess is called. Maintenant is a replaceable clock, read each time a duration is
// painted.
TFrameUtilisateurConnecte::TFrameUtilisateurConnecte(QWidget* AOwner)
    : TKorSkinFrame(AOwner), Maintenant(&MaintenantParDefaut)
{
    FPanel = new QWidget(this);
    FMinuterieDuree = new QTimer(this);
    FMinuterieDuree->setInterval(1000);
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->addWidget(FPanel);
    auto* dp = new QVBoxLayout(FPanel);
    dp->setContentsMargins(0, 0, 0, 0);
    FListe = new TKorSkinListe(FPanel);
    dp->addWidget(FListe);
    TSorvStringList* l = FListe->Liste();
    // The list's edit and delete requests serve other ends here: an edit request folds or unfolds
    // a relay, and a delete request asks to disconnect the selected clients.
    l->SetSorvOptions(Opt(TSorvOption::AvecMultiSelec) | Opt(TSorvOption::AvecSuppression) |
                      Opt(TSorvOption::AvecModification));
    l->SetDefaultRowHeight(18);
    QFont police(QStringLiteral("Arial"));
    police.setPointSize(8);
    l->setFont(police);
    CreerColonnes();
    FListe->SurRequeteModification = [this](TKorSkinListe* l, TListCoord c) {
        return ListeConnectionsSurRequeteModification(l, c);
    };
    FListe->SurSuppression = [this](TKorSkinListe*) { ListeConnectionsSurSuppression(); };
    FListe->SurAccederInfoFantome = [this](TKorSkinListe* l, int c, int r) {
        return ListeConnectionsSurAccederInfoFantome(l, c, r);
    };
    FListe->SurAutoriserHint = [this](TKorSkinListe* l, int r, const QString& c) {
        return ListeConnectionsSurAutoriserHint(l, r, c);
    };
    FListe->SurAccederHint = [this](QObject* l, int c, int r, QString& n, int& sup) {
        return ListeConnectionsSurAccederHint(l, c, r, n, sup);
    };
    // A tick only repaints. The durations advance because DessinerCellule computes them from
    // Maintenant; the table is not filled again.
    QObject::connect(FMinuterieDuree, &QTimer::timeout, FListe, [this] { FListe->Liste()->update(); });
    // The menu depends on the selection, so it is rebuilt each time it is about to open.
    QObject::connect(FListe->GetMenuContextuel(), &QMenu::aboutToShow, this,
                     [this] { InitialiserMenuDeconnexion(FListe->GetMenuContextuel()); });
}

// Detaches the action, which would otherwise keep a pointer to a destroyed frame. With no action
// left, Actualiser returns before it touches the list.
TFrameUtilisateurConnecte::~TFrameUtilisateurConnecte() { SetAction(nullptr); }

// The timer runs only between showEvent and hideEvent, so a hidden page is not repainted every
// second.
void TFrameUtilisateurConnecte::showEvent(QShowEvent* AEvent)
{
    TKorSkinFrame::showEvent(AEvent);
    FMinuterieDuree->start();
}

void TFrameUtilisateurConnecte::hideEvent(QHideEvent* AEvent)
{
    TKorSkinFrame::hideEvent(AEvent);
    FMinuterieDuree->stop();
}

// Starts from an empty set of columns, so it can be called again when the pictures change.
void TFrameUtilisateurConnecte::CreerColonnes()
{
    TSorvStringList* l = FListe->Liste();
    l->ViderColonnes();
    l->SetFixedCols(0);
    l->SetFixedRows(NbLignesTitre);
    if (!FImagesGenreProcess.empty()) {
        l->AjouterColonne(
            QStringLiteral("Icone"), 20,
            TSorvDrawCellProcObj([this](TSorvStringList*, int, int r, QRect& rc, TListSorvDrawState) {
                DessinerTitre(QStringLiteral("Icone"), r, rc);
            }),
            {},
            TSorvDrawCellProcObj([this](TSorvStringList*, int, int r, QRect& rc, TListSorvDrawState e) {
                DessinerCellule(QStringLiteral("Icone"), r, rc, e);
            }),
            {}, SHintIcone);
    }
    for (const TColonne& c : Colonnes) {
        // The name is copied into the lambdas because they are called long after this loop has
        // ended.
        const QString nom = QString::fromLatin1(c.Nom);
        l->AjouterColonne(
            nom, c.Largeur,
            TSorvDrawCellProcObj([this, nom](TSorvStringList*, int, int r, QRect& rc, TListSorvDrawState) {
                DessinerTitre(nom, r, rc);
            }),
            {},
            TSorvDrawCellProcObj([this, nom](TSorvStringList*, int, int r, QRect& rc, TListSorvDrawState e) {
                DessinerCellule(nom, r, rc, e);
            }),
            {}, QString());
        // The columns of the table other than Poste share a merged cell in the first title row,
        // drawn as "Connexion". Poste and Icone stay outside this group.
        if (nom != QLatin1String("Poste"))
            l->SetGroupeCelluleTitre(nom, 1, 0);
    }
}

// The old action is detached before the new one is attached, so passing the same action again
// leaves it attached. The ident of the page's own connection goes back to 0 when there is no
// action.
void TFrameUtilisateurConnecte::SetAction(IActionAffichageUtilisateurConnecte* AAction)
{
    if (FAction)
        FAction->SetActualisable(nullptr);
    FIdentPropre = 0;
    FAction = AAction;
    if (FAction) {
        FAction->SetActualisable(this);
        FIdentPropre = FAction->GetIdentConnexionPropre();
    }
    Actualiser();
}

// The row count comes from the displayed rows, so it leaves out the connections hidden under a
// folded relay. Without an action the table and the list keep what they had.
void TFrameUtilisateurConnecte::Actualiser()
{
    if (!FAction)
        return;
    FAction->Remplir(FTable);
    FListe->SetNombreLignes(FTable.NombreLignesAffichees());
    FListe->update();
}

void TFrameUtilisateurConnecte::DessinerTitre(const QString& AColonne, int ARow, QRect& ARect)
{
    QPainter* p = FListe->Liste()->CanvasDessin();
    if (!p)
        return;
    QFont f = p->font();
    f.setBold(true);
    p->setFont(f);
    TSorvStringList* l = FListe->Liste();
    // GetRectCelluleTitre is given the column's displayed rank, so the name is turned into a
    // number and the number into a rank. It also changes ARect, in which the text is then centred.
    const int rang = l->RangAfficheColParNum(l->NumColParNom(AColonne));
    QString texte;
    // The merged first-row cell, or the cell stretched over both title rows.
    if (l->GetRectCelluleTitre(AColonne, rang, ARect, ARow, true) != 0) {
        texte = QStringLiteral("Connexion");
    } else if (AColonne == QLatin1String("Icone")) {
        texte = QStringLiteral("T");
    } else {
        for (const TColonne& c : Colonnes)
            if (AColonne == QLatin1String(c.Nom))
                texte = QString::fromUtf8(c.Titre);
    }
    DessinerTexteCellule(p, ARect, 0, 2, texte, Qt::AlignHCenter | Qt::AlignVCenter);
}

// Sets the brush and font for the row, then chooses the text by column name. Icone and EtatCnx
// paint themselves and return early; the other columns reach the common text call at the end.
void TFrameUtilisateurConnecte::DessinerCellule(const QString& AColonne, int ARow, QRect& ARect,
                                                const TListSorvDrawState& AEtat)
{
    QPainter* p = FListe->Liste()->CanvasDessin();
    // The first data row, 1, becomes position 0. The bounds are checked because the list's row
    // count is set separately from the table's contents.
    const int position = FListe->Liste()->LigneDonnee(ARow) - 1;
    if (!p || position < 0 || position >= FTable.NombreLignesAffichees())
        return;
    Cardinal article = 0;
    TypeAffUtilisateurConnecte l;
    FTable.LireLigneAffichee(position, article, l);
    // The page's own connection gets the light background, unless the row is selected.
    if (l.IdentConnexion == FIdentPropre && !AEtat.gdSelected)
        p->setBrush(VersQColor(FListe->JeuCouleurs().CouleurLegere));
    QFont f = p->font();
    // Connections that are not direct are written in italics.
    f.setItalic(!l.EstDirecte());
    p->setFont(f);
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop;
    QString texte;
    if (AColonne == QLatin1String("Poste")) {
        texte = TexteCellulePoste(l);
    } else if (AColonne == QLatin1String("NomUtil")) {
        texte = TexteCelluleUtilisateur(l, int(FTable.ListerConnexionsRelayees(article).size()), CodeProduit);
    } else if (AColonne == QLatin1String("Base")) {
        texte = TexteCelluleBase(l);
    } else if (AColonne == QLatin1String("Mode")) {
        texte = TexteCelluleMode(l);
    } else if (AColonne == QLatin1String("DureeCnx")) {
        texte = TexteCelluleDuree(l, Maintenant());
    } else if (AColonne == QLatin1String("Icone")) {
        // This branch returns before any text call, so it fills the background itself. A process
        // kind without a picture leaves the cell blank.
        p->fillRect(ARect, p->brush());
        for (const TypePNGImagesGenreProcess& i : FImagesGenreProcess)
            if (i.GenreProcess == l.GenreClient) {
                p->drawImage(ARect.topLeft() + QPoint(2, 1), i.Image);
                break;
            }
        return;
    } else if (AColonne == QLatin1String("EtatCnx")) {
        bool chargement = false;
        texte = TexteCelluleEtat(l, FTable.EnConsultationTemporaire, chargement);
        if (chargement) {
            // The filled width is worked out for this cell from the received and total sizes. At
            // zero or below, the cell stays white.
            const int rempli = LargeurBarreChargement(l.TailleRecu, l.TailleTotale, ARect.width());
            // The order matters: white ground, then the bar, then the black text on top. A later
            // fill would cover the text.
            p->fillRect(ARect, Qt::white);
            if (rempli > 0)
                p->fillRect(QRect(ARect.left(), ARect.top(), rempli, ARect.height()),
                            VersQColor(FListe->JeuCouleurs().CouleurMoyen2));
            p->setPen(Qt::black);
            DessinerTexte(p, ARect.adjusted(3, 2, 0, 0), texte, flags | Qt::TextSingleLine);
        } else {
            DessinerTexteCellule(p, ARect, 5, 2, texte, flags);
        }
        // Drawn last so that the padlock lies over the text or the bar. In a cell that starts at
        // 100 and is 160 wide, right() is 259 and the picture starts at 245, 15 pixels before the
        // edge.
        if (l.ModeExclusifVerrouille) {
            try {
                p->drawImage(ARect.right() + 1 - 15, ARect.top() + 2, ChargerImageCache(QStringLiteral("VerrouRouge")));
            } catch (const std::exception&) {
                // No picture cache in this process: the state text alone.
            }
        }
        return;
    }
    DessinerTexteCellule(p, ARect, 5, 2, texte, flags);
}

// Turns the selected list rows into table positions and drops those beyond the table: with three
// rows displayed, a selection of rows 1 and 4 gives only position 0.
std::vector<int> TFrameUtilisateurConnecte::PositionsSelectionnees() const
{
    std::vector<int> r;
    for (int i = 1; i <= FListe->GetNombreLignesSelectionnees(); ++i) {
        const int pos = int(FListe->GetLigneSelectionnee(i)) - 1;
        if (pos >= 0 && pos < FTable.NombreLignesAffichees())
            r.push_back(pos);
    }
    return r;
}

// Folds or unfolds a TCP relay; other rows are left alone. The relay's flag and the visibility of
// its relayed connections change together.
void TFrameUtilisateurConnecte::BasculerDeploiement(int APosition)
{
    if (APosition < 0 || APosition >= FTable.NombreLignesAffichees())
        return;
    Cardinal article = 0;
    TypeAffUtilisateurConnecte l;
    FTable.LireLigneAffichee(APosition, article, l);
    if (l.Protocole != TypeDefinitionProtocole::TCP || !l.EstRelais())
        return;
    const bool deploye = !l.Deploye;
    // The changes go by article, not by position, because positions shift as rows appear and
    // disappear.
    FTable.SetDeploye(article, deploye);
    for (Cardinal c : FTable.ListerConnexionsRelayees(article))
        FTable.SetAffiche(c, deploye);
    // With 5 rows displayed, unfolding a relay that has 3 hidden connections gives 8.
    FListe->SetNombreLignes(FTable.NombreLignesAffichees());
    FListe->update();
}

// With nothing selected the menu stays empty. A single row gets its own text, disabled for a
// connection that is not TCP or is the page's own. Several rows get one general entry, and the
// check for each row is left to ListeConnectionsSurSuppression.
void TFrameUtilisateurConnecte::InitialiserMenuDeconnexion(QMenu* AMenu)
{
    AMenu->clear();
    const auto s = PositionsSelectionnees();
    QAction* a = nullptr;
    if (s.size() == 1) {
        Cardinal article = 0;
        TypeAffUtilisateurConnecte l;
        FTable.LireLigneAffichee(s.front(), article, l);
        a = AMenu->addAction(TexteMenuDeconnexion(l, CodeProduit));
        a->setEnabled(l.Protocole == TypeDefinitionProtocole::TCP && l.IdentConnexion != FIdentPropre);
    } else if (s.size() > 1) {
        a = AMenu->addAction(SMenuDeconnexionPlusieurs);
    }
    if (a)
        QObject::connect(a, &QAction::triggered, this, [this] { ListeConnectionsSurSuppression(); });
}

// Takes a position counted from 0. An unknown position or column gives an empty text.
QString TFrameUtilisateurConnecte::TexteHint(int APosition, const QString& AColonne) const
{
    if (APosition < 0 || APosition >= FTable.NombreLignesAffichees())
        return {};
    Cardinal article = 0;
    TypeAffUtilisateurConnecte l;
    FTable.LireLigneAffichee(APosition, article, l);
    if (AColonne == QLatin1String("EtatCnx"))
        return l.ModeExclusifVerrouille ? SHintVerrou : QString();
    if (AColonne == QLatin1String("Base"))
        return l.StrBase;
    if (AColonne == QLatin1String("NomUtil"))
        return l.StrIdentite;
    return {};
}

void TFrameUtilisateurConnecte::SetImagesGenreProcess(std::vector<TypePNGImagesGenreProcess> AImages)
{
    FImagesGenreProcess = std::move(AImages);
    // The Icone column exists only when there are pictures, so new pictures mean rebuilding the
    // columns; the row count is then set again.
    CreerColonnes();
    FListe->SetNombreLignes(FTable.NombreLignesAffichees());
}

bool TFrameUtilisateurConnecte::ListeConnectionsSurAutoriserHint(TKorSkinListe*, int ALigne, const QString& AColonne)
{
    // ALigne counts from 1 here, so the last valid row equals the number of displayed rows. The
    // hint is allowed only over the state of a connection that holds the exclusive-mode lock.
    if (AColonne != QLatin1String("EtatCnx") || ALigne < 1 || ALigne > FTable.NombreLignesAffichees())
        return false;
    Cardinal article = 0;
    TypeAffUtilisateurConnecte l;
    FTable.LireLigneAffichee(ALigne - 1, article, l);
    return l.ModeExclusifVerrouille;
}

QString TFrameUtilisateurConnecte::ListeConnectionsSurAccederHint(QObject*, int, int ALigne, QString& AColonne, int&)
{
    return TexteHint(ALigne - 1, AColonne);
}

QString TFrameUtilisateurConnecte::ListeConnectionsSurAccederInfoFantome(TKorSkinListe*, int, int)
{
    // The text describes the first selected row, even when several are selected.
    const auto s = PositionsSelectionnees();
    if (s.empty())
        return QStringLiteral("???");
    Cardinal article = 0;
    TypeAffUtilisateurConnecte l;
    FTable.LireLigneAffichee(s.front(), article, l);
    return NomConnexion(l, CodeProduit);
}

bool TFrameUtilisateurConnecte::ListeConnectionsSurRequeteModification(TKorSkinListe*, TListCoord ACellule)
{
    // The cell's row is converted to a data row, then to a position counted from 0.
    BasculerDeploiement(FListe->Liste()->LigneDonnee(ACellule.Y) - 1);
    return false; // never an in-place edit
}

// Both the delete request and the context menu end here. One question covers the whole selection,
// and PeutDeconnecter is asked for each connection before it is cut.
void TFrameUtilisateurConnecte::ListeConnectionsSurSuppression()
{
    if (!FAction)
        return;
    const auto s = PositionsSelectionnees();
    if (s.empty())
        return;
    // Whole rows are copied, not positions, so a refill of the table cannot change which
    // connections were chosen.
    std::vector<TypeAffUtilisateurConnecte> lignes;
    for (int pos : s) {
        Cardinal article = 0;
        TypeAffUtilisateurConnecte l;
        FTable.LireLigneAffichee(pos, article, l);
        lignes.push_back(l);
    }
    QString question;
    if (lignes.size() == 1) {
        // A single row that may not be disconnected ends here, before any question. With several
        // rows, the refused ones are skipped after the answer.
        if (!PeutDeconnecter(lignes.front(), FIdentPropre, DeconnexionAutorisee))
            return;
        question = QuestionDeconnexion(lignes.front(), CodeProduit);
        if (question.isEmpty())
            return;
    } else {
        question = SQuestionDeconnexionPlusieurs;
    }
    // Any answer other than yes leaves all the connections as they are.
    if (AfficherMessageSimple(true, question, QString(), GMS_Question, BMS_Oui | BMS_Non) != mrYes)
        return;
    // The disconnections refresh the table: the idents are taken first.
    for (auto it = lignes.rbegin(); it != lignes.rend(); ++it)
        if (PeutDeconnecter(*it, FIdentPropre, DeconnexionAutorisee))
            FAction->DeconnecterClient(it->IdentConnexion, TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur);
}

TFrameUtilisateursConnectesServeur::TFrameUtilisateursConnectesServeur(QWidget* AOwner)
    : TFrameUtilisateursConnectesServeur(GetServeur().get(), AOwner)
{
}

TFrameUtilisateursConnectesServeur::TFrameUtilisateursConnectesServeur(IServeur* AServeur, QWidget* AOwner)
    : TKorSkinFrame(AOwner)
{
    FTitre = new TKorSkinPanelTitre(this);
    // 24 high like the other pages' bands, whatever its caption's height.
    FTitre->setFixedHeight(24);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    f.setBold(true);
    FTitre->setFont(f);
    FTitre->SetCaption(SListeUtilisateursConnectes);
    FPanelListe = new QWidget(this);
    FFrame = new TFrameUtilisateurConnecte(FPanelListe);
    auto* d = new QVBoxLayout(FPanelListe);
    d->setContentsMargins(0, 0, 0, 0);
    d->addWidget(FFrame);
    // The frame must exist before the action, which receives it. SetAction then links the two and
    // fills the list for the first time.
    FAction = std::make_unique<TActionUtilisateursConnectesServeur>(AServeur, FFrame, false);
    FFrame->SetAction(FAction.get());
}

TFrameUtilisateursConnectesServeur::~TFrameUtilisateursConnectesServeur()
{
    // The frame is detached and deleted by hand because FAction is destroyed right after this
    // body, while Qt would delete child widgets only later, in the base destructor. The frame's
    // own destructor would then call into an action already gone.
    FFrame->SetAction(nullptr);
    delete FFrame;
    FFrame = nullptr;
}

void TFrameUtilisateursConnectesServeur::Actualiser() { FFrame->Actualiser(); }

// Places the band and the list by hand. A page 400 high puts the list at y = 30 with a height of
// 370; below 30 the height is held at 0.
void TFrameUtilisateursConnectesServeur::resizeEvent(QResizeEvent* AEvent)
{
    TKorSkinFrame::resizeEvent(AEvent);
    FTitre->setGeometry(0, 0, width(), 24);
    const int haut = FTitre->y() + FTitre->height() + 6;
    FPanelListe->setGeometry(0, haut, FTitre->width(), std::max(0, height() - FTitre->height() - 6));
}

} // namespace sorv
