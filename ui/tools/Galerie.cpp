// Renders the skin and the controls to PNG files, to look at them without
// the relay:
//   sorv_galerie <output folder>
// writes planche-contact.png (every picture and skin sheet in each of the
// 21 colour sets, one row per set), controles-<set>.png and boutons-<set>.png
// (buttons, boxes and panels enabled, disabled and hot) for three sets.

#include "ui/patience/FichePatience.h"
#include "ui/patience/JaugeInfinie.h"
#include "ui/dialogs/Messages.h"
#include "ui/patience/Patience.h"
#include "ui/buttons/FlatBoutonImage.h"
#include "ui/buttons/LabelVerrMaj.h"
#include "ui/buttons/RadioButton.h"
#include "ui/buttons/SkinButton.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/draw/DessinerObjet.h"
#include "ui/draw/EcrireTexte.h"
#include "ui/draw/RenduDeterministe.h"
#include "ui/lists/Curseurs.h"
#include "ui/lists/SorvStringList.h"
#include "ui/lists/TexteCellule.h"
#include "ui/manager/GestionSkinRelais.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/PanelTitre.h"
#include "ui/panels/PuceTitre.h"
#include "ui/panels/SkinPanel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QDir>
#include <QLabel>
#include <QPainter>

using namespace sorv;

// GaleriePagesMenus.cpp: menus, wrapped inputs, page control, calendar.
bool RendrePagesMenusEtSaisies(const QDir& ASortie, TKorbsSkinData* ASkin, const TJeuxCouleurs& AJeu);
// Takes the colour set alone, like PageListe, while the other page builders also draw from the
// skin that main shares between them.
QImage PageListeSkin(const TJeuxCouleurs& AJeu);

