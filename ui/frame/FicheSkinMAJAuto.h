#pragma once
// The automatic update's dialog: the version offered, its date and notes
// link, the start-up warning check box, the download gauge; in its
// up-to-date mode only the installed version and a close button. During
// the download its second button reads "Annuler": it cancels and the
// dialog offers the download again; closing the dialog cancels too.

#include "app/update/MajAuto.h"
#include "ui/dialogs/FormeArrondie.h"

#include <exception>

class QLabel;

namespace sorv {

class TKorbsSkinButton;
class TKorbsSkinGauge;
class TKorGaugeInfinie;
class TKorSkinCheckBox;

// Links open only for http and https with a host.
bool LienMajOuvrable(const QString& AAdresse);
// The bytes of a download whose size is unknown, as the dialog shows them.
QString TexteOctetsRecusMaj(int64_t AOctets);

class TFicheSkinMAJAuto : public TKorSkinFormArrondie, public IFicheMajAuto {
public:
    explicit TFicheSkinMAJAuto(TKorbsSkinData* ASkin = nullptr);

    // IFicheMajAuto
    void SetAlerteMaj(bool AValeur) override;
    bool AlerteMaj() const override;
    void PreparerMiseAJour(const QString& ALigneVersion, const QString& ADate, const QString& ALien) override;
    void PreparerAJour(const QString& ALigneInstallee) override;
    int32_t ShowModal() override;
    void DebutTelechargement() override;
    void FinTelechargement() override;
    void EchecTelechargement() override;
    void TelechargementAnnule() override;
    void Progression(int64_t AOctets, int64_t ATotal) override;

    // Closes the dialog with a result (the buttons do).
    void Fermer(int32_t AResultat);
    // Opens the link (a mouse-up on it); false when refused.
    bool OuvrirLien();

    QLabel* LabelVersionDisponible = nullptr;
    QLabel* LabelDateMaj = nullptr;
    QLabel* LienHypertexte = nullptr;
    QLabel* LabelIndicationMenuAssistance = nullptr;
    QLabel* lbProgression = nullptr;
    TKorSkinCheckBox* CBAlerteMaj = nullptr;
    TKorbsSkinGauge* KorbsSkinGauge = nullptr;
    // In the gauge's place while the size is unknown (no length given):
    // the gauge would stay empty; this one moves, and the bytes received
    // are shown beside it.
    TKorGaugeInfinie* JaugeActivite = nullptr;
    QLabel* lbOctetsRecus = nullptr;
    QWidget* PanelBouton = nullptr;
    TKorbsSkinButton* BtnFermer = nullptr;
    TKorbsSkinButton* btnAnnuler = nullptr;

    // Opens an address; default: the desktop's browser.
    std::function<bool(const QString&)> OuvrirAdresse;

protected:
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    void Disposer();
    // The user cancels the download under way (its cancel button, its close).
    void AnnulerTelechargement();
    // The offer's look, with its buttons.
    void MontrerOffre();
    // The gauge of a known size, or the activity of an unknown one.
    void MontrerJauge(bool ATailleConnue);
    QString FLien;
    // A download runs inside the main button's click.
    bool FEnTelechargement = false;
    bool FModeAJour = false;
    bool FTelechargementFini = false;
    int32_t FResultat = 2;
    std::function<void()> FFinModal;
    // A failure of the download, raised again once the dialog is closed.
    std::exception_ptr FErreur;
};

// Makes the automatic update show this dialog and its developer warning
// (window mode); RetirerFicheMajAuto takes both back.
void InstallerFicheMajAuto();
void RetirerFicheMajAuto();

// The relay's timed boxes close after this long.
constexpr int DelaiAvertissementMajMs = 5000;
// A system box: no title, the warning icon, an OK button; it closes by
// itself after ADelaiMs, so that nothing waits on it for ever.
void AfficherAvertissementSysteme(const QString& ATexte, int ADelaiMs = DelaiAvertissementMajMs);

} // namespace sorv
