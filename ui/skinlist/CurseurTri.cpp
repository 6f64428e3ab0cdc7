/*
 * Places a sort cursor over a column title and turns a drag of it back into a column number.
 * Placer derives the position from FColonne. A left drag works the other way: FGlisse stops Placer
 * from moving the cursor, mouse moves shift it, and the release looks up the column under the
 * arrow's centre and gives it to SetColonne. SetColonne settles on a permitted column, places the
 * cursor and reports the change to the list through FTrisChanges and NotifierTri.
 */
#include "ui/skinlist/CurseurTri.h"

#include "ui/inputs/Saisies.h"
#include "ui/skin/Bitmap.h"
#include "ui/skin/KorbsSkinData.h"
#include "ui/skinlist/SkinListe.h"

#include <QMouseEvent>
#include <QPainter>

namespace sorv {

namespace {
constexpr int Ecart = 3;
}

TCurseurTri::TCurseurTri(TKorSkinListe* AListe, int ANumero, QWidget* AParent)
    : QWidget(AParent), FListe(AListe), FNumero(ANumero), FLabel(new QLabel(this))
{
    TBitmap image(ChargerGraphiqueRessource(TClasseGraphique::Png, QStringLiteral("TriCurseur")));
    FImage = AvecCleTransparente(image.Image);
    FLabel->hide();
    resize(FImage.width(), 11);
}

void TCurseurTri::SetLibelle(const QString& ATexte)
{
    FLabel->setText(ATexte);
    FLabel->adjustSize();
    FLabel->setVisible(!ATexte.isEmpty());
    Placer();
}

void TCurseurTri::paintEvent(QPaintEvent*)
{
    // The picture is drawn in the reference set: its colours become those
    // of the list's set.
    const TJeuxCouleurs& jeu = FListe->JeuCouleurs();
    if (FImageJeu.isNull() || !FJeu.MemesCouleurs(jeu)) {
        FJeu = jeu;
        FImageJeu = ImageDansLeJeu(FImage, jeu);
    }
    QPainter p(this);
    p.drawImage(QPoint(0, (height() - FImage.height()) / 2), FImageJeu);
}

void TCurseurTri::Placer()
{
    TSorvStringList* l = FListe->Liste();
    // Two pixels less than the panel, because the cursor is placed at y = 1.
    const int h = std::max(0, parentWidget()->height() - 2);
    const int largeurLabel = FLabel->isHidden() ? 0 : FLabel->width();
    resize(FImage.width() + Ecart + largeurLabel, h);
    FLabel->setGeometry(FImage.width() + Ecart, 0, largeurLabel, h);
    // During a drag the size may still change, but the position belongs to the mouse.
    if (FGlisse)
        return;
    int x = 0, w = 0;
    // Display ranks count from 1 and the axis from 0, so 0 stands for no column here and rank - 1
    // goes to Position.
    const int rang = FColonne > 0 ? l->RangAfficheColParNum(FColonne) : 0;
    if (rang > 0 && l->AxeColonnes().Position(rang - 1, x, w)) {
        const QPoint origine = parentWidget()->mapFrom(FListe, l->mapTo(FListe, l->ZoneClient().topLeft()));
        move(origine.x() + x + (w - FImage.width()) / 2, 1);
        show();
    } else {
        move(-1000, 1);
    }
}

void TCurseurTri::SetColonne(int ANumero, bool AUtilisateur)
{
    TSorvStringList* l = FListe->Liste();
    const int n = l->NombreColonnes();
    if (ANumero < 1 || ANumero > n)
        return;
    int colonne = ANumero;
    // When the wanted column is not free, lower ranks are tried first, then higher ones: from rank
    // 3 of 5 the order is 2, 1, 4, 5.
    auto libre = [&](int c) { return c > 0 && c != FExclue && l->ColVisibleParNum(c); };
    if (!libre(colonne)) {
        colonne = 0;
        const int rang = l->RangColParNum(ANumero);
        for (int r = rang - 1; r >= 1 && colonne == 0; --r)
            if (libre(l->NumColParRang(r)))
                colonne = l->NumColParRang(r);
        for (int r = rang + 1; r <= n && colonne == 0; ++r)
            if (libre(l->NumColParRang(r)))
                colonne = l->NumColParRang(r);
        if (colonne == 0)
            colonne = FColonne;
    }
    const int ancienne = FColonne;
    FColonne = colonne;
    Placer();
    // A relayout that ends on the same column stops here without an event. A user's choice of the
    // same column goes on, since NotifierTri takes it as a reversal.
    if (colonne == ancienne && !AUtilisateur)
        return;
    FListe->FTrisChanges.insert(FNumero);
    FListe->NotifierTri(this, ancienne, AUtilisateur);
}

void TCurseurTri::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    if (TerminerSaisieEnCours(false))
        return;
    raise();
    FGlisse = true;
    FDecalage = qRound(AEvent->position().x());
    setCursor(Qt::BlankCursor);
}

void TCurseurTri::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (!FGlisse)
        return;
    const int centreMax = parentWidget()->width();
    int x = parentWidget()->mapFromGlobal(AEvent->globalPosition().toPoint()).x() - FDecalage;
    // The centre is limited, not the left edge, because the release looks up the centre. With a
    // picture 9 wide, x = -10 gives -6, so the centre becomes 0 and the left edge -4.
    const int centre = std::clamp(x + FImage.width() / 2, 0, centreMax);
    move(centre - FImage.width() / 2, y());
    // Held against an end, the cursor scrolls the list a column at a time.
    TKorAscenseurHListe* h = FListe->AscenseurH();
    if (!h->isHidden() && !h->Barre()->isHidden() && (centre == 0 || centre == centreMax))
        h->Defiler(centre == 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

void TCurseurTri::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (!FGlisse || AEvent->button() != Qt::LeftButton)
        return;
    // Cleared before SetColonne or Placer runs, or the cursor would stay where it was dropped.
    FGlisse = false;
    unsetCursor();
    TSorvStringList* l = FListe->Liste();
    const QPoint centre = l->mapFrom(FListe, parentWidget()->mapTo(FListe, QPoint(x() + FImage.width() / 2, 0)));
    const int c = l->AxeColonnes().CelluleEn(centre.x() - l->ZoneClient().left());
    const int numero = c >= 0 ? l->NumColParRangAffiche(c + 1) : 0;
    if (numero > 0)
        SetColonne(numero, true);
    else
        Placer();
}

} // namespace sorv