namespace {

// A skin with every named picture of the program.
std::unique_ptr<TKorbsSkinData> SkinComplet()
{
    // The names are gathered first, from the title band, the two relay lists and the waiting
    // windows, and the pictures are loaded in one pass afterwards. The pages dereference what
    // GetImageNommee returns for names such as crayon or +AjoutItem, so a picture they use has to
    // be loaded here.
    auto skin = std::make_unique<TKorbsSkinData>();
    skin->ChargerRessource(QStringLiteral("SKIN_COMMUN"));
    QStringList noms = NomsImagesBandeauTitre();
    // The two lists may repeat names of the title band or of each other; the contains test keeps a
    // repeated name from being loaded and added to the skin a second time.
    for (int n : {0, 1})
        for (const QString& nom : TGestionSkinRelais::NomsImages(n))
            if (!noms.contains(nom))
                noms << nom;
    // The waiting windows' own pictures.
    noms << QStringLiteral("ImageJaugeInfinie") << QStringLiteral("LogoKorvaneFairePatienter");
    // Each picture goes into its own TBitmap, and ownership moves to the skin with the unique_ptr.
    for (const QString& nom : noms)
        skin->AjouterImageNommee(std::make_unique<TBitmap>(ChargerBitmapRessource(nom)), nom, false, nullptr);
    // Olive is only a starting set: PlancheContact changes it for each row and main for each group
    // of pages.
    skin->SetSkinJeuxCouleurs(JeuCouleursOlive());
    return skin;
}

// Works in two passes over the same pictures: the first adds up their widths to size the sheet,
// the second draws them once per colour set. Both passes must step by picture width plus margin,
// or the last pictures would be cut off or leave a blank strip.
QImage PlancheContact()
{
    // This skin is private to the sheet, so the colour changes made row after row do not reach the
    // skin that main uses for the other pages.
    auto skin = SkinComplet();
    const int marge = 4, etiquette = 90, hauteurLigne = 36;
    // Before any picture, a row needs 90 pixels for the set name, 7 swatches of 12 pixels and a
    // margin of 4, which makes 178.
    int largeur = etiquette + 7 * 12 + marge;
    // Widths are measured once, with the skin still in its first colour set, and serve for all
    // rows, so a picture is taken to keep its width from one set to the next.
    for (int i = 0; i < skin->ImagesNommees().Nombre(); ++i)
        largeur += skin->ImagesNommees().Image(i)->Width() + marge;
    for (const TBitmap& b : skin->Images())
        largeur += b.Width() + marge;
    // One row of 36 pixels per colour set: 21 sets would give a sheet 756 pixels high.
    const auto& jeux = JeuxCouleursConstants();
    QImage planche(largeur, int(jeux.size()) * hauteurLigne, QImage::Format_RGB32);
    planche.fill(Qt::white);
    QPainter p(&planche);
    p.setFont(QFont(NomPoliceArial, 8));
    for (int l = 0; l < jeux.size(); ++l) {
        // The skin must change set before the row is drawn, because dessiner takes the pictures
        // from the skin as they are at that moment.
        skin->SetSkinJeuxCouleurs(jeux[l]);
        const int y = l * hauteurLigne;
        // Odd rows get a light grey band to guide the eye along a wide row; it is painted first so
        // that the name, swatches and pictures lie over it.
        if (l % 2)
            p.fillRect(0, y, largeur, hauteurLigne, QColor(0xF0, 0xF0, 0xF0));
        p.setPen(Qt::black);
        p.drawText(QRect(marge, y, etiquette - marge, hauteurLigne), Qt::AlignVCenter, jeux[l].Nom);
        int x = etiquette;
        // Swatches are 10 pixels wide in steps of 12, leaving a gap of 2, and 12 high from y + 12,
        // which centres them in the 36-pixel row. The cast relies on the colour enumeration
        // covering the values 0 to 6.
        for (int c = 0; c < 7; ++c, x += 12)
            p.fillRect(x, y + 12, 10, 12, VersQColor(jeux[l].GetCouleur(TypeEnumFlagCouleurs(c))));
        x += marge;
        // Draws one picture and moves x, captured by reference, to the next place. Transparency is
        // set on a copy, which leaves the skin's own bitmap as it was. The picture is centred in
        // the row: one 16 pixels high starts 10 below the top, and one higher than 36 would run
        // over the neighbouring rows.
        auto dessiner = [&](const TBitmap& b) {
            TBitmap t = b;
            t.Transparent = true;
            p.drawPixmap(x, y + (hauteurLigne - b.Height()) / 2, t.VersPixmap());
            x += b.Width() + marge;
        };
        for (int i = 0; i < skin->ImagesNommees().Nombre(); ++i)
            dessiner(*skin->ImagesNommees().Image(i));
        for (const TBitmap& b : skin->Images())
            dessiner(b);
    }
    return planche;
}

// A page of the drawing utilities and rounded panels in one colour set.
class PageControles : public QWidget {
public:
    // The rounded panels and the name are child widgets placed from y = 180 down, while paintEvent
    // draws the band above them; a grab of the page collects both.
    PageControles(const TJeuxCouleurs& AJeu, TKorbsSkinData* ASkin) : FJeu(AJeu), FSkin(ASkin)
    {
        resize(640, 330);
        // paintEvent paints no background of its own, so the page colour comes from the automatic
        // fill with the Window colour of this palette.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, VersQColor(AJeu.CouleurLight));
        setPalette(pal);
        struct Def {
            QRect r;
            TCoinsArrondis coins;
            int rayon;
            bool bordure;
        };
        // The table varies corners, radius and border: three corners without a border, all four
        // with one, two opposite corners on a panel only 10 pixels wide, where a radius of 8
        // exceeds half the width, and a single corner with a large radius.
        const Def defs[] = {
            {{10, 180, 120, 60}, {TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit,
                                  TCoinsArrondisKind::akBasDroit}, 8, false},
            {{140, 180, 120, 60}, {TCoinsArrondisKind::akHautGauche, TCoinsArrondisKind::akBasGauche,
                                   TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit}, 12, true},
            {{270, 180, 10, 40}, {TCoinsArrondisKind::akHautGauche, TCoinsArrondisKind::akBasDroit}, 8, true},
            {{290, 180, 120, 60}, {TCoinsArrondisKind::akHautDroit}, 20, true},
        };
        for (const Def& d : defs) {
            // The page is the parent and deletes the panels with itself.
            auto* panel = new TKorPanelArrondi(this);
            panel->setGeometry(d.r);
            panel->SetColor(VersQColor(AJeu.CouleurMoyen1));
            // Bound by reference, so the settings below reach the panel's own rounding object.
            IArrondissable& a = panel->Arrondi();
            a.SetRayonCourbure(d.rayon);
            a.SetCoinsArrondis(d.coins);
            a.SetBordure(d.bordure);
            a.GetCouleurBordure().SetCouleurActive(AJeu.CouleurSombre);
        }
        auto* nom = new QLabel(AJeu.Nom, this);
        nom->setGeometry(430, 180, 200, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Everything here stays above y = 180, where the child panels begin; children are painted
        // over their parent and would hide anything drawn lower in their place.
        QPainter p(this);
        p.setFont(QFont(NomPoliceArial, 8));
        // The button sheet of the skin in this set.
        if (const TbsSkinEntree* e = FSkin->Entree(QStringLiteral("button")))
            if (const TBitmap* b = FSkin->ImageEntree(*e)) {
                // Reached only when the skin has both the button entry and its sheet; otherwise
                // this row stays empty and the rest of the page is still drawn.
                int x = 10;
                // The state name serves three times: as the key of the rectangle in the entry, as
                // the caption, and in the test for the pressed look.
                for (const char* etat : {"normal", "hot", "pressed", "disabled"}) {
                    const QRect r = e->Rect(QString::fromLatin1(etat));
                    // Copies only the part of the sheet that holds this state, so making it
                    // transparent does not alter the sheet.
                    TBitmap face(b->Image.copy(r));
                    face.Transparent = true;
                    p.drawPixmap(x, 10, face.VersPixmap());
                    // The last argument is true for the pressed face alone. Wrapping the name in a
                    // QByteArray compares the text; two bare char pointers would compare
                    // addresses.
                    TKorDessinerObjet::DessinerGlypheEtTexte(&p, QRect(x, 10, r.width(), r.height()), -1, 4,
                                                             TDispositionGlyphe::Gauche, QString::fromLatin1(etat),
                                                             *FSkin->GetImageNommee(QStringLiteral("crayon")), 1, 1,
                                                             QByteArray(etat) == "pressed");
                    x += r.width() + 8;
                }
            }
        // Glyph layouts: left, right, above, below.
        const TBitmap& glyphe = *FSkin->GetImageNommee(QStringLiteral("+AjoutItem"));
        // The cast turns 0 to 3 into the four glyph layouts, so the order of that enumeration
        // decides which box shows which. Boxes are 100 pixels wide in steps of 110, starting at x
        // = 10, 120, 230 and 340.
        for (int d = 0; d < 4; ++d) {
            const QRect r(10 + d * 110, 45, 100, 50);
            p.fillRect(r, VersQColor(FJeu.CouleurLegere));
            TKorDessinerObjet::DessinerGlypheEtTexte(&p, r, -1, 4, TDispositionGlyphe(d), QStringLiteral("Ajouter"),
                                                     glyphe, 1, 1, false);
            // QRect::right() and bottom() name the last pixel inside, not the one after it: the
            // first box passes 10, 45, 109 and 94.
            TKorDessinerObjet::DessinerRectanglePointille(&p, r.left(), r.top(), r.right(), r.bottom(),
                                                          FJeu.CouleurSombre, false);
        }
        // Gradients and hatching.
        p.save();
        // Both gradients are given in local coordinates. The two translations add up, putting the
        // second origin at 220, 105; without the restore that follows, the hatching and the texts
        // would be shifted by that much.
        p.translate(10, 105);
        TKorDessinerObjet::DrawGradient(&p, QRect(0, 0, 200, 30), true,
                                        {FJeu.CouleurLight, FJeu.CouleurMoyen1, FJeu.CouleurSombre});
        p.translate(210, 0);
        TKorDessinerObjet::DrawGradient(&p, QRect(0, 0, 60, 60), false, {FJeu.CouleurLegere, FJeu.CouleurFoncee});
        p.restore();
        // DessinerHachures works on a QImage rather than a painter, so the hatching is prepared
        // aside and then copied to the page.
        QImage hachures(120, 60, QImage::Format_RGB32);
        hachures.fill(VersQColor(FJeu.CouleurLight));
        TKorDessinerObjet::DessinerHachures(hachures, hachures.rect(), 2, 3, FJeu.CouleurMoyen2);
        p.drawImage(290, 105, hachures);
        // Text: a centred caption too wide for its box, a shortened path.
        const QRect boite(420, 105, 80, 20);
        p.fillRect(boite, Qt::white);
        TKorEcrireTexte::AfficherChaineDansCanvas(&p, boite, QStringLiteral("Texte trop large & centré"),
                                                  Qt::AlignHCenter | Qt::AlignVCenter);
        // Taken from the painter after its font was set, so that the texts are measured in the
        // same font they are drawn in.
        const QFontMetrics fm = p.fontMetrics();
        p.drawText(420, 145, TKorEcrireTexte::TruncatePath(
                                 QStringLiteral("C:\\Program Files\\Sorv\\Donnees\\Relais\\Journal.html"), &fm, 200));
        // Truncate shortens the string it is given, hence the named variable drawn afterwards,
        // whereas TruncatePath hands back its result.
        QString t = QStringLiteral("Un libellé beaucoup trop long");
        TKorEcrireTexte::Truncate(t, &fm, 120, QStringLiteral("..."));
        p.drawText(420, 165, t);
    }

private:
    TJeuxCouleurs FJeu;
    // Borrowed: paintEvent reads it and the page does not delete it, so the skin must outlive the
    // page. In main it is declared outside the loop that creates the pages.
    TKorbsSkinData* FSkin;
};

// ------------------------------------------------------------ buttons and panels

// A form that hands its skin down to the controls on it.
class FormeGalerie : public QWidget, public TInterfaceControle {
public:
    FormeGalerie(TKorbsSkinData* ASkin, const TJeuxCouleurs& AJeu) : FSkinnable(this)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, VersQColor(AJeu.CouleurLight));
        setPalette(pal);
        // The skin is attached in the constructor, before any control can be placed on the form,
        // so it is there when a child first asks for it.
        FSkinnable.SetKorSkinData(ASkin);
    }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        // Interface requests made to the form are answered by its skinnable companion, which is
        // how controls on it reach the skin. Any result other than S_OK counts as not found.
        return FSkinnable.QueryInterface(iid, obj) == S_OK;
    }

