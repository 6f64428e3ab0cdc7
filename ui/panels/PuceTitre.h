#pragma once
// Three small controls of the relay's pages: the rounded panel in the
// skin's colours, a label kept inside margins, and the bullet title (a
// bullet picture, the caption and a line to the right edge, on the bottom).

#include "ui/contracts/PanelArrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/panels/LogiquePanneaux.h"

#include <QWidget>

namespace sorv {

class TKorSkinPanelArrondi : public TKorCustomPanelArrondi {
public:
    explicit TKorSkinPanelArrondi(QWidget* AOwner = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;

private:
    TKorCustomSkinnable FSkinnable;
};

// Margins of a label; writing one repaints the owner.
class TKorMarges {
public:
    explicit TKorMarges(QWidget* AOwner) : FOwner(AOwner) {}
    int Top() const { return FValeurs[0]; }
    int Left() const { return FValeurs[1]; }
    int Bottom() const { return FValeurs[2]; }
    int Right() const { return FValeurs[3]; }
    int Get(int AIndex) const { return FValeurs[AIndex & 3]; }
    void Set(int AIndex, int AValeur);
    // The drawing rectangle kept inside the margins of a client area.
    QRect Restreindre(const QRect& ARect, const QSize& AClient) const;

private:
    QWidget* FOwner;
    int FValeurs[4] = {0, 0, 0, 0};
};

class TKorCustomLabel : public QWidget {
public:
    explicit TKorCustomLabel(QWidget* AOwner = nullptr);
    TKorMarges& Marges() { return FMarges; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A);
    void SetAlignment(Qt::Alignment A);
    void SetWordWrap(bool A);
    // Where the text was last drawn.
    QRect RectTexte() const { return FRectTexte; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TKorMarges FMarges;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignTop;
    bool FWordWrap = false;
    QRect FRectTexte;
};

class TKorLabel : public TKorCustomLabel {
public:
    using TKorCustomLabel::TKorCustomLabel;
};

class TKorCustomPuceTitre : public QWidget {
public:
    explicit TKorCustomPuceTitre(QWidget* AOwner = nullptr);

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A);
    bool VertAutoSize() const { return FVertAutoSize; }
    void SetVertAutoSize(bool A);
    TColor CouleurTrait() const { return FCouleurTrait; }
    void SetCouleurTrait(TColor A);
    int LargeurTrait() const { return FLargeurTrait; }
    void SetLargeurTrait(int A);
    const TBitmap& Picture() const { return FPicture; }
    void SetPicture(const TBitmap& A);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool A);
    TColor Color() const { return FColor; }
    void SetColor(TColor A);

    virtual int LargeurPuce() { return FPicture.Width(); }
    virtual int HauteurPuce() { return FPicture.Height(); }
    virtual TBitmap GraphiquePuce() { return FPicture; }

    // Paints into an image of the control's size (after the automatic
    // height).
    QImage Rendu();

protected:
    void paintEvent(QPaintEvent*) override;

    TBitmap FPicture;

private:
    QString FCaption;
    bool FVertAutoSize = true;
    TColor FCouleurTrait = 0xB3B3B3;
    int FLargeurTrait = 1;
    bool FTransparent = false;
    TColor FColor = 0xF0F0F0;
};

class TKorPuceTitre : public TKorCustomPuceTitre {
public:
    using TKorCustomPuceTitre::TKorCustomPuceTitre;
};

class TKorSkinPuceTitre : public TKorPuceTitre, public TInterfaceControle {
public:
    explicit TKorSkinPuceTitre(QWidget* AOwner = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }

    int LargeurPuce() override;
    int HauteurPuce() override;
    TBitmap GraphiquePuce() override;
    // The skin's "puce" element: its index, or -1.
    int IndiceElement() const { return FIndiceElement; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return FSkinnable.QueryInterface(iid, obj) == S_OK;
    }
    void paintEvent(QPaintEvent*) override;
    virtual void AppliquerSkin(TKorbsSkinData* ASkin);

private:
    void ChercherElement();

    TKorCustomSkinnable FSkinnable;
    QString FNomElement = QStringLiteral("puce");
    int FIndiceElement = -1;
    bool FElementCherche = false;
    QRect FRectElement;
    TColor FCouleurTransparente = 0;
    const TBitmap* FImageSkin = nullptr;
};

} // namespace sorv
