#pragma once
// The skinned list: a rounded panel holding one TSorvStringList, with its
// own scroll-bar panels (the vertical one carrying the action and level
// buttons, the horizontal one the extraction and selection counters), a
// sort panel and a free zone showing a message under the last row.

#include "ui/buttons/FlatBoutonImage.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/lists/SorvStringList.h"
#include "ui/skin/JeuxCouleurs.h"
#include "ui/skinlist/CurseurTri.h"
#include "ui/skinlist/ExportListe.h"

#include <QLabel>
#include <QMenu>

#include <array>
#include <functional>

namespace sorv {

class TKorSkinListe;

// The sort menu: a skinned pop-up menu in a colour set (MenuTri.cpp).
QMenu* CreerMenuTri(QWidget* AOwner, const TJeuxCouleurs& AJeu);
void AppliquerJeuMenuTri(QMenu* AMenu, const TJeuxCouleurs& AJeu);
void OuvrirMenuSkin(QMenu* AMenu, QPoint AEcran);

// A scroll-bar panel of the skinned list.
class TKorAscenseurListe : public QWidget {
public:
    TKorAscenseurListe(TKorSkinListe* AListe, Qt::Orientation AOrientation);
    TKorbsSkinScrollBar* Barre() const { return FBarre; }
    bool Suivi() const { return FSuivi; }
    // Range and page from the inner list, then the position.
    void RecalculerAscenseur();
    void SynchroniserPosition();
    virtual void DisposerBoutons() = 0;
    virtual bool PartiesVisibles() const = 0;
    // Shows or hides the panel from its parts.
    void MettreAJourVisibilite();
    void SetCouleur(const QColor& AColor);

protected:
    void resizeEvent(QResizeEvent*) override { DisposerBoutons(); }
    void paintEvent(QPaintEvent*) override;
    void SuivreBarre(int AValeur);

    TKorSkinListe* FListe;
    TKorbsSkinScrollBar* FBarre;
    bool FSuivi = false;
    bool FMaj = false;
    Qt::Orientation FOrientation;
    QColor FCouleur;
};

class TKorAscenseurHListe : public TKorAscenseurListe {
public:
    explicit TKorAscenseurHListe(TKorSkinListe* AListe);
    QLabel* LabelExtraction() const { return FExtraction; }
    QLabel* LabelSelection() const { return FSelection; }
    void DisposerBoutons() override;
    bool PartiesVisibles() const override;

private:
    QLabel* FExtraction;
    QLabel* FSelection;
};

class TKorAscenseurVListe : public TKorAscenseurListe {
public:
    explicit TKorAscenseurVListe(TKorSkinListe* AListe);
    void DisposerBoutons() override;
    bool PartiesVisibles() const override;
};

// A counter label of the horizontal panel.
class TInfosLibelle {
public:
    TInfosLibelle(TKorSkinListe* AListe, QLabel* ALabel) : FListeMere(AListe), FLabel(ALabel) {}
    QString Caption() const { return FLabel->text(); }
    void SetCaption(const QString& ATexte);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValeur);
    bool Automatique() const { return FAutomatique; }
    void SetAutomatique(bool AValeur) { FAutomatique = AValeur; }
    int Width() const { return FLabel->width(); }
    void SetWidth(int AValeur);
    bool Autosize() const { return FAutosize; }
    void SetAutosize(bool AValeur);
    QLabel* Label() const { return FLabel; }

private:
    TKorSkinListe* FListeMere;
    QLabel* FLabel;
    bool FAutomatique = true;
    bool FAutosize = false;
    bool FVisible = true;
};

// The message shown in the empty part of the list.
class TInfosZoneLibre {
public:
    explicit TInfosZoneLibre(TKorSkinListe* AListe);
    QString Caption() const { return FLabel->text(); }
    void SetCaption(const QString& ATexte);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValeur);
    QColor CouleurFond() const { return FCouleur; }
    void SetCouleurFond(const QColor& AColor);
    void Actualiser();
    QWidget* Panel() const { return FPanel; }
    QLabel* Label() const { return FLabel; }

private:
    TKorSkinListe* FListeMere;
    QWidget* FPanel;
    QLabel* FLabel;
    bool FVisible = false;
    QColor FCouleur;
};

// The action buttons of the vertical panel, in layout order.
enum class TBoutonListe { Cle, Crayon, Poubelle, Deploiement, Stat, Copie };

class TKorSkinListe : public TKorPanelArrondi {
public:
    explicit TKorSkinListe(QWidget* AOwner = nullptr);
    ~TKorSkinListe() override;

    TSorvStringList* Liste() const { return FListe; }
    TKorAscenseurVListe* AscenseurV() const { return FAscV; }
    TKorAscenseurHListe* AscenseurH() const { return FAscH; }
    QWidget* PanelTri() const { return FPanelTri; }
    TInfosLibelle& LibelleExtraction() { return *FLibelleExtraction; }
    TInfosLibelle& LibelleSelection() { return *FLibelleSelection; }
    TInfosZoneLibre& LibelleZoneLibre() { return *FZoneLibre; }

    // Colours from a colour set (the reference set "Olive" at construction).
    void AppliquerJeuCouleurs(const TJeuxCouleurs& AJeux);
    const TJeuxCouleurs& JeuCouleurs() const { return FJeu; }
    virtual TColor CouleurCreation() const { return 0xFFFFFF; }
    virtual TColor CouleurPoliceCreation() const { return FListe->CouleurPoliceCreation; }

