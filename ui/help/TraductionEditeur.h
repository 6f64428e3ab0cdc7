#pragma once
// A help sheet as stored: its page, rich text, title, the presentations it
// may take (each with its buttons) and the one shown. Choosing another
// presentation keeps the text and title of the one before.

#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/help/CadreFiche.h"
#include "ui/panels/Frame.h"

#include <QPointer>

#include <array>

namespace sorv {

struct TEditeurPossible {
    bool Possible = false;
    TKorBDBoutons Boutons;
};

class TKorTraductionEditeur : public TKorSkinFrame {
public:
    // Integrated: the box or frame is placed inside the editor and fills
    // it; otherwise the box stands alone (the help service's case).
    TKorTraductionEditeur(QWidget* AOwner, bool AIntegre, TKorbsSkinData* ASkin = nullptr);
    ~TKorTraductionEditeur() override;

    TTextHeader Header() const { return FHeader; }
    void SetHeader(const TTextHeader& AHeader);
    QString TexteRiche() const;
    void SetTexteRiche(const QString& AHtml);
    QString Titre() const { return FTitre; }
    void SetTitre(const QString& ATitre);
    int LargeurEditeur() const { return TwipsVersPixels(FHeader.PageWidth); }
    void SetLargeurEditeur(int ALargeur) { SetHeader({PixelsVersTwips(ALargeur), FHeader.PageHeight}); }
    int HauteurEditeur() const { return TwipsVersPixels(FHeader.PageHeight); }
    void SetHauteurEditeur(int AHauteur) { SetHeader({FHeader.PageWidth, PixelsVersTwips(AHauteur)}); }

    // Aucun, Boite, Information, Confirmation, Aide.
    const TEditeurPossible& Editeur(TKorTypeEditeur AType) const { return FPossibles[size_t(AType)]; }
    void SetPossible(TKorTypeEditeur AType, bool APossible);
    void SetBoutons(TKorTypeEditeur AType, TKorBDBoutons ABoutons);

    TKorTypeEditeur TypeCourant() const { return FTypeCourant; }
    void SetTypeCourant(TKorTypeEditeur AType);
    TKorModeEditeur Mode() const { return FMode; }
    void SetMode(TKorModeEditeur AMode);

    // Reads the sheet's properties from its text form, then builds the
    // presentation (the first possible one when the stored one is not).
    bool ChargerFiche(const QString& ATexteFiche);

    // The presentation shown: a box, or the plain frame (null before any).
    TKorCustomBoiteDeDialogue* Boite() const { return FBoite; }
    TKorSkinCadreEditeur* Cadre() const { return FCadre; }
    // The box shown modally: the closing button's answer; 0 without a box.
    int Afficher();

private:
    void SauverContenu();
    void Construire();
    void ChoisirPossible();

    bool FIntegre;
    TKorbsSkinData* FSkin;
    TTextHeader FHeader;
    QString FTexteRiche;
    QString FTitre;
    std::array<TEditeurPossible, 5> FPossibles;
    TKorTypeEditeur FTypeCourant = TKorTypeEditeur::KorAucun;
    TKorModeEditeur FMode = TKorModeEditeur::KorMVisualisation;
    bool FChargement = false;
    QPointer<TKorCustomBoiteDeDialogue> FBoite;
    QPointer<TKorSkinCadreEditeur> FCadre;
};

// The help service's way to show a sheet: the application's skin, a
// standalone editor read from the sheet, its box shown modally; 0 when no
// box was built or anything failed.
int32_t PresenterFiche(const QString& ANom, const QString& ATexteFiche);

} // namespace sorv
