#pragma once
// The push button of the skinned windows: faces from the skin's "button"
// entry (normal, hot, pressed, disabled), glyph strip and caption, toggle
// groups, default and cancel keys, the charter width and rows of buttons
// packed to one side.

#include "ui/buttons/LogiqueBoutons.h"
#include "ui/contracts/Skinnable.h"
#include "ui/draw/DessinerObjet.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace sorv {

using TNotifyEvent = std::function<void(QObject*)>;

// Draws the skin picture ASource of the sheet onto ADest: a fixed picture
// (mode 0) is stretched whole, the other modes keep the margins that
// AClient leaves around the picture and stretch the middle (both ways, or
// across only for mode 2, down only for mode 3).
void DessinerImageSkin(QPainter& APainter, const TBitmap& AFeuille, const QRect& ASource, const QRect& ADest,
                       const QRect& AClient, int AMode);

class TKorbsSkinButton : public QWidget, public TInterfaceControle, public IControlePack {
public:
    explicit TKorbsSkinButton(QWidget* AOwner = nullptr);
    ~TKorbsSkinButton() override;

    bool UseSkinSize() const { return FUseSkinSize; }
    void SetUseSkinSize(bool A);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool A) { FAllowAllUp = A; }
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool A);
    bool Down() const { return FDown; }
    void SetDown(bool A);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int A);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A);
    const TBitmap& Glyph() const { return FGlyph; }
    void SetGlyph(const TBitmap& A);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int A);
    int Margin() const { return FMargin; }
    void SetMargin(int A);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int A);
    TDispositionGlyphe Layout() const { return FLayout; }
    void SetLayout(TDispositionGlyphe A);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool A) { FCancel = A; }
    bool Default() const { return FDefault; }
    void SetDefault(bool A);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int A) { FModalResult = A; }
    bool CharteGraphique() const { return FCharteGraphique; }
    void SetCharteGraphique(bool A);
    TGroupeAlignement GroupeAlignement() const { return FGroupeAlignement; }
    void SetGroupeAlignement(TGroupeAlignement A);
    int GroupeAlignementIndex() const { return FGroupeAlignementIndex; }
    void SetGroupeAlignementIndex(int A) { FGroupeAlignementIndex = A; }
    QAction* Action() const { return FAction; }
    void SetAction(QAction* A);
    // While set, the charter width waits (values read from a stored form).
    void SetEnLecture(bool A) { FEnLecture = A; }
    void SetFont(const QFont& AFont);

    TNotifyEvent OnClick;

    void Click();
    bool Survole() const { return FSurvole; }
    bool DefautActif() const { return FDefautActif; }
    // The image of the strip the current state shows.
    int GlypheCourant() const;
    TKorBSCustomSkinnable& KorSkinInformations() { return FSkinnable; }

    // IControlePack
    TKorbsSkinData* GetSkinDataPack() override { return FSkinData; }
    void SetSkinDataPack(TKorbsSkinData* ASkinData) override;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool event(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    void AppliquerCharte();
    void AppliquerTailleSkin();
    void EmballerMaRangee();
    void SuivreFenetre();
    void FocusChange(QWidget* ANouveau);
    void PeindreSansSkin(QPainter& p);
    bool EtatEnfonce() const;
    bool PeutPrendreFocus() const;

    TKorBSCustomSkinnable FSkinnable;
    TKorbsSkinData* FSkinData = nullptr;
    bool FUseSkinSize = true;
    bool FAllowAllUp = false;
    bool FCanFocused = true;
    bool FDown = false;
    int FGroupIndex = 0;
    QString FCaption;
    TBitmap FGlyph;
    int FNumGlyphs = 1;
    int FMargin = -1;
    int FSpacing = 0;
    TDispositionGlyphe FLayout = TDispositionGlyphe::Gauche;
    bool FCancel = false;
    bool FDefault = false;
    int FModalResult = 0;
    bool FCharteGraphique = true;
    TGroupeAlignement FGroupeAlignement = TGroupeAlignement::gaDroite;
    int FGroupeAlignementIndex = -1;
    QPointer<QAction> FAction;
    bool FEnLecture = false;
    bool FEnRetaillage = false;

    bool FSurvole = false;
    bool FEnfonceSouris = false;
    bool FDejaBas = false;
    bool FDefautActif = false;
    int FShortcutId = 0;
    QPointer<QWidget> FFenetreSuivie;
    QMetaObject::Connection FConnexionFocus;
};

} // namespace sorv
