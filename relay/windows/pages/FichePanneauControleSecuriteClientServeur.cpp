/*
 * Shows a monitoring panel with two lists, the connected addresses with their suspensions and the
 * server's recent saturations, both filled from one text of name and value pairs.
 * LireTexteSurveillance splits that text into records, then AfficherListesSurveillance rebuilds
 * the columns, the sort order and the row counts. Painting is driven by the lists: a cursor
 * callback first puts FCurseurPoste or FCurseurSaturation on a row, then the column callbacks draw
 * the record under that cursor. The refresh and unblock buttons go out through replaceable
 * callbacks, so the panel fetches nothing itself.
 */
#include "relay/windows/pages/FichePanneauControleSecuriteClientServeur.h"

#include "core/text/Chaine.h"
#include "net/roles/ServeurIntf.h"
#include "net/wire/HorlogeReseau.h"
#include "ui/buttons/SkinButton.h"
#include "ui/lists/TexteCellule.h"
#include "ui/skinlist/SkinListe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sorv {

namespace {

const QString SAdressesIPConnectees = QStringLiteral("Adresses IP connectées");
const QString SDernieresSaturations =
    QStringLiteral("Dernières saturations du serveur sur le réseau local (1 heure)");
const QString SRafraichir = QStringLiteral("Rafraîchir");
const QString SDebloquer = QStringLiteral("Débloquer les IP suspendues");

// These names are the keys of the columns: they are registered with AjouterColonne, captured by
// the drawing callbacks and compared there, and ColHeure also serves as a sort column name. A
// column added under a new name needs its own branch in the drawing methods.
const QString ColHeure = QStringLiteral("ColPosteconnecteHeure");
const QString ColIP = QStringLiteral("ColPosteconnecteIP");
const QString ColEtat = QStringLiteral("ColPosteconnecteEtat");
const QString ColNbSusp = QStringLiteral("ColPosteconnecteNbSusp");
const QString ColSatDate = QStringLiteral("ColSaturationDate");
const QString ColSatHeure = QStringLiteral("ColSaturationHeure");

// The missing alpha byte does no harm, since QColor built from a QRgb ignores alpha and is opaque.
constexpr QRgb Rouge = 0xFF0000; // 0x0000FF as the documents write it

// Plain text format makes Qt show any markup characters in a label literally instead of
// interpreting them.
QLabel* Libelle(QWidget* AParent, bool AGras)
{
    auto* l = new QLabel(AParent);
    l->setTextFormat(Qt::PlainText);
    if (AGras) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Default action behind ViderBlacklist. The server is looked up at each click, and with none
// registered nothing happens.
void ViderBlacklistDuServeur()
{
    if (IPtr<IServeur> serveur = GetServeur())
        serveur->EffacerBlacklist();
}

// The width follows the caption in the button's own font plus 24 pixels, so a caption measuring 80
// gives a button of 104 by 24. The size is then fixed, so changing the caption later does not
// resize it.
TKorbsSkinButton* Bouton(QWidget* AParent, const QString& ATexte)
{
    auto* b = new TKorbsSkinButton(AParent);
    b->SetCaption(ATexte);
    b->setFixedSize(b->fontMetrics().horizontalAdvance(ATexte) + 24, 24);
    return b;
}

// Sets both attributes each time, so leaving out AItalique also clears an italic left on the
// painter by an earlier cell.
void Gras(QPainter* APainter, bool AGras, bool AItalique = false)
{
    QFont f = APainter->font();
    f.setBold(AGras);
    f.setItalic(AItalique);
    APainter->setFont(f);
}

// Between the button row and what stands beside and below it.
constexpr int EcartSection = 10;

} // namespace

// Builds the widgets from top to bottom and wires the callbacks before the first display at the
// end. ViderBlacklist starts with the server's own action and can be replaced by the owner.
TFichePanneauControleSecuriteClientServeur::TFichePanneauControleSecuriteClientServeur(QWidget* AOwner)
    : TKorSkinFrame(AOwner), ViderBlacklist(&ViderBlacklistDuServeur)
{
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(6, 6, 6, 6);
    d->setSpacing(4);

    auto* haut = new QHBoxLayout;
    LabelDerniereConnexion = Libelle(this, true);
    haut->addWidget(LabelDerniereConnexion, 1);
    SorvSpeedButtonRafraichir = Bouton(this, SRafraichir);
    SorvSpeedButtonRafraichir->OnClick = [this](QObject*) { SorvSpeedButtonRafraichirClick(); };
    haut->addWidget(SorvSpeedButtonRafraichir);
    d->addLayout(haut);

    LabelIPPosteConnecte = Libelle(this, false);
    LabelIPPosteConnecte->setText(SAdressesIPConnectees);
    d->addWidget(LabelIPPosteConnecte);
    SorvSortedStringListIPPosteConnecte = new TKorSkinListe(this);
    TKorSkinListe* postes = SorvSortedStringListIPPosteConnecte;
    postes->Liste()->SetDefaultRowHeight(15);
    postes->SetScrollBars(TScrollStyle::ssVertical);
    // One sort level only, which is why the display code reads and restores sort number 1 and no
    // other.
    postes->SetNombreTris(1);
    postes->SurAccederAuPremier = [this](TKorSkinListe*, TListCoord c) { return SurAccederAuPremierIPPosteConnecte(c); };
    postes->SurAvancer = [this](TKorSkinListe*, TListCoord c) { return SurAvancerIPPosteConnecte(c); };
    postes->SurTrierColonnes = [this](TKorSkinListe*, const TypeTrisChanges&) { SurTrierIPPosteConnecte(); };
    // Copies the callback just assigned, so it has to come after it. Reversing the direction then
    // rebuilds the order exactly as a change of column does.
    postes->SurInverserTri = postes->SurTrierColonnes;
    d->addWidget(postes, 3);

    // The button, its reminder and the next heading a section's gap apart.
    auto* milieu = new QHBoxLayout;
    milieu->setSpacing(EcartSection);
    KorbsSkinButtonViderListeIPSuspendues1 = Bouton(this, SDebloquer);
    KorbsSkinButtonViderListeIPSuspendues1->OnClick = [this](QObject*) { KorbsSkinButtonViderListeIPSuspendues1Click(); };
    milieu->addWidget(KorbsSkinButtonViderListeIPSuspendues1);
    LabelRappelNiveauSecurite = Libelle(this, false);
    milieu->addWidget(LabelRappelNiveauSecurite, 1);
    d->addLayout(milieu);
    // The layout already puts 4 pixels between its items, so 10 - 4 = 6 more bring the gap to
    // EcartSection.
    d->addSpacing(EcartSection - d->spacing());

    Labeltitredernieresaturation = Libelle(this, true);
    Labeltitredernieresaturation->setText(SDernieresSaturations);
    d->addWidget(Labeltitredernieresaturation);
    SorvStringListSaturation = new TKorSkinListe(this);
    SorvStringListSaturation->Liste()->SetDefaultRowHeight(15);
    SorvStringListSaturation->SetScrollBars(TScrollStyle::ssVertical);
    SorvStringListSaturation->SurAccederAuPremier = [this](TKorSkinListe*, TListCoord c) {
        return SurAccederAuPremierListeSaturation(c);
    };
    SorvStringListSaturation->SurAvancer = [this](TKorSkinListe*, TListCoord c) { return SurAvancerListeSaturation(c); };
    d->addWidget(SorvStringListSaturation, 2);

    for (TKorSkinListe* l : {postes, SorvStringListSaturation}) {
        // The single fixed row is the title row, and the cursor methods subtract 1 from the data
        // row to allow for it.
        l->SetFixedRows(1);
        l->Liste()->SetFixedCols(0);
        l->SetSorvOptions(0);
    }
    // Nothing has been read yet, so this first call creates the columns and titles over empty
    // records.
    AfficherListesSurveillance();
}

TFichePanneauControleSecuriteClientServeur::~TFichePanneauControleSecuriteClientServeur() = default;

// Replaces the whole content of the panel. The text alternates names and values, each ended by a
// question mark, as in "IPPosteConnecte?a?DateHeureSaturation?b". The pairs may come in any order,
// since parsing into records waits until the loop is over.
void TFichePanneauControleSecuriteClientServeur::LireTexteSurveillance(const QString& ATexte)
{
    // Everything is emptied first, so a name absent from the new text leaves an empty list rather
    // than the previous content.
    FPostes.clear();
    FSaturations.clear();
    TexteIPPosteConnecte.clear();
    TextePosteConnecteIdentifie.clear();
    TexteDateHeureSaturation.clear();
    QString reste = ATexte;
    while (!reste.isEmpty()) {
        QString nom, valeur;
        CouperAuCaractere(reste, u'?', nom);
        // The value is cut off even when the name is unknown, which keeps the following pairs
        // aligned. If a name occurs twice, the last value wins.
        CouperAuCaractere(reste, u'?', valeur);
        if (nom == QLatin1String("DateHeureSaturation"))
            TexteDateHeureSaturation = valeur;
        else if (nom == QLatin1String("IPPosteConnecte"))
            TexteIPPosteConnecte = valeur;
        else if (nom == QLatin1String("PosteConnecteIdentifie"))
            TextePosteConnecteIdentifie = valeur;
    }
    FSaturations = LireSaturations(TexteDateHeureSaturation);
    FPostes = LirePostes(TexteIPPosteConnecte);
    AfficherListesSurveillance();
}

// Both labels derive from NiveauSecurite. They are recomputed at each display of the lists, so a
// caller that changes only the level can call this alone.
void TFichePanneauControleSecuriteClientServeur::ActualiserRappelNiveau()
{
    LabelRappelNiveauSecurite->setText(TexteRappelNiveau(NiveauSecurite));
    LabelDerniereConnexion->setText(TexteDerniereConnexion(NiveauSecurite));
}

// Rebuilds both lists from the records already read, without parsing again, so it also serves when
// only the sort changes. The sort column is read first, the order computed, the columns recreated,
// and the sort column set again last.
void TFichePanneauControleSecuriteClientServeur::AfficherListesSurveillance()
{
    ActualiserRappelNiveau();

    TKorSkinListe* s = SorvStringListSaturation;
    // Columns are added afresh below, so without this each display would append another set.
    s->ViderColonnes(false);
    for (const auto& colonne : {std::pair{ColSatDate, 220}, std::pair{ColSatHeure, 55}}) {
        // Named copies: clang 14 cannot capture a structured binding in a lambda.
        const auto nom = colonne.first;
        const int largeur = colonne.second;
        s->AjouterColonne(
            nom, largeur,
            TSorvDrawCellProcObj([this, nom](TSorvStringList*, int, int, QRect& r, TListSorvDrawState) {
                DessinerTitreSaturation(nom, r);
            }),
            {},
            TSorvDrawCellProcObj([this, nom](TSorvStringList*, int, int, QRect& r, TListSorvDrawState) {
                DessinerSaturation(nom, r);
            }),
            {});
    }
    s->SetNombreLignes(int(FSaturations.size()));

    TKorSkinListe* p = SorvSortedStringListIPPosteConnecte;
    // Read before the columns are cleared, and put back once they exist again.
    QString tri = p->NomColParNumTri(1);
    FModeTri = ModeDeColonneTri(tri);
    // Mode 1 is shown as a sort on the time column, whatever name the list gave.
    if (FModeTri == 1)
        tri = ColHeure;
    // FOrdre holds positions in FPostes, and the records themselves stay where they are. With
    // FOrdre = {2, 0, 1}, the first row shows FPostes[2]. It must be recomputed whenever FPostes
    // or the mode changes.
    FOrdre = IndexParTri(FPostes, FModeTri);
    p->ViderColonnes(false);
    struct TColonne {
        QString Nom;
        int Largeur;
        QString Hint;
    };
    const TColonne colonnes[] = {
        {ColHeure, 94, {}},
        {ColIP, 240, QStringLiteral("Adresse IP")},
        {ColEtat, 54, QStringLiteral("S : Machine dont l'adresse IP est suspendue, elle n'a momentanément pas accès "
                                     "au serveur")},
        {ColNbSusp, 68, QStringLiteral("Nombre de suspensions")},
    };
    for (const TColonne& c : colonnes) {
        // Captured by value in the callbacks, which outlive this loop and the local table.
        const QString nom = c.Nom;
        p->AjouterColonne(
            nom, c.Largeur,
            TSorvDrawCellProcObj([this, nom](TSorvStringList*, int, int, QRect& r, TListSorvDrawState) {
                DessinerTitrePoste(nom, r);
            }),
            {},
            TSorvDrawCellProcObj([this, nom](TSorvStringList*, int, int, QRect& r, TListSorvDrawState) {
                DessinerPoste(nom, r);
            }),
            {}, c.Hint);
    }
    // The sort cursor's own notice would come back here.
    auto tris = std::move(p->SurTrierColonnes);
    // The notice would call SurTrierIPPosteConnecte, hence this method again, without end. A
    // moved-from std::function has an unspecified state, so it is emptied explicitly.
    p->SurTrierColonnes = nullptr;
    p->SetNomColParNumTri(1, tri);
    p->SurTrierColonnes = std::move(tris);
    p->SetNombreLignes(int(FPostes.size()));
    p->Invalidate();
    s->Invalidate();
}

// Both lists stay hidden during the request, so content replaced within that call is not painted
// halfway. Without a request callback they are simply hidden and shown again.
void TFichePanneauControleSecuriteClientServeur::SorvSpeedButtonRafraichirClick()
{
    SorvSortedStringListIPPosteConnecte->hide();
    SorvStringListSaturation->hide();
    if (RequeteRafraichissement)
        RequeteRafraichissement();
    SorvSortedStringListIPPosteConnecte->show();
    SorvStringListSaturation->show();
}

void TFichePanneauControleSecuriteClientServeur::KorbsSkinButtonViderListeIPSuspendues1Click()
{
    if (ViderBlacklist)
        ViderBlacklist();
    // The lists still hold the records read before the unblocking, so new ones are requested.
    SorvSpeedButtonRafraichirClick();
}

// The new column is not passed on: the display reads it back from the list and recomputes FOrdre
// from it.
void TFichePanneauControleSecuriteClientServeur::SurTrierIPPosteConnecte() { AfficherListesSurveillance(); }

// Puts the cursor on the first row to paint and tells whether it designates a record. A data row
// of 1 gives position 0, and 0 gives -1, hence false.
bool TFichePanneauControleSecuriteClientServeur::SurAccederAuPremierIPPosteConnecte(TListCoord ACellule)
{
    FCurseurPoste = SorvSortedStringListIPPosteConnecte->Liste()->LigneDonnee(ACellule.Y) - 1;
    return FCurseurPoste >= 0 && FCurseurPoste < int(FOrdre.size());
}

bool TFichePanneauControleSecuriteClientServeur::SurAvancerIPPosteConnecte(TListCoord ACellule)
{
    // The painted rows follow one another; the row keeps the cursor honest.
    ++FCurseurPoste;
    const int ligne = SorvSortedStringListIPPosteConnecte->Liste()->LigneDonnee(ACellule.Y) - 1;
    // The row has the last word: with the cursor advanced to 4 and a data row of 8, the position
    // becomes 7.
    if (ligne != FCurseurPoste)
        FCurseurPoste = ligne;
    return FCurseurPoste >= 0 && FCurseurPoste < int(FOrdre.size());
}

// Same calculation as for the addresses, but the position indexes FSaturations directly, as this
// list has no sort order.
bool TFichePanneauControleSecuriteClientServeur::SurAccederAuPremierListeSaturation(TListCoord ACellule)
{
    FCurseurSaturation = SorvStringListSaturation->Liste()->LigneDonnee(ACellule.Y) - 1;
    return FCurseurSaturation >= 0 && FCurseurSaturation < int(FSaturations.size());
}

// Advances by one, then realigns on the row actually painted, as in the address list.
bool TFichePanneauControleSecuriteClientServeur::SurAvancerListeSaturation(TListCoord ACellule)
{
    ++FCurseurSaturation;
    const int ligne = SorvStringListSaturation->Liste()->LigneDonnee(ACellule.Y) - 1;
    if (ligne != FCurseurSaturation)
        FCurseurSaturation = ligne;
    return FCurseurSaturation >= 0 && FCurseurSaturation < int(FSaturations.size());
}

void TFichePanneauControleSecuriteClientServeur::DessinerTitrePoste(const QString& AColonne, QRect& ARect)
{
    QPainter* p = SorvSortedStringListIPPosteConnecte->CanvasDessin();
    if (!p)
        return;
    Gras(p, true);
    QString texte;
    if (AColonne == ColHeure)
        texte = QStringLiteral("Heure");
    else if (AColonne == ColIP)
        texte = QStringLiteral("IP");
    else if (AColonne == ColEtat)
        texte = QStringLiteral("État");
    else if (AColonne == ColNbSusp)
        texte = QStringLiteral("Nb. sus.");
    DessinerTexteCentre(p, ARect, texte, true);
}

// Draws one cell of the record under the cursor, so a cursor callback must have run for the row
// beforehand. Without a canvas, or with the cursor out of range, nothing is drawn.
void TFichePanneauControleSecuriteClientServeur::DessinerPoste(const QString& AColonne, QRect& ARect)
{
    QPainter* p = SorvSortedStringListIPPosteConnecte->CanvasDessin();
    if (!p || FCurseurPoste < 0 || FCurseurPoste >= int(FOrdre.size()))
        return;
    // Goes from the displayed position to the record's position through the sort order.
    const size_t indice = FOrdre[size_t(FCurseurPoste)];
    const TypePointeurAffichageIPPosteConnecte& poste = FPostes[indice];
    constexpr int gauche = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    Gras(p, false);
    if (AColonne == ColHeure) {
        DessinerTexteCellule(p, ARect, 2, 2, FormaterHeureLongue(TDateTimeVersQDateTime(poste.Heure)), gauche);
    } else if (AColonne == ColIP) {
        bool gras = false, italique = false;
        // Receives the whole list, the record's position and the sort mode, and returns the font
        // style through the two flags. That style replaces the normal one set above.
        const QString texte = TexteAdressePoste(FPostes, indice, FModeTri, gras, italique);
        Gras(p, gras, italique);
        DessinerTexteCellule(p, ARect, 2, 2, texte, gauche);
    } else if (AColonne == ColEtat) {
        if (poste.EnBlackListe) {
            p->setBrush(QColor(Rouge));
            DessinerTexteCellule(p, ARect, 2, 2, QStringLiteral("S"), Qt::AlignHCenter | Qt::AlignTop);
        }
    } else if (AColonne == ColNbSusp) {
        // A count of zero leaves the cell blank, so only addresses that have been suspended stand
        // out.
        if (poste.NombreSuspension != 0) {
            p->setPen(QColor(Rouge));
            DessinerTexte(p, ARect.adjusted(2, 2, -2, 0), QString::number(poste.NombreSuspension),
                          Qt::AlignHCenter | Qt::AlignTop);
        }
    }
}

void TFichePanneauControleSecuriteClientServeur::DessinerTitreSaturation(const QString& AColonne, QRect& ARect)
{
    QPainter* p = SorvStringListSaturation->CanvasDessin();
    if (!p)
        return;
    Gras(p, true);
    DessinerTexteCentre(p, ARect, AColonne == ColSatDate ? QStringLiteral("Date") : QStringLiteral("Heure"), true);
}

// Both columns come from the same date and time value: one shows its date, the other its time.
void TFichePanneauControleSecuriteClientServeur::DessinerSaturation(const QString& AColonne, QRect& ARect)
{
    QPainter* p = SorvStringListSaturation->CanvasDessin();
    if (!p || FCurseurSaturation < 0 || FCurseurSaturation >= int(FSaturations.size()))
        return;
    Gras(p, true);
    const QDateTime d = TDateTimeVersQDateTime(FSaturations[size_t(FCurseurSaturation)].DateHeureSaturation);
    DessinerTexteCentre(p, ARect, AColonne == ColSatDate ? FormaterDateCourte(d) : FormaterHeureLongue(d), true);
}

} // namespace sorv
