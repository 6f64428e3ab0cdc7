#pragma once
// The program's dialog box: a frameless rounded form with a title band, a
// content frame made by the dialog and a row of standard buttons packed to
// the right. A button press records the button and closes the form; the
// modal answer is the one that belongs to that button.

#include "ui/contracts/Arrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/dialogs/LogiqueDialogues.h"
#include "ui/panels/Frame.h"

#include <QDialog>
#include <QImage>

#include <functional>

namespace sorv {

class TKorCustomPanelArrondi;
class TKorCustomPanelTitre;
class TKorbsSkinButton;
class TKorFlatBoutonImage;

using TClasseCadre = std::function<TKorCustomFrame*(QWidget* AOwner)>;
using TNotifyDialogue = std::function<void(QObject*)>;

// The plain frame class.
TKorCustomFrame* CreerCadreSimple(QWidget* AOwner);

class TKorCustomBoiteDeDialogue : public QDialog, public TInterfaceControle {
public:
    // No buttons, no skin, no frame.
    explicit TKorCustomBoiteDeDialogue(QWidget* AOwner = nullptr);
    ~TKorCustomBoiteDeDialogue() override;

    // The modal loop, then the answer of the button last pressed (the
    // form's own result when it was closed without a button, e.g. on time).
    virtual int ShowModal();

    static TKorCustomBoiteDeDialogue* BoiteDeDialogueParente(QObject* AControle);

    void AjusterTailleAuCadre();
    void DonnerFocusBouton(TKorBDBouton ABouton);

    TKorBDBoutons Boutons() const { return FBoutons; }
    void SetBoutons(TKorBDBoutons ABoutons);
    TKorbsSkinButton* Bouton(TKorBDBouton ABouton) const { return FControlesBoutons[ABouton]; }
    TNotifyDialogue GetOnBoutonClick(TKorBDBouton ATypeBouton) const;
    void SetOnBoutonClick(TKorBDBouton ATypeBouton, TNotifyDialogue AOnBoutonClick);
    bool GetBoutonActif(TKorBDBouton ATypeBouton) const;
    void SetBoutonActif(TKorBDBouton ATypeBouton, bool AActif);
    TKorFlatBoutonImage* GetBoutonPersoTitre(const QString& ANomBoutonPerso) const;
    TKorFlatBoutonImage* AjouterBoutonPersoTitre(int APosition, const QString& ANom);
    void SupprimerBoutonPersoTitre(const QString& ANom);

    TKorBDBouton BoutonPresse() const { return FBoutonPresse; }
    void ClicBouton(TKorBDBouton ABouton);
    // Escape and the band's close button.
    void Echap(bool ABoutonFermerTitre = false);

    // The area between the band and the button row.
    int ClientHeight() const;
    int ClientWidth() const;
    void SetClientHeight(int AHauteur);
    void SetClientWidth(int ALargeur);

    TKorCustomPanelTitre* PanelTitre() const { return FPanelTitre; }
    TKorCustomPanelArrondi* PanelInterieur() const { return FPanelInterieur; }
    QWidget* RangeeBoutons() const { return FRangee; }
    TKorCustomFrame* Cadre() const { return FCadre; }
    void SetClassOfCadre(const TClasseCadre& AClasse);

    QString Caption() const;
    void SetCaption(const QString& A);
    void SetImage(const QImage& AImage);
    const QString& IdentifiantAide() const { return FIdentifiantAide; }
    void SetIdentifiantAide(const QString& A) { FIdentifiantAide = A; }
    bool Aide() const;
    void SetAide(bool A);
    bool Configuration() const;
    void SetConfiguration(bool A);
    bool BoutonFermerTitre() const;
    void SetBoutonFermerTitre(bool A);

    // Kept for forms that set them; they do nothing.
    QString Color() const { return QStringLiteral("Inutilisé"); }
    void SetColor(const QString&) {}

