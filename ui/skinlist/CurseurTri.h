#pragma once
// A sort cursor of the skinned list: a small arrow picture with an optional
// caption on the sort panel, dragged over the column titles to choose the
// column a sort uses.

#include "ui/skin/JeuxCouleurs.h"

#include <QLabel>
#include <QWidget>

#include <set>

namespace sorv {

class TKorSkinListe;

using TypeTris = int;
using TypeTrisChanges = std::set<TypeTris>;

class TCurseurTri : public QWidget {
public:
    TCurseurTri(TKorSkinListe* AListe, int ANumero, QWidget* AParent);

    int Numero() const { return FNumero; }
    int Colonne() const { return FColonne; }
    int Exclue() const { return FExclue; }
    void SetExclue(int AColonne) { FExclue = AColonne; }
    QString Libelle() const { return FLabel->text(); }
    void SetLibelle(const QString& ATexte);
    bool Glisse() const { return FGlisse; }
    // Sets the column (or the nearest visible, not excluded one in rank
    // order) and notifies the list when it changed or the user chose it.
    void SetColonne(int ANumero, bool AUtilisateur);
    void Placer();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    friend class TKorSkinListe;
    TKorSkinListe* FListe;
    int FNumero;
    QImage FImage;
    // The picture in the list's colour set, made again when the set changes.
    QImage FImageJeu;
    TJeuxCouleurs FJeu;
    QLabel* FLabel;
    int FColonne = 0;
    int FExclue = 0;
    bool FGlisse = false;
    int FDecalage = 0;
};

} // namespace sorv
