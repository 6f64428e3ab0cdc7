#pragma once
// The about box: the product picture, the publisher's notice and the
// contact details for the distribution country, with e-mail and web links.

#include "app/frame/ImplInformationApplication.h"
#include "ui/dialogs/FormeArrondieModale.h"

#include <functional>

class QLabel;

namespace sorv {

class TKorbsSkinButton;

inline const QString SAPropos = QStringLiteral("A propos");
inline const QString SNoticeEditeur =
    QStringLiteral("Ce logiciel est protégé par le droit d'auteur. Toute reproduction ou diffusion non autorisée "
                   "est interdite.");

class TAboutBox : public TKorSkinFormArrondieModale {
public:
    explicit TAboutBox(QWidget* AOwner = nullptr, TKorbsSkinData* ASkin = nullptr);

    // ShowModal answers 2 (Cancel) for the close button, Escape and the
    // title bar's close.

    // Fills the contact labels and lays their rows out.
    void AfficherContacts(const TypeInfosKorvane& AInfos);

    // Opens an address (default: the desktop's handler).
    std::function<bool(const QString&)> OuvrirAdresse;
    // The layout, on each show.
    void FormShow();
    void LabelWebClick();
    void LabelMailClick();
    // Nothing to do: the button's modal result closes the box.
    void BtnOKClick() {}

    QLabel* Image1 = nullptr;
    QWidget* PanelNotice = nullptr;
    QLabel* LabelNotice = nullptr;
    QWidget* PanelPropos = nullptr;
    QWidget* PanelInformation = nullptr;
    QLabel *Commentaires = nullptr, *Societe = nullptr, *LabelAdresse1 = nullptr, *LabelAdresse2 = nullptr;
    QLabel *LabelTelephone = nullptr, *LabelNoTelephone = nullptr, *LabelFax = nullptr, *LabelNoFax = nullptr;
    QLabel *LabelMail = nullptr, *LabelEMail = nullptr, *LabelSiteWeb = nullptr, *LabelWeb = nullptr;
    // The base-file panel the relay never shows.
    QWidget* PanelBase = nullptr;
    TKorbsSkinButton* BtnOk = nullptr;

protected:
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;
};

// Creates the box with skin 1, shows it modally and frees it; true only
// when it closed with OK.
bool AfficherAPropos();

// Turns the automatic update's setting over ("1" <-> "0").
void BasculerMAJAutomatique();

} // namespace sorv