    TKorCustomArrondi& Arrondi() { return FArrondi; }
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }
    QColor CouleurForme() const { return FCouleurForme; }
    void SetCouleurForme(const QColor& A);
    QColor CouleurBordure() const { return FCouleurBordure; }
    void SetCouleurBordure(const QColor& A);
    int LargeurBordureForme() const { return FLargeurBordureForme; }
    void SetLargeurBordureForme(int A);
    // The inner panel's border (the content frame sits that far inside).
    int LargeurBordInterieur() const { return FLargeurBordInterieur; }
    void SetLargeurBordInterieur(int A);

    TNotifyDialogue OnBoutonAideTitreClick, OnBoutonFermerTitreClick, OnBoutonConfigutationTitreClick;

protected:
    struct TSansInitialisation {};
    TKorCustomBoiteDeDialogue(QWidget* AOwner, TSansInitialisation);
    // Called by the constructor of the most derived class, so that the
    // virtual steps are its own.
    void Initialiser(TKorBDBoutons ABoutons, const QString& ACaption, const TClasseCadre& AClasseCadre,
                     const QImage& AImage, TKorbsSkinData* ASkin);
    virtual TKorCustomPanelTitre* CreerPanelTitre();
    // After the set-up, before the size is fitted to the frame.
    virtual void ApresInitialisation() {}
    // The skin was attached (again).
    virtual void AppliquerSkin(TKorbsSkinData* ASkin);
    void Disposer();
    void PlacerBoutons();

    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;
    void reject() override;

    TKorBDBoutons FBoutons;
    TKorBDBouton FBoutonPresse = KorBAucun;

private:
    void Deplacer();
    void ClicAide();
    int HauteurBande() const;
    int HauteurRangee() const;

    TKorCustomArrondi FArrondi;
    TKorCustomSkinnable FSkinnable;
    TKorCustomPanelTitre* FPanelTitre = nullptr;
    TKorCustomPanelArrondi* FPanelInterieur = nullptr;
    TKorCustomFrame* FCadre = nullptr;
    QWidget* FRangee = nullptr;
    TKorbsSkinButton* FControlesBoutons[NombreBoutonsDialogue] = {};
    int FLargeursBoutons[NombreBoutonsDialogue] = {};
    bool FBoutonsActifs[NombreBoutonsDialogue];
    TNotifyDialogue FOnBoutonClick[NombreBoutonsDialogue];
    QString FIdentifiantAide;
    QColor FCouleurForme;
    QColor FCouleurBordure;
    int FLargeurBordureForme = 8;
    int FLargeurBordInterieur = 0;
    int FLargeurBordureArrondi = 2;
    bool FEnDisposition = false;
    bool FInitialise = false;
};

// The general dialog: everything of the dialog made public.
class TKorBoiteDeDialogueGenerale : public TKorCustomBoiteDeDialogue {
public:
    using TKorCustomBoiteDeDialogue::TKorCustomBoiteDeDialogue;
};

// The dialog in the skin's colours, with the skinned dialog band.
class TKorCustomSkinBoiteDeDialogue : public TKorBoiteDeDialogueGenerale {
public:
    explicit TKorCustomSkinBoiteDeDialogue(QWidget* AOwner = nullptr);
    TKorCustomSkinBoiteDeDialogue(QWidget* AOwner, TKorBDBoutons ABoutons, const QString& ACaption,
                                  const TClasseCadre& AClasseCadre, TKorbsSkinData* ASkin);

protected:
    using TKorBoiteDeDialogueGenerale::TKorBoiteDeDialogueGenerale;
    TKorCustomPanelTitre* CreerPanelTitre() override;
    void AppliquerSkin(TKorbsSkinData* ASkin) override;
    void changeEvent(QEvent*) override;
};

class TKorSkinBoiteDeDialogue : public TKorCustomSkinBoiteDeDialogue {
public:
    using TKorCustomSkinBoiteDeDialogue::TKorCustomSkinBoiteDeDialogue;
};

} // namespace sorv
