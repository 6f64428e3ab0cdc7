#pragma once
// The tabbed container of the skinned windows. In its own mode it draws the
// page frame (a filled rectangle with rounded corners and a border) and the
// tabs (flat shapes with a rounded top-right corner) in the colours of the
// skin; otherwise it draws like a plain tab widget. Tabs that do not fit are
// reached through an up-down scroller at the right.

#include "ui/contracts/Arrondi.h"
#include "ui/inputs/EnveloppeSkin.h"
#include "ui/pages/OngletsArrondis.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

namespace sorv {

class TKorbsSkinPageControl;

// A page: keeps its content clear of the rounded border.
class TKorbsSkinTabSheet : public QWidget {
public:
    explicit TKorbsSkinTabSheet(const QString& ACaption = {}, QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& ACaption);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool AVisible);

    // The width kept free inside the page: never less than the page
    // control's border plus 0.3 times its radius.
    int BorderWidth() const;
    void SetBorderWidth(int AValeur);

    TKorbsSkinPageControl* PageControl() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void AppliquerMarges();

    QString FCaption;
    bool FTabVisible = true;
    int FBorderWidth = 5;
};

// The small up-down of the tab scroller.
class TKorHautBas : public TEnveloppeSkin<QWidget> {
public:
    explicit TKorHautBas(QWidget* AParent = nullptr);
    int Min = 0, Max = 0, Position = 0;
    std::function<void(int)> OnChange;
    void Pas(int ADelta);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
};

class TKorbsSkinPageControl : public TEnveloppeSkin<QWidget> {
public:
    explicit TKorbsSkinPageControl(QWidget* AOwner = nullptr);
    ~TKorbsSkinPageControl() override;

    bool KorMode() const { return FKorMode; }
    void SetKorMode(bool AValeur);
    int KorRayonCourbure() const { return FKorRayonCourbure; }
    void SetKorRayonCourbure(int AValeur);
    TKorCustomArrondi& Arrondi() { return FArrondi; }
    // Assigning the rounding itself does nothing.
    void SetArrondi(const TKorCustomArrondi&) {}

    // Tabs at the top or at the bottom.
    bool OngletsEnBas = false;

    // Pages: the control becomes their parent.
    int AjouterPage(TKorbsSkinTabSheet* APage);
    int PageCount() const { return int(FPages.size()); }
    TKorbsSkinTabSheet* Page(int i) const { return i >= 0 && i < PageCount() ? FPages[i].data() : nullptr; }
    int ActivePageIndex() const { return FActive; }
    TKorbsSkinTabSheet* ActivePage() const { return Page(FActive); }
    void SetActivePageIndex(int AIndex);
    std::function<void(int)> OnChange;

    // The tabs as drawn: rectangles in the control (empty when hidden).
    QRect RectOnglet(int APage) const;
    int OngletSurvole() const { return FSurvole; }
    int HauteurOnglets() const { return FHauteurOnglets; }
    QRect ZoneAffichage() const;
    // The tab scroller, when tabs are hidden.
    QFrame* Defileur() const { return FDefileur; }
    const TCouleursPageControl& Couleurs() const { return FCouleurs; }

    // Lays the tabs and pages out again (after pages change).
    void Disposer();

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        // The rounding is answered by its delegate.
        return TEnveloppeSkin<QWidget>::ChercherInterfaceControle(iid, obj) ||
               FArrondi.QueryInterface(iid, obj) == S_OK;
    }
    void SkinApplique() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    friend class TKorbsSkinTabSheet;
    void DessinerOnglet(QPainter* ACanvas, int APage, const QRect& ARect);
    QFont PoliceOnglets() const;
    int PageSous(const QPoint& APoint) const;
    void ReconstruireDefileur(int ACaches);
    void ColorerPages();

    TKorCustomArrondi FArrondi;
    bool FKorMode = true;
    int FKorRayonCourbure = 7;
    QList<QPointer<TKorbsSkinTabSheet>> FPages;
    int FActive = -1;
    int FSurvole = -1;
    int FPremier = 0;
    int FHauteurOnglets = 20;
    QList<QRect> FRects;
    TCouleursPageControl FCouleurs;
    QPointer<QFrame> FDefileur;
    QPointer<TKorHautBas> FHautBas;
    QRegion FRegionPage;
};

} // namespace sorv
