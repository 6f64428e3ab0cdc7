/*
 * Shows the automatic update's modal dialog and registers it with the update code. A Preparer
 * method fills the dialog, then ShowModal runs a local event loop until the window is hidden and
 * returns the result. The download runs inside the main button's click, which calls
 * SurLancerTelechargement; the methods for its start and progress change the look, and those for
 * its end, failure and cancellation also lower FEnTelechargement. That flag decides whether the
 * second button, or hiding the window, cancels a download or simply closes.
 */
#include "ui/frame/FicheSkinMAJAuto.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/services/FinApplicationIntf.h"
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/patience/JaugeInfinie.h"

#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace sorv {

namespace {

constexpr int kLargeur = 520;
constexpr int kMarge = 10;

QLabel* Label(QWidget* AParent, const QString& ATexte, int ALargeur)
{
    auto* l = new QLabel(ATexte, AParent);
    // What the service sends is shown as it stands, never as markup.
    l->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    l->setFont(f);
    l->setWordWrap(true);
    l->resize(ALargeur, 18);
    return l;
}

} // namespace

bool LienMajOuvrable(const QString& AAdresse)
{
    const QUrl url(AAdresse, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Negative counts read as 0. The unit changes at 1024 and at 1024 * 1024, with one decimal and the
// French comma: 1000 gives "1000 octets reçus", 1536 gives "1,5 Ko reçus" and 5242880 gives "5,0
// Mo reçus".
QString TexteOctetsRecusMaj(int64_t AOctets)
{
    const QLocale fr(QLocale::French);
    if (AOctets < 1024)
        return QStringLiteral("%1 octets reçus").arg(std::max<int64_t>(AOctets, 0));
    if (AOctets < 1024 * 1024)
        return QStringLiteral("%1 Ko reçus").arg(fr.toString(AOctets / 1024.0, 'f', 1));
    return QStringLiteral("%1 Mo reçus").arg(fr.toString(AOctets / (1024.0 * 1024.0), 'f', 1));
}

TFicheSkinMAJAuto::TFicheSkinMAJAuto(TKorbsSkinData* ASkin) : TKorSkinFormArrondie(nullptr, ASkin)
{
    SetCaption(QStringLiteral("Mise à jour automatique"));
    QWidget* c = Client();
    LabelVersionDisponible = Label(c, QStringLiteral("Nouvelle mise à jour disponible : "), 500);
    LabelDateMaj = Label(c, QStringLiteral("Une nouvelle mise à jour est disponible depuis le "), 500);
    LienHypertexte = Label(c, QStringLiteral("Voir les améliorations apportées par cette mise à jour"), 500);
    LienHypertexte->setCursor(Qt::PointingHandCursor);
    LienHypertexte->setStyleSheet(QStringLiteral("color: #0000C0"));
    // The label gets hover events only with this attribute, and the underline set in eventFilter
    // depends on them.
    LienHypertexte->setAttribute(Qt::WA_Hover);
    LienHypertexte->installEventFilter(this);
    LabelIndicationMenuAssistance = Label(
        c,
        QStringLiteral(" La mise à jour est toujours possible à partir de la commande \"Assistance > Mettre à jour\"."),
        500);
    lbProgression = Label(c, QString(), 360);
    lbProgression->setVisible(false);
    KorbsSkinGauge = new TKorbsSkinGauge(c);
    KorbsSkinGauge->setRange(0, 100);
    KorbsSkinGauge->setValue(0);
    KorbsSkinGauge->setVisible(false);
    JaugeActivite = new TKorGaugeInfinie(c);
    // In the gauge's own colour.
    JaugeActivite->SetChangeCouleurPicture(true);
    JaugeActivite->SetCouleur(KorbsSkinGauge->KorCouleur());
    JaugeActivite->setVisible(false);
    lbOctetsRecus = Label(c, QString(), 140);
    lbOctetsRecus->setVisible(false);
    CBAlerteMaj = new TKorSkinCheckBox(c);
    CBAlerteMaj->SetCaption(QStringLiteral("Me prévenir des mises à jour disponibles lors du lancement du logiciel"));
    CBAlerteMaj->resize(500, 18);
    CBAlerteMaj->OnClick = [this](QObject*) {
        if (SurAlerteMaj)
            SurAlerteMaj(CBAlerteMaj->Checked());
    };
    PanelBouton = new QWidget(c);
    BtnFermer = new TKorbsSkinButton(PanelBouton);
    BtnFermer->SetCaption(QStringLiteral("Télécharger la mise à jour"));
    BtnFermer->resize(190, 25);
    btnAnnuler = new TKorbsSkinButton(PanelBouton);
    btnAnnuler->SetCaption(QStringLiteral("Fermer"));
    btnAnnuler->resize(90, 25);
    btnAnnuler->OnClick = [this](QObject*) {
        // The flag, not the caption, decides what this button does.
        if (FEnTelechargement)
            AnnulerTelechargement();
        else
            Fermer(2);
    };
    // Before the download the main button asks for it; after, it closes
    // with yes.
    BtnFermer->OnClick = [this](QObject*) {
        // Set once SurLancerTelechargement has returned true, so the next click ends the dialog
        // with 6 instead of starting a second download.
        if (FTelechargementFini) {
            Fermer(6);
            return;
        }
        if (!SurLancerTelechargement || FEnTelechargement)
            return;
        // From here to the download's end, the second button and a close
        // of the dialog cancel it.
        FEnTelechargement = true;
        try {
            if (SurLancerTelechargement())
                FTelechargementFini = true;
        } catch (...) {
            // No exception leaves a click: the run gets it once the dialog
            // is closed.
            FEnTelechargement = false;
            FErreur = std::current_exception();
            // The flag is already down, so the hide that Fermer causes does not cancel a download
            // that is over.
            Fermer(2);
        }
        if (FEnTelechargement) {
            // Ended without success nor cancel (the Part leaves the download
            // look): the second button closes again.
            FEnTelechargement = false;
            btnAnnuler->SetCaption(QStringLiteral("Fermer"));
            btnAnnuler->setEnabled(true);
        }
    };
    OuvrirAdresse = [](const QString& A) { return QDesktopServices::openUrl(QUrl(A)); };
    SetClientWidth(kLargeur);
    Disposer();
}

// Places the rows from the top: 10 for the version, 36 for the date or the gauge, 62 for the link
// or the progress text, 92 for the check box, 116 for the hint and 146 for the buttons, giving a
// height of 181. The gauges and the progress text can share rows with the labels because the two
// sets are shown in turn.
void TFicheSkinMAJAuto::Disposer()
{
    int y = kMarge;
    LabelVersionDisponible->move(kMarge, y);
    y += 26;
    LabelDateMaj->move(kMarge, y);
    KorbsSkinGauge->setGeometry(kMarge, y, 360, 18);
    JaugeActivite->setGeometry(KorbsSkinGauge->geometry());
    // QRect::right() is x + width - 1, hence the added 1: 369 + 1 + 10 puts the label at 380, and
    // its 140 pixels end at the form's 520.
    lbOctetsRecus->move(KorbsSkinGauge->geometry().right() + 1 + kMarge, y);
    y += 26;
    LienHypertexte->move(kMarge, y);
    lbProgression->move(kMarge, y);
    y += 30;
    CBAlerteMaj->move(kMarge, y);
    y += 24;
    LabelIndicationMenuAssistance->move(kMarge, y);
    y += 30;
    PanelBouton->setGeometry(0, y, kLargeur, 35);
    BtnFermer->move(kLargeur - kMarge - BtnFermer->width(), 5);
    btnAnnuler->move(BtnFermer->x() - 6 - btnAnnuler->width(), 5);
    y += 35;
    // In this mode the button row goes from 146 to 76 and the height from 181 to 111. The second
    // button moves from 224 to 420, so it ends at 510.
    if (FModeAJour) {
        // Its right edge where the main button's was; the form 70 lower.
        btnAnnuler->move(BtnFermer->geometry().right() + 1 - btnAnnuler->width(), 5);
        PanelBouton->move(0, PanelBouton->y() - 70);
        y -= 70;
    }
    SetClientHeight(y);
}

void TFicheSkinMAJAuto::SetAlerteMaj(bool AValeur)
{
    CBAlerteMaj->SetChecked(AValeur);
}

bool TFicheSkinMAJAuto::AlerteMaj() const
{
    return CBAlerteMaj->Checked();
}

void TFicheSkinMAJAuto::PreparerMiseAJour(const QString& ALigneVersion, const QString& ADate, const QString& ALien)
{
    FModeAJour = false;
    LabelVersionDisponible->setText(ALigneVersion);
    LabelDateMaj->setText(ADate);
    FLien = ALien;
    // Without an address there is nothing to open, so the link is hidden; MontrerOffre applies the
    // same test when it brings the offer back.
    LienHypertexte->setVisible(!ALien.isEmpty());
    Disposer();
}

void TFicheSkinMAJAuto::PreparerAJour(const QString& ALigneInstallee)
{
    FModeAJour = true;
    LabelVersionDisponible->setText(ALigneInstallee);
    BtnFermer->setEnabled(false);
    BtnFermer->setVisible(false);
    btnAnnuler->setVisible(true);
    LabelDateMaj->setVisible(false);
    LienHypertexte->setVisible(false);
    LabelIndicationMenuAssistance->setVisible(false);
    // The check box moves up into the freed lines.
    CBAlerteMaj->move(kMarge, LabelDateMaj->y());
    Disposer();
    // Disposer has just put the box back on its row at 92, so it has to be moved up to 36 after
    // that call.
    CBAlerteMaj->move(kMarge, LabelDateMaj->y());
}

int32_t TFicheSkinMAJAuto::ShowModal()
{
    // No one could answer a service's dialog.
    if (ModeSansAffichage())
        return 2;
    // A close by the title bar sets no result of its own, so it returns this 2, as the second
    // button does.
    FResultat = 2;
    FErreur = nullptr;
    // Asked to end: closed as by "Fermer".
    TFinSurDemande fin(this, [this] { Fermer(2); });
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop boucle;
    // hideEvent calls this, whichever way the window closes. If that happens during a download,
    // exec still returns only after the main button's click has returned, so FErreur is settled
    // when it is tested below.
    FFinModal = [&boucle] { boucle.quit(); };
    // Had the window been hidden before FFinModal was set, nothing would quit the loop, so it is
    // entered only while the window is visible.
    if (isVisible())
        boucle.exec();
    // The lambda refers to the local loop; a hide after this method returns must not call it.
    FFinModal = nullptr;
    if (FErreur)
        std::rethrow_exception(std::exchange(FErreur, nullptr));
    return FResultat;
}

void TFicheSkinMAJAuto::Fermer(int32_t AResultat)
{
    // Stored before hide, which runs hideEvent and so ends ShowModal's loop.
    FResultat = AResultat;
    hide();
}

void TFicheSkinMAJAuto::hideEvent(QHideEvent* AEvent)
{
    TKorSkinFormArrondie::hideEvent(AEvent);
    // Closed during the download (its title bar, Escape): the download
    // goes with it.
    if (FEnTelechargement)
        AnnulerTelechargement();
    if (FFinModal)
        FFinModal();
}

void TFicheSkinMAJAuto::AnnulerTelechargement()
{
    if (!FEnTelechargement)
        return;
    // FEnTelechargement stays up until the download itself ends; disabling the button keeps it
    // from being clicked again meanwhile.
    btnAnnuler->setEnabled(false);
    if (SurAnnulerTelechargement)
        SurAnnulerTelechargement();
}

bool TFicheSkinMAJAuto::OuvrirLien()
{
    if (!LienMajOuvrable(FLien) || !OuvrirAdresse)
        return false;
    return OuvrirAdresse(FLien);
}

bool TFicheSkinMAJAuto::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    if (AObjet == LienHypertexte) {
        QFont f = LienHypertexte->font();
        switch (AEvent->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            f.setUnderline(AEvent->type() == QEvent::HoverEnter);
            LienHypertexte->setFont(f);
            break;
        case QEvent::MouseButtonRelease:
            OuvrirLien();
            // The release is consumed here, while hover events go on to the base class's filter.
            return true;
        default:
            break;
        }
    }
    return TKorSkinFormArrondie::eventFilter(AObjet, AEvent);
}

// Only changes the look: FEnTelechargement is raised by the main button's click, before its
// callback. The gauge and the progress text take the rows of the date and the link, which are
// hidden here.
void TFicheSkinMAJAuto::DebutTelechargement()
{
    lbProgression->setText(QStringLiteral("Téléchargement de la mise à jour"));
    lbProgression->setVisible(true);
    KorbsSkinGauge->setValue(0);
    // The size is taken as known until Progression reports otherwise.
    MontrerJauge(true);
    LabelDateMaj->setVisible(false);
    LienHypertexte->setVisible(false);
    CBAlerteMaj->setVisible(false);
    LabelIndicationMenuAssistance->setVisible(false);
    BtnFermer->setEnabled(false);
    // The download can be cancelled at any time.
    btnAnnuler->SetCaption(QStringLiteral("Annuler"));
    btnAnnuler->setEnabled(true);
    repaint();
}

void TFicheSkinMAJAuto::FinTelechargement()
{
    // With the flag down, the second button closes the dialog again and hiding the window no
    // longer cancels.
    FEnTelechargement = false;
    // Whole, whatever its size was known to be.
    MontrerJauge(true);
    KorbsSkinGauge->setValue(KorbsSkinGauge->maximum());
    btnAnnuler->SetCaption(QStringLiteral("Fermer"));
    BtnFermer->setEnabled(true);
    btnAnnuler->setEnabled(true);
    BtnFermer->SetCaption(QStringLiteral("Installer la mise à jour"));
    QFont f = lbProgression->font();
    f.setBold(true);
    lbProgression->setFont(f);
    lbProgression->setStyleSheet(QStringLiteral("color: #008000"));
    lbProgression->setText(QStringLiteral("Téléchargement terminé."));
    repaint();
}

void TFicheSkinMAJAuto::EchecTelechargement()
{
    // Lowered before the call to Fermer below: hideEvent would otherwise ask to cancel a download
    // that has already failed.
    FEnTelechargement = false;
    JaugeActivite->Arreter();
    btnAnnuler->SetCaption(QStringLiteral("Fermer"));
    lbProgression->setText(QStringLiteral("Accès au serveur de mise à jour impossible!"));
    BtnFermer->setEnabled(true);
    btnAnnuler->setEnabled(true);
    repaint();
    Fermer(2);
}

void TFicheSkinMAJAuto::TelechargementAnnule()
{
    // Lowered here so that the click, once its callback returns, leaves the buttons as
    // MontrerOffre set them.
    FEnTelechargement = false;
    MontrerOffre();
    repaint();
}

void TFicheSkinMAJAuto::MontrerOffre()
{
    lbProgression->setVisible(false);
    KorbsSkinGauge->setValue(0);
    KorbsSkinGauge->setVisible(false);
    // Stopped and not just hidden, so that MontrerJauge finds it idle and starts it again if the
    // next download needs it.
    JaugeActivite->Arreter();
    JaugeActivite->setVisible(false);
    lbOctetsRecus->setVisible(false);
    LabelDateMaj->setVisible(true);
    LienHypertexte->setVisible(!FLien.isEmpty());
    CBAlerteMaj->setVisible(true);
    LabelIndicationMenuAssistance->setVisible(true);
    BtnFermer->SetCaption(QStringLiteral("Télécharger la mise à jour"));
    BtnFermer->setEnabled(true);
    btnAnnuler->SetCaption(QStringLiteral("Fermer"));
    btnAnnuler->setEnabled(true);
}

void TFicheSkinMAJAuto::Progression(int64_t AOctets, int64_t ATotal)
{
    // Without a total the gauge stays at 0, out of sight.
    KorbsSkinGauge->setValue(PositionProgressionMaj(AOctets, ATotal));
    // Decided at each report, so the display switches if the total becomes known midway.
    MontrerJauge(ATotal > 0);
    if (ATotal > 0) {
        KorbsSkinGauge->repaint();
        return;
    }
    lbOctetsRecus->setText(TexteOctetsRecusMaj(AOctets));
    lbOctetsRecus->repaint();
}

void TFicheSkinMAJAuto::MontrerJauge(bool ATailleConnue)
{
    KorbsSkinGauge->setVisible(ATailleConnue);
    JaugeActivite->setVisible(!ATailleConnue);
    lbOctetsRecus->setVisible(!ATailleConnue);
    // Progression comes here at each report, so an animation already running is left alone and not
    // started again.
    if (ATailleConnue)
        JaugeActivite->Arreter();
    else if (!JaugeActivite->EnMarche())
        JaugeActivite->Demarrer();
}

void AfficherAvertissementSysteme(const QString& ATexte, int ADelaiMs)
{
    QMessageBox boite(QMessageBox::Warning, QString(), ATexte, QMessageBox::Ok);
    boite.setTextFormat(Qt::PlainText);
    // With the box as its context, the timer's call is dropped if the user closes the box first
    // and it is destroyed; the captured reference is then never used.
    QTimer::singleShot(ADelaiMs, &boite, [&boite] { boite.done(QMessageBox::Ok); });
    TFinSurDemande fin(&boite, [&boite] { boite.done(QMessageBox::Ok); });
    boite.exec();
}

void RetirerFicheMajAuto()
{
    DefinirFabriqueFicheMajAuto({});
    DefinirAvertissementMajAuto({});
}

void InstallerFicheMajAuto()
{
    // The display mode is tested at each call and not once at installation, here and in the
    // factory below.
    DefinirAvertissementMajAuto([](const QString& ATexte) {
        if (!ModeSansAffichage())
            AfficherAvertissementSysteme(ATexte);
    });
    DefinirFabriqueFicheMajAuto([]() -> std::unique_ptr<IFicheMajAuto> {
        if (ModeSansAffichage())
            return nullptr;
        IPtr<IGestionSkin> skins = GestionSkin();
        // Without a skin manager the dialog is still made, with a null skin.
        return std::make_unique<TFicheSkinMAJAuto>(skins ? skins->GetSkinApplication() : nullptr);
    });
}

} // namespace sorv
