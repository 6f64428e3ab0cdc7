/*
 * Builds a wait window with a text, an optional trace, an optional gauge and a button, and lets
 * the caller hold it open when the work is over. FStop is the shared end signal, raised by the
 * button, by hiding or by a request to end. During the work the caller adds trace text;
 * TerminerTraitement then turns the button into a close button and blocks in a local event loop
 * until FStop is raised or the window is gone or hidden.
 */
#include "ui/patience/FichePatience.h"

#include "core/services/FinApplicationIntf.h"

#include "ui/buttons/SkinButton.h"
#include "ui/dialogs/Memo.h"
#include "ui/patience/Patience.h"
#include "ui/panels/PanelTitre.h"

#include <QEventLoop>
#include <QLabel>
#include <QScrollBar>

namespace sorv {

TFichePatience::TFichePatience(TKorbsSkinData* ASkin, const QString& ATitre, const QString& ATexte, bool AAvecJauge,
                               bool AInterruptible, bool AAvecTrace, bool AAjoutEnTete)
    : TKorSkinFormArrondie(nullptr, ASkin), FAvecJauge(AAvecJauge), FAvecTrace(AAvecTrace),
      FBoutonVisible(AInterruptible || AAvecTrace), FAjoutEnTete(AAjoutEnTete)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetResizeable(true);
    SetCaption(ATitre.isEmpty() ? QStringLiteral("Patientez") : ATitre);
    QWidget* c = Client();
    FTexte = new QLabel(ATexte, c);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    f.setBold(true);
    FTexte->setFont(f);
    FMemo = new TKorSkinMemo(c);
    QFont fm(QStringLiteral("Arial"));
    fm.setPixelSize(11);
    FMemo->setFont(fm);
    FMemo->setReadOnly(true);
    FBarre = new QScrollBar(Qt::Vertical, c);
    FMemo->SetVScrollBar(FBarre);
    FMemo->setVisible(AAvecTrace);
    FJauge = new TJaugeProgression(c);
    FJauge->setVisible(AAvecJauge);
    FPourcent = new QLabel(QStringLiteral("0%"), c);
    FPourcent->setVisible(AAvecJauge);
    FBouton = new TKorbsSkinButton(c);
    FBouton->setVisible(FBoutonVisible);
    // With a trace but no interruption the button is visible yet disabled, until
    // TerminerTraitement enables it.
    FBouton->setEnabled(AInterruptible);
    FModeFermeture = !AInterruptible;
    FBouton->SetCaption(FModeFermeture ? QStringLiteral("&Fermer") : QStringLiteral("&Interrompre"));
    // While interrupting, a click only raises FStop and the window stays; in closing mode it hides
    // as well.
    FBouton->OnClick = [this](QObject*) {
        FStop = true;
        if (FModeFermeture)
            hide();
    };
    // The size depends on the button's enabled state and the label's font, so it is computed after
    // both are set.
    const QSize s = TailleClientPrevue();
    SetClientWidth(s.width());
    SetClientHeight(s.height());
    Disposer();
}

QSize TFichePatience::TailleClientPrevue() const
{
    const int h = 51 + (FBouton->isEnabled() && FBoutonVisible ? 45 : 0) + (FAvecJauge ? 44 : 0) + (FAvecTrace ? 300 : 0);
    // The text width plus 30, with a minimum: a text of 300 gives 330, one of 100 gives 250, or
    // 590 with a trace.
    const int w = std::max(QFontMetrics(FTexte->font()).horizontalAdvance(FTexte->text()) + 2 * 10 + 10,
                           FAvecTrace ? 590 : 250);
    return {w, h};
}

void TFichePatience::Disposer()
{
    const QRect r = Client()->rect().adjusted(10, 10, -10, -10);
    int y = r.top();
    FTexte->setGeometry(r.left(), y, r.width(), 41);
    y += 41;
    // An exclusive bottom edge, from which bands are taken upwards: button, then gauge, and the
    // trace gets what remains. With all three in a client 440 high, bas goes 430, 385, 341 and the
    // memo is 341 - 51 - 8 = 282 high.
    int bas = r.bottom() + 1;
    if (FBoutonVisible) {
        bas -= 45;
        FBouton->move(r.right() + 1 - FBouton->width(), bas + 10);
    }
    if (FAvecJauge) {
        bas -= 44;
        FJauge->setGeometry(r.left() + 4, bas + 4, r.width() - 60, 16);
        FPourcent->move(r.right() - 50, bas + 4);
    }
    if (FAvecTrace) {
        const int l = FBarre->sizeHint().width();
        FMemo->setGeometry(r.left() + 4, y + 4, r.width() - 8 - l, std::max(0, bas - y - 8));
        FBarre->setGeometry(FMemo->geometry().right() + 1, y + 4, l, FMemo->height());
    }
}

void TFichePatience::AjouterTrace(const QString& ATexte)
{
    const QString ancien = FMemo->toPlainText();
    // No separator is added, so the caller supplies line ends.
    FMemo->setPlainText(FAjoutEnTete ? ATexte + ancien : ancien + ATexte);
    // Painted at once, because the work being traced may not return to the event loop for a while.
    FMemo->repaint();
}

void TFichePatience::TerminerTraitement()
{
    FModeFermeture = true;
    // Clears an earlier interruption, which would otherwise skip the wait.
    FStop = false;
    FBouton->setEnabled(true);
    FBouton->SetCaption(QStringLiteral("&Fermer"));
    AjouterTrace(QStringLiteral("Fin de traitement\r\n"));
    // Waits for the button or a hide, sleeping in the event loop.
    QPointer<TFichePatience> moi(this);
    while (moi && !FStop && isVisible()) {
        QEventLoop boucle;
        // The button dies with the window, so this ends the loop when the window is deleted during
        // the wait.
        QMetaObject::Connection c = QObject::connect(FBouton, &QObject::destroyed, &boucle, &QEventLoop::quit);
        auto ancien = FBouton->OnClick;
        FBouton->OnClick = [ancien, &boucle](QObject* s) {
            ancien(s);
            boucle.quit();
        };
        // Lets hideEvent end the wait when the window is hidden by other means than the button.
        FArret = [&boucle] { boucle.quit(); };
        // Asked to end: over, as by its button.
        TFinSurDemande fin(&boucle, [this, &boucle] {
            FStop = true;
            boucle.quit();
        });
        boucle.exec();
        // The window may have been deleted inside exec, so its members are touched only if it
        // survived. The handlers must be removed then, as they refer to the local loop.
        if (moi) {
            FBouton->OnClick = ancien;
            FArret = nullptr;
        }
        QObject::disconnect(c);
    }
    if (moi)
        FStop = true;
}

void TFichePatience::showEvent(QShowEvent* e)
{
    TKorSkinFormArrondie::showEvent(e);
    Disposer();
}

void TFichePatience::hideEvent(QHideEvent* e)
{
    TKorSkinFormArrondie::hideEvent(e);
    // Any hiding counts as a stop, even during the work; FArret is set only while
    // TerminerTraitement waits.
    FStop = true;
    if (FArret)
        FArret();
}

TFichePatience* CreerFichePatience(TKorbsSkinData* ASkin, const QString& ATitre, const QString& ATexte,
                                   bool AAvecJauge, bool AInterruptible, bool AAvecTrace, bool AAjoutEnTete)
{
    // The window has no parent, so none will free it.
    return new TFichePatience(ASkin, ATitre, ATexte, AAvecJauge, AInterruptible, AAvecTrace, AAjoutEnTete);
}

} // namespace sorv
