#pragma once
// The own-drawn check box: an 11-pixel box with a square tick (hatching when
// grayed), a caption beside it, word wrap, right-to-left mirroring,
// transparency and automatic size. TKorCustomCBRB is the base it shares with
// the radio button.

#include "ui/buttons/LogiqueBoutons.h"
#include "ui/contracts/Skinnable.h"

#include <QWidget>

#include <functional>

namespace sorv {

class TKorCustomCBRB : public QWidget {
public:
    explicit TKorCustomCBRB(QWidget* AOwner = nullptr);

    TCheckBoxState State() const { return FState; }
    virtual void SetState(TCheckBoxState S);
    bool Checked() const { return FChecked; }
    virtual void SetChecked(bool B);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool A) { FAllowGrayed = A; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool A);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool A);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool A);
    void SetFont(const QFont& AFont);
    // The control's own colour; ParentColor takes the parent's instead.
    TColor Color() const;
    void SetColor(TColor A);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool A);

    TColor CouleurCoche = 0x737373;
    TColor CouleurCadre = 0xB3B3B3;
    TColor CouleurBoite = 0xFFFFFF;
    TColor CouleurDesactive = 0xB3B3B3;
    TColor CouleurEnfonce = 0xB3B3B3;
    void SetCouleurs(TColor ACoche, TColor AEnfonce);

    // Fired on every change of state, unless loading.
    std::function<void(QObject*)> OnClick;

    // While set, no notification and no resize; clearing it resizes.
    void SetEnLecture(bool A);
    bool EnLecture() const { return FEnLecture; }
    bool Enfonce() const { return FEnfonce; }

    // The user's click (a program click goes through the same path).
    void Click();
    // Paints into an image of the control's size.
    QImage Rendu();

protected:
    virtual void Basculer() = 0;
    virtual void Peindre(QPainter& p) = 0;
    virtual void AjusterTaille() = 0;
    void Notifier();
    void Retailler();
    void PeindreFond(QPainter& p);
    bool DroiteAGauche() const { return layoutDirection() == Qt::RightToLeft; }
    int HauteurW() const { return fontMetrics().height(); }
    QString TexteAffiche() const;

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool event(QEvent*) override;

    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FChecked = false;
    bool FConstruction = true;

private:
    bool FAllowGrayed = false;
    QString FCaption;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = false;
    TColor FColor = 0xF0F0F0;
    bool FParentColor = true;
    bool FEnLecture = false;
    bool FEnfonce = false;
    bool FEnPeinture = false;
    int FShortcutId = 0;
};

class TKorCustomCheckBox : public TKorCustomCBRB {
public:
    explicit TKorCustomCheckBox(QWidget* AOwner = nullptr);

    static constexpr int LargeurBoite = 11, HauteurBoite = 11;
    static constexpr int LargeurCoche = 7, HauteurCoche = 7;
    // Where the caption's first line is drawn: its top, and the span its
    // text takes across the control.
    QRect ZoneLegende() const;

protected:
    void Basculer() override;
    void Peindre(QPainter& p) override;
    void AjusterTaille() override;
};

class TKorSkinCheckBox : public TKorCustomCheckBox, public TInterfaceControle {
public:
    explicit TKorSkinCheckBox(QWidget* AOwner = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return FSkinnable.QueryInterface(iid, obj) == S_OK;
    }
    void paintEvent(QPaintEvent*) override;

private:
    void InitSkin(TKorbsSkinData* ASkin);
    TKorCustomSkinnable FSkinnable;
};

// The font of a skin position taken where it differs (name, size, colour,
// style).
void AppliquerPoliceSkin(QWidget* AControl, TKorbsSkinData* ASkin, uint8_t APosition);

} // namespace sorv
