#pragma once
// The band at the top of dialog boxes and rounded forms: an optional
// picture, a caption that ends with an ellipsis, standard 18 by 18 image
// buttons at the right and named custom ones, balloon hints, an optional
// vertical gradient; it grows to fit its caption and passes its enabled
// state to what it holds.

#include "ui/buttons/FlatBoutonImage.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/panels/Hint.h"
#include "ui/panels/LogiquePanneaux.h"
#include "ui/panels/TransmetteurActivation.h"

#include <QTimer>

#include <array>
#include <functional>

namespace sorv {

// A label that draws its text word-wrapped with an ellipsis where it is cut.
class TEllipsisLabel : public QWidget {
public:
    explicit TEllipsisLabel(QWidget* AOwner = nullptr);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& A);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool A);
    // Min and max width (0: none); the label sizes itself within them.
    void SetLargeurs(int AMin, int AMax);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment A);
    void AjusterTaille();
    int LargeurTexte() const;
    // What the label shows (the text cut with an ellipsis where needed).
    QString TexteAffiche() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QString FCaption;
    bool FWordWrap = true;
    int FMin = 0, FMax = 0;
    Qt::Alignment FAlignment = Qt::AlignLeft;
};

enum class TBoutonTitre : uint8_t {
    Fermer, PleinEcran, Maximiser, Configuration, Aide, Punaise, Contact, Photo, Assistant, BasculeCours
};

class TKorCustomPanelTitre : public TKorCustomPanelArrondi {
public:
    explicit TKorCustomPanelTitre(QWidget* AOwner = nullptr);
    ~TKorCustomPanelTitre() override;

    QString Caption() const { return FLabel->Caption(); }
    void SetCaption(const QString& A);
    TEllipsisLabel* Label() const { return FLabel; }
    Qt::Alignment Alignment() const { return FLabel->Alignment(); }
    void SetAlignment(Qt::Alignment A) { FLabel->SetAlignment(A); }
    TAlignementVertical VerticalAlignment() const { return FAlignementVertical; }
    void SetVerticalAlignment(TAlignementVertical A);

    void SetImage(const QImage& AImage);
    TColor ImageTransparentColor() const { return FImageTransparentColor; }
    void SetImageTransparentColor(TColor A) { FImageTransparentColor = A; }
    QWidget* ControleImage() const { return FControleImage; }

    // The standard buttons, created while their property is on.
    void SetBouton(TBoutonTitre ABouton, bool AActif);
    bool Bouton(TBoutonTitre ABouton) const { return FBoutons[size_t(ABouton)] != nullptr; }
    TKorFlatBoutonImage* BoutonStandard(TBoutonTitre ABouton) const { return FBoutons[size_t(ABouton)]; }
    bool BoutonFermer() const { return Bouton(TBoutonTitre::Fermer); }
    void SetBoutonFermer(bool A) { SetBouton(TBoutonTitre::Fermer, A); }
    bool BoutonPleinEcran() const { return Bouton(TBoutonTitre::PleinEcran); }
    void SetBoutonPleinEcran(bool A) { SetBouton(TBoutonTitre::PleinEcran, A); }
    bool BoutonMaximiser() const { return Bouton(TBoutonTitre::Maximiser); }
    void SetBoutonMaximiser(bool A) { SetBouton(TBoutonTitre::Maximiser, A); }
    bool BoutonConfiguration() const { return Bouton(TBoutonTitre::Configuration); }
    void SetBoutonConfiguration(bool A) { SetBouton(TBoutonTitre::Configuration, A); }
    bool BoutonAide() const { return Bouton(TBoutonTitre::Aide); }
    void SetBoutonAide(bool A) { SetBouton(TBoutonTitre::Aide, A); }
    bool BoutonPunaise() const { return Bouton(TBoutonTitre::Punaise); }
    void SetBoutonPunaise(bool A) { SetBouton(TBoutonTitre::Punaise, A); }
    bool BoutonContact() const { return Bouton(TBoutonTitre::Contact); }
    void SetBoutonContact(bool A) { SetBouton(TBoutonTitre::Contact, A); }
    bool BoutonPhoto() const { return Bouton(TBoutonTitre::Photo); }
    void SetBoutonPhoto(bool A) { SetBouton(TBoutonTitre::Photo, A); }
    bool BoutonAssistant() const { return Bouton(TBoutonTitre::Assistant); }
    void SetBoutonAssistant(bool A) { SetBouton(TBoutonTitre::Assistant, A); }
    bool BasculeCours() const { return Bouton(TBoutonTitre::BasculeCours); }
    void SetBasculeCours(bool A) { SetBouton(TBoutonTitre::BasculeCours, A); }
    // The maximise button's second glyph ("FenetreTaillePersonnalisee"),
    // shown instead of the first while the window is maximised.
    TKorFlatBoutonImage* BoutonTaillePersonnalisee() const { return FBoutonTaillePerso; }
    void SetFenetreMaximisee(bool A);
    bool BoutonConfigurationEnabled() const;
    void SetBoutonConfigurationEnabled(bool A);
    bool AfficherCoursSelection() const { return FAfficherCoursSelection; }

