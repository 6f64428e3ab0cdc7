#pragma once
// A progress bar without an end: a row of squares (or copies of a small
// picture) slides through a rounded box while open-ended work runs. It is
// animated by a timer on the main thread, one frame every 10 ms.

#include "ui/contracts/Arrondi.h"
#include "ui/colour/UtilitairesCouleur.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace sorv {

// The x where the row starts: just out of sight on the left.
int PositionDepartJauge(int ANbImage, int ALargeurCarre);
// One frame further; back to the start once the row has left on the right.
int PositionSuivanteJauge(int APosition, int ALargeurJauge, int ANbImage, int ALargeurCarre);
// The squares of a frame, in the frame's coordinates.
QList<QRect> CarresJauge(int APosition, int ANbImage, int ALargeurCarre, int AHauteurCarre);

class TKorGaugeInfinie : public QWidget, public TInterfaceControle {
public:
    explicit TKorGaugeInfinie(QWidget* AOwner = nullptr);

    bool StartAuto() const { return FStartAuto; }
    void SetStartAuto(bool A);
    TColor CouleurFond() const { return FCouleurFond; }
    void SetCouleurFond(TColor A);
    TColor Couleur() const { return FCouleur; }
    void SetCouleur(TColor A);
    int NbImage() const { return FNbImage; }
    void SetNbImage(int A);
    bool ChangeCouleurPicture() const { return FChangeCouleurPicture; }
    void SetChangeCouleurPicture(bool A);
    // An empty picture gives the drawn squares.
    void SetPicture(const QImage& AImage);

    void Demarrer();
    void Arreter();
    bool EnMarche() const { return FTimer.isActive(); }
    int Position() const { return FPosition; }
    // One frame, as the timer draws it.
    void Avancer();
    QImage ImageCourante() const;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return FArrondi.QueryInterface(iid, obj) == S_OK;
    }
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int Carre() const { return std::max(0, height() - 4); }
    void ConstruireBande();
    void Recolorer();

    TKorCustomArrondi FArrondi;
    QTimer FTimer;
    bool FStartAuto = false;
    TColor FCouleurFond = 0xFFFFFF;
    TColor FCouleur = 0x0000FF;
    int FNbImage = 3;
    bool FChangeCouleurPicture = false;
    QImage FPicture;
    QImage FPictureOrigine;
    QImage FBande;
    int FPosition = 2;
};

} // namespace sorv