private:
    TKorCustomSkinnable FSkinnable;
};

// Gives a control its hot look without a mouse, by sending it an enter event at point 1, 1.
// sendEvent delivers at once and does not take ownership, so the event can live on the stack.
void Survoler(QWidget* AControle)
{
    QEnterEvent e{QPointF(1, 1), QPointF(1, 1), QPointF(1, 1)};
    QCoreApplication::sendEvent(AControle, &e);
}

// Buttons, boxes and radio buttons enabled, disabled and hot; group boxes,
// title bands, panels, bullet titles, the Caps Lock warning and a balloon.
QImage PageBoutonsEtPanneaux(const TJeuxCouleurs& AJeu, TKorbsSkinData* ASkin)
{
    // The form lives on the stack and is the parent, directly or through a box, of the controls
    // created below; they are deleted with it once the page image has been taken.
    FormeGalerie forme(ASkin, AJeu);
    forme.resize(760, 420);
    const char* etats[3] = {"actif", "inactif", "survolé"};
    // Row 0 is left enabled, row 1 is disabled and row 2 is hot; the rows start at y = 10, 44 and
    // 78.
    for (int l = 0; l < 3; ++l) {
        const int y = 10 + l * 34;
        auto* nom = new QLabel(QString::fromUtf8(etats[l]), &forme);
        nom->setGeometry(10, y + 4, 60, 18);
        auto* b = new TKorbsSkinButton(&forme);
        b->move(80, y);
        b->SetCaption(QStringLiteral("Enregistrer"));
        b->SetGlyph(*ASkin->GetImageNommee(QStringLiteral("crayon")));
        b->SetSpacing(4);
        // The charter width counts the caption only: room for the glyph.
        b->SetCharteGraphique(false);
        b->resize(110, 26);
        auto* bas = new TKorbsSkinButton(&forme);
        bas->move(200, y);
        // A number per row, 1 to 3, keeps the pressed buttons of different rows out of one
        // another's group, so that each row can show its own.
        bas->SetGroupIndex(1 + l);
        bas->SetCaption(QStringLiteral("Enfoncé"));
        bas->SetDown(true);
        auto* plat = new TKorFlatBoutonImage(&forme);
        plat->SetImage(ASkin->GetImageNommee(QStringLiteral("CroixPourFermetureFenetre"))->Image);
        plat->move(300, y + 4);
        auto* platBas = new TKorFlatBoutonImage(&forme);
        platBas->SetImage(ASkin->GetImageNommee(QStringLiteral("PunaisePourBandeauTitre"))->Image);
        platBas->SetGroupIndex(1 + l);
        platBas->SetDown(true);
        platBas->move(330, y + 4);
        auto* c = new TKorSkinCheckBox(&forme);
        c->move(370, y + 4);
        c->SetCaption(QStringLiteral("Coché"));
        c->SetState(TCheckBoxState::cbChecked);
        auto* g = new TKorSkinCheckBox(&forme);
        g->move(450, y + 4);
        g->SetCaption(QStringLiteral("Grisé"));
        g->SetState(TCheckBoxState::cbGrayed);
        auto* r1 = new TKorSkinRadioButton(&forme);
        r1->move(530, y + 4);
        // All six radio buttons have the same parent, so the row number is what separates the
        // pairs; Oui is meant to stay checked in the three rows.
        r1->SetGroupeIndex(l);
        r1->SetCaption(QStringLiteral("Oui"));
        r1->SetChecked(true);
        auto* r2 = new TKorSkinRadioButton(&forme);
        r2->move(600, y + 4);
        r2->SetGroupeIndex(l);
        r2->SetCaption(QStringLiteral("Non"));
        // The casts give the list a single element type, which a braced list of different control
        // classes would lack. The state is applied last, when the controls are fully set up.
        for (QWidget* w : {(QWidget*)b, (QWidget*)bas, (QWidget*)plat, (QWidget*)platBas, (QWidget*)c, (QWidget*)g,
                           (QWidget*)r1, (QWidget*)r2}) {
            if (l == 1)
                w->setEnabled(false);
            if (l == 2)
                Survoler(w);
        }
    }
    // Group boxes, one disabled with what it holds.
    auto* gb = new TKorSkinGroupBox(&forme);
    gb->setGeometry(10, 115, 180, 90);
    gb->SetCaption(QStringLiteral("Connexion"));
    auto* dedans = new TKorSkinCheckBox(gb);
    dedans->move(15, 30);
    dedans->SetCaption(QStringLiteral("Automatique"));
    auto* gbi = new TKorSkinGroupBox(&forme);
    gbi->setGeometry(200, 115, 180, 90);
    gbi->SetCaption(QStringLiteral("Inactif"));
    auto* dedansI = new TKorSkinCheckBox(gbi);
    dedansI->move(15, 30);
    dedansI->SetCaption(QStringLiteral("Automatique"));
    dedansI->SetChecked(true);
    // Only the box is disabled, after its check box was added: the picture is there to show how
    // the content follows.
    gbi->SetEnabled(false);
    auto* gbc = new TKorSkinCheckBoxGroupBox(&forme);
    gbc->setGeometry(390, 115, 180, 90);
    gbc->SetCaption(QStringLiteral("Filtrer"));
    gbc->SetCBChecked(true);
    auto* panneau = new TKorSkinPanel(&forme);
    panneau->setGeometry(580, 115, 170, 90);
    auto* arrondi = new TKorSkinPanelArrondi(panneau);
    arrondi->setGeometry(10, 10, 150, 70);
    arrondi->Arrondi().SetBordure(true);
    // Title bands: gradient, dialog active and inactive, a caption too long.
    auto* t = new TKorSkinPanelTitre(&forme);
    t->setGeometry(10, 215, 360, 22);
    t->SetCaption(QStringLiteral("Paramètres du relais"));
    for (TBoutonTitre x : {TBoutonTitre::Fermer, TBoutonTitre::Aide, TBoutonTitre::Maximiser,
                           TBoutonTitre::Configuration})
        t->SetBouton(x, true);
    auto* dlg = new TKorSkinPanelTitreDlg(&forme);
    dlg->setGeometry(390, 215, 360, 22);
    dlg->SetCaption(QStringLiteral("Boîte de dialogue active"));
    dlg->SetBoutonFermer(true);
    auto* inactif = new TKorSkinPanelTitreDlg(&forme);
    inactif->setGeometry(390, 245, 360, 22);
    inactif->SetCaption(QStringLiteral("Boîte de dialogue inactive"));
    inactif->SetBoutonFermer(true);
    auto* long_ = new TKorSkinPanelTitre(&forme);
    long_->setGeometry(10, 245, 200, 22);
    long_->SetCaption(QStringLiteral("Une légende bien trop longue pour tenir sur une seule ligne du bandeau"));
    long_->SetBoutonFermer(true);
    auto* puce = new TKorSkinPuceTitre(&forme);
    puce->setGeometry(390, 290, 360, 20);
    puce->SetCaption(QStringLiteral("Sécurité"));
    // The function passed in stands for the reading of the key state; a constant 1 makes the label
    // independent of the real keyboard.
    auto* verrMaj = new TKorLabelVerrMaj(&forme, [] { return int16_t(1); });
    verrMaj->move(390, 325);
    // The label takes the size of its own rendering, so its text is neither cut nor padded.
    verrMaj->resize(verrMaj->Rendu().size());
    forme.grab(); // skins, layouts and sizes settle
    // Comes between the two grabs: the first picture is thrown away, and the second, which becomes
    // the page, shows this band inactive.
    inactif->SetActive(false);
    QImage page = forme.grab().toImage();
    // A balloon for the close button, drawn into the page.
    TKorHintBulle bulle;
    const QString texte = QStringLiteral("Fermer la fenêtre");
    // The balloon's size is computed from its text with 200 as the width limit, then the rectangle
    // is moved to the place it takes on the page.
    const QRect r = bulle.CalcHintRect(200, texte);
    bulle.ActivateHint(r.translated(20, 330), texte);
    const QImage imageBulle = bulle.grab().toImage();
    QPainter p(&page);
    // The grab is a full rectangle, while the balloon has a shape. Clipping to its mask keeps the
    // corners outside that shape from covering the page, provided the mask and the image are moved
    // by the same 20, 330.
    p.setClipRegion(bulle.mask().translated(20, 330));
    p.drawImage(20, 330, imageBulle);
    bulle.hide();
    return page;
}

