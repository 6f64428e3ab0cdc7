#pragma once
// The program's frameless window with rounded corners and a drawn title
// band: moved by the band, resized by its edges when allowed, fitted into
// its screen when shown. Content goes into Client().

#include "ui/contracts/Arrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/dialogs/LogiqueFormeArrondie.h"

#include <QWidget>

#include <functional>

namespace sorv {

class TKorCustomPanelTitre;
class TKorFlatBoutonImage;

class TKorCustomFormArrondie : public QWidget, public TInterfaceControle {
public:
    explicit TKorCustomFormArrondie(QWidget* AOwner = nullptr);

    QWidget* Client() const { return FClient; }
    TKorCustomPanelTitre* BarreDeTitre() const { return FTitre; }
    // The window the form centres on when it has no owner and no window
    // is active (none: the screen).
    std::function<QWidget*()> HotePlacement;
    TKorCustomArrondi& Arrondi() { return FArrondi; }

    bool AvecTitre() const { return FAvecTitre; }
    void SetAvecTitre(bool A);
    bool Resizeable() const { return FResizeable; }
    void SetResizeable(bool A) { FResizeable = A; }
    int BorderWidth() const { return FBorderWidth; }
    // Never below the rounded border plus three tenths of the radius.
    void SetBorderWidth(int A);
    int ClientHeight() const;
    int ClientWidth() const;
    void SetClientHeight(int A);
    void SetClientWidth(int A);
    QColor Couleur() const { return FCouleur; }
    void SetCouleur(const QColor& A);
    QColor CouleurBordure() const { return FCouleurBordure; }
    void SetCouleurBordure(const QColor& A);

    QString Caption() const;
    void SetCaption(const QString& A);
    const QString& IdentifiantAide() const { return FIdentifiantAide; }
    void SetIdentifiantAide(const QString& A);
    bool DblClickTitreMaximiser() const { return FDblClickMaximiser; }
    void SetDblClickTitreMaximiser(bool A) { FDblClickMaximiser = A; }

    virtual TKorFlatBoutonImage* AjouterBoutonPerso(int APosition, const QString& ANom);
    virtual void SupprimerBoutonPerso(const QString& ANom);
    TKorFlatBoutonImage* GetBoutonPersoTitre(const QString& ANom) const;

    // The zone under a point of the window.
    int Zone(const QPoint& APointFenetre) const;
    // Where the client area starts, in window coordinates.
    QPoint OrigineClient() const;

    std::function<void(QObject*)> OnBoutonAideTitreClick, OnBoutonMaximiserTitreClick, OnBoutonFermerTitreClick,
        OnBoutonConfigutationTitreClick;

protected:
    struct TSansPreparation {};
    TKorCustomFormArrondie(QWidget* AOwner, TSansPreparation);
    // Builds everything; called by the constructor of the most derived class.
    void Preparer();
    virtual TKorCustomPanelTitre* CreerBarreDeTitre();
    virtual void ApresPreparation() {}
    void Disposer();

    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    void Maximiser();
    void ClicAide();
    void AgirSurZone(int AZone);

    TKorCustomArrondi FArrondi;
    TKorCustomPanelTitre* FTitre = nullptr;
    QWidget* FClient = nullptr;
    bool FAvecTitre = true;
    bool FResizeable = false;
    bool FDblClickMaximiser = false;
    int FBorderWidth = 4;
    QColor FCouleur;
    QColor FCouleurBordure;
    QString FIdentifiantAide;
    bool FPrepare = false;
    bool FEnDisposition = false;
};

class TKorSkinFormArrondie : public TKorCustomFormArrondie {
public:
    explicit TKorSkinFormArrondie(QWidget* AOwner = nullptr, TKorbsSkinData* ASkin = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }
    // After the skin's colours are applied.
    std::function<void(TKorbsSkinData*)> OnPostInitSkinData;

protected:
    TKorCustomPanelTitre* CreerBarreDeTitre() override;
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void changeEvent(QEvent*) override;

private:
    void AppliquerSkin(TKorbsSkinData* ASkin);
    TKorCustomSkinnable FSkinnable;
};

// The forms' finder: the first rounded form whose name is ANom, without
// regard to case, so that a form referring to another by name finds
// rounded forms too.
TKorCustomFormArrondie* ChercherFormeArrondie(const QString& ANom);

} // namespace sorv
