#pragma once
// The strip of a work group: its tabs show, inside the current tab, one
// image button per display of that tab (a radio group), and a baseline
// under the tabs marks the chosen display.

#include "ui/buttons/FlatBoutonImage.h"
#include "ui/display/ControleCollectionAffichage.h"

namespace sorv {

// A flat image button that ignores layout requests: the strip places it.
class TKorFlatBoutonImageOptim : public TKorFlatBoutonImage {
public:
    using TKorFlatBoutonImage::TKorFlatBoutonImage;
};

class TKorControleOngletsEtAffichages;

// The width of a work-group tab: the current enabled tab makes room for its
// display buttons; the others for a small square per display.
int LargeurGraphicOnglet(int ALargeurBase, int ANombreAffichages, bool ACourantActif, int AMargeTexte, int ARayon);

class TGraphicOnglet : public TGraphicTab {
public:
    TGraphicOnglet(TKorControleOngletsEtAffichages* AStrip, TObjetAffichage* AObjet);

    int Largeur(int AMode) const override;
    // The width of the caption part (as the base tab measures it).
    int LargeurLibelle(int AMode) const { return TGraphicTab::Largeur(AMode); }
    QRegion CreerRegion() const override;
    bool Contient(const QPoint& APoint) const override;
    bool DansZoneBasse(const QPoint& APoint) const override;
    QPoint PositionMenu() const override { return mapToGlobal(QPoint(0, height() + 5)); }
    TColor CouleurSurvol() const override;
    QPoint PositionTexte() const override;
    int NombreAffichages() const;
    bool CourantActif() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    TKorControleOngletsEtAffichages* FStripOnglets;
};

class TKorControleOngletsEtAffichages : public TKorControleCollectionAffichage {
public:
    explicit TKorControleOngletsEtAffichages(QWidget* AOwner = nullptr);
    ~TKorControleOngletsEtAffichages() override;

    TNotifyActionObjetAffichage OnAffichageActivate;

    void SetHauteurOnglet(int AValeur) override;
    // The work group is the collection's owner: its colours are taken.
    void SetOnglets(TCollectionAffichage* ACollection) override;
    TGroupeDeTravail* Groupe() const { return FGroupe; }
    const QList<TKorFlatBoutonImageOptim*>& Boutons() const { return FBoutons; }
    bool ActivationEnCours() const { return FActivation; }
    TKorFlatBoutonImageOptim* BoutonSurvole() const { return FSurvole; }

    bool AutoriserActivation(TGraphicTab* AOnglet, TObjetAffichage* AObjet) override;
    void OngletActive(TGraphicTab* AOnglet, bool AImmediat) override;
    void Rafraichir(bool ASansReconstruire) override;
    // The display buttons of the current tab, placed again.
    void PlacerBoutons(bool AImmediat);
    TKorFlatBoutonImageOptim* BoutonChoisi() const;

protected:
    TGraphicTab* CreerTab(TObjetAffichage* AObjet) override { return new TGraphicOnglet(this, AObjet); }
    void OrdonnerOnglets() override;
    void ModeChange() override { PlacerBoutons(true); }
    void AppliquerCouleursPolices() override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void ReconstruireBoutons();
    void ClicBouton(TKorFlatBoutonImageOptim* ABouton);
    TOnglet* OngletCourant() const;

    TGroupeDeTravail* FGroupe = nullptr;
    QList<TKorFlatBoutonImageOptim*> FBoutons;
    TKorFlatBoutonImageOptim* FSurvole = nullptr;
    bool FActivation = false;
    bool FPlacement = false;
};

} // namespace sorv