// ------------------------------------------------------------ the list control

// A populated list in one colour set (skinned colours), with a selection,
// the creation row, fixed columns on both sides and a ghost; the named
// cursors below it.
QImage PageListe(const TJeuxCouleurs& AJeu)
{
    // Static storage lets the cell procedures below read the names without capturing them.
    static const QStringList noms = {"Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard", "Petit",
                                     "Durand", "Leroy", "Moreau"};
    QWidget page;
    page.resize(460, 300);
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, VersQColor(AJeu.CouleurLight));
    page.setPalette(pal);
    auto* l = new TSorvStringList(&page);
    l->setGeometry(10, 10, 440, 190);
    l->SetFixedCols(0);
    // Makes a procedure that draws a fixed text. The text is captured by value because the list
    // calls the procedure later, while it is being painted, when the argument may be gone.
    auto texte = [](const QString& t) {
        return TSorvDrawCellProcObj([t](TSorvStringList* s, int, int, QRect& r, TListSorvDrawState) {
            DessinerTexteCellule(s->CanvasDessin(), r, 3, 2, t, Qt::AlignLeft | Qt::AlignTop);
        });
    };
    // Makes the drawing procedure of one data column; the column number is captured and chooses
    // the text when a cell is painted.
    auto donnee = [](int colonne) {
        return TSorvDrawCellProcObj([colonne](TSorvStringList* s, int, int row, QRect& r, TListSorvDrawState) {
            // The list passes a grid row, which also counts the fixed rows; LigneDonnee converts
            // it to the number of the data row.
            const int n = s->LigneDonnee(row);
            // The values derive from the row number alone, so the picture is the same on each run.
            // Row 3 gives 3, Dubois, 6e and 11:21; row 9 gives 8:03, its minutes padded to two
            // digits. The names start again after ten, row 11 being Martin once more.
            const QString t = colonne == 0   ? QString::number(n)
                              : colonne == 1 ? noms.value((n - 1) % noms.size())
                              : colonne == 2 ? QStringLiteral("%1e").arg(3 + n % 4)
                                             : QStringLiteral("%1:%2").arg(8 + n % 9).arg((n * 7) % 60, 2, 10, QLatin1Char('0'));
            DessinerTexteCellule(s->CanvasDessin(), r, 3, 2, t, Qt::AlignLeft | Qt::AlignTop);
        });
    };
    const QStringList titres = {"N°", "Nom", "Classe", "Connexion"};
    const int largeurs[] = {30, 150, 130, 90};
    // Titles, widths and the column numbers known to donnee go together by index, so a further
    // column needs all three as well as a higher bound here.
    for (int c = 0; c < 4; ++c)
        l->AjouterColonne(titres[c], largeurs[c], texte(titres[c]), TSorvDrawCellProcObj{}, donnee(c),
                          TSorvEditCellProcObj{});
    // The row count is raised before the fixed rows are set, so that two fixed rows still leave an
    // ordinary one.
    l->SetRowCount(3);
    l->SetFixedRows(2);
    l->SetSorvOptions(Opt(TSorvOption::AvecCreation) | Opt(TSorvOption::AvecMultiSelec));
    l->SetNombreLignes(30);
    // Fixed columns come after the four columns exist: N° is held on the left and Connexion on the
    // right.
    l->SetFixedCols(1);
    l->SetRightFixedCols(1);
    // The page is a plain widget with no skin to hand down, so the colours of the set are assigned
    // to the list one by one.
    l->SetCouleursSkin(true);
    l->SetFixedColor(AJeu.CouleurLegere);
    l->CouleurFondSkin = AJeu.CouleurLight;
    l->CouleurSelection = AJeu.CouleurMoyen1;
    l->CouleurLignes = AJeu.CouleurMoyen2;
    l->CouleurLignesFixes = AJeu.CouleurSombre;
    l->CouleurPoliceFixe = AJeu.CouleurFoncee;
    l->CouleurPoliceCreation = AJeu.CouleurSombre;
    l->LibelleCreationCourt = QStringLiteral("Nouveau");
    l->LibelleCreationLong = QStringLiteral("Cliquer ici pour ajouter un élève");
    // Two neighbouring rows and a separate one, to show both a continuous and a broken selection;
    // this relies on the multiple-selection option set above.
    for (uint32_t n : {3u, 4u, 7u})
        l->SelectionnerLigne(n);
    // The list is finished at this point; the ghost and the cursors are painted over its image and
    // are not part of the page widget.
    QImage image = page.grab().toImage();
    QPainter p(&image);
    // A deletion ghost as it floats over the list.
    TFantome f;
    f.SansBordure = true;
    f.SetTexte(QStringLiteral("Dubois"));
    f.SetCouleurs(0x0000FF, 0xFFFFFF);
    f.resize(90, 19);
    p.drawPixmap(300, 150, f.grab());
    int x = 10;
    // Cursors numbered up to 18 go on the line at y = 210, the others at y = 250, in steps of 24.
    // Number 18 sends x back to 10 after being drawn, so the layout expects it to be the last of
    // the first line.
    for (const TCurseurNomme& c : CurseursNommes()) {
        const QImage i = ImageCurseur(c.Ressource);
        p.drawImage(x, 210 + (c.Numero > 18 ? 40 : 0), i);
        x = c.Numero == 18 ? 10 : x + 24;
    }
    return image;
}

} // namespace

