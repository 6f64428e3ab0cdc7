#pragma once
// A borderless always-on-top window floating next to the mouse: the ghost
// of a dragged row and the balloon of a title-cell hint.

#include "ui/colour/UtilitairesCouleur.h"

#include <QPolygon>
#include <QWidget>

namespace sorv {

// Corner radius of the window region.
int RayonFantome(int ALargeur, int AHauteur);
// The window region: a rounded rectangle, joined with the pointer triangle
// when there is one.
QRegion RegionFantome(int ALargeur, int AHauteur, bool AAvecPointe, bool APointeADroite);

// What PlacerFantome decides, as a plain computation.
struct TPlacementFantome {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    bool PointeADroite = false;
};
struct TParamPlacementFantome {
    QRect Ecran;          // the monitor of the point (balloon style) or the desktop
    QPoint Point;         // screen point
    QSize Taille;         // the window's current size
    int LargeurTexte = 0; // LargeurMaxLignes of the text
    bool StyleBulle = false;
    bool AvecPointe = false;
    bool SansBordure = false;
    bool PointeADroite = false;
};
TPlacementFantome CalculerPlacementFantome(const TParamPlacementFantome& AParam, bool AAvecPointe);

class TFantome : public QWidget {
public:
    explicit TFantome(QWidget* AParent = nullptr);

    bool Encadre = false;
    bool AvecPointe = false;
    bool SansBordure = false;
    bool StyleBulle = false;
    bool PointeADroite = false;
    bool AuDessus = false;

    void SetTexte(const QString& ATexte);
    const QString& Texte() const { return FTexte; }
    void SetCouleurs(TColor AFond, TColor AForme);
    TColor CouleurFond() const { return FFond; }
    TColor CouleurForme() const { return FForme; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void FormCreate();
    void FormPaint(QPainter& p);
    void FormResize();

private:
    void Redimensionner(int ALargeur, int AHauteur);

    QString FTexte;
    TColor FFond;
    TColor FForme = 0;
    bool FRegionARefaire = true;
};

void PlacerFantome(TFantome* AFantome, QPoint APoint, bool AAvecPointe);
// Places at the screen point, then yellow with black text when the client
// point lies inside (0, 0, width, height), else white on red.
void ColorerFantomeSelonPosition(TFantome* AFantome, QPoint APointEcran, QPoint APointClient, int ALargeur,
                                 int AHauteur);
// Hides, frees and clears the reference; nothing when already nil.
void LibererFantome(TFantome*& AFantome);

} // namespace sorv
