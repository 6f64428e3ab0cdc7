#pragma once
// The strip that shows a collection of display objects as drawn tabs:
// overlapping tabs rounded at their right end, short captions when the tabs
// do not fit, hover highlighting and, after a long hover or on a right
// click, a pop-up menu of the object's children.

#include "ui/display/ObjetAffichage.h"
#include "ui/menus/KorPopupMenu.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace sorv {

class TGraphicTab;
class TKorControleCollectionAffichage;

// Where each tab goes: the display mode (0 captions, 1 short captions) and
// the tabs' left edges in collection order.
struct TDispositionCollection {
    int Mode = 0;
    QList<int> Gauches;
};
TDispositionCollection DisposerOngletsCollection(const QList<int>& ALargeursMode0, const QList<int>& ALargeursMode1,
                                                 int ALargeurControle, int AChevauchement, bool AAGauche);

// The tab shape: (0, 0, W - R, H) joined with the ellipse (W - 2R, 0, W, 2H).
QRegion RegionGraphicTab(int W, int H, int R);

// A bar, background and gradient colours with saturation and luminance
// moved by ADelta (0.3) and ALuminance (0.07) on the 0-100 scales.
TColor AjusterCouleurMenu(TColor AColor, double ASaturation, double ALuminance);

using TNotifyActionObjetAffichage = std::function<void(QObject* ASender, TObjetAffichage* AObjet)>;
using TNotifyQueryActionObjetAffichage =
    std::function<void(QObject* ASender, TObjetAffichage* AObjet, bool& AActiver)>;

class TGraphicTab : public QWidget {
public:
    TGraphicTab(TKorControleCollectionAffichage* AStrip, TObjetAffichage* AObjet);

    TObjetAffichage* Objet() const { return FObjet; }
    TKorControleCollectionAffichage* Strip() const { return FStrip; }
    QString Caption() const { return FCaption; }
    bool Survole() const { return FSurvole; }
    bool Enfonce() const { return FEnfonce; }

    // The width for a display mode.
    virtual int Largeur(int AMode) const;
    virtual QRegion CreerRegion() const { return RegionGraphicTab(width(), height(), RayonStrip()); }
    virtual bool Contient(const QPoint& APoint) const { return CreerRegion().contains(APoint); }
    virtual bool DansZoneBasse(const QPoint&) const { return false; }
    virtual QPoint PositionMenu() const { return mapToGlobal(QPoint(0, height())); }
    virtual TColor CouleurSurvol() const { return FObjet->CouleurCourant(); }
    virtual QPoint PositionTexte() const;
    // The menu of the object's children (null without visible children).
    virtual TKorPopupMenu* CreerMenu();
    virtual void Clic();

    void SetMode(int AMode);
    void DebutSurvol();
    void FinSurvol();
    void OuvrirMenu();

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    int RayonStrip() const;
    QFont PoliceEtat() const;

private:
    void AjouterItems(QMenu* AMenu, TObjetAffichage* AObjet);
    bool CocheSurMenuObjetCourant() const;

    TKorControleCollectionAffichage* FStrip;
    TObjetAffichage* FObjet;
    QString FCaption;
    bool FEnfonce = false;
    bool FSurvole = false;
    bool FMenuOuvert = false;
};

// The process-wide hover timer: one hovered tab at a time.
class TUTabTimer : public QTimer {
public:
    static TUTabTimer* Instance(bool ACreer = true);
    QPointer<TGraphicTab> Onglet;
    qint64 DernierMenuFerme = 0; // ms since the process's clock start, 0: never
    int Delai = 1500;
    int Cumul = 0;
    // Tests shorten the hover.
    static void SetRythme(int AIntervalle, int ADelai);
    static qint64 Maintenant();
    void Tick();

private:
    TUTabTimer();
};

class TKorControleCollectionAffichage : public QWidget {
public:
    explicit TKorControleCollectionAffichage(QWidget* AOwner = nullptr);
    ~TKorControleCollectionAffichage() override;

    TColor CouleurNonSelectionne = 0xC0C0C0;
    // Where the tabs start.
    enum class TAlignement : uint8_t { taLeftJustify, taRightJustify };
    TAlignement Alignement = TAlignement::taLeftJustify;
    int Chevauchement = 5;
    int HauteurOnglet() const { return FHauteurOnglet; }
    virtual void SetHauteurOnglet(int AValeur);
    int MargeTexte = 10;
    int RayonCourbure = 13;
    bool CocheSurMenuObjetCourant = false;
    TNotifyQueryActionObjetAffichage OnQueryPageActivate;
    TNotifyActionObjetAffichage OnPageActivate;
    TNotifyActionObjetAffichage OnPageEnter;
    TNotifyActionObjetAffichage OnPageLeave;
    // Shows a tab's menu; tests replace the tracking.
    std::function<void(TKorPopupMenu* AMenu, const QPoint& APoint)> AfficherMenu;

    virtual void SetOnglets(TCollectionAffichage* ACollection);
    TCollectionAffichage* Onglets() const { return FCollection; }
    int Mode() const { return FMode; }
    const QList<TGraphicTab*>& Tabs() const { return FTabs; }
    TGraphicTab* GetGraphicsObjetAffichage(TObjetAffichage* AObjet) const;

    // The fonts of the states and their colours.
    QFont PoliceCourant, PoliceDesactive, PoliceSurvol;
    QColor CouleurPoliceNormale, CouleurPoliceCourant, CouleurPoliceDesactive, CouleurPoliceSurvol;

    virtual bool AutoriserActivation(TGraphicTab* AOnglet, TObjetAffichage* AObjet);
    virtual void OngletActive(TGraphicTab* AOnglet, bool AImmediat);
    virtual void Rafraichir(bool ASansReconstruire);
    void Disposer();

protected:
    virtual TGraphicTab* CreerTab(TObjetAffichage* AObjet) { return new TGraphicTab(this, AObjet); }
    virtual void ViderOnglets();
    virtual void OrdonnerOnglets();
    virtual void ModeChange() {}
    virtual void AppliquerCouleursPolices();
    void changeEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    TCollectionAffichage* FCollection = nullptr; // not owned
    QList<TGraphicTab*> FTabs;                   // reverse collection order
    int FMode = 0;
    int FHauteurOnglet = 20;
};

} // namespace sorv