// Message boxes: information with choices, confirmation, mascot and general
// boxes, side by side.
QImage PageMessages(TKorbsSkinData* ASkin)
{
    // The boxes are created without a parent, so this vector owns them and frees them on return.
    std::vector<std::unique_ptr<TKorCustomBoiteDeDialogue>> boites;
    auto info = std::make_unique<TKorInformationNCheckBox>(nullptr, ASkin);
    info->SetTitreMessage(QStringLiteral("Enregistrement terminé"));
    info->SetTexteMessage(QStringLiteral("La base a été enregistrée.\nUne copie de sauvegarde a été faite."));
    info->AjouterUneCheckBox(QStringLiteral("Ouvrir le dossier"), 0, {}, -1, true);
    info->AjouterUnRadioButton(QStringLiteral("Copie complète"), 1, {}, -1, true);
    info->AjouterUnRadioButton(QStringLiteral("Copie partielle"), 1, {}, -1, false);
    info->SetTexteCheckBoxBas(QStringLiteral("Ne plus afficher ce message"));
    boites.push_back(std::move(info));
    auto question = std::make_unique<TKorConfirmationNCheckBox>(nullptr, TKorBDBoutons{KorBYes, KorBNo, KorBCancel},
                                                                ASkin);
    question->SetTitreMessage(QStringLiteral("Quitter"));
    question->SetTexteMessage(QStringLiteral("Voulez-vous enregistrer avant de quitter ?"));
    boites.push_back(std::move(question));
    auto fiche = std::make_unique<TKorMrFicheNCheckBox>(nullptr, QStringLiteral("Monsieur Fiche"), ASkin);
    fiche->SetTexteMessage(QStringLiteral("Une fiche d'aide."));
    boites.push_back(std::move(fiche));
    auto generale = std::make_unique<TKorSkinBoiteDeDialogueNCheckBox>(nullptr, TKorBDBoutons{KorBCancel, KorBOK},
                                                                       QStringLiteral("Boîte générale"), ASkin);
    generale->SetTexteMessage(QStringLiteral("Texte d'une boîte générale."));
    boites.push_back(std::move(generale));
    // First pass: the total width with 10 pixels around each box, and the greatest height. Boxes
    // 300 and 200 wide give a page 530 wide, with the boxes drawn at x = 10 and 320.
    int l = 10, h = 0;
    for (auto& b : boites) {
        l += b->width() + 10;
        h = std::max(h, b->height());
    }
    QImage page(l, h + 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    int x = 10;
    // Steps exactly as in the measuring loop. grab renders a box without its having been shown or
    // run.
    for (auto& b : boites) {
        p.drawImage(x, 10, b->grab().toImage());
        x += b->width() + 10;
    }
    return page;
}

// Waiting windows: an endless progress window, a counted one with the
// Interrompre button, and the trace window.
QImage PagePatience(TKorbsSkinData* ASkin)
{
    TKorSkinPatience infinie(nullptr, QStringLiteral("Connexion en cours ..."), PatienceInfinie, ASkin);
    // Moves the endless gauge on by hand, since no event loop runs here to animate it.
    for (int i = 0; i < 40; ++i)
        infinie.JaugeInfinie()->Avancer();
    TKorSkinPatience comptee(nullptr, QStringLiteral("Copie des fichiers"),
                             PatienceInterruptible | PatienceTexteInfo | PatiencePourcentage, ASkin);
    comptee.SetTexteInfoProgression(QStringLiteral("Fichier 3 sur 10"));
    comptee.Horloge = [] { return 1000u; }; // past the refresh throttle
    // Must follow the replacement of the clock, or the new value could be held back by the
    // throttle and be missing from the picture.
    comptee.SetValeur(30);
    // The function returns a bare pointer; the unique_ptr takes charge of deleting the window.
    std::unique_ptr<TFichePatience> trace(CreerFichePatience(ASkin, QStringLiteral("Patientez"),
                                                             QStringLiteral("Vérification de la base"), false,
                                                             false, true, false));
    trace->AjouterTrace(QStringLiteral("Table des cours : correcte\r\nTable des salles : correcte\r\n"));
    // The endless gauge alone: its picture, and the drawn squares without one.
    QWidget jauges;
    jauges.resize(180, 50);
    QPalette pal = jauges.palette();
    pal.setColor(QPalette::Window, Qt::white);
    jauges.setPalette(pal);
    jauges.setAutoFillBackground(true);
    auto* image = new TKorGaugeInfinie(&jauges);
    image->setGeometry(10, 6, 160, image->height());
    auto* carres = new TKorGaugeInfinie(&jauges);
    carres->SetPicture(QImage());
    carres->setGeometry(10, 28, 160, 17);
    // Both gauges advance by the same 60 steps, so the picture version and the drawn squares can
    // be compared at the same moment.
    for (int i = 0; i < 60; ++i) {
        image->Avancer();
        carres->Avancer();
    }
    // Plain pointers to objects owned by the locals above, which outlive the list.
    const QList<QWidget*> fenetres{&infinie, &comptee, trace.get(), &jauges};
    int l = 10, h = 0;
    for (QWidget* w : fenetres) {
        l += w->width() + 10;
        h = std::max(h, w->height());
    }
    QImage page(l, h + 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    int x = 10;
    for (QWidget* w : fenetres) {
        // The window is drawn first and the gauge frames go over it. mapTo converts a point of the
        // gauge to the window, to which the window's place on the page is added: for the gauge at
        // 10, 6 in a window drawn at x = 500, the frame lands at 512, 18.
        p.drawImage(x, 10, w->grab().toImage());
        // A gauge draws its frames only while it runs: its current frame.
        for (QWidget* c : w->findChildren<QWidget*>())
            if (auto* g = dynamic_cast<TKorGaugeInfinie*>(c))
                p.drawImage(QPoint(x, 10) + g->mapTo(w, QPoint(2, 2)), g->ImageCourante());
        x += w->width() + 10;
    }
    return page;
}

// Returns 0 when all pictures are written, 2 for a wrong number of arguments and 1 for any other
// failure handled here. The first failure ends the run, and the files already saved stay in the
// folder.
int main(int argc, char** argv)
{
    PreparerRenduDeterministe();
    // Qt chooses its platform plugin while QApplication is constructed, so the variable must be
    // set before. A value already in the environment is kept, which allows a run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before any widget or pixmap is created. Its event loop is never started: the pages
    // are produced by direct calls to grab.
    QApplication app(argc, argv);
    AppliquerPoliceParDefaut();
    // Checked after QApplication, which removes the options it recognises, such as -platform, from
    // argc; only the program name and the folder should remain.
    if (argc != 2) {
        qCritical("usage: %s <output folder>", argv[0]);
        return 2;
    }
    const QDir sortie(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself, with any missing parents, and also succeeds when it already
    // exists.
    if (!sortie.mkpath(QStringLiteral(".")))
        return 1;
    try {
        if (!PlancheContact().save(sortie.filePath(QStringLiteral("planche-contact.png"))))
            return 1;
        // One skin serves the three sets, which avoids loading the pictures again for each of
        // them.
        auto skin = SkinComplet();
        // Pointers, because an initializer list cannot hold references and would otherwise copy
        // the sets.
        for (const TJeuxCouleurs* jeu : {&JeuCouleursOlive(), &JeuCouleursViolette(), &JeuCouleursSouris()}) {
            // Must come before the pages below, which draw with whatever colours the skin has at
            // that time.
            skin->SetSkinJeuxCouleurs(*jeu);
            PageControles page(*jeu, skin.get());
            // save reports a failed write by returning false. The lower-cased name of the set
            // distinguishes the files, so two sets in this loop must not share a name.
            if (!page.grab().save(sortie.filePath(QStringLiteral("controles-%1.png").arg(jeu->Nom.toLower()))))
                return 1;
            if (!PageBoutonsEtPanneaux(*jeu, skin.get())
                     .save(sortie.filePath(QStringLiteral("boutons-%1.png").arg(jeu->Nom.toLower()))))
                return 1;
            if (!PageMessages(skin.get())
                     .save(sortie.filePath(QStringLiteral("messages-%1.png").arg(jeu->Nom.toLower()))))
                return 1;
            if (!PagePatience(skin.get())
                     .save(sortie.filePath(QStringLiteral("patience-%1.png").arg(jeu->Nom.toLower()))))
                return 1;
            if (!PageListe(*jeu).save(sortie.filePath(QStringLiteral("liste-%1.png").arg(jeu->Nom.toLower()))))
                return 1;
            if (!PageListeSkin(*jeu).save(
                    sortie.filePath(QStringLiteral("liste-skin-%1.png").arg(jeu->Nom.toLower()))))
                return 1;
            // Receives the folder because it saves its pictures itself, and returns false on
            // failure rather than handing back an image.
            if (!RendrePagesMenusEtSaisies(sortie, skin.get(), *jeu))
                return 1;
        }
    } catch (const std::exception& e) {
        // An exception from loading or drawing ends here with its message, so the caller gets an
        // exit code instead of an abort.
        qCritical("%s", e.what());
        return 1;
    }
    return 0;
}
