#pragma once
// A button drawn entirely from a strip of six pictures side by side
// (normal, disabled, pressed, down, hot, down and hot), with an optional
// centred caption, toggle groups and a hint for each of its two positions.

#include "ui/skin/Bitmap.h"

#include <QWidget>

#include <functional>

namespace sorv {

class TKorFlatBoutonImage : public QWidget {
public:
    using TSourisBas = std::function<void(TKorFlatBoutonImage*, Qt::MouseButton, int, int, Qt::KeyboardModifiers)>;

    explicit TKorFlatBoutonImage(QWidget* AOwner = nullptr);

    // A picture of six cells; an empty one frees the strip.
    void SetImage(const QImage& AImage);
    // From the program's PNG or bitmap resources (EResNotFound when absent).
    void ChargerImage(const QString& ANomRessource);
    void ChargerImageBitmap(const QString& ANomRessource);
    const TBitmap& Strip() const { return FStrip; }
    // What the button shows now (null before a strip is given).
    const QImage& Face();

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool A);
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor A);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int A) { FGroupIndex = A; }
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool A);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A);
    int Tag() const { return FTag; }
    void SetTag(int A) { FTag = A; }
    void SetFont(const QFont& AFont);
    void SetRectCaption(const QRect& A);
    void SetHintBas(const QString& A);
    void SetHintHaut(const QString& A);
    bool Passif() const { return FPassif; }
    void SetPassif(bool A) { FPassif = A; }

    bool Down() const { return FBas; }
    void SetDown(bool A);
    bool Survole() const { return FSurvole; }
    bool Enfonce() const { return FEnfonce; }
    // The strip cell the state shows.
    int ImageCourante() const;

    // Click, as the mouse would (groups, then OnClick).
    void Click();

    std::function<void(TKorFlatBoutonImage*)> OnClick;
    std::function<void(TKorFlatBoutonImage*)> OnMouseEnter;
    std::function<void(TKorFlatBoutonImage*)> OnMouseLeave;
    TSourisBas OnSourisBas;
    std::function<void(TKorFlatBoutonImage*, int, int)> OnMouseMove;

    // The group message: a button of the same group goes up when both it and
    // the sender are down, and takes the sender's AllowAllUp.
    void RecevoirGroupe(int AGroupe, TKorFlatBoutonImage* AEmetteur);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void MettreAJourFace();
    void NotifierGroupe();

    TBitmap FStrip;
    QImage FFace;
    bool FSurvole = false;
    bool FEnfonce = false;
    bool FBas = false;
    bool FEnfonceParSouris = false;
    bool FTransparent = true;
    TColor FTransparentColor = clFuchsia;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    QString FCaption;
    int FTag = 0;
    QRect FRectCaption;
    QString FHintBas, FHintHaut;
    bool FPassif = false;
};

} // namespace sorv