    // Scroll bars.
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle AStyle);

    // Action buttons: created when switched on, freed when switched off.
    bool AvecBouton(TBoutonListe AQuel) const { return FBoutons[size_t(AQuel)] != nullptr; }
    void SetAvecBouton(TBoutonListe AQuel, bool AValeur);
    TKorFlatBoutonImage* Bouton(TBoutonListe AQuel) const { return FBoutons[size_t(AQuel)]; }
    bool EstDeployee() const;
    bool EstStatistique() const;

    // Levels of statistical lists.
    int NombreNiveaux() const { return FNombreNiveaux; }
    void SetNombreNiveaux(int AValeur);
    int NiveauCourant() const { return FNiveauCourant; }
    void SetNiveauCourant(int AValeur);
    bool AvecBoutonSansCumul() const { return FSansCumul != nullptr; }
    void SetAvecBoutonSansCumul(bool AValeur);
    // Level button i (0 .. NombreNiveaux - 1); null when absent.
    TKorFlatBoutonImage* BoutonNiveau(int AIndex) const;
    TKorFlatBoutonImage* BoutonSansCumul() const { return FSansCumul; }
    QString HintBoutonNiveau(int ANiveau) const;
    void SetHintBoutonNiveau(int ANiveau, const QString& AHint);

    // The sort panel (13 pixels) shows while sorting is asked for.
    int NombreTris() const { return FNombreTris; }
    void SetNombreTris(int AValeur);

    // Sort cursors 1 and 2 (null when not created).
    TCurseurTri* CurseurTri(int ANumero) const;
    QString NomColParNumTri(int ANumero) const;
    void SetNomColParNumTri(int ANumero, const QString& ANom);
    QString LibelleParNumTri(int ANumero) const;
    void SetLibelleParNumTri(int ANumero, const QString& ATexte);
    // A column hidden or shown; the sort cursors move off hidden columns.
    void SetColVisibleParNum(int ANumero, bool AVisible);
    void ReplacerCurseurs();
    std::function<void(TKorSkinListe*, const TypeTrisChanges&)> SurTrierColonnes, SurInverserTri;
    // A left release on the sort panel (panel coordinates): with one cursor
    // it takes the column under the mouse, with two the sort menu opens.
    void ClicPanelTri(QPoint APosition);
    // A TKorSkinPopupMenu (its header and the list's colour names differ).
    QMenu* MenuTri() const { return FMenuTri; }
    // Opens the sort menu at a screen point (replaceable).
    std::function<void(QPoint)> OuvrirMenuTri;

    // Columns, rows and selection, forwarded.
    void SetNombreLignes(int ANombre, int AMode = 0, int ALigneHaut = 0);
    int GetLargeurTotale() const;
    int LargeurColIdealeParNom(const QString& ANom) const;

    void CopierListe();
    void Disposer();

    // Events raised with the skinned list as sender.
    std::function<void(TKorSkinListe*)> OnBoutonCleClick, OnBoutonCrayonClick, OnBoutonPoubelleClick,
        OnBoutonDeploiementClick, OnBoutonStatClick, OnBoutonNiveauClick, SurAfficherInfos, OnTopLeftChanged,
        OnRowCountChanged;
    TSurAccederHint SurAccederHint;
    // True shows a data hint even when its text fits the cell.
    std::function<bool(TKorSkinListe*, int, const QString&)> SurAutoriserHint;

    // The data-cell hint for a mouse position in the inner list; the last
    // cell that showed one (column display rank from 0, data row), or -1, -1.
    void HintDonnee(QPoint APosition);
    TListCoord DerniereCelluleHint() const { return FDerniereCelluleHint; }

    // The list's own texts.
    static QString HintCopie() { return QStringLiteral("Copier la liste"); }

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    friend class TKorAscenseurListe;
    friend class TCurseurTri;
    void NotifierTri(TCurseurTri* ACurseur, int AAncienne, bool AUtilisateur);
    std::array<TCurseurTri*, 2> FCurseurs{};
    TypeTrisChanges FTrisChanges;
    TListCoord FDerniereCelluleHint{-1, -1};
    QMenu* FMenuTri = nullptr;
    QString FNomColTri;
    void ConstruireMenuTri();
    void OublierHint();
    TKorFlatBoutonImage* CreerBouton(const QString& ARessource);
    void BoutonClique(TBoutonListe AQuel);
    void AfficherInfos();
    void LibererNiveaux();

    QWidget* FPanelTri;
    TSorvStringList* FListe;
    TKorAscenseurVListe* FAscV;
    TKorAscenseurHListe* FAscH;
    TInfosLibelle* FLibelleExtraction;
    TInfosLibelle* FLibelleSelection;
    TInfosZoneLibre* FZoneLibre;
    TJeuxCouleurs FJeu;
    std::array<TKorFlatBoutonImage*, 6> FBoutons{};
    QList<TKorFlatBoutonImage*> FNiveaux;
    TKorFlatBoutonImage* FSansCumul = nullptr;
    int FNombreNiveaux = 0, FNiveauCourant = 0, FNombreTris = 0;
    bool FBarreV = true, FBarreH = true;
};

} // namespace sorv