    TKorFlatBoutonImage* AjouterBoutonPerso(int APosition, const QString& ANom);
    void SupprimerBoutonPerso(const QString& ANom);
    TKorFlatBoutonImage* GetBoutonPerso(const QString& ANom) const;
    QStringList NomsBoutonsPerso() const;

    const QString& IdentifiantAide() const { return FIdentifiantAide; }
    void SetIdentifiantAide(const QString& A);
    void SetHintBoutonAide(const QString& A);
    QString HintBoutonAide() const;

    bool VertAutoSize() const { return FVertAutoSize; }
    void SetVertAutoSize(bool A);
    bool Degrade() const { return FDegrade; }
    void SetDegrade(bool A);
    TColor CouleurDebutDegrade() const { return FCouleurDebutDegrade; }
    TColor CouleurFinDegrade() const { return FCouleurFinDegrade; }
    void SetCouleursDegrade(TColor ADebut, TColor AFin);

    // Passes the state to what the band holds.
    void SetEnabled(bool A);
    bool Enabled() const { return isEnabled(); }
    // Hover tracking from the hosting form (a point of the band): whether
    // a flat image button was left or entered.
    bool SuivreSouris(const QPoint& APoint);
    TKorHintBulle* Bulle() const { return FBulle; }
    QTimer& MinuterieAffichage() { return FMinuterieAffichage; }
    QTimer& MinuterieMasquage() { return FMinuterieMasquage; }
    TKorHintProprietes& HintProprietes() { return FHintProprietes; }

    void Disposer();
    bool EnDebordement() const { return FDebordement; }

    std::function<void(QObject*)> OnMaximiserClick, OnAssistantClick, OnFermerClick, OnConfigurationClick,
        OnAideClick, OnPhotoClick, OnPunaiseClick, OnContactClick, OnBasculeCoursClick, OnPleinEcranClick;
    std::function<void(int, int)> SurHauteurChange;

    static QString NomGlyphe(TBoutonTitre ABouton);

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;
    // The picture of a standard button's glyph.
    virtual QImage ImageGlyphe(TBoutonTitre ABouton);
    void MettreAJourGlyphes();

private:
    void ClicBouton(TBoutonTitre ABouton);
    void Survoler(QWidget* AControle);
    void AfficherBulle();
    void FermerBulle();
    QList<TKorFlatBoutonImage*> BoutonsDansLOrdre() const;

    TKorDelegueTransmetteur FTransmetteur;
    TColor FImageTransparentColor = clFuchsia;
    QImage FImage;
    QWidget* FControleImage = nullptr;
    TEllipsisLabel* FLabel = nullptr;
    std::array<TKorFlatBoutonImage*, 10> FBoutons{};
    TKorFlatBoutonImage* FBoutonTaillePerso = nullptr;
    bool FFenetreMaximisee = false;
    bool FAfficherCoursSelection = true;
    std::vector<std::pair<QString, TKorFlatBoutonImage*>> FBoutonsPerso;
    QString FIdentifiantAide;
    QString FHintBoutonAide;
    bool FVertAutoSize = true;
    bool FDegrade = true;
    TColor FCouleurDebutDegrade = 0xFF;
    TColor FCouleurFinDegrade = 0x8000;
    TAlignementVertical FAlignementVertical = TAlignementVertical::taVerticalCenter;
    bool FDebordement = false;
    bool FEnDisposition = false;
    QPointer<QWidget> FSurvole;
    QPointer<TKorHintBulle> FBulle;
    TKorHintProprietes FHintProprietes;
    QTimer FMinuterieAffichage;
    QTimer FMinuterieMasquage;
};

class TKorPanelTitre : public TKorCustomPanelTitre {
public:
    using TKorCustomPanelTitre::TKorCustomPanelTitre;
};

class TKorSkinCustomPanelTitre : public TKorCustomPanelTitre {
public:
    explicit TKorSkinCustomPanelTitre(QWidget* AOwner = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;
    QImage ImageGlyphe(TBoutonTitre ABouton) override;
    virtual void AppliquerSkin(TKorbsSkinData* ASkin);
    void AppliquerPolice(TKorbsSkinData* ASkin, uint8_t APosition, bool ACouleurLight = false);

    TKorCustomSkinnable FSkinnable;
};

class TKorSkinPanelTitre : public TKorSkinCustomPanelTitre {
public:
    explicit TKorSkinPanelTitre(QWidget* AOwner = nullptr) : TKorSkinCustomPanelTitre(AOwner) {}
    int TypeTitre() const { return FTypeTitre; }
    void SetTypeTitre(int A);

protected:
    void AppliquerSkin(TKorbsSkinData* ASkin) override;

private:
    int FTypeTitre = 0;
};

class TKorSkinPanelTitreDlg : public TKorSkinCustomPanelTitre {
public:
    explicit TKorSkinPanelTitreDlg(QWidget* AOwner = nullptr);
    bool Active() const { return FActive; }
    void SetActive(bool A);

protected:
    void AppliquerSkin(TKorbsSkinData* ASkin) override;

private:
    bool FActive = true;
};

} // namespace sorv
